#ifndef INPUT_LED_DRIVER_H
#define INPUT_LED_DRIVER_H

// One LED back end: the core's LED states go to it.
struct led_driver
{
   void (*init)(void);
   void (*free)(void);
   void (*set_led)(int led, int state);
   const char *ident;
};

extern const struct led_driver null_led_driver;
extern const struct led_driver overlay_led_driver;

// The driver "led_driver" names: "overlay", else the null driver; its
// init is called. NULL name: the null driver.
const struct led_driver *led_driver_init(const char *name);
// The current driver's free; the null driver is current afterwards.
void led_driver_free(void);

#endif
