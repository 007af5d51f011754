/*
 * Builds the settings list under different menu drivers and checks the groups that shape the menu
 * itself, from its appearance to the playlists. The rows offered depend on the menu's ident and,
 * for a few of them, on a flag the video driver reports, so a test video driver stands in whose
 * answer can be chosen before each build. The tests compare the list with a fixture file, check
 * the presence of rows menu by menu, and then press or type into single rows to see which setting
 * changes and where its range ends.
 */
#include "menu/menu_setting_groups.h"

#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"
#include "runloop.h"
#include "tests/menu/menu_setting_test_support.h"
#include "tests/menu/menu_test_video.h"
#include "vantoro.h"

#include "gfx/video_driver.h"

// The menu's own settings groups: appearance, file browser, multimedia,
// user interface, power management and playlists.
namespace
{
class menu_setting_groups_menu_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      settings = config_get_ptr();
      // The test video driver has to be in place before any build, as build() sets the answer it
      // gives about its flags.
      menu_test_video_install();
   }
   void TearDown() override
   {
      // The list is let go while the test video driver is still installed, and the run loop's
      // state goes last.
      menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
      menu_test_video_remove();
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // The list for the menu driver ident, with the video driver able to
   // filter the menu's picture or not.
   struct setting_record *build(const char *menu, bool filtered)
   {
      strcpy(settings->arrays.menu_driver, menu);
      // The flags are either bit 6 alone, which is 64, or 0. Neither lambda captures anything, so
      // both convert to the plain function pointer the video interface holds.
      menu_test_poke.get_flags = filtered ? [](void *) { return 1u << 6; } : [](void *) { return 0u; };
      return menu_setting_test_build();
   }
   // Reports a missing row by name and returns null, so a test that goes on to use the record can
   // stop by itself.
   struct setting_record *find(const char *name)
   {
      struct setting_record *setting = setting_lookup_by_name(name);
      EXPECT_NE(setting, nullptr) << name;
      return setting;
   }

   struct settings *settings = nullptr;
};

// The records of the groups from Appearance to the playlists, the menu
// sounds' group among them left out.
std::vector<std::string> dump_menu_groups(const struct setting_record *list)
{
   std::vector<std::string> lines;
   // The first flag turns on at the menu settings and stays on until the walk ends. The second
   // holds for one group at a time.
   bool in = false, skipping = false;
   for (const struct setting_record *r = list; r->type != SETTING_NONE; r++)
   {
      if (r->type == SETTING_GROUP)
      {
         // Groups are known by their displayed names in the current language, so both sides come
         // from the same message table.
         if (str_equal(r->name, msg_text_get(MSG_MENU_SETTINGS_NAME)))
            in = true;
         else if (str_equal(r->name, msg_text_get(MSG_ACHIEVEMENTS_SETTINGS_NAME)))
            break;
         // Set anew at each group's start. The sounds' records are therefore dropped up to and
         // including their end, and the next group switches the dump on again.
         skipping = str_equal(r->name, msg_text_get(MSG_MENU_SOUNDS_NAME));
      }
      if (in && !skipping)
         lines.push_back(menu_setting_test_dump_record(r));
   }
   return lines;
}

