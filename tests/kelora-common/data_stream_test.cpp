/*
 * Tests one stream interface over two backings, a caller's memory block and a file. Reads, writes
 * and seeks share one position, which may run from 0 up to and including the size. The open
 * functions that return a pointer allocate the record, and data_stream_free closes and releases
 * it; data_stream_close ends the stream but leaves the record to its owner.
 */
#include "kelora-common/streams/data_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/test_support.h"

namespace
{

TEST(data_stream, memory_seek_bounds_and_reads)
{
   uint8_t block[100];
   for (int i = 0; i < 100; i++)
      block[i] = (uint8_t)i;
   data_stream *s = data_stream_open_memory(block, sizeof(block));
   ASSERT_NE(s, nullptr);
   EXPECT_EQ(data_stream_get_size(s), 100);

   EXPECT_EQ(data_stream_seek(s, 10, KELO_VFS_SEEK_START), 0);
   // The block has 100 bytes, so 100 is the last valid position and 101 is refused. A refused seek
   // leaves the position at 10.
   EXPECT_EQ(data_stream_seek(s, 101, KELO_VFS_SEEK_START), -1);
   EXPECT_EQ(data_stream_tell(s), 10);
   // 10 - 11 would land before the start.
   EXPECT_EQ(data_stream_seek(s, -11, KELO_VFS_SEEK_CURRENT), -1);
   EXPECT_EQ(data_stream_seek(s, 1, KELO_VFS_SEEK_END), -1);
   // 3 names no seek origin.
   EXPECT_EQ(data_stream_seek(s, 0, 3), -1);
   EXPECT_EQ(data_stream_tell(s), 10);

   uint8_t out[8];
   EXPECT_EQ(data_stream_read(s, out, 4), 4);
   EXPECT_EQ(out[0], 10);
   EXPECT_EQ(out[3], 13);
   // The offset is added to the size: 100 - 3 = 97. The read of 8 then gets the bytes 97, 98 and
   // 99.
   EXPECT_EQ(data_stream_seek(s, -3, KELO_VFS_SEEK_END), 0);
   EXPECT_EQ(data_stream_read(s, out, 8), 3);
   EXPECT_EQ(out[2], 99);
   // highest follows the furthest position reached, here 97 + 3 = 100.
   EXPECT_EQ(s->mem->highest, 100u);
   EXPECT_EQ(data_stream_seek(s, 100, KELO_VFS_SEEK_START), 0);
   // A read at the very end returns 0, not an error.
   EXPECT_EQ(data_stream_read(s, out, 8), 0);

   // Writes land in the caller's block and stop at its end.
   EXPECT_EQ(data_stream_seek(s, 98, KELO_VFS_SEEK_START), 0);
   // From position 98 only two bytes fit, so 'z' is dropped and the count says 2.
   EXPECT_EQ(data_stream_write(s, "xyz", 3), 2);
   EXPECT_EQ(block[98], 'x');
   EXPECT_EQ(block[99], 'y');
   EXPECT_EQ(data_stream_free(s), 0);
}

TEST(data_stream, memory_stream_needs_a_block)
{
   uint8_t byte = 0;
   EXPECT_EQ(data_stream_open_memory(nullptr, 10), nullptr);
   EXPECT_EQ(data_stream_open_memory(&byte, 0), nullptr);
}

TEST(data_stream, mem_stream_read_directly)
{
   uint8_t block[5] = {1, 2, 3, 4, 5};
   // The stream starts at position 3 of 5, so the first read yields just the bytes 4 and 5.
   mem_stream m = {block, sizeof(block), 3, 3, false};
   uint8_t out[5];
   EXPECT_EQ(mem_stream_read(&m, out, 5), 2u);
   EXPECT_EQ(out[0], 4);
   EXPECT_EQ(m.position, 5u);
   EXPECT_EQ(m.highest, 5u);
   EXPECT_EQ(mem_stream_read(&m, out, 5), 0u);
   EXPECT_EQ(mem_stream_read(nullptr, out, 5), 0u);
}

TEST(data_stream, file_backing)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("d.bin");
   data_stream *w = data_stream_open_file(file.c_str(), KELO_VFS_MODE_WRITE, KELO_VFS_HINT_NONE);
   ASSERT_NE(w, nullptr);
   EXPECT_EQ(data_stream_write(w, "abcdefgh", 8), 8);
   // The writer is closed before the reader opens, so the size and bytes checked below do not
   // depend on unflushed data.
   EXPECT_EQ(data_stream_free(w), 0);

   data_stream *s = data_stream_open_file(file.c_str(), KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   ASSERT_NE(s, nullptr);
   EXPECT_EQ(data_stream_get_size(s), 8);
   char out[4] = {};
   EXPECT_EQ(data_stream_read(s, out, 2), 2);
   // Two bytes were read, so three further on is position 5, which leaves "fgh" for a read of
   // four.
   EXPECT_EQ(data_stream_seek(s, 3, KELO_VFS_SEEK_CURRENT), 0);
   EXPECT_EQ(data_stream_tell(s), 5);
   EXPECT_EQ(data_stream_read(s, out, 4), 3);
   EXPECT_EQ(std::string(out, 3), "fgh");
   EXPECT_EQ(data_stream_seek(s, 0, 3), -1);
   EXPECT_EQ(data_stream_close(s), 0);
   // Close clears the file pointer but not the record itself, hence the separate free.
   EXPECT_EQ(s->file, nullptr);
   free(s);

   EXPECT_EQ(data_stream_open_file(scratch.file("missing").c_str(), KELO_VFS_MODE_READ, 0), nullptr);
}

TEST(data_stream, caller_owned_record)
{
   uint8_t block[4] = {9, 8, 7, 6};
   data_stream s = {};
   // The block is set in the record before the open call, which has no argument for it; the path
   // stays null for this kind.
   s.kind = DATA_STREAM_MEMORY;
   s.memory = block;
   s.memory_size = sizeof(block);
   ASSERT_TRUE(data_stream_open(&s, nullptr, 0, 0));
   uint8_t out;
   EXPECT_EQ(data_stream_read(&s, &out, 1), 1);
   EXPECT_EQ(out, 9);
   EXPECT_EQ(data_stream_close(&s), 0);
}

TEST(data_stream, null_and_unknown_kind)
{
   char byte;
   // On a null stream reads and writes give 0, while the other calls give -1.
   EXPECT_EQ(data_stream_read(nullptr, &byte, 1), 0);
   EXPECT_EQ(data_stream_write(nullptr, &byte, 1), 0);
   EXPECT_EQ(data_stream_seek(nullptr, 0, 0), -1);
   EXPECT_EQ(data_stream_tell(nullptr), -1);
   EXPECT_EQ(data_stream_close(nullptr), -1);
   EXPECT_EQ(data_stream_get_size(nullptr), -1);

   data_stream odd = {};
   // 7 matches no backing. Here reads and writes give -1 too, unlike on a null stream.
   odd.kind = 7;
   EXPECT_FALSE(data_stream_open(&odd, "x", KELO_VFS_MODE_READ, 0));
   EXPECT_EQ(data_stream_read(&odd, &byte, 1), -1);
   EXPECT_EQ(data_stream_write(&odd, &byte, 1), -1);
   EXPECT_EQ(data_stream_seek(&odd, 0, 0), -1);
   EXPECT_EQ(data_stream_tell(&odd), -1);
   EXPECT_EQ(data_stream_close(&odd), -1);
}

} // namespace
