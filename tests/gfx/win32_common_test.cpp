/*
 * Tests the Win32 window layer, partly through real windows and partly by handing messages
 * straight to its handlers with a NULL window. The fixture registers a window class whose
 * procedure is wnd_proc_common; win32_set_video_mode then creates the window and leaves its handle
 * in the shared window state. Size and close messages change that state, which win32_check_window
 * reports, while key messages go through the lookup table to the core's keyboard callback. Tests
 * that look at keys install record_key there and read key_events.
 */
#include "gfx/common/win32_common.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "frontend/ui_companion_driver.h"
#include "gfx/common/win32_resource_ids.h"
#include "gfx/video_front.h"
#include "input/input_keyboard.h"
#include "kelora-common/compat/compat_strl.h"
#include "runloop.h"
#include "tests/gfx/video_test_support.h"

namespace
{

// One call of the core's keyboard callback. A key press or release carries a code and character 0;
// typed text arrives as a separate event with code 0 and the character set.
struct key_event
{
   bool down;
   unsigned code;
   uint32_t character;
};

// Global because the callback is a plain function with no context argument; SetUp empties it for
// each test.
std::vector<key_event> key_events;

void record_key(bool down, unsigned code, uint32_t character, uint16_t)
{
   key_events.push_back({down, code, character});
}

std::wstring window_text(HWND hwnd)
{
   // Zeroed so that a failed call yields an empty string; titles longer than 255 characters are
   // cut.
   wchar_t text[256] = {};
   GetWindowTextW(hwnd, text, 256);
   return text;
}

std::wstring menu_text(HMENU menu, UINT position)
{
   wchar_t text[64] = {};
   // By position, counting from 0, because top-level entries that open submenus are looked up here
   // by their place in the bar.
   GetMenuStringW(menu, position, text, 64, MF_BYPOSITION);
   return text;
}

// Pumps the window's messages until done() holds or the time is up.
template <typename predicate> bool pump_until(predicate done, DWORD timeout_ms)
{
   // The unsigned subtraction below stays right when the tick count wraps to 0. The condition is
   // tested before the clock, so one that already holds returns true without pumping, and one met
   // during the last pump still counts.
   DWORD start = GetTickCount();
   while (!done())
   {
      if (GetTickCount() - start > timeout_ms)
         return false;
      ui_companion_driver_get_application_ptr()->process_events();
      Sleep(10);
   }
   return true;
}

// Starts a Linux program next to the test (Wine's start.exe /unix).
bool run_unix(const std::wstring &command_line)
{
   std::wstring line = L"C:\\windows\\system32\\start.exe /unix " + command_line;
   // CreateProcessW may write to its command line, so it gets a mutable, terminated copy instead
   // of the string's own storage.
   std::vector<wchar_t> buffer(line.begin(), line.end());
   buffer.push_back(L'\0');
   STARTUPINFOW startup = {};
   startup.cb = sizeof(startup);
   PROCESS_INFORMATION process = {};
   if (!CreateProcessW(NULL, buffer.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
      return false;
   // Closing the handles does not stop the process. True means only that start.exe was launched,
   // not that the Linux program ran or succeeded.
   CloseHandle(process.hThread);
   CloseHandle(process.hProcess);
   return true;
}

struct win32_common_test : ::testing::Test
{
   void SetUp() override
   {
      config_settings_alloc();
      struct settings *s = config_get_ptr();
      s->bools.ui_menubar_enable = true;
      video_test_d3d11_settings();
      // With the raw driver, keys are looked up by virtual-key code, which the tests that map 'A'
      // and VK_F1 depend on.
      strlcpy(s->arrays.input_driver, "raw", sizeof(s->arrays.input_driver));
      struct win32_window_state *state = win32_window_state_ptr();
      // The window state outlives a test, so a quit request from an earlier close message would
      // otherwise still be reported.
      state->quit_requested = false;
      state->window_created = false;
      WNDCLASSEXW wc = {};
      wc.lpfnWndProc = wnd_proc_common;
      // The class must exist before win32_set_video_mode can create a window of it.
      ASSERT_TRUE(frontend_win32_register_window_class(&wc));
      win32_monitor_init();
      key_events.clear();
   }

   void TearDown() override
   {
      // Has to run before the window is destroyed, and is skipped for tests that never created
      // one.
      if (win32_window_state_ptr()->main_window)
         win32_monitor_from_window();
      win32_destroy_window();
      // runloop_ctl hands back the address of the callback slot, so writing NULL through it
      // unhooks record_key. The lookup table is cleared too, so no mapping reaches the next test.
      kelo_keyboard_event_t *core_cb = NULL;
      runloop_ctl(RUNLOOP_CTL_GET_KEY_CB_PTR, &core_cb);
      *core_cb = NULL;
      memset(input_keyboard_lookup, 0, sizeof(input_keyboard_lookup));
   }
};

} // namespace

TEST_F(win32_common_test, the_window_has_its_title_class_size_and_menu)
{
   ASSERT_TRUE(win32_set_video_mode(NULL, 640, 480, false));
   HWND hwnd = win32_window_state_ptr()->main_window;
   ASSERT_NE(hwnd, nullptr);
   EXPECT_TRUE(win32_window_state_ptr()->window_created);
   EXPECT_EQ(window_text(hwnd), L"Vantoro");
   wchar_t class_name[64] = {};
   GetClassNameW(hwnd, class_name, 64);
   EXPECT_STREQ(class_name, L"Vantoro");
   EXPECT_EQ(video_driver_window_get(), hwnd);
   EXPECT_EQ(video_driver_display_type_get(), VIDEO_DISPLAY_TYPE_WIN32);

   // The menu bar takes its room above the client area, which keeps the mode's size.
   RECT client = {};
   GetClientRect(hwnd, &client);
   EXPECT_EQ(client.right - client.left, 640);
   EXPECT_EQ(client.bottom - client.top, 480);

   HMENU menu = GetMenu(hwnd);
   ASSERT_NE(menu, nullptr);
   ASSERT_EQ(GetMenuItemCount(menu), 3);
   EXPECT_EQ(menu_text(menu, 0), L"File");
   EXPECT_EQ(menu_text(menu, 1), L"Command");
   EXPECT_EQ(menu_text(menu, 2), L"Window");
   wchar_t item[64] = {};
   // Lookup by command searches the submenus as well. The numbered items have consecutive
   // identifiers: the scale base plus 2 is "3x", and the state base plus 9 is "9".
   EXPECT_GT(GetMenuStringW(menu, ID_M_LOAD_CORE, item, 64, MF_BYCOMMAND), 0);
   EXPECT_STREQ(item, L"Load Core...");
   EXPECT_GT(GetMenuStringW(menu, ID_M_WINDOW_SCALE_1X + 2, item, 64, MF_BYCOMMAND), 0);
   EXPECT_STREQ(item, L"3x");
   EXPECT_GT(GetMenuStringW(menu, ID_M_STATE_INDEX_0 + 9, item, 64, MF_BYCOMMAND), 0);
   EXPECT_STREQ(item, L"9");
}

TEST_F(win32_common_test, without_the_menu_bar_setting_no_menu_is_attached)
{
   // Must be cleared before the mode is set, since the window gets its menu when it is created.
   // The client area keeps the requested 320x240 either way.
   config_get_ptr()->bools.ui_menubar_enable = false;
   ASSERT_TRUE(win32_set_video_mode(NULL, 320, 240, false));
   HWND hwnd = win32_window_state_ptr()->main_window;
   EXPECT_EQ(GetMenu(hwnd), nullptr);
   RECT client = {};
   GetClientRect(hwnd, &client);
   EXPECT_EQ(client.right - client.left, 320);
   EXPECT_EQ(client.bottom - client.top, 240);
}

// This runs under an X server of its own (gfx.keys_under_a_display): on the
// run's display another test's window may take the focus between xdotool
// focusing this one and typing.
TEST_F(win32_common_test, keys_typed_on_the_display_reach_the_keyboard_event)
{
   // With no buffer the call returns the size needed, or 0 when the variable is not set, so its
   // presence counts and not its value.
   if (!GetEnvironmentVariableA("VANTORO_OWN_DISPLAY", NULL, 0))
      GTEST_SKIP() << "runs under its own display, as gfx.keys_under_a_display";
   ASSERT_TRUE(win32_set_video_mode(NULL, 320, 240, false));
   HWND hwnd = win32_window_state_ptr()->main_window;
   // A title of its own, so that xdotool finds this window and no other.
   wchar_t title[64];
   swprintf(title, 64, L"Vantoro keys %lu", (unsigned long)GetCurrentProcessId());
   SetWindowTextW(hwnd, title);
   // The index is the code the core receives and the value is the native key: pressing A is found
   // at 97, F1 at 282.
   input_keyboard_lookup[97] = 'A';
   input_keyboard_lookup[282] = VK_F1;
   kelo_keyboard_event_t *core_cb = NULL;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_KEY_CB_PTR, &core_cb));
   *core_cb = record_key;
   // The condition never holds, so this simply pumps messages for 200 ms, letting the new window
   // and title settle before xdotool searches.
   pump_until([] { return false; }, 200);

