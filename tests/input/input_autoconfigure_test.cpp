/*
 * Connects pads by name and checks which profile ends up in input_autoconf_binds, along with the
 * configured flags, the names and the title shown to the user. The fixture's connect() starts the
 * work as a task and waits for the queue, so results are read only after delivery; record_title
 * collects the titles on the way. Profiles come from files in the joypad driver's subfolder, then
 * from the folder above it, then from the built-in set. Binds, names and flags are global, so the
 * fixture brings the input state up and down around each test.
 */
#include "input/input_autoconfigure.h"
#include "input/input_binds.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "tests/input/input_test_driver.h"
#include "tests/support/test_support.h"

TEST(input_autoconfigure, reset_clears_pad_parts_and_name_indexes)
{
   input_autoconf_binds[3][8].joykey = 4;
   input_autoconf_binds[3][8].joyaxis = AXIS_POS(1);
   // A heap string, because this test frees it itself: the reset clears the button and the axis
   // but keeps the label.
   input_autoconf_binds[3][8].joykey_label = strdup("Cross");
   input_config_set_device_name(0, "Pad");
   // The shared name gives port 1 the index 2, so reading 0 after the reset shows that the indexes
   // were cleared too.
   input_config_set_device_name(1, "Pad");
   input_autoconfigure_configured[15] = true;
   input_autoconfigure_reset();
   EXPECT_FALSE(input_autoconfigure_configured[15]);
   EXPECT_EQ(input_autoconf_binds[3][8].joykey, NO_BTN);
   EXPECT_EQ(input_autoconf_binds[3][8].joyaxis, AXIS_NONE);
   EXPECT_STREQ(input_autoconf_binds[3][8].joykey_label, "Cross");
   EXPECT_EQ(input_config_get_device_name_index(1), 0u);
   free(input_autoconf_binds[3][8].joykey_label);
   // Set to null after the free, so that later code working on this global bind doesn't meet a
   // dangling pointer.
   input_autoconf_binds[3][8].joykey_label = NULL;
}

namespace
{
// Kept outside the fixture because the queue takes a plain function as its callback, which has no
// access to the test object.
std::vector<std::string> titles;

void record_title(struct task_record *, const char *text, unsigned, unsigned, bool)
{
   titles.push_back(text);
}

// Connect with the task on the threaded queue, as the program runs it; the
// profile folder is the test's own.
class input_autoconfigure_connect_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      input_test_start();
      s = config_get_ptr();
      s->bools.input_autodetect_enable = true;
      // The driver name also selects the profile subfolder, which is why use_folder() creates one
      // called xinput.
      strlcpy(s->arrays.input_joypad_driver, "xinput", sizeof(s->arrays.input_joypad_driver));
      titles.clear();
      task_queue_init(true, record_title);
   }
   void TearDown() override
   {
      // The queue goes down first, so no task can still be writing binds while the input state is
      // torn down.
      task_queue_deinit();
      input_test_stop();
   }
   // Connects name in port and waits for its task to be delivered.
   void connect(const char *name, unsigned port, bool answer = true)
   {
      // The answer tells whether the connect was accepted, not whether a profile matched: an
      // unknown pad also gives true.
      EXPECT_EQ(input_autoconfigure_connect(name, port), answer) << name;
      task_queue_wait(NULL, NULL);
   }
   void use_folder()
   {
      strlcpy(s->paths.joypad_autoconfig_dir, dir.path.c_str(), sizeof(s->paths.joypad_autoconfig_dir));
      // A failed ASSERT in a helper leaves only the helper; the calling test is marked as failed
      // but runs on.
      ASSERT_TRUE(path_mkdir(dir.file("xinput").c_str()));
   }
   test_scratch_dir dir;
   struct settings *s = NULL;
};
} // namespace

TEST_F(input_autoconfigure_connect_test, a_builtin_profile_for_user_2)
{
   // Names count users from 1 and ports count from 0, so user 2 sits in port 1, and the title
   // below says port #1.
   connect("XInput Controller (User 2)", 1);
   const struct input_bind *binds = input_autoconf_binds[1];
   EXPECT_EQ(binds[8].joykey, 1);               // a
   EXPECT_EQ(binds[0].joykey, 0);               // b
   // The low bits of a hat bind hold the hat number, so "| 0" means hat 0.
   EXPECT_EQ(binds[4].joykey, HAT_UP_MASK | 0); // up
   EXPECT_EQ(binds[18].joyaxis, AXIS_NEG(1));   // left Y plus
   EXPECT_EQ(binds[12].joyaxis, AXIS_POS(4));   // l2
   EXPECT_EQ(binds[BIND_TURBO].joykey, NO_BTN); // not in the profile
   EXPECT_TRUE(input_autoconfigure_configured[1]);
   EXPECT_STREQ(input_config_get_device_name(1), "XInput Controller (User 2)");
   // A built-in profile has no file, so the configuration name reads "N/A".
   EXPECT_STREQ(input_config_get_device_config_name(1), "N/A");
   EXPECT_EQ(titles, std::vector<std::string>({"100%: XInput Controller (User 2) configured in port #1."}));
}

