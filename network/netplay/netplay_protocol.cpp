/*
 * Builds and judges the fixed parts of the netplay protocol: the connection header, the salted
 * password digest, the share-mode byte, refusal messages and the keyboard index mapping. Most
 * functions work only on their arguments and can be called in any order. The key mapping is the
 * exception: netplay_key_index reads a static reverse table that netplay_key_index_init must fill
 * first from the run table.
 */
#include "network/netplay/netplay_protocol.h"

#include <stdio.h>
#include <string.h>

#include "kelora-common/hash/sha256.h"
#include "messages/msg_ids.h"
#include "network/netplay/netplay_session.h"

void netplay_header_encode(uint32_t out[NETPLAY_HEADER_WORDS], uint32_t salt)
{
   out[0] = netplay_be32(NETPLAY_MAGIC);
   out[1] = netplay_be32(NETPLAY_PLATFORM_WORD);
   out[2] = netplay_be32(NETPLAY_COMPRESSION_ZLIB);
   out[3] = netplay_be32(salt);
   out[4] = netplay_be32(NETPLAY_PROTOCOL_VERSION);
   out[5] = netplay_be32(NETPLAY_IMPLEMENTATION);
}

enum netplay_header_verdict netplay_header_check(const uint32_t words[NETPLAY_HEADER_WORDS], uint64_t quirks)
{
   // The order decides which refusal a peer with several mismatches gets. The magic comes first
   // because the other words mean nothing without it.
   if (netplay_be32(words[0]) != NETPLAY_MAGIC)
      return NETPLAY_HEADER_NOT_VANTORO;
   // Later versions speak this one too.
   if (netplay_be32(words[4]) < NETPLAY_PROTOCOL_VERSION)
      return NETPLAY_HEADER_OLD_VERSION;
   uint32_t platform = netplay_be32(words[1]);
   // Compares only the byte-order bit: a peer word of 0x40020004 against our 0x00020004 is refused
   // here under the endian quirk, while 0x00020008 passes this test and fails only under the
   // platform quirk.
   if ((quirks & NETPLAY_QUIRK_ENDIAN_DEPENDENT) &&
       (platform & NETPLAY_PLATFORM_BIG_ENDIAN) != (NETPLAY_PLATFORM_WORD & NETPLAY_PLATFORM_BIG_ENDIAN))
      return NETPLAY_HEADER_ENDIAN;
   if ((quirks & NETPLAY_QUIRK_PLATFORM_DEPENDENT) && platform != NETPLAY_PLATFORM_WORD)
      return NETPLAY_HEADER_PLATFORM;
   return NETPLAY_HEADER_OK;
}

unsigned netplay_header_verdict_message(enum netplay_header_verdict verdict)
{
   switch (verdict)
   {
      case NETPLAY_HEADER_NOT_VANTORO:
         return MSG_NETPLAY_NOT_VANTORO;
      case NETPLAY_HEADER_OLD_VERSION:
         return MSG_NETPLAY_OUT_OF_DATE;
      case NETPLAY_HEADER_ENDIAN:
         return MSG_NETPLAY_ENDIAN_DEPENDENT;
      case NETPLAY_HEADER_PLATFORM:
         return MSG_NETPLAY_PLATFORM_DEPENDENT;
      // NETPLAY_HEADER_OK ends here too, so 0 also means that there is nothing to report.
      default:
         return 0;
   }
}

bool netplay_header_other_build(const uint32_t words[NETPLAY_HEADER_WORDS])
{
   return netplay_be32(words[5]) != NETPLAY_IMPLEMENTATION;
}

void netplay_password_hash(char out[NETPLAY_PASSWORD_HASH_LEN + 1], uint32_t salt, const char *password)
{
   // Room for 8 salt digits, the longest password and the terminator snprintf writes, which the
   // password then overwrites.
   char text[8 + NETPLAY_PASSWORD_MAX + 1];
   // The salt is padded to 8 digits, so 0x1A2B gives "00001A2B" and the password starts at offset
   // 8 whatever the salt.
   snprintf(text, sizeof(text), "%08X", salt);
   size_t length = 8;
   if (password)
   {
      // Both sides must cut the password at the same length, or the digests of a longer one would
      // differ.
      size_t password_length = strnlen(password, NETPLAY_PASSWORD_MAX);
      memcpy(text + 8, password, password_length);
      length += password_length;
   }
   sha256_hex(out, text, length);
   // The salted password stays nowhere but in the digest.
   volatile char *wipe = text;
   // Writing through a volatile pointer keeps the compiler from dropping these stores, which
   // nothing reads afterwards.
   for (size_t i = 0; i < sizeof(text); i++)
      wipe[i] = 0;
}

