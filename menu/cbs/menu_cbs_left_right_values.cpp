/*
 * Carries out left and right for rows whose value lies outside the ordinary setting step. Most
 * callbacks subtract the first type of their row group to find which cheat, stream, pass, option
 * or button the row stands for, then change the state that owns it. Each pair of directions shares
 * a helper where the work is done, and an index past the end is normally a press without effect.
 * Changes to the number of cheats or passes also ask the menu to rebuild its list. The playlist
 * rows are the exception that use the label and the wraparound flag.
 */
#include "menu/cbs/menu_cbs_left_right.h"

#include <math.h>
#include <stddef.h>

#include "audio/audio_mixer_stream.h"
#include "cheat_manager.h"
#include "command.h"
#include "config/configuration.h"
#include "core/core_info.h"
#include "core/core_option_manager.h"
#include "core/core_options.h"
#include "gfx/video_front.h"
#include "gfx/video_shader_parse.h"
#include "input/input_key_descriptors.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_listing.h"
#include "menu/menu_setting.h"
#include "menu/menu_shader.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "runloop.h"

// The first types for parameters, volumes, cheats, remaps and core options must agree with the
// ranges that bind these callbacks; changing one side alone would shift the rows onto other items.
enum
{
   LR_TYPE_SHADER_PARAMETER_FIRST = 153,
   // The running shader's rows fill types 153 to 280 and the preset's begin here, so each group
   // has 128 rows.
   LR_TYPE_PRESET_PARAMETER_FIRST = 281,
   LR_TYPE_SHADER_FILTER_FIRST = 435,
   LR_TYPE_SHADER_SCALE_FIRST = 461,
   LR_TYPE_MIXER_VOLUME_FIRST = 630,
   LR_TYPE_CHEAT_FIRST = 854,
   LR_TYPE_INPUT_DESC_FIRST = 6897,
   LR_TYPE_INPUT_DESC_KBD_FIRST = 7282,
   LR_TYPE_CORE_OPTION_FIRST = 65536,
   LR_DESC_BUTTONS = 24,     // rows per user of the core button remaps
   LR_KBD_BUTTONS = 16,      // rows per user of the keyboard remaps
   LR_REMAP_LAST = 35,       // the last id a core button can take
   LR_REMAP_UNMAPPED = 1024, // no core button
   LR_MIXER_USER_STREAMS = 16,
   LR_SHADER_SCALES = 6, // 0 (the pass's own), then 1x to 5x
   LR_SHADER_FILTERS = 3,
   LR_CHEAT_DELETE_PRESSES = 5,
   LR_PLAYLIST_CORES_SIZE = 4096
};

// For changes that add or remove rows. The refresh is requested first, then the driver is told not
// to populate.
static void lr_refresh_list(void)
{
   bool nonblocking = false;
   menu_entries_control(ENTRIES_REQ_SET_REFRESH, &nonblocking);
   menu_driver_control(MENU_REQ_SET_PREVENT_POPULATE, NULL);
}

// --- Cheats ----------------------------------------------------------------

// Either direction toggles the cheat.
static int lr_cheat_toggle(unsigned type)
{
   struct cheat_state *state = cheat_manager_get_state();
   // Type 856 is cheat 2. A type below 854 would wrap to a huge index and fail the next test as
   // well.
   unsigned index = type - LR_TYPE_CHEAT_FIRST;
   if (!state->cheats || index >= state->count)
      return 0;
   state->cheats[index].enable = !state->cheats[index].enable;
   cheat_manager_toggle_msg(state, index);
   const struct settings *settings = config_get_ptr();
   // With this setting off, only the enable flag changes here and the cheats are not applied by
   // the press.
   if (settings && settings->bools.apply_cheats_after_toggle)
      cheat_manager_apply_cheats();
   return 0;
}

int action_left_cheat(unsigned type, const char *, bool)
{
   return lr_cheat_toggle(type);
}

int action_right_cheat(unsigned type, const char *, bool)
{
   return lr_cheat_toggle(type);
}

