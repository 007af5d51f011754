/*
 * Calls runloop_main_init inside the test process with a made-up command line, then checks what it
 * returns and which core type is current. The fixture brings the runloop up and writes a config
 * and a content file before each test; start() hands that config over with the test's arguments.
 * The runloop state is global, so it is taken down again after each test.
 */
#include "vantoro.h"

#include "command.h"
#include "config/configuration.h"
#include "runloop.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class start_up : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_INIT, nullptr));
      config = dir.file("null.cfg");
      ASSERT_TRUE(test_write_file(config, "video_driver = \"null\"\nbuiltin_imageviewer_enable = \"true\"\n"));
      content = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(content, "content"));
   }
   void TearDown() override
   {
      // One test clears this global, so it is set back here before later tests run.
      content_launched_from_cli = true;
      runloop_ctl(RUNLOOP_CTL_DEINIT, nullptr);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   bool start(std::vector<std::string> args)
   {
      vector.set(config, args);
      return runloop_main_init(vector.argc(), vector.argv.data());
   }

   test_scratch_dir dir;
   std::string config, content;
   argument_vector vector;
};

const std::string refusing_core = std::string(VANTORO_TEST_BINARY_DIR) + "/tests/test_core_refuse.dll";

TEST_F(start_up, a_core_that_fails_at_the_first_start_ends_the_start_up)
{
   EXPECT_FALSE(start({"-L", refusing_core, content}));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_INITED, nullptr));
}

TEST_F(start_up, after_a_load_through_the_window_the_dummy_core_stands_in)
{
   // The arguments are those of the test above; this flag alone turns the failed start into a
   // success with the dummy core.
   content_launched_from_cli = false;
   EXPECT_TRUE(start({"-L", refusing_core, content}));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_INITED, nullptr));
   EXPECT_EQ(runloop_get_current_core_type(), CORE_TYPE_DUMMY);
}

TEST_F(start_up, a_picture_given_as_content_goes_to_the_image_viewer)
{
   std::string picture = dir.file("picture.png");
   ASSERT_TRUE(test_write_file(picture, "not really a picture"));
   // The result is not checked: the file is no real picture, and only the choice of core matters
   // here.
   start({"-L", refusing_core, picture});
   EXPECT_EQ(runloop_get_current_core_type(), CORE_TYPE_IMAGEVIEWER) << "not the configured core";
   EXPECT_TRUE(runloop_override_setting_is_set(OVERRIDE_CORE_PATH));
}

TEST_F(start_up, a_fatal_error_during_the_start_up_returns_false)
{
   EXPECT_FALSE(start({"--sram-mode", "sometimes"}));
   EXPECT_FALSE(runloop_get_error_on_init()) << "the start-up is over";
}
} // namespace
