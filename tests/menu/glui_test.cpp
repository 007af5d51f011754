/*
 * Runs the glui menu driver through its function table and checks what it leaves in the handle.
 * Most tests call start() for a running handle, then call a driver entry and compare the handle's
 * fields with the fixture's record of textures, which knows size, centre pixel and whether a
 * texture was unloaded. Settings that the start reads, such as the assets folder and the wallpaper
 * path, have to be written before start(). Work that runs as a task needs the queue to be pumped
 * before its result shows.
 */
#include "menu/drivers/glui.h"

#include <stdio.h>
#include <string.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kelora-common/formats/png/kpng.h"
#include "kelora-common/threads/threads.h"
#include "menu/menu_animation.h"
#include "tests/menu/glui_fixture.h"
#include "tests/menu/menu_test_alloc.h"

using namespace glui_fixture;

namespace
{
class glui_test : public glui_menu
{
};

// The colour the asset script gave each icon file: its middle pixel.
std::map<std::string, uint32_t> icon_colours(void)
{
   // Keyed by file name, so a name listed twice counts once. A file that can't be opened gives an
   // empty map, which the caller's size check catches.
   std::map<std::string, uint32_t> colours;
   std::ifstream in(VANTORO_TEST_BINARY_DIR "/assets/glui/icon-colors.txt");
   std::string name;
   unsigned r, g, b;
   while (in >> name >> r >> g >> b)
      colours[name] = (r << 16) | (g << 8) | b;
   return colours;
}

// Writes a one-colour picture. The rgb value is 0xRRGGBB and the bytes go out blue first: 0x336699
// becomes 99, 66, 33.
bool write_png(const std::string &path, unsigned width, unsigned height, uint32_t rgb)
{
   std::vector<uint8_t> bgr((size_t)width * height * 3);
   for (size_t i = 0; i < (size_t)width * height; i++)
   {
      bgr[i * 3] = (uint8_t)rgb;
      bgr[i * 3 + 1] = (uint8_t)(rgb >> 8);
      bgr[i * 3 + 2] = (uint8_t)(rgb >> 16);
   }
   return png_save_bgr24(path.c_str(), bgr.data(), width, height, (size_t)width * 3);
}

// The texture to wait past. wallpaper_arrived takes no arguments, so the value it compares with
// has to live outside the test; set it before waiting.
uintptr_t shown_wallpaper;
bool wallpaper_arrived(void)
{
   const struct glui_handle *glui = (const struct glui_handle *)menu_state_get_ptr()->userdata;
   return glui && glui->wallpaper_texture != shown_wallpaper;
}
} // namespace

TEST_F(glui_test, glui_is_found_by_name_before_null)
{
   size_t n = 0;
   // The table ends at a null pointer, so n is the number of drivers.
   while (menu_drivers[n])
      n++;
   // Guards the next lines: with fewer than two drivers n - 2 would wrap around, as size_t is
   // unsigned.
   ASSERT_GE(n, 2u);
   EXPECT_EQ(menu_drivers[n - 2], &menu_driver_glui);
   EXPECT_STREQ(menu_drivers[n - 1]->ident, "null");
   ASSERT_TRUE(find_menu_driver());
   EXPECT_EQ(menu_state_get_ptr()->driver, &menu_driver_glui);
}

TEST_F(glui_test, a_new_handle_starts_on_the_main_tab_with_the_cursor_at_a_third_of_the_density)
{
   struct glui_handle *glui = start();
   ASSERT_NE(glui, nullptr);
   // The cast cuts the fraction off: a density of 100 gives 33.
   EXPECT_EQ(glui->cursor_size, (uint32_t)(menu_display_pixel_density() / 3.0f));
   EXPECT_EQ(glui->tab_selection, (uint32_t)GLUI_TAB_MAIN);
   EXPECT_EQ(menu_driver_glui.list_get_selection(glui), (size_t)GLUI_TAB_MAIN);
   // The start populates the top level at once: a fresh handle's title is
   // empty until then.
   void *data = NULL;
   struct menu_handle *menu = menu_driver_glui.init(&data, false);
   ASSERT_NE(menu, nullptr);
   EXPECT_STREQ(((struct glui_handle *)data)->title, "");
   // The driver's free releases what the handle holds but not the handle or the menu instance;
   // those two stay with the caller. It has to run first, while the handle can still be read.
   menu_driver_glui.free(data);
   free(data);
   free(menu);
   // Without a handle the selection is 0 instead of a crash.
   EXPECT_EQ(menu_driver_glui.list_get_selection(NULL), 0u);
}

