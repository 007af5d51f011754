/*
 * Exercises the layer that turns database records into database_info structures, and the builder
 * of one-field queries. Small tests pack records by hand into a scratch file, read them back
 * through database_info_list_new and check the fields. Larger ones compare lists from fixture
 * files with expected results stored beside them. The helper types tie file, list and record
 * together, so that a record stays readable for as long as its helper lives. Two tests switch the
 * global log verbosity on while they capture stderr, and put it back afterwards.
 */
#include "database/database_info.h"

#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/database/database_test_support.h"
#include "tests/support/test_support.h"

namespace
{

// Owns a list and releases it at the end of the scope, also when an ASSERT leaves the test early.
// Copying is deleted because two holders of one list would free it twice.
struct list_holder
{
   explicit list_holder(database_info_list *l) : list(l)
   {
   }
   ~list_holder()
   {
      database_info_list_free(list);
      free(list);
   }
   list_holder(const list_holder &) = delete;
   list_holder &operator=(const list_holder &) = delete;
   database_info_list *list;
};

// Joins the names with "|", so a list of Alpha and Beta reads "Alpha|Beta". A missing list gives
// "-", which keeps it apart from an empty one.
std::string developers(const database_info &info)
{
   if (!info.developer)
      return "-";
   std::string joined;
   for (unsigned i = 0; i < info.developer->size; i++)
      joined += (i ? "|" : "") + std::string(info.developer->elems[i].data);
   return joined;
}

std::string text_or_dash(const char *text)
{
   return text ? text : "-";
}

// A database file holding the given packed records. The directory must be declared before the
// path, because members are initialised in declaration order and the path is made from it.
struct record_file
{
   test_scratch_dir dir;
   std::string path;

   explicit record_file(const std::vector<std::string> &records) : path(dir.file("records.kedb"))
   {
      EXPECT_TRUE(test_write_file(path, kedb_file_bytes(records)));
   }
};

// One record through the record layer.
struct one_record
{
   // The file is declared first because the holder's initialiser reads it. The info pointer points
   // into the holder's list, so it is valid only while this object lives. It stays null unless the
   // list has exactly one record, which is why the tests assert it before reading fields.
   record_file file;
   list_holder holder;
   const database_info *info;

