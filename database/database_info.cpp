/*
 * Turns the msgpack maps of a database file into typed database_info records, singly or as lists,
 * and builds the queries that select them. One table ties each key to a conversion and a field
 * offset, and both filling and freeing a record walk it. The list functions compile a query, open
 * a cursor with it, read until the cursor ends and then close everything. A one-field search goes
 * through query text where the value can be written as such, and otherwise through a match object
 * built directly from key and value.
 */
#include "kelora-common/compat/posix_string.h"

#include "database/database_info.h"

#include "database/kedb_query.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"

#include <stddef.h>
#include <stdlib.h>

#include <string>

/* Records */

namespace
{

// The kind selects the conversion in database_info_set and the release in database_info_free. A
// new kind that owns memory needs a branch in both.
enum database_field_kind
{
   DATABASE_FIELD_TEXT,
   DATABASE_FIELD_DEVELOPER,
   DATABASE_FIELD_UNSIGNED,
   DATABASE_FIELD_SIGNED,
   DATABASE_FIELD_CRC,
   DATABASE_FIELD_HEX
};

// Ties a key to its field. The length leaves out the NUL, as the lengths of msgpack strings do.
struct database_info_key
{
   const char *key;
   uint32_t length;
   database_field_kind kind;
   size_t offset; // of the field in database_info
};

} // namespace

// The key must be a string literal: sizeof then counts its characters and the NUL, so "crc" gets
// length 3. A pointer would give the pointer's size.
#define DATABASE_KEY(key, kind, field)                                                   \
   {                                                                                     \
      key, sizeof(key) - 1, DATABASE_FIELD_##kind, offsetof(struct database_info, field) \
   }

// The kind must fit the C type of the field, because database_info_set writes through a cast that
// the compiler cannot check. A field that owns memory may stand in one row only, or
// database_info_free would free it twice. Key and field names can differ: "users" fills max_users.
static const database_info_key database_info_keys[] = {
   DATABASE_KEY("name", TEXT, name),
   DATABASE_KEY("rom_name", TEXT, rom_name),
   DATABASE_KEY("serial", TEXT, serial),
   DATABASE_KEY("description", TEXT, description),
   DATABASE_KEY("genre", TEXT, genre),
   DATABASE_KEY("publisher", TEXT, publisher),
   DATABASE_KEY("origin", TEXT, origin),
   DATABASE_KEY("franchise", TEXT, franchise),
   DATABASE_KEY("edge_review", TEXT, edge_review),
   DATABASE_KEY("bbfc_rating", TEXT, bbfc_rating),
   DATABASE_KEY("esrb_rating", TEXT, esrb_rating),
   DATABASE_KEY("elspa_rating", TEXT, elspa_rating),
   DATABASE_KEY("cero_rating", TEXT, cero_rating),
   DATABASE_KEY("pegi_rating", TEXT, pegi_rating),
   DATABASE_KEY("enhancement_hw", TEXT, enhancement_hw),
   DATABASE_KEY("developer", DEVELOPER, developer),
   DATABASE_KEY("edge_rating", UNSIGNED, edge_rating),
   DATABASE_KEY("edge_issue", UNSIGNED, edge_issue),
   DATABASE_KEY("famitsu_rating", UNSIGNED, famitsu_rating),
   DATABASE_KEY("tgdb_rating", UNSIGNED, tgdb_rating),
   DATABASE_KEY("users", UNSIGNED, max_users),
   DATABASE_KEY("releasemonth", UNSIGNED, releasemonth),
   DATABASE_KEY("releaseyear", UNSIGNED, releaseyear),
   DATABASE_KEY("size", UNSIGNED, size),
   DATABASE_KEY("rumble", SIGNED, rumble),
   DATABASE_KEY("coop", SIGNED, coop),
   DATABASE_KEY("analog", SIGNED, analog),
   DATABASE_KEY("crc", CRC, crc32),
   DATABASE_KEY("sha1", HEX, sha1),
   DATABASE_KEY("md5", HEX, md5),
};

#define DATABASE_KEY_COUNT (sizeof(database_info_keys) / sizeof(database_info_keys[0]))

