/*
 * Checks the XMB menu's thumbnails from the text of a picture's path, through loading and
 * releasing its texture, to the rectangle it is drawn in. The tests set the system, content, kinds
 * and slot, have xmb form a path, and then have it load the file, which finishes once tasks have
 * run. The recorded lists of uploads, unloads and drawn quads show what reached the display side.
 * Placement tests skip loading: they store made-up texture numbers and heights in xmb and compare
 * the computed rectangles with hand-worked ones.
 */
#include "menu/drivers/xmb_thumbnail.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/playlist.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/formats/png/kpng.h"
#include "menu/drivers/xmb.h"
#include "menu/menu_file_browser.h"
#include "run/paths.h"
#include "tests/menu/xmb_record_fixture.h"

namespace
{
using xmb_record::quads;
using xmb_record::unloaded;
using xmb_record::uploaded;

// Writes a plain grey picture of the given size. Tests look at its dimensions and not at its
// pixels. The cast to size_t comes first in the product, so the byte count is not computed in
// 32-bit unsigned arithmetic where size_t is wider.
bool write_png(const std::string &path, unsigned width, unsigned height)
{
   std::vector<uint8_t> bgr((size_t)width * height * 3, 0x80);
   return png_save_bgr24(path.c_str(), bgr.data(), width, height, (size_t)width * 3);
}

class xmb_thumbnail : public xmb_record::xmb_drawn
{
protected:
   // The base class runs first, so the values below are set on top of what it prepares. With kind
   // 2 on the right and 0 on the left, a test that changes nothing gets right-hand paths in
   // Named_Titles and an "OFF" folder on the left.
   void SetUp() override
   {
      xmb_record::xmb_drawn::SetUp();
      strlcpy(settings->paths.thumbnails_directory, "T:/thumbs/", sizeof(settings->paths.thumbnails_directory));
      settings->uints.menu_thumbnails = 2;
      settings->uints.menu_left_thumbnails = 0;
   }
   // The browser mode and the savestate name are global and would carry over into the next test,
   // also when a failed ASSERT leaves a test early. The textures are zeroed before the base
   // teardown because many are made-up numbers such as 71 or 77, which it should not meet as real
   // handles.
   void TearDown() override
   {
      menu_file_browser_mode_reset(0);
      runloop_global_ptr()->name.savestate[0] = '\0';
      xmb->thumbnail_texture = xmb->left_thumbnail_texture = xmb->state_thumbnail_texture = 0;
      xmb_record::xmb_drawn::TearDown();
   }
   // Returns the folder name xmb keeps for a system. The name is copied because
   // xmb_set_thumbnail_system is given a buffer with its size. A null result becomes "(none)",
   // since a std::string cannot be built from a null pointer.
   std::string system(const char *name)
   {
      char buffer[4096];
      strlcpy(buffer, name, sizeof(buffer));
      xmb_set_thumbnail_system(xmb, buffer, sizeof(buffer));
      return xmb->thumbnail_system ? xmb->thumbnail_system : "(none)";
   }
   // Forms the right-hand path from scratch and returns its text. The system and the content must
   // be set first, as the path is put together from both. They stay set afterwards, and so does
   // xmb->thumbnail_path, so a test can go on to load the picture or ask for the left path.
   std::string right_path(const char *system_name, const char *content)
   {
      system(system_name);
      xmb_set_thumbnail_content(xmb, content, 0);
      // An earlier path is freed and cleared, so the text returned can come only from the update
      // below and not from a previous call.
      free(xmb->thumbnail_path);
      xmb->thumbnail_path = NULL;
      xmb_update_thumbnail_path(xmb, 0, 'R');
      return xmb->thumbnail_path ? xmb->thumbnail_path : "(none)";
   }
   // Returns the rectangles for one of the two drawing passes. With pair false it is the pass
   // before the categories, with pair true the one after them, which holds the stacked pair of
   // vertical thumbnails. The array has room for the right, left and state pictures, and only the
   // filled part is copied out.
   std::vector<struct xmb_picture> pictures(bool pair)
   {
      struct xmb_picture out[3];
      unsigned count = xmb_thumbnail_pictures(xmb, info.width, info.height, pair, out);
      return std::vector<struct xmb_picture>(out, out + count);
   }
};

// In these rectangles y is the bottom edge of the picture, counted down from the top of the
// screen, so the expected values add the height to the top position. The tolerance takes up float
// rounding.
void expect_picture(const struct xmb_picture &p, uintptr_t texture, float x, float y, float w, float h)
{
   EXPECT_EQ(p.texture, texture);
   EXPECT_NEAR(p.x, x, 0.01);
   EXPECT_NEAR(p.y, y, 0.01);
   EXPECT_NEAR(p.w, w, 0.01);
   EXPECT_NEAR(p.h, h, 0.01);
}

TEST_F(xmb_thumbnail, the_idents_name_the_folders_of_the_kinds)
{
   struct
   {
      unsigned kind;
      const char *ident;
   } cases[] = {{0, "OFF"}, {1, "Named_Snaps"}, {2, "Named_Titles"}, {3, "Named_Boxarts"}, {4, "OFF"}};
   // Kind 4 is one past the last folder and must fall back to "OFF" like kind 0. A position other
   // than 'R' or 'L' gives "OFF" whatever the kinds are.
   for (const auto &c : cases)
   {
      settings->uints.menu_thumbnails = c.kind;
      settings->uints.menu_left_thumbnails = c.kind;
      EXPECT_STREQ(xmb_thumbnail_ident('R'), c.ident) << c.kind;
      EXPECT_STREQ(xmb_thumbnail_ident('L'), c.ident) << c.kind;
      EXPECT_STREQ(xmb_thumbnail_ident('X'), "OFF");
   }
}

TEST_F(xmb_thumbnail, a_path_is_the_folder_the_system_the_kind_and_the_content)
{
   // Each replaced character becomes one underscore, so the length stays the same: the colon and
   // the question mark here, nine more characters in the next line. The spaces stay.
   EXPECT_EQ(right_path("Arcade", "Game: Name?"), "T:/thumbs/Arcade/Named_Titles/Game_ Name_.png");
   EXPECT_EQ(right_path("Arcade", "a&b*c/d`e\"f<g>h\\i|j"), "T:/thumbs/Arcade/Named_Titles/a_b_c_d_e_f_g_h_i_j.png");
   // Every MAME set shares one folder.
   EXPECT_EQ(system("MAME 2003"), "MAME");
   EXPECT_EQ(right_path("MAME 2003 Plus", "pacman"), "T:/thumbs/MAME/Named_Titles/pacman.png");
   // The system is one folder: its separators cannot leave it.
   EXPECT_EQ(right_path("Sega - Mega/Drive:\\x", "Sonic"), "T:/thumbs/Sega - Mega_Drive__x/Named_Titles/Sonic.png");
   // An empty system adds neither a folder nor a second slash.
   EXPECT_EQ(right_path("", "Sonic"), "T:/thumbs/Named_Titles/Sonic.png");
   // The left kind off still forms its folder as "OFF": no such file.
   free(xmb->left_thumbnail_path);
   // The left path uses the empty system and the content "Sonic" that the last right_path call
   // left in xmb, hence no system folder in the expected text.
   xmb->left_thumbnail_path = NULL;
   xmb_update_thumbnail_path(xmb, 0, 'L');
   ASSERT_NE(xmb->left_thumbnail_path, nullptr);
   EXPECT_STREQ(xmb->left_thumbnail_path, "T:/thumbs/OFF/Sonic.png");
}

TEST_F(xmb_thumbnail, a_system_of_dot_or_dot_dot_forms_no_path_and_drops_the_picture)
{
   // As folder names these two would mean the thumbnails folder itself or its parent, not a
   // system's own folder.
   for (const char *name : {".", ".."})
   {
      SCOPED_TRACE(name);
      xmb->thumbnail_texture = 77;
      unloaded.clear();
      EXPECT_EQ(right_path(name, "Game"), "(none)");
      // Comparing the whole list also checks that the texture is released once and not twice.
      EXPECT_EQ(unloaded, std::vector<uintptr_t>{77});
      EXPECT_EQ(xmb->thumbnail_texture, 0u);
   }
   // Three dots are an ordinary name here: the refusal is for exactly one or two dots.
   EXPECT_EQ(right_path("...", "Game"), "T:/thumbs/.../Named_Titles/Game.png");
}

TEST_F(xmb_thumbnail, no_path_without_the_folder_in_the_browser_or_for_a_picture_entry)
{
   settings->paths.thumbnails_directory[0] = '\0';
   EXPECT_EQ(right_path("Arcade", "Game"), "(none)");
   strlcpy(settings->paths.thumbnails_directory, "T:/thumbs/", sizeof(settings->paths.thumbnails_directory));

   // The file browser drops the right-hand picture whatever the position.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_CHOOSE_FILE);
   xmb->thumbnail_texture = 77;
   EXPECT_EQ(right_path("Arcade", "Game"), "(none)");
   EXPECT_EQ(xmb->thumbnail_texture, 0u);
   menu_file_browser_mode_reset(0);

   // An image-viewer entry is shown as content; its left picture goes
   // while the right kind is on.
   struct playlist *playlist = playlist_init("", 4);
   ASSERT_NE(playlist, nullptr);
   // The entry is filled in by hand. With size 1, index 0 is valid, and that is the position
   // right_path and the left update below pass on.
   playlist->size = 1;
   playlist->entries[0].core_name = strdup("imageviewer");
   menu_state_get_ptr()->playlist = playlist;
   xmb->left_thumbnail_texture = 78;
   EXPECT_EQ(right_path("Arcade", "Game"), "(none)");
   // The left kind is 0 and the right kind 2 here, so it is the right kind being on that makes the
   // left picture go.
   xmb_update_thumbnail_path(xmb, 0, 'L');
   EXPECT_EQ(xmb->left_thumbnail_path, nullptr);
   EXPECT_EQ(xmb->left_thumbnail_texture, 0u);
   // The menu state lets go of the playlist before it is freed, so that teardown does not find a
   // dangling pointer.
   menu_state_get_ptr()->playlist = NULL;
   playlist_free(playlist);
}

TEST_F(xmb_thumbnail, only_a_file_that_exists_loads_and_a_missing_one_unloads_the_old_picture)
{
   test_scratch_dir dir;
   // The folders must match what the path is formed from: the system "Arcade" and the right kind 2
   // set in SetUp.
   std::string folder = dir.path + "\\Arcade\\Named_Titles";
   ASSERT_TRUE(path_mkdir(folder.c_str()));
   ASSERT_TRUE(write_png(folder + "\\Game.png", 40, 20));
   strlcpy(settings->paths.thumbnails_directory, dir.path.c_str(), sizeof(settings->paths.thumbnails_directory));

   right_path("Arcade", "Game");
   xmb_update_thumbnail_image(xmb);
   // The update uses up the path: it is null as soon as the call returns, while the picture itself
   // arrives later through tasks.
   EXPECT_EQ(xmb->thumbnail_path, nullptr);
   ASSERT_TRUE(tasks_until([] { return !uploaded.empty(); }));
   EXPECT_EQ(uploaded[0], (std::pair<unsigned, unsigned>{40, 20}));
   EXPECT_NE(xmb->thumbnail_texture, 0u);
   // Its drawn height keeps the picture's aspect.
   EXPECT_FLOAT_EQ(xmb->thumbnail_height, xmb->thumbnail_width / 2.0f);

   uintptr_t shown = xmb->thumbnail_texture;
   unloaded.clear();
   right_path("Arcade", "Another Game");
   // No tasks are run after this call, so for a missing file the old texture must be released
   // before it returns.
   xmb_update_thumbnail_image(xmb);
   EXPECT_EQ(unloaded, std::vector<uintptr_t>{shown});
   EXPECT_EQ(xmb->thumbnail_texture, 0u);
   EXPECT_EQ(xmb->thumbnail_path, nullptr);
}

TEST_F(xmb_thumbnail, a_file_that_does_not_decode_drops_the_old_picture)
{
   test_scratch_dir dir;
   std::string folder = dir.path + "\\Arcade\\Named_Titles";
   ASSERT_TRUE(path_mkdir(folder.c_str()));
   // The file exists and starts with the PNG signature, so it is found and read, and the failure
   // comes from the data after the signature.
   ASSERT_TRUE(test_write_file(folder + "\\Broken.png", "\x89PNG\r\n\x1a\nnot a picture at all"));
   strlcpy(settings->paths.thumbnails_directory, dir.path.c_str(), sizeof(settings->paths.thumbnails_directory));
   xmb->thumbnail_texture = 77;
   right_path("Arcade", "Broken");
   xmb_update_thumbnail_image(xmb);
   // The wait is for the unload, as a picture that fails to decode is not uploaded.
   ASSERT_TRUE(tasks_until([] { return !unloaded.empty(); }));
   EXPECT_EQ(unloaded, std::vector<uintptr_t>{77});
   EXPECT_EQ(xmb->thumbnail_texture, 0u);
   EXPECT_TRUE(uploaded.empty());
}

TEST_F(xmb_thumbnail, the_state_picture_follows_the_slot)
{
   test_scratch_dir dir;
   std::string base = dir.path + "\\game.state";
   strlcpy(runloop_global_ptr()->name.savestate, base.c_str(), sizeof(runloop_global_ptr()->name.savestate));
   for (const char *suffix : {".auto.png", ".png", "3.png"})
      ASSERT_TRUE(write_png(base + suffix, 4, 4));
   settings->bools.savestate_thumbnail_enable = true;
   fill(0);
   // The tests below pass list positions: 0 is the savestate entry, 1 an entry that has no state
   // picture.
   menu_list_add_entry(list, "Save State", "savestate", MSG_UNKNOWN, 0, 0, 0);
   menu_list_add_entry(list, "Other", "other", MSG_UNKNOWN, 0, 0, 0);
   struct
   {
      int slot;
      std::string path; // empty: none
   } cases[] = {{-1, base + ".auto.png"}, {0, base + ".png"}, {3, base + "3.png"}, {4, ""}};
   // Slot -1 takes the automatic state's picture, slot 0 adds no number, and slot 3 puts its digit
   // straight after the base, giving "game.state3.png". Slot 4 has no file and so gets no path. A
   // null path counts as empty in the comparison.
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.slot);
      settings->ints.state_slot = c.slot;
      xmb_update_state_thumbnail_path(xmb, 0);
      EXPECT_EQ(xmb->state_thumbnail_path ? xmb->state_thumbnail_path : "", c.path);
   }
   // Another entry, the setting off or no content: no picture.
   settings->ints.state_slot = 0;
   // One condition is broken at a time and the others are put back, so each null path has a single
   // cause.
   xmb_update_state_thumbnail_path(xmb, 1);
   EXPECT_EQ(xmb->state_thumbnail_path, nullptr);
   settings->bools.savestate_thumbnail_enable = false;
   xmb_update_state_thumbnail_path(xmb, 0);
   EXPECT_EQ(xmb->state_thumbnail_path, nullptr);
   settings->bools.savestate_thumbnail_enable = true;
   runloop_global_ptr()->name.savestate[0] = '\0';
   xmb_update_state_thumbnail_path(xmb, 0);
   EXPECT_EQ(xmb->state_thumbnail_path, nullptr);

   // Loaded when its file exists, dropped when not.
   strlcpy(runloop_global_ptr()->name.savestate, base.c_str(), sizeof(runloop_global_ptr()->name.savestate));
   xmb_update_state_thumbnail_path(xmb, 0);
   xmb_update_state_thumbnail_image(xmb);
   ASSERT_TRUE(tasks_until([] { return !uploaded.empty(); }));
   EXPECT_NE(xmb->state_thumbnail_texture, 0u);
   uintptr_t shown = xmb->state_thumbnail_texture;
   unloaded.clear();
   // With no file for slot 4 the path is null, and the image update must still be called: it is
   // what releases the picture shown for slot 0.
   settings->ints.state_slot = 4;
   xmb_update_state_thumbnail_path(xmb, 0);
   xmb_update_state_thumbnail_image(xmb);
   EXPECT_EQ(unloaded, std::vector<uintptr_t>{shown});
   EXPECT_EQ(xmb->state_thumbnail_texture, 0u);
}

