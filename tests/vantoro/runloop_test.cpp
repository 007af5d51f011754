/*
 * Exercises runloop_ctl, the single entry point that takes a request code with an optional data
 * pointer and answers a bool, together with the setters and override marks beside it. For a flag's
 * get request the bool is the flag itself; for the other requests it tells whether the request was
 * carried out. The state behind it is process-wide, so the fixture builds it with the preinit
 * request and destroys it after the test. Results are read back through a matching get request or
 * from exported globals, often in a loop over a table of cases.
 */
#include "runloop.h"

#include "config/configuration.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "run/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
class runloop_switch : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   }
   void TearDown() override
   {
      // The system information is released while the run loop state still exists; the destroy
      // request then takes down the rest.
      runloop_ctl(RUNLOOP_CTL_SYSTEM_INFO_FREE, nullptr);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
};

// One row of the table below: the three request codes that work on the same flag, and a name that
// shows up in the trace when a check fails.
struct flag_case
{
   const char *name;
   enum runloop_ctl_request get, set, clear;
};

// Set and clear requests answer true; the get request answers the flag.
const flag_case paired_flags[] = {
   {"patch blocked", RUNLOOP_CTL_GET_PATCH_BLOCKED, RUNLOOP_CTL_SET_PATCH_BLOCKED, RUNLOOP_CTL_CLEAR_PATCH_BLOCKED},
   {"save RAM used", RUNLOOP_CTL_GET_SRAM_USED, RUNLOOP_CTL_FORCE_SRAM, RUNLOOP_CTL_CLEAR_SRAM},
   {"block config read", RUNLOOP_CTL_GET_BLOCK_CONFIG_READ, RUNLOOP_CTL_SET_BLOCK_CONFIG_READ,
    RUNLOOP_CTL_CLEAR_BLOCK_CONFIG_READ},
   {"username given", RUNLOOP_CTL_GET_USERNAME_GIVEN, RUNLOOP_CTL_SET_USERNAME_GIVEN, RUNLOOP_CTL_CLEAR_USERNAME_GIVEN},
   {"overrides active", RUNLOOP_CTL_GET_OVERRIDES_ACTIVE, RUNLOOP_CTL_SET_OVERRIDES_ACTIVE,
    RUNLOOP_CTL_CLEAR_OVERRIDES_ACTIVE},
   {"core remap", RUNLOOP_CTL_GET_CORE_REMAP_ACTIVE, RUNLOOP_CTL_SET_CORE_REMAP_ACTIVE,
    RUNLOOP_CTL_CLEAR_CORE_REMAP_ACTIVE},
   {"directory remap", RUNLOOP_CTL_GET_DIR_REMAP_ACTIVE, RUNLOOP_CTL_SET_DIR_REMAP_ACTIVE,
    RUNLOOP_CTL_CLEAR_DIR_REMAP_ACTIVE},
   {"game remap", RUNLOOP_CTL_GET_GAME_REMAP_ACTIVE, RUNLOOP_CTL_SET_GAME_REMAP_ACTIVE,
    RUNLOOP_CTL_CLEAR_GAME_REMAP_ACTIVE},
   {"firmware missing", RUNLOOP_CTL_GET_FIRMWARE_MISSING, RUNLOOP_CTL_SET_FIRMWARE_MISSING,
    RUNLOOP_CTL_CLEAR_FIRMWARE_MISSING},
   {"non-block forced", RUNLOOP_CTL_GET_NONBLOCK_FORCED, RUNLOOP_CTL_SET_NONBLOCK_FORCED,
    RUNLOOP_CTL_CLEAR_NONBLOCK_FORCED},
   {"shutdown", RUNLOOP_CTL_GET_SHUTDOWN, RUNLOOP_CTL_SET_SHUTDOWN, RUNLOOP_CTL_CLEAR_SHUTDOWN},
   {"performance counters", RUNLOOP_CTL_GET_PERF_ENABLED, RUNLOOP_CTL_SET_PERF_ENABLED, RUNLOOP_CTL_CLEAR_PERF_ENABLED},
};
} // namespace

TEST_F(runloop_switch, paired_flags)
{
   for (const flag_case &c : paired_flags)
   {
      SCOPED_TRACE(c.name);
      // A flag must be down after preinit; one that starts raised, or that an earlier row raised
      // by mistake, fails here.
      EXPECT_FALSE(runloop_ctl(c.get, nullptr));
      EXPECT_TRUE(runloop_ctl(c.set, nullptr));
      EXPECT_TRUE(runloop_ctl(c.get, nullptr));
      // Setting a raised flag again must succeed and leave it raised, so a set request that
      // toggles would be caught by the clear and get that follow. The second clear checks the same
      // for a lowered flag.
      EXPECT_TRUE(runloop_ctl(c.set, nullptr));
      EXPECT_TRUE(runloop_ctl(c.clear, nullptr));
      EXPECT_FALSE(runloop_ctl(c.get, nullptr));
      EXPECT_TRUE(runloop_ctl(c.clear, nullptr));
   }
}

