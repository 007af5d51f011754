/*
 * Puts the value behind a menu row back to a default when start is pressed. menu_bind_start
 * chooses the callback: mixer volumes by type, then rows with a label enum by their English label,
 * then by type range, and otherwise the row's own setting handles the action. Many callbacks get
 * an index by subtracting the start of their range from the type, then check it against the size
 * of the table it goes into. They share the menu's shader, the settings and the run loop's state,
 * which they change in place.
 */
#include <stdint.h>

#include "audio/audio_mixer_stream.h"
#include "cheat_manager.h"
#include "command.h"
#include "config/configuration.h"
#include "core/core_info.h"
#include "core/core_option_manager.h"
#include "core/core_options.h"
#include "gfx/video_front.h"
#include "gfx/video_shader_parse.h"
#include "input/input_binds.h"
#include "input/input_remapping.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_listing.h"
#include "menu/menu_setting.h"
#include "menu/menu_shader.h"
#include "run/paths.h"
#include "runloop.h"

// A row's index is its type minus the first value of its range: with passes from 409, type 411 is
// pass 2. The callbacks rely on the menu giving out types in the same ranges.
enum
{
   START_TYPE_SHADER_PARAMETER_FIRST = 153,
   START_TYPE_PRESET_PARAMETER_FIRST = 281,
   START_TYPE_PRESET_PARAMETER_LAST = 408,
   START_TYPE_SHADER_PASS_FIRST = 409,
   START_TYPE_SHADER_FILTER_FIRST = 435,
   START_TYPE_SHADER_SCALE_FIRST = 461,
   START_TYPE_MIXER_VOLUME_FIRST = 630,
   START_TYPE_MIXER_VOLUME_LAST = 649,
   START_TYPE_CORE_COUNTER_FIRST = 726,
   START_TYPE_CORE_COUNTER_LAST = 789,
   START_TYPE_FRONTEND_COUNTER_FIRST = 790,
   START_TYPE_FRONTEND_COUNTER_LAST = 853,
   START_TYPE_INPUT_DESC_FIRST = 6897,
   START_TYPE_INPUT_DESC_LAST = 7281,
   START_TYPE_CORE_OPTION_FIRST = 65536,
   START_TYPE_CORE_OPTION_LAST = 131071,
   START_TYPE_PLAYLIST_ASSOCIATION_FIRST = 131072,
   START_DESC_BUTTONS = 24,      // per user: 16 buttons, then the analog axes
   START_DESC_ANALOG_FIRST = 16, // these reset to the axis of their place
   START_MIXER_USER_STREAMS = 16 // the menu sounds take the slots after
};

// Works on the row selected in the menu state, as a start callback is given no row index. The
// callbacks passed in are not used.
static int action_start_lookup_setting(unsigned type, const char *, struct menu_entry_callbacks *)
{
   struct file_list *list = menu_selection_list();
   size_t selection = menu_state_get_ptr()->selection;
   const struct menu_entry_callbacks *cbs =
      list && selection < list->size ? (const struct menu_entry_callbacks *)list->entries[selection].action_data : NULL;
   if (!cbs)
      return 0;
   int ret = setting_handle_menu_action(cbs->setting, type, MENU_ACT_START);
   // A result of -1 from the setting is passed on as 0; other results go through unchanged.
   return ret == -1 ? 0 : ret;
}

// A user stream goes back to unity gain; the menu sounds keep theirs.
static int action_start_audio_mixer_stream_volume(unsigned type, const char *, struct menu_entry_callbacks *)
{
   // The range holds 20 types, for slots 0 to 19. Type 645 is slot 15 and is reset; 646 is slot
   // 16, a menu sound, and is left alone.
   unsigned slot = type - START_TYPE_MIXER_VOLUME_FIRST;
   if (slot < START_MIXER_USER_STREAMS)
      audio_driver_mixer_set_stream_volume(slot, AUDIO_MIXER_UNITY_DB);
   return 0;
}

static int action_start_remap_file_load(unsigned, const char *, struct menu_entry_callbacks *)
{
   input_remapping_set_defaults(true);
   return 0;
}

static int action_start_video_filter_file_load(unsigned, const char *, struct menu_entry_callbacks *)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return -1;
   // Emptied before the reinit command is given, so that the setting no longer names a filter when
   // the command is handled.
   settings->paths.video_filter[0] = '\0';
   command_event(EVENT_CMD_REINIT, NULL);
   return 0;
}

