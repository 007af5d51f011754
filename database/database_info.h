#ifndef DATABASE_DATABASE_INFO_H
#define DATABASE_DATABASE_INFO_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "database/kedb.h"

struct string_list;

// The game records of the content database, typed; every text is the
// record's own. Fields the record leaves out are 0 or absent, but analog,
// rumble and coop, which are -1.
struct database_info
{
   int analog;
   int rumble;
   int coop;
   uint32_t crc32;
   uint32_t size;
   uint32_t famitsu_rating;
   uint32_t edge_rating;
   uint32_t edge_issue;
   uint32_t max_users;
   uint32_t releasemonth;
   uint32_t releaseyear;
   uint32_t tgdb_rating;
   char *name;
   char *rom_name;
   char *serial;
   char *description;
   char *genre;
   char *publisher;
   struct string_list *developer; // the "developer" text split at "|"
   char *origin;
   char *franchise;
   char *edge_review;
   char *bbfc_rating;
   char *elspa_rating;
   char *esrb_rating;
   char *pegi_rating;
   char *cero_rating;
   char *enhancement_hw;
   char *sha1; // upper-case hex
   char *md5;  // upper-case hex
};

struct database_info_list
{
   struct database_info *list;
   size_t count;
};

// The fields of database_info_build_query_enum.
enum database_query_field
{
   DATABASE_QUERY_NONE = 0,
   DATABASE_QUERY_ENTRY,
   DATABASE_QUERY_ENTRY_PUBLISHER,
   DATABASE_QUERY_ENTRY_DEVELOPER,
   DATABASE_QUERY_ENTRY_ORIGIN,
   DATABASE_QUERY_ENTRY_FRANCHISE,
   DATABASE_QUERY_ENTRY_RATING,
   DATABASE_QUERY_ENTRY_BBFC_RATING,
   DATABASE_QUERY_ENTRY_ELSPA_RATING,
   DATABASE_QUERY_ENTRY_ESRB_RATING,
   DATABASE_QUERY_ENTRY_PEGI_RATING,
   DATABASE_QUERY_ENTRY_CERO_RATING,
   DATABASE_QUERY_ENTRY_ENHANCEMENT_HW,
   DATABASE_QUERY_ENTRY_EDGE_MAGAZINE_RATING,
   DATABASE_QUERY_ENTRY_EDGE_MAGAZINE_ISSUE,
   DATABASE_QUERY_ENTRY_FAMITSU_MAGAZINE_RATING,
   DATABASE_QUERY_ENTRY_RELEASEDATE_MONTH,
   DATABASE_QUERY_ENTRY_RELEASEDATE_YEAR,
   DATABASE_QUERY_ENTRY_MAX_USERS
};

// Opens the database file into db and a cursor on it into cursor (both
// zeroed by the caller) with the compiled query text, or every record for
// NULL. 0; -1 when the file cannot be opened or the query does not compile,
// with nothing left open. Close with kedb_cursor_close and kedb_close.
int database_cursor_open(struct kedb_database *db, struct kedb_cursor *cursor, const char *path, const char *query);
// The next accepted record into info (zeroed by the caller; free it with
// database_info_free): 0; 1 when the value read is not a map (info
// untouched); -1 at the end or on a read error.
int database_cursor_iterate(struct kedb_cursor *cursor, struct database_info *info);
// The fields of a record (a map) into info, zeroed by the caller, as
// database_cursor_iterate gives them.
void database_info_from_record(const struct msgpack_dom_value *record, struct database_info *info);
// Frees a record's texts and developer list and zeroes it.
void database_info_free(struct database_info *info);

// Every record of the file that the query accepts (all for NULL), in file
// order; count 0 when none does. NULL when the file cannot be opened, the
// query does not compile or memory runs out.
struct database_info_list *database_info_list_new(const char *path, const char *query);
// The records whose field (a database_query_field) holds value, as the
// query of database_info_build_query_enum would select them, also for
// values that no query text can hold. NULL as database_info_list_new, and
// for a number field whose value is not decimal digits.
struct database_info_list *database_info_list_new_field(const char *path, unsigned field, const char *value);
// Frees every record and the array; the list record stays the caller's.
void database_info_list_free(struct database_info_list *list);

// Appends the one-field query of field and value to the text in query
// (size bytes in all): {'key':"value"}, {'developer':glob('*value*')} or
// {'releaseyear':1994}. The quote is one the value does not hold, and the
// developer's pattern characters are escaped, so a value cannot change what
// the query does. False, with the text as it was, when the value holds
// both quotes, a number field's value is not decimal digits, or the query
// does not fit; then database_info_list_new_field lists the records.
bool database_info_build_query_enum(char *query, size_t size, unsigned field, const char *value);

// A new text of 2 x length upper-case hex digits; NULL when memory runs out.
char *bin_to_hex_alloc(const uint8_t *data, size_t length);

// qsort comparator of string_list_elem: "cue" and "gdi" files (by
// extension, ignoring case) before the others.
int database_cue_gdi_sort_cmp(const void *a, const void *b);

#endif
