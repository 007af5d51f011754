/*
 * Checks which callbacks a menu row's record is given and what running an action on that row then
 * answers. Rows are added through the fixture and bound under the level entered last; the tests
 * read back the ident stored beside a callback, since that tells which binder won without running
 * it. The label hash is pinned as well, because two labels with one hash bind alike. The recording
 * driver supplies the calls list and can replace the ok callback once the binders have run.
 */
#include "menu/cbs/menu_cbs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelora-common/lists/file_list.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "tests/menu/menu_cbs_test_support.h"

namespace
{
// Building a std::string from a null pointer is undefined, so a missing ident becomes "(none)".
// That keeps it apart from "NULL", which is the text a row without a scan really carries.
std::string ident(const char *s)
{
   return s ? s : "(none)";
}

static_assert(msg_hash_djb2("") == 5381);
// One step is hash * 33 + byte: 5381 * 33 + 97 = 177670.
static_assert(msg_hash_djb2("a") == 177670);
static_assert(msg_hash_djb2("Ac") == msg_hash_djb2("BB"));
// 'j' * 33 + 'M' is 106 * 33 + 77 and 'i' * 33 + 'n' is 105 * 33 + 110; both make 3575, so the
// equal prefix leads to equal hashes.
static_assert(msg_hash_djb2("audio_dsp_plugjM") == msg_hash_djb2("audio_dsp_plugin"));

TEST(menu_cbs_hash, djb2_wraps_in_32_bits_and_reads_bytes_as_unsigned)
{
   EXPECT_EQ(msg_hash_djb2(""), 5381u);
   EXPECT_EQ(msg_hash_djb2("a"), 177670u);
   // Long enough to wrap; and a byte above 127 is added, not subtracted.
   EXPECT_EQ(msg_hash_djb2("deferred_cursor_manager_list_kedb_entry_elspa_rating"), 0x0AD25676u);
   // Unsigned, the bytes are 195 and 169 and the hash is 5866513; as signed chars they would count
   // as -61 and -87.
   EXPECT_EQ(msg_hash_djb2("\xC3\xA9"), (5381u * 33 + 0xC3) * 33 + 0xA9);
}

TEST_F(menu_cbs_test, every_kind_with_a_default_gets_it_and_the_driver_is_asked_last)
{
   struct menu_entry_callbacks *cbs = add("a_row", 0, 0, "a_path");
   ASSERT_NE(cbs, nullptr);
   const std::vector<std::pair<std::string, std::string>> kinds = {
      {"deferred push", ident(cbs->action_deferred_push_ident)},
      {"select", ident(cbs->action_select_ident)},
      {"title", ident(cbs->action_get_title_ident)},
      {"ok", ident(cbs->action_ok_ident)},
      {"cancel", ident(cbs->action_cancel_ident)},
      {"scan", ident(cbs->action_scan_ident)},
      {"right", ident(cbs->action_right_ident)},
      {"start", ident(cbs->action_start_ident)},
      {"info", ident(cbs->action_info_ident)},
      {"list switch", ident(cbs->action_content_list_switch_ident)},
      {"left", ident(cbs->action_left_ident)},
      {"refresh", ident(cbs->action_refresh_ident)},
      {"up", ident(cbs->action_up_ident)},
      {"label", ident(cbs->action_label_ident)},
      {"sublabel", ident(cbs->action_sublabel_ident)},
      {"down", ident(cbs->action_down_ident)},
      {"get value", ident(cbs->action_get_value_ident)},
   };
   // The vectors are compared in order, so a new kind has to go at the same place in both lists.
   const std::vector<std::pair<std::string, std::string>> expected = {
      {"deferred push", "deferred_push_default"},
      {"select", "action_select_default"},
      {"title", "action_get_title_default"},
      {"ok", "action_ok_lookup_setting"},
      {"cancel", "action_cancel_pop_default"},
      {"scan", "NULL"},
      {"right", "bind_right_generic"},
      {"start", "action_start_lookup_setting"},
      {"info", "action_info_default"},
      {"list switch", "deferred_push_content_list"},
      {"left", "bind_left_generic"},
      {"refresh", "action_refresh_default"},
      {"up", "action_bind_up_generic"},
      {"label", "action_bind_label_generic"},
      {"sublabel", "action_bind_sublabel_generic"},
      {"down", "action_bind_down_generic"},
      {"get value", "menu_action_setting_disp_set_label"},
   };
   EXPECT_EQ(kinds, expected);
   // A callback stands beside every ident but the empty scan.
   EXPECT_NE(cbs->action_ok, nullptr);
   EXPECT_NE(cbs->action_deferred_push, nullptr);
   EXPECT_EQ(cbs->action_scan, nullptr);
   EXPECT_NE(cbs->action_get_title, nullptr);
   // SetUp clears calls after entering its own level, so the single entry is this row's. The
   // numbers are its type and index.
   EXPECT_EQ(calls, std::vector<std::string>{"bind_init record a_path a_row 0 0"});
}

TEST_F(menu_cbs_test, binding_stops_without_a_label_or_a_level_and_asks_the_driver_without_a_record)
{
   // No label: nothing bound, the driver not asked.
   struct menu_entry_callbacks cbs = {};
   menu_entry_bind_callbacks(&cbs, "p", nullptr, 0, 0);
   EXPECT_EQ(cbs.action_ok_ident, nullptr);
   EXPECT_TRUE(calls.empty());

   // No record: only the driver is asked, with none.
   menu_entry_bind_callbacks(nullptr, "p", "l", 2, 4);
   EXPECT_EQ(calls, std::vector<std::string>{"bind_init none p l 2 4"});

   // An empty menu stack (the first build): rows get no callbacks at all.
   calls.clear();
   // SetUp has entered "main_menu", so the stack must be emptied before the row is added.
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, menu_stack_list());
   struct menu_entry_callbacks *row = add("favorites");
   ASSERT_NE(row, nullptr);
   EXPECT_EQ(row->action_ok, nullptr);
   EXPECT_EQ(row->action_ok_ident, nullptr);
   EXPECT_EQ(row->action_cancel_ident, nullptr);
   EXPECT_TRUE(calls.empty());
   // Every action on such a row answers 0.
   struct menu_entry_view view = {};
   menu_entry_fill(&view, 0, nullptr, false);
   EXPECT_EQ(menu_entry_run_action(&view, 0, MENU_ACT_OK), 0);
   menu_entry_release(&view);
}

