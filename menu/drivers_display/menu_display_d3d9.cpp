/*
 * Each draw goes from checks on the call, through copying its vertices behind those already in the
 * driver's menu vertex buffer, to composing the matrix and issuing one DrawPrimitive. The driver's
 * state comes out of the frame info each time, and a hook that finds no device does nothing. Draws
 * share the buffer offset, which moves on by the vertices written, and the device state, so
 * blending and scissor set by one hook hold for later draws until changed.
 */
#include "menu/menu_display.h"

#include <string.h>

#include "gfx/common/d3d9_common.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"
#include "kelora-common/math/matrix_4x4.h"
#include "menu/drivers_display/menu_display_sprites.h"

// The Direct3D 9 backend: each draw is a short vertex list in the
// driver's menu vertex buffer, placed by a matrix composed here and handed
// to the driver's MVP. It draws no menu backgrounds.

// Bottom-up unit quad: bottom-left, bottom-right, top-left, top-right.
static const float menu_display_d3d9_vertices[8] = {0, 0, 1, 0, 0, 1, 1, 1};
// Paired with the vertices by index. v grows downwards while the quad's y grows upwards, so the
// bottom-left vertex takes (0, 1).
static const float menu_display_d3d9_tex_coords[8] = {0, 1, 1, 1, 0, 0, 1, 0};

// NULL for missing frame info, missing driver state or a driver without a device, so a caller that
// gets a pointer may use both video_info and d3d->device unchecked.
static struct d3d9_video_state *menu_display_d3d9_state(struct video_frame_info *video_info)
{
   struct d3d9_video_state *d3d = video_info ? (struct d3d9_video_state *)video_info->userdata : NULL;
   return d3d && d3d->device ? d3d : NULL;
}

static const float *menu_display_d3d9_get_default_mvp(struct video_frame_info *)
{
   // One shared matrix, made the identity again at every request.
   static struct math_matrix_4x4 identity;
   matrix_4x4_identity(&identity);
   return identity.data;
}

static const float *menu_display_d3d9_get_default_vertices(void)
{
   return menu_display_d3d9_vertices;
}

static const float *menu_display_d3d9_get_default_tex_coords(void)
{
   return menu_display_d3d9_tex_coords;
}

static D3DCOLOR menu_display_d3d9_color(const float *rgba)
{
   // D3DCOLOR holds alpha in the top byte, then red, green and blue. Opaque {1, 0.5, 0, 1} gives
   // bytes 255, 127, 0 and 255, packed as 0xFFFF7F00.
   return menu_display_sprites_byte(rgba[3]) << 24 | menu_display_sprites_byte(rgba[0]) << 16 |
          menu_display_sprites_byte(rgba[1]) << 8 | menu_display_sprites_byte(rgba[2]);
}

// The draw's matrix over the unit square, moved to its rectangle of the
// output and through the driver's projection.
static void menu_display_d3d9_mvp(struct d3d9_video_state *d3d, struct menu_display_draw_call *draw,
                                  struct video_frame_info *video_info)
{
   // The fallback is written back into the caller's draw call, which from then on points at the
   // shared identity matrix.
   if (!draw->matrix_data)
      draw->matrix_data = menu_display_d3d9_get_default_mvp(video_info);
   unsigned width = 0, height = 0;
   video_driver_get_size(&width, &height);
   // Both sizes are divisors below. With either at 0 the driver's MVP stays as it was.
   if (!width || !height)
      return;
   struct math_matrix_4x4 unit, scale, move, projection, result;
   // 0 to 1 onto -1 to 1, z to 0.
   matrix_4x4_identity(&unit);
   MAT_ELEM_4X4(unit, 0, 0) = 2.0f;
   MAT_ELEM_4X4(unit, 1, 1) = 2.0f;
   MAT_ELEM_4X4(unit, 2, 2) = 0.0f;
   MAT_ELEM_4X4(unit, 0, 3) = -1.0f;
   MAT_ELEM_4X4(unit, 1, 3) = -1.0f;
   // The draw's matrix is applied after the unit square is centred on the origin and before it is
   // sized and moved, so a rotation or scale in it works about the rectangle's centre.
   memcpy(result.data, draw->matrix_data, sizeof(result.data));
   matrix_4x4_multiply(&result, &result, &unit);
   // Half the rectangle, as the square now spans 2. For x 100 and width 200 on an output 800 wide,
   // the scale is 0.125 and the move 0.25, so the quad runs from 0.125 to 0.375, which is 100/800
   // to 300/800.
   matrix_4x4_scale(&scale, (draw->width / 2.0f) / width, (draw->height / 2.0f) / height, 0.0f);
   matrix_4x4_multiply(&result, &scale, &result);
   matrix_4x4_identity(&move);
   MAT_ELEM_4X4(move, 0, 3) = (draw->x + draw->width / 2.0f) / width;
   MAT_ELEM_4X4(move, 1, 3) = (draw->y + draw->height / 2.0f) / height;
   matrix_4x4_multiply(&result, &move, &result);
   // The driver's matrices are column-major, as its vertex stage takes
   // them.
   memcpy(projection.data, d3d->projection, sizeof(projection.data));
   matrix_4x4_multiply(&result, &projection, &result);
   d3d9_poke_interface.set_mvp(d3d, NULL, result.data);
}

