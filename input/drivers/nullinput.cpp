/*
 * An input driver for running without input: it starts successfully, ignores its instance pointer
 * and reports nothing pressed, moved or supported beyond the joypad capability bit.
 */
#include "input/input_driver.h"

#include "kelora-common/log/log.h"

static void *null_input_init(const char *)
{
   log_info("Using the null input driver. Vantoro will ignore you.\n");
   // Non-NULL but not a real address, so it must not be dereferenced or freed.
   return (void *)-1;
}

static void null_input_poll(void *)
{
}

static int16_t null_input_state(void *, const struct joypad_info *, const struct input_bind **, unsigned, unsigned,
                                unsigned, unsigned)
{
   // Zero serves as "not pressed", "no movement" and "centred" for whatever device is asked about.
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

// Members not named here are NULL, such as get_joypad_driver, so callers have to test them.
const struct input_driver input_null = {
   .init = null_input_init,
   .poll = null_input_poll,
   .input_state = null_input_state,
   .free = null_input_free,
   .set_sensor_state = null_input_set_sensor_state,
   .get_capabilities = null_input_get_capabilities,
   .ident = "null",
   .grab_mouse = null_input_grab_mouse,
   .set_rumble = null_input_set_rumble,
   .keyboard_mapping_is_blocked = null_input_keyboard_mapping_is_blocked,
};
