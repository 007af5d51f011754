/*
 * Scales a texture into a bitmap cached on the texture itself, then blends that bitmap onto the
 * driver's at each draw. The draw makes the shared texture DC on first use, has the cache checked
 * or rebuilt through that DC, and only then selects the bitmaps for blending. Both steps put the
 * DC's former bitmap back when done, which the next rebuild relies on to delete the old one.
 */
#include "menu/menu_display.h"

#include <stdlib.h>

#include "gfx/common/gdi_common.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"

// The GDI backend: only textured rectangles, blended with their per-pixel
// alpha onto the driver's memory bitmap. Colours, rotation, scale and
// coordinates are not drawn.

static const float menu_display_gdi_zeros[8] = {};

// Serves as both vertices and texture coordinates, as the draw here reads neither.
static const float *menu_display_gdi_get_default_coords(void)
{
   return menu_display_gdi_zeros;
}

// The texture's bitmap at the drawn size, with its colours premultiplied
// by alpha as AlphaBlend takes them; made again when the size changes.
static bool menu_display_gdi_cache(struct gdi_video *gdi, struct gdi_texture *texture, unsigned width, unsigned height)
{
   // Only the size is compared, so code that changes the pixels has to drop the bitmap for the
   // change to show.
   if (texture->bitmap && texture->bitmap_width == width && texture->bitmap_height == height)
      return true;
   // GDI does not delete a bitmap that is selected into a DC, hence the reselecting of the
   // previous one after each use.
   if (texture->bitmap)
      DeleteObject(texture->bitmap);
   // Cleared before anything can fail, so a failed rebuild leaves no stale handle and the next
   // draw tries again.
   texture->bitmap = NULL;
   size_t count = (size_t)texture->width * texture->height;
   uint32_t *premultiplied = (uint32_t *)malloc(count * sizeof(uint32_t));
   if (!premultiplied)
      return false;
   for (size_t i = 0; i < count; i++)
   {
      uint32_t pixel = texture->pixels[i];
      uint32_t alpha = pixel >> 24;
      // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100, and at alpha 255
      // stays 200. A result never exceeds alpha, as premultiplied colours require.
      uint32_t r = ((pixel >> 16 & 0xFF) * alpha + 127) / 255;
      uint32_t g = ((pixel >> 8 & 0xFF) * alpha + 127) / 255;
      uint32_t b = ((pixel & 0xFF) * alpha + 127) / 255;
      premultiplied[i] = alpha << 24 | r << 16 | g << 8 | b;
   }
   BITMAPINFO info = {};
   info.bmiHeader.biSize = sizeof(info.bmiHeader);
   info.bmiHeader.biWidth = (LONG)texture->width;
   // A negative height marks the rows as top-down, so the first row of pixels is the top one.
   info.bmiHeader.biHeight = -(LONG)texture->height;
   info.bmiHeader.biPlanes = 1;
   info.bmiHeader.biBitCount = 32;
   info.bmiHeader.biCompression = BI_RGB;
   // A 32-bit section keeps the alpha byte that a bitmap compatible with
   // the window may drop.
   BITMAPINFO section = info;
   section.bmiHeader.biWidth = (LONG)width;
   section.bmiHeader.biHeight = -(LONG)height;
   void *bits = NULL;
   texture->bitmap = CreateDIBSection(gdi->window_dc, &section, DIB_RGB_COLORS, &bits, NULL, 0);
   if (texture->bitmap)
   {
      texture->bitmap_width = width;
      texture->bitmap_height = height;
      HGDIOBJ previous = SelectObject(gdi->texture_dc, texture->bitmap);
      // This mode drops or repeats whole pixels instead of mixing them, so each colour stays
      // matched to its own alpha.
      SetStretchBltMode(gdi->texture_dc, COLORONCOLOR);
      StretchDIBits(gdi->texture_dc, 0, 0, (int)width, (int)height, 0, 0, (int)texture->width, (int)texture->height,
                    premultiplied, &info, DIB_RGB_COLORS, SRCCOPY);
      SelectObject(gdi->texture_dc, previous);
   }
   free(premultiplied);
   return texture->bitmap != NULL;
}

static void menu_display_gdi_draw(struct menu_display_draw_call *draw, struct video_frame_info *video_info)
{
   struct gdi_video *gdi = video_info ? (struct gdi_video *)video_info->userdata : NULL;
   if (!gdi || !draw || draw->x < 0 || draw->y < 0 || draw->width < 2 || draw->height < 2 || !draw->texture)
      return;
   struct gdi_texture *texture = (struct gdi_texture *)draw->texture;
   if (texture->width < 2 || texture->height < 2 || !texture->pixels || !gdi->memory_dc || !gdi->bitmap)
      return;
   // Must come before the cache call, which draws through this DC.
   if (!gdi->texture_dc && !(gdi->texture_dc = CreateCompatibleDC(gdi->window_dc)))
      return;
   if (!menu_display_gdi_cache(gdi, texture, draw->width, draw->height))
      return;

   texture->previous = SelectObject(gdi->texture_dc, texture->bitmap);
   gdi->previous = SelectObject(gdi->memory_dc, gdi->bitmap);
   // The constant alpha of 255 leaves the per-pixel alpha as the only one at work.
   BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
   // y counts from the bottom of the output.
   int top = (int)video_info->height - (int)draw->height - (int)draw->y;
   // With an output 600 high, a 50 high rectangle at y 100 gets top 450. Source and target sizes
   // are equal, so nothing is scaled here.
   AlphaBlend(gdi->memory_dc, (int)draw->x, top, (int)draw->width, (int)draw->height, gdi->texture_dc, 0, 0,
              (int)draw->width, (int)draw->height, blend);
   SelectObject(gdi->memory_dc, gdi->previous);
   SelectObject(gdi->texture_dc, texture->previous);
}

static bool menu_display_gdi_font_init_first(struct font_handle **font, void *video_data, const char *font_path,
                                             bool is_threaded, float font_size)
{
   if (!font || !video_data)
      return false;
   *font = font_driver_init_first(video_data, font_path, true, is_threaded, font_size, RENDER_API_GDI);
   return *font != NULL;
}

// Hooks not named here, such as blending, scissor and clearing, are null, so callers have to test
// them first.
const struct menu_display_driver menu_display_ctx_gdi = {
   .draw = menu_display_gdi_draw,
   .get_default_vertices = menu_display_gdi_get_default_coords,
   .get_default_tex_coords = menu_display_gdi_get_default_coords,
   .font_init_first = menu_display_gdi_font_init_first,
   .type = MENU_VIDEO_DRIVER_GDI,
   .ident = "gdi",
   .handles_transform = false,
};
