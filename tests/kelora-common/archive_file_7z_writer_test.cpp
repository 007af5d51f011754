#include "kelora-common/encodings/crc32.h"
#include "kelora-common/file/archive_file_7z_writer.h"

#include <gtest/gtest.h>

#include <lzma-sdk/7zCrc.h>

#include <mutex>
#include <string>
#include <vector>

namespace
{

// Collects what reaches the sink; fails the piece numbered fail_at.
struct recording_sink
{
   std::string bytes;
   unsigned pieces;
   unsigned fail_at;
};

bool record(void *target, const uint8_t *data, size_t length)
{
   recording_sink *sink = (recording_sink *)target;
   if (sink->pieces++ == sink->fail_at)
      return false;
   sink->bytes.append((const char *)data, length);
   return true;
}

} // namespace

// Pieces reach the sink whole and in order, entry after entry, with each
// entry's CRC-32; a piece the sink refuses fails that entry only, and its
// later pieces are not taken.
TEST(archive_file_7z_writer, pieces_arrive_in_order_with_their_crc_and_a_refused_piece_fails_the_entry)
{
   static std::once_flag table;
   std::call_once(table, CrcGenerateTable);
   // Each piece keeps its own buffer until the entry ends, as the decoder's
   // dictionary keeps the pieces the writer still holds.
   std::vector<std::string> pieces;
   for (unsigned i = 0; i < 40; i++)
      pieces.push_back(std::string(1 + (i * 7919) % 70000, (char)('a' + i % 26)) + std::to_string(i));
   std::string whole;
   for (const std::string &piece : pieces)
      whole += piece;
   const uint32_t crc = crc32_update(0, whole.data(), whole.size());

   sevenzip_writer *writer = sevenzip_writer_new();
   ASSERT_NE(writer, nullptr);
   for (unsigned entry = 0; entry < 3; entry++)
   {
      recording_sink sink{"", 0, ~0u};
      sevenzip_writer_begin(writer, record, &sink);
      for (const std::string &piece : pieces)
         ASSERT_TRUE(sevenzip_writer_put(writer, (const uint8_t *)piece.data(), piece.size()));
      uint32_t got = 0;
      ASSERT_TRUE(sevenzip_writer_finish(writer, &got)) << entry;
      EXPECT_EQ(sink.bytes, whole) << entry;
      EXPECT_EQ(got, crc) << entry;
   }

   recording_sink refusing{"", 0, 5};
   sevenzip_writer_begin(writer, record, &refusing);
   bool taken = true;
   for (unsigned i = 0; i < pieces.size() && taken; i++)
      taken = sevenzip_writer_put(writer, (const uint8_t *)pieces[i].data(), pieces[i].size());
   uint32_t got = 0;
   EXPECT_FALSE(taken);
   EXPECT_FALSE(sevenzip_writer_finish(writer, &got));
   // Pieces the writer held past the refused one never reach the sink.
   EXPECT_EQ(refusing.pieces, 6u);

   // The next entry starts clean.
   recording_sink next{"", 0, ~0u};
   sevenzip_writer_begin(writer, record, &next);
   ASSERT_TRUE(sevenzip_writer_put(writer, (const uint8_t *)whole.data(), whole.size()));
   ASSERT_TRUE(sevenzip_writer_finish(writer, &got));
   EXPECT_EQ(got, crc);
   EXPECT_EQ(next.bytes, whole);
   sevenzip_writer_free(writer);
}
