/*
 * Routes LED states to one current back end, which is the null driver until led_driver_init picks
 * another. Init selects by name and runs the chosen driver's init, led_driver_set_led forwards a
 * state, and led_driver_free runs the driver's free and goes back to the null driver, so a later
 * set call still has a target. The overlay back end turns a state into the visibility of an
 * overlay picture, through a map it reads from the settings at init.
 */
#include "input/led_driver.h"

#include <stddef.h>

#include "config/configuration.h"
#include "input/input_overlay.h"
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

// The overlay driver shows an LED as a picture of the active overlay:
// "led%u_map" names its picture index, and the picture shows while the LED
// is on.
enum
{
   OVERLAY_LED_COUNT = 32
};

static struct
{
   int state[OVERLAY_LED_COUNT];
   int map[OVERLAY_LED_COUNT]; // negative: no picture
} overlay_leds;

static void overlay_led_init(void)
{
   const struct settings *settings = config_get_ptr();
   log_info("[LED]: overlay LED driver init\n");
   for (int led = 0; led < OVERLAY_LED_COUNT; led++)
   {
      overlay_leds.state[led] = 0;
      // An LED at or past SETTINGS_MAX_LEDS, or a run without settings, takes UINT32_MAX, which
      // the next line turns into -1; a setting of 3 stays 3.
      uint32_t map = settings && led < SETTINGS_MAX_LEDS ? settings->uints.led_map[led] : UINT32_MAX;
      overlay_leds.map[led] = map > INT32_MAX ? -1 : (int)map;
      log_info("[LED]: overlay map[%d]=%d\n", led, overlay_leds.map[led]);
      if (overlay_leds.map[led] >= 0)
         input_overlay_set_visibility(overlay_leds.map[led], OVERLAY_VISIBILITY_HIDDEN);
   }
}

static void overlay_led_free(void)
{
   log_info("[LED]: overlay LED driver free\n");
}

static void overlay_led_set(int led, int state)
{
   // The number indexes both fixed arrays, so only 0 to 31 may pass.
   if (led < 0 || led >= OVERLAY_LED_COUNT)
   {
      log_info("[LED]: invalid led %d\n", led);
      return;
   }
   // The state is kept even when the LED has no picture.
   overlay_leds.state[led] = state;
   int picture = overlay_leds.map[led];
   if (picture < 0)
      return;
   input_overlay_set_visibility(picture, state ? OVERLAY_VISIBILITY_VISIBLE : OVERLAY_VISIBILITY_HIDDEN);
   log_info("[LED]: set visibility %d %d\n", picture, state);
}

const struct led_driver overlay_led_driver = {
   .init = overlay_led_init,
   .free = overlay_led_free,
   .set_led = overlay_led_set,
   .ident = "Overlay",
};

static const struct led_driver *led_current = &null_led_driver;

const struct led_driver *led_driver_init(const char *name)
{
   if (!name)
      name = "null";
   led_current = str_equal(name, "overlay") ? &overlay_led_driver : &null_led_driver;
   log_info("[LED]: LED driver = '%s' %p\n", led_current->ident, (const void *)led_current);
   led_current->init();
   return led_current;
}

void led_driver_free(void)
{
   led_current->free();
   led_current = &null_led_driver;
}

void led_driver_set_led(int led, int state)
{
   led_current->set_led(led, state);
}
