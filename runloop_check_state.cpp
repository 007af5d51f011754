/*
 * Turns the input of one pass into hotkey actions and tells the caller what comes next: quit, a
 * menu frame, sleep or a core frame. runloop_check_state gathers the held binds, lets the menu
 * combo, the flush after a menu change and an open dialog alter them, and then handles the
 * overlay, fullscreen, mouse grab and quit keys. A live menu gets the pass next, and check_hotkeys
 * does the rest. Many hotkeys act on a press edge, found by comparing with check_state, which
 * therefore has to last from pass to pass. Opening or leaving the menu sets
 * input_driver_flushing_input, which the next pass reads.
 */
#include "runloop_check_state.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "audio/audio_front.h"
#include "audio/audio_mixer_stream.h"
#include "cheat_manager.h"
#include "command.h"
#include "command_line.h"
#include "config/configuration.h"
#include "content/content.h"
#include "content_load.h"
#include "core/core.h"
#include "driver.h"
#include "frontend/frontend_driver.h"
#include "frontend/ui_companion_driver.h"
#include "gfx/video_front.h"
#include "gfx/video_shader_dir.h"
#include "gfx/video_shader_parse.h"
#include "input/input_binds.h"
#include "input/input_driver.h"
#include "input/input_front.h"
#include "input/input_keyboard.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_animation.h"
#include "menu/menu_driver.h"
#include "menu/menu_dump.h"
#include "menu/menu_pass.h"
#include "menu/menu_shader.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "movie.h"
#include "network/cheevos/cheevos.h"
#include "network/netplay/netplay.h"
#include "rewind.h"
#include "run/paths.h"
#include "runloop.h"
#include "runloop_iterate.h"
#include "tasks/task_screenshot.h"

// The first two are spans for check_timer, two seconds and half a second in microseconds; the last
// is an index into menu_keyboard_key_state.
enum
{
   CHECK_HOLD_START_USEC = 2000000,
   CHECK_SHADER_WATCH_USEC = 500000,
   CHECK_MENU_KEY_F1 = 282
};

// A count-down in monotonic microseconds.
struct check_timer
{
   int64_t start;
   int64_t remaining;
   // The moment of expiry, start plus span. It goes back to 0 when the timer expires or is
   // cancelled.
   int64_t end;
   bool running;
   // Keeps an expired or cancelled timer from firing again until check_timer_start clears it.
   bool finished;
};

// What has to be remembered between passes, since an edge is the difference between this pass and
// an earlier one.
static struct
{
   // Held on the previous pass that reached each hotkey's check.
   bool old[INPUT_BIND_COUNT];
   // Kept apart from old[] because the toggle is compared after a driver without a menu has
   // filtered it out.
   bool menu_toggle_old;
   // Covers the pause key and frame advance together, so that pressing frame advance while the
   // pause key is held makes no second edge.
   bool pause_pressed_old;
   bool focused_old;
   struct check_timer hold_start_timer;
   struct check_timer shader_watch_timer;
   bool shader_watch_changed;
   // Set by the first use of a shader hotkey, which changes how the next key steps from then on.
   bool shader_dir_applied;
} check_state;

void runloop_check_state_reset(void)
{
   // Zeroing makes each key count as released and the window as unfocused. The next focused pass
   // that reaches the pause check without a pause press therefore sends UNPAUSE.
   check_state = {};
   menu_driver_frame_pass_reset();
}

// The press edge of a hotkey: held now, not on the previous pass that
// reached its check.
static bool check_pressed(const struct input_bits *current, unsigned id)
{
   // The state is stored by each call, so a second call for the same id in one pass finds no edge.
   // A skipped call leaves the old state: a key pressed meanwhile and still held is reported as an
   // edge by the next call.
   bool held = input_bits_get(current, id);
   bool edge = held && !check_state.old[id];
   check_state.old[id] = held;
   return edge;
}

