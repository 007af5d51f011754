/*
 * Gives the frontend two tables of callbacks that work on one shared d3d12_video_state. The first
 * serves the menu, its textures and on-screen messages, the second the input overlays. Simple
 * setters store a flag for a later draw to read, while calls that free or rewrite GPU memory wait
 * on the fence first. Nothing here records draw commands itself: textures are filled and left to
 * be uploaded, and sprites and the menu quad are changed through mapped buffers. Loading overlays
 * replaces the whole set, and the per-sprite setters then work by index into that set.
 */
#include "gfx/common/d3d12_common.h"
#include "gfx/common/d3d_common.h"
#include "gfx/common/win32_common.h"
#include "gfx/font_driver.h"

#include "config/configuration.h"
#include "kelora-common/formats/image.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The d3d12 driver's poke and overlay tables: the menu's software frame,
// the textures the menu loads, input overlays and on-screen messages.
// Whatever a recorded frame may still read changes only after the fence.

static uint32_t d3d12_poke_get_flags(void *)
{
   return 1u << 6; // menu frame filtering
}

// The texture is dirty: whoever draws it first records its upload.
static uintptr_t d3d12_poke_load_texture(void *data, struct texture_image *image, bool, unsigned filter_type)
{
   // The returned id is the address of the texture record, so 0 is free to mean failure and
   // d3d12_poke_unload_texture can cast it back. The caller owns the id until it unloads it.
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)data;
   if (!d3d || !image || !image->width || !image->height)
      return 0;
   struct d3d12_texture *texture = (struct d3d12_texture *)calloc(1, sizeof(*texture));
   if (!texture)
      return 0;
   if (filter_type == 2 || filter_type == 3)
      texture->desc.MipLevels = UINT16_MAX; // as many as the size allows
   // Row 1 is the smooth one and row 2 the other, as in d3d12_poke_set_filtering. Types 0 and 2
   // take row 1, types 1 and 3 take row 2; a type above 3 keeps the zeroed sampler from calloc.
   if (filter_type <= 3)
      texture->sampler = d3d->samplers[filter_type == 0 || filter_type == 2 ? 1 : 2][1];
   texture->desc.Width = image->width;
   texture->desc.Height = image->height;
   texture->desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
   texture->heap = &d3d->srv_heap;
   if (!d3d12_texture_init(d3d->device, texture, d3d->mipmap_pipeline != NULL))
   {
      free(texture);
      return 0;
   }
   d3d12_texture_update(image->width, image->height, 0, DXGI_FORMAT_B8G8R8A8_UNORM, image->pixels, texture);
   return (uintptr_t)texture;
}

static void d3d12_poke_unload_texture(void *data, uintptr_t id)
{
   // An id of 0, which a failed load returns, is ignored before data is looked at.
   struct d3d12_texture *texture = (struct d3d12_texture *)id;
   if (!texture)
      return;
   d3d12_fence_wait((struct d3d12_video_state *)data);
   d3d12_texture_release(texture);
   free(texture);
}

static void d3d12_poke_set_filtering(void *data, unsigned, bool smooth)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)data;
   // Row 0 holds the current choice. Copying row 1 or 2 over it in the four columns lets code that
   // reads row 0 follow the setting without testing a flag. Textures that took their sampler from
   // row 1 or 2 directly are not affected.
   for (unsigned c = 0; c < 4; c++)
      d3d->samplers[0][c] = d3d->samplers[smooth ? 1 : 2][c];
}

// The requested ratio index is not used: whatever it is, the call just turns keep_aspect on.
static void d3d12_poke_set_aspect_ratio(void *data, unsigned)
{
   ((struct d3d12_video_state *)data)->keep_aspect = true;
}

// Takes one software-rendered menu picture: remakes the texture if the size changed, fills it,
// writes the opacity into the quad and picks the sampler.
static void d3d12_poke_set_texture_frame(void *data, const void *frame, bool rgb32, unsigned width, unsigned height,
                                         float alpha)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)data;
   uint32_t format = rgb32 ? (uint32_t)DXGI_FORMAT_B8G8R8A8_UNORM : (uint32_t)DXGI_FORMAT_EX_A4R4G4B4_UNORM;
   struct d3d12_texture *texture = &d3d->menu.texture;
   // One wait covers both the texture, which may be remade below, and the vertex buffer, which is
   // rewritten in place.
   d3d12_fence_wait(d3d);
   // The same size keeps the texture and its format: the pixels are
   // converted into it.
   if (!texture->handle || texture->desc.Width != width || texture->desc.Height != height)
   {
      texture->desc.Width = width;
      texture->desc.Height = height;
      texture->desc.Format = (DXGI_FORMAT)format;
      texture->desc.MipLevels = 1;
      texture->heap = &d3d->srv_heap;
      d3d12_texture_init(d3d->device, texture, false);
   }
   // The format given here is that of the incoming pixels and may differ from
   // texture->desc.Format. A 32-bit frame that follows a 16-bit one of the same size still lands
   // in the 16-bit texture.
   d3d12_texture_update(width, height, 0, format, frame, texture);

   // The stock program multiplies by the vertex colour: its alpha is the
   // menu's opacity.
   struct d3d12_quad_vertex quad[4];
   D3D12_RANGE nothing_read = {0, 0};
   struct d3d12_quad_vertex *mapped = NULL;
   if (d3d->menu.vbo && SUCCEEDED(d3d->menu.vbo->Map(0, &nothing_read, (void **)&mapped)))
   {
      memcpy(quad, mapped, sizeof(quad));
      for (struct d3d12_quad_vertex &vertex : quad)
         vertex.color[3] = alpha;
      memcpy(mapped, quad, sizeof(quad));
      d3d->menu.vbo->Unmap(0, NULL);
   }
   // Read from the configuration with each menu frame, so a changed setting shows with the next
   // one. Row 1 or 2 is taken directly, which keeps the menu independent of
   // d3d12_poke_set_filtering.
   texture->sampler = d3d->samplers[config_get_ptr()->bools.menu_linear_filter ? 1 : 2][0];
}

