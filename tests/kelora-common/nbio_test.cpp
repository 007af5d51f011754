/*
 * Drives the nbio_mmap_win32 function table against real files in a scratch directory, covering
 * reads, refused opens, growth of new files and the effect of write modes on existing bytes. A
 * handle goes from open to get_ptr or resize and ends in free. The tests look at the file on disk
 * only after free, once the mapping has been given up.
 */
#include "kelora-common/file/nbio.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

TEST(nbio, reads_a_whole_file_at_once)
{
   test_scratch_dir dir;
   std::string path = dir.file("data.bin");
   std::string bytes = "hello, mapped world";
   // The NUL in the middle makes 19 + 1 + 4 = 24 bytes, so a size found by searching for a
   // terminator would stop at 19 and fail the comparison.
   bytes.push_back('\0');
   bytes += "tail";
   ASSERT_TRUE(test_write_file(path, bytes));

   EXPECT_STREQ(nbio_mmap_win32.ident, "nbio_mmap_win32");
   for (unsigned mode : {NBIO_READ, NBIO_READ_EXISTING})
   {
      void *handle = nbio_mmap_win32.open(path.c_str(), mode);
      ASSERT_NE(handle, nullptr);
      nbio_mmap_win32.begin_read(handle);
      // One call must report completion, since there is no loop here to call iterate again.
      EXPECT_TRUE(nbio_mmap_win32.iterate(handle));
      size_t size = 0;
      const char *data = (const char *)nbio_mmap_win32.get_ptr(handle, &size);
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(std::string(data, size), bytes);
      EXPECT_NE(nbio_mmap_win32.get_ptr(handle, nullptr), nullptr);
      // A read-only file cannot grow.
      EXPECT_FALSE(nbio_mmap_win32.resize(handle, 4096));
      nbio_mmap_win32.free(handle);
   }
   // The file is not held open once freed.
   EXPECT_EQ(remove(path.c_str()), 0);
}

TEST(nbio, refuses_missing_files_and_unknown_modes)
{
   test_scratch_dir dir;
   EXPECT_EQ(nbio_mmap_win32.open(dir.file("missing").c_str(), NBIO_READ), nullptr);
   EXPECT_EQ(nbio_mmap_win32.open(dir.file("missing").c_str(), NBIO_READ_EXISTING), nullptr);
   EXPECT_EQ(nbio_mmap_win32.open(dir.file("x").c_str(), 5), nullptr);
   EXPECT_EQ(nbio_mmap_win32.open(nullptr, NBIO_READ), nullptr);
   EXPECT_EQ(nbio_mmap_win32.get_ptr(nullptr, nullptr), nullptr);
   nbio_mmap_win32.free(nullptr);
}

TEST(nbio, new_file_starts_empty_and_grows_zero_filled)
{
   test_scratch_dir dir;
   for (unsigned mode : {NBIO_WRITE, NBIO_READ_WRITE, NBIO_WRITE_NEW})
   {
      std::string path = dir.file("new" + std::to_string(mode) + ".bin");
      void *handle = nbio_mmap_win32.open(path.c_str(), mode);
      ASSERT_NE(handle, nullptr) << mode;
      // Starts nonzero so that the check for 0 proves get_ptr stores a size even when it returns
      // null.
      size_t size = 123;
      EXPECT_EQ(nbio_mmap_win32.get_ptr(handle, &size), nullptr);
      EXPECT_EQ(size, 0u);

      ASSERT_TRUE(nbio_mmap_win32.resize(handle, 100));
      unsigned char *data = (unsigned char *)nbio_mmap_win32.get_ptr(handle, &size);
      ASSERT_NE(data, nullptr);
      ASSERT_EQ(size, 100u);
      unsigned char zeros[100] = {};
      EXPECT_EQ(memcmp(data, zeros, 100), 0);

      memcpy(data, "written", 7);
      EXPECT_FALSE(nbio_mmap_win32.resize(handle, 50)) << "shrinking is refused";
      // A refused resize must leave the mapping as it was, with the same address and still 100
      // bytes.
      EXPECT_EQ(nbio_mmap_win32.get_ptr(handle, &size), data);
      EXPECT_EQ(size, 100u);
      nbio_mmap_win32.free(handle);

      std::string back = test_read_file(path);
      // Exactly 100 bytes must reach the disk, not a length rounded up to whole pages.
      ASSERT_EQ(back.size(), 100u);
      EXPECT_EQ(back.substr(0, 7), "written");
   }
}

TEST(nbio, write_modes_follow_their_creation_rules)
{
   test_scratch_dir dir;
   std::string path = dir.file("keep.bin");
   ASSERT_TRUE(test_write_file(path, "keep"));

   // Open-always keeps the bytes; create-always empties the file.
   void *handle = nbio_mmap_win32.open(path.c_str(), NBIO_READ_WRITE);
   ASSERT_NE(handle, nullptr);
   size_t size = 0;
   const char *data = (const char *)nbio_mmap_win32.get_ptr(handle, &size);
   ASSERT_NE(data, nullptr);
   EXPECT_EQ(std::string(data, size), "keep");
   nbio_mmap_win32.free(handle);

   handle = nbio_mmap_win32.open(path.c_str(), NBIO_WRITE);
   ASSERT_NE(handle, nullptr);
   // size still holds 4 from the previous handle, so the 0 below has to come from this call.
   EXPECT_EQ(nbio_mmap_win32.get_ptr(handle, &size), nullptr);
   EXPECT_EQ(size, 0u);
   nbio_mmap_win32.free(handle);
   EXPECT_EQ(test_read_file(path), "");
}