// These flags have no set request. runloop_set_prefer_patch and runloop_set_sram_mode raise them,
// and the switch can read them and, for the patch kinds, clear them.
TEST_F(runloop_switch, command_line_flags_have_get_and_clear_only)
{
   struct
   {
      enum runloop_patch_kind kind;
      enum runloop_ctl_request get, clear;
   } patches[] = {
      {RUNLOOP_PATCH_BPS, RUNLOOP_CTL_GET_PREFER_BPS, RUNLOOP_CTL_CLEAR_PREFER_BPS},
      {RUNLOOP_PATCH_UPS, RUNLOOP_CTL_GET_PREFER_UPS, RUNLOOP_CTL_CLEAR_PREFER_UPS},
      {RUNLOOP_PATCH_IPS, RUNLOOP_CTL_GET_PREFER_IPS, RUNLOOP_CTL_CLEAR_PREFER_IPS},
   };
   for (const auto &p : patches)
   {
      EXPECT_FALSE(runloop_ctl(p.get, nullptr));
      runloop_set_prefer_patch(p.kind);
      EXPECT_TRUE(runloop_ctl(p.get, nullptr));
      EXPECT_TRUE(runloop_ctl(p.clear, nullptr));
      EXPECT_FALSE(runloop_ctl(p.get, nullptr));
   }
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_SRAM_NO_LOAD, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_SRAM_NO_SAVE, nullptr));
   // The two arguments map to "no load" and "no save" in that order; passing different values
   // shows that they are not swapped or tied together.
   runloop_set_sram_mode(true, false);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_SRAM_NO_LOAD, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_SRAM_NO_SAVE, nullptr));
   // The global reset clears them again.
   runloop_global_free();
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_SRAM_NO_LOAD, nullptr));
}

// Requests that read or write through the data pointer must answer false on null instead of
// dereferencing it. The last check makes sure that the refused pause request did not change the
// state on its way out.
TEST_F(runloop_switch, requests_that_need_data_refuse_null)
{
   const enum runloop_ctl_request with_data[] = {
      RUNLOOP_CTL_SET_FRAME_TIME,    RUNLOOP_CTL_SET_IDLE,
      RUNLOOP_CTL_GET_WINDOW_SCALE,  RUNLOOP_CTL_SET_WINDOW_SCALE,
      RUNLOOP_CTL_SET_CORE_PATH,     RUNLOOP_CTL_SET_PAUSED,
      RUNLOOP_CTL_GET_PERF_FLAG_PTR, RUNLOOP_CTL_GET_FRONTEND_KEY_CB_PTR,
      RUNLOOP_CTL_GET_KEY_CB_PTR,    RUNLOOP_CTL_GET_CORE_OPTION_COUNT,
      RUNLOOP_CTL_GET_CORE_OPTIONS,  RUNLOOP_CTL_CORE_OPTION_PREV,
      RUNLOOP_CTL_CORE_OPTION_NEXT,  RUNLOOP_CTL_GET_VARIABLE,
      RUNLOOP_CTL_CORE_OPTIONS_INIT,
   };
   for (enum runloop_ctl_request request : with_data)
      EXPECT_FALSE(runloop_ctl(request, nullptr)) << "request " << (int)request;
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_PAUSED, nullptr)) << "nothing changed";
}

// Covers zero, a negative code, the largest int and values in between: an unknown code must reach
// the false answer and not be mistaken for a request.
TEST_F(runloop_switch, codes_outside_the_switch_answer_false)
{
   for (int code : {0, 87, 88, 1000, -1, 0x7FFFFFFF})
      EXPECT_FALSE(runloop_ctl((enum runloop_ctl_request)code, nullptr)) << code;
}

