/*
 * Applies the row picked in a drop-down to a core option, a setting or the display mode. Except
 * for resolutions, the row's label is a decimal number: an index into the core options, or the
 * enum that finds the setting. The new value comes from the row's path text or from the dir index
 * stored in the selection list, and is read before the list is closed. A helper whose checks fail
 * returns -1 with nothing changed and without closing. The action functions at the end differ only
 * in the helper they call and the arguments they pass on.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

#include "config/configuration.h"
#include "core/core_option_manager.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/lists/string_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "runloop.h"

// A drop-down row's choice applied to the option or setting the drop-down
// was opened for, then the drop-down closed.

namespace
{
// The label of a drop-down row: a decimal number, the whole text.
bool dropdown_number(const char *label, long *out)
{
   // Empty text has to be refused here: strtol would stop at once on the terminator, and the test
   // below would take it for the number 0.
   if (!label || !*label)
      return false;
   char *end = NULL;
   *out = strtol(label, &end, 10);
   // "12" passes and "12a" does not, as strtol stops at the a. "-3" passes too, so the callers
   // check the range themselves.
   return *end == '\0';
}

// The row's choice: what the list stored as its dir index (a value's
// position, or an integer setting's value itself).
bool dropdown_choice(size_t idx, size_t *out)
{
   const struct file_list *list = menu_selection_list();
   // The list can be missing or shorter than idx, so the row is checked before its entry is read.
   if (!list || idx >= list->size)
      return false;
   *out = list->entries[idx].dir_index;
   return true;
}

// The setting whose label enum the row's label names, when it holds a
// value of type.
struct setting_record *dropdown_setting(const char *label, enum setting_type type)
{
   long number = 0;
   if (!dropdown_number(label, &number) || number <= 0)
      return NULL;
   struct setting_record *setting = setting_lookup_by_enum((msg_enum)number);
   // The null test goes through unsigned_integer whatever the type, while the callers write
   // through string, integer or fraction. It covers them only as long as these members share
   // storage.
   return setting && setting->type == (uint32_t)type && setting->value.unsigned_integer ? setting : NULL;
}

// Ends a successful choice. A setting is applied after its new value is stored; core options pass
// NULL, since they have no setting record and signal the change through the manager's updated
// flag.
int dropdown_close(struct setting_record *setting)
{
   if (setting)
      setting_apply_change(setting);
   return action_cancel_pop_default(NULL, NULL, 0, 0);
}

int dropdown_core_option(const char *label, size_t idx)
{
   struct core_option_manager *manager = NULL;
   long option = 0;
   size_t choice = 0;
   if (!runloop_ctl(RUNLOOP_CTL_GET_CORE_OPTIONS, &manager) || !manager || !dropdown_number(label, &option) ||
       option < 0 || (size_t)option >= manager->size || !dropdown_choice(idx, &choice))
      return -1;
   struct core_option *opt = &manager->opts[option];
   // The remainder keeps the index inside the value list: with 5 values, choice 3 stays 3 and
   // choice 7 becomes 2. The size test also prevents a division by zero.
   if (opt->vals && opt->vals->size)
      opt->index = choice % opt->vals->size;
   manager->updated = true;
   return dropdown_close(NULL);
}

int dropdown_string(const char *path, const char *label)
{
   struct setting_record *setting = dropdown_setting(label, SETTING_STRING_OPTIONS);
   // A size of 0 leaves no room even for the terminator. Longer text is cut to size - 1
   // characters, and a null path stores an empty string.
   if (!setting || !setting->size)
      return -1;
   strlcpy(setting->value.string, path ? path : "", setting->size);
   return dropdown_close(setting);
}

// The value itself travels as an unsigned dir index, so a negative one arrives wrapped. The casts
// keep the low 32 bits and read them as signed: 0xFFFFFFFF becomes -1.
int dropdown_int(const char *label, size_t idx)
{
   struct setting_record *setting = dropdown_setting(label, SETTING_INT);
   size_t choice = 0;
   if (!setting || !dropdown_choice(idx, &choice))
      return -1;
   *setting->value.integer = (int32_t)(uint32_t)choice;
   return dropdown_close(setting);
}

// With from_path, a non-empty path replaces the dir index by its leading number, so "64 frames"
// gives 64 and text without digits gives 0. The row must exist in the list even then.
int dropdown_uint(const char *path, const char *label, size_t idx, bool from_path)
{
   struct setting_record *setting = dropdown_setting(label, SETTING_UINT);
   size_t choice = 0;
   if (!setting || !dropdown_choice(idx, &choice))
      return -1;
   if (from_path && path && *path)
      choice = strtoul(path, NULL, 10);
   *setting->value.unsigned_integer = (uint32_t)choice;
   return dropdown_close(setting);
}

// The path as the list wrote it, in the C locale's form whatever the
// process locale; a text that is no number leaves the value as it was.
int dropdown_float(const char *path, const char *label)
{
   struct setting_record *setting = dropdown_setting(label, SETTING_FLOAT);
   if (!setting)
      return -1;
   const char *text = path ? path : "";
   float value = 0.0f;
   auto [end, error] = std::from_chars(text, text + strlen(text), value);
   // Digits followed by other text still count: "1.5x" stores 1.5. The setting is applied and the
   // list closed whether or not a number was found.
   if (error == std::errc() && end != text)
      *setting->value.fraction = value;
   return dropdown_close(setting);
}

// The next token as strtok cuts it: the delimiters before it skipped, the
// one after it overwritten. NULL when only delimiters are left.
char *resolution_token(char **cursor, const char *delimiters)
{
   char *start = *cursor + strspn(*cursor, delimiters);
   if (!*start)
   {
      *cursor = start;
      return NULL;
   }
   char *end = start + strcspn(start, delimiters);
   // Stepping past the delimiter happens only if there was one; at the end of the text the cursor
   // stays on the terminator, so the next call returns NULL.
   if (*end)
      *end++ = '\0';
   *cursor = end;
   return start;
}

unsigned resolution_number(char **cursor, const char *delimiters)
{
   const char *token = resolution_token(cursor, delimiters);
   return token ? (unsigned)strtoul(token, NULL, 0) : 0;
}
} // namespace

// For "1920x1080 (60 Hz)" the first token is "1920", the second "1080", and the third skips the
// bracket and yields "60 Hz)", read as 60. A part that is missing becomes 0, so "1280x720" gives
// refresh 0. The three calls share one cursor and must keep this order.
void menu_resolution_parse(const char *path, unsigned *width, unsigned *height, unsigned *refresh)
{
   // Cutting tokens writes terminators into the text, so it is done on a copy, which holds at most
   // 99 characters of the path.
   char copy[100];
   snprintf(copy, sizeof(copy), "%s", path ? path : "");
   char *cursor = copy;
   *width = resolution_number(&cursor, "x");
   *height = resolution_number(&cursor, " ");
   *refresh = resolution_number(&cursor, "(");
}

int action_ok_push_dropdown_item_resolution(const char *path, const char *, unsigned, size_t, size_t)
{
   unsigned width = 0, height = 0, refresh = 0;
   menu_resolution_parse(path, &width, &height, &refresh);
   // The refresh rate and the stored fullscreen size change only once the display server has taken
   // the mode, so a refused mode leaves them as they were.
   if (!video_display_server_set_resolution(width, height, (int)refresh, (float)refresh, 0, 0, 0))
      return 0;
   video_driver_set_refresh_rate((float)refresh);
   struct settings *settings = config_get_ptr();
   settings->uints.video_fullscreen_x = width;
   settings->uints.video_fullscreen_y = height;
   return -1;
}

int action_ok_push_dropdown_setting_core_options_item(const char *, const char *label, unsigned, size_t idx, size_t)
{
   return dropdown_core_option(label, idx);
}

int action_ok_push_dropdown_setting_core_options_item_special(const char *, const char *label, unsigned, size_t idx,
                                                              size_t)
{
   return dropdown_core_option(label, idx);
}

int action_ok_push_dropdown_setting_string_options_item(const char *path, const char *label, unsigned, size_t, size_t)
{
   return dropdown_string(path, label);
}

int action_ok_push_dropdown_setting_string_options_item_special(const char *path, const char *label, unsigned, size_t,
                                                                size_t)
{
   return dropdown_string(path, label);
}

int action_ok_push_dropdown_setting_int_item(const char *, const char *label, unsigned, size_t idx, size_t)
{
   return dropdown_int(label, idx);
}

int action_ok_push_dropdown_setting_int_item_special(const char *, const char *label, unsigned, size_t idx, size_t)
{
   return dropdown_int(label, idx);
}

int action_ok_push_dropdown_setting_uint_item(const char *path, const char *label, unsigned, size_t idx, size_t)
{
   return dropdown_uint(path, label, idx, false);
}

// Differs from the plain variant by taking the value from the path text when there is one, instead
// of the dir index.
int action_ok_push_dropdown_setting_uint_item_special(const char *path, const char *label, unsigned, size_t idx, size_t)
{
   return dropdown_uint(path, label, idx, true);
}

int action_ok_push_dropdown_setting_float_item(const char *path, const char *label, unsigned, size_t, size_t)
{
   return dropdown_float(path, label);
}

int action_ok_push_dropdown_setting_float_item_special(const char *path, const char *label, unsigned, size_t, size_t)
{
   return dropdown_float(path, label);
}
