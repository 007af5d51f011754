#include "frontend/ui_companion_driver.h"

#include <windows.h>

#include <commdlg.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <vector>

#include "frontend/frontend_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/time/perf_counter.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

enum
{
   BROWSER_PATH_MAX = 4096
};

// Native window.

static void *ui_window_win32_init(void)
{
   return NULL;
}

static void ui_window_win32_destroy(void *window)
{
   DestroyWindow((HWND)window);
}

static void ui_window_win32_set_focused(void *window)
{
   SetFocus((HWND)window);
}

static void ui_window_win32_set_visible(void *window, bool visible)
{
   ShowWindow((HWND)window, visible ? SW_SHOW : SW_HIDE);
}

static void ui_window_win32_set_title(void *window, const char *title)
{
   wchar_t *wide = utf8_to_wide_alloc(title ? title : "");
   if (wide)
      SetWindowTextW((HWND)window, wide);
   free(wide);
}

static void ui_window_win32_set_droppable(void *window, bool droppable)
{
   frontend_win32_drag_accept_files(window, droppable);
}

static bool ui_window_win32_focused(void *window)
{
   return GetForegroundWindow() == (HWND)window;
}

static const struct ui_window_driver ui_window_win32 = {
   .init = ui_window_win32_init,
   .destroy = ui_window_win32_destroy,
   .set_focused = ui_window_win32_set_focused,
   .set_visible = ui_window_win32_set_visible,
   .set_title = ui_window_win32_set_title,
   .set_droppable = ui_window_win32_set_droppable,
   .focused = ui_window_win32_focused,
   .ident = "win32",
};

// Message boxes.

static enum ui_msg_window_response ui_msg_window_win32_show(const struct ui_msg_window_state *state, UINT icon)
{
   static const UINT buttons[] = {MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL};
   UINT style = icon | ((unsigned)state->buttons < 4 ? buttons[state->buttons] : MB_OK);
   wchar_t *text = utf8_to_wide_alloc(state->text ? state->text : "");
   wchar_t *title = utf8_to_wide_alloc(state->title ? state->title : "");
   int answer = MessageBoxW(NULL, text ? text : L"", title ? title : L"", style);
   free(text);
   free(title);
   switch (answer)
   {
      case IDOK:
         return UI_MSG_RESPONSE_OK;
      case IDCANCEL:
         return UI_MSG_RESPONSE_CANCEL;
      case IDYES:
         return UI_MSG_RESPONSE_YES;
      case IDNO:
         return UI_MSG_RESPONSE_NO;
      default:
         break;
   }
   // No box could be shown: answer what its buttons would mean by default.
   switch (state->buttons)
   {
      case UI_MSG_WINDOW_OK:
         return UI_MSG_RESPONSE_OK;
      case UI_MSG_WINDOW_OKCANCEL:
      case UI_MSG_WINDOW_YESNOCANCEL:
         return UI_MSG_RESPONSE_CANCEL;
      case UI_MSG_WINDOW_YESNO:
         return UI_MSG_RESPONSE_NO;
   }
   return UI_MSG_RESPONSE_NA;
}

static enum ui_msg_window_response ui_msg_window_win32_error(struct ui_msg_window_state *state)
{
   return ui_msg_window_win32_show(state, MB_ICONERROR);
}

static enum ui_msg_window_response ui_msg_window_win32_information(struct ui_msg_window_state *state)
{
   return ui_msg_window_win32_show(state, MB_ICONINFORMATION);
}

static enum ui_msg_window_response ui_msg_window_win32_question(struct ui_msg_window_state *state)
{
   return ui_msg_window_win32_show(state, MB_ICONQUESTION);
}

static enum ui_msg_window_response ui_msg_window_win32_warning(struct ui_msg_window_state *state)
{
   return ui_msg_window_win32_show(state, MB_ICONWARNING);
}

