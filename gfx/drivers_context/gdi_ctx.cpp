/*
 * Provides the main window for the GDI driver and answers questions about its size, metrics, focus
 * and title, largely by forwarding to the shared win32 layer. The working state is in that layer's
 * single window struct, not in the instance, so init refuses while a main window exists. Init only
 * registers the window class; until there is a window, size queries answer with the monitor's
 * size. Teardown releases the device context before the window, and a failed mode change runs the
 * same teardown.
 */
#include "gfx/drivers_context/gdi_ctx.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "frontend/frontend_driver.h"
#include "frontend/ui_companion_driver.h"
#include "gfx/common/d3d_common.h"
#include "gfx/common/win32_common.h"
#include "gfx/video_driver.h"
#include "kelora-common/log/log.h"

// The window context of the "gdi" video driver: the main window with the
// procedure that paints the driver's memory bitmap.

// The API bind_api was given, for the whole driver.
static unsigned gdi_ctx_api;

static void gdi_ctx_destroy(void *data);

static void *gdi_ctx_init(struct video_frame_info *, void *)
{
   struct win32_window_state *window = win32_window_state_ptr();
   if (window->main_window)
      return NULL;
   // The window state outlives a context, so flags left by an earlier window are cleared before a
   // new one is made.
   window->quit_requested = false;
   window->display_mode_changed = false;
   win32_monitor_init();
   WNDCLASSEXW wc = {};
   wc.lpfnWndProc = wnd_proc_gdi;
   if (!frontend_win32_register_window_class(&wc))
      return NULL;
   // One word that nothing reads: the context keeps its state in the window layer.
   return calloc(1, sizeof(uint32_t));
}

// The device context belongs to the window and is released while the window still exists. Clearing
// the handle keeps it from being released twice. The instance is freed here and must not be used
// afterwards.
static void gdi_ctx_destroy(void *data)
{
   struct win32_window_state *window = win32_window_state_ptr();
   if (window->main_window && window->window_dc)
      ReleaseDC(window->main_window, window->window_dc);
   window->window_dc = NULL;
   win32_main_window_teardown();
   free(data);
}

static enum render_api gdi_ctx_get_api(void *)
{
   // The context's own number for GDI is not the render API's.
   return gdi_ctx_api == CONTEXT_BIND_API_GDI ? RENDER_API_GDI : RENDER_API_NONE;
}

// Accepts whatever number it is given; for anything but GDI, gdi_ctx_get_api then reports
// RENDER_API_NONE.
static bool gdi_ctx_bind_api(void *, unsigned api, unsigned, unsigned)
{
   gdi_ctx_api = api;
   return true;
}

// After a false return the instance is already freed, so the caller must not destroy it again.
static bool gdi_ctx_set_video_mode(void *data, struct video_frame_info *, unsigned width, unsigned height,
                                   bool fullscreen)
{
   if (win32_set_video_mode(NULL, width, height, fullscreen))
      return true;
   log_error("[GDI]: win32_set_video_mode failed.\n");
   // The instance goes too: the caller only forgets the context.
   gdi_ctx_destroy(data);
   return false;
}

static void gdi_ctx_get_video_size(void *, unsigned *width, unsigned *height)
{
   const struct win32_window_state *window = win32_window_state_ptr();
   if (window->main_window)
   {
      *width = window->client_width;
      *height = window->client_height;
      return;
   }
   // No window yet, so the monitor stands in. Its edges are desktop coordinates and have to be
   // subtracted: left 1920 and right 3840 give a width of 1920.
   MONITORINFOEXW monitor = {};
   win32_monitor_get_info(&monitor, NULL, NULL);
   *width = (unsigned)(monitor.rcMonitor.right - monitor.rcMonitor.left);
   *height = (unsigned)(monitor.rcMonitor.bottom - monitor.rcMonitor.top);
}

