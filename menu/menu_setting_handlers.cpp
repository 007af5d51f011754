/*
 * Runs the side effects of particular settings when they change, are read back or are confirmed.
 * setting_change_common looks up the record's label in change_effects and calls the matching
 * effect, which takes the new value from the record or the global settings and passes it to the
 * audio, video, MIDI, cheat or netplay code. The value must therefore be stored before the change
 * handler is called. The effect runs ahead of the record's own command and can cancel it by
 * returning true. The refresh-rate ok handlers mark that command as triggered, which
 * setting_change_common checks.
 */
#include "menu/menu_setting_handlers.h"

#include <math.h>
#include <stdio.h>

#include "audio/audio_front.h"
#include "audio/audio_mixer_stream.h"
#include "audio/midi_driver.h"
#include "command.h"
#include "config/configuration.h"
#include "config/configuration_binds.h"
#include "core/core.h"
#include "driver.h"
#include "frontend/frontend_driver.h"
#include "gfx/recording.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "input/input_autoconfigure.h"
#include "input/input_binds.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/string/stdstring.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_keybind.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"
#include "network/cheevos/cheevos.h"
#include "runloop.h"
#include "tasks/task_audio_mixer.h"

namespace
{
// Below this delta rate control is off.
constexpr float rate_control_min_delta = 0.0005f;

// Splits one number into two states, the switch in the settings and the delta in the audio front.
// 0.0004 is below the minimum, so the switch goes off and the front's delta becomes 0; 0.005 turns
// it on and is passed through.
void rate_control_apply(struct setting_record *setting)
{
   struct settings *settings = config_get_ptr();
   if (!settings || !setting->value.fraction)
      return;
   settings->modified = true;
   float *delta = audio_driver_get_rate_control_delta_ptr();
   if (*setting->value.fraction < rate_control_min_delta)
   {
      settings->bools.audio_rate_control = false;
      *delta = 0.0f;
   }
   else
   {
      settings->bools.audio_rate_control = true;
      *delta = *setting->value.fraction;
   }
}

void menu_music_stop(void)
{
   audio_driver_mixer_stop_stream(AUDIO_MIXER_MENU_BGM_STREAM);
}

// "Off" is a menu word, not a device, so it reaches the driver as NULL. The enabled flag is
// updated only after a successful call; after a failure, or without a setter for this direction,
// it keeps its earlier state.
void midi_device_switch(struct setting_record *setting, bool output)
{
   void *instance = midi_driver_instance();
   const struct midi_driver *driver = midi_driver_get();
   if (!instance || !driver || !setting->value.string)
      return;
   const char *name = str_equal(setting->value.string, "Off") ? NULL : setting->value.string;
   bool (*set)(void *, const char *) = output ? driver->set_output : driver->set_input;
   const char *which = output ? "Output" : "Input";
   const char *lower = output ? "output" : "input";
   if (!set || !set(instance, name))
   {
      if (name)
         log_error("[MIDI]: Failed to change %s device to \"%s\".\n", lower, name);
      else
         log_error("[MIDI]: Failed to disable %s.\n", lower);
      return;
   }
   midi_driver_set_device_enabled(output, name != NULL);
   if (!name)
   {
      log_info("[MIDI]: %s disabled.\n", which);
      return;
   }
   log_info("[MIDI]: %s device changed to \"%s\".\n", which, name);
   // The volume concerns output alone, so it is sent again once a new output device is set.
   if (!output)
      return;
   if (const struct settings *settings = config_get_ptr())
      midi_driver_set_volume(settings->uints.midi_volume);
   else
      log_error("[MIDI]: Volume change failed (settings unavailable).\n");
}

// Each effect returns true when it ends the handler: the record's own
// command does not run then.
typedef bool (*change_effect_t)(struct setting_record *setting, struct settings *settings);

bool effect_poll_type(struct setting_record *, struct settings *settings)
{
   core_api_table_ptr()->input_poll_mode = settings->uints.input_poll_type_behavior;
   return false;
}

bool effect_window_opacity(struct setting_record *, struct settings *settings)
{
   video_display_server_set_window_opacity(settings->uints.video_window_opacity);
   return false;
}

bool effect_window_decorations(struct setting_record *, struct settings *settings)
{
   video_display_server_set_window_decorations(settings->bools.video_window_show_decorations);
   return false;
}

// The user's rotation is added to the one in the system info and wraps after four positions: 3 and
// 2 give 5 % 4 = 1.
bool effect_rotation(struct setting_record *, struct settings *settings)
{
   video_driver_set_rotation((settings->uints.video_rotation + runloop_system_info_ptr()->rotation) % 4);
   return false;
}

bool effect_screen_orientation(struct setting_record *, struct settings *settings)
{
   video_display_server_set_screen_orientation(settings->uints.screen_orientation);
   return false;
}

// The scale is first rounded to a whole number: 2.4 becomes 2, 2.5 becomes 3. In a window the
// video is then reinitialised, and returning true keeps the record's own command from running on
// top of that. In fullscreen the record's command may still run.
bool effect_video_scale(struct setting_record *setting, struct settings *settings)
{
   settings->modified = true;
   if (setting->value.fraction)
      *setting->value.fraction = roundf(*setting->value.fraction);
   if (settings->bools.video_fullscreen)
      return false;
   command_event(EVENT_CMD_REINIT, NULL);
   return true;
}

bool effect_video_smooth(struct setting_record *, struct settings *settings)
{
   video_driver_set_filtering(1, settings->bools.video_smooth);
   return false;
}

bool effect_scale_integer(struct setting_record *, struct settings *settings)
{
   struct video_viewport vp = {};
   video_driver_get_viewport_info(&vp);
   if (settings->bools.video_scale_integer)
      setting_viewport_align_integer();
   return false;
}

bool effect_video_threaded(struct setting_record *setting, struct settings *)
{
   if (setting->value.boolean)
      *task_queue_threaded_flag() = *setting->value.boolean;
   return false;
}

bool effect_refresh_rate(struct setting_record *setting, struct settings *)
{
   if (setting->value.fraction)
   {
      float rate = *setting->value.fraction;
      driver_ctl(&rate, DRIVER_CTL_SET_REFRESH_RATE);
   }
   // Sent after the rate, so that the command finds the new one in place, and sent even when the
   // record has no value pointer.
   command_event(EVENT_CMD_VIDEO_SET_BLOCKING, NULL);
   return true;
}

bool effect_audio_enable_menu(struct setting_record *, struct settings *settings)
{
   if (settings->bools.audio_enable_menu)
      audio_driver_load_menu_sounds();
   else
      menu_music_stop();
   return false;
}

bool effect_menu_sound_bgm(struct setting_record *, struct settings *settings)
{
   // With menu sounds off as a whole, effect_audio_enable_menu has already stopped the music, so
   // the music switch changes nothing for now.
   if (!settings->bools.audio_enable_menu)
      return false;
   if (settings->bools.audio_enable_menu_bgm)
      audio_driver_mixer_play_menu_bgm();
   else
      menu_music_stop();
   return false;
}

bool effect_modified(struct setting_record *, struct settings *settings)
{
   settings->modified = true;
   return false;
}

// Shared by the output rate, latency and WASAPI rows. Returning true drops the record's own
// command, so a record whose command is also an audio reinit does not restart audio twice.
bool effect_audio_reinit(struct setting_record *, struct settings *)
{
   command_event(EVENT_CMD_AUDIO_REINIT, NULL);
   return true;
}

bool effect_audio_volume(struct setting_record *, struct settings *settings)
{
   audio_driver_set_volume_db(AUDIO_VOLUME_MAIN, settings->floats.audio_volume);
   return false;
}

bool effect_mixer_volume(struct setting_record *, struct settings *settings)
{
   audio_driver_set_volume_db(AUDIO_VOLUME_MIXER, settings->floats.audio_mixer_volume);
   return false;
}

bool effect_rate_control(struct setting_record *setting, struct settings *)
{
   rate_control_apply(setting);
   return false;
}

// Changes a different record, the buffer size, whose step is in bytes: a value of 10 makes that
// step 10 * 1048576 = 10485760.
bool effect_rewind_step(struct setting_record *setting, struct settings *)
{
   struct setting_record *size = setting_lookup_by_enum(MSG_REWIND_BUFFER_SIZE);
   if (size && setting->value.unsigned_integer)
      size->step = (float)(*setting->value.unsigned_integer * 1048576.0);
   return false;
}

// The largest value of 2^size bits, size 0 to 5.
double cheat_bits_max(unsigned size)
{
   // Size 3 means 1 << 3 = 8 bits and gives 255; size 5 means 32 bits and gives 4294967295, which
   // needs the 64-bit 1ull. Size 6 would shift by the full 64 bits, which is undefined, so larger
   // sizes give 0.
   return size > 5 ? 0.0 : (double)((1ull << (1u << size)) - 1);
}

// The old value may lie above the new maximum, so it goes to 0 along with the new limit. A name
// with no record is passed over.
void cheat_reset_range(const char *name, double max)
{
   struct setting_record *setting = setting_lookup_by_name(name);
   if (!setting)
      return;
   if (setting->value.unsigned_integer)
      *setting->value.unsigned_integer = 0;
   setting->max = max;
}

// The value and the rumble value share the new size's limit. For sizes 0 to 2 (1, 2 and 4 bits)
// the bit position may go up to 255; from 8 bits up its maximum is 0.
bool effect_cheat_size(struct setting_record *setting, struct settings *)
{
   if (!setting->value.unsigned_integer)
      return false;
   unsigned size = *setting->value.unsigned_integer;
   cheat_reset_range("cheat_value", cheat_bits_max(size));
   cheat_reset_range("cheat_rumble_value", cheat_bits_max(size));
   cheat_reset_range("cheat_address_bit_position", size <= 2 ? 255.0 : 0.0);
   return false;
}

// The same reset for the three search operands: size 4 means 16 bits, so each starts over at 0
// with a maximum of 65535.
bool effect_cheat_search_size(struct setting_record *setting, struct settings *)
{
   if (!setting->value.unsigned_integer)
      return false;
   double max = cheat_bits_max(*setting->value.unsigned_integer);
   cheat_reset_range("cheat_search_exact", max);
   cheat_reset_range("cheat_search_eqplus", max);
   cheat_reset_range("cheat_search_eqminus", max);
   return false;
}

// Moves the log flag and the console together. A record without a value counts as off, and a
// frontend may leave out either console hook. The verbosity override is cleared whether logging
// goes on or off.
bool effect_log_verbosity(struct setting_record *setting, struct settings *)
{
   bool on = setting->value.boolean && *setting->value.boolean;
   *log_verbosity_flag() = on;
   if (const struct frontend_driver *frontend = frontend_get_ptr())
   {
      void (*console)(void) = on ? frontend->attach_console : frontend->detach_console;
      if (console)
         console();
   }
   runloop_override_setting_unset(OVERRIDE_VERBOSITY, NULL);
   return false;
}

bool effect_netplay_override(enum override_kind kind)
{
   runloop_override_setting_set(kind, NULL);
   return false;
}

bool effect_netplay_mode(struct setting_record *, struct settings *)
{
   return effect_netplay_override(OVERRIDE_NETPLAY_MODE);
}

bool effect_netplay_stateless(struct setting_record *, struct settings *)
{
   return effect_netplay_override(OVERRIDE_NETPLAY_STATELESS_MODE);
}

bool effect_netplay_check_frames(struct setting_record *, struct settings *)
{
   return effect_netplay_override(OVERRIDE_NETPLAY_CHECK_FRAMES);
}

// An emptied address drops the override again instead of setting it.
bool effect_netplay_address(struct setting_record *, struct settings *settings)
{
   if (*settings->paths.netplay_ip_address)
      runloop_override_setting_set(OVERRIDE_NETPLAY_IP_ADDRESS, NULL);
   else
      runloop_override_setting_unset(OVERRIDE_NETPLAY_IP_ADDRESS, NULL);
   return false;
}

bool effect_midi_input(struct setting_record *setting, struct settings *)
{
   midi_device_switch(setting, false);
   return false;
}

bool effect_midi_output(struct setting_record *setting, struct settings *)
{
   midi_device_switch(setting, true);
   return false;
}

bool effect_midi_volume(struct setting_record *, struct settings *settings)
{
   midi_driver_set_volume(settings->uints.midi_volume);
   return false;
}

// Labels are matched whole and the first match ends the search, so a second row with the same
// label would not be reached. A label without a row has no side effect.
const struct
{
   const char *label;
   change_effect_t effect;
} change_effects[] = {
   {"input_poll_type_behavior", effect_poll_type},
   {"video_window_opacity", effect_window_opacity},
   {"video_window_show_decorations", effect_window_decorations},
   {"video_rotation", effect_rotation},
   {"screen_orientation", effect_screen_orientation},
   {"video_scale", effect_video_scale},
   {"video_smooth", effect_video_smooth},
   {"video_scale_integer", effect_scale_integer},
   {"video_threaded", effect_video_threaded},
   {"video_refresh_rate_auto", effect_refresh_rate},
   {"video_refresh_rate_polled", effect_refresh_rate},
   {"audio_enable_menu", effect_audio_enable_menu},
   {"menu_sound_bgm", effect_menu_sound_bgm},
   {"audio_max_timing_skew", effect_modified},
   {"audio_output_rate", effect_audio_reinit},
   {"audio_latency", effect_audio_reinit},
   {"audio_wasapi_exclusive_mode", effect_audio_reinit},
   {"audio_wasapi_float_format", effect_audio_reinit},
   {"audio_wasapi_sh_buffer_length", effect_audio_reinit},
   {"audio_volume", effect_audio_volume},
   {"audio_mixer_volume", effect_mixer_volume},
   {"audio_rate_control_delta", effect_rate_control},
   {"rewind_buffer_size_step", effect_rewind_step},
   {"cheat_memory_search_size", effect_cheat_size},
   {"cheat_start_or_restart", effect_cheat_search_size},
   {"log_verbosity", effect_log_verbosity},
   {"netplay_mode", effect_netplay_mode},
   {"netplay_stateless_mode", effect_netplay_stateless},
   {"netplay_check_frames", effect_netplay_check_frames},
   {"netplay_ip_address", effect_netplay_address},
   {"midi_input", effect_midi_input},
   {"midi_output", effect_midi_output},
   {"midi_volume", effect_midi_volume},
};
} // namespace

