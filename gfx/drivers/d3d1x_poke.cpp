/*
 * Fills the two function tables through which a d3d10 or d3d11 driver takes its menu picture,
 * loaded textures, on-screen messages and input overlays. Everything is a template over the api
 * type, and the shared state is the d3d1x_video_state that arrives as the untyped data pointer.
 * The poke side mostly records settings or uploads pixels into textures for later drawing. The
 * overlay side keeps an array of textures and a vertex buffer of sprites with matching indices;
 * loading builds both, and later calls rewrite single sprites in the mapped buffer. The explicit
 * instantiations at the end make both api versions available to other sources.
 */
#include "gfx/common/d3d1x_common.h"

#include "gfx/common/d3d10_common.h"
#include "gfx/common/d3d11_common.h"
#include "gfx/common/d3d_common.h"
#include "gfx/common/win32_common.h"
#include "gfx/font_driver.h"

#include "config/configuration.h"
#include "kelora-common/formats/image.h"

#include <stdio.h>
#include <stdlib.h>

// The poke and overlay tables of the d3d10 and d3d11 drivers: the menu's software frame,
// the textures the menu loads, input overlays and on-screen messages.

static uint32_t d3d1x_poke_get_flags(void *)
{
   return 1u << 6; // menu frame filtering
}

// The returned id is the address of a heap record, which the caller must hand back to
// d3d1x_poke_unload_texture. An id of 0 means failure: no driver, no image, no memory, an empty
// image or a texture that could not be made.
template <class api>
static uintptr_t d3d1x_poke_load_texture(void *data, struct texture_image *image, bool, unsigned filter_type)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   if (!d3d || !image)
      return 0;
   d3d1x_texture<api> *texture = (d3d1x_texture<api> *)calloc(1, sizeof(*texture));
   if (!texture)
      return 0;
   // Types 2 and 3 are the mipmapped ones. The flag must be in desc before d3d1x_texture_init,
   // which makes the texture from it.
   if (filter_type == 2 || filter_type == 3)
      texture->desc.MiscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS;
   // Sampler row 1 is the smooth one and row 2 the unsmoothed one, as in d3d1x_poke_set_filtering.
   // Types 0 and 2 thus take row 1, types 1 and 3 row 2; above 3 the sampler stays NULL from
   // calloc.
   if (filter_type <= 3)
      texture->sampler = d3d->samplers[filter_type == 0 || filter_type == 2 ? 1 : 2][1];
   texture->desc.Width = image->width;
   texture->desc.Height = image->height;
   texture->desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
   texture->desc.Usage = D3D11_USAGE_DEFAULT;
   // Width and height are tested first, so that an empty image never reaches texture creation.
   // Nothing has been handed out yet, and freeing the record is enough.
   if (!image->width || !image->height || !d3d1x_texture_init(d3d->device, texture))
   {
      free(texture);
      return 0;
   }
   d3d1x_texture_upload(d3d->context, image->width, image->height, 0, DXGI_FORMAT_B8G8R8A8_UNORM, image->pixels,
                        texture);
   return (uintptr_t)texture;
}

// Undoes d3d1x_poke_load_texture: the graphics objects go first, then the record that holds them.
// An id of 0 is accepted, so a failed load may be passed in; any other id is dead after this call.
template <class api> static void d3d1x_poke_unload_texture(void *, uintptr_t id)
{
   d3d1x_texture<api> *texture = (d3d1x_texture<api> *)id;
   if (!texture)
      return;
   d3d1x_texture_release(texture);
   free(texture);
}

// Row 0 of the sampler table is the default filter and is overwritten here with row 1 or row 2,
// for all four wrap modes. Shader passes look samplers up while drawing, so those that use row 0
// follow the change at their next draw. Menu and loaded textures pick row 1 or 2 directly and are
// not affected.
template <class api> static void d3d1x_poke_set_filtering(void *data, unsigned, bool smooth)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   for (unsigned c = 0; c < 4; c++)
      d3d->samplers[0][c] = d3d->samplers[smooth ? 1 : 2][c];
}

