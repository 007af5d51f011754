/*
 * Tests the file layer against real files in a scratch directory: opening modes, positions, sizes,
 * renaming, directory listings and the table of function pointers. The handle tests run once per
 * buffering hint, so both kinds of handle must behave alike except in when a failed write shows
 * up. Results are often confirmed by a second route, such as the test helpers or the Windows API,
 * so that an error shared by the layer's own functions does not go unseen.
 */
#include "kelora-common/vfs/vfs.h"

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "kelora-common/encodings/utf.h"
#include "tests/support/test_support.h"

namespace
{

// Reads in pieces of 7 so that ordinary contents need several calls: ten bytes arrive as 7, 3 and
// then 0. A read error also ends the loop, so it shows up as text that is too short.
std::string read_all(vfs_file_handle *h)
{
   std::string out;
   char piece[7];
   int64_t got;
   while ((got = vfs_read(h, piece, sizeof(piece))) > 0)
      out.append(piece, (size_t)got);
   return out;
}

// Every case runs buffered and unbuffered.
class vfs_both : public ::testing::TestWithParam<unsigned>
{
};

// The lambda gives each variant a readable name in the test output, by whether its hint is
// nonzero.
INSTANTIATE_TEST_SUITE_P(hints, vfs_both, ::testing::Values(KELO_VFS_HINT_NONE, KELO_VFS_HINT_UNBUFFERED),
                         [](const auto &info) { return info.param ? "unbuffered" : "buffered"; });

TEST_P(vfs_both, modes)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("data.bin");
   ASSERT_TRUE(test_write_file(file, "0123456789"));

   // 4 and 5 are refused while 6 and 7 work further down, so bit 4 is accepted only together with
   // bit 2. 15 is 7 plus bit 8, which shows that bit 8 spoils a valid mode. The refusals must not
   // touch the file, whose ten bytes are read below.
   for (unsigned mode : {0u, 4u, 5u, 8u, 15u})
      EXPECT_EQ(vfs_open(file.c_str(), mode, GetParam()), nullptr) << "mode " << mode;
   EXPECT_EQ(vfs_open(scratch.file("missing").c_str(), KELO_VFS_MODE_READ, GetParam()), nullptr);

   // Read: size measured at open, writes refused.
   vfs_file_handle *h = vfs_open(file.c_str(), KELO_VFS_MODE_READ, GetParam());
   ASSERT_NE(h, nullptr);
   EXPECT_EQ(vfs_size(h), 10);
   // The refused write must also leave the position alone, since the read that follows expects the
   // content from its first byte.
   EXPECT_EQ(vfs_write(h, "x", 1), -1);
   EXPECT_EQ(read_all(h), "0123456789");
   EXPECT_EQ(vfs_close(h), 0);

   // Update (6 and 7): existing content kept, read and write allowed.
   for (unsigned mode : {6u, 7u})
   {
      h = vfs_open(file.c_str(), mode, GetParam());
      ASSERT_NE(h, nullptr) << "mode " << mode;
      EXPECT_EQ(vfs_size(h), 10);
      EXPECT_EQ(vfs_seek(h, 2, KELO_VFS_SEEK_START), 0);
      EXPECT_EQ(vfs_write(h, "ab", 2), 2);
      // Goes back to the start for the full read. With a C stream, a seek is also what permits
      // reading straight after writing.
      EXPECT_EQ(vfs_seek(h, 0, KELO_VFS_SEEK_START), 0);
      EXPECT_EQ(read_all(h), "01ab456789");
      EXPECT_EQ(vfs_close(h), 0);
      // Puts the original content back, so that mode 7 starts from the same ten bytes as mode 6
      // and the truncation test has something to cut.
      ASSERT_TRUE(test_write_file(file, "0123456789"));
   }
   // Updating needs an existing file; unlike read and write mode below, it does not create one.
   EXPECT_EQ(vfs_open(scratch.file("missing").c_str(), 7, GetParam()), nullptr);

