/*
 * Carries out the front end's commands: each one enters command_event as a number with an optional
 * data pointer, and the switch either calls another module directly or runs a static handler.
 * Handlers send further commands through command_event, so the guards in the switch, such as the
 * hardcore refusal for rewind, apply to them too. Most handlers work on the shared settings, the
 * core's function table and the runloop's system record, while the mouse grab and game focus flags
 * live here. Starting and stopping follow a fixed order: content is loaded from inside core_start,
 * and drivers are released from inside core_stop.
 */
#include "command.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "audio/audio_front.h"
#include "audio/midi_driver.h"
#include "cheat_manager.h"
#include "config/config_overrides.h"
#include "config/configuration.h"
#include "config/configuration_file.h"
#include "content/autosave.h"
#include "content/content.h"
#include "content/content_history.h"
#include "content/playlist.h"
#include "content/save_ram.h"
#include "content_load.h"
#include "core/core.h"
#include "core/core_environment.h"
#include "core/core_info.h"
#include "driver.h"
#include "gfx/recording.h"
#include "gfx/video_front.h"
#include "gfx/video_shader_dir.h"
#include "input/input_driver.h"
#include "input/input_front.h"
#include "input/input_overlay.h"
#include "input/input_remapping.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/dir_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/menu_driver.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "movie.h"
#include "network/cheevos/cheevos.h"
#include "network/net_socket.h"
#include "network/netplay/netplay.h"
#include "rewind.h"
#include "run/paths.h"
#include "runloop.h"
#include "runloop_check_state.h"
#include "tasks/task_save.h"
#include "tasks/task_screenshot.h"
#include "vantoro.h"

enum
{
   // Room for the state name plus a slot number or ".auto". The formatting calls that fill such a
   // buffer cut a longer result instead of writing past the end.
   COMMAND_STATE_PATH_MAX = 16384,
   COMMAND_MSG_MAX = 256
};

// The dispatcher's own small pieces of state.
static struct
{
   // Both flags record what was last asked for and are not read back from the input driver. The
   // focus flag outlives a driver restart, which is how command_event_reinit can apply it to the
   // new driver.
   bool grab_mouse;
   bool game_focus;
} command_state;

static void command_msg(const char *text, unsigned priority, unsigned duration)
{
   runloop_msg_queue_push(text, priority, duration, true);
}

// Called where a command changes the state slot, a volume, fullscreen or the window scale. The
// flag is raised here and not cleared.
static void command_settings_modified(struct settings *settings)
{
   settings->modified = true;
}

// --- Core and content -------------------------------------------------------

static bool command_event_reset(void)
{
   // The text is fetched once for both the log and the screen. The order below matters: the
   // achievement flags are cleared first, then the achievements, then the core, and netplay is
   // told last, when the core already stands at its beginning.
   const char *text = msg_text_get(MSG_RESET);
   struct cheevos_locals *cheevos = cheevos_get_state();
   log_info("%s.\n", text);
   command_msg(text, 1, 120);
   cheevos->state_loaded_flag = false;
   cheevos->hardcore_paused = false;
   // Earned achievements stay earned: each must be false once more.
   cheevos_reset_game();
   // The reset function is optional in the core's table. Without it the achievements and netplay
   // are still reset.
   struct core_api_table *core = core_api_table_ptr();
   if (core->reset)
      core->reset();
   netplay_driver_ctl(NETPLAY_CTL_RESET, NULL);
   // Callers rely on reset answering false although the core was reset.
   return false;
}

// Asks the library at the core path what it is and stores the answer in the system record. The
// query fills local variables first, so a core that cannot be queried leaves the earlier record as
// it was.
static bool command_event_load_core_info(void)
{
   const char *core_path = frontend_path_get(FRONTEND_PATH_CORE);
   if (str_is_empty(core_path))
      return false;
   struct kelo_system_info info = {};
   bool no_content = false;
   if (!core_query_system_info(core_path, &info, &no_content))
      return false;
   runloop_system_info_ptr()->info = info;
   runloop_system_info_ptr()->no_content_ok = no_content;
   // The result also depends on the core list: false here means that no entry was found for the
   // path, although the system record has already been replaced.
   return core_info_current_find(core_path);
}

// Ends the content and leaves no core chosen. The automatic state is saved first, while the core
// still holds the running game, and only then are the overrides, shader preset and remaps of that
// content dropped.
static bool command_event_close_content(void)
{
   runloop_ctl(RUNLOOP_CTL_RUNTIME_LOG, NULL);
   command_event(EVENT_CMD_AUTOSAVE_STATE, NULL);
   command_event(EVENT_CMD_UNLOAD_OVERRIDES, NULL);
   command_event(EVENT_CMD_CLEAR_SHADER_PRESET, NULL);
   command_event(EVENT_CMD_RESTORE_REMAPS, NULL);
   // Read before the reload, because the answer is needed again below, after the content has gone.
   bool was_running = content_is_inited();
   if (was_running)
   {
      struct content_load_request request = {};
      // On failure the core path and the system record stay, so the caller still finds the core
      // that was set.
      if (!content_reload_core_without_content(&request))
         return false;
   }
   frontend_path_clear(FRONTEND_PATH_CORE);
   runloop_system_info_free();
   if (was_running)
      content_clear_subsystem();
   return true;
}

// The number at the end of a state file's path ("game.state12" gives 12).
static int command_state_path_number(const char *path)
{
   size_t end = strlen(path);
   // Walks back from the end over the digits. A name without a final digit, such as "game.state"
   // or "game.state.auto", leaves start equal to end and gives 0.
   size_t start = end;
   while (start > 0 && path[start - 1] >= '0' && path[start - 1] <= '9')
      start--;
   return start < end ? atoi(path + start) : 0;
}

static void command_event_find_state_slot(struct settings *settings)
{
   char directory[PATH_MAX_LENGTH];
   const char *state_name = runloop_global_ptr()->name.savestate;
   strlcpy(directory, state_name, sizeof(directory));
   path_copy_basedir(directory, state_name, sizeof(directory));
   // Matching is by the start of the file name alone, so this base includes the state extension
   // and the number is whatever digits follow at the end of the path.
   const char *base = path_basename(state_name);
   struct string_list *files = dir_list_new(directory, NULL, false, true, false, false);
   int slot = 0;
   for (unsigned i = 0; files && i < files->size; i++)
   {
      const char *path = files->elems[i].data;
      if (strncmp(path_basename(path), base, strlen(base)) != 0)
         continue;
      // Compared as a number and not as text, so 12 beats 3 whatever order the directory list has.
      int number = command_state_path_number(path);
      if (number > slot)
         slot = number;
   }
   string_list_free(files);
   settings->ints.state_slot = slot;
   command_settings_modified(settings);
   log_info("%s: #%d\n", msg_text_get(MSG_FOUND_LAST_STATE_SLOT), slot);
}

// Entering hardcore resets the game and stops rewinding (before hardcore is
// marked active: rewind's stop refuses from then on); leaving it lets
// rewind start again.
static bool command_event_hardcore_toggle(const struct settings *settings)
{
   if (!settings)
      return false;
   // This choice is made before the reset, which clears hardcore_paused itself. Hardcore counts as
   // being entered when the setting is on and it is not paused; otherwise it is being left.
   if (settings->bools.cheevos_hardcore_mode_enable && !cheevos_get_state()->hardcore_paused)
   {
      command_event_reset();
      if (settings->bools.rewind_enable)
         command_event(EVENT_CMD_REWIND_DEINIT, NULL);
      runloop_msg_queue_push(msg_text_get(MSG_HARDCORE_MODE_ENABLE), 0, 180, true);
      return cheevos_toggle_hardcore_mode();
   }
   // The toggle comes before the rewind start, since EVENT_CMD_REWIND_INIT refuses while hardcore
   // is still marked active.
   cheevos_toggle_hardcore_mode();
   if (settings->bools.rewind_enable)
      command_event(EVENT_CMD_REWIND_INIT, NULL);
   return true;
}

