/*
 * Checks that lookups through the database index select the same records, in the same order, as
 * queries run over the same file. A lookup's selection and a query's list are both turned into
 * lines of name, CRC and serial, and the two vectors are compared. The query side thereby serves
 * as the reference, so most expected answers need not be written out. One test uses a small file
 * of deliberately awkward records, the other samples a large fixture.
 */
#include "database/database_index.h"

#include "database/database_info.h"
#include "tests/database/database_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace
{
// A record as a line: name, CRC and serial.
std::string record_line(const char *name, uint32_t crc32, const char *serial)
{
   // Eight hexadecimal digits and the terminating NUL fill the nine bytes exactly.
   char crc[9];
   snprintf(crc, sizeof(crc), "%08X", (unsigned)crc32);
   return std::string(name ? name : "-") + " " + crc + " " + (serial ? serial : "-");
}

// Copies the selected records into strings, so it has to run before the selection is freed.
std::vector<std::string> selected(const database_index_selection &selection)
{
   std::vector<std::string> out;
   for (size_t i = 0; i < selection.count; i++)
      out.push_back(record_line(selection.records[i]->name, selection.records[i]->crc32, selection.records[i]->serial));
   return out;
}

// What the record layer gives for the query text.
std::vector<std::string> queried(const std::string &path, const std::string &query)
{
   std::vector<std::string> out;
   struct database_info_list *list = database_info_list_new(path.c_str(), query.c_str());
   EXPECT_NE(list, nullptr) << query;
   // EXPECT_NE only records a failure and carries on, so the loop tests the pointer again. A list
   // that could not be made then compares as an empty one.
   for (size_t i = 0; list && i < list->count; i++)
      out.push_back(record_line(list->list[i].name, list->list[i].crc32, list->list[i].serial));
   // Releasing a list takes two steps: the first call releases what the list holds, free releases
   // the list structure itself. The lines collected above are copies and outlive both.
   database_info_list_free(list);
   free(list);
   return out;
}

// Builds a query that accepts either checksum. For 0x11223344 and 0x55667788 the text is
// {crc:or(b"11223344",b"55667788")}, 33 characters, well within the buffer.
std::string crc_query(uint32_t a, uint32_t b)
{
   char text[64];
   snprintf(text, sizeof(text), "{crc:or(b\"%08X\",b\"%08X\")}", (unsigned)a, (unsigned)b);
   return text;
}

// The serial is written as hexadecimal bytes, so no quote or other special character in it can
// disturb the query's syntax. "AB" becomes {'serial': b'4142'}.
std::string serial_query(const std::string &serial)
{
   char *hex = bin_to_hex_alloc((const uint8_t *)serial.data(), serial.size());
   std::string text = "{'serial': b'" + std::string(hex) + "'}";
   free(hex);
   return text;
}

// The index's answers against the queries' over one file.
void expect_like_queries(const std::string &path, const std::vector<std::pair<uint32_t, uint32_t>> &crcs,
                         const std::vector<std::string> &serials)
{
   struct database_index *index = database_index_new(path.c_str());
   // ASSERT macros leave the function they stand in, which is why this helper returns void. A null
   // index ends the comparison here but not the calling test.
   ASSERT_NE(index, nullptr);
   for (const auto &pair : crcs)
   {
      database_index_selection selection;
      ASSERT_TRUE(database_index_select_crc(index, pair.first, pair.second, &selection));
      EXPECT_EQ(selected(selection), queried(path, crc_query(pair.first, pair.second)))
         << crc_query(pair.first, pair.second);
      database_index_selection_free(&selection);
   }
   for (const std::string &serial : serials)
   {
      database_index_selection selection;
      ASSERT_TRUE(database_index_select_serial(index, serial.c_str(), &selection));
      EXPECT_EQ(selected(selection), queried(path, serial_query(serial))) << serial;
      database_index_selection_free(&selection);
   }
   database_index_free(index);
}
} // namespace

