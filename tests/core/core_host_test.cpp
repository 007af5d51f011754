/*
 * Takes a core through start, content loading, running and stopping, using small test libraries
 * that write every call they receive to a file. core_start binds the library's entry points into a
 * global table and calls the loader passed to it, which hands the content to core_load_game.
 * core_stop then undoes this, and the tests compare the recorded order of calls with the expected
 * one. Environment variables name the call log and switch on optional behaviour of the test core,
 * so they are set before the start. The last tests check memory map preprocessing, core logging
 * and performance counters without a library.
 */
#include "core/core.h"

#include "config/configuration.h"
#include "core/core_environment.h"
#include "gfx/video_front.h"
#include "input/input_front.h"
#include "kelora-common/log/log.h"
#include "kelora-common/time/perf_counter.h"
#include "run/paths.h"
#include "runloop.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// The core's own record of what the front end called, one line per call.
std::vector<std::string> read_call_log(const std::string &path, bool entry_points_only)
{
   // With the filter on, only lines that begin with kelo_ remain. This drops the env lines, which
   // record commands sent by the core, and the camera messages.
   std::vector<std::string> lines;
   std::istringstream in(test_read_file(path));
   std::string line;
   while (std::getline(in, line))
      if (!entry_points_only || line.rfind("kelo_", 0) == 0)
         lines.push_back(line);
   return lines;
}

const char *const test_core_callbacks[] = {"TEST_CORE_AUDIO_CALLBACK", "TEST_CORE_KEYBOARD", "TEST_CORE_FRAME_TIME",
                                           "TEST_CORE_CAMERA", "TEST_CORE_PERF"};
// SetUp and TearDown clear exactly these names. A switch added to the callback list above must be
// added here too, or it would stay set for the tests that follow.
const char *const test_core_settings[] = {
   "TEST_CORE_NO_GAME",        "TEST_CORE_FULLPATH",       "TEST_CORE_SUBSYSTEMS",
   "TEST_CORE_SUBSYSTEM_ROMS", "TEST_CORE_AUDIO_CALLBACK", "TEST_CORE_KEYBOARD",
   "TEST_CORE_FRAME_TIME",     "TEST_CORE_CAMERA",         "TEST_CORE_PERF"};

// Each test gets a core table, a call log and switches in a known state. googletest builds a new
// fixture object per test, so the scratch directory and the log path are not shared.
class core_host : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      *log_verbosity_flag() = true;
      log_path = scratch.file("calls.txt");
      SetEnvironmentVariableA("TEST_CORE_LOG", log_path.c_str());
      // A null value deletes the variable, so a switch that was set in the surrounding environment
      // cannot change a test.
      for (const char *name : test_core_settings)
         SetEnvironmentVariableA(name, nullptr);
      core_supports_no_game = false;
   }
   void TearDown() override
   {
      // This also runs after tests that have already stopped the core or never started one, so
      // core_stop has to cope with being called again. The log variable is removed only
      // afterwards, because stopping can still produce calls.
      core_stop(NULL);
      SetEnvironmentVariableA("TEST_CORE_LOG", nullptr);
      for (const char *name : test_core_settings)
         SetEnvironmentVariableA(name, nullptr);
      *log_verbosity_flag() = false;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // The loader that core_start calls back. It is static so that it can be passed as a plain
   // function pointer, and tests also call it directly to load once more.
   static bool load_one_file(void)
   {
      // Static storage keeps the bytes valid after the return. Their size is the 4 at the end of
      // the recorded kelo_load_game line.
      static const char data[4] = {1, 2, 3, 4};
      struct kelo_game_info info = {"Z:\\roms\\game.bin", data, sizeof(data), nullptr};
      return core_load_game(nullptr, &info, 1);
   }

   test_scratch_dir scratch;
   std::string log_path;
};

