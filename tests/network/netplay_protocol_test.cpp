/*
 * Checks the netplay wire format by calling the protocol functions directly, without a socket or a
 * running session. Most tests walk a table of inputs and expected results, so a changed constant
 * shows up as one failing row. The expected values are written out as literal bytes and numbers,
 * except for the password hash, which is compared with the output of a shell command. The key test
 * has one order to keep: the index table is set up before codes are looked up in it.
 */
#include "network/netplay/netplay_protocol.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "messages/msg_hash.h"
#include "network/netplay/netplay_session.h"
#include "tests/support/test_support.h"

namespace
{
std::string header_bytes(const uint32_t words[NETPLAY_HEADER_WORDS])
{
   // The length is given because the header holds zero bytes, at which a plain C string would end.
   // The words are copied as they lie in memory, so the byte order the encoder stored is tested
   // too.
   return std::string((const char *)words, NETPLAY_HEADER_WORDS * 4);
}

TEST(netplay_protocol, the_header_is_24_bytes_of_magic_platform_compression_salt_version_and_build)
{
   uint32_t words[NETPLAY_HEADER_WORDS];
   netplay_header_encode(words, 0x1234ABCD);
   EXPECT_EQ(header_bytes(words), std::string("VTNP\x00\x02\x00\x04\x00\x00\x00\x01\x12\x34\xAB\xCD"
                                              "\x00\x00\x00\x05\x00\x00\x02\x01",
                                              24));
}

TEST(netplay_protocol, headers_are_judged_by_magic_version_and_platform)
{
   // Rows differ from the first in one or two fields. A newer version passes and an older one is
   // refused, while another implementation only sets other_build. A differing platform word
   // matters only with a quirk: 0x00020005 passes under the endian quirk but fails under the
   // platform one, and 0x40020004 fails under both, each with its own verdict.
   struct
   {
      uint32_t magic, platform, version, implementation;
      uint64_t quirks;
      enum netplay_header_verdict verdict;
      bool other_build;
   } cases[] = {
      {NETPLAY_MAGIC, 0x00020004, 5, 0x201, 0, NETPLAY_HEADER_OK, false},
      {NETPLAY_MAGIC, 0x00020004, 6, 0x201, 0, NETPLAY_HEADER_OK, false},
      {NETPLAY_MAGIC, 0x00020004, 4, 0x201, 0, NETPLAY_HEADER_OLD_VERSION, false},
      {NETPLAY_MAGIC, 0x00020004, 5, 0x202, 0, NETPLAY_HEADER_OK, true},
      {0x52414E50, 0x00020004, 5, 0x201, 0, NETPLAY_HEADER_NOT_VANTORO, false},
      {NETPLAY_MAGIC, 0x40020004, 5, 0x201, 0, NETPLAY_HEADER_OK, false},
      {NETPLAY_MAGIC, 0x40020004, 5, 0x201, NETPLAY_QUIRK_ENDIAN_DEPENDENT, NETPLAY_HEADER_ENDIAN, false},
      {NETPLAY_MAGIC, 0x00020005, 5, 0x201, NETPLAY_QUIRK_ENDIAN_DEPENDENT, NETPLAY_HEADER_OK, false},
      {NETPLAY_MAGIC, 0x00020005, 5, 0x201, NETPLAY_QUIRK_PLATFORM_DEPENDENT, NETPLAY_HEADER_PLATFORM, false},
      {NETPLAY_MAGIC, 0x40020004, 5, 0x201, NETPLAY_QUIRK_PLATFORM_DEPENDENT, NETPLAY_HEADER_PLATFORM, false},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << std::hex << c.magic << " " << c.platform << " " << c.version);
      // The words are put in network order, as they would arrive from a peer. The salt in the
      // fourth place is 0, which reads the same in either order.
      uint32_t words[NETPLAY_HEADER_WORDS] = {netplay_be32(c.magic),   netplay_be32(c.platform),
                                              netplay_be32(1),         0,
                                              netplay_be32(c.version), netplay_be32(c.implementation)};
      EXPECT_EQ(netplay_header_check(words, c.quirks), c.verdict);
      EXPECT_EQ(netplay_header_other_build(words), c.other_build);
   }
   EXPECT_STREQ(msg_text_get(netplay_header_verdict_message(NETPLAY_HEADER_OLD_VERSION)),
                "The netplay peer is running an old version of Vantoro. Cannot connect.");
   // An accepted header has no message, which is told by the id 0.
   EXPECT_EQ(netplay_header_verdict_message(NETPLAY_HEADER_OK), 0u);
}

