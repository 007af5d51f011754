/*
 * Tests rebuilding the list shown by the top level of the menu stack. The fixture pushes one level
 * whose deferred push is a recorder, so a refresh leaves a copy of its request in deferred, and
 * deferred_answer picks what the recorder returns. Tabs take another way, through the list
 * builder, whose requests show up in pushes. Switching lists is tested last, as it ends in the
 * same refresh.
 */
#include "menu/cbs/menu_cbs_refresh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "tests/menu/menu_cbs_test_support.h"

namespace
{
struct seen_push
{
   std::string enum_label;
   std::string label;
   std::string path;
   unsigned type;
   struct file_list *list;
   struct file_list *menu_list;
};

std::vector<seen_push> deferred;
int deferred_answer = 0;

// Copies the request's strings while the call lasts, with a zero enum as "" and a null label or
// path as "(null)", so a missing value fails a comparison instead of building a string from null.
int record_deferred_push(struct displaylist_request *info)
{
   deferred.push_back({info->enum_idx ? msg_label_en(info->enum_idx) : "", info->label ? info->label : "(null)",
                       info->path ? info->path : "(null)", info->type, info->list, info->menu_list});
   return deferred_answer;
}

// A level on top of the stack whose list is built by the recorder above.
class menu_cbs_refresh_test : public menu_cbs_test
{
protected:
   // The base fixture comes first because the level is pushed onto its stack. deferred and
   // deferred_answer outlive a test, so both are reset here.
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      deferred.clear();
      deferred_answer = 0;
      struct file_list *stack = menu_stack_list();
      menu_list_add_entry(stack, "D:\\level", "deferred_saving_settings_list",
                          msg_label_enum("deferred_saving_settings_list"), 7, 0, 0);
      top = (struct menu_entry_callbacks *)stack->entries[stack->size - 1].action_data;
      ASSERT_NE(top, nullptr);
      top->action_deferred_push = record_deferred_push;
   }
   struct menu_entry_callbacks *top = nullptr;
};

TEST_F(menu_cbs_refresh_test, the_top_level_is_rebuilt_into_the_target_list_by_its_deferred_push)
{
   struct file_list *target = menu_selection_list();
   EXPECT_EQ(action_refresh_default(target, menu_stack_list()), 0);
   ASSERT_EQ(deferred.size(), 1u);
   EXPECT_EQ(deferred[0].enum_label, "deferred_saving_settings_list");
   EXPECT_EQ(deferred[0].label, "deferred_saving_settings_list");
   EXPECT_EQ(deferred[0].path, "D:\\level");
   EXPECT_EQ(deferred[0].type, 7u);
   EXPECT_EQ(deferred[0].list, target);
   EXPECT_EQ(deferred[0].menu_list, menu_stack_list());

   // The refresh does not pass the answer on: 3 comes back as -1, while a missing callback counts
   // as success.
   deferred_answer = 3;
   EXPECT_EQ(action_refresh_default(target, menu_stack_list()), -1) << "a push that failed";
   top->action_deferred_push = nullptr;
   EXPECT_EQ(action_refresh_default(target, menu_stack_list()), 0) << "nothing to build it with";
}

TEST_F(menu_cbs_refresh_test, without_a_target_or_a_menu_stack_list_nothing_is_built)
{
   EXPECT_EQ(action_refresh_default(nullptr, menu_stack_list()), -1);
   EXPECT_EQ(action_refresh_default(menu_selection_list(), nullptr), -1);
   EXPECT_TRUE(deferred.empty());
   EXPECT_TRUE(pushes.empty());
}

TEST_F(menu_cbs_refresh_test, a_tab_is_rebuilt_by_the_list_builder_not_by_its_deferred_push)
{
   // The tab is now the top entry. It gets the recorder too, so an empty deferred proves that the
   // callback was passed over and not merely absent.
   menu_list_add_entry(menu_stack_list(), "", "settings_tab", msg_label_enum("settings_tab"), 0, 0, 0);
   struct file_list *stack = menu_stack_list();
   ((struct menu_entry_callbacks *)stack->entries[stack->size - 1].action_data)->action_deferred_push =
      record_deferred_push;
   EXPECT_EQ(action_refresh_default(menu_selection_list(), stack), 0);
   EXPECT_TRUE(deferred.empty());
   ASSERT_EQ(pushes.size(), 1u);
   EXPECT_EQ(pushes[0].list_type, (unsigned)DL_SETTINGS_ALL);
}

TEST_F(menu_cbs_refresh_test, switching_lists_shows_the_new_one_rebuilt_from_its_top)
{
   // Selection 4 is the last of five rows, so the 0 expected after the switch can only come from a
   // reset.
   for (int i = 0; i < 5; i++)
      add("row");
   menu_state_get_ptr()->selection = 4;
   struct menu_entry_callbacks *cbs = add("row");
   struct file_list *target = menu_selection_list();
   EXPECT_EQ(cbs->action_content_list_switch(target, menu_stack_list(), "", "", 0), 0);
   EXPECT_EQ(menu_state_get_ptr()->selection, 0u);
   ASSERT_EQ(deferred.size(), 1u);
   EXPECT_EQ(deferred[0].list, target);
   EXPECT_EQ(deferred[0].label, "deferred_saving_settings_list");

   // A failed rebuild reaches the caller of the switch.
   deferred_answer = -1;
   EXPECT_EQ(cbs->action_content_list_switch(target, menu_stack_list(), "", "", 0), -1);
}
} // namespace
