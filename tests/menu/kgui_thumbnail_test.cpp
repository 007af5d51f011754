/*
 * Follows a thumbnail from a playlist label to pixels on the menu, and tests the scaler alone.
 * select sets the menu selection and calls kgui_thumbnail_refresh, which builds the path and
 * starts a load if the view, the playlist and the settings allow it. Each load started raises
 * pending_thumbnails, and tasks_until runs the queue until that count is back at 0. The decoded
 * picture is fitted into 320 x 240, turned into 16-bit pixels and kept in the global
 * kgui_thumbnail. The scaler's output is judged by pixels that name their source place and by
 * ImageMagick's resizes of the same picture.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/playlist.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/string/stdstring.h"
#include "tests/menu/kgui_fixture.h"
#include "tests/menu/menu_test_alloc.h"

using kgui_fixture::kgui_menu;
using kgui_fixture::write_png;

namespace
{
// A picture whose pixels name their place: column in bits 0 to 11, row in
// bits 12 to 23, opaque.
struct texture_image coordinate_picture(unsigned width, unsigned height)
{
   // The caller owns the pixels and must free them. Twelve bits reach 4095, enough for the largest
   // picture used here, 4000 x 3000; column 5 of row 2 becomes 0xFF002005.
   struct texture_image image = {width, height, (uint32_t *)malloc((size_t)width * height * 4), true};
   for (unsigned y = 0; y < height; y++)
      for (unsigned x = 0; x < width; x++)
         image.pixels[(size_t)y * width + x] = 0xFF000000u | y << 12 | x;
   return image;
}

class kgui_thumbnails : public kgui_menu
{
protected:
   void SetUp() override
   {
      // The base set-up has to run first, since the lines below use the directory, the settings
      // and the kgui handle.
      kgui_menu::SetUp();
      thumbs = prog.dir.file("thumbs");
      ASSERT_TRUE(path_mkdir(prog.dir.file("thumbs\\Sys\\Named_Snaps").c_str()));
      strlcpy(settings->paths.thumbnails_directory, thumbs.c_str(), sizeof(settings->paths.thumbnails_directory));
      settings->uints.menu_thumbnails = 1;
      settings->uints.kgui_thumbnail_downscaler = 0;
      struct playlist *playlist = playlist_init(prog.dir.file("games.lpl").c_str(), 8);
      ASSERT_NE(playlist, nullptr);
      // The position in this list is the index that select takes. The third label has a colon and
      // a question mark, which cannot stand in a Windows file name.
      const char *const labels[] = {"Alpha", "Beta", "Gamma: The Sequel?", "Broken"};
      for (const char *label : labels)
         playlist->entries[playlist->size++].label = strdup(label);
      menu_state_get_ptr()->playlist = playlist;
      char system[4096] = "Sys";
      menu_driver_kgui.set_thumbnail_system(kgui, system, sizeof(system));
      kgui->is_playlist = true;
   }
   std::string snap(const std::string &name)
   {
      return thumbs + "\\Sys\\Named_Snaps\\" + name + ".png";
   }
   void select(size_t index)
   {
      // The refresh reads the selection from the menu state, so the index must be stored before
      // the call.
      menu_state_get_ptr()->selection = index;
      kgui_thumbnail_refresh(kgui);
   }
   static bool no_load_pending(void)
   {
      // The count has to fall for every load that ends, whether its picture is shown, outdated or
      // unreadable, or the waits on this condition would not end. It is reached through the menu
      // state because a static function has no fixture object.
      return ((struct kgui_handle *)menu_state_get_ptr()->userdata)->pending_thumbnails == 0;
   }

   std::string thumbs;
};
} // namespace

TEST(kgui_thumbnail_fit, a_big_picture_fits_320_by_240_keeping_its_shape)
{
   // The side that is too long by the larger factor fills its limit and the other follows, rounded
   // down: 1000 x 200 gives 200 * 320 / 1000 = 64 rows, and 321 x 240 gives 239, not 240. 2000 x 1
   // would come to 0 rows, so a side is held at 1 or more.
   const struct
   {
      unsigned width, height, fit_width, fit_height;
   } cases[] = {
      {640, 480, 320, 240}, {1000, 200, 320, 64},   {100, 2000, 12, 240}, {2000, 1, 320, 1},
      {1, 2000, 1, 240},    {1920, 1080, 320, 180}, {321, 240, 320, 239}, {641, 480, 320, 239},
   };
   for (const auto &c : cases)
   {
      unsigned w = 0, h = 0;
      kgui_thumbnail_fit(c.width, c.height, &w, &h);
      EXPECT_EQ(w, c.fit_width) << c.width << "x" << c.height;
      EXPECT_EQ(h, c.fit_height) << c.width << "x" << c.height;
   }
}

TEST_F(kgui_menu, the_nearest_downscale_takes_the_pixel_at_the_start_of_each_cell)
{
   const struct
   {
      unsigned width, height;
   } cases[] = {{640, 480}, {1000, 200}, {2000, 1}, {100, 2000}, {1920, 1080}, {4000, 3000}};
   for (const auto &c : cases)
   {
      struct texture_image image = coordinate_picture(c.width, c.height);
      unsigned w = 0, h = 0;
      kgui_thumbnail_fit(c.width, c.height, &w, &h);
      uint32_t *out = kgui_thumbnail_scale(kgui, &image, w, h, 0);
      ASSERT_NE(out, nullptr);
      for (unsigned j = 0; j < h; j++)
         for (unsigned i = 0; i < w; i++)
         {
            uint32_t p = out[(size_t)j * w + i];
            unsigned x = p & 0xFFF, y = (p >> 12) & 0xFFF;
            // The cell's first source pixel; 16.16 steps may fall one short.
            unsigned cell_x = (unsigned)((uint64_t)i * c.width / w), cell_y = (unsigned)((uint64_t)j * c.height / h);
            // Going from 100 columns to 12, the step 8.333 is cut to 546133 / 65536. Three steps
            // make 1638399, one less than 25 * 65536, so output column 3 reads source column 24
            // where the cell starts at 25.
            ASSERT_TRUE(x == cell_x || x + 1 == cell_x) << c.width << "x" << c.height << " " << i << "," << j;
            ASSERT_TRUE(y == cell_y || y + 1 == cell_y) << c.width << "x" << c.height << " " << i << "," << j;
            // Where the step is exact in 16.16 it is exactly the cell's.
            if ((((uint64_t)c.width << 16) % w) == 0)
            {
               // Of the widths above only 100 does not divide evenly, so the other five pictures
               // get no slack in their columns.
               ASSERT_EQ(x, cell_x);
            }
         }
      free(out);
      free(image.pixels);
   }
}

TEST_F(kgui_thumbnails, a_small_thumbnail_is_kept_as_it_is_and_a_big_one_scaled_to_fit)
{
   struct texture_image small = coordinate_picture(100, 50);
   // A known colour in the first pixel shows the conversion: red FF, green 36, blue 2B and alpha
   // FF become 0xF32F.
   small.pixels[0] = 0xFFFF362B;
   EXPECT_TRUE(menu_driver_kgui.load_image(kgui, &small, MENU_IMAGE_THUMBNAIL));
   EXPECT_TRUE(kgui_thumbnail.loaded);
   EXPECT_EQ(kgui_thumbnail.width, 100u);
   EXPECT_EQ(kgui_thumbnail.height, 50u);
   EXPECT_EQ(kgui_thumbnail.pixels[0], 0xF32F);
   EXPECT_TRUE(kgui->force_redraw);
   // load_image leaves the source picture to its caller, so each one is freed here after the call.
   free(small.pixels);

   for (unsigned downscaler : {0u, 1u, 2u})
   {
      settings->uints.kgui_thumbnail_downscaler = downscaler;
      struct texture_image big = coordinate_picture(1000, 200);
      EXPECT_TRUE(menu_driver_kgui.load_image(kgui, &big, MENU_IMAGE_THUMBNAIL));
      EXPECT_EQ(kgui_thumbnail.width, 320u) << downscaler;
      EXPECT_EQ(kgui_thumbnail.height, 64u) << downscaler;
      free(big.pixels);
   }

   // No picture, no pixels, an empty picture, other kinds, no handle.
   kgui_thumbnail.loaded = false;
   // The return value does not say that a picture was taken. Only a null picture or a null handle
   // gives false; an empty picture or another kind gives true and leaves loaded as it was, which
   // is why loaded is cleared beforehand and read at the end.
   struct texture_image empty = {0, 0, NULL, true};
   EXPECT_FALSE(menu_driver_kgui.load_image(kgui, NULL, MENU_IMAGE_THUMBNAIL));
   EXPECT_TRUE(menu_driver_kgui.load_image(kgui, &empty, MENU_IMAGE_THUMBNAIL));
   EXPECT_TRUE(menu_driver_kgui.load_image(kgui, &empty, MENU_IMAGE_SAVESTATE_THUMBNAIL));
   EXPECT_TRUE(menu_driver_kgui.load_image(kgui, &empty, MENU_IMAGE_LEFT_THUMBNAIL));
   EXPECT_FALSE(menu_driver_kgui.load_image(NULL, &empty, MENU_IMAGE_THUMBNAIL));
   EXPECT_FALSE(kgui_thumbnail.loaded);
}

TEST_F(kgui_thumbnails, the_path_is_folder_system_kind_and_the_cleaned_label)
{
   kgui->thumbnail_view = true;
   select(2);
   ASSERT_NE(kgui->thumbnail_path, nullptr);
   EXPECT_EQ(std::string(kgui->thumbnail_path), snap("Gamma_ The Sequel_"));
   // The label keeps its own characters for display; only the file name has them replaced.
   EXPECT_STREQ(kgui->thumbnail_label, "Gamma: The Sequel?");

   const struct
   {
      unsigned kind;
      const char *folder;
   } kinds[] = {{2, "Named_Titles"}, {3, "Named_Boxarts"}};
   for (const auto &k : kinds)
   {
      settings->uints.menu_thumbnails = k.kind;
      select(0);
      ASSERT_NE(kgui->thumbnail_path, nullptr);
      EXPECT_EQ(std::string(kgui->thumbnail_path), thumbs + "\\Sys\\" + k.folder + "\\Alpha.png");
   }

   // A folder that already ends in a separator gets no second one.
   settings->uints.menu_thumbnails = 1;
   strlcat(settings->paths.thumbnails_directory, "\\", sizeof(settings->paths.thumbnails_directory));
   select(0);
   ASSERT_NE(kgui->thumbnail_path, nullptr);
   EXPECT_EQ(std::string(kgui->thumbnail_path), snap("Alpha"));

   // The system name is one folder: separators and drive colons go, and
   // "." and ".." give no path at all.
   const struct
   {
      const char *system;
      const char *folder;
   } systems[] = {
      {"..\\..\\Windows", ".._.._Windows"}, {"a/b:c", "a_b_c"}, {"Nintendo - Game Boy", "Nintendo - Game Boy"}};
   for (const auto &s : systems)
   {
      char name[4096];
      strlcpy(name, s.system, sizeof(name));
      menu_driver_kgui.set_thumbnail_system(kgui, name, sizeof(name));
      select(0);
      ASSERT_NE(kgui->thumbnail_path, nullptr) << s.system;
      EXPECT_EQ(std::string(kgui->thumbnail_path), thumbs + "\\" + s.folder + "\\Named_Snaps\\Alpha.png");
   }
   for (const char *refused : {".", "..", ""})
   {
      char name[4096];
      strlcpy(name, refused, sizeof(name));
      menu_driver_kgui.set_thumbnail_system(kgui, name, sizeof(name));
      select(0);
      EXPECT_EQ(kgui->thumbnail_path, nullptr) << refused;
      EXPECT_FALSE(kgui->thumbnail_available);
   }
}

TEST_F(kgui_thumbnails, thumbnails_are_asked_for_only_with_the_view_on_a_playlist_and_thumbnails_on)
{
   ASSERT_TRUE(write_png(snap("Alpha"), 64, 48, 0x102030));
   // The file exists, so nothing but the view being off can hold back the load. The steps below
   // take away one condition at a time in the same way, with the others met.
   select(0);
   EXPECT_FALSE(kgui->thumbnail_available);
   EXPECT_EQ(kgui->pending_thumbnails, 0u);

   kgui->thumbnail_view = true;
   settings->uints.menu_thumbnails = 0;
   select(0);
   EXPECT_FALSE(kgui->thumbnail_available);
   EXPECT_EQ(kgui->pending_thumbnails, 0u);

   settings->uints.menu_thumbnails = 1;
   kgui->is_playlist = false;
   select(0);
   EXPECT_EQ(kgui->pending_thumbnails, 0u);

   kgui->is_playlist = true;
   select(7); // past the playlist's end
   EXPECT_EQ(kgui->pending_thumbnails, 0u);
   select(1); // no file
   EXPECT_FALSE(kgui->thumbnail_available);
   EXPECT_EQ(kgui->pending_thumbnails, 0u);
}

TEST_F(kgui_thumbnails, the_view_flip_loads_once_and_shows_the_held_picture_again_without_a_load)
{
   ASSERT_TRUE(write_png(snap("Alpha"), 64, 48, 0x102030));
   // The selection is stored without select, so that the first load comes from the flip itself and
   // not from an earlier refresh.
   menu_state_get_ptr()->selection = 0;
   menu_driver_kgui.update_thumbnail_image(kgui);
   EXPECT_TRUE(kgui->thumbnail_view);
   EXPECT_TRUE(kgui->thumbnail_available);
   EXPECT_EQ(kgui->pending_thumbnails, 1u);
   ASSERT_TRUE(tasks_until(no_load_pending));
   EXPECT_TRUE(kgui_thumbnail.loaded);
   EXPECT_EQ(kgui_thumbnail.width, 64u);
   EXPECT_EQ(kgui_thumbnail.pixels[0], 0x123F);

   menu_driver_kgui.update_thumbnail_image(kgui);
   EXPECT_FALSE(kgui->thumbnail_view);
   EXPECT_FALSE(kgui->thumbnail_available);
   menu_driver_kgui.update_thumbnail_image(kgui);
   EXPECT_TRUE(kgui->thumbnail_available);
   // The held picture already belongs to this path, so the third flip makes it available again and
   // starts nothing.
   EXPECT_EQ(kgui->pending_thumbnails, 0u);
   EXPECT_TRUE(kgui_thumbnail.loaded);
}

TEST_F(kgui_thumbnails, of_two_quick_selections_only_the_second_picture_is_shown)
{
   ASSERT_TRUE(write_png(snap("Alpha"), 64, 48, 0xF00000));
   ASSERT_TRUE(write_png(snap("Beta"), 32, 24, 0x00F000));
   kgui->thumbnail_view = true;
   select(0);
   select(1);
   // No task runs between the two selections, so both loads are still waiting. Alpha's result has
   // to be dropped when it arrives, since the selection has moved on, and the picture left at the
   // end must be Beta's.
   EXPECT_EQ(kgui->pending_thumbnails, 2u);
   ASSERT_TRUE(tasks_until(no_load_pending));
   EXPECT_TRUE(kgui_thumbnail.loaded);
   EXPECT_EQ(kgui_thumbnail.width, 32u);
   EXPECT_EQ(kgui_thumbnail.pixels[0], 0x0F0F);
   EXPECT_EQ(std::string(kgui_thumbnail.path), snap("Beta"));
}

TEST_F(kgui_thumbnails, a_picture_that_fails_to_decode_does_not_hold_up_the_next)
{
   // The file starts with a valid PNG signature followed by plain text, so it looks like a PNG at
   // first and fails once it is decoded.
   ASSERT_TRUE(test_write_file(snap("Broken"), "\x89PNG\r\n\x1a\nthis is no picture"));
   ASSERT_TRUE(write_png(snap("Beta"), 32, 24, 0x0000F0));
   kgui->thumbnail_view = true;
   select(3);
   EXPECT_EQ(kgui->pending_thumbnails, 1u);
   // This wait ends only if a failed load lowers the count too. A count stuck at 1 would also make
   // the next load look as if another were still under way.
   ASSERT_TRUE(tasks_until(no_load_pending));
   EXPECT_FALSE(kgui_thumbnail.loaded);

   select(1);
   ASSERT_TRUE(tasks_until(no_load_pending));
   EXPECT_TRUE(kgui_thumbnail.loaded);
   EXPECT_EQ(kgui_thumbnail.pixels[0], 0x00FF);
}

TEST_F(kgui_thumbnails, replaced_texts_are_freed_even_when_empty)
{
   char empty[4096] = "";
   char name[4096] = "Other";
   menu_test_alloc_scope alloc;
   menu_driver_kgui.set_thumbnail_system(kgui, empty, sizeof(empty));
   ASSERT_NE(kgui->thumbnail_system, nullptr);
   EXPECT_STREQ(kgui->thumbnail_system, "");
   EXPECT_EQ(alloc.foreign_frees(), 1u); // "Sys", from before
   menu_driver_kgui.set_thumbnail_system(kgui, name, sizeof(name));
   EXPECT_STREQ(kgui->thumbnail_system, "Other");
   // A free that is skipped for empty text would leave this count at 1 and lose the one-byte copy.
   EXPECT_EQ(alloc.foreign_frees(), 2u); // the empty copy too
}

namespace
{
// The mean signed difference a - b over the red, green and blue values.
double mean_offset(const uint32_t *a, const uint32_t *b, size_t count)
{
   // Shifts 0, 8 and 16 pick blue, green and red and leave out alpha. The values become double
   // before the subtraction, because unsigned ones would wrap where a is darker than b.
   double sum = 0;
   for (size_t i = 0; i < count; i++)
      for (int shift : {0, 8, 16})
         sum += (double)(a[i] >> shift & 0xFF) - (double)(b[i] >> shift & 0xFF);
   return sum / (count * 3.0);
}

// PSNR of a against b over red, green and blue, after taking offset off
// every value of a.
double psnr_rgb(const uint32_t *a, const uint32_t *b, size_t count, double offset)
{
   double squares = 0;
   for (size_t i = 0; i < count; i++)
      for (int shift : {0, 8, 16})
      {
         double d = (double)(a[i] >> shift & 0xFF) - offset - (double)(b[i] >> shift & 0xFF);
         squares += d * d;
      }
   double mse = squares / (count * 3.0);
   // Equal pictures have no error to divide by, so 99 stands for a perfect match. The 35 dB asked
   // for below is a mean squared error of about 20.6, or roughly 4.5 steps out of 255.
   return mse == 0 ? 99.0 : 10.0 * log10(255.0 * 255.0 / mse);
}
} // namespace

TEST_F(kgui_menu, the_bilinear_and_sinc_downscales_match_imagemagick)
{
   // A detailed 1920 x 1080 picture, softened by one pixel as a camera's
   // optics would, and ImageMagick's resizes of it.
   std::string folder = test_unix_path(prog.dir.path);
   // The fixed seed asks for the same picture on each run, and the exclamation mark forces exactly
   // 320 x 180 whatever the shape. A failing script fails the test here and does not skip it, so
   // ImageMagick has to be installed at this path.
   ASSERT_EQ(
      test_shell_script(prog.dir, "pictures",
                        "cd '" + folder +
                           "' && /usr/bin/convert -size 1920x1080 -seed 3 plasma:fractal -blur 0x1 -depth 8 "
                           "PNG24:source.png"
                           " && /usr/bin/convert source.png -filter Triangle -resize '320x180!' PNG24:triangle.png"
                           " && /usr/bin/convert source.png -filter Lanczos -resize '320x180!' PNG24:lanczos.png"),
      0);
   struct texture_image source = {0, 0, NULL, false};
   ASSERT_TRUE(image_texture_load(&source, prog.dir.file("source.png").c_str()));
   unsigned w = 0, h = 0;
   kgui_thumbnail_fit(source.width, source.height, &w, &h);
   ASSERT_EQ(w, 320u);
   ASSERT_EQ(h, 180u);
   // The scaler truncates every tap's product, as it is meant to: its sinc
   // comes out a few steps darker the more it shrinks (a flat 0x80 gives
   // 0x7B at a sixth). That shift is measured and allowed; the shape of
   // the filter must match.
   const struct
   {
      unsigned downscaler;
      const char *reference;
      double most_offset;
   } cases[] = {{1, "triangle.png", 1.0}, {2, "lanczos.png", 6.0}};
   for (const auto &c : cases)
   {
      struct texture_image reference = {0, 0, NULL, false};
      ASSERT_TRUE(image_texture_load(&reference, prog.dir.file(c.reference).c_str()));
      ASSERT_EQ(reference.width, w);
      ASSERT_EQ(reference.height, h);
      uint32_t *ours = kgui_thumbnail_scale(kgui, &source, w, h, c.downscaler);
      ASSERT_NE(ours, nullptr);
      size_t count = (size_t)w * h;
      // Ours comes first, so a negative offset means that the scaler is darker than the reference.
      double offset = mean_offset(ours, reference.pixels, count);
      double raw = psnr_rgb(ours, reference.pixels, count, 0),
             shifted = psnr_rgb(ours, reference.pixels, count, offset);
      printf("%s: %.2f dB, offset %.2f, %.2f dB without it\n", c.reference, raw, offset, shifted);
      EXPECT_LE(fabs(offset), c.most_offset) << c.reference;
      // Taking the mean shift off leaves the errors that differ from pixel to pixel, which is
      // where a wrong filter shape would show.
      EXPECT_GE(shifted, 35.0) << c.reference;
      // The bilinear filter has to reach the limit without that correction as well; the sinc's
      // allowed shift of up to 6 steps could alone push it below.
      if (c.downscaler == 1)
         EXPECT_GE(raw, 35.0);
      free(ours);
      free(reference.pixels);
   }
   free(source.pixels);
}
