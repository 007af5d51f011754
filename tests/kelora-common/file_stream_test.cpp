/*
 * Runs the file_stream calls against real files, with each test making its own scratch directory.
 * The tests check return values together with two flags: end_of_file, which a read sets when it
 * runs out of data and a seek clears, and the error flag, which stays set once an operation has
 * failed. Where written content is checked through test_read_file, the stream is closed first,
 * because data may sit in its buffer until then. Null streams and bad paths must give failure
 * values.
 */
#include "kelora-common/streams/file_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

namespace
{

TEST(file_stream, getc_gives_every_byte_value)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("bytes.bin");
   // The explicit length of 3 keeps the final zero byte, which would otherwise end the string.
   ASSERT_TRUE(test_write_file(file, std::string("\x41\xff\x00", 3)));
   file_stream *s = file_stream_open(file.c_str(), KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   ASSERT_NE(s, nullptr);
   EXPECT_EQ(file_stream_getc(s), 0x41);
   // The byte must come back as 255. Sign-extended it would be -1, the same value as end of file.
   EXPECT_EQ(file_stream_getc(s), 0xFF);
   EXPECT_FALSE(s->end_of_file);
   EXPECT_EQ(file_stream_getc(s), 0);
   EXPECT_EQ(file_stream_getc(s), -1);
   EXPECT_TRUE(s->end_of_file);
   EXPECT_FALSE(file_stream_error(s));
   // Only a seek clears the end-of-file flag.
   EXPECT_EQ(file_stream_seek(s, 1, KELO_VFS_SEEK_START), 0);
   EXPECT_FALSE(s->end_of_file);
   // Offset 1 holds the 0xFF byte, so this shows that the seek also moved the position.
   EXPECT_EQ(file_stream_getc(s), 0xFF);
   EXPECT_EQ(file_stream_close(s), 0);
   EXPECT_EQ(file_stream_getc(nullptr), -1);
}

TEST(file_stream, gets_reads_lines)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("lines.txt");
   // The literal is split because "\xffc" would be read as one hex escape too large for a char.
   ASSERT_TRUE(test_write_file(file, "a\nbbbb\n\xff"
                                     "c"));
   file_stream *s = file_stream_open(file.c_str(), KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   ASSERT_NE(s, nullptr);
   // Room for three characters and the terminator, so "bbbb\n" has to arrive in two pieces.
   char line[4];
   EXPECT_STREQ(file_stream_gets(s, line, sizeof(line)), "a\n");
   EXPECT_STREQ(file_stream_gets(s, line, sizeof(line)), "bbb"); // cut at size - 1
   EXPECT_STREQ(file_stream_gets(s, line, sizeof(line)), "b\n");
   // The last line has no newline and is still returned. Its 0xFF byte must not be taken for end
   // of file.
   EXPECT_STREQ(file_stream_gets(s, line, sizeof(line)), "\xff"
                                                         "c");
   EXPECT_EQ(file_stream_gets(s, line, sizeof(line)), nullptr);
   EXPECT_EQ(file_stream_close(s), 0);
   EXPECT_EQ(file_stream_gets(nullptr, line, sizeof(line)), nullptr);
}

TEST(file_stream, read_write_seek_tell_and_flags)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("rw.bin");
   // Nothing has written rw.bin before, so this mode has to create it, and the size starts at 0.
   file_stream *s = file_stream_open(file.c_str(), KELO_VFS_MODE_READ_WRITE, KELO_VFS_HINT_NONE);
   ASSERT_NE(s, nullptr);
   EXPECT_EQ(file_stream_get_size(s), 0);
   EXPECT_EQ(file_stream_write(s, "0123456789", 10), 10);
   EXPECT_EQ(file_stream_tell(s), 10);
   // Four back from the end of 10 bytes is offset 6, so the read of 8 gets only bytes 6 to 9 and
   // returns 4. A short read sets end_of_file but not the error flag.
   EXPECT_EQ(file_stream_seek(s, -4, KELO_VFS_SEEK_END), 0);
   char buf[8] = {};
   EXPECT_EQ(file_stream_read(s, buf, 8), 4);
   EXPECT_EQ(std::string(buf, 4), "6789");
   EXPECT_TRUE(s->end_of_file);
   EXPECT_FALSE(file_stream_error(s));
   // 3 is an origin the seek must refuse, and the refusal sets the error flag.
   EXPECT_EQ(file_stream_seek(s, 0, 3), -1);
   EXPECT_TRUE(file_stream_error(s));
   // The error flag stays set after a good operation.
   EXPECT_EQ(file_stream_seek(s, 0, KELO_VFS_SEEK_START), 0);
   EXPECT_TRUE(file_stream_error(s));
   EXPECT_EQ(file_stream_close(s), 0);
   EXPECT_FALSE(file_stream_error(nullptr));
}

TEST(file_stream, writing_to_a_read_only_stream_fails)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("ro.txt");
   ASSERT_TRUE(test_write_file(file, "keep"));
   // A buffered stream could accept the bytes and fail only at a flush. Running both hints pins
   // the -1 to the write call itself.
   for (unsigned hints : {KELO_VFS_HINT_NONE, KELO_VFS_HINT_UNBUFFERED})
   {
      file_stream *s = file_stream_open(file.c_str(), KELO_VFS_MODE_READ, hints);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(file_stream_write(s, "x", 1), -1);
      EXPECT_TRUE(file_stream_error(s));
      EXPECT_EQ(file_stream_printf(s, "%d", 42), -1);
      // Closing succeeds even though the error flag is set by the refused writes.
      EXPECT_EQ(file_stream_close(s), 0);
   }
   EXPECT_EQ(test_read_file(file), "keep");
}

