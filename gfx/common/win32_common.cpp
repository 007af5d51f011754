/*
 * Creates, serves and tears down the single main window the video drivers draw into, together with
 * its monitor, display mode, keyboard, cursor and power handling. The parts meet in one static
 * record: the window procedures write a quit request or a new client size into it, and
 * win32_check_window later hands these to the polling driver. The window class has to be
 * registered before win32_set_video_mode creates the window, and the monitor list filled before a
 * monitor can be picked by number. Teardown notes the window's monitor, has the window destroyed,
 * unregisters the class and then restores the desktop mode.
 */
#include "gfx/common/win32_common.h"

#include <dbt.h>
#include <math.h>
#include <shellapi.h>
#include <string.h>

#include "config/configuration.h"
#include "frontend/frontend_driver.h"
#include "frontend/ui_companion_driver.h"
#include "gfx/common/win32_resource_ids.h"
#include "gfx/video_front.h"
#include "input/input_keyboard.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "run/paths.h"
#include "run/run_state.h"

// The initialiser is positional, so its order must follow the struct's fields. CW_USEDEFAULT as
// the starting position lets Windows place the first window until a real position has been saved.
static struct win32_window_state win32_state = {
   NULL, NULL, false, false, false, 0,     0,    (int)CW_USEDEFAULT, (int)CW_USEDEFAULT, 0, 0,
   {},   0,    NULL,  false, 0,     false, NULL,
};

// A copy of what WM_PAINT needs to redraw the window; while it is zeroed, wnd_proc_gdi does no
// blit.
static struct win32_gdi_paint win32_paint;
// Kept as a pointer, not copied, so the table must outlive its registration; NULL means menu
// commands and dropped files go to nobody.
static const struct win32_window_handlers *win32_handlers;

// Hands out the live record, so a caller's changes are seen at once by the window procedures and
// by win32_check_window.
struct win32_window_state *win32_window_state_ptr(void)
{
   return &win32_state;
}

void win32_set_window_handlers(const struct win32_window_handlers *handlers)
{
   win32_handlers = handlers;
}

// Copies the record, so the caller may let its own go, but must call again whenever the context,
// bitmap or sizes change. NULL clears it, which has to happen before the bitmap is deleted.
void win32_set_gdi_paint(const struct win32_gdi_paint *paint)
{
   if (paint)
      win32_paint = *paint;
   else
      win32_paint = {};
}

// Monitors.

static BOOL CALLBACK win32_monitor_enum(HMONITOR monitor, HDC, LPRECT, LPARAM)
{
   // Monitors past the array's end are dropped. The enumeration still runs on, since returning
   // FALSE would stop it and make it report failure.
   if (win32_state.monitor_count < WIN32_MAX_MONITORS)
      win32_state.monitors[win32_state.monitor_count++] = monitor;
   return TRUE;
}

void win32_monitor_init(void)
{
   // Starting again from zero makes a second call rebuild the list instead of appending
   // duplicates. The callback has run for each monitor by the time EnumDisplayMonitors returns.
   win32_state.monitor_count = 0;
   EnumDisplayMonitors(NULL, NULL, win32_monitor_enum, 0);
}

// Takes a number counted from 1, where 0 means the current monitor, and returns a position counted
// from 0. With three monitors, 2 picks monitors[1] and returns 1, while 5 is out of range and
// falls back to the current monitor.
unsigned win32_monitor_choose(unsigned monitor_index, HMONITOR *chosen)
{
   if (!win32_state.current_monitor)
      win32_state.current_monitor = MonitorFromWindow(GetDesktopWindow(), MONITOR_DEFAULTTONEAREST);
   if (monitor_index > 0 && monitor_index <= win32_state.monitor_count && win32_state.monitors[monitor_index - 1])
   {
      *chosen = win32_state.monitors[monitor_index - 1];
      return monitor_index - 1;
   }
   *chosen = win32_state.current_monitor;
   for (unsigned i = 0; i < win32_state.monitor_count; i++)
      if (win32_state.monitors[i] == win32_state.current_monitor)
         return i;
   // The current monitor is not in the list, for instance because the list is empty; *chosen is
   // still valid, only the position is a default.
   return 0;
}

