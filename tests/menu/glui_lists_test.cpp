/*
 * Checks how the menu driver builds, fills and clears its lists, and how it moves between tabs.
 * Rows go through the driver's insert, which hangs a node on the entry's user_data; the tests then
 * read that node's icon, height and position, or clear the list and look at what is left. Whole
 * lists are compared as vectors of labels and paths. The tests work on the menu's one selection
 * list and stack and on shared state such as the language, the core name and the animation clock.
 * That state must be put back after a test, or the next one would start from it.
 */
#include "menu/drivers/glui.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_info.h"
#include "kelora-common/lists/file_list.h"
#include "menu/menu_animation.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_input.h"
#include "messages/msg_hash.h"
#include "runloop.h"
#include "tests/menu/glui_fixture.h"
#include "tests/menu/menu_test_alloc.h"
#include "tests/menu/menu_test_drives.h"
#include "tests/support/test_support.h"

using namespace glui_fixture;

namespace
{
// Moved by hand, so a test can let a tween's time run out without waiting for it.
uint64_t fake_now_usec;
uint64_t fake_clock(void)
{
   return fake_now_usec;
}

// Starts the driver for a test and puts back the shared state that the tests change. If a fatal
// check fails in SetUp, googletest skips the test body but still runs TearDown, so the saved
// values have to be taken before the driver is started.
class glui_lists : public glui_menu
{
protected:
   void SetUp() override
   {
      glui_menu::SetUp();
      // Keeps the pointer, not a copy of the text. That is enough because the tests point
      // core_name at other strings and do not write into this one.
      saved_core_name = runloop_system_info_ptr()->info.core_name;
      saved_language = *msg_language_ptr();
      glui = start();
      ASSERT_NE(glui, nullptr);
      list = menu_selection_list();
   }
   void TearDown() override
   {
      // The tests leave core_name pointing at their own strings, so it goes back before the base
      // class tears the menu down.
      runloop_system_info_ptr()->info.core_name = saved_core_name;
      runloop_system_info_ptr()->no_content_ok = false;
      *msg_language_ptr() = saved_language;
      // Takes fake_clock away again; otherwise later tests would run on a time that stands still.
      menu_animation_set_clock(NULL);
      glui_menu::TearDown();
   }
   // A row of the selection list put through the driver's insert.
   const struct glui_node *insert(const char *label, unsigned type)
   {
      // Clearing first makes the new row entry 0 whatever the last call left behind. The node
      // returned belongs to the list, so a pointer from one call must not be used after the next.
      // It is null if the driver could not make a node.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
      file_list_grow(list);
      file_list_put_entry(list, 0, "path", label, type, 0, 0);
      glui_list_insert(glui, list, "path", "", label, 0, type);
      return (const struct glui_node *)list->entries[0].user_data;
   }
   // A missing label is given as "", so a null label and an empty one compare as equal here. A
   // null list gives an empty vector.
   static std::vector<std::string> labels(const struct file_list *list)
   {
      std::vector<std::string> out;
      for (unsigned i = 0; list && i < list->size; i++)
         out.push_back(list->entries[i].label ? list->entries[i].label : "");
      return out;
   }
   static std::vector<std::string> paths(const struct file_list *list)
   {
      std::vector<std::string> out;
      for (unsigned i = 0; list && i < list->size; i++)
         out.push_back(list->entries[i].path ? list->entries[i].path : "");
      return out;
   }
   // The stack must hold at least one level, since with a size of 0 the index size - 1 would wrap
   // round. The pointer is into the stack's own array, so fetch it anew after a call that may
   // change the stack.
   const struct file_list_entry *stack_top(void)
   {
      struct file_list *stack = menu_stack_list();
      return &stack->entries[stack->size - 1];
   }