// The automatic state of the content, loaded as a task at its start.
static void command_event_autoload_state(const struct settings *settings)
{
   // The settings alone are enough to refuse here, even if hardcore has not been marked active yet
   // at this point of the start.
   if (settings->bools.cheevos_enable && settings->bools.cheevos_hardcore_mode_enable)
      return;
   // Netplay is left out as well: a state loaded on one side alone would put the players at
   // different points of the game.
   if (!settings->bools.savestate_auto_load || netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, NULL) ||
       cheevos_get_state()->hardcore_active || frontend_path_is_empty(FRONTEND_PATH_CONTENT))
      return;
   char path[COMMAND_STATE_PATH_MAX];
   snprintf(path, sizeof(path), "%s.auto", runloop_global_ptr()->name.savestate);
   if (!file_stream_exists(path))
      return;
   log_info("%s: %s\n", msg_text_get(MSG_FOUND_AUTO_SAVESTATE_IN), path);
   // The result says whether the load was accepted. It is logged and goes no further, so a failed
   // automatic load does not stop the content from starting.
   bool pushed = content_load_state(path, false, true);
   log_info("%s \"%s\" %s.\n", msg_text_get(MSG_AUTOLOADING_SAVESTATE_FROM), path,
            msg_text_get(pushed ? MSG_SUCCEEDED : MSG_FAILED));
}

// The core start's step that loads the content and the save RAM.
static bool command_event_load_content(void)
{
   // Runs inside core_start, which receives this function from command_event_core_init. The names
   // are filled in before content_init, and the slot search and automatic state further down build
   // on the savestate name.
   struct settings *settings = config_get_ptr();
   runloop_enable_sram();
   // The dummy core has no content, names or save RAM to load, so its start succeeds at once.
   if (runloop_get_current_core_type() == CORE_TYPE_DUMMY)
      return true;
   // Pending subsystem content is turned into paths first, so that the steps below find them set.
   if (content_subsystem_is_pending())
   {
      frontend_path_set(FRONTEND_PATH_SUBSYSTEM, content_subsystem_ident());
      frontend_path_init_subsystem();
   }
   if (!frontend_path_is_empty(FRONTEND_PATH_CONTENT))
      frontend_path_fill_names();
   // The one step here that can make the core's start fail. The results of the later ones, from
   // the slot search to netplay, are not passed on.
   if (!content_init())
      return false;
   // Cheats of the content before do not hold achievements back in this one.
   cheats_active = false;
   cheats_used = false;
   if (settings->bools.savestate_auto_index)
      command_event_find_state_slot(settings);
   // The save RAM goes in before the automatic state, so that the save file does not overwrite
   // memory the state has brought back.
   sram_load_all();
   command_event_autoload_state(settings);
   command_event(EVENT_CMD_MOVIE_INIT, NULL);
   command_event(EVENT_CMD_NETPLAY_INIT, NULL);
   return true;
}

// Old undo buffers belong to the core and content before, so they go even when no type is given. A
// null type then answers false without starting anything.
static bool command_event_core_init(const enum core_type *type)
{
   state_undo_buffers_free();
   return type && core_start(*type, command_event_load_content);
}

// The core stop's teardown, after the core's last call.
static void command_event_core_teardown(void)
{
   // The core has closed its files: the extracted ones can go.
   content_deinit();
   driver_uninit();
}

static void command_event_core_deinit(void)
{
   // The runtime is logged before anything is taken down. The stop has three stages: finish the
   // state tasks while the core can still answer, stop the core with the teardown above, then drop
   // the settings that belonged to its content.
   runloop_ctl(RUNLOOP_CTL_RUNTIME_LOG, NULL);
   // Queued state saves and loads call the core: they end with it still
   // there, and a load's undo buffer is freed after it.
   state_tasks_finish();
   state_undo_buffers_free();
   core_stop(command_event_core_teardown);
   // These three come after core_stop, so the core and drivers go down with the settings they were
   // running with.
   command_event(EVENT_CMD_UNLOAD_OVERRIDES, NULL);
   command_event(EVENT_CMD_CLEAR_SHADER_PRESET, NULL);
   command_event(EVENT_CMD_RESTORE_REMAPS, NULL);
}

// --- States ---------------------------------------------------------------

// The slot's state path; false (with message 240) when the core keeps no state.
static bool command_state_path(const struct settings *settings, char *path, size_t size)
{
   // With the name "game.state", slot 3 gives "game.state3", slot 0 the bare "game.state" and slot
   // -1 "game.state.auto", the same file that the automatic state uses.
   const char *name = runloop_global_ptr()->name.savestate;
   int slot = settings->ints.state_slot;
   if (slot > 0)
      snprintf(path, size, "%s%d", name, slot);
   else if (slot < 0)
      snprintf(path, size, "%s.auto", name);
   else
      strlcpy(path, name, size);
   struct core_api_table *core = core_api_table_ptr();
   // A missing size function and a size of 0 are treated alike: there is nothing that could be
   // saved or loaded.
   if (!core->serialize_size || core->serialize_size() == 0)
   {
      const char *text = msg_text_get(MSG_CORE_DOES_NOT_SUPPORT_SAVESTATES);
      runloop_msg_queue_push(text, 2, 180, true);
      log_info("%s\n", text);
      return false;
   }
   return true;
}

// Shows the outcome of an undo on screen and writes the same text to the log, which command_msg
// does not do.
static void command_state_msg(const char *text)
{
   runloop_msg_queue_push(text, 2, 180, true);
   log_info("%s\n", text);
}

// Handles saving, loading and both undo commands. A load reports its real result; the other three
// answer true once the path check is passed, and tell the user through messages when an undo had
// nothing to work on.
static bool command_event_state(enum event_command cmd)
{
   struct settings *settings = config_get_ptr();
   struct cheevos_locals *cheevos = cheevos_get_state();
   // Hardcore forbids saving and loading. The two undo commands are not stopped by this test.
   if ((cmd == EVENT_CMD_LOAD_STATE || cmd == EVENT_CMD_SAVE_STATE) && cheevos->hardcore_active)
      return false;
   // A loaded state would break the movie's query-by-query replay.
   if (cmd == EVENT_CMD_LOAD_STATE && movie_ctl(MOVIE_CTL_IS_ACTIVE, NULL))
      return false;
   // The slot moves on before the path is built, so the save goes to a new file: at slot 3 the
   // state is written to slot 4 and slot 3 keeps its contents.
   if (cmd == EVENT_CMD_SAVE_STATE && settings->bools.savestate_auto_index)
   {
      command_settings_modified(settings);
      settings->ints.state_slot++;
   }
   char *path = (char *)malloc(COMMAND_STATE_PATH_MAX);
   // The core's support for states is tested here for all four commands, so an undo is refused too
   // when the core has none. The buffer is freed on this way out and once more after the switch,
   // so a case must break and not return.
   if (!path || !command_state_path(settings, path, COMMAND_STATE_PATH_MAX))
   {
      free(path);
      return false;
   }
   bool ok = true;
   switch (cmd)
   {
      case EVENT_CMD_LOAD_STATE:
         ok = content_load_state(path, false, false);
         if (ok)
         {
            // Tells the achievements that this run has used a state. The mark stays until
            // command_event_reset clears it.
            cheevos->state_loaded_flag = true;
            // Netplay must learn that the core's memory has changed under it; the undo of a load
            // reports the same for the same reason.
            netplay_driver_ctl(NETPLAY_CTL_STATE_LOADED, NULL);
         }
         break;
      case EVENT_CMD_UNDO_LOAD_STATE:
         // There are three outcomes with a message each: no earlier load to undo, the old memory
         // restored, or a restore that failed. The "RAM" in the last one stands where other
         // messages have a file name.
         if (content_undo_load_buf_is_empty())
            command_state_msg(msg_text_get(MSG_NO_STATE_HAS_BEEN_LOADED_YET));
         else if (content_undo_load_state())
         {
            netplay_driver_ctl(NETPLAY_CTL_STATE_LOADED, NULL);
            command_state_msg(msg_text_get(MSG_UNDID_LOAD_STATE));
         }
         else
         {
            char text[256];
            snprintf(text, sizeof(text), "%s \"%s\".", msg_text_get(MSG_FAILED_TO_UNDO_LOAD_STATE), "RAM");
            command_state_msg(text);
         }
         break;
      case EVENT_CMD_UNDO_SAVE_STATE:
         if (!content_undo_save_state())
            runloop_msg_queue_push(msg_text_get(MSG_NO_SAVE_STATE_HAS_BEEN_OVERWRITTEN_YET), 2, 180, true);
         break;
      default:
         // Reached for EVENT_CMD_SAVE_STATE, the one remaining command that the dispatcher sends
         // here.
         content_save_state(path, true, false);
         break;
   }
   free(path);
   return ok;
}