TEST_F(core_host, start_and_stop_call_the_core_in_the_fixed_order)
{
   frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core.dll").c_str());
   ASSERT_TRUE(core_start(CORE_TYPE_PLAIN, load_one_file));
   struct core_api_table *table = core_api_table_ptr();
   EXPECT_TRUE(table->entry_points_bound);
   EXPECT_TRUE(table->core_started);
   EXPECT_TRUE(table->content_loaded);
   // core_start does not run a frame by itself. This call produces the single kelo_run line in the
   // list below.
   table->run();
   core_stop(NULL);

   // The order is part of the contract. The environment callback is set before kelo_init, the API
   // version is asked only after the content was loaded, and the video, audio and input callbacks
   // follow once the version is accepted.
   const std::vector<std::string> expected = {
      "kelo_get_system_info",
      "kelo_set_environment",
      "kelo_init",
      "kelo_load_game Z:\\roms\\game.bin 4",
      "kelo_api_version",
      "kelo_set_video_refresh",
      "kelo_set_audio_sample",
      "kelo_set_audio_sample_batch",
      "kelo_set_input_state",
      "kelo_set_input_poll",
      "kelo_get_system_av_info",
      "kelo_run 0",
      "kelo_unload_game",
      "kelo_deinit",
   };
   EXPECT_EQ(read_call_log(log_path, true), expected);
   // The log interface is granted inside kelo_set_environment, XRGB8888 in the load.
   std::vector<std::string> all = read_call_log(log_path, false);
   // An env line holds the command number and the answer. The unfiltered log begins with
   // get_system_info, set_environment, env 27, init, load_game and env 10, which puts the two
   // grants at index 2 and 5.
   EXPECT_EQ(all[2], "env 27 1");
   EXPECT_EQ(all[5], "env 10 1");
   EXPECT_FALSE(core_api_table_ptr()->entry_points_bound) << "the stop clears the table";
}

// What the teardown saw: it runs after the core's last call, with the
// core's library still loaded and nothing of the core left to call.
struct teardown_view
{
   // Passed to core_stop as its teardown. It takes no argument, so the log path comes in and the
   // findings go out through static members.
   static void look(void)
   {
      ran = true;
      // GetModuleHandle does not add a reference, so asking does not keep the library loaded.
      library_loaded = GetModuleHandleA("test_core.dll") != NULL;
      // Read at this moment to keep what was logged before the teardown. Reading the file after
      // core_stop would not show whether a call came too late.
      calls = test_read_file(log_path);
      kelo_keyboard_event_t *key = nullptr;
      // Yields the address of the runloop's slot for the callback, not the callback itself. The
      // pointer is therefore set while the slot it points to may be empty.
      runloop_ctl(RUNLOOP_CTL_GET_KEY_CB_PTR, &key);
      // One leftover is enough to make this true: either half of the audio callback, the keyboard
      // or frame time callback, or a registered counter.
      handed_over_left = core_environment_audio_callback_ptr()->callback ||
                         core_environment_audio_callback_ptr()->set_state || (key && *key) ||
                         runloop_frame_time.callback || perf_core_counter_count() != 0;
   }
   static bool ran;
   static bool library_loaded;
   static bool handed_over_left;
   static std::string calls;
   static std::string log_path;
};
bool teardown_view::ran;
bool teardown_view::library_loaded;
bool teardown_view::handed_over_left;
std::string teardown_view::calls;
std::string teardown_view::log_path;