static int lr_cheat_resize(bool grow)
{
   unsigned count = cheat_manager_get_size();
   // Left on an empty list keeps 0, as taking 1 from an unsigned 0 would wrap to an enormous size.
   unsigned size = grow ? count + 1 : (count ? count - 1 : 0);
   lr_refresh_list();
   cheat_manager_realloc(size, CHEAT_HANDLER_CORE);
   return 0;
}

int action_left_cheat_num_passes(unsigned, const char *, bool)
{
   return lr_cheat_resize(false);
}

int action_right_cheat_num_passes(unsigned, const char *, bool)
{
   return lr_cheat_resize(true);
}

int action_right_cheat_delete_all(unsigned, const char *, bool)
{
   struct cheat_state *state = cheat_manager_get_state();
   // The count is kept in the cheat state so that it lasts from one press to the next. Presses one
   // to four only raise it.
   if (++state->delete_all_presses < LR_CHEAT_DELETE_PRESSES)
      return 0;
   // Starts the count afresh, so emptying the list again takes another five presses.
   state->delete_all_presses = 0;
   cheat_manager_realloc(0, CHEAT_HANDLER_CORE);
   lr_refresh_list();
   char text[256];
   strlcpy(text, msg_text_get(MSG_CHEAT_DELETE_ALL_SUCCESS), sizeof(text));
   runloop_msg_queue_push(text, 1, 180, true);
   return 0;
}

// --- Mixer -----------------------------------------------------------------

// A decibel a press, for the user streams only.
static int lr_mixer_volume(unsigned type, float db)
{
   // Type 632 is slot 2. Types 646 to 649 are bound to this step too, but give slots 16 to 19 and
   // change nothing.
   unsigned slot = type - LR_TYPE_MIXER_VOLUME_FIRST;
   if (slot < LR_MIXER_USER_STREAMS)
      audio_driver_mixer_set_stream_volume(slot, audio_driver_mixer_get_stream_volume(slot) + db);
   return 0;
}

int audio_mixer_stream_volume_left(unsigned type, const char *, bool)
{
   return lr_mixer_volume(type, -1.0f);
}

int audio_mixer_stream_volume_right(unsigned type, const char *, bool)
{
   return lr_mixer_volume(type, 1.0f);
}

// --- Shaders ---------------------------------------------------------------

// The running shader's parameter a step on, kept within its range; the
// menu's copy follows.
static int lr_shader_parameter(unsigned type, bool up)
{
   // Both row groups lead to the same parameters: type 155 and type 283 each give index 2.
   unsigned i = type >= LR_TYPE_PRESET_PARAMETER_FIRST ? type - LR_TYPE_PRESET_PARAMETER_FIRST
                                                       : type - LR_TYPE_SHADER_PARAMETER_FIRST;
   struct video_shader *running = NULL;
   struct video_shader *menu = menu_shader_get();
   // Both shaders are needed, the running one for its value and range and the menu's for its copy,
   // so lacking either is a failure.
   if (!video_driver_get_current_shader(&running) || !running || !menu)
      return -1;
   // A row can point past the parameters of the shader now running; the press is then ignored.
   if (i >= running->num_parameters)
      return 0;
   struct video_shader_parameter *parameter = &running->parameters[i];
   // The value stops at the ends and does not go round: 0.75 with a step of 0.5 and a maximum of 1
   // becomes 1.25, then 1.
   float value = parameter->current + (up ? parameter->step : -parameter->step);
   if (value < parameter->minimum)
      value = parameter->minimum;
   if (value > parameter->maximum)
      value = parameter->maximum;
   parameter->current = value;
   // The menu's shader may hold fewer parameters than the running one, so its own count is checked
   // before the write.
   if (i < menu->num_parameters)
      menu->parameters[i].current = value;
   return 0;
}

int shader_action_parameter_left(unsigned type, const char *, bool)
{
   return lr_shader_parameter(type, false);
}

int shader_action_parameter_right(unsigned type, const char *, bool)
{
   return lr_shader_parameter(type, true);
}