// Decides on the command first, then runs the effect, then sends the command unless the effect
// ended the handler. With a cmd_trigger_idx of 0 the effect still runs; without settings the
// effect is skipped but the command can still be sent.
void setting_change_common(struct setting_record *setting)
{
   if (!setting)
      return;
   uint32_t command = 0;
   if (setting->cmd_trigger_idx)
   {
      // A one-shot switch turns itself back off.
      if ((setting->flags & SETTING_FLAG_ONE_SHOT) && setting->value.string && *setting->value.string)
         *setting->value.string = 0;
      // A command that is not automatic needs the triggered mark; without it the change has only
      // its side effect.
      if (setting->cmd_trigger_triggered || (setting->flags & SETTING_FLAG_AUTO_COMMAND))
         command = setting->cmd_trigger_idx;
   }
   struct settings *settings = config_get_ptr();
   const char *label = msg_label_en(setting->enum_idx);
   for (const auto &row : change_effects)
   {
      if (!str_equal(label, row.label))
         continue;
      if (settings && row.effect(setting, settings))
         return;
      break;
   }
   if (command)
      command_event((enum event_command)command, NULL);
}

// Applying the delta again after the read makes the switch in the settings agree with the delta in
// use. One below the minimum also sets the front's delta to 0.
void setting_read_common(struct setting_record *setting)
{
   if (!setting || !str_equal(msg_label_en(setting->enum_idx), "audio_rate_control_delta"))
      return;
   if (setting->value.fraction)
      *setting->value.fraction = *audio_driver_get_rate_control_delta_ptr();
   rate_control_apply(setting);
}

