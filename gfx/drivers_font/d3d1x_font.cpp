#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "gfx/common/d3d10_common.h"
#include "gfx/common/d3d11_common.h"
#include "gfx/font_driver.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/log/log.h"

// Text as sprites of the Direct3D 10 and 11 drivers ("d3d10font",
// "d3d11font"): one sprite a character, cut from the glyph driver's atlas,
// which lives in an 8-bit alpha texture.
template <class api> struct d3d1x_font_data
{
   d3d1x_video_state<api> *d3d;
   d3d1x_texture<api> texture;
   const struct font_glyph_driver *font_driver;
   void *font_data;
   struct font_atlas *atlas;
};

// The placement of one text, colours as sprites carry them (red in the
// low byte, then green, blue, alpha).
struct d3d1x_font_placement
{
   float x;
   float y;
   float scale;
   uint32_t color;
   uint32_t shadow_color;
   int drop_x;
   int drop_y;
   unsigned align;
};

template <class api> static void d3d1x_font_upload_atlas(d3d1x_font_data<api> *font)
{
   d3d1x_texture_upload(font->d3d->context, font->atlas->width, font->atlas->height, font->atlas->width,
                        DXGI_FORMAT_A8_UNORM, font->atlas->buffer, &font->texture);
   font->atlas->dirty = false;
}

template <class api> static void d3d1x_font_free(void *data, bool is_threaded)
{
   (void)is_threaded;
   d3d1x_font_data<api> *font = (d3d1x_font_data<api> *)data;
   if (!font)
      return;
   d3d1x_texture_release(&font->texture);
   if (font->font_driver && font->font_driver->free)
      font->font_driver->free(font->font_data);
   free(font);
}

template <class api>
static void *d3d1x_font_init(void *video_data, const char *font_path, float font_size, bool is_threaded)
{
   (void)is_threaded;
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)video_data;
   if (!d3d || !d3d->device)
      return NULL;
   d3d1x_font_data<api> *font = (d3d1x_font_data<api> *)calloc(1, sizeof(*font));
   if (!font)
      return NULL;
   font->d3d = d3d;
   unsigned size = font_size > 0.0f && font_size < 65536.0f ? (unsigned)font_size : 0;
   if (!font_renderer_create_default(&font->font_driver, &font->font_data, font_path, size))
   {
      log_warn("Couldn't initialize font renderer.\n");
      free(font);
      return NULL;
   }
   font->atlas = font->font_driver->get_atlas(font->font_data);
   font->texture.desc.Width = font->atlas->width;
   font->texture.desc.Height = font->atlas->height;
   font->texture.desc.Format = DXGI_FORMAT_A8_UNORM;
   font->texture.desc.Usage = D3D11_USAGE_DEFAULT;
   if (!d3d1x_texture_init(d3d->device, &font->texture))
   {
      log_warn("Couldn't initialize font renderer.\n");
      d3d1x_font_free<api>(font, is_threaded);
      return NULL;
   }
   // Linear, clamped to the edge: at scale 1 every sprite pixel samples
   // the centre of one atlas texel, so glyphs come out exactly.
   font->texture.sampler = d3d->samplers[1][1];
   d3d1x_font_upload_atlas(font);
   return font;
}

template <class api>
static const struct font_glyph *d3d1x_font_glyph_or_question_mark(d3d1x_font_data<api> *font, uint32_t code)
{
   const struct font_glyph *glyph = font->font_driver->get_glyph(font->font_data, code);
   if (!glyph)
      glyph = font->font_driver->get_glyph(font->font_data, '?');
   return glyph;
}

// The text ends at length bytes or at its terminator, whichever is first.
template <class api> static int d3d1x_font_get_message_width(void *data, const char *msg, unsigned length, float scale)
{
   d3d1x_font_data<api> *font = (d3d1x_font_data<api> *)data;
   if (!font || !msg)
      return 0;
   int width = 0;
   const char *end = msg + length;
   for (const char *cursor = msg; cursor < end && *cursor;)
   {
      const struct font_glyph *glyph = d3d1x_font_glyph_or_question_mark(font, utf8_next_codepoint(&cursor));
      if (glyph)
         width += glyph->advance_x;
   }
   return (int)((float)width * scale);
}