// The automatic state: the state name + ".auto", saved when content runs
// and the settings ask for it.
static bool command_event_autosave_state(void)
{
   const struct settings *settings = config_get_ptr();
   // The dummy core, an empty content path and hardcore each rule the save out. The result is then
   // false, which command_event_close_content does not look at.
   if (!settings->bools.savestate_auto_save || runloop_get_current_core_type() == CORE_TYPE_DUMMY ||
       frontend_path_is_empty(FRONTEND_PATH_CONTENT) || cheevos_get_state()->hardcore_active)
      return false;
   char path[COMMAND_STATE_PATH_MAX];
   snprintf(path, sizeof(path), "%s.auto", runloop_global_ptr()->name.savestate);
   // Success or failure goes to the log. The function answers true either way, since the save was
   // due and has been tried.
   bool saved = content_save_state(path, true, true);
   log_info("%s \"%s\" %s.\n", msg_text_get(MSG_AUTO_SAVE_STATE_TO), path,
            msg_text_get(saved ? MSG_SUCCEEDED : MSG_FAILED));
   return true;
}

// The content's own cheats, unless netplay or a movie needs the run to be
// the same on every side.
static void command_event_cheats_init(const struct settings *settings)
{
   if (netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, NULL) || movie_ctl(MOVIE_CTL_IS_ACTIVE, NULL))
      return;
   // An empty list is made even if no cheat file exists, so that cheats can be added by hand later
   // in the run.
   if (!cheat_manager_get_state()->cheats)
      cheat_manager_alloc(0);
   char path[PATH_MAX_LENGTH];
   if (!cheat_manager_path(path) || !file_stream_exists(path))
      return;
   // The file fills the list, but the cheats take effect through EVENT_CMD_CHEATS_APPLY, which is
   // sent here only if the setting asks for it.
   cheat_manager_load(path, false);
   if (settings->bools.apply_cheats_after_load)
      command_event(EVENT_CMD_CHEATS_APPLY, NULL);
}

// --- Audio ----------------------------------------------------------------

static bool command_event_audio_stop(void)
{
   // Notes held on a MIDI synthesizer would go on sounding after the audio driver stops, so each
   // channel is silenced first.
   if (midi_driver_instance() && midi_driver_output_enabled())
   {
      bool failed = false;
      for (uint8_t channel = 0; channel < 16; channel++)
      {
         // The MIDI "all sound off" message: control change on this channel, controller 0x78,
         // value 0. Channel 9 gets the bytes B9 78 00.
         const uint8_t event[3] = {(uint8_t)(0xB0 + channel), 0x78, 0x00};
         // The result is gathered with |= so that one failed byte does not keep the others from
         // being sent.
         for (uint8_t byte : event)
            failed |= !midi_driver_write(byte, 0);
      }
      // The bytes are flushed before the failure test, as an error may first show up there. A MIDI
      // failure is logged and the audio driver is stopped all the same.
      failed |= !midi_driver_flush();
      if (failed)
         log_error("[MIDI]: All sounds off failed.\n");
   }
   return audio_driver_stop();
}

static bool command_event_mute_toggle(void)
{
   bool *mute = audio_driver_get_bool_ptr(AUDIO_BOOL_MUTE);
   // The text is chosen before the flag is flipped, so it names the state being entered: when
   // muted now, the message says unmuted.
   const char *text = msg_text_get(*mute ? MSG_AUDIO_UNMUTED : MSG_AUDIO_MUTED);
   *mute = !*mute;
   command_msg(text, 1, 180);
   log_info("%s\n", text);
   return true;
}

// Steps the main or the mixer volume, in decibels, and keeps it between -80 and 12. From 11.8 a
// step of 0.5 would give 12.3 and is held at 12.0. The same flag picks both the setting and the
// driver's volume, so the two stay in step.
static bool command_event_volume_step(bool mixer, float step)
{
   struct settings *settings = config_get_ptr();
   float *volume = mixer ? &settings->floats.audio_mixer_volume : &settings->floats.audio_volume;
   float db = *volume + step;
   if (db < -80.0f)
      db = -80.0f;
   if (db > 12.0f)
      db = 12.0f;
   *volume = db;
   command_settings_modified(settings);
   char text[128];
   snprintf(text, sizeof(text), "%s: %.1f dB", msg_text_get(MSG_AUDIO_VOLUME), db);
   command_msg(text, 1, 180);
   log_info("%s\n", text);
   // The setting alone changes nothing audible; the driver takes the limited value here.
   audio_driver_set_volume_db(mixer ? AUDIO_VOLUME_MIXER : AUDIO_VOLUME_MAIN, db);
   return true;
}

static bool command_event_audio_reinit(void)
{
   core_info_deinit_list();
   audio_driver_deinit();
   // The old driver's data went with the deinit, so the pointer is cleared before drivers_init
   // builds a new one.
   audio_driver_state_get_ptr()->driver_data = NULL;
   drivers_init(DRIVER_AUDIO_MASK);
   return true;
}

static bool command_event_audio_by_menu(const struct settings *settings)
{
   if (menu_driver_is_alive())
   {
      if (!settings->bools.audio_enable_menu)
         return command_event(EVENT_CMD_AUDIO_STOP, NULL);
      return command_event(EVENT_CMD_AUDIO_START, NULL);
   }
   if (settings->bools.audio_enable_menu)
      return command_event(EVENT_CMD_AUDIO_START, NULL);
   return true;
}

// --- Video and input ------------------------------------------------------

static bool command_event_reinit_all(void)
{
   // The render callback is copied by value, not by pointer, because the original may be cleared
   // while the drivers stop. The callback and the pixel format are what the running core asked
   // for; the core is not asked again, so both are put back before the drivers start.
   struct kelo_hw_render_callback *hw_render = core_environment_hw_render_ptr();
   struct kelo_hw_render_callback kept = *hw_render;
   enum kelo_pixel_format format = video_driver_get_pixel_format();
   driver_uninit();
   *hw_render = kept;
   video_driver_set_pixel_format(format);
   drivers_init(DRIVERS_CMD_ALL);
   return true;
}

