/*
 * Reads the JSON answers of the achievements service with callbacks on a streaming parser.
 * cheevos_json_get picks a single value by the hash of its key, while cheevos_parse_patch goes
 * over a game's patch twice: a counting pass sizes the record arrays, then a reading pass gathers
 * the fields of each entry as slices of the text and builds a record when the entry's object
 * closes. Both passes follow the lists with the same two flags, and the reading pass writes
 * straight into the shared client state. The JSON text must stay in place until the parse is over,
 * because the slices point into it.
 */
#include "network/cheevos/cheevos_patch.h"

#include <stdlib.h>
#include <string.h>

#include "kelora-common/formats/json/json_sax.h"
#include "messages/msg_hash.h"
#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_leaderboard.h"

char *cheevos_slice_copy(const char *text, size_t length)
{
   // The extra byte holds the terminator, so an empty or NULL text still gives a string the caller
   // can free.
   char *copy = (char *)malloc(length + 1);
   if (!copy)
      return NULL;
   if (text && length)
      memcpy(copy, text, length);
   copy[text ? length : 0] = '\0';
   return copy;
}

int32_t cheevos_slice_number(const char *text, size_t length)
{
   // Digits beyond these clamp the value anyway.
   char digits[32];
   if (!text)
      return 0;
   // A longer text is cut to 31 characters, which leaves room for the terminator.
   if (length >= sizeof(digits))
      length = sizeof(digits) - 1;
   memcpy(digits, text, length);
   digits[length] = '\0';
   const char *p = digits;
   return cheevos_read_number(&p, 10);
}

// Keys are compared by hash alone, so this must be the same hash the CHEEVOS_JSON_KEY_ constants
// were made with.
static uint32_t key_hash(const char *key, size_t length)
{
   return msg_hash_djb2_bytes(key, length);
}

// --- One value by key -----------------------------------------------------

struct json_get_state
{
   uint32_t key;
   bool found; // the last key was the one asked for
   // Points into the JSON text, or at a literal for booleans and null, and is not terminated; NULL
   // until a value was found.
   const char *value;
   size_t length;
};

static int json_get_key(void *data, const char *name, size_t length)
{
   struct json_get_state *state = (struct json_get_state *)data;
   // Each key sets this anew, so a key whose value is an object loses its claim at the first key
   // inside that object.
   state->found = key_hash(name, length) == state->key;
   return 0;
}

static void json_get_value(struct json_get_state *state, const char *text, size_t length)
{
   if (!state->found)
      return;
   state->value = text;
   state->length = length;
   // Only the first value after the key counts. A later key of the same hash sets found again and
   // overwrites the value: {"ID":1,"ID":2} gives 2, at whatever depth the keys stand.
   state->found = false;
}

static int json_get_text(void *data, const char *text, size_t length)
{
   json_get_value((struct json_get_state *)data, text, length);
   return 0;
}

static int json_get_boolean(void *data, int value)
{
   // The parser hands over an int, so the text is put back as a literal with its length, 4 or 5.
   json_get_value((struct json_get_state *)data, value ? "true" : "false", value ? 4 : 5);
   return 0;
}

static int json_get_null(void *data)
{
   json_get_value((struct json_get_state *)data, "null", 4);
   return 0;
}

int cheevos_json_get(const char *json, uint32_t key, char *out, size_t size)
{
   if (size > 0)
      out[0] = '\0';
   if (!json)
      return -1;
   struct json_handlers handlers = {};
   handlers.key = json_get_key;
   handlers.string = json_get_text;
   handlers.number = json_get_text;
   handlers.boolean = json_get_boolean;
   handlers.null = json_get_null;
   struct json_get_state state = {};
   state.key = key;
   // The terminator needs a byte as well: a value of 31 bytes fits a size of 32, one of 32 bytes
   // does not. A size of 0 fails here for each value, so nothing is written to out.
   if (json_parse(json, &handlers, &state) != JSON_SAX_OK || !state.value || state.length >= size)
      return -1;
   memcpy(out, state.value, state.length);
   out[state.length] = '\0';
   return 0;
}

// --- Counting pass --------------------------------------------------------

struct patch_count
{
   // The hash of the last key seen, which tells count_number what a number belongs to.
   uint32_t key;
   bool in_achievements, in_leaderboards;
   unsigned core, unofficial, leaderboards;
};