// Fails one allocation per round, counted from 1, and expects init to undo whatever it had already
// obtained. An init that gains another allocation needs a higher upper bound here, or its new
// failure path goes untested.
TEST_F(glui_test, an_init_without_memory_leaves_nothing_allocated)
{
   // The menu instance, the handle and the message-box lock each fail once.
   for (size_t n = 1; n <= 3; n++)
   {
      SCOPED_TRACE(n);
      void *data = NULL;
      menu_test_alloc_scope scope;
      scope.fail_request(n);
      struct menu_handle *menu = menu_driver_glui.init(&data, false);
      // If init made fewer than n requests nothing failed, and the round has to free a complete
      // menu instead.
      if (scope.failures())
      {
         EXPECT_EQ(menu, nullptr);
         EXPECT_EQ(scope.live(), 0u);
      }
      else
      {
         menu_driver_glui.free(data);
         free(data);
         free(menu);
      }
   }
}

TEST_F(glui_test, the_context_reset_loads_every_icon_into_its_slot)
{
   struct glui_handle *glui = start();
   ASSERT_NE(glui, nullptr);
   std::map<std::string, uint32_t> colours = icon_colours();
   // Checked before the loop because colours[name] would quietly add a 0 for a name that isn't
   // listed.
   ASSERT_EQ(colours.size(), 52u);
   for (unsigned id = 0; id < GLUI_TEXTURE_LAST; id++)
   {
      SCOPED_TRACE(id);
      const char *name = glui_texture_name(id);
      // This one slot has no file name and stays 0, so it is left out of the lookups below.
      if (id == GLUI_TEXTURE_UNUSED)
      {
         EXPECT_EQ(name, nullptr);
         EXPECT_EQ(glui->textures[id], 0u);
         continue;
      }
      ASSERT_NE(name, nullptr);
      // Has to come before the [] below, which would add an empty entry for an unknown texture.
      ASSERT_TRUE(textures.count(glui->textures[id]));
      // The mask drops the top byte, since the colours read from the list have 24 bits.
      EXPECT_EQ(textures[glui->textures[id]].centre & 0xffffffu, colours[name]) << name;
   }
   EXPECT_EQ(glui_texture_name(GLUI_TEXTURE_LAST), nullptr);

   // The destroy gives every icon back; a reset loads them again.
   std::vector<uintptr_t> loaded(glui->textures, glui->textures + GLUI_TEXTURE_LAST);
   // The texture numbers were copied just before, because the destroy sets the slots to 0 and the
   // old numbers are needed to look up what was unloaded.
   menu_driver_glui.context_destroy(glui);
   for (unsigned id = 0; id < GLUI_TEXTURE_LAST; id++)
   {
      EXPECT_EQ(glui->textures[id], 0u) << id;
      if (loaded[id])
         EXPECT_TRUE(textures[loaded[id]].unloaded) << id;
   }
   EXPECT_EQ(glui->font, nullptr);
   EXPECT_EQ(glui->font_small, nullptr);
   menu_driver_glui.context_reset(glui, false);
   EXPECT_NE(glui->textures[GLUI_TEXTURE_BACK], 0u);
}

