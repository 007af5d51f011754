/*
 * Checks how the video front fills its aspect ratio table and turns a ratio into a viewport
 * rectangle. Tests write the core geometry and settings, call the function that refreshes an entry
 * or computes a rectangle, and compare the result with worked values. The table, the current ratio
 * and the settings are shared by the whole process, so within a test later expectations often
 * build on what earlier calls stored.
 */
#include "gfx/video_front.h"

#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "runloop.h"
#include "tests/gfx/video_test_support.h"

namespace
{

struct video_viewport_test : ::testing::Test
{
   void SetUp() override
   {
      video_test_setup();
   }
   void TearDown() override
   {
      video_test_teardown();
   }

   // Writes straight into the runloop's geometry, which the table entries are derived from;
   // nothing is recomputed until a video_driver_set_viewport call follows.
   void core(unsigned w, unsigned h, float aspect)
   {
      runloop_av_info_ptr()->geometry.base_w = w;
      runloop_av_info_ptr()->geometry.base_h = h;
      runloop_av_info_ptr()->geometry.aspect = aspect;
   }
};

} // namespace

TEST_F(video_viewport_test, the_table_holds_the_stored_decimals)
{
   const struct aspect_ratio_entry *table = video_aspect_ratio_table();
   // The values are stored decimals, some cut rather than rounded: 7:9 is 0.7777 although 7 / 9 is
   // nearer 0.7778. The float comparison is tight enough to tell these from the exact fraction.
   struct
   {
      unsigned index;
      const char *name;
      float value;
   } rows[] = {{0, "4:3", 1.3333f},  {1, "16:9", 1.7778f},        {3, "16:15", 16.0f / 15.0f},
               {13, "7:9", 0.7777f}, {15, "8:7", 1.1428f},        {19, "32:9", 3.5555f},
               {20, "Config", 0.0f}, {22, "Core provided", 1.0f}, {23, "Custom", 0.0f}};
   for (const auto &row : rows)
   {
      EXPECT_STREQ(table[row.index].name, row.name);
      EXPECT_FLOAT_EQ(table[row.index].value, row.value) << row.name;
   }
}

TEST_F(video_viewport_test, square_pixel_names_the_reduced_display_ratio)
{
   // Both sizes are divided by their largest common divisor below the smaller one: 80 turns
   // 320x240 into 4:3, and 32 turns 256x224 into 8:7. For 256x256 the divisor 256 itself is left
   // out, so 128 gives 2:2.
   struct
   {
      unsigned w, h;
      const char *name;
      float value;
   } cases[] = {{320, 240, "1:1 PAR (4:3 DAR)", 4.0f / 3.0f},
                // The divisor loop stops below the smaller size.
                {256, 256, "1:1 PAR (2:2 DAR)", 1.0f},
                {256, 224, "1:1 PAR (8:7 DAR)", 8.0f / 7.0f}};
   for (const auto &c : cases)
   {
      core(c.w, c.h, 0.0f);
      video_driver_set_viewport_square_pixel();
      EXPECT_STREQ(video_aspect_ratio_table()[ASPECT_RATIO_SQUARE].name, c.name);
      EXPECT_FLOAT_EQ(video_aspect_ratio_table()[ASPECT_RATIO_SQUARE].value, c.value);
   }
   // A core without a size leaves the entry as it was.
   core(0, 240, 0.0f);
   video_driver_set_viewport_square_pixel();
   // 8:7 comes from the last case of the loop, 256x224, so reordering the cases changes this
   // expectation.
   EXPECT_STREQ(video_aspect_ratio_table()[ASPECT_RATIO_SQUARE].name, "1:1 PAR (8:7 DAR)");
}

TEST_F(video_viewport_test, config_and_core_entries_follow_the_settings_and_the_core)
{
   // The config entry has three sources in turn: a positive setting wins, here 2.0; with a
   // negative one the core's aspect of 1.5 is taken when the automatic choice is on, and base
   // width over height when it is off.
   struct settings *s = config_get_ptr();
   core(320, 240, 1.5f);
   s->floats.video_aspect_ratio = -1.0f;
   s->bools.video_aspect_ratio_auto = true;
   video_driver_set_viewport_config();
   EXPECT_FLOAT_EQ(video_aspect_ratio_table()[ASPECT_RATIO_CONFIG].value, 1.5f);
   s->bools.video_aspect_ratio_auto = false;
   video_driver_set_viewport_config();
   EXPECT_FLOAT_EQ(video_aspect_ratio_table()[ASPECT_RATIO_CONFIG].value, 320.0f / 240.0f);
   s->floats.video_aspect_ratio = 2.0f;
   video_driver_set_viewport_config();
   EXPECT_FLOAT_EQ(video_aspect_ratio_table()[ASPECT_RATIO_CONFIG].value, 2.0f);

   video_driver_set_viewport_core();
   EXPECT_FLOAT_EQ(video_aspect_ratio_table()[ASPECT_RATIO_CORE].value, 1.5f);
   // With aspect 0 the core names no ratio; its size gives 300 / 200 = 1.5.
   core(300, 200, 0.0f);
   video_driver_set_viewport_core();
   EXPECT_FLOAT_EQ(video_aspect_ratio_table()[ASPECT_RATIO_CORE].value, 1.5f);

   // The current ratio is copied from the table entry the index selects, so the config entry still
   // yields the 2.0 stored above.
   s->uints.aspect_ratio_index = ASPECT_RATIO_CONFIG;
   video_driver_set_aspect_ratio();
   EXPECT_FLOAT_EQ(video_driver_get_aspect_ratio(), 2.0f);
   s->uints.aspect_ratio_index = 1;
   video_driver_set_aspect_ratio();
   EXPECT_FLOAT_EQ(video_driver_get_aspect_ratio(), 1.7778f);
}

