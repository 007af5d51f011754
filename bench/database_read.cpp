// Records per second through a content-database cursor: every record with
// no query, then with the scanner's kind of query (two checksums), and as
// typed game records. bench/database_read.sh makes a 30 000-record file
// and times python3-msgpack's Unpacker on the same file.
//   bench_database_read.exe FILE.kedb

#include "database/database_info.h"
#include "database/kedb.h"
#include "database/kedb_query.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace
{

// Best of several runs, in seconds; records counts what one run gave.
double measure(int runs, size_t *records, const std::function<size_t()> &work)
{
   double best = 1e30;
   for (int i = 0; i < runs; i++)
   {
      auto start = std::chrono::steady_clock::now();
      *records = work();
      std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      if (took.count() < best)
         best = took.count();
   }
   return best;
}

size_t read_cursor(const char *path, const char *query_text)
{
   kedb_database db = {};
   if (kedb_open(path, &db) != 0)
      return 0;
   kedb_query *query = query_text ? kedb_query_compile(query_text, strlen(query_text), nullptr) : nullptr;
   kedb_cursor cursor = {};
   size_t records = 0;
   if (kedb_cursor_open(&db, &cursor, query) == 0)
   {
      msgpack_dom_value value;
      while (kedb_cursor_read_item(&cursor, &value) == 0)
      {
         records++;
         msgpack_dom_value_free(&value);
      }
      kedb_cursor_close(&cursor);
   }
   kedb_query_release(query);
   kedb_close(&db);
   return records;
}

// The checksum of the last record, as the query language writes it.
std::string last_crc(const char *path)
{
   kedb_database db = {};
   kedb_cursor cursor = {};
   std::string hex = "00000000";
   if (kedb_open(path, &db) == 0 && kedb_cursor_open(&db, &cursor, nullptr) == 0)
   {
      msgpack_dom_value value, key = {};
      key.type = MSGPACK_DOM_STRING;
      key.val.string.buff = (char *)"crc";
      key.val.string.len = 3;
      while (kedb_cursor_read_item(&cursor, &value) == 0)
      {
         const msgpack_dom_value *crc = msgpack_dom_value_map_value(&value, &key);
         if (crc && crc->type == MSGPACK_DOM_BINARY && crc->val.binary.len == 4)
         {
            char text[9];
            const uint8_t *b = (const uint8_t *)crc->val.binary.buff;
            snprintf(text, sizeof(text), "%02X%02X%02X%02X", b[0], b[1], b[2], b[3]);
            hex = text;
         }
         msgpack_dom_value_free(&value);
      }
      kedb_cursor_close(&cursor);
   }
   kedb_close(&db);
   return hex;
}

} // namespace

int main(int argc, char **argv)
{
   if (argc < 2)
   {
      fprintf(stderr, "usage: bench_database_read.exe FILE.kedb\n");
      return 1;
   }
   const char *path = argv[1];
   const int runs = 5; // best of: the machine may be shared
   std::string query = "{crc:or(b'" + last_crc(path) + "',b'FFFFFFFF')}";
   size_t scanned = 0, records = 0;
   double took = measure(runs, &scanned, [&] { return read_cursor(path, nullptr); });
   printf("%-58s %9.0f records/s (%zu records)\n", "kedb cursor, no query", scanned / took, scanned);
   took = measure(runs, &records, [&] { return read_cursor(path, query.c_str()); });
   printf("%-58s %9.0f records/s (%zu matched)\n", ("kedb cursor, " + query).c_str(), scanned / took, records);
   took = measure(runs, &records, [&] {
      database_info_list *list = database_info_list_new(path, nullptr);
      size_t count = list ? list->count : 0;
      database_info_list_free(list);
      free(list);
      return count;
   });
   printf("%-58s %9.0f records/s (%zu records)\n", "database_info_list_new, no query", records / took, records);
   return 0;
}