// Builds a second assets folder with all icons but one. The gap must cost just its own slot, not
// the loading of the others.
TEST_F(glui_test, a_missing_icon_file_leaves_its_slot_empty)
{
   std::string folder = prog.dir.file("glui");
   ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
   for (unsigned id = 0; id < GLUI_TEXTURE_LAST; id++)
      if (glui_texture_name(id) && id != GLUI_TEXTURE_SWITCH_ON)
         ASSERT_TRUE(CopyFileA((std::string(VANTORO_TEST_BINARY_DIR "/assets/glui/") + glui_texture_name(id)).c_str(),
                               (folder + "\\" + glui_texture_name(id)).c_str(), FALSE))
            << id;
   // Has to be set before start(), which loads the icons from this folder.
   strlcpy(settings->paths.assets_directory, prog.dir.path.c_str(), sizeof(settings->paths.assets_directory));
   struct glui_handle *glui = start();
   ASSERT_NE(glui, nullptr);
   EXPECT_EQ(glui->textures[GLUI_TEXTURE_SWITCH_ON], 0u);
   EXPECT_NE(glui->textures[GLUI_TEXTURE_SWITCH_OFF], 0u);
   EXPECT_NE(glui->textures[GLUI_TEXTURE_EJECT], 0u);
}

TEST_F(glui_test, the_wallpaper_arrives_through_the_task_and_thumbnails_are_ignored)
{
   std::string wallpaper = prog.dir.file("wall.png");
   ASSERT_TRUE(write_png(wallpaper, 64, 36, 0x336699));
   strlcpy(settings->paths.menu_wallpaper, wallpaper.c_str(), sizeof(settings->paths.menu_wallpaper));
   // A handle without a wallpaper holds 0, so the wait ends at the first texture that isn't 0.
   shown_wallpaper = 0;
   struct glui_handle *glui = start();
   ASSERT_NE(glui, nullptr);
   // The picture isn't there when start() returns; it arrives while the queue runs.
   ASSERT_TRUE(tasks_until(wallpaper_arrived));
   const texture &t = textures[glui->wallpaper_texture];
   EXPECT_EQ(t.width, 64u);
   EXPECT_EQ(t.height, 36u);
   EXPECT_EQ(t.centre & 0xffffffu, 0x336699u);

   // A thumbnail handed over is refused quietly: the wallpaper stays.
   uintptr_t kept = glui->wallpaper_texture;
   uint32_t pixels[4] = {};
   struct texture_image thumb = {2, 2, pixels, false};
   // The answer is true although nothing is taken over, so the return value doesn't tell whether
   // an image was used.
   EXPECT_TRUE(menu_driver_glui.load_image(glui, &thumb, MENU_IMAGE_THUMBNAIL));
   EXPECT_EQ(glui->wallpaper_texture, kept);
   EXPECT_FALSE(textures[kept].unloaded);

   // A new wallpaper replaces the old one, which is given back.
   EXPECT_TRUE(menu_driver_glui.load_image(glui, &thumb, MENU_IMAGE_WALLPAPER));
   EXPECT_NE(glui->wallpaper_texture, kept);
   EXPECT_TRUE(textures[kept].unloaded);
   EXPECT_EQ(textures[glui->wallpaper_texture].width, 2u);
}

TEST_F(glui_test, without_a_wallpaper_file_no_task_is_pushed)
{
   strlcpy(settings->paths.menu_wallpaper, prog.dir.file("none.png").c_str(), sizeof(settings->paths.menu_wallpaper));
   struct glui_handle *glui = start();
   ASSERT_NE(glui, nullptr);
   // Nothing can be waited for when nothing should happen, so the queue gets a fixed number of
   // rounds in which a wrongly pushed task could finish.
   for (unsigned i = 0; i < 1000; i++)
      task_queue_check();
   EXPECT_EQ(glui->wallpaper_texture, 0u);
}

