/*
 * Runs the OK actions of the cheat menu directly and checks the cheat list, the cheat being
 * edited, the message shown and the menu level left on top. The helper cheats() builds a numbered
 * list with one cheat copied into the working slot, an action changes it, and list() turns the
 * result into short texts to compare. The cheat state is shared by the whole program, so cheats()
 * frees the previous list first and the fixture frees the last one. Ownership of the texts is
 * checked as well, by address and by counting frees.
 */
#include <stdio.h>
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cheat_manager.h"
#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "run/paths.h"
#include "run/runloop_msg.h"
#include "runloop.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/menu/menu_test_alloc.h"
#include "tests/support/test_support.h"

namespace
{
class menu_cbs_ok_cheat_test : public menu_cbs_test
{
protected:
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      // The actions report through the message queue, which has to exist before the first one
      // runs.
      runloop_msg_queue_init();
      // Two levels are opened so that an action going back one level from the details lands on the
      // cheat list.
      enter("core_cheat_options");
      enter("cheat_details");
   }
   void TearDown() override
   {
      cheat_manager_state_free();
      // A test points this shared field at its own text, so it is reset along with the content
      // path and later tests do not see a loaded core.
      runloop_system_info_ptr()->info.core_name = nullptr;
      frontend_path_clear(FRONTEND_PATH_CONTENT);
      runloop_msg_queue_deinit();
      menu_cbs_test::TearDown();
   }
   // Cheats "c0" to "c<n-1>" (codes "k0"...), cheat working being edited.
   static void cheats(unsigned n, unsigned working)
   {
      cheat_manager_state_free();
      // A failed ASSERT returns from this helper and not from the test that called it, which is
      // why the helper returns void.
      ASSERT_TRUE(cheat_manager_realloc(n, CHEAT_HANDLER_CORE));
      struct cheat_state *state = cheat_manager_get_state();
      for (unsigned i = 0; i < n; i++)
      {
         // Texts are allocated one by one because freeing the cheat state frees them.
         state->cheats[i].desc = strdup(("c" + std::to_string(i)).c_str());
         state->cheats[i].code = strdup(("k" + std::to_string(i)).c_str());
         state->cheats[i].address = i;
      }
      // The structure copy also copies the text pointers of the list entry. They are redirected to
      // the working buffers straight away, otherwise an edit would write into the list's own
      // texts. The buffers are not filled here, so text found in them later was put there by
      // something else.
      state->working_cheat = state->cheats[working];
      state->working_cheat.desc = state->working_desc;
      state->working_cheat.code = state->working_code;
   }
   // The list as "desc/index" texts ("-" for a new cheat's missing text).
   static std::vector<std::string> list(void)
   {
      // A missing description becomes "-", since building a std::string from a null pointer is
      // undefined.
      const struct cheat_state *state = cheat_manager_get_state();
      std::vector<std::string> out;
      for (unsigned i = 0; i < state->count; i++)
         out.push_back(std::string(state->cheats[i].desc ? state->cheats[i].desc : "-") + "/" +
                       std::to_string(state->cheats[i].index));
      return out;
   }
};

// Five cheats, the third (index 2) being edited.
TEST_F(menu_cbs_ok_cheat_test, each_insertion_puts_its_cheat_in_place_and_renumbers_the_rest)
{
   // With index 2 being edited, an insertion after it lands at 3 and moves c3 to 4, and an
   // insertion before it lands at 2 and moves c2 to 3. The two copy actions give the same list, as
   // the copy reads like its source; they are told apart by the working text, which becomes "c2"
   // just for the copy before.
   const struct
   {
      menu_ok_t action;
      std::vector<std::string> list;
      unsigned working;
      const char *working_desc;
      const char *message;
   } cases[] = {
      {action_ok_cheat_add_top,
       {"-/0", "c0/1", "c1/2", "c2/3", "c3/4", "c4/5"},
       2,
       "",
       "New cheat added to top of list."},
      {action_ok_cheat_add_bottom,
       {"c0/0", "c1/1", "c2/2", "c3/3", "c4/4", "-/5"},
       2,
       "",
       "New cheat added to bottom of list."},
      {action_ok_cheat_add_new_after,
       {"c0/0", "c1/1", "c2/2", "-/3", "c3/4", "c4/5"},
       2,
       "",
       "New cheat added after this one."},
      {action_ok_cheat_add_new_before,
       {"c0/0", "c1/1", "-/2", "c2/3", "c3/4", "c4/5"},
       2,
       "",
       "New cheat added before this one."},
      {action_ok_cheat_copy_after,
       {"c0/0", "c1/1", "c2/2", "c2/3", "c3/4", "c4/5"},
       2,
       "",
       "Cheat copied after this one."},
      {action_ok_cheat_copy_before,
       {"c0/0", "c1/1", "c2/2", "c2/3", "c3/4", "c4/5"},
       2,
       "c2",
       "Cheat copied before this one."},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.message);
      cheats(5, 2);
      EXPECT_EQ(c.action("", "", 0, 0, 0), 0);
      EXPECT_EQ(list(), c.list);
      const struct cheat_state *state = cheat_manager_get_state();
      EXPECT_EQ(state->working_cheat.index, c.working);
      EXPECT_STREQ(state->working_cheat.desc, c.working_desc);
      // Compares addresses, not text: after the action the working cheat must still point at its
      // own buffer and not at a text the list will free.
      EXPECT_EQ(state->working_cheat.desc, state->working_desc) << "the working copy keeps its own buffers";
      EXPECT_EQ(menu_test_last_message(), c.message);
      EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));

      // Every text is owned once: freeing the list frees each text once.
      std::vector<const void *> texts;
      // Collects the addresses of the texts, skipping the ones a new cheat does not have. An
      // address met twice would mean two cheats sharing a text, which would then be freed twice.
      for (unsigned i = 0; i < state->count; i++)
         for (const char *text : {state->cheats[i].desc, state->cheats[i].code})
            if (text)
            {
               EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 0) << text;
               texts.push_back(text);
            }
      // Opened after the list is complete, so the count covers the freeing below. Six cheats with
      // two texts each make 12 frees plus one for the array, 13 in all.
      menu_test_alloc_scope alloc;
      cheat_manager_state_free();
      EXPECT_EQ(alloc.foreign_frees(), texts.size() + 1) << "each text and the array, once";
   }
}

