/*
 * Hands the rest of the program two constant tables of functions that work on a d3d9_video_state
 * passed in as an untyped pointer. Apart from the on-screen message nothing here draws: pixels are
 * copied into textures, and rectangles, alpha values and flags such as resize_pending are left in
 * the shared state. Pixel data takes one route, from CPU memory through a locked level 0 into a
 * managed texture. Overlays have to be loaded before their rectangles or alpha are set, because
 * the setters look an index up in the loaded array and drop one that isn't there.
 */
#include "gfx/common/d3d9_common.h"
#include "gfx/common/d3d_common.h"
#include <dxgiformat.h>
#include "gfx/common/win32_common.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"
#include "gfx/video_thread_wrapper.h"

#include "config/configuration.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/log/log.h"

#include <stdlib.h>
#include <string.h>

// The d3d9 driver's poke and overlay tables: the menu's software frame,
// the textures the menu loads, input overlays and on-screen messages.

static uint32_t d3d9_poke_get_flags(void *)
{
   return (1u << 5) | (1u << 6); // black-frame insertion, menu frame filtering
}

// Writes four float4 registers from c0 on, so mat4 must point at 16 floats. Without a device or a
// matrix it returns false and sets nothing.
static bool d3d9_poke_set_mvp(void *data, void *, const float *mat4)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   return d3d->device && mat4 && SUCCEEDED(d3d->device->SetVertexShaderConstantF(0, mat4, 4));
}

// Copies rows of width x 4 bytes into a locked level 0.
static bool d3d9_texture_fill(IDirect3DTexture9 *texture, const uint32_t *pixels, unsigned width, unsigned height)
{
   D3DLOCKED_RECT locked;
   if (FAILED(texture->LockRect(0, &locked, NULL, D3DLOCK_NOSYSLOCK)))
      return false;
   // Source rows are tightly packed while Pitch may include padding, so each side has its own
   // step. At width 100 with a pitch of 512, row 3 is read from pixel 300 and written at byte
   // 1536; one large memcpy would shear the picture.
   for (unsigned y = 0; y < height; y++)
      memcpy((uint8_t *)locked.pBits + (size_t)y * locked.Pitch, pixels + (size_t)y * width, (size_t)width * 4);
   texture->UnlockRect(0);
   return true;
}

struct d3d9_texture_request
{
   struct d3d9_video_state *d3d;
   const struct texture_image *image;
   unsigned filter_type;
};

// Takes a void pointer and returns the texture as an integer, which lets the same function be
// called directly or be given to video_thread_run. A result of 0 means that no texture was made.
static uintptr_t d3d9_texture_create(void *argument)
{
   const struct d3d9_texture_request *request = (const struct d3d9_texture_request *)argument;
   const struct texture_image *image = request->image;
   // For these two filter types the automatic mipmap usage makes Direct3D derive the smaller
   // levels, so filling level 0 is enough.
   const bool mipmap = request->filter_type == 2 || request->filter_type == 3;
   IDirect3DTexture9 *texture = NULL;
   if (!request->d3d->device || !image->pixels ||
       FAILED(request->d3d->device->CreateTexture(image->width, image->height, 0, mipmap ? D3DUSAGE_AUTOGENMIPMAP : 0,
                                                  D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, NULL)))
   {
      log_error("[D3D9]: Failed to create texture\n");
      return 0;
   }
   d3d9_texture_fill(texture, image->pixels, image->width, image->height);
   return (uintptr_t)texture;
}

static uintptr_t d3d9_poke_load_texture(void *data, struct texture_image *image, bool threaded, unsigned filter_type)
{
   if (!data || !image)
      return 0;
   struct d3d9_texture_request request = {(struct d3d9_video_state *)data, image, filter_type};
   if (!threaded)
      return d3d9_texture_create(&request);
   // The device belongs to the video thread; called there, this runs at once.
   if (!video_driver_is_threaded())
      return 0;
   struct video_thread_wrapper *wrapper = (struct video_thread_wrapper *)video_driver_get_ptr(true);
   return wrapper ? video_thread_run(wrapper, d3d9_texture_create, &request) : 0;
}