void win32_monitor_get_info(MONITORINFOEXW *info, HMONITOR *monitor, unsigned *index)
{
   HMONITOR chosen = NULL;
   unsigned position = win32_monitor_choose(config_get_ptr()->uints.video_monitor_index, &chosen);
   memset(info, 0, sizeof(*info));
   // GetMonitorInfoW tells the extended structure, with its device name, from the plain one by
   // this size, so it must be set after the memset.
   info->cbSize = sizeof(*info);
   GetMonitorInfoW(chosen, (MONITORINFO *)info);
   if (monitor)
      *monitor = chosen;
   if (index)
      *index = position;
}

void win32_monitor_from_window(void)
{
   // The monitor has to be read while the handle is still alive, before the destroy hook below. It
   // is remembered so that the next window can open on the same one.
   win32_state.current_monitor = MonitorFromWindow(win32_state.main_window, MONITOR_DEFAULTTONEAREST);
   const struct ui_window_driver *window = ui_companion_driver_get_window_ptr();
   if (window && window->destroy)
      window->destroy(win32_state.main_window);
}

// Window geometry.

void win32_save_window_geometry(void)
{
   struct settings *settings = config_get_ptr();
   WINDOWPLACEMENT placement = {};
   placement.length = sizeof(placement);
   RECT rect = {};
   GetWindowPlacement(win32_state.main_window, &placement);
   GetWindowRect(win32_state.main_window, &rect);
   win32_state.window_x = placement.rcNormalPosition.left;
   win32_state.window_y = placement.rcNormalPosition.top;
   win32_state.window_width = (unsigned)(rect.right - rect.left);
   win32_state.window_height = (unsigned)(rect.bottom - rect.top);
   // The record above is updated regardless; the settings change only for a windowed mode with
   // position saving on, so a fullscreen size never replaces the saved windowed one.
   if (!settings || !settings->bools.video_window_save_positions || video_driver_fullscreen_requested(settings))
      return;
   int frame = GetSystemMetrics(SM_CXSIZEFRAME);
   int caption = GetSystemMetrics(SM_CYCAPTION);
   int menu = settings->bools.ui_menubar_enable && !video_driver_is_threaded() ? GetSystemMetrics(SM_CYMENU) : 0;
   // Strips the borders to get the client size. With a 4 pixel frame, a 23 pixel caption and a 20
   // pixel menu, an outer 808 x 651 becomes 800 x 600. win32_set_video_mode adds frame and caption
   // back, and makes room for the menu separately.
   int width = (int)win32_state.window_width - 2 * frame;
   int height = (int)win32_state.window_height - 2 * frame - caption - menu;
   // Coordinates may be negative on a monitor left of or above the primary one. The cast keeps the
   // bits, so -1280 is stored as 4294966016 and reads back as -1280 when cast to int.
   settings->uints.video_windowed_position_x = (uint32_t)win32_state.window_x;
   settings->uints.video_windowed_position_y = (uint32_t)win32_state.window_y;
   // A window smaller than its borders is stored as 0, which win32_set_video_mode reads as having
   // no saved geometry.
   settings->uints.video_windowed_position_width = width > 0 ? (uint32_t)width : 0;
   settings->uints.video_windowed_position_height = height > 0 ? (uint32_t)height : 0;
}

void win32_check_window(bool *quit, bool *resize, unsigned *width, unsigned *height)
{
   // Under the threaded wrapper the window is the video thread's, and only
   // this thread takes its messages.
   if (video_driver_is_threaded() && !video_driver_is_hw_context())
   {
      const struct ui_companion_driver *ui = ui_companion_get_ptr();
      if (ui && ui->application && ui->application->process_events)
         ui->application->process_events();
   }
   *quit = win32_state.quit_requested;
   // The three size outputs are written only when a resize is pending, so the caller must give
   // them values beforehand. Clearing the flag makes each change reported once; the quit flag, in
   // contrast, stays set.
   if (win32_state.resized)
   {
      *resize = true;
      *width = win32_state.client_width;
      *height = win32_state.client_height;
      win32_state.resized = false;
   }
}