TEST_F(video_viewport_test, keep_aspect_letterboxes_or_pillarboxes)
{
   // At 4:3 a height of 1080 allows a width of 1440, leaving 480, or 240 on each side. At 2.0 a
   // width of 1000 allows a height of 500, leaving 250 above and below. Without keep the ratio is
   // ignored and the whole area is used.
   struct
   {
      unsigned full_w, full_h;
      float aspect;
      bool keep;
      struct video_viewport expect;
   } cases[] = {
      {1920, 1080, 4.0f / 3.0f, true, {240, 0, 1440, 1080, 1920, 1080}},
      {1000, 1000, 2.0f, true, {0, 250, 1000, 500, 1000, 1000}},
      {1920, 1080, 16.0f / 9.0f, true, {0, 0, 1920, 1080, 1920, 1080}},
      {1920, 1080, 4.0f / 3.0f, false, {0, 0, 1920, 1080, 1920, 1080}},
   };
   for (const auto &c : cases)
   {
      video_driver_set_aspect_ratio_value(c.aspect);
      struct video_viewport vp = {};
      // The full size is the input; the position and the inner size are filled in by the call.
      vp.full_width = c.full_w;
      vp.full_height = c.full_h;
      video_viewport_compute(&vp, c.keep);
      EXPECT_EQ(vp.x, c.expect.x);
      EXPECT_EQ(vp.y, c.expect.y);
      EXPECT_EQ(vp.width, c.expect.width);
      EXPECT_EQ(vp.height, c.expect.height);
      EXPECT_EQ(vp.full_width, c.expect.full_width);
   }
}

TEST_F(video_viewport_test, custom_viewport_is_used_as_given)
{
   struct settings *s = config_get_ptr();
   s->uints.aspect_ratio_index = ASPECT_RATIO_CUSTOM;
   s->custom_viewport = {10, 20, 300, 200};
   struct video_viewport vp = {};
   vp.full_width = 800;
   vp.full_height = 600;
   // Even with keep-aspect requested, the custom rectangle is not refitted to the 800x600 area.
   video_viewport_compute(&vp, true);
   EXPECT_EQ(vp.x, 10);
   EXPECT_EQ(vp.y, 20);
   EXPECT_EQ(vp.width, 300u);
   EXPECT_EQ(vp.height, 200u);
}

TEST_F(video_viewport_test, integer_scaling_keeps_whole_multiples)
{
   // The base width follows the aspect: 224 * 4 / 3 rounds to 299. With keep_aspect the smaller
   // multiple serves both axes: 1920 / 299 gives 6 and 1080 / 224 gives 4, so 4 makes 1196x896
   // with margins of 362 and 92. Without it the width takes its own 6: 1794, leaving 126, or 63 a
   // side.
   struct
   {
      unsigned base_w, base_h, w, h;
      bool keep;
      float aspect;
      struct video_viewport expect;
   } cases[] = {
      {256, 224, 1920, 1080, true, 4.0f / 3.0f, {362, 92, 1196, 896, 0, 0}},
      // Without keep_aspect each axis keeps its own remainder.
      {256, 224, 1920, 1080, false, 4.0f / 3.0f, {63, 92, 1794, 896, 0, 0}},
      // A drawable below the core's size: no margins.
      {256, 224, 200, 100, true, 4.0f / 3.0f, {0, 0, 200, 100, 0, 0}},
      // An aspect that rounds the base width to 0 keeps zero margins.
      {256, 224, 1920, 1080, true, 0.001f, {0, 0, 1920, 1080, 0, 0}},
   };
   for (const auto &c : cases)
   {
      // The core's own aspect is 0 because the ratio is passed to the call; only the base size
      // matters here.
      core(c.base_w, c.base_h, 0.0f);
      struct video_viewport vp = {};
      video_viewport_compute_integer(&vp, c.w, c.h, c.keep, c.aspect);
      EXPECT_EQ(vp.x, c.expect.x);
      EXPECT_EQ(vp.y, c.expect.y);
      EXPECT_EQ(vp.width, c.expect.width);
      EXPECT_EQ(vp.height, c.expect.height);
   }
}