TEST(file_stream, printf_formats_short_empty_and_long_texts)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("p.txt");
   file_stream *s = file_stream_open(file.c_str(), KELO_VFS_MODE_WRITE, KELO_VFS_HINT_NONE);
   ASSERT_NE(s, nullptr);
   EXPECT_EQ(file_stream_printf(s, "%s = \"%d\"\n", "key", 7), 10);
   // An empty result is a success of 0 characters, distinct from the -1 of a failure.
   EXPECT_EQ(file_stream_printf(s, "%s", ""), 0);
   // Longer than the formatting buffer: written whole, not cut.
   std::string long_value(20000, 'v');
   EXPECT_EQ(file_stream_printf(s, "%s|", long_value.c_str()), 20001);
   EXPECT_EQ(file_stream_close(s), 0);
   EXPECT_EQ(test_read_file(file), "key = \"7\"\n" + long_value + "|");
   EXPECT_EQ(file_stream_printf(nullptr, "x"), -1);
}

TEST(file_stream, read_file)
{
   test_scratch_dir scratch;
   std::string empty = scratch.file("empty.bin");
   ASSERT_TRUE(test_write_file(empty, ""));
   void *buffer = nullptr;
   // Neither 0 nor -1, so both outcomes below prove that the call stored a length.
   int64_t length = -2;
   ASSERT_TRUE(file_stream_read_file(empty.c_str(), &buffer, &length));
   EXPECT_EQ(length, 0);
   ASSERT_NE(buffer, nullptr);
   // Even an empty file yields an allocated buffer with a zero byte after the data, and the caller
   // frees it.
   EXPECT_EQ(((char *)buffer)[0], 0);
   free(buffer);

   std::string data = scratch.file("data.bin");
   ASSERT_TRUE(test_write_file(data, std::string("ab\0cd", 5)));
   ASSERT_TRUE(file_stream_read_file(data.c_str(), &buffer, &length));
   EXPECT_EQ(length, 5);
   // Comparing six bytes covers the added terminator, which the length of 5 does not count.
   EXPECT_EQ(std::string((char *)buffer, 6), std::string("ab\0cd\0", 6));
   free(buffer);

   // A non-null junk value shows that a failed read resets the pointer, so it is never freed here.
   buffer = (void *)1;
   EXPECT_FALSE(file_stream_read_file(scratch.file("missing").c_str(), &buffer, &length));
   EXPECT_EQ(buffer, nullptr);
   EXPECT_EQ(length, -1);
}

TEST(file_stream, write_file_reports_every_failure)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("out.bin");
   EXPECT_TRUE(file_stream_write_file(file.c_str(), "content", 7));
   EXPECT_EQ(test_read_file(file), "content");
   // Writing zero bytes still empties the file that held "content".
   EXPECT_TRUE(file_stream_write_file(file.c_str(), "", 0));
   EXPECT_EQ(test_read_file(file), "");

   EXPECT_FALSE(file_stream_write_file(scratch.file(R"(no\such\dir\out.bin)").c_str(), "x", 1));
   EXPECT_FALSE(file_stream_write_file(scratch.path.c_str(), "x", 1));
   // The data fits the stream buffer, so only the close can find that the
   // device is full: still a failure.
   file_stream *probe = file_stream_open(R"(Z:\dev\full)", KELO_VFS_MODE_WRITE, KELO_VFS_HINT_NONE);
   // Under Wine, Z: usually maps to the Unix root, which makes this /dev/full. Where the path
   // cannot be opened, the check is skipped.
   if (probe)
   {
      file_stream_close(probe);
      EXPECT_FALSE(file_stream_write_file(R"(Z:\dev\full)", "lost", 4));
   }
}

TEST(file_stream, exists_and_delete)
{
   test_scratch_dir scratch;
   std::string file = scratch.file("here.txt");
   ASSERT_TRUE(test_write_file(file, "x"));
   EXPECT_TRUE(file_stream_exists(file.c_str()));
   EXPECT_FALSE(file_stream_exists(scratch.file("gone.txt").c_str()));
   EXPECT_FALSE(file_stream_exists(""));
   EXPECT_FALSE(file_stream_exists(nullptr));
   EXPECT_EQ(file_stream_delete(file.c_str()), 0);
   EXPECT_FALSE(file_stream_exists(file.c_str()));
   // The file is already gone, so a second delete reports failure.
   EXPECT_EQ(file_stream_delete(file.c_str()), -1);
}

TEST(file_stream, open_failures)
{
   test_scratch_dir scratch;
   EXPECT_EQ(file_stream_open(scratch.file("missing").c_str(), KELO_VFS_MODE_READ, 0), nullptr);
   EXPECT_EQ(file_stream_open(scratch.file("x").c_str(), 4, 0), nullptr);
   EXPECT_EQ(file_stream_close(nullptr), -1);
}

} // namespace