// Stores flags without touching GPU memory, so no fence wait is needed.
static void d3d12_poke_set_texture_enable(void *data, bool enable, bool full_screen)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)data;
   d3d->menu.enabled = enable;
   d3d->menu.fullscreen = full_screen;
}

static void d3d12_poke_set_osd_msg(void *data, struct video_frame_info *info, const char *msg,
                                   const struct font_params *params, void *font)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)data;
   // Messages are dropped while sprites are disabled.
   if (!d3d || !d3d->sprites.enabled)
      return;
   font_driver_render_msg((struct font_handle *)font, info, msg, params);
}

static void d3d12_poke_show_mouse(void *, bool show)
{
   win32_show_cursor(show);
}

// The preset stays owned by the driver: d3d12_preset_free frees it when another shader is set, so
// the pointer must not be kept across that. NULL means that no preset is loaded.
static struct video_shader *d3d12_poke_get_current_shader(void *data)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)data;
   return d3d ? d3d->shader_preset : NULL;
}

const struct video_poke_interface d3d12_poke_interface = {
   .get_flags = d3d12_poke_get_flags,
   .load_texture = d3d12_poke_load_texture,
   .unload_texture = d3d12_poke_unload_texture,
   .get_refresh_rate = win32_get_refresh_rate,
   .set_filtering = d3d12_poke_set_filtering,
   .set_aspect_ratio = d3d12_poke_set_aspect_ratio,
   .apply_state_changes = video_stub_nothing, // the output rectangle is computed every frame
   .set_texture_frame = d3d12_poke_set_texture_frame,
   .set_texture_enable = d3d12_poke_set_texture_enable,
   .set_osd_msg = d3d12_poke_set_osd_msg,
   .show_mouse = d3d12_poke_show_mouse,
   .get_current_shader = d3d12_poke_get_current_shader,
};

// Overlays: one sprite and one texture per image.

void d3d12_overlays_free(struct d3d12_video_state *d3d)
{
   // Does not wait on the fence itself, so the caller must have done so, as d3d12_overlay_load
   // does. Clearing the pointer and the count lets it run again on an empty set.
   if (d3d->overlays.textures)
      for (unsigned i = 0; i < d3d->overlays.count; i++)
         d3d12_texture_release(&d3d->overlays.textures[i]);
   free(d3d->overlays.textures);
   d3d->overlays.textures = NULL;
   d3d->overlays.count = 0;
   d3d12_release(&d3d->overlays.vbo);
}

static void d3d12_overlay_enable(void *data, bool state)
{
   ((struct d3d12_video_state *)data)->overlays.enabled = state;
   // The cursor follows the overlay: shown when it is enabled, hidden when it is disabled.
   win32_show_cursor(state);
}

