/*
 * Runs one pass of the main loop for the menu. It polls input, turns the held and newly pressed
 * bits into one action, times that action, serves a pending request or lets the menu driver
 * iterate, and then draws. Requests and drawing each take the menu driver lock separately. The
 * input bits and the action are kept for the next pass, which finds press edges and hold times by
 * comparing with them.
 */
#include "menu/menu_pass.h"

#include "audio/audio_front.h"
#include "command.h"
#include "config/configuration.h"
#include "core/core.h"
#include "gfx/video_front.h"
#include "input/input_driver.h"
#include "input/input_front.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_dump.h"
#include "menu/menu_entries.h"
#include "menu/menu_input.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "runloop_iterate.h"

enum
{
   MENU_PASS_REPRESS_USEC = 200000,
   MENU_PASS_MAIN_MENU_TYPE = 102,
   MENU_PASS_OK_LIST_ACTION = 100
};

// What the previous pass saw, for the press edges and the press timing.
static struct
{
   struct input_bits input_old;
   int action_old;
} menu_pass_state;

void menu_driver_frame_pass_reset(void)
{
   // With the old bits cleared, a button that is still held counts as newly pressed in the next
   // pass.
   menu_pass_state = {};
}

// How long the menu action has been held, and how long nothing was, so
// that value steps can speed up and a quick re-press keeps the pace.
static void menu_pass_press_timing(int action)
{
   auto *t = &runloop_global_ptr()->menu_press_timing;
   int64_t now = runloop_now();
   if (action == menu_pass_state.action_old)
   {
      if (action == MENU_ACT_NONE)
         t->noop_press_time = now - t->noop_start_time;
      else
         t->action_press_time = now - t->prev_start_time;
      return;
   }
   if (action == MENU_ACT_NONE)
   {
      t->noop_start_time = now;
      t->noop_press_time = 0;
      t->prev_start_time = t->prev_action == menu_pass_state.action_old ? t->action_start_time : now;
      return;
   }
   // The last pass without an action left the length of the gap in noop_press_time. An action
   // pressed at 0, released at 1000000 and pressed again 100000 later counts as held for 1100000
   // microseconds; after a gap of 200000 or more it starts again from 0, as a different action
   // does.
   if (t->prev_action == action && t->noop_press_time < MENU_PASS_REPRESS_USEC)
   {
      t->prev_start_time = t->action_start_time;
      t->action_press_time = now - t->prev_start_time;
   }
   else
   {
      // A fresh press counts from now (not from an older press's start).
      t->action_start_time = now;
      t->prev_start_time = now;
      t->prev_action = action;
      t->action_press_time = 0;
   }
}

static void menu_pass_requests(int action)
{
   struct menu_state *menu = menu_state_get_ptr();
   // Requests are served in this order, and the driver does not iterate in a pass that serves one.
   // Only the quick menu also takes a pending quit along in the same pass.
   if (menu->pending_quick_menu)
   {
      menu->pending_quick_menu = false;
      menu_stack_pop_to(NULL, MENU_PASS_MAIN_MENU_TYPE);
      menu->msg_force = true;
      menu_ok_push_list("", "", "", 0, 0, 0, MENU_PASS_OK_LIST_ACTION);
      if (menu->pending_quit)
      {
         menu->pending_quit = false;
         runloop_menu_leave();
      }
      else
         menu->selection = 0;
      return;
   }
   if (menu->pending_quit)
   {
      menu->pending_quit = false;
      runloop_menu_leave();
      return;
   }
   if (menu->pending_shutdown)
   {
      menu->pending_shutdown = false;
      // The menu is left directly only when the quit command returns false.
      if (!command_event(EVENT_CMD_QUIT, NULL))
         runloop_menu_leave();
      return;
   }
   const struct menu_driver *driver = menu->driver;
   // Without a driver or its iterate function the menu cannot go on, so it is left just as when
   // iterate returns -1.
   if (!driver || !driver->iterate ||
       driver->iterate(menu->handle, menu->userdata, (enum menu_action_code)action) == -1)
      runloop_menu_leave();
}

