/*
 * Produces the text a menu row shows in its value column and decides which callback produces it.
 * When a row is bound, a chain of tests on its label, label enum, setting kind and type number
 * stores one callback in the row's record, and a last check can replace it for secrets. When that
 * callback runs, it writes the column width, the path text and, if there is one, the value,
 * reading live state from the shaders, cheats, mixer, counters or settings. Many callbacks recover
 * an index by subtracting the first number of their range from the type, so the enum of ranges and
 * the binding table must agree.
 */
#include <stdio.h>
#include <string.h>

#include "audio/audio_mixer_stream.h"
#include "cheat_manager.h"
#include "config/configuration.h"
#include "config/configuration_key_names.h"
#include "core/core_info.h"
#include "core/core_option_manager.h"
#include "core/core_options.h"
#include "gfx/video_front.h"
#include "gfx/video_shader_parse.h"
#include "input/input_front.h"
#include "input/input_remapping.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_animation.h"
#include "menu/menu_display.h"
#include "menu/menu_listing.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_print.h"
#include "menu/menu_shader.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "runloop.h"

// The value a row shows at its right (a setting, a file kind, a counter, a
// state), and the text shown as its path. The spacing tells the driver how
// wide the value column is.

namespace
{
// The entry types whose number carries an index.
enum
{
   // Shader parameter rows run from 153 to 280, both ends included, which is 128 numbers. The
   // callback subtracts the first one, so type 155 stands for parameter 2.
   VALUE_SHADER_PARAMETER_FIRST = 153,
   VALUE_SHADER_PARAMETER_LAST = 280,
   // The preset range has the same 128 numbers and starts right after the running shader's, so the
   // two tests at binding cannot overlap.
   VALUE_PRESET_PARAMETER_FIRST = 281,
   VALUE_PRESET_PARAMETER_LAST = 408,
   // The pass, filter and scale rows are bound by their label enum, not by number, but the type
   // still tells which pass is meant: 437 is the filter of pass 2.
   VALUE_SHADER_PASS_FIRST = 409,
   VALUE_SHADER_FILTER_FIRST = 435,
   VALUE_SHADER_SCALE_FIRST = 461,
   // The binding table repeats this number and those of the volumes, counters, cheats and
   // descriptors below as plain literals. Moving one here without its table row would shift the
   // index that the callback computes.
   VALUE_MIXER_STREAM_FIRST = 490,
   VALUE_MIXER_VOLUME_FIRST = 630,
   VALUE_CORE_COUNTER_FIRST = 726,
   VALUE_FRONTEND_COUNTER_FIRST = 790,
   // The binding table gives cheats the types 854 to 6853, room for 6000 rows.
   VALUE_CHEAT_FIRST = 854,
   VALUE_REMAP_FIRST = 6897,
   // Each user owns a block of 24 rows: ids 0 to 15 are buttons and the other 8 are stick halves.
   VALUE_REMAP_PER_USER = 24,
   VALUE_KBD_FIRST = 7282,
   // Keyboard rows have 16 entries per user, the buttons without the stick halves.
   VALUE_KBD_PER_USER = 16,
   // Core options use the numbers from here up to the playlist base, so 65539 is option 3.
   VALUE_CORE_OPTION_FIRST = 65536,
   // Only a lower bound for binding. The playlist callback takes its key from the row's path and
   // subtracts nothing from the type.
   VALUE_PLAYLIST_ASSOCIATION_FIRST = 131072,
   // input_remap_ids: no remap.
   VALUE_REMAP_UNMAPPED = 1024,
   // The remap ids below this are buttons; those from it are stick halves.
   VALUE_REMAP_FIRST_AXIS = 16,
   // The column width for callbacks with no narrower width of their own.
   VALUE_DEFAULT_SPACING = 19
};

// The parameter list shared by the callbacks. It has to match menu_get_value_t, because the
// binding tables hold their addresses. The type carries the row's number, i its position in the
// list, s and len take the value, and path_buf takes the path text.
#define VALUE_ARGS                                                                                                    \
   struct file_list *list, unsigned *spacing, unsigned type, unsigned i, const char *menu_label, char *s, size_t len, \
      const char *entry_label, const char *path, char *path_buf, size_t path_buf_size
// Lets one signature serve callbacks that ignore some parameters. The cast does not prevent a
// later use. Parameters not listed here, such as s and len, are cast by the few callbacks that
// leave them alone.
#define VALUE_UNUSED (void)list, (void)type, (void)i, (void)menu_label, (void)entry_label

// The usual start of a callback: sets the column width and copies the path text. It does not touch
// s, so a callback that returns without finding a value leaves there what the caller had put in.
void value_begin(unsigned *spacing, unsigned width, const char *path, char *path_buf, size_t size)
{
   *spacing = width;
   // A NULL path gives an empty text, since strlcpy has to read its source.
   strlcpy(path_buf, path ? path : "", size);
}

// Bounds-checked access to a row. The result points into the list's own array, so it is good only
// as long as that array stays as it is.
const struct file_list_entry *value_row(const struct file_list *list, unsigned i)
{
   // Both a missing list and a position at or past size give NULL, which spares the callers their
   // own checks.
   return list && i < list->size ? &list->entries[i] : NULL;
}

// The row's alternative label when it has one, else its path.
const char *value_row_name(const struct file_list *list, unsigned i)
{
   // The returned text still belongs to the row, and callers copy it at once through value_begin.
   const struct file_list_entry *row = value_row(list, i);
   if (!row)
      return NULL;
   // The result can be NULL even for an existing row, when it has neither an alternative label nor
   // a path, so callers need their fallback.
   return !str_is_empty(row->alt_label) ? row->alt_label : row->path;
}

// The setting the row's label names, printed by its own printer.
void value_print_setting(const char *entry_label, char *s, size_t len)
{
   // Nothing is written to s when the row has no label, the label names no setting, or the setting
   // has no printer.
   struct setting_record *setting = entry_label ? setting_lookup_by_name(entry_label) : NULL;
   if (setting && setting->get_string_representation)
      setting->get_string_representation(setting, s, len);
}

// Keeps the menu drawing every frame, for values that change on their own.
void value_keep_redrawing(void)
{
   // Each call renews the request, so a value that changes without input has to call this every
   // time it is produced.
   menu_display_set_framebuffer_dirty_flag();
   menu_animation_control(MENU_ANIMATION_CTL_SET_ACTIVE);
}

// The file-kind tags: the tag is the value and its width the spacing.
#define VALUE_FILE_TAG(name, tag)                                           \
   int name(VALUE_ARGS)                                                     \
   {                                                                        \
      VALUE_UNUSED;                                                         \
      value_begin(spacing, sizeof(tag) - 1, path, path_buf, path_buf_size); \
      strlcpy(s, tag, len);                                                 \
      return 0;                                                             \
   }

// The size of a literal counts its terminating zero, so taking 1 off leaves the visible width: 6
// for "(FILE)" and 9 for "(OVERLAY)". A new tag also needs a row in value_type_rows, or its type
// falls back to the generic setting callback.
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_plain, "(FILE)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_directory, "(DIR)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_shader_preset, "(PRESET)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_shader, "(SHADER)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_filter, "(FILTER)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_cheat, "(CHEAT)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_overlay, "(OVERLAY)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_font, "(FONT)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_config, "(CONFIG)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_carchive, "(COMP)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_in_carchive, "(CFILE)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_imageviewer, "(IMAGE)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_kedb, "(KEDB)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_menu_file_cursor, "(CURSOR)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_movie, "(MOVIE)")
VALUE_FILE_TAG(menu_action_setting_disp_set_label_music, "(MUSIC)")