// The index of the requested ratio is ignored: any call switches keep_aspect on, and nothing here
// switches it off.
template <class api> static void d3d1x_poke_set_aspect_ratio(void *data, unsigned)
{
   ((d3d1x_video_state<api> *)data)->keep_aspect = true;
}

template <class api>
static void d3d1x_poke_set_texture_frame(void *data, const void *frame, bool rgb32, unsigned width, unsigned height,
                                         float)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   // The casts give both arms of the conditional the same type, since the constants need not
   // belong to the same enum.
   uint32_t format = rgb32 ? (uint32_t)DXGI_FORMAT_B8G8R8A8_UNORM : (uint32_t)DXGI_FORMAT_EX_A4R4G4B4_UNORM;
   d3d1x_texture<api> *texture = &d3d->menu.texture;
   // The same size keeps the texture and its format: the pixels are
   // converted into it.
   if (texture->desc.Width != width || texture->desc.Height != height)
   {
      texture->desc.Width = width;
      texture->desc.Height = height;
      texture->desc.Format = (DXGI_FORMAT)format;
      texture->desc.Usage = D3D11_USAGE_DEFAULT;
      d3d1x_texture_init(d3d->device, texture);
   }
   d3d1x_texture_upload(d3d->context, width, height, 0, format, frame, texture);
   // The setting is read again with each menu frame, so a change of the menu filter shows without
   // remaking the texture.
   texture->sampler = d3d->samplers[config_get_ptr()->bools.menu_linear_filter ? 1 : 2][0];
}

// Touches only the two flags. The texture keeps its last picture, so the menu can be hidden and
// shown again without a new upload.
template <class api> static void d3d1x_poke_set_texture_enable(void *data, bool enable, bool full_screen)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   d3d->menu.enabled = enable;
   d3d->menu.fullscreen = full_screen;
}

template <class api>
static void d3d1x_poke_set_osd_msg(void *data, struct video_frame_info *info, const char *msg,
                                   const struct font_params *params, void *font)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   // Without the sprite pipeline text cannot be drawn, so the message goes to standard output
   // instead of being lost.
   if (!d3d->sprites.enabled)
   {
      printf("OSD msg: %s\n", msg);
      return;
   }
   font_driver_render_msg((struct font_handle *)font, info, msg, params);
}

static void d3d1x_poke_show_mouse(void *, bool show)
{
   win32_show_cursor(show);
}

// Hands out the driver's own preset, or NULL when none is loaded. The pointer is valid only until
// d3d1x_preset_free runs, which happens on each change of shader.
template <class api> static struct video_shader *d3d1x_poke_get_current_shader(void *data)
{
   return ((d3d1x_video_state<api> *)data)->shader_preset;
}

// The address is stored even when the result is false, so the return value, not the pointer, tells
// whether hardware rendering is active. The record lives inside the driver state and must not be
// freed by the caller.
template <class api> static bool d3d1x_poke_get_hw_render_interface(void *data, const void **iface)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   *iface = &d3d->hw.interface_record;
   return d3d->hw.active;
}

// Designated initializers in C++ must follow the order in which the struct declares its members,
// so a new entry has to go in its declared place. Members not named are NULL, as is
// get_hw_render_interface for an api without hw_render.
template <class api>
const struct video_poke_interface d3d1x_poke_interface = {
   .get_flags = d3d1x_poke_get_flags,
   .load_texture = d3d1x_poke_load_texture<api>,
   .unload_texture = d3d1x_poke_unload_texture<api>,
   .get_refresh_rate = win32_get_refresh_rate,
   .set_filtering = d3d1x_poke_set_filtering<api>,
   .set_aspect_ratio = d3d1x_poke_set_aspect_ratio<api>,
   .apply_state_changes = video_stub_nothing, // the output rectangle is computed every frame
   .set_texture_frame = d3d1x_poke_set_texture_frame<api>,
   .set_texture_enable = d3d1x_poke_set_texture_enable<api>,
   .set_osd_msg = d3d1x_poke_set_osd_msg<api>,
   .show_mouse = d3d1x_poke_show_mouse,
   .get_current_shader = d3d1x_poke_get_current_shader<api>,
   .get_hw_render_interface = api::hw_render ? d3d1x_poke_get_hw_render_interface<api> : NULL,
};

