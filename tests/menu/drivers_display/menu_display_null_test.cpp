/*
 * Checks the null menu backend's table of callbacks and its place as the fallback. It first
 * inspects the entry directly, then configures the null video driver and lets the search pick a
 * backend for it.
 */
#include "menu/menu_display.h"

#include <gtest/gtest.h>

#include <string.h>

#include "config/configuration.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "tests/gfx/video_test_support.h"

namespace
{
TEST(menu_display_null, it_draws_nothing_makes_no_font_and_stands_last_for_every_other_video_driver)
{
   const struct menu_display_driver *null = &menu_display_ctx_null;
   EXPECT_STREQ(null->ident, "null");
   EXPECT_EQ(null->type, MENU_VIDEO_DRIVER_GENERIC);
   EXPECT_FALSE(null->handles_transform);
   EXPECT_EQ(null->draw, nullptr);
   EXPECT_EQ(null->get_default_mvp, nullptr);
   EXPECT_EQ(null->scissor_begin, nullptr);
   const float zeros[8] = {};
   // Eight floats are the x and y of four corners, so the default quad has no area.
   EXPECT_EQ(memcmp(null->get_default_vertices(), zeros, sizeof(zeros)), 0);
   EXPECT_EQ(memcmp(null->get_default_tex_coords(), zeros, sizeof(zeros)), 0);
   struct font_handle *font = NULL;
   // Success is reported although the font stays null, so the result alone does not promise a
   // font.
   EXPECT_TRUE(null->font_init_first(&font, NULL, "font.ttf", false, 16.0f));
   EXPECT_EQ(font, nullptr);

   // The list: "d3d11" for Direct3D 11, "null" last for the rest (the
   // null video driver here).
   size_t count = 0;
   // A null pointer ends the list.
   while (menu_display_drivers[count])
      count++;
   ASSERT_GE(count, 2u);
   EXPECT_EQ(menu_display_drivers[count - 1], null);
   video_test_setup();
   struct settings *s = config_get_ptr();
   // Set before find_video_driver(), which picks by this name.
   strlcpy(s->arrays.video_driver, "null", sizeof(s->arrays.video_driver));
   ASSERT_TRUE(find_video_driver());
   ASSERT_TRUE(menu_display_find_driver(false));
   EXPECT_EQ(menu_display_get_driver(), null);
   menu_display_deinit();
   video_driver_reset_state();
   video_test_teardown();
}
} // namespace
