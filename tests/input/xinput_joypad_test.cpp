/*
 * Exercises the XInput joypad driver through init, poll, the queries and destroy, first with the
 * library the system supplies and then with stub libraries whose pads the tests set by hand. A
 * stub test runs twice: the parent writes a Wine override, starts this program again for that one
 * test and checks the exit code, while the child sees an environment variable and runs the body.
 * In the child the stub must be loaded and its pads set before init. Pad state reaches the
 * driver's answers through init or poll, so each change to the stub is followed by one of them.
 */
#include "input/input_binds.h"
#include "input/input_joypad_driver.h"
#include "kelora-common/log/log.h"

#include <windows.h>
#include <xinput.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace
{
typedef void (*stub_set_pad_t)(DWORD pad, BOOL connected, const XINPUT_STATE *state);
typedef void (*stub_get_vibration_t)(DWORD pad, XINPUT_VIBRATION *vibration);

// One of the table-answering XInput libraries, loaded before the driver
// asks for "xinput1_4.dll", so that the driver's load by name finds it.
struct xinput_stub
{
   // Builds the stub's path from the folder of the running program, so the working directory does
   // not matter. With the variant "guide", C:\build\input_tests.exe gives
   // C:\build\xinput_stub\guide\xinput1_4.dll. A failed lookup leaves a null pointer, which is why
   // the tests assert set_pad before they call it.
   explicit xinput_stub(const wchar_t *variant)
   {
      wchar_t path[MAX_PATH];
      DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
      std::wstring exe(path, length);
      // The + 1 keeps the last separator in the folder part.
      std::wstring dll = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"xinput_stub\\" + variant + L"\\xinput1_4.dll";
      module = LoadLibraryW(dll.c_str());
      set_pad = (stub_set_pad_t)(void *)GetProcAddress(module, "xinput_stub_set_pad");
      get_vibration = (stub_get_vibration_t)(void *)GetProcAddress(module, "xinput_stub_get_vibration");
   }
   ~xinput_stub()
   {
      // Gives back only the reference taken in the constructor; Windows counts loads per module.
      // The tests call destroy before this runs at the end of their scope.
      if (module)
         FreeLibrary(module);
   }
   HMODULE module = NULL;
   stub_set_pad_t set_pad = NULL;
   stub_get_vibration_t get_vibration = NULL;
};

// Wine takes its own xinput1_4 for any file of that name unless this
// program's overrides, read when a process starts, say otherwise: the
// tests with a stub set that override in the build's prefix and run again
// in a child process.
bool stub_override_active(void)
{
   // With no buffer the call returns the size the value needs, terminator included: 2 for "1", and
   // 0 when the variable is not set.
   return GetEnvironmentVariableA("VANTORO_XINPUT_STUB", NULL, 0) != 0;
}

// Returns the child's exit code, which is 0 when its test passed, or -1 when the key, the process
// or the wait failed. The caller therefore has a single value to compare with 0.
int rerun_with_stub_override(void)
{
   HKEY key;
   // The key is bound to the program name input_tests.exe, so the override applies only while the
   // test binary keeps that name.
   if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\input_tests.exe\\DllOverrides", 0, NULL, 0,
                       KEY_SET_VALUE, NULL, &key, NULL) != ERROR_SUCCESS)
      return -1;
   static const char order[] = "native,builtin";
   // sizeof counts the terminating zero, which a REG_SZ value should include.
   RegSetValueExA(key, "xinput1_4", 0, REG_SZ, (const BYTE *)order, sizeof(order));
   RegCloseKey(key);

   char exe[MAX_PATH];
   GetModuleFileNameA(NULL, exe, MAX_PATH);
   const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
   // The filter names the running test alone, so the child does not repeat the whole suite. The
   // quotes keep a program path with spaces in one piece.
   std::string command = std::string("\"") + exe + "\" --gtest_filter=" + test->test_suite_name() + "." + test->name();
   STARTUPINFOA si = {};
   si.cb = sizeof(si);
   PROCESS_INFORMATION pi = {};
   // The child inherits this environment, so the variable is set just around the start. Left set,
   // it would make later stub tests in the parent skip their child and run without the override.
   SetEnvironmentVariableA("VANTORO_XINPUT_STUB", "1");
   BOOL started = CreateProcessA(NULL, &command[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi);
   SetEnvironmentVariableA("VANTORO_XINPUT_STUB", NULL);
   if (!started)
      return -1;
   // Stays -1 if the child is still running after two minutes; it is then ended and the test
   // fails.
   DWORD code = (DWORD)-1;
   if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0)
      GetExitCodeProcess(pi.hProcess, &code);
   else
      TerminateProcess(pi.hProcess, 1);
   CloseHandle(pi.hThread);
   CloseHandle(pi.hProcess);
   return (int)code;
}

