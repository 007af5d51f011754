/*
 * Draws the menu through Direct3D 10 or 11 with one set of templates, whose api parameter supplies
 * the context, shader and texture types. The two tables at the end instantiate them, one for each
 * API. Textured draws place their slots in the sprite ring, map, fill and unmap them, draw, and
 * then advance sprites.offset. Backgrounds go through draw_pipeline and then draw, which share the
 * bound vertex buffer, the topology and the vertex count left in the draw's coords.
 */
#include "menu/menu_display.h"

#include <string.h>

#include "gfx/common/d3d10_common.h"
#include "gfx/common/d3d11_common.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"
#include "menu/drivers_display/menu_display_sprites.h"

// The Direct3D 10 and 11 backends, written once over the drivers' shared
// record: every draw becomes one sprite (or one vertex list) in the
// driver's sprite ring, and the menu backgrounds run the driver's
// background programs. All of it belongs to the driver's record, which
// draws only during its frame's sprite stage.

template <class api> static d3d1x_video_state<api> *menu_display_d3d1x_state(struct video_frame_info *video_info)
{
   // The cast is unchecked, so the table of one API must only be used with a driver record of that
   // same API.
   d3d1x_video_state<api> *d3d = video_info ? (d3d1x_video_state<api> *)video_info->userdata : NULL;
   return d3d && d3d->sprites.enabled ? d3d : NULL;
}

// A background program the driver made; a slot it could not compile draws
// nothing.
template <class api>
static const d3d1x_shader<api> *menu_display_d3d1x_pipeline(const d3d1x_video_state<api> *d3d, unsigned id)
{
   // Guards the array index below; ids that are not backgrounds get NULL.
   if (!menu_display_sprites_is_pipeline(id))
      return NULL;
   const d3d1x_shader<api> *shader = &d3d->shaders[id];
   // A program needs both its vertex and its pixel shader to count as made.
   return shader->vs && shader->ps ? shader : NULL;
}

// The sprite stage as the frame set it up.
template <class api> static void menu_display_d3d1x_sprite_state(d3d1x_video_state<api> *d3d)
{
   // The stride is a whole sprite even for vertex lists, which put one vertex in each slot.
   UINT stride = sizeof(struct d3d_sprite);
   UINT offset = 0;
   d3d1x_sprites_bind(d3d, &d3d->sprites.shader);
   d3d->context->IASetVertexBuffers(0, 1, &d3d->sprites.vbo, &stride, &offset);
}

template <class api>
static void menu_display_d3d1x_draw(struct menu_display_draw_call *draw, struct video_frame_info *video_info)
{
   d3d1x_video_state<api> *d3d = menu_display_d3d1x_state<api>(video_info);
   // This applies to backgrounds as well: without a texture they are not drawn either.
   if (!d3d || !draw || !draw->texture)
      return;
   typename api::context *context = d3d->context;

   // Decided by the id alone, so that a background without a program stops in this branch and does
   // not turn into a sprite.
   if (menu_display_sprites_is_pipeline(draw->pipeline_id))
   {
      // The vertex buffer and topology are draw_pipeline's.
      const d3d1x_shader<api> *shader = menu_display_d3d1x_pipeline(d3d, draw->pipeline_id);
      if (!shader || !draw->coords)
         return;
      d3d1x_set_shader(context, shader);
      context->Draw(draw->coords->vertices, 0);
      // Undoes the additive blending that draw_pipeline sets for ribbons; after other backgrounds
      // it simply sets alpha blending.
      context->OMSetBlendState(d3d->blend_alpha, NULL, 0xFFFFFFFF);
      menu_display_d3d1x_sprite_state(d3d);
      return;
   }

   unsigned count = menu_display_sprites_count(draw);
   unsigned first = 0;
   bool wrapped = false;
   // Gives the first slot to use and whether the ring started over. When it finds no place the
   // draw is dropped.
   if (!menu_display_sprites_place(d3d->sprites.offset, d3d->sprites.capacity, count, &first, &wrapped))
      return;
   // A new lap of the ring renews the buffer: the sprites at its start may
   // still belong to draws of this frame that the device has not run.
   struct d3d_sprite *slots = (struct d3d_sprite *)d3d1x_map(
      context, d3d->sprites.vbo, wrapped ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE_NO_OVERWRITE);
   if (!slots)
      return;
   // The offset moves only after the map succeeded. Had a failed wrap already moved it to 0, the
   // next draw would write there without the discard that a new lap needs.
   d3d->sprites.offset = first;
   // The mapped pointer is the start of the ring, so first has to be added.
   menu_display_sprites_fill(draw, d3d->window_viewport.Width, d3d->window_viewport.Height, slots + first);
   // Has to come before the draws below, which read the buffer.
   d3d1x_unmap(context, d3d->sprites.vbo);

   // The draw carries the texture as an untyped handle; it must come from the driver of this same
   // API.
   const d3d1x_texture<api> *texture = (const d3d1x_texture<api> *)draw->texture;
   context->PSSetShaderResources(0, 1, &texture->view);
   context->PSSetSamplers(0, 1, &texture->sampler);
   if (count == 1)
      d3d1x_sprites_draw(d3d, 1, first);
   else
   {
      // The slots hold vertices here, which the sprite program cannot take. The stock program
      // draws them as a strip from slot first, and the sprite program is then bound again.
      d3d1x_set_shader(context, &d3d->shaders[D3D1X_SHADER_STOCK]);
      context->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
      context->Draw(count, first);
      d3d1x_sprites_bind(d3d, &d3d->sprites.shader);
   }
   // With first 20 and count 4 the next draw starts looking at slot 24, clear of the slots this
   // one still needs.
   d3d->sprites.offset = first + count;
}