void setting_change_overlay(struct setting_record *setting)
{
   const struct settings *settings = config_get_ptr();
   if (!setting || !settings)
      return;
   command_event(settings->bools.input_overlay_hide_in_menu ? EVENT_CMD_OVERLAY_DEINIT : EVENT_CMD_OVERLAY_INIT, NULL);
}

// Switching either one off sends no command here. The toggle goes ahead of the reset, so the
// content restarts after the hardcore change was requested.
void setting_change_achievements(struct setting_record *setting)
{
   const struct settings *settings = config_get_ptr();
   if (!setting || !settings || !settings->bools.cheevos_enable || !settings->bools.cheevos_hardcore_mode_enable)
      return;
   command_event(EVENT_CMD_HARDCORE_TOGGLE, NULL);
   command_event(EVENT_CMD_RESET, NULL);
}

void setting_change_streaming(struct setting_record *setting)
{
   if (setting)
      recording_update_streaming_url();
}

// --- Ok -------------------------------------------------------------------

static int setting_ok_push(struct setting_record *setting, unsigned id)
{
   if (!setting)
      return -1;
   char path[16];
   // The record's enum number travels as decimal text. A 32-bit int needs at most 11 characters
   // and the terminator, so 16 are enough.
   snprintf(path, sizeof(path), "%d", (int)setting->enum_idx);
   menu_ok_push_list(path, NULL, NULL, 0, 0, 0, id);
   return 0;
}