// The digest a client sends, beside the one sha256sum gives for the same
// salt and password.
TEST(netplay_protocol, the_password_hash_is_the_salted_sha256_that_sha256sum_gives)
{
   // The hashed column is what sha256sum is fed. It differs from the password only in the last
   // row, where 130 characters must give the digest of the first 127.
   struct
   {
      uint32_t salt;
      std::string password, hashed;
   } cases[] = {
      {0x1234ABCD, "secret", "secret"},
      {1, "", ""},
      {0xFFFFFFFF, "with blanks and \xC3\xA9", "with blanks and \xC3\xA9"},
      {7, std::string(127, 'p'), std::string(127, 'p')},
      // At most 127 characters count.
      {7, std::string(130, 'q'), std::string(127, 'q')},
   };
   test_scratch_dir dir;
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.password);
      ASSERT_TRUE(test_write_file(dir.file("password"), c.hashed));
      char salt[16];
      snprintf(salt, sizeof(salt), "%u", c.salt);
      // The salt goes in front of the password as eight upper-case hex digits, so salt 1 with an
      // empty password hashes the text "00000001". The password travels through a file, which
      // spares its blanks and non-ASCII bytes any shell quoting. The $(cat) drops trailing
      // newlines, so a row whose password ended in one would get the wrong digest.
      ASSERT_EQ(test_shell_script(dir, "sha256sum",
                                  "cd '" + test_unix_path(dir.path) + "' && printf '%08X%s' " + salt +
                                     " \"$(cat password)\" | sha256sum | cut -c1-64 > digest"),
                0);
      // Cuts off the newline that ends the digest file.
      std::string expected = test_read_file(dir.file("digest")).substr(0, 64);
      char hash[NETPLAY_PASSWORD_HASH_LEN + 1];
      netplay_password_hash(hash, c.salt, c.password.c_str());
      EXPECT_EQ(std::string(hash), expected);
   }
   char none[NETPLAY_PASSWORD_HASH_LEN + 1], empty[NETPLAY_PASSWORD_HASH_LEN + 1];
   netplay_password_hash(none, 5, NULL);
   netplay_password_hash(empty, 5, "");
   EXPECT_STREQ(none, empty) << "no password adds nothing";
}

TEST(netplay_protocol, bytes_compare_whole)
{
   // The rows differ in the last byte, in the first, and beyond the given length; the last pair is
   // equal because only "abc" is compared.
   EXPECT_TRUE(netplay_bytes_equal("abcdef", "abcdef", 6));
   EXPECT_FALSE(netplay_bytes_equal("abcdef", "abcdeg", 6));
   EXPECT_FALSE(netplay_bytes_equal("xbcdef", "abcdef", 6));
   EXPECT_TRUE(netplay_bytes_equal("abcdef", "abcxyz", 3));
}

TEST(netplay_protocol, share_modes_from_the_settings_and_as_granted)
{
   // In these rows digital 2, 3 and 4 become 0x04, 0x08 and 0x0C, and analog 2 and 3 become 0x20
   // and 0x40. Bit 0 is added when either setting is below 2, unless both are 0. Granting clears
   // that bit and fills an empty half with 0x04 or 0x20: digital 3 with analog 1 asks for 0x09 and
   // gets 0x28. A request of 0 stays 0.
   struct
   {
      unsigned digital, analog;
      uint8_t request, granted;
   } cases[] = {
      {0, 0, 0x00, 0x00}, {1, 0, 0x01, 0x24}, {0, 1, 0x01, 0x24}, {2, 0, 0x05, 0x24},
      {3, 1, 0x09, 0x28}, {4, 2, 0x2C, 0x2C}, {1, 3, 0x41, 0x44}, {3, 3, 0x48, 0x48},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.digital << " " << c.analog);
      EXPECT_EQ(netplay_share_mode_request(c.digital, c.analog), c.request);
      EXPECT_EQ(netplay_share_mode_complete(c.request), c.granted);
   }
}

