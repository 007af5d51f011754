/*
 * Records the menu's draws into the Direct3D 12 command list of the driver record, and does
 * nothing unless that record's sprite stage is on. Sprites and vertex lists are written into a
 * mapped ring by the shared sprite helpers and then recorded from their first slot. A background
 * needs draw_pipeline first, for its mesh, vertex count and constants, and then draw, which sets
 * the pipeline and restores the sprite stage. Blending belongs to the pipeline state here, so
 * blend_begin and blend_end bind different sprite pipelines.
 */
#include "menu/menu_display.h"

#include "gfx/common/d3d12_common.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"
#include "menu/drivers_display/menu_display_sprites.h"

// The Direct3D 12 backend: the sprites of the Direct3D 10 and 11 ones,
// recorded into the driver's command list. The list runs only at the end
// of the frame, so the sprite ring never comes round onto this frame's
// sprites: a draw that would goes to the next frame's menu instead.

static struct d3d12_video_state *menu_display_d3d12_state(struct video_frame_info *video_info)
{
   struct d3d12_video_state *d3d = video_info ? (struct d3d12_video_state *)video_info->userdata : NULL;
   // The entry points rely on this one test for a missing frame info, a missing record and a stage
   // that is off.
   return d3d && d3d->sprites.enabled ? d3d : NULL;
}

// A background pipeline the driver made; none for a slot it could not.
static ID3D12PipelineState *menu_display_d3d12_pipeline(const struct d3d12_video_state *d3d, unsigned id)
{
   // The id is checked before it indexes pipelines, so a caller gets NULL both for an id out of
   // range and for an empty slot.
   return menu_display_sprites_is_pipeline(id) ? d3d->pipelines[id] : NULL;
}

static void menu_display_d3d12_draw(struct menu_display_draw_call *draw, struct video_frame_info *video_info)
{
   struct d3d12_video_state *d3d = menu_display_d3d12_state(video_info);
   if (!d3d || !draw || !draw->texture)
      return;
   ID3D12GraphicsCommandList *list = d3d->queue.command_list;

   // A background whose pipeline is missing returns inside this branch and so is never drawn as a
   // sprite.
   if (menu_display_sprites_is_pipeline(draw->pipeline_id))
   {
      // The vertex buffer, topology and constants are draw_pipeline's.
      ID3D12PipelineState *pipeline = menu_display_d3d12_pipeline(d3d, draw->pipeline_id);
      if (!pipeline || !draw->coords)
         return;
      list->SetPipelineState(pipeline);
      list->DrawInstanced(draw->coords->vertices, 1, 0, 0);
      // The background replaced both the pipeline and the vertex buffer, so both are set again for
      // the sprites that follow.
      d3d12_sprites_bind(d3d, d3d->sprites.pipeline);
      list->IASetVertexBuffers(0, 1, &d3d->sprites.vbo_view);
      return;
   }

   unsigned count = menu_display_sprites_count(draw);
   unsigned first = 0;
   // Works on a copy: the record takes the new frame_first only after the slots are written, so a
   // failed map leaves the ring as it was.
   unsigned frame_first = d3d->sprites.frame_first;
   if (!d3d->sprites.vbo ||
       !menu_display_sprites_place_in_frame(d3d->sprites.offset, d3d->sprites.capacity, count, &frame_first, &first))
      return;
   // An empty range tells Direct3D that the CPU will read nothing, so the mapped slots may only be
   // written.
   D3D12_RANGE nothing_read = {0, 0};
   struct d3d_sprite *slots = NULL;
   if (FAILED(d3d->sprites.vbo->Map(0, &nothing_read, (void **)&slots)) || !slots)
      return;
   menu_display_sprites_fill(draw, d3d->chain.viewport.Width, d3d->chain.viewport.Height, slots + first);
   // The range is in bytes from the start of the buffer: first 10 and count 4 cover slots 10 to
   // 13, ending where slot 14 begins.
   D3D12_RANGE written = {first * sizeof(struct d3d_sprite), (first + count) * sizeof(struct d3d_sprite)};
   d3d->sprites.vbo->Unmap(0, &written);
   d3d->sprites.frame_first = frame_first;

   struct d3d12_texture *texture = (struct d3d12_texture *)draw->texture;
   // The upload must be recorded ahead of the draw that samples the texture. The sprite pipeline
   // is set again afterwards, so the draw does not depend on what the upload left bound.
   if (texture->dirty)
   {
      d3d12_upload_texture(list, texture, d3d);
      list->SetPipelineState(d3d->sprites.pipeline);
   }
   // Root parameter 0 is the texture and 1 its sampler; draw_pipeline uses parameter 2 for the
   // constants.
   list->SetGraphicsRootDescriptorTable(0, {texture->gpu_descriptors[0]});
   list->SetGraphicsRootDescriptorTable(1, {texture->sampler});
   if (count == 1)
      d3d12_sprites_draw(d3d, 1, first);
   else
   {
      // A vertex list needs the stock pipeline and a strip topology; DrawInstanced starts at slot
      // first, and the sprite pipeline comes back right after.
      list->SetPipelineState(d3d->pipelines[D3D12_SHADER_STOCK]);
      list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
      list->DrawInstanced(count, 1, first, 0);
      d3d12_sprites_bind(d3d, d3d->sprites.pipeline);
   }
   // The next draw searches from behind these slots, which the list has yet to read.
   d3d->sprites.offset = first + count;
}

