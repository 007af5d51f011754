/*
 * These tests add one menu row at a time through the fixture's binder and check which get-value
 * callback it picked and what that callback displays. Most of them go through shown(), which fills
 * a view of the newest row and copies the text out, and value(), which keeps just the value text.
 * The rows read process-wide state such as settings, cheats, shader passes, disk callbacks and the
 * language, so a test sets that state before it asks for a row. TearDown then puts part of it
 * back, including the language. Row types are numbered in ranges, and the type less the start of
 * its range selects a user, pass, cheat or counter.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "cheat_manager.h"
#include "config/configuration.h"
#include "gfx/video_shader_parse.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/menu_display.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "menu/menu_shader.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "runloop.h"
#include "tests/menu/menu_cbs_test_support.h"

namespace
{
// What a row bound by the real binder shows at its right: the get-value
// ident, the value, the value column's width and the path text.
struct value_case
{
   // label, enum_idx, type and path are what the row is added with. ident, value, spacing and
   // shown_path are what comes back. Holding both in one struct lets a table entry serve as input
   // and as expected result.
   std::string label;
   msg_enum enum_idx;
   unsigned type;
   std::string path;
   std::string ident;
   std::string value;
   unsigned spacing;
   // Kept apart from path because a row may display something else: a type 24 core row added with
   // x_kelora.dll.zip displays its alternative label, Core X.
   std::string shown_path;
   // Compares the inputs too, so two equal vectors of cases prove the rows match in order as well
   // as in content.
   bool operator==(const value_case &other) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// value_case. Without it a failed comparison would print raw bytes instead of the row.
void PrintTo(const value_case &c, std::ostream *os)
{
   *os << "{\"" << c.label << "\", " << c.enum_idx << ", " << c.type << ", \"" << c.path << "\", " << c.ident << ", \""
       << c.value << "\", " << c.spacing << ", \"" << c.shown_path << "\"}";
}

// The disk callbacks are plain function pointers and cannot capture anything, so a test passes
// them its numbers through these two variables.
unsigned disk_images;
unsigned disk_index;
unsigned KELO_CALLCONV disk_get_num_images(void)
{
   return disk_images;
}
unsigned KELO_CALLCONV disk_get_image_index(void)
{
   return disk_index;
}

class menu_cbs_get_value_test : public menu_cbs_test
{
protected:
   // Clears the global state while the fixture is still up, so the base TearDown has to come last.
   // Settings are not restored here.
   void TearDown() override
   {
      *msg_language_ptr() = MSG_LANGUAGE_ENGLISH;
      cheat_manager_state_free();
      // The labels are borrowed pointers to string literals. Zeroing the whole table makes every
      // button unnamed again for the next test.
      memset(runloop_system_info_ptr()->button_labels, 0, sizeof(runloop_system_info_ptr()->button_labels));
      runloop_system_info_ptr()->disk_ops = {};
      menu_cbs_test::TearDown();
   }

public:
   // The row as menu_entry_fill shows it; the bound ident comes with it.
   value_case shown(const char *label, msg_enum enum_idx, unsigned type, const char *path = "")
   {
      // Adding appends, so the row under test is the last one in the selection list. Repeated
      // calls within one test let the list grow, which is why the index is worked out afresh from
      // the size each time.
      struct menu_entry_callbacks *cbs = add(label, enum_idx, type, path);
      value_case c = {label, enum_idx, type, path, cbs ? cbs->action_get_value_ident : "(none)", "", 0, ""};
      struct menu_entry_view view = {};
      // An improbable width put in beforehand: if filling the view left spacing alone, 12345 would
      // turn up in the result instead of a believable zero.
      view.spacing = 12345;
      menu_entry_fill(&view, menu_selection_list()->size - 1, nullptr, true);
      // Null text becomes an empty string, so the tests cannot tell the two apart. The copies must
      // be made before menu_entry_release, as the view's pointers are not to be used after it.
      c.value = view.value ? view.value : "";
      c.spacing = view.spacing;
      c.shown_path = view.path ? view.path : "";
      menu_entry_release(&view);
      return c;
   }
   std::string value(const char *label, msg_enum enum_idx, unsigned type, const char *path = "")
   {
      return shown(label, enum_idx, type, path).value;
   }
};

// Builds an expected case for label "row" and enum 0, which leaves the type to decide the binding.
// The ident suffix is joined to the common prefix by literal concatenation, so it must be a string
// literal. path is used twice, as input and as expected path text, so each entry also states that
// the path is displayed unchanged.
#define TAG(type, path, ident, tag, spacing)                                                \
   {                                                                                        \
      "row", 0, type, path, "menu_action_setting_disp_set_label_" ident, tag, spacing, path \
   }

TEST_F(menu_cbs_get_value_test, file_kinds_show_their_tag_with_its_width)
{
   const std::vector<value_case> expected = {
      TAG(1, "a.bin", "menu_file_plain", "(FILE)", 6),
      TAG(2, "roms", "menu_file_directory", "(DIR)", 5),
      TAG(3, "..", "menu_file_parent_directory", "", 0),
      TAG(17, "C:\\roms", "menu_file_use_directory", "", 0),
      TAG(6, "x_kelora.dll", "menu_file_core", "(CORE)", 6),
      TAG(9, "a.slangp", "menu_file_shader_preset", "(PRESET)", 8),
      TAG(10, "a.slang", "menu_file_shader", "(SHADER)", 8),
      TAG(11, "a.dll", "menu_file_filter", "(FILTER)", 8),
      TAG(12, "b.dsp", "menu_file_filter", "(FILTER)", 8),
      TAG(13, "a.cht", "menu_file_cheat", "(CHEAT)", 7),
      TAG(14, "a.cfg", "menu_file_overlay", "(OVERLAY)", 9),
      TAG(15, "a.ttf", "menu_file_font", "(FONT)", 6),
      TAG(16, "a.cfg", "menu_file_config", "(CONFIG)", 8),
      TAG(19, "a.zip", "menu_file_carchive", "(COMP)", 6),
      TAG(20, "a.zip#b.bin", "menu_file_in_carchive", "(CFILE)", 7),
      TAG(21, "a.png", "menu_file_imageviewer", "(IMAGE)", 7),
      TAG(30, "a.kedb", "menu_file_kedb", "(KEDB)", 6),
      TAG(33, "a.dbc", "menu_file_cursor", "(CURSOR)", 8),
      TAG(40, "a.avi", "movie", "(MOVIE)", 7),
      TAG(41, "a.ogg", "music", "(MUSIC)", 7),
      TAG(7, "list", "menu_more", "...", 19),
      TAG(31, "entry", "db_entry", "...", 10),
      TAG(32, "game.sfc", "entry", "", 8),
      TAG(65535, "plain", "entry", "", 8),
      TAG(25, "file.zip", "entry_url", "", 8),
      TAG(112, "No items.", "no_items", "", 19),
   };
   std::vector<value_case> got;
   // Collects every row before comparing, so that a failure prints the complete list and not just
   // the first mismatch.
   for (const value_case &c : expected)
      got.push_back(shown(c.label.c_str(), c.enum_idx, c.type, c.path.c_str()));
   EXPECT_EQ(got, expected);

   // A core row (and a download's) shows the core's name as its path.
   struct file_list *list = menu_selection_list();
   add("row", 0, 24, "x_kelora.dll.zip");
   // The alternative label is set after the row was added and before the view is filled, because
   // the displayed path is taken from it at fill time. This is why the row is built by hand here
   // instead of through shown().
   file_list_set_alt_label(list, list->size - 1, "Core X");
   struct menu_entry_view view = {};
   menu_entry_fill(&view, list->size - 1, nullptr, true);
   EXPECT_STREQ(view.value, "(CORE)");
   EXPECT_STREQ(view.path, "Core X");
   menu_entry_release(&view);
   // The "more" row leaves an empty path text as it was.
   EXPECT_EQ(shown("row", 0, 7).shown_path, "");
}
#undef TAG

TEST_F(menu_cbs_get_value_test, remaps_show_the_cores_text_and_anything_else_dashes)
{
   struct settings *settings = config_get_ptr();
   // A pointer to rows of 36 labels, indexed by user and then by button id, so 35 is the last id
   // that can have a text.
   const char *(*labels)[36] = runloop_system_info_ptr()->button_labels;
   labels[0][3] = "A";
   // Ids 16 and 17 are given the same text on purpose. The expected "+" for 16 and "-" for 17 must
   // then come from the id and not from the label.
   labels[0][16] = "Left Analog X";
   labels[0][17] = "Left Analog X";
   labels[2][5] = "";
   const struct
   {
      unsigned user, button, remap;
      const char *shown;
   } cases[] = {
      {0, 0, 17, "Left Analog X -"},
      {0, 1, 16, "Left Analog X +"},
      {0, 2, 3, "A"},
      {0, 3, 1024, "---"},
      // Ids a remap file may hold that name no button.
      {0, 4, 36, "---"},
      {0, 5, 500, "---"},
      {0, 6, 1023, "---"},
      // A button the core gave no text, or an empty one.
      {1, 0, 3, "---"},
      {2, 0, 5, "---"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.remap);
      settings->uints.input_remap_ids[c.user][c.button] = c.remap;
      // Each user takes 24 consecutive types from 6897 on. User 2, button 0 gives 6897 + 48 =
      // 6945, and sixteen users end just before 6897 + 384 = 7281.
      value_case shown_case = shown("row", 0, 6897 + c.user * 24 + c.button);
      EXPECT_EQ(shown_case.ident, "menu_action_setting_disp_set_label_input_desc");
      EXPECT_EQ(shown_case.value, c.shown);
   }
   // 7281 would be a 17th user.
   EXPECT_EQ(value("row", 0, 7281), "---");
}

TEST_F(menu_cbs_get_value_test, keyboard_descriptors_name_their_key)
{
   struct settings *settings = config_get_ptr();
   const struct
   {
      unsigned key;
      const char *shown;
   } cases[] = {{'a', "Keyboard a"}, {0, "---"}, {99999, "---"}, {0xFFFFFFFFu, "---"}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.key);
      settings->uints.input_keymapper_ids[1][2] = c.key;
      // Keyboard rows take 16 types per user from 7282 on. User 1, button 2 is 7282 + 16 + 2 =
      // 7300, which matches the [1][2] entry set above.
      EXPECT_EQ(value("row", 0, 7282 + 16 + 2), c.shown);
   }
   settings->uints.input_keymapper_ids[1][2] = 'a';
   // Held as a string copy, so the check at the end also shows that the text read for 'a' is not
   // changed by the later lookup of key 13.
   std::string named = value("row", 0, 7282 + 16 + 2);
   settings->uints.input_keymapper_ids[1][2] = 13;
   EXPECT_NE(value("row", 0, 7282 + 16 + 2), "---") << "a named key other than a letter";
   EXPECT_EQ(named, "Keyboard a");
   // From 7538 on the user would be the 17th.
   EXPECT_EQ(value("row", 0, 7538), "---");
   EXPECT_EQ(value("row", 0, 9474), "---");
}

TEST_F(menu_cbs_get_value_test, cheats_show_their_state_and_code_or_address)
{
   cheat_manager_alloc(2);
   struct cheat_state *state = cheat_manager_get_state();
   // An assertion and not an expectation, because the lines below write to cheats[0] and cheats[1]
   // and need both to exist.
   ASSERT_EQ(state->count, 2u);
   state->cheats[0].handler = CHEAT_HANDLER_FRONTEND;
   // A cheat handled by the frontend displays its address as eight hex digits, so 0x1234 reads
   // 00001234. One handled by the core displays its code text instead.
   state->cheats[0].address = 0x1234;
   state->cheats[0].enable = false;
   state->cheats[1].handler = CHEAT_HANDLER_CORE;
   state->cheats[1].enable = true;
   // Cheat rows start at type 854, so 854 is cheats[0] and 855 is cheats[1]. With a count of 2,
   // type 856 is already past the end and must give an empty value.
   EXPECT_EQ(value("row", 0, 854), "(OFF) : 00001234");
   EXPECT_EQ(value("row", 0, 855), "(ON) : N/A") << "a core cheat without a code";
   state->cheats[1].code = strdup("ABCD-1234");
   EXPECT_EQ(value("row", 0, 855), "(ON) : ABCD-1234");
   EXPECT_EQ(value("row", 0, 856), "") << "past the last cheat";
   EXPECT_EQ(value("row", 0, 6853), "");
   EXPECT_EQ(value("cheat_num_passes", msg_label_enum("cheat_num_passes"), 0), "2");
   *msg_language_ptr() = MSG_LANGUAGE_GERMAN;
   // Just the state word follows the language. The brackets, the separator and the address stay
   // the same.
   EXPECT_EQ(value("row", 0, 854), std::string("(") + msg_text_get(MSG_OFF) + ") : 00001234");
}

TEST_F(menu_cbs_get_value_test, the_match_row_starts_at_zero_without_a_search)
{
   // A non-zero index is stored so that the zeros expected below cannot simply be that index
   // printed back: without a search the row has to ignore it.
   cheat_manager_get_state()->match_index = 7;
   value_case c = shown("row", 0, 9487);
   EXPECT_EQ(c.ident, "menu_action_setting_disp_set_label_cheat_match");
   EXPECT_EQ(c.value, "Prev: 0 Curr: 0");
   cheat_manager_get_state()->match_index = 0;
}

TEST_F(menu_cbs_get_value_test, shader_passes_show_path_filter_and_scale)
{
   config_get_ptr()->bools.video_shader_enable = false;
   menu_shader_setup();
   // This pointer belongs to the menu shader and is valid between menu_shader_setup and the
   // menu_shader_free at the end, so nothing may read it after that.
   struct video_shader *shader = menu_shader_get();
   ASSERT_NE(shader, nullptr);
   shader->passes = 2;
   strcpy(shader->pass[0].source, "C:\\shaders\\crt\\crt.slang");
   shader->pass[0].filter = VIDEO_FILTER_LINEAR;
   shader->pass[0].fbo.scale_x = 2.0f;
   shader->pass[1].filter = VIDEO_FILTER_NEAREST;
   shader->pass[1].fbo.scale_x = 0.5f;
   // With a single parameter, type 281 is the one valid preset parameter row and 282 is already
   // out of range.
   shader->num_parameters = 1;
   shader->parameters[0].current = 0.25f;
   shader->parameters[0].minimum = 0.0f;
   shader->parameters[0].maximum = 1.5f;

   const msg_enum pass = msg_label_enum("video_shader_pass");
   const msg_enum filter = msg_label_enum("video_shader_filter_pass");
   const msg_enum scale = msg_label_enum("video_shader_scale_pass");
   // Pass, filter and scale rows each have a block of 26 types, starting at 409, 435 and 461. The
   // type less the block's start is the pass: 410 is pass 1, and 411 asks for pass 2 when passes
   // is 2. Out of range, a path row reads N/A while filter and scale rows are empty.
   EXPECT_EQ(value("row", pass, 409), "crt.slang");
   EXPECT_EQ(value("row", pass, 410), "N/A") << "a pass without a path";
   EXPECT_EQ(value("row", pass, 411), "N/A") << "past the passes";
   EXPECT_EQ(value("row", filter, 435), "Linear");
   EXPECT_EQ(value("row", filter, 436), "Nearest");
   EXPECT_EQ(value("row", filter, 437), "");
   EXPECT_EQ(value("row", scale, 461), "2x");
   // scale_x is displayed as a whole multiple, so 2.0 gives "2x", while 0.5 has none to show and
   // reads like an unspecified scale.
   EXPECT_EQ(value("row", scale, 462), "Don't care");
   EXPECT_EQ(value("row", scale, 486), "");
   EXPECT_EQ(value("row", msg_label_enum("video_shader_num_passes"), 0), "2");
   shader->pass[1].filter = VIDEO_FILTER_UNSPEC;
   EXPECT_EQ(value("row", filter, 436), "Don't care");

   // Preset parameters, with "." whatever the language.
   *msg_language_ptr() = MSG_LANGUAGE_GERMAN;
   value_case parameter = shown("row", 0, 281);
   EXPECT_EQ(parameter.ident, "menu_action_setting_disp_set_label_shader_preset_parameter");
   // The layout is the current value, then minimum and maximum in brackets, each with two
   // decimals. German normally writes a decimal comma, which makes it a useful language for this
   // check.
   EXPECT_EQ(parameter.value, "0.25 [0.00 1.50]");
   EXPECT_EQ(value("row", 0, 282), "") << "past the parameters";
   EXPECT_EQ(value("row", 0, 408), "");
   // No video driver: no running shader to read.
   EXPECT_EQ(shown("row", 0, 153).ident, "menu_action_setting_disp_set_label_shader_parameter");
   EXPECT_EQ(value("row", 0, 153), "");
   menu_shader_free();
}

TEST_F(menu_cbs_get_value_test, the_disk_index_counts_from_one)
{
   EXPECT_EQ(value("row", 0, 487), "") << "a core without disk control";
   struct kelo_disk_ops *disk = &runloop_system_info_ptr()->disk_ops;
   disk->get_num_images = disk_get_num_images;
   disk->get_image_index = disk_get_image_index;
   disk_images = 2;
   disk_index = 1;
   // The core's index is zero-based, so image 1 of 2 is displayed as "2".
   EXPECT_EQ(value("row", 0, 487), "2");
   // An index equal to the number of images means that no disk is inserted. The row must then show
   // the message and not "3".
   disk_index = 2;
   EXPECT_EQ(value("row", 0, 487), msg_text_get(MSG_NO_DISK));
}

TEST_F(menu_cbs_get_value_test, states_and_choices_show_in_the_users_language)
{
   struct settings *settings = config_get_ptr();
   const msg_enum default_filter = MSG_VIDEO_SHADER_DEFAULT_FILTER;
   settings->bools.video_smooth = true;
   value_case filter = shown("row", default_filter, 0, "kept");
   EXPECT_EQ(filter.ident, "menu_action_setting_disp_set_label_shader_default_filter");
   EXPECT_EQ(filter.value, "Linear");
   // The row was added with the path "kept", so an empty result shows that the path was not copied
   // into the view.
   EXPECT_EQ(filter.shown_path, "") << "this row leaves the path text unwritten";
   settings->bools.video_smooth = false;
   EXPECT_EQ(value("row", default_filter, 0), "Nearest");

   EXPECT_EQ(value("row", msg_label_enum("cheevos_locked_entry"), 0), "Locked");
   EXPECT_EQ(value("row", msg_label_enum("cheevos_unlocked_entry"), 0), "Unlocked");
   EXPECT_EQ(value("row", msg_label_enum("cheevos_unlocked_entry_hardcore"), 0), "Hardcore");
   EXPECT_EQ(value("row", msg_label_enum("load_recent"), 0), "...");
   EXPECT_EQ(value("row", msg_label_enum("screen_resolution"), 0), "N/A") << "no video driver";
   EXPECT_EQ(value("row", msg_label_enum("configurations"), 0), "<Default>");
   EXPECT_EQ(value("row", msg_label_enum("connect_wifi"), 0), "") << "the null driver knows no network";
   EXPECT_EQ(value("row", msg_label_enum("remap_file_load"), 0), "");

   const msg_enum relay = msg_label_enum("netplay_mitm_server");
   const struct
   {
      const char *name, *shown;
   } relays[] = {
      {"nyc", "New York City, USA"}, {"madrid", "Madrid, Spain"}, {"montreal", "Montreal, Canada"}, {"tokyo", ""}};
   for (const auto &r : relays)
   {
      strcpy(settings->arrays.netplay_mitm_server, r.name);
      EXPECT_EQ(value("netplay_mitm_server", relay, 0), r.shown) << r.name;
   }

   // A mixer slot without a name reads "N/A" in every language, and its
   // volume prints with ".".
   *msg_language_ptr() = MSG_LANGUAGE_GERMAN;
   EXPECT_EQ(value("row", 0, 490), "N/A");
   EXPECT_EQ(value("row", 0, 509), "N/A");
   EXPECT_EQ(value("row", 0, 630), "0.00 dB");
   EXPECT_EQ(value("row", msg_label_enum("cheevos_locked_entry"), 0), msg_text_get(MSG_CHEEVOS_LOCKED));
   // Guards the line above: if the German text were also "Locked", that comparison would pass even
   // with the language ignored.
   EXPECT_STRNE(msg_text_get(MSG_CHEEVOS_LOCKED), "Locked");
}

TEST_F(menu_cbs_get_value_test, playlist_associations_show_the_core_or_not_available)
{
   struct settings *settings = config_get_ptr();
   strcpy(settings->arrays.playlist_names, "Arcade.lpl;Handheld.lpl");
   // Names and cores are parallel lists separated by semicolons, so Arcade pairs with DETECT and
   // Handheld with the core's path. DETECT means no core is chosen and therefore reads as not
   // available.
   strcpy(settings->arrays.playlist_cores, "DETECT;C:\\cores\\hand_kelora.dll");
   value_case arcade = shown("row", 0, 131072, "Arcade");
   EXPECT_EQ(arcade.ident, "menu_action_setting_disp_set_label_playlist_associations");
   EXPECT_EQ(arcade.value, "N/A");
   // A core the core list does not know shows as its path.
   EXPECT_EQ(value("row", 0, 131073, "Handheld"), "C:\\cores\\hand_kelora.dll");
   EXPECT_EQ(value("row", 0, 131074, "Other"), "N/A");
   *msg_language_ptr() = MSG_LANGUAGE_GERMAN;
   // Stops the test if the translation equals the English text, since the check that follows could
   // not then tell the two languages apart.
   ASSERT_STRNE(msg_text_get(MSG_NOT_AVAILABLE), msg_text_en(MSG_NOT_AVAILABLE));
   EXPECT_EQ(value("row", 0, 131072, "Arcade"), msg_text_get(MSG_NOT_AVAILABLE));
}

TEST_F(menu_cbs_get_value_test, core_options_without_a_manager_show_nothing)
{
   // Types from 65536 on are core options, so this asks for option 3. The row is still bound by
   // its type although there is no option manager to read from.
   value_case c = shown("row", 0, 65536 + 3);
   EXPECT_EQ(c.ident, "menu_action_setting_disp_set_label_core_options");
   EXPECT_EQ(c.value, "");
   EXPECT_EQ(shown("row", 0, 20480).ident, "menu_action_setting_disp_set_label_core_option_create");
   EXPECT_EQ(value("row", 0, 20480), "") << "no content";
}

TEST_F(menu_cbs_get_value_test, counters_keep_the_menu_redrawing)
{
   // The row displays the average, total ticks divided by runs: 900 / 3 = 300. The counter is
   // static because registering it keeps its address, as the later change to call_count shows up
   // in the row.
   static struct perf_counter counter = {"frame", 0, 900, 3, false};
   perf_forget_core_counters();
   perf_register_core_counter(&counter);
   ASSERT_EQ(perf_core_counter_count(), 1u);
   // The flag has to be cleared before each row is filled. Otherwise a flag left over from earlier
   // would satisfy the check without the callback having set it.
   menu_display_unset_framebuffer_dirty_flag();
   value_case c = shown("row", 0, 726);
   EXPECT_EQ(c.ident, "menu_action_setting_disp_set_label_kelora_perf_counters");
   EXPECT_EQ(c.value, "300 ticks, 3 runs.");
   EXPECT_TRUE(menu_display_get_framebuffer_dirty_flag());
   // Zero runs would mean a division by zero in the average, so the row must give an empty value
   // here, yet still ask for a redraw.
   counter.call_count = 0;
   menu_display_unset_framebuffer_dirty_flag();
   EXPECT_EQ(value("row", 0, 726), "");
   EXPECT_TRUE(menu_display_get_framebuffer_dirty_flag()) << "redrawn even before the first run";
   EXPECT_EQ(value("row", 0, 727), "") << "past the registered counters";
   EXPECT_EQ(value("row", 0, 789), "");
   // Drops the registered pointer before the test ends. Types 726 to 789 are the core's counters,
   // 64 in all, and the next 64, from 790 to 853, have a callback of their own.
   perf_forget_core_counters();
   EXPECT_EQ(shown("row", 0, 790).ident, "menu_action_setting_disp_set_label_perf_counters");
   EXPECT_EQ(value("row", 0, 853), "");
}

TEST_F(menu_cbs_get_value_test, the_binders_steps_come_in_order)
{
   // The joypad index rows of every user, whatever their enum.
   EXPECT_EQ(shown("input_player3_joypad_index", 0, 65536).ident, "menu_action_setting_disp_set_label");
   // By enum before by type.
   EXPECT_EQ(shown("row", msg_label_enum("system_information"), 1).ident,
             "menu_action_setting_disp_set_label_menu_more");
   EXPECT_EQ(shown("row", msg_label_enum("achievement_list"), 0).ident,
             "menu_action_setting_disp_set_label_achievement_information");
   EXPECT_EQ(shown("row", msg_label_enum("achievement_list"), 0).spacing, 2u);
   // By enum after the numbered ranges, before the types.
   EXPECT_EQ(shown("row", msg_label_enum("video_driver"), 131072).ident,
             "menu_action_setting_disp_set_label_playlist_associations");
   EXPECT_EQ(shown("row", msg_label_enum("video_driver"), 1).ident, "menu_action_setting_disp_set_label");
   // Any other type, and enum 0.
   EXPECT_EQ(shown("row", 0, 50).ident, "menu_action_setting_disp_set_label");
   EXPECT_EQ(shown("row", 0, 50).value, "");
}

TEST_F(menu_cbs_get_value_test, setting_rows_print_by_their_type)
{
   // The first boolean and the first text setting of the list.
   struct setting_record *settings = nullptr;
   ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &settings));
   struct setting_record *boolean = nullptr, *text = nullptr;
   // The settings list has no count. It ends at the record whose type is SETTING_NONE.
   for (struct setting_record *s = settings; s->type != SETTING_NONE; s++)
   {
      // Secret settings are skipped because their rows display a mask, which would not match the
      // value being compared.
      if (!boolean && s->type == SETTING_BOOL && s->short_description && !setting_name_is_secret(s->name))
         boolean = s;
      if (!text && s->type == SETTING_STRING && s->short_description && !setting_name_is_secret(s->name))
         text = s;
   }
   ASSERT_NE(boolean, nullptr);
   // The record points at the live setting, so the old value is kept here and written back once
   // both states have been displayed.
   bool was = *boolean->value.boolean;
   *boolean->value.boolean = true;
   value_case on = shown(boolean->name, boolean->enum_idx, 0);
   EXPECT_EQ(on.ident, "menu_action_setting_disp_set_label_setting_bool");
   EXPECT_EQ(on.value, "ON");
   *boolean->value.boolean = false;
   EXPECT_EQ(value(boolean->name, boolean->enum_idx, 0), "OFF");
   *boolean->value.boolean = was;
   // A list with no suitable text setting is accepted, whereas a missing boolean stops the test.
   if (text)
   {
      value_case t = shown(text->name, text->enum_idx, 0);
      EXPECT_EQ(t.ident, "menu_action_setting_disp_set_label_setting_string");
      EXPECT_EQ(t.value, text->value.string);
   }
}

// Every setting whose value is a secret, and the names the rows go by.
TEST_F(menu_cbs_get_value_test, no_secret_is_ever_shown)
{
   // Every credential of the configuration is a secret setting.
   struct settings *s = config_get_ptr();
   unsigned string_count = SETTINGS_STRING_KEYS, path_count = SETTINGS_PATH_KEYS;
   struct settings_key_row *strings = config_build_array_table(s, &string_count);
   struct settings_key_row *paths = config_build_path_table(s, &path_count);
   ASSERT_NE(strings, nullptr);
   ASSERT_NE(paths, nullptr);
   std::vector<std::string> credentials;
   // Both tables end with a row whose key is null. Strings are walked before paths, and the
   // expected list relies on that order.
   for (const struct settings_key_row *table : {strings, paths})
      for (const struct settings_key_row *row = table; row->key; row++)
      {
         if (row->credential)
            credentials.push_back(row->key);
         // Checks the lookup by key against the flag in the table for every row, so neither can
         // change without the other.
         EXPECT_EQ(config_key_is_credential(row->key), (bool)row->credential) << row->key;
      }
   free(strings);
   free(paths);
   // These are configuration keys, while the list below holds setting names. The two differ in
   // places: kiosk_mode_password here, menu_disable_kiosk_mode_password there.
   const std::vector<std::string> expected = {"cheevos_password",          "cheevos_token",
                                              "youtube_stream_key",        "netplay_password",
                                              "netplay_spectate_password", "content_show_settings_password",
                                              "kiosk_mode_password",       "video_stream_url"};
   EXPECT_EQ(credentials, expected);

   const char *secrets[] = {"cheevos_password",
                            "netplay_password",
                            "netplay_spectate_password",
                            "content_show_settings_password",
                            "menu_disable_kiosk_mode_password",
                            "youtube_stream_key",
                            "twitch_stream_key",
                            "streaming_url"};
   for (const char *name : secrets)
      EXPECT_TRUE(setting_name_is_secret(name)) << name;
   // Near misses: a user name, a nickname and a hint sit beside real secrets but must stay
   // readable, and an empty or null name must not match either.
   for (const char *name : {"cheevos_username", "netplay_nickname", "kiosk_mode_password_hint", "", "null"})
      EXPECT_FALSE(setting_name_is_secret(name)) << name;
   EXPECT_FALSE(setting_name_is_secret(nullptr));

   // A text setting of the list standing in for each secret in turn: the
   // row shows the mask under any binder, and nothing without a value.
   struct setting_record *list = nullptr;
   ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &list));
   struct setting_record *stand_in = nullptr;
   for (struct setting_record *r = list; r->type != SETTING_NONE && !stand_in; r++)
      if ((r->type == SETTING_STRING || r->type == SETTING_STRING_OPTIONS || r->type == SETTING_PATH ||
           r->type == SETTING_DIR) &&
          r->short_description && r->size > 16)
         stand_in = r;
   ASSERT_NE(stand_in, nullptr);
   const struct setting_record saved = *stand_in;
   // The struct copy above saves the pointer to the text but not the text itself, so the
   // characters need a copy of their own to be restored at the end.
   std::string saved_value = stand_in->value.string;
   for (const char *name : secrets)
   {
      SCOPED_TRACE(name);
      // Renaming the record is what makes the row's label find it. The name points at a literal in
      // secrets, and the original comes back with the saved struct.
      stand_in->name = name;
      // The mask must follow the name and not the type, so it is also tried with the record marked
      // as a boolean while its buffer still holds text.
      for (uint32_t type : {SETTING_STRING, SETTING_PATH, SETTING_BOOL})
      {
         stand_in->type = type;
         // Written again for each type, because the last step of the loop empties the buffer to
         // check that an unset secret shows no mask.
         strcpy(stand_in->value.string, "hunter2");
         value_case c = shown(name, 0, 0);
         EXPECT_EQ(c.ident, "menu_action_setting_disp_set_label_setting_password");
         EXPECT_EQ(c.value, SETTING_SECRET_TEXT);
         // Matched by enum or by a numbered type first: still masked.
         EXPECT_EQ(value(name, msg_label_enum("video_driver"), 0), SETTING_SECRET_TEXT);
         EXPECT_EQ(value(name, 0, 131072), SETTING_SECRET_TEXT);
         stand_in->value.string[0] = '\0';
         EXPECT_EQ(value(name, 0, 0), "");
      }
      stand_in->type = saved.type;
   }
   *stand_in = saved;
   strcpy(stand_in->value.string, saved_value.c_str());
   // A secret without a setting of its own shows nothing at all.
   EXPECT_EQ(shown("twitch_stream_key", 0, 0).value, "");
   // The password callback is chosen by name alone, even when no setting backs the row.
   EXPECT_EQ(shown("twitch_stream_key", 0, 0).ident, "menu_action_setting_disp_set_label_setting_password");
}
} // namespace