// A set request reads its value through the pointer. A pointer request works the other way round:
// the caller passes the address of a pointer, and the switch stores the address of its own
// variable there. The second half fills the state and checks that the state reset empties it.
TEST_F(runloop_switch, data_requests_store_and_copy)
{
   bool on = true, off = false;
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_SET_IDLE, &on));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_IDLE, nullptr));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_SET_PAUSED, &on));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_PAUSED, nullptr));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_SET_PAUSED, &off));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_PAUSED, nullptr));

   unsigned scale = 3;
   // Starts as null so that the assertion below can tell whether the request really filled it in.
   unsigned *scale_ptr = nullptr;
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_SET_WINDOW_SCALE, &scale));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_WINDOW_SCALE, &scale_ptr));
   ASSERT_NE(scale_ptr, nullptr);
   EXPECT_EQ(*scale_ptr, 3u);

   // The pointer leads to the live flag, not to a copy, so writing through it is seen by the get
   // request.
   bool *perf = nullptr;
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_PERF_FLAG_PTR, &perf));
   *perf = true;
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_PERF_ENABLED, nullptr)) << "the menu edits it in place";

   kelo_keyboard_event_t *frontend_cb = nullptr, *key_cb = nullptr;
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_FRONTEND_KEY_CB_PTR, &frontend_cb));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_KEY_CB_PTR, &key_cb));
   // The two callbacks need separate slots. With a shared one, clearing the core's key callback
   // would also drop the frontend's.
   ASSERT_NE(frontend_cb, key_cb);
   *key_cb = [](bool, unsigned, uint32_t, uint16_t) {};
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_CLEAR_KEY_CB, nullptr));
   // Reads the slot through the pointer obtained earlier, which shows that the clear request
   // empties the slot in place.
   EXPECT_EQ(*key_cb, nullptr);

   // The cast drops const because the data argument is a plain void pointer. The path is read back
   // from the frontend's path store, where the request puts it.
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_SET_CORE_PATH, (void *)"C:\\cores\\x.dll"));
   EXPECT_STREQ(frontend_path_get(FRONTEND_PATH_CORE), "C:\\cores\\x.dll");

   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_SET_CORE_SHUTDOWN, nullptr));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_NOP_83, nullptr));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_NOP_84, nullptr));

   // The state reset clears the run state and the frame-time record.
   runloop_ctl(RUNLOOP_CTL_SET_IDLE, &on);
   runloop_ctl(RUNLOOP_CTL_SET_PAUSED, &on);
   runloop_ctl(RUNLOOP_CTL_SET_OVERRIDES_ACTIVE, nullptr);
   runloop_slowmotion = true;
   runloop_max_frames = 10;
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_STATE_FREE, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_IDLE, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_PAUSED, nullptr));
   // This flag was raised through the perf pointer further up and not lowered since, so the false
   // answer comes from the state reset.
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_PERF_ENABLED, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_OVERRIDES_ACTIVE, nullptr));
   EXPECT_FALSE(runloop_slowmotion);
   EXPECT_EQ(runloop_max_frames, 0u);
}

// The reset request zeroes the last time so that the next frame has nothing to measure from. The
// free request does that too, and also removes the callback and the frame count limit.
TEST_F(runloop_switch, frame_time_record)
{
   kelo_frame_timer timer = {[](int64_t) {}, 16667};
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_SET_FRAME_TIME, &timer));
   EXPECT_EQ(runloop_frame_time.callback, timer.callback);
   EXPECT_EQ(runloop_frame_time.reference, 16667);
   // An arbitrary non-zero value, so that the zero seen afterwards must come from the request.
   runloop_frame_time_last = 99;
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_FRAME_TIME_RESET, nullptr));
   EXPECT_EQ(runloop_frame_time_last, 0);
   runloop_frame_time_last = 99;
   runloop_max_frames = 5;
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_FRAME_TIME_FREE, nullptr));
   EXPECT_EQ(runloop_frame_time.callback, nullptr);
   EXPECT_EQ(runloop_frame_time_last, 0);
   EXPECT_EQ(runloop_max_frames, 0u);
}

TEST_F(runloop_switch, frame_limit_follows_the_core_rate_and_fast_forward)
{
   struct settings *s = config_get_ptr();
   // The minimum is 1000000 / (fps * ratio) rounded to the nearest microsecond, with ratio 0
   // counted as 1. So 60 fps gives 16666.67, stored as 16667; ratio 2 halves that to 8333; and
   // 59.94 fps gives 16683.
   struct
   {
      double fps;
      float ratio;
      int64_t minimum;
   } cases[] = {{60.0, 0.0f, 16667},
                {60.0, 1.0f, 16667},
                {60.0, 2.0f, 8333},
                {59.94, 0.0f, 16683},
                // No rate from the core: no limit, not a division by zero.
                {0.0, 0.0f, 0}};
   for (const auto &c : cases)
   {
      runloop_av_info_ptr()->timing.frame_rate = c.fps;
      s->floats.fastforward_ratio = c.ratio;
      EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_SET_FRAME_LIMIT, nullptr));
      EXPECT_EQ(frame_limit_minimum_time, c.minimum) << c.fps << " " << c.ratio;
      // The request also stamps the last time, the base from which the next frame's due time is
      // counted. No fake clock is installed here, so just its sign can be checked.
      EXPECT_GT(frame_limit_last_time, 0);
   }
}