// Parent folder and "use this folder": no value, no column.
int menu_action_setting_disp_set_label_menu_file_parent_directory(VALUE_ARGS)
{
   VALUE_UNUSED;
   // A width of 0 asks for no value column. Type 17 uses this callback as well, under an ident of
   // its own.
   value_begin(spacing, 0, path, path_buf, path_buf_size);
   (void)s, (void)len;
   return 0;
}

// A core file or a core download shows the core's name when the row has one.
int menu_action_setting_disp_set_label_menu_file_core(VALUE_ARGS)
{
   // Types 6, 98 and 24 are bound here; the last one only differs by the ident it is bound under.
   VALUE_UNUSED;
   const char *name = value_row_name(list, i);
   // The path argument stands in only when the row gives NULL. An empty name is kept as it is,
   // unlike in the callback for url entries.
   value_begin(spacing, sizeof("(CORE)") - 1, name ? name : path, path_buf, path_buf_size);
   strlcpy(s, "(CORE)", len);
   return 0;
}

// The generic callback: lets the setting print itself. It serves the driver rows and joypad index
// rows, and is the fallback for a type number that no table row holds.
int menu_action_setting_disp_set_label(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // Without a list the value is left unwritten, although the lookup needs only the label.
   if (list)
      value_print_setting(entry_label, s, len);
   return 0;
}

// Prints through the setting like the generic callback, but in a column of width 2.
int menu_action_setting_disp_set_label_achievement_information(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, 2, path, path_buf, path_buf_size);
   if (list)
      value_print_setting(entry_label, s, len);
   return 0;
}

// A setting whose value is a secret: never its text, whatever its type.
int menu_action_setting_disp_set_label_setting_password(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // The stored value is not read here. The printer alone decides what appears, and it receives
   // NULL when the row has no label.
   setting_print_password(entry_label ? setting_lookup_by_name(entry_label) : NULL, s, len);
   return 0;
}

// The setting is looked up again by the row's label each time the value is asked for, so no
// pointer to it has to be kept from binding.
int menu_action_setting_disp_set_label_setting_bool(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   struct setting_record *setting = entry_label ? setting_lookup_by_name(entry_label) : NULL;
   // The setting holds a pointer to the variable, not a copy, so a change shows at the next call
   // without rebinding. The pointer is tested before it is read.
   if (setting && setting->value.boolean)
      strlcpy(s, msg_text_get(*setting->value.boolean ? MSG_ON : MSG_OFF), len);
   return 0;
}

// Shows the stored string as it stands and bypasses the setting's own printer. A text longer than
// the buffer is cut by strlcpy.
int menu_action_setting_disp_set_label_setting_string(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   struct setting_record *setting = entry_label ? setting_lookup_by_name(entry_label) : NULL;
   if (setting && setting->value.string)
      strlcpy(s, setting->value.string, len);
   return 0;
}

// Shows only the base name of the stored path, because a full path would seldom fit the column.
// The setting itself keeps the whole path.
int menu_action_setting_disp_set_label_setting_path(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   struct setting_record *setting = entry_label ? setting_lookup_by_name(entry_label) : NULL;
   if (setting && setting->value.string)
      strlcpy(s, path_basename(setting->value.string), len);
   return 0;
}

// Sets up rows that open a further level. Unlike value_begin, it leaves path_buf alone when the
// path is empty, so a text the caller has already put there survives.
void value_more(unsigned *spacing, unsigned width, const char *path, char *s, size_t len, char *path_buf,
                size_t path_buf_size)
{
   *spacing = width;
   // The text is looked up at each call, so it follows whatever msg_text_get gives at that moment.
   strlcpy(s, msg_text_get(MSG_MORE), len);
   if (!str_is_empty(path))
      strlcpy(path_buf, path, path_buf_size);
}

