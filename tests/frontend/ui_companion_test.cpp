/*
 * Exercises the Win32 desktop side of the program: the companion drivers, the main window class,
 * the menu commands, the embedded resources and the choice of a core for dropped content. Much of
 * it works on process-wide state such as the settings, the frontend paths and the core list, so a
 * test sets what it relies on before the call and reads the same state afterwards. The core choice
 * could open a modal dialog, which would block the run; a watchdog thread cancels it and records
 * that it was there.
 */
#include "frontend/ui_companion_driver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "config/configuration.h"
#include "core/core.h"
#include "core/core_info.h"
#include "gfx/common/win32_common.h"
#include "gfx/common/win32_resource_ids.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/support/test_support.h"
#include "window_menu.h"

TEST(ui_companion_test, win32_is_first_and_null_answers_cancel)
{
   EXPECT_STREQ(ui_companion_get_ident(), "win32");
   EXPECT_EQ(ui_companion_drivers[0], &ui_companion_win32);
   EXPECT_STREQ(ui_companion_win32.window->ident, "win32");
   EXPECT_STREQ(ui_companion_win32.application->ident, "win32");

   // Even a yes/no question is answered with cancel: with no user to ask, nothing counts as
   // agreed.
   struct ui_msg_window_state state = {UI_MSG_WINDOW_YESNO, "text", "title"};
   const struct ui_msg_window_driver *msg = ui_companion_null.msg_window;
   EXPECT_EQ(msg->error(&state), UI_MSG_RESPONSE_CANCEL);
   EXPECT_EQ(msg->information(&state), UI_MSG_RESPONSE_CANCEL);
   EXPECT_EQ(msg->question(&state), UI_MSG_RESPONSE_CANCEL);
   EXPECT_EQ(msg->warning(&state), UI_MSG_RESPONSE_CANCEL);
   EXPECT_EQ(ui_companion_null.window->set_title, nullptr);
   EXPECT_EQ(ui_companion_null.browser_window->open, nullptr);
   EXPECT_EQ(ui_companion_null.application->process_events, nullptr);

   // The null driver still returns a non-null handle, and the same handle goes to iterate and
   // deinit.
   void *data = ui_companion_null.init();
   ASSERT_NE(data, nullptr);
   EXPECT_EQ(ui_companion_null.iterate(data, 0), 0);
   ui_companion_null.deinit(data);
}

TEST(ui_companion_test, the_companion_starts_only_when_asked_to_on_boot)
{
   config_settings_alloc();
   // The setting is read at each call of init_first, so it has to be changed before the call. The
   // data pointer tells whether a companion runs: null when it was not started and null again
   // after deinit.
   config_get_ptr()->bools.ui_companion_start_on_boot = false;
   ui_companion_driver_init_first();
   EXPECT_EQ(ui_companion_get_data(), nullptr);
   config_get_ptr()->bools.ui_companion_start_on_boot = true;
   ui_companion_driver_init_first();
   EXPECT_NE(ui_companion_get_data(), nullptr);
   ui_companion_driver_deinit();
   EXPECT_EQ(ui_companion_get_data(), nullptr);
}

TEST(ui_companion_test, the_main_window_class_registers)
{
   WNDCLASSEXW wc = {};
   // Only the window procedure comes from the caller. The helper supplies the size, class name,
   // style, cursor and icons, as the lookup below shows.
   wc.lpfnWndProc = DefWindowProcW;
   ASSERT_TRUE(frontend_win32_register_window_class(&wc));
   WNDCLASSEXW found = {};
   // GetClassInfoExW needs the structure's size set before the call.
   found.cbSize = sizeof(found);
   ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(NULL), L"Vantoro", &found));
   // 35 is 0x23: CS_OWNDC (0x20), CS_HREDRAW (2) and CS_VREDRAW (1).
   EXPECT_EQ(found.style, 35u);
   EXPECT_NE(found.hCursor, nullptr);
   EXPECT_NE(found.hIcon, nullptr);
   EXPECT_NE(found.hIconSm, nullptr);
   // A class name can be registered only once per module, so a class left behind would make a
   // later registration in this process fail.
   EXPECT_TRUE(UnregisterClassW(L"Vantoro", GetModuleHandleW(NULL)));
}