static bool command_event_reinit(void)
{
   const struct settings *settings = config_get_ptr();
   // Every driver starts anew; the core's hardware context survives when
   // the core asked for it to be cached.
   video_driver_set_keep_hw_context(core_environment_hw_render_ptr()->cache_context);
   command_event_reinit_all();
   // Cleared as soon as the restart is over, so that a later ordinary driver stop releases the
   // hardware context.
   video_driver_set_keep_hw_context(false);
   void *input_data = NULL;
   const struct input_driver *input = video_driver_input_get(&input_data);
   // The first poll happens here, so the new input driver has read its devices before anyone asks
   // for a button.
   if (input && input->poll)
      input->poll(input_data);
   // Mode -1 applies the current focus again without a message: the new input driver does not know
   // yet whether mouse and keyboard are captured.
   int mode = -1;
   command_event(EVENT_CMD_GAME_FOCUS_TOGGLE, &mode);
   // This has to follow the focus command, which shows the mouse whenever focus is off.
   if (settings->bools.video_fullscreen)
      video_driver_hide_mouse();
   if (menu_driver_is_alive())
      command_event(EVENT_CMD_VIDEO_SET_BLOCKING, NULL);
   return true;
}

static bool command_event_video_nonblock(bool nonblock)
{
   video_driver_set_nonblock_state(nonblock);
   return true;
}

static bool command_event_fullscreen_toggle(void)
{
   struct settings *settings = config_get_ptr();
   bool fullscreen = !settings->bools.video_fullscreen;
   // A driver without a windowed mode has nothing to switch to, so the setting is left alone.
   if (!video_driver_has_windowed())
      return false;
   settings->bools.video_fullscreen = fullscreen;
   command_settings_modified(settings);
   // The setting is changed before the restart, as the new video driver opens its window by it.
   // The cursor is set after it, because the restart touches the cursor as well.
   command_event(EVENT_CMD_REINIT, NULL);
   if (fullscreen)
      video_driver_hide_mouse();
   else
      video_driver_show_mouse();
   return true;
}

// A request of 0 means that no new scale was asked for. A request of 3 is stored as a scale of
// 3.0, restarts the drivers when the game runs in a window, and is set back to 0 so that it is
// carried out once. In fullscreen the scale is just stored.
static bool command_event_window_scale(struct settings *settings)
{
   unsigned *request = runloop_window_scale_ptr();
   if (request && *request == 0)
      return false;
   if (request)
   {
      command_settings_modified(settings);
      settings->floats.video_scale = (float)*request;
   }
   if (!settings->bools.video_fullscreen)
      command_event(EVENT_CMD_REINIT, NULL);
   *runloop_window_scale_ptr() = 0;
   return true;
}

static bool command_event_grab_mouse(void)
{
   void *input_data = NULL;
   const struct input_driver *input = video_driver_input_get(&input_data);
   // Without a grab function the flag must not flip, or it would claim a grab that did not happen.
   if (!input || !input->grab_mouse)
      return false;
   command_state.grab_mouse = !command_state.grab_mouse;
   input->grab_mouse(input_data, command_state.grab_mouse);
   log_info("%s: %s.\n", msg_text_get(MSG_GRAB_MOUSE_STATE), command_state.grab_mouse ? "yes" : "no");
   // A captured mouse belongs to the game, so the cursor is hidden for as long as the grab lasts.
   if (command_state.grab_mouse)
      video_driver_hide_mouse();
   else
      video_driver_show_mouse();
   return true;
}

static bool command_event_game_focus(const int *mode)
{
   // Mode 1 turns focus on and -1 keeps it as it is; a null pointer, 0 or another number toggles
   // it. With focus on, a null mode turns it off.
   int requested = mode ? *mode : 0;
   bool focus = requested == 1 ? true : requested == -1 ? command_state.game_focus : !command_state.game_focus;
   void *input_data = NULL;
   const struct input_driver *input = video_driver_input_get(&input_data);
   // Stored even if there is no input driver, so that the next driver restart can apply it.
   command_state.game_focus = focus;
   log_info("%s: %s.\n", "Game focus is: ", focus ? "on" : "off");
   if (input && input->grab_mouse)
      input->grab_mouse(input_data, focus);
   if (focus)
      video_driver_hide_mouse();
   else
      video_driver_show_mouse();
   // While the game has focus, the keyboard mapping is blocked so that key presses are not also
   // taken as mapped buttons.
   if (input && input->keyboard_mapping_set_block)
      input->keyboard_mapping_set_block(input_data, focus);
   // Mode -1 comes from a driver restart and not from the user, so it stays silent on screen.
   if (requested != -1)
      command_msg(msg_text_get(focus ? MSG_GAME_FOCUS_ON : MSG_GAME_FOCUS_OFF), 1, 120);
   return true;
}

static bool command_event_controllers_init(const struct settings *settings)
{
   // Tells the core which device sits at each port. The core's own port list gives the known
   // device types and their names, and its length decides which ports are reported.
   const struct system_record *system = runloop_system_info_ptr();
   struct core_api_table *core = core_api_table_ptr();
   unsigned ports = system->port_types.size;
   for (unsigned port = 0; port < CORE_MAX_PORTS; port++)
   {
      // A copy of the setting: the fallback below replaces this value and leaves the user's choice
      // stored.
      unsigned device = settings->uints.input_kelora_device[port];
      const char *desc = NULL;
      if (port < ports)
      {
         const struct kelo_controller_info *info = &system->port_types.data[port];
         // A type counts as known only if it also has a name. If port 0 asks for device 5 and the
         // core lists no named type 5, the search leaves desc null and the port falls back to the
         // joypad.
         for (unsigned t = 0; t < info->num_types; t++)
            if (info->types[t].id == device && info->types[t].desc)
            {
               desc = info->types[t].desc;
               break;
            }
      }
      // Devices 0 (none) and 1 (joypad) are valid without an entry in the core's list, so only
      // higher numbers can be unknown.
      if (!desc && device > 1)
      {
         log_warn("Input device ID %u is unknown to this kelora implementation. Using KELO_DEVICE_JOYPAD.\n", device);
         device = 1;
         desc = "Joypad";
      }
      if (device == 0)
         log_info("%s %u.\n", msg_text_get(MSG_DISCONNECTING_DEVICE_FROM_PORT), port + 1);
      else if (device == 1)
      {
         if (ports == 0)
            continue;
      }
      else
         log_info("%s %u: %s (ID: %u).\n", msg_text_get(MSG_CONNECTING_TO_PORT), port + 1, desc, device);
      // Ports past the core's list are not reported to it. With two entries, ports 0 and 1 are set
      // and higher ones are at most logged.
      if (port < ports)
      {
         // Remembers the device actually sent, after the fallback, not the one in the settings.
         port_device_last[port] = (int)device;
         if (core->set_controller_port_device)
            core->set_controller_port_device(port, device);
      }
   }
   return true;
}

// --- Disks ----------------------------------------------------------------

static void command_disk_tray_msg(bool ok, bool eject, bool show)
{
   char text[COMMAND_MSG_MAX];
   if (ok)
   {
      snprintf(text, sizeof(text), "%s %s", msg_text_get(eject ? MSG_EJECTED : MSG_CLOSED),
               msg_text_get(MSG_VIRTUAL_DISK_TRAY));
      log_info("%s\n", text);
   }
   else
   {
      snprintf(text, sizeof(text), "%s %s %s", msg_text_get(MSG_FAILED_TO), eject ? "eject" : "close",
               msg_text_get(MSG_VIRTUAL_DISK_TRAY));
      log_error("%s\n", text);
   }
   // The log line is written in both cases. Appending a disk passes false because it opens and
   // closes the tray as part of a larger step with its own message.
   if (show)
      command_msg(text, 1, 180);
}

