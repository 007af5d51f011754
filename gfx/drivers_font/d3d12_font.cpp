#include <stdlib.h>
#include <string.h>

#include "gfx/common/d3d12_common.h"
#include "gfx/drivers_font/sprite_font.h"
#include "gfx/font_driver.h"
#include "kelora-common/log/log.h"

// Text as sprites of the Direct3D 12 driver: one sprite a character, cut
// from the glyph driver's atlas, which lives in an 8-bit alpha texture
// uploaded inside the frame whenever the glyph cache grew.
struct d3d12_font_data
{
   struct d3d12_video_state *d3d;
   struct d3d12_texture texture;
   struct sprite_font glyphs;
};

static void d3d12_font_atlas_update(struct d3d12_font_data *font)
{
   struct font_atlas *atlas = font->glyphs.atlas;
   d3d12_texture_update(atlas->width, atlas->height, atlas->width, DXGI_FORMAT_A8_UNORM, atlas->buffer, &font->texture);
   atlas->dirty = false;
}

static void d3d12_font_free(void *data, bool is_threaded)
{
   (void)is_threaded;
   struct d3d12_font_data *font = (struct d3d12_font_data *)data;
   if (!font)
      return;
   d3d12_fence_wait(font->d3d);
   d3d12_texture_release(&font->texture);
   sprite_font_free(&font->glyphs);
   free(font);
}

static void *d3d12_font_init(void *video_data, const char *font_path, float font_size, bool is_threaded)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)video_data;
   if (!d3d || !d3d->device)
      return NULL;
   struct d3d12_font_data *font = (struct d3d12_font_data *)calloc(1, sizeof(*font));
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
   font->texture.desc.MipLevels = 1;
   font->texture.heap = &d3d->srv_heap;
   if (!d3d12_texture_init(d3d->device, &font->texture, false))
   {
      log_warn("Couldn't initialize font renderer.\n");
      d3d12_font_free(font, is_threaded);
      return NULL;
   }
   // Linear, clamped to the edge: at scale 1 every sprite pixel samples
   // the centre of one atlas texel, so glyphs come out exactly.
   font->texture.sampler = d3d->samplers[1][1];
   d3d12_font_atlas_update(font);
   return font;
}

// The text ends at length bytes or at its terminator, whichever is first.
static int d3d12_font_get_message_width(void *data, const char *msg, unsigned length, float scale)
{
   struct d3d12_font_data *font = (struct d3d12_font_data *)data;
   if (!font || !msg)
      return 0;
   return sprite_font_message_width(&font->glyphs, msg, length, scale);
}

static void d3d12_font_render_line(void *data, struct video_frame_info *info, const struct sprite_font_line *line)
{
   struct d3d12_font_data *font = (struct d3d12_font_data *)data;
   struct d3d12_video_state *d3d = font->d3d;
   unsigned count = sprite_font_count(line->text, line->length);
   if (!d3d->sprites.enabled || !d3d->sprites.vbo || !font->texture.handle || count == 0 ||
       count > d3d->sprites.capacity)
      return;
   // Sprites already drawn this frame stay as they are: the next batch
   // goes behind them, or at the start of the ring when none fits there
   // (the frame in flight before this one has finished: the fence).
   if (d3d->sprites.offset + count > d3d->sprites.capacity)
      d3d->sprites.offset = 0;
   D3D12_RANGE nothing_read = {0, 0};
   struct d3d_sprite *sprites = NULL;
   if (FAILED(d3d->sprites.vbo->Map(0, &nothing_read, (void **)&sprites)))
      return;
   unsigned written = sprite_font_fill(&font->glyphs, info, line, d3d->chain.viewport.Width, d3d->chain.viewport.Height,
                                       sprites + d3d->sprites.offset);
   D3D12_RANGE range = {d3d->sprites.offset * sizeof(struct d3d_sprite),
                        (d3d->sprites.offset + written) * sizeof(struct d3d_sprite)};
   d3d->sprites.vbo->Unmap(0, &range);
   if (written == 0)
      return;

   ID3D12GraphicsCommandList *list = d3d->queue.command_list;
   // Glyphs the cache rasterised for this line.
   if (font->glyphs.atlas->dirty)
      d3d12_font_atlas_update(font);
   if (font->texture.dirty)
      d3d12_upload_texture(list, &font->texture, d3d);
   // A glyph's cell is coverage over the whole sprite: the glyph pipeline
   // blends, whatever the caller's blending.
   ID3D12PipelineState *caller = d3d->sprites.pipeline;
   d3d12_sprites_bind(d3d, d3d->sprites.pipeline_glyph);
   list->SetGraphicsRootConstantBufferView(2, d3d->uniform_view.BufferLocation);
   list->IASetVertexBuffers(0, 1, &d3d->sprites.vbo_view);
   list->SetGraphicsRootDescriptorTable(0, {font->texture.gpu_descriptors[0]});
   list->SetGraphicsRootDescriptorTable(1, {font->texture.sampler});
   d3d12_sprites_draw(d3d, written, d3d->sprites.offset);
   d3d->sprites.offset += written;
   // The menu and the overlays draw after the text with the colour pipeline.
   d3d12_sprites_bind(d3d, caller ? caller : d3d->sprites.pipeline_alpha);
   list->SetGraphicsRootConstantBufferView(2, d3d->uniform_view.BufferLocation);
}

static void d3d12_font_render_msg(struct video_frame_info *info, void *data, const char *msg,
                                  const struct font_params *params)
{
   struct d3d12_font_data *font = (struct d3d12_font_data *)data;
   if (font)
      sprite_font_render_msg(&font->glyphs, info, msg, params, d3d12_font_render_line, font);
}

static const struct font_glyph *d3d12_font_get_glyph(void *data, uint32_t code)
{
   struct d3d12_font_data *font = (struct d3d12_font_data *)data;
   return font ? font->glyphs.font_driver->get_glyph(font->glyphs.font_data, code) : NULL;
}

static int d3d12_font_get_line_metrics(void *data)
{
   struct d3d12_font_data *font = (struct d3d12_font_data *)data;
   return font ? sprite_font_line_metrics(&font->glyphs) : 0;
}

const struct font_renderer d3d12_font = {
   .init = d3d12_font_init,
   .free = d3d12_font_free,
   .render_msg = d3d12_font_render_msg,
   .ident = "d3d12font",
   .get_glyph = d3d12_font_get_glyph,
   .get_message_width = d3d12_font_get_message_width,
   .get_line_metrics = d3d12_font_get_line_metrics,
};