   // Both --sync options make xdotool wait, first for the window to appear and then for it to have
   // the focus, before it types.
   std::wstring command =
      std::wstring(L"/usr/bin/xdotool search --sync --name \"") + title + L"\" windowfocus --sync key a key F1";
   ASSERT_TRUE(run_unix(command));
   auto saw = [](unsigned code, bool down) {
      for (const auto &e : key_events)
         if (e.code == code && e.down == down && e.character == 0)
            return true;
      return false;
   };
   // F1 is typed last, so once its release is seen the events of the A key should already be
   // recorded.
   ASSERT_TRUE(pump_until([&] { return saw(282, false); }, 30000)) << "no F1 release arrived";
   EXPECT_TRUE(saw(97, true));
   EXPECT_TRUE(saw(97, false));
   EXPECT_TRUE(saw(282, true));
   bool saw_char = false;
   for (const auto &e : key_events)
      if (e.code == 0 && e.character == 'a' && e.down)
         saw_char = true;
   EXPECT_TRUE(saw_char);
}

TEST_F(win32_common_test, the_shared_handler_tracks_size_and_close)
{
   struct win32_window_state *state = win32_window_state_ptr();
   state->client_width = 640;
   state->client_height = 480;
   state->resized = false;
   LRESULT result = 1;
   // Minimizing reports a 0x0 client area; it must neither replace the stored size nor count as a
   // resize.
   EXPECT_TRUE(wnd_proc_common_messages(NULL, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0), &result));
   EXPECT_EQ(state->client_width, 640u);
   EXPECT_FALSE(state->resized);
   EXPECT_TRUE(wnd_proc_common_messages(NULL, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600), &result));
   bool quit = false, resize = false;
   unsigned w = 0, h = 0;
   win32_check_window(&quit, &resize, &w, &h);
   EXPECT_FALSE(quit);
   EXPECT_TRUE(resize);
   EXPECT_EQ(w, 800u);
   EXPECT_EQ(h, 600u);
   // win32_check_window uses up the resize flag when it reports it. Clearing the local first
   // ensures that a true here could only come from the second call.
   resize = false;
   win32_check_window(&quit, &resize, &w, &h);
   EXPECT_FALSE(resize);

   // A true return means the message is consumed. Screen saver and monitor power requests stop
   // here, while minimizing and moving are left to the default handling.
   EXPECT_TRUE(wnd_proc_common_messages(NULL, WM_SYSCOMMAND, SC_SCREENSAVE, 0, &result));
   EXPECT_TRUE(wnd_proc_common_messages(NULL, WM_SYSCOMMAND, SC_MONITORPOWER, 2, &result));
   EXPECT_FALSE(wnd_proc_common_messages(NULL, WM_SYSCOMMAND, SC_MINIMIZE, 0, &result));
   EXPECT_FALSE(wnd_proc_common_messages(NULL, WM_MOVE, 0, 0, &result));
   // Closing only raises a request, which the next win32_check_window call passes on as quit.
   EXPECT_TRUE(wnd_proc_common_messages(NULL, WM_CLOSE, 0, 0, &result));
   win32_check_window(&quit, &resize, &w, &h);
   EXPECT_TRUE(quit);
}