// Only the total and the call count go to zero; the counter stays in its table. An index past the
// count or an empty slot does nothing.
static void start_counter_clear(struct perf_counter **counters, uint32_t count, unsigned index)
{
   if (index < count && counters[index])
   {
      counters[index]->total = 0;
      counters[index]->call_count = 0;
   }
}

static int action_start_performance_counters_core(unsigned type, const char *, struct menu_entry_callbacks *)
{
   start_counter_clear(perf_core_counters(), perf_core_counter_count(), type - START_TYPE_CORE_COUNTER_FIRST);
   return 0;
}

static int action_start_performance_counters_frontend(unsigned type, const char *, struct menu_entry_callbacks *)
{
   start_counter_clear(perf_frontend_counters(), perf_frontend_counter_count(),
                       type - START_TYPE_FRONTEND_COUNTER_FIRST);
   return 0;
}

// A core button goes back to itself (the user's bind of it); an analog
// place to its own axis. Only the 16 users there are tables for.
static int action_start_input_desc(unsigned type, const char *, struct menu_entry_callbacks *)
{
   struct settings *settings = config_get_ptr();
   // Type 6923 is 26 past the start, so user 1 and place 2. The last type of the range, 7281, is
   // 384 past it, which gives user 16 and is turned away by the check below.
   unsigned user = (type - START_TYPE_INPUT_DESC_FIRST) / START_DESC_BUTTONS;
   unsigned button = (type - START_TYPE_INPUT_DESC_FIRST) % START_DESC_BUTTONS;
   if (!settings || user >= SETTINGS_MAX_USERS)
      return 0;
   // Place 18 is analog and gets 18 - 16 = 2. Places below 16 take the id stored in the user's own
   // bind.
   settings->uints.input_remap_ids[user][button] =
      button < START_DESC_ANALOG_FIRST ? input_config_binds[user][button].id : button - START_DESC_ANALOG_FIRST;
   return 0;
}

static void start_parameter_reset(struct video_shader *shader, unsigned i)
{
   if (!shader || i >= shader->num_parameters)
      return;
   struct video_shader_parameter *parameter = &shader->parameters[i];
   // The initial value is held to the parameter's range before use: an initial 2.0 with a range of
   // 0.0 to 1.0 resets to 1.0.
   float value = parameter->initial;
   if (value < parameter->minimum)
      value = parameter->minimum;
   if (value > parameter->maximum)
      value = parameter->maximum;
   parameter->current = value;
}

static int action_start_shader_action_parameter(unsigned type, const char *, struct menu_entry_callbacks *)
{
   // Both ranges count from 0, so types 155 and 283 each mean parameter 2.
   unsigned i = type >= START_TYPE_PRESET_PARAMETER_FIRST ? type - START_TYPE_PRESET_PARAMETER_FIRST
                                                          : type - START_TYPE_SHADER_PARAMETER_FIRST;
   struct video_shader *running = NULL;
   // Without a running shader nothing is reset, the menu's copy included.
   if (!video_driver_get_current_shader(&running) || !running)
      return 0;
   // The same index is reset in the running shader and in the menu's, so the picture and the menu
   // show the same value. Each call checks the index against its own shader, as the two may differ
   // in length.
   start_parameter_reset(running, i);
   start_parameter_reset(menu_shader_get(), i);
   return 0;
}

// The menu shader's pass that an entry of a pass row stands for, or NULL.
static struct video_shader_pass *start_menu_shader_pass(unsigned type, unsigned first)
{
   struct video_shader *shader = menu_shader_get();
   // Unsigned on purpose of the check that follows: a type below first wraps to a huge number and
   // fails pass < passes, just as a pass past the end does.
   unsigned pass = type - first;
   return shader && pass < shader->passes ? &shader->pass[pass] : NULL;
}

static int action_start_shader_pass(unsigned type, const char *, struct menu_entry_callbacks *)
{
   struct menu_handle *menu = NULL;
   if (!menu_driver_control(MENU_REQ_GET_HANDLE, &menu) || !menu)
      return -1;
   // Moves the menu's selection to the pass number even when the shader has no such pass; only the
   // source path below depends on the pass being there.
   menu->selection_ptr = type - START_TYPE_SHADER_PASS_FIRST;
   struct video_shader_pass *pass = start_menu_shader_pass(type, START_TYPE_SHADER_PASS_FIRST);
   if (pass)
      pass->source[0] = '\0';
   return 0;
}

