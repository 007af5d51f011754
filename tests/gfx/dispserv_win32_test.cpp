/*
 * Drives the server through the function table `dispserv_win32`, with a fixture that builds a
 * fresh window and server for each test. Progress calls depend on two pieces of shared state: the
 * taskbar pointer behind `dispserv_win32_taskbar()`, which a test can swap for a recorder, and the
 * `taskbar_ready` flag in the window state, which turns true only after a posted message has been
 * pumped. Opacity and resolution results are read back through Win32 calls rather than from the
 * server, and the mode list is compared with what xrandr prints.
 */
#include "gfx/display_servers/dispserv_win32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shobjidl.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/configuration.h"
#include "frontend/ui_companion_driver.h"
#include "gfx/common/win32_common.h"
#include "gfx/video_driver.h"
#include "tests/gfx/video_test_support.h"

// The "win32" display server over a real main window: the taskbar
// button's progress through Wine's taskbar list and through one that
// records its calls, the window's opacity as the window system keeps it,
// and the display modes Wine reports beside the X server's own list.

namespace
{

// Records SetProgressState and SetProgressValue; the rest answers E_NOTIMPL.
struct recording_taskbar : ITaskbarList3
{
   // One string per progress call, in call order, so comparing the whole vector also catches
   // extra, missing or swapped calls.
   std::vector<std::string> calls;

   HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **out) override
   {
      *out = NULL;
      return E_NOINTERFACE;
   }
   // The count is a constant because the recorder is a member of the fixture: its lifetime ends
   // with the test, and no Release may delete it.
   ULONG STDMETHODCALLTYPE AddRef() override
   {
      return 2;
   }
   ULONG STDMETHODCALLTYPE Release() override
   {
      return 1;
   }
   HRESULT STDMETHODCALLTYPE HrInit() override
   {
      return S_OK;
   }
   HRESULT STDMETHODCALLTYPE AddTab(HWND) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override
   {
      return E_NOTIMPL;
   }
   // Both numbers go into the text, so 50 of 100 is logged as "value 50/100" and a changed total
   // would fail the comparison too.
   HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG done, ULONGLONG total) override
   {
      calls.push_back("value " + std::to_string(done) + "/" + std::to_string(total));
      return S_OK;
   }
   HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG state) override
   {
      calls.push_back("state " + std::to_string((int)state));
      return S_OK;
   }
   HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override
   {
      return E_NOTIMPL;
   }
   HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT *) override
   {
      return E_NOTIMPL;
   }
};

struct dispserv_win32_test : ::testing::Test
{
   // The order matters: COM has to be initialized on this thread before taskbar objects can be
   // created, and the window class has to be registered before the video mode call that needs it.
   // The server comes last, once there is a window.
   void SetUp() override
   {
      CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
      video_test_setup();
      video_test_d3d11_settings();
      struct win32_window_state *window = win32_window_state_ptr();
      // The window state outlives a single test, so flags left by an earlier one are cleared
      // before a new window is made.
      window->quit_requested = false;
      window->window_created = false;
      window->taskbar_ready = false;
      win32_monitor_init();
      WNDCLASSEXW wc = {};
      wc.lpfnWndProc = wnd_proc_common;
      frontend_win32_register_window_class(&wc);
      ASSERT_TRUE(win32_set_video_mode(NULL, 320, 240, false));
      server = dispserv_win32.init();
      ASSERT_NE(server, nullptr);
   }

   void TearDown() override
   {
      // The shared pointer must not keep the address of a fixture member that is about to
      // disappear. Tests that never installed the recorder leave the pointer as it is for the
      // server's own cleanup.
      if (*dispserv_win32_taskbar() == &recorder)
         *dispserv_win32_taskbar() = NULL;
      dispserv_win32.destroy(server);
      win32_main_window_teardown();
      win32_window_state_ptr()->taskbar_ready = false;
      video_test_teardown();
   }

   // The shell's word that the button exists (Wine never sends it).
   void taskbar_button_created()
   {
      // A posted message reaches the window procedure only when this thread pumps its queue, hence
      // the loop. It gives up after 200 rounds of 5 ms, about one second. The assertion at the end
      // leaves only this helper; the calling test carries on after a failure.
      const struct win32_window_state *window = win32_window_state_ptr();
      PostMessageW(window->main_window, window->taskbar_message, 0, 0);
      for (int i = 0; i < 200 && !window->taskbar_ready; i++)
      {
         ui_companion_driver_get_application_ptr()->process_events();
         Sleep(5);
      }
      ASSERT_TRUE(window->taskbar_ready);
   }

   // Stays NULL when an assertion stops SetUp early; TearDown still runs then and passes that NULL
   // to destroy.
   void *server = NULL;
   recording_taskbar recorder;
};

// One progress request and the exact taskbar calls it must cause; an empty list means the request
// succeeds without touching the taskbar.
struct progress_case
{
   int progress;
   bool finished;
   std::vector<std::string> calls;
};

// -1 means progress of unknown length and sets a state without a value. An ordinary percentage
// sets the state first, then the value. With `finished` set the 70 is ignored and the bar is
// removed. Another negative number, -5, causes no call.
const progress_case progress_cases[] = {
   {-1, false, {"state " + std::to_string(TBPF_INDETERMINATE)}},
   {50, false, {"state " + std::to_string(TBPF_NORMAL), "value 50/100"}},
   {70, true, {"state " + std::to_string(TBPF_NOPROGRESS)}},
   {-5, false, {}},
};

} // namespace

