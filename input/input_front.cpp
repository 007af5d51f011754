/*
 * Answers the input queries of the core, the hotkeys and the menu by combining the current driver
 * with the overlay, the remaps, the command interface and turbo. input_driver_poll comes first in
 * each round: it polls the driver and refreshes the turbo, overlay and remap state that
 * input_state reads afterwards. The pressed-key functions work out anew which of core input and
 * hotkeys are blocked, and the core's queries and the next poll obey those flags. Calls to the
 * driver go through input_front_driver, so a missing driver reads as released input.
 */
#include "input/input_front.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "input/input_binds.h"
#include "input/input_driver.h"
#include "input/input_joypad_driver.h"
#include "input/input_keyboard.h"
#include "input/input_mapper.h"
#include "input/input_overlay.h"
#include "kelora-common/log/log.h"
#include "network/net_command.h"


// While set, queries for the core answer 0.
bool input_driver_flushing_input;
bool input_driver_nonblock_state;
// Both block flags are recomputed by input_keys_pressed and input_menu_keys_pressed; a value set
// from elsewhere lasts until the next of these calls.
bool input_driver_block_core_input;
bool input_driver_block_hotkey;
bool input_driver_capturing_dialog;
// While set, the remapper is not polled, so the mapper keeps its last state.
bool input_driver_menu_visible;

enum
{
   // Ids from here on have no entry to compare in the remap check, so they are never treated as
   // moved.
   REMAP_BINDS = 36,
   KEYBOARD_KEYS = 324
};

// turbo_pressed is refreshed by each poll. turbo_enable holds one bit per button 0-15 and lives on
// between polls, until that button is read as released.
static struct
{
   uint8_t turbo_pressed[INPUT_MAX_USERS];
   uint16_t turbo_enable[INPUT_MAX_USERS];
   uint32_t poll_counter; // the clock of turbo
   struct input_mapper *mapper;
   struct command_state *command; // the command interface, while it runs
} input_front;

// Borrowed from the caller of input_driver_set_movie_hooks, which must keep the hooks alive while
// they are set. NULL means no movie.
static const struct input_movie_hooks *input_movie;

// Points into the live settings, so a write through it changes the setting itself.
unsigned *input_get_max_users_ptr(void)
{
   struct settings *settings = config_get_ptr();
   return settings ? &settings->input_max_users : NULL;
}

float *input_get_axis_threshold_ptr(void)
{
   struct settings *settings = config_get_ptr();
   return settings ? &settings->floats.input_axis_threshold : NULL;
}

unsigned input_driver_max_users(void)
{
   const struct settings *settings = config_get_ptr();
   return settings ? settings->input_max_users : 0;
}

float input_driver_axis_threshold(void)
{
   const struct settings *settings = config_get_ptr();
   return settings ? settings->floats.input_axis_threshold : 0.0f;
}

// The users the front serves; the setting may hold more than the tables.
static unsigned input_front_users(void)
{
   unsigned users = input_driver_max_users();
   return users < (unsigned)INPUT_MAX_USERS ? users : (unsigned)INPUT_MAX_USERS;
}

// The driver and its instance, both present, else NULL.
static const struct input_driver *input_front_driver(void **data)
{
   const struct input_driver_started *started = input_driver_started_ptr();
   *data = started->data;
   return started->driver && started->data ? started->driver : NULL;
}

// user must be below INPUT_MAX_USERS, as it indexes the pad map unchecked. Without settings each
// user gets the pad of the same number.
static struct joypad_info input_front_joypad_info(const struct settings *settings, unsigned user)
{
   struct joypad_info info = {};
   unsigned joy_idx = settings ? settings->uints.input_joypad_map[user] : user;
   info.joy_idx = (uint16_t)joy_idx;
   // A pad number beyond the tables reads like a pad without a profile.
   info.auto_binds = joy_idx < INPUT_MAX_USERS ? input_autoconf_binds[joy_idx] : NULL;
   info.axis_threshold = input_driver_axis_threshold();
   return info;
}