static bool command_disk_set_eject(const struct kelo_disk_ops *disk, bool eject, bool show)
{
   // A core without the eject function counts as a failure and gets the failure text.
   bool ok = disk->set_eject_state && disk->set_eject_state(eject);
   command_disk_tray_msg(ok, eject, show);
   return ok;
}

// An index equal to or above the image count means "no disk". With three images, index 0 reads
// "1/3" and index 3 reports the disk as removed. The caller must have checked that get_num_images
// exists.
static void command_disk_set_index(const struct kelo_disk_ops *disk, unsigned index)
{
   unsigned count = disk->get_num_images();
   bool ok = disk->set_image_index && disk->set_image_index(index);
   char text[COMMAND_MSG_MAX];
   if (ok && index < count)
      snprintf(text, sizeof(text), "%s: %u/%u.", msg_text_get(MSG_SETTING_DISK_IN_TRAY), index + 1, count);
   else if (ok)
      strlcpy(text, msg_text_get(MSG_REMOVED_DISK_FROM_TRAY), sizeof(text));
   else if (index < count)
      snprintf(text, sizeof(text), "%s %u/%u.", msg_text_get(MSG_FAILED_TO_SET_DISK), index + 1, count);
   else
      strlcpy(text, msg_text_get(MSG_FAILED_TO_REMOVE_DISK_FROM_TRAY), sizeof(text));
   if (ok)
      log_info("%s\n", text);
   else
      log_error("%s\n", text);
   command_msg(text, 1, 180);
}

// Takes the four disk commands. Appending has its own path and needs more of the core's functions;
// the others share the checks below it.
static bool command_event_disk(enum event_command cmd, const char *path)
{
   const struct kelo_disk_ops *disk = &runloop_system_info_ptr()->disk_ops;
   if (cmd == EVENT_CMD_DISK_APPEND_IMAGE)
   {
      if (str_is_empty(path) || !disk->get_num_images || !disk->add_image_index || !disk->replace_image_index)
         return false;
      // The order follows a real drive: open the tray, add an empty slot, put the file in it,
      // select it and close the tray.
      command_disk_set_eject(disk, true, false);
      disk->add_image_index();
      // Counted again after the slot was added, so the new slot is the last one: two images become
      // three, and the file goes to index 2.
      unsigned count = disk->get_num_images();
      if (count == 0)
         return false;
      // The image is handed over as a path alone, with no data in memory.
      struct kelo_game_info info = {path, NULL, 0, NULL};
      disk->replace_image_index(count - 1, &info);
      char text[128];
      snprintf(text, sizeof(text), "%s: %s", msg_text_get(MSG_APPENDED_DISK), path);
      log_info("%s\n", text);
      runloop_msg_queue_push(text, 0, 180, true);
      // The autosave is stopped around the change of names and started again afterwards, so it
      // does not keep working with the old paths. Subsystem content keeps its names.
      command_event(EVENT_CMD_AUTOSAVE_DEINIT, NULL);
      if (frontend_path_is_empty(FRONTEND_PATH_SUBSYSTEM))
      {
         frontend_path_set(FRONTEND_PATH_CONTENT_NAME, path);
         frontend_path_fill_names();
      }
      command_event(EVENT_CMD_AUTOSAVE_INIT, NULL);
      command_disk_set_index(disk, count - 1);
      command_disk_set_eject(disk, false, false);
      return true;
   }
   if (!disk->get_num_images)
   {
      // Answers true because the command has been dealt with by telling the user.
      command_msg(msg_text_get(MSG_CORE_DOES_NOT_SUPPORT_DISK_OPTIONS), 1, 120);
      return true;
   }
   if (cmd == EVENT_CMD_DISK_EJECT_TOGGLE)
   {
      // A core that cannot report its tray is taken to have it closed, so the toggle then tries to
      // open it.
      bool open = disk->get_eject_state && disk->get_eject_state();
      command_disk_set_eject(disk, !open, true);
      return true;
   }
   // The disk can be changed only while the tray is open; a closed tray refuses without a message.
   if (!disk->get_eject_state || !disk->get_eject_state())
      return false;
   unsigned count = disk->get_num_images();
   unsigned index = disk->get_image_index ? disk->get_image_index() : 0;
   // Caught before the arithmetic below: with a count of 0, count - 1 would wrap round to the
   // largest unsigned number.
   if (count == 0 || count == (unsigned)-1)
   {
      log_error("%s.\n", msg_text_get(MSG_GOT_INVALID_DISK_INDEX));
      return true;
   }
   // The ends do not wrap round. At index 2 of three images "next" stays at 2, and the same disk
   // is set and reported again. From "no disk", index 3, "previous" leads to the last image.
   if (cmd == EVENT_CMD_DISK_NEXT && index < count - 1)
      index++;
   else if (cmd == EVENT_CMD_DISK_PREV && index > 0)
      index--;
   command_disk_set_index(disk, index);
   return true;
}

static bool command_event_core_info_init(const struct settings *settings)
{
   // The old list is dropped first, so with no core directory set the result is simply no list,
   // and that counts as success.
   command_event(EVENT_CMD_CORE_INFO_DEINIT, NULL);
   if (str_is_empty(settings->paths.kelora_directory))
      return true;
   // The info files are looked for beside the cores unless they have a directory of their own.
   const char *info_dir = str_is_empty(settings->paths.kelora_info_path) ? settings->paths.kelora_directory
                                                                         : settings->paths.kelora_info_path;
   core_info_init_list(settings->paths.kelora_directory, info_dir, "dll", settings->bools.show_hidden_files);
   return true;
}

static bool command_event_add_to_favorites(const char *path)
{
   struct playlist *favorites = content_history_get(CONTENT_HISTORY_FAVORITES);
   if (favorites)
   {
      const char *label = runloop_global_ptr()->name.label;
      // An empty label is passed as null, meaning no label. The file is written only if the push
      // reports that it took the entry.
      if (playlist_push(favorites, path, str_is_empty(label) ? NULL : label, frontend_path_get(FRONTEND_PATH_CORE),
                        runloop_system_info_ptr()->info.core_name, NULL, NULL))
         playlist_write_file(favorites);
   }
   command_msg(msg_text_get(MSG_ADDED_TO_FAVORITES), 1, 180);
   return true;
}

static bool command_event_reset_core_association(const unsigned *index)
{
   // Works on the playlist held in memory and then writes it out. "DETECT" in both core fields
   // means that no core is tied to the entry. An index past the end changes no entry.
   struct playlist *list = playlist_get_cached();
   if (list && index)
   {
      if (*index < list->size)
      {
         struct playlist_entry *entry = &list->entries[*index];
         if (!str_equal(entry->core_path, "DETECT"))
         {
            // The entry owns its strings, so the old one is freed and replaced by a heap copy;
            // storing the literal itself would break the next free.
            free(entry->core_path);
            entry->core_path = strdup("DETECT");
         }
         if (!str_equal(entry->core_name, "DETECT"))
         {
            free(entry->core_name);
            entry->core_name = strdup("DETECT");
         }
         // Marks the list as changed before the write that follows.
         list->modified = true;
      }
      playlist_write_file(list);
   }
   command_msg(msg_text_get(MSG_RESET_CORE_ASSOCIATION), 1, 180);
   return true;
}

// --- Pause ----------------------------------------------------------------

static bool command_event_pause_checks(void)
{
   // Carries out the effects of the pause flag without changing it. It can therefore be sent again
   // at any time to bring sound and screen in line with the flag.
   if (runloop_get_paused())
   {
      const char *text = msg_text_get(MSG_PAUSED);
      log_info("%s\n", text);
      command_event(EVENT_CMD_AUDIO_STOP, NULL);
      runloop_msg_queue_push(text, 1, 1, true);
      // A paused core draws no new frame, so the last one is drawn again, after the message was
      // queued, to let the text appear.
      if (!runloop_get_idle())
         video_driver_redraw_cached_frame();
   }
   else
   {
      log_info("%s\n", msg_text_get(MSG_UNPAUSED));
      command_event(EVENT_CMD_AUDIO_START, NULL);
   }
   return true;
}

