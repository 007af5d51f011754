#include "frontend/ui_companion_driver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <map>
#include <string>
#include <vector>

// The application's message pump, as the per-frame checks call it.

static std::map<HWND, int> posted_seen;
static std::wstring typed;

static LRESULT CALLBACK pump_test_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
   if (message == WM_APP)
      posted_seen[window]++;
   if (message == WM_CHAR)
      typed += (wchar_t)wparam;
   return DefWindowProcW(window, message, wparam, lparam);
}

static HWND pump_test_window(HWND parent)
{
   static bool registered;
   if (!registered)
   {
      WNDCLASSW wc = {};
      wc.lpfnWndProc = pump_test_proc;
      wc.hInstance = GetModuleHandleW(NULL);
      wc.lpszClassName = L"pump test";
      registered = RegisterClassW(&wc) != 0;
   }
   // Never shown: no window of a test takes the display's focus.
   return CreateWindowExW(0, L"pump test", L"pump test", WS_OVERLAPPED, 0, 0, 64, 64, parent, NULL,
                          GetModuleHandleW(NULL), NULL);
}

static void pump_pass(void)
{
   ui_companion_win32.application->process_events();
}

static bool queue_empty(void)
{
   return HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0;
}

// Passes a frame apart, until the queue is empty or the time is up.
static bool pump_until_empty(DWORD ms)
{
   for (DWORD start = GetTickCount(); GetTickCount() - start < ms;)
   {
      pump_pass();
      if (queue_empty())
         return true;
      Sleep(1);
   }
   return false;
}

// A window of the thread, top-level or message-only (the raw input
// driver's), made before the pump's first pass (the drivers make theirs at
// start) or after it: what is posted to it arrives on the very next pass,
// pass after pass, with the keys converted to characters on the way. Each
// case runs in a process of its own, so that its window is the thread's
// only one.
struct pump_window_case
{
   const char *name;
   HWND parent;
   bool before_first_pass;
};

class ui_win32_pump_test : public testing::TestWithParam<pump_window_case>
{
};

TEST_P(ui_win32_pump_test, the_window_gets_its_messages_on_every_pass)
{
   const pump_window_case &c = GetParam();
   HWND window = c.before_first_pass ? pump_test_window(c.parent) : NULL;
   pump_pass();
   if (!c.before_first_pass)
      window = pump_test_window(c.parent);
   ASSERT_NE(window, nullptr);
   pump_until_empty(1000);

   // Far more passes than fit the pump's idle period.
   for (int pass = 1; pass <= 50; pass++)
   {
      ASSERT_TRUE(PostMessageW(window, WM_APP, 0, 0));
      pump_pass();
      ASSERT_EQ(posted_seen[window], pass);
   }
   typed.clear();
   ASSERT_TRUE(PostMessageW(window, WM_KEYDOWN, 'A', 1 | (MapVirtualKeyW('A', MAPVK_VK_TO_VSC) << 16)));
   pump_pass();
   EXPECT_EQ(typed, L"a");
   EXPECT_TRUE(queue_empty());
   DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(windows, ui_win32_pump_test,
                         testing::Values(pump_window_case{"top_level_made_before", NULL, true},
                                         pump_window_case{"message_only_made_before", HWND_MESSAGE, true},
                                         pump_window_case{"top_level_made_later", NULL, false},
                                         pump_window_case{"message_only_made_later", HWND_MESSAGE, false}),
                         [](const testing::TestParamInfo<pump_window_case> &info) {
                            return std::string(info.param.name);
                         });

// Once the thread's windows are gone, what still arrives (a posted thread
// message, a message to COM's apartment window) leaves the queue within a
// few frames; a window made then is pumped on every pass again.
TEST(ui_win32_test, without_a_window_the_queue_still_empties_and_a_new_window_is_pumped_again)
{
   ASSERT_TRUE(SUCCEEDED(CoInitialize(NULL)));
   HWND apartment = NULL;
   for (HWND window = NULL; (window = FindWindowExW(HWND_MESSAGE, window, L"OleMainThreadWndClass", NULL));)
      if (GetWindowThreadProcessId(window, NULL) == GetCurrentThreadId())
         apartment = window;
   ASSERT_NE(apartment, nullptr);
   HWND window = pump_test_window(NULL);
   ASSERT_NE(window, nullptr);
   pump_pass();
   ASSERT_TRUE(DestroyWindow(window));
   pump_until_empty(1000);

   struct
   {
      const char *name;
      bool (*post)(HWND apartment);
   } arrivals[] = {
      {"thread message", [](HWND) { return PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0) != 0; }},
      {"message to the apartment window", [](HWND apartment) { return PostMessageW(apartment, WM_NULL, 0, 0) != 0; }},
   };
   for (const auto &arrival : arrivals)
   {
      ASSERT_TRUE(arrival.post(apartment)) << arrival.name;
      EXPECT_TRUE(pump_until_empty(200)) << arrival.name;
   }

   window = pump_test_window(HWND_MESSAGE);
   ASSERT_NE(window, nullptr);
   posted_seen.clear();
   for (int pass = 1; pass <= 50; pass++)
   {
      ASSERT_TRUE(PostMessageW(window, WM_APP, 0, 0));
      pump_pass();
      ASSERT_EQ(posted_seen[window], pass);
   }
   DestroyWindow(window);
   CoUninitialize();
}
