/*
 * Picks a display mode for a CRT from the running core's frames and keeps the matching aspect
 * ratio in force. crt_switch_frame turns the frame size and the settings into a width, a height
 * and a rate; when width, height or centring differ from the previous frame's, crt_screen_setup
 * rounds the rate and line count and asks the display server. Both work on crt_state, whose
 * previous_ fields hold back repeated requests.
 */
#include "gfx/video_crt_switch.h"

#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "run/run_state.h"

static struct crt_switch_state crt_state;

struct crt_switch_state *crt_switch_state_ptr(void)
{
   return &crt_state;
}

static float crt_core_hz(void)
{
   return (float)runloop_av_info_ptr()->timing.frame_rate;
}

static void crt_set_aspect(float aspect)
{
   crt_state.aspect = aspect;
   video_driver_set_aspect_ratio_value(aspect);
}

// A CRT takes 50, 55 and 60 Hz, and twice 55 and 60.
static void crt_snap_rate(void)
{
   // 59.94 gives 60 and 119.88 gives 120. Rates just above 100 also go to 120, as twice 50 is not
   // offered.
   const float hz = crt_state.hz;
   if (hz < 100.0f)
      crt_state.standard_hz = hz < 53.0f ? 50 : hz < 57.0f ? 55 : 60;
   else if (hz > 100.0f)
      crt_state.standard_hz = hz < 106.0f ? 120 : hz < 114.0f ? 110 : 120;
}

// The tests run in sequence and see the height left by earlier ones: 239 lines become 240, then
// 254 at 55 Hz. Each rounding step takes the aspect from the height it was given, before raising
// it.
void crt_screen_setup(unsigned width, unsigned height)
{
   if (crt_state.hz != crt_state.previous_hz)
   {
      crt_snap_rate();
      video_driver_set_refresh_rate((float)crt_state.standard_hz);
      crt_state.previous_hz = crt_state.hz;
   }

   // Reached when a fixed super width has replaced the 4 that crt_switch_frame tests for; such a
   // width is kept, and 2560 gives an aspect of 2560/240.
   if (height == 4)
   {
      if (width < 700)
         width = 320;
      height = 240;
      crt_set_aspect((float)width / 240.0f);
   }
   if (height < 200 && height != 144)
   {
      crt_set_aspect((float)width / (float)height);
      height = 200;
   }
   if (height > 200)
      crt_set_aspect((float)width / (float)height);
   if (height == 144 && crt_state.standard_hz == 50)
   {
      crt_set_aspect((float)width * 0.0034722222f);
      height = 288;
   }
   if (height > 200 && height < 224)
   {
      crt_set_aspect((float)width / (float)height);
      height = 224;
   }
   if (height > 224 && height < 240)
   {
      crt_set_aspect((float)width / (float)height);
      height = 240;
   }
   else if (height > 240 && height < 255)
   {
      crt_set_aspect((float)width / (float)height);
      height = 254;
   }
   else if (height == 528 && crt_state.standard_hz == 60)
   {
      // The factor is 1/528, so the aspect follows the frame's own lines although the mode has
      // 480.
      crt_set_aspect((float)width * 0.0018939394f);
      height = 480;
   }
   // From 240 to 254 lines a 55 Hz mode takes 254.
   if (height >= 240 && height <= 254 && crt_state.standard_hz == 55)
   {
      crt_set_aspect((float)width / (float)height);
      height = 254;
   }

   video_display_server_set_resolution(width, height, (int)crt_state.standard_hz, crt_state.hz, crt_state.center_adjust,
                                       (int)crt_state.monitor_index, crt_state.center_adjust);
   video_driver_apply_state_changes();
}

void crt_switch_frame(unsigned width, unsigned height, const struct video_frame_info *info)
{
   if (!info->crt_switch_resolution)
   {
      crt_state.active = false;
      return;
   }
   crt_state.active = true;

   const unsigned super = info->crt_switch_resolution_super;
   if (super == 2560 || super == 3840 || super == 1920)
   {
      width = super;
      crt_state.dynamic_super = false;
   }
   else
      crt_state.dynamic_super = super == 1;

   // The 4x4 frame before any content.
   if (width == 4)
   {
      width = 320;
      height = 240;
   }

   crt_state.height = height;
   crt_state.hz = crt_core_hz();

   if (crt_state.dynamic_super)
   {
      // The smallest multiple of 1.5 widths whose lines pass 15 kHz.
      unsigned w = 0;
      // A width of 256 at 60 Hz steps by 384: 768 * 261 * 60 stays below the limit and 1152 passes
      // it. If none passes, the ninth multiple stands.
      for (unsigned k = 0; k < 10; k++)
      {
         w = (unsigned)((double)k * ((double)width * 1.5));
         if ((float)(w * 261) * crt_state.hz > 15000000.0f)
            break;
      }
      width = w;
   }

   crt_state.width = width;
   crt_state.center_adjust = info->crt_switch_center_adjust;
   crt_state.monitor_index = info->monitor_index;

   // Comes after the width is chosen, so the dynamic width rests on the core's own rate. Here 60
   // gives 120, and so does 50.
   if (info->crt_switch_resolution == 2)
   {
      const float core_hz = crt_core_hz();
      crt_state.hz = core_hz > 53.0f ? 2.0f * core_hz : 120.0f;
   }

   if (height != crt_state.previous_height || width != crt_state.previous_width ||
       crt_state.center_adjust != crt_state.previous_center)
      crt_screen_setup(width, height);
   crt_state.previous_height = height;
   crt_state.previous_width = width;
   crt_state.previous_center = crt_state.center_adjust;

   // Some modes (144 lines away from 50 Hz) imply no aspect: the ratio in
   // force stays rather than becoming 0.
   if (crt_state.aspect > 0.0f && video_driver_get_aspect_ratio() != crt_state.aspect)
   {
      // Puts back the last ratio set here if the driver's has changed since, without asking for a
      // new mode.
      video_driver_set_aspect_ratio_value(crt_state.aspect);
      video_driver_apply_state_changes();
   }
}