// Used both for labels from the enum tables and for single type numbers such as 7, 126 and 724 to
// 725.
int menu_action_setting_disp_set_label_menu_more(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_more(spacing, VALUE_DEFAULT_SPACING, path, s, len, path_buf, path_buf_size);
   return 0;
}

// Database entries show the same text as other rows that open a level, in a column of 10 instead
// of 19.
int menu_action_setting_disp_set_label_db_entry(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_more(spacing, 10, path, s, len, path_buf, path_buf_size);
   return 0;
}

// Sets only the path and a column width of 8, and leaves s as it came. Types 32 and 65535 are
// bound here.
int menu_action_setting_disp_set_label_entry(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, 8, path, path_buf, path_buf_size);
   (void)s, (void)len;
   return 0;
}

// Types 25 and 26 show the row's own name in place of the path, and have no value.
int menu_action_setting_disp_set_label_entry_url(VALUE_ARGS)
{
   VALUE_UNUSED;
   const char *name = value_row_name(list, i);
   // Tests for an empty name and not just for NULL, so a row with a blank path still falls back to
   // the path argument.
   value_begin(spacing, 8, !str_is_empty(name) ? name : path, path_buf, path_buf_size);
   (void)s, (void)len;
   return 0;
}

// Placeholder rows keep the default column width although they write no value.
int menu_action_setting_disp_set_label_no_items(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   (void)s, (void)len;
   return 0;
}

int menu_action_setting_audio_mixer_stream_name(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // The type gives the stream: 492 - 490 is stream 2. The table binds types 490 to 509, so the
   // index runs from 0 to 19.
   const char *name = audio_driver_mixer_get_stream_name(type - VALUE_MIXER_STREAM_FIRST);
   // A stream without a name gives NULL, which must not reach strlcpy.
   strlcpy(s, name ? name : "N/A", len);
   return 0;
}

int menu_action_setting_audio_mixer_stream_volume(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // Volume rows have their own base, so type 632 is the same stream 2 as name row 492. A volume
   // of -6 shows as "-6.00 dB".
   snprintf(s, len, "%.2f dB", (double)audio_driver_mixer_get_stream_volume(type - VALUE_MIXER_VOLUME_FIRST));
   return 0;
}

void value_shader_parameter(const struct video_shader *shader, unsigned parameter, char *s, size_t len)
{
   // The count says how many parameters are in use, and the constant keeps the index inside the
   // array even if the count were larger. A row left over from a shader with more parameters gets
   // no value.
   if (!shader || parameter >= shader->num_parameters || parameter >= VIDEO_SHADER_MAX_PARAMETERS)
      return;
   const struct video_shader_parameter *p = &shader->parameters[parameter];
   snprintf(s, len, "%.2f [%.2f %.2f]", (double)p->current, (double)p->minimum, (double)p->maximum);
}

int menu_action_setting_disp_set_label_shader_parameter(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // Stays NULL unless the driver fills it in, and value_shader_parameter tests for that.
   struct video_shader *shader = NULL;
   if (video_driver_get_current_shader(&shader))
      value_shader_parameter(shader, type - VALUE_SHADER_PARAMETER_FIRST, s, len);
   return 0;
}

int menu_action_setting_disp_set_label_shader_preset_parameter(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // Reads the shader the menu holds, not the one the video driver reports, so the two kinds of
   // parameter rows can show different values.
   value_shader_parameter(menu_shader_get(), type - VALUE_PRESET_PARAMETER_FIRST, s, len);
   return 0;
}

// Pass index of the menu shader, NULL when it has no such pass.
const struct video_shader_pass *value_shader_pass(unsigned pass)
{
   const struct video_shader *shader = menu_shader_get();
   // Tests the pass against both the passes in use and the array's size. The pass, filter and
   // scale callbacks rely on this and check only for NULL.
   if (!shader || pass >= shader->passes || pass >= VIDEO_SHADER_MAX_PASSES)
      return NULL;
   return &shader->pass[pass];
}

int menu_action_setting_disp_set_label_shader_pass(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   const struct video_shader_pass *pass = value_shader_pass(type - VALUE_SHADER_PASS_FIRST);
   // A missing pass and a pass with no source file show the same text. The order of the test
   // matters, since source is read only when pass is not NULL.
   strlcpy(s, pass && *pass->source ? path_basename(pass->source) : msg_text_get(MSG_NOT_AVAILABLE), len);
   return 0;
}

int menu_action_setting_disp_set_label_shader_filter_pass(VALUE_ARGS)
{
   VALUE_UNUSED;
   // Indexed by the pass's filter value: 0 is don't care, 1 linear, 2 nearest. The order must
   // follow the numbering of the filter enum.
   static const msg_enum names[] = {MSG_RESAMPLER_QUALITY_DONT_CARE, MSG_FILTER_LINEAR, MSG_FILTER_NEAREST};
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   const struct video_shader_pass *pass = value_shader_pass(type - VALUE_SHADER_FILTER_FIRST);
   // The cast turns a negative value into a very large one, so a single comparison rejects both
   // ends. In that case, and for a missing pass, s is left alone.
   if (pass && (unsigned)pass->filter < sizeof(names) / sizeof(names[0]))
      strlcpy(s, msg_text_get(names[pass->filter]), len);
   return 0;
}