TEST_F(dispserv_win32_test, progress_waits_for_the_button_then_sets_its_state_and_value)
{
   ASSERT_NE(*dispserv_win32_taskbar(), nullptr) << "Wine offers the taskbar list";
   *dispserv_win32_taskbar() = &recorder;
   // The recorder is already in place here, so the false result and the empty log come from the
   // missing button, not from a missing taskbar list.
   EXPECT_FALSE(dispserv_win32.set_window_progress(server, 50, false)) << "no button yet";
   EXPECT_TRUE(recorder.calls.empty());
   taskbar_button_created();
   for (const progress_case &c : progress_cases)
   {
      SCOPED_TRACE(c.progress);
      // The recorder is shared by all rows; without clearing, each row would also see the calls of
      // those before it.
      recorder.calls.clear();
      EXPECT_TRUE(dispserv_win32.set_window_progress(server, c.progress, c.finished));
      EXPECT_EQ(recorder.calls, c.calls);
   }
}

// Only the return values can be checked here, since the real list offers no way to read the
// progress back.
TEST_F(dispserv_win32_test, wines_taskbar_list_takes_every_progress)
{
   taskbar_button_created();
   for (const progress_case &c : progress_cases)
      EXPECT_TRUE(dispserv_win32.set_window_progress(server, c.progress, c.finished)) << c.progress;
}

TEST_F(dispserv_win32_test, opacity_below_100_layers_the_window_and_100_makes_it_opaque)
{
   HWND window = win32_window_state_ptr()->main_window;
   ASSERT_TRUE(dispserv_win32.set_window_opacity(server, 50));
   EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
   BYTE alpha = 0;
   DWORD flags = 0;
   ASSERT_TRUE(GetLayeredWindowAttributes(window, NULL, &alpha, &flags));
   // 50 percent of 255 is 127.5, cut to 127.
   EXPECT_EQ(alpha, 127);
   EXPECT_TRUE(flags & LWA_ALPHA);
   ASSERT_TRUE(dispserv_win32.set_window_opacity(server, 100));
   EXPECT_FALSE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED);
}

// Xvfb has one mode, which Wine offers at 32, 16 and 8 bits without a
// refresh rate; the sizes are those xrandr lists.
TEST_F(dispserv_win32_test, the_mode_list_is_the_x_servers)
{
   unsigned count = 0;
   struct video_display_config *modes = dispserv_win32.get_resolution_list(server, &count);
   ASSERT_NE(modes, nullptr);
   // The set folds the same size at several depths into one entry, while the multiset keeps
   // repeats, so a mode listed twice at one depth would show up.
   std::set<std::pair<unsigned, unsigned>> ours;
   std::multiset<unsigned> depths;
   unsigned current = 0;
   for (unsigned i = 0; i < count; i++)
   {
      ours.insert({modes[i].width, modes[i].height});
      depths.insert(modes[i].bpp);
      EXPECT_EQ(modes[i].idx, i);
      EXPECT_EQ(modes[i].refreshrate, 0u);
      // Adds up the flags so that exactly one entry must be marked as the mode in force.
      current += modes[i].current;
   }
   // The array belongs to the caller and is released with free.
   free(modes);
   EXPECT_EQ(current, 1u);
   EXPECT_EQ(depths, (std::multiset<unsigned>{8, 16, 32}));

   test_scratch_dir dir;
   std::set<test_display_mode> listed;
   test_display_mode current_mode{};
   ASSERT_TRUE(test_xrandr_modes(dir, &listed, &current_mode)) << test_read_file(dir.file("xrandr.log"));
   std::set<std::pair<unsigned, unsigned>> theirs;
   for (const test_display_mode &mode : listed)
      theirs.insert({mode.width, mode.height});
   EXPECT_EQ(ours, theirs);
}

// Asking for the mode in force finds it and applies it, as does turning
// the screen to the orientation it has; the desktop mode is restored at
// the end.
TEST_F(dispserv_win32_test, setting_the_current_resolution_keeps_it)
{
   DEVMODEW before = {};
   // EnumDisplaySettingsW requires the structure size to be filled in before the call.
   before.dmSize = sizeof(before);
   ASSERT_TRUE(EnumDisplaySettingsW(NULL, ENUM_CURRENT_SETTINGS, &before));
   EXPECT_TRUE(dispserv_win32.set_resolution(server, 0, 0, 0, 0.0f, 0, 0, 0));
   // True is returned here as well, so the result alone does not tell whether a mode was applied.
   EXPECT_TRUE(dispserv_win32.set_resolution(server, 4000, 3000, 60, 60.0f, 0, 0, 0)) << "no such mode: nothing done";
   EXPECT_FALSE(dispserv_win32.set_resolution(NULL, 0, 0, 0, 0.0f, 0, 0, 0));
   EXPECT_TRUE(dispserv_win32.set_screen_orientation(0));
   // Destroying the server here lets the restored mode be examined inside the test. A new one is
   // created at once because TearDown destroys `server` again and needs a live one.
   dispserv_win32.destroy(server);
   server = dispserv_win32.init();
   DEVMODEW after = {};
   after.dmSize = sizeof(after);
   ASSERT_TRUE(EnumDisplaySettingsW(NULL, ENUM_CURRENT_SETTINGS, &after));
   EXPECT_EQ(after.dmPelsWidth, before.dmPelsWidth);
   EXPECT_EQ(after.dmPelsHeight, before.dmPelsHeight);
   EXPECT_EQ(after.dmBitsPerPel, before.dmBitsPerPel);
}
