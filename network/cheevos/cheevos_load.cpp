/*
 * Identifies the running content with the achievement service, logs the account in, and fetches
 * the patch data, the unlock lists and the badge pictures. cheevos_load_start copies the content
 * and settings into one state record and queues a task; each handler call then runs a single step,
 * so a slow transfer is spread over many calls. A step that needs the network writes st->url and
 * passes through STEP_GET, which returns to the step named in after_get with st->answer set or
 * NULL. The login result goes back to the settings on the main thread through
 * cheevos_apply_account, under task_lock.
 */
#include "network/cheevos/cheevos_load.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/formats/json/json_sax.h"
#include "kelora-common/hash/md5.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/threads/threads.h"
#include "kelora-common/time/perf_counter.h"
#include "messages/msg_hash.h"
#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_patch.h"
#include "network/cheevos/cheevos_request.h"
#include "network/net_http.h"
#include "run/run_state.h"

// 64 MiB. Content from memory and content from a file are both cut to this length, so anything
// longer is hashed by its first 64 MiB.
static const size_t LOAD_CONTENT_MAX = 0x4000000;
// Bytes read from the file in one task call, and also the size of the zero block that md5_zeros
// feeds to the hash.
static const size_t LOAD_READ_PIECE = 4096;
enum
{
   LOAD_GET_ATTEMPTS = 5,
   LOAD_PATH_SIZE = 4096
};
// Three seconds, in the microseconds that load_clock counts. It is measured across task calls and
// never slept through.
static const uint64_t LOAD_RETRY_WAIT_USEC = 3000000;

static uint64_t (*load_clock)(void) = perf_monotonic_usec;

// NULL puts the monotonic clock back, so load_clock can be called without a check.
void cheevos_load_set_clock(uint64_t (*clock_usec)(void))
{
   load_clock = clock_usec ? clock_usec : perf_monotonic_usec;
}

// Where the task resumes at its next call.
enum load_step
{
   STEP_START,
   STEP_READ,
   STEP_IDENTIFY,
   STEP_GAMEID_ANSWER,
   STEP_LOGIN,
   STEP_LOGIN_ANSWER,
   STEP_PATCH,
   STEP_PATCH_ANSWER,
   STEP_UNLOCKS_ANSWER,
   STEP_ACTIVITY_ANSWER,
   STEP_BADGE,
   STEP_BADGE_ANSWER,
   STEP_GET,
   STEP_END
};

// The phases of one GET with its attempts.
enum get_phase
{
   GET_CONNECT,
   GET_RECEIVE,
   GET_WAIT
};

// The settings the task reads, copied on the main thread when it starts:
// the menu may change them while it runs.
struct load_settings
{
   char user[32];
   char password[32];
   char token[32];
   char service[255];
   char pictures[255];
   char thumbnails[LOAD_PATH_SIZE];
   bool xmb;
   bool badges;
   bool verbose;
};

// Everything one load owns, freed by load_state_free whichever step the task stops at. It comes
// from calloc, so the zero values are the starting point: STEP_START, METHOD_SNES, no game id and
// no answer. A NULL content at the start means that the file at path has to be read first.
struct cheevos_load_state
{
   uint8_t *content;
   size_t len;
   char *path;
   file_stream *stream;
   // Bytes still to be read; the next piece is stored at content + (len - remaining).
   size_t remaining;
   char *extensions; // the core's, "|"-joined
   struct load_settings s;

   unsigned method;     // the next hashing method to try
   unsigned ext_cursor; // offset into extensions of the next extension
   uint32_t game_id;

   enum load_step step;
   enum load_step after_get; // where a GET returns
   bool hardcore_list;       // which unlock list is being fetched
   // Holds the request being made. For a login it carries the password or token, so it is wiped
   // after the login answer and again when the record is freed.
   char url[CHEEVOS_URL_SIZE];
   char *answer; // zero-terminated, or NULL: no answer
   size_t answer_len;
   enum get_phase get_phase;
   unsigned attempt;
   uint64_t wait_start;
   struct http_transfer *transfer;

   unsigned badge_index;
   unsigned badge_picture; // 0 unlocked, 1 locked
   char badge_path[LOAD_PATH_SIZE];
};

// --- Hashing methods ---------------------------------------------------------

enum load_method
{
   // The order matters twice: methods are tried from first to last, and the value is the index
   // into method_extensions. A new method needs its entry there at the same position.
   METHOD_SNES,
   METHOD_GENESIS,
   METHOD_LYNX,
   METHOD_NES,
   METHOD_GENERIC,
   METHOD_FILENAME,
   METHOD_COUNT
};

// Each list ends with NULL, which stops the loop in method_selected_by.
static const char *const snes_extensions[] = {"smc", "fig", "sfc", "gd3", "gd7", "dx2", "bsx", "swc", NULL};
static const char *const genesis_extensions[] = {"mdx", "md",  "smd", "gen", "bin", "cue",
                                                 "iso", "sms", "gg",  "sg",  NULL};