static const struct ui_msg_window_driver ui_msg_window_win32 = {
   .error = ui_msg_window_win32_error,
   .information = ui_msg_window_win32_information,
   .question = ui_msg_window_win32_question,
   .warning = ui_msg_window_win32_warning,
   .ident = "win32",
};

// File dialogs, through the wide API: the chosen path comes back as UTF-8
// whatever the system's narrow code page is.

// Pairs of NUL-ended texts closed by an empty one, as the dialog wants them.
static wchar_t *ui_browser_filters_to_wide(const char *filters)
{
   size_t length = 0;
   if (filters)
      while (filters[length] || filters[length + 1])
         length++;
   length += 2;
   int count = MultiByteToWideChar(CP_UTF8, 0, filters ? filters : "\0", (int)length, NULL, 0);
   wchar_t *wide = (wchar_t *)calloc((size_t)count + 2, sizeof(wchar_t));
   if (wide)
      MultiByteToWideChar(CP_UTF8, 0, filters ? filters : "\0", (int)length, wide, count);
   return wide;
}

static bool ui_browser_window_win32_run(struct ui_browser_window_state *state, bool save)
{
   wchar_t *filters = ui_browser_filters_to_wide(state->filters);
   wchar_t *title = utf8_to_wide_alloc(state->title ? state->title : "");
   wchar_t *startdir = utf8_to_wide_alloc(state->startdir ? state->startdir : "");
   wchar_t path[BROWSER_PATH_MAX] = {};
   if (state->path)
      MultiByteToWideChar(CP_UTF8, 0, state->path, -1, path, BROWSER_PATH_MAX - 1);

   OPENFILENAMEW ofn = {};
   ofn.lStructSize = sizeof(ofn);
   ofn.hwndOwner = (HWND)state->window;
   ofn.lpstrFilter = filters;
   ofn.lpstrFile = path;
   ofn.nMaxFile = BROWSER_PATH_MAX;
   ofn.lpstrInitialDir = startdir;
   ofn.lpstrTitle = title;
   ofn.lpstrDefExt = L"";
   ofn.Flags = OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;

   bool confirmed = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);

   if (confirmed && state->path)
      confirmed = WideCharToMultiByte(CP_UTF8, 0, path, -1, state->path, BROWSER_PATH_MAX, NULL, NULL) > 0;
   free(filters);
   free(title);
   free(startdir);
   return confirmed;
}

static bool ui_browser_window_win32_open(struct ui_browser_window_state *state)
{
   return ui_browser_window_win32_run(state, false);
}

static bool ui_browser_window_win32_save(struct ui_browser_window_state *state)
{
   return ui_browser_window_win32_run(state, true);
}

static const struct ui_browser_window_driver ui_browser_window_win32 = {
   .open = ui_browser_window_win32_open,
   .save = ui_browser_window_win32_save,
   .ident = "win32",
};

// The application's message pump.
//
// Under Wine every look at the queue is a round trip to the Wine server,
// about 20 us on a loaded machine: a fifth of a small core's frame. So the
// queue is looked at on every pass only while the pumping thread has a
// window that input, the window system or another thread can reach. The
// thread's windows are watched from the pump's first pass on: those there
// then, and every later one through a creation hook. Without such a window
// only a posted thread message or a call into this thread's COM apartment
// can arrive (nothing here posts the one or hands out objects of the
// other); the queue is still emptied every ten milliseconds, so at 60 or
// 100 passes a second every pass still pumps.

enum
{
   UI_WIN32_PUMP_IDLE_USEC = 10000
};

static struct
{
   // The thread watched; any other thread pumps on every pass.
   DWORD thread;
   bool watched;
   // The watch could not start: every pass pumps.
   bool unwatched;
   std::vector<HWND> windows;
   uint64_t last_idle_pump_usec;
} ui_win32_pump;

static LRESULT CALLBACK ui_win32_pump_creation_hook(int code, WPARAM wparam, LPARAM lparam)
{
   if (code == HCBT_CREATEWND)
      ui_win32_pump.windows.push_back((HWND)wparam);
   return CallNextHookEx(NULL, code, wparam, lparam);
}