   struct glui_handle *glui = NULL;
   struct file_list *list = NULL;
   const char *saved_core_name = NULL;
   uint32_t saved_language = 0;
};

struct icon_case
{
   unsigned type;
   const char *label;
   int icon; // -1: none
};

// Counts the tweens that ran to their end. The callback gets no use out of its argument, so the
// count is shared and has to be set to 0 before tweens are pushed.
unsigned finished;
void count_finished(void *)
{
   finished++;
}
} // namespace

TEST_F(glui_lists, rows_take_their_icon_by_type_then_by_label)
{
   // The first row carries a label that earns no icon of its own, and the rows of type 0 get
   // theirs from the label alone. A row with both, such as type 2 with "quit_vantoro", shows which
   // one wins.
   const icon_case cases[] = {
      {1, "anything", GLUI_TEXTURE_FILE},
      {20, "", GLUI_TEXTURE_FILE},
      {26, "", GLUI_TEXTURE_FILE},
      {2, "", GLUI_TEXTURE_FOLDER},
      {25, "", GLUI_TEXTURE_FOLDER},
      {3, "", GLUI_TEXTURE_PARENT_DIRECTORY},
      {6, "", GLUI_TEXTURE_CORES},
      {24, "", GLUI_TEXTURE_CORES},
      {28, "", GLUI_TEXTURE_IMAGE},
      {30, "", GLUI_TEXTURE_DATABASE},
      {31, "", GLUI_TEXTURE_SETTINGS},
      {38, "", GLUI_TEXTURE_PLAYLIST},
      {40, "", GLUI_TEXTURE_VIDEO},
      {41, "", GLUI_TEXTURE_MUSIC},
      // The type comes first.
      {2, "quit_vantoro", GLUI_TEXTURE_FOLDER},
      {0, "quit_vantoro", GLUI_TEXTURE_QUIT},
      {0, "information_list", GLUI_TEXTURE_INFO},
      {0, "no_items", GLUI_TEXTURE_INFO},
      {0, "no_core_options_available", GLUI_TEXTURE_INFO},
      {0, "goto_video", GLUI_TEXTURE_VIDEO},
      {0, "load_recent", GLUI_TEXTURE_HISTORY},
      {0, "load_core", GLUI_TEXTURE_CORES},
      {0, "goto_favorites", GLUI_TEXTURE_ADD_TO_FAVORITES},
      {0, "reset_core_association", GLUI_TEXTURE_RENAME},
      {0, "audio_add_to_mixer_and_collection_and_play", GLUI_TEXTURE_ADD_TO_MIXER},
      {0, "subsystem_load", GLUI_TEXTURE_START_CORE},
      {0, "disk_cycle_tray_status", GLUI_TEXTURE_EJECT},
      {0, "save_current_config_override_game", GLUI_TEXTURE_SAVE_STATE},
      {0, "state_slot", GLUI_TEXTURE_STATE_SLOT},
      {0, "subsystem_add", GLUI_TEXTURE_LOAD_CONTENT},
      {0, "delete_entry", GLUI_TEXTURE_REMOVE},
      {0, "quick_menu", GLUI_TEXTURE_QUICKMENU},
      {0, "update_cg_shaders", GLUI_TEXTURE_UPDATER},
      {0, "scan_file", GLUI_TEXTURE_ADD},
      {0, "video_settings", GLUI_TEXTURE_SETTINGS},
      {0, "input_hotkey_binds", GLUI_TEXTURE_SETTINGS},
      {0, "download_core_content_dirs", GLUI_TEXTURE_SETTINGS},
      // Two settings groups have no identifier: a row labelled "null"
      // takes their icon.
      {0, "null", GLUI_TEXTURE_SETTINGS},
      {0, "favorites", GLUI_TEXTURE_FOLDER},
      {0, "downloaded_file_detect_core_list", GLUI_TEXTURE_FOLDER},
      {0, "no_such_label", -1},
      {0, "", -1},
   };
   // A row is a third of the pixel density high: at a density of 480, for example, 160 pixels.
   float line = menu_display_pixel_density() / 3.0f;
   for (const icon_case &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.type) + " " + c.label);
      // Reset for every case, so that the check below proves this insert asked for new boxes and
      // not an earlier one.
      glui->need_compute = false;
      const struct glui_node *node = insert(c.label, c.type);
      ASSERT_NE(node, nullptr);
      EXPECT_TRUE(glui->need_compute);
      // An icon number of 0 counts as an icon in this table, and a row without one also holds 0.
      // So has_icon is what tells the two apart.
      EXPECT_EQ(node->has_icon, c.icon >= 0);
      EXPECT_EQ(node->icon, c.icon >= 0 ? c.icon : 0);
      EXPECT_FLOAT_EQ(node->line_height, line);
      EXPECT_EQ(node->y, 0.0f);
   }
}