TEST_F(core_host, stop_forgets_what_the_core_handed_over_and_unloads_its_library_last)
{
   // Set before the start, so that the core hands over its callbacks while it is being initialised
   // and loaded.
   for (const char *name : test_core_callbacks)
      SetEnvironmentVariableA(name, "1");
   frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core.dll").c_str());
   ASSERT_TRUE(core_start(CORE_TYPE_PLAIN, load_one_file));
   // The camera driver must be running, or the stop would have no camera to end and the core would
   // not record the message looked for below.
   ASSERT_TRUE(camera_driver_ctl(CAMERA_CTL_INIT, nullptr));
   struct core_api_table *table = core_api_table_ptr();
   kelo_keyboard_event_t *key = nullptr;
   runloop_ctl(RUNLOOP_CTL_GET_KEY_CB_PTR, &key);
   ASSERT_NE(key, nullptr);
   // These checks establish the starting point. If a callback had never been set, finding it null
   // after the stop would prove nothing.
   EXPECT_NE(*key, nullptr);
   EXPECT_NE(core_environment_audio_callback_ptr()->callback, nullptr);
   EXPECT_NE(runloop_frame_time.callback, nullptr);
   EXPECT_EQ(perf_core_counter_count(), 1u);
   // A frame of the core's own memory, as the video front keeps the last one.
   video_driver_cached_frame_set(table->get_memory_data(KELO_MEMORY_SAVE_RAM), 4, 4, 16);

   teardown_view::log_path = log_path;
   core_stop(teardown_view::look);

   ASSERT_TRUE(teardown_view::ran);
   EXPECT_TRUE(teardown_view::library_loaded) << "the library goes after the teardown";
   EXPECT_FALSE(teardown_view::handed_over_left) << "the teardown can reach nothing of the core";
   const std::string &calls = teardown_view::calls;
   // The text kelo_deinit with its line break is 12 characters long, so this compares the very end
   // of the log.
   EXPECT_EQ(calls.substr(calls.size() - 12), "kelo_deinit\n") << "the core's last call comes before the teardown";
   // Finding the line is enough to prove the order: the log ends with kelo_deinit, so the camera
   // message must stand before it.
   size_t camera_end = calls.find("camera deinitialized\n");
   EXPECT_NE(camera_end, std::string::npos) << "the camera tells the core that it ends, before kelo_deinit";
   EXPECT_EQ(calls.find("after deinit"), std::string::npos) << calls;

   EXPECT_EQ(GetModuleHandleA("test_core.dll"), (HMODULE)NULL) << "the library is unloaded";
   const void *frame = nullptr;
   video_driver_cached_frame_get(&frame, nullptr, nullptr, nullptr);
   EXPECT_EQ(frame, nullptr) << "the cached frame was the core's";
   // The slot belongs to the runloop and not to the core, so it can still be read after the
   // library is gone.
   EXPECT_EQ(*key, nullptr);
   EXPECT_EQ(core_environment_audio_callback_ptr()->callback, nullptr);
   EXPECT_EQ(runloop_frame_time.callback, nullptr);
   EXPECT_EQ(perf_core_counter_count(), 0u);
   EXPECT_EQ(runloop_system_info_ptr()->info.core_name, nullptr) << "its texts lived in its library";
   EXPECT_FALSE(core_api_table_ptr()->entry_points_bound);
}

// Stands in for the front end's video and audio output. The core calls plain functions, so the
// last frame and its samples are kept in static members.
struct frame_capture
{
   static void video(const void *data, unsigned width, unsigned height, size_t pitch)
   {
      // Only the pointer is kept. The pixels stay in the core's memory and must be read before the
      // core is stopped.
      pixels = (const uint32_t *)data;
      frame_width = width;
      frame_pitch = pitch;
      (void)height;
   }
   static size_t audio(const int16_t *data, size_t frames)
   {
      // The samples are copied. A frame is one left and one right value, hence frames * 2, and
      // returning frames reports all of them as consumed.
      samples.assign(data, data + frames * 2);
      return frames;
   }
   static const uint32_t *pixels;
   static unsigned frame_width;
   static size_t frame_pitch;
   static std::vector<int16_t> samples;
};
const uint32_t *frame_capture::pixels;
unsigned frame_capture::frame_width;
size_t frame_capture::frame_pitch;
std::vector<int16_t> frame_capture::samples;

