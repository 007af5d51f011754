#include "gfx/video_driver.h"

#include <string.h>

#include "core_environment.h"

static bool video_driver_threaded_setting;

bool *video_driver_threaded_setting_ptr(void)
{
   return &video_driver_threaded_setting;
}

// Until the video front runs drivers, no driver is running: frames are
// dropped and every driver operation answers as for a missing one.
static enum kelo_pixel_format video_driver_pix_fmt;

void video_driver_set_pixel_format(enum kelo_pixel_format format)
{
   video_driver_pix_fmt = format;
}

enum kelo_pixel_format video_driver_get_pixel_format(void)
{
   return video_driver_pix_fmt;
}

const char *video_driver_get_ident(void)
{
   return NULL;
}

bool video_driver_set_rotation(unsigned)
{
   return false;
}

void video_driver_frame(const void *, unsigned, unsigned, size_t)
{
}

uintptr_t video_driver_get_current_framebuffer(void)
{
   return 0;
}

kelo_proc_address_t video_driver_get_proc_address(const char *)
{
   return NULL;
}

bool video_driver_is_active(void)
{
   return false;
}

bool video_driver_get_current_software_framebuffer(void *)
{
   return false;
}

bool video_driver_get_hw_render_interface(void *)
{
   return false;
}

void video_driver_destroy_hw_context(void)
{
   struct kelo_hw_render_callback *hw_render = core_environment_hw_render_ptr();
   if (hw_render->context_destroy)
      hw_render->context_destroy();
   memset(hw_render, 0, sizeof(*hw_render));
   *core_environment_context_negotiation_ptr() = NULL;
}

void video_driver_display_lock(void)
{
}

void video_driver_display_unlock(void)
{
}
