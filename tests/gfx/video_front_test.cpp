/*
 * Brings the video front up and down under different settings and judges it by its answers and by
 * the log text it writes to standard error. A test writes its settings, pixel format or core
 * geometry first and then calls init_video, so that start-up sees them. Tests that start the front
 * several times end each round with video_driver_deinit. The context, option list and coordinate
 * array tests need no running driver and call their functions directly. Table layouts are pinned
 * at compile time, so a changed slot stops the build before a test can run.
 */
#include "gfx/video_front.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "config/configuration.h"
#include "gfx/video_thread_wrapper.h"
#include "input/input_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "runloop.h"
#include "tests/gfx/video_test_support.h"

namespace
{

// GoogleTest builds a new fixture object for each test, so the scratch folder is not shared.
// Verbosity is raised after video_test_setup because the tests look for log lines.
struct video_front_test : ::testing::Test
{
   void SetUp() override
   {
      video_test_setup();
      *log_verbosity_flag() = true;
   }
   void TearDown() override
   {
      video_test_teardown();
   }

   // Runs init_video with standard error captured; answers the log.
   std::string init_logged()
   {
      // The capture must be open before init_video runs. threaded starts true so that the false
      // checked below proves init_video wrote to it. The checks are EXPECT ones because ASSERT
      // cannot be used in a function that returns a value.
      test_stderr_capture capture(dir.file("log.txt"));
      bool threaded = true;
      EXPECT_TRUE(init_video(&threaded));
      EXPECT_FALSE(threaded);
      return capture.finish();
   }

   // As a member it outlives TearDown, so captured logs can be written there throughout the test.
   test_scratch_dir dir;
};

} // namespace

// Slot counts and order are part of the contract between front and drivers.
static_assert(sizeof(struct video_driver) == 18 * sizeof(void *));
static_assert(sizeof(struct video_poke_interface) == 23 * sizeof(void *));
static_assert(sizeof(struct video_overlay_interface) == 6 * sizeof(void *));
static_assert(sizeof(struct video_context_driver) == 31 * sizeof(void *));
static_assert(sizeof(struct display_server_driver) == 10 * sizeof(void *));
// Size alone would let a slot move within a table. The offset also fixes how many slots stand
// before ident: nine here, which is byte 72 with 8-byte pointers.
static_assert(offsetof(struct video_driver, ident) == 9 * sizeof(void *));
static_assert(offsetof(struct video_context_driver, ident) == 25 * sizeof(void *));
static_assert(offsetof(struct display_server_driver, ident) == 9 * sizeof(void *));
// Counted in bytes rather than pointers: 24 on 32-bit and 64-bit builds alike.
static_assert(sizeof(struct video_viewport) == 6 * 4);
static_assert(sizeof(struct video_display_config) == 6 * 4);

TEST_F(video_front_test, an_unknown_driver_name_logs_the_choices_and_takes_the_first)
{
   strlcpy(config_get_ptr()->arrays.video_driver, "nonesuch", sizeof(config_get_ptr()->arrays.video_driver));
   std::string log = init_logged();
   EXPECT_NE(log.find("[ERROR] Couldn't find any video driver named \"nonesuch\"\n"), std::string::npos) << log;
   EXPECT_NE(log.find("Available video drivers are:\n"), std::string::npos);
   EXPECT_NE(log.find("\tnull\n"), std::string::npos);
   EXPECT_NE(log.find("[WARN] Going to default to first video driver...\n"), std::string::npos);
   // "d3d12" is also the first entry in the list that video_driver_options_list answers, so
   // reordering the drivers changes this fallback.
   EXPECT_STREQ(video_driver_get_ident(), "d3d12");
}

TEST_F(video_front_test, a_known_name_matches_ignoring_case_without_a_warning)
{
   strlcpy(config_get_ptr()->arrays.video_driver, "NULL", sizeof(config_get_ptr()->arrays.video_driver));
   std::string log = init_logged();
   EXPECT_EQ(log.find("Couldn't find"), std::string::npos) << log;
   // The answer is the driver's own lower-case ident, not the "NULL" that was configured.
   EXPECT_STREQ(video_driver_get_ident(), "null");
   EXPECT_NE(log.find("Using the null video driver. Vantoro will not be visible.\n"), std::string::npos);
}