   // Write truncates: the handle's size is 0, and stays so after writing.
   h = vfs_open(file.c_str(), KELO_VFS_MODE_WRITE, GetParam());
   ASSERT_NE(h, nullptr);
   EXPECT_EQ(vfs_size(h), 0);
   EXPECT_EQ(vfs_write(h, "new", 3), 3);
   EXPECT_EQ(vfs_size(h), 0);
   EXPECT_EQ(vfs_close(h), 0);
   EXPECT_EQ(test_read_file(file), "new");

   // Read and write creates.
   std::string fresh = scratch.file("fresh.bin");
   h = vfs_open(fresh.c_str(), KELO_VFS_MODE_READ_WRITE, GetParam());
   ASSERT_NE(h, nullptr);
   EXPECT_EQ(vfs_write(h, "hello", 5), 5);
   EXPECT_EQ(vfs_seek(h, 1, KELO_VFS_SEEK_START), 0);
   EXPECT_EQ(read_all(h), "ello");
   EXPECT_EQ(vfs_close(h), 0);
}

TEST_P(vfs_both, positions_and_seek_origins)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("data.bin");
   ASSERT_TRUE(test_write_file(file, "abcdefghij"));
   vfs_file_handle *h = vfs_open(file.c_str(), KELO_VFS_MODE_READ, GetParam());
   ASSERT_NE(h, nullptr);
   char buf[4] = {};
   EXPECT_EQ(vfs_read(h, buf, 3), 3);
   EXPECT_EQ(vfs_tell(h), 3);
   // Relative to the 3 bytes already read: 3 + 2 = 5, where the letter f stands. A buffered handle
   // must count from the caller's position, not from how far its buffer has read ahead.
   EXPECT_EQ(vfs_seek(h, 2, KELO_VFS_SEEK_CURRENT), 0);
   EXPECT_EQ(vfs_tell(h), 5);
   EXPECT_EQ(vfs_read(h, buf, 1), 1);
   EXPECT_EQ(buf[0], 'f');
   EXPECT_EQ(vfs_seek(h, -2, KELO_VFS_SEEK_END), 0);
   // Asks for four with two left: a short count is no error, and the next read returns 0 for the
   // end of the file.
   EXPECT_EQ(vfs_read(h, buf, 4), 2);
   EXPECT_EQ(std::string(buf, 2), "ij");
   EXPECT_EQ(vfs_read(h, buf, 4), 0);
   // Bad requests: an origin that does not exist, a position before the start and a read into a
   // null buffer all give -1.
   EXPECT_EQ(vfs_seek(h, 0, 3), -1);
   EXPECT_EQ(vfs_seek(h, -1, KELO_VFS_SEEK_START), -1);
   EXPECT_EQ(vfs_read(h, nullptr, 1), -1);
   EXPECT_EQ(vfs_close(h), 0);
}

TEST_P(vfs_both, prefix_is_dropped_and_path_kept)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("p.txt");
   ASSERT_TRUE(test_write_file(file, "xyz"));
   std::string prefixed = "vfsonly://" + file;
   vfs_file_handle *h = vfs_open(prefixed.c_str(), KELO_VFS_MODE_READ, GetParam());
   ASSERT_NE(h, nullptr);
   // The handle reports the path without the prefix, so the result can be passed on to functions
   // that expect a plain file name.
   EXPECT_EQ(std::string(vfs_get_path(h)), file);
   EXPECT_EQ(read_all(h), "xyz");
   EXPECT_EQ(vfs_close(h), 0);
}

TEST_P(vfs_both, non_ascii_names)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("\xe3\x82\xbb\xe3\x83\xbc\xe3\x83\x96 \xc3\xa9.srm");
   vfs_file_handle *h = vfs_open(file.c_str(), KELO_VFS_MODE_WRITE, GetParam());
   ASSERT_NE(h, nullptr);
   EXPECT_EQ(vfs_write(h, "ok", 2), 2);
   EXPECT_EQ(vfs_close(h), 0);
   int32_t size = -1;
   EXPECT_EQ(vfs_stat(file.c_str(), &size), KELO_VFS_STAT_VALID);
   EXPECT_EQ(size, 2);
   // Asks Windows directly. Opening and stat could agree on a wrongly converted name, but the file
   // would then not be found under the correct UTF-16 one.
   wchar_t *wide = utf8_to_wide_alloc(file.c_str());
   EXPECT_NE(GetFileAttributesW(wide), INVALID_FILE_ATTRIBUTES);
   free(wide);
}

