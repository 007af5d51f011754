/*
 * Copies one picture at a time, the core's frame or the menu's own pixels, into a GDI memory
 * bitmap and hands its handles to the window layer for painting. Each frame call picks the source,
 * sizes the bitmap to match, blits, publishes the handles and invalidates the window. When the
 * menu is alive without pixels of its own, a base is laid into the bitmap first so that the menu
 * can draw over it. The device contexts, the bitmap and the saved backdrop live in the gdi_video
 * struct and are reused between frames.
 */
#include "gfx/common/gdi_common.h"
#include "gfx/common/win32_common.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"

#include "config/configuration.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/log/log.h"
#include "run/run_state.h"

#include <stdlib.h>
#include <string.h>

// The "gdi" video driver: the core's frame, or the menu's software-drawn
// frame, copied into a memory bitmap that the window procedure stretches
// onto the window when it paints.

enum
{
   // Inclusive limit for either side of a loaded texture: 2048x2048 is accepted, at 16 MiB of
   // pixels, and 2049 on one side is refused.
   GDI_TEXTURE_MAX_SIDE = 2048
};

static void gdi_gfx_free(void *data);

// Tries the context named in the settings, then walks the NULL-terminated list until one
// initialises. On false the context fields of gdi are left untouched.
static bool gdi_gfx_context_start(struct gdi_video *gdi)
{
   const struct settings *settings = config_get_ptr();
   void *ctx_data = NULL;
   const struct video_context_driver *ctx = NULL;
   int named = video_context_driver_find_index(settings->arrays.video_context_driver);
   if (named >= 0 && video_context_driver_try_init(gdi, video_context_drivers[named], &ctx_data))
      ctx = video_context_drivers[named];
   // Skipped when the named context has already worked; a negative index, meaning no match, comes
   // straight here.
   for (unsigned i = 0; !ctx && video_context_drivers[i]; i++)
      if (video_context_driver_try_init(gdi, video_context_drivers[i], &ctx_data))
         ctx = video_context_drivers[i];
   if (!ctx)
      return false;
   gdi->context = ctx;
   gdi->context_instance = ctx_data;
   video_context_driver_set(ctx, ctx_data);
   log_info("[GDI]: Found GDI context: %s\n", ctx->ident);
   return true;
}

// The context has to come first, because the size queries and the mode change go through it. Both
// input pointers stay NULL if the context has no input_driver. Failure returns NULL with the
// struct already freed.
static void *gdi_gfx_init(const struct video_info *video, const struct input_driver **input, void **input_data)
{
   struct gdi_video *gdi = (struct gdi_video *)calloc(1, sizeof(*gdi));
   if (!gdi)
      return NULL;
   *input = NULL;
   *input_data = NULL;
   gdi->video.width = video->width;
   gdi->video.height = video->height;
   // Set once here: gdi_gfx_frame later updates width, height and pitch but not the depth. A
   // 320-pixel row starts with a pitch of 640 bytes at 16 bits and 1280 at 32.
   gdi->video.bits = video->rgb32 ? 32 : 16;
   gdi->video.pitch = video->width * (video->rgb32 ? 4 : 2);

   if (!gdi_gfx_context_start(gdi))
   {
      video_context_clear();
      free(gdi);
      return NULL;
   }

   unsigned screen_width = 0, screen_height = 0;
   video_context_driver_get_video_size(&screen_width, &screen_height);
   log_info("[GDI]: Detecting screen resolution %ux%u.\n", screen_width, screen_height);
   struct video_context_mode mode = {video->width, video->height, video->fullscreen};
   // Fullscreen at 0x0 means the size the context has just reported; if just one side is zero, the
   // request goes through unchanged.
   if (video->fullscreen && !video->width && !video->height)
   {
      mode.width = screen_width;
      mode.height = screen_height;
   }
   if (!video_context_driver_set_video_mode(&mode))
   {
      video_context_clear();
      free(gdi);
      return NULL;
   }
   // Asked again because the window may not have the size requested. A zero answer leaves the
   // video driver's stored size in force, and that size is what is read back and logged.
   unsigned width = 0, height = 0;
   video_context_driver_get_video_size(&width, &height);
   if (width && height)
      video_driver_set_size(width, height);
   video_driver_get_size(&width, &height);
   log_info("[GDI]: Using resolution %ux%u\n", width, height);

   const struct settings *settings = config_get_ptr();
   const struct video_context_driver *ctx = video_context_driver_get(NULL);
   if (ctx->input_driver)
      ctx->input_driver(gdi->context_instance, settings->arrays.input_joypad_driver, input, input_data);
   if (video->font_enable)
      font_driver_init_osd(gdi, video, video->is_threaded, RENDER_API_GDI);
   log_info("[GDI]: Init complete.\n");
   return gdi;
}