bool netplay_bytes_equal(const void *a, const void *b, size_t len)
{
   const volatile uint8_t *x = (const volatile uint8_t *)a;
   const volatile uint8_t *y = (const volatile uint8_t *)b;
   uint8_t differ = 0;
   // Differences gather in one byte by OR, so it is 0 only if all bytes match; with len 0 the
   // result is true.
   for (size_t i = 0; i < len; i++)
      differ |= x[i] ^ y[i];
   return differ == 0;
}

uint8_t netplay_share_mode_request(unsigned digital, unsigned analog)
{
   // Only 0 for both settings asks for no sharing. A 1, or an unknown value, instead sets the
   // no-preference bit, which leaves the choice to the server: digital 3 with analog 1 asks for
   // XOR and no preference, and netplay_share_mode_complete makes that XOR and largest.
   if (digital == 0 && analog == 0)
      return NETPLAY_SHARE_NO_SHARING;
   uint8_t byte = 0;
   switch (digital)
   {
      case 2:
         byte |= NETPLAY_SHARE_DIGITAL_OR;
         break;
      case 3:
         byte |= NETPLAY_SHARE_DIGITAL_XOR;
         break;
      case 4:
         byte |= NETPLAY_SHARE_DIGITAL_VOTE;
         break;
      default:
         byte |= NETPLAY_SHARE_NO_PREFERENCE;
         break;
   }
   switch (analog)
   {
      case 2:
         byte |= NETPLAY_SHARE_ANALOG_MAX;
         break;
      case 3:
         byte |= NETPLAY_SHARE_ANALOG_AVERAGE;
         break;
      default:
         byte |= NETPLAY_SHARE_NO_PREFERENCE;
         break;
   }
   return byte;
}

uint8_t netplay_share_mode_complete(uint8_t share_mode)
{
   // A zero byte names no sharing at all and must stay zero, not gain the defaults below.
   if (!share_mode)
      return 0;
   if (!(share_mode & NETPLAY_SHARE_DIGITAL_BITS))
      share_mode |= NETPLAY_SHARE_DIGITAL_OR;
   if (!(share_mode & NETPLAY_SHARE_ANALOG_BITS))
      share_mode |= NETPLAY_SHARE_ANALOG_MAX;
   return (uint8_t)(share_mode & ~NETPLAY_SHARE_NO_PREFERENCE);
}

unsigned netplay_refusal_message(uint32_t reason)
{
   switch (reason)
   {
      case NETPLAY_REFUSE_NOT_PERMITTED:
         return MSG_NETPLAY_CANNOT_PLAY_UNPRIVILEGED;
      case NETPLAY_REFUSE_NO_SLOTS:
         return MSG_NETPLAY_CANNOT_PLAY_NO_SLOTS;
      case NETPLAY_REFUSE_NOT_AVAILABLE:
         return MSG_NETPLAY_CANNOT_PLAY_NOT_AVAILABLE;
      // NETPLAY_REFUSE_TOO_FAST and unknown reasons share the general message.
      default:
         return MSG_NETPLAY_CANNOT_PLAY;
   }
}

// The key indexes in runs: each run's first index and its first key code.
static const struct
{
   uint16_t index;
   uint16_t code;
   uint16_t count;
} netplay_key_runs[] = {
   {0, 0, 1},    {1, 8, 3},    {4, 12, 2},   {6, 19, 1},    {7, 27, 1},     {8, 32, 5},
   {13, 38, 27}, {40, 91, 32}, {72, 127, 1}, {73, 256, 41}, {114, 300, 23},
};

// Indexed by key code; codes without an index keep the static 0. A byte suffices, as the highest
// index is 136.
static uint8_t netplay_key_reverse[NETPLAY_KEY_CODE_LIMIT];
static bool netplay_key_reverse_built;

unsigned netplay_key_code(unsigned index)
{
   // The runs cover indexes 0 to 136 without gaps. Index 45 lies in the run {40, 91, 32}, so its
   // code is 91 + (45 - 40) = 96.
   for (const auto &run : netplay_key_runs)
      if (index >= run.index && index < (unsigned)run.index + run.count)
         return run.code + (index - run.index);
   return 0;
}

void netplay_key_index_init(void)
{
   if (netplay_key_reverse_built)
      return;
   // Starts at 1 because index 0 stands for no key and is also what an empty entry reads as.
   for (unsigned index = 1; index < NETPLAY_KEY_COUNT; index++)
      netplay_key_reverse[netplay_key_code(index)] = (uint8_t)index;
   netplay_key_reverse_built = true;
}

unsigned netplay_key_index(unsigned code)
{
   return code < NETPLAY_KEY_CODE_LIMIT ? netplay_key_reverse[code] : 0;
}