TEST_P(vfs_both, truncate_sets_the_length)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("t.bin");
   vfs_file_handle *h = vfs_open(file.c_str(), KELO_VFS_MODE_READ_WRITE, GetParam());
   ASSERT_NE(h, nullptr);
   EXPECT_EQ(vfs_write(h, "0123456789", 10), 10);
   // Brings the ten bytes to the file before it is cut, so no buffered data is left to be written
   // after the truncation.
   EXPECT_EQ(vfs_flush(h), 0);
   EXPECT_EQ(vfs_truncate(h, 4), 0);
   // A negative length is refused and changes nothing; the file still has four bytes at the end.
   EXPECT_EQ(vfs_truncate(h, -1), -1);
   EXPECT_EQ(vfs_close(h), 0);
   EXPECT_EQ(test_read_file(file), "0123");
}

// A file of more than 4 GiB with data near its end, made sparse so it costs
// no disk space; read at its far offset through both kinds of handle.
TEST_P(vfs_both, file_larger_than_4_gib)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("big.bin");
   // 5368721465, beyond what 32 bits hold. An offset cut to 32 bits would land at 1073754169,
   // inside the zeros, and the marker would not be found.
   const int64_t marker_at = (5ll << 30) + 12345;
   wchar_t *wide = utf8_to_wide_alloc(file.c_str());
   HANDLE f = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
   free(wide);
   ASSERT_NE(f, INVALID_HANDLE_VALUE);
   // Where files cannot be sparse the zeros would really be written: then
   // only with room to spare.
   DWORD ignored;
   // Starts at zero, so if the query fails the space counts as none and a file that cannot be
   // sparse is skipped.
   ULARGE_INTEGER free_bytes = {};
   wchar_t *dir = utf8_to_wide_alloc(scratch.path.c_str());
   GetDiskFreeSpaceExW(dir, &free_bytes, nullptr, nullptr);
   free(dir);
   bool sparse = DeviceIoControl(f, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
   if (!sparse && free_bytes.QuadPart < (8ull << 30))
   {
      CloseHandle(f);
      GTEST_SKIP() << "no sparse files and too little free space for 5 GiB";
   }
   LARGE_INTEGER at;
   at.QuadPart = marker_at;
   DWORD written = 0;
   bool made =
      SetFilePointerEx(f, at, nullptr, FILE_BEGIN) && WriteFile(f, "MARK", 4, &written, nullptr) && written == 4;
   // Closed before the skip as well as before vfs_open: the handle was created without sharing, so
   // a second open would be refused while it lives.
   CloseHandle(f);
   if (!made)
      GTEST_SKIP() << "the file system refused a file of 5 GiB";

   vfs_file_handle *h = vfs_open(file.c_str(), KELO_VFS_MODE_READ, GetParam());
   ASSERT_NE(h, nullptr);
   EXPECT_EQ(vfs_size(h), marker_at + 4);
   ASSERT_EQ(vfs_seek(h, marker_at, KELO_VFS_SEEK_START), 0);
   EXPECT_EQ(vfs_tell(h), marker_at);
   char mark[4] = {};
   EXPECT_EQ(vfs_read(h, mark, 4), 4);
   EXPECT_EQ(std::string(mark, 4), "MARK");
   EXPECT_EQ(vfs_tell(h), marker_at + 4);
   // The file ends four bytes after the marker's start, so eight back from the end is marker_at -
   // 4. This checks the end origin with a 64-bit size.
   ASSERT_EQ(vfs_seek(h, -8, KELO_VFS_SEEK_END), 0);
   EXPECT_EQ(vfs_tell(h), marker_at - 4);
   EXPECT_EQ(vfs_close(h), 0);
   int32_t size = 0;
   EXPECT_EQ(vfs_stat(file.c_str(), &size), KELO_VFS_STAT_VALID);
   // stat reports the size in 32 bits and stops at the largest value instead of wrapping, so
   // INT32_MAX means "at least this much"; vfs_size gives the exact figure.
   EXPECT_EQ(size, INT32_MAX);
}

