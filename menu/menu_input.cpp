/*
 * Turns pad, keyboard, mouse and touch input into menu actions, pass by pass. The pressed binds go
 * through the hold repeat and then either drive the on-screen keyboard or yield the pass's single
 * action; the same call polls the pointer that the touch step works on. The mouse and touch steps
 * turn clicks, wheel turns, taps, long presses and drags into menu driver requests or into actions
 * on the current entry. Static state carries edges, timers and drag positions from one pass to the
 * next, so each step belongs once in a pass, with the event call ahead of the touch step.
 */
#include "menu/menu_input.h"

#include <stdlib.h>
#include <string.h>

#include "command.h"
#include "config/configuration.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "input/input_autoconfigure.h"
#include "input/input_binds.h"
#include "input/input_driver.h"
#include "input/input_front.h"
#include "input/input_keyboard.h"
#include "input/input_overlay.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_animation.h"
#include "menu/menu_dialog.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_dump.h"
#include "menu/menu_entries.h"

// KeloPad bind ids.
enum
{
   MENU_BIND_B = 0,
   MENU_BIND_Y = 1,
   MENU_BIND_SELECT = 2,
   MENU_BIND_START = 3,
   MENU_BIND_UP = 4,
   MENU_BIND_DOWN = 5,
   MENU_BIND_LEFT = 6,
   MENU_BIND_RIGHT = 7,
   MENU_BIND_A = 8,
   MENU_BIND_X = 9,
   MENU_BIND_L = 10,
   MENU_BIND_R = 11,
   MENU_BIND_EXIT_EMULATOR = 43,
   MENU_BIND_MENU_TOGGLE = 71
};

// The binds that repeat while held: the directions, L and R.
#define MENU_REPEAT_MASK      0xcf0u
// Both waits are checked once a pass, so a repeat comes at the first pass on or after the limit.
#define MENU_REPEAT_FIRST_MS  200.0f
#define MENU_REPEAT_NEXT_MS   100.0f
#define MENU_SCROLL_ACCEL_MAX 64u
// The key that toggles the mouse grab while the menu is shown ("f11").
#define MENU_KEY_GRAB_MOUSE 292
// The pointer's "back" input.
#define MENU_POINTER_ID_BACK 0x10002u

// Mouse actions of a pass.
enum
{
   MENU_MOUSE_LEFT_CLICK = 0x2,
   MENU_MOUSE_RIGHT_CLICK = 0x10,
   MENU_MOUSE_WHEEL_UP = 0x20,
   MENU_MOUSE_WHEEL_DOWN = 0x40
};

// The cursor hides after this long without moving.
#define MENU_CURSOR_HIDE_USEC 4000000
// A press held this many frames or more is a long press.
#define MENU_TOUCH_LONG_PRESS_FRAMES 33

static struct
{
   // Set while a wait is being timed; clearing it makes the next held pass start a new wait from
   // 0.
   bool armed;
   bool first; // the next repeat is the first of this hold
   float elapsed_ms;
   float threshold_ms;
   float pass_ms; // what the last pass added to elapsed_ms
   // For the dump: what this pass's check saw of the two above.
   float checked_ms;
   float checked_pass_ms;
   // Whether ok was held in the last pass, for finding the moment it goes down.
   bool ok_old;
} menu_repeat = {false, true, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false};

static struct menu_pointer_state menu_pointer;

static struct
{
   // Last pass's buttons: a click is a button that is down now and was up then.
   bool left_old;
   bool right_old;
   int16_t x_old;
   int16_t y_old;
   int64_t end; // cursor timer, microseconds
   int64_t remaining;
   bool active;
   bool expired;
} menu_mouse;

static struct
{
   bool dragging;
   bool back_old;
   int16_t start_x;
   int16_t start_y;
   int16_t x_old;
   int16_t y_old;
   // The last two smoothed speeds, the newer one first.
   float accel_old[2];
} menu_touch;

struct menu_pointer_state *menu_pointer_state_get_ptr(void)
{
   return &menu_pointer;
}

static bool menu_input_any_pressed(const struct input_bits *bits)
{
   for (uint32_t word : bits->pressed)
      if (word)
         return true;
   return false;
}

static void menu_input_set_scroll_accel(unsigned accel)
{
   menu_driver_control(MENU_REQ_SET_SCROLL_ACCEL, &accel);
}

