/*
 * Fills the menu lists for drop-downs, core options, shaders, cheats, controls, music files, mixer
 * streams and Wi-Fi. displaylist_options_fill looks up the builder for the requested type in a
 * table, clears the list and runs the builder, which appends its rows to info->list. Rows carry a
 * numeric type, often a range base plus an index, so neighbouring ranges must not run into each
 * other. Drop-down builders also tick the row that holds the current value. Wi-Fi may finish
 * later: with no names at hand it starts a scan, and menu_wifi_networks_refresh adds the rows when
 * that ends.
 */
#include "menu/menu_displaylist.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "audio/audio_mixer_stream.h"
#include "cheat_manager.h"
#include "config/configuration.h"
#include "core/core_option_manager.h"
#include "frontend/frontend_driver.h"
#include "gfx/video_front.h"
#include "gfx/video_shader_parse.h"
#include "input/input_binds.h"
#include "input/input_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "menu/menu_shader.h"
#include "messages/msg_ids.h"
#include "runloop.h"

namespace
{
// Label enum of every drop-down row: its label is the decimal the ok
// callbacks read back.
constexpr msg_enum DROPDOWN_ITEM = (msg_enum)1747;
// A drop-down never lists more rows than this; a longer range shows the
// part around the current value.
constexpr size_t DROPDOWN_MAX_ROWS = 4096;

// The values are added to a base in dropdown_type, so they must stay 0 to 4 in this order.
enum dropdown_kind
{
   DROPDOWN_CORE_OPTION = 0,
   DROPDOWN_STRING_OPTIONS,
   DROPDOWN_FLOAT,
   DROPDOWN_INT,
   DROPDOWN_UINT
};

// Plain drop-downs take the types 114 to 118 and special ones 119 to 123, one per kind:
// DROPDOWN_FLOAT gives 116 or 121. A sixth kind would make the plain range run into the special
// one.
unsigned dropdown_type(enum dropdown_kind kind, bool special)
{
   return (special ? 119 : 114) + kind;
}

// The option index at the end of a "core_option_<n>" path; false when it
// is not a plain decimal.
bool core_option_index(const char *path, long *index)
{
   // Only the text after the last underscore is parsed, so "core_option_12" gives 12. A path that
   // ends in the underscore is refused here, since strtol would quietly turn the empty rest into
   // 0.
   const char *last = strrchr(path, '_');
   if (!last || !last[1])
      return false;
   char *end = NULL;
   *index = strtol(last + 1, &end, 10);
   // Anything left after the digits, as in "core_option_12x", makes the path invalid. A sign does
   // get through strtol, so the caller still has to refuse negative numbers.
   return *end == '\0';
}

// Lists the values of one core option. A bad path, absent options or an index out of range leaves
// the list without rows.
void dropdown_core_option(struct displaylist_request *info, bool special)
{
   long n = 0;
   if (!core_option_index(info->path, &n))
      return;
   // With game-specific options on, displaylist_core_options puts one extra row ahead of the
   // options, and this takes it off the index again: "core_option_3" then means option 2.
   // "core_option_0" becomes -1 and is refused by the range check below.
   if (special || config_get_ptr()->bools.game_specific_options)
      n--;
   struct core_option_manager *manager = NULL;
   if (!runloop_ctl(RUNLOOP_CTL_GET_CORE_OPTIONS, &manager) || !manager)
      return;
   // A stale or made-up path must not reach past the options.
   if (n < 0 || (size_t)n >= manager->size)
      return;
   const struct core_option *option = &manager->opts[n];
   const char *current = core_option_manager_get_val(manager, (size_t)n);
   char label[256];
   // The label holds the corrected index, after the decrement above, and is the same for every row
   // of this drop-down.
   snprintf(label, sizeof(label), "%ld", n);
   long ticked = -1;
   for (size_t i = 0; option->vals && i < option->vals->size; i++)
   {
      const char *value = option->vals->elems[i].data;
      if (str_is_empty(value))
         continue;
      // The row carries i, the value's index among all values of the option, which differs from
      // its row position once an empty value has been skipped.
      menu_list_add_entry(info->list, value, label, DROPDOWN_ITEM, dropdown_type(DROPDOWN_CORE_OPTION, special), i, 0);
      // The position comes from the list size, not from i, because of skipped values: with "",
      // "on", "off" and "off" current, i is 2 but the row is 1. Only the first match counts when a
      // value occurs twice.
      if (ticked < 0 && current && str_equal(value, current))
         ticked = (long)info->list->size - 1;
   }
   if (ticked >= 0)
      menu_entry_set_ticked(info->list, (size_t)ticked);
}

// The numbers a drop-down of a number setting walks: first, first + step,
// ... counted by an integer, so a range beyond a float's precision still
// ends.
struct dropdown_walk
{
   // The value at index 0 of the full range, even when the rows shown start further on.
   double first;
   double step;
   // Index of the first row shown. It is 0 unless the range is longer than DROPDOWN_MAX_ROWS.
   size_t start;
   // Number of rows shown from start on, at least 1 and at most DROPDOWN_MAX_ROWS once
   // dropdown_walk_new has returned true.
   size_t count;
};

// Works out which rows to show for a setting, with current deciding the part shown of a long
// range. Returns false, with walk not written, when the maximum lies below the minimum.
bool dropdown_walk_new(const struct setting_record *setting, double current, struct dropdown_walk *walk)
{
   // A limit that is not enforced is replaced by a default, so an open range still has an end: 0
   // below and 999 above.
   double minimum = setting->enforce_minrange ? setting->min : 0.0;
   double maximum = setting->enforce_maxrange ? setting->max : 999.0;
   double step = setting->step;
   if (maximum < minimum)
      return false;
   // A step of zero or less could not advance, so such a setting gets a single row with its
   // minimum.
   size_t rows = 1;
   if (step > 0.0)
   {
      // A float step such as 0.1 is a hair above its decimal: without the
      // slack the maximum itself would fall off the end.
      double span = floor((maximum - minimum) / step + 1e-4);
      // Converting a double too large for size_t is undefined, so a huge span is capped before the
      // cast. The + 1 counts both ends: 0 to 1 in steps of 0.1 has a span of 10 and 11 rows.
      rows = span >= (double)SIZE_MAX / 2 ? SIZE_MAX / 2 : (size_t)span + 1;
   }
   *walk = {minimum, step, 0, rows};
   if (rows <= DROPDOWN_MAX_ROWS)
      return true;
   // The window is centred on the current value and pushed back inside the range at either end.
   // With 10000 rows and the current value at row 5000 it starts at 2952; at row 9999 it would
   // start at 7951 and is moved to 5904, so it still holds 4096 rows. A current value outside the
   // range counts as the nearest end.
   double at = floor((current - minimum) / step);
   size_t centre = at <= 0.0 ? 0 : at >= (double)(rows - 1) ? rows - 1 : (size_t)at;
   size_t start = centre > DROPDOWN_MAX_ROWS / 2 ? centre - DROPDOWN_MAX_ROWS / 2 : 0;
   walk->start = start + DROPDOWN_MAX_ROWS > rows ? rows - DROPDOWN_MAX_ROWS : start;
   walk->count = DROPDOWN_MAX_ROWS;
   return true;
}

// Reads the setting as a double, which holds every 32-bit integer exactly. Any type other than int
// and uint is read as a float, so callers must pass number settings only.
double setting_number(const struct setting_record *setting)
{
   switch (setting->type)
   {
      case SETTING_INT:
         return *setting->value.integer;
      case SETTING_UINT:
         return *setting->value.unsigned_integer;
      default:
         return *setting->value.fraction;
   }
}

// Stores f into the setting the way its type holds it.
void setting_set_number(struct setting_record *setting, double f)
{
   switch (setting->type)
   {
      case SETTING_INT:
         *setting->value.integer = (int32_t)f;
         break;
      // A negative double cast straight to an unsigned type is undefined. Going through int64_t
      // makes it wrap instead, so -1 becomes 4294967295.
      case SETTING_UINT:
         *setting->value.unsigned_integer = (uint32_t)(int64_t)f;
         break;
      default:
         *setting->value.fraction = (float)f;
         break;
   }
}

// Adds one row per step of the setting's range. While it runs, the setting may hold a row's value
// instead of its own, so the code between saving and restoring must not return early.
void dropdown_number(struct displaylist_request *info, struct setting_record *setting, bool special)
{
   bool is_float = setting->type == SETTING_FLOAT;
   enum dropdown_kind kind = is_float ? DROPDOWN_FLOAT : setting->type == SETTING_INT ? DROPDOWN_INT : DROPDOWN_UINT;
   // Read before the walk, because the loop overwrites the setting and the tick must be decided
   // against the real value.
   double current = setting_number(setting);
   struct dropdown_walk walk;
   if (!dropdown_walk_new(setting, current, &walk))
      return;

   // The handler prints the value held by the setting: each row's value
   // goes in for the call, the real one comes back after the walk.
   union setting_value held = {};
   if (setting->type == SETTING_INT)
      held.integer = *setting->value.integer;
   else if (setting->type == SETTING_UINT)
      held.unsigned_integer = *setting->value.unsigned_integer;
   else
      held.fraction = *setting->value.fraction;

   char label[256];
   snprintf(label, sizeof(label), "%d", (int)setting->enum_idx);
   long ticked = -1;
   for (size_t i = walk.start; i < walk.start + walk.count; i++)
   {
      // Each value is computed afresh from its index. Adding the step again and again would pile
      // up rounding errors and let later rows drift.
      double f = walk.first + (double)i * walk.step;
      char path[256];
      if (is_float)
         snprintf(path, sizeof(path), "%.2f", f);
      else
         snprintf(path, sizeof(path), "%d", (int)f);
      // The plain number printed above stays as the row's text when the setting has no handler of
      // its own.
      if (setting->get_string_representation)
      {
         setting_set_number(setting, f);
         setting->get_string_representation(setting, path, sizeof(path));
      }
      // Integer rows also carry their value as a number; float rows carry 0, so their value is in
      // the text alone. A negative integer wraps in size_t, -1 becoming the largest value.
      size_t dir = is_float ? 0 : (size_t)(int64_t)f;
      menu_list_add_entry(info->list, path, label, DROPDOWN_ITEM, dropdown_type(kind, special), dir, 0);
      // Floats need a tolerance, as a computed row rarely equals the stored value bit for bit: 3
      // steps of a float 0.1 are not exactly the float 0.3. The first row within 0.01 is ticked.
      // Integers are compared exactly.
      bool match = is_float ? fabs(f - current) <= 0.01 : (int64_t)f == (int64_t)current;
      if (ticked < 0 && match)
         ticked = (long)info->list->size - 1;
   }

   // Puts back the saved value from the same union member it was saved in. Without this the
   // setting would be left at the last row listed.
   if (setting->type == SETTING_INT)
      *setting->value.integer = held.integer;
   else if (setting->type == SETTING_UINT)
      *setting->value.unsigned_integer = held.unsigned_integer;
   else
      *setting->value.fraction = held.fraction;
   if (ticked >= 0)
      menu_entry_set_ticked(info->list, (size_t)ticked);
}

// Lists the choices of a string setting, kept as one text with "|" between them: "a|b|c" gives
// three rows that carry 0, 1 and 2. The label is the setting's number, and the first choice equal
// to the current text is ticked.
void dropdown_string_options(struct displaylist_request *info, struct setting_record *setting, bool special)
{
   struct string_list *values = string_split(setting->values ? setting->values : "", "|");
   if (!values)
      return;
   char label[256];
   snprintf(label, sizeof(label), "%d", (int)setting->enum_idx);
   long ticked = -1;
   for (size_t i = 0; i < values->size; i++)
   {
      const char *value = values->elems[i].data;
      menu_list_add_entry(info->list, value, label, DROPDOWN_ITEM, dropdown_type(DROPDOWN_STRING_OPTIONS, special), i,
                          0);
      if (ticked < 0 && str_equal(value, setting->value.string))
         ticked = (long)info->list->size - 1;
   }
   string_list_free(values);
   if (ticked >= 0)
      menu_entry_set_ticked(info->list, (size_t)ticked);
}

// Chooses the drop-down by the form of the path: one containing "core_option_" names a core
// option, and otherwise the whole path must be the decimal number of a setting.
void displaylist_dropdown(struct displaylist_request *info, bool special)
{
   if (!info->path)
      return;
   if (strstr(info->path, "core_option_"))
   {
      dropdown_core_option(info, special);
      return;
   }
   char *end = NULL;
   long enum_idx = strtol(info->path, &end, 10);
   // Trailing characters make the path name no setting, so "120x" is dropped and not taken for
   // 120.
   struct setting_record *setting = *end ? NULL : setting_lookup_by_enum((msg_enum)enum_idx);
   if (!setting)
      return;
   switch (setting->type)
   {
      case SETTING_INT:
      case SETTING_UINT:
      case SETTING_FLOAT:
         dropdown_number(info, setting, special);
         break;
      case SETTING_STRING_OPTIONS:
         dropdown_string_options(info, setting, special);
         break;
      // Settings of other types have no list of choices here, so their drop-down gets no rows.
      default:
         break;
   }
}

void displaylist_display_modes(struct displaylist_request *info)
{
   unsigned count = 0;
   struct video_display_config *modes = video_display_server_get_resolution_list(&count);
   if (!modes || !count)
   {
      // The array is this function's to free on both ways out. It can be non-null with a count of
      // 0, and free accepts NULL.
      free(modes);
      displaylist_add_row(info, MSG_NO_ENTRIES_TO_DISPLAY, MSG_NO_ENTRIES_TO_DISPLAY_NAME, 0);
      return;
   }
   for (unsigned i = 0; i < count; i++)
   {
      char path[256];
      char label[16];
      snprintf(path, sizeof(path), "%ux%u (%u Hz)", modes[i].width, modes[i].height, modes[i].refreshrate);
      // The label is the position in this list, while the row also carries the mode's own idx,
      // which need not be the same number.
      snprintf(label, sizeof(label), "%u", i);
      menu_list_add_entry(info->list, path, label, DROPDOWN_ITEM, 113, modes[i].idx, 0);
      if (modes[i].current)
         menu_entry_set_ticked(info->list, info->list->size - 1);
   }
   free(modes);
}

void displaylist_core_options(struct displaylist_request *info)
{
   // Remembered so that the placeholder at the end appears only when nothing was added, whichever
   // condition was the cause.
   size_t before = info->list->size;
   struct core_option_manager *manager = NULL;
   if (runloop_ctl(RUNLOOP_CTL_HAS_CORE_OPTIONS, NULL) && runloop_ctl(RUNLOOP_CTL_GET_CORE_OPTIONS, &manager))
   {
      // This row precedes the options and shifts them down by one, which dropdown_core_option
      // undoes. The two places must test the same setting.
      if (config_get_ptr()->bools.game_specific_options)
      {
         if (!runloop_ctl(RUNLOOP_CTL_GET_GAME_OPTIONS_ACTIVE, NULL))
            displaylist_add_row(info, MSG_GAME_SPECIFIC_OPTIONS_CREATE, MSG_GAME_SPECIFIC_OPTIONS_CREATE_NAME, 20480);
         else
            displaylist_add_row(info, MSG_GAME_SPECIFIC_OPTIONS_IN_USE, MSG_GAME_SPECIFIC_OPTIONS_IN_USE_NAME, 20480);
      }
      for (size_t i = 0; i < manager->size; i++)
      {
         const char *desc = core_option_manager_get_desc(manager, i);
         // The type holds the option's index: option 5 gets 65541. An option without a description
         // still gets a row, with an empty text. The placeholder's 65535 lies just below this
         // range.
         menu_list_add_entry(info->list, desc ? desc : "", "", MSG_CORE_OPTION_ENTRY, 65536 + (unsigned)i, 0, 0);
      }
   }
   if (info->list->size == before)
      displaylist_add_row(info, MSG_NO_CORE_OPTIONS_AVAILABLE, MSG_NO_CORE_OPTIONS_AVAILABLE_NAME, 65535);
}

void displaylist_mixer_streams(struct displaylist_request *info)
{
   // Streams take the types 490 to 505. The text counts from 1 and the label from 0, so "Mixer
   // Stream #1" goes with audio_mixer_stream_0.
   for (unsigned s = 0; s < 16; s++)
   {
      char path[128];
      char label[128];
      snprintf(path, sizeof(path), "Mixer Stream #%u :\n", s + 1);
      snprintf(label, sizeof(label), "audio_mixer_stream_%u\n", s);
      menu_list_add_entry(info->list, path, label, (msg_enum)0, 490 + s, 0, 0);
   }
}

// Takes the stream from the type of the opened row, 510 for stream 0 up to 525 for stream 15, and
// adds the actions for it.
void displaylist_mixer_stream_actions(struct displaylist_request *info)
{
   long s = (long)info->type - 510;
   // Only a stream of the mixer: another type would name none.
   if (s < 0 || s >= 16)
      return;
   // Offsets are added to the opened row's type and lie 20 apart, which leaves room for the 16
   // streams. For stream 3, type 513, stop is 533 and remove 553. Each label format takes one
   // long, matching s.
   const struct
   {
      msg_enum text;
      const char *label;
      unsigned offset;
   } rows[] = {
      {MSG_MIXER_STREAM_PLAY, "mixer_stream_%ld_action_play", 60},
      {MSG_MIXER_STREAM_PLAY_LOOPED, "mixer_stream_%ld_action_play_looped", 80},
      {MSG_MIXER_STREAM_PLAY_SEQUENTIAL, "mixer_stream_%ld_action_play_sequential", 100},
      {MSG_MIXER_STREAM_STOP, "mixer_stream_%ld_action_stop", 20},
      {MSG_MIXER_STREAM_REMOVE, "mixer_stream_%ld_action_remove", 40},
      {MSG_MIXER_STREAM_VOLUME, "mixer_stream_%ld_action_volume", 120},
   };
   for (const auto &row : rows)
   {
      char label[128];
      snprintf(label, sizeof(label), row.label, s);
      menu_list_add_entry(info->list, msg_text_get(row.text), label, (msg_enum)0, info->type + row.offset, 0, 0);
   }
}

// The preset-saving rows have no label identifier of their own.
void add_unlabelled_row(struct displaylist_request *info, msg_enum label, msg_enum text, unsigned type)
{
   menu_list_add_entry(info->list, msg_text_get(text), "null", label, type, 0, 0);
}

// Adds the fixed shader rows, then three rows for each pass of the menu's shader. Without a shader
// only the fixed rows appear.
void displaylist_shader_menu(struct displaylist_request *info)
{
   displaylist_add_row(info, MSG_SHADER_APPLY_CHANGES, MSG_SHADER_APPLY_CHANGES_NAME, 126);
   // The row for watching shader files is offered only where the frontend can watch paths.
   const struct frontend_driver *frontend = frontend_get_ptr();
   if (frontend && frontend->watch_paths)
      displaylist_add_row(info, MSG_VIDEO_SHADER_WATCH_FILES, MSG_VIDEO_SHADER_WATCH_FILES_NAME, 0);
   displaylist_add_row(info, MSG_VIDEO_SHADER_PRESET, MSG_VIDEO_SHADER_PRESET_NAME, 4);
   displaylist_add_row(info, MSG_VIDEO_SHADER_PRESET_SAVE_AS, MSG_VIDEO_SHADER_PRESET_SAVE_AS_NAME, 126);
   add_unlabelled_row(info, MSG_SHADER_PRESET_SAVE_CORE, MSG_SHADER_PRESET_SAVE_CORE_NAME, 126);
   add_unlabelled_row(info, MSG_SHADER_PRESET_SAVE_PARENT, MSG_SHADER_PRESET_SAVE_PARENT_NAME, 126);
   add_unlabelled_row(info, MSG_SHADER_PRESET_SAVE_GAME, MSG_SHADER_PRESET_SAVE_GAME_NAME, 126);
   displaylist_add_row(info, MSG_VIDEO_SHADER_PARAMETERS, MSG_VIDEO_SHADER_PARAMETERS_NAME, 126);
   displaylist_add_row(info, MSG_VIDEO_SHADER_NUM_PASSES, MSG_VIDEO_SHADER_NUM_PASSES_NAME, 0);

   const struct video_shader *shader = menu_shader_get();
   // The pass rows' types stop where the filter rows' begin.
   for (unsigned i = 0; shader && i < shader->passes && i < 26; i++)
   {
      char pass[64];
      char row[128];
      snprintf(pass, sizeof(pass), "%s #%u", msg_text_get(MSG_SHADER), i);
      // The three rows of a pass share its index in ranges 26 apart: pass 2 has the types 411, 437
      // and 463. The last scale row is 486, below the mixer streams at 490.
      menu_list_add_entry(info->list, pass, msg_label_en(MSG_VIDEO_SHADER_PASS), MSG_VIDEO_SHADER_PASS, 409 + i, 0, 0);
      snprintf(row, sizeof(row), "%s %s", pass, msg_text_get(MSG_FILTER));
      menu_list_add_entry(info->list, row, msg_label_en(MSG_VIDEO_SHADER_FILTER_PASS), MSG_VIDEO_SHADER_FILTER_PASS,
                          435 + i, 0, 0);
      snprintf(row, sizeof(row), "%s %s", pass, msg_text_get(MSG_SCALE));
      menu_list_add_entry(info->list, row, msg_label_en(MSG_VIDEO_SHADER_SCALE_PASS), MSG_VIDEO_SHADER_SCALE_PASS,
                          461 + i, 0, 0);
   }
}

// The parameters of the running shader, numbered from base.
void displaylist_shader_parameters(struct displaylist_request *info, unsigned base)
{
   struct video_shader *shader = NULL;
   unsigned count = 0;
   if (video_driver_get_current_shader(&shader) && shader)
      count =
         shader->num_parameters < VIDEO_SHADER_MAX_PARAMETERS ? shader->num_parameters : VIDEO_SHADER_MAX_PARAMETERS;
   // Each parameter's row takes its type from a range of 128.
   for (unsigned i = 0; i < count && i < 128; i++)
      menu_list_add_entry(info->list, shader->parameters[i].id, info->label ? info->label : "",
                          MSG_SHADER_PARAMETERS_ENTRY, base + i, 0, 0);
   // Reached with no running shader as well as with one that has no parameters.
   if (!count)
      displaylist_add_row(info, MSG_NO_SHADER_PARAMETERS, MSG_NO_SHADER_PARAMETERS_NAME, 0);
}

// A bool setting of the cheat menu, when it is one and may be shown.
void add_cheat_bool(struct displaylist_request *info, msg_enum enum_idx)
{
   const struct setting_record *setting = setting_lookup_by_enum(enum_idx);
   if (!setting || setting->type != SETTING_BOOL)
      return;
   if ((setting->flags & SETTING_FLAG_ADVANCED) && !config_get_ptr()->bools.menu_show_advanced_settings)
      return;
   menu_list_add_entry(info->list, setting->short_description, setting->name, enum_idx, 0, 0, 0);
}

// Cheat rows have the types 854 and up, below the next range at 6854.
constexpr unsigned CHEAT_ROWS_MAX = 6000;

// Adds the cheat actions and the two switches, then one row per cheat, numbered from 0.
void displaylist_cheats(struct displaylist_request *info)
{
   struct cheat_state *cheats = cheat_manager_get_state();
   // Makes sure the cheat state is set up, with no cheats, before the menu offers to add or load
   // some. The loop below still checks the pointer, in case there is no array afterwards.
   if (!cheats->cheats)
      cheat_manager_alloc(0);
   const msg_enum actions[][2] = {
      {MSG_CHEAT_START_OR_CONT, MSG_CHEAT_START_OR_CONT_NAME},
      {MSG_CHEAT_FILE_LOAD, MSG_CHEAT_FILE_LOAD_NAME},
      {MSG_CHEAT_FILE_LOAD_APPEND, MSG_CHEAT_FILE_LOAD_APPEND_NAME},
      {MSG_CHEAT_RELOAD_CHEATS, MSG_CHEAT_RELOAD_CHEATS_NAME},
      {MSG_CHEAT_FILE_SAVE_AS, MSG_CHEAT_FILE_SAVE_AS_NAME},
      {MSG_CHEAT_ADD_NEW_TOP, MSG_CHEAT_ADD_NEW_TOP_NAME},
      {MSG_CHEAT_ADD_NEW_BOTTOM, MSG_CHEAT_ADD_NEW_BOTTOM_NAME},
      {MSG_CHEAT_DELETE_ALL, MSG_CHEAT_DELETE_ALL_NAME},
   };
   for (const auto &row : actions)
      displaylist_add_row(info, row[0], row[1], 126);
   add_cheat_bool(info, MSG_CHEAT_APPLY_AFTER_LOAD);
   add_cheat_bool(info, MSG_CHEAT_APPLY_AFTER_TOGGLE);
   displaylist_add_row(info, MSG_CHEAT_APPLY_CHANGES, MSG_CHEAT_APPLY_CHANGES_NAME, 126);
   for (unsigned i = 0; cheats->cheats && i < cheats->count && i < CHEAT_ROWS_MAX; i++)
   {
      char row[64];
      int n = snprintf(row, sizeof(row), "%s #%u: ", msg_text_get(MSG_CHEAT), i);
      // snprintf returns the length it wanted, which can exceed the buffer. Appending only when n
      // is inside row keeps row + n valid; a long description is cut to fit.
      if (cheats->cheats[i].desc && n > 0 && (size_t)n < sizeof(row))
         strlcpy(row + n, cheats->cheats[i].desc, sizeof(row) - (size_t)n);
      menu_list_add_entry(info->list, row, "", (msg_enum)0, 854 + i, 0, 0);
   }
}

// Offers the mixer actions for the file picked in the browser, when the audio driver supports its
// extension; otherwise a placeholder row is shown.
void displaylist_music_actions(struct displaylist_request *info)
{
   struct menu_handle *menu = NULL;
   menu_driver_control(MENU_REQ_GET_HANDLE, &menu);
   char file[4096] = "";
   if (menu)
   {
      strlcpy(file, menu->browse_directory, sizeof(file));
      // The slash is added only after a non-empty directory, so that a bare file name does not
      // turn into a path from the root.
      if (*file)
         path_append_slash(file, sizeof(file));
      strlcat(file, menu->browse_file, sizeof(file));
   }
   const char *ext = path_get_extension(file);
   if (ext && audio_driver_mixer_extension_supported(ext))
   {
      displaylist_add_row(info, MSG_AUDIO_ADD_TO_MIXER_AND_COLLECTION, MSG_AUDIO_ADD_TO_MIXER_AND_COLLECTION_NAME, 7);
      displaylist_add_row(info, MSG_AUDIO_ADD_TO_MIXER_AND_COLLECTION_AND_PLAY,
                          MSG_AUDIO_ADD_TO_MIXER_AND_COLLECTION_AND_PLAY_NAME, 7);
   }
   else
      displaylist_add_row(info, MSG_NO_ITEMS, MSG_NO_ITEMS_NAME, 124);
}

// A uint setting of a user, when it may be shown; else the placeholder.
void add_user_setting(struct displaylist_request *info, const char *format, unsigned user)
{
   char name[64];
   // The format must take exactly one unsigned, the user counted from 1. A name that matches no
   // setting adds no row, not even the placeholder.
   snprintf(name, sizeof(name), format, user);
   const struct setting_record *setting = setting_lookup_by_name(name);
   if (!setting)
      return;
   bool hidden = (setting->flags & SETTING_FLAG_ADVANCED) && !config_get_ptr()->bools.menu_show_advanced_settings;
   if (setting->type == SETTING_UINT && !hidden)
      menu_list_add_entry_by_label(info->list, setting->short_description, setting->name, 0);
   else
      displaylist_add_row(info, MSG_NO_SETTINGS_FOUND, MSG_NO_SETTINGS_FOUND_NAME, 0);
}

// The device types whose binds the controls menu lists.
enum
{
   CONTROLS_DEVICE_JOYPAD = 1,
   CONTROLS_DEVICE_KEYBOARD = 3,
   CONTROLS_DEVICE_ANALOG = 5
};

// Adds the bind rows of one user, counted from 0, and none for a device that is neither pad nor
// keyboard.
void add_bind_rows(struct displaylist_request *info, unsigned user, unsigned users)
{
   const struct settings *settings = config_get_ptr();
   // A user beyond the settings arrays gets device 0 and leaves at the check below, so
   // input_joypad_map is not read out of bounds either.
   unsigned device = user < SETTINGS_MAX_USERS ? settings->uints.input_kelora_device[user] : 0;
   bool pad = device == CONTROLS_DEVICE_JOYPAD || device == CONTROLS_DEVICE_ANALOG;
   bool keyboard = device == CONTROLS_DEVICE_KEYBOARD;
   if ((!pad && !keyboard) || user >= INPUT_MAX_USERS)
      return;
   unsigned rows = pad ? 24 : 16;
   // Each user has a block of 24 pad types or 16 keyboard types: user 1 starts at 6921 or at 7298.
   // Pad blocks for 16 users end at 7280, just short of the keyboard range at 7282.
   unsigned base = pad ? 6897 + 24 * user : 7282 + 16 * user;
   unsigned joypad = settings->uints.input_joypad_map[user];
   bool tagged = str_equal(settings->arrays.menu_driver, "kgui") && users > 1 && !settings->bools.menu_show_sublabels;
   for (unsigned i = 0; i < rows; i++)
   {
      char bind[300];
      // A joypad number beyond the autoconfig table has no automatic bind, and NULL is passed in
      // its place.
      const struct input_bind *auto_bind = joypad < 16 ? &input_autoconf_binds[joypad][i] : NULL;
      input_config_get_bind_string(bind, &input_config_binds[user][i], auto_bind, sizeof(bind));
      const char *desc = input_config_bind_map_get_desc(i);
      char text[1024];
      // A bind text containing "Auto" is shown alone. Other pad rows get the description in front
      // of the bind, and keyboard rows show only the description.
      if (strstr(bind, "Auto"))
         strlcpy(text, bind, sizeof(text));
      else if (pad)
         snprintf(text, sizeof(text), "%s %s", desc ? desc : "", bind);
      else
         strlcpy(text, desc ? desc : "", sizeof(text));
      if (tagged)
      {
         // snprintf must not read from the buffer it writes, so the text is copied aside before
         // the user's number is added.
         char plain[1024];
         strlcpy(plain, text, sizeof(plain));
         snprintf(text, sizeof(text), "%s [%s %u]", plain, msg_text_get(MSG_USER), user + 1);
      }
      menu_list_add_entry(info->list, text, "", (msg_enum)0, base + i, 0, 0);
   }
}

// Lists the user settings, then the remap file actions, then the binds of all users. Setting names
// count users from 1, while add_bind_rows takes them from 0.
void displaylist_controls(struct displaylist_request *info)
{
   unsigned users = input_driver_max_users();
   for (unsigned u = 1; u <= users; u++)
   {
      add_user_setting(info, "input_kelora_device_p%u", u);
      add_user_setting(info, "input_player%u_analog_dpad_mode", u);
   }
   const msg_enum files[][2] = {
      {MSG_REMAP_FILE_LOAD, MSG_REMAP_FILE_LOAD_NAME},
      {MSG_REMAP_FILE_SAVE_CORE, MSG_REMAP_FILE_SAVE_CORE_NAME},
      {MSG_REMAP_FILE_SAVE_CONTENT_DIR, MSG_REMAP_FILE_SAVE_CONTENT_DIR_NAME},
      {MSG_REMAP_FILE_SAVE_GAME, MSG_REMAP_FILE_SAVE_GAME_NAME},
   };
   for (const auto &row : files)
      displaylist_add_row(info, row[0], row[1], 126);
   // Removing a remap file is offered only while a remap of that kind is active.
   if (runloop_ctl(RUNLOOP_CTL_GET_CORE_REMAP_ACTIVE, NULL))
      displaylist_add_row(info, MSG_REMAP_FILE_REMOVE_CORE, MSG_REMAP_FILE_REMOVE_CORE_NAME, 126);
   if (runloop_ctl(RUNLOOP_CTL_GET_GAME_REMAP_ACTIVE, NULL))
      displaylist_add_row(info, MSG_REMAP_FILE_REMOVE_GAME, MSG_REMAP_FILE_REMOVE_GAME_NAME, 126);
   if (runloop_ctl(RUNLOOP_CTL_GET_DIR_REMAP_ACTIVE, NULL))
      displaylist_add_row(info, MSG_REMAP_FILE_REMOVE_CONTENT_DIR, MSG_REMAP_FILE_REMOVE_CONTENT_DIR_NAME, 126);
   for (unsigned u = 0; u < users; u++)
      add_bind_rows(info, u, users);
}

void add_network_rows(struct file_list *list, const struct string_list *names)
{
   for (size_t i = 0; names && i < names->size; i++)
      menu_list_add_entry(list, names->elems[i].data, msg_label_en(MSG_CONNECT_WIFI), MSG_CONNECT_WIFI, 147, 0, 0);
}

// Shows the networks already known. If there are none it starts a scan and shows the placeholder
// until menu_wifi_networks_refresh replaces the list. With the "null" driver there is no scan,
// only the placeholder.
void displaylist_wifi_networks(struct displaylist_request *info)
{
   size_t before = info->list->size;
   if (!str_equal(config_get_ptr()->arrays.wifi_driver, "null"))
   {
      struct string_list *names = string_list_new();
      wifi_driver_get_ssids(names);
      if (names && names->size)
         add_network_rows(info->list, names);
      else
         task_push_wifi_scan(menu_wifi_networks_refresh);
      string_list_free(names);
   }
   if (info->list->size == before)
      displaylist_add_row(info, MSG_NO_NETWORKS_FOUND, MSG_NO_NETWORKS_FOUND_NAME, 0);
}
} // namespace