// True once, when the running timer has counted its span down.
static bool check_timer_expired(struct check_timer *timer, int64_t now)
{
   // With end at 7,000,000, a pass at 6,999,000 leaves 1000 and answers false; one at 7,000,000
   // leaves 0 and answers true. finished has to be tested as well, because end is then 0 and the
   // negative remainder would look like another expiry.
   timer->remaining = timer->end - now;
   if (timer->finished || timer->remaining > 0)
      return false;
   timer->running = false;
   timer->finished = true;
   timer->end = 0;
   return true;
}

static void check_timer_start(struct check_timer *timer, int64_t now, int64_t span)
{
   timer->remaining = span;
   timer->start = now;
   timer->end = now + span;
   timer->running = true;
   timer->finished = false;
}

// Start held for two seconds; while it stays down it matches again every
// two seconds.
static bool check_hold_start(const struct input_bits *current)
{
   struct check_timer *timer = &check_state.hold_start_timer;
   if (!input_bits_get(current, BIND_START))
   {
      // Letting go cancels the count, so that short presses do not add up to a long one.
      timer->running = false;
      timer->finished = true;
      timer->end = 0;
      return false;
   }
   int64_t now = runloop_now();
   // Expiry clears running, so if Start is still down the next pass begins a new span here, which
   // gives the repeat.
   if (!timer->running)
      check_timer_start(timer, now, CHECK_HOLD_START_USEC);
   return check_timer_expired(timer, now);
}

// Buttons beyond the listed ones do not matter: Start, Select and L held together still match
// Start plus Select.
static bool check_all_held(const struct input_bits *current, const unsigned *ids, size_t count)
{
   for (size_t i = 0; i < count; i++)
      if (!input_bits_get(current, ids[i]))
         return false;
   return true;
}

// Codes outside 1 to 8 match nothing, so 0 means no combo. Code 7 is the one with memory: it runs
// the hold timer and has to be asked pass after pass, while the others look at the current bits
// alone.
static bool check_menu_combo(const struct input_bits *current, unsigned combo)
{
   static const unsigned down_y_l_r[] = {BIND_DOWN, BIND_Y, BIND_L, BIND_R};
   static const unsigned l3_r3[] = {BIND_L3, BIND_R3};
   static const unsigned l_r_start_select[] = {BIND_L, BIND_R, BIND_START, BIND_SELECT};
   static const unsigned start_select[] = {BIND_START, BIND_SELECT};
   static const unsigned l3_r[] = {BIND_L3, BIND_R};
   static const unsigned l_r[] = {BIND_L, BIND_R};
   static const unsigned down_select[] = {BIND_DOWN, BIND_SELECT};
   switch (combo)
   {
      case 1:
         return check_all_held(current, down_y_l_r, 4);
      case 2:
         return check_all_held(current, l3_r3, 2);
      case 3:
         return check_all_held(current, l_r_start_select, 4);
      case 4:
         return check_all_held(current, start_select, 2);
      case 5:
         return check_all_held(current, l3_r, 2);
      case 6:
         return check_all_held(current, l_r, 2);
      case 7:
         return check_hold_start(current);
      case 8:
         return check_all_held(current, down_select, 2);
      default:
         break;
   }
   return false;
}

// Tests whole words of the bit set instead of single binds, so it needs no list of ids.
static bool check_any_bind_held(const struct input_bits *current)
{
   for (unsigned i = 0; i < 8; i++)
      if (current->pressed[i])
         return true;
   return false;
}

// Runs the last commands of a quit once. Both quit paths call it before they raise the shutdown
// flag, and a later call finds the flag up and returns. Raising the flag first would skip the
// state autosave and the restoring of remaps.
static void check_quit_events(void)
{
   if (runloop_get_shutdown())
      return;
   command_event(EVENT_CMD_AUTOSAVE_STATE, NULL);
   command_event(EVENT_CMD_UNLOAD_OVERRIDES, NULL);
   command_event(EVENT_CMD_CLEAR_SHADER_PRESET, NULL);
   command_event(EVENT_CMD_RESTORE_REMAPS, NULL);
}