// Hands over the shared bind rows, so the analog D-pad mode has no effect here;
// input_front_user_state adds it for the D-pad.
static int16_t input_front_driver_state(const struct input_driver *drv, void *data, const struct settings *settings,
                                        unsigned port, unsigned device, unsigned index, unsigned id)
{
   struct joypad_info info = input_front_joypad_info(settings, port);
   return drv->input_state(data, &info, input_config_user_binds, port, device, index, id);
}

// What the driver is handed for one user's query. With the user's analog
// D-pad mode the D-pad binds take a stick's axes, in copies: the shared
// tables, which a configuration save writes, never change.
struct input_front_user_view
{
   // These rows point at the shared tables, except that the viewed user's row may point at binds
   // below. A view must therefore not be copied, and has to outlive the driver call it is passed
   // to.
   const struct input_bind *user_binds[INPUT_MAX_USERS];
   struct joypad_info info;
   struct input_bind binds[INPUT_BIND_COUNT];
   struct input_bind auto_binds[INPUT_BIND_COUNT];
};

// Only the axes change, so the D-pad's own buttons keep working. For the left stick,
// first_stick_bind is 16: bind 4 (up) takes the axis of 19, 5 takes 18, 6 takes 17 and 7 takes 16.
static void input_front_dpad_swap(struct input_bind *binds, unsigned first_stick_bind)
{
   unsigned x_plus = first_stick_bind, x_minus = x_plus + 1, y_plus = x_plus + 2, y_minus = x_plus + 3;
   // Equal axes in a pair mean the stick is not usefully bound, as when both are AXIS_NONE.
   // Copying them would wipe the D-pad's own axes.
   if (binds[x_plus].joyaxis == binds[x_minus].joyaxis || binds[y_plus].joyaxis == binds[y_minus].joyaxis)
      return;
   binds[4].joyaxis = binds[y_minus].joyaxis;
   binds[5].joyaxis = binds[y_plus].joyaxis;
   binds[6].joyaxis = binds[x_minus].joyaxis;
   binds[7].joyaxis = binds[x_plus].joyaxis;
}

static void input_front_user_view_init(struct input_front_user_view *view, const struct settings *settings,
                                       unsigned user)
{
   memcpy(view->user_binds, input_config_user_binds, sizeof(view->user_binds));
   view->info = input_front_joypad_info(settings, user);
   unsigned mode = settings ? settings->uints.input_analog_dpad_mode[user] : 0;
   // The two copies stay unfilled here, which is fine because nothing in the view points at them
   // yet.
   if (mode != 1 && mode != 2)
      return;
   // Mode 1 puts the left stick, binds 16 to 19, on the D-pad; mode 2 the right stick, binds 20 to
   // 23.
   unsigned stick = mode == 1 ? 16 : 20;
   memcpy(view->binds, input_config_binds[user], sizeof(view->binds));
   input_front_dpad_swap(view->binds, stick);
   view->user_binds[user] = view->binds;
   // The profile needs the same swap, since a stick is often bound only there and not in the
   // user's own binds.
   if (view->info.auto_binds)
   {
      memcpy(view->auto_binds, view->info.auto_binds, sizeof(view->auto_binds));
      input_front_dpad_swap(view->auto_binds, stick);
      view->info.auto_binds = view->auto_binds;
   }
}

void input_driver_poll(void)
{
   const struct settings *settings = config_get_ptr();
   void *data = NULL;
   const struct input_driver *drv = input_front_driver(&data);
   if (drv)
      drv->poll(data);
   // Counts without a driver and under blocked input too, so the turbo clock does not stop.
   input_front.poll_counter++;
   unsigned users = input_front_users();
   // Cleared before the early return, so a blocked round does not leave a turbo button held. The
   // count of users serves as a byte count because the elements are single bytes.
   memset(input_front.turbo_pressed, 0, users);
   // Past this point overlay, remaps and commands are polled, so a blocked or driverless round
   // leaves them as they were.
   if (input_driver_block_core_input || !drv)
      return;
   for (unsigned user = 0; user < users; user++)
      if (input_config_binds[user][BIND_TURBO].valid)
         input_front.turbo_pressed[user] =
            input_front_driver_state(drv, data, settings, user, INPUT_DEVICE_JOYPAD, 0, BIND_TURBO) != 0;
   if (input_overlay_is_alive())
      input_overlay_poll(settings, settings ? settings->uints.input_analog_dpad_mode[0] : 0,
                         settings ? settings->floats.input_overlay_opacity : 0.0f, input_driver_axis_threshold());
   // Under the menu the core keeps seeing what the remaps made last.
   if (settings && settings->bools.input_remap_binds_enable && input_front.mapper && !input_driver_menu_visible)
      input_remapper_poll(input_front.mapper, settings);
   if (input_front.command)
      command_poll(input_front.command);
}