// Gives the row's index, which the caller also uses to mark keys as seen, or -1. Lengths are
// compared first, so a key that is merely the start of another does not match and memcmp stays
// within both texts.
static int database_info_find_key(const struct msgpack_dom_value *key)
{
   if (key->type != MSGPACK_DOM_STRING)
      return -1;
   for (size_t i = 0; i < DATABASE_KEY_COUNT; i++)
      if (database_info_keys[i].length == key->val.string.len &&
          memcmp(database_info_keys[i].key, key->val.string.buff, key->val.string.len) == 0)
         return (int)i;
   return -1;
}

// The text up to the first NUL of a string, or of a binary holding text;
// NULL for an empty one or another kind of value.
static char *database_info_text(const struct msgpack_dom_value *value)
{
   // Both kinds are read through val.string below, which relies on the string and binary members
   // sharing one layout.
   if (value->type != MSGPACK_DOM_STRING && value->type != MSGPACK_DOM_BINARY)
      return NULL;
   if (value->val.string.len == 0 || value->val.string.buff[0] == '\0')
      return NULL;
   return strdup(value->val.string.buff);
}

// A value of another kind than the key's leaves the field as it was.
static void database_info_set(struct database_info *info, const database_info_key *key,
                              const struct msgpack_dom_value *value)
{
   char *field = (char *)info + key->offset;
   switch (key->kind)
   {
      // The old pointer is overwritten without being freed, so the field must be empty.
      // database_info_from_record ensures this by setting each key at most once on a zeroed
      // record.
      case DATABASE_FIELD_TEXT:
         *(char **)field = database_info_text(value);
         break;
      case DATABASE_FIELD_DEVELOPER:
      {
         // Only a temporary for the split. Without text the list stays NULL, and free accepts the
         // NULL.
         char *text = database_info_text(value);
         if (text)
            *(struct string_list **)field = string_split(text, "|");
         free(text);
         break;
      }
      case DATABASE_FIELD_UNSIGNED:
      case DATABASE_FIELD_SIGNED:
      {
         uint32_t number;
         if (value->type == MSGPACK_DOM_BOOL)
            number = (uint32_t)value->val.bool_;
         else if (value->type == MSGPACK_DOM_INT || value->type == MSGPACK_DOM_UINT)
            number = (uint32_t)value->val.uint_;
         else
            break;
         if (key->kind == DATABASE_FIELD_SIGNED)
            *(int *)field = (int32_t)number;
         else
            *(uint32_t *)field = number;
         break;
      }
      case DATABASE_FIELD_CRC:
         // The files hold 4 bytes; a shorter value gives no checksum.
         if (value->type == MSGPACK_DOM_BINARY && value->val.binary.len >= 4)
         {
            // Takes the first four bytes, most significant first, whatever the host's byte order:
            // 00 00 01 02 gives 0x102.
            const uint8_t *b = (const uint8_t *)value->val.binary.buff;
            *(uint32_t *)field = ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3];
         }
         break;
      case DATABASE_FIELD_HEX:
         // Digests are raw bytes and may contain zeros, so the length is passed along instead of
         // being searched for. A 16-byte md5 becomes 32 digits; an empty binary becomes an empty
         // text, not NULL.
         if (value->type == MSGPACK_DOM_BINARY)
            *(char **)field = bin_to_hex_alloc((const uint8_t *)value->val.binary.buff, value->val.binary.len);
         break;
   }
}

// The record must be a map, since val.map is read without a look at the type;
// database_cursor_iterate and the index both check first.
void database_info_from_record(const struct msgpack_dom_value *record, struct database_info *info)
{
   // These three can be stored as 0, so -1 marks a record that says nothing about them.
   info->analog = -1;
   info->rumble = -1;
   info->coop = -1;
   // The first pair of a key in slot order decides its field: it is the
   // later one in the file, the one a query's lookup finds too.
   bool seen[DATABASE_KEY_COUNT] = {};
   for (uint32_t i = 0; i < record->val.map.len; i++)
   {
      const struct msgpack_dom_pair *pair = &record->val.map.items[i];
      int k = database_info_find_key(&pair->key);
      if (k < 0)
      {
         // A key of another type has no text to print and is passed over silently.
         if (pair->key.type == MSGPACK_DOM_STRING)
            log_info("Unknown key: %s\n", pair->key.val.string.buff);
         continue;
      }
      if (seen[k])
         continue;
      // Marked before the value is looked at: the first pair counts even when its value is of the
      // wrong kind, and a later duplicate cannot replace, and so leak, a text already set.
      seen[k] = true;
      database_info_set(info, &database_info_keys[k], &pair->value);
   }
}