TEST_F(video_front_test, init_and_teardown_log_their_steps_in_order)
{
   std::string log = init_logged();
   // 960x720 is 320x240 times 3, the same result as the size table further down gives for a
   // 320x240 core.
   size_t size = log.find("[Video]: Video @ 960x720\n");
   size_t input = log.find("[Video]: Graphics driver did not initialize an input driver. Attempting to pick a "
                           "suitable driver.\n");
   size_t server = log.find("[Video]: Found display server: null\n");
   // These must stop the test before the order is compared: npos is the largest size_t, so a
   // missing later line would still pass as "after" the earlier one.
   ASSERT_NE(size, std::string::npos) << log;
   ASSERT_NE(input, std::string::npos) << log;
   ASSERT_NE(server, std::string::npos) << log;
   EXPECT_LT(size, input);
   EXPECT_LT(input, server);
   EXPECT_STREQ(video_display_server_get_ident(), "null");

   // The null video driver brings no input driver, so the front started one.
   void *input_data = NULL;
   // The table is compared by address, and the instance comes back through the out parameter.
   EXPECT_EQ(video_driver_input_get(&input_data), &input_null);
   EXPECT_NE(input_data, nullptr);
   EXPECT_EQ(*input_driver_current_ptr(), &input_null);

   // Shutting down here rather than leaving it to TearDown lets the closing log lines be captured.
   // No frame was drawn, so the 4096 samples cannot have been reached.
   test_stderr_capture capture(dir.file("deinit.txt"));
   video_driver_deinit();
   std::string down = capture.finish();
   EXPECT_NE(down.find("[Video]: Does not have enough samples for monitor refresh rate estimation. Requires to run "
                       "for at least 4096 frames.\n"),
             std::string::npos)
      << down;
   EXPECT_EQ(video_driver_get_ptr(true), nullptr);
}

// "video_threaded" starts the chosen driver behind the wrapper: the front
// holds the wrapper's table and instance, and answers for the wrapped
// driver where callers ask what draws.
TEST_F(video_front_test, threaded_video_runs_the_driver_behind_the_wrapper)
{
   *video_driver_threaded_setting_ptr() = true;
   // init_logged does not fit here because it expects threaded to come back false. The flag starts
   // false for the same reason it starts true there: the result has to be written.
   test_stderr_capture capture(dir.file("log.txt"));
   bool threaded = false;
   ASSERT_TRUE(init_video(&threaded));
   std::string log = capture.finish();
   *video_driver_threaded_setting_ptr() = false;
   EXPECT_TRUE(threaded);
   // The setting is already back to false at this point, so a true answer describes the running
   // driver and not the setting.
   EXPECT_TRUE(video_driver_is_threaded());
   EXPECT_NE(log.find("[INFO] [Video]: Starting threaded video driver ...\n"), std::string::npos) << log;
   EXPECT_STREQ(video_driver_get_table()->ident, "Thread wrapper");
   EXPECT_STREQ(video_driver_get_ident(), "null");
   void *wrapper = video_driver_get_ptr(true);
   // Passing true asks for the instance the front holds, the wrapper; passing false reaches
   // through to the driver inside it. Unthreaded code paths that need the real driver's data
   // depend on that difference.
   EXPECT_EQ(video_thread_wrapped_instance((struct video_thread_wrapper *)wrapper), video_driver_get_ptr(false));
   EXPECT_NE(wrapper, video_driver_get_ptr(false));

   test_stderr_capture down_capture(dir.file("deinit.txt"));
   video_driver_deinit();
   std::string down = down_capture.finish();
   EXPECT_NE(down.find("[INFO] Threaded video stats: Frames pushed: 0, Frames dropped: 0.\n"), std::string::npos)
      << down;
   // The sample notice seen when an unthreaded driver shuts down is not logged for a threaded one.
   EXPECT_EQ(down.find("monitor refresh rate"), std::string::npos) << down;
   EXPECT_FALSE(video_driver_is_threaded());
   EXPECT_EQ(video_driver_get_table(), &video_null) << "the wrapper's table went with it";
}