TEST_F(xmb_thumbnail, a_selection_in_a_playlist_shows_the_entrys_picture_and_drops_it_for_one_without)
{
   test_scratch_dir dir;
   std::string folder = dir.path + "\\Arcade\\Named_Snaps";
   ASSERT_TRUE(path_mkdir(folder.c_str()));
   ASSERT_TRUE(write_png(folder + "\\Game.png", 8, 8));
   strlcpy(settings->paths.thumbnails_directory, dir.path.c_str(), sizeof(settings->paths.thumbnails_directory));
   settings->uints.menu_thumbnails = 1;
   system("Arcade");
   fill(0);
   menu_list_add_entry(list, "Game", "row", MSG_UNKNOWN, 0, 0, 0);
   menu_list_add_entry(list, "Missing", "row", MSG_UNKNOWN, 0, 0, 0);
   // The first category after the system tabs is a playlist, where a selection forms a thumbnail
   // path.
   xmb->category_index = xmb->last_system_tab + 1;

   // Unlike the tests above, this one goes through the navigation handler, which takes the content
   // from the selected entry's label, forms the path and starts the load.
   xmb_navigation_moved(xmb);
   EXPECT_STREQ(xmb->thumbnail_content, "Game");
   ASSERT_TRUE(tasks_until([] { return !uploaded.empty(); }));
   uintptr_t shown = xmb->thumbnail_texture;
   EXPECT_NE(shown, 0u);

   unloaded.clear();
   menu_state_get_ptr()->selection = 1;
   xmb_navigation_moved(xmb);
   EXPECT_STREQ(xmb->thumbnail_content, "Missing");
   // The old texture only has to be among those released; the handler may release others as well.
   EXPECT_NE(std::find(unloaded.begin(), unloaded.end(), shown), unloaded.end());
   EXPECT_EQ(xmb->thumbnail_texture, 0u);

   // In the main tab at the top level the selection forms no path.
   xmb->category_index = 0;
   menu_state_get_ptr()->selection = 0;
   xmb_navigation_moved(xmb);
   // The selection is back on "Game", yet the content keeps its former value, which shows that the
   // handler did not take the new label.
   EXPECT_STREQ(xmb->thumbnail_content, "Missing");
   EXPECT_EQ(xmb->thumbnail_texture, 0u);
}

