/*
 * Captures keyboard, mouse and pad input into one bind or a run of consecutive binds of one user.
 * menu_keybind_start checks the request, has menu_keybind_dialog_open aim the shared state at the
 * binds, records how the axes rest and what is already down, then arms the timers and the keyboard
 * callback. From there menu_keybind_dialog_step has to be called until it returns true: it polls,
 * compares and writes pad and mouse input, while menu_keybind_keyboard_done writes keys. Both
 * advance through menu_keybind_next, and begin greater than last means the run is finished.
 */
#include "menu/menu_keybind.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "gfx/video_front.h"
#include "input/input_driver.h"
#include "input/input_front.h"
#include "input/input_joypad_driver.h"
#include "input/input_keyboard.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"

enum
{
   // The entry type of the dialog's level.
   MENU_KEYBIND_ENTRY_TYPE = 723,
   // How far an axis must travel to count.
   MENU_KEYBIND_AXIS_TRAVEL = 20000,
   MENU_KEYBIND_RETURN_KEY = 13,
   // Polling and scanning both start here, so mouse buttons 0 and 1 can't be captured.
   MENU_KEYBIND_FIRST_MOUSE_BUTTON = 2,
   // Buttons above this one are still polled into the snapshot, but the scan doesn't bind them.
   MENU_KEYBIND_LAST_BINDABLE_MOUSE_BUTTON = 10
};

// Hat directions in their order of preference.
static const uint16_t menu_keybind_hat_bits[] = {HAT_UP_MASK, HAT_DOWN_MASK, HAT_LEFT_MASK, HAT_RIGHT_MASK};

// Shared by the dialog step and the keyboard callback. Its target stays set after a run ends, so
// begin and last tell whether a dialog is still going.
static struct menu_keybind_state menu_keybind;
// The pad port of the user being bound.
static unsigned menu_keybind_pad_port;
// Replacement time source in microseconds; while NULL, menu_keybind_now reads perf_monotonic_usec.
static uint64_t (*menu_keybind_clock)(void);

struct menu_keybind_state *menu_keybind_get_ptr(void)
{
   return &menu_keybind;
}

void menu_keybind_set_clock(uint64_t (*clock_usec)(void))
{
   menu_keybind_clock = clock_usec;
}

static int64_t menu_keybind_now(void)
{
   return (int64_t)(menu_keybind_clock ? menu_keybind_clock() : perf_monotonic_usec());
}

// Works in microseconds: 5 seconds started at 2000000 gives an end of 7000000 and 5000000
// remaining. With 0 seconds nothing remains, so the next update marks the timer expired.
static void menu_keybind_timer_start(struct menu_keybind_timer *timer, unsigned seconds)
{
   timer->now = menu_keybind_now();
   timer->end = timer->now + (int64_t)seconds * 1000000;
   timer->remaining = timer->end - timer->now;
   timer->active = true;
   timer->expired = false;
}

// Leaves end alone, so remaining goes negative once the end has passed; callers test for <= 0.
static void menu_keybind_timer_update(struct menu_keybind_timer *timer)
{
   timer->now = menu_keybind_now();
   timer->remaining = timer->end - timer->now;
   timer->expired = timer->remaining <= 0;
}

static void menu_keybind_timers_restart(struct menu_keybind_state *state)
{
   const struct settings *settings = config_get_ptr();
   menu_keybind_timer_start(&state->hold, settings ? settings->uints.input_bind_hold : 0);
   menu_keybind_timer_start(&state->timeout, settings ? settings->uints.input_bind_timeout : 0);
}

// On to the next bind number. The bind after the dialog's last is never
// loaded: for user 16's last bind it lies past the bind tables.
static void menu_keybind_next(struct menu_keybind_state *state)
{
   // Moves even past the last bind, since begin > last is the finished signal. A single bind with
   // begin and last both 20 ends at begin 21, its target unmoved.
   state->begin++;
   if (state->begin <= state->last)
   {
      state->target++;
      state->buffer = *state->target;
   }
   menu_keybind_timers_restart(state);
}

