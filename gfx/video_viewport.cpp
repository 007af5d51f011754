/*
 * Works out which aspect ratio the picture should have and which rectangle of the window it fills.
 * A table holds one value per ratio choice; the config, square-pixel and core entries are
 * recomputed from the settings and the core's geometry when video_driver_set_aspect_ratio selects
 * them. That call stores the chosen value in the shared video state, where video_viewport_compute
 * later reads it. A change of settings or geometry therefore reaches the viewport only once the
 * ratio has been set again.
 */
#include "gfx/video_front.h"

#include <math.h>
#include <stdio.h>

#include "config/configuration.h"
#include "gfx/video_front_state.h"
#include "run/run_state.h"

// The stored values are the truncated decimals, not the exact fractions.
static struct aspect_ratio_entry aspect_ratios[ASPECT_RATIO_END] = {
   {"4:3", 1.3333f},  {"16:9", 1.7778f},      {"16:10", 1.6f},         {"16:15", 16.0f / 15.0f}, {"21:9", 21.0f / 9.0f},
   {"1:1", 1.0f},     {"2:1", 2.0f},          {"3:2", 1.5f},           {"3:4", 0.75f},           {"4:1", 4.0f},
   {"9:16", 0.5625f}, {"5:4", 1.25f},         {"6:5", 1.2f},           {"7:9", 0.7777f},         {"8:3", 2.6666f},
   {"8:7", 1.1428f},  {"19:12", 1.5833f},     {"19:14", 1.3571f},      {"30:17", 1.7647f},       {"32:9", 3.5555f},
   {"Config", 0.0f},  {"Square pixel", 1.0f}, {"Core provided", 1.0f}, {"Custom", 0.0f},
};

struct aspect_ratio_entry *video_aspect_ratio_table(void)
{
   // The live table, not a copy: callers see the names and values the setters below write into it.
   return aspect_ratios;
}

void video_driver_set_viewport_config(void)
{
   const struct settings *settings = config_get_ptr();
   const struct kelo_game_geometry *geom = &runloop_av_info_ptr()->geometry;
   // A negative setting means automatic: the core's own aspect if allowed and known, else the
   // ratio of its base size.
   if (settings->floats.video_aspect_ratio < 0.0f)
   {
      if (geom->aspect > 0.0f && settings->bools.video_aspect_ratio_auto)
         aspect_ratios[ASPECT_RATIO_CONFIG].value = geom->aspect;
      else
      {
         // A zero size counts as 1, which keeps the division finite before the core has reported a
         // geometry.
         unsigned w = geom->base_w ? geom->base_w : 1;
         unsigned h = geom->base_h ? geom->base_h : 1;
         aspect_ratios[ASPECT_RATIO_CONFIG].value = (float)w / (float)h;
      }
   }
   else
      aspect_ratios[ASPECT_RATIO_CONFIG].value = settings->floats.video_aspect_ratio;
}

void video_driver_set_viewport_square_pixel(void)
{
   const struct kelo_game_geometry *geom = &runloop_av_info_ptr()->geometry;
   unsigned width = geom->base_w;
   unsigned height = geom->base_h;
   // Without a size the entry keeps its previous name and value.
   if (width == 0 || height == 0)
      return;
   // The loop stops below the smaller size, so a square core keeps d = 1
   // and reads "2:2" for 256x256: the stored name follows that rule.
   unsigned d = 1;
   unsigned smaller = width < height ? width : height;
   for (unsigned i = 1; i < smaller; i++)
      if (width % i == 0 && height % i == 0)
         d = i;
   // For 320x240 the largest common divisor is 80, giving "4:3" and 1.3333. For 256x256 the search
   // ends at 255 and finds 128, giving "2:2" and 1.0.
   unsigned aspect_x = width / d;
   unsigned aspect_y = height / d;
   snprintf(aspect_ratios[ASPECT_RATIO_SQUARE].name, sizeof(aspect_ratios[ASPECT_RATIO_SQUARE].name),
            "1:1 PAR (%u:%u DAR)", aspect_x, aspect_y);
   aspect_ratios[ASPECT_RATIO_SQUARE].value = (float)aspect_x / (float)aspect_y;
}

void video_driver_set_viewport_core(void)
{
   const struct kelo_game_geometry *geom = &runloop_av_info_ptr()->geometry;
   // The base size is required even when the core reports an aspect of its own; without it the old
   // value stays.
   if (geom->base_w == 0 || geom->base_h == 0)
      return;
   aspect_ratios[ASPECT_RATIO_CORE].value =
      geom->aspect > 0.0f ? geom->aspect : (float)geom->base_w / (float)geom->base_h;
}

void video_driver_set_aspect_ratio(void)
{
   struct video_front_state *video = video_front_state_ptr();
   unsigned index = config_get_ptr()->uints.aspect_ratio_index;
   // The computed entries must be refreshed before the table is read below; the fixed ratios and
   // the custom one are used as they stand.
   switch (index)
   {
      case ASPECT_RATIO_CONFIG:
         video_driver_set_viewport_config();
         break;
      case ASPECT_RATIO_SQUARE:
         video_driver_set_viewport_square_pixel();
         break;
      case ASPECT_RATIO_CORE:
         video_driver_set_viewport_core();
         break;
      default:
         break;
   }
   // The index comes from the settings, so it is checked before it reaches the table.
   if (index >= ASPECT_RATIO_END)
      return;
   video->aspect_ratio = aspect_ratios[index].value;
   // The driver is told after the shared value is stored, and gets the table index rather than the
   // ratio.
   if (video->poke && video->poke->set_aspect_ratio)
      video->poke->set_aspect_ratio(video->instance, index);
}

