#include "input/input_driver.h"

#include <windows.h>

#include <stdio.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/configuration.h"
#include "gfx/video_front.h"
#include "input/input_binds.h"
#include "input/input_front.h"
#include "input/input_keyboard.h"
#include "input/input_remapping.h"
#include "kelora-common/file/config_file.h"
#include "run/run_state.h"
#include "tests/input/input_test_driver.h"
#include "tests/support/test_support.h"

namespace
{
std::vector<std::pair<bool, unsigned>> core_keys;

void KELO_CALLCONV core_key(bool down, unsigned code, uint32_t, uint16_t)
{
   core_keys.push_back({down, code});
}
} // namespace

// These run under an X server of their own (input.raw_input_under_a_display):
// keys sent to it with xdotool travel through Wine and Raw Input into the
// driver, and the front answers them as the bound buttons.
namespace
{
class winraw_input : public ::testing::Test
{
protected:
   void SetUp() override
   {
      if (!GetEnvironmentVariableA("VANTORO_OWN_DISPLAY", NULL, 0))
         GTEST_SKIP() << "runs under its own display, as input.raw_input_under_a_display";
      input_test_start(&input_winraw);
      s = config_get_ptr();
      void *data = NULL;
      ASSERT_EQ(video_driver_input_get(&data), &input_winraw);
      ASSERT_NE(data, nullptr);
      // A window that the X server focuses, standing in for the main window.
      snprintf(title, sizeof(title), "vantoro-raw-input-%lu", GetCurrentProcessId());
      window = CreateWindowExA(0, "STATIC", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240, NULL, NULL,
                               GetModuleHandleA(NULL), NULL);
      ASSERT_NE(window, nullptr);
      pump_until([] { return false; }, 200);
      ASSERT_TRUE(test_xdotool(std::string("search --sync --name ") + title + " windowfocus --sync"));
      ASSERT_TRUE(pump_until([this] { return GetForegroundWindow() == window; }, 10000));
   }
   void TearDown() override
   {
      if (window)
      {
         test_xdotool("keyup z keyup x keyup Alt_L keyup Shift_L");
         DestroyWindow(window);
      }
      if (s)
         input_test_stop();
   }

   // Delivers this thread's messages (Raw Input's among them) and, when
   // poll is set, polls the front, until done answers true or the time
   // runs out.
   static bool pump_until(const std::function<bool()> &done, DWORD ms, bool poll = true)
   {
      DWORD start = GetTickCount();
      do
      {
         MSG msg;
         while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
         {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
         }
         if (poll)
            input_driver_poll();
         if (done())
            return true;
         MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
      } while (GetTickCount() - start < ms);
      return false;
   }

   static bool b_held()
   {
      return input_state(0, INPUT_DEVICE_JOYPAD, 0, 0) == 1;
   }

   struct settings *s = NULL;
   HWND window = NULL;
   char title[64] = "";
};
} // namespace

TEST_F(winraw_input, keys_sent_to_the_display_read_as_their_binds)
{
   EXPECT_EQ(input_keyboard_lookup[122], 0x5Au); // the driver's key map is the shared one
   EXPECT_EQ(input_keyboard_lookup[282], 0x70u);

   // z is user 1's b.
   ASSERT_TRUE(test_xdotool("keydown z"));
   ASSERT_TRUE(pump_until(b_held, 10000));
   EXPECT_EQ(input_state(0, INPUT_DEVICE_KEYBOARD, 0, 122), 1);
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 8), 0);

   // While keyboard mapping is blocked (a dialog types) the key is no bind.
   input_driver_keyboard_mapping_set_block(true);
   input_driver_poll();
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 0), 0);
   EXPECT_EQ(input_state(0, INPUT_DEVICE_KEYBOARD, 0, 122), 1);
   input_driver_keyboard_mapping_set_block(false);

   ASSERT_TRUE(test_xdotool("keyup z"));
   ASSERT_TRUE(pump_until([] { return !b_held(); }, 10000));
}

// A tap that begins and ends between two polls reads as held at the next
// poll and as released at the one after: it acts once.
TEST_F(winraw_input, a_key_pressed_and_released_between_two_polls_reads_held_once)
{
   input_driver_poll();
   ASSERT_FALSE(b_held());
   // xdotool's tap holds z for 12 ms; the left shift going down after it
   // marks the moment its press and release have both been delivered.
   ASSERT_TRUE(test_xdotool("key z keydown Shift_L"));
   ASSERT_TRUE(pump_until([] { return (GetAsyncKeyState(VK_LSHIFT) & 0x8000) != 0; }, 10000, false));
   pump_until([] { return false; }, 50, false);
   input_driver_poll();
   EXPECT_TRUE(b_held()) << "the tap was lost";
   input_driver_poll();
   EXPECT_FALSE(b_held()) << "the tap is seen once";
   ASSERT_TRUE(test_xdotool("keyup Shift_L"));
}

