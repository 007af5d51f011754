/*
 * Supplies a camera driver that accepts every call without doing anything, and the NULL-ended
 * table of drivers that holds it.
 */
#include "input/camera_driver.h"

// The null camera starts (a non-NULL instance) and delivers no frames.
static void *null_camera_init(const char *, uint64_t, unsigned, unsigned)
{
   // Not a real address; the functions here ignore the data argument and do not dereference it.
   return (void *)-1;
}

static void null_camera_free(void *)
{
}

static bool null_camera_start(void *)
{
   return true;
}

static void null_camera_stop(void *)
{
}

static bool null_camera_poll(void *, camera_frame_raw_framebuffer_t, camera_frame_texture_t)
{
   return true;
}

const struct camera_driver camera_null = {
   .init = null_camera_init,
   .free = null_camera_free,
   .start = null_camera_start,
   .stop = null_camera_stop,
   .poll = null_camera_poll,
   .ident = "null",
};

const struct camera_driver *const camera_drivers[] = {
   &camera_null,
   NULL,
};