TEST_F(glui_test, the_message_box_text_is_handed_to_one_frame_and_the_last_one_wins)
{
   struct glui_handle *glui = start();
   ASSERT_NE(glui, nullptr);
   char text[GLUI_BOX_MESSAGE_MAX];
   EXPECT_FALSE(glui_box_message_take(glui, text, sizeof(text)));
   menu_driver_glui.render_messagebox(glui, "first");
   menu_driver_glui.render_messagebox(glui, "second");
   // Neither an empty text nor a null one replaces the waiting "second".
   menu_driver_glui.render_messagebox(glui, "");
   menu_driver_glui.render_messagebox(glui, NULL);
   ASSERT_TRUE(glui_box_message_take(glui, text, sizeof(text)));
   EXPECT_STREQ(text, "second");
   // Shown once: the next frame has none, until a new text comes.
   EXPECT_FALSE(glui_box_message_take(glui, text, sizeof(text)));
   menu_driver_glui.render_messagebox(glui, "third");
   // Room for three characters and the terminator: "third" is cut to "thi" and still counts as
   // taken.
   char small[4];
   ASSERT_TRUE(glui_box_message_take(glui, small, sizeof(small)));
   EXPECT_STREQ(small, "thi");
   EXPECT_FALSE(glui_box_message_take(NULL, text, sizeof(text)));
}

TEST_F(glui_test, the_message_box_survives_a_frame_on_another_thread)
{
   struct glui_handle *glui = start();
   ASSERT_NE(glui, nullptr);
   // The frame's side copies while the main thread replaces the text: every
   // copy is one whole text, never a freed or torn one.
   struct frame_side
   {
      struct glui_handle *glui;
      bool bad = false;
      // Tells the thread to leave its loop.
      volatile bool stop = false;
   } side = {glui};
   struct thread_record *thread = thread_create(
      [](void *data) {
         frame_side *s = (frame_side *)data;
         char text[GLUI_BOX_MESSAGE_MAX];
         // Both texts repeat one letter and differ in length, 8 and 16, so a mixed or cut copy
         // matches neither. A take that finds no text is no error.
         while (!s->stop)
            if (glui_box_message_take(s->glui, text, sizeof(text)) && strcmp(text, "aaaaaaaa") &&
                strcmp(text, "bbbbbbbbbbbbbbbb"))
               s->bad = true;
      },
      &side);
   ASSERT_NE(thread, nullptr);
   for (unsigned i = 0; i < 20000; i++)
      menu_driver_glui.render_messagebox(glui, i % 2 ? "aaaaaaaa" : "bbbbbbbbbbbbbbbb");
   // Has to be set before the join, or the thread would loop on and the join would not return. The
   // join also has to come before side leaves the stack, and bad is read after it.
   side.stop = true;
   thread_join(thread);
   EXPECT_FALSE(side.bad);
}

TEST_F(glui_test, environment_requests_show_and_hide_the_cursor_and_answer_minus_one)
{
   struct glui_handle *glui = start();
   ASSERT_NE(glui, nullptr);
   EXPECT_EQ(menu_driver_glui.environ_cb(2, NULL, glui), -1);
   EXPECT_TRUE(glui->cursor_visible);
   // Request 1 leaves the cursor as request 2 set it; 3 hides it.
   EXPECT_EQ(menu_driver_glui.environ_cb(1, NULL, glui), -1);
   EXPECT_TRUE(glui->cursor_visible);
   EXPECT_EQ(menu_driver_glui.environ_cb(3, NULL, glui), -1);
   EXPECT_FALSE(glui->cursor_visible);
   // A null handle gets the same answer.
   EXPECT_EQ(menu_driver_glui.environ_cb(2, NULL, NULL), -1);
}

TEST_F(glui_test, list_sizes_count_the_stack_and_the_last_tab)
{
   struct glui_handle *glui = start();
   ASSERT_NE(glui, nullptr);
   EXPECT_EQ(menu_driver_glui.list_get_size(glui, GLUI_LIST_PLAIN), menu_stack_size());
   EXPECT_GE(menu_stack_size(), 1u);
   // Three tabs, and the number of the last one.
   EXPECT_EQ(menu_driver_glui.list_get_size(glui, GLUI_LIST_TABS), 2u);
   EXPECT_EQ(menu_driver_glui.list_get_size(glui, GLUI_LIST_HORIZONTAL), 0u);
   // A list type that doesn't exist has size 0.
   EXPECT_EQ(menu_driver_glui.list_get_size(glui, 7), 0u);
}