static const char *const lynx_extensions[] = {"lnx", NULL};
// A NULL entry means that the method runs whatever the extensions are; its own check of the
// content in method_digest decides whether it applies.
static const char *const *const method_extensions[METHOD_COUNT] = {
   snes_extensions, genesis_extensions, lynx_extensions, NULL, NULL, NULL};

// ext points into the "|"-joined list and is not zero-terminated, hence the length. The method
// must have an extension list, because the loop reads it without a NULL check.
static bool method_selected_by(unsigned method, const char *ext, size_t len)
{
   // Hashes compared as the core wrote them: "SMC" is not "smc".
   uint32_t hash = msg_hash_djb2_bytes(ext, len);
   for (const char *const *e = method_extensions[method]; *e; e++)
      if (msg_hash_djb2(*e) == hash)
         return true;
   return false;
}

// Hashes the bytes from from up to, but not including, to. The end is clipped to the content and
// an empty range adds nothing, so a caller cannot make it read past the buffer.
static void md5_range(md5_context *ctx, const struct cheevos_load_state *st, size_t from, size_t to)
{
   if (to > st->len)
      to = st->len;
   if (from < to)
      md5_update(ctx, st->content + from, to - from);
}

// Feeds count zero bytes to the hash in blocks of at most 4096, so padding of several megabytes
// needs no buffer of that size.
static void md5_zeros(md5_context *ctx, size_t count)
{
   static const uint8_t zeros[LOAD_READ_PIECE] = {0};
   while (count)
   {
      size_t piece = count < sizeof(zeros) ? count : sizeof(zeros);
      md5_update(ctx, zeros, piece);
      count -= piece;
   }
}

// The digest of the content as method sees it; false when the method
// rejects the content or has nothing to hash.
static bool method_digest(const struct cheevos_load_state *st, unsigned method, uint8_t digest[16])
{
   md5_context ctx;
   md5_init(&ctx);
   const uint8_t *c = st->content;
   size_t len = st->len;
   switch (method)
   {
      // Accepts content only when 512 bytes are left over after whole 8192-byte blocks, and hashes
      // what follows those 512. A length of 524800 is 64 * 8192 + 512 and passes; 524288 has no
      // remainder, is rejected here and is left to the later methods.
      case METHOD_SNES:
         if (len < 8192 || len % 8192 != 512)
            return false;
         md5_range(&ctx, st, 512, len);
         break;
      case METHOD_GENESIS:
         if (len == 0)
            return false;
         md5_range(&ctx, st, 0, len);
         // Shorter content is hashed as if zeros filled it up to 0x600000 (6291456) bytes. For
         // 524288 bytes of content, 5767168 zeros follow. Longer content is hashed whole, with no
         // padding.
         if (len < 0x600000)
            md5_zeros(&ctx, 0x600000 - len);
         break;
      case METHOD_LYNX:
         // The length test comes first so that memcmp never reads past short content, and so that
         // at least one byte is left after the 64-byte header.
         if (len <= 64 || memcmp(c, "LYNX\0", 5) != 0)
            return false;
         md5_range(&ctx, st, 64, len);
         break;
      case METHOD_NES:
         // The 16 header bytes must be present and start with the signature; they stay out of the
         // digest. Content of exactly 16 bytes passes and gives the digest of nothing.
         if (len < 16 || memcmp(c, "NES\x1a", 4) != 0)
            return false;
         md5_range(&ctx, st, 16, len);
         break;
      case METHOD_GENERIC:
         if (len == 0)
            return false;
         md5_range(&ctx, st, 0, len);
         break;
      case METHOD_FILENAME:
      {
         // Needs the path and not the content. The hashed text is the base name up to its last
         // dot: "Game (v1.1).zip" gives "Game (v1.1)", and a name without a dot is used whole.
         if (!st->path || !*st->path)
            return false;
         const char *base = path_basename(st->path);
         const char *dot = strrchr(base, '.');
         md5_update(&ctx, base, dot ? (size_t)(dot - base) : strlen(base));
         break;
      }
      default:
         return false;
   }
   md5_final(digest, &ctx);
   return true;
}

// --- The state record --------------------------------------------------------

static void load_state_free(struct cheevos_load_state *st)
{
   if (!st)
      return;
   // A cancelled task can stop in the middle of a read or a transfer, so both may still be open
   // here.
   if (st->stream)
      file_stream_close(st->stream);
   if (st->transfer)
   {
      // The received data is freed apart from the transfer record, as in get_step.
      free(st->transfer->data);
      http_transfer_free(st->transfer);
   }
   free(st->content);
   free(st->path);
   free(st->extensions);
   free(st->answer);
   // The account's secrets do not outlive the task.
   memset(&st->s, 0, sizeof(st->s));
   memset(st->url, 0, sizeof(st->url));
   free(st);
}