static bool d3d12_overlay_load(void *data, const struct texture_image *images, unsigned count)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)data;
   if (!d3d)
      return false;
   // The old set goes before the new one is made, so a failed load leaves no overlays rather than
   // the previous ones.
   d3d12_fence_wait(d3d);
   d3d12_overlays_free(d3d);
   // No overlay: no buffer (one of size 0 cannot be made) and nothing drawn.
   if (!count)
      return true;
   d3d->overlays.textures = (struct d3d12_texture *)calloc(count, sizeof(struct d3d12_texture));
   // The stride is a whole d3d_sprite, so one overlay is one vertex record in this buffer.
   d3d->overlays.vbo_view.SizeInBytes = count * sizeof(struct d3d_sprite);
   d3d->overlays.vbo_view.StrideInBytes = sizeof(struct d3d_sprite);
   d3d->overlays.vbo_view.BufferLocation =
      d3d->overlays.textures ? d3d12_create_buffer(d3d->device, d3d->overlays.vbo_view.SizeInBytes, &d3d->overlays.vbo)
                             : 0;
   D3D12_RANGE nothing_read = {0, 0};
   struct d3d_sprite *sprites = NULL;
   // A location of 0 stands for a failed texture array as well as a failed buffer, so this one
   // test covers both before vbo is used.
   if (!d3d->overlays.vbo_view.BufferLocation || FAILED(d3d->overlays.vbo->Map(0, &nothing_read, (void **)&sprites)))
   {
      d3d12_overlays_free(d3d);
      return false;
   }
   // Set once the array and the buffer both exist, because d3d12_overlays_free and
   // d3d12_overlay_update use it as their bound.
   d3d->overlays.count = count;
   for (unsigned i = 0; i < count; i++)
   {
      struct d3d12_texture *texture = &d3d->overlays.textures[i];
      texture->desc.Width = images[i].width;
      texture->desc.Height = images[i].height;
      texture->desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
      texture->heap = &d3d->srv_heap;
      // An image that cannot be made stays without a resource and is not drawn.
      if (images[i].width && images[i].height && d3d12_texture_init(d3d->device, texture, false))
         d3d12_texture_update(images[i].width, images[i].height, 0, DXGI_FORMAT_B8G8R8A8_UNORM, images[i].pixels,
                              texture);
      // Until the setters change it, a sprite covers the unit rectangle, shows its whole texture
      // and is opaque white. It is stored even for an image that failed, so sprite i still belongs
      // to texture i.
      struct d3d_sprite sprite = {{0.0f, 0.0f, 1.0f, 1.0f},
                                  {0.0f, 0.0f, 1.0f, 1.0f},
                                  {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                                  1.0f,
                                  0.0f};
      sprites[i] = sprite;
   }
   d3d->overlays.vbo->Unmap(0, NULL);
   return true;
}

// Rewrites one overlay sprite after the fence; an index past the overlays
// is ignored.
static void d3d12_overlay_update(struct d3d12_video_state *d3d, unsigned index,
                                 void (*change)(struct d3d_sprite *, const float *), const float *values)
{
   // With no overlays loaded the count is 0, so this turns every index away.
   if (!d3d || index >= d3d->overlays.count || !d3d->overlays.vbo)
      return;
   d3d12_fence_wait(d3d);
   D3D12_RANGE nothing_read = {0, 0};
   struct d3d_sprite *sprites = NULL;
   if (FAILED(d3d->overlays.vbo->Map(0, &nothing_read, (void **)&sprites)))
      return;
   change(&sprites[index], values);
   // The end of the range is exclusive: for index 2 it runs from byte 2 * sizeof(struct
   // d3d_sprite) up to, but not including, 3 times that size.
   D3D12_RANGE written = {index * sizeof(struct d3d_sprite), (index + 1) * sizeof(struct d3d_sprite)};
   d3d->overlays.vbo->Unmap(0, &written);
}

static void d3d12_overlay_tex_geom(void *data, unsigned index, float x, float y, float w, float h)
{
   const float rect[4] = {x, y, w, h};
   // The lambda captures nothing, which is what lets it convert to the plain function pointer; the
   // rectangle reaches it through v.
   d3d12_overlay_update(
      (struct d3d12_video_state *)data, index,
      [](struct d3d_sprite *sprite, const float *v) { memcpy(sprite->coords, v, sizeof(sprite->coords)); }, rect);
}

static void d3d12_overlay_vertex_geom(void *data, unsigned index, float x, float y, float w, float h)
{
   const float rect[4] = {x, y, w, h};
   d3d12_overlay_update((struct d3d12_video_state *)data, index,
                        [](struct d3d_sprite *sprite, const float *v) { memcpy(sprite->pos, v, sizeof(sprite->pos)); },
                        rect);
}

static void d3d12_overlay_full_screen(void *data, bool enable)
{
   ((struct d3d12_video_state *)data)->overlays.fullscreen = enable;
}

static void d3d12_overlay_set_alpha(void *data, unsigned index, float alpha)
{
   d3d12_overlay_update((struct d3d12_video_state *)data, index,
                        [](struct d3d_sprite *sprite, const float *v) {
                           // Expects alpha from 0 to 1 and puts it in the top byte over white. The
                           // cast cuts the fraction: 0.5 gives 127.5, then 127, so the colour is
                           // 0x7FFFFFFF.
                           uint32_t color = (uint32_t)(unsigned)(v[0] * 255.0f) << 24 | 0x00FFFFFF;
                           for (uint32_t &corner : sprite->colors)
                              corner = color;
                        },
                        &alpha);
}

const struct video_overlay_interface d3d12_overlay_interface = {
   .enable = d3d12_overlay_enable,
   .load = d3d12_overlay_load,
   .tex_geom = d3d12_overlay_tex_geom,
   .vertex_geom = d3d12_overlay_vertex_geom,
   .full_screen = d3d12_overlay_full_screen,
   .set_alpha = d3d12_overlay_set_alpha,
};
