/*
 * Serves the desktop's side of the Win32 window through a driver table: taskbar progress, layered
 * opacity and display modes. Init makes a small record and the shell's taskbar interface; the
 * window hooks act on the main window kept by the window layer. The taskbar pointer and the saved
 * desktop mode are file statics outside that record, so two servers would share them. The first
 * resolution change saves the desktop mode, and destroy puts it back before it frees the record.
 */
#include "gfx/display_servers/dispserv_win32.h"

#include <windows.h>

#include <shobjidl.h>

#include <stdlib.h>

#include "gfx/common/win32_common.h"
#include "gfx/video_driver.h"
#include "kelora-common/log/log.h"

// The desktop's side of the window: the taskbar button's progress, the
// window's opacity, and the display's modes (listed, set, turned and the
// desktop's own restored at the end).

struct dispserv_win32
{
   unsigned opacity;
   int progress;
   bool decorations;
};

static ITaskbarList3 *dispserv_win32_taskbar_list;

// The desktop mode from before the first change, to go back to.
static struct
{
   // Zero means that nothing is saved yet; set_resolution looks at this field alone to decide
   // whether to record the desktop.
   unsigned width;
   unsigned height;
   unsigned refresh;
} dispserv_win32_desktop;

// Hands out the address of the static pointer, so a store through it changes what progress reports
// use and what destroy releases.
struct ITaskbarList3 **dispserv_win32_taskbar(void)
{
   return &dispserv_win32_taskbar_list;
}

// Only a failed allocation makes init fail. When the taskbar object cannot be created the server
// still comes up, and progress reports answer false.
static void *dispserv_win32_init(void)
{
   struct dispserv_win32 *server = (struct dispserv_win32 *)calloc(1, sizeof(*server));
   if (!server)
      return NULL;
   if (FAILED(CoCreateInstance(CLSID_TaskbarList, NULL, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                               (void **)&dispserv_win32_taskbar_list)))
   {
      log_error("[dispserv]: CoCreateInstance of ITaskbarList3 failed.\n");
      dispserv_win32_taskbar_list = NULL;
   }
   else if (FAILED(dispserv_win32_taskbar_list->HrInit()))
      log_error("[dispserv]: HrInit of ITaskbarList3 failed.\n");
   return server;
}

static bool dispserv_win32_set_resolution(void *data, unsigned width, unsigned height, int int_hz, float, int, int,
                                          int);

static void dispserv_win32_destroy(void *data)
{
   // Runs before data is freed, because set_resolution refuses a null record. The saved width is
   // non-zero here, so the call does not record the current mode over it.
   if (dispserv_win32_desktop.width && dispserv_win32_desktop.height)
      dispserv_win32_set_resolution(data, dispserv_win32_desktop.width, dispserv_win32_desktop.height,
                                    (int)dispserv_win32_desktop.refresh, 0.0f, 0, 0, 0);
   // Cleared so that a later server saves the desktop afresh.
   dispserv_win32_desktop = {};
   if (dispserv_win32_taskbar_list)
      dispserv_win32_taskbar_list->Release();
   dispserv_win32_taskbar_list = NULL;
   free(data);
}