TEST_F(win32_common_test, system_keys_that_open_the_window_menu_are_kept_from_it)
{
   kelo_keyboard_event_t *core_cb = NULL;
   runloop_ctl(RUNLOOP_CTL_GET_KEY_CB_PTR, &core_cb);
   *core_cb = record_key;
   // Handled means the default procedure never sees the key. Alt and F10 would make it activate
   // the window menu; Alt+X is passed on.
   struct
   {
      UINT message;
      WPARAM key;
      bool handled;
   } cases[] = {
      {WM_SYSKEYDOWN, VK_MENU, true}, {WM_SYSKEYDOWN, VK_F10, true}, {WM_SYSKEYDOWN, VK_RSHIFT, true},
      {WM_SYSKEYDOWN, 'X', false},    {WM_SYSKEYUP, VK_MENU, true},  {WM_KEYDOWN, 'X', true},
   };
   for (const auto &c : cases)
   {
      // Starts at 7 to prove that the handler writes 0 itself, even for the key it passes on.
      LRESULT result = 7;
      EXPECT_EQ(win32_keyboard_message(NULL, c.message, c.key, 0, &result), c.handled) << c.key;
      EXPECT_EQ(result, 0);
   }
   // Each of the six messages reaches the core, including the one that is not marked handled.
   EXPECT_EQ(key_events.size(), 6u);
   LRESULT result = 0;
   EXPECT_TRUE(win32_keyboard_message(NULL, WM_CHAR, 'q', 0, &result));
   EXPECT_EQ(result, 1);
   ASSERT_EQ(key_events.size(), 7u);
   EXPECT_EQ(key_events.back().character, (uint32_t)'q');
}