// What later tests rely on: the test core's picture, tone, save RAM and state.
TEST_F(core_host, the_test_core_draws_plays_and_keeps_its_state)
{
   frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core.dll").c_str());
   ASSERT_TRUE(core_start(CORE_TYPE_PLAIN, load_one_file));
   struct core_api_table *table = core_api_table_ptr();
   // Replaced after the start, because core_start installs callbacks of its own, and before the
   // first frame is run.
   table->set_video_refresh(frame_capture::video);
   table->set_audio_sample_batch(frame_capture::audio);
   table->run();
   ASSERT_NE(frame_capture::pixels, nullptr);
   // 320 pixels of 4 bytes make 1280 bytes per row.
   EXPECT_EQ(frame_capture::frame_pitch, 1280u);
   // The pixel in row 20, column 10 holds 0x0A for the column, 0x14 for the row and the frame
   // count, still 0, in the lowest byte.
   EXPECT_EQ(frame_capture::pixels[20 * 320 + 10], 0x000A1400u);
   // 48000 samples a second at 60 frames a second give 800 per video frame, and two channels make
   // 1600.
   ASSERT_EQ(frame_capture::samples.size(), 1600u);
   EXPECT_EQ(frame_capture::samples[0], 0);
   // A period of 440 Hz lasts about 109 samples, so the first peak lies near sample 27. Left and
   // right stand next to each other and carry the same tone.
   EXPECT_EQ(frame_capture::samples[2 * 27], frame_capture::samples[2 * 27 + 1]);
   EXPECT_NEAR(frame_capture::samples[2 * 27], 10000, 10) << "a quarter period of 440 Hz at 48000 Hz";

   const uint8_t *sram = (const uint8_t *)table->get_memory_data(KELO_MEMORY_SAVE_RAM);
   ASSERT_EQ(table->get_memory_size(KELO_MEMORY_SAVE_RAM), 8192u);
   EXPECT_EQ(sram[100], 101);

   std::vector<uint8_t> state(table->serialize_size());
   ASSERT_EQ(state.size(), 12u);
   // Saved after one frame, when the count is 1. The second run draws 1 and moves the count on,
   // and after the restore the third run draws 1 again where it would otherwise draw 2.
   ASSERT_TRUE(table->serialize(state.data(), state.size()));
   table->run();
   EXPECT_EQ(frame_capture::pixels[0] & 0xFF, 1u);
   ASSERT_TRUE(table->unserialize(state.data(), state.size()));
   table->run();
   EXPECT_EQ(frame_capture::pixels[0] & 0xFF, 1u) << "the frame count came back from the state";
   // The length is right and only the content is wrong, so the core must check what the state
   // holds and not just its size.
   EXPECT_FALSE(table->unserialize("XXXXXXXXXXXX", 12));
}

TEST_F(core_host, start_records_system_and_timing_information)
{
   frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core.dll").c_str());
   ASSERT_TRUE(core_start(CORE_TYPE_PLAIN, load_one_file));
   EXPECT_STREQ(runloop_system_info_ptr()->info.core_name, "test core");
   const struct kelo_system_av_info *av = runloop_av_info_ptr();
   EXPECT_EQ(av->geometry.base_w, 320u);
   EXPECT_EQ(av->geometry.base_h, 240u);
   EXPECT_DOUBLE_EQ(av->timing.frame_rate, 60.0);
   EXPECT_DOUBLE_EQ(av->timing.audio_rate, 48000.0);
   // The start also fills the record of callbacks that the front end uses. Comparing addresses
   // shows which state and poll functions were chosen.
   EXPECT_EQ(core_callbacks_ptr()->state_cb, core_input_state_poll_late);
   EXPECT_EQ(core_callbacks_ptr()->poll_cb, input_driver_poll);
}

// The version is asked only after the load, so a refusal still owes the core an unload. The
// expected list therefore has kelo_unload_game and kelo_deinit, but none of the callback setters.
TEST_F(core_host, a_core_of_another_api_version_is_not_started_after_its_content_was_loaded)
{
   frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core_api2.dll").c_str());
   testing::internal::CaptureStderr();
   EXPECT_FALSE(core_start(CORE_TYPE_PLAIN, load_one_file));
   std::string output = testing::internal::GetCapturedStderr();
   EXPECT_NE(output.find("Version of kelora API: 2\n"), std::string::npos);
   EXPECT_NE(output.find("Compiled against API: 1\n"), std::string::npos);
   EXPECT_NE(output.find("[WARN] is compiled against a different version of kelora than this kelora implementation.\n"),
             std::string::npos);
   // The log is read only after the stop, so that the list covers the core's whole life, including
   // the cleanup after the failed start.
   core_stop(NULL);
   const std::vector<std::string> expected = {
      "kelo_get_system_info", "kelo_set_environment", "kelo_init",   "kelo_load_game Z:\\roms\\game.bin 4",
      "kelo_api_version",     "kelo_unload_game",     "kelo_deinit",
   };
   EXPECT_EQ(read_call_log(log_path, true), expected);
}

