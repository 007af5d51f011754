/*
 * Binds the cancel action of a menu row, runs it and checks what leaving a level does to the menu
 * stack, the selection, the file browser mode and the cheat list. The fixture puts its own copy of
 * the driver table into the menu state, with two savestate thumbnail hooks that append to a
 * vector, so a test can see which row the action refreshed them for. A test typically enters
 * levels by label, calls cancel() and then reads back the shared menu state. The menu state and
 * the browser mode are global, so what a test sets must be put back for the next one.
 */
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cheat_manager.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "tests/menu/menu_cbs_test_support.h"

namespace
{
// The hooks are plain functions with no room for a fixture pointer, so they reach the running
// test's vector through this global. SetUp points it at seen.
std::vector<std::string> *thumbnails;

void seen_savestate_path(void *, unsigned i)
{
   thumbnails->push_back("path " + std::to_string(i));
}

void seen_savestate_image(void *)
{
   thumbnails->push_back("image");
}

class menu_cbs_cancel_test : public menu_cbs_test
{
protected:
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      struct menu_state *st = menu_state_get_ptr();
      // Copying the whole table keeps its other hooks working and leaves the shared table
      // unwritten. The base SetUp runs first because the copy is taken from the driver it leaves
      // in the state.
      driver = *st->driver;
      driver.update_savestate_thumbnail_path = seen_savestate_path;
      driver.update_savestate_thumbnail_image = seen_savestate_image;
      st->driver = &driver;
      thumbnails = &seen;
   }
   void TearDown() override
   {
      cheat_manager_state_free();
      // The vector is a member of the fixture, so the pointer must not outlive the test.
      thumbnails = nullptr;
      menu_cbs_test::TearDown();
   }
   // The labels of the menu stack, root first.
   std::vector<std::string> levels(void)
   {
      std::vector<std::string> labels;
      const struct file_list *stack = menu_stack_list();
      for (size_t i = 0; i < stack->size; i++)
         labels.push_back(stack->entries[i].label ? stack->entries[i].label : "(null)");
      return labels;
   }
   // The record starts zeroed, so the binder's choice rests on the type and label enum alone. The
   // bound name is kept in ident, and the result is the action's own.
   int cancel(unsigned type = 0, msg_enum enum_idx = 0)
   {
      struct menu_entry_callbacks cbs = {};
      cbs.enum_idx = enum_idx;
      menu_bind_cancel(&cbs, type);
      ident = cbs.action_cancel_ident;
      return cbs.action_cancel("", "row", type, 0);
   }
   struct menu_driver driver = {};
   std::vector<std::string> seen;
   std::string ident;
};

TEST_F(menu_cbs_cancel_test, back_leaves_the_level_for_the_selection_it_left_from)
{
   // The level entered from row 6 of the main menu keeps that row.
   enter("deferred_saving_settings_list");
   struct file_list *stack = menu_stack_list();
   stack->entries[stack->size - 1].dir_index = 6;
   // Row 2 belongs to the level being left and row 6 to its parent. Ending on 6 shows that the
   // selection comes from dir_index of the popped entry, and "path 6" that the thumbnails are
   // refreshed after the selection is restored.
   menu_state_get_ptr()->selection = 2;
   EXPECT_EQ(cancel(), 0);
   EXPECT_EQ(ident, "action_cancel_pop_default");
   EXPECT_EQ(levels(), std::vector<std::string>{"main_menu"});
   EXPECT_EQ(menu_state_get_ptr()->selection, 6u);
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   EXPECT_EQ(seen, (std::vector<std::string>{"path 6", "image"}));

   // The root level stays, and so does the selection.
   seen.clear();
   menu_state_get_ptr()->selection = 3;
   EXPECT_EQ(cancel(), 0);
   EXPECT_EQ(levels(), std::vector<std::string>{"main_menu"});
   EXPECT_EQ(menu_state_get_ptr()->selection, 3u);
   EXPECT_EQ(seen, (std::vector<std::string>{"path 3", "image"}));
}

TEST_F(menu_cbs_cancel_test, leaving_a_playlist_or_wallpaper_chooser_ends_its_browser_mode)
{
   const struct
   {
      const char *level;
      unsigned mode_after;
   } rows[] = {
      {"select_from_collection", MENU_FILE_BROWSER_PLAIN},
      {"menu_wallpaper", MENU_FILE_BROWSER_PLAIN},
      {"deferred_saving_settings_list", MENU_FILE_BROWSER_PLAYLISTS},
   };
   for (const auto &row : rows)
   {
      enter(row.level);
      // Set anew after each enter, so a row never depends on the mode the row before it left.
      menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAYLISTS);
      EXPECT_EQ(cancel(), 0);
      EXPECT_EQ(menu_file_browser_mode(), row.mode_after) << row.level;
   }
   // The last row leaves the playlist mode in place, and that mode outlives the test.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAIN);
}