// A move of the menu core tells xmb once: one picture is read for the new
// selection, not one for each of the slots the move passes through.
TEST_F(xmb_thumbnail, a_move_reads_the_new_selections_picture_once)
{
   test_scratch_dir dir;
   std::string folder = dir.path + "\\Arcade\\Named_Snaps";
   ASSERT_TRUE(path_mkdir(folder.c_str()));
   for (const char *name : {"Game", "Next"})
      ASSERT_TRUE(write_png(folder + "\\" + name + ".png", 8, 8));
   strlcpy(settings->paths.thumbnails_directory, dir.path.c_str(), sizeof(settings->paths.thumbnails_directory));
   settings->uints.menu_thumbnails = 1;
   system("Arcade");
   fill(0);
   for (const char *name : {"Game", "Next", "Last"})
      menu_list_add_entry(list, name, "row", MSG_UNKNOWN, 0, 0, 0);
   xmb->category_index = xmb->last_system_tab + 1;
   menu_state_get_ptr()->selection = 0;

   // The moves build on each other from selection 0: forward to 1, back to 0, then to the last
   // entry, 2. Their order must stay as it is for the expected selections to hold.
   const struct
   {
      enum menu_driver_request request;
      size_t selection;
   } moves[] = {{MENU_REQ_NAV_INCREMENT, 1}, {MENU_REQ_NAV_DECREMENT, 0}, {MENU_REQ_NAV_SET_LAST, 2}};
   unsigned step = 1;
   for (const auto &move : moves)
   {
      SCOPED_TRACE(move.selection);
      uploaded.clear();
      ASSERT_TRUE(menu_driver_control(move.request, &step));
      ASSERT_EQ(menu_state_get_ptr()->selection, move.selection);
      // The condition is never met, so tasks run until the helper gives up. Stopping at the first
      // upload would miss a second read of the same move.
      tasks_until([] { return false; });
      // "Last" has no picture.
      EXPECT_EQ(uploaded.size(), move.selection == 2 ? 0u : 1u) << "one picture read for the move";
   }
}

