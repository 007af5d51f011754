/*
 * Checks how request addresses are built from the service address, the account and numbers, and
 * when building is refused. The builders percent-encode the user name and secrets and return false
 * when an account field is empty or the result does not fit; where a refused address is checked,
 * it is an empty string. Tokens, secure addresses, badge file names and the leaderboard signature
 * have checks of their own.
 */
#include "network/cheevos/cheevos_request.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace
{
const char base[] = "https://svc.test:8443";

std::string encoded(const char *text, size_t size)
{
   // Filled with x, so a refused call gives a bare "refused:" only if it emptied the buffer.
   std::string out(size ? size : 1, 'x');
   bool ok = cheevos_url_encode(text, out.data(), size);
   return (ok ? "ok:" : "refused:") + std::string(size ? out.c_str() : "");
}

TEST(cheevos_request, url_encoding_keeps_plain_bytes_and_never_cuts_a_secret)
{
   // An encoded byte takes three, in lower-case hex. Three of them need 9 bytes and a terminator,
   // so size 10 works and 9 is refused whole instead of ending early.
   const struct
   {
      const char *text;
      size_t size;
      const char *want;
   } cases[] = {
      {"abcXYZ019-_.~", 64, "ok:abcXYZ019-_.~"},
      {"a b&c", 64, "ok:a%20b%26c"},
      {"x\r\ny", 64, "ok:x%0d%0ay"},
      {"%=?", 64, "ok:%25%3d%3f"},
      {"\xc3\xa9", 64, "ok:%c3%a9"},
      // 31 bytes all encoded take 93 bytes and the terminator.
      {"&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&", 94,
       "ok:%26%26%26%26%26%26%26%26%26%26%26%26%26%26%26%26%26%26%26%26%26%26%26%26%"
       "26%26%26%26%26%26%26"},
      {"&&&", 9, "refused:"},
      {"&&&", 10, "ok:%26%26%26"},
      {"", 1, "ok:"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(encoded(c.text, c.size), c.want) << c.text;
}

TEST(cheevos_request, every_request_encodes_the_user_name_and_the_token)
{
   char url[CHEEVOS_URL_SIZE];
   const std::string at = std::string(base) + "/dorequest.php?r=";
   // The char argument names the login's last field: 'p' gives &p=.
   ASSERT_TRUE(cheevos_url_login(url, base, "a b&c", 'p', "pa ss"));
   EXPECT_EQ(std::string(url), at + "login&u=a%20b%26c&p=pa%20ss");
   ASSERT_TRUE(cheevos_url_patch(url, base, "a b&c", "T0k", 12));
   EXPECT_EQ(std::string(url), at + "patch&g=12&u=a%20b%26c&t=T0k");
   ASSERT_TRUE(cheevos_url_unlocks(url, base, "a b&c", "T0k", 12, true));
   EXPECT_EQ(std::string(url), at + "unlocks&u=a%20b%26c&t=T0k&g=12&h=1");
   ASSERT_TRUE(cheevos_url_unlocks(url, base, "bob", "T0k", 12, false));
   EXPECT_EQ(std::string(url), at + "unlocks&u=bob&t=T0k&g=12&h=0");
   ASSERT_TRUE(cheevos_url_activity(url, base, "a\nb", "T0k", 12));
   EXPECT_EQ(std::string(url), at + "postactivity&u=a%0ab&t=T0k&a=3&m=12");
   ASSERT_TRUE(cheevos_url_award(url, base, "a b&c", "T0k", 77, false));
   EXPECT_EQ(std::string(url), at + "awardachievement&u=a%20b%26c&t=T0k&a=77&h=0");
   // The slash at the end of the service address is not doubled. The signature is the one for id 7
   // and abc; the score -5 has no part in it.
   ASSERT_TRUE(cheevos_url_lboard(url, "https://svc.test:8443/", "abc", "T0k", 7, -5));
   EXPECT_EQ(std::string(url), at + "submitlbentry&u=abc&t=T0k&i=7&s=-5&v=727f59256e09fbb8a43c993f228b1556");
   const uint8_t md5[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                            0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
   ASSERT_TRUE(cheevos_url_gameid(url, base, md5));
   EXPECT_EQ(std::string(url), at + "gameid&m=00112233445566778899aabbccddeeff");
   ASSERT_TRUE(cheevos_url_badge(url, "http://pics.test/", "00123_lock.png"));
   EXPECT_STREQ(url, "http://pics.test/Badge/00123_lock.png");
}

TEST(cheevos_request, a_request_without_its_account_or_room_is_refused_not_cut)
{
   char url[CHEEVOS_URL_SIZE];
   EXPECT_FALSE(cheevos_url_patch(url, base, "", "T0k", 1));
   EXPECT_STREQ(url, "");
   EXPECT_FALSE(cheevos_url_award(url, base, "bob", "", 1, true));
   EXPECT_FALSE(cheevos_url_login(url, "", "bob", 'p', "pw"));
   // A long service address: the leaderboard entry no longer fits whole.
   std::string host = "https://" + std::string(170, 'h');
   // The same host of 178 bytes leaves room for the award but not for the entry, whose signature
   // field alone adds 35: &v= and 32 digits.
   EXPECT_TRUE(cheevos_url_award(url, host.c_str(), "bob", "T0k", 1, true));
   EXPECT_FALSE(cheevos_url_lboard(url, host.c_str(), "bob", "T0k", 1, 3));
   EXPECT_STREQ(url, "");
   std::string longest = "https://" + std::string(260, 'h');
   EXPECT_FALSE(cheevos_url_badge(url, longest.c_str(), "a.png"));
}

TEST(cheevos_request, secure_addresses_tokens_and_badge_names)
{
   EXPECT_TRUE(cheevos_url_is_secure("https://x"));
   EXPECT_TRUE(cheevos_url_is_secure("HTTPS://x"));
   EXPECT_FALSE(cheevos_url_is_secure("http://x"));
   EXPECT_FALSE(cheevos_url_is_secure("https://"));
   EXPECT_FALSE(cheevos_url_is_secure(NULL));

   // A token of 31 characters is the longest accepted; a blank or a line break refuses it as well.
   EXPECT_TRUE(cheevos_token_is_valid(std::string(31, 'k').c_str()));
   EXPECT_FALSE(cheevos_token_is_valid(std::string(32, 'k').c_str()));
   EXPECT_FALSE(cheevos_token_is_valid(""));
   EXPECT_FALSE(cheevos_token_is_valid("tok\r\nX-Evil: 1"));
   EXPECT_FALSE(cheevos_token_is_valid("a b"));

   // The name becomes a file name and part of a URL, so dots and path separators are refused.
   // Fifteen characters pass and sixteen do not; the _lock suffix is not counted.
   const struct
   {
      const char *name;
      const char *unlocked; // "" when refused
      const char *locked;
   } badges[] = {
      {"00123", "00123.png", "00123_lock.png"},
      {"abcdefghijklmno", "abcdefghijklmno.png", "abcdefghijklmno_lock.png"},
      {"a-b_c", "a-b_c.png", "a-b_c_lock.png"},
      {"abcdefghijklmnop", "", ""},
      {"..\\x", "", ""},
      {"../x", "", ""},
      {"a.b", "", ""},
      {"", "", ""},
      {NULL, "", ""},
   };
   for (const auto &b : badges)
   {
      // Not initialised, so the empty string expected on a refusal has to come from the call
      // itself.
      char file[CHEEVOS_BADGE_FILE_SIZE];
      EXPECT_EQ(cheevos_badge_file(file, b.name, false), *b.unlocked != '\0') << (b.name ? b.name : "NULL");
      EXPECT_STREQ(file, b.unlocked);
      EXPECT_EQ(cheevos_badge_file(file, b.name, true), *b.locked != '\0');
      EXPECT_STREQ(file, b.locked);
   }
}

TEST(cheevos_request, leaderboard_signature_depends_on_id_and_user_only)
{
   char signature[33];
   // No score is passed, so a user's entries on one leaderboard share a signature. The 33 bytes
   // are 32 hex digits and the terminator.
   cheevos_lboard_signature(signature, 7, "abc");
   EXPECT_STREQ(signature, "727f59256e09fbb8a43c993f228b1556");
   char other[33];
   cheevos_lboard_signature(other, 8, "abc");
   EXPECT_STRNE(signature, other);
}
} // namespace