TEST_F(menu_setting_groups_menu_test, the_groups_hold_their_rows_in_order)
{
   // The fixture file describes xmb over a driver that can't filter. Rows that belong to other
   // menus are covered by the next test.
   struct setting_record *list = build("xmb", false);
   ASSERT_NE(list, nullptr);
   std::vector<std::string> expected = menu_setting_test_fixture_lines("menu_setting_groups_menu.txt");
   ASSERT_FALSE(expected.empty());
   std::vector<std::string> dumped = dump_menu_groups(list);
   // Goes on to the end of the longer list, so a row too many shows up as well as one too few.
   for (size_t i = 0; i < expected.size() || i < dumped.size(); i++)
      EXPECT_EQ(i < dumped.size() ? dumped[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "row " << i;
}

TEST_F(menu_setting_groups_menu_test, rows_follow_the_menu_driver_and_the_video_drivers_filtering)
{
   // The menus each row belongs to: x xmb, n nimbus, g glui, k kgui, K
   // kgui over a video driver that filters the menu's picture.
   const struct
   {
      const char *name;
      const char *menus;
   } rows[] = {
      {"menu_wallpaper", "xng"},
      {"menu_wallpaper_opacity", "xng"},
      {"menu_framebuffer_opacity", "xng"},
      {"menu_dynamic_wallpaper_enable", "x"},
      {"menu_pause_kelora", "xngkK"},
      {"menu_kgui_border_filler_enable", "kK"},
      {"menu_kgui_background_filler_thickness_enable", "kK"},
      {"menu_kgui_border_filler_thickness_enable", "kK"},
      {"menu_linear_filter", "K"},
      {"kgui_internal_upscale_level", "K"},
      {"menu_kgui_lock_aspect", "kK"},
      {"kgui_menu_color_theme", "kK"},
      {"kgui_menu_theme_preset", "kK"},
      {"menu_horizontal_animation", "x"},
      {"menu_ticker_speed", "xngkK"},
      {"menu_navigation_wraparound_enable", "xngkK"},
      {"menu_enable_kiosk_mode", "xn"},
      {"menu_disable_kiosk_mode_password", "xn"},
      {"threaded_data_runloop_enable", "xngkK"},
      {"dpi_override_enable", "g"},
      {"dpi_override_value", "g"},
      {"xmb_alpha_factor", "x"},
      {"xmb_scale_factor", "x"},
      {"xmb_font", "x"},
      {"menu_font_color_blue", "x"},
      {"xmb_layout", "x"},
      {"xmb_theme", "x"},
      {"xmb_shadows_enable", "x"},
      {"xmb_ribbon_enable", "x"},
      {"xmb_menu_color_theme", "x"},
      {"menu_use_preferred_system_color_theme", "n"},
      {"menu_show_help", "xngkK"},
      {"content_show_settings", "xn"},
      {"content_show_settings_password", "xn"},
      {"content_show_playlists", "xngkK"},
      {"materialui_icons_enable", "g"},
      {"materialui_menu_color_theme", "g"},
      {"materialui_menu_header_opacity", "g"},
      {"materialui_menu_footer_opacity", "g"},
      {"thumbnails", "xnkK"},
      {"kgui_thumbnail_downscaler", "kK"},
      {"left thumbnails", "xn"},
      {"xmb_vertical_thumbnails", "xn"},
      {"menu_show_sublabels", "kK"},
      {"playlist_show_core_name", "kK"},
      {"pause_nonactive", "xngkK"},
      // The companion of this platform is there under every menu.
      {"ui_menubar_enable", "xngkK"},
   };
   const struct
   {
      char letter;
      const char *menu;
      // Filtering is on for xmb, nimbus and glui too, which shows that the two filter rows stay
      // away from them even when the driver could do it.
      bool filtered;
   } menus[] = {
      {'x', "xmb", true}, {'n', "nimbus", true}, {'g', "glui", true}, {'k', "kgui", false}, {'K', "kgui", true}};
   for (const auto &menu : menus)
   {
      SCOPED_TRACE(std::string(1, menu.letter));
      ASSERT_NE(build(menu.menu, menu.filtered), nullptr);
      // A row must exist exactly when the menu's letter occurs in its text. The search tells k
      // from K: menu_linear_filter, listed as "K", must be missing under kgui without filtering
      // and present with it.
      for (const auto &row : rows)
         EXPECT_EQ(setting_lookup_by_name(row.name) != nullptr, strchr(row.menus, menu.letter) != nullptr) << row.name;
   }
}

TEST_F(menu_setting_groups_menu_test, scale_and_dpi_never_go_below_their_minimum)
{
   const struct
   {
      const char *menu, *name;
      uint32_t *value;
      uint32_t minimum, maximum;
   } rows[] = {
      {"xmb", "xmb_scale_factor", &settings->uints.xmb_scale_factor, 20, 200},
      {"glui", "dpi_override_value", &settings->uints.dpi_override_value, 72, 999},
   };
   for (const auto &row : rows)
   {
      SCOPED_TRACE(row.name);
      // Either row exists under its own menu only, so the list is built for each.
      ASSERT_NE(build(row.menu, false), nullptr);
      struct setting_record *setting = find(row.name);
      ASSERT_NE(setting, nullptr);
      // Wrap-around would turn a step below the minimum into a jump to the maximum, so it is off
      // for the first part.
      settings->bools.menu_navigation_wraparound_enable = false;
      *row.value = row.minimum + 2;
      // Starting 2 above the minimum, five steps overshoot whatever the step's size. For the
      // scale, even steps of 1 would lead from 22 down to 17 if nothing stopped them at 20.
      for (int i = 0; i < 5; i++)
         setting->action_left(setting, false);
      EXPECT_EQ(*row.value, row.minimum);
      // With wrap-around, past the minimum comes the maximum.
      settings->bools.menu_navigation_wraparound_enable = true;
      setting->action_left(setting, false);
      EXPECT_EQ(*row.value, row.maximum);
      // Typed values are held to the range too.
      EXPECT_EQ(setting_set_from_text(setting, "1"), 0);
      // The 1 is accepted and raised to the minimum, 20 or 72. The value stood at the maximum just
      // before, so it must have come from the typed text.
      EXPECT_EQ(*row.value, row.minimum);
   }
}

TEST_F(menu_setting_groups_menu_test, a_change_reaches_the_member_its_configuration_key_names)
{
   ASSERT_NE(build("xmb", false), nullptr);
   // Rows whose configuration key differs from the row's name.
   const struct
   {
      const char *name;
      // A row bound to a neighbouring switch would still look right in the menu; only the member
      // tells them apart.
      bool *member;
   } rows[] = {
      {"menu_show_overlay_settings", &settings->bools.menu_show_overlays},
      {"menu_show_latency_settings", &settings->bools.menu_show_latency},
      {"menu_show_rewind_settings", &settings->bools.menu_show_rewind},
      {"menu_enable_kiosk_mode", &settings->bools.kiosk_mode_enable},
      {"use_builtin_player", &settings->bools.builtin_mediaplayer_enable},
      {"use_builtin_image_viewer", &settings->bools.builtin_imageviewer_enable},
      {"filter_by_current_Core", &settings->bools.filter_by_current_core},
   };
   for (const auto &row : rows)
   {
      struct setting_record *setting = find(row.name);
      ASSERT_NE(setting, nullptr);
      *row.member = false;
      // Ok turns a switch over. The member was set to false just before, so finding it true proves
      // that this row writes to this member.
      setting->action_ok(setting, false);
      EXPECT_TRUE(*row.member) << row.name;
   }
   // And on the other menus, rows of other types.
   ASSERT_NE(build("kgui", true), nullptr);
   // For these rows the address is compared instead of pressing them, which also suits the text
   // and the fractions below.
   EXPECT_EQ(find("menu_kgui_border_filler_enable")->value.boolean, &settings->bools.kgui_border_filler_enable);
   EXPECT_EQ(find("menu_kgui_background_filler_thickness_enable")->value.boolean,
             &settings->bools.kgui_background_filler_thickness_enable);
   EXPECT_EQ(find("kgui_menu_theme_preset")->value.string, settings->paths.kgui_menu_theme_preset);
   // The two opacity rows are offered under glui only, hence another build.
   ASSERT_NE(build("glui", false), nullptr);
   EXPECT_EQ(find("materialui_menu_header_opacity")->value.fraction, &settings->floats.menu_header_opacity);
   EXPECT_EQ(find("materialui_menu_footer_opacity")->value.fraction, &settings->floats.menu_footer_opacity);
   // Back to xmb, because glui has neither of the two rows looked up next.
   ASSERT_NE(build("xmb", false), nullptr);

   // The row named with a blank, and its member.
   struct setting_record *left = find("left thumbnails");
   ASSERT_NE(left, nullptr);
   EXPECT_EQ(left->value.unsigned_integer, &settings->uints.menu_left_thumbnails);
   // Despite its name this row is no switch: it holds a number, and that number selects the shader
   // pipeline.
   EXPECT_EQ(find("xmb_ribbon_enable")->value.unsigned_integer, &settings->uints.menu_shader_pipeline);
}
} // namespace
