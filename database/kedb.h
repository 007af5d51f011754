#ifndef DATABASE_KEDB_H
#define DATABASE_KEDB_H

#include <stdbool.h>
#include <stdint.h>

#include "database/msgpack_dom.h"
#include "kelora-common/streams/data_stream.h"

// Content database files (".kedb"), read only. Layout, integers big-endian:
//   0   the 8 bytes "VANTODB" and a NUL
//   8   unsigned 64-bit offset of the metadata value
//   16  the records, one value (a map) after the other, then a nil
//   ... at the metadata offset: a map whose "count" is the record count
// Records keep checksums and serials as binaries: the scanner looks serials
// up with binary literals, and a binary never equals a string.

#define KEDB_MAGIC          "VANTODB"
#define KEDB_MAGIC_SIZE     8
#define KEDB_RECORDS_OFFSET 16

struct kedb_query;

struct kedb_database
{
   data_stream *stream; // open until kedb_close
   uint64_t count;      // from the metadata
   char *path;
};

// A reading position on a database, with a stream of its own: several
// cursors on one file read independently.
struct kedb_cursor
{
   bool valid;
   data_stream *stream;
   bool eof;
   uint64_t left;            // bytes of the file after the stream's position
   struct kedb_query *query; // one reference, or NULL for every record
   struct kedb_database *db;
   void *records; // the records read whole, under stream; NULL when read from the file
};

// Opens the file and reads its header and metadata into db (zeroed by the
// caller, or closed). 0; the negated system error code when the file cannot
// be opened or read; -22 when the magic does not match or the metadata is
// not a map holding an integer "count". On failure nothing stays open.
int kedb_open(const char *path, struct kedb_database *db);
void kedb_close(struct kedb_database *db);

// Opens the database's file again for the cursor, at the first record, and
// takes a reference to query (which may be NULL). 0; -22 without a database
// or path; the negated system error code when the file cannot be opened.
int kedb_cursor_open(struct kedb_database *db, struct kedb_cursor *cursor, struct kedb_query *query);
// The next record the query accepts, into value (the caller frees it): 0;
// -1 at the end marker and ever after. A read error frees the partial value,
// returns its code and ends the cursor: the stream stands inside a value.
int kedb_cursor_read_item(struct kedb_cursor *cursor, struct msgpack_dom_value *value);
void kedb_cursor_close(struct kedb_cursor *cursor);

#endif
