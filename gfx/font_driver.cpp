/*
 * Chooses how text is drawn and holds the one on-screen-display font that callers share. A render
 * API maps to a NULL-terminated list of renderers, and the first whose init succeeds is wrapped in
 * a handle that pairs its function table with its private data. Measuring and drawing go through
 * that handle, and a NULL font means the shared one, so font_driver_init_osd has to run before
 * such calls have any effect. Renderers can get their glyph source from
 * font_renderer_create_default, which walks a separate list in the same way.
 */
#include "gfx/font_driver.h"

#include <stdlib.h>

#include "config/configuration.h"
#include "gfx/video_front.h"
#include "gfx/video_thread_wrapper.h"
#include "kelora-common/log/log.h"

// Holds just the terminator, so the selection loop ends at once and an API without a renderer
// yields a NULL font instead of a NULL list.
static const struct font_renderer *const font_renderers_none[] = {NULL};
static const struct font_renderer *const font_renderers_d3d9[] = {&d3dx_font, NULL};
static const struct font_renderer *const font_renderers_d3d10[] = {&d3d10_font, NULL};
static const struct font_renderer *const font_renderers_d3d11[] = {&d3d11_font, NULL};
static const struct font_renderer *const font_renderers_d3d12[] = {&d3d12_font, NULL};
static const struct font_renderer *const font_renderers_gdi[] = {&gdi_font, NULL};

// One renderer per render API; the others come with their video drivers.
static const struct font_renderer *const *font_renderers_for_api(enum render_api api)
{
   switch (api)
   {
      case RENDER_API_D3D9:
         return font_renderers_d3d9;
      case RENDER_API_D3D10:
         return font_renderers_d3d10;
      case RENDER_API_D3D11:
         return font_renderers_d3d11;
      case RENDER_API_D3D12:
         return font_renderers_d3d12;
      case RENDER_API_GDI:
         return font_renderers_gdi;
      default:
         return font_renderers_none;
   }
}

// Order is preference: the bitmap font is tried only after the TrueType driver has no path or
// fails to start.
static const struct font_glyph_driver *const font_glyph_drivers[] = {
   &stb_unicode_font_renderer,
   &bitmap_font_renderer,
   NULL,
};

// Owned here: set by font_driver_init_osd, released by font_driver_free_osd, NULL in between.
static struct font_handle *video_font_osd;

bool font_renderer_create_default(const struct font_glyph_driver **driver, void **data, const char *font_path,
                                  unsigned font_size)
{
   for (unsigned i = 0; font_glyph_drivers[i]; i++)
   {
      const struct font_glyph_driver *candidate = font_glyph_drivers[i];
      // With no path given, each driver supplies its own default, so the path can differ from one
      // turn of the loop to the next.
      const char *path = font_path ? font_path : candidate->get_default_font();
      if (!path)
         continue;
      void *handle = candidate->init(path, (float)font_size);
      if (handle)
      {
         log_info("[Font]: Using font rendering backend: %s.\n", candidate->ident);
         *driver = candidate;
         *data = handle;
         return true;
      }
      log_error("Failed to create rendering backend: %s.\n", candidate->ident);
   }
   *driver = NULL;
   *data = NULL;
   return false;
}

static struct font_handle *font_driver_select(void *video_data, const char *font_path, bool threaded, float font_size,
                                              enum render_api api)
{
   // Renderers then have a single "no font given" case to handle, NULL.
   if (font_path && !*font_path)
      font_path = NULL;
   const struct font_renderer *const *list = font_renderers_for_api(api);
   for (unsigned i = 0; list[i]; i++)
   {
      void *data = list[i]->init(video_data, font_path, font_size, threaded);
      if (!data)
         continue;
      struct font_handle *font = (struct font_handle *)calloc(1, sizeof(*font));
      if (!font)
      {
         // No handle exists yet to carry this data, so it must be released here or it would leak.
         list[i]->free(data, threaded);
         return NULL;
      }
      font->renderer = list[i];
      font->renderer_data = data;
      font->size = font_size;
      return font;
   }
   return NULL;
}

// Callback run by the threaded wrapper; font is really the address of the caller's handle pointer,
// and the result is passed back through it.
static bool font_driver_select_on_thread(void *font, void *video_data, void *, const char *font_path, float font_size,
                                         enum render_api api, bool threaded)
{
   *(struct font_handle **)font = font_driver_select(video_data, font_path, threaded, font_size, api);
   return *(struct font_handle **)font != NULL;
}

