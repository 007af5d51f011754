#include "menu/menu_input.h"

#include <string.h>

#include "command.h"
#include "configuration.h"
#include "input/input_driver.h"
#include "menu/menu_animation.h"
#include "menu/menu_driver.h"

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
#define MENU_REPEAT_FIRST_MS  200.0f
#define MENU_REPEAT_NEXT_MS   100.0f
#define MENU_SCROLL_ACCEL_MAX 64u
// The key that toggles the mouse grab while the menu is shown ("f11").
#define MENU_KEY_GRAB_MOUSE 292

static struct
{
   bool armed;
   bool first; // the next repeat is the first of this hold
   float elapsed_ms;
   float threshold_ms;
   bool ok_old;
} menu_repeat = {false, true, 0.0f, 0.0f, false};

static struct menu_pointer_state menu_pointer;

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

static void menu_input_repeat(const struct input_bits *pressed, struct input_bits *trigger)
{
   if (!menu_input_any_pressed(pressed))
   {
      menu_repeat.armed = false;
      menu_repeat.first = true;
      menu_input_set_scroll_accel(0);
   }
   else
   {
      if (!menu_repeat.armed)
      {
         menu_repeat.armed = true;
         menu_repeat.elapsed_ms = 0.0f;
         menu_repeat.threshold_ms = menu_repeat.first ? MENU_REPEAT_FIRST_MS : MENU_REPEAT_NEXT_MS;
      }
      if (menu_repeat.elapsed_ms >= menu_repeat.threshold_ms)
      {
         menu_repeat.armed = false;
         trigger->pressed[0] |= pressed->pressed[0] & MENU_REPEAT_MASK;
         unsigned accel = 0;
         menu_driver_control(MENU_REQ_GET_SCROLL_ACCEL, &accel);
         menu_input_set_scroll_accel(accel + 1 < MENU_SCROLL_ACCEL_MAX ? accel + 1 : MENU_SCROLL_ACCEL_MAX);
      }
      menu_repeat.first = false;
   }
   menu_repeat.elapsed_ms += menu_animation_delta_ms;
}

struct menu_bind_action
{
   unsigned bind;
   enum menu_action_code action;
};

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

enum menu_action_code menu_event_from_input(struct input_bits *pressed, struct input_bits *trigger)
{
   const struct settings *settings = config_get_ptr();
   unsigned ok_bit = MENU_BIND_A;
   unsigned cancel_bit = MENU_BIND_B;
   // The pad profiles cannot override the swap yet.
   if (settings && settings->bools.menu_swap_ok_cancel_buttons)
   {
      ok_bit = MENU_BIND_B;
      cancel_bit = MENU_BIND_A;
   }

   bool ok_now = input_bits_get(pressed, ok_bit);
   bool ok_edge = ok_now && !menu_repeat.ok_old;
   menu_repeat.ok_old = ok_now;

   menu_input_repeat(pressed, trigger);

   enum menu_action_code action = menu_input_first_action(trigger, ok_edge, cancel_bit);

   if (menu_keyboard_key_state[MENU_KEY_GRAB_MOUSE])
   {
      command_event(EVENT_CMD_GRAB_MOUSE_TOGGLE, NULL);
      menu_keyboard_key_state[MENU_KEY_GRAB_MOUSE] = 0;
   }

   if (input_bits_get(trigger, MENU_BIND_EXIT_EMULATOR))
      return MENU_ACT_QUIT;

   // No menu driver reads a pointer yet: the pointer stays at rest.
   menu_pointer.x = 0;
   menu_pointer.y = 0;
   menu_pointer.dx = 0;
   menu_pointer.dy = 0;
   menu_pointer.accel = 0.0f;
   menu_pointer.back = 0;
   menu_pointer.pressed[0] = 0;
   menu_pointer.pressed[1] = 0;
   menu_pointer.touch_ptr = 0;
   return action;
}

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
         memset(&menu_pointer, 0, sizeof(menu_pointer));
         return true;
   }
   return true;
}
