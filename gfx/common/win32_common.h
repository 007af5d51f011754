#ifndef GFX_COMMON_WIN32_COMMON_H
#define GFX_COMMON_WIN32_COMMON_H

#include <stdbool.h>

#include <windows.h>

// The Win32 side shared by every video driver: monitors, window styles
// for windowed, borderless and exclusive fullscreen, the one main window
// (class and title "Vantoro"), its procedures, keyboard events for the
// input front, closing, moving, resizing, dropped files with the "Pick
// Core" dialog, the window menu, the screensaver and the display's
// refresh rate. Runs on the thread that created the window.

enum
{
   WIN32_MAX_MONITORS = 9
};

// The window layer's record; the graphics contexts read and clear some
// of its fields (window_created, display_mode_changed, taskbar_ready).
struct win32_window_state
{
   HWND main_window;
   HDC window_dc;
   bool window_created;
   bool quit_requested;
   bool resized;
   unsigned client_width;
   unsigned client_height;
   int window_x;
   int window_y;
   unsigned window_width;
   unsigned window_height;
   HMONITOR monitors[WIN32_MAX_MONITORS];
   unsigned monitor_count;
   HMONITOR current_monitor;
   bool display_mode_changed;
   UINT taskbar_message;
   bool taskbar_ready;
   HDEVNOTIFY device_notification;
};

struct win32_window_state *win32_window_state_ptr(void);

// Fills the main window class ("Vantoro", style 35, arrow cursor, icon 1
// large and small) around the caller's window procedure and registers it.
bool frontend_win32_register_window_class(void *window_class);

// Creates (or re-creates) the window for a mode; the first argument is
// ignored. False when creation fails or the window was closed meanwhile.
bool win32_set_video_mode(void *data, unsigned width, unsigned height, bool fullscreen);

void win32_monitor_init(void);
// The monitor chosen by "video_monitor_index", else the current one.
void win32_monitor_get_info(MONITORINFOEXW *info, HMONITOR *monitor, unsigned *index);
// Picks from the enumerated monitors (exposed for tests of the choice).
unsigned win32_monitor_choose(unsigned monitor_index, HMONITOR *chosen);
void win32_monitor_from_window(void);

// The window's menu commands (with "ui_menubar_enable") and the files
// dropped on it go to the program's handlers, which start-up installs;
// without them they are ignored.
struct win32_window_handlers
{
   int (*menu_command)(void *window, unsigned command);
   bool (*file_dropped)(void *window, const char *path);
};
void win32_set_window_handlers(const struct win32_window_handlers *handlers);

void win32_check_window(bool *quit, bool *resize, unsigned *width, unsigned *height);
bool win32_suppress_screensaver(bool enable);
void win32_save_window_geometry(void);
void win32_destroy_window(void);
// The end of every driver's window: destroys the main window when one
// exists (remembering its monitor), undoes an exclusive-fullscreen mode
// change and clears the created flag.
void win32_main_window_teardown(void);
float win32_get_refresh_rate(void *data);
void win32_show_cursor(bool show);

LRESULT CALLBACK wnd_proc_common(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK wnd_proc_gdi(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Answers whether message was consumed; *result is then the procedure's answer.
bool wnd_proc_common_messages(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT *result);
// The keyboard messages; false lets DefWindowProc see the message.
bool win32_keyboard_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT *result);

// The GDI driver's memory picture, copied to the window on WM_PAINT.
struct win32_gdi_paint
{
   HDC memory_dc;
   HBITMAP bitmap;
   unsigned bitmap_width;
   unsigned bitmap_height;
   unsigned screen_width;
   unsigned screen_height;
};
void win32_set_gdi_paint(const struct win32_gdi_paint *paint);

#endif