// The bitmap the picture is copied into, made on first use and again when
// the picture's size changes; false when it cannot be made.
static bool gdi_gfx_bitmap(struct gdi_video *gdi, unsigned width, unsigned height)
{
   HWND window = win32_window_state_ptr()->main_window;
   if (!gdi->window_dc)
      gdi->window_dc = GetDC(window);
   if (!gdi->memory_dc)
      gdi->memory_dc = CreateCompatibleDC(gdi->window_dc);
   if (!gdi->memory_dc)
      return false;
   // DeleteObject fails on a bitmap still selected into a device context, so the drawing code here
   // selects the previous object back after each use.
   if (gdi->bitmap && (gdi->bitmap_width != width || gdi->bitmap_height != height))
   {
      DeleteObject(gdi->bitmap);
      gdi->bitmap = NULL;
   }
   if (!gdi->bitmap)
   {
      // Made from the window's context on purpose: a new memory context holds a monochrome bitmap,
      // and a bitmap compatible with it would be monochrome too. If this fails the pointer stays
      // NULL and the next call tries again.
      gdi->bitmap = CreateCompatibleBitmap(gdi->window_dc, (int)width, (int)height);
      gdi->bitmap_width = width;
      gdi->bitmap_height = height;
   }
   return gdi->bitmap != NULL;
}

// A top-down device-independent bitmap of the picture: 32-bit pixels as
// they are, 16-bit ones through channel masks.
static void gdi_gfx_blit(struct gdi_video *gdi, const void *pixels, const struct gdi_picture *picture, bool menu)
{
   // BI_BITFIELDS expects the three masks directly behind the header, and BITMAPINFO itself has
   // room for one colour entry only.
   struct
   {
      BITMAPINFOHEADER header;
      DWORD masks[3];
   } info = {};
   unsigned bytes = picture->bits / 8;
   info.header.biSize = sizeof(info.header);
   // The row length comes from the pitch, not the visible width, so padding is stepped over. A
   // 16-bit frame 320 wide with a pitch of 1024 gives 512 here, and the copy below takes the first
   // 320 pixels of each row.
   info.header.biWidth = (LONG)(picture->pitch / bytes);
   // A negative height tells GDI that the first row in memory is the top one; a positive one would
   // turn the picture upside down.
   info.header.biHeight = -(LONG)picture->height;
   info.header.biPlanes = 1;
   info.header.biBitCount = (WORD)picture->bits;
   info.header.biCompression = BI_RGB;
   if (picture->bits == 16)
   {
      info.header.biCompression = BI_BITFIELDS;
      // The menu's frame has four bits a channel; its low nibble (alpha)
      // is left out.
      DWORD menu_masks[3] = {0xF000, 0x0F00, 0x00F0};
      // Five bits of red, six of green, five of blue. With the menu's masks instead, a pixel of
      // 0xF80F reads as red 15, green 8, blue 0, and the last nibble is ignored.
      DWORD core_masks[3] = {0xF800, 0x07E0, 0x001F};
      memcpy(info.masks, menu ? menu_masks : core_masks, sizeof(info.masks));
   }
   // Source and destination have the same size, so nothing is scaled at this step.
   StretchDIBits(gdi->memory_dc, 0, 0, (int)picture->width, (int)picture->height, 0, 0, (int)picture->width,
                 (int)picture->height, pixels, (const BITMAPINFO *)&info, DIB_RGB_COLORS, SRCCOPY);
}

