/*
 * Checks that kedb files open, decode and end as expected, from well-formed fixtures to damaged
 * ones. Tests that need a file's whole content go through read_all, which drains a cursor without
 * a query and returns the records as text with the code that ended them. A cursor ends with -1 at
 * the end marker and with another code on bad data. The hostile and mutated files also go through
 * database_info_list_new, while the mutation test reads each of its inputs from memory first,
 * through read_area. Cursors are closed before the database they read from.
 */
#include "database/kedb.h"

#include "database/database_info.h"
#include "database/kedb_query.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/database/database_test_support.h"
#include "tests/support/test_support.h"

namespace
{

using clock_type = std::chrono::steady_clock;

// steady_clock is not moved by changes to the system time, so the time limits built on this hold.
double seconds_since(clock_type::time_point start)
{
   return std::chrono::duration<double>(clock_type::now() - start).count();
}

// What a cursor without a query reads from a file: the dump of every
// record, then the code that ended it.
struct cursor_run
{
   // When this is not 0 no cursor was opened, and the other two fields keep their initial values.
   int open_rc = 0;
   std::vector<std::string> records;
   // -1 for the end marker, an MSGPACK_ERROR code for bad data. It stays 0 when the file did not
   // open or when the limit stopped the reading.
   int end_rc = 0;
};

// limit is the highest number of records accepted: with 5, the sixth is reported as a failure and
// stops the loop. A value takes at least one byte, so passing the file's size turns a reader that
// no longer advances into a failed test instead of a hang.
cursor_run read_all(const std::string &path, size_t limit = SIZE_MAX)
{
   cursor_run run;
   kedb_database db = {};
   run.open_rc = kedb_open(path.c_str(), &db);
   if (run.open_rc != 0)
   {
      kedb_close(&db);
      return run;
   }
   kedb_cursor cursor = {};
   EXPECT_EQ(kedb_cursor_open(&db, &cursor, nullptr), 0) << path;
   for (;;)
   {
      msgpack_dom_value value;
      int rc = kedb_cursor_read_item(&cursor, &value);
      if (rc != 0)
      {
         // The code that ended the cursor is given once: after MSGPACK_ERROR_TRUNCATED, say, the
         // next read must answer -1.
         run.end_rc = rc;
         // Ended for good.
         EXPECT_EQ(kedb_cursor_read_item(&cursor, &value), -1) << path;
         break;
      }
      // The dump is plain text, so the value can be freed at once and the records outlive the
      // cursor and the database.
      run.records.push_back(dom_dump(value));
      msgpack_dom_value_free(&value);
      if (run.records.size() > limit)
      {
         ADD_FAILURE() << path << ": more values than the file has bytes";
         break;
      }
   }
   kedb_cursor_close(&cursor);
   kedb_close(&db);
   return run;
}

TEST(kedb_open, header_and_metadata)
{
   struct row
   {
      const char *file;
      int rc;
   };
   const row rows[] = {
      {"widths.kedb", 0},
      {"meta-uint.kedb", 0},
      {"bad-magic.kedb", -EINVAL},
      {"bad-magic-case.kedb", -EINVAL},
      {"bad-short.kedb", -EINVAL},
      {"bad-offset.kedb", -EINVAL},
      {"bad-offset-max.kedb", -EINVAL},
      {"bad-meta-array.kedb", -EINVAL},
      {"bad-meta-nocount.kedb", -EINVAL},
      {"bad-meta-string.kedb", -EINVAL},
      {"bad-meta-cut.kedb", -EINVAL},
      {"no-such-file.kedb", -ENOENT},
   };
   for (const auto &r : rows)
   {
      kedb_database db = {};
      EXPECT_EQ(kedb_open(database_fixture(r.file).c_str(), &db), r.rc) << r.file;
      // The stream is checked before kedb_close, so it is the failed open itself that must leave
      // none behind. path is checked after the close, for refused and opened files alike.
      if (r.rc)
      {
         EXPECT_EQ(db.stream, nullptr) << r.file;
      }
      kedb_close(&db);
      EXPECT_EQ(db.path, nullptr);
   }
   // This db is opened twice without being zeroed in between, so the second count, 30003, must not
   // be affected by the first file.
   kedb_database db = {};
   ASSERT_EQ(kedb_open(database_fixture("meta-uint.kedb").c_str(), &db), 0);
   EXPECT_EQ(db.count, 1u);
   EXPECT_STREQ(db.path, database_fixture("meta-uint.kedb").c_str());
   kedb_close(&db);
   ASSERT_EQ(kedb_open(database_fixture("games.kedb").c_str(), &db), 0);
   EXPECT_EQ(db.count, 30003u);
   kedb_close(&db);
}

TEST(kedb_cursor, end_marker_first)
{
   kedb_database db = {};
   ASSERT_EQ(kedb_open(database_fixture("empty.kedb").c_str(), &db), 0);
   EXPECT_EQ(db.count, 0u);
   kedb_cursor cursor = {};
   ASSERT_EQ(kedb_cursor_open(&db, &cursor, nullptr), 0);
   msgpack_dom_value value;
   EXPECT_EQ(kedb_cursor_read_item(&cursor, &value), -1);
   // The marker sets eof, and the next read must give -1 again rather than go on past the marker.
   EXPECT_TRUE(cursor.eof);
   EXPECT_EQ(kedb_cursor_read_item(&cursor, &value), -1);
   kedb_cursor_close(&cursor);
   EXPECT_FALSE(cursor.valid);
   // A closed cursor also answers -1, so the code alone does not tell it from one that reached its
   // end.
   EXPECT_EQ(kedb_cursor_read_item(&cursor, &value), -1);
   kedb_close(&db);

   // A zeroed database that was never opened has to be refused with an error code.
   kedb_database none = {};
   EXPECT_EQ(kedb_cursor_open(&none, &cursor, nullptr), -EINVAL);
}

// Every record of the well-formed fixtures decodes to the tree that
// python's msgpack reads from the same bytes.
TEST(kedb_cursor, trees_match_python)
{
   for (const char *name : {"widths", "duplicates", "map64", "nest64", "games"})
   {
      // A .tree file holds one line for each record, in file order and in the format of dom_dump.
      std::vector<std::string> expected = text_lines(test_read_file(database_fixture(std::string(name) + ".tree")));
      ASSERT_FALSE(expected.empty()) << name;
      cursor_run run = read_all(database_fixture(std::string(name) + ".kedb"));
      ASSERT_EQ(run.open_rc, 0) << name;
      EXPECT_EQ(run.end_rc, -1) << name;
      // The sizes are asserted first because the loop below indexes both vectors by the expected
      // size.
      ASSERT_EQ(run.records.size(), expected.size()) << name;
      for (size_t i = 0; i < expected.size(); i++)
         ASSERT_EQ(run.records[i], expected[i]) << name << " record " << i;
   }
}

TEST(kedb_cursor, builder_depth_and_skipped_type_tables)
{
   // The dump writes a string as s and the hex of its bytes: this is the map {name: "good"}.
   const std::string good = "{s6e616d65:s676f6f64}";
   struct row
   {
      const char *file;
      std::vector<std::string> records;
      int end_rc;
   };
   // A map of 64 pairs takes 128 slots, which is all the builder has, so 65 pairs, or 130 slots,
   // do not fit. Arrays nested 64 deep around a 1 still come back as a whole record.
   const row rows[] = {
      // The record past the builder's slots or the depth limit ends the cursor.
      {"map65.kedb", {good}, MSGPACK_ERROR_NO_MEMORY},
      {"deep65.kedb", {std::string(64, '[') + "1" + std::string(64, ']')}, MSGPACK_ERROR_TOO_DEEP},
      // A float at the top, then its payload as values; a float where a
      // value is due shifts the rest of the map; a reserved byte and a
      // fixext type byte, then the fixext's bytes as values.
      {"skipped.kedb", {"0", "0", "{}", "63", "{s61:s62,1:nil}", "1", "5", "{s6e616d65:s6166746572}"}, -1},
   };
   for (const auto &r : rows)
   {
      cursor_run run = read_all(database_fixture(r.file));
      EXPECT_EQ(run.open_rc, 0) << r.file;
      EXPECT_EQ(run.records, r.records) << r.file;
      EXPECT_EQ(run.end_rc, r.end_rc) << r.file;
   }
}

TEST(kedb_cursor, hostile_files_end_in_error_codes)
{
   const std::string good = "{s6e616d65:s676f6f64}";
   // Lengths past the end yield what the file holds, up to its metadata.
   const std::string rest = "81a5636f756e7402";
   struct row
   {
      const char *file;
      std::vector<std::string> records;
      int end_rc;
   };
   // Each row starts with good, because records ahead of the damage must still be delivered.
   const row rows[] = {
      {"hostile-str32-past-end.kedb", {good, "{s6e616d65:s616263" + rest + "}"}, MSGPACK_ERROR_TRUNCATED},
      {"hostile-bin32-past-end.kedb", {good, "{s637263:b0102" + rest + "}"}, MSGPACK_ERROR_TRUNCATED},
      {"hostile-str8-past-end.kedb", {good, "{s6e616d65:s616263" + rest + "}"}, MSGPACK_ERROR_TRUNCATED},
      {"hostile-map32-count.kedb", {good}, MSGPACK_ERROR_BAD_COUNT},
      {"hostile-array32-count.kedb", {good}, MSGPACK_ERROR_BAD_COUNT},
      {"hostile-map16-count.kedb", {good}, MSGPACK_ERROR_BAD_COUNT},
      {"hostile-slots-count.kedb", {good}, MSGPACK_ERROR_NO_MEMORY},
      {"hostile-nesting.kedb", {good}, MSGPACK_ERROR_TOO_DEEP},
      {"hostile-skipped-depth.kedb", {good}, MSGPACK_ERROR_TOO_DEEP},
      // Without an end marker the metadata is read as one more record.
      {"hostile-no-end.kedb", {good, good, "{s636f756e74:2}"}, MSGPACK_ERROR_TRUNCATED},
   };
   for (const auto &r : rows)
   {
      clock_type::time_point start = clock_type::now();
      cursor_run run = read_all(database_fixture(r.file));
      // A header of a few bytes can claim billions of entries. A reader that worked through such a
      // count without checking it would run into this limit.
      EXPECT_LT(seconds_since(start), 10.0) << r.file;
      EXPECT_EQ(run.open_rc, 0) << r.file;
      EXPECT_EQ(run.records, r.records) << r.file;
      EXPECT_EQ(run.end_rc, r.end_rc) << r.file;
      database_info_list *list = database_info_list_new(database_fixture(r.file).c_str(), nullptr);
      ASSERT_NE(list, nullptr) << r.file;
      // An error in the middle of a file must not discard the entries already read.
      EXPECT_GE(list->count, 1u) << r.file;
      database_info_list_free(list);
      // database_info_list_free leaves the list structure itself to the caller.
      free(list);
   }
}

// The file's metadata stands first: every cut past it opens, and its cursor
// meets the cut in one value or another.
TEST(kedb_cursor, cuts_at_every_length)
{
   std::string full = test_read_file(database_fixture("cut-base.kedb"));
   ASSERT_GT(full.size(), 40u);
   // The uncut file is the reference: the records of each cut must be a prefix of these three.
   cursor_run whole = read_all(database_fixture("cut-base.kedb"));
   ASSERT_EQ(whole.end_rc, -1);
   ASSERT_EQ(whole.records.size(), 3u);
   size_t opened = 0;
   for (size_t n = 0; n < full.size(); n++)
   {
      char name[32];
      // The number is the cut's length in bytes, so cut-0007.kedb holds the first seven. A fixture
      // is needed for every length below the full size, as -ENOENT would fail the check on
      // open_rc.
      snprintf(name, sizeof(name), "cut-%04u.kedb", (unsigned)n);
      clock_type::time_point start = clock_type::now();
      cursor_run run = read_all(database_fixture(name), n);
      EXPECT_LT(seconds_since(start), 10.0) << name;
      if (run.open_rc != 0)
      {
         EXPECT_EQ(run.open_rc, -EINVAL) << name;
         // Refusals may only come before the first cut that opens: once a length is enough for
         // kedb_open, each longer one must be too.
         EXPECT_EQ(opened, 0u) << name << ": refused after a shorter cut opened";
         continue;
      }
      opened++;
      EXPECT_LT(run.end_rc, 0) << name;
      // -1 would mean that the end marker was found, which even the longest cut, one byte short of
      // the full file, must not report.
      EXPECT_NE(run.end_rc, -1) << name;
      // Every map here ends in a number, so what is returned is whole.
      ASSERT_LE(run.records.size(), whole.records.size()) << name;
      for (size_t i = 0; i < run.records.size(); i++)
         EXPECT_EQ(run.records[i], whole.records[i]) << name;
   }
   // Without this the test could pass with nearly every cut refused by kedb_open and the cursor
   // hardly tried.
   EXPECT_GT(opened, full.size() / 2);
}

TEST(kedb_cursor, cursors_read_independently_and_hold_their_query)
{
   kedb_database db = {};
   ASSERT_EQ(kedb_open(database_fixture("duplicates.kedb").c_str(), &db), 0);
   const char *text = "{name:'B'}";
   kedb_query *query = kedb_query_compile(text, strlen(text), nullptr);
   ASSERT_NE(query, nullptr);
   kedb_cursor all = {}, matching = {};
   ASSERT_EQ(kedb_cursor_open(&db, &all, nullptr), 0);
   ASSERT_EQ(kedb_cursor_open(&db, &matching, query), 0);
   // One reference comes from the compile and one from the cursor.
   EXPECT_EQ(query->ref_count, 2);
   kedb_query_release(query); // the cursor's reference keeps it
   msgpack_dom_value a, b;
   ASSERT_EQ(kedb_cursor_read_item(&all, &a), 0);
   ASSERT_EQ(kedb_cursor_read_item(&matching, &b), 0);
   EXPECT_EQ(dom_dump(a), "{s6e616d65:s6669727374,s6e616d65:s7365636f6e64}");
   // The query wants 'B' and this record has the name 41, "A", followed by 42, "B": the later of
   // the two counts. The first record, with "first" and "second", was passed over.
   EXPECT_EQ(dom_dump(b), "{s6e616d65:s41,s637263:b01020304,s6e616d65:s42,s637263:b0a0b0c0d}");
   msgpack_dom_value_free(&a);
   msgpack_dom_value_free(&b);
   EXPECT_EQ(kedb_cursor_read_item(&matching, &b), -1);
   // The other cursor has already run to its end, yet this one goes on with the second record from
   // its own position.
   ASSERT_EQ(kedb_cursor_read_item(&all, &a), 0);
   EXPECT_EQ(dom_dump(a), "{s6e616d65:s41,s637263:b01020304,s6e616d65:s42,s637263:b0a0b0c0d}");
   msgpack_dom_value_free(&a);
   kedb_cursor_close(&matching);
   EXPECT_EQ(matching.query, nullptr);
   kedb_cursor_close(&all);
   kedb_close(&db);
}

// Every value of the record area, read from memory as the cursor reads
// it from the file, and the query tried on each; the number of values.
size_t read_area(const std::string &file, const kedb_query *query)
{
   // A file that ends at or before the offset has no byte of record area to read.
   if (file.size() <= KEDB_RECORDS_OFFSET)
      return 0;
   // The stream is given a pointer to a writable buffer, so it gets a copy, which has to outlive
   // it.
   std::string block = file;
   data_stream *s = data_stream_open_memory(block.data(), block.size());
   data_stream_seek(s, KEDB_RECORDS_OFFSET, KELO_VFS_SEEK_START);
   size_t values = 0;
   for (;;)
   {
      msgpack_dom_value value;
      int rc = msgpack_dom_read(s, &value);
      // A nil at the top level is the end marker; it stops the loop like an error and is not
      // counted.
      bool end = rc < 0 || value.type == MSGPACK_DOM_NIL;
      if (!end)
      {
         kedb_query_accepts(query, &value);
         // The text is dropped: the call is there to walk the whole tree.
         dom_dump(value);
         values++;
      }
      // Freed on failure too, since a read that fails can leave a partly built tree.
      msgpack_dom_value_free(&value);
      // A reader that stopped advancing leaves here with one value more than the file has bytes,
      // and the caller's ASSERT_LE then fails.
      if (end || values > file.size())
         break;
   }
   data_stream_free(s);
   return values;
}

// Random changes to the fixtures for a bounded time
// (VANTORO_DATABASE_MUTATION_SECONDS, 60 by default): every file ends in
// records or an error code, never in a hang or a crash. Most are read from
// memory; every 16th goes through a file, the cursor and the record layer.
TEST(kedb_mutation, random_mutations_end_in_records_or_errors)
{
   std::vector<std::string> bases;
   for (const char *name : {"widths.kedb", "duplicates.kedb", "map64.kedb", "nest64.kedb", "skipped.kedb",
                            "cut-base.kedb", "sample.kedb", "hostile-skipped-depth.kedb"})
   {
      bases.push_back(test_read_file(database_fixture(name)));
      ASSERT_FALSE(bases.back().empty()) << name;
   }
   const char *env = getenv("VANTORO_DATABASE_MUTATION_SECONDS");
   // atof gives 0 for text that is not a number. No mutation runs then, and the check on opened at
   // the end fails.
   double budget = env ? atof(env) : 60.0;
   test_scratch_dir dir;
   std::string path = dir.file("mutated.kedb");
   static const uint8_t interesting[] = {0x00, 0x01, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1, 0xc4,
                                         0xc6, 0xca, 0xcc, 0xcf, 0xd3, 0xd9, 0xdb, 0xdc, 0xdd, 0xde, 0xdf, 0xff};
   const char *query = "{name:glob('*a*'), users:between(1,4)}";
   kedb_query *compiled = kedb_query_compile(query, strlen(query), nullptr);
   ASSERT_NE(compiled, nullptr);
   clock_type::time_point start = clock_type::now();
   unsigned runs = 0, files = 0, opened = 0;
   size_t values = 0;
   for (unsigned seed = 0; seconds_since(start) < budget; seed++)
   {
      // Seeding anew for each file makes the seed in a failure message enough to rebuild it: the
      // base, the number of changes and the changes all come from this generator.
      std::mt19937 rng(seed);
      std::string bytes = bases[rng() % bases.size()];
      unsigned changes = 1 + rng() % 8;
      // A cut or an erase can empty the string, and the modulo by its size below would then divide
      // by zero.
      for (unsigned c = 0; c < changes && !bytes.empty(); c++)
      {
         size_t at = rng() % bytes.size();
         switch (rng() % 6)
         {
            case 0:
               bytes[at] = (char)(1u << (rng() % 8)) ^ bytes[at];
               break;
            case 1:
               bytes[at] = (char)interesting[rng() % sizeof(interesting)];
               break;
            case 2:
               bytes.insert(at, 1, (char)interesting[rng() % sizeof(interesting)]);
               break;
            case 3:
               // Removes 1 to 16 bytes; std::string stops at the end of the data when fewer are
               // left.
               bytes.erase(at, 1 + rng() % 16);
               break;
            case 4:
               // Near the end fewer than four bytes are replaced, so the file grows: at the last
               // byte, by three.
               bytes.replace(at, 4, "\xff\xff\xff\xff");
               break;
            default:
               bytes.resize(at);
               break;
         }
      }
      size_t read = read_area(bytes, compiled);
      ASSERT_LE(read, bytes.size()) << "seed " << seed;
      values += read;
      runs++;
      // Seeds 0, 16, 32 and so on continue to the slower path through a file.
      if (seed % 16)
         continue;
      ASSERT_TRUE(test_write_file(path, bytes));
      cursor_run run = read_all(path, bytes.size());
      files++;
      if (run.open_rc == 0)
      {
         opened++;
         // 0 would mean that read_all stopped at its limit and the cursor never ended by itself.
         ASSERT_NE(run.end_rc, 0) << "seed " << seed;
      }
      for (const char *q : {(const char *)nullptr, query})
      {
         database_info_list *list = database_info_list_new(path.c_str(), q);
         // A null list is accepted only for a file that kedb_open refuses as well, with or without
         // the query.
         ASSERT_TRUE(list || run.open_rc != 0) << "seed " << seed;
         database_info_list_free(list);
         free(list);
      }
   }
   kedb_query_release(compiled);
   printf("%u mutations in %.0f s, %zu values read; %u through files, %u of them opened\n", runs, seconds_since(start),
          values, files, opened);
   EXPECT_GT(opened, 0u);
}

} // namespace