// Overlays: one sprite and one texture per image.

template <class api> void d3d1x_overlays_free(d3d1x_video_state<api> *d3d)
{
   // The count is raised only after both the textures and the buffer exist, so a load that failed
   // earlier arrives here with count 0 and the loop is skipped.
   for (unsigned i = 0; i < d3d->overlays.count; i++)
      d3d1x_texture_release(&d3d->overlays.textures[i]);
   free(d3d->overlays.textures);
   d3d->overlays.textures = NULL;
   d3d->overlays.count = 0;
   d3d1x_release(&d3d->overlays.vbo);
}

// The mouse cursor follows the overlay: it is shown while the overlay is enabled and hidden when
// it is disabled.
template <class api> static void d3d1x_overlay_enable(void *data, bool state)
{
   ((d3d1x_video_state<api> *)data)->overlays.enabled = state;
   win32_show_cursor(state);
}

// Replaces the whole overlay set. The old one is released first, so a failed load leaves no
// overlays rather than the previous ones.
template <class api> static bool d3d1x_overlay_load(void *data, const struct texture_image *images, unsigned count)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   d3d1x_overlays_free(d3d);
   // No overlay: no buffer (one of size 0 cannot be made) and nothing drawn.
   if (!count)
      return true;
   // Zeroed records matter: a texture that is never made keeps a NULL view, and releasing the set
   // meets no stray pointers.
   d3d->overlays.textures = (d3d1x_texture<api> *)calloc(count, sizeof(d3d1x_texture<api>));
   if (!d3d->overlays.textures ||
       !d3d1x_buffer_create(d3d->device, count * sizeof(struct d3d_sprite), D3D11_USAGE_DYNAMIC,
                            D3D11_BIND_VERTEX_BUFFER, NULL, &d3d->overlays.vbo))
   {
      d3d1x_overlays_free(d3d);
      return false;
   }
   // From here on an index below count stands for both a texture and a sprite slot, which is what
   // d3d1x_overlay_map relies on.
   d3d->overlays.count = count;
   // WRITE_DISCARD drops the buffer's former contents, so the loop has to write each sprite in
   // full, including those whose image could not be made.
   struct d3d_sprite *sprites =
      (struct d3d_sprite *)d3d1x_map(d3d->context, d3d->overlays.vbo, D3D11_MAP_WRITE_DISCARD);
   if (!sprites)
   {
      d3d1x_overlays_free(d3d);
      return false;
   }
   for (unsigned i = 0; i < count; i++)
   {
      d3d1x_texture<api> *texture = &d3d->overlays.textures[i];
      texture->desc.Width = images[i].width;
      texture->desc.Height = images[i].height;
      texture->desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
      texture->desc.Usage = D3D11_USAGE_DEFAULT;
      // An image that cannot be made stays without a view and is not drawn.
      if (images[i].width && images[i].height && d3d1x_texture_init(d3d->device, texture))
         d3d1x_texture_upload(d3d->context, images[i].width, images[i].height, 0, DXGI_FORMAT_B8G8R8A8_UNORM,
                              images[i].pixels, texture);
      // Position and texture rectangle both start as the full unit square, with opaque white
      // corners. The geometry and alpha calls later change these fields one group at a time.
      struct d3d_sprite sprite = {{0.0f, 0.0f, 1.0f, 1.0f},
                                  {0.0f, 0.0f, 1.0f, 1.0f},
                                  {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                                  1.0f,
                                  0.0f};
      sprites[i] = sprite;
   }
   d3d1x_unmap(d3d->context, d3d->overlays.vbo);
   return true;
}

