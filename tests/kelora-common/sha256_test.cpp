/*
 * Hashes known messages and fixture files with sha256_hex and compares the lower-case hex digests.
 * Both tests go through sha256_text, which also checks that the output stays within its 65 bytes.
 */
#include "kelora-common/hash/sha256.h"

#include "tests/kelora-common/tool_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

std::string sha256_text(const std::string &data)
{
   char hex[66];
   // 64 digits and a terminator fill indices 0 to 64; this mark behind them must survive.
   hex[65] = '!';
   sha256_hex(hex, data.data(), data.size());
   EXPECT_EQ(hex[65], '!');
   return hex;
}

} // namespace

TEST(sha256, fips_180_examples)
{
   EXPECT_EQ(sha256_text(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
   EXPECT_EQ(sha256_text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
   EXPECT_EQ(sha256_text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
             "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
   // A million bytes are exactly 15625 blocks, so the padding needs a block of its own.
   EXPECT_EQ(sha256_text(std::string(1000000, 'a')),
             "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// The fixture files include 55, 56, 63, 64 and 65 bytes: the padding spills
// into a second block from 56 on.
TEST(sha256, agrees_with_sha256sum_on_random_files)
{
   std::vector<tool_digest> files = tool_fixture_digests("sha256sums.txt");
   // An empty list would let the loop pass without checking anything.
   ASSERT_FALSE(files.empty());
   for (const tool_digest &f : files)
   {
      std::string data = test_read_file(f.path);
      EXPECT_EQ(sha256_text(data), f.digest) << f.path << " (" << data.size() << " bytes)";
   }
}