TEST_F(video_front_test, window_size_follows_fullscreen_saved_position_and_scale)
{
   // Fullscreen is decided first, and a 0x0 fullscreen size logs the word instead of numbers. Next
   // comes the saved window size, if enabled and not zero, and last the core's size times 3. In
   // the final row that is 293 x 3 = 879 by 224 x 3 = 672.
   struct
   {
      bool fullscreen;
      unsigned fs_x, fs_y;
      bool save_positions;
      unsigned saved_w, saved_h;
      bool force_aspect;
      unsigned aspect_index;
      unsigned base_w, base_h;
      const char *line;
   } cases[] = {
      {true, 0, 0, false, 0, 0, false, 22, 320, 240, "[Video]: Video @ fullscreen\n"},
      {true, 1280, 720, false, 0, 0, false, 22, 320, 240, "[Video]: Video @ 1280x720\n"},
      {false, 0, 0, true, 700, 500, false, 22, 320, 240, "[Video]: Video @ 700x500\n"},
      {false, 0, 0, true, 0, 0, false, 22, 320, 240, "[Video]: Video @ 960x720\n"},
      // 8:7 at height 224: base width nearest(224 x 1.1428) = 256, then x3.
      {false, 0, 0, false, 0, 0, true, 15, 293, 224, "[Video]: Video @ 768x672\n"},
      // Without force_aspect the core's own width counts.
      {false, 0, 0, false, 0, 0, false, 15, 293, 224, "[Video]: Video @ 879x672\n"},
   };
   // Each row sets every field it depends on and shuts the driver down afterwards, so nothing
   // carries over into the next row.
   for (const auto &c : cases)
   {
      struct settings *s = config_get_ptr();
      s->bools.video_fullscreen = c.fullscreen;
      s->uints.video_fullscreen_x = c.fs_x;
      s->uints.video_fullscreen_y = c.fs_y;
      s->bools.video_window_save_positions = c.save_positions;
      s->uints.video_windowed_position_width = c.saved_w;
      s->uints.video_windowed_position_height = c.saved_h;
      s->bools.video_force_aspect = c.force_aspect;
      s->uints.aspect_ratio_index = c.aspect_index;
      runloop_av_info_ptr()->geometry.base_w = c.base_w;
      runloop_av_info_ptr()->geometry.base_h = c.base_h;
      std::string log = init_logged();
      EXPECT_NE(log.find(c.line), std::string::npos) << c.line << " in\n" << log;
      video_driver_deinit();
   }
}

TEST_F(video_front_test, frame_capacity_is_the_next_power_of_two_of_the_declared_maximum)
{
   struct
   {
      // The larger side decides, and 256 is the floor: 100x1100 needs 2048 because of its height,
      // 0x0 still gives 256, and an exact 256 is not doubled.
      unsigned max_w, max_h, capacity;
   } cases[] = {// 320 wide needs 512: a 256-pixel texture could not hold it.
                {320, 240, 512},
                {640, 480, 1024},
                {0, 0, 256},
                {100, 1100, 2048},
                {256, 256, 256}};
   for (const auto &c : cases)
   {
      runloop_av_info_ptr()->geometry.max_w = c.max_w;
      runloop_av_info_ptr()->geometry.max_h = c.max_h;
      init_logged();
      EXPECT_EQ(video_driver_frame_capacity(), c.capacity) << c.max_w << "x" << c.max_h;
      video_driver_deinit();
   }
}

TEST_F(video_front_test, a_0rgb1555_core_is_warned_about)
{
   // The format is set before start-up because the warning is expected in the start-up log.
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_0RGB1555);
   std::string log = init_logged();
   EXPECT_NE(log.find("[WARN] 0RGB1555 pixel format is deprecated, and will be slower. For 15/16-bit, RGB565 "
                      "format is preferred.\n"),
             std::string::npos)
      << log;
}

TEST_F(video_front_test, without_a_poke_table_every_forwarder_answers_its_default)
{
   init_logged();
   // A marker value: a load that fails must leave the caller's id alone, so it still reads 7
   // afterwards.
   uintptr_t id = 7;
   EXPECT_FALSE(video_driver_texture_load(NULL, 0, &id));
   EXPECT_EQ(id, 7u);
   EXPECT_FALSE(video_driver_texture_unload(&id));
   EXPECT_EQ(video_driver_get_refresh_rate(), 0.0f);
   // Any non-null address will do, as it is never read through. The failed query has to replace it
   // with null.
   struct video_shader *shader = (struct video_shader *)&id;
   EXPECT_FALSE(video_driver_get_current_shader(&shader));
   EXPECT_EQ(shader, nullptr);
   EXPECT_EQ(video_driver_get_current_framebuffer(), 0u);
   EXPECT_EQ(video_driver_get_proc_address("glClear"), nullptr);
   const void *iface = NULL;
   EXPECT_FALSE(video_driver_get_hw_render_interface(&iface));
   // These four return nothing to check; the test is that they come back when there is no poke
   // table to call into.
   video_driver_set_texture_frame(NULL, 1, 1);
   video_driver_apply_state_changes();
   video_driver_show_mouse();
   video_driver_hide_mouse();
   // The null context copy answers the flag query after the missing poke.
   uint32_t flags = 0;
   EXPECT_FALSE(video_driver_test_flag(&flags, 3));
   EXPECT_EQ(video_driver_get_api(), RENDER_API_NONE);
   EXPECT_TRUE(video_driver_has_windowed());
   EXPECT_TRUE(video_driver_set_rotation(1));
   EXPECT_FALSE(video_driver_read_viewport(NULL, false)); // the null driver reads nothing
}

