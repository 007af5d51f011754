/*
 * Holds one wallpaper and one thumbnail for kgui, requests their image files through load tasks
 * and turns the results into 16-bit pixels. A request records the path and clears the loaded flag;
 * kgui_load_image later receives the picture, converts it, sets the flag and asks for a redraw.
 * Thumbnails larger than the menu picture are scaled down first. The handle's pending_thumbnails
 * counts loads still running, so that a thumbnail arriving while another is awaited is discarded.
 */
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "config/configuration.h"
#include "content/playlist.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "menu/drivers/kgui.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_thumbnail.h"
#include "tasks/task_image.h"

// Both live outside the handle. Each path is an owned heap copy naming what was last requested, so
// it can be set while loaded is still false.
struct kgui_wallpaper kgui_wallpaper;
struct kgui_thumbnail kgui_thumbnail;

enum
{
   KGUI_DOWNSCALE_NEAREST = 0,
   KGUI_DOWNSCALE_BILINEAR = 1
};

// The old text is freed before the new one is copied, so text must not point into *owned. NULL
// just clears it.
static void kgui_replace_text(char **owned, const char *text)
{
   free(*owned);
   *owned = text ? strdup(text) : NULL;
}

// Clearing the paths matters as much as freeing them: a path left behind would match the next
// request for the same file and suppress its load.
void kgui_pictures_release(void)
{
   free(kgui_wallpaper.path);
   kgui_wallpaper.path = NULL;
   kgui_wallpaper.loaded = false;
   free(kgui_thumbnail.path);
   kgui_thumbnail.path = NULL;
   kgui_thumbnail.loaded = false;
   kgui_thumbnail.width = 0;
   kgui_thumbnail.height = 0;
}

void kgui_wallpaper_request(struct kgui_handle *kgui, const char *path)
{
   // The same path again reuses the picture or the load already under way instead of queuing
   // another.
   if (kgui_wallpaper.path && !str_is_empty(path) && str_equal(kgui_wallpaper.path, path))
   {
      kgui->theme_wallpaper = true;
      return;
   }
   // Cleared before the path changes, so the old pixels are not taken for the new file's. An empty
   // path ends here with no wallpaper and theme_wallpaper false.
   kgui_wallpaper.loaded = false;
   kgui_replace_text(&kgui_wallpaper.path, str_is_empty(path) ? NULL : path);
   kgui->theme_wallpaper = kgui_wallpaper.path && file_stream_exists(kgui_wallpaper.path) &&
                           task_push_image_load(kgui_wallpaper.path, menu_image_done_wallpaper);
}

// dir/system/Named_*/label.png into the handle's thumbnail path; false
// (the path none) when thumbnails are off or a part is missing.
static bool kgui_thumbnail_build_path(struct kgui_handle *kgui)
{
   const struct settings *settings = config_get_ptr();
   // Dropped first so that the early returns below leave NULL rather than the previous entry's
   // path.
   free(kgui->thumbnail_path);
   kgui->thumbnail_path = NULL;
   const char *folder = menu_thumbnail_folder(settings->uints.menu_thumbnails);
   if (!folder || str_is_empty(settings->paths.thumbnails_directory) || str_is_empty(kgui->thumbnail_system) ||
       str_is_empty(kgui->thumbnail_label))
      return false;
   char system[PATH_MAX_LENGTH];
   if (!menu_thumbnail_system_component(kgui->thumbnail_system, system, sizeof(system)))
      return false;
   char path[PATH_MAX_LENGTH];
   strlcpy(path, settings->paths.thumbnails_directory, sizeof(path));
   path_append_slash(path, sizeof(path));
   strlcat(path, system, sizeof(path));
   path_join(path, path, folder, sizeof(path));
   char name[PATH_MAX_LENGTH];
   menu_thumbnail_file_name(kgui->thumbnail_label, name, sizeof(name));
   path_join(path, path, name, sizeof(path));
   strlcat(path, ".png", sizeof(path));
   kgui->thumbnail_path = strdup(path);
   return kgui->thumbnail_path != NULL;
}

// A thumbnail load ended. A failed one brings no picture, so load_image
// never sees it; it still counts as finished, else every later request
// would wait for it forever.
static void kgui_thumbnail_done(struct task_record *task, void *task_data, void *user_data, const char *error)
{
   const struct menu_state *st = menu_state_get_ptr();
   // The menu driver may have changed while the load ran, and userdata is a kgui_handle only while
   // kgui is the current one.
   struct kgui_handle *kgui = st->driver == &menu_driver_kgui ? (struct kgui_handle *)st->userdata : NULL;
   // Only failures are counted down here; a load that brought a picture is counted down in
   // kgui_load_image, so none is subtracted twice.
   if (!task_data && kgui && kgui->pending_thumbnails)
      kgui->pending_thumbnails--;
   menu_image_done_thumbnail(task, task_data, user_data, error);
}

