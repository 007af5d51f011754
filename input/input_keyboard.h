#ifndef INPUT_INPUT_KEYBOARD_H
#define INPUT_INPUT_KEYBOARD_H

#include <stdbool.h>
#include <stdint.h>

// Keyboard events from the window: to whoever waits for a key press, else
// to the core's keyboard callback.

enum
{
   INPUT_KEYBOARD_KEYS = 324
};

// Modifier bits of a keyboard event.
enum input_keyboard_mod
{
   INPUT_KEYBOARD_MOD_SHIFT = 1,
   INPUT_KEYBOARD_MOD_CTRL = 2,
   INPUT_KEYBOARD_MOD_ALT = 4,
   INPUT_KEYBOARD_MOD_META = 8,
   INPUT_KEYBOARD_MOD_CAPSLOCK = 32,
   INPUT_KEYBOARD_MOD_SCROLLOCK = 64
};

// Devices an event comes from (the core API's device numbers).
enum
{
   INPUT_DEVICE_KEYBOARD = 3
};

// The native key of each core key code (the virtual key with the raw
// driver); 0 where a code has none.
extern unsigned input_keyboard_lookup[INPUT_KEYBOARD_KEYS];

void input_keyboard_event(bool down, unsigned code, uint32_t character, uint16_t mod, unsigned device);

// A waiter for key presses: answering false stops the waiting.
typedef bool (*input_keyboard_press_t)(void *userdata, unsigned code);
struct input_keyboard_wait
{
   void *userdata;
   input_keyboard_press_t cb;
};

enum input_keyboard_ctl_state
{
   KEYBOARD_CTL_SET_LINEFEED_ENABLED = 0,
   KEYBOARD_CTL_UNSET_LINEFEED_ENABLED,
   KEYBOARD_CTL_IS_LINEFEED_ENABLED,
   KEYBOARD_CTL_LINE_FREE,
   KEYBOARD_CTL_START_WAIT_KEYS,   // data: const struct input_keyboard_wait *
   KEYBOARD_CTL_CANCEL_WAIT_KEYS
};
bool input_keyboard_ctl(enum input_keyboard_ctl_state state, void *data);

#endif