TEST(netplay_protocol, refusal_reasons_have_their_messages)
{
   // Reasons without a text of their own, here 0 and 77, fall back to the one for reason 3.
   struct
   {
      uint32_t reason;
      const char *text;
   } cases[] = {
      {1, "You do not have permission to play"}, {2, "There are no free player slots"},
      {3, "Cannot switch to play mode"},         {4, "The input devices requested are not available"},
      {0, "Cannot switch to play mode"},         {77, "Cannot switch to play mode"},
   };
   for (const auto &c : cases)
      EXPECT_STREQ(msg_text_get(netplay_refusal_message(c.reason)), c.text) << c.reason;
}

TEST(netplay_protocol, keyboard_keys_have_137_indexes_both_ways)
{
   // The rows sit at the edges of runs of consecutive codes: indexes 13 to 39 cover codes 38 to
   // 64, then index 40 jumps to 91. Index 0 stands for no key, and 137, one past the end, also
   // gives code 0.
   struct
   {
      unsigned index, code;
   } cases[] = {{0, 0},    {1, 8},    {3, 10},    {4, 12},    {5, 13},    {6, 19},  {7, 27},
                {8, 32},   {12, 36},  {13, 38},   {33, 58},   {39, 64},   {40, 91}, {71, 122},
                {72, 127}, {73, 256}, {113, 296}, {114, 300}, {136, 322}, {137, 0}};
   for (const auto &c : cases)
      EXPECT_EQ(netplay_key_code(c.index), c.code) << c.index;
   netplay_key_index_init();
   unsigned codes = 0;
   // Starts at 1 because index 0 is no key. The round trip also proves the codes distinct, since
   // two indexes sharing a code could not both come back.
   for (unsigned index = 1; index < NETPLAY_KEY_COUNT; index++, codes++)
      EXPECT_EQ(netplay_key_index(netplay_key_code(index)), index);
   EXPECT_EQ(codes, 136u);
   // Codes in the gaps between runs, such as 11 and 37, and codes past the last one, 322, must
   // give 0 rather than a neighbour's index.
   for (unsigned code : {0u, 11u, 37u, 65u, 128u, 297u, 323u, 324u, 100000u})
      EXPECT_EQ(netplay_key_index(code), 0u) << code;
   // Index 33 is bit 1 of word 1, index 40 bit 8 of word 1.
   EXPECT_EQ(netplay_key_index(58) / 32, 1u);
   EXPECT_EQ(netplay_key_index(58) % 32, 1u);
   EXPECT_EQ(netplay_key_index(91) % 32, 8u);
}

// Input words per device and per device set, and the payload of a
// message for them.
TEST(netplay_protocol, devices_send_their_input_words)
{
   struct
   {
      // Types 0x105 and 0x201 count the same words as 5 and 1, their low bytes.
      uint32_t type, words;
   } types[] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 2}, {5, 3}, {6, 0}, {0x105, 3}, {0x201, 1}};
   for (const auto &t : types)
      EXPECT_EQ(netplay_device_input_words(t.type), t.words) << t.type;

   struct netplay_session session = {};
   session.config_devices[0] = 1;
   session.config_devices[1] = 5;
   session.config_devices[2] = 3;
   session.config_devices[3] = 0;
   // Mask 0x3 picks ports 0 and 1, with 1 + 3 input words; two more words make 6, or 24 bytes.
   // Mask 0x7 adds the 5 words of port 2, giving 9.
   EXPECT_EQ((netplay_input_word_count(&session, 0x3) + 2) * 4, 24u) << "a joypad and an analog pad";
   EXPECT_EQ(netplay_input_word_count(&session, 0x7), 9u);
   EXPECT_EQ(netplay_input_word_count(&session, 0x8), 0u) << "a port without a device";
   EXPECT_EQ(netplay_input_word_count(&session, 0), 0u);
}
} // namespace