bool input_driver_init_command_interface(void)
{
   const struct settings *s = config_get_ptr();
   if (!s)
      return false;
   bool stdin_wanted = s->bools.stdin_cmd_enable;
   bool network = s->bools.network_cmd_enable;
   uint32_t port = s->uints.network_cmd_port;
   // The port is later cast to 16 bits, where 70000 would wrap to 4464; capping it gives a
   // predictable port and a warning.
   if (network && port > 65535)
   {
      log_warn("Command port %u is past 65535; using 65535.\n", (unsigned)port);
      port = 65535;
   }
   void *data = NULL;
   const struct input_driver *drv = input_front_driver(&data);
   // The driver is asked for stdin even when the setting is off. If it takes stdin, the command
   // interface has to do without it.
   bool claimed = drv && drv->grab_stdin && drv->grab_stdin(data);
   if (stdin_wanted && claimed)
      log_warn("stdin command interface is desired, but input driver has already claimed stdin.\nCannot use this "
               "command interface.\n");
   if (!stdin_wanted && !network)
      return false;
   input_front.command =
      command_new(stdin_wanted && !claimed, network, (uint16_t)port, s->bools.network_cmd_remote_enable);
   return input_front.command != NULL;
}

void input_driver_deinit_command_interface(void)
{
   command_free(input_front.command);
   // Later polls and key reads test or pass on this pointer, so it must not keep the freed
   // address.
   input_front.command = NULL;
}

bool input_driver_mapper_init(void)
{
   // Drops an earlier mapper first, so calling this twice does not leak one.
   input_driver_mapper_deinit();
   input_front.mapper = input_mapper_new();
   return input_front.mapper != NULL;
}

void input_driver_mapper_deinit(void)
{
   input_mapper_free(input_front.mapper);
   input_front.mapper = NULL;
}

// Whether the remap tables move this query elsewhere, so that the input
// itself must read as released.
static bool input_front_remapped_away(const struct settings *settings, unsigned port, unsigned device, unsigned index,
                                      unsigned id)
{
   const uint32_t *remap = settings->uints.input_remap_ids[port];
   if (device == INPUT_DEVICE_JOYPAD)
      return id < REMAP_BINDS && remap[id] != id;
   // Each stick axis covers two binds, one per direction. For the right stick's Y, c is 16 + 4 + 2
   // = 22, so binds 22 and 23 are checked; moving either one releases the whole axis here, and the
   // mapper supplies what is left of it.
   if (device == INPUT_DEVICE_ANALOG && index <= INPUT_ANALOG_RIGHT && id <= INPUT_ANALOG_Y)
   {
      unsigned c = 16 + 4 * index + 2 * id;
      return remap[c] != c || remap[c + 1] != c + 1;
   }
   return false;
}

