/*
 * Sets up, tears down and hands over the software-drawn menu picture, and lists the driver's entry
 * points in one table. Init builds the handle and the global framebuffer, the render functions
 * draw into that framebuffer and raise the display's dirty flag, and set_texture later takes the
 * flag down and passes the pixels to the video driver, enlarged if the settings ask for it.
 * Settings changes reach the drawing through background_dirty and force_redraw in the handle. The
 * framebuffer and the upscale buffer are globals, so free releases them even when it is given no
 * handle.
 */
#include "menu/drivers/kgui.h"
#include "menu/drivers/kgui_draw.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_shared.h"

struct kgui_framebuffer kgui_frame_buf;

// The integer upscale of the picture handed over instead of it; kept
// between passes, released when the menu is hidden.
static struct
{
   // Owned here. The sizes are in pixels and describe this allocation; set_texture compares them
   // with the size it needs to decide whether the buffer can be reused.
   uint16_t *data;
   unsigned width;
   unsigned height;
} kgui_upscale;

enum
{
   KGUI_ENVIRON_CURSOR_SHOW = 2,
   KGUI_ENVIRON_CURSOR_HIDE = 3
};

static void kgui_upscale_release(void)
{
   free(kgui_upscale.data);
   kgui_upscale.data = NULL;
   kgui_upscale.width = 0;
   kgui_upscale.height = 0;
}

void kgui_mark_redraw(void)
{
   menu_display_set_framebuffer_dirty_flag();
}

// Runs at the start of a render pass, before the pass decides whether to draw, so that the
// force_redraw set here takes effect in the same pass.
void kgui_check_settings(struct kgui_handle *kgui)
{
   const struct settings *settings = config_get_ptr();
   bool bg = settings->bools.kgui_background_filler_thickness_enable;
   bool border = settings->bools.kgui_border_filler_thickness_enable;
   bool changed = bg != kgui->bg_thickness || border != kgui->border_thickness;
   kgui->bg_thickness = bg;
   kgui->border_thickness = border;
   unsigned theme = settings->uints.kgui_menu_color_theme;
   // Theme 0 stands for a file, so picking a different file leaves the number at 0; the path is
   // compared as well to notice that change.
   if (theme != kgui->theme ||
       (theme == 0 && strncmp(settings->paths.kgui_menu_theme_preset, kgui->theme_preset, sizeof(kgui->theme_preset))))
   {
      kgui_theme_apply(kgui);
      changed = true;
   }
   // A changed look is drawn at once rather than at the next change of
   // the list.
   if (changed)
   {
      kgui->background_dirty = true;
      kgui->force_redraw = true;
   }
}

// Returns the menu handle and passes the driver's own handle out through userdata, which is
// written only on success. Each failure path releases what was made before it, in reverse order.
static struct menu_handle *kgui_init(void **userdata, bool)
{
   const struct settings *settings = config_get_ptr();
   if (!settings)
      return NULL;
   struct menu_handle *menu = (struct menu_handle *)calloc(1, sizeof(*menu));
   if (!menu)
      return NULL;
   struct kgui_handle *kgui = (struct kgui_handle *)calloc(1, sizeof(*kgui));
   if (!kgui)
   {
      free(menu);
      return NULL;
   }
   kgui_theme_apply(kgui);
   // The allocation of 400 x 244 = 97600 pixels must hold the 240 visible rows plus the 4 strip
   // rows below them. At 320 pixels per row that takes 320 x 244 = 78080 pixels.
   kgui_frame_buf.data = (uint16_t *)calloc((size_t)KGUI_FB_WIDTH * KGUI_FB_HEIGHT, sizeof(uint16_t));
   if (!kgui_frame_buf.data)
   {
      // The theme may have asked for its wallpaper already.
      kgui_pictures_release();
      free(kgui);
      free(menu);
      return NULL;
   }
   kgui_frame_buf.width = KGUI_WIDTH;
   kgui_frame_buf.height = KGUI_HEIGHT;
   kgui_frame_buf.pitch = KGUI_PITCH;
   menu_display_set_width(KGUI_WIDTH);
   menu_display_set_height(KGUI_HEIGHT);
   menu_display_set_header_height(KGUI_HEADER_HEIGHT);
   size_t start = 0;
   menu_entries_control(ENTRIES_REQ_SET_START, &start);