static const char *menu_keybind_description(unsigned number)
{
   unsigned row = number - MENU_KEYBIND_FIRST;
   // A number below the first bind makes row wrap to a huge value; both tests together keep the
   // table index in range, and other numbers give an empty text.
   return number >= MENU_KEYBIND_FIRST && row < INPUT_BIND_COUNT ? msg_text_get(input_config_bind_map[row].description)
                                                                 : "";
}

// Both halves of an axis: a stick reads in one of them.
static int16_t menu_keybind_axis_value(const struct input_joypad_driver *pad, unsigned port, unsigned axis)
{
   return (int16_t)(pad->axis(port, AXIS_POS(axis)) + pad->axis(port, AXIS_NEG(axis)));
}

// The pad drivers of the running input driver, the second one after the
// first; a reading of the second counts wherever it reads anything.
static unsigned menu_keybind_pads(const struct input_joypad_driver *pads[2])
{
   void *data = NULL;
   const struct input_driver *drv = video_driver_input_get(&data);
   unsigned count = 0;
   pads[0] = pads[1] = NULL;
   if (!drv || !data)
      return 0;
   // count moves only when a driver was returned, so the list has no gap: without a first driver,
   // the second lands in pads[0].
   if (drv->get_joypad_driver && (pads[count] = drv->get_joypad_driver(data)))
      count++;
   if (drv->get_sec_joypad_driver && (pads[count] = drv->get_sec_joypad_driver(data)))
      count++;
   return count;
}

// Records where each axis rests, so that a trigger idling at -32767 isn't taken for a press. Also
// drops the locks of an earlier dialog. Only nonzero readings are stored, which keeps a second
// driver's 0 from erasing the first one's value.
static void menu_keybind_read_initial_axes(struct menu_keybind_state *state, unsigned port)
{
   memset(state->axis_initial, 0, sizeof(state->axis_initial));
   memset(state->axis_locked, 0, sizeof(state->axis_locked));
   if (port >= MENU_KEYBIND_PORTS)
      return;
   const struct input_joypad_driver *pads[2];
   unsigned count = menu_keybind_pads(pads);
   for (unsigned i = 0; i < count; i++)
      for (unsigned a = 0; pads[i]->axis && a < MENU_KEYBIND_AXES; a++)
         if (int16_t value = menu_keybind_axis_value(pads[i], port, a))
            state->axis_initial[port][a] = value;
}

// Merges one driver's readings into the port's snapshot: it sets and never clears, so the caller
// must zero the snapshot first. That lets two drivers add up.
static void menu_keybind_poll_pad(const struct input_joypad_driver *pad, struct menu_keybind_state *state,
                                  unsigned port)
{
   struct menu_keybind_port *snapshot = &state->ports[port];
   if (pad->poll)
      pad->poll();
   if (pad->button)
   {
      for (unsigned b = 0; b < MENU_KEYBIND_PAD_BUTTONS; b++)
         if (pad->button(port, (uint16_t)b))
            snapshot->buttons[b] = 1;
      for (unsigned h = 0; h < MENU_KEYBIND_HATS; h++)
         for (uint16_t bit : menu_keybind_hat_bits)
            if (pad->button(port, (uint16_t)(h | bit)))
               snapshot->hats[h] |= bit;
   }
   for (unsigned a = 0; pad->axis && a < MENU_KEYBIND_AXES; a++)
      if (int16_t value = menu_keybind_axis_value(pad, port, a))
         snapshot->axes[a] = value;
}