TEST_F(core_host, a_core_that_refuses_its_content_is_deinitialised_without_an_unload)
{
   frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core_refuse.dll").c_str());
   EXPECT_FALSE(core_start(CORE_TYPE_PLAIN, load_one_file));
   // This flag separates the two failures: here nothing was loaded, so the list below goes from
   // the refused load straight to kelo_deinit.
   EXPECT_FALSE(core_api_table_ptr()->content_loaded);
   core_stop(NULL);
   const std::vector<std::string> expected = {
      "kelo_get_system_info", "kelo_set_environment", "kelo_init", "kelo_load_game Z:\\roms\\game.bin 4", "kelo_deinit",
   };
   EXPECT_EQ(read_call_log(log_path, true), expected);
}

TEST_F(core_host, content_goes_to_the_load_call_the_content_asks_for)
{
   frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core.dll").c_str());
   // Without a loader the core starts with no content, which leaves the load calls to the test.
   ASSERT_TRUE(core_start(CORE_TYPE_PLAIN, nullptr));
   struct kelo_game_info two[2] = {{"a.bin", nullptr, 0, nullptr}, {"b.bin", nullptr, 0, nullptr}};
   // The id 0x101 is recorded in decimal as 257, followed by the number of files.
   struct kelo_subsystem_info special = {"Pair", "pair", nullptr, 2, 0x101};
   EXPECT_TRUE(core_load_game(&special, two, 2));
   struct kelo_game_info empty = {"", nullptr, 0, nullptr};
   EXPECT_FALSE(core_load_game(nullptr, &empty, 1)) << "no path and no contentless support: no call";
   // With contentless support an empty path is passed on as no game at all, which the core records
   // as none. SetUp clears the flag for the next test.
   core_supports_no_game = true;
   EXPECT_TRUE(core_load_game(nullptr, &empty, 1));
   // A load leaves no remembered device on a port; -1 marks each one as unset.
   for (int port : port_device_last)
      EXPECT_EQ(port, -1);
   std::vector<std::string> calls = read_call_log(log_path, true);
   // Guards the index size() - 2 below. The two loads being neighbours in the log also proves that
   // the refused one between them never reached the core.
   ASSERT_GE(calls.size(), 2u);
   EXPECT_EQ(calls[calls.size() - 2], "kelo_load_game_special 257 2");
   EXPECT_EQ(calls.back(), "kelo_load_game none");
}

TEST_F(core_host, the_built_in_cores_start_without_a_library)
{
   // No core path is set, since the type alone selects a built-in core. It starts without a
   // loader, although its own load_game refuses a null game.
   ASSERT_TRUE(core_start(CORE_TYPE_DUMMY, nullptr));
   EXPECT_EQ(runloop_av_info_ptr()->geometry.base_w, 320u);
   EXPECT_FLOAT_EQ(runloop_av_info_ptr()->geometry.aspect, 4.0f / 3.0f);
   EXPECT_DOUBLE_EQ(runloop_av_info_ptr()->timing.audio_rate, 30000.0);
   EXPECT_FALSE(core_api_table_ptr()->load_game(nullptr));
   core_stop(NULL);
   ASSERT_TRUE(core_start(CORE_TYPE_IMAGEVIEWER, nullptr));
   EXPECT_STREQ(runloop_system_info_ptr()->info.core_name, "image display");
}

TEST_F(core_host, an_unknown_core_type_binds_nothing_and_fails)
{
   struct core_api_table table = {};
   for (unsigned type : {2u, 3u, 5u, 6u, 99u})
   {
      EXPECT_FALSE(init_kelora_sym((enum core_type)type, &table, nullptr, nullptr)) << type;
      // Checked after each type, so a partly filled table would be noticed at the type that caused
      // it.
      EXPECT_EQ(table.init, nullptr);
   }
   EXPECT_FALSE(core_start((enum core_type)5, nullptr));
}