// Resetting the pointer matters as much as freeing: later steps read NULL as "no answer", and
// load_state_free frees the field again.
static void answer_release(struct cheevos_load_state *st)
{
   free(st->answer);
   st->answer = NULL;
   st->answer_len = 0;
}

// The text goes in as an argument of "%s", so a percent sign in it is not taken for a format.
static void load_message(struct task_record *task, unsigned duration, const char *text)
{
   task_queue_push_message(task, 0, duration, false, "%s", text);
}

// What the login decided, for the main thread to apply to the settings.
enum account_result
{
   ACCOUNT_NONE,
   ACCOUNT_LOGGED_IN,
   ACCOUNT_REFUSED
};
// Written by the task and read by cheevos_apply_account; both sides hold task_lock. It lives
// outside the state record because that record is already freed when the task's callback runs.
static enum account_result account_result;

static void account_result_set(enum account_result result)
{
   struct cheevos_locals *locals = cheevos_get_state();
   mutex_lock(locals->task_lock);
   account_result = result;
   mutex_unlock(locals->task_lock);
}

// Consumes the result: it is reset to ACCOUNT_NONE under the lock, so a second call without a new
// login returns false and leaves the settings alone. A login replaces the stored password by the
// token, which the next login then uses; a refusal clears the stored token. Before the first load
// creates task_lock there is nothing to apply.
bool cheevos_apply_account(struct settings *settings)
{
   struct cheevos_locals *locals = cheevos_get_state();
   if (!settings || !locals->task_lock)
      return false;
   mutex_lock(locals->task_lock);
   enum account_result result = account_result;
   account_result = ACCOUNT_NONE;
   // The token is copied out while the lock is held so that the settings can be written after
   // releasing it. The copy is wiped before returning.
   char token[CHEEVOS_TOKEN_SIZE];
   strlcpy(token, locals->token, sizeof(token));
   mutex_unlock(locals->task_lock);
   if (result == ACCOUNT_LOGGED_IN)
   {
      settings->arrays.cheevos_password[0] = '\0';
      strlcpy(settings->arrays.cheevos_token, token, sizeof(settings->arrays.cheevos_token));
   }
   else if (result == ACCOUNT_REFUSED)
      settings->arrays.cheevos_token[0] = '\0';
   memset(token, 0, sizeof(token));
   if (result == ACCOUNT_NONE)
      return false;
   settings->modified = true;
   return true;
}

// --- GET with attempts -------------------------------------------------------

static enum load_step get_begin(struct cheevos_load_state *st, enum load_step after)
{
   // The URL must already be in st->url when a GET begins, because STEP_GET connects to whatever
   // stands there. Dropping the old answer first is what lets NULL mean failure at the end.
   answer_release(st);
   st->after_get = after;
   st->attempt = 0;
   st->get_phase = GET_CONNECT;
   return STEP_GET;
}

// Only notes the time; the waiting itself is done by get_step returning false until the interval
// has passed.
static void get_wait(struct cheevos_load_state *st)
{
   st->wait_start = load_clock();
   st->get_phase = GET_WAIT;
}

// The next attempt, or the end without an answer after the last one.
static bool get_next_attempt(struct cheevos_load_state *st, bool wait)
{
   // attempt counts the failures so far. The first four make it 1 to 4 and lead to another try;
   // the fifth makes it 5 and ends the GET with st->answer still NULL.
   if (++st->attempt >= LOAD_GET_ATTEMPTS)
   {
      log_warn("[CHEEVOS]: Couldn't connect to server after %d tries\n", LOAD_GET_ATTEMPTS);
      return true;
   }
   if (wait)
      get_wait(st);
   else
      st->get_phase = GET_CONNECT;
   return false;
}

// One step of the GET of st->url; true when it ended (st->answer holds
// the body, or NULL when every attempt failed). The URL is never logged:
// it carries the account's token.
static bool get_step(struct cheevos_load_state *st)
{
   switch (st->get_phase)
   {
      case GET_WAIT:
         // Returning false keeps the task in STEP_GET, so other tasks can run while the three
         // seconds pass.
         if (load_clock() - st->wait_start < LOAD_RETRY_WAIT_USEC)
            return false;
         st->get_phase = GET_CONNECT;
         return false;
      case GET_CONNECT:
      {
         if (st->attempt > 0)
            log_info("[CHEEVOS]: Retrying HTTP request: %u of %d\n", st->attempt + 1, LOAD_GET_ATTEMPTS);
         struct http_connection *conn = http_connection_new(st->url, "GET", NULL);
         if (!conn)
            return get_next_attempt(st, true);
         http_connection_iterate(conn);
         // A connection that is not done after this one iteration uses up an attempt, and the next
         // attempt starts without the wait. A connection that cannot be created, or a request that
         // cannot be sent, does wait.
         if (!http_connection_done(conn))
         {
            http_connection_free(conn);
            return get_next_attempt(st, false);
         }
         st->transfer = http_request_send(conn);
         http_connection_free(conn);
         if (!st->transfer)
            return get_next_attempt(st, true);
         st->get_phase = GET_RECEIVE;
         return false;
      }
      case GET_RECEIVE:
      {
         if (!http_update(st->transfer, NULL, NULL))
            return false;
         struct http_transfer *t = st->transfer;
         // The state gives up the transfer before it is freed below; otherwise load_state_free
         // would free it a second time.
         st->transfer = NULL;
         bool ok = !http_error(t) && t->data;
         // The extra byte holds a terminating zero, so the JSON functions can read the body as a
         // string. answer_len keeps the true length for pictures, which may contain zero bytes.
         if (ok && (st->answer = (char *)malloc(t->len + 1)) != NULL)
         {
            memcpy(st->answer, t->data, t->len);
            st->answer[t->len] = '\0';
            st->answer_len = t->len;
         }
         free(t->data);
         http_transfer_free(t);
         // A NULL answer here covers an HTTP error, a reply without data and a failed allocation
         // alike; each costs one attempt.
         if (st->answer)
            return true;
         return get_next_attempt(st, false);
      }
   }
   return true;
}