static unsigned menu_input_scroll_accel(void)
{
   unsigned accel = 0;
   menu_driver_control(MENU_REQ_GET_SCROLL_ACCEL, &accel);
   return accel;
}

// Adds repeats of held binds to trigger. With passes of 16 ms the first pass of a hold sets a wait
// of 200 ms, and the 14th sees 208 ms and repeats. The 15th starts a wait of 100 ms, and the 22nd
// sees 112 ms and repeats again. Any held bind keeps the hold going, so changing direction without
// letting go does not restart the first wait.
static void menu_input_repeat(const struct input_bits *pressed, struct input_bits *trigger)
{
   if (!menu_input_any_pressed(pressed))
   {
      // first is false only after a held pass, so the end of a hold is reported once and not on
      // every idle pass.
      if (!menu_repeat.first)
         menu_dump_hold_ended();
      menu_repeat.armed = false;
      menu_repeat.first = true;
      menu_repeat.checked_ms = 0.0f;
      menu_repeat.checked_pass_ms = 0.0f;
      menu_input_set_scroll_accel(0);
   }
   else
   {
      if (!menu_repeat.armed)
      {
         menu_repeat.armed = true;
         menu_repeat.elapsed_ms = 0.0f;
         menu_repeat.pass_ms = 0.0f;
         menu_repeat.threshold_ms = menu_repeat.first ? MENU_REPEAT_FIRST_MS : MENU_REPEAT_NEXT_MS;
      }
      // Saved before the values change below, because the dump is written after this function has
      // returned.
      menu_repeat.checked_ms = menu_repeat.elapsed_ms;
      menu_repeat.checked_pass_ms = menu_repeat.pass_ms;
      if (menu_repeat.elapsed_ms >= menu_repeat.threshold_ms)
      {
         menu_repeat.armed = false;
         // The mask covers bits 4 to 7, 10 and 11; other held binds, ok and cancel among them, are
         // not added to trigger.
         trigger->pressed[0] |= pressed->pressed[0] & MENU_REPEAT_MASK;
         unsigned accel = menu_input_scroll_accel();
         // Grows by one with each repeat up to 64, and goes back to 0 once nothing is held.
         menu_input_set_scroll_accel(accel + 1 < MENU_SCROLL_ACCEL_MAX ? accel + 1 : MENU_SCROLL_ACCEL_MAX);
      }
      menu_repeat.first = false;
   }
   // Added after the check, so a pass's time counts from the next pass on. Adding it while nothing
   // is held does no harm, as a new wait starts from 0.
   menu_repeat.pass_ms = menu_animation_delta_ms;
   menu_repeat.elapsed_ms += menu_repeat.pass_ms;
}

// The directions and L/R move over the keyboard's grid (stopping at its
// edges) and through its pages (wrapping); ok types, cancel deletes,
// start returns.
static void menu_input_osk(const struct input_bits *trigger, unsigned ok_bit, unsigned cancel_bit)
{
   struct menu_osk_state *osk = menu_osk_get_ptr();
   const char *const *keys = menu_osk_page_keys(osk->page);
   // The keyboard has 4 rows of 11 keys, numbered 0 to 43. The grid is copied before L or R turns
   // the page, so a new page's keys arrive with the next pass.
   memcpy(osk->grid, keys, sizeof(osk->grid));
   // The last row starts at 33, so 32 can still move down, to 43, while 33 stays. Right and left
   // step by number and run on across row ends: right of 10 is 11.
   if (input_bits_get(trigger, MENU_BIND_DOWN) && osk->ptr < 33)
      osk->ptr += 11;
   if (input_bits_get(trigger, MENU_BIND_UP) && osk->ptr >= 11)
      osk->ptr -= 11;
   if (input_bits_get(trigger, MENU_BIND_RIGHT) && osk->ptr < 43)
      osk->ptr += 1;
   if (input_bits_get(trigger, MENU_BIND_LEFT) && osk->ptr >= 1)
      osk->ptr -= 1;
   if (input_bits_get(trigger, MENU_BIND_L))
      osk->page = osk->page > 1 && osk->page <= MENU_OSK_PAGES ? osk->page - 1 : MENU_OSK_PAGES;
   if (input_bits_get(trigger, MENU_BIND_R))
      osk->page = osk->page >= 1 && osk->page < MENU_OSK_PAGES ? osk->page + 1 : 1;
   // The key is -1 when the mouse was last moved to a spot with no key; ok then types nothing.
   if (input_bits_get(trigger, ok_bit) && osk->ptr >= 0)
      menu_osk_key_press(osk->ptr);
   if (input_bits_get(trigger, cancel_bit))
      input_keyboard_event(true, 127, 127, 0, INPUT_DEVICE_KEYBOARD);
   if (input_bits_get(trigger, MENU_BIND_START))
      input_keyboard_event(true, 10, 10, 0, INPUT_DEVICE_KEYBOARD);
}