static int count_key(void *data, const char *name, size_t length)
{
   struct patch_count *count = (struct patch_count *)data;
   count->key = key_hash(name, length);
   if (count->key == CHEEVOS_JSON_KEY_ACHIEVEMENTS)
      count->in_achievements = true;
   else if (count->key == CHEEVOS_JSON_KEY_LEADERBOARDS)
      count->in_leaderboards = true;
   return 0;
}

static int count_number(void *data, const char *text, size_t length)
{
   struct patch_count *count = (struct patch_count *)data;
   if (count->in_achievements && count->key == CHEEVOS_JSON_KEY_FLAGS)
   {
      // Entries with "Flags" 3, 5 and 3 count as two core and one unofficial; a value that is
      // neither adds to no set, and read_achievement builds nothing for it.
      int32_t flags = cheevos_slice_number(text, length);
      count->core += flags == CHEEVOS_FLAGS_CORE;
      count->unofficial += flags == CHEEVOS_FLAGS_UNOFFICIAL;
   }
   else if (count->in_leaderboards && count->key == CHEEVOS_JSON_KEY_ID)
      count->leaderboards++;
   return 0;
}

static int count_end_array(void *data)
{
   // The end of an array closes both lists, whichever array it was. read_end_array does the same,
   // so that the two passes agree on where a list ends.
   struct patch_count *count = (struct patch_count *)data;
   count->in_achievements = false;
   count->in_leaderboards = false;
   return 0;
}

// --- Reading pass ---------------------------------------------------------

struct patch_slice
{
   const char *text; // NULL: the entry has no such field
   size_t length;
   bool number;
};

struct patch_fields
{
   struct patch_slice id, memaddr, title, description, points, author, modified, created, badge, flags, mem, format;
};

struct patch_read
{
   bool in_achievements, in_leaderboards;
   bool console_id_follows;
   unsigned core, unofficial, leaderboards; // entries built
   // Points into fields of this same struct, or is NULL when the next value is of no interest; a
   // copy of the struct would still point into the old one.
   struct patch_slice *field;               // where the next value goes
   struct patch_fields fields;              // of the current entry
};

// The fields only achievements have. Id, title and description are shared with leaderboards, and
// read_key deals with them before it asks here.
static struct patch_slice *achievement_field(struct patch_fields *f, uint32_t key)
{
   switch (key)
   {
      case CHEEVOS_JSON_KEY_MEMADDR:
         return &f->memaddr;
      case CHEEVOS_JSON_KEY_POINTS:
         return &f->points;
      case CHEEVOS_JSON_KEY_AUTHOR:
         return &f->author;
      case CHEEVOS_JSON_KEY_MODIFIED:
         return &f->modified;
      case CHEEVOS_JSON_KEY_CREATED:
         return &f->created;
      case CHEEVOS_JSON_KEY_BADGENAME:
         return &f->badge;
      case CHEEVOS_JSON_KEY_FLAGS:
         return &f->flags;
      default:
         return NULL;
   }
}

static int read_key(void *data, const char *name, size_t length)
{
   struct patch_read *read = (struct patch_read *)data;
   struct patch_fields *f = &read->fields;
   uint32_t key = key_hash(name, length);
   // Taken before the flags change below. Outside the lists an "ID" or "Title" belongs to the game
   // and must not land in an entry.
   bool in_entries = read->in_achievements || read->in_leaderboards;
   read->field = NULL;
   // Any other key clears this again, so only a number that follows "ConsoleID" directly is taken.
   read->console_id_follows = key == CHEEVOS_JSON_KEY_CONSOLEID;
   if (key == CHEEVOS_JSON_KEY_ACHIEVEMENTS)
      read->in_achievements = true;
   else if (key == CHEEVOS_JSON_KEY_LEADERBOARDS)
      read->in_leaderboards = true;
   else if (key == CHEEVOS_JSON_KEY_ID && in_entries)
      read->field = &f->id;
   else if (key == CHEEVOS_JSON_KEY_TITLE && in_entries)
      read->field = &f->title;
   else if (key == CHEEVOS_JSON_KEY_DESCRIPTION && in_entries)
      read->field = &f->description;
   else if (read->in_achievements)
      read->field = achievement_field(f, key);
   else if (key == CHEEVOS_JSON_KEY_MEM && read->in_leaderboards)
      read->field = &f->mem;
   else if (key == CHEEVOS_JSON_KEY_FORMAT && read->in_leaderboards)
      read->field = &f->format;
   return 0;
}

