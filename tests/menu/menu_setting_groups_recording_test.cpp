/*
 * Builds the menu's list of settings on top of fresh defaults and changes single rows in it,
 * checking what reaches the settings struct, the saved file, the log and the commands sent. A test
 * looks its row up by name with find, changes it through setting_set_from_text or one of its
 * actions, and then reads the result straight from the settings struct that the row edits. The
 * order in SetUp matters: the runloop and the defaults come first and the list is built last,
 * while TearDown releases the list before the runloop.
 */
#include "menu/menu_setting_groups.h"

#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cheat_manager.h"
#include "command.h"
#include "config/configuration.h"
#include "config/configuration_file.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "runloop.h"
#include "tests/menu/menu_setting_test_support.h"
#include "tests/menu/menu_test_events.h"
#include "tests/support/test_support.h"
#include "vantoro.h"

// What the recording, frame throttle and overlay rows do with values.
namespace
{
class menu_setting_groups_recording_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      cheat_manager_state_free();
      settings = config_get_ptr();
      ASSERT_NE(menu_setting_test_build(), nullptr);
   }
   void TearDown() override
   {
      menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   struct setting_record *find(const char *name)
   {
      struct setting_record *setting = setting_lookup_by_name(name);
      // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value; a
      // missing row therefore comes back as null, and the tests check for that before they use it.
      EXPECT_NE(setting, nullptr) << name;
      return setting;
   }

   struct settings *settings = nullptr;
};

TEST_F(menu_setting_groups_recording_test, the_stream_port_stays_one_a_socket_can_have)
{
   struct setting_record *port = find("udp_stream_port");
   ASSERT_NE(port, nullptr);
   // The expected addresses hold in mode 2, in which the change handler builds a local udp address
   // out of the port.
   settings->uints.streaming_mode = 2;
   // Typed past the end the value stops there (it would wrap with
   // wrap-around).
   settings->bools.menu_navigation_wraparound_enable = false;
   // 65536 is one more than the largest port and is held at 65535, 0 is raised to 1, and 56400
   // lies inside the range and passes unchanged.
   const struct
   {
      const char *typed;
      uint32_t kept;
      const char *url;
   } cases[] = {
      {"65535", 65535, "udp://127.0.0.1:65535"},
      {"65536", 65535, "udp://127.0.0.1:65535"},
      {"0", 1, "udp://127.0.0.1:1"},
      {"56400", 56400, "udp://127.0.0.1:56400"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.typed);
      // The change handler writes the address.
      EXPECT_EQ(setting_set_from_text(port, c.typed), 0);
      EXPECT_EQ(settings->uints.video_stream_port, c.kept);
      EXPECT_STREQ(settings->paths.video_stream_url, c.url);
   }
   // A larger port from an older file is brought down where it is used.
   test_scratch_dir dir;
   // Writing the member directly goes around the limits that typed text meets, so here the handler
   // itself has to bring 70000 down to 65535 and name the original number in the log.
   settings->uints.video_stream_port = 70000;
   std::string logged;
   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   {
      test_stderr_capture capture(dir.file("log.txt"));
      port->change_handler(port);
      logged = capture.finish();
   }
   *log_verbosity_flag() = verbose;
   EXPECT_STREQ(settings->paths.video_stream_url, "udp://127.0.0.1:65535");
   EXPECT_NE(logged.find("70000"), std::string::npos) << logged;
}

TEST_F(menu_setting_groups_recording_test, the_stream_key_stays_out_of_the_address)
{
   const char *key = "live-key-5e3f-9a1c";
   strlcpy(settings->arrays.youtube_stream_key, key, sizeof(settings->arrays.youtube_stream_key));
   strlcpy(settings->paths.video_stream_url, "udp://127.0.0.1:1", sizeof(settings->paths.video_stream_url));
   struct setting_record *mode = find("streaming_mode");
   struct setting_record *url = find("streaming_url");
   ASSERT_TRUE(mode && url);
   EXPECT_EQ(setting_set_from_text(mode, "1"), 0);
   // The address with the key is the recording's own, in memory.
   EXPECT_STREQ(settings->paths.video_stream_url, "udp://127.0.0.1:1");
   // The lists and the dump show a typed address masked.
   EXPECT_TRUE(setting_name_is_secret(url->name));

   test_scratch_dir dir;
   std::string path = dir.file("vantoro.cfg");
   ASSERT_TRUE(config_save_file(path.c_str()));
   std::string saved = test_read_file(path);
   // The search covers the whole file, so the key may not show up in readable form under another
   // name either.
   EXPECT_EQ(saved.find(key), std::string::npos);
   EXPECT_NE(saved.find("video_stream_url = \"dpapi:"), std::string::npos);
}

TEST_F(menu_setting_groups_recording_test, a_typed_address_is_cut_to_its_buffer)
{
   struct setting_record *url = find("streaming_url");
   ASSERT_NE(url, nullptr);
   // 9000 characters are more than the buffer holds: 8191 are kept and one more byte goes to the
   // terminator, and the kept part must be the start of the text.
   std::string typed(9000, 'u');
   EXPECT_EQ(setting_set_from_text(url, typed.c_str()), 0);
   EXPECT_EQ(strlen(settings->paths.video_stream_url), 8191u);
   EXPECT_EQ(std::string(settings->paths.video_stream_url), typed.substr(0, 8191));
}

TEST_F(menu_setting_groups_recording_test, fast_forward_takes_zero_and_the_overlay_look_applies_once_a_change)
{
   struct setting_record *ratio = find("fastforward_ratio");
   ASSERT_NE(ratio, nullptr);
   settings->floats.fastforward_ratio = 1.0f;
   ratio->action_left(ratio, false);
   EXPECT_EQ(settings->floats.fastforward_ratio, 0.0f);
   EXPECT_EQ(setting_set_from_text(ratio, "0"), 0);
   EXPECT_EQ(settings->floats.fastforward_ratio, 0.0f);

   // Every way of changing the opacity sends its command once.
   struct setting_record *opacity = find("input_overlay_opacity");
   ASSERT_NE(opacity, nullptr);
   settings->floats.input_overlay_opacity = 0.5f;
   const struct
   {
      const char *how;
      int (*change)(struct setting_record *setting);
   } ways[] = {
      {"right", [](struct setting_record *s) { return setting_handle_menu_action(s, 0, MENU_ACT_RIGHT); }},
      {"left", [](struct setting_record *s) { return setting_handle_menu_action(s, 0, MENU_ACT_LEFT); }},
      {"start", [](struct setting_record *s) { return setting_handle_menu_action(s, 0, MENU_ACT_START); }},
      {"typed", [](struct setting_record *s) { return setting_set_from_text(s, "0.25"); }},
      {"by name", [](struct setting_record *) { return menu_setting_set_by_name("input_overlay_opacity", "0.4"); }},
   };
   for (const auto &way : ways)
   {
      SCOPED_TRACE(way.how);
      // A new recorder for each way keeps the earlier commands out, and comparing with a list of
      // one catches a command sent twice as well as one not sent.
      menu_test_events events;
      EXPECT_EQ(way.change(opacity), 0);
      EXPECT_EQ(events.codes(), std::vector<unsigned>{EVENT_CMD_OVERLAY_SET_ALPHA});
   }
}
} // namespace