struct menu_bind_action
{
   unsigned bind;
   enum menu_action_code action;
};

// One action per pass, by priority: directions and L/R in table order, then ok, cancel and the
// other buttons. Up and ok together give up.
static enum menu_action_code menu_input_first_action(const struct input_bits *trigger, bool ok_edge,
                                                     unsigned cancel_bit)
{
   // Ok and cancel come between the two tables.
   static const struct menu_bind_action directions[] = {
      {MENU_BIND_UP, MENU_ACT_UP},       {MENU_BIND_DOWN, MENU_ACT_DOWN},     {MENU_BIND_LEFT, MENU_ACT_LEFT},
      {MENU_BIND_RIGHT, MENU_ACT_RIGHT}, {MENU_BIND_L, MENU_ACT_PREV_LETTER}, {MENU_BIND_R, MENU_ACT_NEXT_LETTER},
   };
   static const struct menu_bind_action buttons[] = {
      {MENU_BIND_X, MENU_ACT_SEARCH},           {MENU_BIND_Y, MENU_ACT_SCAN},
      {MENU_BIND_START, MENU_ACT_START},        {MENU_BIND_SELECT, MENU_ACT_INFO},
      {MENU_BIND_MENU_TOGGLE, MENU_ACT_TOGGLE},
   };
   for (const auto &row : directions)
      if (input_bits_get(trigger, row.bind))
         return row.action;
   if (ok_edge)
      return MENU_ACT_OK;
   if (input_bits_get(trigger, cancel_bit))
      return MENU_ACT_CANCEL;
   for (const auto &row : buttons)
      if (input_bits_get(trigger, row.bind))
         return row.action;
   return MENU_ACT_NONE;
}

int16_t menu_input_driver_state(unsigned device, unsigned index, unsigned id)
{
   void *data = NULL;
   const struct input_driver *driver = video_driver_input_get(&data);
   // Without a usable driver every input reads as 0, that is, released or centred.
   if (!driver || !data || !driver->input_state)
      return 0;
   const struct settings *settings = config_get_ptr();
   // The driver takes the bind tables of all users, although only user 0 is asked about here.
   const struct input_bind *binds[INPUT_MAX_USERS];
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
      binds[user] = input_config_binds[user];
   struct joypad_info joypad = {};
   unsigned pad = settings ? settings->uints.input_joypad_map[0] : 0;
   joypad.joy_idx = (uint16_t)pad;
   joypad.auto_binds = pad < INPUT_MAX_USERS ? input_autoconf_binds[pad] : NULL;
   joypad.axis_threshold = input_driver_axis_threshold();
   return driver->input_state(data, &joypad, binds, 0, device, index, id);
}

static void menu_pointer_poll(void)
{
   const struct menu_driver *driver = menu_state_get_ptr()->driver;
   // Only a driver that draws its own picture wants the core's pointer.
   unsigned device = driver && driver->set_texture ? INPUT_DEVICE_POINTER : INPUT_DEVICE_POINTER_SCREEN;
   unsigned width = 0;
   unsigned height = 0;
   menu_display_get_fb_size(&width, &height);
   int32_t raw_x = menu_input_driver_state(device, 0, 0);
   int32_t raw_y = menu_input_driver_state(device, 0, 1);
   // Maps -0x7fff..0x7fff onto the frame buffer: at a width of 1920, -0x7fff gives 0, 0 gives 959
   // and 0x7fff gives 1919. The signed 64-bit product also keeps a raw -0x8000 at 0 where unsigned
   // arithmetic would wrap.
   menu_pointer.x = (int16_t)((int64_t)width * (raw_x + 0x7fff) / 0xffff);
   menu_pointer.y = (int16_t)((int64_t)height * (raw_y + 0x7fff) / 0xffff);
   menu_pointer.pressed[0] = menu_input_driver_state(device, 0, 2) != 0;
   menu_pointer.pressed[1] = menu_input_driver_state(device, 1, 2) != 0;
   menu_pointer.back = menu_input_driver_state(device, 0, MENU_POINTER_ID_BACK) != 0;
}