// Works only on the numbers passed in. An unknown metric, or DPI with no physical width, stores 0
// and returns false.
bool gdi_ctx_metric(int metric, int width_pixels, int width_mm, int height_mm, float *value)
{
   switch (metric)
   {
      case DISPLAY_METRIC_MM_WIDTH:
         *value = (float)width_mm;
         return true;
      case DISPLAY_METRIC_MM_HEIGHT:
         *value = (float)height_mm;
         return true;
      case DISPLAY_METRIC_DPI:
         // Guards the division below against a display that reports no physical width.
         if (width_mm <= 0)
            break;
         *value = (float)((width_pixels * 254 / width_mm) / 10);
         return true;
      default:
         break;
   }
   *value = 0.0f;
   return false;
}

// A NULL window asks for the context of the whole screen, which is released once the values have
// been read.
static bool gdi_ctx_get_metrics(void *, int metric, float *value)
{
   HDC screen = GetDC(NULL);
   bool known = gdi_ctx_metric(metric, GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, HORZSIZE),
                               GetDeviceCaps(screen, VERTSIZE), value);
   ReleaseDC(NULL, screen);
   return known;
}

static void gdi_ctx_update_window_title(void *, struct video_frame_info *info)
{
   const struct settings *settings = config_get_ptr();
   const struct frontend_driver *frontend = frontend_get_ptr();
   if (settings && settings->bools.memory_show && frontend && frontend->get_free_mem && frontend->get_total_mem)
   {
      // Here used is the length of the text already present, not an amount of memory. The new text
      // is appended behind it and cut off at the end of the buffer; its first figure is free
      // memory, the second the total.
      size_t used = strlen(info->fps_text);
      snprintf(info->fps_text + used, sizeof(info->fps_text) - used, " || MEM: %.2f/%.2fMB",
               (double)frontend->get_free_mem() / (1024.0 * 1024.0),
               (double)frontend->get_total_mem() / (1024.0 * 1024.0));
   }
   d3d_update_window_title(info);
}

static void gdi_ctx_check_window(void *, bool *quit, bool *resize, unsigned *width, unsigned *height, bool)
{
   win32_check_window(quit, resize, width, height);
}

// Reports no focus when there is no main window or the UI companion offers no focus test.
static bool gdi_ctx_has_focus(void *)
{
   HWND main_window = win32_window_state_ptr()->main_window;
   const struct ui_window_driver *window = ui_companion_driver_get_window_ptr();
   return main_window && window && window->focused && window->focused(main_window);
}

// A request to end the suppression returns false without reaching the window layer.
static bool gdi_ctx_suppress_screensaver(void *, bool enable)
{
   return enable && win32_suppress_screensaver(enable);
}

static void gdi_ctx_swap_buffers(void *, struct video_frame_info *)
{
   SwapBuffers(win32_window_state_ptr()->window_dc);
}

static void gdi_ctx_input_driver(void *, const char *joypad_name, const struct input_driver **input, void **input_data)
{
   *input = NULL;
   *input_data = NULL;
   d3d_pick_input_driver(config_get_ptr()->arrays.input_driver, joypad_name, input, input_data);
}

static void gdi_ctx_show_mouse(void *, bool state)
{
   win32_show_cursor(state);
}

static uint32_t gdi_ctx_get_flags(void *)
{
   return 1;
}

// The output size, previous and next callbacks are not set, so the GDI driver's matching calls do
// nothing with this context.
const struct video_context_driver video_context_gdi = {
   .init = gdi_ctx_init,
   .destroy = gdi_ctx_destroy,
   .get_api = gdi_ctx_get_api,
   .bind_api = gdi_ctx_bind_api,
   .swap_interval = video_stub_nothing,
   .set_video_mode = gdi_ctx_set_video_mode,
   .get_video_size = gdi_ctx_get_video_size,
   .get_metrics = gdi_ctx_get_metrics,
   .update_window_title = gdi_ctx_update_window_title,
   .check_window = gdi_ctx_check_window,
   .set_resize = video_stub_false,
   .has_focus = gdi_ctx_has_focus,
   .suppress_screensaver = gdi_ctx_suppress_screensaver,
   .has_windowed = video_stub_true,
   .swap_buffers = gdi_ctx_swap_buffers,
   .input_driver = gdi_ctx_input_driver,
   .show_mouse = gdi_ctx_show_mouse,
   .ident = "gdi",
   .get_flags = gdi_ctx_get_flags,
   .set_flags = video_stub_nothing,
};
