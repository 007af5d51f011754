/*
 * Opens files through fopen_utf8 with UTF-8 names, confirms through the wide Windows API that the
 * name on disk is right, and checks that missing files and null or empty arguments give null.
 */
#include "kelora-common/compat/fopen_utf8.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

TEST(fopen_utf8, opens_a_file_whose_name_is_not_in_the_ansi_code_page)
{
   test_scratch_dir dir;
   // "Ωmega-日本-😀.txt": no ANSI code page holds all of these.
   std::string name = "\xCE\xA9mega-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x98\x80.txt";
   std::string path = dir.file(name);
   FILE *out = fopen_utf8(path.c_str(), "wb");
   ASSERT_NE(out, nullptr);
   fputs("data", out);
   fclose(out);

   // The file is there under its own name, seen through the wide API.
   std::wstring wide_path(dir.path.begin(), dir.path.end());
   // The last character lies above U+FFFF, so UTF-16 needs the pair D83D DE00 for the four UTF-8
   // bytes F0 9F 98 80. The directory part was widened byte by byte, which is correct only for
   // ASCII paths.
   wide_path += L"\\\x03A9mega-\x65E5\x672C-\xD83D\xDE00.txt";
   WIN32_FIND_DATAW found;
   HANDLE h = FindFirstFileW(wide_path.c_str(), &found);
   ASSERT_NE(h, INVALID_HANDLE_VALUE);
   FindClose(h);
   EXPECT_EQ(found.nFileSizeLow, 4u);

   FILE *in = fopen_utf8(path.c_str(), "rb");
   ASSERT_NE(in, nullptr);
   char buf[8] = {};
   EXPECT_EQ(fread(buf, 1, sizeof(buf), in), 4u);
   fclose(in);
   EXPECT_STREQ(buf, "data");
}

TEST(fopen_utf8, failures_give_null)
{
   test_scratch_dir dir;
   EXPECT_EQ(fopen_utf8(dir.file("missing.txt").c_str(), "rb"), nullptr);
   EXPECT_EQ(fopen_utf8(nullptr, "rb"), nullptr);
   EXPECT_EQ(fopen_utf8("", "rb"), nullptr);
   EXPECT_EQ(fopen_utf8(dir.file("x.txt").c_str(), nullptr), nullptr);
   EXPECT_EQ(fopen_utf8(dir.file("x.txt").c_str(), ""), nullptr);
}