void runloop_menu_enter(void)
{
   const struct settings *s = config_get_ptr();
   menu_driver_control(MENU_REQ_SHOW, NULL);
   // Keys held while the menu opens, the toggle among them, would otherwise act inside it. The
   // flag makes the following passes drop input until they are released.
   input_driver_flushing_input = true;
   if (s->bools.audio_enable_menu && s->bools.audio_enable_menu_bgm)
      audio_driver_mixer_play_menu_bgm();
   if (s->bools.input_overlay_hide_in_menu)
      command_event(EVENT_CMD_OVERLAY_DEINIT, NULL);
}

// The counterpart of runloop_menu_enter: the same settings decide whether the menu music stops and
// the overlay comes back, so what was changed on entering is undone here.
void runloop_menu_leave(void)
{
   const struct settings *s = config_get_ptr();
   menu_driver_control(MENU_REQ_HIDE, NULL);
   input_driver_flushing_input = true;
   if (s->bools.audio_enable_menu && s->bools.audio_enable_menu_bgm)
      audio_driver_mixer_stop_stream(AUDIO_MIXER_MENU_BGM_STREAM);
   video_driver_set_texture_enable(false, false);
   if (s->bools.input_overlay_hide_in_menu)
      command_event(EVENT_CMD_OVERLAY_INIT, NULL);
}

// Asks for the end from outside the pass. It does not stop the loop itself; check_quit sees the
// raised flag on the following pass.
bool runloop_request_quit(void)
{
   check_quit_events();
   runloop_set_shutdown(true);
   runloop_menu_leave();
   return true;
}

// Whether the pass ends the program; a core's own shutdown may instead
// bring up the dummy core without content.
static bool check_quit(const struct settings *s, bool quit_key, uint64_t frame_count, bool is_alive)
{
   const struct movie_request *movie = movie_request_ptr();
   // A limit of 0 means no limit. With 600, the first pass that sees a frame count of 600 or more
   // is the last.
   bool max_frames_reached = runloop_max_frames != 0 && frame_count >= runloop_max_frames;
   // The pass goes on when no reason to quit holds. The end of a movie is a reason just when the
   // movie was asked to quit there.
   if (!runloop_get_shutdown() && !quit_key && is_alive && !max_frames_reached &&
       !(movie->end_reached && movie->quit_at_end))
      return false;

   // Taken before the quit steps below. Without a given path the base name is used, and fullpath
   // tells take_screenshot which of the two it gets. A failure is logged and does not hold up the
   // quit.
   if (max_frames_reached && command_line_state_ptr()->max_frames_screenshot)
   {
      const char *path = command_line_state_ptr()->max_frames_screenshot_path;
      bool fullpath = !str_is_empty(path);
      log_info("Taking a screenshot before exiting...\n");
      if (!take_screenshot(fullpath ? path : frontend_path_get(FRONTEND_PATH_BASENAME), false,
                           video_driver_cached_frame_is_hw(), fullpath, false))
         log_error("Could not take a screenshot before exiting.\n");
   }

   // Loading the dummy core keeps the program alive after the core stopped. The shutdown flag has
   // to be lowered, or the next pass would come here again, and the core's flag too, or a later
   // quit would load the dummy core instead of ending. If the reload fails, the ordinary quit
   // follows.
   if (runloop_get_core_shutdown() && s->bools.load_dummy_on_core_shutdown)
   {
      struct content_load_request request = {};
      if (content_reload_core_without_content(&request))
      {
         runloop_set_shutdown(false);
         runloop_clear_core_shutdown();
         return false;
      }
   }
   check_quit_events();
   runloop_set_shutdown(true);
   runloop_menu_leave();
   return true;
}