// The menu shader's pass a pass row stands for; NULL past the passes.
static struct video_shader_pass *lr_shader_pass(struct video_shader *shader, unsigned type, unsigned first)
{
   // A type below first wraps to a large number and so gives NULL too.
   unsigned pass = type - first;
   return pass < shader->passes ? &shader->pass[pass] : NULL;
}

static int lr_shader_scale(unsigned type, unsigned step)
{
   struct video_shader *shader = menu_shader_get();
   if (!shader)
      return -1;
   struct video_shader_pass *pass = lr_shader_pass(shader, type, LR_TYPE_SHADER_SCALE_FIRST);
   if (!pass)
      return 0;
   // The fraction is dropped and large values are folded into the range: 2.5 counts as 2 and 7 as
   // 1. Testing for more than 0 first avoids converting a negative float to unsigned, which is
   // undefined.
   unsigned scale = pass->fbo.scale_x > 0 ? (unsigned)pass->fbo.scale_x % LR_SHADER_SCALES : 0;
   // Left comes in as a step of 5, which is one back modulo 6: 3 goes to 2 and 0 goes to 5,
   // without a negative number.
   scale = (scale + step) % LR_SHADER_SCALES;
   // Only the x scale is read, and both axes are set from it, so a different y scale is lost at
   // the first press.
   pass->fbo.scale_x = pass->fbo.scale_y = (float)scale;
   // Scale 0 clears the flag, leaving the pass without a scale of its own choosing.
   pass->fbo.valid = scale != 0;
   return 0;
}

int action_left_shader_scale_pass(unsigned type, const char *, bool)
{
   return lr_shader_scale(type, LR_SHADER_SCALES - 1);
}

int action_right_shader_scale_pass(unsigned type, const char *, bool)
{
   return lr_shader_scale(type, 1);
}

static int lr_shader_filter(unsigned type, unsigned step)
{
   struct video_shader *shader = menu_shader_get();
   if (!shader)
      return -1;
   // Unlike a missing shader, a row past the passes is no failure and leaves the filters as they
   // are.
   struct video_shader_pass *pass = lr_shader_pass(shader, type, LR_TYPE_SHADER_FILTER_FIRST);
   // Reducing the stored value first brings one outside the three filters into range. Left passes
   // 2, so 0 goes to 2 and 2 goes to 1.
   if (pass)
      pass->filter =
         (enum video_shader_filter)(((unsigned)pass->filter % LR_SHADER_FILTERS + step) % LR_SHADER_FILTERS);
   return 0;
}

int action_left_shader_filter_pass(unsigned type, const char *, bool)
{
   return lr_shader_filter(type, LR_SHADER_FILTERS - 1);
}

int action_right_shader_filter_pass(unsigned type, const char *, bool)
{
   return lr_shader_filter(type, 1);
}

// The default filter row is the "video_smooth" setting under another name.
static int lr_shader_filter_default(bool right)
{
   // Looked up once, at the first press, and kept for later ones.
   static const msg_enum video_smooth = msg_label_enum("video_smooth");
   struct setting_record *setting = setting_lookup_by_enum(video_smooth);
   if (!setting || setting->type == SETTING_GROUP)
      return -1;
   // The result is passed on as it is, so a -1 from the setting reaches the caller, which the
   // generic step would turn into 0.
   return setting_handle_menu_action(setting, 0, right ? MENU_ACT_RIGHT : MENU_ACT_LEFT);
}

int action_left_shader_filter_default(unsigned, const char *, bool)
{
   return lr_shader_filter_default(false);
}

int action_right_shader_filter_default(unsigned, const char *, bool)
{
   return lr_shader_filter_default(true);
}