TEST_F(win32_common_test, native_keys_are_scan_codes_unless_the_input_driver_is_raw)
{
   kelo_keyboard_event_t *core_cb = NULL;
   runloop_ctl(RUNLOOP_CTL_GET_KEY_CB_PTR, &core_cb);
   *core_cb = record_key;
   // Two entries for the same physical key show which native code was looked up: 97 is found by
   // virtual key, 98 by scan code.
   input_keyboard_lookup[97] = 'A';
   input_keyboard_lookup[98] = 0x1E; // the scan code of A
   LRESULT result = 0;
   // Key messages carry the scan code in bits 16 to 23 of lParam.
   LPARAM scan_a = 0x1E << 16;
   win32_keyboard_message(NULL, WM_KEYDOWN, 'A', scan_a, &result);
   // The driver name is read at each message, so the same key press now gives 98 instead of 97.
   strlcpy(config_get_ptr()->arrays.input_driver, "null", sizeof(config_get_ptr()->arrays.input_driver));
   win32_keyboard_message(NULL, WM_KEYDOWN, 'A', scan_a, &result);
   // Scan code 0x2C has no entry in the table: the event still arrives, with code 0.
   win32_keyboard_message(NULL, WM_KEYUP, 'Z', 0x2C << 16, &result);
   ASSERT_EQ(key_events.size(), 3u);
   EXPECT_EQ(key_events[0].code, 97u);
   EXPECT_EQ(key_events[1].code, 98u);
   EXPECT_EQ(key_events[2].code, 0u);
   EXPECT_FALSE(key_events[2].down);
}

TEST_F(win32_common_test, monitor_index_beyond_the_nine_kept_falls_back_to_the_current_one)
{
   struct win32_window_state *state = win32_window_state_ptr();
   HMONITOR saved_current = state->current_monitor;
   // Made-up handles, good only for comparison, let each slot be recognised without nine real
   // monitors.
   HMONITOR fakes[WIN32_MAX_MONITORS];
   for (unsigned i = 0; i < WIN32_MAX_MONITORS; i++)
   {
      fakes[i] = (HMONITOR)(uintptr_t)(0x1000 + i);
      state->monitors[i] = fakes[i];
   }
   state->monitor_count = WIN32_MAX_MONITORS;
   state->current_monitor = fakes[4];
   HMONITOR chosen = NULL;
   // The index counts from 1, so 9 picks slot 8. Both 10, past the end, and 0, no choice, give the
   // current monitor in slot 4.
   EXPECT_EQ(win32_monitor_choose(9, &chosen), 8u);
   EXPECT_EQ(chosen, fakes[8]);
   EXPECT_EQ(win32_monitor_choose(10, &chosen), 4u);
   EXPECT_EQ(chosen, fakes[4]);
   EXPECT_EQ(win32_monitor_choose(0, &chosen), 4u);
   // The real handle goes back before the list is rebuilt, so that no made-up one is left for
   // TearDown or later tests.
   state->current_monitor = saved_current;
   win32_monitor_init();
   EXPECT_GE(state->monitor_count, 1u);
   EXPECT_LE(state->monitor_count, (unsigned)WIN32_MAX_MONITORS);
}

TEST_F(win32_common_test, screensaver_and_refresh_rate_queries_answer)
{
   EXPECT_FALSE(win32_suppress_screensaver(false));
   win32_suppress_screensaver(true);
   // The rate depends on the display the test runs on, so only a plausible range is checked, with
   // 0 allowed.
   float rate = win32_get_refresh_rate(NULL);
   EXPECT_GE(rate, 0.0f);
   EXPECT_LT(rate, 1000.0f);
}