TEST_F(core_host, a_library_that_cannot_be_opened_is_reported_and_not_fatal)
{
   // The fixture only does PREINIT. This test goes on to INIT and is the one that pulls from the
   // runloop's message queue.
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_INIT, nullptr));
   frontend_path_set(FRONTEND_PATH_CORE, scratch.file("missing.dll").c_str());
   struct core_api_table table = {};
   testing::internal::CaptureStderr();
   EXPECT_FALSE(init_kelora_sym(CORE_TYPE_PLAIN, &table, nullptr, nullptr));
   std::string output = testing::internal::GetCapturedStderr();
   EXPECT_NE(output.find("[ERROR] Failed to open kelora core: \""), std::string::npos);
   EXPECT_NE(output.find("[ERROR] Error(s): "), std::string::npos);
   EXPECT_STREQ(runloop_msg_queue_pull(), "Failed to open kelora core");

   dylib_handle handle = nullptr;
   // With a path and a handle the caller names the library itself. The handle must stay null on
   // failure, so that there is nothing to close.
   EXPECT_FALSE(init_kelora_sym(CORE_TYPE_PLAIN, &table, scratch.file("missing.dll").c_str(), &handle));
   EXPECT_EQ(handle, nullptr);

   // A core that is no library: the system's reason names the file.
   std::string bogus = scratch.file("text.dll");
   // The file exists and can be read but is no program image, so Windows fails for another reason
   // than with a missing file.
   ASSERT_TRUE(test_write_file(bogus, std::string(4096, 't')));
   frontend_path_set(FRONTEND_PATH_CORE, bogus.c_str());
   testing::internal::CaptureStderr();
   EXPECT_FALSE(init_kelora_sym(CORE_TYPE_PLAIN, &table, nullptr, nullptr));
   output = testing::internal::GetCapturedStderr();
   size_t reason = output.find("[ERROR] Error(s): ");
   ASSERT_NE(reason, std::string::npos) << output;
   // Cuts out the one line that holds the reason, so that the path is not found in the first error
   // line instead.
   std::string line = output.substr(reason, output.find('\n', reason) - reason);
   EXPECT_NE(line.find(bogus), std::string::npos) << line;
   // The system's text for this error has a placeholder for the file name. A percent sign left in
   // the line would mean that it was not filled in.
   EXPECT_EQ(line.find('%'), std::string::npos) << line;
   // Takes out the message queued by this second failure.
   runloop_msg_queue_pull();
}

struct fatal_bind
{
   static bool run(void *)
   {
      // Raised inside the guarded call. A fatal error leaves through runloop_fatal_guard, which
      // then answers false, so the tests lower this global flag themselves afterwards.
      runloop_set_error_on_init(true);
      // Binds into the global table and not into a local one, so the test can look at what was
      // bound after the guard has returned.
      return init_kelora_sym(CORE_TYPE_PLAIN, core_api_table_ptr(), nullptr, nullptr);
   }
};

TEST_F(core_host, a_missing_entry_point_is_fatal_after_binding_the_others)
{
   frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core_no_memory_size.dll").c_str());
   testing::internal::CaptureStderr();
   EXPECT_FALSE(runloop_fatal_guard(fatal_bind::run, nullptr));
   std::string output = testing::internal::GetCapturedStderr();
   runloop_set_error_on_init(false);
   EXPECT_NE(output.find("[ERROR] Failed to load symbol: \"kelo_get_memory_size\"\n"), std::string::npos);
   EXPECT_STREQ(runloop_fatal_error_text(), "init_kelora_sym()");
   EXPECT_NE(core_api_table_ptr()->get_memory_data, nullptr) << "the 24 before it were bound";
   // Binding stops at the missing symbol and leaves its entry null, while the entries bound
   // earlier keep their values.
   EXPECT_EQ(core_api_table_ptr()->get_memory_size, nullptr);
}

// Unlike a path that cannot be opened, which is only reported, having no path at all ends in the
// fatal error.
TEST_F(core_host, an_empty_core_path_is_fatal)
{
   frontend_path_clear(FRONTEND_PATH_CORE);
   testing::internal::CaptureStderr();
   EXPECT_FALSE(runloop_fatal_guard(fatal_bind::run, nullptr));
   std::string output = testing::internal::GetCapturedStderr();
   runloop_set_error_on_init(false);
   EXPECT_NE(output.find("kelora_path is not set. Cannot continue.\n"), std::string::npos);
   EXPECT_STREQ(runloop_fatal_error_text(), "init_kelora_sym()");
}