// Walks through one start and stop in order, and later steps rely on earlier ones: save RAM needs
// a real core and a content name, deinit needs the inited flag, and the closing destroy needs a
// new preinit.
TEST_F(runloop_switch, core_type_save_ram_and_start_up_steps)
{
   runloop_set_current_core_type(CORE_TYPE_DUMMY, false);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_DUMMY_CORE, nullptr));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_ENABLE_SRAM, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_SRAM_USED, nullptr)) << "the dummy core saves nothing";

   // The false argument marks the type as not explicit, so it replaces the dummy type and can
   // itself be replaced later.
   runloop_set_current_core_type(CORE_TYPE_PLAIN, false);
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_DUMMY_CORE, nullptr));
   runloop_ctl(RUNLOOP_CTL_ENABLE_SRAM, nullptr);
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_SRAM_USED, nullptr)) << "no content, nothing to save";
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, "C:\\roms\\game.sfc");
   runloop_ctl(RUNLOOP_CTL_ENABLE_SRAM, nullptr);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_SRAM_USED, nullptr));

   // An explicit type wins once.
   runloop_set_current_core_type(CORE_TYPE_IMAGEVIEWER, true);
   // Ignored, because the explicit type set just before is still pending.
   runloop_set_current_core_type(CORE_TYPE_DUMMY, false);
   EXPECT_EQ(runloop_get_current_core_type(), CORE_TYPE_IMAGEVIEWER);
   enum core_type type = CORE_TYPE_PLAIN;
   // Taking the explicit type hands it over and uses it up, so the second take below answers
   // false.
   EXPECT_TRUE(runloop_take_explicit_core_type(&type));
   EXPECT_EQ(type, CORE_TYPE_IMAGEVIEWER);
   EXPECT_FALSE(runloop_take_explicit_core_type(&type));

   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_INITED, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_DEINIT, nullptr)) << "not inited";
   runloop_set_inited();
   // Fills the save file list, so that the deinit request has something to release.
   frontend_path_fill_names();
   ASSERT_NE(frontend_savefile_list(), nullptr);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_INITED, nullptr));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_DEINIT, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_INITED, nullptr));
   EXPECT_EQ(frontend_savefile_list(), nullptr) << "the save file list goes with the content";
   // Raised again so that the init request meets a run loop that is already up and has to take
   // that down before it starts.
   runloop_set_inited();
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_INIT, nullptr)) << "tears the drivers down first";
   // The init request puts device 1 on ports 0 to 15.
   for (unsigned port = 0; port < 16; port++)
      EXPECT_EQ(config_get_ptr()->uints.input_kelora_device[port], 1u);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_TASK_INIT, nullptr));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_TASK_DEINIT, nullptr));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr));
   EXPECT_EQ(config_get_ptr(), nullptr);
   // Builds the state again after the destroy above, which also leaves TearDown something to take
   // down.
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   EXPECT_NE(config_get_ptr(), nullptr);
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_INITED, nullptr));
}

namespace
{
// Plays the core's information callback. The strings are literals, so the pointers stay valid
// after the function returns.
void test_system_info(struct kelo_system_info *info)
{
   info->core_name = "Test Core";
   info->core_version = "1.2";
   info->extension_list = "sfc|smc";
}

// Leaves the record as it was handed over, to bring out the fallback title and extension.
void empty_system_info(struct kelo_system_info *)
{
}
} // namespace

// The title is put together as "Vantoro", the core's name and its version. When the getter fills
// in nothing, the name becomes "Unknown", the version "v0" and the extension list "zip".
TEST_F(runloop_switch, system_information)
{
   runloop_set_system_info_getter(test_system_info);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_SYSTEM_INFO_INIT, nullptr));
   // Fetched once and used to the end of the test: the free and init requests change the record in
   // place and do not move it.
   struct system_record *system = runloop_system_info_ptr();
   EXPECT_STREQ(system->title, "Vantoro Test Core 1.2");
   EXPECT_STREQ(system->valid_extensions, "sfc|smc");
   // Allocated on the heap because the record takes the array over; the free request must let go
   // of it and null the pointer.
   system->port_types.data = (kelo_controller_info *)calloc(2, sizeof(kelo_controller_info));
   system->port_types.size = 2;
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_SYSTEM_INFO_FREE, nullptr));
   EXPECT_EQ(system->port_types.data, nullptr);
   EXPECT_EQ(system->info.core_name, nullptr);

   runloop_set_system_info_getter(empty_system_info);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_SYSTEM_INFO_INIT, nullptr));
   EXPECT_STREQ(system->title, "Vantoro Unknown v0");
   EXPECT_STREQ(system->valid_extensions, "zip");
   // Unhooks the getter so that it does not stay registered for later tests.
   runloop_set_system_info_getter(nullptr);
}

