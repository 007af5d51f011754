#include "runahead.h"

#include "command.h"
#include "config/configuration.h"
#include "content/content.h"
#include "core/core.h"
#include "gfx/video_front.h"
#include "kelora-common/log/log.h"
#include "run/paths.h"
#include "runloop.h"

#include "tests/input/input_test_driver.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char *const test_core_settings[] = {"TEST_CORE_STATE_SIZE", "TEST_CORE_STATE_PADDING", "TEST_CORE_LOG_QUERIES"};

// The copies of the core library in the program's temporary folder whose
// names start with prefix.
std::vector<std::string> copies_named(const std::string &prefix)
{
   char folder[4096];
   std::vector<std::string> found;
   if (!content_temp_directory(folder, sizeof(folder)))
      return found;
   WIN32_FIND_DATAA data;
   HANDLE search = FindFirstFileA((std::string(folder) + "\\" + prefix + "*").c_str(), &data);
   if (search == INVALID_HANDLE_VALUE)
      return found;
   do
      found.push_back(data.cFileName);
   while (FindNextFileA(search, &data));
   FindClose(search);
   return found;
}

std::string temp_copy_path(const std::string &name)
{
   char folder[4096];
   EXPECT_TRUE(content_temp_directory(folder, sizeof(folder)));
   return std::string(folder) + "\\" + name;
}

// The test core, started with content through the core-init event under
// a library name of this test's own, so that its copy in the shared
// temporary folder is this test's alone; frames reach the null video
// driver and read the test pad.
class runahead_core : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      input_test_start();
      struct settings *s = config_get_ptr();
      s->bools.history_list_enable = false;
      s->uints.input_poll_type_behavior = 1;
      *log_verbosity_flag() = true;
      call_log = scratch.file("calls.txt");
      SetEnvironmentVariableA("TEST_CORE_LOG", call_log.c_str());
      for (const char *name : test_core_settings)
         SetEnvironmentVariableA(name, nullptr);
      static unsigned made;
      core_name = "runahead" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(made++);
      core_path = scratch.file(core_name + ".dll");
      ASSERT_TRUE(CopyFileA(test_core_library_path("test_core.dll").c_str(), core_path.c_str(), FALSE));
   }
   void TearDown() override
   {
      command_event(EVENT_CMD_CORE_DEINIT, nullptr);
      SetEnvironmentVariableA("TEST_CORE_LOG", nullptr);
      for (const char *name : test_core_settings)
         SetEnvironmentVariableA(name, nullptr);
      *log_verbosity_flag() = false;
      input_test_stop();
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   void start(const std::vector<std::pair<std::string, std::string>> &env = {})
   {
      for (const auto &[name, value] : env)
         SetEnvironmentVariableA(name.c_str(), value.c_str());
      std::string rom = scratch.file("game.bin");
      ASSERT_TRUE(test_write_file(rom, "content"));
      frontend_path_set(FRONTEND_PATH_CORE, core_path.c_str());
      frontend_path_set(FRONTEND_PATH_CONTENT_NAME, rom.c_str());
      runloop_set_current_core_type(CORE_TYPE_PLAIN, false);
      enum core_type type = CORE_TYPE_PLAIN;
      ASSERT_TRUE(command_event(EVENT_CMD_CORE_INIT, &type));
      ASSERT_TRUE(content_is_inited());
      // A core unload before took the drivers with it.
      if (!video_driver_get_table())
      {
         *input_driver_current_ptr() = &input_test_driver;
         ASSERT_TRUE(init_video(NULL));
      }
      video_driver_set_active(true);
   }

   // The calls of the core (both instances) in one real frame.
   std::vector<std::string> real_frame(int frames, bool secondary, bool everything = false)
   {
      test_write_file(call_log, "");
      runahead_run(frames, secondary);
      std::vector<std::string> lines;
      std::istringstream in(test_read_file(call_log));
      std::string line;
      while (std::getline(in, line))
         if (everything || line.rfind("kelo_", 0) == 0)
            lines.push_back(line);
      return lines;
   }

   // The core's frame number on the screen.
   static unsigned shown_frame(void)
   {
      const void *data = nullptr;
      unsigned width = 0, height = 0;
      size_t pitch = 0;
      video_driver_cached_frame_get(&data, &width, &height, &pitch);
      return data ? *(const uint32_t *)data & 0xFF : 0xFFFFFFFF;
   }

   static bool has(const std::vector<std::string> &lines, const std::string &line)
   {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
   }

   test_scratch_dir scratch;
   std::string call_log;
   std::string core_name;
   std::string core_path;
};

