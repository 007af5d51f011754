#ifndef INPUT_INPUT_FRONT_H
#define INPUT_INPUT_FRONT_H

#include <stdbool.h>
#include <stdint.h>

#include "kelora.h"

// What the front end asks of the input front and of the camera, location
// and LED fronts.

// Values that configuration keys of the same names are bound to.
extern unsigned input_max_users;   // the number of users the input front serves
extern float input_axis_threshold; // how far an axis moves before it counts as pressed

// The per-frame input poll, and the answer to a core's input query.
void input_driver_poll(void);
int16_t input_state(unsigned port, unsigned device, unsigned index, unsigned id);

bool input_driver_set_rumble_state(unsigned port, enum kelo_rumble_effect effect, uint16_t strength);
bool input_driver_set_sensor_state(unsigned port, unsigned action, unsigned rate);
float input_driver_get_sensor_input(unsigned port, unsigned id);
// The driver's device mask; false without the operation or an instance.
bool input_driver_get_capabilities(uint64_t *capabilities);

// While set the front ends run video and audio without waiting
// (fast-forward).
extern bool input_driver_nonblock_state;

// The camera, location and wifi fronts each keep a flag that lets their
// driver survive one teardown; starting the class clears it.
enum camera_driver_ctl_state
{
   CAMERA_CTL_NONE = 0,             // reset: no driver, no instance, nothing wanted
   CAMERA_CTL_DEINIT = 2,
   CAMERA_CTL_UNSET_OWN_DRIVER = 4,
   CAMERA_CTL_OWNS_DRIVER = 5,
   CAMERA_CTL_SET_ACTIVE = 6,       // the core gave capability bits
   CAMERA_CTL_UNSET_ACTIVE = 7,
   CAMERA_CTL_IS_ACTIVE = 8,
   CAMERA_CTL_FIND_DRIVER = 9,
   CAMERA_CTL_SET_CB = 10,          // data: the core's struct kelo_camera_ops, copied
   CAMERA_CTL_INIT = 13             // starts the driver with the core's request
};
bool camera_driver_ctl(enum camera_driver_ctl_state state, void *data);
bool camera_driver_start(void);
void camera_driver_stop(void);

enum location_driver_ctl_state
{
   LOCATION_CTL_NONE = 0,           // reset
   LOCATION_CTL_DEINIT = 1,         // the core's deinitialised callback, then the driver's free
   LOCATION_CTL_UNSET_OWN_DRIVER = 3,
   LOCATION_CTL_OWNS_DRIVER = 4,
   LOCATION_CTL_UNSET_ACTIVE = 6,
   LOCATION_CTL_IS_ACTIVE = 7
};
bool location_driver_ctl(enum location_driver_ctl_state state, void *data);
bool find_location_driver(void);
// Starts the found driver; false (no instance) when its init fails.
bool location_driver_init(void);
bool location_driver_has_instance(void);
bool location_driver_start(void);
void location_driver_stop(void);
bool location_driver_get_position(double *latitude, double *longitude, double *horizontal_accuracy,
                                  double *vertical_accuracy);
void location_driver_set_interval(unsigned interval_ms, unsigned interval_distance);

enum wifi_driver_ctl_state
{
   WIFI_CTL_NONE = 0, // reset
   WIFI_CTL_DEINIT = 2,
   WIFI_CTL_UNSET_OWN_DRIVER = 4,
   WIFI_CTL_OWNS_DRIVER = 5,
   WIFI_CTL_FIND_DRIVER = 9
};
bool wifi_driver_ctl(enum wifi_driver_ctl_state state, void *data);

void led_driver_set_led(int led, int state);

#endif
