#include "input/input_driver.h"

#include "kelora-common/log/log.h"

static void *null_input_init(const char *)
{
   log_info("Using the null input driver. Vantoro will ignore you.\n");
   return (void *)-1;
}

static void null_input_poll(void *)
{
}

static int16_t null_input_state(void *, const struct joypad_info *, const struct input_bind **, unsigned, unsigned,
                                unsigned, unsigned)
{
   return 0;
}

static void null_input_free(void *)
{
}

static bool null_input_set_sensor_state(void *, unsigned, unsigned, unsigned)
{
   return false;
}

static uint64_t null_input_get_capabilities(void *)
{
   return 1u << 1; // joypad only
}

static void null_input_grab_mouse(void *, bool)
{
}

static bool null_input_set_rumble(void *, unsigned, unsigned, uint16_t)
{
   return false;
}

static bool null_input_keyboard_mapping_is_blocked(void *)
{
   return false;
}

const struct input_driver input_null = {
   null_input_init,
   null_input_poll,
   null_input_state,
   null_input_free,
   null_input_set_sensor_state,
   NULL,
   null_input_get_capabilities,
   "null",
   null_input_grab_mouse,
   NULL,
   null_input_set_rumble,
   NULL,
   NULL,
   null_input_keyboard_mapping_is_blocked,
   NULL,
};