// A renderer makes device objects: under the threaded wrapper that
// happens on the video thread.
struct font_handle *font_driver_init_first(void *video_data, const char *font_path, bool via_thread, bool threaded,
                                           float font_size, enum render_api api)
{
   if (via_thread && threaded && video_driver_is_threaded() && !video_driver_is_hw_context())
   {
      // The callback writes into this local, so it must have finished before
      // video_thread_font_init returns. Starting from NULL keeps the result defined if it never
      // runs.
      struct font_handle *font = NULL;
      video_thread_font_init((struct video_thread_wrapper *)video_driver_get_ptr(true), font_driver_select_on_thread,
                             &font, video_data, NULL, font_path, font_size, api, threaded);
      return font;
   }
   return font_driver_select(video_data, font_path, threaded, font_size, api);
}

void font_driver_free(struct font_handle *font)
{
   if (!font)
      return;
   if (font->renderer && font->renderer->free)
      font->renderer->free(font->renderer_data, false);
   free(font);
}

void font_driver_init_osd(void *video_data, const void *video_info, bool threaded, enum render_api api)
{
   (void)video_info;
   // A second call keeps the existing font even if video_data or api differ, so free the old one
   // before starting another driver.
   if (video_font_osd)
      return;
   const struct settings *settings = config_get_ptr();
   const char *path = settings->paths.video_font_path[0] ? settings->paths.video_font_path : NULL;
   // via_thread is false, so the renderer is created directly on the calling thread, whatever
   // threaded says.
   video_font_osd = font_driver_init_first(video_data, path, false, threaded, settings->floats.video_font_size, api);
   if (!video_font_osd)
      log_error("[font]: Failed to initialize OSD font.\n");
}

void font_driver_free_osd(void)
{
   font_driver_free(video_font_osd);
   // Clearing the pointer lets a later init create a new font and stops the NULL-font fallback
   // from reaching freed memory.
   video_font_osd = NULL;
}

struct font_handle *font_driver_get_osd(void)
{
   return video_font_osd;
}

int font_driver_get_message_width(struct font_handle *font, const char *msg, unsigned length)
{
   if (!font)
      font = video_font_osd;
   if (!font || !font->renderer || !font->renderer->get_message_width)
      return -1;
   return font->renderer->get_message_width(font->renderer_data, msg, length, 1.0f);
}

void font_driver_render_msg(struct font_handle *font, struct video_frame_info *info, const char *msg,
                            const struct font_params *params)
{
   if (!font)
      font = video_font_osd;
   if (!font || !font->renderer || !font->renderer->render_msg || !msg || !*msg)
      return;
   char *shaped = font_driver_reshape_msg(msg);
   // If reshaping runs out of memory the original text is drawn, and the free below then receives
   // NULL, which is harmless.
   font->renderer->render_msg(info, font->renderer_data, shaped ? shaped : msg, params);
   free(shaped);
}

void font_driver_message_style(const struct font_params *params, const struct video_frame_info *info,
                               struct font_message_style *out)
{
   if (params)
   {
      out->x = params->x;
      out->y = params->y;
      out->scale = params->scale;
      out->drop_x = params->drop_x;
      out->drop_y = params->drop_y;
      out->drop_mod = params->drop_mod;
      out->drop_alpha = params->drop_alpha;
      // Colour is packed as RGBA from the top byte down: 0xFF8000C0 gives r 255, g 128, b 0, a
      // 192.
      out->r = (float)(params->color >> 24);
      out->g = (float)((params->color >> 16) & 0xFF);
      out->b = (float)((params->color >> 8) & 0xFF);
      out->a = (float)(params->color & 0xFF);
      out->align = params->text_align;
      return;
   }
   out->x = info->font_msg_pos_x;
   out->y = info->font_msg_pos_y;
   out->scale = 1.0f;
   out->drop_x = out->drop_y = -2;
   out->drop_mod = 0.3f;
   out->drop_alpha = 1.0f;
   // Frame colours are fractions, scaled here to the same 0 to 255 range as the unpacked bytes:
   // 0.5 becomes 127.5.
   out->r = info->font_msg_color_r * 255.0f;
   out->g = info->font_msg_color_g * 255.0f;
   out->b = info->font_msg_color_b * 255.0f;
   out->a = 255.0f;
   out->align = 0;
}