// At 1920 x 1080 and scale 100 the large layout has s = 1: icons of 128,
// 200 between categories, the entries 336 from the left, 288 from the
// top. Beside the entries: G = 800 - 32, E = 1920 - 21, A = E - 336 - 200
// - G = 595.
TEST_F(xmb_thumbnail, the_large_layout_puts_the_right_picture_beside_the_entries_and_the_left_at_the_edge)
{
   settings->uints.menu_thumbnails = 1;
   settings->uints.menu_left_thumbnails = 3;
   ASSERT_TRUE(xmb->large_layout);
   // The texture is just a number to recognise the picture by. The stored height belongs to a
   // width of 1024, and the drawn height is scaled from it: 768 * 595 / 1024 = 446.25. The left
   // edge 1304 is 336 + 200 + 768.
   xmb->thumbnail_texture = 71;
   xmb->thumbnail_height = 768; // of a 1024-wide 4:3 picture
   std::vector<struct xmb_picture> p = pictures(false);
   ASSERT_EQ(p.size(), 1u);
   // 1024 x 768 fits into A = 595: 595 x 446.25.
   expect_picture(p[0], 71, 1304, 288 + 128 + 446.25f, 595, 446.25f);

   // The left one at the edge, at most 3.4 icons wide, one icon lower
   // below the top level.
   xmb->left_thumbnail_texture = 72;
   xmb->left_thumbnail_height = 512;
   p = pictures(false);
   ASSERT_EQ(p.size(), 2u);
   // L is 435.2 and h is 217.6, so the bottom edge lies at 633.6 on the top level. At depth 2 the
   // offset below the top grows from 1 to 2.1 icons, which moves it to 774.4. The 21 is the margin
   // from the screen edge.
   float L = 3.4f * 128;
   float h = 512 * L / 1024;
   expect_picture(p[1], 72, 21, h + 288 + 128, L, h);
   xmb->depth = 2;
   p = pictures(false);
   expect_picture(p[1], 72, 21, h + 288 + 128 * 2.1f, L, h);

   // A tall picture is cut to 96 % of the height.
   xmb->depth = 1;
   xmb->left_thumbnail_texture = 0;
   xmb->thumbnail_height = 4096;
   p = pictures(false);
   ASSERT_EQ(p.size(), 1u);
   // At full width the picture would be 4096 * 595 / 1024 = 2380 high, but from 416 down to 1036.8
   // there is room for 620.8. The cut of about 0.261 shrinks both sides, so the picture becomes
   // about 155.2 wide and is centred in the 595 beside the entries.
   float cut = (0.96f * 1080 - 288 - 128) / (4096 * 595 / 1024.0f);
   expect_picture(p[0], 71, 1304 + (595 - 595 * cut) / 2, 0.96f * 1080, 595 * cut, 4096 * 595 / 1024.0f * cut);

   // Drawn with its bottom-left corner y below the top.
   xmb->thumbnail_height = 768;
   clear();
   xmb_draw_thumbnails(&info, xmb, info.width, info.height, false);
   ASSERT_EQ(quads.size(), 1u);
   EXPECT_EQ(quads[0].texture, 71u);
   EXPECT_NEAR(quads[0].x, 1304, 0.01);
   // Drawing counts y from the bottom of the screen, so 862.25 from the top becomes 217.75. The
   // quad's size is whole pixels, and 446.25 is recorded as 446.
   EXPECT_NEAR(quads[0].y, 1080 - (288 + 128 + 446.25f), 0.01);
   EXPECT_EQ(quads[0].width, 595u);
   EXPECT_EQ(quads[0].height, 446u);
}