// F1 on the keyboard, or the menu toggle bind's press edge; the dummy core
// has nothing but the menu to show.
static void check_menu_toggle(const struct settings *s, const struct input_bits *current, bool inited)
{
   const struct menu_driver *named = menu_driver_named(s->arrays.menu_driver);
   // A driver marked no_menu makes the bind count as released; a driver name that is not found
   // leaves it working.
   bool pressed = input_bits_get(current, BIND_MENU_TOGGLE) && !(named && named->no_menu);
   bool dummy = runloop_get_current_core_type() == CORE_TYPE_DUMMY;
   // The step (*key & 1) << 1 turns 1 into 2 and 2 into 0, so a press that has closed the menu is
   // not taken as new on the next pass.
   uint8_t *key = &menu_keyboard_key_state[CHECK_MENU_KEY_F1];
   if (*key == 1)
   {
      if (menu_driver_is_alive() && inited && !dummy)
      {
         runloop_menu_leave();
         *key = (uint8_t)((*key & 1) << 1);
      }
   }
   else if ((*key == 0 && pressed && !check_state.menu_toggle_old) || dummy)
   {
      // With the dummy core this branch needs no key press: a closed menu is opened and an open
      // one is left alone.
      if (menu_driver_is_alive())
      {
         if (inited && !dummy)
            runloop_menu_leave();
      }
      else
         runloop_menu_enter();
   }
   else
      *key = (uint8_t)((*key & 1) << 1);
   check_state.menu_toggle_old = pressed;
}

// The toggle key turns the present mode over. The hold key acts on both of its edges, so letting
// go turns fast forward off even if the toggle had turned it on.
static void check_fast_forward(const struct input_bits *current, bool input_nonblock)
{
   bool changed = false;
   bool turn_on = false;
   bool hold = input_bits_get(current, BIND_HOLD_FAST_FORWARD);
   if (check_pressed(current, BIND_TOGGLE_FAST_FORWARD))
   {
      changed = true;
      turn_on = !input_nonblock;
   }
   else if (hold != check_state.old[BIND_HOLD_FAST_FORWARD])
   {
      changed = true;
      turn_on = hold;
   }
   check_state.old[BIND_HOLD_FAST_FORWARD] = hold;
   if (changed)
   {
      if (!turn_on)
         fastforward_after_frames = 1;
      input_nonblock_state = turn_on;
      runloop_fastmotion = turn_on;
      // The call takes no argument, so the shared flags have to be set before it.
      driver_set_nonblock_state();
   }
   // Pushed again on each pass with a duration of 1, so the text goes away soon after fast forward
   // ends.
   if (runloop_fastmotion)
      runloop_msg_queue_push(msg_text_get(MSG_FAST_FORWARD), 1, 1, false);
}

static void check_state_slot(struct settings *s, const struct input_bits *current)
{
   // Set even when the slot stays where it is, so that the press still shows the number. From -1,
   // increase leads to 0 and decrease leaves -1.
   bool changed = false;
   if (check_pressed(current, BIND_STATE_SLOT_INCREASE))
   {
      s->modified = true;
      s->ints.state_slot++;
      changed = true;
   }
   else if (check_pressed(current, BIND_STATE_SLOT_DECREASE))
   {
      // The slot stops at 0 here; "auto" (-1) is reached from the menu.
      if (s->ints.state_slot > 0)
      {
         s->modified = true;
         s->ints.state_slot--;
      }
      changed = true;
   }
   if (!changed)
      return;
   char text[128];
   snprintf(text, sizeof(text), "%s: %d", msg_text_get(MSG_STATE_SLOT), (int)s->ints.state_slot);
   runloop_msg_queue_push(text, 2, 180, true);
   log_info("%s\n", text);
}

// Hardcore achievements allow neither rewind nor slow motion, and a state
// loaded while they were on ends them for the session.
static bool check_hardcore(const struct settings *s)
{
   struct cheevos_locals *cheevos = cheevos_get_state();
   if (s->bools.cheevos_enable && s->bools.cheevos_hardcore_mode_enable && cheevos->loaded && !cheevos->hardcore_paused)
   {
      cheevos->hardcore_active = true;
      // The pass that notices the loaded state still answers true. With hardcore_paused set, the
      // test above fails from the next pass on, and rewind and slow motion are read again.
      if (cheevos->state_loaded_flag)
      {
         cheevos->hardcore_paused = true;
         runloop_msg_queue_push(msg_text_get(MSG_HARDCORE_MODE_DISABLED_BY_STATE), 0, 180, true);
      }
   }
   else
      cheevos->hardcore_active = false;
   return cheevos->hardcore_active;
}