// Writes that never reach the disk are failures, also when the stream
// buffer holds them until the close (Linux's /dev/full, seen through Wine's
// drive Z:, refuses every write with "no space").
TEST_P(vfs_both, failed_writes_are_reported)
{
   vfs_file_handle *h = vfs_open(R"(Z:\dev\full)", KELO_VFS_MODE_WRITE, GetParam());
   if (!h)
      GTEST_SKIP() << "no /dev/full";
   int64_t put = vfs_write(h, "lost", 4);
   // The result of the close must be checked by anyone who writes through a buffered handle, as it
   // can be the first sign of lost data.
   int closed = vfs_close(h);
   if (GetParam() == KELO_VFS_HINT_UNBUFFERED)
      EXPECT_EQ(put, -1);
   else
      EXPECT_EQ(closed, -1);
   EXPECT_TRUE(put == -1 || closed == -1);
}

// The answers differ by function: most give -1, but size and stat give 0, and those returning
// pointers or flags give null or false. For stat, 0 is also the answer for a missing file.
TEST(vfs, null_handles)
{
   EXPECT_EQ(vfs_get_path(nullptr), nullptr);
   EXPECT_EQ(vfs_open(nullptr, KELO_VFS_MODE_READ, 0), nullptr);
   EXPECT_EQ(vfs_close(nullptr), -1);
   EXPECT_EQ(vfs_size(nullptr), 0);
   EXPECT_EQ(vfs_tell(nullptr), -1);
   EXPECT_EQ(vfs_seek(nullptr, 0, 0), -1);
   char c;
   EXPECT_EQ(vfs_read(nullptr, &c, 1), -1);
   EXPECT_EQ(vfs_write(nullptr, &c, 1), -1);
   EXPECT_EQ(vfs_flush(nullptr), -1);
   EXPECT_EQ(vfs_truncate(nullptr, 0), -1);
   EXPECT_EQ(vfs_remove(nullptr), -1);
   EXPECT_EQ(vfs_remove(""), -1);
   EXPECT_EQ(vfs_rename(nullptr, "x"), -1);
   EXPECT_EQ(vfs_rename("x", ""), -1);
   EXPECT_EQ(vfs_stat(nullptr, nullptr), 0);
   EXPECT_EQ(vfs_mkdir(nullptr), -1);
   EXPECT_EQ(vfs_opendir(nullptr, false), nullptr);
   EXPECT_EQ(vfs_opendir("", false), nullptr);
   EXPECT_FALSE(vfs_readdir(nullptr));
   EXPECT_EQ(vfs_dirent_get_name(nullptr), nullptr);
   EXPECT_FALSE(vfs_dirent_is_dir(nullptr));
   EXPECT_EQ(vfs_closedir(nullptr), -1);
}