TEST_F(menu_cbs_ok_cheat_test, a_copy_keeps_the_cheat_whole_and_a_copy_before_is_edited_next)
{
   cheats(3, 1);
   struct cheat_state *state = cheat_manager_get_state();
   state->cheats[1].handler = CHEAT_HANDLER_FRONTEND;
   // Set after cheats() made the working copy, which therefore still holds the old value. Finding
   // 77 there at the end proves that the action loaded the working cheat again from the list.
   state->cheats[1].value = 77;
   EXPECT_EQ(action_ok_cheat_copy_before("", "", 0, 0, 0), 0);
   EXPECT_EQ(list(), std::vector<std::string>({"c0/0", "c1/1", "c1/2", "c2/3"}));
   // Equal texts at different addresses: the copy has its own description.
   EXPECT_NE(state->cheats[1].desc, state->cheats[2].desc);
   EXPECT_STREQ(state->cheats[1].code, "k1");
   EXPECT_EQ(state->cheats[1].value, 77u);
   EXPECT_EQ(state->cheats[1].address, 1u);
   EXPECT_STREQ(state->working_code, "k1");
   EXPECT_EQ(state->working_cheat.value, 77u);
}

TEST_F(menu_cbs_ok_cheat_test, deleting_moves_the_later_cheats_up_and_goes_back_to_the_list)
{
   cheats(4, 1);
   EXPECT_EQ(action_ok_cheat_delete("", "", 0, 0, 0), 0);
   // c1 is gone, c2 moves from 1 to 0 + 1 = 1 in the numbering and c3 from 3 to 2, leaving no gap.
   EXPECT_EQ(list(), std::vector<std::string>({"c0/0", "c2/1", "c3/2"}));
   EXPECT_EQ(menu_test_last_message(), "Cheat deleted.");
   const struct file_list *stack = menu_stack_list();
   EXPECT_STREQ(stack->entries[stack->size - 1].label, "core_cheat_options");

   // The only cheat: an empty list, and the same message.
   cheats(1, 0);
   // The first delete left the details level, so it is opened again for this one.
   enter("cheat_details");
   EXPECT_EQ(action_ok_cheat_delete("", "", 0, 0, 0), 0);
   EXPECT_EQ(cheat_manager_get_size(), 0u);
   EXPECT_EQ(menu_test_last_message(), "Cheat deleted.");

   // Nothing left to delete, or an edited cheat beyond the list: nothing
   // changes.
   EXPECT_EQ(action_ok_cheat_delete("", "", 0, 0, 0), 0);
   EXPECT_EQ(cheat_manager_get_size(), 0u);
   cheats(2, 0);
   // Valid indexes are 0 and 1 here, so 5 points past the end and the delete must leave both
   // cheats in place.
   cheat_manager_get_state()->working_cheat.index = 5;
   EXPECT_EQ(action_ok_cheat_delete("", "", 0, 0, 0), 0);
   EXPECT_EQ(list(), std::vector<std::string>({"c0/0", "c1/1"}));
}

TEST_F(menu_cbs_ok_cheat_test, delete_all_only_says_how_and_reload_reads_the_content_cheat_file)
{
   cheats(2, 0);
   EXPECT_EQ(action_ok_cheat_delete_all("", "", 0, 0, 0), 0);
   EXPECT_EQ(cheat_manager_get_size(), 2u);
   EXPECT_EQ(menu_test_last_message(), "Press right five times to delete all cheats.");

   test_scratch_dir dir;
   struct settings *s = config_get_ptr();
   // The database folder, the core name and the content name are set before the path is asked for,
   // so that the cheat file belongs to this core and content and lies in the scratch folder.
   strlcpy(s->paths.cheat_database_path, dir.path.c_str(), sizeof(s->paths.cheat_database_path));
   runloop_system_info_ptr()->info.core_name = "Test Core";
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, (dir.path + "\\game.bin").c_str());
   char path[4096];
   ASSERT_TRUE(cheat_manager_path(path));
   ASSERT_TRUE(test_write_file(path, "cheats = \"1\"\ncheat0_desc = \"From file\"\ncheat0_code = \"00FF\"\n"));
   EXPECT_EQ(action_ok_cheat_reload_cheats("", "", 0, 0, 0), 0);
   // The two cheats from before are replaced, not added to.
   EXPECT_EQ(list(), std::vector<std::string>({"From file/0"}));

   // No file: the list is emptied.
   ASSERT_EQ(remove(path), 0);
   EXPECT_EQ(action_ok_cheat_reload_cheats("", "", 0, 0, 0), 0);
   EXPECT_EQ(cheat_manager_get_size(), 0u);
}
} // namespace