template <class api>
static void d3d1x_font_render_line(d3d1x_font_data<api> *font, struct video_frame_info *info, const char *line,
                                   unsigned length, float scale, uint32_t color, float x, float y, unsigned align)
{
   d3d1x_video_state<api> *d3d = font->d3d;
   unsigned count = 0;
   const char *end = line + length;
   for (const char *cursor = line; cursor < end && *cursor; count++)
      utf8_next_codepoint(&cursor);
   if (!d3d->sprites.enabled || !d3d->sprites.vbo || count == 0 || count > d3d->sprites.capacity)
      return;
   // A new lap of the ring: its earlier contents may still be in use by
   // this frame's draws, so the buffer is renewed rather than overwritten.
   D3D11_MAP map = D3D11_MAP_WRITE_NO_OVERWRITE;
   if (d3d->sprites.offset + count > d3d->sprites.capacity)
   {
      d3d->sprites.offset = 0;
      map = D3D11_MAP_WRITE_DISCARD;
   }

   float pen_x = roundf(x * (float)info->width);
   float pen_y = roundf((1.0f - y) * (float)info->height);
   if (align == 1)
      pen_x -= (float)d3d1x_font_get_message_width<api>(font, line, length, scale);
   else if (align == 2)
      pen_x -= (float)(d3d1x_font_get_message_width<api>(font, line, length, scale) / 2);

   struct d3d1x_sprite *sprite = (struct d3d1x_sprite *)d3d1x_map(d3d->context, d3d->sprites.vbo, map);
   if (!sprite)
      return;
   sprite += d3d->sprites.offset;
   float view_width = d3d->window_viewport.Width;
   float view_height = d3d->window_viewport.Height;
   float atlas_width = (float)font->atlas->width;
   float atlas_height = (float)font->atlas->height;
   unsigned written = 0;
   for (const char *cursor = line; cursor < end && *cursor;)
   {
      const struct font_glyph *glyph = d3d1x_font_glyph_or_question_mark(font, utf8_next_codepoint(&cursor));
      if (!glyph)
         continue;
      // The pen already moves in scaled pixels; only the glyph's own
      // offsets and size are scaled here.
      sprite->pos[0] = (pen_x + (float)glyph->draw_offset_x * scale) / view_width;
      sprite->pos[1] = (pen_y + (float)glyph->draw_offset_y * scale) / view_height;
      sprite->pos[2] = (float)glyph->width * scale / view_width;
      sprite->pos[3] = (float)glyph->height * scale / view_height;
      sprite->coords[0] = (float)glyph->atlas_offset_x / atlas_width;
      sprite->coords[1] = (float)glyph->atlas_offset_y / atlas_height;
      sprite->coords[2] = (float)glyph->width / atlas_width;
      sprite->coords[3] = (float)glyph->height / atlas_height;
      for (uint32_t &corner : sprite->colors)
         corner = color;
      sprite->scaling = 1.0f;
      sprite->rotation = 0.0f;
      sprite++;
      written++;
      pen_x += (float)glyph->advance_x * scale;
      pen_y += (float)glyph->advance_y * scale;
   }
   d3d1x_unmap(d3d->context, d3d->sprites.vbo);
   if (written == 0)
      return;

   // Glyphs the cache rasterised for this line.
   if (font->atlas->dirty)
      d3d1x_font_upload_atlas(font);
   d3d1x_sprites_bind(d3d, &d3d->sprites.shader_glyph);
   d3d->context->PSSetShaderResources(0, 1, &font->texture.view);
   d3d->context->PSSetSamplers(0, 1, &font->texture.sampler);
   // A glyph's cell is coverage over the whole sprite: without blending
   // every cell would fill as a box. The caller's blending (the menus
   // draw with it off) comes back afterwards.
   typename api::blend *blend = NULL;
   FLOAT blend_factor[4];
   UINT sample_mask = 0;
   d3d->context->OMGetBlendState(&blend, blend_factor, &sample_mask);
   d3d->context->OMSetBlendState(d3d->blend_alpha, NULL, 0xFFFFFFFF);
   d3d1x_sprites_draw(d3d, written, d3d->sprites.offset);
   d3d->context->OMSetBlendState(blend, blend_factor, sample_mask);
   if (blend)
      blend->Release();
   d3d->sprites.offset += written;
   // The menu and the overlays draw after the text with the colour program.
   d3d1x_sprites_bind(d3d, &d3d->sprites.shader);
}

