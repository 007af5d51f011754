#ifndef NETWORK_NETPLAY_NETPLAY_PROTOCOL_H
#define NETWORK_NETPLAY_NETPLAY_PROTOCOL_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The bytes peers exchange: the 24-byte connection header, then messages
// of a command word, a payload size and the payload. Every integer is a
// 32-bit big-endian word.

enum netplay_cmd
{
   NETPLAY_CMD_ACK = 0x0000,
   NETPLAY_CMD_NAK = 0x0001,
   NETPLAY_CMD_DISCONNECT = 0x0002,
   NETPLAY_CMD_INPUT = 0x0003,
   NETPLAY_CMD_NOINPUT = 0x0004,
   NETPLAY_CMD_NICK = 0x0020,
   NETPLAY_CMD_PASSWORD = 0x0021,
   NETPLAY_CMD_INFO = 0x0022,
   NETPLAY_CMD_SYNC = 0x0023,
   NETPLAY_CMD_SPECTATE = 0x0024,
   NETPLAY_CMD_PLAY = 0x0025,
   NETPLAY_CMD_MODE = 0x0026,
   NETPLAY_CMD_MODE_REFUSED = 0x0027,
   NETPLAY_CMD_CRC = 0x0040,
   NETPLAY_CMD_REQUEST_SAVESTATE = 0x0041,
   NETPLAY_CMD_LOAD_SAVESTATE = 0x0042,
   NETPLAY_CMD_PAUSE = 0x0043,
   NETPLAY_CMD_RESUME = 0x0044,
   NETPLAY_CMD_STALL = 0x0045,
   NETPLAY_CMD_RESET = 0x0046
};

enum
{
   NETPLAY_HEADER_WORDS = 6,
   NETPLAY_MAGIC = 0x56544E50, // "VTNP"
   // Bit 30 set on a big-endian host; this one is little-endian.
   NETPLAY_PLATFORM_WORD = 0x00020004,
   NETPLAY_PLATFORM_BIG_ENDIAN = 0x40000000,
   NETPLAY_COMPRESSION_ZLIB = 1,
   NETPLAY_PROTOCOL_VERSION = 5,
   NETPLAY_IMPLEMENTATION = 0x201,

   NETPLAY_PASSWORD_MAX = 127,
   NETPLAY_PASSWORD_HASH_LEN = 64, // lower-case hexadecimal digits, no terminator
   NETPLAY_INFO_SIZE = 68,
   NETPLAY_INFO_TEXT_LEN = 32,
   NETPLAY_SYNC_FIXED_SIZE = 184,
   NETPLAY_MODE_SIZE = 60,
   // An input message of 15 words in all: command, size, frame, client and
   // at most 11 input words.
   NETPLAY_INPUT_MAX_WORDS = 11,
   NETPLAY_MAX_STALL = 60,

   // The play request word.
   NETPLAY_PLAY_SLAVE = 0x80000000u,
   NETPLAY_PLAY_SHARE_SHIFT = 16,
   NETPLAY_PLAY_DEVICES = 0xFFFF,
   // The mode word.
   NETPLAY_MODE_YOU = 0x80000000u,
   NETPLAY_MODE_PLAYING = 0x40000000u,
   NETPLAY_MODE_SLAVE = 0x20000000u,
   NETPLAY_MODE_CLIENT = 0xFFFF,
   // The client word of a sync: some peer is paused.
   NETPLAY_SYNC_PAUSED = 0x80000000u,

   // MODE_REFUSED reasons.
   NETPLAY_REFUSE_NOT_PERMITTED = 1,
   NETPLAY_REFUSE_NO_SLOTS = 2,
   NETPLAY_REFUSE_TOO_FAST = 3,
   NETPLAY_REFUSE_NOT_AVAILABLE = 4
};

// The biggest save RAM a sync may carry; a larger size word is refused.
#define NETPLAY_SYNC_MAX_SAVE_RAM (16u * 1024u * 1024u)

// The payload of a MODE message (words in network order).
struct netplay_mode_payload
{
   uint32_t frame;
   uint32_t mode;
   uint32_t devices;
   uint8_t share_modes[16];
   char nick[32];
};
static_assert(sizeof(struct netplay_mode_payload) == NETPLAY_MODE_SIZE, "MODE is 60 bytes on the wire");

static inline uint32_t netplay_be32(uint32_t value)
{
   return __builtin_bswap32(value);
}

// The header this side sends, in network order.
void netplay_header_encode(uint32_t out[NETPLAY_HEADER_WORDS], uint32_t salt);

enum netplay_header_verdict
{
   NETPLAY_HEADER_OK = 0,
   NETPLAY_HEADER_NOT_VANTORO = 1, // wrong magic
   NETPLAY_HEADER_OLD_VERSION = 2, // protocol version below ours
   NETPLAY_HEADER_ENDIAN = 3,      // byte orders differ for an endian-sensitive core
   NETPLAY_HEADER_PLATFORM = 4     // platform words differ for a platform-sensitive core
};

// The verdict on a peer's header (words in network order) for a core of
// these netplay quirks, checked in the order above.
enum netplay_header_verdict netplay_header_check(const uint32_t words[NETPLAY_HEADER_WORDS], uint64_t quirks);
// The catalogue message of a refusal; 0 for none.
unsigned netplay_header_verdict_message(enum netplay_header_verdict verdict);
// True when the peer's implementation word is another build's (only a
// warning).
bool netplay_header_other_build(const uint32_t words[NETPLAY_HEADER_WORDS]);

// SHA-256 of "%08X" of salt followed by the password (at most 127
// characters; none adds nothing) as 64 lower-case hexadecimal digits and a
// terminating 0.
void netplay_password_hash(char out[NETPLAY_PASSWORD_HASH_LEN + 1], uint32_t salt, const char *password);
// len bytes compared without an early stop, so the time taken tells nothing
// of where they differ.
bool netplay_bytes_equal(const void *a, const void *b, size_t len);

// The share-mode byte a client asks for from "netplay_share_digital" (0 or
// 1 none, 2 OR, 3 XOR, 4 vote) and "netplay_share_analog" (0 or 1 none,
// 2 largest, 3 average).
uint8_t netplay_share_mode_request(unsigned digital, unsigned analog);
// A non-zero request as the server grants it: OR and largest where it
// named none, the no-preference bit cleared.
uint8_t netplay_share_mode_complete(uint8_t share_mode);

// The catalogue message a client shows for a MODE_REFUSED reason.
unsigned netplay_refusal_message(uint32_t reason);

// Keyboard key indexes (1 to 136) and the core API's key codes.
enum
{
   NETPLAY_KEY_COUNT = 137,
   NETPLAY_KEY_CODE_LIMIT = 324 // key codes at or above it have no index
};
// The key code of index (0 for none).
unsigned netplay_key_code(unsigned index);
// Builds the reverse table, once.
void netplay_key_index_init(void);
// The index of a key code (0 for a code without one); the table must be
// built.
unsigned netplay_key_index(unsigned code);

#endif