// The frames after the first of the core's frame k, j = first..last, run
// on the cached input: each between a poll that does nothing and back.
void add_ahead(std::vector<std::string> *calls, unsigned first, unsigned last)
{
   for (unsigned j = first; j <= last; j++)
      for (const std::string &line :
           {std::string("kelo_set_input_poll"), std::string("kelo_set_input_state"), "kelo_run " + std::to_string(j),
            std::string("kelo_set_input_poll"), std::string("kelo_set_input_state")})
         calls->push_back(line);
}

// Per real frame k: with one instance the core runs n + 1 times, saves
// after the first and loads that state after the last; with the second
// instance the current core runs once and the copy, n frames ahead, once.
TEST_F(runahead_core, the_calls_of_each_real_frame_in_both_modes)
{
   for (bool secondary : {false, true})
      for (int n : {1, 2})
      {
         SCOPED_TRACE(std::string(secondary ? "second instance, " : "one instance, ") + std::to_string(n));
         command_event(EVENT_CMD_CORE_DEINIT, nullptr);
         start();
         std::vector<std::string> first = real_frame(n, secondary);
         ASSERT_FALSE(first.empty());
         EXPECT_EQ(first[0], "kelo_serialize_size");
         EXPECT_EQ(first[1], "kelo_set_input_state") << "the input hook";
         if (secondary)
         {
            EXPECT_TRUE(has(first, "kelo_init")) << "the copy starts";
            EXPECT_TRUE(has(first, "kelo_serialize 12"));
            EXPECT_TRUE(has(first, "kelo_unserialize 12")) << "the copy takes the state";
         }
         EXPECT_EQ(shown_frame(), (unsigned)n);

         for (unsigned k = 1; k <= 3; k++)
         {
            std::vector<std::string> expected = {"kelo_run " + std::to_string(k)};
            if (secondary)
               add_ahead(&expected, k + n, k + n);
            else
            {
               expected.push_back("kelo_serialize 12");
               add_ahead(&expected, k + 1, k + n);
               expected.push_back("kelo_unserialize 12");
            }
            EXPECT_EQ(real_frame(n, secondary), expected) << "frame " << k;
            EXPECT_EQ(shown_frame(), k + n);
         }
      }
}

// What changes the input or the state the copy ran from brings the copy to
// the current core's state (once); nothing else does.
TEST_F(runahead_core, the_second_instance_follows_the_current_core_only_after_a_change)
{
   start();
   const struct
   {
      const char *name;
      void (*change)(void);
      bool resync;
   } cases[] = {
      {"nothing", [] {}, false},
      // User 1's B is the key "z" (122) by default.
      {"a key pressed", [] { input_test.keys[122] = true; }, true},
      {"held, it is the same input", [] {}, false},
      {"released", [] { input_test.keys[122] = false; }, true},
      {"a reset of the core", [] { core_api_table_ptr()->reset(); }, true},
      {"a state loaded into the core",
       [] {
          struct core_api_table *core = core_api_table_ptr();
          unsigned char state[12];
          ASSERT_TRUE(core->serialize(state, sizeof(state)));
          ASSERT_TRUE(core->unserialize(state, sizeof(state)));
       },
       true},
      {"frames shown elsewhere (the menu)", [] { video_driver_frame(nullptr, 320, 240, 1280); }, true},
   };
   real_frame(2, true);
   real_frame(2, true);
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      c.change();
      EXPECT_EQ(has(real_frame(2, true), "kelo_unserialize 12"), c.resync);
      EXPECT_FALSE(has(real_frame(2, true), "kelo_unserialize 12")) << "once";
   }
}