TEST_F(menu_cbs_cancel_test, a_download_list_goes_back_to_the_updater_or_to_adding_content)
{
   const struct
   {
      const char *top;
      const char *back_to;
   } rows[] = {
      {"core_updater", "online_updater"},
      {"deferred_core_content_dirs_list", "online_updater"},
      {"download_core_content_dirs", "online_updater"},
      {"deferred_core_content_list", "online_updater"},
      {"deferred_core_content_dirs_subdir_list", "add_content"},
   };
   // Below each top level lies "deferred_core_updater_list", so popping a single level would fail:
   // "online_updater" is two levels down and "add_content" three.
   for (unsigned type : {24u, 25u, 26u})
      for (const auto &row : rows)
      {
         // The clear empties the stack, so main_menu has to be entered again as the root.
         menu_entries_control(ENTRIES_REQ_CLEAR_LIST, menu_stack_list());
         enter("main_menu");
         enter("add_content");
         enter("online_updater");
         enter("deferred_core_updater_list");
         enter(row.top);
         EXPECT_EQ(cancel(type), 0);
         EXPECT_EQ(ident, "action_cancel_core_content");
         const std::vector<std::string> stack = levels();
         EXPECT_EQ(stack.back(), row.back_to) << row.top << ", type " << type;
      }
}

TEST_F(menu_cbs_cancel_test, leaving_a_cheat_detail_writes_the_edited_copy_back)
{
   cheat_manager_alloc(2);
   struct cheat_state *cheats = cheat_manager_get_state();
   cheats->cheats[1].desc = strdup("old");
   cheats->cheats[1].code = strdup("0000-0000");
   // This copies the text pointers too, so for a moment both cheats share the list's strings.
   // Pointing desc and code at the working buffers below separates them, as when a cheat is being
   // edited.
   cheats->working_cheat = cheats->cheats[1];
   cheats->working_cheat.index = 1;
   cheats->working_cheat.value = 42;
   strlcpy(cheats->working_desc, "Infinite lives", sizeof(cheats->working_desc));
   strlcpy(cheats->working_code, "1234-5678", sizeof(cheats->working_code));
   cheats->working_cheat.desc = cheats->working_desc;
   cheats->working_cheat.code = cheats->working_code;

   enter("deferred_cheat_details_settings_list");
   EXPECT_EQ(cancel(0, msg_label_enum("cheat_value")), 0);
   EXPECT_EQ(ident, "action_cancel_cheat_details");
   EXPECT_EQ(cheats->cheats[1].value, 42u);
   // Copying the struct back as it is would leave the list pointing into the working buffers,
   // where the next edit would change this cheat's texts.
   ASSERT_NE(cheats->cheats[1].desc, cheats->working_desc) << "the list owns its own texts";
   EXPECT_EQ(std::string(cheats->cheats[1].desc), "Infinite lives");
   EXPECT_EQ(std::string(cheats->cheats[1].code), "1234-5678");
   EXPECT_EQ(levels(), std::vector<std::string>{"main_menu"});

   // A working index past the list: only the level is left.
   cheats->working_cheat.index = 2;
   // With two cheats the valid indexes are 0 and 1, so index 2 has no slot to write to. The value
   // 7 must show up nowhere, and cheat 1 keeps its 42.
   cheats->working_cheat.value = 7;
   enter("deferred_cheat_details_settings_list");
   EXPECT_EQ(cancel(0, msg_label_enum("cheat_delete")), 0);
   EXPECT_EQ(cheats->cheats[1].value, 42u);
   EXPECT_EQ(levels(), std::vector<std::string>{"main_menu"});
}

// Types 23 and 27 lie just outside the download range of 24 to 26 and pin both of its ends.
TEST_F(menu_cbs_cancel_test, the_binder_knows_the_download_types_and_the_cheat_details)
{
   const struct
   {
      const char *label;
      unsigned type;
      const char *ident;
   } rows[] = {
      {"cheat_idx", 0, "action_cancel_cheat_details"},
      {"cheat_rumble_secondary_duration", 0, "action_cancel_cheat_details"},
      {"cheat_delete", 0, "action_cancel_cheat_details"},
      // A download type wins over the label.
      {"cheat_code", 24, "action_cancel_core_content"},
      {"cheat_code", 26, "action_cancel_core_content"},
      // The details list shows these too, but they edit nothing of the cheat.
      {"cheat_browse_memory", 0, "action_cancel_pop_default"},
      {"cheat_delete_all", 0, "action_cancel_pop_default"},
      {nullptr, 23, "action_cancel_pop_default"},
      {nullptr, 27, "action_cancel_pop_default"},
   };
   for (const auto &row : rows)
   {
      struct menu_entry_callbacks cbs = {};
      cbs.enum_idx = row.label ? msg_label_enum(row.label) : 0;
      // A label without an enum would give 0 and quietly test the default action instead of the
      // row's own.
      ASSERT_TRUE(!row.label || cbs.enum_idx) << row.label;
      menu_bind_cancel(&cbs, row.type);
      EXPECT_EQ(std::string(cbs.action_cancel_ident), row.ident) << (row.label ? row.label : "") << " " << row.type;
   }
}
} // namespace