TEST_F(core_host, the_query_reads_a_library_and_clamps_its_subsystems)
{
   SetEnvironmentVariableA("TEST_CORE_NO_GAME", "1");
   // Both numbers lie above the limits: 25 subsystems are cut to 20 and 12 files in each to 10.
   // The log still gives the 25 that the core offered.
   SetEnvironmentVariableA("TEST_CORE_SUBSYSTEMS", "25");
   SetEnvironmentVariableA("TEST_CORE_SUBSYSTEM_ROMS", "12");
   struct kelo_system_info info = {};
   bool no_content = false;
   testing::internal::CaptureStderr();
   ASSERT_TRUE(core_query_system_info(test_core_library_path("test_core.dll").c_str(), &info, &no_content));
   std::string output = testing::internal::GetCapturedStderr();
   EXPECT_STREQ(info.core_name, "test core");
   EXPECT_STREQ(info.core_version, "1.0");
   EXPECT_STREQ(info.extension_list, "bin|rom");
   EXPECT_TRUE(no_content);
   EXPECT_EQ(subsystem_count, 20u);
   // Index 19 is the last entry kept, so the limit on files is applied up to the end of the table.
   EXPECT_EQ(subsystem_table[19].slot_count, 10u);
   EXPECT_STREQ(subsystem_table[3].ident, "sub3");
   EXPECT_EQ(subsystem_table[3].id, 0x103u);
   EXPECT_NE(output.find("Subsystems: 25\n"), std::string::npos);
   EXPECT_NE(output.find("[WARN] Subsystems exceed subsystem max, clamping to 20\n"), std::string::npos);
   EXPECT_NE(output.find("[WARN] Subsystems exceed subsystem max roms, clamping to 10\n"), std::string::npos);
   // The lookup accepts either the short ident or the descriptive name. The core offered more than
   // 21 subsystems, but sub21 lies beyond the 20 kept and is not found.
   EXPECT_EQ(subsystem_find(subsystem_table, subsystem_count, "sub7"), &subsystem_table[7]);
   EXPECT_EQ(subsystem_find(subsystem_table, subsystem_count, "Subsystem 8"), &subsystem_table[8]);
   EXPECT_EQ(subsystem_find(subsystem_table, subsystem_count, "sub21"), nullptr);

   EXPECT_FALSE(core_query_system_info(scratch.file("missing.dll").c_str(), &info, nullptr));
}

// Windows maps a library only once per process, so querying the running core's file reaches the
// same instance. The query sets an environment callback in it and has to put the real one back.
TEST_F(core_host, the_query_of_the_running_core_leaves_it_its_callback)
{
   frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core.dll").c_str());
   ASSERT_TRUE(core_start(CORE_TYPE_PLAIN, load_one_file));
   struct kelo_system_info info = {};
   // Starts as true so that the false must come from the query.
   bool no_content = true;
   ASSERT_TRUE(core_query_system_info(frontend_path_get(FRONTEND_PATH_CORE), &info, &no_content));
   EXPECT_FALSE(no_content);
   std::vector<std::string> all = read_call_log(log_path, false);
   ASSERT_GE(all.size(), 2u);
   // Setting the callback makes the core ask for the log interface again. The final 0 shows that
   // this request was refused while the callback was being restored.
   EXPECT_EQ(all.back(), "env 27 0") << "refused while the callback is handed back";
   // Loading again makes the core send a command through the callback it now holds. The answer 1
   // proves that this is the real one.
   ASSERT_TRUE(load_one_file());
   EXPECT_EQ(read_call_log(log_path, false).back(), "env 10 1") << "the running core keeps the real callback";
}