static enum menu_action_code menu_input_event(struct input_bits *pressed, struct input_bits *trigger)
{
   const struct settings *settings = config_get_ptr();
   unsigned ok_bit = MENU_BIND_A;
   unsigned cancel_bit = MENU_BIND_B;
   if (settings && settings->bools.menu_swap_ok_cancel_buttons && !input_autoconfigure_swap_override)
   {
      ok_bit = MENU_BIND_B;
      cancel_bit = MENU_BIND_A;
   }

   bool ok_now = input_bits_get(pressed, ok_bit);
   bool ok_edge = ok_now && !menu_repeat.ok_old;
   // Updated even while the keyboard is open, so an ok still held when it closes does not act on
   // the entry behind it.
   menu_repeat.ok_old = ok_now;

   menu_input_repeat(pressed, trigger);

   enum menu_action_code action = MENU_ACT_NONE;
   if (menu_line_input_is_open())
   {
      menu_input_osk(trigger, ok_bit, cancel_bit);
      // Input taken by the keyboard must not act on the menu as well. This also clears the exit
      // bind, so the check for it below finds nothing while the keyboard is open.
      memset(trigger, 0, sizeof(*trigger));
   }
   else
      action = menu_input_first_action(trigger, ok_edge, cancel_bit);

   if (menu_keyboard_key_state[MENU_KEY_GRAB_MOUSE])
   {
      command_event(EVENT_CMD_GRAB_MOUSE_TOGGLE, NULL);
      // Cleared by hand so that one key press toggles the grab once.
      menu_keyboard_key_state[MENU_KEY_GRAB_MOUSE] = 0;
   }

   // Quit overrides the action already found. It returns before the pointer is polled, which
   // leaves the pointer as the last pass had it.
   if (input_bits_get(trigger, MENU_BIND_EXIT_EMULATOR))
      return MENU_ACT_QUIT;

   // The overlay takes the mouse's place over the entries.
   if (settings && !settings->bools.menu_mouse_enable && input_overlay_is_alive())
      menu_pointer.ptr = 0;

   if (settings && settings->bools.menu_pointer_enable)
      menu_pointer_poll();
   else
   {
      // A finger still down when the pointer is switched off now reads as released, so the touch
      // step can finish the press. ptr is kept because mouse clicks use it too.
      menu_pointer.x = 0;
      menu_pointer.y = 0;
      menu_pointer.dx = 0;
      menu_pointer.dy = 0;
      menu_pointer.accel = 0.0f;
      menu_pointer.back = 0;
      menu_pointer.pressed[0] = 0;
      menu_pointer.pressed[1] = 0;
      menu_pointer.touch_ptr = 0;
   }
   return action;
}

enum menu_action_code menu_event_from_input(struct input_bits *pressed, struct input_bits *trigger)
{
   enum menu_action_code action = menu_input_event(pressed, trigger);
   // The repeat times go in as this pass's check saw them, not with the pass's own time added.
   if (action != MENU_ACT_NONE)
      menu_dump_action(action, menu_input_scroll_accel(), (unsigned)menu_repeat.checked_ms,
                       (unsigned)menu_repeat.checked_pass_ms);
   return action;
}

static bool menu_mouse_button(unsigned id)
{
   return menu_input_driver_state(INPUT_DEVICE_MOUSE, 0, id) != 0;
}

// The click edges and wheel turns of this pass.
static unsigned menu_mouse_buttons(bool *moved)
{
   const struct settings *settings = config_get_ptr();
   if (!settings || !settings->bools.menu_mouse_enable || (input_overlay_is_enabled() && input_overlay_is_alive()))
   {
      // Buttons held when the mouse comes back do not click.
      menu_mouse.left_old = true;
      menu_mouse.right_old = true;
      return 0;
   }
   unsigned flags = 0;
   bool left = menu_mouse_button(INPUT_MOUSE_LEFT);
   bool right = menu_mouse_button(INPUT_MOUSE_RIGHT);
   if (left && !menu_mouse.left_old)
      flags |= MENU_MOUSE_LEFT_CLICK;
   if (right && !menu_mouse.right_old)
      flags |= MENU_MOUSE_RIGHT_CLICK;
   menu_mouse.left_old = left;
   menu_mouse.right_old = right;
   // Wheel turns are not compared with the last pass: each pass that reports one counts.
   if (menu_mouse_button(INPUT_MOUSE_WHEELDOWN))
      flags |= MENU_MOUSE_WHEEL_DOWN;
   if (menu_mouse_button(INPUT_MOUSE_WHEELUP))
      flags |= MENU_MOUSE_WHEEL_UP;
   // The horizontal wheel gives no action here; it only counts as activity that shows the cursor.
   if (flags || menu_mouse_button(INPUT_MOUSE_HORIZ_WHEELUP) || menu_mouse_button(INPUT_MOUSE_HORIZ_WHEELDOWN))
      *moved = true;
   return flags;
}