TEST_F(video_front_test, context_list_lookup_and_defaults)
{
   // Names match whole and without regard to case. Both an unknown name and a null one give -1, so
   // callers must test for it before indexing the list.
   EXPECT_EQ(video_context_driver_find_index("GDI"), 0);
   EXPECT_EQ(video_context_driver_find_index("NULL"), 1);
   EXPECT_EQ(video_context_driver_find_index("gdx"), -1);
   EXPECT_EQ(video_context_driver_find_index(NULL), -1);

   void *ctx_data = NULL;
   const struct video_context_driver *null_ctx = video_context_drivers[1];
   // try_init only creates the context data; video_context_driver_set then installs driver and
   // data together, and the calls below go through that pair.
   ASSERT_TRUE(video_context_driver_try_init(NULL, null_ctx, &ctx_data));
   video_context_driver_set(null_ctx, ctx_data);
   unsigned w = 0, h = 0;
   EXPECT_TRUE(video_context_driver_get_video_size(&w, &h));
   EXPECT_EQ(w, 320u);
   EXPECT_EQ(h, 240u);
   struct video_context_mode mode = {640, 480, false};
   EXPECT_TRUE(video_context_driver_set_video_mode(&mode));
   // Empty slots of the copy got the shared defaults.
   const struct video_context_driver *copy = video_context_driver_get(NULL);
   float value = 1.0f;
   ASSERT_NE(copy->get_metrics, nullptr);
   EXPECT_FALSE(copy->get_metrics(ctx_data, DISPLAY_METRIC_DPI, &value));
   ASSERT_NE(copy->set_resize, nullptr);
   EXPECT_FALSE(copy->set_resize(ctx_data, 1, 1));
   EXPECT_NE(copy->update_window_title, nullptr);
   video_context_clear();
   // The getter still answers a readable table after the clear. Emptiness shows in its null ident,
   // not in a null pointer.
   EXPECT_EQ(video_context_driver_get(NULL)->ident, nullptr);
   EXPECT_FALSE(video_context_driver_set_video_mode(&mode));
}

TEST_F(video_front_test, options_list_names_every_driver)
{
   char *list = video_driver_options_list();
   ASSERT_NE(list, nullptr);
   EXPECT_STREQ(list, "d3d12|d3d11|d3d10|d3d9|gdi|null");
   // The list is allocated for the caller, who must free it.
   free(list);
}

TEST_F(video_front_test, coord_array_grows_to_powers_of_two_and_appends_at_most_the_source)
{
   float vertex[2 * 5] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
   float color[4 * 5] = {};
   float tex[2 * 5] = {};
   // Five vertices, with two floats each for position and texture and four for colour. One array
   // serves both texture slots.
   struct video_coords src = {vertex, color, tex, tex, 5, {0, 0}};
   struct video_coord_array array = {};
   ASSERT_TRUE(video_coord_array_append(&array, &src, 3));
   EXPECT_EQ(array.coords.vertices, 3u);
   EXPECT_EQ(array.allocated, 4u);
   // Asking for 99 copies only the 5 the source has: 3 + 5 = 8, which exactly fills the next power
   // of two.
   ASSERT_TRUE(video_coord_array_append(&array, &src, 99));
   EXPECT_EQ(array.coords.vertices, 8u);
   EXPECT_EQ(array.allocated, 8u);
   // The second append starts again at the source's first vertex, so vertex 3 holds its 0. Vertex
   // 7 is the source's last, whose second float is 9.
   EXPECT_EQ(array.coords.vertex[2 * 3], 0.0f);
   EXPECT_EQ(array.coords.vertex[2 * 7 + 1], 9.0f);
   video_coord_array_free(&array);
   EXPECT_EQ(array.coords.vertex, nullptr);
   EXPECT_EQ(array.coords.vertices, 0u);
   EXPECT_EQ(array.allocated, 0u);
}