TEST_F(glui_lists, labels_are_matched_in_the_users_language)
{
   // French names the rename entry "Renommer": that text, and no longer
   // the identifier, earns the icon.
   *msg_language_ptr() = MSG_LANGUAGE_FRENCH;
   // Guards the checks that follow: if the French text were the same as the identifier, they could
   // not tell which of the two was matched.
   ASSERT_STRNE(msg_text_get(MSG_RENAME_ENTRY), msg_label_en(MSG_RENAME_ENTRY));
   EXPECT_EQ(glui_icon_for_row(0, msg_text_get(MSG_RENAME_ENTRY)), GLUI_TEXTURE_RENAME);
   EXPECT_EQ(glui_icon_for_row(0, "rename_entry"), -1);
   // Texts French leaves alone still match as in English.
   EXPECT_EQ(glui_icon_for_row(0, "quit_vantoro"), GLUI_TEXTURE_QUIT);
   *msg_language_ptr() = MSG_LANGUAGE_ENGLISH;
   // Nothing is set up again after the switch back, so the language must be looked up on each
   // call. The two results now trade places.
   EXPECT_EQ(glui_icon_for_row(0, "rename_entry"), GLUI_TEXTURE_RENAME);
   EXPECT_EQ(glui_icon_for_row(0, "Renommer"), -1);
}

TEST_F(glui_lists, without_the_icons_setting_rows_get_a_plain_node)
{
   // Type 2 gives the folder icon, so the row has an icon to lose.
   const struct glui_node *node = insert("quit_vantoro", 2);
   ASSERT_TRUE(node->has_icon);
   // The same row inserted again with the setting off loses its icon.
   settings->bools.materialui_icons_enable = false;
   // The node gets values that an insert would not give it, so the checks show that position and
   // height are written afresh and not just left alone.
   struct glui_node *kept = (struct glui_node *)list->entries[0].user_data;
   kept->y = 99;
   kept->line_height = 7;
   // Calls the driver directly, because insert() would clear the list first and the node to be
   // reused would be gone.
   glui_list_insert(glui, list, "path", "", "quit_vantoro", 0, 2);
   // A row that already has a node keeps it: the second insert refills it in place, and pointers
   // to it stay good.
   EXPECT_EQ(list->entries[0].user_data, kept);
   EXPECT_FALSE(kept->has_icon);
   EXPECT_EQ(kept->icon, 0);
   EXPECT_EQ(kept->y, 0.0f);
   EXPECT_FLOAT_EQ(kept->line_height, menu_display_pixel_density() / 3.0f);
}

TEST_F(glui_lists, a_row_whose_node_cannot_be_made_stays_without_one)
{
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
   file_list_grow(list);
   file_list_put_entry(list, 0, "path", "quit_vantoro", 0, 0, 0);
   {
      // Makes allocations of a node's size fail while it lives. The braces end it before the list
      // is cleared below, so the failure is confined to the insert.
      menu_test_alloc_scope scope(sizeof(struct glui_node));
      glui_list_insert(glui, list, "path", "", "quit_vantoro", 0, 0);
      // One failure means one attempt: the insert does not try again, and leaves user_data null
      // for the code that walks the rows to cope with.
      EXPECT_EQ(scope.failures(), 1u);
   }
   EXPECT_EQ(list->entries[0].user_data, nullptr);
   EXPECT_TRUE(glui->need_compute);
   // The clear walks past it.
   glui_list_clear(list);
   EXPECT_EQ(list->entries[0].user_data, nullptr);
}