static int menu_osk_key_at(int x, int y)
{
   // The result starts at -1, so a driver that answers without setting it means no key.
   struct menu_pointer_request point = {(unsigned)x, (unsigned)y, 0, MENU_ACT_NONE, -1, NULL, NULL};
   if (!menu_driver_control(MENU_REQ_OSK_PTR_AT_POS, &point))
      return -1;
   return point.result;
}

static void menu_osk_press_at(int x, int y)
{
   int key = menu_osk_key_at(x, y);
   if (key < 0)
      return;
   // Moves the keyboard's cursor to the key as well, so the directions continue from there.
   menu_osk_get_ptr()->ptr = key;
   menu_osk_key_press(key);
}

static void menu_mouse_environment(unsigned type)
{
   struct menu_environment_request request = {type, NULL};
   menu_driver_control(MENU_REQ_ENVIRONMENT, &request);
}

int menu_mouse_step(struct menu_entry_callbacks *cbs, struct menu_entry_view *entry, enum menu_action_code action)
{
   const struct settings *settings = config_get_ptr();
   if (!settings)
      return 0;
   bool moved = false;
   bool expired = false;
   unsigned flags = settings->bools.menu_mouse_enable ? menu_mouse_buttons(&moved) : 0;
   int64_t now = (int64_t)perf_monotonic_usec();
   bool osk = menu_line_input_is_open();

   if (settings->bools.menu_pointer_enable || settings->bools.menu_mouse_enable)
   {
      int16_t x = menu_input_driver_state(INPUT_DEVICE_MOUSE_SCREEN, 0, INPUT_MOUSE_X);
      int16_t y = menu_input_driver_state(INPUT_DEVICE_MOUSE_SCREEN, 0, INPUT_MOUSE_Y);
      int key = osk ? menu_osk_key_at(x, y) : 0;
      if (menu_mouse.active)
         menu_mouse.remaining = menu_mouse.end - now;
      if (x != menu_mouse.x_old || y != menu_mouse.y_old)
      {
         // With the keyboard open its cursor follows the mouse, to -1 where there is no key; with
         // it closed the cursor goes to the first key.
         menu_osk_get_ptr()->ptr = key;
         if (!menu_mouse.active)
            moved = true;
      }
      else if (menu_mouse.remaining <= 0)
         expired = true;
      menu_mouse.x_old = x;
      menu_mouse.y_old = y;
   }

   int ret = 0;
   size_t selection = menu_state_get_ptr()->selection;
   if (flags & MENU_MOUSE_LEFT_CLICK)
   {
      int16_t x = menu_input_driver_state(INPUT_DEVICE_MOUSE_SCREEN, 0, INPUT_MOUSE_X);
      int16_t y = menu_input_driver_state(INPUT_DEVICE_MOUSE_SCREEN, 0, INPUT_MOUSE_Y);
      if (osk)
         menu_osk_press_at(x, y);
      else
      {
         struct menu_pointer_request point = {
            (unsigned)x, (unsigned)y, menu_pointer.ptr, action, 0, cbs, entry,
         };
         // The release is sent before the tap, and both share one request, so the result returned
         // is what the request holds after the tap.
         menu_driver_control(MENU_REQ_POINTER_UP, &point);
         menu_driver_control(MENU_REQ_POINTER_TAP, &point);
         ret = point.result;
      }
   }
   if (flags & MENU_MOUSE_RIGHT_CLICK)
      menu_entry_run_action(entry, selection, MENU_ACT_CANCEL);
   unsigned step = 1;
   if (flags & MENU_MOUSE_WHEEL_DOWN)
      menu_driver_control(MENU_REQ_NAV_INCREMENT, &step);
   if (flags & MENU_MOUSE_WHEEL_UP)
      menu_driver_control(MENU_REQ_NAV_DECREMENT, &step);

   if (moved)
   {
      // Clicks and wheel turns restart the time as well: at 10,000,000 the end becomes 14,000,000.
      menu_mouse.end = now + MENU_CURSOR_HIDE_USEC;
      menu_mouse.remaining = MENU_CURSOR_HIDE_USEC;
      menu_mouse.active = true;
      menu_mouse.expired = false;
      menu_mouse_environment(2);
   }
   if (expired)
   {
      menu_mouse.active = false;
      menu_mouse.expired = true;
      menu_mouse.end = 0;
      menu_mouse_environment(3);
   }
   return ret;
}