// --- Identification ----------------------------------------------------------

// Runs method; a GET of the game id when it hashed something.
static bool identify_run(struct cheevos_load_state *st, unsigned method, enum load_step *next)
{
   uint8_t digest[16];
   // No digest means no request, and identify_next goes straight on to the following method in the
   // same call.
   if (!method_digest(st, method, digest))
   {
      // Plain content with nothing in it keeps the game id as it was.
      if (method != METHOD_GENERIC && method != METHOD_FILENAME)
         st->game_id = 0;
      return false;
   }
   if (!cheevos_url_gameid(st->url, st->s.service, digest))
   {
      log_warn("[CHEEVOS]: the service address is too long for a request.\n");
      return false;
   }
   *next = get_begin(st, STEP_GAMEID_ANSWER);
   return true;
}

// The next method to run: the ones the core's extensions select first, in
// order, then the ones that need no extension. STEP_END when none is left.
static enum load_step identify_next(struct cheevos_load_state *st)
{
   enum load_step next = STEP_END;
   // method and ext_cursor live in the state because the search is interrupted by a GET after each
   // digest. When the service does not know the digest, identify_answer calls back in and the loop
   // goes on with the following method.
   while (st->method < METHOD_COUNT)
   {
      unsigned method = st->method;
      if (method_extensions[method])
      {
         const char *list = st->extensions ? st->extensions : "";
         const char *ext = list + st->ext_cursor;
         // The end of the list without a match drops this method and rewinds the cursor for the
         // next. With "bin|md", METHOD_SNES moves the cursor from 0 to 4 to 6 and finds nothing,
         // then METHOD_GENESIS starts at 0 and matches "bin".
         if (!*ext)
         {
            st->method++;
            st->ext_cursor = 0;
            continue;
         }
         const char *bar = strchr(ext, '|');
         size_t len = bar ? (size_t)(bar - ext) : strlen(ext);
         // Advances before the test, past the extension and its bar, so an empty or unmatched
         // entry cannot be examined twice.
         st->ext_cursor += (unsigned)(len + (bar ? 1 : 0));
         if (len == 0 || !method_selected_by(method, ext, len))
            continue;
         // The first match runs the method; its other extensions are left.
         st->method++;
         st->ext_cursor = 0;
      }
      else
         st->method++;
      if (identify_run(st, method, &next))
         return next;
   }
   return STEP_END;
}

// An id of 0 means that this digest is not known, so the next method is tried; any other id ends
// the search. A failed GET or an answer without the key leaves game_id as it was.
static enum load_step identify_answer(struct cheevos_load_state *st)
{
   char text[16];
   if (st->answer && cheevos_json_get(st->answer, CHEEVOS_JSON_KEY_GAMEID, text, sizeof(text)) == 0)
      st->game_id = (uint32_t)strtol(text, NULL, 10);
   answer_release(st);
   if (st->game_id)
      return STEP_LOGIN;
   return identify_next(st);
}

// --- Login -------------------------------------------------------------------

static enum load_step login_begin(struct task_record *task, struct cheevos_load_state *st)
{
   struct cheevos_locals *locals = cheevos_get_state();
   // A token from an earlier login is reused, and the login request is skipped.
   if (locals->token[0])
      return STEP_PATCH;
   // A password takes precedence over a stored token; the 'p' or 't' given to cheevos_url_login
   // tells which of the two the secret is.
   bool password = st->s.password[0] != '\0';
   const char *secret = password ? st->s.password : st->s.token;
   if (!st->s.user[0] || !secret[0])
   {
      load_message(task, 300, "Missing Achievements account information.");
      load_message(task, 300, "Please fill in your account information in Settings.");
      log_warn("[CHEEVOS]: no user name, password or token to log in with.\n");
      return STEP_END;
   }
   // Checked before the URL is built, so the secret is not put into a request for an address that
   // is not https.
   if (!cheevos_url_is_secure(st->s.service))
   {
      log_warn("[CHEEVOS]: the service address is not https: the account is not sent.\n");
      load_message(task, 300, "Achievements: Error contacting server.");
      return STEP_END;
   }
   if (!cheevos_url_login(st->url, st->s.service, st->s.user, password ? 'p' : 't', secret))
   {
      log_warn("[CHEEVOS]: the service address is too long for a login.\n");
      load_message(task, 300, "Achievements: Error contacting server.");
      return STEP_END;
   }
   return get_begin(st, STEP_LOGIN_ANSWER);
}