int database_cursor_iterate(struct kedb_cursor *cursor, struct database_info *info)
{
   struct msgpack_dom_value item;
   if (kedb_cursor_read_item(cursor, &item) != 0)
      return -1;
   // A value that is no map is used up all the same; returning 1 instead of -1 lets the caller go
   // on to the next.
   if (item.type != MSGPACK_DOM_MAP)
   {
      msgpack_dom_value_free(&item);
      return 1;
   }
   database_info_from_record(&item, info);
   // The item can go at once, because the fields hold copies or numbers and nothing in info points
   // into it.
   msgpack_dom_value_free(&item);
   return 0;
}

void database_info_free(struct database_info *info)
{
   if (!info)
      return;
   // Walks the same table that filled the record, so a field added there is freed here as well.
   // Number and checksum kinds own nothing.
   for (const database_info_key &key : database_info_keys)
   {
      char *field = (char *)info + key.offset;
      if (key.kind == DATABASE_FIELD_TEXT || key.kind == DATABASE_FIELD_HEX)
         free(*(char **)field);
      else if (key.kind == DATABASE_FIELD_DEVELOPER)
         string_list_free(*(struct string_list **)field);
   }
   // Leaves no dangling pointers, so a second call does nothing harmful and the record can be
   // filled again. The -1 fields become 0 too, until database_info_from_record sets them anew.
   memset(info, 0, sizeof(*info));
}

/* Lists */

// Opens db and the cursor with query, to which the cursor takes its own
// reference; on failure nothing stays open.
static int database_cursor_open_query(struct kedb_database *db, struct kedb_cursor *cursor, const char *path,
                                      struct kedb_query *query)
{
   if (kedb_open(path, db) == 0 && kedb_cursor_open(db, cursor, query) == 0)
      return 0;
   // Reached when either step fails, so db must come in zeroed: it is closed even if kedb_open did
   // not succeed.
   kedb_close(db);
   return -1;
}

// The compile's reason stays here: callers learn only that there is no list.
static bool database_query_compile(const char *text, struct kedb_query **query)
{
   *query = NULL;
   // No text is not an error: the query stays NULL, and the cursor then accepts every record.
   if (!text)
      return true;
   struct query_error_text error;
   *query = kedb_query_compile(text, strlen(text), &error);
   return *query != NULL;
}

int database_cursor_open(struct kedb_database *db, struct kedb_cursor *cursor, const char *path, const char *query)
{
   struct kedb_query *compiled;
   if (!database_query_compile(query, &compiled))
      return -1;
   int rc = database_cursor_open_query(db, cursor, path, compiled);
   // The cursor has its own reference by now, so this one is dropped whether or not opening
   // worked.
   kedb_query_release(compiled);
   return rc;
}

void database_info_list_free(struct database_info_list *list)
{
   if (!list)
      return;
   for (size_t i = 0; i < list->count; i++)
      database_info_free(&list->list[i]);
   free(list->list);
   list->list = NULL;
   list->count = 0;
}

static struct database_info_list *database_info_list_read(struct kedb_cursor *cursor)
{
   struct database_info_list *list = (struct database_info_list *)calloc(1, sizeof(*list));
   if (!list)
      return NULL;
   size_t capacity = 0;
   for (;;)
   {
      // A fresh zeroed record each turn, as the iteration requires; the last one's texts belong to
      // the list by then.
      struct database_info info = {};
      int rc = database_cursor_iterate(cursor, &info);
      // The end and a read error look the same here, so an error yields the records read before
      // it.
      if (rc < 0)
         break;
      // Nothing was written to info, so there is nothing to free.
      if (rc == 1)
         continue;
      if (list->count == capacity)
      {
         // Capacity runs 64, 128, 256 and so on, which keeps the copying in proportion to the
         // number of records.
         size_t grown = capacity ? capacity * 2 : 64;
         // Kept apart from list->list: when realloc fails the old array is still allocated and
         // must be freed below.
         struct database_info *records = (struct database_info *)realloc(list->list, grown * sizeof(*records));
         if (!records)
         {
            // This record is not in the list yet, so freeing the list would miss it.
            database_info_free(&info);
            database_info_list_free(list);
            free(list);
            return NULL;
         }
         list->list = records;
         capacity = grown;
      }
      // A plain struct copy hands the texts over to the list; info must not be freed afterwards.
      list->list[list->count++] = info;
   }
   return list;
}