// A menu without a frame of its own draws through the display backend
// onto the window-sized bitmap: over the last picture, put back at every
// frame so that what moves leaves no trail, or over black.
static void gdi_gfx_menu_base(struct gdi_video *gdi, unsigned width, unsigned height)
{
   // True while the bitmap holds a copied picture, not the output of an earlier menu frame. Asking
   // for the bitmap at its present size then keeps gdi_gfx_bitmap from deleting the picture before
   // it is saved below.
   bool had_picture = gdi->bitmap && !gdi->menu_drawn;
   // The contexts, and the bitmap as it is.
   if (!gdi_gfx_bitmap(gdi, had_picture ? gdi->bitmap_width : width, had_picture ? gdi->bitmap_height : height))
      return;
   if (!gdi->texture_dc && !(gdi->texture_dc = CreateCompatibleDC(gdi->window_dc)))
      return;
   // Saved once and kept until a new core frame is drawn. For a 256x224 picture and a 1024x768
   // window, the first menu frame saves 256x224 pixels, the bitmap is remade at 1024x768, and this
   // and later menu frames stretch the saved copy over it.
   if (!gdi->backdrop && had_picture &&
       (gdi->backdrop = CreateCompatibleBitmap(gdi->window_dc, (int)gdi->bitmap_width, (int)gdi->bitmap_height)))
   {
      gdi->backdrop_width = gdi->bitmap_width;
      gdi->backdrop_height = gdi->bitmap_height;
      // A bitmap can be selected into only one memory context at a time, so both are put back
      // before either is used elsewhere.
      HGDIOBJ kept = SelectObject(gdi->texture_dc, gdi->backdrop);
      gdi->previous = SelectObject(gdi->memory_dc, gdi->bitmap);
      BitBlt(gdi->texture_dc, 0, 0, (int)gdi->bitmap_width, (int)gdi->bitmap_height, gdi->memory_dc, 0, 0, SRCCOPY);
      SelectObject(gdi->memory_dc, gdi->previous);
      SelectObject(gdi->texture_dc, kept);
   }
   if (!gdi_gfx_bitmap(gdi, width, height))
      return;
   gdi->previous = SelectObject(gdi->memory_dc, gdi->bitmap);
   if (gdi->backdrop)
   {
      HGDIOBJ kept = SelectObject(gdi->texture_dc, gdi->backdrop);
      // The default stretch mode combines dropped pixels with AND when shrinking, which spoils
      // colour pictures; this one simply drops them.
      SetStretchBltMode(gdi->memory_dc, COLORONCOLOR);
      StretchBlt(gdi->memory_dc, 0, 0, (int)width, (int)height, gdi->texture_dc, 0, 0, (int)gdi->backdrop_width,
                 (int)gdi->backdrop_height, SRCCOPY);
      SelectObject(gdi->texture_dc, kept);
   }
   else
      PatBlt(gdi->memory_dc, 0, 0, (int)width, (int)height, BLACKNESS);
   SelectObject(gdi->memory_dc, gdi->previous);
   // Keeps the next call from taking the menu's own output for a picture and saving it as the
   // backdrop.
   gdi->menu_drawn = true;
}

// Has to run after the steps that can remake the bitmap, or the window layer would be left with a
// deleted handle. Both the bitmap's size and the context's current size go along.
static void gdi_gfx_publish_paint(const struct gdi_video *gdi)
{
   struct win32_gdi_paint paint = {gdi->memory_dc,     gdi->bitmap,       gdi->bitmap_width,
                                   gdi->bitmap_height, gdi->screen_width, gdi->screen_height};
   win32_set_gdi_paint(&paint);
}

