/*
 * Draws the menu through Direct3D 11. The entry points take the driver record from the frame info
 * and do nothing unless its sprite stage is on. A textured draw fills slots of the sprite ring at
 * sprites.offset, draws them at once and moves the offset on. A background takes two calls in a
 * fixed order: draw_pipeline binds its mesh, uploads the uniforms and stores the vertex count in
 * the draw's coords, then draw runs the program with that count and puts the sprite stage back.
 */
#include "menu/menu_display.h"

#include <string.h>

#include "gfx/common/d3d11_common.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"

// The Direct3D 11 backend: every draw becomes one sprite (or one vertex
// list) in the driver's sprite ring, and the menu backgrounds run the
// driver's background programs. All of it belongs to the driver's record,
// which draws only during its frame's sprite stage.

static d3d11_video_state *menu_display_d3d11_state(struct video_frame_info *video_info)
{
   // A missing frame info, a null record and a stage that is off all give NULL, so callers need
   // only the one test.
   d3d11_video_state *d3d = video_info ? (d3d11_video_state *)video_info->userdata : NULL;
   return d3d && d3d->sprites.enabled ? d3d : NULL;
}

// A background program the driver made; a slot it could not compile draws
// nothing.
static const d3d11_shader *menu_display_d3d11_pipeline(const d3d11_video_state *d3d, unsigned id)
{
   // The range test has to come before the lookup, as id is used directly as an index into
   // shaders.
   if (id < D3D1X_SHADER_SNOWFLAKE || id > D3D1X_SHADER_RIBBON)
      return NULL;
   const d3d11_shader *shader = &d3d->shaders[id];
   return shader->vs && shader->ps ? shader : NULL;
}

// A colour channel as a byte, clamped.
static uint32_t menu_display_d3d11_byte(float channel)
{
   float scaled = channel * 255.0f;
   // The negated comparison also catches NaN, for which every comparison is false; converting NaN
   // or a negative float to an unsigned integer would be undefined.
   if (!(scaled > 0.0f))
      return 0;
   // The cast drops the fraction: a channel of 0.5 scales to 127.5 and gives 127.
   return scaled >= 255.0f ? 255u : (uint32_t)scaled;
}

// Channel 0 lands in the lowest byte and channel 3 in the highest, so {1, 0, 0, 1} becomes
// 0xFF0000FF.
static uint32_t menu_display_d3d11_rgba(const float *rgba)
{
   return menu_display_d3d11_byte(rgba[0]) | menu_display_d3d11_byte(rgba[1]) << 8 |
          menu_display_d3d11_byte(rgba[2]) << 16 | menu_display_d3d11_byte(rgba[3]) << 24;
}

static void menu_display_d3d11_sprite(const d3d11_video_state *d3d, const struct menu_display_draw_call *draw,
                                      struct d3d_sprite *sprite)
{
   // The sprite's position and size are fractions of the viewport, so the same draw call gives
   // other values once the window is resized.
   float width = d3d->window_viewport.Width;
   float height = d3d->window_viewport.Height;
   sprite->pos[0] = draw->x / width;
   // Turns a y measured from the bottom to the quad's lower edge into one measured from the top to
   // its upper edge: with a viewport height of 1000, y 100 and height 200 give (1000 - 100 - 200)
   // / 1000 = 0.7.
   sprite->pos[1] = (height - draw->y - (float)draw->height) / height;
   sprite->pos[2] = (float)draw->width / width;
   sprite->pos[3] = (float)draw->height / height;
   // The sprite shows the whole texture. A draw with positions, texture coordinates and colours
   // for several vertices takes the vertex path instead.
   sprite->coords[0] = 0.0f;
   sprite->coords[1] = 0.0f;
   sprite->coords[2] = 1.0f;
   sprite->coords[3] = 1.0f;
   // The sprite's corners run top-right, top-left, bottom-right,
   // bottom-left: the quad's four in reverse.
   const struct video_coords *coords = draw->coords;
   // Corner 0 reads floats 12 to 15 of the colour array and corner 3 reads floats 0 to 3. With
   // fewer than four vertices that would run past the array, so the sprite stays opaque white.
   for (unsigned corner = 0; corner < 4; corner++)
      sprite->colors[corner] = coords && coords->color && coords->vertices >= 4
                                  ? menu_display_d3d11_rgba(&coords->color[(3 - corner) * 4])
                                  : 0xFFFFFFFFu;
   // A scale of 0 counts as not set; taken literally it would shrink the sprite to nothing.
   sprite->scaling = draw->scale_factor != 0.0f ? draw->scale_factor : 1.0f;
   sprite->rotation = draw->rotation;
}