// Must stand first in a test body, because its return ends the parent's copy of the test before
// any stub is loaded.
#define RUN_WITH_STUB()                         \
   if (!stub_override_active())                 \
   {                                            \
      EXPECT_EQ(rerun_with_stub_override(), 0); \
      return;                                   \
   }

// Puts the result of run on the first line and the captured stderr after it, so one string answers
// both questions. Verbosity is forced on for the call and then put back, since the tests look for
// messages that depend on it.
std::string capture_log(bool (*run)(void))
{
   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   testing::internal::CaptureStderr();
   bool ok = run();
   std::string log = testing::internal::GetCapturedStderr();
   *log_verbosity_flag() = verbose;
   return (ok ? "ok\n" : "failed\n") + log;
}

bool init_xinput(void)
{
   return xinput_joypad.init(NULL);
}
} // namespace

TEST(xinput_joypad, the_system_library_without_pads)
{
   input_config_reset();
   std::string log = capture_log(init_xinput);
   EXPECT_EQ(log.find("ok\n"), 0u) << log;
   EXPECT_NE(log.find("[XInput]: Found XInput v1.4.\n"), std::string::npos) << log;
   EXPECT_EQ(log.find("Pads connected"), std::string::npos) << log;
   xinput_joypad.poll();
   // XInput has users 0 to 3, so pad 4 also checks an index past the last one.
   for (unsigned pad = 0; pad < 5; pad++)
   {
      EXPECT_FALSE(xinput_joypad.query_pad(pad));
      EXPECT_FALSE(xinput_joypad.button(pad, 0));
      EXPECT_EQ(xinput_joypad.axis(pad, AXIS_POS(0)), 0);
      EXPECT_EQ(xinput_joypad.name(pad), nullptr);
      EXPECT_FALSE(xinput_joypad.set_rumble(pad, 0, 1000));
   }
   EXPECT_EQ(input_config_get_device_name(0), nullptr);
   xinput_joypad.destroy();
}

// Started and ended a thousand times, as content loads do, with Wine's own
// library, whose device thread must never be left running in a library
// that is gone.
TEST(xinput_joypad, the_driver_starts_and_ends_again_and_again)
{
   input_config_reset();
   for (unsigned round = 0; round < 1000; round++)
   {
      ASSERT_TRUE(xinput_joypad.init(NULL)) << round;
      xinput_joypad.poll();
      EXPECT_FALSE(xinput_joypad.query_pad(0));
      xinput_joypad.destroy();
   }
}

// Checks one pad from detection through reading and rumble to unplugging.
TEST(xinput_joypad, a_connected_pad_reads_buttons_axes_and_rumbles)
{
   RUN_WITH_STUB();
   input_config_reset();
   xinput_stub stub(L"guide");
   ASSERT_TRUE(stub.set_pad);
   XINPUT_STATE state = {};
   // 0x400 has no XINPUT_GAMEPAD_ name in use here; it is expected as button 10 below.
   state.Gamepad.wButtons = XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_START | XINPUT_GAMEPAD_DPAD_LEFT | 0x400;
   state.Gamepad.sThumbLX = -32768;
   state.Gamepad.sThumbLY = 1200;
   state.Gamepad.sThumbRX = 32767;
   state.Gamepad.bLeftTrigger = 255;
   state.Gamepad.bRightTrigger = 128;
   stub.set_pad(0, TRUE, &state);

   std::string log = capture_log(init_xinput);
   EXPECT_NE(log.find("[XInput]: Found controller, user #0\n"), std::string::npos) << log;
   EXPECT_NE(log.find("[XInput]: Pads connected: 1\n"), std::string::npos) << log;
   EXPECT_NE(log.find("[XInput]: Attempting autoconf for \"XInput Controller (User 1)\", user #0\n"), std::string::npos)
      << log;
   // Autoconf is announced for slots without a pad too, by number only.
   EXPECT_NE(log.find("[XInput]: Attempting autoconf for user #15\n"), std::string::npos) << log;
   EXPECT_EQ(log.find("No guide button"), std::string::npos) << log;
   EXPECT_STREQ(input_config_get_device_name(0), "XInput Controller (User 1)");
   EXPECT_STREQ(xinput_joypad.name(0), "XInput Controller (User 1)");
   EXPECT_EQ(xinput_joypad.name(1), nullptr);

   // A is button 0, START is 6 and 0x400 is 10. A hat mask asks for one direction of the pad, and
   // NO_BTN must never read as pressed.
   struct
   {
      uint16_t joykey;
      bool pressed;
   } buttons[] = {{0, true},
                  {1, false},
                  {6, true},
                  {7, false},
                  {10, true},
                  {11, false},
                  {HAT_LEFT_MASK, true},
                  {HAT_UP_MASK | 3, false},
                  {HAT_RIGHT_MASK, false},
                  {NO_BTN, false}};
   for (const auto &b : buttons)
      EXPECT_EQ(xinput_joypad.button(0, b.joykey), b.pressed) << b.joykey;

   // Each half of an axis reads 0 while the stick is on the other side. -32768 becomes -32767, so
   // that its negation still fits in 16 bits. Triggers are scaled from 0..255 to 0..32767: 128 *
   // 32767 / 255 is 16447 after truncation.
   struct
   {
      uint32_t joyaxis;
      int16_t value;
   } axes[] = {{AXIS_POS(0), 0},     {AXIS_NEG(0), -32767}, {AXIS_POS(1), 1200},  {AXIS_NEG(1), 0},
               {AXIS_POS(2), 32767}, {AXIS_POS(4), 32767},  {AXIS_POS(5), 16447}, {AXIS_NEG(4), 0},
               {AXIS_POS(6), 0},     {AXIS_NONE, 0},        {0x00050006u, 0}};
   for (const auto &a : axes)
      EXPECT_EQ(xinput_joypad.axis(0, a.joyaxis), a.value) << std::hex << a.joyaxis;

   // Motor 0 is the left and motor 1 the right. The stub must hold both speeds afterwards, so
   // setting the second may not clear the first; a third motor and an absent pad are refused.
   EXPECT_TRUE(xinput_joypad.set_rumble(0, 0, 40000));
   EXPECT_TRUE(xinput_joypad.set_rumble(0, 1, 1000));
   EXPECT_FALSE(xinput_joypad.set_rumble(0, 2, 1000));
   EXPECT_FALSE(xinput_joypad.set_rumble(1, 0, 1000));
   XINPUT_VIBRATION vibration = {};
   stub.get_vibration(0, &vibration);
   EXPECT_EQ(vibration.wLeftMotorSpeed, 40000);
   EXPECT_EQ(vibration.wRightMotorSpeed, 1000);

   // The pad's state changes are read at the next poll; a pad unplugged
   // reads released.
   state.Gamepad.wButtons = XINPUT_GAMEPAD_B;
   stub.set_pad(0, TRUE, &state);
   EXPECT_TRUE(xinput_joypad.button(0, 0));
   xinput_joypad.poll();
   EXPECT_FALSE(xinput_joypad.button(0, 0));
   EXPECT_TRUE(xinput_joypad.button(0, 1));
   stub.set_pad(0, FALSE, NULL);
   xinput_joypad.poll();
   EXPECT_FALSE(xinput_joypad.query_pad(0));
   EXPECT_FALSE(xinput_joypad.button(0, 1));
   xinput_joypad.destroy();
}