void win32_show_cursor(bool show)
{
   // ShowCursor moves a counter, and the cursor shows while it is 0 or more. The loops step it
   // across that border however far off it is: from -3, showing takes three calls, returning -2,
   // -1 and 0.
   if (show)
      while (ShowCursor(TRUE) < 0)
         ;
   else
      while (ShowCursor(FALSE) >= 0)
         ;
}

void win32_destroy_window(void)
{
   // Windows refuses to unregister a class that still has a window, so this must follow the
   // window's destruction, which does not happen here.
   UnregisterClassW(L"Vantoro", GetModuleHandleW(NULL));
   if (win32_state.device_notification)
      UnregisterDeviceNotification(win32_state.device_notification);
   win32_state.device_notification = NULL;
   win32_state.main_window = NULL;
}

void win32_main_window_teardown(void)
{
   // The handle is NULL after the first teardown, so a second call skips this part.
   if (win32_state.main_window)
   {
      win32_monitor_from_window();
      win32_destroy_window();
   }
   // Leave the desktop in the mode it had before an exclusive fullscreen.
   if (win32_state.display_mode_changed)
   {
      ChangeDisplaySettingsExW(NULL, NULL, NULL, 0, NULL);
      win32_state.display_mode_changed = false;
   }
   // Reset so that the next win32_set_video_mode waits for the WM_CREATE of its own window.
   win32_state.window_created = false;
}

// Power and refresh rate.