float video_driver_get_aspect_ratio(void)
{
   return video_front_state_ptr()->aspect_ratio;
}

void video_driver_set_aspect_ratio_value(float value)
{
   // Bypasses the table, so the value lasts until the next video_driver_set_aspect_ratio with a
   // valid index.
   video_front_state_ptr()->aspect_ratio = value;
}

static int nearest_int(float v)
{
   return (int)roundf(v);
}

void video_viewport_compute_integer(struct video_viewport *vp, unsigned width, unsigned height, bool keep_aspect,
                                    float aspect)
{
   const struct settings *settings = config_get_ptr();
   unsigned margin_x = 0;
   unsigned margin_y = 0;
   if (settings->uints.aspect_ratio_index == ASPECT_RATIO_CUSTOM)
   {
      const auto *custom = &settings->custom_viewport;
      // A custom size larger than the window gives no margin; the unsigned subtraction would wrap
      // around.
      margin_x = width > custom->width ? width - custom->width : 0;
      margin_y = height > custom->height ? height - custom->height : 0;
   }
   else
   {
      unsigned base_h = runloop_av_info_ptr()->geometry.base_h;
      if (base_h == 0)
         base_h = 1;
      // An aspect so small that the base width rounds to 0 keeps zero margins.
      unsigned base_w = (unsigned)nearest_int((float)base_h * aspect);
      // A window smaller than one unscaled picture cannot hold a whole multiple, so the picture
      // takes all of it.
      if (base_w == 0 || width < base_w || height < base_h)
         margin_x = margin_y = 0;
      else if (!keep_aspect)
      {
         // Each axis gets its own largest multiple: a 320x240 picture in 1920x1080 becomes
         // 1920x960.
         margin_x = width % base_w;
         margin_y = height % base_h;
      }
      else
      {
         // Both axes share the smaller factor. For 320x240 in 1920x1080 the factors are 6 and 4,
         // so 4 is used: margins 640 and 120, and a 1280x960 picture at 320,60.
         unsigned scale_x = width / base_w;
         unsigned scale_y = height / base_h;
         unsigned scale = scale_x < scale_y ? scale_x : scale_y;
         margin_x = width - base_w * scale;
         margin_y = height - base_h * scale;
      }
   }
   // With an odd margin the spare pixel falls on the right or bottom.
   vp->x = (int32_t)(margin_x / 2);
   vp->y = (int32_t)(margin_y / 2);
   vp->width = width - margin_x;
   vp->height = height - margin_y;
}

struct settings_viewport *video_viewport_get_custom(void)
{
   struct settings *settings = config_get_ptr();
   return settings ? &settings->custom_viewport : NULL;
}

void video_viewport_compute(struct video_viewport *vp, bool keep_aspect)
{
   struct video_front_state *video = video_front_state_ptr();
   const struct settings *settings = config_get_ptr();
   // The caller fills in the full size beforehand; the rest of the viewport is output.
   unsigned full_width = vp->full_width;
   unsigned full_height = vp->full_height;
   float device = full_height ? (float)full_width / (float)full_height : 0.0f;
   // The context's answer replaces the plain pixel ratio, as the pixels of a display need not be
   // square.
   if (video->context_instance && video->context.device_aspect)
      device = video->context.device_aspect(video->context_instance, full_width, full_height);

   // The whole window is the default that the early returns below leave in place.
   vp->x = 0;
   vp->y = 0;
   vp->width = full_width;
   vp->height = full_height;

   if (settings->bools.video_scale_integer)
   {
      video_viewport_compute_integer(vp, full_width, full_height, keep_aspect, video->aspect_ratio);
      return;
   }
   if (!keep_aspect)
      return;
   if (settings->uints.aspect_ratio_index == ASPECT_RATIO_CUSTOM)
   {
      const auto *custom = &settings->custom_viewport;
      // The custom rectangle is taken as it is, without clamping to the window.
      vp->x = (int32_t)custom->x;
      vp->y = (int32_t)custom->y;
      vp->width = custom->width;
      vp->height = custom->height;
      return;
   }
   float desired = video->aspect_ratio;
   // The tolerance absorbs the rounded table values: 1920x1080 is 1.77778 against the stored
   // 1.7778, and fills the window without bars.
   if (fabsf(device - desired) < 0.0001f || desired <= 0.0f || device <= 0.0f)
      return;
   if (device > desired)
   {
      // The window is wider than the picture, so bars go left and right. For 4:3 in 1920x1080
      // delta is 0.375, giving x = 240 and a width of 1440.
      float delta = (desired / device - 1.0f) / 2.0f + 0.5f;
      vp->x = nearest_int((float)full_width * (0.5f - delta));
      vp->width = (unsigned)nearest_int(2.0f * (float)full_width * delta);
   }
   else
   {
      // The same sum for bars above and below: 4:3 in 1080x1920 gives a delta of about 0.211, y =
      // 555 and a height of 810.
      float delta = (device / desired - 1.0f) / 2.0f + 0.5f;
      vp->y = nearest_int((float)full_height * (0.5f - delta));
      vp->height = (unsigned)nearest_int(2.0f * (float)full_height * delta);
   }
}
