/*
 * Turns the main window's menu choices and dropped files into frontend paths, settings and program
 * commands. Both ways of opening content meet in win32_load_content_with_core_pick, which narrows
 * the known cores to those that support the file, settles on one and loads. The chosen files
 * travel through the frontend path store, not through arguments, so a path must be set before the
 * load or command that depends on it. None of the handlers is reached from the window procedure
 * until window_menu_install has registered them.
 */
#include "window_menu.h"

#include <windows.h>

#include "command.h"
#include "config/configuration.h"
#include "content_load.h"
#include "core/core.h"
#include "core/core_info.h"
#include "frontend/ui_companion_driver.h"
#include "gfx/common/win32_common.h"
#include "gfx/common/win32_resource_ids.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "run/run_state.h"

enum
{
   // win32_browser copies this many bytes at most into its caller's buffer without knowing the
   // real size, so every buffer passed to it must be at least this large.
   WINDOW_MENU_PATH_MAX = 4096
};

// Borrowed view of the supported cores, handed to the dialog as its creation parameter. It lives
// on the caller's stack, which works because the dialog is modal.
struct win32_pick_core
{
   const struct core_info *cores;
   size_t count;
};

// The selected row's core becomes the core path.
static void win32_pick_core_selected(HWND dialog, HWND list)
{
   // The pointer is null until WM_INITDIALOG has stored it. LB_GETCURSEL gives LB_ERR (-1) when no
   // row is selected, which the signed test rejects before the cast.
   const struct win32_pick_core *pick = (const struct win32_pick_core *)GetWindowLongPtrW(dialog, DWLP_USER);
   LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
   if (pick && index >= 0 && (size_t)index < pick->count)
      frontend_path_set(FRONTEND_PATH_CORE, pick->cores[index].path);
}

static INT_PTR CALLBACK win32_pick_core_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
   switch (message)
   {
      case WM_INITDIALOG:
      {
         SetWindowLongPtrW(dialog, DWLP_USER, lparam);
         const struct win32_pick_core *pick = (const struct win32_pick_core *)lparam;
         HWND list = GetDlgItem(dialog, ID_CORELISTBOX);
         for (size_t i = 0; i < pick->count; i++)
         {
            // A name that is missing or fails to convert still adds an empty row. Row numbers
            // double as indexes into cores, so a skipped or sorted row would pair a name with
            // another core's path.
            wchar_t *name = utf8_to_wide_alloc(pick->cores[i].display_name ? pick->cores[i].display_name : "");
            SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)(name ? name : L""));
            free(name);
         }
         // OK before any move takes the row the user sees selected.
         SendMessageW(list, LB_SETCURSEL, 0, 0);
         // Returning FALSE after setting the focus here stops the dialog manager from moving it to
         // its default control.
         SetFocus(list);
         return FALSE;
      }
      case WM_COMMAND:
         switch (LOWORD(wparam))
         {
            case IDOK:
               // LB_SETCURSEL sends no LBN_SELCHANGE, so if the user accepts the first row
               // untouched, this is the only place its path is stored.
               win32_pick_core_selected(dialog, GetDlgItem(dialog, ID_CORELISTBOX));
               EndDialog(dialog, IDOK);
               return TRUE;
            case IDCANCEL:
               EndDialog(dialog, IDCANCEL);
               return TRUE;
            case ID_CORELISTBOX:
               if (HIWORD(wparam) == LBN_SELCHANGE)
                  win32_pick_core_selected(dialog, (HWND)lparam);
               return TRUE;
            default:
               break;
         }
         break;
      default:
         break;
   }
   return FALSE;
}

// The content path and the core path are set: the request carries nothing more.
static bool win32_load_content(void)
{
   struct content_load_request request = {};
   return content_load_from_request(&request, NULL, false);
}

bool win32_load_content_with_core_pick(void *window, const char *path)
{
   struct core_info_list *list = NULL;
   core_info_get_list(&list);
   const struct core_info *cores = NULL;
   size_t count = 0;
   if (list)
      core_info_list_get_supported_cores(list, path, &cores, &count);
   // Leaves before either path is touched, so an unsupported file does not disturb the current
   // selection.
   if (count == 0)
      return false;

   frontend_path_set(FRONTEND_PATH_CONTENT, path);

   const char *current = frontend_path_get(FRONTEND_PATH_CORE);
   // A started core that supports the file is kept without asking. With three candidates and the
   // running core's path equal to cores[1].path, the load begins here and no dialog appears.
   if (core_api_table_ptr()->core_started && current && *current)
      for (size_t i = 0; i < count; i++)
         if (cores[i].path && str_equal(cores[i].path, current))
            return win32_load_content();

   if (count > 1)
   {
      // Read once, so that showing and hiding the mouse stay paired even if the load changes the
      // video state.
      bool fullscreen = video_driver_fullscreen_requested(config_get_ptr());
      if (fullscreen)
         video_driver_show_mouse();
      struct win32_pick_core pick = {cores, count};
      INT_PTR answer = DialogBoxParamW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDD_PICKCORE), (HWND)window,
                                       win32_pick_core_proc, (LPARAM)&pick);
      // Cancel, or a dialog that could not be created, gives something other than IDOK, and the
      // load is skipped.
      bool loaded = answer == IDOK && win32_load_content();
      if (fullscreen)
         video_driver_hide_mouse();
      return loaded;
   }
   // Exactly one candidate remains here. The command carries no data, so the core path has to be
   // in place first.
   frontend_path_set(FRONTEND_PATH_CORE, cores[0].path);
   command_event(EVENT_CMD_LOAD_CORE, NULL);
   return win32_load_content();
}