// Turbo latches: pressing it while a button is held sets that button's bit, and the pulse goes on
// after turbo is let go, until the button itself is released.
static int16_t input_front_turbo(const struct settings *settings, unsigned port, unsigned id, int16_t answer)
{
   // The D-pad never pulses, and only buttons 0-15 carry a turbo bit.
   if (id > 15 || (id >= 4 && id <= 7))
      return answer;
   uint16_t bit = (uint16_t)(1u << id);
   // This tests the answer before pulsing, so the zeros turbo makes itself do not end the latch.
   if (!answer)
      input_front.turbo_enable[port] &= (uint16_t)~bit;
   else if (input_front.turbo_pressed[port])
      input_front.turbo_enable[port] |= bit;
   unsigned period = settings->uints.input_turbo_period;
   // With a period of 6 and a duty cycle of 3, counts 0 to 2 of each period read as 1 and counts 3
   // to 5 as 0. A period of 0 turns pulsing off and would otherwise divide by zero.
   if (answer && (input_front.turbo_enable[port] & bit) && period)
      answer = (input_front.poll_counter % period) < settings->uints.input_duty_cycle ? 1 : 0;
   return answer;
}

// The driver's answer for the user, the D-pad through the user's analog
// D-pad mode.
static int16_t input_front_user_state(const struct input_driver *drv, void *data, const struct settings *settings,
                                      unsigned port, unsigned device, unsigned index, unsigned id)
{
   // The mode changes D-pad binds only, so other queries skip the cost of copying whole bind
   // tables.
   if (device != INPUT_DEVICE_JOYPAD || id < 4 || id > 7)
      return input_front_driver_state(drv, data, settings, port, device, index, id);
   struct input_front_user_view view;
   input_front_user_view_init(&view, settings, port);
   return drv->input_state(data, &view.info, view.user_binds, port, device, index, id);
}

// What the overlay's areas hold for user 1's query.
static int16_t input_front_overlay_state(unsigned device, unsigned index, unsigned id)
{
   switch (device)
   {
      case INPUT_DEVICE_JOYPAD:
         return input_overlay_button_pressed(id) ? 1 : 0;
      case INPUT_DEVICE_KEYBOARD:
         return input_overlay_key_pressed(id) ? 1 : 0;
      case INPUT_DEVICE_ANALOG:
         return input_overlay_analog(index, id);
   }
   return 0;
}

static int16_t input_state_live(unsigned port, unsigned device, unsigned index, unsigned id)
{
   const struct settings *settings = config_get_ptr();
   void *data = NULL;
   const struct input_driver *drv = input_front_driver(&data);
   if (input_driver_flushing_input || input_driver_block_core_input || !settings || !drv)
      return 0;
   // Must come before port is used as an index into the binds and the remap tables.
   if (port >= input_front_users())
      return 0;
   // Keyboard ids are key numbers and are checked against the key range alone. For other devices
   // the id must name a valid core bind of this port, and its range is tested before it indexes
   // the table.
   if (device == INPUT_DEVICE_KEYBOARD ? id >= KEYBOARD_KEYS
                                       : id >= INPUT_CORE_BIND_COUNT || !input_config_binds[port][id].valid)
      return 0;
   bool remaps = settings->bools.input_remap_binds_enable;
   // A moved input reads as released here; its new meaning comes from the mapper below. If button
   // 0 is remapped to 8, a query for 0 gets nothing from the driver.
   int16_t answer = remaps && input_front_remapped_away(settings, port, device, index, id)
                       ? 0
                       : input_front_user_state(drv, data, settings, port, device, index, id);
   // The overlay acts for the first user alone and adds to the pad's answer instead of replacing
   // it.
   if (port == 0 && input_overlay_is_alive())
      answer = (int16_t)(answer | input_front_overlay_state(device, index, id));
   const struct input_mapper *mapper = remaps ? input_front.mapper : NULL;
   // Pad buttons go on to the turbo step below, while key and analog answers return at once
   // because turbo does not apply to them.
   if (mapper && device == INPUT_DEVICE_JOYPAD && input_mapper_button_pressed(mapper, port, id))
      answer = 1;
   else if (mapper && device == INPUT_DEVICE_KEYBOARD)
      return (int16_t)(answer | (input_mapper_key_pressed(mapper, id) ? 1 : 0));
   else if (mapper && device == INPUT_DEVICE_ANALOG)
      return (int16_t)(answer | input_mapper_analog(mapper, port, index, id));
   // Turbo comes last, so presses from the overlay and from remaps pulse like those of the pad.
   if (device == INPUT_DEVICE_JOYPAD)
      answer = input_front_turbo(settings, port, id, answer);
   return answer;
}