// Both returns give true, even when no bitmap could be made. The size and pitch arguments describe
// the core's frame, also when the menu's pixels are copied instead.
static bool gdi_gfx_frame(void *data, const void *frame, unsigned width, unsigned height, uint64_t, unsigned pitch,
                          const char *msg, struct video_frame_info *info)
{
   struct gdi_video *gdi = (struct gdi_video *)data;
   // Effects GDI cannot draw.
   info->xmb_shadows_enable = false;
   info->menu_shader_pipeline = 0;
   // A NULL frame shows the last one again: the bitmap keeps it, and the
   // menu and the message still go over it.
   if (!width || !height)
      return true;

   // Must come before the menu call below, which draws onto this base.
   if (info->menu_is_alive && !gdi->menu.pixels)
      gdi_gfx_menu_base(gdi, info->width, info->height);
   video_driver_menu_frame(info);

   // Adopts a new frame size, but not that of a tiny placeholder. With 320x240 stored, a 256x224
   // frame replaces the size and is drawn; a 4x4 frame leaves 320x240, fails the comparison
   // further down and is not copied.
   if (frame && width > 4 && height > 4 &&
       (width != gdi->video.width || height != gdi->video.height || pitch != gdi->video.pitch))
   {
      gdi->video.width = width;
      gdi->video.height = height;
      gdi->video.pitch = pitch;
   }

   const struct gdi_picture *source = &gdi->video;
   const void *pixels = frame;
   bool menu = gdi->menu.pixels && info->menu_is_alive;
   bool draw = true;
   if (menu)
   {
      source = &gdi->menu;
      pixels = gdi->menu.pixels;
   }
   // Only a frame of the stored size is copied (never the 4x4 frame shown
   // before content over a larger picture); the menu shown without its
   // own frame leaves the last picture too.
   else if (!frame || frame == VIDEO_HW_FRAME_MARKER || width != gdi->video.width || height != gdi->video.height ||
            info->menu_is_alive)
      draw = false;

   // A new core frame makes the saved backdrop stale; the next menu without pixels saves a fresh
   // one. The menu's own frame does not replace it.
   if (draw && !menu && gdi->backdrop)
   {
      DeleteObject(gdi->backdrop);
      gdi->backdrop = NULL;
   }
   if (draw && gdi_gfx_bitmap(gdi, source->width, source->height))
   {
      // The bitmap is about to hold a copied picture again, so gdi_gfx_menu_base may save it.
      gdi->menu_drawn = false;
      gdi->previous = SelectObject(gdi->memory_dc, gdi->bitmap);
      gdi_gfx_blit(gdi, pixels, source, menu);
      SelectObject(gdi->memory_dc, gdi->previous);
   }
   // Read on each drawn frame because the window's size can change without the picture's size
   // changing.
   video_context_driver_get_video_size(&gdi->screen_width, &gdi->screen_height);
   gdi_gfx_publish_paint(gdi);

   if (msg && msg[0])
      font_driver_render_msg(NULL, info, msg, NULL);

   // This only marks the window for painting. FALSE leaves the background unerased, which avoids a
   // flash before the picture covers it.
   InvalidateRect(win32_window_state_ptr()->main_window, NULL, FALSE);
   if (info->cb_update_window_title)
      info->cb_update_window_title(info->context_data, info);
   return true;
}

// Width and height start from the stored size, so a context that leaves them alone changes
// nothing, and a zero size is not stored. Only the quit flag decides the result.
static bool gdi_gfx_alive(void *data)
{
   struct gdi_video *gdi = (struct gdi_video *)data;
   unsigned width = 0, height = 0;
   bool quit = false, resize = false;
   video_driver_get_size(&width, &height);
   const struct video_context_driver *ctx = video_context_driver_get(NULL);
   if (ctx->check_window)
      ctx->check_window(gdi->context_instance, &quit, &resize, &width, &height, runloop_get_shutdown());
   if (width && height)
      video_driver_set_size(width, height);
   return !quit;
}

static void gdi_gfx_free(void *data)
{
   struct gdi_video *gdi = (struct gdi_video *)data;
   if (!gdi)
      return;
   free(gdi->menu.pixels);
   // Withdrawn before the handles are deleted, so that a later paint does not use them.
   win32_set_gdi_paint(NULL);
   if (gdi->bitmap)
      DeleteObject(gdi->bitmap);
   if (gdi->memory_dc)
      DeleteDC(gdi->memory_dc);
   if (gdi->texture_dc)
      DeleteDC(gdi->texture_dc);
   if (gdi->backdrop)
      DeleteObject(gdi->backdrop);
   // Needs the main window, so it has to happen before the context's destroy tears that window
   // down.
   if (gdi->window_dc)
      ReleaseDC(win32_window_state_ptr()->main_window, gdi->window_dc);
   font_driver_free_osd();
   const struct video_context_driver *ctx = video_context_driver_get(NULL);
   if (ctx->destroy && gdi->context_instance)
      ctx->destroy(gdi->context_instance);
   video_context_clear();
   free(gdi);
}

// The id is the address of a heap struct, which gdi_gfx_unload_texture casts back, and 0 means
// failure. The pixels are copied, so the image need not outlive the call.
static uintptr_t gdi_gfx_load_texture(void *, struct texture_image *image, bool, unsigned filter_type)
{
   if (!image || !image->pixels || !image->width || !image->height || image->width > GDI_TEXTURE_MAX_SIDE ||
       image->height > GDI_TEXTURE_MAX_SIDE)
      return 0;
   struct gdi_texture *texture = (struct gdi_texture *)calloc(1, sizeof(*texture));
   size_t size = (size_t)image->width * image->height * sizeof(uint32_t);
   if (!texture || !(texture->pixels = (uint32_t *)malloc(size)))
   {
      // Covers both failures: texture is NULL here if the first allocation failed, and free
      // accepts that.
      free(texture);
      return 0;
   }
   memcpy(texture->pixels, image->pixels, size);
   texture->width = texture->active_width = image->width;
   texture->height = texture->active_height = image->height;
   texture->filter_type = filter_type;
   return (uintptr_t)texture;
}