// Three outcomes: no answer ends the task and leaves the stored account as it is; an error or an
// unusable token ends it as refused, which later clears the stored token; a valid token is shared
// through locals and the task goes on to the patch.
static enum load_step login_answer(struct task_record *task, struct cheevos_load_state *st)
{
   memset(st->url, 0, sizeof(st->url));
   if (!st->answer)
   {
      load_message(task, 300, "Achievements: Error contacting server.");
      return STEP_END;
   }
   char error[64];
   char token[CHEEVOS_TOKEN_SIZE];
   if (cheevos_json_get(st->answer, CHEEVOS_JSON_KEY_ERROR, error, sizeof(error)) != 0)
      error[0] = '\0';
   // A non-empty error text wins even if a token is present. The checks run left to right, so
   // token is examined only after it has been filled in.
   bool have_token = !error[0] && cheevos_json_get(st->answer, CHEEVOS_JSON_KEY_TOKEN, token, sizeof(token)) == 0 &&
                     cheevos_token_is_valid(token);
   answer_release(st);
   if (!have_token)
   {
      task_queue_push_message(task, 0, 300, false, "Achievements: %s", error);
      account_result_set(ACCOUNT_REFUSED);
      return STEP_END;
   }
   struct cheevos_locals *locals = cheevos_get_state();
   // The token and the result change under one lock, so cheevos_apply_account cannot see
   // ACCOUNT_LOGGED_IN with an older token.
   mutex_lock(locals->task_lock);
   strlcpy(locals->token, token, sizeof(locals->token));
   account_result = ACCOUNT_LOGGED_IN;
   mutex_unlock(locals->task_lock);
   memset(token, 0, sizeof(token));
   if (st->s.verbose)
      task_queue_push_message(task, 0, 180, false, "Achievements: Logged in as \"%s\".", st->s.user);
   return STEP_PATCH;
}

// --- Patch, unlocks, activity ------------------------------------------------

// The requests after the login carry the token: https only, and whole.
static bool account_url(struct cheevos_load_state *st, bool built)
{
   if (!cheevos_url_is_secure(st->s.service) || !built)
   {
      log_warn("[CHEEVOS]: a request of the account could not be made for this service address.\n");
      return false;
   }
   return true;
}

// Parses the answer into the sets kept in locals. If there is no achievement of either kind and no
// leaderboard, the sets are released and the task ends; otherwise the unlock lists are fetched,
// softcore first.
static enum load_step patch_answer(struct task_record *task, struct cheevos_load_state *st)
{
   if (!st->answer)
      return STEP_END;
   int parsed = cheevos_parse_patch(st->answer);
   answer_release(st);
   if (parsed != 0)
      return STEP_END;
   struct cheevos_locals *locals = cheevos_get_state();
   if (!locals->core.count && !locals->unofficial.count && !locals->lboard_count)
   {
      load_message(task, 300, "This game has no achievements.");
      cheevos_release_sets();
      return STEP_END;
   }
   st->hardcore_list = false;
   const char *token = locals->token;
   if (!account_url(st, cheevos_url_unlocks(st->url, st->s.service, st->s.user, token, st->game_id, false)))
      return STEP_END;
   return get_begin(st, STEP_UNLOCKS_ANSWER);
}

// State of one pass over an unlock list: element is set when the parser enters an array element
// and cleared by the number that follows; bit is the mode whose list is being read.
struct unlock_walk
{
   bool element;
   uint32_t bit;
};

// Registered through array_index. Returning 0 lets the parser go on.
static int unlock_element(void *data)
{
   ((struct unlock_walk *)data)->element = true;
   return 0;
}

// An active bit that is set means still to be earned in that mode, so an unlock clears it. found
// stops the search at the first match and, shared between the two calls in unlock_number, skips
// the unofficial set once the core set had the id.
static void unlock_clear(struct cheevos_set *set, uint32_t id, uint32_t bit, bool *found)
{
   for (unsigned i = 0; !*found && set->records && i < set->count; i++)
      if (set->records[i].id == id)
      {
         set->records[i].active &= ~bit;
         *found = true;
      }
}