// The display's pixels per inch from the graphics context; false when it
// does not know.
static bool menu_touch_dpi(float *dpi)
{
   void *data = NULL;
   const struct video_context_driver *context = video_context_driver_get(&data);
   return context && context->get_metrics && context->get_metrics(data, DISPLAY_METRIC_DPI, dpi);
}

static void menu_touch_drag(void)
{
   int16_t x = menu_pointer.x;
   int16_t y = menu_pointer.y;
   if (!menu_touch.dragging)
   {
      // The first pass of a press only records where it began; movement is measured from the
      // second pass on.
      menu_pointer.accel = 0.0f;
      menu_touch.accel_old[0] = 0.0f;
      menu_touch.accel_old[1] = 0.0f;
      menu_touch.start_x = menu_touch.x_old = x;
      menu_touch.start_y = menu_touch.y_old = y;
      menu_touch.dragging = true;
      return;
   }
   float dpi = 0.0f;
   // A press becomes a drag once it is more than a tenth of an inch from its start on either axis:
   // at 160 dpi, 16 pixels are still a tap and 17 a drag. When the dpi is not known, nothing
   // counts as a drag.
   if (!menu_touch_dpi(&dpi) ||
       (abs(x - menu_touch.start_x) <= 0.1f * dpi && abs(y - menu_touch.start_y) <= 0.1f * dpi))
      return;
   menu_pointer.moved = true;
   // Measured from the last recorded position, so the first step of a drag includes the whole
   // distance from the start.
   menu_pointer.dx = (int16_t)(x - menu_touch.x_old);
   menu_pointer.dy = (int16_t)(y - menu_touch.y_old);
   menu_touch.x_old = x;
   menu_touch.y_old = y;
   // Smooths the speed over three values: two steps of 30 pixels from rest give 10, then (30 + 10
   // + 0) / 3, about 13.3.
   float accel = (menu_pointer.dy + menu_touch.accel_old[0] + menu_touch.accel_old[1]) / 3.0f;
   menu_touch.accel_old[1] = menu_touch.accel_old[0];
   menu_touch.accel_old[0] = accel;
   menu_pointer.accel = accel;
}

// A press that ended without a drag: a key of the keyboard, a tap, or
// after a long press the entry's start.
static int menu_touch_release(struct menu_entry_callbacks *cbs, struct menu_entry_view *entry,
                              enum menu_action_code action)
{
   // A drag has already done its work while it was held, so letting go presses nothing.
   if (menu_pointer.moved)
      return 0;
   if (menu_line_input_is_open())
   {
      // The start point is used rather than the last one, so a small slip of the finger does not
      // change the key.
      menu_osk_press_at(menu_touch.start_x, menu_touch.start_y);
      return 0;
   }
   // The counter holds the passes the press lasted: 32 is still a tap, 33 a long press.
   if (menu_pointer.counter < MENU_TOUCH_LONG_PRESS_FRAMES)
   {
      struct menu_pointer_request point = {
         (unsigned)menu_touch.start_x, (unsigned)menu_touch.start_y, menu_pointer.touch_ptr, action, 0, cbs, entry,
      };
      menu_driver_control(MENU_REQ_POINTER_UP, &point);
      menu_driver_control(MENU_REQ_POINTER_TAP, &point);
      return point.result;
   }
   // A long press on an entry without a start callback does nothing.
   if (cbs && cbs->action_start)
      return menu_entry_run_action(entry, menu_state_get_ptr()->selection, MENU_ACT_START);
   return 0;
}

