#ifndef MENU_MENU_INPUT_H
#define MENU_MENU_INPUT_H

#include <stdbool.h>
#include <stdint.h>

// Pad and keyboard binds turned into one menu action per frame, and the
// pointer state the menu drivers read.

enum menu_action_code
{
   MENU_ACT_NONE = 0,
   MENU_ACT_UP = 1,
   MENU_ACT_DOWN = 2,
   MENU_ACT_LEFT = 3,
   MENU_ACT_RIGHT = 4,
   MENU_ACT_OK = 5,
   MENU_ACT_SEARCH = 6,
   MENU_ACT_SCAN = 7,
   MENU_ACT_CANCEL = 8,
   MENU_ACT_INFO = 9,
   MENU_ACT_SELECT = 10,
   MENU_ACT_START = 11,
   MENU_ACT_NEXT_LETTER = 12,
   MENU_ACT_PREV_LETTER = 13,
   MENU_ACT_TOGGLE = 14,
   MENU_ACT_QUIT = 17
};

struct input_bits;
struct menu_entry_callbacks;
struct menu_entry_view;

// pressed: the binds held this frame; trigger: those newly pressed, to
// which the held directions and L/R are added when they repeat. While the
// on-screen keyboard is shown the binds move over it instead, and trigger
// is cleared.
enum menu_action_code menu_event_from_input(struct input_bits *pressed, struct input_bits *trigger);

// The mouse's part of a pass for the selected entry (its callbacks and
// view): clicks, wheel, the cursor's hiding; the result of a tap, else 0.
int menu_mouse_step(struct menu_entry_callbacks *cbs, struct menu_entry_view *entry, enum menu_action_code action);
// The touch screen's part: taps, long presses (start), drags, back; the
// result of the action it ran, else 0; -1 without settings.
int menu_touch_step(struct menu_entry_callbacks *cbs, struct menu_entry_view *entry, enum menu_action_code action);

// The on-screen keyboard's key (0 to 43) at (x, y) of a width x height
// screen, -1 for none.
int menu_osk_ptr_at_pos(void *data, int x, int y, unsigned width, unsigned height);

// One read of the input driver's state, port 0, as a pad of user 1; 0
// without a driver.
int16_t menu_input_driver_state(unsigned device, unsigned index, unsigned id);

struct menu_pointer_state
{
   unsigned ptr;       // entry under the mouse
   unsigned touch_ptr; // entry under the touch
   uint8_t back;
   uint8_t pressed[2]; // first and second contact
   int16_t x;          // frame-buffer pixels
   int16_t y;
   int16_t dx; // drag since the last frame
   int16_t dy;
   unsigned counter; // frames pressed
   float accel;
   bool moved; // the press has become a drag
};

struct menu_pointer_state *menu_pointer_state_get_ptr(void);

enum menu_pointer_state_request
{
   MENU_POINTER_SET_PTR = 1,       // data: const unsigned *
   MENU_POINTER_SET_TOUCH_PTR = 2, // data: const unsigned *
   MENU_POINTER_GET_ACCEL = 3,     // data: float *
   MENU_POINTER_SET_ACCEL = 4,     // data: const float *
   MENU_POINTER_IS_MOVED = 5,
   MENU_POINTER_SET_MOVED = 6,
   MENU_POINTER_UNSET_MOVED = 7,
   MENU_POINTER_RESET = 8
};

// MENU_POINTER_IS_MOVED answers the moved flag; a request whose data is
// NULL answers false; every other request true.
bool menu_pointer_state_control(enum menu_pointer_state_request request, void *data);

#endif
