/*
 * Compares MD5 digests with the RFC 1321 test suite and with a list made by md5sum, feeding the
 * data in pieces of various sizes through md5_text. Init, update and final are called in that
 * order, and the way the data is cut must not change the digest. One test also looks into the
 * context itself.
 */
#include "kelora-common/hash/md5.h"

#include "tests/kelora-common/tool_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

// chunk must not be 0, or the loop would never advance. Empty data skips update altogether.
std::string md5_text(const std::string &data, size_t chunk)
{
   md5_context ctx;
   md5_init(&ctx);
   for (size_t at = 0; at < data.size(); at += chunk)
      md5_update(&ctx, data.data() + at, std::min(chunk, data.size() - at));
   uint8_t digest[16];
   md5_final(digest, &ctx);
   // 32 digits and the final zero; each snprintf writes its own zero, which the next pair
   // overwrites.
   char hex[33];
   for (int i = 0; i < 16; i++)
      snprintf(hex + i * 2, 3, "%02x", digest[i]);
   return hex;
}

} // namespace

TEST(md5, rfc1321_test_suite_whole_and_in_chunks)
{
   const struct
   {
      const char *text;
      const char *digest;
   } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
   };
   // The sizes lie around the 64-byte block of MD5, so blocks are filled bit by bit, exactly, or
   // several bytes at a time across a border.
   for (const auto &c : cases)
      for (size_t chunk : {1u, 3u, 63u, 64u, 1000u})
         EXPECT_EQ(md5_text(c.text, chunk), c.digest) << '"' << c.text << "\" in chunks of " << chunk;
}

TEST(md5, final_clears_the_context_and_init_sets_the_rfc_values)
{
   md5_context ctx;
   md5_init(&ctx);
   EXPECT_EQ(ctx.a, 0x67452301u);
   EXPECT_EQ(ctx.b, 0xEFCDAB89u);
   EXPECT_EQ(ctx.c, 0x98BADCFEu);
   EXPECT_EQ(ctx.d, 0x10325476u);
   md5_update(&ctx, "abc", 3);
   uint8_t digest[16];
   md5_final(digest, &ctx);
   EXPECT_EQ(digest[0], 0x90);
   EXPECT_EQ(digest[15], 0x72);
   const md5_context zero = {};
   EXPECT_EQ(memcmp(&ctx, &zero, sizeof(ctx)), 0);

   // md5_transform consumes whole blocks and says where it stopped.
   std::string two_blocks(128, 'x');
   md5_init(&ctx);
   EXPECT_EQ(md5_transform(&ctx, two_blocks.data(), 128), two_blocks.data() + 128);
}

TEST(md5, agrees_with_md5sum_on_random_files)
{
   std::vector<tool_digest> files = tool_fixture_digests("md5sums.txt");
   ASSERT_FALSE(files.empty());
   for (const tool_digest &f : files)
   {
      std::string data = test_read_file(f.path);
      // 4097 is 64 blocks and one byte, so each further piece starts one byte later within a
      // block.
      for (size_t chunk : {(size_t)1 << 30, (size_t)4097})
         EXPECT_EQ(md5_text(data, chunk), f.digest) << f.path << " (" << data.size() << " bytes)";
   }
}
