#include "gfx/video_driver.h"

static bool video_driver_threaded_setting;

bool *video_driver_threaded_setting_ptr(void)
{
   return &video_driver_threaded_setting;
}