static bool command_event_set_paused(bool paused)
{
   // The flag must be set first, since the command on the next line reads it to choose between
   // stopping and starting the sound.
   runloop_set_paused(paused);
   return command_event(EVENT_CMD_PAUSE_CHECKS, NULL);
}

// --- Configuration --------------------------------------------------------

static bool command_event_save_config(void)
{
   const char *path = frontend_path_get(FRONTEND_PATH_CONFIG);
   char message[4096 + 64];
   // Without a path there is nowhere to write; the user gets the reason on screen and the log gets
   // the same text.
   if (str_is_empty(path))
   {
      snprintf(message, sizeof(message), "%s", "[config] Config directory not set, cannot save configuration.");
      log_error("%s\n", message);
      runloop_msg_queue_push(message, 1, 180, true);
      return false;
   }
   // The one result chooses the text, the log level and the return value, so they cannot disagree.
   bool saved = config_save_file(path);
   snprintf(message, sizeof(message), "%s \"%s\".",
            msg_text_get(saved ? MSG_SAVED_NEW_CONFIG_TO : MSG_FAILED_SAVING_CONFIG_TO), path);
   if (saved)
      log_info("[config] %s\n", message);
   else
      log_error("[config] %s\n", message);
   runloop_msg_queue_push(message, 1, 180, true);
   return saved;
}

static bool command_event_save_overrides(enum config_override_scope scope)
{
   bool saved = config_save_overrides(scope);
   const char *message = msg_text_get(saved ? MSG_OVERRIDES_SAVED_SUCCESSFULLY : MSG_OVERRIDES_ERROR_SAVING);
   if (saved)
   {
      log_info("[config] [overrides] %s\n", message);
      // The main file must not take the values of the file just saved.
      runloop_set_overrides_active(true);
   }
   else
      log_error("[config] [overrides] %s\n", message);
   // A message may be an empty text, and an empty text is not put on screen.
   if (*message)
      runloop_msg_queue_push(message, 1, 180, true);
   return saved;
}

// --- Netplay --------------------------------------------------------------

// What netplay asks of this front end: the fast-forward switch for
// catching up and the block on the core's input.
static void command_netplay_fast_forward(bool on)
{
   // The flag is set before the call, which takes no argument and applies the current state to the
   // drivers.
   input_driver_nonblock_state = on;
   driver_set_nonblock_state();
}

static bool command_netplay_input_blocked(void)
{
   return input_driver_block_core_input;
}

// Static because netplay is given a pointer to this table, which must stay valid after
// command_netplay_start has returned.
static const struct netplay_frontend_hooks command_netplay_hooks = {
   .set_fast_forward = command_netplay_fast_forward,
   .input_blocked = command_netplay_input_blocked,
};

// netplay_init, then the services that must not run beside netplay stop.
static bool command_netplay_start(const char *host, unsigned port)
{
   // The hooks go in before netplay_init, so netplay can use them from its first moment. A failed
   // start is cleaned up by the deinit command, and rewind and autosave then keep running.
   netplay_set_frontend_hooks(&command_netplay_hooks);
   if (!netplay_init(host, port))
   {
      command_event(EVENT_CMD_NETPLAY_DEINIT, NULL);
      return false;
   }
   command_event(EVENT_CMD_REWIND_DEINIT, NULL);
   command_event(EVENT_CMD_AUTOSAVE_DEINIT, NULL);
   return true;
}

static bool command_event_netplay_init(const char *host)
{
   const struct settings *settings = config_get_ptr();
   // A running session ends before the new one starts. A null host falls back to the address in
   // the settings, and stays null if that is empty too.
   command_event(EVENT_CMD_NETPLAY_DEINIT, NULL);
   if (!host)
      host = str_is_empty(settings->paths.netplay_ip_address) ? NULL : settings->paths.netplay_ip_address;
   return command_netplay_start(host, settings->uints.netplay_ip_port);
}

// "host|port": the host and the port (the setting when absent or empty).
// The text is split at its first "|" only, so an empty host stays empty.
// False for a port that is not 1 to 65535.
static bool command_netplay_target(const char *text, char *host, size_t size, unsigned *port)
{
   // "pc1|5000" gives host "pc1" and port 5000, "pc1" or "pc1|" takes the port from the settings,
   // and "|5000" gives an empty host. A null text is treated as an empty one.
   const struct settings *settings = config_get_ptr();
   if (!text)
      text = "";
   log_info("[netplay] buf %s\n", text);
   const char *bar = strchr(text, '|');
   size_t length = bar ? (size_t)(bar - text) : strlen(text);
   // A host that does not fit is cut to leave room for the closing zero.
   if (length >= size)
      length = size - 1;
   memcpy(host, text, length);
   host[length] = '\0';
   *port = settings->uints.netplay_ip_port;
   if (!bar || !bar[1])
      return true;
   char *end = NULL;
   unsigned long value = strtoul(bar + 1, &end, 10);
   // *end must be the end of the text, so "50x" and "5000|x" are refused. Negative and overflowing
   // numbers come out of strtoul as huge values and fail the upper limit. On refusal the host is
   // already filled in and the port holds the setting.
   if (*end || value == 0 || value > 65535)
   {
      log_error("[netplay] Not a port: \"%s\"\n", bar + 1);
      return false;
   }
   *port = (unsigned)value;
   return true;
}

static bool command_event_netplay_direct(const char *text)
{
   char host[512];
   unsigned port = 0;
   // The text is checked before the current session is ended, so a bad port leaves that session
   // running.
   if (!command_netplay_target(text, host, sizeof(host), &port))
      return false;
   command_event(EVENT_CMD_NETPLAY_DEINIT, NULL);
   log_info("[netplay] connecting to %s:%d (direct)\n", host, (int)port);
   // The host named here wins over one deferred before.
   netplay_clear_deferred_target();
   return command_netplay_start(host, port);
}

// Stores a host and port for a later connection and does not connect here. Unlike the direct form
// it ends the current session even if the text proves bad, and it needs a host that is not empty.
static bool command_event_netplay_deferred(const char *text)
{
   char host[512];
   unsigned port = 0;
   bool valid = command_netplay_target(text, host, sizeof(host), &port);
   command_event(EVENT_CMD_NETPLAY_DEINIT, NULL);
   log_info("[netplay] connecting to %s:%d (deferred)\n", host, (int)port);
   // Port 0 can still arrive here, since a port taken from the settings is not checked by the
   // parser.
   if (!valid || !host[0] || port == 0)
   {
      // A failed request also drops an earlier deferred target.
      netplay_clear_deferred_target();
      command_event(EVENT_CMD_NETPLAY_DEINIT, NULL);
      return false;
   }
   netplay_set_deferred_target(host, port);
   // Rewind and autosave stop now, ahead of the connection, just as they do after a direct start.
   command_event(EVENT_CMD_REWIND_DEINIT, NULL);
   command_event(EVENT_CMD_AUTOSAVE_DEINIT, NULL);
   return true;
}

bool command_recording_is_enabled(void)
{
   return recording_is_enabled();
}

bool *command_streaming_flag(void)
{
   // Hands out the recording module's own flag, so a caller that writes through the pointer
   // changes it there directly.
   return recording_streaming_flag();
}

// --- The switch -----------------------------------------------------------

