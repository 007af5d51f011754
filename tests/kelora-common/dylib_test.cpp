/*
 * Tests loading a library, finding symbols in it, closing it, and the error text kept between
 * calls. A failed load or lookup sets the text and a successful one clears it to null, so
 * dylib_error has to be read before the next call changes it. The library used is
 * dylib_test_module.dll beside this executable; one further symbol is exported by the executable
 * itself.
 */
#include "kelora-common/dynamic/dylib.h"
#include "kelora-common/encodings/utf.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <string>

// Found through the program's own export table.
extern "C" __declspec(dllexport) int dylib_test_program_symbol(void)
{
   return 7;
}

typedef int (*add_function)(int, int);

// The test library is built beside this executable.
static std::string test_module_path()
{
   wchar_t path[MAX_PATH];
   DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
   std::wstring exe(path, length);
   // Keeps everything up to and including the last slash. With no slash, npos + 1 wraps to 0 and
   // the bare file name remains.
   std::wstring dll = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"dylib_test_module.dll";
   char *utf8 = wide_to_utf8_alloc(dll.c_str());
   // If the conversion fails, the empty path makes the load fail, and the caller's ASSERT stops
   // the test.
   std::string result = utf8 ? utf8 : "";
   free(utf8);
   return result;
}

TEST(dylib, missing_library_fails_with_text_and_a_good_load_clears_it)
{
   test_scratch_dir dir;
   EXPECT_EQ(dylib_load(dir.file("no_such_module.dll").c_str()), nullptr);
   const char *error = dylib_error();
   ASSERT_NE(error, nullptr);
   // Copied, because the loads further down change what dylib_error reports.
   std::string text = error;
   EXPECT_FALSE(text.empty());
   EXPECT_LT(text.size(), 512u);
   // System messages normally end in a line break, which must have been removed.
   EXPECT_NE(text.back(), '\n');

   // Empty and null names fail like a missing file and also leave a text.
   EXPECT_EQ(dylib_load(""), nullptr);
   EXPECT_NE(dylib_error(), nullptr);
   EXPECT_EQ(dylib_load(nullptr), nullptr);
   EXPECT_NE(dylib_error(), nullptr);

   dylib_handle module = dylib_load(test_module_path().c_str());
   ASSERT_NE(module, nullptr) << test_module_path();
   EXPECT_EQ(dylib_error(), nullptr);
   EXPECT_TRUE(dylib_close(module));
   EXPECT_EQ(dylib_error(), nullptr);
}

// A file that is no library: the system's message comes with its insert
// filled with the path ("Bad EXE format for %1."), never the placeholder.
TEST(dylib, a_file_that_is_no_library_is_named_in_the_message)
{
   test_scratch_dir dir;
   std::string path = dir.file("not_a_library.dll");
   // 4096 letters have no executable header, so the file is found but cannot be loaded.
   ASSERT_TRUE(test_write_file(path, std::string(4096, 'x')));
   EXPECT_EQ(dylib_load(path.c_str()), nullptr);
   ASSERT_NE(dylib_error(), nullptr);
   std::string text = dylib_error();
   EXPECT_EQ(text.find('%'), std::string::npos) << text;
   EXPECT_NE(text.find(path), std::string::npos) << text;

   // Without a name to put in, the placeholder is left out.
   SetLastError(ERROR_BAD_EXE_FORMAT);
   dylib_store_error();
   ASSERT_NE(dylib_error(), nullptr);
   text = dylib_error();
   EXPECT_EQ(text.find('%'), std::string::npos) << text;
   EXPECT_FALSE(text.empty());
   // Taking out a placeholder at the end must not leave the blank that stood before it.
   EXPECT_NE(text.back(), ' ') << text;
}

TEST(dylib, symbols_of_a_library_and_of_the_program)
{
   dylib_handle module = dylib_load(test_module_path().c_str());
   ASSERT_NE(module, nullptr);
   add_function add = (add_function)dylib_symbol(module, "dylib_test_add");
   ASSERT_NE(add, nullptr);
   EXPECT_EQ(add(2, 3), 5);
   EXPECT_EQ(dylib_error(), nullptr);

   EXPECT_EQ(dylib_symbol(module, "no_such_symbol"), nullptr);
   EXPECT_NE(dylib_error(), nullptr);

   typedef int (*program_function)(void);
   // A null handle searches the running program. Its success also clears the text left by the
   // failed lookup above.
   program_function own = (program_function)dylib_symbol(NULL, "dylib_test_program_symbol");
   ASSERT_NE(own, nullptr);
   EXPECT_EQ(own(), 7);
   EXPECT_EQ(dylib_error(), nullptr);
   EXPECT_TRUE(dylib_close(module));
}

TEST(dylib, loads_from_a_path_outside_ascii)
{
   test_scratch_dir dir;
   // The name is given as UTF-8 bytes, the form dylib_load takes; CopyFileW needs the same name in
   // UTF-16, hence the conversions below.
   std::string copy = dir.file("mod\xC3\xBCle \xE6\x97\xA5\xE6\x9C\xAC.dll");
   wchar_t *from = utf8_to_wide_alloc(test_module_path().c_str());
   wchar_t *to = utf8_to_wide_alloc(copy.c_str());
   ASSERT_TRUE(CopyFileW(from, to, FALSE));
   free(from);
   free(to);

   dylib_handle module = dylib_load(copy.c_str());
   ASSERT_NE(module, nullptr) << (dylib_error() ? dylib_error() : "");
   EXPECT_NE(dylib_symbol(module, "dylib_test_add"), nullptr);
   EXPECT_TRUE(dylib_close(module));
}

TEST(dylib, close_of_nothing_fails_and_leaves_no_error_text)
{
   // Leaves an error text on purpose, so that the null after the failed close shows that close
   // cleared it.
   EXPECT_EQ(dylib_load(""), nullptr);
   EXPECT_FALSE(dylib_close(nullptr));
   EXPECT_EQ(dylib_error(), nullptr);
}