TEST_F(xmb_thumbnail, a_state_picture_stands_alone_in_the_large_layout)
{
   settings->uints.menu_thumbnails = 1;
   settings->uints.menu_left_thumbnails = 3;
   xmb->thumbnail_texture = 71;
   xmb->thumbnail_height = 768;
   xmb->left_thumbnail_texture = 72;
   xmb->left_thumbnail_height = 512;
   xmb->state_thumbnail_texture = 73;
   xmb->state_thumbnail_height = 345;
   std::vector<struct xmb_picture> p = pictures(false);
   ASSERT_EQ(p.size(), 1u);
   // The state picture starts at the same left edge, 1304, but keeps its own size of 460 x 345
   // instead of being widened to 595. It replaces both thumbnails though their kinds are on and
   // their textures loaded.
   expect_picture(p[0], 73, 200 + 336 + 768, 128 + 288 + 345, 460, 345);
   EXPECT_TRUE(pictures(true).empty());
}

TEST_F(xmb_thumbnail, deep_in_a_playlist_only_the_state_picture_is_drawn)
{
   settings->uints.menu_thumbnails = 1;
   xmb->thumbnail_texture = 71;
   xmb->thumbnail_height = 768;
   xmb->category_index = xmb->last_system_tab + 1;
   struct
   {
      int depth;
      size_t count;
   } cases[] = {{1, 1}, {2, 1}, {3, 0}, {4, 0}};
   for (const auto &c : cases)
   {
      xmb->depth = c.depth;
      EXPECT_EQ(pictures(false).size(), c.count) << c.depth;
   }
   // The loop has left the depth at 4, where the thumbnail was not drawn. The state picture must
   // still appear there, and the check on category 0 below relies on the same depth.
   xmb->state_thumbnail_texture = 73;
   std::vector<struct xmb_picture> p = pictures(false);
   ASSERT_EQ(p.size(), 1u);
   EXPECT_EQ(p[0].texture, 73u);
   // The settings tab keeps its pictures at every depth.
   xmb->state_thumbnail_texture = 0;
   xmb->category_index = 0;
   EXPECT_EQ(pictures(false).size(), 1u);
   xmb->depth = 1;
}

