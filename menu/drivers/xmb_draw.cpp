/*
 * Turns text, icons and pictures placed from the top-left corner into menu display calls. Icons
 * and pictures both go through xmb_draw_quad, with y flipped to count from the bottom and the
 * shadow drawn before the image so that it lies underneath. Opacity travels through shared colour
 * arrays rather than arguments, so a caller must set the alpha before each draw that needs its own
 * value.
 */
#include "menu/drivers/xmb_draw.h"

#include "config/configuration.h"
#include "gfx/video_driver.h"
#include "menu/drivers/xmb.h"

// Pictures and the shadows of icons; only the alphas change.
static float xmb_white[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
static float xmb_shadow[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

void xmb_set_alpha(float *colors, float alpha)
{
   // Each corner is four floats with alpha last, so indices 3, 7, 11 and 15 change.
   for (unsigned corner = 0; corner < 4; corner++)
      colors[corner * 4 + 3] = alpha;
}

void xmb_set_item_alpha(float alpha)
{
   xmb_set_alpha(xmb_item_color, alpha);
}

void xmb_set_white_alpha(float alpha)
{
   xmb_set_alpha(xmb_white, alpha);
}

// One corner is enough, because the code here writes all four alike.
float xmb_white_alpha(void)
{
   return xmb_white[3];
}

const float *xmb_white_color(void)
{
   return xmb_white;
}

void xmb_draw_text(struct video_frame_info *video_info, const struct xmb_handle *xmb, const char *text, float x,
                   float y, float, float alpha, enum menu_display_text_align align, unsigned width, unsigned height,
                   struct font_handle *font)
{
   const struct settings *settings = config_get_ptr();
   if (!xmb || !settings)
      return;
   if (alpha > xmb->menu_alpha)
      alpha = xmb->menu_alpha;
   // Truncates: 0.5 becomes 127, and 0.003 becomes 0 and draws nothing.
   uint32_t byte = (uint32_t)(int)(alpha * 255.0f) & 0xff;
   if (!byte)
      return;
   // Packed as red, green, blue, alpha from the top byte down: 255, 128, 0 with an alpha byte of
   // 127 gives 0xff80007f.
   uint32_t color = ((settings->uints.menu_font_color_red & 0xff) << 24) |
                    ((settings->uints.menu_font_color_green & 0xff) << 16) |
                    ((settings->uints.menu_font_color_blue & 0xff) << 8) | byte;
   // Fonts that draw at once (without a batch) need blending on.
   menu_display_blend_begin(video_info);
   menu_display_render_text(font, text, width, height, x, y, color, align, video_info && video_info->xmb_shadows_enable,
                            xmb->shadow_offset);
}

// One quad through the backend, with the caller's matrix and scale.
static void xmb_draw_quad(struct video_frame_info *video_info, float x, float y, unsigned w, unsigned h,
                          const float *matrix, float scale_factor, const float *colors, uintptr_t texture)
{
   const struct menu_display_driver *driver = menu_display_get_driver();
   if (!driver || !driver->draw)
      return;
   struct video_coords coords = {};
   coords.vertices = 4;
   coords.color = colors;
   struct menu_display_draw_call draw = {};
   draw.x = x;
   draw.y = y;
   draw.width = w;
   // A height of 0 is raised to 1.
   draw.height = h ? h : 1;
   draw.texture = texture;
   draw.coords = &coords;
   draw.prim_type = MENU_DISPLAY_PRIM_TRIANGLESTRIP;
   // Must come before the matrix and scale are assigned, so that the caller's values have the last
   // word.
   menu_display_draw_prepare(&draw, video_info, false, colors[3]);
   if (matrix)
      draw.matrix_data = matrix;
   draw.scale_factor = scale_factor;
   driver->draw(&draw, video_info);
}

void xmb_draw_icon(struct video_frame_info *video_info, int icon_size, const float *matrix, uintptr_t texture, float x,
                   float y, unsigned width, unsigned height, float scale_factor, float shadow_offset)
{
   // With an icon size of 64 and a height of 1080, y from 32 to 1144 passes.
   if (x > (float)width || y < icon_size / 2.0f || y > (float)height + icon_size)
      return;
   float bottom = (float)height - y;
   if (video_info && video_info->xmb_shadows_enable)
   {
      // The shadow fades with its icon: an item alpha of 0.8 gives 0.28. Subtracting the offset
      // from bottom moves the shadow down, as that value grows upwards.
      xmb_set_alpha(xmb_shadow, 0.35f * xmb_item_color[3]);
      xmb_draw_quad(video_info, x + shadow_offset, bottom - shadow_offset, (unsigned)icon_size, (unsigned)icon_size,
                    matrix, scale_factor, xmb_shadow, texture);
   }
   xmb_draw_quad(video_info, x, bottom, (unsigned)icon_size, (unsigned)icon_size, matrix, scale_factor, xmb_item_color,
                 texture);
}

void xmb_draw_picture(struct video_frame_info *video_info, const struct xmb_handle *xmb, float x, float y, unsigned w,
                      unsigned h, unsigned, unsigned height, uintptr_t texture)
{
   if (!xmb)
      return;
   float bottom = (float)height - y;
   if (video_info && video_info->xmb_shadows_enable)
   {
      // Reads the white's alpha before it is set to 1 below, so the shadow follows the opacity
      // left by earlier calls.
      xmb_set_alpha(xmb_shadow, 0.35f * xmb_white[3]);
      xmb_draw_quad(video_info, x + xmb->shadow_offset, bottom - xmb->shadow_offset, w, h, NULL, 1.0f, xmb_shadow,
                    texture);
   }
   // The white stays opaque after the call; code that wants another opacity sets it again.
   xmb_set_alpha(xmb_white, 1.0f);
   xmb_draw_quad(video_info, x, bottom, w, h, NULL, 1.0f, xmb_white, texture);
}