// The ribbon mesh of the menu display's coordinates, uploaded once for the
// driver's life; its vertex count, 0 when there is none.
static unsigned menu_display_d3d12_ribbon(struct d3d12_video_state *d3d)
{
   const struct video_coords *ribbon = &menu_display_coords_array()->coords;
   if (!d3d->background_vbo)
   {
      UINT size = ribbon->vertices * 2 * sizeof(float);
      // An empty mesh creates nothing, and a later call looks again.
      if (!ribbon->vertex || !ribbon->vertices)
         return 0;
      D3D12_GPU_VIRTUAL_ADDRESS address = d3d12_create_buffer(d3d->device, size, &d3d->background_vbo);
      // A non-null background_vbo stands for a filled mesh, so a buffer that could not be written
      // is released and not kept.
      if (!address || !d3d12_buffer_write(d3d->background_vbo, 0, ribbon->vertex, size))
      {
         d3d12_release(&d3d->background_vbo);
         return 0;
      }
      d3d->background_vbo_view = {address, size, 2 * sizeof(float)};
   }
   // Never more than the buffer holds, should the mesh have grown since.
   unsigned made = d3d->background_vbo_view.SizeInBytes / (2 * sizeof(float));
   // The view's size gives the vertices uploaded, at 8 bytes each: 800 bytes allow 100, even if
   // the mesh now has 120.
   return ribbon->vertices < made ? ribbon->vertices : made;
}

static void menu_display_d3d12_draw_pipeline(struct menu_display_draw_call *draw, struct video_frame_info *video_info)
{
   struct d3d12_video_state *d3d = menu_display_d3d12_state(video_info);
   // Checking the pipeline here keeps the sprite stage's bindings intact for a background that
   // draw would skip.
   if (!d3d || !draw || !draw->coords || !menu_display_d3d12_pipeline(d3d, draw->pipeline_id))
      return;
   ID3D12GraphicsCommandList *list = d3d->queue.command_list;
   if (menu_display_sprites_is_ribbon(draw->pipeline_id))
   {
      unsigned vertices = menu_display_d3d12_ribbon(d3d);
      if (!vertices)
         return;
      // No blend state is set for the ribbon, as the pipeline that draw binds carries its own.
      list->IASetVertexBuffers(0, 1, &d3d->background_vbo_view);
      draw->coords->vertices = vertices;
   }
   else
   {
      // The other backgrounds use the frame's quad, four vertices as a strip.
      list->IASetVertexBuffers(0, 1, &d3d->frame.vbo_view);
      draw->coords->vertices = 4;
   }
   list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);

   // A fixed step for each background prepared, so the speed depends on the frame rate and not on
   // elapsed time.
   d3d->uniforms.time += 0.01f;
   // The constants are bound only when the write succeeded.
   if (d3d12_buffer_write(d3d->uniform_buffer, 0, &d3d->uniforms, sizeof(d3d->uniforms)))
      list->SetGraphicsRootConstantBufferView(2, d3d->uniform_view.BufferLocation);
}