TEST_F(glui_lists, clearing_a_list_stops_the_tweens_of_its_rows_and_frees_their_nodes)
{
   fake_now_usec = 1000000;
   menu_animation_set_clock(fake_clock);
   // Stepping once after the clock is swapped lets the animation take in the fake time before a
   // tween is pushed. The later step then sees a gap of 200000 and no jump from the real time.
   menu_animation_step();
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
   for (unsigned i = 0; i < 3; i++)
   {
      file_list_grow(list);
      file_list_put_entry(list, i, "path", "row", 0, 0, 0);
      glui_list_insert(glui, list, "path", "", "row", i, 0);
   }
   finished = 0;
   float other = 0;
   // Pushes a tween that takes the float to 500 and calls count_finished at its end. The request
   // holds a bare pointer to the float, so the float must outlive the tween.
   auto tween = [](float *subject) {
      struct menu_tween_request request = {};
      request.easing = EASING_IN_OUT_QUAD;
      request.tag = MENU_TWEEN_TAG_NONE;
      request.duration = 166;
      request.target_value = 500;
      request.subject = subject;
      request.cb = count_finished;
      return menu_tween_push(&request);
   };
   // Two tweens for each of three rows, on both of the node's floats, make six; the one on other
   // is the seventh. The clear must stop the six before the nodes go, or a later step would write
   // into freed memory.
   for (unsigned i = 0; i < 3; i++)
   {
      struct glui_node *node = (struct glui_node *)list->entries[i].user_data;
      ASSERT_TRUE(tween(&node->y));
      ASSERT_TRUE(tween(&node->line_height));
   }
   ASSERT_TRUE(tween(&other));
   {
      menu_test_alloc_scope scope;
      glui_list_clear(list);
      // Three nodes freed, nothing else touched.
      EXPECT_EQ(scope.foreign_frees(), 3u);
   }
   for (unsigned i = 0; i < 3; i++)
      EXPECT_EQ(list->entries[i].user_data, nullptr) << i;
   // The clear takes the nodes away but leaves the rows themselves, with their labels, in the
   // list.
   EXPECT_STREQ(list->entries[0].label, "row");
   // 200000 microseconds are 200 milliseconds, past the duration of 166, so a tween still alive
   // ends in this one step.
   fake_now_usec += 200000;
   menu_animation_step();
   // Only the tween of the float that is not a row's ran out.
   EXPECT_EQ(finished, 1u);
   EXPECT_EQ(other, 500.0f);
}

