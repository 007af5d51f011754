/*
 * One pass over the database file copies the records that carry a usable key into memory and notes
 * each one's ordinal beside its checksum or serial. The two key lists are sorted once reading has
 * ended, and the index does not change after that. A lookup binary-searches a key list, gathers
 * ordinals, then turns them into pointers into the index. Those pointers last until
 * database_index_free, so a selection must not be used after its index is gone.
 */
#include "database/database_index.h"

#include "database/database_info.h"
#include "database/kedb.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

struct database_index
{
   // Owns the name and serial texts. Selections point at these elements, so the vector must not
   // grow once database_index_new has returned.
   std::vector<database_index_record> records; // in file order
   // Sorted by key, then by record: equal keys stand in file order.
   std::vector<std::pair<uint32_t, size_t>> crcs;
   // Keyed by the raw bytes of the binary, which can differ from the record's serial text: that
   // text ends at the first NUL.
   std::vector<std::pair<std::string, size_t>> serials;
};

// The binary a query's lookup finds under key, or NULL.
static const struct msgpack_dom_value *database_index_binary(const struct msgpack_dom_value *record, const char *key)
{
   struct msgpack_dom_value name = {};
   name.type = MSGPACK_DOM_STRING;
   name.val.string.len = (uint32_t)strlen(key);
   name.val.string.buff = (char *)key;
   const struct msgpack_dom_value *value = msgpack_dom_value_map_value(record, &name);
   return value && value->type == MSGPACK_DOM_BINARY ? value : NULL;
}

static uint32_t database_index_big_endian(const char *bytes)
{
   // Read as unsigned: a plain char of 0x80 or more could sign-extend and spoil the upper bits.
   // Bytes 12 34 AB CD give 0x1234ABCD.
   const uint8_t *b = (const uint8_t *)bytes;
   return ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3];
}

// Keeps the record when a lookup can select it. Memory running out throws,
// with every text already owned by the index.
static void database_index_add(struct database_index *index, const struct msgpack_dom_value *record)
{
   const struct msgpack_dom_value *crc = database_index_binary(record, "crc");
   const struct msgpack_dom_value *serial = database_index_binary(record, "serial");
   // A binary of another length can never equal the four bytes of a checksum query, but the record
   // may still be kept for its serial.
   if (crc && crc->val.binary.len != 4)
      crc = NULL;
   if (!crc && !serial)
      return;
   size_t at = index->records.size();
   // The slot is made before any text exists, so a throw here leaks nothing.
   index->records.emplace_back();
   struct database_info info = {};
   database_info_from_record(record, &info);
   index->records[at] = {info.crc32, info.name, info.serial};
   // The index owns both texts now; cleared here, they survive the database_info_free that drops
   // the other fields.
   info.name = NULL;
   info.serial = NULL;
   database_info_free(&info);
   if (crc)
      index->crcs.emplace_back(database_index_big_endian(crc->val.binary.buff), at);
   if (serial)
      index->serials.emplace_back(std::string(serial->val.binary.buff, serial->val.binary.len), at);
}

// False when the file cannot be opened as a database.
static bool database_index_read(struct database_index *index, const char *path)
{
   struct kedb_database db = {};
   struct kedb_cursor cursor = {};
   if (kedb_open(path, &db) != 0 || kedb_cursor_open(&db, &cursor, NULL) != 0)
   {
      kedb_close(&db);
      return false;
   }
   struct msgpack_dom_value item = {};
   bool ok = true;
   try
   {
      while (kedb_cursor_read_item(&cursor, &item) == 0)
      {
         if (item.type == MSGPACK_DOM_MAP)
            database_index_add(index, &item);
         msgpack_dom_value_free(&item);
      }
   }
   catch (...)
   {
      // A throw from database_index_add skips the free in the loop, so the item is released here.
      msgpack_dom_value_free(&item);
      ok = false;
   }
   kedb_cursor_close(&cursor);
   kedb_close(&db);
   return ok;
}

struct database_index *database_index_new(const char *path)
{
   struct database_index *index = new (std::nothrow) database_index();
   if (!index || !path)
   {
      delete index;
      return NULL;
   }
   if (!database_index_read(index, path))
   {
      // Reading may have stopped halfway, and a plain delete would not free the texts already
      // stored.
      database_index_free(index);
      return NULL;
   }
   // Sorting pairs moves them, and moving allocates nothing.
   std::sort(index->crcs.begin(), index->crcs.end());
   std::sort(index->serials.begin(), index->serials.end());
   return index;
}

void database_index_free(struct database_index *index)
{
   if (!index)
      return;
   for (database_index_record &record : index->records)
   {
      free(record.name);
      free(record.serial);
   }
   delete index;
}

// The records of the sorted ordinals, once each.
static bool database_index_select(const struct database_index *index, std::vector<size_t> &ordinals,
                                  struct database_index_selection *selection)
{
   *selection = {};
   // Two checksums give two runs, such as 5, 9 and then 2; sorting restores file order as 2, 5, 9.
   // It also brings duplicates together for unique: equal checksums give 5, 9, 5, 9 and end as 5,
   // 9.
   std::sort(ordinals.begin(), ordinals.end());
   ordinals.erase(std::unique(ordinals.begin(), ordinals.end()), ordinals.end());
   // No match is a success with a NULL array and count 0; false is left for memory running out.
   if (ordinals.empty())
      return true;
   selection->records = (const struct database_index_record **)malloc(ordinals.size() * sizeof(*selection->records));
   if (!selection->records)
      return false;
   for (size_t ordinal : ordinals)
      selection->records[selection->count++] = &index->records[ordinal];
   return true;
}

// Pairing the key with ordinal 0 makes the search land on the key's first pair. With (7,1), (7,4),
// (9,0) and key 7 it appends 1 and 4, then stops at 9.
template <typename Key>
static void database_index_gather(const std::vector<std::pair<Key, size_t>> &keys, const Key &key,
                                  std::vector<size_t> &ordinals)
{
   auto first = std::lower_bound(keys.begin(), keys.end(), std::make_pair(key, (size_t)0));
   for (auto it = first; it != keys.end() && it->first == key; ++it)
      ordinals.push_back(it->second);
}

bool database_index_select_crc(const struct database_index *index, uint32_t a, uint32_t b,
                               struct database_index_selection *selection)
{
   try
   {
      std::vector<size_t> ordinals;
      database_index_gather(index->crcs, a, ordinals);
      database_index_gather(index->crcs, b, ordinals);
      return database_index_select(index, ordinals, selection);
   }
   catch (...)
   {
      return false;
   }
}

bool database_index_select_serial(const struct database_index *index, const char *serial,
                                  struct database_index_selection *selection)
{
   try
   {
      std::vector<size_t> ordinals;
      // The key ends at the NUL of serial, so a stored binary of "AB" plus a zero byte is not
      // found by "AB".
      database_index_gather(index->serials, std::string(serial), ordinals);
      return database_index_select(index, ordinals, selection);
   }
   catch (...)
   {
      return false;
   }
}

void database_index_selection_free(struct database_index_selection *selection)
{
   free(selection->records);
   *selection = {};
}
