/*
 * Picks the joypad driver that starts and turns a user's binds into pressed states and analog
 * values read from it. A query resolves each bind to a button or axis, taking the user's own bind
 * first and the pad's automatic one second, then asks the driver for the pad at joy_idx. Nothing
 * is kept between calls: the caller passes in the driver, the pad info and the binds each time.
 */
#include "input/input_joypad_driver.h"

#include <stdlib.h>

#include "input/input_binds.h"
#include "input/input_driver.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"

// Order is priority: the search stops at the first driver whose init succeeds. The closing NULL
// ends both search loops.
const struct input_joypad_driver *const joypad_drivers[] = {
   &xinput_joypad,
   &null_joypad,
   NULL,
};

const struct input_joypad_driver *input_joypad_init_first(void *input_data)
{
   for (unsigned i = 0; joypad_drivers[i]; i++)
      if (joypad_drivers[i]->init(input_data))
      {
         log_info("[Joypad]: Found joypad driver: \"%s\".\n", joypad_drivers[i]->ident);
         return joypad_drivers[i];
      }
   return NULL;
}

// A named driver is matched without regard to case and must also start; an empty, unknown or
// failing name falls back to the table order.
const struct input_joypad_driver *input_joypad_init_driver(const char *ident, void *input_data)
{
   if (!str_is_empty(ident))
      for (unsigned i = 0; joypad_drivers[i]; i++)
         if (str_equal_nocase(ident, joypad_drivers[i]->ident) && joypad_drivers[i]->init(input_data))
         {
            log_info("[Joypad]: Found joypad driver: \"%s\".\n", joypad_drivers[i]->ident);
            return joypad_drivers[i];
         }
   return input_joypad_init_first(input_data);
}

// Button and axis fall back separately, so a bind with only a button set by the user still gets
// its axis from the automatic binds.
static uint16_t input_joypad_key(const struct joypad_info *joypad, const struct input_bind *binds, unsigned id)
{
   if (binds[id].joykey != NO_BTN)
      return binds[id].joykey;
   return joypad && joypad->auto_binds ? joypad->auto_binds[id].joykey : NO_BTN;
}

static uint32_t input_joypad_axis(const struct joypad_info *joypad, const struct input_bind *binds, unsigned id)
{
   if (binds[id].joyaxis != AXIS_NONE)
      return binds[id].joyaxis;
   return joypad && joypad->auto_binds ? joypad->auto_binds[id].joyaxis : AXIS_NONE;
}

static bool input_joypad_button_pressed(const struct input_joypad_driver *drv, const struct joypad_info *joypad,
                                        const struct input_bind *binds, unsigned id)
{
   uint16_t key = input_joypad_key(joypad, binds, id);
   return key != NO_BTN && drv->button(joypad->joy_idx, key);
}

// The bound axis's value with its sign dropped.
static int input_joypad_axis_magnitude(const struct input_joypad_driver *drv, const struct joypad_info *joypad,
                                       const struct input_bind *binds, unsigned id)
{
   uint32_t axis = input_joypad_axis(joypad, binds, id);
   return axis == AXIS_NONE ? 0 : abs((int)drv->axis(joypad->joy_idx, axis));
}

bool input_joypad_pressed(const struct input_joypad_driver *drv, const struct joypad_info *joypad,
                          const struct input_bind *binds, unsigned id)
{
   if (!drv || !joypad || !binds || id >= INPUT_BIND_COUNT)
      return false;
   if (input_joypad_button_pressed(drv, joypad, binds, id))
      return true;
   // The comparison is strict: with a threshold of 0.5, a magnitude of 16384 is not pressed and
   // 16385 is.
   return (float)input_joypad_axis_magnitude(drv, joypad, binds, id) / 32768.0f > joypad->axis_threshold;
}

int16_t input_joypad_analog_value(const struct input_joypad_driver *drv, const struct joypad_info *joypad,
                                  unsigned port, unsigned index, unsigned id, const struct input_bind *binds)
{
   (void)port;
   if (!drv || !joypad || !binds)
      return 0;
   if (index == INPUT_ANALOG_BUTTON)
   {
      if (id > 15 || !binds[id].valid)
         return 0;
      int value = input_joypad_axis_magnitude(drv, joypad, binds, id);
      // A full -32768 has magnitude 32768, which does not fit in int16_t, hence the cap.
      if (value)
         return (int16_t)(value > 32767 ? 32767 : value);
      return input_joypad_button_pressed(drv, joypad, binds, id) ? 32767 : 0;
   }
   if (index > INPUT_ANALOG_RIGHT || id > INPUT_ANALOG_Y)
      return 0;
   // Each stick direction has its own bind, in plus and minus pairs from 16 up: index 1 with id 1
   // gives 22 and 23.
   unsigned plus = 16 + 4 * index + 2 * id;
   unsigned minus = plus + 1;
   if (binds[plus].valid && binds[minus].valid)
   {
      // Kept within the 16-bit range rather than wrapped: a full -32768
      // against a released minus half would otherwise turn negative.
      int value =
         input_joypad_axis_magnitude(drv, joypad, binds, plus) - input_joypad_axis_magnitude(drv, joypad, binds, minus);
      if (value > 32767)
         value = 32767;
      if (value < -32767)
         value = -32767;
      // A zero difference falls through, so buttons bound to the directions still count while the
      // axes rest or cancel out.
      if (value)
         return (int16_t)value;
   }
   // Buttons give full deflection, and holding both directions gives 0.
   bool plus_down = binds[plus].valid && input_joypad_button_pressed(drv, joypad, binds, plus);
   bool minus_down = binds[minus].valid && input_joypad_button_pressed(drv, joypad, binds, minus);
   if (plus_down && !minus_down)
      return 32767;
   if (minus_down && !plus_down)
      return -32767;
   return 0;
}