static void read_value(struct patch_read *read, const char *text, size_t length, bool number)
{
   // Booleans and null have no handler in the reading pass. A "Title" of null therefore leaves its
   // slice without text, and the record gets an empty string.
   if (!read->field)
      return;
   read->field->text = text;
   read->field->length = length;
   read->field->number = number;
}

static int read_string(void *data, const char *text, size_t length)
{
   read_value((struct patch_read *)data, text, length, false);
   return 0;
}

static int read_number(void *data, const char *text, size_t length)
{
   struct patch_read *read = (struct patch_read *)data;
   if (!read->field && read->console_id_follows)
   {
      // Goes straight to the client state, where the address mapping looks it up later, so the
      // patch must be parsed before its operands are mapped.
      cheevos_get_state()->console_id = (uint32_t)cheevos_slice_number(text, length);
      read->console_id_follows = false;
   }
   read_value(read, text, length, true);
   return 0;
}

// Each entry starts from empty fields: one without "MemAddr" must not get
// the requirements of the entry before it.
static int read_start_object(void *data)
{
   struct patch_read *read = (struct patch_read *)data;
   // The slices own nothing, so clearing them frees nothing; the texts stay part of the JSON.
   read->fields = {};
   read->field = NULL;
   return 0;
}

static int read_end_array(void *data)
{
   struct patch_read *read = (struct patch_read *)data;
   read->in_achievements = false;
   read->in_leaderboards = false;
   return 0;
}

static char *field_copy(const struct patch_slice *slice)
{
   return cheevos_slice_copy(slice->text, slice->length);
}

// Builds one record from the slices of the entry that just closed. A result of 0 also covers
// entries left out on purpose; -1 stops the parse, and cheevos_parse_patch then drops the whole
// patch.
static int read_achievement(struct patch_read *read)
{
   const struct patch_fields *f = &read->fields;
   struct cheevos_locals *locals = cheevos_get_state();
   // Only a number was counted: a "Flags" written otherwise builds nothing.
   int32_t flags = f->flags.number ? cheevos_slice_number(f->flags.text, f->flags.length) : 0;
   struct cheevos_set *set = NULL;
   unsigned *built = NULL;
   if (flags == CHEEVOS_FLAGS_CORE)
   {
      set = &locals->core;
      built = &read->core;
   }
   else if (flags == CHEEVOS_FLAGS_UNOFFICIAL)
   {
      set = &locals->unofficial;
      built = &read->unofficial;
   }
   // The array has room for just the entries the counting pass found, so the bound keeps a
   // differing reading pass from writing past its end.
   if (!set || *built >= set->count)
      return 0;

   // The place is taken before the record is filled. The records start zeroed, so one that fails
   // halfway holds only NULL or allocated texts and can be released as it is.
   struct cheevo *cheevo = &set->records[(*built)++];
   cheevo->id = (uint32_t)cheevos_slice_number(f->id.text, f->id.length);
   cheevo->title = field_copy(&f->title);
   cheevo->description = field_copy(&f->description);
   cheevo->author = field_copy(&f->author);
   cheevo->badge = field_copy(&f->badge);
   cheevo->points = cheevos_slice_number(f->points.text, f->points.length);
   // A new achievement starts out active in both modes.
   cheevo->active = CHEEVOS_ACTIVE_SOFTCORE | CHEEVOS_ACTIVE_HARDCORE;
   cheevo->last = 1;
   bool ok = cheevo->title && cheevo->description && cheevo->author && cheevo->badge;
   // An entry without "MemAddr" is still built and keeps the zeroed condition of its record.
   if (ok && f->memaddr.text)
   {
      // The slice has no terminator of its own, so the condition parser gets a temporary copy,
      // released whether or not it succeeds.
      char *memaddr = field_copy(&f->memaddr);
      ok = memaddr && cheevos_parse_condition(memaddr, &cheevo->condition) == 0;
      free(memaddr);
   }
   if (ok)
      return 0;
   // This also zeroes the record, so the release of the whole set that follows the failed parse
   // cannot free its texts again.
   cheevos_free_cheevo(cheevo);
   return -1;
}

