#include <stdlib.h>

#include "gfx/common/d3d10_common.h"
#include "gfx/common/d3d11_common.h"
#include "gfx/drivers_font/sprite_font.h"
#include "gfx/font_driver.h"
#include "kelora-common/log/log.h"

// Text as sprites of the Direct3D 10 and 11 drivers ("d3d10font",
// "d3d11font"): one sprite a character, cut from the glyph driver's atlas,
// which lives in an 8-bit alpha texture.
template <class api> struct d3d1x_font_data
{
   d3d1x_video_state<api> *d3d;
   d3d1x_texture<api> texture;
   struct sprite_font glyphs;
};

template <class api> static void d3d1x_font_upload_atlas(d3d1x_font_data<api> *font)
{
   struct font_atlas *atlas = font->glyphs.atlas;
   d3d1x_texture_upload(font->d3d->context, atlas->width, atlas->height, atlas->width, DXGI_FORMAT_A8_UNORM,
                        atlas->buffer, &font->texture);
   atlas->dirty = false;
}

template <class api> static void d3d1x_font_free(void *data, bool is_threaded)
{
   (void)is_threaded;
   d3d1x_font_data<api> *font = (d3d1x_font_data<api> *)data;
   if (!font)
      return;
   d3d1x_texture_release(&font->texture);
   sprite_font_free(&font->glyphs);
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
   if (!sprite_font_init(&font->glyphs, font_path, font_size))
   {
      free(font);
      return NULL;
   }
   font->texture.desc.Width = font->glyphs.atlas->width;
   font->texture.desc.Height = font->glyphs.atlas->height;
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

// The text ends at length bytes or at its terminator, whichever is first.
template <class api> static int d3d1x_font_get_message_width(void *data, const char *msg, unsigned length, float scale)
{
   d3d1x_font_data<api> *font = (d3d1x_font_data<api> *)data;
   if (!font || !msg)
      return 0;
   return sprite_font_message_width(&font->glyphs, msg, length, scale);
}

template <class api>
static void d3d1x_font_render_line(void *data, struct video_frame_info *info, const struct sprite_font_line *line)
{
   d3d1x_font_data<api> *font = (d3d1x_font_data<api> *)data;
   d3d1x_video_state<api> *d3d = font->d3d;
   unsigned count = sprite_font_count(line->text, line->length);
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

   struct d3d_sprite *sprites = (struct d3d_sprite *)d3d1x_map(d3d->context, d3d->sprites.vbo, map);
   if (!sprites)
      return;
   unsigned written = sprite_font_fill(&font->glyphs, info, line, d3d->window_viewport.Width,
                                       d3d->window_viewport.Height, sprites + d3d->sprites.offset);
   d3d1x_unmap(d3d->context, d3d->sprites.vbo);
   if (written == 0)
      return;

   // Glyphs the cache rasterised for this line.
   if (font->glyphs.atlas->dirty)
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
static void d3d1x_font_render_msg(struct video_frame_info *info, void *data, const char *msg,
                                  const struct font_params *params)
{
   d3d1x_font_data<api> *font = (d3d1x_font_data<api> *)data;
   if (font)
      sprite_font_render_msg(&font->glyphs, info, msg, params, d3d1x_font_render_line<api>, font);
}

template <class api> static const struct font_glyph *d3d1x_font_get_glyph(void *data, uint32_t code)
{
   d3d1x_font_data<api> *font = (d3d1x_font_data<api> *)data;
   return font ? font->glyphs.font_driver->get_glyph(font->glyphs.font_data, code) : NULL;
}

template <class api> static int d3d1x_font_get_line_metrics(void *data)
{
   d3d1x_font_data<api> *font = (d3d1x_font_data<api> *)data;
   return font ? sprite_font_line_metrics(&font->glyphs) : 0;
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