// Drops the reference that the creation returned. An id of 0, the failure value of the load, is
// accepted and ignored.
static void d3d9_poke_unload_texture(void *, uintptr_t id)
{
   if (id)
      ((IDirect3DTexture9 *)id)->Release();
}

// The size is ignored; just the cursor follows the mode, hidden in full screen and shown in a
// window.
static void d3d9_poke_set_video_mode(void *, unsigned, unsigned, bool fullscreen)
{
   win32_show_cursor(!fullscreen);
}

// The video front has already worked out the ratio for the index.
static void d3d9_poke_set_aspect_ratio(void *data, unsigned)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   d3d->keep_aspect = true;
   d3d->resize_pending = true;
}

static void d3d9_poke_apply_state_changes(void *data)
{
   ((struct d3d9_video_state *)data)->resize_pending = true;
}

// Uploads one menu picture, reusing the texture as long as the size stays the same. Frames are
// tightly packed, with 4 bytes a pixel if rgb32 is set and 2 otherwise, so a 320 pixel row takes
// 1280 or 640 bytes.
static void d3d9_poke_set_texture_frame(void *data, const void *frame, bool rgb32, unsigned width, unsigned height,
                                        float alpha)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   struct d3d9_overlay *menu = d3d->menu;
   if (!menu || !d3d->device || !frame)
      return;
   // A texture can't change its size, so a new one is needed. The null test below creates it only
   // if this release leaves the pointer null.
   if (menu->texture && (menu->texture_width != width || menu->texture_height != height))
      d3d9_release(&menu->texture);
   if (!menu->texture)
   {
      if (FAILED(
             d3d->device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &menu->texture, NULL)))
      {
         menu->texture = NULL;
         log_error("[D3D9]: Failed to create menu texture.\n");
         return;
      }
      // The size is recorded only after a successful creation, as the next call compares against
      // it to decide whether the texture still fits.
      menu->texture_width = width;
      menu->texture_height = height;
   }
   menu->alpha = alpha;
   D3DLOCKED_RECT locked;
   if (FAILED(menu->texture->LockRect(0, &locked, NULL, D3DLOCK_NOSYSLOCK)))
      return;
   if (rgb32)
      for (unsigned y = 0; y < height; y++)
      {
         uint8_t *row = (uint8_t *)locked.pBits + (size_t)y * locked.Pitch;
         memcpy(row, (const uint8_t *)frame + (size_t)y * width * 4, (size_t)width * 4);
         // Clears the padding after the pixels: at width 320 and a pitch of 1536, the last 256
         // bytes of each row.
         memset(row + (size_t)width * 4, 0, (size_t)locked.Pitch - (size_t)width * 4);
      }
   else
      // The menu's 16-bit pixels, each nibble widened to a byte.
      dxgi_copy(width, height, DXGI_FORMAT_EX_A4R4G4B4_UNORM, (size_t)width * 2, frame, DXGI_FORMAT_B8G8R8A8_UNORM,
                (size_t)locked.Pitch, locked.pBits);
   menu->texture->UnlockRect(0);
}

static void d3d9_poke_set_texture_enable(void *data, bool enable, bool full_screen)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   if (!d3d->menu)
      return;
   d3d->menu->enabled = enable;
   d3d->menu->fullscreen = full_screen;
}

// Draws the message in a scene of its own. Direct3D 9 scenes don't nest, so this has to be called
// while no other scene is open, and EndScene runs only if BeginScene succeeded.
static void d3d9_poke_set_osd_msg(void *data, struct video_frame_info *info, const char *msg,
                                  const struct font_params *params, void *font)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   if (!d3d->device)
      return;
   d3d9_set_font_rect(d3d, params);
   if (SUCCEEDED(d3d->device->BeginScene()))
   {
      if (msg && msg[0])
         font_driver_render_msg((struct font_handle *)font, info, msg, params);
      d3d->device->EndScene();
   }
}

static void d3d9_poke_show_mouse(void *, bool show)
{
   win32_show_cursor(show);
}