static int lr_shader_passes(bool more)
{
   struct video_shader *shader = menu_shader_get();
   if (!shader)
      return -1;
   // The count stays between 0 and VIDEO_SHADER_MAX_PASSES. A press at either end changes nothing
   // but still runs the refresh and the resolve below.
   if (more && shader->passes < VIDEO_SHADER_MAX_PASSES)
      shader->passes++;
   else if (!more && shader->passes > 0)
      shader->passes--;
   lr_refresh_list();
   // Comes after the count has changed, so the parameters are resolved for the new number of
   // passes.
   video_shader_resolve_parameters(NULL, shader);
   return 0;
}

int action_left_shader_num_passes(unsigned, const char *, bool)
{
   return lr_shader_passes(false);
}

int action_right_shader_num_passes(unsigned, const char *, bool)
{
   return lr_shader_passes(true);
}

int action_left_shader_watch_for_changes(unsigned, const char *, bool)
{
   struct settings *settings = config_get_ptr();
   if (settings)
      settings->bools.video_shader_watch_files = !settings->bools.video_shader_watch_files;
   return 0;
}

int action_left_video_resolution(unsigned, const char *, bool)
{
   video_driver_get_video_output_prev();
   return 0;
}

int action_right_video_resolution(unsigned, const char *, bool)
{
   video_driver_get_video_output_next();
   return 0;
}

// --- Core options and disks ------------------------------------------------

// An option's values always go round.
int core_setting_left(unsigned type, const char *, bool)
{
   // The option's index is its distance from the first option type: 65539 is option 3.
   core_option_manager_prev(core_options_get(), type - LR_TYPE_CORE_OPTION_FIRST);
   return 0;
}

int core_setting_right(unsigned type, const char *, bool)
{
   core_option_manager_next(core_options_get(), type - LR_TYPE_CORE_OPTION_FIRST);
   return 0;
}

int disk_options_disk_idx_left(unsigned, const char *, bool)
{
   command_event(EVENT_CMD_DISK_PREV, NULL);
   return 0;
}

int disk_options_disk_idx_right(unsigned, const char *, bool)
{
   command_event(EVENT_CMD_DISK_NEXT, NULL);
   return 0;
}

// --- Remaps ----------------------------------------------------------------

// One step of a core button's remap: through the ids 0 to 35, with
// unmapped between the last and the first.
static unsigned lr_remap_step(unsigned id, bool right)
{
   // Going right, 34 leads to 35, 35 to unmapped (1024) and unmapped to 0. Any other id above 35
   // also starts again at 0.
   if (right)
      return id < LR_REMAP_LAST ? id + 1 : id == LR_REMAP_LAST ? (unsigned)LR_REMAP_UNMAPPED : 0;
   if (id == LR_REMAP_UNMAPPED)
      id = LR_REMAP_LAST;
   // From 0 the step goes to unmapped, which also keeps the unsigned id from wrapping.
   return id > 0 ? id - 1 : (unsigned)LR_REMAP_UNMAPPED;
}

// Steps on past the ids the core gave no text; reaching unmapped or an id
// past the buttons ends the walk, so it ends within one round.
static int lr_remap(unsigned type, bool right)
{
   struct settings *settings = config_get_ptr();
   // The rows lie user by user, 24 to each: type 6923 is 26 past the first, so user 1 and button
   // 2, both counted from 0.
   unsigned user = (type - LR_TYPE_INPUT_DESC_FIRST) / LR_DESC_BUTTONS;
   unsigned button = (type - LR_TYPE_INPUT_DESC_FIRST) % LR_DESC_BUTTONS;
   // Guards the first index of the remap table; the remainder keeps the button below 24.
   if (!settings || user >= SETTINGS_MAX_USERS)
      return 0;
   const struct system_record *system = runloop_system_info_ptr();
   unsigned id = lr_remap_step(settings->uints.input_remap_ids[user][button], right);
   // The bound is tested before the label table is read, so unmapped never serves as an index. An
   // id at or past SETTINGS_REMAP_BINDS is taken without asking for a text.
   while (id < SETTINGS_REMAP_BINDS && (!system->button_labels[user][id] || !*system->button_labels[user][id]))
      id = lr_remap_step(id, right);
   settings->uints.input_remap_ids[user][button] = id;
   return 0;
}