static void menu_display_d3d9_draw(struct menu_display_draw_call *draw, struct video_frame_info *video_info)
{
   struct d3d9_video_state *d3d = menu_display_d3d9_state(video_info);
   // No texture draws nothing, as on the other backends.
   if (!d3d || !draw || draw->pipeline_id || !draw->texture || !draw->coords || !draw->coords->color)
      return;
   const struct video_coords *coords = draw->coords;
   unsigned count = coords->vertices;
   IDirect3DVertexBuffer9 *buffer = d3d->menu_display.vertex_buffer;
   // A list that does not fit behind the offset is dropped, not wrapped to the start: with size
   // 1024 and offset 1022, four vertices fail as 1022 > 1020. Testing count against size first
   // keeps the subtraction from going below zero.
   if (!buffer || !count || count > d3d->menu_display.size || d3d->menu_display.offset > d3d->menu_display.size - count)
      return;
   // The default arrays hold one quad.
   if ((!coords->vertex || !coords->tex_coord) && count > 4)
      return;
   D3DPRIMITIVETYPE type;
   unsigned primitives;
   // In a strip each vertex after the second adds a triangle, so a quad of 4 makes 2. A list needs
   // whole triangles, so 6 vertices make 2 and 5 are refused.
   if (draw->prim_type == MENU_DISPLAY_PRIM_TRIANGLESTRIP && count >= 3)
   {
      type = D3DPT_TRIANGLESTRIP;
      primitives = count - 2;
   }
   else if (draw->prim_type == MENU_DISPLAY_PRIM_TRIANGLES && count % 3 == 0)
   {
      type = D3DPT_TRIANGLELIST;
      primitives = count / 3;
   }
   else
      return;

   struct d3d9_quad_vertex *written = NULL;
   // Offset and size 0 lock the whole buffer, so the pointer is to its first vertex and the write
   // below has to add the menu offset itself.
   if (FAILED(buffer->Lock(0, 0, (void **)&written, 0)) || !written)
      return;
   // Positions and texture coordinates fall back separately; a call may bring its own of one and
   // take the default quad for the other.
   const float *vertex = coords->vertex ? coords->vertex : menu_display_d3d9_vertices;
   const float *tex_coord = coords->tex_coord ? coords->tex_coord : menu_display_d3d9_tex_coords;
   for (unsigned i = 0; i < count; i++)
   {
      struct d3d9_quad_vertex *v = &written[d3d->menu_display.offset + i];
      v->x = vertex[i * 2];
      v->y = vertex[i * 2 + 1];
      // The depth has no effect on the result: the unit matrix in menu_display_d3d9_mvp multiplies
      // z by 0.
      v->z = 0.5f;
      v->color = menu_display_d3d9_color(&coords->color[i * 4]);
      v->u = tex_coord[i * 2];
      v->v = tex_coord[i * 2 + 1];
   }
   // Direct3D 9 cannot draw from a vertex buffer that is still locked, so this comes before the
   // DrawPrimitive below.
   buffer->Unlock();

   menu_display_d3d9_mvp(d3d, draw, video_info);
   IDirect3DDevice9 *device = d3d->device;
   device->SetTexture(0, (IDirect3DBaseTexture9 *)draw->texture);
   device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
   device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
   device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
   device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
   device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
   if (SUCCEEDED(device->BeginScene()))
   {
      // The offset is the start vertex here, so it must still be the value the vertices were
      // written at; it moves on only afterwards.
      device->DrawPrimitive(type, d3d->menu_display.offset, primitives);
      device->EndScene();
   }
   // Moves on even when BeginScene failed, so the next draw writes behind these vertices either
   // way.
   d3d->menu_display.offset += count;
}