// A core without states: the message once, then plain frames.
TEST_F(runahead_core, a_core_without_states_runs_plain_frames_after_one_message)
{
   start({{"TEST_CORE_STATE_SIZE", "0"}});
   runloop_msg_queue_clear();
   EXPECT_EQ(real_frame(2, false), (std::vector<std::string>{"kelo_serialize_size", "kelo_run 0"}));
   const char *text = runloop_msg_queue_pull();
   ASSERT_NE(text, nullptr);
   EXPECT_STREQ(text, "RunAhead has been disabled because this core does not support save states.");
   runloop_msg_queue_clear();
   for (unsigned k = 1; k <= 3; k++)
      EXPECT_EQ(real_frame(2, true), (std::vector<std::string>{"kelo_run " + std::to_string(k)}));
   EXPECT_EQ(runloop_msg_queue_pull(), nullptr);
}

TEST_F(runahead_core, the_warning_can_be_hidden)
{
   config_get_ptr()->bools.run_ahead_hide_warnings = true;
   start({{"TEST_CORE_STATE_SIZE", "0"}});
   runloop_msg_queue_clear();
   real_frame(1, false);
   EXPECT_EQ(runloop_msg_queue_pull(), nullptr);
}

// The copy is named like the core in "vantoro_temp", else "tmp" and five
// digits when that name cannot be written; it is gone after the unload.
TEST_F(runahead_core, the_library_copy_takes_a_free_name_and_goes_with_the_core)
{
   start();
   real_frame(1, true);
   EXPECT_EQ(copies_named(core_name), std::vector<std::string>{core_name + ".dll"});
   command_event(EVENT_CMD_CORE_DEINIT, nullptr);
   EXPECT_TRUE(copies_named(core_name).empty());

   // Held open without sharing, the first name cannot be written.
   HANDLE lock = CreateFileA(temp_copy_path(core_name + ".dll").c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
   ASSERT_NE(lock, INVALID_HANDLE_VALUE);
   std::vector<std::string> before = copies_named("tmp");
   start();
   real_frame(1, true);
   std::vector<std::string> made;
   for (const std::string &name : copies_named("tmp"))
      if (std::find(before.begin(), before.end(), name) == before.end())
         made.push_back(name);
   ASSERT_EQ(made.size(), 1u);
   EXPECT_EQ(made[0].size(), strlen("tmp00000.dll")) << made[0];
   EXPECT_EQ(made[0].find_first_not_of("0123456789", 3), 8u) << made[0];
   EXPECT_EQ(made[0].substr(8), ".dll");
   EXPECT_EQ(shown_frame(), 1u) << "the copy runs ahead";
   command_event(EVENT_CMD_CORE_DEINIT, nullptr);
   EXPECT_EQ(GetFileAttributesA(temp_copy_path(made[0]).c_str()), INVALID_FILE_ATTRIBUTES);
   CloseHandle(lock);
   DeleteFileA(temp_copy_path(core_name + ".dll").c_str());
}

// Each failure says so once and leaves the game running.
TEST_F(runahead_core, failures_fall_back_without_stalling)
{
   // No second instance for a core that is not a library: one instance.
   start();
   runloop_set_current_core_type(CORE_TYPE_IMAGEVIEWER, false);
   runloop_msg_queue_clear();
   EXPECT_TRUE(has(real_frame(1, true), "kelo_run 0"));
   EXPECT_STREQ(runloop_msg_queue_pull(),
                "Failed to create second instance.  RunAhead will now use only one instance.");
   runloop_set_current_core_type(CORE_TYPE_PLAIN, false);
   std::vector<std::string> expected = {"kelo_run 1", "kelo_serialize 12"};
   add_ahead(&expected, 2, 2);
   expected.push_back("kelo_unserialize 12");
   EXPECT_EQ(real_frame(1, true), expected);

   // A state the core cannot save turns run-ahead off until the core
   // unloads: plain frames, and the hooks are gone.
   kelo_serialize_t serialize = core_api_table_ptr()->serialize;
   core_api_table_ptr()->serialize = [](void *, size_t) { return false; };
   runloop_msg_queue_clear();
   real_frame(2, false);
   EXPECT_STREQ(runloop_msg_queue_pull(), "Failed to save state.  RunAhead has been disabled.");
   core_api_table_ptr()->serialize = serialize;
   EXPECT_EQ(real_frame(2, false), (std::vector<std::string>{"kelo_run 3"}));

   // After the unload it is available again; a copy that cannot take the
   // state (it expects a longer one) turns it off as well.
   command_event(EVENT_CMD_CORE_DEINIT, nullptr);
   start();
   SetEnvironmentVariableA("TEST_CORE_STATE_PADDING", "4");
   runloop_msg_queue_clear();
   std::vector<std::string> calls = real_frame(2, true);
   EXPECT_TRUE(has(calls, "kelo_unserialize 12"));
   EXPECT_STREQ(runloop_msg_queue_pull(), "Failed to load state.  RunAhead has been disabled.");
   EXPECT_TRUE(copies_named(core_name).empty()) << "the copy is not kept for nothing";
   EXPECT_EQ(real_frame(2, true), (std::vector<std::string>{"kelo_run 1"}));
}

// What the core learns through QUERY_AV_ENABLE: hidden frames are neither
// seen nor heard, states are saved and loaded as short-lived ones, and the
// copy's frames are not heard at all.
TEST_F(runahead_core, the_core_is_told_which_frames_are_seen_heard_and_kept)
{
   start({{"TEST_CORE_LOG_QUERIES", "1"}});
   std::vector<std::string> queries;
   auto query_lines = [&](int n, bool secondary) {
      queries.clear();
      for (const std::string &line : real_frame(n, secondary, true))
         if (line.rfind("queries", 0) == 0)
            queries.push_back(line);
   };
   query_lines(1, false);
   query_lines(1, false);
   // The null video driver never counts as seen; audio is off in this test.
   const std::vector<std::string> one = {"queries run 1 av 0 changed 0", "queries save av 4",
                                         "queries run 2 av 0 changed 0", "queries load av 4"};
   EXPECT_EQ(queries, one);
   command_event(EVENT_CMD_CORE_DEINIT, nullptr);
   start({{"TEST_CORE_LOG_QUERIES", "1"}});
   query_lines(2, true);
   query_lines(2, true);
   const std::vector<std::string> second = {"queries run 1 av 0 changed 0", "queries run 3 av 8 changed 0"};
   EXPECT_EQ(queries, second);
}

// The copy is told once that the options changed when the current core
// read one after a change.
TEST_F(runahead_core, the_second_instance_hears_of_changed_options_once)
{
   start({{"TEST_CORE_LOG_QUERIES", "1"}});
   strcpy(config_get_ptr()->paths.core_options_path, scratch.file("options.cfg").c_str());
   static const struct kelo_variable variables[] = {{"test_option", "Test option; a|b"}, {nullptr, nullptr}};
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_INIT, (void *)variables));
   real_frame(1, true);
   size_t index = 0;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTION_NEXT, &index));
   struct kelo_variable read = {"test_option", nullptr};
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_VARIABLE, &read)) << "as the current core reads it";
   std::vector<std::string> changed;
   for (int i = 0; i < 2; i++)
      for (const std::string &line : real_frame(1, true, true))
         if (line.rfind("queries run", 0) == 0)
            changed.push_back(line.substr(line.find("changed")));
   EXPECT_EQ(changed, (std::vector<std::string>{"changed 0", "changed 1", "changed 0", "changed 0"}))
      << "the current core, then the copy, in two frames";
}
} // namespace