int action_left_input_desc(unsigned type, const char *, bool)
{
   return lr_remap(type, false);
}

int action_right_input_desc(unsigned type, const char *, bool)
{
   return lr_remap(type, true);
}

// A core button's key: the next or previous key of the descriptor table,
// round from "OEM-102" to "Unmapped"; a key the table lacks stands last.
static int lr_keymap(unsigned type, bool right)
{
   struct settings *settings = config_get_ptr();
   // Here a user has 16 rows: type 7300 is 18 past the first, so user 1 and button 2.
   unsigned user = (type - LR_TYPE_INPUT_DESC_KBD_FIRST) / LR_KBD_BUTTONS;
   unsigned button = (type - LR_TYPE_INPUT_DESC_KBD_FIRST) % LR_KBD_BUTTONS;
   if (!settings || user >= SETTINGS_MAX_USERS)
      return 0;
   // Points into the settings, so the assignment at the end stores the new key directly.
   uint32_t *key = &settings->uints.input_keymapper_ids[user][button];
   unsigned last = INPUT_KEY_DESCRIPTOR_COUNT - 1;
   unsigned position = 0;
   // Stops at the last entry without comparing it, so position is a valid index even for a key
   // that is not in the table. Right from such a key leads to the first entry.
   while (position < last && input_key_descriptors[position].code != *key)
      position++;
   if (right)
      position = position == last ? 0 : position + 1;
   else
      position = position == 0 ? last : position - 1;
   *key = input_key_descriptors[position].code;
   return 0;
}

int action_left_input_desc_kbd(unsigned type, const char *, bool)
{
   return lr_keymap(type, false);
}

int action_right_input_desc_kbd(unsigned type, const char *, bool)
{
   return lr_keymap(type, true);
}

// --- Playlist cores --------------------------------------------------------

// The core information list's index of path: the last core with it, 0
// when none has it.
static size_t lr_core_index(const struct core_info_list *cores, const char *path)
{
   // Zero can mean the first core or no match; the callers cannot tell them apart. The loop runs
   // to the end so that a later duplicate wins.
   size_t index = 0;
   for (size_t i = 0; i < cores->count; i++)
      if (cores->list[i].path && str_equal(cores->list[i].path, path))
         index = i;
   return index;
}

// The playlist the row's label names gets the core beside its current one,
// going round only with wraparound.
static int lr_playlist_association(const char *label, bool right, bool wraparound)
{
   struct core_info_list *cores = NULL;
   core_info_get_list(&cores);
   // The list pointer starts as NULL, so it is checked before its count is read.
   if (!cores || !label)
      return -1;
   // The label may be a path; its last part is the name under which the playlist's core is read
   // and written.
   const char *name = path_basename(label);
   char current[LR_PLAYLIST_CORES_SIZE];
   // A playlist without a stored core is stepped as if it held "DETECT".
   if (!menu_playlist_core_path_by_name(name, current))
      strlcpy(current, "DETECT", sizeof(current));
   // Must come before the subtraction below, which would wrap for an empty list.
   if (!cores->count)
      return 0;
   size_t last = cores->count - 1;
   // When no core has the current path, stepping starts from 0: with three cores, right picks core
   // 1 and left picks core 2 with wraparound or core 0 without.
   size_t index = lr_core_index(cores, current);
   // At an end without wraparound the index stays, and the same core is written to the playlist
   // again.
   if (right)
      index = index < last ? index + 1 : (wraparound ? 0 : last);
   else
      index = index > 0 ? index - 1 : (wraparound ? last : 0);
   const char *core = cores->list[index].path;
   // A core without a path leaves the playlist alone and counts as success; -1 here means that the
   // write failed.
   return !core || menu_playlist_core_set_by_name(name, core) ? 0 : -1;
}

int playlist_association_left(unsigned, const char *label, bool wraparound)
{
   return lr_playlist_association(label, false, wraparound);
}

int playlist_association_right(unsigned, const char *label, bool wraparound)
{
   return lr_playlist_association(label, true, wraparound);
}