// One vertex a sprite slot: position, texture coordinate and colour at the
// stock program's offsets.
static void menu_display_d3d11_vertices(const struct video_coords *coords, unsigned count, struct d3d_sprite *slots)
{
   // Each vertex starts a slot of its own because the ring stays bound with the stride of a whole
   // sprite. A vertex must therefore fit in one slot.
   for (unsigned i = 0; i < count; i++)
   {
      struct d3d1x_quad_vertex *vertex = (struct d3d1x_quad_vertex *)&slots[i];
      // Positions and texture coordinates step by two floats and colours by four: vertex 3 starts
      // at float 6 in the first two arrays and at float 12 in the last.
      memcpy(vertex->position, &coords->vertex[i * 2], sizeof(vertex->position));
      memcpy(vertex->texcoord, &coords->tex_coord[i * 2], sizeof(vertex->texcoord));
      memcpy(vertex->color, &coords->color[i * 4], sizeof(vertex->color));
   }
}

// The sprite stage as the frame set it up.
static void menu_display_d3d11_sprite_state(d3d11_video_state *d3d)
{
   // The ring has to be bound again after a background, whose mesh took over vertex buffer slot 0.
   UINT stride = sizeof(struct d3d_sprite);
   UINT offset = 0;
   d3d1x_sprites_bind(d3d, &d3d->sprites.shader);
   d3d->context->IASetVertexBuffers(0, 1, &d3d->sprites.vbo, &stride, &offset);
}

static void menu_display_d3d11_draw(struct menu_display_draw_call *draw, struct video_frame_info *video_info)
{
   d3d11_video_state *d3d = menu_display_d3d11_state(video_info);
   // A background draw must carry a texture too, since this test comes before the branch on
   // pipeline_id.
   if (!d3d || !draw || !draw->texture)
      return;
   ID3D11DeviceContext *context = d3d->context;

   // Tests the id itself and not the program, so that a background without a program ends here and
   // is not drawn as a sprite.
   if (draw->pipeline_id >= D3D1X_SHADER_SNOWFLAKE && draw->pipeline_id <= D3D1X_SHADER_RIBBON)
   {
      // The vertex buffer and topology are draw_pipeline's.
      const d3d11_shader *shader = menu_display_d3d11_pipeline(d3d, draw->pipeline_id);
      if (!shader || !draw->coords)
         return;
      d3d1x_set_shader(context, shader);
      context->Draw(draw->coords->vertices, 0);
      // The ribbons are drawn with additive blending, set by draw_pipeline; the sprites after them
      // need alpha blending again.
      context->OMSetBlendState(d3d->blend_alpha, NULL, 0xFFFFFFFF);
      menu_display_d3d11_sprite_state(d3d);
      return;
   }

   const struct video_coords *coords = draw->coords;
   // Without all three arrays the draw counts as one sprite, whatever number coords->vertices
   // holds.
   unsigned count = coords && coords->vertex && coords->tex_coord && coords->color ? coords->vertices : 1;
   // A list longer than the whole ring would not fit even from slot 0.
   if (!count || count > d3d->sprites.capacity)
      return;
   // A new lap of the ring renews the buffer: the sprites at its start may
   // still belong to draws of this frame that the device has not run.
   D3D11_MAP map = D3D11_MAP_WRITE_NO_OVERWRITE;
   // A list is never split over the end of the ring: with a capacity of 1024 and an offset of
   // 1022, four vertices would reach 1026, so they start again at slot 0.
   if (d3d->sprites.offset + count > d3d->sprites.capacity)
   {
      d3d->sprites.offset = 0;
      map = D3D11_MAP_WRITE_DISCARD;
   }
   D3D11_MAPPED_SUBRESOURCE mapped;
   if (FAILED(context->Map(d3d->sprites.vbo, 0, map, 0, &mapped)) || !mapped.pData)
      return;
   // Map returns the start of the buffer, so the offset is added here.
   struct d3d_sprite *slots = (struct d3d_sprite *)mapped.pData + d3d->sprites.offset;
   if (count == 1)
      menu_display_d3d11_sprite(d3d, draw, slots);
   else
      menu_display_d3d11_vertices(coords, count, slots);
   // The buffer must be unmapped before a draw may read from it.
   context->Unmap(d3d->sprites.vbo, 0);

   const d3d11_texture *texture = (const d3d11_texture *)draw->texture;
   context->PSSetShaderResources(0, 1, &texture->view);
   context->PSSetSamplers(0, 1, &texture->sampler);
   if (count == 1)
      d3d1x_sprites_draw(d3d, 1, d3d->sprites.offset);
   else
   {
      // These slots hold plain vertices and not sprites, so the stock program draws them as a
      // strip; the sprite program is bound again for the next draw.
      d3d1x_set_shader(context, &d3d->shaders[D3D1X_SHADER_STOCK]);
      context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
      context->Draw(count, d3d->sprites.offset);
      d3d1x_sprites_bind(d3d, &d3d->sprites.shader);
   }
   // Moving past the slots just used keeps the promise of the no-overwrite map, that data of
   // pending draws is left alone.
   d3d->sprites.offset += count;
}