TEST_F(input_autoconfigure_connect_test, an_unmatched_pad_keeps_empty_binds)
{
   // A stale button is planted first; finding NO_BTN afterwards shows that connect clears old
   // binds even when nothing matches.
   input_autoconf_binds[2][8].joykey = 5;
   connect("Arcade Stick", 2);
   EXPECT_EQ(input_autoconf_binds[2][8].joykey, NO_BTN);
   EXPECT_FALSE(input_autoconfigure_configured[2]);
   EXPECT_STREQ(input_config_get_device_name(2), "Arcade Stick");
   EXPECT_EQ(titles, std::vector<std::string>({"100%: Arcade Stick (0/0) not configured."}));
}

TEST_F(input_autoconfigure_connect_test, the_later_of_two_equal_files_wins)
{
   use_folder();
   // a.cfg and b.cfg name the same device and differ in the button for a, so the value 4 can only
   // come from b.cfg. c.cfg must not match "Pad".
   test_write_file(dir.file("xinput\\a.cfg"), "input_device = \"Pad\"\ninput_a_btn = 3\n");
   test_write_file(dir.file("xinput\\b.cfg"), "input_device = \"Pad\"\ninput_a_btn = 4\n"
                                              "input_device_display_name = \"Shown Pad\"\n"
                                              "input_swap_override = true\n"
                                              "input_a_btn_label = \"Cross\"\n");
   test_write_file(dir.file("xinput\\c.cfg"), "input_device = \"Other\"\ninput_a_btn = 5\n");
   *log_verbosity_flag() = true;
   // The capture has to surround the connect, with verbosity already on, or the log line checked
   // below would not be caught.
   test_stderr_capture capture(dir.file("log.txt"));
   connect("Pad", 0);
   std::string log = capture.finish();
   *log_verbosity_flag() = false;
   EXPECT_EQ(input_autoconf_binds[0][8].joykey, 4);
   EXPECT_STREQ(input_autoconf_binds[0][8].joykey_label, "Cross");
   EXPECT_TRUE(input_autoconfigure_swap_override);
   EXPECT_STREQ(input_config_get_device_display_name(0), "Shown Pad");
   EXPECT_STREQ(input_config_get_device_config_name(0), "b.cfg");
   EXPECT_NE(log.find("[autoconf]: selected configuration: " + dir.path + "/xinput/b.cfg\n"), std::string::npos) << log;
   // The title uses the display name from the profile, not the name the pad reported.
   EXPECT_EQ(titles, std::vector<std::string>({"100%: Shown Pad configured in port #0."}));

   // A second connect replaces the labels of the first.
   connect("Other", 0);
   EXPECT_EQ(input_autoconf_binds[0][8].joykey, 5);
   EXPECT_EQ(input_autoconf_binds[0][8].joykey_label, nullptr);
   // c.cfg doesn't mention the override, so the flag set by b.cfg must not survive the new
   // connect.
   EXPECT_FALSE(input_autoconfigure_swap_override);
}

// Without files in the driver's subfolder the folder itself is read; no
// match there leaves the built-in profiles.
TEST_F(input_autoconfigure_connect_test, the_folder_itself_then_the_builtins)
{
   // The subfolder exists but stays empty, which forces the search up to the folder itself.
   use_folder();
   test_write_file(dir.file("top.cfg"), "input_device = \"Top Pad\"\ninput_b_btn = 7\n"
                                        "input_device_type = \"remote\"\n");
   connect("Top Pad", 3);
   EXPECT_EQ(input_autoconf_binds[3][0].joykey, 7);
   // The user number in the name doesn't choose the port: this name says user 4, yet the profile
   // lands in port 4, which is the fifth user.
   connect("XBOX One Controller (User 4)", 4);
   EXPECT_EQ(input_autoconf_binds[4][8].joykey, 1);
   // The profile of type remote is announced without a port number.
   EXPECT_EQ(titles, std::vector<std::string>(
                        {"100%: Top Pad configured.", "100%: XBOX One Controller (User 4) configured in port #4."}));
}

TEST_F(input_autoconfigure_connect_test, name_indexes_count_each_group)
{
   const char *names[] = {"Pad", "Stick", "Pad", "Stick", "Wheel"};
   for (unsigned port = 0; port < 5; port++)
      connect(names[port], port);
   // Ports 0 and 2 share "Pad" and get 1 and 2, ports 1 and 3 do the same for "Stick", and the
   // lone "Wheel" gets 0. Port 0 was alone when it connected, so later connects must renumber
   // earlier ports.
   unsigned expected[] = {1, 1, 2, 2, 0};
   for (unsigned port = 0; port < 5; port++)
      EXPECT_EQ(input_config_get_device_name_index(port), expected[port]) << port;
}

TEST_F(input_autoconfigure_connect_test, autodetect_off_refuses)
{
   s->bools.input_autodetect_enable = false;
   input_autoconf_binds[0][8].joykey = 1;
   // connect() waits on the queue even after a refusal, so a title sent anyway would have arrived
   // before the check below.
   connect("XInput Controller (User 1)", 0, false);
   EXPECT_EQ(input_autoconf_binds[0][8].joykey, 1);
   EXPECT_TRUE(titles.empty());
   EXPECT_FALSE(input_autoconfigure_connect("Pad", INPUT_MAX_USERS));
}