TEST_F(glui_lists, left_and_right_cycle_the_tabs_with_wrap)
{
   struct tab_case
   {
      unsigned from;
      unsigned action;
      unsigned to;
      const char *label;
      unsigned type;
   };
   // The tabs run main, playlists, settings. Left from main wraps to settings, and right from
   // settings wraps to main.
   const tab_case cases[] = {
      {GLUI_TAB_MAIN, MENU_ACT_LEFT, GLUI_TAB_SETTINGS, "settings_tab", 102},
      {GLUI_TAB_SETTINGS, MENU_ACT_LEFT, GLUI_TAB_PLAYLISTS, "playlists_tab", 111},
      {GLUI_TAB_PLAYLISTS, MENU_ACT_LEFT, GLUI_TAB_MAIN, "main_menu", 102},
      {GLUI_TAB_MAIN, MENU_ACT_RIGHT, GLUI_TAB_PLAYLISTS, "playlists_tab", 111},
      {GLUI_TAB_SETTINGS, MENU_ACT_RIGHT, GLUI_TAB_MAIN, "main_menu", 102},
      // Any action but left moves right.
      {GLUI_TAB_PLAYLISTS, MENU_ACT_OK, GLUI_TAB_SETTINGS, "settings_tab", 102},
   };
   for (const tab_case &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.action));
      glui->tab_selection = c.from;
      glui->need_compute = false;
      // A horizontal move does more than change the tab number: it remembers the tab it came from
      // and rewrites the label and type of the stack's top entry, which the checks below read
      // back.
      glui_list_cache(glui, GLUI_LIST_HORIZONTAL, c.action);
      EXPECT_TRUE(glui->need_compute);
      EXPECT_EQ(glui->previous_tab, c.from);
      EXPECT_EQ(glui->tab_selection, c.to);
      EXPECT_STREQ(stack_top()->label, c.label);
      EXPECT_EQ(stack_top()->type, c.type);
   }
   // Leaving a level only asks for new boxes.
   glui->tab_selection = GLUI_TAB_PLAYLISTS;
   glui->need_compute = false;
   glui_list_cache(glui, GLUI_LIST_PLAIN, MENU_ACT_LEFT);
   EXPECT_TRUE(glui->need_compute);
   EXPECT_EQ(glui->tab_selection, (uint32_t)GLUI_TAB_PLAYLISTS);
   // The label is still the one from the last case, which ended on settings, although
   // tab_selection was set to playlists by hand. A plain move does not bring the two into line.
   EXPECT_STREQ(stack_top()->label, "settings_tab");

   // A tab number out of range leaves the top without a label.
   unsigned type = stack_top()->type;
   glui->tab_selection = 7;
   glui_preswitch_tabs(glui);
   EXPECT_EQ(stack_top()->label, nullptr);
   // Just the label is dropped; the type stays as the last valid tab left it.
   EXPECT_EQ(stack_top()->type, type);
   glui->tab_selection = GLUI_TAB_MAIN;
   // Starts from the null label left above, so the switch has to cope with an entry that has no
   // label to replace.
   glui_preswitch_tabs(glui);
   EXPECT_STREQ(stack_top()->label, "main_menu");
}

TEST_F(glui_lists, the_main_menu_shows_the_core_rows_only_with_a_core)
{
   auto &b = settings->bools;
   // Pointers to the eight settings that show or hide a row, so that a case can turn them all on
   // or off with one flag.
   bool *shows[] = {&b.menu_show_load_core,      &b.menu_show_load_content, &b.content_show_history,
                    &b.menu_show_online_updater, &b.content_show_netplay,   &b.menu_show_information,
                    &b.menu_show_configurations, &b.menu_show_help};
   struct main_menu_case
   {
      const char *what;
      const char *core;
      bool no_content;
      bool shown;
      std::vector<std::string> rows;
   };
   // Eight rows that can be hidden, then the quit row, which has no switch among the settings
   // above and so is all that remains when nothing is shown.
   const std::vector<std::string> plain = {"load_core",           "load_content", "load_recent",
                                           "online_updater",      "netplay",      "information_list",
                                           "configurations_list", "help_list",    "quit_vantoro"};
   // The longer lists are built from the plain one: "quick_menu" goes in front, which makes ten
   // rows, and "start_core" is put second, which makes eleven. A core that cannot run without
   // content gets the ten.
   std::vector<std::string> needs_content = {"quick_menu"};
   needs_content.insert(needs_content.end(), plain.begin(), plain.end());
   std::vector<std::string> with_core = needs_content;
   with_core.insert(with_core.begin() + 1, "start_core");
   const main_menu_case cases[] = {
      {"no core", "", true, true, plain},
      {"the stand-in core", msg_text_get(MSG_NO_CORE), true, true, plain},
      {"a core", "Test Core", true, true, with_core},
      {"a core that needs content", "Test Core", false, true, needs_content},
      {"nothing shown", "", false, false, {"quit_vantoro"}},
   };
   // The history's row exists only while the history is kept.
   settings->bools.history_list_enable = true;
   // Has to come after the flag is set, so that the settings built here include the history's row.
   ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_INIT_SETTINGS, NULL));
   for (const main_menu_case &c : cases)
   {
      SCOPED_TRACE(c.what);
      runloop_system_info_ptr()->info.core_name = c.core;
      runloop_system_info_ptr()->no_content_ok = c.no_content;
      for (bool *show : shows)
         *show = c.shown;
      struct displaylist_request info = {};
      info.list = menu_selection_list();
      // The list is not cleared between the cases, so an exact match of the labels also shows that
      // the push empties it before filling it.
      EXPECT_EQ(glui_list_push(NULL, glui, &info, DL_MAIN_MENU), 0);
      EXPECT_TRUE(info.push);
      EXPECT_EQ(labels(info.list), c.rows);
   }
}

