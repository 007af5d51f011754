/*
 * Stands in for a pad driver without any device behind it: start-up succeeds and every pad number
 * counts as present, while buttons and axes stay at rest and no state is kept.
 */
#include "input/input_driver.h"
#include "input/input_joypad_driver.h"

#include <string.h>

static bool null_joypad_init(void *)
{
   return true;
}

static bool null_joypad_query_pad(unsigned)
{
   return true;
}

static void null_joypad_destroy(void)
{
}

static bool null_joypad_button(unsigned, uint16_t)
{
   return false;
}

static void null_joypad_get_buttons(unsigned, struct input_bits *state)
{
   // The caller's record may hold old bits, so it is cleared as a whole.
   memset(state, 0, sizeof(*state));
}

static int16_t null_joypad_axis(unsigned, uint32_t)
{
   return 0;
}

static void null_joypad_poll(void)
{
}

static const char *null_joypad_name(unsigned)
{
   return "null";
}

const struct input_joypad_driver null_joypad = {
   .init = null_joypad_init,
   .query_pad = null_joypad_query_pad,
   .destroy = null_joypad_destroy,
   .button = null_joypad_button,
   .get_buttons = null_joypad_get_buttons,
   .axis = null_joypad_axis,
   .poll = null_joypad_poll,
   .name = null_joypad_name,
   .ident = "null",
};
