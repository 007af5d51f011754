/*
 * Feeds a small achievement patch through the parser and checks the menu list built from it, along
 * with the badge table and the descriptions. A test loads a patch, adjusts settings or records,
 * then calls fill, which builds the list and returns its rows; label_enum then reads the callbacks
 * of that same list. Settings and achievement state are global, so SetUp puts the switches into a
 * known position and TearDown releases the parsed sets.
 */
#include "menu/menu_cheevos.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_entries.h"
#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_patch.h"
#include "tests/menu/menu_displaylist_test_support.h"

namespace
{
using rows = std::vector<displaylist_row>;

// Three official achievements and two unofficial ones.
const char patch[] =
   "{\"Achievements\":["
   "{\"ID\":1,\"MemAddr\":\"0xH0000=1\",\"Title\":\"C1\",\"Description\":\"c one\",\"BadgeName\":\"b1\",\"Flags\":3},"
   "{\"ID\":2,\"MemAddr\":\"0xH0000=2\",\"Title\":\"C2\",\"Description\":\"c two\",\"BadgeName\":\"b2\",\"Flags\":3},"
   "{\"ID\":3,\"MemAddr\":\"0xH0000=3\",\"Title\":\"C3\",\"Description\":\"c three\",\"BadgeName\":\"..\\\\x\","
   "\"Flags\":3},"
   "{\"ID\":4,\"MemAddr\":\"0xH0000=4\",\"Title\":\"U1\",\"Description\":\"u one\",\"BadgeName\":\"b4\",\"Flags\":5},"
   "{\"ID\":5,\"MemAddr\":\"0xH0000=5\",\"Title\":\"U2\",\"Description\":\"u two\",\"BadgeName\":\"b5\",\"Flags\":5}"
   "]}";

class cheevos_menu_test : public displaylist_test
{
protected:
   void SetUp() override
   {
      displaylist_test::SetUp();
      struct settings *s = config_get_ptr();
      s->bools.cheevos_enable = true;
      // With hardcore off no entry stands in front, so row n of the list is achievement n. Tests
      // that turn it on find the achievements one row further down.
      s->bools.cheevos_hardcore_mode_enable = false;
      s->bools.cheevos_test_unofficial = false;
      cheevos_get_state()->hardcore_paused = false;
   }

   void TearDown() override
   {
      cheevos_release_sets();
      displaylist_test::TearDown();
   }

   void load(void)
   {
      // A failed ASSERT returns from this helper only, not from the test that called it.
      ASSERT_EQ(cheevos_parse_patch(patch), 0);
      cheevos_get_state()->loaded = true;
   }

   rows fill(void)
   {
      info = request();
      EXPECT_TRUE(displaylist_fill(DL_ACHIEVEMENTS, &info));
      return displaylist_rows(info.list);
   }

   msg_enum label_enum(unsigned row)
   {
      const struct menu_entry_callbacks *cbs = (const struct menu_entry_callbacks *)info.list->entries[row].action_data;
      return cbs ? cbs->enum_idx : (msg_enum)0;
   }

