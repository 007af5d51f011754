#include "input/led_driver.h"

#include <stddef.h>

#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"

static void led_nothing(void)
{
}

static void led_set_nothing(int, int)
{
}

const struct led_driver null_led_driver = {
   .init = led_nothing,
   .free = led_nothing,
   .set_led = led_set_nothing,
   .ident = "null",
};

// The overlay's LED pictures are not built yet: the states go nowhere.
const struct led_driver overlay_led_driver = {
   .init = led_nothing,
   .free = led_nothing,
   .set_led = led_set_nothing,
   .ident = "overlay",
};

static const struct led_driver *led_current = &null_led_driver;

const struct led_driver *led_driver_init(const char *name)
{
   if (!name)
      name = "null";
   led_current = str_equal(name, "overlay") ? &overlay_led_driver : &null_led_driver;
   log_info("[LED]: LED driver = '%s' %p\n", name, (const void *)led_current);
   led_current->init();
   return led_current;
}

void led_driver_free(void)
{
   led_current->free();
   led_current = &null_led_driver;
}
