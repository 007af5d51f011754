#ifndef INPUT_INPUT_KEYBOARD_H
#define INPUT_INPUT_KEYBOARD_H

#include <stdbool.h>
#include <stdint.h>

#include "input/input_driver.h"

// Keyboard events that are not polled (window key messages, overlay keys,
// the remapper's and the menu's own keys), each to exactly one consumer:
// whoever waits for a key press (the key binder), else the line being
// edited, else the core's keyboard callback.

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

// The native key of each core key code (the virtual key with the raw
// driver); 0 where a code has none.
extern unsigned input_keyboard_lookup[INPUT_KEYBOARD_KEYS];

// device is INPUT_DEVICE_KEYBOARD for real keys and INPUT_DEVICE_POINTER
// for keys typed on an overlay.
void input_keyboard_event(bool down, unsigned code, uint32_t character, uint16_t mod, unsigned device);
// The same from a thread that is not the main thread (the window's, when
// video runs threaded): the event waits, in order, for
// input_keyboard_deliver_posted, which the main thread calls every pass.
void input_keyboard_event_post(bool down, unsigned code, uint32_t character, uint16_t mod, unsigned device);
void input_keyboard_deliver_posted(void);

// Called with the line's text (NULL while nothing was typed) when return
// or line feed is typed.
typedef void (*input_keyboard_line_complete_t)(void *userdata, const char *line);

// The line being edited; at most one exists.
struct input_keyboard_line
{
   char *buffer;    // UTF-8, NUL-terminated, or NULL
   uint32_t cursor; // insert position in bytes
   uint32_t size;   // length in bytes
   input_keyboard_line_complete_t cb;
   void *userdata;
};

// Makes a new empty line current (freeing the old one) and blocks keyboard
// mapping in the input driver while it lives; NULL when memory runs out.
struct input_keyboard_line *input_keyboard_start_line(void *userdata, input_keyboard_line_complete_t cb);
bool input_keyboard_line_active(void);
// Types one character into line; true when it completed the line.
bool input_keyboard_line_append(struct input_keyboard_line *line, uint32_t character);
// The end of text, walking UTF-8 characters; records the byte length of the
// last one for the next delete.
const char *input_keyboard_line_utf8_end(const char *text);

// A waiter for key presses. Answering false declines the key: the waiting
// then ends when a key is released.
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
   KEYBOARD_CTL_LINE_FREE,       // also any unknown request
   KEYBOARD_CTL_START_WAIT_KEYS, // data: const struct input_keyboard_wait *; false when NULL
   KEYBOARD_CTL_CANCEL_WAIT_KEYS
};
bool input_keyboard_ctl(enum input_keyboard_ctl_state state, void *data);

#endif