// Completion callback of the Wi-Fi scan. It takes over the names in task_data and frees them
// whether or not the list is still open.
void menu_wifi_networks_refresh(struct task_record *, void *task_data, void *, const char *)
{
   struct string_list *names = (struct string_list *)task_data;
   struct file_list *stack = menu_stack_list();
   // The user may have left the list while the scan ran.
   if (stack && stack->size && str_equal(stack->entries[stack->size - 1].label, "deferred_wifi_settings_list"))
   {
      struct file_list *selection = menu_selection_list();
      // Clears the placeholder or older rows first, so names are not listed twice. A scan that
      // found nothing leaves the list empty.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, selection);
      add_network_rows(selection, names);
   }
   string_list_free(names);
}

// Returns false for a type it has no builder for, leaving both the list and push_only untouched,
// so the caller must not read push_only then.
bool displaylist_options_fill(enum displaylist_type type, struct displaylist_request *info, bool *push_only)
{
   using builder = void (*)(struct displaylist_request *);
   // Ties each list type to its builder and to the push_only value handed to the caller. The
   // lambdas capture nothing, so they convert to plain function pointers and can supply the extra
   // argument some builders take.
   static const struct
   {
      enum displaylist_type type;
      builder build;
      bool push_only;
   } lists[] = {
      {DL_DROPDOWN, [](struct displaylist_request *r) { displaylist_dropdown(r, false); }, false},
      {DL_DROPDOWN_SPECIAL, [](struct displaylist_request *r) { displaylist_dropdown(r, true); }, false},
      {DL_DROPDOWN_RESOLUTION, displaylist_display_modes, false},
      {DL_CORE_OPTIONS, displaylist_core_options, true},
      {DL_SHADER_OPTIONS, displaylist_shader_menu, true},
      {DL_SHADER_PARAMETERS, [](struct displaylist_request *r) { displaylist_shader_parameters(r, 153); }, true},
      {DL_SHADER_PRESET_PARAMETERS, [](struct displaylist_request *r) { displaylist_shader_parameters(r, 281); }, true},
      {DL_CHEATS, displaylist_cheats, true},
      {DL_INPUT_REMAPPING, displaylist_controls, true},
      {DL_MUSIC_ACTIONS, displaylist_music_actions, false},
      {DL_AUDIO_MIXER_SETTINGS, displaylist_mixer_streams, false},
      {DL_MIXER_STREAM_ACTIONS, displaylist_mixer_stream_actions, false},
      {DL_WIFI_SETTINGS, displaylist_wifi_networks, false},
   };
   for (const auto &list : lists)
   {
      if (list.type != type)
         continue;
      // Builders only append, so the old rows must go before the builder runs.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
      list.build(info);
      *push_only = list.push_only;
      return true;
   }
   return false;
}