int menu_action_setting_disp_set_label_shader_scale_pass(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // A missing pass writes nothing, while an existing pass without a scale gets the don't care
   // text below.
   const struct video_shader_pass *pass = value_shader_pass(type - VALUE_SHADER_SCALE_FIRST);
   if (!pass)
      return 0;
   // A scale below 1 converts to 0, which means the pass has none.
   float scale = pass->fbo.scale_x;
   // Converting a float outside the range of unsigned is undefined, hence the limit of 2 to the
   // power 32. A NaN fails both comparisons and gives 0. The fraction is dropped, so 2.5 shows as
   // "2x". Only the horizontal scale is read.
   unsigned factor = scale >= 1.0f && scale < 4294967296.0f ? (unsigned)scale : 0;
   if (factor)
      snprintf(s, len, "%ux", factor);
   else
      strlcpy(s, msg_text_get(MSG_RESAMPLER_QUALITY_DONT_CARE), len);
   return 0;
}

int menu_action_setting_disp_set_label_shader_num_passes(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   const struct video_shader *shader = menu_shader_get();
   // With no shader at all, the count is shown as 0 instead of being left blank.
   snprintf(s, len, "%u", shader ? shader->passes : 0);
   return 0;
}

// The path text stays as the caller left it.
int menu_action_setting_disp_set_label_shader_default_filter(VALUE_ARGS)
{
   VALUE_UNUSED;
   (void)path, (void)path_buf, (void)path_buf_size;
   *spacing = VALUE_DEFAULT_SPACING;
   // The value comes from the video_smooth setting and not from a shader pass, so it describes
   // what applies outside the passes' own choices.
   strlcpy(s, msg_text_get(config_get_ptr()->bools.video_smooth ? MSG_FILTER_LINEAR : MSG_FILTER_NEAREST), len);
   return 0;
}

int menu_action_setting_disp_set_label_shader_watch_for_changes(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // Shows the texts for true and false, where setting_bool rows show on and off.
   snprintf(s, len, "%s", msg_text_get(config_get_ptr()->bools.video_shader_watch_files ? MSG_TRUE : MSG_FALSE));
   return 0;
}

int menu_action_setting_disp_set_label_cheat(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   const struct cheat_state *state = cheat_manager_get_state();
   // Type 856 is cheat 2. Were the type below the base, the unsigned subtraction would wrap to a
   // huge number and fail the count test that follows.
   unsigned index = type - VALUE_CHEAT_FIRST;
   // The rows can outlive the cheats they were built from, so the array and the count are tested
   // at each call.
   if (!state->cheats || index >= state->count)
      return 0;
   const struct cheat_record *cheat = &state->cheats[index];
   const char *enabled = msg_text_get(cheat->enable ? MSG_ON : MSG_OFF);
   // Cheats handled by the core show their code text, which may be NULL. The others show their
   // address as 8 hex digits, so 0x1A2B reads 00001A2B.
   if (cheat->handler == CHEAT_HANDLER_CORE)
      snprintf(s, len, "(%s) : %s", enabled, cheat->code ? cheat->code : msg_text_get(MSG_NOT_AVAILABLE));
   else
      snprintf(s, len, "(%s) : %08X", enabled, cheat->address);
   return 0;
}

int menu_action_setting_disp_set_label_cheat_num_passes(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // Reads the count from the cheat manager at each call, so it follows cheats being added or
   // removed.
   snprintf(s, len, "%u", cheat_manager_get_size());
   return 0;
}

// A match past the last one is left at 0 by the view action.
int menu_action_setting_disp_set_label_cheat_match(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // The view action takes places for four results, of which only the previous and current values
   // are shown. Starting them at 0 matters because the call may leave them unwritten.
   unsigned address = 0, mask = 0, previous = 0, current = 0;
   cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_VIEW, cheat_manager_get_state()->match_index, &address, &mask,
                              &previous, &current);
   snprintf(s, len, "Prev: %u Curr: %u", previous, current);
   return 0;
}

// The id stored for the user and button a descriptor row stands for
// (offset from the first such row); false past the 16th user.
bool value_descriptor_id(unsigned offset, unsigned per_user, const uint32_t (*ids)[SETTINGS_REMAP_BINDS],
                         unsigned *user, unsigned *id)
{
   *user = offset / per_user;
   // The user is tested before the table is read. Offset 53 with 24 per user gives user 2, entry
   // 5. The user is stored even when the result is false, so callers must look at the result
   // first. The number per user must not exceed the width of a table row.
   if (*user >= SETTINGS_MAX_USERS)
      return false;
   *id = ids[*user][offset % per_user];
   return true;
}

// A remap id from a file can name no button of the core: it shows "---"
// like an unmapped one.
int menu_action_setting_disp_set_label_input_desc(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // Written first so that each early return below leaves the dashes in place.
   strlcpy(s, "---", len);
   unsigned user = 0, remap = 0;
   // Type 6950 is 53 past the base: user 2, entry 5. The test of the remap id comes last in the
   // chain, since the id is only meaningful once the lookup has succeeded, and it must precede its
   // use as an index into the labels.
   if (!value_descriptor_id(type - VALUE_REMAP_FIRST, VALUE_REMAP_PER_USER, config_get_ptr()->uints.input_remap_ids,
                            &user, &remap) ||
       remap >= SETTINGS_REMAP_BINDS)
      return 0;
   // The label is that of the target the entry is mapped to, not of the entry the row stands for.
   const char *text = runloop_system_info_ptr()->button_labels[user][remap];
   if (str_is_empty(text))
      return 0;
   // Stick halves share the naming of their axis and need a sign: even ids get a plus and odd ids
   // a minus, so 16 is plus and 17 is minus. Buttons show their label alone.
   if (remap < VALUE_REMAP_FIRST_AXIS)
      strlcpy(s, text, len);
   else
      snprintf(s, len, "%s %c", text, remap % 2 == 0 ? '+' : '-');
   return 0;
}