static struct database_info_list *database_info_list_query(const char *path, struct kedb_query *query)
{
   struct kedb_database db = {};
   struct kedb_cursor cursor = {};
   if (database_cursor_open_query(&db, &cursor, path, query) != 0)
      return NULL;
   struct database_info_list *list = database_info_list_read(&cursor);
   // The cursor works on the open database, so it is closed first.
   kedb_cursor_close(&cursor);
   kedb_close(&db);
   return list;
}

struct database_info_list *database_info_list_new(const char *path, const char *query)
{
   struct kedb_query *compiled;
   if (!database_query_compile(query, &compiled))
      return NULL;
   struct database_info_list *list = database_info_list_query(path, compiled);
   kedb_query_release(compiled);
   return list;
}

/* One-field queries */

namespace
{

// How the value is written: "value", glob('*value*') or bare digits.
enum database_query_form
{
   DATABASE_QUERY_QUOTED,
   DATABASE_QUERY_GLOB,
   DATABASE_QUERY_NUMBER
};

struct database_query_row
{
   const char *key;
   database_query_form form;
};

} // namespace

// Indexed by database_query_field, so the rows must keep the order of that enum. The key
// esrb_rating stands twice because two enum values, the plain rating and the ESRB one, search it.
static const database_query_row database_query_rows[] = {
   {"", DATABASE_QUERY_QUOTED},
   {"name", DATABASE_QUERY_QUOTED},
   {"publisher", DATABASE_QUERY_QUOTED},
   {"developer", DATABASE_QUERY_GLOB},
   {"origin", DATABASE_QUERY_QUOTED},
   {"franchise", DATABASE_QUERY_QUOTED},
   {"esrb_rating", DATABASE_QUERY_QUOTED},
   {"bbfc_rating", DATABASE_QUERY_QUOTED},
   {"elspa_rating", DATABASE_QUERY_QUOTED},
   {"esrb_rating", DATABASE_QUERY_QUOTED},
   {"pegi_rating", DATABASE_QUERY_QUOTED},
   {"cero_rating", DATABASE_QUERY_QUOTED},
   {"enhancement_hw", DATABASE_QUERY_QUOTED},
   {"edge_rating", DATABASE_QUERY_NUMBER},
   {"edge_issue", DATABASE_QUERY_NUMBER},
   {"famitsu_rating", DATABASE_QUERY_NUMBER},
   {"releasemonth", DATABASE_QUERY_NUMBER},
   {"releaseyear", DATABASE_QUERY_NUMBER},
   {"users", DATABASE_QUERY_NUMBER},
};

// An unknown field is logged and gets row 0, with its empty key and quoted form, so callers need
// no check for NULL.
static const database_query_row *database_query_row_of(unsigned field)
{
   if (field == DATABASE_QUERY_NONE || field >= sizeof(database_query_rows) / sizeof(database_query_rows[0]))
   {
      log_info("Unknown type: %d\n", (int)field);
      return &database_query_rows[DATABASE_QUERY_NONE];
   }
   return &database_query_rows[field];
}

// The developer is found anywhere in the text, as itself: the characters
// that the pattern would read as wildcards, sets or escapes are escaped.
static std::string database_developer_pattern(const char *value)
{
   // The value A*B becomes *A\*B*: the outer stars match any surroundings, the escaped one only
   // itself. A closing bracket needs no escape, since no set is ever opened.
   std::string pattern = "*";
   for (const char *c = value; *c; c++)
   {
      if (*c == '*' || *c == '?' || *c == '[' || *c == '\\')
         pattern += '\\';
      pattern += *c;
   }
   return pattern + "*";
}