const struct video_poke_interface d3d9_poke_interface = {
   .get_flags = d3d9_poke_get_flags,
   .set_mvp = d3d9_poke_set_mvp,
   .load_texture = d3d9_poke_load_texture,
   .unload_texture = d3d9_poke_unload_texture,
   .set_video_mode = d3d9_poke_set_video_mode,
   .get_refresh_rate = win32_get_refresh_rate,
   .set_aspect_ratio = d3d9_poke_set_aspect_ratio,
   .apply_state_changes = d3d9_poke_apply_state_changes,
   .set_texture_frame = d3d9_poke_set_texture_frame,
   .set_texture_enable = d3d9_poke_set_texture_enable,
   .set_osd_msg = d3d9_poke_set_osd_msg,
   .show_mouse = d3d9_poke_show_mouse,
};

// Overlays: one textured quad per image.

static void d3d9_overlay_enable(void *data, bool state)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   // With no overlays loaded the flag keeps its old value, but the cursor still follows the state.
   if (d3d->overlays_count)
      d3d->overlays_enabled = state;
   win32_show_cursor(state);
}

// Replaces the whole set: the old overlays go first, and a count of 0 therefore just clears them
// and succeeds. The pixels are copied into textures, so this function keeps no pointer to the
// images.
static bool d3d9_overlay_load(void *data, const struct texture_image *images, unsigned count)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   d3d9_overlays_free(d3d);
   if (!count)
      return true;
   // Zeroed entries start with null textures. If image 2 of 4 fails, entries 0 and 1 keep their
   // textures while 2 and 3 hold null.
   d3d->overlays = (struct d3d9_overlay *)calloc(count, sizeof(*d3d->overlays));
   if (!d3d->overlays)
      return false;
   d3d->overlays_count = count;
   for (unsigned i = 0; i < count; i++)
   {
      struct d3d9_overlay *overlay = &d3d->overlays[i];
      const struct texture_image *image = &images[i];
      if (!image->width || !image->height || !image->pixels ||
          FAILED(d3d->device->CreateTexture(image->width, image->height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                            &overlay->texture, NULL)))
      {
         overlay->texture = NULL;
         log_error("[D3D9]: Failed to create overlay texture\n");
         return false;
      }
      d3d9_texture_fill(overlay->texture, image->pixels, image->width, image->height);
      overlay->texture_width = image->width;
      overlay->texture_height = image->height;
      d3d9_quad_init(overlay);
   }
   return true;
}

// An index from outside at or past the count is ignored.
static struct d3d9_overlay *d3d9_overlay_at(void *data, unsigned index)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   // A count of 0 gives null for every index, which the callers' null tests turn into doing
   // nothing.
   return index < d3d->overlays_count ? &d3d->overlays[index] : NULL;
}

static void d3d9_overlay_tex_geom(void *data, unsigned index, float x, float y, float w, float h)
{
   struct d3d9_overlay *overlay = d3d9_overlay_at(data, index);
   if (overlay)
      overlay->tex_rect = {x, y, w, h};
}

static void d3d9_overlay_vertex_geom(void *data, unsigned index, float x, float y, float w, float h)
{
   struct d3d9_overlay *overlay = d3d9_overlay_at(data, index);
   if (overlay)
      overlay->vert_rect = {x, 1.0f - y, w, -h};
}

static void d3d9_overlay_full_screen(void *data, bool enable)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   for (unsigned i = 0; i < d3d->overlays_count; i++)
      d3d->overlays[i].fullscreen = enable;
}

static void d3d9_overlay_set_alpha(void *data, unsigned index, float alpha)
{
   struct d3d9_overlay *overlay = d3d9_overlay_at(data, index);
   if (overlay)
      overlay->alpha = alpha;
}

const struct video_overlay_interface d3d9_overlay_interface = {
   .enable = d3d9_overlay_enable,
   .load = d3d9_overlay_load,
   .tex_geom = d3d9_overlay_tex_geom,
   .vertex_geom = d3d9_overlay_vertex_geom,
   .full_screen = d3d9_overlay_full_screen,
   .set_alpha = d3d9_overlay_set_alpha,
};