// A key held while the driver starts again (the drivers restart for a
// fullscreen toggle) reads as held at once, not as a new press at the
// keyboard's next repeat.
TEST_F(winraw_input, a_key_held_when_the_driver_starts_reads_as_held)
{
   ASSERT_TRUE(test_xdotool("keydown z"));
   ASSERT_TRUE(pump_until(b_held, 10000));
   input_test_stop();
   input_test_start(&input_winraw);
   input_driver_poll();
   EXPECT_TRUE(b_held());
   ASSERT_TRUE(test_xdotool("keyup z"));
   EXPECT_TRUE(pump_until([] { return !b_held(); }, 10000));
}

TEST_F(winraw_input, a_key_released_while_alt_is_held_is_released)
{
   // x is user 1's a.
   ASSERT_TRUE(test_xdotool("keydown x"));
   ASSERT_TRUE(pump_until([] { return input_state(0, INPUT_DEVICE_JOYPAD, 0, 8) == 1; }, 10000));
   ASSERT_TRUE(test_xdotool("keydown Alt_L keyup x"));
   bool released = pump_until([] { return input_state(0, INPUT_DEVICE_JOYPAD, 0, 8) == 0; }, 10000);
   test_xdotool("keyup Alt_L");
   EXPECT_TRUE(released);
}

TEST_F(winraw_input, the_left_shift_is_told_from_the_right)
{
   ASSERT_TRUE(test_xdotool("keydown Shift_L"));
   ASSERT_TRUE(pump_until([] { return input_state(0, INPUT_DEVICE_KEYBOARD, 0, 304) == 1; }, 10000));
   EXPECT_EQ(input_state(0, INPUT_DEVICE_KEYBOARD, 0, 303), 0);
   ASSERT_TRUE(test_xdotool("keyup Shift_L"));
   EXPECT_TRUE(pump_until([] { return input_state(0, INPUT_DEVICE_KEYBOARD, 0, 304) == 0; }, 10000));
}

TEST_F(winraw_input, ports_without_a_mouse_and_the_driver_slots)
{
   s->uints.input_mouse_index[0] = 99;
   input_config_binds[0][24].mbutton = INPUT_MOUSE_LEFT;
   input_driver_poll();
   EXPECT_EQ(input_state(0, INPUT_DEVICE_MOUSE, 0, INPUT_MOUSE_X), 0);
   EXPECT_EQ(input_state(0, INPUT_DEVICE_MOUSE, 0, INPUT_MOUSE_LEFT), 0);
   EXPECT_EQ(input_state(0, INPUT_DEVICE_LIGHTGUN, 0, INPUT_LIGHTGUN_TRIGGER), 0);
   EXPECT_EQ(input_state(0, INPUT_DEVICE_LIGHTGUN, 0, INPUT_LIGHTGUN_IS_OFFSCREEN), 0);

   uint64_t caps = 0;
   EXPECT_TRUE(input_driver_get_capabilities(&caps));
   // Joypad, mouse, keyboard, light gun, analog and pointer.
   EXPECT_EQ(caps, 126u);
   EXPECT_TRUE(input_driver_grab_mouse(true));
   EXPECT_TRUE(input_driver_grab_mouse(false));
   // No pad under Wine: the pad driver answers nothing, rumble is refused.
   EXPECT_FALSE(input_driver_set_rumble_state(0, KELO_RUMBLE_STRONG, 1000));
   EXPECT_FALSE(input_driver_set_rumble_state(20, KELO_RUMBLE_STRONG, 1000));
   EXPECT_EQ(input_state(0, INPUT_DEVICE_ANALOG, 0, 0), 0);
}

TEST_F(winraw_input, mouse_motion_and_buttons_reach_the_port_mouse)
{
   // Mouse buttons stand in for pad binds too.
   input_config_binds[0][24].mbutton = INPUT_MOUSE_LEFT;
   ASSERT_TRUE(test_xdotool("mousemove --sync 100 100"));
   pump_until([] { return false; }, 300);
   int moved_x = 0, moved_y = 0;
   ASSERT_TRUE(test_xdotool("mousemove_relative --sync 30 20"));
   bool moved = pump_until(
      [&] {
         moved_x += input_state(0, INPUT_DEVICE_MOUSE, 0, INPUT_MOUSE_X);
         moved_y += input_state(0, INPUT_DEVICE_MOUSE, 0, INPUT_MOUSE_Y);
         return moved_x >= 30 && moved_y >= 20;
      },
      10000);
   EXPECT_TRUE(moved) << moved_x << " " << moved_y;
   ASSERT_TRUE(test_xdotool("mousedown 1"));
   EXPECT_TRUE(pump_until([] { return input_state(0, INPUT_DEVICE_MOUSE, 0, INPUT_MOUSE_LEFT) == 1; }, 10000));
   EXPECT_EQ(input_state(0, INPUT_DEVICE_LIGHTGUN, 0, INPUT_LIGHTGUN_TRIGGER), 1);
   ASSERT_TRUE(test_xdotool("mouseup 1"));
   EXPECT_TRUE(pump_until([] { return input_state(0, INPUT_DEVICE_MOUSE, 0, INPUT_MOUSE_LEFT) == 0; }, 10000));
}