// COM's apartment window comes with the apartment and carries only calls
// from other apartments into objects of this one.
static bool ui_win32_pump_is_apartment_window(HWND window)
{
   wchar_t name[32];
   return GetClassNameW(window, name, 32) && !wcscmp(name, L"OleMainThreadWndClass");
}

static BOOL CALLBACK ui_win32_pump_add_window(HWND window, LPARAM)
{
   if (!ui_win32_pump_is_apartment_window(window))
      ui_win32_pump.windows.push_back(window);
   return TRUE;
}

// The thread's windows as they are now, then every one made later. Message
// windows (raw input's) are not among the thread's top-level windows.
static void ui_win32_pump_watch(void)
{
   ui_win32_pump.watched = true;
   ui_win32_pump.thread = GetCurrentThreadId();
   if (!SetWindowsHookExW(WH_CBT, ui_win32_pump_creation_hook, NULL, ui_win32_pump.thread))
   {
      ui_win32_pump.unwatched = true;
      return;
   }
   EnumThreadWindows(ui_win32_pump.thread, ui_win32_pump_add_window, 0);
   for (HWND window = NULL; (window = FindWindowExW(HWND_MESSAGE, window, NULL, NULL));)
      if (GetWindowThreadProcessId(window, NULL) == ui_win32_pump.thread)
         ui_win32_pump_add_window(window, 0);
}

// Whether the thread still has a window that takes messages; the destroyed
// ones are dropped (a child goes with its parent, unannounced).
static bool ui_win32_pump_has_window(void)
{
   std::erase_if(ui_win32_pump.windows, [](HWND window) { return !IsWindow(window); });
   return !ui_win32_pump.windows.empty();
}

static void *ui_application_win32_initialize(void)
{
   return NULL;
}

static bool ui_application_win32_pending_events(void)
{
   MSG msg;
   return PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE) != 0;
}

static void ui_application_win32_process_events(void)
{
   if (!ui_win32_pump.watched)
      ui_win32_pump_watch();
   bool every_pass =
      ui_win32_pump.unwatched || GetCurrentThreadId() != ui_win32_pump.thread || ui_win32_pump_has_window();
   if (!every_pass)
   {
      // A clock that cannot be read leaves the pump on every pass.
      uint64_t now = perf_monotonic_usec();
      if (now && now - ui_win32_pump.last_idle_pump_usec < UI_WIN32_PUMP_IDLE_USEC)
         return;
      ui_win32_pump.last_idle_pump_usec = now;
   }
   // Asked first, since most passes find the queue empty: under Wine an
   // empty PeekMessageW also yields the processor, whatever its flags.
   if (!HIWORD(GetQueueStatus(QS_ALLINPUT)))
      return;
   MSG msg;
   while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE | PM_NOYIELD))
   {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
   }
}

static void ui_application_win32_run(void *)
{
}

static const struct ui_application_driver ui_application_win32 = {
   .initialize = ui_application_win32_initialize,
   .pending_events = ui_application_win32_pending_events,
   .process_events = ui_application_win32_process_events,
   .run = ui_application_win32_run,
   .ident = "win32",
};

const struct ui_companion_driver ui_companion_win32 = {
   .init = ui_companion_plain_init,
   .deinit = ui_companion_plain_deinit,
   .iterate = ui_companion_plain_iterate,
   .toggle = ui_companion_plain_toggle,
   .event_command = ui_companion_plain_event_command,
   .notify_content_loaded = ui_companion_plain_notify_content_loaded,
   .notify_list_loaded = ui_companion_plain_notify_list_loaded,
   .browser_window = &ui_browser_window_win32,
   .msg_window = &ui_msg_window_win32,
   .window = &ui_window_win32,
   .application = &ui_application_win32,
   .ident = "win32",
};
