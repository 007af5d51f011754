#ifndef NETWORK_CHEEVOS_CHEEVOS_REQUEST_H
#define NETWORK_CHEEVOS_CHEEVOS_REQUEST_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The addresses of the achievements service's requests and what is checked
// of the texts that enter them or come back from it. Every builder writes a
// whole URL into out (CHEEVOS_URL_SIZE bytes) or refuses: false, out empty.
// The user name and the token are encoded in every request, so that a
// blank, '&' or a line break cannot rewrite it; ordinary names are sent as
// they stand.

enum
{
   CHEEVOS_URL_SIZE = 256,
   CHEEVOS_BADGE_NAME_MAX = 15,
   // A badge name and "_lock.png".
   CHEEVOS_BADGE_FILE_SIZE = CHEEVOS_BADGE_NAME_MAX + 9 + 1,
   CHEEVOS_ACCOUNT_TEXT_MAX = 31
};

// Letters, digits and "-_.~" copied, every other byte as "%xx". out needs
// 3 × length + 1 bytes; when it has fewer, nothing is written but an empty
// text and the result is false: a secret is never sent cut.
bool cheevos_url_encode(const char *text, char *out, size_t size);

// True for a base address that keeps secrets private ("https://").
bool cheevos_url_is_secure(const char *base);

// base is a setting such as "https://host" or "https://host:port/path";
// a final '/' is allowed. key is 'p' (password) or 't' (token).
bool cheevos_url_login(char *out, const char *base, const char *user, char key, const char *secret);
bool cheevos_url_gameid(char *out, const char *base, const uint8_t md5[16]);
bool cheevos_url_patch(char *out, const char *base, const char *user, const char *token, uint32_t game);
bool cheevos_url_unlocks(char *out, const char *base, const char *user, const char *token, uint32_t game,
                         bool hardcore);
bool cheevos_url_activity(char *out, const char *base, const char *user, const char *token, uint32_t game);
bool cheevos_url_award(char *out, const char *base, const char *user, const char *token, uint32_t id, bool hardcore);
bool cheevos_url_lboard(char *out, const char *base, const char *user, const char *token, uint32_t id, int32_t value);
// The picture host's address of a badge file (see cheevos_badge_file).
bool cheevos_url_badge(char *out, const char *base, const char *file);

// The signature of a leaderboard entry: the MD5 of "%u%s%u" (id, user
// name, id) as 32 lower-case hexadecimal digits in out (33 bytes).
void cheevos_lboard_signature(char out[33], uint32_t id, const char *user);

// A token as the service may give it: 1 to 31 letters and digits.
bool cheevos_token_is_valid(const char *token);

// A badge name fit to be a file name: 1 to 15 letters, digits, '_' or '-'.
bool cheevos_badge_name_is_valid(const char *name);
// "<name>.png" or "<name>_lock.png" into out (CHEEVOS_BADGE_FILE_SIZE
// bytes); false, out empty, for a name that is not valid.
bool cheevos_badge_file(char *out, const char *name, bool locked);

#endif