// Partial rewrites of one overlay sprite; an index past the overlays is ignored.
template <class api> static struct d3d_sprite *d3d1x_overlay_map(d3d1x_video_state<api> *d3d, unsigned index)
{
   // With no overlays count is 0 and any index is turned away before the missing buffer could be
   // mapped. A caller that gets a sprite must unmap the buffer; one that gets NULL must not.
   if (index >= d3d->overlays.count)
      return NULL;
   // WRITE_NO_OVERWRITE keeps what the buffer holds. WRITE_DISCARD would lose the other sprites
   // and the fields that the caller does not write.
   struct d3d_sprite *sprites =
      (struct d3d_sprite *)d3d1x_map(d3d->context, d3d->overlays.vbo, D3D11_MAP_WRITE_NO_OVERWRITE);
   return sprites ? sprites + index : NULL;
}

template <class api>
static void d3d1x_overlay_rect(void *data, unsigned index, bool texture_rect, float x, float y, float w, float h)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   struct d3d_sprite *sprite = d3d1x_overlay_map(d3d, index);
   if (!sprite)
      return;
   // One function serves both geometry calls: true selects the part of the image to sample, false
   // the place on the output.
   float *rect = texture_rect ? sprite->coords : sprite->pos;
   rect[0] = x;
   rect[1] = y;
   rect[2] = w;
   rect[3] = h;
   d3d1x_unmap(d3d->context, d3d->overlays.vbo);
}

template <class api> static void d3d1x_overlay_tex_geom(void *data, unsigned index, float x, float y, float w, float h)
{
   d3d1x_overlay_rect<api>(data, index, true, x, y, w, h);
}

template <class api>
static void d3d1x_overlay_vertex_geom(void *data, unsigned index, float x, float y, float w, float h)
{
   d3d1x_overlay_rect<api>(data, index, false, x, y, w, h);
}

template <class api> static void d3d1x_overlay_full_screen(void *data, bool enable)
{
   ((d3d1x_video_state<api> *)data)->overlays.fullscreen = enable;
}

template <class api> static void d3d1x_overlay_set_alpha(void *data, unsigned index, float alpha)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   struct d3d_sprite *sprite = d3d1x_overlay_map(d3d, index);
   if (!sprite)
      return;
   // Alpha goes in the top byte over white and must lie between 0 and 1, as nothing clamps it. The
   // fraction is cut off: 0.5 gives 127.5, then 127, hence 0x7FFFFFFF.
   uint32_t color = (uint32_t)(unsigned)(alpha * 255.0f) << 24 | 0x00FFFFFF;
   for (uint32_t &corner : sprite->colors)
      corner = color;
   d3d1x_unmap(d3d->context, d3d->overlays.vbo);
}

template <class api>
const struct video_overlay_interface d3d1x_overlay_interface = {
   .enable = d3d1x_overlay_enable<api>,
   .load = d3d1x_overlay_load<api>,
   .tex_geom = d3d1x_overlay_tex_geom<api>,
   .vertex_geom = d3d1x_overlay_vertex_geom<api>,
   .full_screen = d3d1x_overlay_full_screen<api>,
   .set_alpha = d3d1x_overlay_set_alpha<api>,
};

template <class api> void d3d1x_gfx_overlay_interface(void *, const struct video_overlay_interface **iface)
{
   *iface = &d3d1x_overlay_interface<api>;
}

template <class api> void d3d1x_gfx_poke_interface(void *, const struct video_poke_interface **iface)
{
   *iface = &d3d1x_poke_interface<api>;
}

// The template bodies exist only in this source, so other sources can link to these functions only
// for the api types instantiated here. A further api needs its own lines.
template void d3d1x_gfx_overlay_interface<d3d10_api>(void *, const struct video_overlay_interface **);
template void d3d1x_gfx_overlay_interface<d3d11_api>(void *, const struct video_overlay_interface **);
template void d3d1x_gfx_poke_interface<d3d10_api>(void *, const struct video_poke_interface **);
template void d3d1x_gfx_poke_interface<d3d11_api>(void *, const struct video_poke_interface **);
template void d3d1x_overlays_free(d3d1x_video_state<d3d10_api> *);
template void d3d1x_overlays_free(d3d1x_video_state<d3d11_api> *);
