/*
 * Opens a database file, checks its header and reads its records one after another, with a query
 * as an optional filter. kedb_open keeps the path, and kedb_cursor_open opens a separate stream
 * from it, so a cursor does not share a read position with the database. A cursor reads from a
 * copy of the records in memory when it can get one, else from the file. An opened cursor holds a
 * stream, perhaps that buffer and a reference to its query until kedb_cursor_close gives them
 * back.
 */
#include "database/kedb.h"

#include "database/kedb_query.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

// The fallback keeps the result negative when errno is 0; callers clear errno before the call that
// may fail.
static int kedb_system_error(void)
{
   return errno ? -errno : -EIO;
}

static data_stream *kedb_open_stream(const char *path, int *rc)
{
   errno = 0;
   data_stream *stream = data_stream_open_file(path, KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   if (!stream)
      *rc = kedb_system_error();
   return stream;
}

// The header's magic and metadata offset, and the metadata's count.
static int kedb_read_header(data_stream *stream, uint64_t *count)
{
   uint8_t header[KEDB_RECORDS_OFFSET];
   errno = 0;
   int64_t got = data_stream_read(stream, header, sizeof(header));
   if (got < 0)
      return kedb_system_error();
   if (got < (int64_t)sizeof(header) || memcmp(header, KEDB_MAGIC, KEDB_MAGIC_SIZE) != 0)
      return -EINVAL;
   uint64_t offset = 0;
   // The offset is big-endian: if bytes 8 to 13 are 0, byte 14 is 1 and byte 15 is 0, it is 256.
   for (int i = 8; i < 16; i++)
      offset = (offset << 8) | header[i];
   if (offset > INT64_MAX || data_stream_seek(stream, (int64_t)offset, KELO_VFS_SEEK_START) != 0)
      return -EINVAL;
   // No count is larger than the file, so the largest number marks one
   // that the metadata did not give.
   *count = UINT64_MAX;
   if (msgpack_dom_read_into(stream, "count", MSGPACK_DOM_UINT, count, (const char *)NULL) < 0 || *count == UINT64_MAX)
      return -EINVAL;
   return 0;
}

int kedb_open(const char *path, struct kedb_database *db)
{
   if (!path || !db)
      return -EINVAL;
   // Copied before the old path is freed, so db keeps its path when memory runs out. db->path must
   // be NULL or heap memory on entry.
   char *copy = strdup(path);
   if (!copy)
      return -ENOMEM;
   free(db->path);
   db->path = copy;
   int rc = 0;
   db->stream = kedb_open_stream(path, &rc);
   if (!db->stream)
      return rc;
   rc = kedb_read_header(db->stream, &db->count);
   // The path stays set after a failure, so kedb_close is still needed to free it.
   if (rc < 0)
   {
      data_stream_free(db->stream);
      db->stream = NULL;
      return rc;
   }
   return 0;
}

void kedb_close(struct kedb_database *db)
{
   if (!db)
      return;
   if (db->stream)
      data_stream_free(db->stream);
   free(db->path);
   db->stream = NULL;
   db->path = NULL;
}

// The records read whole and parsed from memory: read a byte at a time
// through the file's stream they took longer to read than to parse. When
// they cannot be read whole (no memory, a read error), the file stream
// stays and gives the records up to the error, as it always did.
static void *kedb_read_records(data_stream **stream, uint64_t *left)
{
   // The upper limit keeps the cast to size_t exact where that type is narrower than 64 bits.
   if (*left == 0 || *left > SIZE_MAX - 1)
      return NULL;
   void *records = malloc((size_t)*left);
   if (!records)
      return NULL;
   int64_t got = data_stream_read(*stream, records, (int64_t)*left);
   data_stream *memory = got >= 0 ? data_stream_open_memory(records, (uint64_t)got) : NULL;
   if (!memory)
   {
      free(records);
      // The failed attempt may have moved the file's position, so it goes back to the first
      // record; left is unchanged.
      data_stream_seek(*stream, KEDB_RECORDS_OFFSET, KELO_VFS_SEEK_START);
      return NULL;
   }
   // The file's stream is given up only once the memory stream exists. A short read is accepted,
   // and left then holds the bytes that arrived.
   data_stream_free(*stream);
   *stream = memory;
   *left = (uint64_t)got;
   return records;
}

int kedb_cursor_open(struct kedb_database *db, struct kedb_cursor *cursor, struct kedb_query *query)
{
   if (!db || !cursor || !db->path || !*db->path)
      return -EINVAL;
   int rc = 0;
   data_stream *stream = kedb_open_stream(db->path, &rc);
   if (!stream)
      return rc;
   int64_t size = data_stream_get_size(stream);
   if (size < 0 || data_stream_seek(stream, KEDB_RECORDS_OFFSET, KELO_VFS_SEEK_START) != 0)
   {
      data_stream_free(stream);
      return -EINVAL;
   }
   // A file with nothing after the header gives an empty cursor, not an error.
   cursor->left = size > KEDB_RECORDS_OFFSET ? (uint64_t)(size - KEDB_RECORDS_OFFSET) : 0;
   cursor->records = kedb_read_records(&stream, &cursor->left);
   cursor->valid = true;
   cursor->stream = stream;
   cursor->eof = false;
   cursor->db = db;
   cursor->query = query;
   if (query)
      kedb_query_retain(query);
   return 0;
}

int kedb_cursor_read_item(struct kedb_cursor *cursor, struct msgpack_dom_value *value)
{
   if (!cursor || !cursor->valid || cursor->eof)
      return -1;
   for (;;)
   {
      errno = 0;
      int rc = msgpack_dom_read_within(cursor->stream, &cursor->left, value);
      if (rc < 0)
      {
         // Freed here, so after a negative result the caller has no value to free.
         msgpack_dom_value_free(value);
         cursor->eof = true;
         return rc;
      }
      // A nil value marks the end of the records, whatever bytes follow it.
      if (value->type == MSGPACK_DOM_NIL)
      {
         cursor->eof = true;
         return -1;
      }
      // An accepted value passes to the caller, who has to free it; a refused one is freed below
      // before the next is read.
      if (!cursor->query || kedb_query_accepts(cursor->query, value))
         return 0;
      msgpack_dom_value_free(value);
   }
}

void kedb_cursor_close(struct kedb_cursor *cursor)
{
   if (!cursor)
      return;
   // The stream goes before the records it may be reading from.
   if (cursor->stream)
      data_stream_free(cursor->stream);
   free(cursor->records);
   kedb_query_release(cursor->query);
   cursor->records = NULL;
   cursor->stream = NULL;
   cursor->query = NULL;
   cursor->db = NULL;
   cursor->eof = true;
   cursor->valid = false;
}