TEST(ui_companion_test, window_menu_commands_change_scale_and_state_slot)
{
   config_settings_alloc();
   struct settings *s = config_get_ptr();
   // Fullscreen: the resize event takes the scale without restarting video.
   s->bools.video_fullscreen = true;
   // The scale ids are consecutive, so 1X + 2 is the 3X entry and gives 3.0.
   EXPECT_EQ(win32_menu_command(NULL, ID_M_WINDOW_SCALE_1X + 2), 0);
   EXPECT_EQ(s->floats.video_scale, 3.0f);
   win32_menu_command(NULL, ID_M_WINDOW_SCALE_10X);
   EXPECT_EQ(s->floats.video_scale, 10.0f);
   // runloop_ctl hands out the address of the pending scale, where 0 means that no request is
   // waiting.
   unsigned *scale = NULL;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_WINDOW_SCALE, &scale));
   EXPECT_EQ(*scale, 0u) << "the resize event consumed the request";

   // Cleared before the command, so that a true afterwards can only come from it.
   s->modified = false;
   s->ints.state_slot = 4;
   win32_menu_command(NULL, ID_M_STATE_INDEX_AUTO);
   EXPECT_EQ(s->ints.state_slot, -1);
   EXPECT_TRUE(s->modified);
   for (int n = 0; n <= 9; n++)
   {
      s->modified = false;
      win32_menu_command(NULL, ID_M_STATE_INDEX_0 + n);
      EXPECT_EQ(s->ints.state_slot, n);
      EXPECT_TRUE(s->modified);
   }
   // Screenshot and mute keep their own ids: no slot change.
   win32_menu_command(NULL, ID_M_TAKE_SCREENSHOT);
   win32_menu_command(NULL, ID_M_MUTE_TOGGLE);
   win32_menu_command(NULL, 39999);
   // The loop above ended on slot 9, so 9 here means that none of the three commands touched it.
   EXPECT_EQ(s->ints.state_slot, 9);
}

// The first popup's caption of menu 101 in one language, read from the
// menu template (a 4-byte header, then the item's flags and its text).
static std::wstring first_menu_caption(WORD language)
{
   HRSRC found = FindResourceExW(GetModuleHandleW(NULL), (LPCWSTR)RT_MENU, MAKEINTRESOURCEW(IDR_MENU), language);
   if (!found)
      return L"";
   const WORD *words = (const WORD *)LockResource(LoadResource(GetModuleHandleW(NULL), found));
   // Three words are skipped: two of header and one of item flags. The first item is a popup,
   // which has no id word, so its zero-terminated text follows directly.
   return words ? std::wstring((const wchar_t *)(words + 3)) : L"";
}

TEST(ui_companion_test, menu_and_dialog_resources_are_in_the_program)
{
   EXPECT_EQ(first_menu_caption(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), L"File");
   // The escapes spell the Japanese word for File and do not depend on the encoding the compiler
   // assumes for the source.
   EXPECT_EQ(first_menu_caption(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)), L"\u30d5\u30a1\u30a4\u30eb");
   EXPECT_NE(FindResourceW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDD_PICKCORE), (LPCWSTR)RT_DIALOG), nullptr);
}

namespace
{

// Cancels a dialog of this thread that stays open for two seconds.
struct dialog_watchdog
{
   // The thread starts in the constructor's body, after the event and the other members have been
   // initialised, because it uses them through this pointer at once. The owner is the constructing
   // thread, so the object must be made on the thread that could open the dialog.
   dialog_watchdog() : owner(GetCurrentThreadId())
   {
      thread = CreateThread(NULL, 0, run, this, 0, NULL);
   }
   ~dialog_watchdog()
   {
      // The thread must have ended before the handles are closed and the object goes away, since
      // it keeps reading both.
      SetEvent(stop);
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
      CloseHandle(stop);
   }
   bool cancelled() const
   {
      return found;
   }