namespace
{
// A viewport of 200 pixels square at the screen's corner, inside the
// focused window (no main window: the mouse reads in screen pixels).
bool square_viewport(struct input_viewport *vp)
{
   *vp = {0, 0, 200, 200, 200, 200};
   return true;
}
} // namespace

// The pointer is the mouse: pressed with the left button, its place over
// the viewport in -32767..32767.
TEST_F(winraw_input, the_mouse_is_the_pointer_while_its_left_button_is_held)
{
   struct input_video_window saved = *input_video_window_ptr();
   input_video_window_ptr()->viewport = square_viewport;
   ASSERT_TRUE(test_xdotool("mousemove --sync 40 160"));
   ASSERT_TRUE(test_xdotool("mousemove_relative --sync 10 -10"));
   auto pointer = [](unsigned id) { return input_state(0, INPUT_DEVICE_POINTER, 0, id); };
   // 50 of 200 pixels is a quarter of the way from -32767.
   EXPECT_TRUE(pump_until([&] { return abs(pointer(INPUT_POINTER_X) + 16384) < 400; }, 10000))
      << pointer(INPUT_POINTER_X);
   EXPECT_NEAR(pointer(INPUT_POINTER_Y), 16383, 400);
   EXPECT_EQ(pointer(INPUT_POINTER_PRESSED), 0);
   ASSERT_TRUE(test_xdotool("mousedown 1"));
   EXPECT_TRUE(pump_until([&] { return pointer(INPUT_POINTER_PRESSED) == 1; }, 10000));
   // One pointer only.
   EXPECT_EQ(input_state(0, INPUT_DEVICE_POINTER, 1, INPUT_POINTER_PRESSED), 0);
   ASSERT_TRUE(test_xdotool("mouseup 1"));
   EXPECT_TRUE(pump_until([&] { return pointer(INPUT_POINTER_PRESSED) == 0; }, 10000));
   *input_video_window_ptr() = saved;
}

// A remap file moves x (user 1's a) onto b and drops z (b); on a
// keyboard-type user the same key types return.
TEST_F(winraw_input, a_remap_file_moves_drops_and_types_keys)
{
   test_scratch_dir dir;
   auto load = [&](const std::string &text) {
      std::string path = dir.file("game.rmp");
      test_write_file(path, text);
      return input_remapping_load_file(config_file_load(path.c_str(), 0, NULL), path.c_str());
   };
   s->bools.input_remap_binds_enable = true;
   s->uints.input_kelora_device[0] = INPUT_DEVICE_JOYPAD;
   ASSERT_TRUE(input_driver_mapper_init());
   ASSERT_TRUE(load("input_player1_btn_a = 0\ninput_player1_btn_b = -1\n"));
   auto a_held = [] { return input_state(0, INPUT_DEVICE_JOYPAD, 0, 8) == 1; };

   ASSERT_TRUE(test_xdotool("keydown x"));
   EXPECT_TRUE(pump_until(b_held, 10000));
   EXPECT_FALSE(a_held());
   ASSERT_TRUE(test_xdotool("keyup x"));
   EXPECT_TRUE(pump_until([] { return !b_held(); }, 10000));

   ASSERT_TRUE(test_xdotool("keydown z"));
   EXPECT_TRUE(pump_until([] { return input_state(0, INPUT_DEVICE_KEYBOARD, 0, 122) == 1; }, 10000));
   EXPECT_FALSE(b_held());
   EXPECT_FALSE(a_held());
   ASSERT_TRUE(test_xdotool("keyup z"));

   kelo_keyboard_event_t *slot = runloop_key_event_ptr();
   *slot = core_key;
   core_keys.clear();
   ASSERT_TRUE(load("input_kelora_device_p1 = 3\ninput_player1_key_a = 13\n"));
   ASSERT_TRUE(test_xdotool("keydown x"));
   auto typed = [](bool down) {
      return [down] {
         for (const auto &k : core_keys)
            if (k.first == down && k.second == 13)
               return true;
         return false;
      };
   };
   EXPECT_TRUE(pump_until(typed(true), 10000));
   EXPECT_EQ(input_state(0, INPUT_DEVICE_KEYBOARD, 0, 13), 1);
   ASSERT_TRUE(test_xdotool("keyup x"));
   core_keys.clear();
   EXPECT_TRUE(pump_until(typed(false), 10000));
   *slot = NULL;
   input_driver_mapper_deinit();
   input_remapping_set_defaults(true);
}
