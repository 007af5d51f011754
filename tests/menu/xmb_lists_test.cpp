/*
 * Runs the menu with the xmb driver and checks the lists it builds: playlist categories,
 * collections, main menu, load content rows and the content actions push, and also its layout and
 * hover search. The fixture prepares a folder of playlists and the settings, and a test then calls
 * start(), which selects the driver and hands back its handle. What the driver reads while
 * starting has to be set before that call. Later changes go through requests, direct driver calls
 * or the settings, and the results are read from the shared menu state, such as the selection list
 * and the menu stack.
 */
#include "menu/drivers/xmb.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "core/core.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_animation.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_input.h"
#include "messages/msg_ids.h"
#include "runloop.h"
#include "tests/menu/menu_test_drives.h"
#include "tests/menu/menu_test_program.h"
#include "tests/support/test_support.h"

namespace
{
// The real menu core with xmb on the null video driver, over a playlist
// folder of the test's own.
class xmb_lists : public ::testing::Test
{
protected:
   void SetUp() override
   {
      prog.start();
      // The tests point this global at other texts, so the pointer is kept and put back in
      // TearDown.
      saved_core_name = runloop_system_info_ptr()->info.core_name;
      settings = config_get_ptr();
      strlcpy(settings->arrays.menu_driver, "xmb", sizeof(settings->arrays.menu_driver));
      video_driver_set_size(1920, 1080);
      playlists = prog.dir.file("playlists");
      ASSERT_TRUE(CreateDirectoryA(playlists.c_str(), NULL));
      // A directory with a playlist's extension shows that the name alone does not make an entry a
      // playlist.
      ASSERT_TRUE(CreateDirectoryA((playlists + "\\folder.lpl").c_str(), NULL));
      // The names cover the filter: two plain playlists, two histories to leave out, one of them
      // in mixed case, the favorites to keep, and a file with another extension.
      for (const char *name : {"Other.lpl", "Arcade Hits.lpl", "content_history.lpl", "Content_Music_History.lpl",
                               "content_favorites.lpl", "notes.txt"})
         ASSERT_TRUE(test_write_file(playlists + "\\" + name, "{}"));
      // Set before start(), because the categories are already built from this folder and switch
      // when the driver starts.
      strlcpy(settings->paths.playlist_directory, playlists.c_str(), sizeof(settings->paths.playlist_directory));
      settings->bools.content_show_playlists = true;
   }
   void TearDown() override
   {
      runloop_system_info_ptr()->info.core_name = saved_core_name;
      core_supports_no_game = false;
   }
   // The driver pointer is set before the menu starts, so that xmb's own handle ends up in
   // userdata. A failed start is recorded with EXPECT, since ASSERT cannot be used in a function
   // that returns a value; callers that use the handle check it for null.
   struct xmb_handle *start(void)
   {
      menu_state_get_ptr()->driver = &menu_driver_xmb;
      EXPECT_TRUE(menu_driver_start(false));
      return (struct xmb_handle *)menu_state_get_ptr()->userdata;
   }
   // A null list gives an empty vector and a null path an empty string, so a comparison fails with
   // a readable difference instead of crashing.
   static std::vector<std::string> paths(const struct file_list *list)
   {
      std::vector<std::string> out;
      for (unsigned i = 0; list && i < list->size; i++)
         out.push_back(list->entries[i].path ? list->entries[i].path : "");
      return out;
   }
   // As with paths(), a null label becomes an empty string; a test that must tell the two apart
   // has to read the entry itself.
   static std::vector<std::string> labels(const struct file_list *list)
   {
      std::vector<std::string> out;
      for (unsigned i = 0; list && i < list->size; i++)
         out.push_back(list->entries[i].label ? list->entries[i].label : "");
      return out;
   }
   // Needs a stack with at least one level: with size 0 the index would wrap round. The pointer
   // belongs to the entry, so it is read afresh after each category change.
   const char *top_label(void)
   {
      struct file_list *stack = menu_stack_list();
      return stack->entries[stack->size - 1].label;
   }