// Rebuilds the label and path from the selected playlist entry and queues a load only if the path
// differs from the last one requested. thumbnail_available starts false and turns true only when
// that picture is already requested or a new load was queued.
void kgui_thumbnail_refresh(struct kgui_handle *kgui)
{
   kgui->thumbnail_available = false;
   const struct menu_state *st = menu_state_get_ptr();
   const struct playlist *playlist = st->playlist;
   // The selection indexes the playlist's entries directly, so it must be below size before the
   // label is read.
   if (!kgui->thumbnail_view || !kgui->is_playlist || !playlist || st->selection >= playlist->size)
      return;
   const char *label = playlist->entries[st->selection].label;
   free(kgui->thumbnail_label);
   kgui->thumbnail_label = NULL;
   if (str_is_empty(label))
      return;
   kgui->thumbnail_label = strdup(label);
   if (!kgui_thumbnail_build_path(kgui))
      return;
   if (kgui_thumbnail.path && str_equal(kgui_thumbnail.path, kgui->thumbnail_path))
   {
      // Shown already, or still on its way.
      kgui->thumbnail_available = true;
      return;
   }
   kgui_thumbnail.width = 0;
   kgui_thumbnail.height = 0;
   kgui_thumbnail.loaded = false;
   // A separate copy, because the handle's own path is freed and rebuilt on later refreshes.
   kgui_replace_text(&kgui_thumbnail.path, kgui->thumbnail_path);
   if (kgui_thumbnail.path && file_stream_exists(kgui_thumbnail.path) &&
       task_push_image_load(kgui_thumbnail.path, kgui_thumbnail_done))
   {
      // Raised only for a load that was really queued, since each one counted must later be taken
      // off by its completion.
      kgui->pending_thumbnails++;
      kgui->thumbnail_available = true;
   }
}

// Fills the width for images wider than 4:3 and the height for the rest, exact 4:3 included. A
// 640x320 image takes all of KGUI_WIDTH and half that number as its height. Both input sides must
// be nonzero; kgui_thumbnail_accept checks this.
void kgui_thumbnail_fit(unsigned width, unsigned height, unsigned *out_width, unsigned *out_height)
{
   if ((float)width / (float)height > 4.0f / 3.0f)
   {
      // Multiplied in 64 bits before dividing. A very flat image can round down to 0 rows, which
      // the clamp lifts to 1.
      unsigned h = (unsigned)((uint64_t)height * KGUI_WIDTH / width);
      *out_width = KGUI_WIDTH;
      *out_height = std::clamp(h, 1u, (unsigned)KGUI_HEIGHT);
   }
   else
   {
      unsigned w = (unsigned)((uint64_t)width * KGUI_HEIGHT / height);
      *out_width = std::clamp(w, 1u, (unsigned)KGUI_WIDTH);
      *out_height = KGUI_HEIGHT;
   }
}

// Returns a heap buffer of out_width x out_height ARGB pixels that the caller frees, or NULL when
// memory or the scaler setup fails.
uint32_t *kgui_thumbnail_scale(struct kgui_handle *kgui, const struct texture_image *image, unsigned out_width,
                               unsigned out_height, unsigned downscaler)
{
   uint32_t *out = (uint32_t *)calloc((size_t)out_width * out_height, sizeof(uint32_t));
   if (!out)
      return NULL;
   if (downscaler == KGUI_DOWNSCALE_NEAREST)
   {
      // 16.16 fixed point, in 64 bits so that no width overflows it.
      uint64_t step_x = ((uint64_t)image->width << 16) / out_width;
      uint64_t step_y = ((uint64_t)image->height << 16) / out_height;
      uint64_t y = 0;
      for (unsigned j = 0; j < out_height; j++, y += step_y)
      {
         // Shrinking 1000 columns to 320 gives a step of 204800, or 3.125, so output column 10
         // reads column 31. The steps are rounded down, so the last row and column stay inside the
         // image.
         const uint32_t *row = image->pixels + (size_t)(y >> 16) * image->width;
         uint64_t x = 0;
         for (unsigned i = 0; i < out_width; i++, x += step_x)
            out[(size_t)j * out_width + i] = row[x >> 16];
      }
      return out;
   }
   // The context is kept in the handle between calls, so every size, stride and format is set
   // anew. Strides are in bytes, 4 per pixel.
   struct scaler_context *ctx = &kgui->scaler;
   ctx->in_width = (int)image->width;
   ctx->in_height = (int)image->height;
   ctx->in_stride = (int)image->width * 4;
   ctx->out_width = (int)out_width;
   ctx->out_height = (int)out_height;
   ctx->out_stride = (int)out_width * 4;
   ctx->in_fmt = SCALER_FMT_ARGB8888;
   ctx->out_fmt = SCALER_FMT_ARGB8888;
   // Any value other than nearest or bilinear selects sinc.
   ctx->scaler_type = downscaler == KGUI_DOWNSCALE_BILINEAR ? SCALER_TYPE_BILINEAR : SCALER_TYPE_SINC;
   bool ready = scaler_context_init(ctx);
   if (ready)
      scaler_context_scale(ctx, out, image->pixels);
   scaler_context_free(ctx);
   if (!ready)
   {
      free(out);
      return NULL;
   }
   return out;
}