int menu_action_setting_disp_set_label_input_desc_kbd(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // Stays as the value when the user is out of range, no key is set or the key has no name.
   strlcpy(s, "---", len);
   unsigned user = 0, key = 0;
   // A code from a file that no key carries has no name either.
   char name[64] = "";
   // Type 7300 is 18 past the base: user 1, entry 2. A key of 0 stands for no key and is not
   // translated, which leaves the name empty.
   if (value_descriptor_id(type - VALUE_KBD_FIRST, VALUE_KBD_PER_USER, config_get_ptr()->uints.input_keymapper_ids,
                           &user, &key) &&
       key != 0)
      input_keymaps_translate_rk_to_str(key, name);
   if (*name)
      snprintf(s, len, "Keyboard %s", name);
   return 0;
}

// Shows the average cost of a call: a total of 9000 ticks over 3 calls reads "3000 ticks, 3 runs."
void value_perf_counter(struct perf_counter **counters, uint32_t count, unsigned index, char *s, size_t len)
{
   const struct perf_counter *counter = counters && index < count ? counters[index] : NULL;
   // A counter that has not run yet is skipped, which also keeps the division from having a zero
   // divisor.
   if (counter && counter->call_count)
      snprintf(s, len, "%llu ticks, %llu runs.", (unsigned long long)(counter->total / counter->call_count),
               (unsigned long long)counter->call_count);
   // Asked for even when there is nothing to show yet, so that the value appears once the counter
   // has its first run.
   value_keep_redrawing();
}

int menu_action_setting_disp_set_label_perf_counters(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // Reads the frontend's counters; the core's counters belong to the next callback. Type 792 is
   // counter 2.
   value_perf_counter(perf_frontend_counters(), perf_frontend_counter_count(), type - VALUE_FRONTEND_COUNTER_FIRST, s,
                      len);
   return 0;
}

int menu_action_setting_disp_set_label_kelora_perf_counters(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // The core's counters start at 726, 64 numbers below the frontend's, so type 728 is counter 2.
   value_perf_counter(perf_core_counters(), perf_core_counter_count(), type - VALUE_CORE_COUNTER_FIRST, s, len);
   return 0;
}

int menu_action_setting_disp_set_label_menu_disk_index(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   const struct kelo_disk_ops *disk = &runloop_system_info_ptr()->disk_ops;
   // Both functions are optional in the core's disk interface, and the value needs the two of
   // them.
   if (!disk->get_image_index || !disk->get_num_images)
      return 0;
   unsigned images = disk->get_num_images();
   unsigned current = disk->get_image_index();
   // An index at or past the number of images means that no disk is inserted. Otherwise the index
   // counts from 0 and the shown number from 1, so index 0 of 3 images reads "1".
   if (current < images)
      snprintf(s, len, "%u", current + 1);
   else
      strlcpy(s, msg_text_get(MSG_NO_DISK), len);
   return 0;
}

int menu_action_setting_disp_set_label_menu_video_resolution(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   unsigned width = 0, height = 0;
   // The size is used only when the driver reports success; the zeros above are not shown.
   if (video_driver_get_video_output_size(&width, &height))
      snprintf(s, len, "%ux%u", width, height);
   else
      strlcpy(s, msg_text_get(MSG_NOT_AVAILABLE), len);
   return 0;
}

int menu_action_setting_disp_set_label_wifi_is_online(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // The row's position is passed on as the network's index, so the list must hold the networks in
   // the driver's order with no other row in front. Other networks get no text.
   if (wifi_driver_ssid_is_online(i))
      strlcpy(s, msg_text_get(MSG_ONLINE), len);
   return 0;
}

int menu_action_setting_disp_set_label_remap_file_load(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   const char *remap = input_remapping_get_path();
   // With no remap file loaded, the value is left as it came.
   if (!str_is_empty(remap))
      path_copy_basename(s, remap, len);
   return 0;
}

int menu_action_setting_disp_set_label_configurations(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // An empty path means that no configuration file was named, and the row shows the default text
   // instead of a blank.
   if (frontend_path_is_empty(FRONTEND_PATH_CONFIG))
      strlcpy(s, msg_text_get(MSG_CONFIG_DEFAULT), len);
   else
      path_copy_basename(s, frontend_path_get(FRONTEND_PATH_CONFIG), len);
   return 0;
}

int menu_action_setting_disp_set_label_netplay_mitm_server(VALUE_ARGS)
{
   VALUE_UNUSED;
   // The name is compared with the setting and the description is shown. A new server needs an
   // entry here, or its row has no value.
   static const struct
   {
      const char *name;
      const char *description;
   } servers[] = {
      {"nyc", "New York City, USA"},
      {"madrid", "Madrid, Spain"},
      {"montreal", "Montreal, Canada"},
   };
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // The names differ from each other, so at most one entry matches. A setting that matches none
   // leaves s alone.
   for (const auto &server : servers)
      if (str_equal(config_get_ptr()->arrays.netplay_mitm_server, server.name))
         strlcpy(s, server.description, len);
   return 0;
}

// Makes callbacks that show one fixed message. Each needs a function of its own, because
// menu_get_value_t has no parameter that could carry the message.
#define VALUE_TEXT(name, msg)                                                     \
   int name(VALUE_ARGS)                                                           \
   {                                                                              \
      VALUE_UNUSED;                                                               \
      value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size); \
      strlcpy(s, msg_text_get(msg), len);                                         \
      return 0;                                                                   \
   }