// The ribbon mesh of the menu display's coordinates, uploaded once for the
// driver's life; its vertex count, 0 when there is none.
static unsigned menu_display_d3d11_ribbon(d3d11_video_state *d3d)
{
   // An immutable buffer gets its contents when it is created, so nothing is made while the mesh
   // is still empty; a later call tries again.
   if (!d3d->background_vbo)
   {
      const struct video_coords *ribbon = &menu_display_coords_array()->coords;
      if (!ribbon->vertex || !ribbon->vertices ||
          !d3d1x_buffer_create(d3d->device, ribbon->vertices * 2 * sizeof(float), D3D11_USAGE_IMMUTABLE,
                               D3D11_BIND_VERTEX_BUFFER, ribbon->vertex, &d3d->background_vbo))
         return 0;
   }
   // Never more than the buffer holds, should the mesh have grown since.
   D3D11_BUFFER_DESC desc;
   // A vertex is two floats, 8 bytes: a buffer of 800 bytes holds 100 vertices, so a mesh grown to
   // 120 draws 100 and one shrunk to 60 draws 60.
   d3d->background_vbo->GetDesc(&desc);
   unsigned made = desc.ByteWidth / (2 * sizeof(float));
   unsigned wanted = menu_display_coords_array()->coords.vertices;
   return wanted < made ? wanted : made;
}

static void menu_display_d3d11_draw_pipeline(struct menu_display_draw_call *draw, struct video_frame_info *video_info)
{
   d3d11_video_state *d3d = menu_display_d3d11_state(video_info);
   // A background that draw would refuse is refused here as well, before any device state changes.
   if (!d3d || !draw || !draw->coords || !menu_display_d3d11_pipeline(d3d, draw->pipeline_id))
      return;
   ID3D11DeviceContext *context = d3d->context;
   UINT offset = 0;
   if (draw->pipeline_id == D3D1X_SHADER_RIBBON || draw->pipeline_id == D3D1X_SHADER_RIBBON_SIMPLE)
   {
      unsigned vertices = menu_display_d3d11_ribbon(d3d);
      if (!vertices)
         return;
      UINT stride = 2 * sizeof(float);
      context->IASetVertexBuffers(0, 1, &d3d->background_vbo, &stride, &offset);
      // The count goes into the caller's coords, where draw picks it up.
      draw->coords->vertices = vertices;
      context->OMSetBlendState(d3d->blend_additive, NULL, 0xFFFFFFFF);
   }
   else
   {
      // The other backgrounds are drawn on the four vertices of the frame's own quad and keep the
      // blending already set.
      UINT stride = sizeof(struct d3d1x_quad_vertex);
      context->IASetVertexBuffers(0, 1, &d3d->frame.vbo, &stride, &offset);
      draw->coords->vertices = 4;
   }
   context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);

   // Time moves by a fixed step a call and not by a clock, so the animation's speed follows how
   // often backgrounds are drawn.
   d3d->uniforms.time += 0.01f;
   D3D11_MAPPED_SUBRESOURCE mapped;
   // Discarding gives the buffer fresh storage, so draws already issued keep their values; the old
   // contents are lost, which is why the whole struct is copied.
   if (FAILED(context->Map(d3d->uniform_buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)) || !mapped.pData)
      return;
   memcpy(mapped.pData, &d3d->uniforms, sizeof(d3d->uniforms));
   context->Unmap(d3d->uniform_buffer, 0);
}

