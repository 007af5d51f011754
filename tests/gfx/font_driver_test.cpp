#include "gfx/font_driver.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "kelora-common/log/log.h"
#include "tests/support/test_support.h"

namespace
{

const char dejavu_sans[] = "Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The glyph driver chosen for a path and size, with what was logged.
struct chosen_backend
{
   const struct font_glyph_driver *driver = nullptr;
   void *data = nullptr;
   bool ok = false;
   std::string log;

   chosen_backend(const char *path, unsigned size)
   {
      test_scratch_dir dir;
      bool *verbose = log_verbosity_flag();
      bool was = *verbose;
      *verbose = true;
      test_stderr_capture capture(dir.file("log.txt"));
      ok = font_renderer_create_default(&driver, &data, path, size);
      log = capture.finish();
      *verbose = was;
   }
   ~chosen_backend()
   {
      if (driver)
         driver->free(data);
   }
};

TEST(font_renderer_create_default, without_a_font_file_the_bitmap_font_serves)
{
   // The default TrueType files of a Windows system are absent here.
   if (stb_unicode_font_renderer.get_default_font())
      GTEST_SKIP() << "a default TrueType font exists: " << stb_unicode_font_renderer.get_default_font();
   chosen_backend chosen(nullptr, 24);
   ASSERT_TRUE(chosen.ok);
   EXPECT_STREQ(chosen.driver->ident, "bitmap");
   EXPECT_NE(chosen.log.find("[Font]: Using font rendering backend: bitmap.\n"), std::string::npos) << chosen.log;
   // Skipped for want of a file, not failed.
   EXPECT_EQ(chosen.log.find("Failed to create rendering backend"), std::string::npos) << chosen.log;
   EXPECT_EQ(chosen.driver->get_line_metrics(chosen.data), 20);
}

TEST(font_renderer_create_default, a_font_that_cannot_be_read_falls_back_with_an_error)
{
   test_scratch_dir dir;
   std::string broken = dir.file("broken.ttf");
   ASSERT_TRUE(test_write_file(broken, std::string("\0\1\0\0\0\x20not a font at all", 22)));
   for (const std::string &path : {dir.file("absent.ttf"), broken})
   {
      chosen_backend chosen(path.c_str(), 16);
      ASSERT_TRUE(chosen.ok) << path;
      EXPECT_STREQ(chosen.driver->ident, "bitmap") << path;
      EXPECT_NE(chosen.log.find("[ERROR] Failed to create rendering backend: stb-unicode.\n"), std::string::npos)
         << chosen.log;
   }
}

TEST(font_renderer_create_default, a_truetype_file_is_taken_by_stb_unicode)
{
   chosen_backend chosen(dejavu_sans, 16);
   ASSERT_TRUE(chosen.ok);
   EXPECT_STREQ(chosen.driver->ident, "stb-unicode");
   EXPECT_NE(chosen.log.find("[Font]: Using font rendering backend: stb-unicode.\n"), std::string::npos);
}

TEST(font_renderer_create_default, size_zero_refuses_truetype_and_gives_bitmap_scale_one)
{
   chosen_backend chosen(dejavu_sans, 0);
   ASSERT_TRUE(chosen.ok);
   EXPECT_STREQ(chosen.driver->ident, "bitmap");
   EXPECT_NE(chosen.log.find("Failed to create rendering backend: stb-unicode.\n"), std::string::npos);
   struct font_atlas *atlas = chosen.driver->get_atlas(chosen.data);
   EXPECT_EQ(atlas->width, 80u);
   EXPECT_EQ(atlas->height, 160u);
   EXPECT_EQ(chosen.driver->get_line_metrics(chosen.data), 10);
}

TEST(font_driver, apis_without_a_renderer_give_no_font)
{
   for (enum render_api api : {RENDER_API_NONE, RENDER_API_OPENGL, RENDER_API_VULKAN})
      EXPECT_EQ(font_driver_init_first(nullptr, "", false, false, 16.0f, api), nullptr) << api;
}

TEST(font_driver, measuring_without_any_font_answers_minus_one)
{
   ASSERT_EQ(font_driver_get_osd(), nullptr);
   EXPECT_EQ(font_driver_get_message_width(nullptr, "text", 4), -1);
   struct font_handle empty = {};
   EXPECT_EQ(font_driver_get_message_width(&empty, "text", 4), -1);
   // Drawing without a font does nothing (and does not crash).
   font_driver_render_msg(nullptr, nullptr, "text", nullptr);
}

std::string reshaped(const std::string &text)
{
   char *out = font_driver_reshape_msg(text.c_str());
   std::string result = out ? out : "(null)";
   free(out);
   return result;
}

TEST(font_driver_reshape_msg, words_take_their_joined_forms_right_to_left)
{
   struct
   {
      const char *text;
      const char *expected;
   } cases[] = {
      {"Hello, world 123 !", "Hello, world 123 !"},
      {"", ""},
      // kaf teh alef beh: initial kaf, medial teh, final alef (no medial
      // form), isolated beh (alef does not join forward).
      {"\u0643\u062A\u0627\u0628", "\uFE8F\uFE8E\uFE98\uFEDB"},
      // seen lam alef meem: the lam-alef ligature in its final form after
      // the joining seen.
      {"\u0633\u0644\u0627\u0645", "\uFEE1\uFEFC\uFEB3"},
      // lam alef alone: the isolated ligature.
      {"\u0644\u0627", "\uFEFB"},
      // lam with the other three alefs.
      {"\u0644\u0622 \u0644\u0623 \u0644\u0625", "\uFEF9 \uFEF7 \uFEF5"},
      // A run takes the spaces and digits after it along.
      {"abc \u0645\u0631\u062D\u0628\u0627 12", "abc 21 \uFE8E\uFE92\uFEA3\uFEAE\uFEE3"},
      // Two runs, with Latin text between them left in place; the space
      // after the first run's letter belongs to the run.
      {"\u0628 x \u0628\u0628", " \uFE8Fx \uFE90\uFE91"},
      // Hamza never joins; a lone letter is isolated.
      {"\u0621\u0628", "\uFE8F\uFE80"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(reshaped(c.text), c.expected) << c.text;
}

TEST(font_driver_reshape_msg, damaged_text_is_copied_without_reading_past_its_end)
{
   struct
   {
      const char *text;
      const char *expected;
   } cases[] = {
      {"\xD8", "\xD8"},
      {"a\xD9", "a\xD9"},
      {"\xE0\xA0", "\xE0\xA0"},
      // Stray continuation bytes belong to the run they follow.
      {"\xD8\xA8\x80\x80", "\x80\x80\uFE8F"},
      {"\x80\xD8\xA8", "\x80\uFE8F"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(reshaped(c.text), c.expected) << c.text;
}

} // namespace