static void check_slow_motion(const struct settings *s, const struct input_bits *current)
{
   // Toggle and hold work as in check_fast_forward: releasing the hold key ends slow motion
   // however it was started.
   bool hold = input_bits_get(current, BIND_HOLD_SLOWMOTION);
   if (check_pressed(current, BIND_TOGGLE_SLOWMOTION))
      runloop_slowmotion = !runloop_slowmotion;
   else if (hold != check_state.old[BIND_HOLD_SLOWMOTION])
      runloop_slowmotion = hold;
   check_state.old[BIND_HOLD_SLOWMOTION] = hold;
   if (!runloop_slowmotion)
      return;
   if (s->bools.video_black_frame_insertion && !runloop_get_idle())
      video_driver_redraw_cached_frame();
   runloop_msg_queue_push(msg_text_get(rewind_is_rewinding() ? MSG_SLOW_MOTION_REWIND : MSG_SLOW_MOTION), 1, 1, false);
}

bool runloop_apply_shader(const char *path)
{
   // The kind is judged from the file extension. An unknown one is turned away before the message
   // and the stored preset, so neither names a file that is no shader.
   enum video_shader_kind kind = video_shader_parse_type(path_get_extension(path), NULL);
   if (kind == VIDEO_SHADER_NONE)
      return false;
   char text[256];
   snprintf(text, sizeof(text), "Shader: \"%s\"", path);
   runloop_msg_queue_push(text, 1, 120, true);
   log_info("%s \"%s\".\n", msg_text_get(MSG_APPLYING_SHADER), path);
   // Stored before the preset is applied, so it is set whatever the result of the last step.
   runloop_set_shader_preset(path);
   return menu_shader_apply_preset(menu_shader_get(), kind, path);
}

static void check_shader_hotkeys(const struct input_bits *current)
{
   // index is made to point at the position kept with the list, so a step made through it lasts
   // until the next press.
   unsigned *index = NULL;
   struct string_list *list = video_shader_dir_list(&index);
   // The keys are read before the list is tested, so a press with an empty list is used up and
   // does not act later when there is one.
   bool next = check_pressed(current, BIND_SHADER_NEXT);
   bool prev = !next && check_pressed(current, BIND_SHADER_PREV);
   if (!list || !list->size || (!next && !prev))
      return;
   // Stepping wraps at both ends: with 3 entries, next goes from 2 to 0 and previous from 0 to 2.
   if (next)
   {
      // The first use of the run applies the current entry itself.
      if (check_state.shader_dir_applied)
         *index = (*index + 1) % list->size;
   }
   else
      *index = *index == 0 ? list->size - 1 : *index - 1;
   check_state.shader_dir_applied = true;

   runloop_apply_shader(list->elems[*index].data);
}

static void check_cheat_hotkeys(const struct input_bits *current)
{
   struct cheat_state *cheats = cheat_manager_get_state();
   // This also guards the remainders below, which would divide by zero with a count of 0.
   if (!cheats->cheats || !cheats->count)
      return;
   if (check_pressed(current, BIND_CHEAT_INDEX_PLUS))
      cheats->selected = (cheats->selected + 1) % cheats->count;
   else if (check_pressed(current, BIND_CHEAT_INDEX_MINUS))
      cheats->selected = cheats->selected == 0 ? cheats->count - 1 : cheats->selected - 1;
   else if (check_pressed(current, BIND_CHEAT_TOGGLE))
   {
      // The remainder keeps the index inside the list even if selected is beyond its end: 5 with 4
      // cheats uses entry 1.
      struct cheat_record *cheat = &cheats->cheats[cheats->selected % cheats->count];
      cheat->enable = !cheat->enable;
      cheat_manager_apply_cheats();
   }
   else
      return;
   cheat_manager_toggle_msg(cheats, cheats->selected);
}

static void check_shader_watch(const struct settings *s)
{
   if (!s->bools.video_shader_watch_files)
      return;
   const struct frontend_driver *frontend = frontend_get_ptr();
   struct check_timer *timer = &check_state.shader_watch_timer;
   int64_t now = runloop_now();
   if (frontend && frontend->check_path_changes && frontend->check_path_changes(NULL))
   {
      // The timer starts at the first change and later ones do not restart it: changes at 0 and
      // 0.3 seconds lead to one apply, on the first pass at or after 0.5 seconds.
      check_state.shader_watch_changed = true;
      if (!timer->running)
         check_timer_start(timer, now, CHECK_SHADER_WATCH_USEC);
   }
   // Editors save a file in several writes: apply once they are done.
   if (check_state.shader_watch_changed && check_timer_expired(timer, now))
   {
      check_state.shader_watch_changed = false;
      command_event(EVENT_CMD_SHADER_PRESET_APPLY, NULL);
   }
}