   menu_test_program prog;
   struct settings *settings = NULL;
   std::string playlists;
   const char *saved_core_name = NULL;
};

// The order ignores case: "content_favorites" stands between "Arcade Hits" and "Other", while a
// plain byte order would put the lower-case name last.
TEST_F(xmb_lists, the_playlists_of_the_folder_become_categories_after_the_tabs)
{
   struct xmb_handle *xmb = start();
   ASSERT_NE(xmb, nullptr);
   // Sorted names alone; folders and the histories left out, favorites kept.
   EXPECT_EQ(paths(xmb->category_list),
             (std::vector<std::string>{"Arcade Hits.lpl", "content_favorites.lpl", "Other.lpl"}));
   for (unsigned row = 0; row < xmb->category_list->size; row++)
      EXPECT_NE(xmb->category_list->entries[row].user_data, nullptr) << row;
   // Their build left the main menu standing as the first level.
   EXPECT_EQ(xmb->depth, 1);
   EXPECT_EQ(xmb->previous_depth, 1);
   EXPECT_FALSE(menu_driver_control(MENU_REQ_IS_PREVENT_POPULATE, NULL));
   EXPECT_EQ(xmb_list_get_size(xmb, XMB_LIST_CATEGORIES), 3u);
   // Playlists follow the tabs directly, so entry 0 has category index last_system_tab + 1 and
   // entry 2, the last of three, has last_system_tab + 3.
   unsigned last = xmb->last_system_tab + 3;
   EXPECT_EQ(xmb_category_node(xmb, last), (struct xmb_node *)xmb->category_list->entries[2].user_data);

   // Left from the main tab: the last playlist, its level relabelled.
   ASSERT_EQ(xmb->category_index, 0u);
   // A step left from index 0 wraps to the end. The cache call already moves category_index and
   // relabels the top level, before any rows are populated.
   xmb_list_cache(xmb, XMB_LIST_CATEGORIES, MENU_ACT_LEFT);
   EXPECT_EQ(xmb->category_index, last);
   EXPECT_STREQ(top_label(), "horizontal_menu");
   EXPECT_EQ(menu_stack_list()->entries[menu_stack_list()->size - 1].type, 144u);
   // Gets the label and type that the relabelled level now has. The title is the playlist's file
   // name without its extension, "Other.lpl" giving "Other".
   xmb_populate_entries(xmb, "", "horizontal_menu", 144);
   EXPECT_STREQ(xmb->title, "Other");
   EXPECT_EQ(xmb->active_category, last);
   // Right from there: the main tab again.
   xmb_list_cache(xmb, XMB_LIST_CATEGORIES, MENU_ACT_RIGHT);
   EXPECT_EQ(xmb->category_index, 0u);
   EXPECT_STREQ(top_label(), "main_menu");
}

TEST_F(xmb_lists, the_category_list_follows_its_switch_and_the_folder)
{
   // Switched off before the start, so that the first build finds no categories and later ones can
   // only come from the reset.
   settings->bools.content_show_playlists = false;
   struct xmb_handle *xmb = start();
   ASSERT_NE(xmb, nullptr);
   EXPECT_EQ(xmb->category_list->size, 0u);

   // The reset request reads the folder again: a new playlist appears.
   settings->bools.content_show_playlists = true;
   ASSERT_TRUE(test_write_file(playlists + "\\New.lpl", "{}"));
   struct menu_environment_request reset = {MENU_ENVIRON_RESET_HORIZONTAL_LIST, NULL};
   EXPECT_TRUE(menu_driver_control(MENU_REQ_ENVIRONMENT, &reset));
   EXPECT_EQ(paths(xmb->category_list),
             (std::vector<std::string>{"Arcade Hits.lpl", "content_favorites.lpl", "New.lpl", "Other.lpl"}));
   EXPECT_FALSE(menu_driver_control(MENU_REQ_IS_PREVENT_POPULATE, NULL)) << "the rebuild's populate took it";

   // The shown list keeps its letter jumps through the rebuild.
   struct file_list *list = menu_selection_list();
   // The rows are replaced by four with different first letters, and the indices refreshed, so
   // that there are jumps which a rebuild could disturb.
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
   for (const char *row : {"alpha", "beta", "gamma", "delta"})
      menu_list_add_entry(list, row, row, MSG_UNKNOWN, 0, 0, 0);
   menu_entries_control(ENTRIES_REQ_REFRESH_INDICES, list);
   struct menu_state *st = menu_state_get_ptr();
   // Copied by value, because the rebuild may write to the same array; comparing the array with
   // itself would prove nothing.
   std::vector<size_t> jumps(st->scroll_indices, st->scroll_indices + st->scroll_index_count);
   EXPECT_TRUE(menu_driver_control(MENU_REQ_ENVIRONMENT, &reset));
   EXPECT_EQ(std::vector<size_t>(st->scroll_indices, st->scroll_indices + st->scroll_index_count), jumps);

   // An empty folder setting lists nothing (the drives belong to the
   // collections list, not to the categories).
   settings->paths.playlist_directory[0] = '\0';
   EXPECT_TRUE(menu_driver_control(MENU_REQ_ENVIRONMENT, &reset));
   EXPECT_EQ(xmb->category_list->size, 0u);
}

TEST_F(xmb_lists, the_collections_list_offers_its_shortcuts_and_full_paths)
{
   start();
   // Two switches are on and two off, so the expected rows show both outcomes: adding gives the
   // two scan rows and images give "Image", while favorites and music give none.
   settings->bools.content_show_add = true;
   settings->bools.content_show_favorites = false;
   settings->bools.content_show_images = true;
   settings->bools.content_show_music = false;
   struct displaylist_request info = {};
   info.list = menu_selection_list();
   // The path is a heap copy because displaylist_request_free_texts releases the request's texts;
   // a literal must not be put here.
   info.path = strdup(playlists.c_str());
   ASSERT_TRUE(displaylist_fill(DL_PLAYLIST_COLLECTIONS, &info));
   EXPECT_TRUE(info.push && info.refresh_indices);
   EXPECT_EQ(paths(info.list),
             (std::vector<std::string>{"Scan Directory", "Scan File", "Image", playlists + "\\Arcade Hits.lpl",
                                       playlists + "\\content_favorites.lpl", playlists + "\\Other.lpl"}));
   EXPECT_EQ(labels(info.list)[0], "scan_directory");
   // Index 3 is the first playlist, after the three shortcuts.
   EXPECT_EQ(info.list->entries[3].type, 38u);

   // A folder without playlists says so; a default entry type of 2 takes none.
   std::string empty = prog.dir.file("empty");
   ASSERT_TRUE(CreateDirectoryA(empty.c_str(), NULL));
   // The old text is freed before path is overwritten, otherwise the only pointer to it would be
   // lost.
   displaylist_request_free_texts(&info);
   info.path = strdup(empty.c_str());
   ASSERT_TRUE(displaylist_fill(DL_PLAYLIST_COLLECTIONS, &info));
   // Only the last row is compared, since the shortcuts may stand before the message.
   EXPECT_EQ(paths(info.list).back(), "No playlists.");
   displaylist_request_free_texts(&info);
   info.path = strdup(playlists.c_str());
   info.type_default = 2;
   ASSERT_TRUE(displaylist_fill(DL_PLAYLIST_COLLECTIONS_HORIZONTAL, &info));
   // The same list held rows after the fill before, so a size of 0 also shows that a fill starts
   // by emptying it, and that this variant adds no shortcuts.
   EXPECT_EQ(info.list->size, 0u);
   displaylist_request_free_texts(&info);
}

TEST_F(xmb_lists, the_top_level_is_the_main_menu_built_by_the_driver)
{
   start();
   struct file_list *stack = menu_stack_list();
   ASSERT_EQ(stack->size, 1u);
   EXPECT_STREQ(stack->entries[0].label, "main_menu");
   // The driver builds list 7 and 109 itself and leaves the others.
   struct displaylist_request info = {};
   info.list = menu_selection_list();
   // The driver's push returns 0 for a list it has built and -1 for one it leaves to others. It is
   // called directly here, so the result is the driver's own.
   EXPECT_EQ(
      menu_driver_xmb.list_push(menu_state_get_ptr()->handle, menu_state_get_ptr()->userdata, &info, DL_MAIN_MENU), 0);
   EXPECT_TRUE(info.push);
   EXPECT_FALSE(info.refresh_indices);
   // Cleared so that the next check sees the flag set by the second push and not left over from
   // the first. refresh_indices needs no reset, as the main menu has just been shown not to set
   // it.
   info.push = false;
   EXPECT_EQ(
      menu_driver_xmb.list_push(menu_state_get_ptr()->handle, menu_state_get_ptr()->userdata, &info, DL_LOAD_CONTENT),
      0);
   EXPECT_TRUE(info.push && info.refresh_indices);
   EXPECT_EQ(labels(info.list)[0], "favorites");
   EXPECT_EQ(
      menu_driver_xmb.list_push(menu_state_get_ptr()->handle, menu_state_get_ptr()->userdata, &info, DL_SETTINGS_ALL),
      -1);
}

// One state of the settings and the core, with the main menu rows expected for it in order. An
// empty password means that none is set.
struct main_menu_case
{
   const char *what;
   bool core, no_game, kiosk, show_settings;
   const char *kiosk_password, *settings_password;
   std::vector<msg_enum> rows;
};

TEST_F(xmb_lists, the_main_menu_rows_follow_the_core_kiosk_mode_and_the_passwords)
{
   start();
   // Reboot and shutdown are switched off so that they add no rows to the expected lists.
   settings->bools.menu_show_reboot = false;
   settings->bools.menu_show_shutdown = false;
   const std::vector<msg_enum> plain = {
      MSG_LOAD_CORE_LIST,   MSG_LOAD_CONTENT_LIST,   MSG_ADD_CONTENT_LIST, MSG_ONLINE_UPDATER,
      MSG_INFORMATION_LIST, MSG_CONFIGURATIONS_LIST, MSG_HELP_LIST,        MSG_QUIT_VANTORO,
   };
   // The cases differ from the plain list by few rows. A core that can run without content puts
   // two rows in front. Kiosk mode drops the updater and the configurations, and a kiosk password
   // adds a row to leave that mode. Hidden settings add a row to show them again only when a
   // password is set.
   const main_menu_case cases[] = {
      {"no core", false, false, false, true, "", "", plain},
      {"a core",
       true,
       true,
       false,
       true,
       "",
       "",
       {MSG_QUICK_MENU, MSG_START_CORE, MSG_LOAD_CORE_LIST, MSG_LOAD_CONTENT_LIST, MSG_ADD_CONTENT_LIST,
        MSG_ONLINE_UPDATER, MSG_INFORMATION_LIST, MSG_CONFIGURATIONS_LIST, MSG_HELP_LIST, MSG_QUIT_VANTORO}},
      {"kiosk",
       false,
       false,
       true,
       true,
       "",
       "",
       {MSG_LOAD_CORE_LIST, MSG_LOAD_CONTENT_LIST, MSG_ADD_CONTENT_LIST, MSG_INFORMATION_LIST, MSG_HELP_LIST,
        MSG_QUIT_VANTORO}},
      {"kiosk with a password",
       false,
       false,
       true,
       true,
       "pin",
       "",
       {MSG_LOAD_CORE_LIST, MSG_LOAD_CONTENT_LIST, MSG_ADD_CONTENT_LIST, MSG_MENU_DISABLE_KIOSK_MODE,
        MSG_INFORMATION_LIST, MSG_HELP_LIST, MSG_QUIT_VANTORO}},
      {"settings hidden with a password",
       false,
       false,
       false,
       false,
       "",
       "pin",
       {MSG_LOAD_CORE_LIST, MSG_LOAD_CONTENT_LIST, MSG_ADD_CONTENT_LIST, MSG_ONLINE_UPDATER,
        MSG_XMB_MAIN_MENU_ENABLE_SETTINGS, MSG_INFORMATION_LIST, MSG_CONFIGURATIONS_LIST, MSG_HELP_LIST,
        MSG_QUIT_VANTORO}},
      {"settings hidden without one", false, false, false, false, "", "", plain},
   };
   for (const main_menu_case &c : cases)
   {
      SCOPED_TRACE(c.what);
      // Every input is written again for each case, so nothing carries over from the case before.
      runloop_system_info_ptr()->info.core_name = c.core ? "Test Core" : "";
      core_supports_no_game = c.no_game;
      settings->bools.kiosk_mode_enable = c.kiosk;
      settings->bools.content_show_settings = c.show_settings;
      strlcpy(settings->paths.kiosk_mode_password, c.kiosk_password, sizeof(settings->paths.kiosk_mode_password));
      strlcpy(settings->paths.content_show_settings_password, c.settings_password,
              sizeof(settings->paths.content_show_settings_password));
      msg_enum rows[XMB_MAIN_MENU_ROWS];
      // Fills the caller's array, which has to hold XMB_MAIN_MENU_ROWS values, and returns how
      // many were written. Entries from count on are uninitialised and must not be read, hence the
      // range below.
      unsigned count = xmb_main_menu_labels(rows);
      EXPECT_EQ(std::vector<msg_enum>(rows, rows + count), c.rows);
   }
   // A core whose name is the catalogue's "No Core" counts as none.
   runloop_system_info_ptr()->info.core_name = msg_text_get(MSG_NO_CORE);
   settings->bools.kiosk_mode_enable = false;
   msg_enum rows[XMB_MAIN_MENU_ROWS];
   unsigned count = xmb_main_menu_labels(rows);
   // Guards the read of rows[0], which has no value when count is 0.
   ASSERT_GT(count, 0u);
   EXPECT_NE(rows[0], MSG_QUICK_MENU);
}

struct load_content_case
{
   const char *what;
   // The function that lists the drives is passed in, so the rows do not depend on the drives of
   // the machine. It may be null.
   int (*drives)(void *list, bool load_content);
   bool kiosk;
   std::vector<std::string> rows;
};

TEST_F(xmb_lists, the_load_content_rows_show_the_drives_or_a_root)
{
   start();
   // When the drives cannot be listed, or there is no function for it, a single "/" row takes
   // their place. Kiosk mode drops only the "Settings" row.
   const load_content_case cases[] = {
      {"drives listed", menu_test_drives_listed, false, {"Start directory", "Collections", "C:\\", "Z:\\", "Settings"}},
      {"drive list failing", menu_test_drives_failing, false, {"Start directory", "Collections", "/", "Settings"}},
      {"no drive list", NULL, false, {"Start directory", "Collections", "/", "Settings"}},
      {"kiosk", menu_test_drives_failing, true, {"Start directory", "Collections", "/"}},
   };
   for (const load_content_case &c : cases)
   {
      SCOPED_TRACE(c.what);
      settings->bools.kiosk_mode_enable = c.kiosk;
      struct displaylist_request info = {};
      info.list = menu_selection_list();
      // The selection list is shared by the cases, so it is emptied to leave just the rows of this
      // one.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
      xmb_load_content(&info, c.drives);
      EXPECT_EQ(paths(info.list), c.rows);
      for (unsigned i = 0; i < info.list->size; i++)
      {
         // The label is read straight from the entry, because labels() would turn a missing one
         // into an empty string and hide it.
         if (info.list->entries[i].type == 126)
            EXPECT_NE(info.list->entries[i].label, nullptr) << i;
      }
   }
   // The list still holds the kiosk case, the last one, where row 2 is the "/" root.
   EXPECT_EQ(labels(menu_selection_list())[2], "detect_core_list_push_dir");
}

TEST_F(xmb_lists, the_content_actions_entry_gets_the_drivers_push)
{
   start();
   struct bind_case
   {
      msg_enum label;
      int result;
      bool bound;
   };
   // The request carries the text "content_actions" in all three cases, yet only the first gets a
   // push: the enum in the callbacks decides, not the text. The result alone does not tell whether
   // something was bound, as the unknown label also gives 0.
   const bind_case cases[] = {
      {MSG_CONTENT_ACTIONS, 0, true},
      {MSG_QUICK_MENU, -1, false},
      {MSG_UNKNOWN, 0, false},
   };
   for (const bind_case &c : cases)
   {
      struct menu_entry_callbacks cbs = {};
      cbs.enum_idx = c.label;
      // The request only points to cbs, into which the driver writes the push and its name; cbs
      // has to live as long as it is used.
      struct menu_bind_request request = {"", "content_actions", 0, 0, 0, 0, &cbs};
      EXPECT_TRUE(menu_driver_control(MENU_REQ_BIND_INIT, &request));
      EXPECT_EQ(request.result, c.result) << c.label;
      EXPECT_EQ(cbs.action_deferred_push != NULL, c.bound) << c.label;
      if (!c.bound)
         continue;
      EXPECT_STREQ(cbs.action_deferred_push_ident, "xmb_push_content_actions");
      // The push fills list 11 and frees the request's texts.
      struct displaylist_request info = {};
      info.list = menu_selection_list();
      // Heap copies, since the push frees both. It also sets them to null, so the test has nothing
      // left to free.
      info.path = strdup("entry");
      info.label = strdup("content_actions");
      EXPECT_EQ(cbs.action_deferred_push(&info), 0);
      EXPECT_EQ(info.path, nullptr);
      EXPECT_EQ(info.label, nullptr);
   }
}

TEST_F(xmb_lists, rendering_relays_on_a_new_scale_and_finds_the_hovered_rows)
{
   struct xmb_handle *xmb = start();
   ASSERT_NE(xmb, nullptr);
   struct file_list *list = menu_selection_list();
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
   for (unsigned i = 0; i < 40; i++)
      menu_list_add_entry(list, "row", "row", MSG_UNKNOWN, 0, 0, 0);

   // A new output width lays the menu out again, without new icons.
   menu_driver_xmb.render(xmb, false);
   EXPECT_EQ(xmb->icon_size, 128);
   uintptr_t icon = xmb->icons[0];
   video_driver_set_size(1280, 720);
   menu_driver_xmb.render(xmb, false);
   // The icons scale with the width: 128 * 1280 / 1920 is 85.33, cut to 85.
   EXPECT_EQ(xmb->icon_size, 85);
   // The scale is the width divided by 1920, here about 0.667, written with the same float steps
   // so that rounding does not spoil the comparison.
   EXPECT_FLOAT_EQ(xmb->last_scale, 100.0f * 1280.0f * (1.0f / 192000.0f));
   EXPECT_EQ(xmb->icons[0], icon);
   // Back to the first size, which the pointer positions below are computed for.
   video_driver_set_size(1920, 1080);
   menu_driver_xmb.render(xmb, false);

   // The mouse reads 0 here and points half a cursor lower: with row 5
   // selected row 2's top is exactly there (not inside), row 1 holds it.
   settings->bools.menu_mouse_enable = true;
   settings->bools.menu_pointer_enable = true;
   menu_state_get_ptr()->selection = 5;
   struct menu_pointer_state *pointer = menu_pointer_state_get_ptr();
   // One pixel below the top of row 7, so clearly inside it. xmb_entry_y takes the row and the
   // selected row and counts from screen_top.
   pointer->y = (int16_t)(xmb->screen_top + xmb_entry_y(xmb, 7, 5) + 1);
   // 99 is no row of the 40, so a value that stays shows that the search wrote nothing.
   pointer->ptr = pointer->touch_ptr = 99;
   menu_driver_xmb.render(xmb, false);
   // Confirms the position the mouse check rests on: row 2 begins exactly at the pointer's height.
   // If the layout changes, this fails and explains a wrong row in the next check.
   EXPECT_FLOAT_EQ(xmb->screen_top + xmb_entry_y(xmb, 2, 5), (float)(xmb->cursor_size / 2));
   EXPECT_EQ(pointer->ptr, 1u);
   EXPECT_EQ(pointer->touch_ptr, 7u);

   // A scroll start past the list goes back to 0; the animation flags
   // are cleared.
   size_t start = 40;
   menu_entries_control(ENTRIES_REQ_SET_START, &start);
   menu_animation_active = menu_ticker_active = true;
   menu_driver_xmb.render(xmb, false);
   menu_entries_control(ENTRIES_REQ_GET_START, &start);
   EXPECT_EQ(start, 0u);
   EXPECT_FALSE(menu_animation_active || menu_ticker_active);

   // An empty list hovers nothing, also on an output of height 0.
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
   // Row 5 no longer exists in the emptied list, so the selection goes back to 0.
   menu_state_get_ptr()->selection = 0;
   for (unsigned height : {1080u, 0u})
   {
      video_driver_set_size(1920, height);
      pointer->ptr = pointer->touch_ptr = 99;
      // Points where row 0 would be, so 99 stays because the list is empty and not because the
      // pointer is elsewhere.
      pointer->y = (int16_t)(xmb->screen_top + xmb_entry_y(xmb, 0, 0) + 1);
      menu_driver_xmb.render(xmb, false);
      EXPECT_EQ(pointer->ptr, 99u) << height;
      EXPECT_EQ(pointer->touch_ptr, 99u) << height;
   }
   settings->bools.menu_mouse_enable = false;
   settings->bools.menu_pointer_enable = false;
}
} // namespace