   std::string description(unsigned index)
   {
      // The buffer starts with a text of its own, so an empty result shows that the call wrote to
      // it.
      char out[64] = "untouched";
      struct cheevos_description_request request = {index, out, sizeof(out)};
      cheevos_get_description(&request);
      return out;
   }
};

TEST_F(cheevos_menu_test, the_unofficial_set_follows_the_official_one_when_asked_for)
{
   load();
   const rows official = {{"C1", "c one", 0x40000}, {"C2", "c two", 0x40001}, {"C3", "c three", 0x40002}};
   EXPECT_EQ(fill(), official);
   config_get_ptr()->bools.cheevos_test_unofficial = true;
   rows all = official;
   // Types and description indexes run on across both sets: the three official achievements take 0
   // to 2, so U1 is 3 and U2 is 4.
   all.push_back({"U1", "u one", 0x40003});
   all.push_back({"U2", "u two", 0x40004});
   EXPECT_EQ(fill(), all);
   EXPECT_EQ(description(4), "u two");
   EXPECT_EQ(description(0), "c one");
}

TEST_F(cheevos_menu_test, each_entry_shows_what_was_earned_in_which_mode)
{
   load();
   struct cheevos_set *core = &cheevos_get_state()->core;
   // A set bit means the achievement can still be earned in that mode. Record 0 has lost its
   // softcore bit, record 1 both, and record 2 neither.
   core->records[0].active = CHEEVOS_ACTIVE_HARDCORE; // earned in softcore only
   core->records[1].active = 0;                       // earned in hardcore
   core->records[2].active = CHEEVOS_ACTIVE_SOFTCORE | CHEEVOS_ACTIVE_HARDCORE;
   fill();
   EXPECT_EQ(label_enum(0), MSG_CHEEVOS_UNLOCKED_ENTRY);
   EXPECT_EQ(label_enum(1), MSG_CHEEVOS_UNLOCKED_ENTRY_HARDCORE);
   EXPECT_EQ(label_enum(2), MSG_CHEEVOS_LOCKED_ENTRY);
   const struct cheevos_menu_badge *badges = cheevos_menu_badges();
   EXPECT_STREQ(badges[0].name, "b1");
   // Earned in softcore alone is enough to unlock the badge; the one with both bits still set is
   // locked.
   EXPECT_FALSE(badges[0].locked);
   EXPECT_FALSE(badges[1].locked);
   EXPECT_TRUE(badges[2].locked);
   EXPECT_EQ(badges[2].texture, 0u) << "a name that is no file name gets no picture";
}

TEST_F(cheevos_menu_test, hardcore_adds_its_pause_or_resume_entry_first)
{
   load();
   config_get_ptr()->bools.cheevos_hardcore_mode_enable = true;
   rows shown = fill();
   ASSERT_EQ(shown.size(), 4u);
   EXPECT_EQ(shown[0].path, "Pause Achievements Hardcore Mode");
   EXPECT_EQ(shown[0].type, (unsigned)CHEEVOS_MENU_PAUSE_TYPE);
   EXPECT_EQ(label_enum(0), MSG_ACHIEVEMENT_PAUSE);
   cheevos_get_state()->hardcore_paused = true;
   // The entry follows the flag only when the list is filled again.
   shown = fill();
   EXPECT_EQ(shown[0].path, "Resume Achievements Hardcore Mode");
   EXPECT_EQ(shown[0].type, (unsigned)CHEEVOS_MENU_RESUME_TYPE);
   EXPECT_EQ(shown[1], (displaylist_row{"C1", "c one", 0x40000}));
}

TEST_F(cheevos_menu_test, the_pause_entry_pauses_hardcore_and_the_resume_entry_resumes_it)
{
   load();
   config_get_ptr()->bools.cheevos_hardcore_mode_enable = true;
   fill();
   const struct menu_entry_callbacks *cbs = (const struct menu_entry_callbacks *)info.list->entries[0].action_data;
   ASSERT_NE(cbs, nullptr);
   ASSERT_NE(cbs->action_ok, nullptr);
   EXPECT_STREQ(cbs->action_ok_ident, "action_ok_cheevos_toggle_hardcore_mode");
   cbs->action_ok(info.list->entries[0].path, info.list->entries[0].label, CHEEVOS_MENU_PAUSE_TYPE, 0, 0);
   // Paused and active have to change together, in opposite directions, so both are checked after
   // each call.
   EXPECT_TRUE(cheevos_get_state()->hardcore_paused);
   EXPECT_FALSE(cheevos_get_state()->hardcore_active);
   EXPECT_EQ(fill()[0].path, "Resume Achievements Hardcore Mode");
   // The list was filled again, so the callbacks are fetched from the new row and the earlier
   // pointer is not used any more.
   cbs = (const struct menu_entry_callbacks *)info.list->entries[0].action_data;
   cbs->action_ok(info.list->entries[0].path, info.list->entries[0].label, CHEEVOS_MENU_RESUME_TYPE, 0, 0);
   EXPECT_FALSE(cheevos_get_state()->hardcore_paused);
   EXPECT_TRUE(cheevos_get_state()->hardcore_active);
   // Resuming left this flag set in the global state, and the SetUp above resets only
   // hardcore_paused.
   cheevos_get_state()->hardcore_active = false;
}

TEST_F(cheevos_menu_test, without_loaded_achievements_the_list_says_so)
{
   EXPECT_EQ(fill(), (rows{{"No achievements to display.", "no_achievements_to_display", 0}}));
   EXPECT_EQ(description(0), "");
   // Loaded, but nothing to list: the hardcore entry alone does not count.
   ASSERT_EQ(cheevos_parse_patch("{\"Achievements\":[],\"Leaderboards\":[]}"), 0);
   cheevos_get_state()->loaded = true;
   config_get_ptr()->bools.cheevos_hardcore_mode_enable = true;
   rows shown = fill();
   ASSERT_EQ(shown.size(), 2u);
   EXPECT_EQ(shown[1], (displaylist_row{"No achievements to display.", "no_achievements_to_display", 0}));
}

TEST_F(cheevos_menu_test, badges_past_the_table_are_left_out)
{
   std::string many = "{\"Achievements\":[";
   for (int i = 1; i <= 300; i++)
      many += std::string(i > 1 ? "," : "") + "{\"ID\":" + std::to_string(i) +
              ",\"MemAddr\":\"0xH0000=1\",\"Title\":\"T\",\"BadgeName\":\"b" + std::to_string(i) + "\",\"Flags\":3}";
   ASSERT_EQ(cheevos_parse_patch((many + "]}").c_str()), 0);
   cheevos_get_state()->loaded = true;
   EXPECT_EQ(fill().size(), 300u);
   // IDs count from 1 and the table from 0, so entry 255 holds the badge of ID 256. The list still
   // shows 300 rows, while the texture of entry 299 is answered with 0.
   EXPECT_STREQ(cheevos_menu_badges()[255].name, "b256");
   EXPECT_EQ(cheevos_get_badge_texture(299), 0u);
}
} // namespace