   // Taking the current values here keeps the first settings check from seeing a difference that
   // is not one.
   kgui->bg_thickness = settings->bools.kgui_background_filler_thickness_enable;
   kgui->border_thickness = settings->bools.kgui_border_filler_thickness_enable;
   kgui->last_width = KGUI_WIDTH;
   kgui->last_height = KGUI_HEIGHT;
   kgui->pending_thumbnails = 0;
   // The strip rows are still zero after calloc, so the first drawn pass has to build them before
   // it tiles the background.
   kgui->background_dirty = true;
   kgui->thumbnail_view = false;
   *userdata = kgui;
   return menu;
}

// Releases what the handle owns but not the handle itself, which belongs to the menu core. The
// pointers are cleared because the handle still exists after this returns.
static void kgui_free(void *data)
{
   struct kgui_handle *kgui = (struct kgui_handle *)data;
   if (kgui)
   {
      free(kgui->thumbnail_system);
      free(kgui->thumbnail_label);
      free(kgui->thumbnail_path);
      free(kgui->message);
      kgui->thumbnail_system = NULL;
      kgui->thumbnail_label = NULL;
      kgui->thumbnail_path = NULL;
      kgui->message = NULL;
      scaler_context_free(&kgui->scaler);
   }
   free(kgui_frame_buf.data);
   kgui_frame_buf.data = NULL;
   kgui_pictures_release();
   kgui_upscale_release();
}

// Nearest-neighbour in 16.16 fixed point, the positions accumulated from
// 0 by the step.
static void kgui_upscale_fill(void)
{
   // The step is rounded down, so the position never runs past the last source pixel. From 320 to
   // 640 it is 32768, and outputs 0 and 1 both read source 0. From 320 to 960 it is 21845, and
   // output 959 reads 20949355 >> 16 = 319.
   uint32_t step_x = (kgui_frame_buf.width << 16) / kgui_upscale.width;
   uint32_t step_y = (kgui_frame_buf.height << 16) / kgui_upscale.height;
   size_t src_stride = kgui_frame_buf.pitch / sizeof(uint16_t);
   uint16_t *out = kgui_upscale.data;
   uint32_t y = 0;
   for (unsigned j = 0; j < kgui_upscale.height; j++, y += step_y)
   {
      const uint16_t *row = kgui_frame_buf.data + (size_t)(y >> 16) * src_stride;
      uint32_t x = 0;
      for (unsigned i = 0; i < kgui_upscale.width; i++, x += step_x)
         *out++ = row[x >> 16];
   }
}

static void kgui_set_texture(void)
{
   if (!menu_display_get_framebuffer_dirty_flag())
      return;
   // Taken down before the early return below, so a request made without a framebuffer is dropped
   // instead of being kept for later.
   menu_display_unset_framebuffer_dirty_flag();
   if (!kgui_frame_buf.data)
      return;
   struct settings *settings = config_get_ptr();
   unsigned width = kgui_frame_buf.width;
   unsigned height = kgui_frame_buf.height;
   unsigned level = settings->uints.kgui_internal_upscale_level;
   struct video_viewport vp = {};
   // The plain picture goes out when upscaling is off, when the viewport is unknown, or when the
   // viewport is no larger than the picture in either direction.
   if (level == 0 || !video_driver_get_viewport_info(&vp) || (vp.width <= width && vp.height <= height))
   {
      video_driver_set_texture_frame(kgui_frame_buf.data, width, height);
      return;
   }
   // Level 1 picks the factors from the viewport, one more than fits, so the result covers it:
   // 1920 x 1080 gives 1920 / 320 + 1 = 7 and 1080 / 240 + 1 = 5, a 2240 x 1200 picture. Higher
   // levels are used directly as the factor in both directions.
   unsigned factor_x = level == 1 ? vp.width / width + 1 : level;
   unsigned factor_y = level == 1 ? vp.height / height + 1 : level;
   unsigned out_width = width * factor_x;
   unsigned out_height = height * factor_y;
   if (!kgui_upscale.data || kgui_upscale.width != out_width || kgui_upscale.height != out_height)
   {
      kgui_upscale_release();
      kgui_upscale.data = (uint16_t *)calloc((size_t)out_width * out_height, sizeof(uint16_t));
      if (!kgui_upscale.data)
      {
         // Without memory for the enlarged picture the setting itself is switched off, so later
         // passes do not retry the allocation, and the plain picture is shown.
         settings->uints.kgui_internal_upscale_level = 0;
         video_driver_set_texture_frame(kgui_frame_buf.data, width, height);
         return;
      }
      kgui_upscale.width = out_width;
      kgui_upscale.height = out_height;
   }
   kgui_upscale_fill();
   video_driver_set_texture_frame(kgui_upscale.data, out_width, out_height);
}