bool database_info_build_query_enum(char *query, size_t size, unsigned field, const char *value)
{
   if (!query || !value)
      return false;
   const database_query_row *row = database_query_row_of(field);
   std::string text = std::string("{'") + row->key + "':";
   if (row->form == DATABASE_QUERY_NUMBER)
   {
      // The empty value needs its own test, because strspn and strlen are both 0 for it. Signs and
      // spaces are refused too, so "-1" fails, and nothing but digits reaches the unquoted part of
      // the query.
      if (!*value || strspn(value, "0123456789") != strlen(value))
         return false;
      text += value;
   }
   else
   {
      // The language has no escapes: the literal is closed by whichever
      // quote the value does not hold.
      bool double_quote = strchr(value, '"') != NULL;
      bool single_quote = strchr(value, '\'') != NULL;
      if (double_quote && single_quote)
         return false;
      bool glob = row->form == DATABASE_QUERY_GLOB;
      // Each form has a usual quote, single for glob and double otherwise, and switches only when
      // the value holds that one: a quoted 12" Mix is put in single quotes, a developer named
      // Bob's in double quotes.
      char quote = glob ? (single_quote ? '"' : '\'') : (double_quote ? '\'' : '"');
      std::string literal = quote + (glob ? database_developer_pattern(value) : std::string(value)) + quote;
      text += glob ? "glob(" + literal + ")" : literal;
   }
   text += "}";
   // Without a NUL within size bytes this gives size itself, and the check below then refuses.
   size_t used = strnlen(query, size);
   // The 1 is for the NUL: {'releaseyear':1994} has 20 characters and needs 21 bytes in an empty
   // buffer. Nothing has been written yet, so a refusal leaves the query as it was.
   if (used + text.size() + 1 > size)
      return false;
   memcpy(query + used, text.c_str(), text.size() + 1);
   return true;
}

struct database_info_list *database_info_list_new_field(const char *path, unsigned field, const char *value)
{
   if (!value)
      return NULL;
   // Must start as an empty text, because the builder appends to what it finds.
   char query[4096] = "";
   if (database_info_build_query_enum(query, sizeof(query), field, value))
      return database_info_list_new(path, query);
   const database_query_row *row = database_query_row_of(field);
   // A number has no other route. For the other forms the text failed over its quotes or its
   // length, and neither matters to a match object.
   if (row->form == DATABASE_QUERY_NUMBER)
      return NULL;
   bool glob = row->form == DATABASE_QUERY_GLOB;
   // The temporary pattern string lives until the end of this statement, so the match must not
   // keep the pointer.
   struct kedb_query *match =
      kedb_query_new_field_match(row->key, glob ? database_developer_pattern(value).c_str() : value, glob);
   if (!match)
      return NULL;
   struct database_info_list *list = database_info_list_query(path, match);
   kedb_query_release(match);
   return list;
}

/* Helpers */

char *bin_to_hex_alloc(const uint8_t *data, size_t length)
{
   static const char digits[] = "0123456789ABCDEF";
   // Keeps length * 2 + 1 from wrapping around, which would allocate too little for the loop
   // below.
   if (length > (SIZE_MAX - 1) / 2)
      return NULL;
   char *text = (char *)malloc(length * 2 + 1);
   if (!text)
      return NULL;
   for (size_t i = 0; i < length; i++)
   {
      // The high half of the byte comes first: 0x3C gives "3C".
      text[2 * i] = digits[data[i] >> 4];
      text[2 * i + 1] = digits[data[i] & 0x0f];
   }
   text[length * 2] = '\0';
   return text;
}

static bool database_is_sheet(const struct string_list_elem *element)
{
   const char *extension = path_get_extension(element->data);
   return strcasecmp(extension, "cue") == 0 || strcasecmp(extension, "gdi") == 0;
}

int database_cue_gdi_sort_cmp(const void *a, const void *b)
{
   bool a_sheet = database_is_sheet((const struct string_list_elem *)a);
   bool b_sheet = database_is_sheet((const struct string_list_elem *)b);
   // Two sheets, or two other files, compare equal. As qsort is not stable, their order among
   // themselves is unspecified.
   if (a_sheet == b_sheet)
      return 0;
   return a_sheet ? -1 : 1;
}