bool command_event(enum event_command cmd, void *data)
{
   // What data points to depends on the command: a core type for the core's start, an int mode for
   // game focus, an unsigned index for the core association, and text for favorites, appended
   // disks and the netplay starts. Other commands ignore it. Handlers call back into this
   // function, so a case must not depend on being the only one running.
   struct settings *settings = config_get_ptr();
   const struct cheevos_locals *cheevos = cheevos_get_state();
   switch (cmd)
   {
      case EVENT_CMD_NONE:
         return false;
      case EVENT_CMD_RESET:
         return command_event_reset();
      case EVENT_CMD_NOP_2:
      case EVENT_CMD_NOP_52:
      case EVENT_CMD_NOP_53:
         return true;
      case EVENT_CMD_SET_FRAME_LIMIT:
         runloop_set_frame_limit(config_get_ptr());
         return true;
      case EVENT_CMD_LOAD_CORE:
         // A running core (the dummy aside) keeps what it gave: its library
         // is not called again and its information is not replaced, as
         // every start of the menu sends this event. Its record is copied
         // again all the same: the menu's start has just built the list anew.
         if (core_api_table_ptr()->core_started && runloop_get_current_core_type() != CORE_TYPE_DUMMY)
         {
            core_info_current_find(frontend_path_get(FRONTEND_PATH_CORE));
            return true;
         }
         // With no real core running, leftover subsystem choices are dropped before the new core
         // is queried.
         content_clear_subsystem();
         return command_event(EVENT_CMD_LOAD_CORE_INFO, NULL);
      case EVENT_CMD_LOAD_CORE_INFO:
         return command_event_load_core_info();
      case EVENT_CMD_CLOSE_CONTENT:
         return command_event_close_content();
      case EVENT_CMD_LOAD_STATE:
      case EVENT_CMD_UNDO_LOAD_STATE:
      case EVENT_CMD_UNDO_SAVE_STATE:
      case EVENT_CMD_SAVE_STATE:
         return command_event_state(cmd);
      case EVENT_CMD_STATE_SLOT_MINUS:
         // The lowest slot is -1, the automatic state: from 0 the step goes to -1, and from there
         // it changes nothing.
         if (settings->ints.state_slot >= 0)
         {
            settings->ints.state_slot--;
            command_settings_modified(settings);
         }
         return true;
      case EVENT_CMD_STATE_SLOT_PLUS:
         settings->ints.state_slot++;
         command_settings_modified(settings);
         return true;
      case EVENT_CMD_QUIT:
         return runloop_request_quit();
      case EVENT_CMD_SAVE_CONFIG:
         return command_event_save_config();
      case EVENT_CMD_REINIT_FROM_TOGGLE:
      case EVENT_CMD_REINIT:
         return command_event_reinit();
      case EVENT_CMD_HARDCORE_TOGGLE:
         return command_event_hardcore_toggle(settings);
      case EVENT_CMD_REWIND_DEINIT:
         // Refused while hardcore is active, which is why command_event_hardcore_toggle sends this
         // before it switches the mode on.
         if (cheevos->hardcore_active)
            return false;
         rewind_deinit();
         return true;
      case EVENT_CMD_REWIND_INIT:
         if (cheevos->hardcore_active)
            return false;
         // Rewinding on one side would break netplay, so it is not started then. If it is off or
         // netplay is on, the command still answers true.
         if (settings->bools.rewind_enable && !netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, NULL))
            return rewind_init(settings->sizes.rewind_buffer_size);
         return true;
      case EVENT_CMD_REWIND_TOGGLE:
         // The setting is not flipped here: the command brings rewind in line with the value that
         // is already set.
         return command_event(settings->bools.rewind_enable ? EVENT_CMD_REWIND_INIT : EVENT_CMD_REWIND_DEINIT, NULL);
      case EVENT_CMD_AUTOSAVE_DEINIT:
         if (!runloop_get_sram_used())
            return false;
         autosave_deinit();
         runloop_autosave = false;
         return true;
      case EVENT_CMD_AUTOSAVE_INIT:
         command_event(EVENT_CMD_AUTOSAVE_DEINIT, NULL);
         // autosave_init is reached only with an interval other than 0 and without netplay;
         // otherwise the flag becomes false without trying.
         runloop_autosave = settings->uints.autosave_interval != 0 &&
                            !netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, NULL) && autosave_init();
         return runloop_autosave;
      case EVENT_CMD_AUDIO_STOP:
         return command_event_audio_stop();
      case EVENT_CMD_AUDIO_START:
         return audio_driver_start(runloop_get_shutdown());
      case EVENT_CMD_AUDIO_MUTE_TOGGLE:
         return command_event_mute_toggle();
      case EVENT_CMD_FPS_TOGGLE:
         settings->bools.fps_show = !settings->bools.fps_show;
         return true;
      case EVENT_CMD_OVERLAY_INIT:
         input_overlay_init(settings, video_driver_supports_rgba(), video_driver_overlay_interface);
         return true;
      case EVENT_CMD_OVERLAY_DEINIT:
         input_overlay_deinit();
         return true;
      case EVENT_CMD_OVERLAY_SET_SCALE:
         input_overlay_set_scale_factor(settings->floats.input_overlay_scale);
         return true;
      case EVENT_CMD_OVERLAY_SET_ALPHA:
         input_overlay_set_alpha_mod(settings->floats.input_overlay_opacity);
         return true;
      case EVENT_CMD_OVERLAY_NEXT:
         input_overlay_next(settings->floats.input_overlay_opacity);
         return true;
      case EVENT_CMD_DSP_FILTER_INIT:
         audio_driver_dsp_filter_init(settings->paths.audio_dsp_plugin);
         return true;
      case EVENT_CMD_DSP_FILTER_DEINIT:
         audio_driver_dsp_filter_free();
         return true;
      case EVENT_CMD_RECORD_BUFFER_FREE:
         recording_buffer_free();
         return true;
      case EVENT_CMD_RECORD_INIT:
         // Recording is marked enabled before the start is tried, so a failed start goes through
         // the ordinary deinit to undo it.
         recording_set_enabled(true);
         if (recording_init())
            return true;
         command_event(EVENT_CMD_RECORD_DEINIT, NULL);
         return false;
      case EVENT_CMD_RECORD_DEINIT:
         return recording_deinit();
      case EVENT_CMD_HISTORY_DEINIT:
         content_history_deinit();
         return true;
      case EVENT_CMD_HISTORY_INIT:
         return content_history_init();
      case EVENT_CMD_CORE_INFO_DEINIT:
         core_info_deinit_list();
         return true;
      case EVENT_CMD_CORE_INFO_INIT:
         return command_event_core_info_init(settings);
      case EVENT_CMD_CORE_DEINIT:
         command_event_core_deinit();
         return true;
      case EVENT_CMD_CORE_INIT:
         return command_event_core_init((const enum core_type *)data);
      case EVENT_CMD_AUDIO_SET_BLOCKING:
      case EVENT_CMD_AUDIO_SET_NONBLOCKING:
         audio_driver_set_nonblocking_state(cmd == EVENT_CMD_AUDIO_SET_NONBLOCKING);
         return true;
      case EVENT_CMD_VIDEO_APPLY_STATE:
         video_driver_apply_state_changes();
         return true;
      case EVENT_CMD_VIDEO_SET_BLOCKING:
      case EVENT_CMD_VIDEO_SET_NONBLOCKING:
         return command_event_video_nonblock(cmd == EVENT_CMD_VIDEO_SET_NONBLOCKING);
      case EVENT_CMD_VIDEO_SET_ASPECT:
         video_driver_set_aspect_ratio();
         return true;
      case EVENT_CMD_REINIT_ALL:
         return command_event_reinit_all();
      case EVENT_CMD_RESTART:
         // The Windows platform driver has no restart operation.
         return false;
      case EVENT_CMD_RESUME:
         // A start with the menu closed has nothing to leave.
         if (menu_driver_is_alive())
            runloop_menu_leave();
         return true;
      case EVENT_CMD_ADD_TO_FAVORITES:
         return command_event_add_to_favorites((const char *)data);
      case EVENT_CMD_RESET_CORE_ASSOCIATION:
         return command_event_reset_core_association((const unsigned *)data);
      case EVENT_CMD_PAUSE_TOGGLE:
         return command_event_set_paused(!runloop_get_paused());
      case EVENT_CMD_UNPAUSE:
         return command_event_set_paused(false);
      case EVENT_CMD_PAUSE:
         return command_event_set_paused(true);
      case EVENT_CMD_PAUSE_CHECKS:
         return command_event_pause_checks();
      case EVENT_CMD_AUDIO_BY_MENU:
         return command_event_audio_by_menu(settings);
      case EVENT_CMD_SHADER_PRESET_NOTIFY:
      case EVENT_CMD_UI_COMPANION_TOGGLE:
         // No UI companion runs yet.
         return true;
      case EVENT_CMD_SHADER_DIR_INIT:
         return video_shader_dir_init(settings->paths.video_shader_dir);
      case EVENT_CMD_SHADER_DIR_DEINIT:
         video_shader_dir_deinit();
         return true;
      case EVENT_CMD_CONTROLLERS_INIT:
         return command_event_controllers_init(settings);
      case EVENT_CMD_NETWORK_DEINIT:
         net_deinit();
         return true;
      case EVENT_CMD_NETWORK_INIT:
         return net_init();
      case EVENT_CMD_NETPLAY_INIT:
         return command_event_netplay_init((const char *)data);
      case EVENT_CMD_NETPLAY_INIT_DIRECT:
         return command_event_netplay_direct((const char *)data);
      case EVENT_CMD_NETPLAY_INIT_DEFERRED:
         return command_event_netplay_deferred((const char *)data);
      case EVENT_CMD_NETPLAY_DEINIT:
         netplay_deinit();
         return true;
      case EVENT_CMD_NETPLAY_MODE_TOGGLE:
         return netplay_driver_ctl(NETPLAY_CTL_FLIP_PLAY_SPECTATE, NULL);
      case EVENT_CMD_AUX_INIT:
         return command_event(EVENT_CMD_AUX_DEINIT, NULL);
      case EVENT_CMD_AUX_DEINIT:
         return true;
      case EVENT_CMD_MAPPER_INIT:
         command_event(EVENT_CMD_MAPPER_DEINIT, NULL);
         // A mapper that fails to start is logged and does not fail the command, so input goes on
         // without remapping.
         if (settings->bools.input_remap_binds_enable && !input_driver_mapper_init())
            log_error("Failed to initialize input mapper.\n");
         return true;
      case EVENT_CMD_MAPPER_DEINIT:
         input_driver_mapper_deinit();
         return true;
      case EVENT_CMD_AUDIO_REINIT:
         return command_event_audio_reinit();
      case EVENT_CMD_RESIZE_WINDOWED_SCALE:
         return command_event_window_scale(settings);
      case EVENT_CMD_LOG_FILE_DEINIT:
         log_file_close();
         return true;
      case EVENT_CMD_DISK_EJECT_TOGGLE:
      case EVENT_CMD_DISK_NEXT:
      case EVENT_CMD_DISK_PREV:
      case EVENT_CMD_DISK_APPEND_IMAGE:
         return command_event_disk(cmd, (const char *)data);
      case EVENT_CMD_RUMBLE_STOP:
         // Both motors of each of the 16 ports are set to strength 0.
         for (unsigned port = 0; port < 16; port++)
         {
            input_driver_set_rumble_state(port, KELO_RUMBLE_STRONG, 0);
            input_driver_set_rumble_state(port, KELO_RUMBLE_WEAK, 0);
         }
         return true;
      case EVENT_CMD_GRAB_MOUSE_TOGGLE:
         return command_event_grab_mouse();
      case EVENT_CMD_GAME_FOCUS_TOGGLE:
         return command_event_game_focus((const int *)data);
      case EVENT_CMD_FULLSCREEN_TOGGLE:
         return command_event_fullscreen_toggle();
      case EVENT_CMD_SCREENSHOT:
         return take_screenshot(frontend_path_get(FRONTEND_PATH_BASENAME), false, video_driver_cached_frame_is_hw(),
                                false, true);
      case EVENT_CMD_PERF_LOG:
         if (runloop_get_perf_enabled())
         {
            log_info("[PERF]: Performance counters (Vantoro):\n");
            perf_log_counters(perf_frontend_counters(), perf_frontend_counter_count());
         }
         return true;
      case EVENT_CMD_VOLUME_UP:
         return command_event_volume_step(false, 0.5f);
      case EVENT_CMD_VOLUME_DOWN:
         return command_event_volume_step(false, -0.5f);
      case EVENT_CMD_MIXER_VOLUME_UP:
         return command_event_volume_step(true, 0.5f);
      case EVENT_CMD_MIXER_VOLUME_DOWN:
         return command_event_volume_step(true, -0.5f);
      case EVENT_CMD_AUTOSAVE_STATE:
         return command_event_autosave_state();
      case EVENT_CMD_CHEATS_APPLY:
         cheat_manager_apply_cheats();
         return true;
      case EVENT_CMD_CHEATS_INIT:
         // The old cheats go even if command_event_cheats_init then loads none because of netplay
         // or a movie.
         command_event(EVENT_CMD_CHEATS_DEINIT, NULL);
         command_event_cheats_init(settings);
         return true;
      case EVENT_CMD_CHEATS_DEINIT:
         cheat_manager_state_free();
         return true;
      case EVENT_CMD_MOVIE_INIT:
         command_event(EVENT_CMD_MOVIE_DEINIT, NULL);
         return event_init_movie();
      case EVENT_CMD_MOVIE_DEINIT:
         movie_deinit();
         return true;
      case EVENT_CMD_COMMAND_INIT:
         // Closed first, so that the interface is opened afresh with the current settings.
         input_driver_deinit_command_interface();
         return input_driver_init_command_interface();
      case EVENT_CMD_COMMAND_DEINIT:
         input_driver_deinit_command_interface();
         return true;
      case EVENT_CMD_RESTORE_REMAPS:
         // The defaults are restored only if a remap for the core, directory or game is in force;
         // otherwise the user's own mapping would be lost.
         if (runloop_get_core_remap_active() || runloop_get_dir_remap_active() || runloop_get_game_remap_active())
            input_remapping_set_defaults(true);
         return true;
      case EVENT_CMD_CONFIG_DEFAULTS:
         runloop_settings_defaults();
         return true;
      case EVENT_CMD_UNLOAD_OVERRIDES:
         return config_unload_override();
      case EVENT_CMD_SAVE_CORE_OVERRIDES:
         return command_event_save_overrides(CONFIG_OVERRIDE_CORE);
      case EVENT_CMD_SAVE_DIR_OVERRIDES:
         return command_event_save_overrides(CONFIG_OVERRIDE_CONTENT_DIR);
      case EVENT_CMD_SAVE_GAME_OVERRIDES:
         return command_event_save_overrides(CONFIG_OVERRIDE_GAME);
      case EVENT_CMD_CLEAR_SHADER_PRESET:
         // A null preset removes the one set for the content before.
         runloop_set_shader_preset(NULL);
         return true;
      default:
         break;
   }
   // A known number that no case handles answers false, while a number from EVENT_CMD_COUNT upward
   // answers true.
   return cmd >= EVENT_CMD_COUNT;
}