// These three are bound through value_first_rows, ahead of the setting and the type number.
VALUE_TEXT(menu_action_setting_disp_set_label_cheevos_locked_entry, MSG_CHEEVOS_LOCKED)
VALUE_TEXT(menu_action_setting_disp_set_label_cheevos_unlocked_entry, MSG_CHEEVOS_UNLOCKED)
VALUE_TEXT(menu_action_setting_disp_set_label_cheevos_unlocked_entry_hardcore, MSG_CHEEVOS_HARDCORE)

int menu_action_setting_disp_set_label_core_option_create(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   // Shows the base name of the loaded content's path, and nothing when that path is empty.
   if (!frontend_path_is_empty(FRONTEND_PATH_BASENAME))
      path_copy_basename(s, frontend_path_get(FRONTEND_PATH_BASENAME), len);
   return 0;
}

int menu_action_setting_disp_set_label_core_options(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   struct core_option_manager *manager = core_options_get();
   // There may be no option manager, in which case the row keeps whatever value it had.
   if (!manager)
      return 0;
   // The type minus the base is the option's index: 65539 is option 3. An option without a value
   // gives NULL and writes nothing.
   const char *value = core_option_manager_get_val(manager, type - VALUE_CORE_OPTION_FIRST);
   if (value)
      strlcpy(s, value, len);
   return 0;
}

// The row's path is the playlist's name; the value is the core associated
// with it, by its display name when the core is known.
int menu_action_setting_disp_set_label_playlist_associations(VALUE_ARGS)
{
   VALUE_UNUSED;
   value_begin(spacing, VALUE_DEFAULT_SPACING, path, path_buf, path_buf_size);
   char key[256];
   // The lookup goes by file name, so a row "Games" asks for "Games.lpl". A name too long for the
   // key is cut and would then lack its ending.
   snprintf(key, sizeof(key), "%s.lpl", path ? path : "");
   char core[PATH_MAX_LENGTH] = "";
   // A playlist without an association and one stored as DETECT both name no particular core, so
   // they show the same text.
   if (!menu_playlist_core_path_by_name(key, core) || str_equal(core, "DETECT"))
   {
      strlcpy(s, msg_text_get(MSG_NOT_AVAILABLE), len);
      return 0;
   }
   struct core_info_list *cores = NULL;
   core_info_get_list(&cores);
   // Falls back to the stored path when there is no core list or the core is not in it. The row
   // then still tells which core is set.
   if (!cores || !core_info_get_display_name(cores, core, s, len))
      strlcpy(s, core, len);
   return 0;
}

#undef VALUE_FILE_TAG
#undef VALUE_TEXT
#undef VALUE_UNUSED
#undef VALUE_ARGS

// Expands to a callback's name as text and the callback itself, in that order, as the table rows
// and value_bind expect them. This keeps the two from drifting apart.
#define VALUE(callback) #callback, callback

// A binding chosen by label. The label is compared in full with the English label of the row's
// enum, not with the label passed to the binder.
struct value_label_row
{
   const char *label;
   const char *ident;
   menu_get_value_t callback;
};

// A binding chosen by type number, with both ends of the range included; a single type has first
// equal to last.
struct value_type_row
{
   unsigned first;
   unsigned last;
   // Kept apart from the callback because two rows, for types 17 and 24, bind a shared callback
   // under another name.
   const char *ident;
   menu_get_value_t callback;
};

// Rows whose label enum decides before their setting does.
const value_label_row value_first_rows[] = {
   {"load_recent", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"system_information", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"cheevos_locked_entry", VALUE(menu_action_setting_disp_set_label_cheevos_locked_entry)},
   {"cheevos_unlocked_entry", VALUE(menu_action_setting_disp_set_label_cheevos_unlocked_entry)},
   {"cheevos_unlocked_entry_hardcore", VALUE(menu_action_setting_disp_set_label_cheevos_unlocked_entry_hardcore)},
   {"achievement_list", VALUE(menu_action_setting_disp_set_label_achievement_information)},
   {"achievement_list_hardcore", VALUE(menu_action_setting_disp_set_label_achievement_information)},
   {"netplay_mitm_server", VALUE(menu_action_setting_disp_set_label_netplay_mitm_server)},
};

// Rows bound by label enum after the settings and the numbered types.
const value_label_row value_enum_rows[] = {
   {"downloaded_file_detect_core_list", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"shader_options", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"core_options", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"savestate", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"loadstate", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"favorites", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"unload_core", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"frontend_counters", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"core_counters", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"load_recent", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"system_information", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"achievement_list", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"achievement_list_hardcore", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"core_information", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"video_shader_parameters", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"video_shader_preset_parameters", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"core_cheat_options", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"core_input_remapping_options", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"database_manager_list", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"cursor_manager_list", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"select_from_collection", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"restart_content", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"resume_content", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"cheat_file_save_as", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"take_screenshot", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"video_shader_preset_save_as", VALUE(menu_action_setting_disp_set_label_menu_more)},
   {"audio_driver", VALUE(menu_action_setting_disp_set_label)},
   {"input_joypad_driver", VALUE(menu_action_setting_disp_set_label)},
   {"menu_driver", VALUE(menu_action_setting_disp_set_label)},
   {"location_driver", VALUE(menu_action_setting_disp_set_label)},
   {"camera_driver", VALUE(menu_action_setting_disp_set_label)},
   {"wifi_driver", VALUE(menu_action_setting_disp_set_label)},
   {"audio_resampler_driver", VALUE(menu_action_setting_disp_set_label)},
   {"record_driver", VALUE(menu_action_setting_disp_set_label)},
   {"video_driver", VALUE(menu_action_setting_disp_set_label)},
   {"input_driver", VALUE(menu_action_setting_disp_set_label)},
   {"midi_driver", VALUE(menu_action_setting_disp_set_label)},
   {"connect_wifi", VALUE(menu_action_setting_disp_set_label_wifi_is_online)},
   {"screen_resolution", VALUE(menu_action_setting_disp_set_label_menu_video_resolution)},
   {"video_shader_filter_pass", VALUE(menu_action_setting_disp_set_label_shader_filter_pass)},
   {"video_shader_scale_pass", VALUE(menu_action_setting_disp_set_label_shader_scale_pass)},
   {"video_shader_num_passes", VALUE(menu_action_setting_disp_set_label_shader_num_passes)},
   {"cheat_num_passes", VALUE(menu_action_setting_disp_set_label_cheat_num_passes)},
   {"video_shader_pass", VALUE(menu_action_setting_disp_set_label_shader_pass)},
   {"remap_file_load", VALUE(menu_action_setting_disp_set_label_remap_file_load)},
   {"video_shader_watch_files", VALUE(menu_action_setting_disp_set_label_shader_watch_for_changes)},
   {"configurations", VALUE(menu_action_setting_disp_set_label_configurations)},
};

