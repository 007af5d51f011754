/*
 * Binds the info callback for a bare entry type, runs it, and looks at the help list it asks the
 * menu to push. Types 262144 and 524287 take the achievement callback, while 0 and 524288 get the
 * default one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_dialog.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "tests/menu/menu_cbs_test_support.h"

namespace
{
int info(unsigned type, std::string *ident)
{
   struct menu_entry_callbacks cbs = {};
   menu_bind_info(&cbs, type);
   *ident = cbs.action_info_ident;
   return cbs.action_info(type, "row", &cbs);
}

TEST_F(menu_cbs_test, info_shows_the_help_of_the_selected_entry_over_the_list)
{
   // The selection comes back as the last number of the recorded push, so the 4 is expected there
   // again.
   menu_state_get_ptr()->selection = 4;
   std::string ident;
   EXPECT_EQ(info(0, &ident), 0);
   EXPECT_EQ(ident, "action_info_default");
   ASSERT_EQ(pushes.size(), 1u);
   EXPECT_EQ(pushes[0], (cbs_test_request{(unsigned)DL_HELP, "info_screen", "info_screen", "(null)", 0, 4}));
   EXPECT_EQ(info(524288, &ident), 0);
   EXPECT_EQ(ident, "action_info_default") << "past the achievements";
}

TEST_F(menu_cbs_test, info_on_an_achievement_opens_its_description)
{
   std::string ident;
   for (unsigned type : {262144u, 524287u})
   {
      pushes.clear();
      // Drops the help still pending from the first type, so that both passes start alike.
      menu_help_pending_clear(0);
      EXPECT_EQ(info(type, &ident), 0);
      EXPECT_EQ(ident, "action_info_cheevos");
      ASSERT_EQ(pushes.size(), 1u);
      EXPECT_EQ(pushes[0].list_type, (unsigned)DL_HELP);
      EXPECT_EQ(pushes[0].label, "cheevos_description");
   }
}
} // namespace