TEST_F(menu_cbs_test, a_row_of_another_label_with_the_same_hash_binds_as_that_label)
{
   EXPECT_EQ(ident(add("audio_dsp_plugjM")->action_ok_ident), "action_ok_audio_dsp_plugin");
   EXPECT_EQ(ident(add("audio_dsp_plugin")->action_ok_ident), "action_ok_audio_dsp_plugin");
}

TEST_F(menu_cbs_test, a_label_match_wins_over_the_type_and_the_driver_over_every_binder)
{
   msg_enum help_list = msg_label_enum("help_list");
   ASSERT_NE(help_list, 0u);
   // Type 2 alone would open a folder.
   EXPECT_EQ(ident(add("row", 0, 2)->action_ok_ident), "action_ok_directory_push");
   EXPECT_EQ(ident(add("help_list", help_list, 2)->action_ok_ident), "action_ok_push_default");

   // A lambda without captures converts to the plain function pointer rebind_ok holds. It reaches
   // a record while that is being bound, so the row is added again.
   rebind_ok = [](const char *, const char *, unsigned, size_t, size_t) { return 7; };
   struct menu_entry_callbacks *cbs = add("help_list", help_list, 2);
   EXPECT_EQ(ident(cbs->action_ok_ident), "driver_ok");
   // The 7 proves the callback itself was replaced, not just its ident.
   EXPECT_EQ(cbs->action_ok(nullptr, nullptr, 0, 0, 0), 7);
}

TEST_F(menu_cbs_test, label_enum_0_is_bound_by_text_and_type_only)
{
   // "help_list" is a row of the enum table, none of the label-hash table.
   EXPECT_EQ(ident(add("help_list", 0, 0)->action_ok_ident), "action_ok_lookup_setting");
   // "favorites" is in both: by text it opens the content browser.
   EXPECT_EQ(ident(add("favorites", 0, 0)->action_ok_ident), "action_ok_push_content_list");
}

TEST_F(menu_cbs_test, an_entry_without_a_scan_row_scans_nothing_and_answers_0)
{
   add("a_row", 0, 0, "file.bin");
   // Read from entry 0 because menu_entry_fill below takes index 0: the record checked is the one
   // run.
   struct menu_entry_callbacks *cbs = (struct menu_entry_callbacks *)menu_selection_list()->entries[0].action_data;
   EXPECT_EQ(ident(cbs->action_scan_ident), "NULL");
   struct menu_entry_view view = {};
   menu_entry_fill(&view, 0, nullptr, false);
   EXPECT_EQ(menu_entry_run_action(&view, 0, MENU_ACT_SCAN), 0);
   menu_entry_release(&view);
}
} // namespace