int setting_ok_dropdown(struct setting_record *setting, bool)
{
   return setting_ok_push(setting, 1);
}

int setting_ok_dropdown_special(struct setting_record *setting, bool)
{
   return setting_ok_push(setting, 2);
}

static void setting_refresh_rate_apply(float rate)
{
   driver_ctl(&rate, DRIVER_CTL_SET_REFRESH_RATE);
   command_event(EVENT_CMD_VIDEO_SET_BLOCKING, NULL);
}

// When the statistics call gives no rate, the current one stays, yet the command is still marked
// and 0 is returned. The polled handler differs: without a rate it returns -1 and marks nothing.
int setting_ok_refresh_rate_auto(struct setting_record *setting, bool)
{
   if (!setting)
      return -1;
   double rate = 0.0, deviation = 0.0;
   unsigned samples = 0;
   if (video_monitor_fps_statistics(&rate, &deviation, &samples))
      setting_refresh_rate_apply((float)rate);
   if (setting->cmd_trigger_idx)
      setting->cmd_trigger_triggered = true;
   return 0;
}

int setting_ok_refresh_rate_polled(struct setting_record *setting, bool)
{
   if (!setting)
      return -1;
   float rate = video_driver_get_refresh_rate();
   if (rate == 0.0f)
      return -1;
   setting_refresh_rate_apply(rate);
   if (setting->cmd_trigger_idx)
      setting->cmd_trigger_triggered = true;
   return 0;
}

