#include "input/input_front.h"

#include <string.h>

// Until the input front runs drivers, none runs: inputs read as released,
// and the camera, location and LED services are absent.
unsigned input_max_users = 5;

static struct kelo_camera_ops camera_cb;
static bool camera_wanted;
static bool location_wanted;

void input_driver_poll(void)
{
}

int16_t input_state(unsigned, unsigned, unsigned, unsigned)
{
   return 0;
}

bool input_driver_set_rumble_state(unsigned, enum kelo_rumble_effect, uint16_t)
{
   return false;
}

bool input_driver_set_sensor_state(unsigned, unsigned, unsigned)
{
   return false;
}

float input_driver_get_sensor_input(unsigned, unsigned)
{
   return 0.0f;
}

bool input_driver_get_capabilities(uint64_t *)
{
   return false;
}

bool camera_driver_ctl(enum camera_driver_ctl_state state, void *data)
{
   switch (state)
   {
      case CAMERA_CTL_SET_ACTIVE:
         camera_wanted = true;
         return true;
      case CAMERA_CTL_UNSET_ACTIVE:
         camera_wanted = false;
         return true;
      case CAMERA_CTL_SET_CB:
         if (!data)
            return false;
         memcpy(&camera_cb, data, sizeof(camera_cb));
         return true;
   }
   return false;
}

bool camera_driver_start(void)
{
   return false;
}

void camera_driver_stop(void)
{
}

bool location_driver_ctl(enum location_driver_ctl_state state, void *)
{
   if (state == LOCATION_CTL_UNSET_ACTIVE)
   {
      location_wanted = false;
      return true;
   }
   return false;
}

bool location_driver_start(void)
{
   return false;
}

void location_driver_stop(void)
{
}

bool location_driver_get_position(double *latitude, double *longitude, double *horizontal_accuracy,
                                  double *vertical_accuracy)
{
   *latitude = 0.0;
   *longitude = 0.0;
   *horizontal_accuracy = 0.0;
   *vertical_accuracy = 0.0;
   return false;
}

void location_driver_set_interval(unsigned, unsigned)
{
}

void led_driver_set_led(int, int)
{
}