TEST(core_memory_map, preprocessing_completes_the_descriptors)
{
   struct core_memory_descriptor d[2] = {};
   d[0].core.start = 0x0000;
   d[0].core.len = 0x2000;
   d[1].core.start = 0x8000;
   d[1].core.len = 0x8000;
   ASSERT_TRUE(memory_map_preprocess(d, 2));
   // The highest address is 0x8000 + 0x8000 - 1 = 0xFFFF. Taking away the 13 bits inside a block
   // of 0x2000 bytes leaves 0xE000 as select and 0x1FFF as block mask.
   EXPECT_EQ(d[0].core.select, 0xE000u);
   EXPECT_EQ(d[0].block_mask, 0x1FFFu);
   EXPECT_EQ(d[1].core.select, 0x8000u);
   EXPECT_EQ(d[1].block_mask, 0x7FFFu);

   // 2 KiB seen through an 8 KiB window: the spare address line is found.
   struct core_memory_descriptor mirrored[2] = {};
   mirrored[0].core.select = 0xE000;
   mirrored[0].core.len = 0x800;
   mirrored[1].core.start = 0x8000;
   mirrored[1].core.select = 0x8000;
   mirrored[1].core.len = 0x8000;
   ASSERT_TRUE(memory_map_preprocess(mirrored, 2));
   // Select 0xE000 leaves a window of 0x2000 bytes, but only 0x800 are there. The mask keeps the
   // 11 bits that address real memory and drops 0x1800, so the 2 KiB repeat through the window.
   EXPECT_EQ(mirrored[0].block_mask, 0x7FFu);
   EXPECT_EQ(mirrored[0].core.disconnect, 0u);

   // select 0 with len 0: derived from top address.
   struct core_memory_descriptor derived[2] = {};
   derived[0].core.select = 0xC000;
   derived[1].core.start = 0x8000;
   derived[1].core.select = 0xC000;
   ASSERT_TRUE(memory_map_preprocess(derived, 2));
   // Select 0xC000 leaves 14 free bits below an address space that ends at 0xFFFF, so the length
   // becomes 0x3FFF + 1 = 0x4000.
   EXPECT_EQ(derived[0].core.len, 0x4000u);
}

TEST(core_memory_map, bad_descriptors_stop_the_preprocessing)
{
   struct core_memory_descriptor not_power[1] = {};
   // 0x3000 is not a power of two, so no single run of low address bits can describe the block.
   not_power[0].core.len = 0x3000;
   EXPECT_FALSE(memory_map_preprocess(not_power, 1));

   struct core_memory_descriptor outside[2] = {};
   // The start has bit 0x1000 set, which select 0xE000 does not cover. Such a start could never
   // match, so the descriptor is refused.
   outside[0].core.start = 0x1000;
   outside[0].core.select = 0xE000;
   outside[0].core.len = 0x1000;
   outside[1].core.len = 0x10;
   EXPECT_FALSE(memory_map_preprocess(outside, 2));
   // Had the loop gone on, the second descriptor would have been given a select derived from its
   // length.
   EXPECT_EQ(outside[1].core.select, 0u) << "descriptors after the bad one stay as given";
}

TEST(core_log, lines_follow_the_level_and_the_verbosity)
{
   // There is no fixture here, so the test pairs PREINIT with DESTROY itself.
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   config_get_ptr()->uints.kelora_log_level = KELO_LOG_WARN;
   *log_verbosity_flag() = true;
   testing::internal::CaptureStderr();
   core_log_printf(KELO_LOG_INFO, "hidden %d\n", 1);
   core_log_printf(KELO_LOG_WARN, "shown %d\n", 2);
   core_log_printf(KELO_LOG_ERROR, "also %s\n", "shown");
   // The value 4 prints nothing, although the threshold is WARN and ERROR gets through.
   core_log_printf((enum kelo_log_level)4, "never\n");
   *log_verbosity_flag() = false;
   core_log_printf(KELO_LOG_ERROR, "quiet\n");
   // An exact comparison, so it also proves that the INFO line, the line of level 4 and the error
   // sent with verbosity off left nothing behind.
   EXPECT_EQ(testing::internal::GetCapturedStderr(), "[kelora WARN] shown 2\n[kelora ERROR] also shown\n");
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
}

TEST(core_perf, counters_run_only_while_counting_is_on)
{
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   struct kelo_perf_counter counter = {"test", 0, 0, 0, false};
   core_perf_start(&counter);
   core_perf_stop(&counter);
   // Counting is off after PREINIT, so the first start and stop must leave the counter untouched.
   // Only the pair after the switch is counted.
   EXPECT_EQ(counter.call_count, 0u);
   runloop_ctl(RUNLOOP_CTL_SET_PERF_ENABLED, nullptr);
   core_perf_start(&counter);
   Sleep(20);
   core_perf_stop(&counter);
   EXPECT_EQ(counter.call_count, 1u);
   // Only a lower bound is checked, because Sleep can last longer than asked on a busy machine.
   EXPECT_GE(counter.total, 10000u);
   EXPECT_TRUE(core_audio_toggle_cb(false));
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
}
} // namespace