// The hotkeys of a pass that is not a menu pass, from the desktop menu on.
static enum runloop_check_result check_hotkeys(struct settings *s, struct input_bits *current, bool inited,
                                               bool input_nonblock, bool is_paused, bool is_focused,
                                               bool fullscreen_toggle_pending, float fastforward_ratio)
{
   // The order of this function matters: an early return keeps the keys after it from being read,
   // and their remembered state stays as it was until a pass reaches them again.
   if (check_pressed(current, BIND_GAME_FOCUS_TOGGLE))
   {
      int mode = 0; // invert
      command_event(EVENT_CMD_GAME_FOCUS_TOGGLE, &mode);
   }
   if (check_pressed(current, BIND_DESKTOP_MENU_TOGGLE))
      command_event(EVENT_CMD_UI_COMPANION_TOGGLE, NULL);

   check_menu_toggle(s, current, inited);
   // The toggle just handled may have opened the menu, so it is asked again; the pass then ends as
   // a menu frame and the core does not run. The unlimited frame is chosen just when throttling is
   // off and the fast-forward ratio is 0.
   if (menu_driver_is_alive())
      return s->bools.menu_throttle_framerate || fastforward_ratio != 0.0f ? RUNLOOP_STATE_MENU_FRAME_LIMITED
                                                                           : RUNLOOP_STATE_MENU_FRAME;

   // With pause_nonactive off, a window in the background counts as focused, so neither the pause
   // nor the sleep below applies to it.
   bool focused = s->bools.pause_nonactive ? is_focused : true;

   // A screenshot for every pass the key stays down, from its second pass.
   bool screenshot = input_bits_get(current, BIND_SCREENSHOT);
   if (screenshot && check_state.old[BIND_SCREENSHOT])
      command_event(EVENT_CMD_SCREENSHOT, NULL);
   check_state.old[BIND_SCREENSHOT] = screenshot;

   if (check_pressed(current, BIND_AUDIO_MUTE))
      command_event(EVENT_CMD_AUDIO_MUTE_TOGGLE, NULL);
   if (check_pressed(current, BIND_OSK_TOGGLE))
      input_keyboard_ctl(input_keyboard_ctl(KEYBOARD_CTL_IS_LINEFEED_ENABLED, NULL)
                            ? KEYBOARD_CTL_UNSET_LINEFEED_ENABLED
                            : KEYBOARD_CTL_SET_LINEFEED_ENABLED,
                         NULL);
   if (check_pressed(current, BIND_FPS_TOGGLE))
      command_event(EVENT_CMD_FPS_TOGGLE, NULL);

   if (check_pressed(current, BIND_RECORDING_TOGGLE))
      command_event(command_recording_is_enabled() ? EVENT_CMD_RECORD_DEINIT : EVENT_CMD_RECORD_INIT, NULL);
   if (check_pressed(current, BIND_STREAMING_TOGGLE))
   {
      bool *streaming = command_streaming_flag();
      // Streaming and recording share the same commands, so the flag is raised before RECORD_INIT
      // to mark the start as a stream.
      if (*streaming)
         command_event(EVENT_CMD_RECORD_DEINIT, NULL);
      else
      {
         *streaming = true;
         command_event(EVENT_CMD_RECORD_INIT, NULL);
      }
   }

   // Volume needs no edge: the command is sent on each pass while the key is held, and up wins if
   // both are down.
   if (input_bits_get(current, BIND_VOLUME_UP))
      command_event(EVENT_CMD_VOLUME_UP, NULL);
   else if (input_bits_get(current, BIND_VOLUME_DOWN))
      command_event(EVENT_CMD_VOLUME_DOWN, NULL);

   if (check_pressed(current, BIND_NETPLAY_GAME_WATCH))
      netplay_driver_ctl(NETPLAY_CTL_FLIP_PLAY_SPECTATE, NULL);

   // Pause, frame advance and focus.
   bool advance_held = input_bits_get(current, BIND_FRAME_ADVANCE);
   // While running, a press of frame advance counts as a pause press. Once paused, the next press
   // lets one pass through to the end, and holding the key gives no more, because the edge lasts a
   // single pass.
   bool advance_edge = advance_held && !check_state.old[BIND_FRAME_ADVANCE];
   bool pause_pressed = input_bits_get(current, BIND_PAUSE_TOGGLE) || (!is_paused && advance_edge);
   if (focused)
   {
      // A pause press comes before regained focus, so that one pass does not send both a toggle
      // and an UNPAUSE.
      if (pause_pressed && !check_state.pause_pressed_old)
         command_event(EVENT_CMD_PAUSE_TOGGLE, NULL);
      else if (!check_state.focused_old)
         command_event(EVENT_CMD_UNPAUSE, NULL);
   }
   if (!focused && check_state.focused_old)
      command_event(EVENT_CMD_PAUSE, NULL);
   check_state.pause_pressed_old = pause_pressed;
   check_state.old[BIND_FRAME_ADVANCE] = advance_held;
   check_state.focused_old = focused;

   // is_paused is the caller's value from before the commands above, so the pass that pauses can
   // still run its frame, and the sleeping begins with a later one.
   if (is_paused)
   {
      if (fullscreen_toggle_pending)
      {
         // runloop_check_state leaves the fullscreen key to this place when paused without a menu.
         // No core frame need follow, so the last one is drawn again to fill the new window.
         command_event(EVENT_CMD_FULLSCREEN_TOGGLE, NULL);
         if (!runloop_get_idle())
            video_driver_redraw_cached_frame();
      }
      // A held rewind key lets each paused pass through, frame advance just the one with its edge.
      if (!advance_edge && !input_bits_get(current, BIND_REWIND))
         return RUNLOOP_STATE_POLL_AND_SLEEP;
   }
   if (!focused)
      return RUNLOOP_STATE_POLL_AND_SLEEP;

   check_fast_forward(current, input_nonblock);
   check_state_slot(s, current);
   if (check_pressed(current, BIND_SAVE_STATE))
      command_event(EVENT_CMD_SAVE_STATE, NULL);
   if (check_pressed(current, BIND_LOAD_STATE))
      command_event(EVENT_CMD_LOAD_STATE, NULL);

   if (!check_hardcore(s))
   {
      char text[128] = "";
      unsigned duration = 0;
      // Asked whether or not the key is held, so rewind_check also learns of the release. It fills
      // text and duration when there is a message to show.
      if (rewind_check(input_bits_get(current, BIND_REWIND), s->uints.rewind_granularity, is_paused, text, sizeof(text),
                       &duration))
         runloop_msg_queue_push(text, 0, duration, true);
      check_slow_motion(s, current);
   }

   if (check_pressed(current, BIND_MOVIE_RECORD_TOGGLE))
      movie_record_toggle_hotkey();

   check_shader_hotkeys(current);

   // One disk command a pass: after a press of eject, next and previous are not read, and if still
   // held they are seen as pressed on the following pass.
   if (check_pressed(current, BIND_DISK_EJECT_TOGGLE))
      command_event(EVENT_CMD_DISK_EJECT_TOGGLE, NULL);
   else if (check_pressed(current, BIND_DISK_NEXT))
      command_event(EVENT_CMD_DISK_NEXT, NULL);
   else if (check_pressed(current, BIND_DISK_PREV))
      command_event(EVENT_CMD_DISK_PREV, NULL);

   if (check_pressed(current, BIND_RESET))
      command_event(EVENT_CMD_RESET, NULL);

   check_cheat_hotkeys(current);
   check_shader_watch(s);
   return RUNLOOP_STATE_RUN_FRAME;
}