void input_driver_set_movie_hooks(const struct input_movie_hooks *hooks)
{
   input_movie = hooks;
}

// A movie that plays back answers every query itself; one that records
// keeps every answer, those of blocked input too.
int16_t input_state(unsigned port, unsigned device, unsigned index, unsigned id)
{
   int16_t value = 0;
   // A replayed value skips the live path entirely and is not recorded again.
   if (input_movie && input_movie->replay(&value))
      return value;
   int16_t answer = input_state_live(port, device, index, id);
   // One value is recorded per query, so playback depends on the same queries coming in the same
   // order.
   if (input_movie)
      input_movie->record(answer);
   return answer;
}

void input_driver_turbo_reset(void)
{
   memset(input_front.turbo_pressed, 0, sizeof(input_front.turbo_pressed));
   memset(input_front.turbo_enable, 0, sizeof(input_front.turbo_enable));
   input_front.poll_counter = 0;
}

// A bind that names anything at all: a key, a mouse button, a pad button
// or axis, or the pad profile's key, button or axis.
static bool input_front_bind_is_bound(const struct input_bind *bind, const struct input_bind *auto_bind)
{
   if (bind->key || bind->mbutton != NO_BTN || bind->joykey != NO_BTN || bind->joyaxis != AXIS_NONE)
      return true;
   return auto_bind && (auto_bind->key || auto_bind->joykey != NO_BTN || auto_bind->joyaxis != AXIS_NONE);
}

// Clears out and both block flags; hotkeys are blocked while keyboard
// mapping is. The driver, or NULL without one.
static const struct input_driver *input_front_begin_pressed(struct input_bits *out, void **data)
{
   memset(out, 0, sizeof(*out));
   input_driver_block_core_input = false;
   input_driver_block_hotkey = false;
   const struct input_driver *drv = input_front_driver(data);
   if (drv && drv->keyboard_mapping_is_blocked && drv->keyboard_mapping_is_blocked(*data))
      input_driver_block_hotkey = true;
   return drv;
}

// Whether bind id may be read now: core binds unless core input is
// blocked, everything unless hotkeys are blocked.
static bool input_front_bind_eligible(unsigned id)
{
   // With the hotkey-enable bind held, only core input is blocked, and the second test lets every
   // id through. With it released, hotkeys are blocked and just the core binds pass.
   return (!input_driver_block_core_input && id < INPUT_CORE_BIND_COUNT) || !input_driver_block_hotkey;
}

// The hotkey-enable bind of user decides the two block flags.
static void input_front_check_hotkey_enable(const struct input_driver *drv, void *data, const struct settings *settings,
                                            unsigned user)
{
   const struct input_bind *bind = &input_config_binds[user][BIND_ENABLE_HOTKEY];
   // The driver is asked while both flags may still be clear, and one of them is set either way.
   if (bind->valid && input_front_driver_state(drv, data, settings, user, INPUT_DEVICE_JOYPAD, 0, BIND_ENABLE_HOTKEY))
      input_driver_block_core_input = true;
   else
      input_driver_block_hotkey = true;
}

// NULL when the user's pad number lies beyond the tables; input_front_bind_is_bound accepts that.
// id must be below INPUT_BIND_COUNT.
static const struct input_bind *input_front_auto_bind(const struct settings *settings, unsigned user, unsigned id)
{
   struct joypad_info info = input_front_joypad_info(settings, user);
   return info.auto_binds ? &info.auto_binds[id] : NULL;
}