static void kgui_toggle(void *, bool shown)
{
   struct settings *settings = config_get_ptr();
   if (settings && settings->bools.menu_kgui_lock_aspect && settings->uints.aspect_ratio_index != 0)
   {
      // Index 0 is "4:3", the picture's own shape.
      unsigned index = settings->uints.aspect_ratio_index;
      // The aspect call takes no argument, so the index is swapped in the settings just around it
      // and then put back, which preserves the user's choice. On hiding, the call runs with the
      // user's own index and restores that shape.
      if (shown)
         settings->uints.aspect_ratio_index = 0;
      video_driver_set_aspect_ratio();
      settings->uints.aspect_ratio_index = index;
   }
   if (!shown)
      kgui_upscale_release();
}

// Returns -1 for handled and unhandled requests alike, so the result does not tell a caller
// whether the cursor changed.
static int kgui_environ(unsigned type, void *, void *userdata)
{
   struct kgui_handle *kgui = (struct kgui_handle *)userdata;
   if (!kgui)
      return -1;
   switch (type)
   {
      case KGUI_ENVIRON_CURSOR_SHOW:
         kgui->cursor_shown = true;
         menu_display_set_framebuffer_dirty_flag();
         break;
      case KGUI_ENVIRON_CURSOR_HIDE:
         // The cross drawn last must go: the next render draws without it.
         if (kgui->cursor_shown)
            kgui->force_redraw = true;
         kgui->cursor_shown = false;
         // Cancels a pending hand-over of the picture that may still contain the cross. When
         // force_redraw was set above, the next render raises the flag again with a new picture.
         menu_display_unset_framebuffer_dirty_flag();
         break;
      default:
         break;
   }
   return -1;
}

// Slots that need nothing specific to this driver point to the shared menu functions. Both
// alphabet directions use one function, because it looks up the new selection itself and then only
// recentres the window.
const struct menu_driver menu_driver_kgui = {
   .set_texture = kgui_set_texture,
   .render_messagebox = kgui_render_messagebox,
   .iterate = menu_shared_iterate,
   .render = kgui_render,
   .init = kgui_init,
   .free = kgui_free,
   .populate_entries = kgui_populate_entries,
   .toggle = kgui_toggle,
   .navigation_clear = kgui_navigation_clear,
   .navigation_set = kgui_navigation_set,
   .navigation_set_last = kgui_navigation_set_last,
   .navigation_descend_alphabet = kgui_navigation_alphabet,
   .navigation_ascend_alphabet = kgui_navigation_alphabet,
   .lists_init = menu_shared_lists_init,
   .load_image = kgui_load_image,
   .ident = "kgui",
   .environ_cb = kgui_environ,
   .pointer_tap = menu_shared_pointer_tap,
   .update_thumbnail_image = kgui_update_thumbnail_image,
   .set_thumbnail_system = kgui_set_thumbnail_system,
   .any_video_driver = true,
   .simple_lists = true,
};