// Takes a fresh snapshot. Every port is cleared but only the given one is filled, so the others
// read as idle. The rest positions and locks are left as they were.
static void menu_keybind_poll_port(struct menu_keybind_state *state, unsigned port, bool skip)
{
   memset(state->ports, 0, sizeof(state->ports));
   state->skip = skip;
   void *data = NULL;
   const struct input_driver *drv = video_driver_input_get(&data);
   // The port has to be checked before it indexes the autoconfigured binds and the snapshots
   // below.
   if (!drv || !data || port >= MENU_KEYBIND_PORTS)
      return;
   struct joypad_info info = {};
   // The pad is chosen by port while the binds are chosen by state->user; the two can differ,
   // because the joypad map assigns pads to users.
   info.joy_idx = (uint16_t)port;
   info.auto_binds = input_autoconf_binds[port];
   info.axis_threshold = input_driver_axis_threshold();
   if (drv->input_state)
   {
      for (unsigned b = MENU_KEYBIND_FIRST_MOUSE_BUTTON; b < MENU_KEYBIND_MOUSE_BUTTONS; b++)
         state->ports[port].mouse_buttons[b] =
            drv->input_state(data, &info, input_config_user_binds, state->user, INPUT_DEVICE_MOUSE, 0, b) != 0;
      // Raises skip whatever the caller passed in.
      if (drv->input_state(data, &info, input_config_user_binds, state->user, INPUT_DEVICE_KEYBOARD, 0,
                           MENU_KEYBIND_RETURN_KEY))
         state->skip = true;
   }
   const struct input_joypad_driver *pads[2];
   unsigned count = menu_keybind_pads(pads);
   for (unsigned i = 0; i < count; i++)
      menu_keybind_poll_pad(pads[i], state, port);
}

// Caps the user count at the size of the per-port arrays, which the scan indexes with it.
static unsigned menu_keybind_users(void)
{
   unsigned users = input_driver_max_users();
   return users < (unsigned)MENU_KEYBIND_PORTS ? users : (unsigned)MENU_KEYBIND_PORTS;
}

// A bind keeps a single pad source, so setting a button or hat direction clears the axis, and
// menu_keybind_set_axis clears the button. Key and mouse button stay as they are.
static void menu_keybind_set_button(struct input_bind *out, uint16_t joykey)
{
   out->joykey = joykey;
   out->joyaxis = AXIS_NONE;
}

static void menu_keybind_set_axis(struct input_bind *out, unsigned axis, int value)
{
   out->joyaxis = value < 0 ? AXIS_NEG(axis) : AXIS_POS(axis);
   out->joykey = NO_BTN;
}

// Takes ints so that the gap between two 16-bit readings, up to 65535, can't overflow.
static bool menu_keybind_far(int a, int b)
{
   return abs(a - b) >= MENU_KEYBIND_AXIS_TRAVEL;
}

// What is down in now, first port first: a mouse button, a pad button, an
// axis far from where it rested at the start, a hat direction. With
// before, only what went down since then counts, and an axis binds only
// once it is also far from where it was last bound; it is then held at its
// full deflection until it moves back.
static bool menu_keybind_scan(const struct menu_keybind_state *before, struct menu_keybind_state *now,
                              struct input_bind *out)
{
   for (unsigned port = 0; port < menu_keybind_users(); port++)
   {
      // Without an earlier snapshot was is NULL, and anything down counts, however long it has
      // been held.
      const struct menu_keybind_port *was = before ? &before->ports[port] : NULL;
      const struct menu_keybind_port *is = &now->ports[port];
      for (unsigned b = MENU_KEYBIND_FIRST_MOUSE_BUTTON; b <= MENU_KEYBIND_LAST_BINDABLE_MOUSE_BUTTON; b++)
         if (is->mouse_buttons[b] && !(was && was->mouse_buttons[b]))
         {
            out->mbutton = (uint16_t)b;
            return true;
         }
      for (unsigned b = 0; b < MENU_KEYBIND_PAD_BUTTONS; b++)
         if (is->buttons[b] && !(was && was->buttons[b]))
         {
            menu_keybind_set_button(out, (uint16_t)b);
            return true;
         }
      for (unsigned a = 0; a < MENU_KEYBIND_AXES; a++)
      {
         int value = is->axes[a];
         int16_t *locked = &now->axis_locked[port][a];
         // Released before the tests below, so a stick thrown straight to the other side can bind
         // at once. With a lock of 32767, a reading of 12000 is 20767 away and clears it; 15000 is
         // only 17767 away and doesn't.
         if (before && *locked && menu_keybind_far(value, *locked))
            *locked = 0;
         // Both conditions are needed. A trigger resting at -32767 is already far from rest at 0,
         // but counts only from 20000 upwards; at rest it has the magnitude but no distance.
         if (abs(value) < MENU_KEYBIND_AXIS_TRAVEL || !menu_keybind_far(value, now->axis_initial[port][a]))
            continue;
         if (before)
         {
            // An unlocked axis holds 0 here and passes, its magnitude being tested above. One
            // locked at 32767 and still reading 25000 is 7767 away, so it is passed over and the
            // scan goes on to other axes and hats.
            if (!menu_keybind_far(value, *locked))
               continue;
            *locked = value > 0 ? 32767 : -32767;
         }
         menu_keybind_set_axis(out, a, value);
         return true;
      }
      for (unsigned h = 0; h < MENU_KEYBIND_HATS; h++)
         for (uint16_t bit : menu_keybind_hat_bits)
            if ((is->hats[h] & bit) && !(was && (was->hats[h] & bit)))
            {
               menu_keybind_set_button(out, (uint16_t)(h | bit));
               return true;
            }
   }
   return false;
}

