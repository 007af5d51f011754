/*
 * Builds the request URLs of the achievements service and checks the tokens and badge names that
 * go with them. Requests made for a user first pass the name and token through url_account_encode,
 * then url_format joins the base address with a path and query. Each step refuses a text that does
 * not fit, and a refused URL is left empty, so callers can go by the result alone. The game lookup
 * and the badge picture carry no account.
 */
#include "network/cheevos/cheevos_request.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "kelora-common/hash/md5.h"

// ASCII only, whatever the locale says.
static bool ascii_alnum(unsigned char c)
{
   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static bool url_plain_byte(unsigned char c)
{
   return ascii_alnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

bool cheevos_url_encode(const char *text, char *out, size_t size)
{
   if (!out || size == 0)
      return false;
   out[0] = '\0';
   if (!text)
      return false;
   size_t len = strlen(text);
   // Room is asked for the worst case, three bytes for each input byte, even when nothing needs
   // encoding: "ab" wants 7 bytes. out must not be the same buffer as text, since it was emptied
   // above.
   if (size < 3 * len + 1)
      return false;
   static const char hex[] = "0123456789abcdef";
   char *at = out;
   // Read as unsigned bytes, so that a byte above 127 gives a valid index into hex: 0xE9 becomes
   // "%e9", and '&' becomes "%26".
   for (const unsigned char *p = (const unsigned char *)text; *p; p++)
   {
      if (url_plain_byte(*p))
         *at++ = (char)*p;
      else
      {
         *at++ = '%';
         *at++ = hex[*p >> 4];
         *at++ = hex[*p & 15];
      }
   }
   *at = '\0';
   return true;
}

bool cheevos_url_is_secure(const char *base)
{
   return base && strncasecmp(base, "https://", 8) == 0 && base[8];
}

// base, then path and query from format; refused rather than cut.
static bool url_format(char *out, const char *base, const char *format, ...) __attribute__((format(gnu_printf, 3, 4)));
static bool url_format(char *out, const char *base, const char *format, ...)
{
   out[0] = '\0';
   if (!base || !*base)
      return false;
   size_t base_len = strlen(base);
   // The formats begin with '/', so a final one in the base would be doubled. Only one is dropped.
   if (base[base_len - 1] == '/')
      base_len--;
   // Without this test the copy could overrun out, and the room left, an unsigned number, would
   // wrap.
   if (base_len >= CHEEVOS_URL_SIZE)
      return false;
   memcpy(out, base, base_len);
   va_list args;
   va_start(args, format);
   int n = vsnprintf(out + base_len, CHEEVOS_URL_SIZE - base_len, format, args);
   va_end(args);
   // vsnprintf returns the length it wanted without the terminator, so a result equal to the room
   // is already cut. A base of 20 characters leaves 236 bytes, hence at most 235 characters.
   if (n < 0 || (size_t)n >= CHEEVOS_URL_SIZE - base_len)
   {
      out[0] = '\0';
      return false;
   }
   return true;
}

// The user name and the token, encoded; false when either is empty.
struct url_account
{
   // 3 * 31 + 1 = 94 bytes. A name of 32 characters would ask for 97 and is refused.
   char user[3 * CHEEVOS_ACCOUNT_TEXT_MAX + 1];
   char token[3 * CHEEVOS_ACCOUNT_TEXT_MAX + 1];
};

// Stops at the first text that fails, which can leave token unset, so account must not be used
// after false.
static bool url_account_encode(struct url_account *account, const char *user, const char *token)
{
   return user && *user && token && *token && cheevos_url_encode(user, account->user, sizeof(account->user)) &&
          cheevos_url_encode(token, account->token, sizeof(account->token));
}

bool cheevos_url_login(char *out, const char *base, const char *user, char key, const char *secret)
{
   struct url_account a;
   // url_format empties out itself, but it is not reached when the account is refused. The other
   // builders with an account do the same.
   out[0] = '\0';
   if (!url_account_encode(&a, user, secret))
      return false;
   // The secret travels in a.token whether it is a password or a token, so a password is held to
   // the same 31 bytes.
   return url_format(out, base, "/dorequest.php?r=login&u=%s&%c=%s", a.user, key, a.token);
}

bool cheevos_url_gameid(char *out, const char *base, const uint8_t m[16])
{
   return url_format(out, base,
                     "/dorequest.php?r=gameid&m=%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x", m[0],
                     m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]);
}

bool cheevos_url_patch(char *out, const char *base, const char *user, const char *token, uint32_t game)
{
   struct url_account a;
   out[0] = '\0';
   return url_account_encode(&a, user, token) &&
          url_format(out, base, "/dorequest.php?r=patch&g=%u&u=%s&t=%s", (unsigned)game, a.user, a.token);
}

bool cheevos_url_unlocks(char *out, const char *base, const char *user, const char *token, uint32_t game, bool hardcore)
{
   struct url_account a;
   out[0] = '\0';
   return url_account_encode(&a, user, token) && url_format(out, base, "/dorequest.php?r=unlocks&u=%s&t=%s&g=%u&h=%d",
                                                            a.user, a.token, (unsigned)game, hardcore ? 1 : 0);
}

bool cheevos_url_activity(char *out, const char *base, const char *user, const char *token, uint32_t game)
{
   struct url_account a;
   out[0] = '\0';
   // The game goes into m here; the patch and unlocks requests carry it in g.
   return url_account_encode(&a, user, token) &&
          url_format(out, base, "/dorequest.php?r=postactivity&u=%s&t=%s&a=3&m=%u", a.user, a.token, (unsigned)game);
}

bool cheevos_url_award(char *out, const char *base, const char *user, const char *token, uint32_t id, bool hardcore)
{
   struct url_account a;
   out[0] = '\0';
   return url_account_encode(&a, user, token) &&
          url_format(out, base, "/dorequest.php?r=awardachievement&u=%s&t=%s&a=%u&h=%d", a.user, a.token, (unsigned)id,
                     hardcore ? 1 : 0);
}

bool cheevos_url_lboard(char *out, const char *base, const char *user, const char *token, uint32_t id, int32_t value)
{
   struct url_account a;
   out[0] = '\0';
   if (!url_account_encode(&a, user, token))
      return false;
   char signature[33];
   // Signs the name as it stands, not the encoded form that goes into the URL.
   cheevos_lboard_signature(signature, id, user);
   return url_format(out, base, "/dorequest.php?r=submitlbentry&u=%s&t=%s&i=%u&s=%d&v=%s", a.user, a.token,
                     (unsigned)id, (int)value, signature);
}

bool cheevos_url_badge(char *out, const char *base, const char *file)
{
   // file enters the path without encoding, so it should come from cheevos_badge_file, whose
   // characters need none.
   return url_format(out, base, "/Badge/%s", file);
}

void cheevos_lboard_signature(char out[33], uint32_t id, const char *user)
{
   char text[64];
   // A name of up to 31 bytes fits: 10 + 31 + 10 digits and letters and the terminator make 52. Id
   // 12 and user "bob" give "12bob12".
   snprintf(text, sizeof(text), "%u%s%u", (unsigned)id, user ? user : "", (unsigned)id);
   md5_context ctx;
   uint8_t digest[16];
   md5_init(&ctx);
   md5_update(&ctx, text, strlen(text));
   md5_final(digest, &ctx);
   // Each round writes two digits and a terminator that the next round overwrites; the last one
   // lands in out[32].
   for (int i = 0; i < 16; i++)
      snprintf(out + 2 * i, 3, "%02x", digest[i]);
}

bool cheevos_token_is_valid(const char *token)
{
   size_t len = token ? strlen(token) : 0;
   // The same limit as url_account, so a valid token always fits there and is encoded to itself.
   if (len == 0 || len > CHEEVOS_ACCOUNT_TEXT_MAX)
      return false;
   for (size_t i = 0; i < len; i++)
      if (!ascii_alnum((unsigned char)token[i]))
         return false;
   return true;
}

bool cheevos_badge_name_is_valid(const char *name)
{
   size_t len = name ? strlen(name) : 0;
   if (len == 0 || len > CHEEVOS_BADGE_NAME_MAX)
      return false;
   // Neither '.' nor '/' is allowed, so the name cannot point to another folder or bring its own
   // extension.
   for (size_t i = 0; i < len; i++)
      if (!ascii_alnum((unsigned char)name[i]) && name[i] != '_' && name[i] != '-')
         return false;
   return true;
}

bool cheevos_badge_file(char *out, const char *name, bool locked)
{
   out[0] = '\0';
   if (!cheevos_badge_name_is_valid(name))
      return false;
   // The checked name makes the size certain: 15 characters, 9 for "_lock.png" and the terminator
   // are the 25 bytes of out.
   snprintf(out, CHEEVOS_BADGE_FILE_SIZE, "%s%s", name, locked ? "_lock.png" : ".png");
   return true;
}