   explicit one_record(const std::string &record)
       : file({record}), holder(database_info_list_new(file.path.c_str(), nullptr)), info(nullptr)
   {
      EXPECT_NE(holder.list, nullptr);
      if (holder.list && holder.list->count == 1)
         info = &holder.list->list[0];
   }
};

// The key is packed here, but the value must come already packed, so a test can give a key a value
// of any kind.
std::pair<std::string, std::string> kv(const char *key, const std::string &value)
{
   return {mp::str(key), value};
}

TEST(database_info, text_fields)
{
   // The lengths 11 and 6 keep the bytes after the embedded NUL in the packed value. "Acme", NUL
   // and "hidden" make 4 + 1 + 6 = 11, so the reader, not the test's own string, is what cuts the
   // text short.
   one_record empty(mp::map({kv("name", mp::str("")), kv("genre", mp::str("Action")), kv("serial", mp::bin("AB12")),
                             kv("publisher", mp::bin(std::string("Acme\0hidden", 11))),
                             kv("origin", mp::bin(std::string("\0Japan", 6))), kv("franchise", mp::fixint(5)),
                             kv("description", mp::map({})), kv("rom_name", mp::str("a.bin"))}));
   ASSERT_NE(empty.info, nullptr);
   EXPECT_EQ(empty.info->name, nullptr); // empty
   EXPECT_STREQ(empty.info->genre, "Action");
   EXPECT_STREQ(empty.info->serial, "AB12");    // a binary holding text
   EXPECT_STREQ(empty.info->publisher, "Acme"); // up to the first NUL
   EXPECT_EQ(empty.info->origin, nullptr);      // a NUL first
   EXPECT_EQ(empty.info->franchise, nullptr);   // a number where a text is due
   EXPECT_EQ(empty.info->description, nullptr);
   EXPECT_STREQ(empty.info->rom_name, "a.bin");

   // The values repeat their keys, so a value stored in the wrong field is noticed at once.
   const char *keys[] = {"edge_review", "bbfc_rating", "esrb_rating",   "elspa_rating",
                         "cero_rating", "pegi_rating", "enhancement_hw"};
   std::vector<std::pair<std::string, std::string>> pairs;
   for (const char *key : keys)
      pairs.push_back(kv(key, mp::str(std::string("v-") + key)));
   one_record all(mp::map(pairs));
   ASSERT_NE(all.info, nullptr);
   EXPECT_STREQ(all.info->edge_review, "v-edge_review");
   EXPECT_STREQ(all.info->bbfc_rating, "v-bbfc_rating");
   EXPECT_STREQ(all.info->esrb_rating, "v-esrb_rating");
   EXPECT_STREQ(all.info->elspa_rating, "v-elspa_rating");
   EXPECT_STREQ(all.info->cero_rating, "v-cero_rating");
   EXPECT_STREQ(all.info->pegi_rating, "v-pegi_rating");
   EXPECT_STREQ(all.info->enhancement_hw, "v-enhancement_hw");

   one_record dev(mp::map({kv("developer", mp::str("Alpha|Beta||Gamma"))}));
   ASSERT_NE(dev.info, nullptr);
   EXPECT_EQ(developers(*dev.info), "Alpha|Beta|Gamma");
   // The text has four parts between its bars, but the empty one is dropped, which leaves three
   // names.
   EXPECT_EQ(dev.info->developer->size, 3u);
}

TEST(database_info, number_and_checksum_fields)
{
   one_record none(mp::map({kv("name", mp::str("x"))}));
   ASSERT_NE(none.info, nullptr);
   // The three flags start at -1, so a record without the key differs from one that says 0. The
   // checksum has no such mark: absent reads as 0.
   EXPECT_EQ(none.info->analog, -1);
   EXPECT_EQ(none.info->rumble, -1);
   EXPECT_EQ(none.info->coop, -1);
   EXPECT_EQ(none.info->crc32, 0u);
   EXPECT_EQ(none.info->sha1, nullptr);

   // The numbers are packed in various widths and kinds to show how they are narrowed. 0x100000005
   // in eight bytes keeps its low half and gives 5 users, -1 in four bytes becomes the size
   // 0xFFFFFFFF, and a boolean fills a number field as 1.
   one_record r(mp::map({kv("analog", mp::fixint(0)), kv("rumble", mp::boolean(true)), kv("coop", mp::sint(-1, 1)),
                         kv("crc", mp::bin(hex_bytes("1C2B3A49"))), kv("sha1", mp::bin(std::string(20, '\xab'))),
                         kv("md5", mp::bin(hex_bytes("000102030405060708090a0b0c0d0e0f"))),
                         kv("users", mp::uint(0x100000005ull, 8)), kv("releaseyear", mp::uint(1994, 2)),
                         kv("releasemonth", mp::boolean(true)), kv("size", mp::sint(-1, 4)),
                         kv("edge_rating", mp::fixint(8)), kv("edge_issue", mp::uint(12, 1)),
                         kv("famitsu_rating", mp::uint(36, 4)), kv("tgdb_rating", mp::fixint(3))}));
   ASSERT_NE(r.info, nullptr);
   EXPECT_EQ(r.info->analog, 0);
   EXPECT_EQ(r.info->rumble, 1);
   EXPECT_EQ(r.info->coop, -1);
   // The checksum's first byte is the most significant one: 1C 2B 3A 49 reads as 0x1C2B3A49 on any
   // machine.
   EXPECT_EQ(r.info->crc32, 0x1C2B3A49u);
   std::string ab;
   for (int i = 0; i < 20; i++)
      ab += "AB";
   EXPECT_EQ(text_or_dash(r.info->sha1), ab); // 40 upper-case digits
   EXPECT_STREQ(r.info->md5, "000102030405060708090A0B0C0D0E0F");
   EXPECT_EQ(r.info->max_users, 5u); // the low 32 bits
   EXPECT_EQ(r.info->releaseyear, 1994u);
   EXPECT_EQ(r.info->releasemonth, 1u);
   EXPECT_EQ(r.info->size, 0xFFFFFFFFu);
   EXPECT_EQ(r.info->edge_rating, 8u);
   EXPECT_EQ(r.info->edge_issue, 12u);
   EXPECT_EQ(r.info->famitsu_rating, 36u);
   EXPECT_EQ(r.info->tgdb_rating, 3u);

   // Values of another kind than the key's, and checksums of other widths.
   one_record odd(
      mp::map({kv("analog", mp::str("yes")), kv("crc", mp::bin(hex_bytes("1C2B3A"))), kv("sha1", mp::str("ABCD")),
               kv("md5", mp::bin("")), kv("releaseyear", mp::str("1994")), kv("users", mp::nil())}));
   ASSERT_NE(odd.info, nullptr);
   EXPECT_EQ(odd.info->analog, -1);
   EXPECT_EQ(odd.info->crc32, 0u);
   EXPECT_EQ(odd.info->sha1, nullptr);
   // An empty binary gives an empty text, not a null pointer, whereas the sha1 stored as text
   // above is not taken at all.
   EXPECT_STREQ(odd.info->md5, "");
   EXPECT_EQ(odd.info->releaseyear, 0u);
   EXPECT_EQ(odd.info->max_users, 0u);
   // With five bytes the first four count and the 05 is ignored, while the three bytes of the
   // record before gave 0.
   one_record longer(mp::map({kv("crc", mp::bin(hex_bytes("0102030405")))}));
   ASSERT_NE(longer.info, nullptr);
   EXPECT_EQ(longer.info->crc32, 0x01020304u);
}

TEST(database_info, the_later_of_two_equal_keys_fills_the_field)
{
   one_record twice(
      mp::map({kv("name", mp::str("Old")), kv("name", mp::str("New")), kv("crc", mp::bin("\1\2\3\4")),
               kv("crc", mp::bin("\5\6\7\x08")), kv("developer", mp::str("A|B")), kv("developer", mp::str("C"))}));
   ASSERT_NE(twice.info, nullptr);
   EXPECT_STREQ(twice.info->name, "New");
   EXPECT_EQ(twice.info->crc32, 0x05060708u);
   // The second developer list replaces the first and is not added to it.
   EXPECT_EQ(developers(*twice.info), "C");
   // As a query's lookup finds it: the later value decides, also when it
   // is of another kind.
   one_record kinds(mp::map({kv("name", mp::str("Text")), kv("name", mp::fixint(5))}));
   ASSERT_NE(kinds.info, nullptr);
   EXPECT_EQ(kinds.info->name, nullptr);
}

TEST(database_info, unknown_keys_are_logged_and_non_maps_skipped)
{
   // The first map also has a number for a key, with nil as its value. That pair must pass without
   // a log line, since only extra_key is expected in the log.
   record_file file({mp::map({kv("name", mp::str("A")), kv("extra_key", mp::fixint(1)), {mp::fixint(5), mp::nil()}}),
                     mp::str("not a record"), mp::map({kv("name", mp::str("B"))})});
   test_scratch_dir dir;
   // The flag is shared by the whole process, so its old value is saved here and restored before
   // the first assertion that could leave the test.
   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   test_stderr_capture capture(dir.file("log.txt"));
   list_holder all(database_info_list_new(file.path.c_str(), nullptr));
   // Capturing ends before anything is checked, so the failure messages of the assertions do not
   // land in the captured text.
   std::string log = capture.finish();
   *log_verbosity_flag() = verbose;
   ASSERT_NE(all.list, nullptr);
   ASSERT_EQ(all.list->count, 2u);
   EXPECT_STREQ(all.list->list[0].name, "A");
   EXPECT_STREQ(all.list->list[1].name, "B");
   EXPECT_EQ(log, "[INFO] Unknown key: extra_key\n");

   kedb_database db = {};
   kedb_cursor cursor = {};
   // Neither map matches a nil name, so the cursor delivers the string alone. Iterating returns 1
   // for a value that is no map and -1 when nothing is left, and a list skips the former instead
   // of stopping there.
   ASSERT_EQ(database_cursor_open(&db, &cursor, file.path.c_str(), "{name:nil}"), 0);
   database_info info = {};
   EXPECT_EQ(database_cursor_iterate(&cursor, &info), 1); // the string
   EXPECT_EQ(database_cursor_iterate(&cursor, &info), -1);
   // The cursor is closed before the database it was opened on.
   kedb_cursor_close(&cursor);
   kedb_close(&db);
}

TEST(database_info, lists_and_their_failures)
{
   record_file file({mp::map({kv("name", mp::str("A"))}), mp::map({kv("name", mp::str("B"))})});
   // A query that matches nothing gives a list with count 0, not a null pointer. Null is kept for
   // failures: a query text that does not parse, an empty query text, and a file that is missing
   // or malformed. A null query, in contrast, selects everything.
   list_holder none(database_info_list_new(file.path.c_str(), "{name:'C'}"));
   ASSERT_NE(none.list, nullptr);
   EXPECT_EQ(none.list->count, 0u);
   list_holder b(database_info_list_new(file.path.c_str(), "{name:'B'}"));
   ASSERT_NE(b.list, nullptr);
   ASSERT_EQ(b.list->count, 1u);
   EXPECT_STREQ(b.list->list[0].name, "B");
   EXPECT_EQ(database_info_list_new(file.path.c_str(), "{name:"), nullptr);
   EXPECT_EQ(database_info_list_new(file.path.c_str(), ""), nullptr);
   EXPECT_EQ(database_info_list_new(database_fixture("no-such-file.kedb").c_str(), nullptr), nullptr);
   EXPECT_EQ(database_info_list_new(database_fixture("bad-magic.kedb").c_str(), nullptr), nullptr);

   kedb_database db = {};
   kedb_cursor cursor = {};
   EXPECT_EQ(database_cursor_open(&db, &cursor, file.path.c_str(), "{"), -1);
   EXPECT_EQ(database_cursor_open(&db, &cursor, database_fixture("bad-short.kedb").c_str(), nullptr), -1);
   // A failed open leaves no stream, no path and no valid cursor behind, so there is nothing for
   // the caller to close.
   EXPECT_EQ(db.stream, nullptr);
   EXPECT_EQ(db.path, nullptr);
   EXPECT_FALSE(cursor.valid);
}

TEST(database_info, hex_and_the_sheet_order)
{
   // The length is passed apart from the bytes because the first of them is zero.
   char *hex = bin_to_hex_alloc((const uint8_t *)"\x00\xab\xff\x10", 4);
   EXPECT_STREQ(hex, "00ABFF10");
   free(hex);
   // No bytes still yield an allocated empty string, which the caller frees like any other.
   hex = bin_to_hex_alloc(nullptr, 0);
   EXPECT_STREQ(hex, "");
   free(hex);

   string_list *list = string_list_new();
   union string_list_elem_attr attr = {};
   for (const char *path : {"a.bin", "b.cue", "c.gdi", "d.iso", "e.CUE", "f.Gdi", "g", "h.cue.bin"})
      string_list_append(list, path, attr);
   // The comparison is tested only for putting sheets before other files. The order within either
   // group is left open, and qsort need not be stable, so both groups are sorted before they are
   // compared. "h.cue.bin" belongs to the others because only the last extension counts.
   qsort(list->elems, list->size, sizeof(*list->elems), database_cue_gdi_sort_cmp);
   std::vector<std::string> sheets, others;
   for (unsigned i = 0; i < list->size; i++)
      (i < 4 ? sheets : others).push_back(list->elems[i].data);
   std::sort(sheets.begin(), sheets.end());
   std::sort(others.begin(), others.end());
   EXPECT_EQ(sheets, (std::vector<std::string>{"b.cue", "c.gdi", "e.CUE", "f.Gdi"}));
   EXPECT_EQ(others, (std::vector<std::string>{"a.bin", "d.iso", "g", "h.cue.bin"}));
   string_list_free(list);
}

// Returns the buffer after building, or a "no query" text that quotes the buffer, so a row for a
// refused value also checks that nothing was written. The start text stands in the buffer
// beforehand, and the query is expected after it. The buffer is exactly as large as the size
// passed on.
std::string built_query(unsigned field, const std::string &value, size_t size = 4096, const char *start = "")
{
   std::vector<char> buffer(size);
   strcpy(buffer.data(), start);
   if (!database_info_build_query_enum(buffer.data(), size, field, value.c_str()))
      return std::string("no query, buffer \"") + buffer.data() + "\"";
   // Every query made compiles.
   list_holder check(database_info_list_new(database_fixture("empty.kedb").c_str(), buffer.data() + strlen(start)));
   EXPECT_NE(check.list, nullptr) << buffer.data();
   return buffer.data();
}

TEST(database_info, one_field_queries)
{
   struct row
   {
      unsigned field;
      std::string value;
      std::string query;
   };
   // The rows show three forms. Field 3 becomes a glob with a star on either side, fields 13 to 18
   // become bare numbers, and the others become quoted texts. Fields 6 and 9 both lead to
   // esrb_rating, while 0 and 19 lead to an empty key. In a glob, the characters *, ?, [ and the
   // backslash get a backslash in front, so they stand for themselves. Number fields refuse an
   // empty value, a letter or a minus sign.
   const row rows[] = {
      {3, "Acme", "{'developer':glob('*Acme*')}"},
      {17, "1994", "{'releaseyear':1994}"},
      {2, "Acme", "{'publisher':\"Acme\"}"},
      {1, "Name", "{'name':\"Name\"}"},
      {4, "Japan", "{'origin':\"Japan\"}"},
      {5, "Mario", "{'franchise':\"Mario\"}"},
      {6, "M", "{'esrb_rating':\"M\"}"},
      {7, "15", "{'bbfc_rating':\"15\"}"},
      {8, "3+", "{'elspa_rating':\"3+\"}"},
      {9, "M", "{'esrb_rating':\"M\"}"},
      {10, "7", "{'pegi_rating':\"7\"}"},
      {11, "A", "{'cero_rating':\"A\"}"},
      {12, "SuperFX", "{'enhancement_hw':\"SuperFX\"}"},
      {13, "8", "{'edge_rating':8}"},
      {14, "12", "{'edge_issue':12}"},
      {15, "36", "{'famitsu_rating':36}"},
      {16, "3", "{'releasemonth':3}"},
      {18, "4", "{'users':4}"},
      {0, "x", "{'':\"x\"}"},
      {19, "x", "{'':\"x\"}"},
      // The quote is one the value does not hold.
      {2, "O'Neil", "{'publisher':\"O'Neil\"}"},
      {2, "The \"Good\" Co", "{'publisher':'The \"Good\" Co'}"},
      {2, "Acme\"}, name:glob(\"*", "{'publisher':'Acme\"}, name:glob(\"*'}"},
      {3, "O'Dev", "{'developer':glob(\"*O'Dev*\")}"},
      {3, "\"Q\" Dev", "{'developer':glob('*\"Q\" Dev*')}"},
      {3, "Team*?[]\\", "{'developer':glob('*Team\\*\\?\\[]\\\\*')}"},
      {2, "", "{'publisher':\"\"}"},
      // No query text can hold these.
      {2, "Bob's \"Q\" Games", "no query, buffer \"\""},
      {3, "Both's \"Dev\"", "no query, buffer \"\""},
      {17, "19x4", "no query, buffer \"\""},
      {17, "", "no query, buffer \"\""},
      {18, "-1", "no query, buffer \"\""},
   };
   for (const auto &r : rows)
      EXPECT_EQ(built_query(r.field, r.value), r.query) << r.field << " " << r.value;

   // Appended to what the buffer holds, within its size, or not at all.
   EXPECT_EQ(built_query(2, "Acme", 4096, "x"), "x{'publisher':\"Acme\"}");
   // The query has 20 characters, so 21 bytes with the NUL are just enough. With 20 bytes it is
   // refused whole instead of being cut off.
   EXPECT_EQ(built_query(2, "Acme", 21), "{'publisher':\"Acme\"}");
   EXPECT_EQ(built_query(2, "Acme", 20), "no query, buffer \"\"");
   EXPECT_EQ(built_query(2, std::string(1100, 'a'), 1024), "no query, buffer \"\"");

   test_scratch_dir dir;
   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   test_stderr_capture capture(dir.file("log.txt"));
   char buffer[64] = "";
   // An unknown field number is logged, but it is no failure: the rows for 0 above show that a
   // query with an empty key is still made.
   database_info_build_query_enum(buffer, sizeof(buffer), 0, "x");
   std::string log = capture.finish();
   *log_verbosity_flag() = verbose;
   EXPECT_EQ(log, "[INFO] Unknown type: 0\n");
}

TEST(database_info, values_cannot_change_what_a_field_query_selects)
{
   // The first value holds both kinds of quote, so no query text can express it. The second would,
   // if pasted between double quotes, end the string and add a name condition that matches any
   // name.
   const std::string both = "Bob's \"Q\" Games";
   const std::string closing = "Acme\"}, name:glob(\"*";
   record_file file(
      {mp::map({kv("name", mp::str("1")), kv("publisher", mp::str(both)), kv("developer", mp::str("A*B"))}),
       mp::map({kv("name", mp::str("2")), kv("publisher", mp::str("Acme")), kv("developer", mp::str("AxB"))}),
       mp::map({kv("name", mp::str("3")), kv("publisher", mp::str(closing)),
                kv("developer", mp::str("Z|" + both + "|Y"))})});
   struct row
   {
      unsigned field;
      std::string value;
      std::string names;
   };
   // The publisher must match as a whole, so "Bob's" finds nothing, while a developer matches on a
   // part. "A*B" finds record 1 only, because the star is literal and "AxB" does not contain it.
   // "A" finds records 1 and 2.
   const row rows[] = {
      {2, both, "1"}, {2, closing, "3"},  {2, "Acme", "2"},     {2, "Bob's", ""}, {3, "A*B", "1"}, {3, "A", "1,2"},
      {3, both, "3"}, {3, "'s \"Q", "3"}, {17, "19x4", "NULL"}, {0, "1", ""}, // the empty key, which no record has
   };
   for (const auto &r : rows)
   {
      // This call also works for values that have no query text, as the rows with both quotes
      // show. A value that is no number for a number field still gives null.
      list_holder got(database_info_list_new_field(file.path.c_str(), r.field, r.value.c_str()));
      // A failed list reads "NULL" and an empty one "", so the rows can tell the two apart.
      std::string names = got.list ? "" : "NULL";
      for (size_t i = 0; got.list && i < got.list->count; i++)
         names += (i ? "," : "") + std::string(got.list->list[i].name);
      EXPECT_EQ(names, r.names) << r.field << " " << r.value;
   }
   EXPECT_EQ(database_info_list_new_field(database_fixture("no-such-file.kedb").c_str(), 2, both.c_str()), nullptr);
}

std::vector<std::string> split(const std::string &text, char delimiter)
{
   std::vector<std::string> parts;
   std::string part;
   std::istringstream in(text);
   while (std::getline(in, part, delimiter))
      parts.push_back(part);
   // getline does not report an empty part after a final delimiter, so it is added here. Without
   // it a fixture line whose last column is empty, meaning no record selected, would come out one
   // column short.
   if (!text.empty() && text.back() == delimiter)
      parts.push_back("");
   return parts;
}

// The indices of the listed records: their rom_name is "gameNNNNN.bin".
std::string indices(const database_info_list *list)
{
   if (!list)
      return "NULL";
   std::string out;
   for (size_t i = 0; i < list->count; i++)
   {
      // Skips the four letters of "game", and atoi stops at the dot, so "game00042.bin" gives 42.
      // A record without a rom_name shows as "?".
      const char *rom = list->list[i].rom_name;
      out += (i ? "," : "") + (rom ? std::to_string(atoi(rom + 4)) : std::string("?"));
   }
   return out;
}

// Dumps the text as a binary value and drops the dump's leading character. A null pointer gives
// "-", which differs from the empty result of an empty text. The value only borrows the text for
// the length of the call.
std::string hex_text(const char *text)
{
   if (!text)
      return "-";
   msgpack_dom_value v = {};
   v.type = MSGPACK_DOM_BINARY;
   v.val.binary.buff = (char *)text;
   v.val.binary.len = (uint32_t)strlen(text);
   return dom_dump(v).substr(1);
}

// The records of 30 000 games, as python reads their fields.
TEST(database_info, thirty_thousand_records_as_python_reads_them)
{
   std::string path = database_fixture("games.kedb");
   list_holder all(database_info_list_new(path.c_str(), nullptr));
   ASSERT_NE(all.list, nullptr);
   std::vector<std::string> expected = text_lines(test_read_file(database_fixture("games.records")));
   // Both sizes are asserted before the loop, which indexes the expected lines by record number.
   ASSERT_EQ(expected.size(), 30000u);
   ASSERT_EQ(all.list->count, 30000u);
   for (size_t i = 0; i < all.list->count; i++)
   {
      const database_info &info = all.list->list[i];
      char crc[16], year[16];
      snprintf(crc, sizeof(crc), "%08X", info.crc32);
      snprintf(year, sizeof(year), "%u", info.releaseyear);
      std::string serial = hex_text(info.serial);
      // The names are joined with "|" first and converted as one text. Checksum, year and md5 go
      // into the line as they are, since they are digits already.
      std::string developer = info.developer ? hex_text(developers(info).c_str()) : "-";
      std::string line = std::to_string(i) + "\t" + hex_text(info.name) + "\t" + hex_text(info.rom_name) + "\t" +
                         hex_text(info.publisher) + "\t" + developer + "\t" + crc + "\t" + year + "\t" + serial + "\t" +
                         text_or_dash(info.md5);
      ASSERT_EQ(line, expected[i]);
   }
}

// Queries on the 30 000 games select exactly the records python selects by
// the same rule.
TEST(database_info, thirty_thousand_records_selected_as_python_selects_them)
{
   std::string path = database_fixture("games.kedb");
   std::vector<std::string> lines = text_lines(test_read_file(database_fixture("games.queries")));
   // Guards against a fixture that is missing or cut short, with which the loop would pass without
   // testing much.
   ASSERT_GT(lines.size(), 50u);
   unsigned texts = 0, direct = 0;
   for (const std::string &line : lines)
   {
      if (line.empty())
         continue;
      std::vector<std::string> cols = split(line, '\t');
      // A "Q" line has three columns: its mark, a query in hexadecimal and the indices expected.
      // Any other line has five: a mark, the field number, the value in hexadecimal, "1" if a
      // query text can be made for it, and the indices.
      if (cols[0] == "Q")
      {
         ASSERT_EQ(cols.size(), 3u) << line;
         std::string query = hex_bytes(cols[1]);
         list_holder got(database_info_list_new(path.c_str(), query.c_str()));
         EXPECT_EQ(indices(got.list), cols[2]) << query;
         continue;
      }
      ASSERT_EQ(cols.size(), 5u) << line;
      unsigned field = (unsigned)atoi(cols[1].c_str());
      std::string value = hex_bytes(cols[2]);
      // The buffer must start as an empty string, because the builder appends to what it finds
      // there.
      char query[4096] = "";
      bool made = database_info_build_query_enum(query, sizeof(query), field, value.c_str());
      EXPECT_EQ(made, cols[3] == "1") << field << " " << value;
      // The field's list takes the same query text where there is one.
      list_holder got(made ? database_info_list_new(path.c_str(), query)
                           : database_info_list_new_field(path.c_str(), field, value.c_str()));
      EXPECT_EQ(indices(got.list), cols[4]) << field << " " << value << " " << query;
      (made ? texts : direct)++;
   }
   // Makes sure that the fixture exercised both ways, fields with a query text and those selected
   // without one.
   EXPECT_GT(texts, 30u);
   EXPECT_GE(direct, 5u);
}

// Lists of one file built on two threads at once, again and again.
TEST(database_info, lists_of_one_file_on_two_threads)
{
   std::string path = database_fixture("sample.kedb");
   const char *queries[] = {"{releaseyear:between(1990,1995)}", "{developer:glob('*Soft*')}"};
   // The answers of a single thread, taken before the others start, are the reference for both.
   std::string alone[2];
   for (int i = 0; i < 2; i++)
   {
      list_holder l(database_info_list_new(path.c_str(), queries[i]));
      alone[i] = indices(l.list);
      // An empty answer would make the comparison below nearly worthless, as lists that lost their
      // records would still agree.
      EXPECT_NE(alone[i], "") << queries[i];
   }
   // Each thread counts in its own element, so the counters need no lock, and they are read only
   // after both joins. A comparison adds 1 if the list differs and 0 if not. The threads only
   // count and leave the assertions to the main thread.
   unsigned differed[2] = {};
   auto build = [&](int i) {
      for (int n = 0; n < 40; n++)
      {
         list_holder l(database_info_list_new(path.c_str(), queries[i]));
         differed[i] += indices(l.list) != alone[i];
      }
   };
   std::thread a(build, 0), b(build, 1);
   a.join();
   b.join();
   EXPECT_EQ(differed[0], 0u);
   EXPECT_EQ(differed[1], 0u);
}

} // namespace