static int read_leaderboard(struct patch_read *read)
{
   struct cheevos_locals *locals = cheevos_get_state();
   // Only entries with a numeric "ID" were counted.
   if (!read->fields.id.number || read->leaderboards >= locals->lboard_count)
      return 0;
   const struct patch_fields *f = &read->fields;
   struct cheevos_lboard_fields fields = {};
   fields.id = f->id.text;
   fields.id_length = f->id.length;
   fields.format = f->format.text;
   fields.format_length = f->format.length;
   fields.title = f->title.text;
   fields.title_length = f->title.length;
   fields.description = f->description.text;
   fields.description_length = f->description.length;
   fields.mem = f->mem.text;
   fields.mem_length = f->mem.length;
   // The index moves on even when the entry fails, but then the parse ends and the count is not
   // used.
   return cheevos_parse_lboard_entry(&fields, &locals->leaderboards[read->leaderboards++]);
}

static int read_end_object(void *data)
{
   struct patch_read *read = (struct patch_read *)data;
   // Objects that close outside both lists, such as the patch's outermost one, build nothing.
   if (read->in_achievements)
      return read_achievement(read);
   if (read->in_leaderboards)
      return read_leaderboard(read);
   return 0;
}

// --- The patch ------------------------------------------------------------

void cheevos_free_cheevo(struct cheevo *cheevo)
{
   free(cheevo->title);
   free(cheevo->description);
   free(cheevo->author);
   free(cheevo->badge);
   cheevos_free_condition(&cheevo->condition);
   *cheevo = {};
}

static void *alloc_records(unsigned count, size_t size, bool *failed)
{
   // An empty list is no failure: calloc may return NULL for a count of 0, which would look like
   // running out of memory.
   if (count == 0)
      return NULL;
   // Zeroed memory matters, since partly filled and never filled records are released like
   // complete ones. The failure flag adds up over several calls, so the caller tests it once.
   void *records = calloc(count, size);
   *failed = *failed || !records;
   return records;
}

// Counts, allocates, then reads. The two failures differ: before cheevos_release_sets the old sets
// are untouched, after it a failure leaves nothing loaded.
int cheevos_parse_patch(const char *json)
{
   struct json_handlers counting = {};
   counting.key = count_key;
   counting.number = count_number;
   counting.end_array = count_end_array;
   struct patch_count count = {};
   // The counting pass runs over the whole text, so malformed JSON is found here, before anything
   // is released.
   if (!json || json_parse(json, &counting, &count) != JSON_SAX_OK)
      return -1;

   // The records of the game before go, however they were loaded; the
   // load task may be the caller, so it is not waited for.
   cheevos_release_sets();
   struct cheevos_locals *locals = cheevos_get_state();
   bool failed = false;
   locals->core.records = (struct cheevo *)alloc_records(count.core, sizeof(struct cheevo), &failed);
   locals->unofficial.records = (struct cheevo *)alloc_records(count.unofficial, sizeof(struct cheevo), &failed);
   locals->leaderboards =
      (struct cheevos_leaderboard *)alloc_records(count.leaderboards, sizeof(struct cheevos_leaderboard), &failed);
   if (failed)
   {
      cheevos_release_sets();
      return -1;
   }
   // The counts must be in place before the reading pass, because read_achievement and
   // read_leaderboard use them as the bounds of the arrays.
   locals->core.count = count.core;
   locals->unofficial.count = count.unofficial;
   locals->lboard_count = count.leaderboards;
   locals->patched = false;

   struct json_handlers reading = {};
   reading.key = read_key;
   reading.string = read_string;
   reading.number = read_number;
   reading.start_object = read_start_object;
   reading.end_object = read_end_object;
   reading.end_array = read_end_array;
   struct patch_read read = {};
   // Fails when an entry handler returned -1 too; the entries built before that one go with the
   // rest.
   if (json_parse(json, &reading, &read) != JSON_SAX_OK)
   {
      cheevos_release_sets();
      return -1;
   }
   // Entries counted but never built (a nesting the counting pass took
   // for entries) are left out.
   locals->core.count = read.core;
   // With three counted and two built the count becomes 2, and the third record, still zeroed,
   // lies past the end.
   locals->unofficial.count = read.unofficial;
   locals->lboard_count = read.leaderboards;
   return 0;
}