TEST(vfs, stat_mkdir_remove_rename)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("f.txt");
   ASSERT_TRUE(test_write_file(file, "12345"));
   int32_t size = -1;
   // The answers are 1 for a file, 3 for a directory and 0 for nothing there, so a caller who
   // needs a file cannot just test for nonzero.
   EXPECT_EQ(vfs_stat(file.c_str(), &size), 1);
   EXPECT_EQ(size, 5);
   EXPECT_EQ(vfs_stat(scratch.path.c_str(), &size), 3);
   EXPECT_EQ(size, 0);
   EXPECT_EQ(vfs_stat(scratch.file("missing").c_str(), &size), 0);
   EXPECT_EQ(vfs_stat("", nullptr), 0);

   std::string dir = scratch.file("d");
   EXPECT_EQ(vfs_mkdir(dir.c_str()), 0);
   // A directory that already exists gives -2, which lets a caller tell it from a real failure
   // such as the missing parent below. Parents are not created on the way.
   EXPECT_EQ(vfs_mkdir(dir.c_str()), -2);
   EXPECT_EQ(vfs_mkdir(scratch.file(R"(no\such\parent)").c_str()), -1);

   // Rename replaces an existing target: the way a finished temporary file
   // takes the place of the old one.
   std::string other = scratch.file("g.txt");
   ASSERT_TRUE(test_write_file(other, "old"));
   EXPECT_EQ(vfs_rename(file.c_str(), other.c_str()), 0);
   EXPECT_EQ(test_read_file(other), "12345");
   EXPECT_EQ(vfs_stat(file.c_str(), nullptr), 0);
   // The first rename moved the source away, so repeating it has to fail and leave the target as
   // it is.
   EXPECT_EQ(vfs_rename(file.c_str(), other.c_str()), -1);

   EXPECT_EQ(vfs_remove(other.c_str()), 0);
   EXPECT_EQ(vfs_remove(other.c_str()), -1);
}

TEST(vfs, directory_listing)
{
   test_scratch_dir scratch;
   ASSERT_TRUE(test_write_file(scratch.file("a.txt"), "a"));
   ASSERT_EQ(vfs_mkdir(scratch.file("sub").c_str()), 0);
   const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt";
   {
      vfs_file_handle *h = vfs_open(scratch.file(japanese).c_str(), KELO_VFS_MODE_WRITE, 0);
      ASSERT_NE(h, nullptr);
      vfs_close(h);
   }

   // A trailing separator of either kind must not change the listing.
   for (const std::string &dir : {scratch.path, scratch.path + "\\", scratch.path + "/"})
   {
      vfs_dir_handle *d = vfs_opendir(dir.c_str(), true);
      ASSERT_NE(d, nullptr) << dir;
      std::set<std::string> files, dirs;
      // The first call to vfs_readdir already moves to the first entry. The entries go into sets
      // because their order is not promised, and as std::string copies, so they do not depend on
      // the handle afterwards.
      while (vfs_readdir(d))
         (vfs_dirent_is_dir(d) ? dirs : files).insert(vfs_dirent_get_name(d));
      EXPECT_EQ(vfs_closedir(d), 0);
      EXPECT_EQ(dirs, (std::set<std::string>{".", "..", "sub"})) << dir;
      EXPECT_EQ(files, (std::set<std::string>{"a.txt", japanese})) << dir;
   }
   EXPECT_EQ(vfs_opendir(scratch.file("missing").c_str(), false), nullptr);
}

TEST(vfs, interface_table_is_version_3_in_slot_order)
{
   const kelo_vfs_interface *vfs = vfs_get_interface();
   EXPECT_EQ(KELO_VFS_INTERFACE_VERSION, 3);
   static_assert(sizeof(kelo_vfs_interface) == 19 * sizeof(void *), "nineteen slots");
   const void *slots[19];
   // Copies the table as raw pointers to compare by position. Callers compiled against this layout
   // find functions by slot, so swapping two entries, even of the same signature, would make them
   // call the wrong one.
   memcpy(slots, vfs, sizeof(slots));
   const void *expected[19] = {
      (void *)vfs_get_path,
      (void *)vfs_open,
      (void *)vfs_close,
      (void *)vfs_size,
      (void *)vfs_tell,
      (void *)vfs_seek,
      (void *)vfs_read,
      (void *)vfs_write,
      (void *)vfs_flush,
      (void *)vfs_remove,
      (void *)vfs_rename,
      (void *)vfs_truncate,
      (void *)vfs_stat,
      (void *)vfs_mkdir,
      (void *)vfs_opendir,
      (void *)vfs_readdir,
      (void *)vfs_dirent_get_name,
      (void *)vfs_dirent_is_dir,
      (void *)vfs_closedir,
   };
   for (int i = 0; i < 19; i++)
      EXPECT_EQ(slots[i], expected[i]) << "slot " << i;
}

} // namespace
