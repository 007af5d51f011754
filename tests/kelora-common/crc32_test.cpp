/*
 * Checks crc32_update against the well-known CRC-32 check value and against zlib, and checks the
 * 64-bit byte swap. The first argument of crc32_update is the result so far, 0 at the start, so a
 * buffer may be fed in pieces. The fixed generator seeds give the same data on every run.
 */
#include "kelora-common/encodings/byte_order.h"
#include "kelora-common/encodings/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

TEST(crc32, check_value_whole_and_split)
{
   const char digits[] = "123456789";
   EXPECT_EQ(crc32_update(0, digits, 9), 0xCBF43926u);
   uint32_t first = crc32_update(0, digits, 4);
   EXPECT_EQ(crc32_update(first, digits + 4, 5), 0xCBF43926u);
   // With no bytes to add, the value passed in comes back unchanged.
   EXPECT_EQ(crc32_update(0x1234u, digits, 0), 0x1234u);
}

TEST(crc32, agrees_with_zlib_on_random_buffers_and_split_points)
{
   std::mt19937 rng(1234);
   for (int round = 0; round < 200; round++)
   {
      std::vector<unsigned char> data(rng() % 5000);
      for (auto &b : data)
         b = (unsigned char)rng();
      // An empty buffer is handled apart because rng() % 0 is undefined. Otherwise split is below
      // the size, so the second piece has at least one byte while the first may be empty.
      size_t split = data.empty() ? 0 : rng() % data.size();
      uLong expected = crc32(0L, data.data(), (uInt)data.size());
      uint32_t got = crc32_update(crc32_update(0, data.data(), split), data.data() + split, data.size() - split);
      ASSERT_EQ(got, (uint32_t)expected) << "size " << data.size() << " split " << split;
   }
}

// Every alignment, lengths on both sides of the 16- and 64-byte steps the
// fast path takes, and a seed carried in: the same value as zlib's.
TEST(crc32, agrees_with_zlib_at_every_alignment_and_block_boundary)
{
   std::mt19937 rng(99);
   std::vector<unsigned char> data(70000);
   for (auto &b : data)
      b = (unsigned char)rng();
   // The furthest byte range ends at 15 + 69984 = 69999, inside the 70000 bytes of data.
   for (size_t offset = 0; offset < 16; offset++)
      for (size_t length : {63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 191u, 192u, 255u, 256u, 4096u, 65535u, 69984u})
      {
         uint32_t seed = rng();
         uLong expected = crc32(seed, data.data() + offset, (uInt)length);
         ASSERT_EQ(crc32_update(seed, data.data() + offset, length), (uint32_t)expected)
            << "offset " << offset << " length " << length;
      }
}

TEST(byte_order, swap_be64_reverses_the_bytes)
{
   EXPECT_EQ(swap_be64(0x0102030405060708ull), 0x0807060504030201ull);
   // Swapping twice must give the first value back.
   EXPECT_EQ(swap_be64(swap_be64(0xDEADBEEFCAFEF00Dull)), 0xDEADBEEFCAFEF00Dull);
}