void input_keys_pressed(const struct settings *settings, struct input_bits *out)
{
   void *data = NULL;
   const struct input_driver *drv = input_front_begin_pressed(out, &data);
   if (!drv)
      return;
   const struct input_bind *binds = input_config_binds[0];
   // If nothing is bound to hotkey-enable, neither flag is set here, and core input and hotkeys
   // work side by side.
   if (input_front_bind_is_bound(&binds[BIND_ENABLE_HOTKEY], input_front_auto_bind(settings, 0, BIND_ENABLE_HOTKEY)))
      input_front_check_hotkey_enable(drv, data, settings, 0);
   const struct input_bind *focus = &binds[BIND_GAME_FOCUS_TOGGLE];
   // Has to follow the hotkey-enable check, whose block it lifts: the focus key must work without
   // hotkey-enable held. While it is held, it lifts the keyboard-mapping block as well.
   if (focus->valid && input_front_bind_is_bound(focus, input_front_auto_bind(settings, 0, BIND_GAME_FOCUS_TOGGLE)) &&
       input_front_driver_state(drv, data, settings, 0, INPUT_DEVICE_JOYPAD, 0, BIND_GAME_FOCUS_TOGGLE))
      input_driver_block_hotkey = false;

   for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
      if (input_front_bind_eligible(id) && binds[id].valid &&
          (input_front_driver_state(drv, data, settings, 0, INPUT_DEVICE_JOYPAD, 0, id) ||
           input_keys_pressed_other_sources(id)))
         input_bits_set(out, id);
}

bool input_keys_pressed_other_sources(unsigned id)
{
   return input_overlay_button_pressed(id) || command_get(input_front.command, id);
}

// The pad profile's axis of bind id, with the D-pad on the left stick
// where the profile binds the stick's two axes apart.
static uint32_t input_front_menu_auto_axis(const struct input_bind *auto_binds, unsigned id)
{
   // Indexed by id - 4, so up (4) reads bind 19 and right (7) reads bind 16, the same pairing as
   // in input_front_dpad_swap. The menu uses it whatever the user's analog D-pad mode is.
   static const uint8_t stick_of_dpad[4] = {19, 18, 17, 16}; // up, down, left, right
   if (id >= 4 && id <= 7 && auto_binds[16].joyaxis != auto_binds[17].joyaxis &&
       auto_binds[18].joyaxis != auto_binds[19].joyaxis)
      return auto_binds[stick_of_dpad[id - 4]].joyaxis;
   return auto_binds[id].joyaxis;
}

static bool input_front_pad_reads(const struct input_joypad_driver *pad, unsigned joy_idx, uint16_t key, uint32_t axis)
{
   if (!pad)
      return false;
   if (key != NO_BTN && pad->button(joy_idx, key))
      return true;
   // The reading is widened to int before abs, so -32768 becomes 32768 and scales to 1.0. The
   // threshold itself does not count: at 0.5, a reading of 16384 is not pressed and 16385 is.
   return axis != AXIS_NONE && (float)abs((int)pad->axis(joy_idx, axis)) / 32768.0f > input_driver_axis_threshold();
}

static bool input_front_menu_user_pressed(const struct input_driver *drv, void *data, const struct settings *settings,
                                          unsigned user, unsigned id)
{
   const struct input_bind *bind = &input_config_binds[user][id];
   if (!bind->valid)
      return false;
   struct joypad_info info = input_front_joypad_info(settings, user);
   uint16_t key = bind->joykey;
   uint32_t axis = bind->joyaxis;
   // Button and axis fall back to the profile separately, so a user who bound only a button still
   // gets the profile's axis.
   if (key == NO_BTN && info.auto_binds)
      key = info.auto_binds[id].joykey;
   if (axis == AXIS_NONE && info.auto_binds)
      axis = input_front_menu_auto_axis(info.auto_binds, id);
   // Reads the pad drivers directly, not through input_state, so neither the user's keyboard binds
   // nor their mouse buttons count here. A press on either pad driver is enough.
   const struct input_joypad_driver *sec = drv->get_sec_joypad_driver ? drv->get_sec_joypad_driver(data) : NULL;
   const struct input_joypad_driver *prim = drv->get_joypad_driver ? drv->get_joypad_driver(data) : NULL;
   return input_front_pad_reads(sec, info.joy_idx, key, axis) || input_front_pad_reads(prim, info.joy_idx, key, axis);
}