TEST_F(glui_lists, the_load_content_list_shows_the_drives_or_a_root)
{
   struct load_content_case
   {
      const char *what;
      // The function that lists the drives, handed in so that a test can choose what it finds.
      // Null and a failing function lead to the same rows: a single "/" in place of the drives.
      int (*drives)(void *list, bool load_content);
      std::vector<std::string> paths;
      std::vector<std::string> labels;
   };
   const load_content_case cases[] = {
      {"drives listed",
       menu_test_drives_listed,
       {"Start directory", "C:\\", "Z:\\", "Settings"},
       {"favorites", "", "", "menu_file_browser_settings"}},
      {"drive list failing",
       menu_test_drives_failing,
       {"Start directory", "/", "Settings"},
       {"favorites", "detect_core_list_push_dir", "menu_file_browser_settings"}},
      {"no drive list",
       NULL,
       {"Start directory", "/", "Settings"},
       {"favorites", "detect_core_list_push_dir", "menu_file_browser_settings"}},
   };
   for (const load_content_case &c : cases)
   {
      SCOPED_TRACE(c.what);
      struct displaylist_request info = {};
      info.list = menu_selection_list();
      // glui_load_content is called directly here, so the test empties the list itself and the
      // comparison sees this case's rows alone.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
      glui_load_content(&info, c.drives);
      EXPECT_EQ(paths(info.list), c.paths);
      EXPECT_EQ(labels(info.list), c.labels);
      EXPECT_EQ(info.list->entries[0].type, 126u);
   }
   // With a core whose information file was read, the downloads follow the
   // start directory.
   {
      test_scratch_dir cores;
      ASSERT_TRUE(test_write_file(cores.file("other.dll"), "x"));
      ASSERT_TRUE(test_write_file(cores.file("other.info"), "corename = \"Other\"\n"));
      // The extension is an argument, so files ending in "dll" serve as cores whatever the
      // platform the test runs on.
      ASSERT_TRUE(core_info_init_list(cores.path.c_str(), cores.path.c_str(), "dll", false));
      struct displaylist_request info = {};
      info.list = menu_selection_list();
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
      glui_load_content(&info, menu_test_drives_failing);
      // The rows are already in the list and keep their own text. Dropping the core information
      // now keeps it out of the pushes further down.
      core_info_deinit_list();
      EXPECT_EQ(paths(info.list), (std::vector<std::string>{"Start directory", "Downloads", "/", "Settings"}));
      EXPECT_EQ(labels(info.list)[1], "downloaded_file_detect_core_list");
   }
   // Through the slot: sorted and pushed; another list is left to the menu.
   struct displaylist_request info = {};
   info.list = menu_selection_list();
   EXPECT_EQ(glui_list_push(NULL, glui, &info, DL_LOAD_CONTENT), 0);
   EXPECT_TRUE(info.sort);
   EXPECT_TRUE(info.push);
   // Both requests share the selection list, so an unchanged size shows that a type the driver
   // does not handle left the rows alone. Its -1 tells the caller that nothing was done.
   size_t rows = info.list->size;
   struct displaylist_request other = {};
   other.list = menu_selection_list();
   EXPECT_EQ(glui_list_push(NULL, glui, &other, DL_MAIN_MENU + 1), -1);
   EXPECT_FALSE(other.push);
   EXPECT_EQ(other.list->size, rows);
}