int menu_touch_step(struct menu_entry_callbacks *cbs, struct menu_entry_view *entry, enum menu_action_code action)
{
   if (!config_get_ptr())
      return -1;
   // Returns with the touch state untouched, so a press under way is finished only once the
   // overlay is gone.
   if (input_overlay_is_enabled() && input_overlay_is_alive())
      return 0;

   int ret = 0;
   if (menu_pointer.pressed[0])
   {
      // The counter is 0 only on the first pass of a press, so the driver hears of it going down
      // once.
      if (menu_pointer.counter++ == 0 && !menu_pointer.moved)
      {
         struct menu_pointer_request point = {
            (unsigned)menu_pointer.x, (unsigned)menu_pointer.y, menu_pointer.touch_ptr, action, 0, cbs, entry,
         };
         menu_driver_control(MENU_REQ_POINTER_DOWN, &point);
      }
      menu_touch_drag();
   }
   else if (menu_touch.dragging)
   {
      ret = menu_touch_release(cbs, entry, action);
      // Reset before anything is returned: a long press must start the
      // entry once, not on every pass after it.
      menu_touch.dragging = false;
      menu_touch.start_x = menu_touch.start_y = 0;
      menu_touch.x_old = menu_touch.y_old = 0;
      // accel is not cleared with the rest: it outlives the press, stays readable through
      // MENU_POINTER_GET_ACCEL and returns to 0 when the next press starts.
      menu_pointer.dx = menu_pointer.dy = 0;
      menu_pointer.counter = 0;
      menu_pointer.moved = false;
   }

   bool back = menu_pointer.back;
   // Acts when back goes down, not while it is held; its result replaces that of a tap in the same
   // pass.
   if (back && !menu_touch.back_old)
      ret = menu_entry_run_action(entry, menu_state_get_ptr()->selection, MENU_ACT_CANCEL);
   menu_touch.back_old = back;
   return ret;
}

// Finds the key under a point, for a keyboard centred across the width that starts just below
// mid-height. At 1100 by 1000, keys are 100 by 100, column 0 starts at x 0 and row 0 at y 550, so
// the point 150, 700 is in row 1, column 1: key 12.
int menu_osk_ptr_at_pos(void *, int x, int y, unsigned width, unsigned height)
{
   unsigned key_width = width / 11 < height / 10 ? width / 11 : height / 10;
   unsigned row_height = height / 10;
   double left = width * 0.5 - 11.0 * key_width * 0.5;
   for (int i = 0; i < 44; i++)
   {
      unsigned column = (unsigned)i % 11;
      unsigned row = (unsigned)i / 11;
      int key_x = (int)(key_width * column + left);
      int key_y = (int)((int)(height * row * 0.1) + 1.5 * row_height + 0.5 * height - row_height);
      // Strict on all four sides: a point exactly on the border between two keys hits neither.
      if (key_x < x && x < key_x + (int)key_width && key_y < y && y < key_y + (int)row_height)
         return i;
   }
   return -1;
}

// Requests that carry a value answer false for NULL data. MENU_POINTER_IS_MOVED answers with the
// flag itself, so its false is not a failure.
bool menu_pointer_state_control(enum menu_pointer_state_request request, void *data)
{
   switch (request)
   {
      case MENU_POINTER_SET_PTR:
         if (!data)
            return false;
         menu_pointer.ptr = *(const unsigned *)data;
         return true;
      case MENU_POINTER_SET_TOUCH_PTR:
         if (!data)
            return false;
         menu_pointer.touch_ptr = *(const unsigned *)data;
         return true;
      case MENU_POINTER_GET_ACCEL:
         if (!data)
            return false;
         *(float *)data = menu_pointer.accel;
         return true;
      case MENU_POINTER_SET_ACCEL:
         if (!data)
            return false;
         menu_pointer.accel = *(const float *)data;
         return true;
      case MENU_POINTER_IS_MOVED:
         return menu_pointer.moved;
      case MENU_POINTER_SET_MOVED:
         menu_pointer.moved = true;
         return true;
      case MENU_POINTER_UNSET_MOVED:
         menu_pointer.moved = false;
         return true;
      case MENU_POINTER_RESET:
         // Clears the polled position, the row numbers and the press counter together; the start
         // point and dragging flag in menu_touch are separate and stay as they are.
         memset(&menu_pointer, 0, sizeof(menu_pointer));
         return true;
   }
   return true;
}
