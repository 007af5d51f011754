#ifndef INPUT_INPUT_FRONT_H
#define INPUT_INPUT_FRONT_H

#include <stdbool.h>
#include <stdint.h>

#include "kelora.h"

// What the front end asks of the input front and of the camera, location
// and LED fronts.

// The number of users the input front serves ("input_max_users").
extern unsigned input_max_users;

// The per-frame input poll, and the answer to a core's input query.
void input_driver_poll(void);
int16_t input_state(unsigned port, unsigned device, unsigned index, unsigned id);

bool input_driver_set_rumble_state(unsigned port, enum kelo_rumble_effect effect, uint16_t strength);
bool input_driver_set_sensor_state(unsigned port, unsigned action, unsigned rate);
float input_driver_get_sensor_input(unsigned port, unsigned id);
// The driver's device mask; false without the operation or an instance.
bool input_driver_get_capabilities(uint64_t *capabilities);

enum camera_driver_ctl_state
{
   CAMERA_CTL_SET_ACTIVE = 6,   // the core gave capability bits
   CAMERA_CTL_UNSET_ACTIVE = 7,
   CAMERA_CTL_SET_CB = 10       // data: the core's struct kelo_camera_ops, copied
};
bool camera_driver_ctl(enum camera_driver_ctl_state state, void *data);
bool camera_driver_start(void);
void camera_driver_stop(void);

enum location_driver_ctl_state
{
   LOCATION_CTL_UNSET_ACTIVE = 6
};
bool location_driver_ctl(enum location_driver_ctl_state state, void *data);
bool location_driver_start(void);
void location_driver_stop(void);
bool location_driver_get_position(double *latitude, double *longitude, double *horizontal_accuracy,
                                  double *vertical_accuracy);
void location_driver_set_interval(unsigned interval_ms, unsigned interval_distance);

void led_driver_set_led(int led, int state);

#endif