enum runloop_check_result runloop_check_state(struct settings *s, bool input_nonblock, bool is_paused,
                                              float fastforward_ratio)
{
   bool inited = runloop_get_inited();
   // Taken once at the start, so a command sent during the pass does not change it; check_hotkeys
   // asks again where it needs the newer state.
   bool menu_alive = menu_driver_is_alive();
   bool blocked = input_driver_capturing_dialog;

   struct input_bits current;
   memset(&current, 0, sizeof(current));
   // A live menu has its own way of reading keys, unless unified controls are on. A capturing
   // dialog brings it back even then.
   if (menu_alive && (!s->bools.menu_unified_controls || blocked))
      input_menu_keys_pressed(s, &current);
   else
      input_keys_pressed(s, &current);

   // Turning the combo into the toggle bind gives the later steps one kind of toggle. It comes
   // before the flush, so a combo still held after opening the menu is dropped and does not close
   // it again.
   if (check_menu_combo(&current, s->uints.input_menu_toggle_gamepad_combo))
      input_bits_set(&current, BIND_MENU_TOGGLE);

   // After the menu opens or closes, keys still down reach nothing until
   // every one is released.
   if (input_driver_flushing_input)
   {
      // Lowered first and raised again if something is still held, so the flush ends on the first
      // pass without held binds.
      input_driver_flushing_input = false;
      if (check_any_bind_held(&current))
      {
         memset(&current, 0, sizeof(current));
         if (is_paused)
            input_bits_set(&current, BIND_PAUSE_TOGGLE);
         input_driver_flushing_input = true;
      }
      else
         menu_dump_keys_released();
   }

   if (video_driver_is_hw_context() || !video_driver_is_threaded())
   {
      const struct ui_companion_driver *ui = ui_companion_get_ptr();
      if (ui && ui->application && ui->application->process_events)
         ui->application->process_events();
   }
   // The keys may type into the menu's line or bind a key.
   menu_driver_lock();
   input_keyboard_deliver_posted();
   menu_driver_unlock();

   uint64_t frame_count = 0;
   // Alive and focused are the starting values, so a status call that leaves them alone causes
   // neither a quit nor a pause.
   bool is_alive = true;
   bool is_focused = true;
   video_driver_get_status(&frame_count, &is_alive, &is_focused);

   // The dialog has had its keys by now. Clearing them keeps the same press from also triggering a
   // hotkey, the exit key included.
   if (blocked)
      memset(&current, 0, sizeof(current));

   if (check_pressed(&current, BIND_OVERLAY_NEXT))
      command_event(EVENT_CMD_OVERLAY_NEXT, NULL);
   bool fullscreen_toggle_pending = check_pressed(&current, BIND_TOGGLE_FULLSCREEN);
   if (fullscreen_toggle_pending && (!is_paused || menu_alive))
      command_event(EVENT_CMD_FULLSCREEN_TOGGLE, NULL);
   if (check_pressed(&current, BIND_GRAB_MOUSE_TOGGLE))
      command_event(EVENT_CMD_GRAB_MOUSE_TOGGLE, NULL);
   if (input_keyboard_ctl(KEYBOARD_CTL_IS_LINEFEED_ENABLED, NULL))
      command_event(EVENT_CMD_OVERLAY_INIT, NULL);

   bool quit_key = check_pressed(&current, BIND_EXIT_EMULATOR);
   // Tested before the menu gets the pass, so that the reasons to quit also count while the menu
   // is open.
   if (check_quit(s, quit_key, frame_count, is_alive))
      return RUNLOOP_STATE_QUIT;

   menu_animation_step();

   if (menu_alive)
   {
      // RUN_FRAME from the menu means that the ordinary hotkeys are still to be read; another
      // result ends the pass. Without a menu, an idle run sleeps instead and reads none of them.
      enum runloop_check_result result = menu_driver_frame_pass(s, &current, inited, blocked, is_focused);
      if (result != RUNLOOP_STATE_RUN_FRAME)
         return result;
   }
   else if (runloop_get_idle())
      return RUNLOOP_STATE_POLL_AND_SLEEP;

   return check_hotkeys(s, &current, inited, input_nonblock, is_paused, is_focused, fullscreen_toggle_pending,
                        fastforward_ratio);
}