static int action_start_shader_scale_pass(unsigned type, const char *, struct menu_entry_callbacks *)
{
   // A missing menu shader is an error, while a pass the shader does not have is quietly skipped
   // with 0. start_menu_shader_pass returns NULL for both, hence the separate test.
   if (!menu_shader_get())
      return -1;
   struct video_shader_pass *pass = start_menu_shader_pass(type, START_TYPE_SHADER_SCALE_FIRST);
   if (pass)
   {
      pass->fbo.scale_x = 0;
      pass->fbo.scale_y = 0;
      // Cleared along with the two scales, so the pass no longer counts as having a scale of its
      // own.
      pass->fbo.valid = false;
   }
   return 0;
}

static int action_start_shader_filter_pass(unsigned type, const char *, struct menu_entry_callbacks *)
{
   if (!menu_shader_get())
      return -1;
   struct video_shader_pass *pass = start_menu_shader_pass(type, START_TYPE_SHADER_FILTER_FIRST);
   // Sets the filter to unspecified instead of picking nearest or linear for the pass.
   if (pass)
      pass->filter = VIDEO_FILTER_UNSPEC;
   return 0;
}

// Asks for the menu's entries to be refreshed. Used where a reset changes how many rows there are,
// as when passes or cheats go to zero.
static void start_mark_refresh(void)
{
   bool nonblocking = false;
   menu_entries_control(ENTRIES_REQ_SET_REFRESH, &nonblocking);
}

static int action_start_shader_num_passes(unsigned, const char *, struct menu_entry_callbacks *)
{
   struct video_shader *shader = menu_shader_get();
   if (!shader)
      return 0;
   // The count goes to zero before the parameters are resolved, so they are resolved for a shader
   // without passes and not for the old ones.
   shader->passes = 0;
   start_mark_refresh();
   video_shader_resolve_parameters(NULL, shader);
   return 0;
}

static int action_start_cheat_num_passes(unsigned, const char *, struct menu_entry_callbacks *)
{
   // With no cheats there is nothing to drop, so neither the refresh nor the reallocation is asked
   // for.
   if (!cheat_manager_get_size())
      return 0;
   start_mark_refresh();
   cheat_manager_realloc(0, CHEAT_HANDLER_CORE);
   return 0;
}

static int action_start_netplay_mitm_server(unsigned, const char *, struct menu_entry_callbacks *)
{
   struct settings *settings = config_get_ptr();
   if (settings)
      strlcpy(settings->arrays.netplay_mitm_server, "nyc", sizeof(settings->arrays.netplay_mitm_server));
   return 0;
}

static int action_start_shader_watch_for_changes(unsigned, const char *, struct menu_entry_callbacks *)
{
   struct settings *settings = config_get_ptr();
   if (settings)
      settings->bools.video_shader_watch_files = false;
   return 0;
}

static int action_start_core_setting(unsigned type, const char *, struct menu_entry_callbacks *)
{
   struct core_option_manager *options = core_options_get();
   // Type 65539 is option 3. An index past the options of the loaded core, or no options at all,
   // leaves everything as it is.
   size_t option = type - START_TYPE_CORE_OPTION_FIRST;
   if (!options || option >= options->size)
      return 0;
   // Goes to the first value in the option's list; updated then marks the options as changed.
   options->opts[option].index = 0;
   options->updated = true;
   return 0;
}

// The playlist named by the entry's label goes back to detecting its core.
// A name past the cores listed leaves them as they are.
static int action_start_playlist_association(unsigned, const char *label, struct menu_entry_callbacks *)
{
   // Stays NULL when no core list is handed out, which ends the call with -1 before any playlist
   // is touched.
   struct core_info_list *cores = NULL;
   core_info_get_list(&cores);
   if (!cores || !label)
      return -1;
   // Only the last part of the label names the playlist: "lists/Foo.lpl" is looked up as
   // "Foo.lpl".
   return menu_playlist_core_set_by_name(path_basename(label), "DETECT") ? 0 : -1;
}

static int action_start_video_resolution(unsigned, const char *, struct menu_entry_callbacks *)
{
   // Reset before the output size is asked for, so the id is 0 even when the size is unknown and
   // the video mode stays as it was.
   runloop_global_ptr()->console.current_resolution_id = 0;
   unsigned width = 0;
   unsigned height = 0;
   if (!video_driver_get_video_output_size(&width, &height))
      return 0;
   video_driver_set_video_mode(width, height, true);
   runloop_msg_queue_push("Resetting to: DEFAULT", 1, 100, true);
   return 0;
}