static int unlock_number(void *data, const char *text, size_t length)
{
   struct unlock_walk *walk = (struct unlock_walk *)data;
   // Takes only numbers that are array elements. In {"A":3,"B":[12,57]} the 3 is ignored, while 12
   // and 57 clear their records.
   if (!walk->element)
      return 0;
   walk->element = false;
   uint32_t id = (uint32_t)cheevos_slice_number(text, length);
   struct cheevos_locals *locals = cheevos_get_state();
   bool found = false;
   unlock_clear(&locals->core, id, walk->bit, &found);
   unlock_clear(&locals->unofficial, id, walk->bit, &found);
   return 0;
}

static void unlocks_apply(const char *answer, bool hardcore)
{
   struct json_handlers handlers = {};
   handlers.array_index = [](void *data, unsigned) { return unlock_element(data); };
   handlers.number = unlock_number;
   struct unlock_walk walk = {false, hardcore ? (uint32_t)CHEEVOS_ACTIVE_HARDCORE : (uint32_t)CHEEVOS_ACTIVE_SOFTCORE};
   json_parse(answer, &handlers, &walk);
}

// Runs twice. The first pass applies the softcore list and requests the hardcore one; the second
// applies that and goes on to the activity request. A list that could not be fetched is skipped,
// which leaves its bits set as if nothing were unlocked.
static enum load_step unlocks_answer(struct cheevos_load_state *st)
{
   if (st->answer)
      unlocks_apply(st->answer, st->hardcore_list);
   answer_release(st);
   struct cheevos_locals *locals = cheevos_get_state();
   if (!st->hardcore_list)
   {
      // Set before the URL is tried, so that the answer to this request is applied to the hardcore
      // bit.
      st->hardcore_list = true;
      if (account_url(st, cheevos_url_unlocks(st->url, st->s.service, st->s.user, locals->token, st->game_id, true)))
         return get_begin(st, STEP_UNLOCKS_ANSWER);
   }
   // Both lists are in: the frame loop may test the sets from now on.
   __atomic_store_n(&locals->loaded, true, __ATOMIC_RELEASE);
   if (account_url(st, cheevos_url_activity(st->url, st->s.service, st->s.user, locals->token, st->game_id)))
      return get_begin(st, STEP_ACTIVITY_ANSWER);
   // Without a request the next step still has to run, because it shows the progress message and
   // starts the badges. It copes with having no answer.
   return STEP_ACTIVITY_ANSWER;
}

// The answer's content is not read; its arrival only marks the point to go on. The message counts
// the core records whose bit for the current mode is cleared, so 3 cleared out of 10 shows "3 of
// 10".
static enum load_step activity_answer(struct task_record *task, struct cheevos_load_state *st)
{
   answer_release(st);
   const struct cheevos_locals *locals = cheevos_get_state();
   if (st->s.verbose)
   {
      uint32_t bit = locals->hardcore_active ? CHEEVOS_ACTIVE_HARDCORE : CHEEVOS_ACTIVE_SOFTCORE;
      int unlocked = 0;
      for (unsigned i = 0; i < locals->core.count; i++)
         if (!(locals->core.records[i].active & bit))
            unlocked++;
      task_queue_push_message(task, 0, 360, false, "You have %d of %d achievements unlocked.", unlocked,
                              (int)locals->core.count);
   }
   cheevos_clear_menu_badges();
   // Pictures are fetched only for the "xmb" menu with badges turned on; otherwise the load is
   // complete here.
   if (!st->s.xmb || !st->s.badges)
      return STEP_END;
   char cheevos_dir[LOAD_PATH_SIZE];
   path_join(cheevos_dir, st->s.thumbnails, "cheevos", sizeof(cheevos_dir));
   path_join(st->badge_path, cheevos_dir, "badges", sizeof(st->badge_path));
   path_append_slash(st->badge_path, sizeof(st->badge_path));
   if (!path_is_directory(st->badge_path) && !path_mkdir(st->badge_path))
   {
      log_warn("[CHEEVOS]: the badge folder could not be made.\n");
      return STEP_END;
   }
   st->badge_index = 0;
   st->badge_picture = 0;
   return STEP_BADGE;
}

// --- Badges ------------------------------------------------------------------

static void badge_advance(struct cheevos_load_state *st)
{
   // Each record has two pictures, unlocked and then locked, so the index moves on at every second
   // call.
   if (++st->badge_picture == 2)
   {
      st->badge_picture = 0;
      st->badge_index++;
   }
}

// Length of the path up to and including its last separator of either kind. "/t/cheevos/badges/"
// gives 18, and still does once a file name has been appended, which is how badge_next gets the
// folder back.
static size_t badge_folder_len(const struct cheevos_load_state *st)
{
   const char *slash = strrchr(st->badge_path, '/');
   const char *back = strrchr(st->badge_path, '\\');
   if (back > slash)
      slash = back;
   return slash ? (size_t)(slash - st->badge_path + 1) : 0;
}