static bool dispserv_win32_set_window_opacity(void *data, unsigned opacity)
{
   struct dispserv_win32 *server = (struct dispserv_win32 *)data;
   HWND window = win32_window_state_ptr()->main_window;
   if (server)
      server->opacity = opacity;
   LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
   // From 100 up the layered style comes off and the window is an ordinary opaque one again.
   if (opacity >= 100)
   {
      SetWindowLongPtrW(window, GWL_EXSTYLE, style & ~(LONG_PTR)WS_EX_LAYERED);
      return true;
   }
   // The style must be on before the alpha can be set. Percent becomes a byte by integer division:
   // 50 gives 50 * 255 / 100 = 127.
   SetWindowLongPtrW(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
   return SetLayeredWindowAttributes(window, 0, (BYTE)(opacity * 255 / 100), LWA_ALPHA);
}

static bool dispserv_win32_set_window_progress(void *data, int progress, bool finished)
{
   struct dispserv_win32 *server = (struct dispserv_win32 *)data;
   if (server)
      server->progress = progress;
   const struct win32_window_state *window = win32_window_state_ptr();
   ITaskbarList3 *taskbar = dispserv_win32_taskbar_list;
   // The button may not exist before the shell says so.
   if (!taskbar || !window->taskbar_ready)
      return false;
   if (progress == -1)
      return SUCCEEDED(taskbar->SetProgressState(window->main_window, TBPF_INDETERMINATE));
   if (finished)
      return SUCCEEDED(taskbar->SetProgressState(window->main_window, TBPF_NOPROGRESS));
   if (progress < 0)
      return true;
   return SUCCEEDED(taskbar->SetProgressState(window->main_window, TBPF_NORMAL)) &&
          SUCCEEDED(taskbar->SetProgressValue(window->main_window, (ULONGLONG)progress, 100));
}

static bool dispserv_win32_set_window_decorations(void *data, bool on)
{
   struct dispserv_win32 *server = (struct dispserv_win32 *)data;
   if (server)
      server->decorations = on;
   return true;
}

static DEVMODEW dispserv_win32_current_mode(void)
{
   DEVMODEW mode = {};
   mode.dmSize = sizeof(mode);
   EnumDisplaySettingsW(NULL, ENUM_CURRENT_SETTINGS, &mode);
   return mode;
}

// Searches the listed modes for an exact match in size, colour depth and refresh rate. A zero
// keeps the current value: 1280, 720 and 0 on a 60 Hz desktop looks for 1280x720 at 60 Hz.
static bool dispserv_win32_set_resolution(void *data, unsigned width, unsigned height, int int_hz, float, int, int, int)
{
   if (!data)
      return false;
   DEVMODEW current = dispserv_win32_current_mode();
   // Saved once only; a second change would otherwise record the mode set by the first as the
   // desktop's own.
   if (!dispserv_win32_desktop.width)
   {
      dispserv_win32_desktop.width = (unsigned)GetSystemMetrics(SM_CXSCREEN);
      dispserv_win32_desktop.height = (unsigned)GetSystemMetrics(SM_CYSCREEN);
      dispserv_win32_desktop.refresh = current.dmDisplayFrequency;
   }
   if (!width)
      width = current.dmPelsWidth;
   if (!height)
      height = current.dmPelsHeight;
   unsigned refresh = int_hz ? (unsigned)int_hz : current.dmDisplayFrequency;
   DEVMODEW mode = {};
   mode.dmSize = sizeof(mode);
   for (DWORD i = 0; EnumDisplaySettingsW(NULL, i, &mode); i++)
   {
      if (mode.dmPelsWidth != width || mode.dmPelsHeight != height || mode.dmBitsPerPel != current.dmBitsPerPel ||
          mode.dmDisplayFrequency != refresh)
         continue;
      mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
      // CDS_TEST asks without switching. A refusal only moves the search on, since a later entry
      // may carry the same four values.
      if (ChangeDisplaySettingsExW(NULL, &mode, NULL, CDS_TEST, NULL) != DISP_CHANGE_SUCCESSFUL)
         continue;
      // Flags of 0 switch the mode for now without storing it in the registry.
      LONG applied = ChangeDisplaySettingsExW(NULL, &mode, NULL, 0, NULL);
      if (applied == DISP_CHANGE_SUCCESSFUL || applied == DISP_CHANGE_NOTUPDATED)
         break;
   }
   return true;
}

static struct video_display_config *dispserv_win32_get_resolution_list(void *, unsigned *size)
{
   *size = 0;
   DEVMODEW mode = {};
   mode.dmSize = sizeof(mode);
   unsigned count = 0;
   // The first pass only counts, to size the array. The second fills it and counts again in *size,
   // so an enumeration that ends early still gives a correct length.
   while (EnumDisplaySettingsW(NULL, count, &mode))
      count++;
   if (!count)
      return NULL;
   struct video_display_config *list = (struct video_display_config *)calloc(count, sizeof(*list));
   if (!list)
      return NULL;
   DEVMODEW current = dispserv_win32_current_mode();
   for (unsigned i = 0; i < count && EnumDisplaySettingsW(NULL, i, &mode); i++)
   {
      struct video_display_config *entry = &list[*size];
      entry->width = mode.dmPelsWidth;
      entry->height = mode.dmPelsHeight;
      entry->bpp = mode.dmBitsPerPel;
      entry->refreshrate = mode.dmDisplayFrequency;
      entry->idx = i;
      entry->current = mode.dmPelsWidth == current.dmPelsWidth && mode.dmPelsHeight == current.dmPelsHeight &&
                       mode.dmBitsPerPel == current.dmBitsPerPel &&
                       mode.dmDisplayFrequency == current.dmDisplayFrequency;
      (*size)++;
   }
   return list;
}

static bool dispserv_win32_set_screen_orientation(unsigned rotation)
{
   // Quarter turns map to 0, 270, 180 and 90 degrees; the modulo folds larger values, so 5 acts as
   // 1.
   static const DWORD turns[4] = {DMDO_DEFAULT, DMDO_270, DMDO_180, DMDO_90};
   DEVMODEW mode = dispserv_win32_current_mode();
   DWORD wanted = turns[rotation % 4];
   bool was_portrait = mode.dmDisplayOrientation == DMDO_90 || mode.dmDisplayOrientation == DMDO_270;
   bool portrait = wanted == DMDO_90 || wanted == DMDO_270;
   // Width and height must match the new orientation or the change is refused: 1920x1080 turned
   // once is requested as 1080x1920.
   if (was_portrait != portrait && mode.dmPelsWidth != mode.dmPelsHeight)
   {
      DWORD width = mode.dmPelsWidth;
      mode.dmPelsWidth = mode.dmPelsHeight;
      mode.dmPelsHeight = width;
   }
   mode.dmDisplayOrientation = wanted;
   mode.dmFields |= DM_DISPLAYORIENTATION | DM_PELSWIDTH | DM_PELSHEIGHT;
   return ChangeDisplaySettingsExW(NULL, &mode, NULL, 0, NULL) == DISP_CHANGE_SUCCESSFUL;
}

const struct display_server_driver dispserv_win32 = {
   .init = dispserv_win32_init,
   .destroy = dispserv_win32_destroy,
   .set_window_opacity = dispserv_win32_set_window_opacity,
   .set_window_progress = dispserv_win32_set_window_progress,
   .set_window_decorations = dispserv_win32_set_window_decorations,
   .set_resolution = dispserv_win32_set_resolution,
   .get_resolution_list = dispserv_win32_get_resolution_list,
   .set_screen_orientation = dispserv_win32_set_screen_orientation,
   .ident = "win32",
};