static void menu_pass_render(bool is_idle, bool background)
{
   struct menu_state *menu = menu_state_get_ptr();
   const struct menu_driver *driver = menu->driver;
   struct menu_handle *handle = menu->handle;
   // Drawn pictures and animations are menu state; the frame below is
   // handed over without the lock, so that the video thread can draw it.
   menu_driver_lock();
   if (handle)
   {
      // The order matters: a message box asks for a redraw, and the redraw flag then marks the
      // framebuffer dirty before anything is drawn.
      if (handle->state & MENU_STATE_MESSAGEBOX)
         handle->state |= MENU_STATE_REDRAW;
      if (handle->state & MENU_STATE_REDRAW)
         menu_display_set_framebuffer_dirty_flag();
      if ((handle->state & MENU_STATE_MESSAGEBOX) && handle->menu_state_msg[0] && driver && driver->render_messagebox)
         driver->render_messagebox(menu->userdata, handle->menu_state_msg);
      if ((handle->state & MENU_STATE_RENDER) && driver && driver->render)
         driver->render(menu->userdata, is_idle);
   }
   menu_driver_unlock();
   if (menu_driver_is_alive() && !is_idle)
   {
      video_driver_set_texture_enable(true, false);
      if (background)
      {
         // The block keeps presses meant for the menu from reaching the core. Only a block set
         // here is lifted again; one that was already on stays on.
         bool set_block = !input_driver_block_core_input;
         if (set_block)
            input_driver_block_core_input = true;
         core_run();
         runloop_runtime_tick();
         if (set_block)
            input_driver_block_core_input = false;
      }
      else
         video_driver_redraw_cached_frame();
   }
   if (driver && driver->set_texture)
      driver->set_texture();
   // The flags last for one drawn pass; a pass that skips drawing leaves them for the next one
   // that draws.
   if (handle)
      handle->state = 0;
}

enum runloop_check_result menu_driver_frame_pass(const struct settings *s, struct input_bits *current, bool inited,
                                                 bool blocked, bool is_focused)
{
   const struct core_callbacks *callbacks = core_callbacks_ptr();
   if (callbacks->poll_cb)
      callbacks->poll_cb();

   // A bit stays only if it was not set in the previous pass: old 0011 and current 0110 give 0100.
   struct input_bits trigger = *current;
   for (unsigned i = 0; i < 8; i++)
      trigger.pressed[i] &= ~menu_pass_state.input_old.pressed[i];
   int action = menu_event_from_input(current, &trigger);

   bool focus_ok = !(s->bools.pause_nonactive && !is_focused);
   menu_pass_press_timing(action);
   menu_driver_lock();
   menu_pass_requests(action);
   menu_driver_unlock();
   menu_dump_level();

   bool is_idle = runloop_get_idle();
   // Without "menu_pause_kelora" the core goes on running behind the menu.
   bool background = !s->bools.menu_pause_kelora && inited && runloop_get_current_core_type() != CORE_TYPE_DUMMY;
   // Drawing is skipped only when the loop is idle and missing focus counts, which takes the
   // pause_nonactive setting.
   if (focus_ok || !is_idle)
      menu_pass_render(is_idle, background);
   // Silence keeps the mixer's menu sounds going while the core stands.
   if (s->bools.audio_enable_menu && !background)
      audio_driver_sample_silence();

   // Saved before the returns below, so that passes ending in sleep or quit update the history
   // too; otherwise a held button would look newly pressed.
   menu_pass_state.input_old = *current;
   menu_pass_state.action_old = action;

   // Missing focus is tested first, so a quit action in such a pass gives sleep. A blocked quit
   // falls through to the idle test.
   if (!focus_ok)
      return RUNLOOP_STATE_SLEEP;
   if (action == MENU_ACT_QUIT && !blocked)
      return RUNLOOP_STATE_QUIT;
   if (is_idle)
      return RUNLOOP_STATE_SLEEP;
   return RUNLOOP_STATE_RUN_FRAME;
}