// Only re-points the coordinates: the draw that follows carries the
// pipeline id and draws nothing.
static void menu_display_d3d9_draw_pipeline(struct menu_display_draw_call *draw, struct video_frame_info *)
{
   if (!draw)
      return;
   // NULL stands for the default matrix, which is looked up only when an MVP is composed.
   draw->matrix_data = NULL;
   draw->coords = &menu_display_coords_array()->coords;
   draw->x = 0;
   draw->y = 0;
}

static void menu_display_d3d9_blend_begin(struct video_frame_info *video_info)
{
   struct d3d9_video_state *d3d = menu_display_d3d9_state(video_info);
   if (!d3d)
      return;
   // Plain alpha blending, source * alpha + target * (1 - alpha), which expects texture colours
   // not yet multiplied by their alpha.
   d3d->device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
   d3d->device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
   d3d->device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}

// Only switches blending off; the blend factors stay set.
static void menu_display_d3d9_blend_end(struct video_frame_info *video_info)
{
   struct d3d9_video_state *d3d = menu_display_d3d9_state(video_info);
   if (d3d)
      d3d->device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

static void menu_display_d3d9_clear_color(const float *rgba, struct video_frame_info *video_info)
{
   struct d3d9_video_state *d3d = menu_display_d3d9_state(video_info);
   // No rectangles means the whole viewport. Only the colour target is cleared, so the depth and
   // stencil values passed are ignored.
   if (d3d && rgba)
      d3d->device->Clear(0, NULL, D3DCLEAR_TARGET, menu_display_d3d9_color(rgba), 0.0f, 0);
}

static void menu_display_d3d9_scissor_begin(struct video_frame_info *video_info, int x, int y, unsigned width,
                                            unsigned height)
{
   struct d3d9_video_state *d3d = menu_display_d3d9_state(video_info);
   RECT rect;
   // An empty rectangle leaves the earlier scissor in place. Only the rectangle is set here, not
   // the render state that turns the scissor test on.
   if (d3d && menu_display_sprites_scissor(x, y, width, height, &rect))
      d3d->device->SetScissorRect(&rect);
}

// Back to the whole window the menu draws in.
static void menu_display_d3d9_scissor_end(struct video_frame_info *video_info)
{
   struct d3d9_video_state *d3d = menu_display_d3d9_state(video_info);
   RECT rect;
   if (d3d && menu_display_sprites_scissor(0, 0, video_info->width, video_info->height, &rect))
      d3d->device->SetScissorRect(&rect);
}

// On failure of the font driver *font is set to NULL, while missing arguments return before it is
// touched.
static bool menu_display_d3d9_font_init_first(struct font_handle **font, void *video_data, const char *font_path,
                                              bool is_threaded, float font_size)
{
   if (!font || !video_data)
      return false;
   *font = font_driver_init_first(video_data, font_path, true, is_threaded, font_size, RENDER_API_D3D9);
   return *font != NULL;
}

const struct menu_display_driver menu_display_ctx_d3d9 = {
   .draw = menu_display_d3d9_draw,
   .draw_pipeline = menu_display_d3d9_draw_pipeline,
   .blend_begin = menu_display_d3d9_blend_begin,
   .blend_end = menu_display_d3d9_blend_end,
   .clear_color = menu_display_d3d9_clear_color,
   .get_default_mvp = menu_display_d3d9_get_default_mvp,
   .get_default_vertices = menu_display_d3d9_get_default_vertices,
   .get_default_tex_coords = menu_display_d3d9_get_default_tex_coords,
   .font_init_first = menu_display_d3d9_font_init_first,
   .type = MENU_VIDEO_DRIVER_DIRECT3D9,
   .ident = "d3d9",
   .handles_transform = false,
   .scissor_begin = menu_display_d3d9_scissor_begin,
   .scissor_end = menu_display_d3d9_scissor_end,
};
