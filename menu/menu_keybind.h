#ifndef MENU_MENU_KEYBIND_H
#define MENU_MENU_KEYBIND_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "input/input_binds.h"

// The key-bind dialog: records a key, mouse button, pad button, axis or
// hat for one bind setting, or for the 24 pad binds of a user one after
// the other. The shared iterate runs its step once a pass while its level
// ("custom_bind" or "custom_bind_all") is on top.

struct setting_record;

enum menu_keybind_mode
{
   MENU_KEYBIND_ONE = 1, // the setting's own bind
   MENU_KEYBIND_ALL = 2  // rows "b" to the right stick's last direction of the setting's user
};

enum
{
   // Bind numbers are this plus the row in input_config_bind_map.
   MENU_KEYBIND_FIRST = 650,
   MENU_KEYBIND_LAST_PAD = 673,
   MENU_KEYBIND_PORTS = 16,
   MENU_KEYBIND_MOUSE_BUTTONS = 32,
   MENU_KEYBIND_PAD_BUTTONS = 219,
   MENU_KEYBIND_AXES = 32,
   MENU_KEYBIND_HATS = 4
};

// Microseconds on the dialog's clock.
struct menu_keybind_timer
{
   int64_t now;
   int64_t remaining;
   int64_t end;
   bool active;
   bool expired;
};

// What one pad port held when it was last read.
struct menu_keybind_port
{
   uint8_t mouse_buttons[MENU_KEYBIND_MOUSE_BUTTONS];
   uint8_t buttons[MENU_KEYBIND_PAD_BUTTONS];
   int16_t axes[MENU_KEYBIND_AXES];  // positive plus negative half
   uint16_t hats[MENU_KEYBIND_HATS]; // HAT_*_MASK bits
};

struct menu_keybind_state
{
   struct input_bind *target; // the bind being set
   struct input_bind buffer;  // its working copy
   struct menu_keybind_timer timeout;
   struct menu_keybind_timer hold;
   unsigned begin; // bind number being set
   unsigned last;  // the last bind number of this dialog
   unsigned user;
   struct menu_keybind_port ports[MENU_KEYBIND_PORTS];
   // Axis values at the start (a resting deflection never binds) and the
   // full deflection an axis bound in this dialog is held at.
   int16_t axis_initial[MENU_KEYBIND_PORTS][MENU_KEYBIND_AXES];
   int16_t axis_locked[MENU_KEYBIND_PORTS][MENU_KEYBIND_AXES];
   bool skip; // return was down (or the bind timed out) at the last read
};

struct menu_keybind_state *menu_keybind_get_ptr(void);

// Opens the dialog's level and starts listening: the pad port of the
// setting's user is read, the timers run from "input_bind_hold" and
// "input_bind_timeout" and keys go to the dialog. false without a setting,
// a menu or a bind to set.
bool menu_keybind_start(enum menu_keybind_mode mode, struct setting_record *setting);

// Sets the dialog up for setting and pushes its level: 0 when it did or
// for a mode that binds nothing; -1 for a setting that cannot be bound
// (only bind settings with a value, users 1 to 16).
int menu_keybind_dialog_open(enum menu_keybind_mode mode, struct setting_record *setting);

// One pass of the dialog: its prompt into s; true once every bind of the
// dialog is set or timed out (the level is then to be left).
bool menu_keybind_dialog_step(char *s, size_t len);

// The keyboard wait's answer: code becomes the current bind's key and the
// dialog moves on; true while binds remain.
bool menu_keybind_keyboard_done(void *userdata, unsigned code);

// The clock the timers read, in microseconds; NULL gives back the
// monotonic clock.
void menu_keybind_set_clock(uint64_t (*clock_usec)(void));

#endif