// Records made on purpose: only a 4-byte binary "crc" and a binary "serial"
// are found, the later of two equal keys counts, equal keys keep file order.
TEST(database_index, lookups_select_what_the_queries_select)
{
   test_scratch_dir dir;
   const std::string crc1 = hex_bytes("11223344"), crc2 = hex_bytes("55667788");
   // The records differ in one respect at a time: a checksum with a fifth byte, a checksum and
   // serial stored as text, a repeated key, a value that is no map, and a record with neither key.
   // The explicit lengths 9 and 4 are needed because a string built from a plain literal would
   // stop at its first NUL.
   std::vector<std::string> records = {
      mp::map({{mp::str("name"), mp::str("one")}, {mp::str("crc"), mp::bin(crc1)}}),
      mp::map({{mp::str("name"), mp::str("two")},
               {mp::str("crc"), mp::bin(crc1)},
               {mp::str("serial"), mp::bin("SLUS-01234")}}),
      mp::map({{mp::str("name"), mp::str("five bytes")}, {mp::str("crc"), mp::bin(crc1 + "x")}}),
      mp::map({{mp::str("name"), mp::str("as text")},
               {mp::str("crc"), mp::str(crc1)},
               {mp::str("serial"), mp::str("SLUS-01234")}}),
      mp::map(
         {{mp::str("name"), mp::str("later wins")}, {mp::str("crc"), mp::bin(crc1)}, {mp::str("crc"), mp::bin(crc2)}}),
      mp::str("not a record"),
      mp::map({{mp::str("name"), mp::str("nul inside")}, {mp::str("serial"), mp::bin(std::string("SLUS-0\0zz", 9))}}),
      mp::map({{mp::str("name"), mp::str("zero")}, {mp::str("crc"), mp::bin(std::string(4, '\0'))}}),
      mp::map({{mp::str("name"), mp::str("neither")}}),
   };
   std::string path = dir.file("made.kedb");
   ASSERT_TRUE(test_write_file(path, kedb_file_bytes(records)));
   // The pairs cover two different hits, the same checksum twice, a hit together with zero, zero
   // twice, and a pair no record holds. The serials include one that is a character short of a
   // stored one, so a prefix match would show up.
   expect_like_queries(path, {{0x11223344, 0x55667788}, {0x11223344, 0x11223344}, {0x55667788, 0}, {0, 0}, {1, 2}},
                       {"SLUS-01234", "SLUS-0", "SLUS-0123", ""});

   struct database_index *index = database_index_new(path.c_str());
   ASSERT_NE(index, nullptr);
   database_index_selection selection;
   // The checksums are passed in the opposite order to the records, yet the answer must come in
   // file order. The records "five bytes" and "as text" must be absent although both contain
   // crc1's bytes.
   ASSERT_TRUE(database_index_select_crc(index, 0x55667788, 0x11223344, &selection));
   EXPECT_EQ(selected(selection),
             (std::vector<std::string>{"one 11223344 -", "two 11223344 SLUS-01234", "later wins 55667788 -"}));
   database_index_selection_free(&selection);
   database_index_free(index);

   EXPECT_EQ(database_index_new(dir.file("missing.kedb").c_str()), nullptr);
   EXPECT_EQ(database_index_new(database_fixture("bad-magic.kedb").c_str()), nullptr);
}

// The 30 000 games: a CRC or serial of every 1999th record, and some that no
// record holds.
TEST(database_index, the_games_database_answers_like_its_queries)
{
   std::string path = database_fixture("games.kedb");
   struct database_info_list *all = database_info_list_new(path.c_str(), nullptr);
   ASSERT_NE(all, nullptr);
   std::vector<std::pair<uint32_t, uint32_t>> crcs = {{0, 0}, {0xFFFFFFFF, 0x12345678}};
   // The lower-case serial would reveal a lookup that ignores case where the query does not.
   std::vector<std::string> serials = {"SLUS-99999", "slus-00001"};
   for (size_t i = 0; i < all->count; i += 1999)
   {
      // Pairs the sampled record's checksum with that of the record five places later, such as 0
      // with 5 and 1999 with 2004. The remainder wraps the second index back to the start near the
      // end of the list.
      crcs.emplace_back(all->list[i].crc32, all->list[(i + 5) % all->count].crc32);
      if (all->list[i].serial)
         serials.push_back(all->list[i].serial);
   }
   // The serials were copied into strings of their own, so the list can go before they are used.
   database_info_list_free(all);
   free(all);
   expect_like_queries(path, crcs, serials);
}