// A single poll must notice the new pad, start the driver again and leave the pad readable, with
// no call to init by the test.
TEST(xinput_joypad, a_pad_plugged_in_reloads_the_driver)
{
   RUN_WITH_STUB();
   input_config_reset();
   xinput_stub stub(L"guide");
   ASSERT_TRUE(stub.set_pad);
   XINPUT_STATE state = {};
   stub.set_pad(0, TRUE, &state);
   ASSERT_TRUE(xinput_joypad.init(NULL));
   EXPECT_EQ(input_config_get_device_name(1), nullptr);

   state.Gamepad.wButtons = XINPUT_GAMEPAD_Y;
   stub.set_pad(1, TRUE, &state);
   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   testing::internal::CaptureStderr();
   // The library message is expected from inside this poll, which shows that the reload happened
   // here.
   xinput_joypad.poll();
   std::string log = testing::internal::GetCapturedStderr();
   *log_verbosity_flag() = verbose;
   EXPECT_NE(log.find("[XInput]: Found XInput v1.4.\n"), std::string::npos) << log;
   EXPECT_NE(log.find("[XInput]: Pads connected: 2\n"), std::string::npos) << log;
   EXPECT_TRUE(xinput_joypad.query_pad(1));
   EXPECT_TRUE(xinput_joypad.button(1, 3));
   EXPECT_STREQ(input_config_get_device_name(1), "XInput Controller (User 2)");
   // Two pads of one kind are told apart by number.
   EXPECT_EQ(input_config_get_device_name_index(1), 0u);
   xinput_joypad.destroy();
}

// The pad holds 0x400 as in the guide test, but button 10 must stay released while button 9, the
// right thumb, still reads.
TEST(xinput_joypad, without_the_guide_export_the_guide_button_is_not_read)
{
   RUN_WITH_STUB();
   input_config_reset();
   xinput_stub stub(L"plain");
   ASSERT_TRUE(stub.set_pad);
   XINPUT_STATE state = {};
   state.Gamepad.wButtons = 0x400 | XINPUT_GAMEPAD_RIGHT_THUMB;
   stub.set_pad(0, TRUE, &state);
   std::string log = capture_log(init_xinput);
   EXPECT_NE(log.find("[XInput]: No guide button support.\n"), std::string::npos) << log;
   EXPECT_TRUE(xinput_joypad.button(0, 9));
   EXPECT_FALSE(xinput_joypad.button(0, 10));
   xinput_joypad.destroy();
}