// The next badge picture not yet on disk: its GET; STEP_END when none.
static enum load_step badge_next(struct cheevos_load_state *st)
{
   const struct cheevos_locals *locals = cheevos_get_state();
   // A continue moves on through badge_advance, while a return does not: STEP_BADGE_ANSWER
   // advances after the write, so the index keeps naming the picture in flight.
   for (; st->badge_index < locals->core.count; badge_advance(st))
   {
      char file[CHEEVOS_BADGE_FILE_SIZE];
      const char *name = locals->core.records[st->badge_index].badge;
      // A name that is no plain file name gets no picture.
      if (!cheevos_badge_file(file, name, st->badge_picture == 1))
         continue;
      // Cuts off the file name of the previous picture before the new one is appended.
      st->badge_path[badge_folder_len(st)] = '\0';
      strlcat(st->badge_path, file, sizeof(st->badge_path));
      // Pictures already on disk are not fetched again, so a later load asks only for those still
      // absent.
      if (file_stream_exists(st->badge_path))
         continue;
      if (!cheevos_url_badge(st->url, st->s.pictures, file))
         continue;
      return get_begin(st, STEP_BADGE_ANSWER);
   }
   return STEP_END;
}

// A picture reaches its name only whole.
static void badge_write(const struct cheevos_load_state *st)
{
   // The longest badge_path is 4095 characters; ".part" and the zero byte make 4101, which fits
   // into 4104.
   char temp[LOAD_PATH_SIZE + 8];
   snprintf(temp, sizeof(temp), "%s.part", st->badge_path);
   if (!file_stream_write_file(temp, st->answer, (int64_t)st->answer_len) || rename(temp, st->badge_path) != 0)
   {
      file_stream_delete(temp);
      log_warn("[CHEEVOS]: error writing badge %s\n", st->badge_path);
   }
}

// --- The procedure -----------------------------------------------------------

static enum load_step read_begin(struct cheevos_load_state *st)
{
   // Content handed over in memory needs no reading. The early exits below may leave the stream
   // open; load_state_free closes it.
   if (st->content)
      return identify_next(st);
   st->stream = st->path ? file_stream_open(st->path, KELO_VFS_MODE_READ, 0) : NULL;
   if (!st->stream)
      return STEP_END;
   int64_t size = file_stream_get_size(st->stream);
   if (size < 0)
      return STEP_END;
   st->len = (uint64_t)size > LOAD_CONTENT_MAX ? LOAD_CONTENT_MAX : (size_t)size;
   // An empty file still gets one byte, so NULL means only that the allocation failed. It then
   // passes through one read step with nothing to read.
   st->content = (uint8_t *)malloc(st->len ? st->len : 1);
   if (!st->content)
      return STEP_END;
   st->remaining = st->len;
   return STEP_READ;
}

// Reads one piece per task call. A file of 10000 bytes takes three calls, of 4096, 4096 and 1808
// bytes; after the last one the methods are tried at once.
static enum load_step read_piece(struct cheevos_load_state *st)
{
   size_t piece = st->remaining < LOAD_READ_PIECE ? st->remaining : LOAD_READ_PIECE;
   int64_t got = piece ? file_stream_read(st->stream, st->content + (st->len - st->remaining), (int64_t)piece) : 0;
   if (got > 0)
      st->remaining -= (size_t)got;
   if (got > 0 && st->remaining)
      return STEP_READ;
   // A read that brings nothing ends the reading there.
   st->len -= st->remaining;
   file_stream_close(st->stream);
   st->stream = NULL;
   return identify_next(st);
}

// One call's worth of the procedure; false once it has ended.
static bool load_step(struct task_record *task, struct cheevos_load_state *st)
{
   struct cheevos_locals *locals = cheevos_get_state();
   switch (st->step)
   {
      case STEP_START:
         locals->patched = false;
         st->step = read_begin(st);
         break;
      case STEP_READ:
         st->step = read_piece(st);
         break;
      case STEP_IDENTIFY:
         st->step = identify_next(st);
         break;
      case STEP_GAMEID_ANSWER:
         st->step = identify_answer(st);
         break;
      case STEP_LOGIN:
         st->step = login_begin(task, st);
         break;
      case STEP_LOGIN_ANSWER:
         st->step = login_answer(task, st);
         break;
      case STEP_PATCH:
         if (!account_url(st, cheevos_url_patch(st->url, st->s.service, st->s.user, locals->token, st->game_id)))
            st->step = STEP_END;
         else
            st->step = get_begin(st, STEP_PATCH_ANSWER);
         break;
      case STEP_PATCH_ANSWER:
         st->step = patch_answer(task, st);
         break;
      case STEP_UNLOCKS_ANSWER:
         st->step = unlocks_answer(st);
         break;
      case STEP_ACTIVITY_ANSWER:
         st->step = activity_answer(task, st);
         break;
      case STEP_BADGE:
         st->step = badge_next(st);
         break;
      case STEP_BADGE_ANSWER:
         // A picture whose GET failed is passed over, and the index advances either way, so one
         // failure cannot hold up the rest.
         if (st->answer)
            badge_write(st);
         answer_release(st);
         badge_advance(st);
         st->step = STEP_BADGE;
         break;
      case STEP_GET:
         if (get_step(st))
            st->step = st->after_get;
         break;
      case STEP_END:
         break;
   }
   return st->step != STEP_END;
}