// Level test: true in every frame in which something is down. It neither reads nor sets the axis
// locks.
static bool menu_keybind_find_held(struct menu_keybind_state *state, struct input_bind *out)
{
   return menu_keybind_scan(NULL, state, out);
}

// Edge test against the previous snapshot. The locks it changes are in now, so the caller must
// keep that copy for them to last.
static bool menu_keybind_find_new(const struct menu_keybind_state *old, struct menu_keybind_state *now,
                                  struct input_bind *out)
{
   return menu_keybind_scan(old, now, out);
}

// Aims the shared state at the binds and pushes the dialog's menu level. Returns -1 for a setting
// it can't bind; an unknown mode returns 0 with the state untouched, so menu_keybind_start rejects
// such modes beforehand.
int menu_keybind_dialog_open(enum menu_keybind_mode mode, struct setting_record *setting)
{
   struct menu_keybind_state *state = &menu_keybind;
   const char *label = NULL;
   switch (mode)
   {
      case MENU_KEYBIND_ONE:
         // Only a bind setting holds a whole bind to write into.
         if (!setting || setting->type != SETTING_BIND || !setting->value.keybind ||
             setting->index_offset >= INPUT_MAX_USERS)
            return -1;
         state->target = setting->value.keybind;
         // One bind is a run whose first and last numbers are equal.
         state->begin = state->last = setting->bind_type;
         state->user = setting->index_offset;
         label = "custom_bind";
         break;
      case MENU_KEYBIND_ALL:
         if (!setting || setting->index_offset >= INPUT_MAX_USERS)
            return -1;
         state->user = setting->index_offset;
         state->target = &input_config_binds[state->user][0];
         state->begin = MENU_KEYBIND_FIRST;
         state->last = MENU_KEYBIND_LAST_PAD;
         label = "custom_bind_all";
         break;
      default:
         return 0;
   }
   // Capture edits a copy of the current bind, so a new button doesn't wipe the key already
   // assigned.
   state->buffer = *state->target;

   struct displaylist_request info = {};
   info.list = menu_stack_list();
   info.label = strdup(label);
   info.type = MENU_KEYBIND_ENTRY_TYPE;
   info.selection = (uint32_t)menu_state_get_ptr()->selection;
   if (displaylist_fill(DL_SINGLE_ENTRY, &info))
      displaylist_finish(&info);
   displaylist_request_free_texts(&info);
   return 0;
}

bool menu_keybind_start(enum menu_keybind_mode mode, struct setting_record *setting)
{
   struct menu_handle *menu = NULL;
   const struct settings *settings = config_get_ptr();
   if (!setting || !settings || !menu_driver_control(MENU_REQ_GET_HANDLE, &menu) || !menu)
      return false;
   if (mode != MENU_KEYBIND_ONE && mode != MENU_KEYBIND_ALL)
      return false;
   if (menu_keybind_dialog_open(mode, setting) != 0)
      return false;

   struct menu_keybind_state *state = &menu_keybind;
   // Must follow the dialog's opening, which is what sets state->user.
   menu_keybind_pad_port = settings->uints.input_joypad_map[state->user];
   menu_keybind_read_initial_axes(state, menu_keybind_pad_port);
   // This first snapshot is the baseline: a button still down from opening the dialog isn't new in
   // the next step.
   menu_keybind_poll_port(state, menu_keybind_pad_port, false);
   menu_keybind_timers_restart(state);

   struct input_keyboard_wait wait = {};
   wait.cb = menu_keybind_keyboard_done;
   input_keyboard_ctl(KEYBOARD_CTL_START_WAIT_KEYS, &wait);
   return true;
}