   static BOOL CALLBACK cancel(HWND hwnd, LPARAM self)
   {
      wchar_t name[16] = {};
      GetClassNameW(hwnd, name, 16);
      // #32770 is the window class of the system's dialogs. The command is posted rather than
      // sent, so the watchdog does not wait for the dialog to handle it.
      if (wcscmp(name, L"#32770") == 0)
      {
         ((dialog_watchdog *)self)->found = true;
         PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
      }
      // TRUE goes on to the next window, so several dialogs can be cancelled in one pass.
      return TRUE;
   }
   static DWORD WINAPI run(void *data)
   {
      dialog_watchdog *self = (dialog_watchdog *)data;
      // Each timeout runs one check, the first two seconds after the start. A signalled event ends
      // the loop without another check.
      while (WaitForSingleObject(self->stop, 2000) == WAIT_TIMEOUT)
         EnumThreadWindows(self->owner, cancel, (LPARAM)self);
      return 0;
   }

   DWORD owner;
   HANDLE stop = CreateEventW(NULL, TRUE, FALSE, NULL);
   HANDLE thread = NULL;
   volatile bool found = false;
};

} // namespace

TEST(ui_companion_test, a_dropped_file_goes_to_the_one_core_that_can_open_it)
{
   config_settings_alloc();
   test_scratch_dir dir;
   // The core files hold one letter and are no real libraries. The choice depends on their names
   // and on the extensions in the .info files, which is why the later checks look at the paths.
   for (const char *core : {"one.dll", "other.dll"})
      ASSERT_TRUE(test_write_file(dir.file(core), "x"));
   ASSERT_TRUE(test_write_file(dir.file("one.info"), "display_name = \"One\"\nsupported_extensions = \"abc\"\n"));
   ASSERT_TRUE(test_write_file(dir.file("other.info"), "display_name = \"Other\"\nsupported_extensions = \"xyz\"\n"));
   ASSERT_TRUE(core_info_init_list(dir.path.c_str(), dir.path.c_str(), "dll", false));
   // With no core running and an empty core path, the choice rests on the extension alone.
   struct core_api_table *core = core_api_table_ptr();
   core->core_started = false;
   frontend_path_set(FRONTEND_PATH_CORE, "");
   // The load that follows a choice runs the start-up again: it must
   // leave the configuration files alone.
   runloop_ctl(RUNLOOP_CTL_SET_BLOCK_CONFIG_READ, NULL);

   // Nothing opens it: no core is chosen and the content stays.
   frontend_path_set(FRONTEND_PATH_CONTENT, "before");
   EXPECT_FALSE(win32_load_content_with_core_pick(NULL, dir.file("game.none").c_str()));
   EXPECT_STREQ(frontend_path_get(FRONTEND_PATH_CONTENT), "before");

   // Exactly one core: it becomes the core without a dialog.
   std::string game = dir.file("game.abc");
   win32_load_content_with_core_pick(NULL, game.c_str());
   EXPECT_STREQ(frontend_path_get(FRONTEND_PATH_CONTENT), game.c_str());
   ASSERT_NE(frontend_path_get(FRONTEND_PATH_CORE), nullptr);
   EXPECT_NE(std::string(frontend_path_get(FRONTEND_PATH_CORE)).find("one.dll"), std::string::npos);

   // A running core that can open it keeps it, whatever the others say:
   // no dialog asks (one that did would be cancelled by the watchdog).
   core_info_deinit_list();
   // Now both cores claim abc, so the extension alone no longer decides. The list was dropped
   // above and is built again below, because it has to take in the changed file.
   ASSERT_TRUE(test_write_file(dir.file("other.info"), "display_name = \"Other\"\nsupported_extensions = \"abc\"\n"));
   ASSERT_TRUE(core_info_init_list(dir.path.c_str(), dir.path.c_str(), "dll", false));
   std::string running = dir.file("other.dll");
   frontend_path_set(FRONTEND_PATH_CORE, running.c_str());
   core->core_started = true;
   // Made last, right before the call, so that its two seconds cover the call and not the
   // preparation.
   dialog_watchdog watchdog;
   win32_load_content_with_core_pick(NULL, dir.file("again.abc").c_str());
   EXPECT_FALSE(watchdog.cancelled());
   EXPECT_EQ(std::string(frontend_path_get(FRONTEND_PATH_CORE)), running);
   // The core table is shared and no core was really started, so the flag is taken back.
   core->core_started = false;
   core_info_deinit_list();
   runloop_ctl(RUNLOOP_CTL_CLEAR_BLOCK_CONFIG_READ, NULL);
}