// The compact layout at 1920 x 1080: s = 1.5, icons of 192, the top 432.
TEST_F(xmb_thumbnail, the_compact_layout_draws_only_the_left_picture_even_beside_a_state)
{
   // The layout setting takes effect through the resize, which works out the sizes again; the
   // assertions after it make sure that the numbers below apply. Here 1.5 * 128 gives the icon
   // size 192 and 1.5 * 288 the top 432.
   settings->uints.xmb_layout = 2;
   settings->uints.menu_thumbnails = 0;
   settings->uints.menu_left_thumbnails = 3;
   resize(1920, 1080);
   ASSERT_FALSE(xmb->large_layout);
   ASSERT_EQ(xmb->icon_size, 192);
   // The right texture is loaded but its kind is off, and it must not show up in the list.
   xmb->thumbnail_texture = 71;
   xmb->thumbnail_height = 100;
   xmb->left_thumbnail_texture = 72;
   xmb->left_thumbnail_height = 300; // of a 600-wide picture
   std::vector<struct xmb_picture> p = pictures(false);
   ASSERT_EQ(p.size(), 1u);
   // The reference width is 600 in this layout, so L = 460.8 and h = 300 * 460.8 / 600 = 230.4.
   // The bottom edge is 230.4 + 432 + 144 = 806.4, and the picture touches the left screen edge
   // without a margin.
   float L = 2.4f * 192;
   float h = 300 * L / 600;
   expect_picture(p[0], 72, 0, h + 432 + 0.75f * 192, L, h);

   xmb->state_thumbnail_texture = 73;
   xmb->state_thumbnail_height = 100;
   p = pictures(false);
   ASSERT_EQ(p.size(), 2u);
   // The state picture comes first in the list and the left one after it, so the left picture is
   // found at index 1 from here on.
   EXPECT_EQ(p[0].texture, 73u);
   EXPECT_EQ(p[1].texture, 72u);
   xmb->depth = 2;
   p = pictures(false);
   expect_picture(p[1], 72, 0, h + 432 + 2.2f * 192, L, h);
   xmb->depth = 1;
   settings->uints.xmb_layout = 0;
}