static void menu_display_d3d11_blend_begin(struct video_frame_info *video_info)
{
   d3d11_video_state *d3d = menu_display_d3d11_state(video_info);
   if (d3d)
      d3d->context->OMSetBlendState(d3d->blend_alpha, NULL, 0xFFFFFFFF);
}

static void menu_display_d3d11_blend_end(struct video_frame_info *video_info)
{
   d3d11_video_state *d3d = menu_display_d3d11_state(video_info);
   if (d3d)
      d3d->context->OMSetBlendState(d3d->blend_off, NULL, 0xFFFFFFFF);
}

static void menu_display_d3d11_clear_color(const float *rgba, struct video_frame_info *video_info)
{
   d3d11_video_state *d3d = menu_display_d3d11_state(video_info);
   // The clear covers the whole view; neither viewport nor scissor limits it.
   if (d3d && rgba && d3d->back_buffer_view)
      d3d->context->ClearRenderTargetView(d3d->back_buffer_view, rgba);
}

static void menu_display_d3d11_scissor_begin(struct video_frame_info *video_info, int x, int y, unsigned width,
                                             unsigned height)
{
   d3d11_video_state *d3d = menu_display_d3d11_state(video_info);
   // An empty size leaves the previous scissor rectangle in force.
   if (!d3d || !width || !height)
      return;
   // The rectangle holds edges, not sizes. The sum is done in 64 bits so that a negative x is not
   // turned unsigned: x -10 and width 100 give the edges -10 and 90.
   D3D11_RECT rect = {x, y, (LONG)(x + (int64_t)width), (LONG)(y + (int64_t)height)};
   d3d->context->RSSetScissorRects(1, &rect);
}

// Back to the whole area the menu draws in.
static void menu_display_d3d11_scissor_end(struct video_frame_info *video_info)
{
   d3d11_video_state *d3d = menu_display_d3d11_state(video_info);
   if (!d3d)
      return;
   const D3D11_VIEWPORT *vp = &d3d->window_viewport;
   D3D11_RECT rect = {(LONG)vp->TopLeftX, (LONG)vp->TopLeftY, (LONG)(vp->TopLeftX + vp->Width),
                      (LONG)(vp->TopLeftY + vp->Height)};
   d3d->context->RSSetScissorRects(1, &rect);
}

static bool menu_display_d3d11_font_init_first(struct font_handle **font, void *video_data, const char *font_path,
                                               bool is_threaded, float font_size)
{
   if (!font || !video_data)
      return false;
   // The handle goes to the caller only once the font is made; on failure *font keeps its old
   // value.
   struct font_handle *made =
      font_driver_init_first(video_data, font_path, true, is_threaded, font_size, RENDER_API_D3D11);
   if (!made)
      return false;
   *font = made;
   return true;
}

// C++ wants these initialisers in the order the struct declares its fields. handles_transform goes
// with the scale and rotation stored in each sprite.
const struct menu_display_driver menu_display_ctx_d3d11 = {
   .draw = menu_display_d3d11_draw,
   .draw_pipeline = menu_display_d3d11_draw_pipeline,
   .blend_begin = menu_display_d3d11_blend_begin,
   .blend_end = menu_display_d3d11_blend_end,
   .clear_color = menu_display_d3d11_clear_color,
   .font_init_first = menu_display_d3d11_font_init_first,
   .type = MENU_VIDEO_DRIVER_DIRECT3D11,
   .ident = "d3d11",
   .handles_transform = true,
   .scissor_begin = menu_display_d3d11_scissor_begin,
   .scissor_end = menu_display_d3d11_scissor_end,
};