int setting_ok_bind_all(struct setting_record *setting, bool)
{
   return setting && menu_keybind_start(MENU_KEYBIND_ALL, setting) ? 0 : -1;
}

// The binds a pad offers: bind ids 0 to 23.
enum
{
   SETTING_PAD_BINDS = 24
};

// setting_bind_reset takes a record rather than a bind, so a temporary one is pointed at each bind
// in turn, with only the user and the bind filled in. The user check guards the first index of
// input_config_binds.
int setting_ok_bind_defaults(struct setting_record *setting, bool)
{
   if (!setting || setting->index_offset >= INPUT_MAX_USERS)
      return -1;
   unsigned user = setting->index_offset;
   struct menu_keybind_state *keybind = menu_keybind_get_ptr();
   keybind->begin = MENU_KEYBIND_FIRST;
   keybind->last = MENU_KEYBIND_LAST_PAD;
   // Each as the start action resets the bind's own setting.
   struct setting_record bind = {};
   bind.index_offset = user;
   for (unsigned id = 0; id < SETTING_PAD_BINDS; id++)
   {
      bind.value.keybind = &input_config_binds[user][id];
      setting_bind_reset(&bind);
   }
   return 0;
}

// A user out of range or a pad without a name skips the save and counts as an error. Only the
// message tells the outcome: 0 is returned after a failed save too, and -1 means a NULL record.
int setting_ok_save_autoconfig(struct setting_record *setting, bool)
{
   if (!setting)
      return -1;
   unsigned user = setting->index_offset;
   const char *name = user < INPUT_MAX_USERS ? input_config_get_device_name(user) : NULL;
   bool saved = !str_is_empty(name) && config_save_autoconf_profile(name, user);
   runloop_msg_queue_push(
      msg_text_get(saved ? MSG_AUTOCONFIG_FILE_SAVED_SUCCESSFULLY : MSG_AUTOCONFIG_FILE_ERROR_SAVING), 1, 100, true);
   return 0;
}