static void menu_display_d3d12_blend_begin(struct video_frame_info *video_info)
{
   struct d3d12_video_state *d3d = menu_display_d3d12_state(video_info);
   // Changes the pipeline for later single sprites; the background and vertex-list branches of
   // draw bind sprites.pipeline when they finish.
   if (d3d)
      d3d12_sprites_bind(d3d, d3d->sprites.pipeline_alpha);
}

static void menu_display_d3d12_blend_end(struct video_frame_info *video_info)
{
   struct d3d12_video_state *d3d = menu_display_d3d12_state(video_info);
   if (d3d)
      d3d12_sprites_bind(d3d, d3d->sprites.pipeline_opaque);
}

static void menu_display_d3d12_clear_color(const float *rgba, struct video_frame_info *video_info)
{
   struct d3d12_video_state *d3d = menu_display_d3d12_state(video_info);
   // The view must be that of the back buffer now being drawn, hence the index. No rectangles are
   // passed, so all of it is cleared.
   if (d3d && rgba)
      d3d->queue.command_list->ClearRenderTargetView(d3d->chain.rtv_handles[d3d->chain.back_buffer_index], rgba, 0,
                                                     NULL);
}

static void menu_display_d3d12_scissor_begin(struct video_frame_info *video_info, int x, int y, unsigned width,
                                             unsigned height)
{
   struct d3d12_video_state *d3d = menu_display_d3d12_state(video_info);
   RECT rect;
   // The rectangle is used only when the helper accepts the size; otherwise the scissor in force
   // stays.
   if (d3d && menu_display_sprites_scissor(x, y, width, height, &rect))
      d3d->queue.command_list->RSSetScissorRects(1, &rect);
}

// Back to the whole window the menu draws in.
static void menu_display_d3d12_scissor_end(struct video_frame_info *video_info)
{
   struct d3d12_video_state *d3d = menu_display_d3d12_state(video_info);
   if (!d3d)
      return;
   // The viewport holds floats, and the casts cut its corner and size to whole pixels.
   const D3D12_VIEWPORT *vp = &d3d->chain.viewport;
   RECT rect;
   if (menu_display_sprites_scissor((int)vp->TopLeftX, (int)vp->TopLeftY, (unsigned)vp->Width, (unsigned)vp->Height,
                                    &rect))
      d3d->queue.command_list->RSSetScissorRects(1, &rect);
}

static bool menu_display_d3d12_font_init_first(struct font_handle **font, void *video_data, const char *font_path,
                                               bool is_threaded, float font_size)
{
   return menu_display_sprites_font_init(font, video_data, font_path, is_threaded, font_size, RENDER_API_D3D12);
}

// Fields must be named in the order of their declaration. The two scissor functions work as a
// pair: what begin narrows stays narrowed in the list until end.
const struct menu_display_driver menu_display_ctx_d3d12 = {
   .draw = menu_display_d3d12_draw,
   .draw_pipeline = menu_display_d3d12_draw_pipeline,
   .blend_begin = menu_display_d3d12_blend_begin,
   .blend_end = menu_display_d3d12_blend_end,
   .clear_color = menu_display_d3d12_clear_color,
   .font_init_first = menu_display_d3d12_font_init_first,
   .type = MENU_VIDEO_DRIVER_DIRECT3D12,
   .ident = "d3d12",
   .handles_transform = true,
   .scissor_begin = menu_display_d3d12_scissor_begin,
   .scissor_end = menu_display_d3d12_scissor_end,
};