TEST_F(xmb_thumbnail, vertical_thumbnails_stack_the_pair_beside_the_entries)
{
   settings->bools.xmb_vertical_thumbnails = true;
   settings->uints.menu_thumbnails = 1;
   settings->uints.menu_left_thumbnails = 3;
   // Scaled from 1024 to the 595 beside the entries, the right picture becomes 446.25 high and the
   // left one 595.
   xmb->thumbnail_texture = 71;
   xmb->thumbnail_height = 768;
   xmb->left_thumbnail_texture = 72;
   xmb->left_thumbnail_height = 1024;
   // Both loaded: nothing before the categories, the pair after them.
   EXPECT_TRUE(pictures(false).empty());
   // The first picture is lower than Q and keeps its full width. Its offset is (540 - 138 -
   // 446.25) / 2 = -22.125, so its bottom edge lies at 552.125. The second shrinks to 455 x 455,
   // which moves it right by 70 to 1374 and puts its bottom edge at 1038.
   std::vector<struct xmb_picture> p = pictures(true);
   ASSERT_EQ(p.size(), 2u);
   // Half the height Q = (1080 - 2 * 21 - 128) / 2 = 455.
   expect_picture(p[0], 71, 1304, 128 + (540 - (128 + 10) - 446.25f) * 0.5f + 446.25f, 595, 446.25f);
   // 595 x 595 is higher than Q: 455 x 455, centred under the first.
   expect_picture(p[1], 72, 1304 + (595 - 455) / 2.0f, 128 + 455 + 455, 455, 455);

   // The left one alone takes the right one's place.
   xmb->thumbnail_texture = 0;
   EXPECT_TRUE(pictures(true).empty());
   // A single picture goes back to the first pass and is not held to Q: it keeps 595 x 595 and
   // ends at 1011, still above the 96 % limit of 1036.8.
   p = pictures(false);
   ASSERT_EQ(p.size(), 1u);
   expect_picture(p[0], 72, 1304, 288 + 128 + 595, 595, 595);
   // The right one alone stays beside the entries.
   xmb->thumbnail_texture = 71;
   xmb->left_thumbnail_texture = 0;
   p = pictures(false);
   ASSERT_EQ(p.size(), 1u);
   EXPECT_EQ(p[0].texture, 71u);
   settings->bools.xmb_vertical_thumbnails = false;
}

} // namespace