// The ribbon mesh of the menu display's coordinates, uploaded once for the
// driver's life; its vertex count, 0 when there is none.
template <class api> static unsigned menu_display_d3d1x_ribbon(d3d1x_video_state<api> *d3d)
{
   // The buffer is immutable and filled on creation, so it can be made only once the mesh has
   // vertices; until then each call returns 0 and the next one looks again.
   if (!d3d->background_vbo)
   {
      const struct video_coords *ribbon = &menu_display_coords_array()->coords;
      if (!ribbon->vertex || !ribbon->vertices ||
          !d3d1x_buffer_create(d3d->device, ribbon->vertices * 2 * sizeof(float), D3D11_USAGE_IMMUTABLE,
                               D3D11_BIND_VERTEX_BUFFER, ribbon->vertex, &d3d->background_vbo))
         return 0;
   }
   // Never more than the buffer holds, should the mesh have grown since.
   unsigned made = d3d1x_buffer_size(d3d->background_vbo) / (2 * sizeof(float));
   unsigned wanted = menu_display_coords_array()->coords.vertices;
   // The smaller count wins: a mesh of 120 vertices against a buffer made for 100 draws 100, and a
   // mesh now down to 60 draws 60.
   return wanted < made ? wanted : made;
}

template <class api>
static void menu_display_d3d1x_draw_pipeline(struct menu_display_draw_call *draw, struct video_frame_info *video_info)
{
   d3d1x_video_state<api> *d3d = menu_display_d3d1x_state<api>(video_info);
   // Leaves before touching the context when the program is missing, since draw would not run and
   // so would not restore the sprite stage.
   if (!d3d || !draw || !draw->coords || !menu_display_d3d1x_pipeline(d3d, draw->pipeline_id))
      return;
   typename api::context *context = d3d->context;
   UINT offset = 0;
   if (menu_display_sprites_is_ribbon(draw->pipeline_id))
   {
      unsigned vertices = menu_display_d3d1x_ribbon(d3d);
      if (!vertices)
         return;
      UINT stride = 2 * sizeof(float);
      context->IASetVertexBuffers(0, 1, &d3d->background_vbo, &stride, &offset);
      // Overwrites the caller's vertex count, which draw then passes to the device.
      draw->coords->vertices = vertices;
      // Only ribbons change the blending; other backgrounds are drawn with the state already set.
      context->OMSetBlendState(d3d->blend_additive, NULL, 0xFFFFFFFF);
   }
   else
   {
      // The frame's quad has larger vertices than the ribbon, whose vertices are two floats each,
      // so the stride differs between the branches.
      UINT stride = sizeof(struct d3d1x_quad_vertex);
      context->IASetVertexBuffers(0, 1, &d3d->frame.vbo, &stride, &offset);
      draw->coords->vertices = 4;
   }
   context->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);

   // Each call adds the same step, so a hundred backgrounds move the time on by about 1 however
   // long they took.
   d3d->uniforms.time += 0.01f;
   // A discard map hands out new storage with undefined contents, so the full uniforms are copied
   // even though only the time changed here.
   void *mapped = d3d1x_map(context, d3d->uniform_buffer, D3D11_MAP_WRITE_DISCARD);
   if (!mapped)
      return;
   memcpy(mapped, &d3d->uniforms, sizeof(d3d->uniforms));
   d3d1x_unmap(context, d3d->uniform_buffer);
}