static void input_front_menu_keyboard(const struct input_driver *drv, void *data, const struct settings *settings,
                                      struct input_bits *out)
{
   bool swap = settings->bools.menu_swap_ok_cancel_buttons;
   const struct input_bind *binds = input_config_binds[0];
   // Keys that work the menu whatever the user bound, each with the bind it sets. Three entries
   // take the first user's own keys, so they follow a rebinding. The swap setting trades binds 0
   // and 8 between keys 8 and 13: with it on, key 13 sets 0 and key 8 sets 8.
   const struct
   {
      uint32_t key;
      unsigned bind;
   } fallback[] = {
      {32, 3},
      {47, 9},
      {303, 2},
      {275, 7},
      {276, 6},
      {274, 5},
      {273, 4},
      {280, 10},
      {281, 11},
      {binds[BIND_EXIT_EMULATOR].key, BIND_EXIT_EMULATOR},
      {binds[BIND_TOGGLE_FULLSCREEN].key, BIND_TOGGLE_FULLSCREEN},
      {8, swap ? 8u : 0u},
      {13, swap ? 0u : 8u},
      {127, 1},
      {binds[BIND_DESKTOP_MENU_TOGGLE].key, BIND_DESKTOP_MENU_TOGGLE},
   };
   for (const auto &f : fallback)
      if (f.key && f.key < KEYBOARD_KEYS &&
          input_front_driver_state(drv, data, settings, 0, INPUT_DEVICE_KEYBOARD, 0, f.key))
         input_bits_set(out, f.bind);
}

// settings must not be NULL, since it is read as soon as a driver is found.
void input_menu_keys_pressed(const struct settings *settings, struct input_bits *out)
{
   void *data = NULL;
   const struct input_driver *drv = input_front_begin_pressed(out, &data);
   if (!drv)
      return;
   unsigned users = settings->bools.all_users_control_menu ? input_front_users() : 1;

   for (unsigned user = 0; user < users; user++)
      if (input_front_bind_is_bound(&input_config_binds[user][BIND_ENABLE_HOTKEY],
                                    input_front_auto_bind(settings, user, BIND_ENABLE_HOTKEY)))
      {
         input_front_check_hotkey_enable(drv, data, settings, user);
         // The first user with a bound hotkey-enable decides for all. Going on could set the
         // second flag as well, one user holding the bind and another not, and then no pad bind
         // would be eligible.
         break;
      }

   for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
   {
      bool pressed = false;
      if (input_front_bind_eligible(id))
         for (unsigned user = 0; user < users && !pressed; user++)
            pressed = input_front_menu_user_pressed(drv, data, settings, user, id);
      // Overlay and command presses count even for blocked binds, unlike in input_keys_pressed.
      if (pressed || input_keys_pressed_other_sources(id))
         input_bits_set(out, id);
   }

   // While a line of text is being typed, its keys must not also move the menu.
   if (!input_keyboard_line_active())
      input_front_menu_keyboard(drv, data, settings, out);
}

static uint16_t input_front_user_mask(const struct input_driver *drv, void *data, const struct settings *settings,
                                      unsigned user)
{
   // One view serves all twelve buttons, so the tables are copied at most once per user and the
   // D-pad bits follow the analog D-pad mode.
   struct input_front_user_view view;
   input_front_user_view_init(&view, settings, user);
   uint16_t mask = 0;
   // Bits 4-15 hold pad buttons 11 down to 0.
   for (unsigned bit = 4; bit < 16; bit++)
   {
      // Button 0 lands in bit 15 and button 11 in bit 4; bits 0 to 3 stay clear.
      unsigned id = 15 - bit;
      if (view.user_binds[user][id].valid &&
          drv->input_state(data, &view.info, view.user_binds, user, INPUT_DEVICE_JOYPAD, 0, id))
         mask |= (uint16_t)(1u << bit);
   }
   return mask;
}

// The bits are added to what the masks already hold, so the caller must set them beforehand. Both
// stay unchanged when there is no driver or core input is blocked.
void input_get_joypad_masks(uint16_t *mask_user1, uint16_t *mask_user2)
{
   const struct settings *settings = config_get_ptr();
   void *data = NULL;
   const struct input_driver *drv = input_front_driver(&data);
   if (!drv || !settings || input_driver_block_core_input)
      return;
   *mask_user1 |= input_front_user_mask(drv, data, settings, 0);
   if (input_front_users() > 1)
      *mask_user2 |= input_front_user_mask(drv, data, settings, 1);
}