// Runs one frame of the dialog and writes its prompt to s. Returns true when the dialog is over,
// false while binds remain.
bool menu_keybind_dialog_step(char *s, size_t len)
{
   struct menu_keybind_state *state = &menu_keybind;
   const struct settings *settings = config_get_ptr();
   // A bind level with no dialog behind it has nothing to wait for.
   if (!state->target || !settings)
      return true;

   const char *description = menu_keybind_description(state->begin);
   // Shows the time left as of the last timer change, in whole seconds rounded down: 4900000
   // microseconds reads as 4.
   snprintf(s, len, "[%s]\npress keyboard, mouse or joypad\n(timeout %d %s)", description,
            (int)(state->timeout.remaining / 1000000), msg_text_get(MSG_SECONDS));
   menu_keybind_timer_update(&state->timeout);
   menu_keybind_timer_update(&state->hold);

   bool timed_out = false;
   // Running out of time skips the bind: nothing is written, so it keeps its old value.
   if (state->timeout.remaining <= 0)
   {
      input_driver_keyboard_mapping_set_block(false);
      menu_keybind_next(state);
      timed_out = true;
   }
   // Also reached when the keyboard callback took the last bind between two steps. It has then
   // already returned false, so the wait is cancelled only after a timeout.
   if (state->begin > state->last)
   {
      input_driver_flushing_input = true;
      if (timed_out)
         input_keyboard_ctl(KEYBOARD_CTL_CANCEL_WAIT_KEYS, NULL);
      return true;
   }

   // The new reading goes into a copy: the old one is what "new" means.
   static struct menu_keybind_state fresh;
   fresh = *state;
   // Reloaded each frame, so an input let go before it was accepted leaves nothing behind in the
   // buffer.
   fresh.buffer = *fresh.target;
   input_driver_keyboard_mapping_set_block(true);
   menu_keybind_poll_port(&fresh, menu_keybind_pad_port, timed_out);

   bool accept;
   if (settings->uints.input_bind_timeout)
   {
      if (!menu_keybind_find_held(&fresh, &fresh.buffer))
      {
         // With nothing down the hold countdown starts over; only an unbroken hold can reach its
         // end.
         menu_keybind_timer_start(&fresh.hold, settings->uints.input_bind_hold);
         accept = false;
      }
      else
      {
         // Pushing the timeout back while something is down keeps a hold from being cut off. With
         // a hold of 2 seconds, the bind is accepted in the first step at least 2 seconds after
         // the last idle one.
         menu_keybind_timer_start(&fresh.timeout, settings->uints.input_bind_timeout);
         menu_keybind_timer_update(&fresh.hold);
         snprintf(s, len, "[%s]\npress keyboard, mouse or joypad\nand hold ...", menu_keybind_description(fresh.begin));
         accept = fresh.hold.remaining <= 0;
      }
   }
   else
      accept = (fresh.skip && !state->skip) || menu_keybind_find_new(state, &fresh, &fresh.buffer);

   if (accept)
   {
      *fresh.target = fresh.buffer;
      input_driver_keyboard_mapping_set_block(false);
      input_driver_flushing_input = true;
      // Advances the copy, not state, because the copy overwrites state just below.
      menu_keybind_next(&fresh);
   }
   *state = fresh;
   if (state->begin <= state->last)
      return false;
   // The last bind came from a pad or mouse here, so the keyboard wait is still running and has to
   // be ended.
   input_keyboard_ctl(KEYBOARD_CTL_CANCEL_WAIT_KEYS, NULL);
   return true;
}

// Takes a key at once, without a hold, and returns whether more binds are wanted. A key arriving
// before any dialog or after the last bind is refused, which keeps it from overwriting the bind
// target still points to.
bool menu_keybind_keyboard_done(void *, unsigned code)
{
   struct menu_keybind_state *state = &menu_keybind;
   if (!state->target || state->begin > state->last)
      return false;
   state->buffer.key = code;
   *state->target = state->buffer;
   menu_keybind_next(state);
   return state->begin <= state->last;
}
