#include "input/input_front.h"

#include <string.h>

// Until the camera, location and LED fronts run drivers, none runs: the
// services are absent.
static struct kelo_camera_ops camera_cb;
static bool camera_wanted;
static bool location_wanted;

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