// The time is cut to whole seconds and split up: 3725.999999 s becomes 1 hour, 2 minutes and 5
// seconds. Parts that are zero are left out, as the minutes are for 7200 s, but the seconds are
// printed even when they are 0.
TEST_F(runloop_switch, run_time_log)
{
   struct
   {
      uint64_t usec;
      const char *line;
   } cases[] = {
      {0, "Content ran for a total of, 0 seconds.\n"},
      {59ull * 1000000, "Content ran for a total of, 59 seconds.\n"},
      {(3600ull + 120 + 5) * 1000000 + 999999, "Content ran for a total of, 1 hours, 2 minutes, 5 seconds.\n"},
      {7200ull * 1000000, "Content ran for a total of, 2 hours, 0 seconds.\n"},
   };
   // The line goes to stderr through the log, so verbosity is switched on for the test and put
   // back afterwards. The search accepts other text around the expected line.
   bool *verbose = log_verbosity_flag();
   bool was = *verbose;
   *verbose = true;
   for (const auto &c : cases)
   {
      content_runtime_usec = c.usec;
      testing::internal::CaptureStderr();
      EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_RUNTIME_LOG, nullptr));
      std::string out = testing::internal::GetCapturedStderr();
      EXPECT_NE(out.find(c.line), std::string::npos) << out;
   }
   *verbose = was;
   // The counter still holds the 7200 s of the last case, so the zero below comes from this
   // request.
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_RUNTIME_INIT, nullptr));
   EXPECT_EQ(content_runtime_usec, 0u);
}

// Runs without the fixture, so it clears the marks itself first. Kinds 1 to 13 are single marks
// that need no data; the port device kind keeps one mark per port and takes the port number
// through the pointer.
TEST(runloop_overrides, marks_by_kind_and_port)
{
   runloop_override_setting_free_all();
   for (int kind = 1; kind <= 13; kind++)
   {
      EXPECT_FALSE(runloop_override_setting_is_set((enum override_kind)kind));
      runloop_override_setting_set((enum override_kind)kind, nullptr);
      EXPECT_TRUE(runloop_override_setting_is_set((enum override_kind)kind));
   }
   // Removing one mark must leave the others alone, which the state path check stands for.
   runloop_override_setting_unset(OVERRIDE_SAVE_PATH, nullptr);
   EXPECT_FALSE(runloop_override_setting_is_set(OVERRIDE_SAVE_PATH));
   EXPECT_TRUE(runloop_override_setting_is_set(OVERRIDE_STATE_PATH));

   unsigned port = 3;
   runloop_override_setting_set(OVERRIDE_PORT_DEVICE, &port);
   EXPECT_TRUE(runloop_override_port_is_set(3));
   EXPECT_FALSE(runloop_override_port_is_set(2));
   EXPECT_FALSE(runloop_override_setting_is_set(OVERRIDE_PORT_DEVICE)) << "the per-port kind answers false";
   runloop_override_setting_unset(OVERRIDE_PORT_DEVICE, &port);
   EXPECT_FALSE(runloop_override_port_is_set(3));
   // Ports run from 0 to 15, so 16 is the first one out of range, and null names no port at all.
   // Both calls have to return without marking anything.
   unsigned bad = 16;
   runloop_override_setting_set(OVERRIDE_PORT_DEVICE, &bad);
   runloop_override_setting_set(OVERRIDE_PORT_DEVICE, nullptr);
   EXPECT_FALSE(runloop_override_setting_is_set((enum override_kind)0));
   EXPECT_FALSE(runloop_override_setting_is_set((enum override_kind)15));

   // Port 3 is marked once more so that the final clearing has both a per-port mark and the single
   // marks from the loop to remove.
   runloop_override_setting_set(OVERRIDE_PORT_DEVICE, &port);
   runloop_override_setting_free_all();
   EXPECT_FALSE(runloop_override_setting_is_set(OVERRIDE_CORE_PATH));
   EXPECT_FALSE(runloop_override_port_is_set(3));
}
