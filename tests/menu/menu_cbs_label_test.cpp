/*
 * Adds rows through the real binder and checks the name each one shows in the menu. A case goes in
 * as an enum and a path, and comes back with the ident of the bound label callback and the rich
 * label that the filled entry carries. The language and the cheat browse address are global inputs
 * to these names, so the tests set them before a row is filled and the fixture puts them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cheat_manager.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_entries.h"
#include "messages/msg_hash.h"
#include "tests/menu/menu_cbs_test_support.h"

namespace
{
// What a row bound by the real binder shows as its name: the label
// callback's ident and the entry's rich label ("" keeps the row's own).
struct label_case
{
   msg_enum enum_idx;
   std::string path;
   std::string ident;
   std::string shown;
   // The inputs are part of the comparison, so a whole table can be checked with one EXPECT_EQ on
   // two vectors.
   bool operator==(const label_case &other) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// label_case. Without it a failed comparison would print raw bytes.
void PrintTo(const label_case &c, std::ostream *os)
{
   *os << "{" << c.enum_idx << ", \"" << c.path << "\", " << c.ident << ", \"" << c.shown << "\"}";
}

class menu_cbs_label_test : public menu_cbs_test
{
protected:
   void TearDown() override
   {
      *msg_language_ptr() = MSG_LANGUAGE_ENGLISH;
      cheat_manager_get_state()->browse_address = 0;
      menu_cbs_test::TearDown();
   }

public:
   label_case shown(msg_enum enum_idx, const char *path, const char *label = "row")
   {
      struct menu_entry_callbacks *cbs = add(label, enum_idx, 0, path);
      label_case c = {enum_idx, path, cbs && cbs->action_label_ident ? cbs->action_label_ident : "(none)", ""};
      struct menu_entry_view view = {};
      // The row just added is the last one, hence size - 1.
      menu_entry_fill(&view, menu_selection_list()->size - 1, nullptr, false);
      // Copied into a string before the view is released, because the label is read through a
      // pointer held by the view.
      c.shown = view.rich_label ? view.rich_label : "";
      menu_entry_release(&view);
      return c;
   }
};

TEST_F(menu_cbs_label_test, each_bound_label_enum_names_its_row)
{
   cheat_manager_get_state()->browse_address = 0x1A2B;
   const msg_enum playlist = msg_label_enum("playlist_collection_entry");
   const msg_enum information = msg_label_enum("information");
   const msg_enum browse = msg_label_enum("cheat_browse_memory");
   const msg_enum scan = msg_label_enum("scan_directory");
   // Zero is what a row added by label only carries. A lookup that gave 0 would turn the cases
   // below into tests of the generic label, so the test stops here.
   ASSERT_NE(playlist, 0u);
   ASSERT_NE(information, 0u);
   ASSERT_NE(browse, 0u);
   ASSERT_NE(scan, 0u);

   // Only the folder and the final ".lpl" go: "My.Games.lpl" keeps its inner dot and shows
   // "My.Games". Both kinds of slash end the folder part.
   const std::vector<label_case> expected = {
      {1759, "E:\\", "action_bind_label_removable_storage", "Removable Storage"},
      {1758, "C:\\", "action_bind_label_internal_memory", "Internal Storage"},
      {1760, "", "action_bind_label_application_dir", "Application Dir"},
      {1761, "", "action_bind_label_external_application_dir", "External Application Dir"},
      {information, "", "action_bind_label_information", "Information"},
      {playlist, "D:\\playlists\\Favourites.lpl", "action_bind_label_playlist_collection_entry", "Favourites"},
      {playlist, "D:\\playlists\\My.Games.lpl", "action_bind_label_playlist_collection_entry", "My.Games"},
      {playlist, "D:/lists/Arcade.lpl", "action_bind_label_playlist_collection_entry", "Arcade"},
      // Without ".lpl" the row keeps its own name.
      {playlist, "D:\\playlists\\Notes.txt", "action_bind_label_playlist_collection_entry", ""},
      {playlist, "", "action_bind_label_playlist_collection_entry", ""},
      {browse, "", "action_bind_label_cheat_browse_address", "Browse Address: 00001A2B"},
      // Any other enum, and rows added by label only, keep the generic one.
      {scan, "D:\\roms", "action_bind_label_generic", ""},
      {0, "D:\\playlists\\My.Games.lpl", "action_bind_label_generic", ""},
   };
   std::vector<label_case> got;
   for (const label_case &c : expected)
      got.push_back(shown(c.enum_idx, c.path.c_str()));
   EXPECT_EQ(got, expected);
}

TEST_F(menu_cbs_label_test, names_follow_the_user_language_and_the_browse_address)
{
   const msg_enum browse = msg_label_enum("cheat_browse_memory");
   *msg_language_ptr() = MSG_LANGUAGE_FRENCH;
   EXPECT_EQ(shown(1759, "E:\\").shown, "Stockage amovible");
   *msg_language_ptr() = MSG_LANGUAGE_SPANISH;
   // The largest address fills all eight hex digits; the zero further down shows that short ones
   // are padded to the same width.
   cheat_manager_get_state()->browse_address = 0xFFFFFFFFu;
   EXPECT_EQ(shown(browse, "").shown, "Explorar dirección: FFFFFFFF");
   *msg_language_ptr() = MSG_LANGUAGE_ENGLISH;
   cheat_manager_get_state()->browse_address = 0;
   EXPECT_EQ(shown(browse, "").shown, "Browse Address: 00000000");
}

TEST_F(menu_cbs_label_test, a_long_playlist_name_is_cut_to_the_label_size)
{
   // Of the 400 characters 254 remain, and nothing of the folder or the extension shows.
   const std::string name(400, 'n');
   const label_case c = shown(msg_label_enum("playlist_collection_entry"), ("D:\\" + name + ".lpl").c_str());
   EXPECT_EQ(c.shown, std::string(254, 'n'));
}
} // namespace