bool win32_browser(void *window, char *filename, const char *filter, const char *title)
{
   const struct ui_browser_window_driver *browser = ui_companion_driver_get_browser_window_ptr();
   if (!browser || !browser->open)
      return false;
   // The dialog edits this copy, so the caller's filename changes only on confirmation. A null
   // filename still yields the answer.
   char path[WINDOW_MENU_PATH_MAX] = "";
   if (filename)
      strlcpy(path, filename, sizeof(path));
   struct ui_browser_window_state state = {window, filter, "", path, title};
   // The dialog needs the mouse that fullscreen hides.
   const struct settings *settings = config_get_ptr();
   bool fullscreen = settings && settings->bools.video_fullscreen;
   if (fullscreen)
      video_driver_show_mouse();
   bool confirmed = browser->open(&state);
   if (fullscreen)
      video_driver_hide_mouse();
   if (filename && confirmed)
      strlcpy(filename, path, WINDOW_MENU_PATH_MAX);
   return confirmed;
}

// The written NUL after the pattern plus the literal's own terminator form the double NUL that
// ends the list. String functions that stop at the first NUL would lose the pattern.
static const char ui_filter_all_files[] = "All Files (*.*)\0*.*\0";
static const char ui_filter_cores[] = "Kelora core (.dll)\0*.dll\0";

int win32_menu_command(void *window, unsigned command)
{
   struct settings *settings = config_get_ptr();
   switch (command)
   {
      case ID_M_LOAD_CONTENT:
      {
         char path[WINDOW_MENU_PATH_MAX] = "";
         if (win32_browser(window, path, ui_filter_all_files, msg_text_get(MSG_LOAD_CONTENT)))
            win32_load_content_with_core_pick(window, path);
         break;
      }
      case ID_M_LOAD_CORE:
      {
         char path[WINDOW_MENU_PATH_MAX] = "";
         if (win32_browser(window, path, ui_filter_cores, msg_text_get(MSG_LOAD_CORE)))
         {
            frontend_path_set(FRONTEND_PATH_CORE, path);
            command_event(EVENT_CMD_LOAD_CORE, NULL);
         }
         break;
      }
      case ID_M_RESET:
         command_event(EVENT_CMD_RESET, NULL);
         break;
      case ID_M_QUIT:
         // Posted, not sent, so this handler returns before the window processes the close.
         PostMessageW((HWND)window, WM_CLOSE, 0, 0);
         break;
      case ID_M_MENU_TOGGLE:
         command_event(EVENT_CMD_MENU_TOGGLE, NULL);
         break;
      case ID_M_PAUSE_TOGGLE:
         command_event(EVENT_CMD_PAUSE_TOGGLE, NULL);
         break;
      case ID_M_LOAD_STATE:
         command_event(EVENT_CMD_LOAD_STATE, NULL);
         break;
      case ID_M_SAVE_STATE:
         command_event(EVENT_CMD_SAVE_STATE, NULL);
         break;
      case ID_M_DISK_CYCLE:
         command_event(EVENT_CMD_DISK_EJECT_TOGGLE, NULL);
         break;
      case ID_M_DISK_NEXT:
         command_event(EVENT_CMD_DISK_NEXT, NULL);
         break;
      case ID_M_DISK_PREV:
         command_event(EVENT_CMD_DISK_PREV, NULL);
         break;
      case ID_M_FULL_SCREEN:
         command_event(EVENT_CMD_FULLSCREEN_TOGGLE, NULL);
         break;
      case ID_M_MOUSE_GRAB:
         command_event(EVENT_CMD_GRAB_MOUSE_TOGGLE, NULL);
         break;
      case ID_M_TAKE_SCREENSHOT:
         command_event(EVENT_CMD_SCREENSHOT, NULL);
         break;
      case ID_M_MUTE_TOGGLE:
         command_event(EVENT_CMD_AUDIO_MUTE_TOGGLE, NULL);
         break;
      case ID_M_STATE_INDEX_AUTO:
         if (settings)
         {
            settings->modified = true;
            // The automatic slot is -1, just below the numbered slots 0 to 9.
            settings->ints.state_slot = -1;
         }
         break;
      default:
         if (command >= ID_M_WINDOW_SCALE_1X && command <= ID_M_WINDOW_SCALE_10X)
         {
            // Relies on consecutive command ids: 1X gives 1 and 3X gives 3. The scale is stored
            // before the resize command, which receives no argument.
            unsigned scale = command - (ID_M_WINDOW_SCALE_1X - 1);
            *runloop_window_scale_ptr() = scale;
            command_event(EVENT_CMD_RESIZE_WINDOWED_SCALE, NULL);
         }
         else if (command >= ID_M_STATE_INDEX_0 && command <= ID_M_STATE_INDEX_9 && settings)
         {
            settings->modified = true;
            // Counts from zero, unlike the scale: ID_M_STATE_INDEX_4 gives slot 4, provided the
            // ids are consecutive.
            settings->ints.state_slot = (int32_t)(command - ID_M_STATE_INDEX_0);
         }
         break;
   }
   return 0;
}

void window_menu_install(void)
{
   // Static storage keeps the table valid after this function returns.
   static const struct win32_window_handlers handlers = {
      .menu_command = win32_menu_command,
      .file_dropped = win32_load_content_with_core_pick,
   };
   win32_set_window_handlers(&handlers);
}