template <class api> static void menu_display_d3d1x_blend_begin(struct video_frame_info *video_info)
{
   d3d1x_video_state<api> *d3d = menu_display_d3d1x_state<api>(video_info);
   // No blend factor is given and the mask lets all samples through. The state lasts until another
   // call sets a different one.
   if (d3d)
      d3d->context->OMSetBlendState(d3d->blend_alpha, NULL, 0xFFFFFFFF);
}

template <class api> static void menu_display_d3d1x_blend_end(struct video_frame_info *video_info)
{
   d3d1x_video_state<api> *d3d = menu_display_d3d1x_state<api>(video_info);
   if (d3d)
      d3d->context->OMSetBlendState(d3d->blend_off, NULL, 0xFFFFFFFF);
}

template <class api> static void menu_display_d3d1x_clear_color(const float *rgba, struct video_frame_info *video_info)
{
   d3d1x_video_state<api> *d3d = menu_display_d3d1x_state<api>(video_info);
   // Clears the entire back buffer, whatever scissor rectangle is set.
   if (d3d && rgba && d3d->back_buffer_view)
      d3d->context->ClearRenderTargetView(d3d->back_buffer_view, rgba);
}

template <class api>
static void menu_display_d3d1x_scissor_begin(struct video_frame_info *video_info, int x, int y, unsigned width,
                                             unsigned height)
{
   d3d1x_video_state<api> *d3d = menu_display_d3d1x_state<api>(video_info);
   RECT rect;
   // When the helper turns the size down, rect is not used and the old scissor remains.
   if (d3d && menu_display_sprites_scissor(x, y, width, height, &rect))
      d3d->context->RSSetScissorRects(1, &rect);
}

// Back to the whole area the menu draws in.
template <class api> static void menu_display_d3d1x_scissor_end(struct video_frame_info *video_info)
{
   d3d1x_video_state<api> *d3d = menu_display_d3d1x_state<api>(video_info);
   if (!d3d)
      return;
   const D3D11_VIEWPORT *vp = &d3d->window_viewport;
   RECT rect;
   // The helper takes integers, so the viewport's floats lose their fractions here.
   if (menu_display_sprites_scissor((int)vp->TopLeftX, (int)vp->TopLeftY, (unsigned)vp->Width, (unsigned)vp->Height,
                                    &rect))
      d3d->context->RSSetScissorRects(1, &rect);
}

template <class api>
static bool menu_display_d3d1x_font_init_first(struct font_handle **font, void *video_data, const char *font_path,
                                               bool is_threaded, float font_size)
{
   // The api type names the font renderer to ask for, so text is drawn through the same API as the
   // sprites.
   return menu_display_sprites_font_init(font, video_data, font_path, is_threaded, font_size, api::font_api);
}

// Being constexpr, this lets the tables below be built at compile time, so they are ready before
// other static objects are constructed.
template <class api>
static constexpr struct menu_display_driver menu_display_d3d1x(enum menu_display_driver_type type, const char *ident)
{
   // Each pointer names the instantiation for this api. The fields have to stay in the order of
   // the struct's declaration.
   return {
      .draw = menu_display_d3d1x_draw<api>,
      .draw_pipeline = menu_display_d3d1x_draw_pipeline<api>,
      .blend_begin = menu_display_d3d1x_blend_begin<api>,
      .blend_end = menu_display_d3d1x_blend_end<api>,
      .clear_color = menu_display_d3d1x_clear_color<api>,
      .font_init_first = menu_display_d3d1x_font_init_first<api>,
      .type = type,
      .ident = ident,
      .handles_transform = true,
      .scissor_begin = menu_display_d3d1x_scissor_begin<api>,
      .scissor_end = menu_display_d3d1x_scissor_end<api>,
   };
}

// The type, the ident and the api argument must agree, as the compiler does not check one against
// the others.
const struct menu_display_driver menu_display_ctx_d3d10 =
   menu_display_d3d1x<d3d10_api>(MENU_VIDEO_DRIVER_DIRECT3D10, "d3d10");
const struct menu_display_driver menu_display_ctx_d3d11 =
   menu_display_d3d1x<d3d11_api>(MENU_VIDEO_DRIVER_DIRECT3D11, "d3d11");
