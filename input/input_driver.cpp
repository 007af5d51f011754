/*
 * Lists the input drivers and holds the program-wide records of the chosen driver, the running
 * instance and the video window, handed out by address so that other modules can write them.
 */
#include "input/input_driver.h"

#include "config/configuration.h"
#include "kelora-common/log/log.h"
#include "run/driver_list.h"

const struct input_driver *const input_drivers[] = {
   &input_winraw,
   &input_null,
   NULL,
};

static const struct input_driver *input_driver_current;

static struct input_driver_started input_driver_started_record;
static struct input_video_window input_video_window_record;

const struct input_driver **input_driver_current_ptr(void)
{
   return &input_driver_current;
}

struct input_driver_started *input_driver_started_ptr(void)
{
   return &input_driver_started_record;
}

struct input_video_window *input_video_window_ptr(void)
{
   return &input_video_window_record;
}

bool find_input_driver(void)
{
   const char *name = config_get_ptr()->arrays.input_driver;
   // The search yields an index, falling back to 0, so the table needs at least one driver before
   // its NULL.
   input_driver_current =
      input_drivers[driver_list_find_or_first(driver_list_ident<struct input_driver>, input_drivers, "input", name)];
   return true;
}