template <class api>
static void d3d1x_font_render_message(d3d1x_font_data<api> *font, struct video_frame_info *info, const char *msg,
                                      float scale, uint32_t color, float x, float y, unsigned align)
{
   if (!font->font_driver->get_line_metrics)
   {
      d3d1x_font_render_line(font, info, msg, (unsigned)strlen(msg), scale, color, x, y, align);
      return;
   }
   float line_step = scale * (float)font->font_driver->get_line_metrics(font->font_data) / (float)info->height;
   for (unsigned i = 0;; i++)
   {
      const char *newline = strchr(msg, '\n');
      unsigned length = newline ? (unsigned)(newline - msg) : (unsigned)strlen(msg);
      d3d1x_font_render_line(font, info, msg, length, scale, color, x, y - (float)i * line_step, align);
      if (!newline)
         break;
      msg = newline + 1;
   }
}

static uint32_t d3d1x_font_pack(float r, float g, float b, float a)
{
   auto byte = [](float v) -> uint32_t { return v <= 0.0f ? 0u : v >= 255.0f ? 255u : (uint32_t)v; };
   return byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
}

template <class api>
static void d3d1x_font_render_msg(struct video_frame_info *info, void *data, const char *msg,
                                  const struct font_params *params)
{
   d3d1x_font_data<api> *font = (d3d1x_font_data<api> *)data;
   if (!font || !info || !msg || !*msg || !info->width || !info->height)
      return;
   struct font_message_style style;
   font_driver_message_style(params, info, &style);
   const float x = style.x, y = style.y, scale = style.scale, drop_mod = style.drop_mod, drop_alpha = style.drop_alpha,
               r = style.r, g = style.g, b = style.b, a = style.a;
   const int drop_x = style.drop_x, drop_y = style.drop_y;
   const unsigned align = style.align;
   if (drop_x || drop_y)
      d3d1x_font_render_message(
         font, info, msg, scale, d3d1x_font_pack(r * drop_mod, g * drop_mod, b * drop_mod, a * drop_alpha),
         x + (float)drop_x * scale / (float)info->width, y + (float)drop_y * scale / (float)info->height, align);
   d3d1x_font_render_message(font, info, msg, scale, d3d1x_font_pack(r, g, b, a), x, y, align);
}

template <class api> static const struct font_glyph *d3d1x_font_get_glyph(void *data, uint32_t code)
{
   d3d1x_font_data<api> *font = (d3d1x_font_data<api> *)data;
   return font ? font->font_driver->get_glyph(font->font_data, code) : NULL;
}

template <class api> static int d3d1x_font_get_line_metrics(void *data)
{
   d3d1x_font_data<api> *font = (d3d1x_font_data<api> *)data;
   if (!font || !font->font_driver->get_line_metrics)
      return 0;
   return font->font_driver->get_line_metrics(font->font_data);
}

template <class api> static constexpr struct font_renderer d3d1x_font_renderer(const char *ident)
{
   return {
      .init = d3d1x_font_init<api>,
      .free = d3d1x_font_free<api>,
      .render_msg = d3d1x_font_render_msg<api>,
      .ident = ident,
      .get_glyph = d3d1x_font_get_glyph<api>,
      .get_message_width = d3d1x_font_get_message_width<api>,
      .get_line_metrics = d3d1x_font_get_line_metrics<api>,
   };
}

const struct font_renderer d3d10_font = d3d1x_font_renderer<d3d10_api>("d3d10font");
const struct font_renderer d3d11_font = d3d1x_font_renderer<d3d11_api>("d3d11font");