// The numbered types; the first row that holds the type wins.
const value_type_row value_type_rows[] = {
   {490, 509, VALUE(menu_action_setting_audio_mixer_stream_name)},
   {630, 649, VALUE(menu_action_setting_audio_mixer_stream_volume)},
   {6897, 7281, VALUE(menu_action_setting_disp_set_label_input_desc)},
   {854, 6853, VALUE(menu_action_setting_disp_set_label_cheat)},
   {790, 853, VALUE(menu_action_setting_disp_set_label_perf_counters)},
   {726, 789, VALUE(menu_action_setting_disp_set_label_kelora_perf_counters)},
   {7282, 9474, VALUE(menu_action_setting_disp_set_label_input_desc_kbd)},
   {1, 1, VALUE(menu_action_setting_disp_set_label_menu_file_plain)},
   {2, 2, VALUE(menu_action_setting_disp_set_label_menu_file_directory)},
   {3, 3, VALUE(menu_action_setting_disp_set_label_menu_file_parent_directory)},
   {6, 6, VALUE(menu_action_setting_disp_set_label_menu_file_core)},
   {98, 98, VALUE(menu_action_setting_disp_set_label_menu_file_core)},
   {7, 7, VALUE(menu_action_setting_disp_set_label_menu_more)},
   {126, 126, VALUE(menu_action_setting_disp_set_label_menu_more)},
   {133, 133, VALUE(menu_action_setting_disp_set_label_menu_more)},
   {136, 136, VALUE(menu_action_setting_disp_set_label_menu_more)},
   {138, 138, VALUE(menu_action_setting_disp_set_label_menu_more)},
   {143, 143, VALUE(menu_action_setting_disp_set_label_menu_more)},
   {724, 725, VALUE(menu_action_setting_disp_set_label_menu_more)},
   {9, 9, VALUE(menu_action_setting_disp_set_label_menu_file_shader_preset)},
   {10, 10, VALUE(menu_action_setting_disp_set_label_menu_file_shader)},
   {11, 12, VALUE(menu_action_setting_disp_set_label_menu_file_filter)},
   {13, 13, VALUE(menu_action_setting_disp_set_label_menu_file_cheat)},
   {14, 14, VALUE(menu_action_setting_disp_set_label_menu_file_overlay)},
   {15, 15, VALUE(menu_action_setting_disp_set_label_menu_file_font)},
   {16, 16, VALUE(menu_action_setting_disp_set_label_menu_file_config)},
   // The folder browser's own entry for the folder is the parent's twin.
   {17, 17, "menu_action_setting_disp_set_label_menu_file_use_directory",
    menu_action_setting_disp_set_label_menu_file_parent_directory},
   {19, 19, VALUE(menu_action_setting_disp_set_label_menu_file_carchive)},
   {20, 20, VALUE(menu_action_setting_disp_set_label_menu_file_in_carchive)},
   {21, 22, VALUE(menu_action_setting_disp_set_label_menu_file_imageviewer)},
   {24, 24, "menu_action_setting_disp_set_label_menu_file_url_core", menu_action_setting_disp_set_label_menu_file_core},
   {25, 26, VALUE(menu_action_setting_disp_set_label_entry_url)},
   {30, 30, VALUE(menu_action_setting_disp_set_label_menu_file_kedb)},
   {31, 31, VALUE(menu_action_setting_disp_set_label_db_entry)},
   {32, 32, VALUE(menu_action_setting_disp_set_label_entry)},
   {65535, 65535, VALUE(menu_action_setting_disp_set_label_entry)},
   {33, 33, VALUE(menu_action_setting_disp_set_label_menu_file_cursor)},
   {40, 40, VALUE(menu_action_setting_disp_set_label_movie)},
   {41, 41, VALUE(menu_action_setting_disp_set_label_music)},
   {112, 112, VALUE(menu_action_setting_disp_set_label_no_items)},
   {116, 118, VALUE(menu_action_setting_disp_set_label_no_items)},
   {124, 124, VALUE(menu_action_setting_disp_set_label_no_items)},
   {487, 487, VALUE(menu_action_setting_disp_set_label_menu_disk_index)},
   {9487, 9487, VALUE(menu_action_setting_disp_set_label_cheat_match)},
   {20480, 20480, VALUE(menu_action_setting_disp_set_label_core_option_create)},
};

