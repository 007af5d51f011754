#ifndef NETWORK_CHEEVOS_CHEEVOS_PATCH_H
#define NETWORK_CHEEVOS_CHEEVOS_PATCH_H

#include <stddef.h>
#include <stdint.h>

// The service's answers: the patch data of a game (its achievements and
// leaderboards) and the single values of its other answers. Keys are
// known by the djb2 hash of their text as it stands between the quotes.
enum cheevos_json_key : uint32_t
{
   CHEEVOS_JSON_KEY_ID = 0x005973F2u,
   CHEEVOS_JSON_KEY_MEMADDR = 0x1E76B53Fu,
   CHEEVOS_JSON_KEY_TITLE = 0x0E2A9A07u,
   CHEEVOS_JSON_KEY_DESCRIPTION = 0xE61A1F69u,
   CHEEVOS_JSON_KEY_POINTS = 0xCA8FCE22u,
   CHEEVOS_JSON_KEY_AUTHOR = 0xA804EDB8u,
   CHEEVOS_JSON_KEY_MODIFIED = 0xDCEA4FE6u,
   CHEEVOS_JSON_KEY_CREATED = 0x3A84721Du,
   CHEEVOS_JSON_KEY_BADGENAME = 0x887685D9u,
   CHEEVOS_JSON_KEY_FLAGS = 0x0D2E96B2u,
   CHEEVOS_JSON_KEY_ACHIEVEMENTS = 0x69749AE1u,
   CHEEVOS_JSON_KEY_LEADERBOARDS = 0xF1247D2Du,
   CHEEVOS_JSON_KEY_MEM = 0x0B8807E4u,
   CHEEVOS_JSON_KEY_FORMAT = 0xB341208Eu,
   CHEEVOS_JSON_KEY_CONSOLEID = 0x071656E5u,
   CHEEVOS_JSON_KEY_GAMEID = 0xB4960EECu,
   CHEEVOS_JSON_KEY_ERROR = 0x0D2011CFu,
   CHEEVOS_JSON_KEY_TOKEN = 0x0E2DBD26u
};

// The patch's "Flags" of the two sets.
enum
{
   CHEEVOS_FLAGS_CORE = 3,
   CHEEVOS_FLAGS_UNOFFICIAL = 5
};

struct cheevo;

// The last string, number, boolean ("true", "false") or null ("null")
// value of a key whose hash is key, copied into out (always terminated
// when size > 0). 0; -1 when the text is no JSON, the key has no such
// value or the value does not fit (out is then empty).
int cheevos_json_get(const char *json, uint32_t key, char *out, size_t size);

// Reads a patch into the sets and leaderboards of the client, replacing
// the ones it had. 0; -1 when the text is no JSON (what was loaded stays)
// or an entry fails (nothing stays loaded).
int cheevos_parse_patch(const char *json);

// Releases an achievement's texts and requirements.
void cheevos_free_cheevo(struct cheevo *cheevo);

// Of a text of length bytes inside the patch: a zero-terminated copy
// (an empty one for NULL), NULL when memory runs out; its signed decimal
// value.
char *cheevos_slice_copy(const char *text, size_t length);
int32_t cheevos_slice_number(const char *text, size_t length);

#endif