static void kgui_convert(uint16_t *out, const uint32_t *pixels, size_t count)
{
   // Each channel keeps its top four bits and alpha moves to the end: 0xFFFF362B becomes 0xF32F.
   for (size_t i = 0; i < count; i++)
      out[i] = kgui_pixel_from_argb(pixels[i]);
}

static void kgui_thumbnail_accept(struct kgui_handle *kgui, const struct texture_image *image)
{
   if (!image->pixels || !image->width || !image->height)
      return;
   unsigned width = image->width;
   unsigned height = image->height;
   uint32_t *scaled = NULL;
   // One side over the limit is enough to scale; smaller images keep their size and are not
   // enlarged.
   if (width > KGUI_WIDTH || height > KGUI_HEIGHT)
   {
      kgui_thumbnail_fit(image->width, image->height, &width, &height);
      scaled = kgui_thumbnail_scale(kgui, image, width, height, config_get_ptr()->uints.kgui_thumbnail_downscaler);
      if (!scaled)
         return;
   }
   kgui_thumbnail.width = width;
   kgui_thumbnail.height = height;
   // Rows are stored back to back at the thumbnail's own width, not at KGUI_WIDTH, so readers must
   // step by kgui_thumbnail.width. scaled stays NULL for an unscaled image, which free accepts.
   kgui_convert(kgui_thumbnail.pixels, scaled ? scaled : image->pixels, (size_t)width * height);
   kgui_thumbnail.loaded = true;
   kgui->force_redraw = true;
   free(scaled);
}

// Returns false only without a handle or image; a picture that is ignored still gives true.
bool kgui_load_image(void *userdata, struct texture_image *image, unsigned kind)
{
   struct kgui_handle *kgui = (struct kgui_handle *)userdata;
   if (!kgui || !image)
      return false;
   switch (kind)
   {
      case MENU_IMAGE_WALLPAPER:
         // Wallpapers are not scaled: one of any other size is ignored and loaded stays false.
         if (image->pixels && image->width == KGUI_WIDTH && image->height == KGUI_HEIGHT)
         {
            kgui_convert(kgui_wallpaper.pixels, image->pixels, (size_t)KGUI_WIDTH * KGUI_HEIGHT);
            kgui_wallpaper.loaded = true;
            kgui->force_redraw = true;
         }
         break;
      case MENU_IMAGE_THUMBNAIL:
         // With two loads running, the first picture to arrive leaves 1 and is dropped; the second
         // leaves 0 and is accepted.
         if (kgui->pending_thumbnails)
            kgui->pending_thumbnails--;
         // A later request is still on its way: only its picture counts.
         if (!kgui->pending_thumbnails)
            kgui_thumbnail_accept(kgui, image);
         break;
      default:
         break;
   }
   return true;
}

void kgui_update_thumbnail_image(void *userdata)
{
   struct kgui_handle *kgui = (struct kgui_handle *)userdata;
   if (!kgui)
      return;
   kgui->thumbnail_view = !kgui->thumbnail_view;
   // Must follow the flip, because the refresh reads thumbnail_view and stops early when it is
   // off.
   kgui_thumbnail_refresh(kgui);
   // The list or the picture takes the other's place at once.
   kgui->force_redraw = true;
}

// Only stores a copy; the path changes at the next kgui_thumbnail_refresh. A NULL s clears the
// system, and no path can then be built.
void kgui_set_thumbnail_system(void *userdata, char *s, size_t)
{
   struct kgui_handle *kgui = (struct kgui_handle *)userdata;
   if (kgui)
      kgui_replace_text(&kgui->thumbnail_system, s);
}