bool win32_suppress_screensaver(bool enable)
{
   if (!enable)
      return false;
   unsigned version = frontend_driver_os_version();
   if (version < 410)
      return true;
   if (version <= 600)
   {
      // Without ES_CONTINUOUS this only restarts the idle timers once, so on these systems the
      // caller has to keep calling to hold the screensaver off.
      SetThreadExecutionState(ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
      return true;
   }
   typedef HANDLE(WINAPI * create_request_t)(REASON_CONTEXT *);
   typedef BOOL(WINAPI * set_request_t)(HANDLE, POWER_REQUEST_TYPE);
   HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
   // Looked up at run time, because linking to these directly would keep the program from starting
   // where kernel32 lacks them.
   auto create_request = (create_request_t)(void *)GetProcAddress(kernel, "PowerCreateRequest");
   auto set_request = (set_request_t)(void *)GetProcAddress(kernel, "PowerSetRequest");
   if (!create_request || !set_request)
      return false;
   // One request serves the whole run; asking again only sets it again.
   static HANDLE request = INVALID_HANDLE_VALUE;
   if (request == INVALID_HANDLE_VALUE)
   {
      REASON_CONTEXT reason = {};
      reason.Version = POWER_REQUEST_CONTEXT_VERSION;
      reason.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
      reason.Reason.SimpleReasonString = (LPWSTR)L"Vantoro running";
      // On failure PowerCreateRequest returns INVALID_HANDLE_VALUE, so the static keeps its
      // starting value and the next call tries again.
      request = create_request(&reason);
   }
   return request != INVALID_HANDLE_VALUE && set_request(request, PowerRequestDisplayRequired);
}

// Answers with the rate of the first active display path, as a fraction worked out: 59940 / 1000
// gives 59.94. A result of 0 means the rate could not be found.
float win32_get_refresh_rate(void *)
{
   if (frontend_driver_os_version() <= 600)
      return 0.0f;
   typedef LONG(WINAPI * sizes_t)(UINT32, UINT32 *, UINT32 *);
   typedef LONG(WINAPI * query_t)(UINT32, UINT32 *, DISPLAYCONFIG_PATH_INFO *, UINT32 *, DISPLAYCONFIG_MODE_INFO *,
                                  DISPLAYCONFIG_TOPOLOGY_ID *);
   HMODULE user32 = GetModuleHandleW(L"user32.dll");
   auto get_sizes = (sizes_t)(void *)GetProcAddress(user32, "GetDisplayConfigBufferSizes");
   auto query = (query_t)(void *)GetProcAddress(user32, "QueryDisplayConfig");
   if (!get_sizes || !query)
      return 0.0f;
   UINT32 paths = 0;
   UINT32 modes = 0;
   // Asks for the array sizes first; the query below takes them as capacities and overwrites them
   // with the counts it filled in, which is why paths is tested again afterwards.
   if (get_sizes(QDC_DATABASE_CURRENT, &paths, &modes) != ERROR_SUCCESS || paths == 0)
      return 0.0f;
   DISPLAYCONFIG_PATH_INFO *path_info = (DISPLAYCONFIG_PATH_INFO *)calloc(paths, sizeof(*path_info));
   // calloc of zero elements may return NULL, which the check below would take for a failed
   // allocation, so at least one is asked for.
   DISPLAYCONFIG_MODE_INFO *mode_info = (DISPLAYCONFIG_MODE_INFO *)calloc(modes ? modes : 1, sizeof(*mode_info));
   // The query demands a topology pointer with QDC_DATABASE_CURRENT, even though the value is not
   // used here.
   DISPLAYCONFIG_TOPOLOGY_ID topology = {};
   float rate = 0.0f;
   if (path_info && mode_info &&
       query(QDC_DATABASE_CURRENT, &paths, path_info, &modes, mode_info, &topology) == ERROR_SUCCESS && paths > 0)
   {
      const DISPLAYCONFIG_RATIONAL *r = &path_info[0].targetInfo.refreshRate;
      // A display that reports no denominator has no rate to give.
      if (r->Denominator)
         rate = (float)r->Numerator / (float)r->Denominator;
   }
   free(path_info);
   free(mode_info);
   return rate;
}

// Keyboard.

static uint16_t win32_keyboard_modifiers(void)
{
   uint16_t mod = 0;
   // GetKeyState reflects the keyboard as of the message being handled, so the modifiers match the
   // key they are delivered with. The 0x80 bit tests whether the key is held.
   if (GetKeyState(VK_SHIFT) & 0x80)
      mod |= INPUT_KEYBOARD_MOD_SHIFT;
   if (GetKeyState(VK_CONTROL) & 0x80)
      mod |= INPUT_KEYBOARD_MOD_CTRL;
   if (GetKeyState(VK_MENU) & 0x80)
      mod |= INPUT_KEYBOARD_MOD_ALT;
   if ((GetKeyState(VK_LWIN) | GetKeyState(VK_RWIN)) & 0x80)
      mod |= INPUT_KEYBOARD_MOD_META;
   // The lock keys also test bit 0, the toggle state, so the modifier stays reported after the key
   // is released while the lock is on.
   if (GetKeyState(VK_CAPITAL) & 0x81)
      mod |= INPUT_KEYBOARD_MOD_CAPSLOCK;
   if (GetKeyState(VK_SCROLL) & 0x81)
      mod |= INPUT_KEYBOARD_MOD_SCROLLOCK;
   return mod;
}

// Reverse search of the lookup table: the index is the key code, and the first match wins. A
// native code that is not in the table gives 0.
static unsigned win32_keyboard_code(unsigned native)
{
   for (unsigned i = 0; i < INPUT_KEYBOARD_KEYS; i++)
      if (input_keyboard_lookup[i] == native)
         return i;
   return 0;
}

// Returns true when the message is finished and *result holds the answer; false asks the caller to
// pass it to DefWindowProcW.
bool win32_keyboard_message(HWND, UINT message, WPARAM wparam, LPARAM lparam, LRESULT *result)
{
   uint16_t mod = win32_keyboard_modifiers();
   // Under the threaded wrapper this runs on the video thread: the key
   // reaches the core, the menu's line or the key binder on the main one.
   auto deliver = video_driver_is_threaded() ? input_keyboard_event_post : input_keyboard_event;
   if (message == WM_CHAR)
   {
      // Text and keys travel separately: a character goes out with key code 0, and a key message
      // below goes out with character 0.
      deliver(true, 0, (uint32_t)wparam, mod, INPUT_DEVICE_KEYBOARD);
      *result = 1;
      return true;
   }
   const struct settings *settings = config_get_ptr();
   bool raw = settings && str_equal(settings->arrays.input_driver, "raw");
   // The raw driver's table is matched by virtual key, the others' by scan code, which sits in
   // bits 16 to 23 of lparam: 0x001E0001 gives 0x1E. The mask leaves out the extended-key bit just
   // above.
   unsigned native = raw ? (unsigned)wparam : (unsigned)((lparam >> 16) & 0xFF);
   bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
   deliver(down, win32_keyboard_code(native), 0, mod, INPUT_DEVICE_KEYBOARD);
   *result = 0;
   // Other key messages end here. For WM_SYSKEYDOWN a false return still lets Windows act on the
   // key, so Alt+F4 closes the window even though the key has already been delivered.
   if (message != WM_SYSKEYDOWN)
      return true;
   // Alt, F10 and right Shift would open the window's own menu.
   return wparam == VK_MENU || wparam == VK_F10 || wparam == VK_RSHIFT;
}

// Window procedures.

bool wnd_proc_common_messages(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT *result)
{
   *result = 0;
   switch (message)
   {
      case WM_DESTROY:
      case WM_CLOSE:
      case WM_QUIT:
         // Returning true keeps DefWindowProcW from destroying the window on WM_CLOSE; the driver
         // sees the flag and tears down in its own order. WM_DESTROY sets the flag as well, so it
         // must be cleared before another window is made, or win32_set_video_mode returns false.
         win32_save_window_geometry();
         win32_state.quit_requested = true;
         return true;
      case WM_MOVE:
         win32_save_window_geometry();
         return false;
      case WM_SIZE:
         // Minimising would report a size of 0 x 0; ignoring it keeps the last real size for the
         // driver.
         if (wparam != SIZE_MINIMIZED && wparam != SIZE_MAXHIDE)
         {
            unsigned width = LOWORD(lparam);
            unsigned height = HIWORD(lparam);
            // WM_SIZE can repeat a known size, and only a real change should make the driver
            // resize its buffers.
            if (width != win32_state.client_width || height != win32_state.client_height)
            {
               win32_state.client_width = width;
               win32_state.client_height = height;
               win32_state.resized = true;
            }
         }
         return true;
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
         if (!win32_keyboard_message(hwnd, message, wparam, lparam, result))
            *result = DefWindowProcW(hwnd, message, wparam, lparam);
         return true;
      case WM_SYSCOMMAND:
         // Windows uses the low four bits of the command for itself, so they are masked off before
         // comparing. Answering the two commands below as handled keeps the screensaver and
         // monitor power-off from starting.
         switch (wparam & 0xFFF0)
         {
            case SC_SCREENSAVE:
            case SC_MONITORPOWER:
               return true;
            default:
               return false;
         }
      case WM_COMMAND:
      {
         const struct settings *settings = config_get_ptr();
         if (settings && settings->bools.ui_menubar_enable && win32_handlers && win32_handlers->menu_command)
            win32_handlers->menu_command(hwnd, LOWORD(wparam));
         return false;
      }
      case WM_DROPFILES:
      {
         // Only the first file of a drop is taken. The path is freed as soon as the handler
         // returns, so a handler that needs it longer must copy it. DragFinish runs on each way
         // through, as it releases the memory of the drop.
         HDROP drop = (HDROP)wparam;
         wchar_t wide[MAX_PATH * 4] = {};
         if (DragQueryFileW(drop, 0, wide, sizeof(wide) / sizeof(wide[0])))
         {
            char *path = wide_to_utf8_alloc(wide);
            if (path && win32_handlers && win32_handlers->file_dropped)
               win32_handlers->file_dropped(hwnd, path);
            free(path);
         }
         DragFinish(drop);
         return true;
      }
      default:
         return false;
   }
}

// Runs inside CreateWindowExW, before main_window has been assigned, which is why the handle is
// passed in rather than read from the record.
static void win32_window_created(HWND hwnd)
{
   win32_state.window_created = true;
   const struct ui_window_driver *window = ui_companion_driver_get_window_ptr();
   if (window && window->set_droppable)
      window->set_droppable(hwnd, true);
}

static LRESULT win32_default_messages(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
   // The number is 0 until win32_set_video_mode registers the message; without the first test, a
   // message numbered 0 would count as the taskbar being ready.
   if (win32_state.taskbar_message && message == win32_state.taskbar_message)
      win32_state.taskbar_ready = true;
   return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK wnd_proc_common(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
   if (message == WM_CREATE)
   {
      win32_window_created(hwnd);
      return 0;
   }
   LRESULT result = 0;
   if (wnd_proc_common_messages(hwnd, message, wparam, lparam, &result))
      return result;
   return win32_default_messages(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK wnd_proc_gdi(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
   switch (message)
   {
      case WM_CREATE:
      {
         // The context can be kept for the window's whole life because the class is registered
         // with CS_OWNDC; the pixel format set below stays with it.
         win32_state.window_dc = GetDC(hwnd);
         PIXELFORMATDESCRIPTOR pfd = {};
         pfd.nSize = sizeof(pfd);
         pfd.nVersion = 1;
         pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
         pfd.iPixelType = PFD_TYPE_RGBA;
         pfd.cColorBits = 32;
         pfd.iLayerType = PFD_MAIN_PLANE;
         int format = ChoosePixelFormat(win32_state.window_dc, &pfd);
         if (format)
            SetPixelFormat(win32_state.window_dc, format, &pfd);
         win32_window_created(hwnd);
         return 0;
      }
      case WM_PAINT:
         if (win32_paint.memory_dc && win32_paint.bitmap)
         {
            // The bitmap is in the memory context only for the blit. Putting the previous object
            // back matters because a bitmap can be selected into one context at a time and cannot
            // be deleted while selected.
            HGDIOBJ previous = SelectObject(win32_paint.memory_dc, win32_paint.bitmap);
            StretchBlt(win32_state.window_dc, 0, 0, (int)win32_paint.screen_width, (int)win32_paint.screen_height,
                       win32_paint.memory_dc, 0, 0, (int)win32_paint.bitmap_width, (int)win32_paint.bitmap_height,
                       SRCCOPY);
            SelectObject(win32_paint.memory_dc, previous);
         }
         // Goes on to DefWindowProcW, which marks the window as painted; otherwise Windows would
         // keep sending WM_PAINT.
         break;
      default:
      {
         LRESULT result = 0;
         if (wnd_proc_common_messages(hwnd, message, wparam, lparam, &result))
            return result;
         break;
      }
   }
   return win32_default_messages(hwnd, message, wparam, lparam);
}

// Window creation.

static const GUID win32_hid_class = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

static int win32_nearest(float v)
{
   return (int)roundf(v);
}

// Works out style, position and outer size for one of three modes (exclusive fullscreen,
// borderless or windowed), creates the window, then applies decorations, opacity and the menu bar.
// The class must already be registered. Returns false when creation fails or a quit has been
// requested.
bool win32_set_video_mode(void *, unsigned width, unsigned height, bool fullscreen)
{
   struct settings *settings = config_get_ptr();
   MONITORINFOEXW monitor = {};
   HMONITOR handle = NULL;
   win32_monitor_get_info(&monitor, &handle, NULL);

   DWORD style = 0;
   DWORD ex_style = 0;
   int x = win32_state.window_x;
   int y = win32_state.window_y;
   int outer_w = (int)width;
   int outer_h = (int)height;
   RECT adjusted = {0, 0, (LONG)width, (LONG)height};
   bool windowed_fullscreen = fullscreen && settings->bools.video_windowed_fullscreen;

   if (fullscreen)
   {
      // Rounded because the display mode takes whole hertz: 59.94 with black frame insertion and a
      // swap interval of 1 is 119.88, so 120 is asked for.
      unsigned refresh = (unsigned)win32_nearest(settings->floats.video_refresh_rate *
                                                 (settings->bools.video_black_frame_insertion ? 2.0f : 1.0f) *
                                                 (float)settings->uints.video_swap_interval);
      if (windowed_fullscreen)
      {
         // Borderless: a topmost popup over the whole monitor.
         style = WS_POPUP;
         ex_style = WS_EX_TOPMOST;
      }
      else
      {
         style = WS_POPUP | WS_VISIBLE;
         // The device name has 32 UTF-16 units, 64 bytes, so this buffer has 128. UTF-8 needs at
         // most 3 bytes a unit, 96 in all, so the name always fits.
         char device[sizeof(monitor.szDevice) * 2] = "";
         WideCharToMultiByte(CP_UTF8, 0, monitor.szDevice, -1, device, sizeof(device), NULL, NULL);
         log_info("Setting fullscreen to %ux%u @ %uHz on device %s.\n", width, height, refresh, device);
         DEVMODEW mode = {};
         mode.dmSize = sizeof(mode);
         mode.dmPelsWidth = width;
         mode.dmPelsHeight = height;
         mode.dmDisplayFrequency = refresh;
         mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
         // A refused mode is not fatal: the window is still made on the desktop's present mode.
         // The flag is set only on success, so teardown restores only what was changed.
         if (ChangeDisplaySettingsExW(monitor.szDevice, &mode, NULL, CDS_FULLSCREEN, NULL) == DISP_CHANGE_SUCCESSFUL)
            win32_state.display_mode_changed = true;
         // Read again because the mode change may have altered the monitor's rectangle, which the
         // position and size below come from.
         win32_monitor_get_info(&monitor, &handle, NULL);
      }
      x = monitor.rcMonitor.left;
      y = monitor.rcMonitor.top;
      outer_w = monitor.rcMonitor.right - monitor.rcMonitor.left;
      outer_h = monitor.rcMonitor.bottom - monitor.rcMonitor.top;
      // Borderless always covers the monitor; an exclusive mode keeps the size asked for, with 0
      // in either dimension meaning the monitor's.
      if (!windowed_fullscreen && width && height)
      {
         outer_w = (int)width;
         outer_h = (int)height;
      }
      win32_state.client_width = (unsigned)outer_w;
      win32_state.client_height = (unsigned)outer_h;
   }
   else
   {
      style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
      // Grows the client rectangle to the outer one, leaving adjusted.top negative by the height
      // of the top border. The menu is left out here and allowed for after creation.
      AdjustWindowRect(&adjusted, style, FALSE);
      outer_w = adjusted.right - adjusted.left;
      outer_h = adjusted.bottom - adjusted.top;
      if (settings->bools.video_window_save_positions)
      {
         int frame = GetSystemMetrics(SM_CXSIZEFRAME);
         int saved_w = (int)settings->uints.video_windowed_position_width + 2 * frame;
         int saved_h = (int)settings->uints.video_windowed_position_height + 2 * frame + GetSystemMetrics(SM_CYCAPTION);
         // Both saved dimensions must be set, or the whole saved geometry, position included, is
         // passed over.
         if (settings->uints.video_windowed_position_width && settings->uints.video_windowed_position_height)
         {
            x = (int)settings->uints.video_windowed_position_x;
            y = (int)settings->uints.video_windowed_position_y;
            outer_w = saved_w;
            outer_h = saved_h;
         }
      }
      // This is the outer size for now; a WM_SIZE carrying the true client size differs from it
      // and is therefore recorded as a resize.
      win32_state.client_width = (unsigned)outer_w;
      win32_state.client_height = (unsigned)outer_h;
   }

   win32_state.main_window = CreateWindowExW(ex_style, L"Vantoro", L"Vantoro", style, x, y, outer_w, outer_h, NULL,
                                             NULL, GetModuleHandleW(NULL), NULL);
   if (!win32_state.main_window)
      return false;

   win32_state.taskbar_message = RegisterWindowMessageW(L"TaskbarButtonCreated");
   DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
   filter.dbcc_size = sizeof(filter);
   filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
   filter.dbcc_classguid = win32_hid_class;
   win32_state.device_notification =
      RegisterDeviceNotificationW(win32_state.main_window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
   // The window works without device notifications, so this is only logged; win32_destroy_window
   // checks the handle before unregistering it.
   if (!win32_state.device_notification)
      log_error("Error registering for notifications\n");

   video_driver_display_set(VIDEO_DISPLAY_TYPE_WIN32, win32_state.main_window);

   if (!settings->bools.video_window_show_decorations)
      SetWindowLongPtrW(win32_state.main_window, GWL_STYLE, WS_POPUP);
   if (settings->uints.video_window_opacity < 100)
   {
      // The layered style has to be on before the opacity can be set. The percentage is scaled to
      // a byte in whole numbers: 50 gives 127.
      SetWindowLongPtrW(win32_state.main_window, GWL_EXSTYLE,
                        GetWindowLongPtrW(win32_state.main_window, GWL_EXSTYLE) | WS_EX_LAYERED);
      SetLayeredWindowAttributes(win32_state.main_window, 0, (BYTE)(settings->uints.video_window_opacity * 255 / 100),
                                 LWA_ALPHA);
   }

   // An exclusive fullscreen window was created with WS_VISIBLE, so it skips this block.
   if (!fullscreen || windowed_fullscreen)
   {
      if (!fullscreen && settings->bools.ui_menubar_enable && !video_driver_is_threaded())
      {
         SetMenu(win32_state.main_window, LoadMenuW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDR_MENU)));
         // The menu bar takes its height from the window: ask the frame
         // code where the client area now starts and grow by the menu.
         RECT probe = {0, 0, (LONG)outer_h, 0x7FFF};
         SendMessageW(win32_state.main_window, WM_NCCALCSIZE, FALSE, (LPARAM)&probe);
         // The sum is the menu's height, as adjusted.top is negative: with a client area starting
         // at 31 without the menu and 51 with it, 51 - 31 adds 20.
         outer_h += probe.top + adjusted.top;
         win32_state.client_height = (unsigned)outer_h;
         SetWindowPos(win32_state.main_window, NULL, 0, 0, outer_w, outer_h, SWP_NOMOVE | SWP_NOZORDER);
      }
      ShowWindow(win32_state.main_window, SW_RESTORE);
      UpdateWindow(win32_state.main_window);
      SetForegroundWindow(win32_state.main_window);
      const struct ui_window_driver *window = ui_companion_driver_get_window_ptr();
      if (window && window->set_focused)
         window->set_focused(win32_state.main_window);
   }
   win32_show_cursor(!fullscreen);

   MSG msg;
   // CreateWindowExW normally delivers WM_CREATE before it returns, so the loop ends at once;
   // otherwise it pumps this window's messages until creation or a quit is seen.
   while (!win32_state.window_created)
   {
      if (win32_state.quit_requested)
         return false;
      BOOL got = GetMessageW(&msg, win32_state.main_window, 0, 0);
      if (got == -1)
      {
         log_error("GetMessage error code %d\n", (int)GetLastError());
         break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
   }
   return !win32_state.quit_requested;
}

// Fills in the fields the drivers share; the caller must have set the window procedure and given
// the remaining fields values. The class name has to match the one used to create the window and
// to unregister the class.
bool frontend_win32_register_window_class(void *window_class)
{
   WNDCLASSEXW *wc = (WNDCLASSEXW *)window_class;
   HINSTANCE instance = GetModuleHandleW(NULL);
   wc->cbSize = sizeof(*wc);
   wc->style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
   wc->hInstance = instance;
   wc->hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
   wc->hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_ICON));
   wc->hIconSm = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(IDI_ICON), IMAGE_ICON, 16, 16, 0);
   wc->lpszClassName = L"Vantoro";
   return RegisterClassExW(wc) != 0;
}