// out is not cleared here: the caller has to zero it first, or old presses and stick values
// remain.
void input_get_user_pad_state(const struct settings *settings, unsigned user, struct input_bits *out)
{
   void *data = NULL;
   const struct input_driver *drv = input_front_driver(&data);
   const struct input_joypad_driver *pad = drv && drv->get_joypad_driver ? drv->get_joypad_driver(data) : NULL;
   if (!pad || user >= INPUT_MAX_USERS)
      return;
   struct joypad_info info = input_front_joypad_info(settings, user);
   const struct input_bind *binds = input_config_binds[user];
   for (unsigned id = 0; id < 16; id++)
   {
      if (!binds[id].valid)
         continue;
      int16_t value = input_joypad_analog_value(pad, &info, user, INPUT_ANALOG_BUTTON, id, binds);
      // The analog value is kept only for a button that reads as pressed, so a light touch below
      // the driver's limit leaves no trace.
      if (drv->input_state(data, &info, input_config_user_binds, user, INPUT_DEVICE_JOYPAD, 0, id))
      {
         input_bits_set(out, id);
         if (value)
            out->analog_buttons[id] = value;
      }
   }
   for (unsigned stick = 0; stick < 2; stick++)
      for (unsigned axis = 0; axis < 2; axis++)
      {
         int16_t value = input_joypad_analog_value(pad, &info, user, stick, axis, binds);
         // The right stick's Y gives 4 + 2 = 6: a value of 5000 goes to analogs[6] and one of
         // -5000 to analogs[7]. The opposite half is left alone.
         unsigned half = stick * 4 + axis * 2;
         if (value >= 0)
            out->analogs[half] = value;
         else
            out->analogs[half + 1] = value;
      }
}

// False covers three cases alike: no running driver, a driver without rumble, and a request the
// driver turned down.
bool input_driver_set_rumble_state(unsigned port, enum kelo_rumble_effect effect, uint16_t strength)
{
   void *data = NULL;
   const struct input_driver *drv = input_front_driver(&data);
   return drv && drv->set_rumble && drv->set_rumble(data, port, (unsigned)effect, strength);
}

bool input_driver_set_sensor_state(unsigned port, unsigned action, unsigned rate)
{
   void *data = NULL;
   const struct input_driver *drv = input_front_driver(&data);
   return drv && drv->set_sensor_state && drv->set_sensor_state(data, port, action, rate);
}

// An answer of 0 may be a real reading or mean that no driver can supply one.
float input_driver_get_sensor_input(unsigned port, unsigned id)
{
   void *data = NULL;
   const struct input_driver *drv = input_front_driver(&data);
   return drv && drv->get_sensor_input ? drv->get_sensor_input(data, port, id) : 0.0f;
}

// On false, capabilities is left unwritten.
bool input_driver_get_capabilities(uint64_t *capabilities)
{
   void *data = NULL;
   const struct input_driver *drv = input_front_driver(&data);
   if (!drv || !drv->get_capabilities)
      return false;
   *capabilities = drv->get_capabilities(data);
   return true;
}

// True means the request was passed on; the driver's call reports no result.
bool input_driver_grab_mouse(bool grab)
{
   void *data = NULL;
   const struct input_driver *drv = input_front_driver(&data);
   if (!drv || !drv->grab_mouse)
      return false;
   drv->grab_mouse(data, grab);
   return true;
}

// The front keeps no copy of this state; input_front_begin_pressed asks the driver for it at each
// read of the pressed keys.
void input_driver_keyboard_mapping_set_block(bool block)
{
   void *data = NULL;
   const struct input_driver *drv = input_front_driver(&data);
   if (drv && drv->keyboard_mapping_set_block)
      drv->keyboard_mapping_set_block(data, block);
}