// One label and the start callback for it; ident is the callback's name as text, stored next to
// the callback in the entry.
struct start_label_row
{
   const char *label;
   const char *ident;
   menu_entry_action_t callback;
};

// The name is made from the callback itself, so the text and the function cannot drift apart.
#define START_ROW(label, callback) \
   {                               \
      label, #callback, callback   \
   }

// Labels are compared whole, and the first equal one is taken. The shader pass, scale and filter
// callbacks still read their pass from the type, so rows with those labels need types from the
// matching ranges.
static const start_label_row start_label_rows[] = {
   START_ROW("video_shader_watch_files", action_start_shader_watch_for_changes),
   START_ROW("remap_file_load", action_start_remap_file_load),
   START_ROW("video_filter", action_start_video_filter_file_load),
   START_ROW("netplay_mitm_server", action_start_netplay_mitm_server),
   START_ROW("video_shader_pass", action_start_shader_pass),
   START_ROW("video_shader_num_passes", action_start_shader_num_passes),
   START_ROW("cheat_num_passes", action_start_cheat_num_passes),
   START_ROW("video_shader_scale_pass", action_start_shader_scale_pass),
   START_ROW("screen_resolution", action_start_video_resolution),
   START_ROW("video_shader_filter_pass", action_start_shader_filter_pass),
};

// Like a label row, but chosen by a range of types with both ends included.
struct start_type_row
{
   unsigned first;
   unsigned last;
   const char *ident;
   menu_entry_action_t callback;
};

#define START_TYPES(first, last, callback) \
   {                                       \
      first, last, #callback, callback     \
   }

// The first row spans the shader and the preset parameters, 153 to 408, as one callback serves
// both. Playlist associations have no upper end. No two ranges overlap, so the order of the rows
// is free; a new range that overlaps one would make it matter.
static const start_type_row start_type_rows[] = {
   START_TYPES(START_TYPE_SHADER_PARAMETER_FIRST, START_TYPE_PRESET_PARAMETER_LAST,
               action_start_shader_action_parameter),
   START_TYPES(START_TYPE_CORE_COUNTER_FIRST, START_TYPE_CORE_COUNTER_LAST, action_start_performance_counters_core),
   START_TYPES(START_TYPE_INPUT_DESC_FIRST, START_TYPE_INPUT_DESC_LAST, action_start_input_desc),
   START_TYPES(START_TYPE_FRONTEND_COUNTER_FIRST, START_TYPE_FRONTEND_COUNTER_LAST,
               action_start_performance_counters_frontend),
   START_TYPES(START_TYPE_PLAYLIST_ASSOCIATION_FIRST, UINT32_MAX, action_start_playlist_association),
   START_TYPES(START_TYPE_CORE_OPTION_FIRST, START_TYPE_CORE_OPTION_LAST, action_start_core_setting),
};

int menu_bind_start(struct menu_entry_callbacks *cbs, unsigned type)
{
   // Tested before the label enum, so volume rows get their callback even without one.
   if (type >= START_TYPE_MIXER_VOLUME_FIRST && type <= START_TYPE_MIXER_VOLUME_LAST)
   {
      MENU_CBS_BIND(cbs, start, action_start_audio_mixer_stream_volume, "action_start_audio_mixer_stream_volume");
      return 0;
   }
   MENU_CBS_BIND(cbs, start, action_start_lookup_setting, "action_start_lookup_setting");
   // A row without an enum keeps the default callback, even when its type lies in one of the
   // ranges below.
   if (!cbs->enum_idx)
      return 0;
   const char *label = msg_label_en(cbs->enum_idx);
   // Labels go before types: a row that matches here is not compared with the type ranges.
   for (const start_label_row &row : start_label_rows)
      if (str_equal(label, row.label))
      {
         cbs->action_start = row.callback;
         cbs->action_start_ident = row.ident;
         return 0;
      }
   for (const start_type_row &row : start_type_rows)
      if (type >= row.first && type <= row.last)
      {
         // Written straight into the entry, since the callback and its name come from the table
         // row and are not known by name here.
         cbs->action_start = row.callback;
         cbs->action_start_ident = row.ident;
         return 0;
      }
   return 0;
}