// An id of 0, as returned by a failed load, is ignored. The bitmap is deleted only if one was made
// for this texture.
static void gdi_gfx_unload_texture(void *, uintptr_t id)
{
   struct gdi_texture *texture = (struct gdi_texture *)id;
   if (!texture)
      return;
   free(texture->pixels);
   if (texture->bitmap)
      DeleteObject(texture->bitmap);
   free(texture);
}

static void gdi_gfx_set_video_mode(void *, unsigned width, unsigned height, bool fullscreen)
{
   const struct video_context_mode mode = {width, height, fullscreen};
   video_context_driver_set_video_mode(&mode);
}

// Without the context's callback, width and height keep whatever the caller put there.
static void gdi_gfx_get_video_output_size(void *data, unsigned *width, unsigned *height)
{
   const struct video_context_driver *ctx = video_context_driver_get(NULL);
   if (ctx->get_video_output_size)
      ctx->get_video_output_size(((struct gdi_video *)data)->context_instance, width, height);
}

static void gdi_gfx_get_video_output_prev(void *data)
{
   const struct video_context_driver *ctx = video_context_driver_get(NULL);
   if (ctx->get_video_output_prev)
      ctx->get_video_output_prev(((struct gdi_video *)data)->context_instance);
}

static void gdi_gfx_get_video_output_next(void *data)
{
   const struct video_context_driver *ctx = video_context_driver_get(NULL);
   if (ctx->get_video_output_next)
      ctx->get_video_output_next(((struct gdi_video *)data)->context_instance);
}

// The old copy goes first, so a NULL frame, a zero size or a failed allocation leaves the menu
// without pixels, and gdi_gfx_frame then takes the menu-base route. Rows are stored without
// padding: 320x240 at 16 bits takes 153600 bytes with a pitch of 640.
static void gdi_gfx_set_texture_frame(void *data, const void *frame, bool rgb32, unsigned width, unsigned height, float)
{
   struct gdi_video *gdi = (struct gdi_video *)data;
   unsigned bytes = rgb32 ? 4 : 2;
   free(gdi->menu.pixels);
   gdi->menu = {};
   size_t size = (size_t)bytes * width * height;
   if (!frame || !size || !(gdi->menu.pixels = malloc(size)))
      return;
   memcpy(gdi->menu.pixels, frame, size);
   gdi->menu.width = width;
   gdi->menu.height = height;
   gdi->menu.pitch = bytes * width;
   gdi->menu.bits = rgb32 ? 32 : 16;
}

static void gdi_gfx_set_osd_msg(void *, struct video_frame_info *info, const char *msg,
                                const struct font_params *params, void *font)
{
   font_driver_render_msg((struct font_handle *)font, info, msg, params);
}

static const struct video_poke_interface gdi_poke_interface = {
   .load_texture = gdi_gfx_load_texture,
   .unload_texture = gdi_gfx_unload_texture,
   .set_video_mode = gdi_gfx_set_video_mode,
   .get_refresh_rate = win32_get_refresh_rate,
   .get_video_output_size = gdi_gfx_get_video_output_size,
   .get_video_output_prev = gdi_gfx_get_video_output_prev,
   .get_video_output_next = gdi_gfx_get_video_output_next,
   .set_texture_frame = gdi_gfx_set_texture_frame,
   .set_osd_msg = gdi_gfx_set_osd_msg,
};

static void gdi_gfx_poke_interface(void *, const struct video_poke_interface **iface)
{
   *iface = &gdi_poke_interface;
}

const struct video_driver video_gdi = {
   .init = gdi_gfx_init,
   .frame = gdi_gfx_frame,
   .set_nonblock_state = video_stub_nothing,
   .alive = gdi_gfx_alive,
   .focus = video_stub_true,
   .suppress_screensaver = video_stub_false,
   .has_windowed = video_stub_true,
   .set_shader = video_stub_false,
   .free = gdi_gfx_free,
   .ident = "gdi",
   .set_viewport = video_stub_nothing,
   .set_rotation = video_stub_nothing,
   .viewport_info = video_stub_nothing,
   // Nothing is read back: no success without pixels.
   .read_viewport = video_stub_false,
   .poke_interface = gdi_gfx_poke_interface,
};