static void cheevos_task_handler(struct task_record *task)
{
   struct cheevos_load_state *st = (struct cheevos_load_state *)task->state;
   // Cancellation is tested before the step, so a cancelled task does no further work and goes
   // straight to the clean-up below, as a finished one does.
   if (!task->cancelled && load_step(task, st))
      return;
   struct cheevos_locals *locals = cheevos_get_state();
   load_state_free(st);
   // The record is gone, so the task must not keep a pointer to it.
   task->state = NULL;
   task_set_finished(task, true);
   mutex_lock(locals->task_lock);
   locals->task = NULL;
   mutex_unlock(locals->task_lock);
}

// On the main thread, once the task has ended.
static void cheevos_load_done(struct task_record *, void *, void *, const char *)
{
   cheevos_apply_account(config_get_ptr());
}

// NULL gives an empty string, so a NULL result means only that memory ran out. At most max bytes
// are copied, and the zero byte is added after them.
static char *copy_text(const char *text, size_t max)
{
   size_t len = text ? strnlen(text, max) : 0;
   char *copy = (char *)malloc(len + 1);
   if (copy)
   {
      if (len)
         memcpy(copy, text, len);
      copy[len] = '\0';
   }
   return copy;
}

// Returns true once the task is queued; the loading itself happens later. data may be NULL if path
// names the content. When both are given, data is hashed and path serves the file name method. The
// caller's buffers are copied, so they need not outlive the call.
bool cheevos_load_start(const struct settings *settings, const void *data, size_t size, const char *path)
{
   struct cheevos_locals *locals = cheevos_get_state();
   if (!settings || !locals->core_supports)
      return false;
   // Created on the first load and kept for later ones. It must exist before the task does,
   // because the task's handler locks it.
   if (!locals->task_lock && !(locals->task_lock = mutex_new()))
      return false;
   if (!settings->bools.cheevos_enable)
      return false;
   // A load of the content before may still run: one task at a time.
   cheevos_unload();
   struct cheevos_load_state *st = (struct cheevos_load_state *)calloc(1, sizeof(*st));
   struct task_record *task = st ? task_init() : NULL;
   if (!task)
   {
      free(st);
      return false;
   }
   bool copied = true;
   if (data && size)
   {
      st->len = size > LOAD_CONTENT_MAX ? LOAD_CONTENT_MAX : size;
      copied = (st->content = (uint8_t *)malloc(st->len)) != NULL;
      if (copied)
         memcpy(st->content, data, st->len);
   }
   // With neither data nor path the task is still queued, and read_begin ends it at its first
   // step.
   if (path && *path)
      copied = copied && (st->path = copy_text(path, LOAD_PATH_SIZE)) != NULL;
   struct kelo_system_info info = {};
   const struct core_api_table *core = core_api_table_ptr();
   if (core->get_system_info)
      core->get_system_info(&info);
   copied = copied && (st->extensions = copy_text(info.extension_list, LOAD_PATH_SIZE)) != NULL;
   if (!copied)
   {
      load_state_free(st);
      // The task was never queued and does not yet point to st, so both are freed directly.
      free(task);
      return false;
   }
   struct load_settings *s = &st->s;
   // Each copy is cut to its field, which leaves at most 31 characters for the user, password and
   // token.
   strlcpy(s->user, settings->arrays.cheevos_username, sizeof(s->user));
   strlcpy(s->password, settings->arrays.cheevos_password, sizeof(s->password));
   strlcpy(s->token, settings->arrays.cheevos_token, sizeof(s->token));
   strlcpy(s->service, settings->paths.cheevos_service_url, sizeof(s->service));
   strlcpy(s->pictures, settings->paths.cheevos_badge_url, sizeof(s->pictures));
   strlcpy(s->thumbnails, settings->paths.thumbnails_directory, sizeof(s->thumbnails));
   s->xmb = str_equal(settings->arrays.menu_driver, "xmb");
   s->badges = settings->bools.cheevos_badges_enable;
   s->verbose = settings->bools.cheevos_verbose_enable;

   task->handler = cheevos_task_handler;
   task->callback = cheevos_load_done;
   // From here on the state belongs to the task, and the handler frees it when the task ends.
   task->state = st;
   task->mute = true;
   mutex_lock(locals->task_lock);
   // Stored before the push: a queue running on another thread could otherwise finish the task
   // first, and this line would then leave a pointer to an ended task behind.
   locals->task = task;
   mutex_unlock(locals->task_lock);
   // Not a blocking task: the queue takes it.
   task_queue_push(task);
   return true;
}