// A function and not a macro, so that VALUE expands into two separate arguments before the call.
// Handed straight to MENU_CBS_BIND, it would count as one argument.
void value_bind(struct menu_entry_callbacks *cbs, const char *ident, menu_get_value_t callback)
{
   MENU_CBS_BIND(cbs, get_value, callback, ident);
}

bool value_bind_label_row(struct menu_entry_callbacks *cbs, const value_label_row *rows, size_t count,
                          const char *enum_label)
{
   // A NULL label ends the loop before the first comparison, so a row without an enum simply finds
   // no match.
   for (size_t r = 0; enum_label && r < count; r++)
      if (!strcmp(rows[r].label, enum_label))
      {
         MENU_CBS_BIND(cbs, get_value, rows[r].callback, rows[r].ident);
         return true;
      }
   return false;
}

// Returns 0 when it has bound the row and -1 when it has not, which sends the caller on to the
// type table.
int menu_bind_get_value_by_enum(struct menu_entry_callbacks *cbs)
{
   // This row is matched by its enum value and not by label text, so it has no entry in
   // value_enum_rows.
   if (cbs->enum_idx == MSG_VIDEO_SHADER_DEFAULT_FILTER)
   {
      value_bind(cbs, VALUE(menu_action_setting_disp_set_label_shader_default_filter));
      return 0;
   }
   // An enum of 0 means that the row has none, and it is not looked up.
   const char *enum_label = cbs->enum_idx ? msg_label_en(cbs->enum_idx) : NULL;
   return value_bind_label_row(cbs, value_enum_rows, sizeof(value_enum_rows) / sizeof(value_enum_rows[0]), enum_label)
             ? 0
             : -1;
}

// Binds the first range that holds the type, so a narrower range has to stand above a wider one
// that includes it.
int menu_bind_get_value_by_type(struct menu_entry_callbacks *cbs, unsigned type)
{
   for (const value_type_row &row : value_type_rows)
      if (type >= row.first && type <= row.last)
      {
         MENU_CBS_BIND(cbs, get_value, row.callback, row.ident);
         return 0;
      }
   // Reached when no range matches. The row then prints its setting, if its label names one.
   value_bind(cbs, VALUE(menu_action_setting_disp_set_label));
   return 0;
}

// The five steps; the first that matches binds.
void menu_bind_get_value_steps(struct menu_entry_callbacks *cbs, const char *label, unsigned type)
{
   // Catches labels such as "input_player1_joypad_index" before the setting's kind is looked at,
   // so these rows use the setting's own printer. The label must not be NULL here.
   if (strstr(label, "joypad_index") && strstr(label, "input_player"))
   {
      value_bind(cbs, VALUE(menu_action_setting_disp_set_label));
      return;
   }
   const char *enum_label = cbs->enum_idx ? msg_label_en(cbs->enum_idx) : NULL;
   // A label found in both enum tables gets the callback of this first one: achievement_list
   // prints its setting instead of the text for opening a level.
   if (value_bind_label_row(cbs, value_first_rows, sizeof(value_first_rows) / sizeof(value_first_rows[0]), enum_label))
      return;
   // A setting of one of these three kinds binds before the type number is looked at. A row
   // without a setting takes the default case.
   switch (cbs->setting ? cbs->setting->type : (uint32_t)SETTING_NONE)
   {
      case SETTING_BOOL:
         value_bind(cbs, VALUE(menu_action_setting_disp_set_label_setting_bool));
         return;
      case SETTING_PATH:
         value_bind(cbs, VALUE(menu_action_setting_disp_set_label_setting_path));
         return;
      case SETTING_STRING:
         value_bind(cbs, VALUE(menu_action_setting_disp_set_label_setting_string));
         return;
      // Other kinds of setting go on to the number and label tests. Those that match nothing there
      // end at the generic callback and print themselves.
      default:
         break;
   }
   // The two open-ended ranges are tested from the top down, because a playlist number also
   // satisfies the core option test. Type 70000 fails the first test and passes the second, as
   // option 4464. These number tests come before the label enum, so they win over it.
   if (type >= VALUE_PLAYLIST_ASSOCIATION_FIRST)
      value_bind(cbs, VALUE(menu_action_setting_disp_set_label_playlist_associations));
   else if (type >= VALUE_CORE_OPTION_FIRST)
      value_bind(cbs, VALUE(menu_action_setting_disp_set_label_core_options));
   else if (type >= VALUE_SHADER_PARAMETER_FIRST && type <= VALUE_SHADER_PARAMETER_LAST)
      value_bind(cbs, VALUE(menu_action_setting_disp_set_label_shader_parameter));
   else if (type >= VALUE_PRESET_PARAMETER_FIRST && type <= VALUE_PRESET_PARAMETER_LAST)
      value_bind(cbs, VALUE(menu_action_setting_disp_set_label_shader_preset_parameter));
   else if (menu_bind_get_value_by_enum(cbs) != 0)
      menu_bind_get_value_by_type(cbs, type);
}
} // namespace

// The entry point for binding a row's value. The label must be a valid string, since the first
// step searches it; the setting in the record may be NULL.
int menu_bind_get_value(struct menu_entry_callbacks *cbs, const char *label, unsigned type)
{
   // Has to run before the secret check, which works by replacing the callback bound here. That
   // check looks at both the row's label and the setting's name, as the two can differ.
   menu_bind_get_value_steps(cbs, label, type);
   // A secret never shows, whichever step bound the row.
   if (setting_name_is_secret(label) || (cbs->setting && setting_name_is_secret(cbs->setting->name)))
      value_bind(cbs, VALUE(menu_action_setting_disp_set_label_setting_password));
   // There is no failing case: the steps end in a fallback, so a row has a callback by now.
   return 0;
}
