/*
 * Checks how track sheets and disc images are read: which track a cue or gdi sheet leads to, the
 * CRC of a file region, and the serial, label or system found in an image. Expected results come
 * from fixtures made by outside tools or from small images built here as strings and written to a
 * scratch directory. The serial tables hold detector functions of one signature, and
 * serial_of_file opens the image, runs the detector and closes the stream again. Tables mostly
 * reuse one file name, so each case overwrites the file of the one before.
 */
#include "database/disc_image.h"

#include "kelora-common/encodings/crc32.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "messages/msg_hash.h"
#include "tests/database/database_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <errno.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A file made by tests/fixtures/make_scan.py for this run.
std::string scan_fixture(const std::string &name)
{
   std::string path = std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/scan/" + name;
   // Paths from here are compared as text with the track paths that the sheet functions return, so
   // the separators have to agree.
   std::replace(path.begin(), path.end(), '/', '\\');
   return path;
}

// Splits at tabs. An empty field between two tabs is kept, but one after the last tab is not.
std::vector<std::string> fields(const std::string &line)
{
   std::vector<std::string> out;
   std::istringstream in(line);
   std::string field;
   while (std::getline(in, field, '\t'))
      out.push_back(field);
   return out;
}

// A cooked (2048-byte sector) image: the primary descriptor's root record
// at sector 16 names sector 20, whose directory records are records; the
// file of a record named "SYSTEM.CNF;1" is cnf at sector 24.
std::string cooked_image(const std::vector<std::string> &records, const std::string &cnf)
{
   // 26 sectors leave four for the directory (20 to 23) and two for the file (24 and 25). A longer
   // directory would be overwritten by cnf.
   std::string image(2048 * 26, '\0');
   // The root record starts at byte 156 of the descriptor and its sector number at byte 2 of the
   // record. The number is little-endian, so one byte is enough for 20.
   image[16 * 2048 + 156 + 2] = 20;
   std::string directory;
   for (const std::string &r : records)
      directory += r;
   // As many bytes are replaced as are put in, so the image keeps its size and later sectors stay
   // in place.
   image.replace(20 * 2048, directory.size(), directory);
   image.replace(24 * 2048, cnf.size(), cnf);
   return image;
}

// A directory record of length bytes naming name at sector.
std::string dir_record(const std::string &name, unsigned sector, size_t length = 0)
{
   // The name starts at byte 33, and one spare byte follows it: "SYSTEM.CNF;1" has 12 letters and
   // gives 46 bytes. A smaller length is raised to fit the name.
   std::string r(std::max(length, 33 + name.size() + 1), '\0');
   // The record length has to fit in one byte, so 255 is the longest record that can be made.
   // Fields not set here stay zero, the name length at byte 32 among them.
   r[0] = (char)(uint8_t)r.size();
   r[2] = (char)sector;
   r.replace(33, name.size(), name);
   return r;
}

// Opens the image, runs one detector and returns the text it left in the buffer, whether or not it
// reported a find. The caller compares the text and the flag separately, because a label can come
// back with found false.
std::string serial_of_file(const std::string &path, bool (*detect)(struct disc_stream *, char *), bool *found)
{
   struct disc_stream stream;
   // The starting text shows up in the result if a detector returns without writing to the buffer.
   char serial[DISC_SERIAL_SIZE] = "unset";
   *found = false;
   // A failed open gives a text that matches no expected serial, so the case fails with a readable
   // reason.
   if (!disc_stream_open(&stream, path.c_str(), 0, -1))
      return "not opened";
   *found = detect(&stream, serial);
   disc_stream_close(&stream);
   return serial;
}

// Fixes the mode argument so that the three-argument function fits the detector pointer in the
// tables.
bool ps1_automatic(struct disc_stream *stream, char *serial)
{
   return detect_ps1_serial(stream, DISC_PS1_AUTOMATIC, serial);
}

// The same adapter for images whose sectors carry subchannel data.
bool ps1_subchannel(struct disc_stream *stream, char *serial)
{
   return detect_ps1_serial(stream, DISC_PS1_SUBCHANNEL, serial);
}
} // namespace

TEST(disc_image, file_types_by_extension)
{
   // "zip" and "ZIP" match but "Zip" does not: an extension counts in all lower or all upper case,
   // not in a mixture. A null extension is valid input and has no type.
   const struct
   {
      const char *extension;
      unsigned type;
   } cases[] = {
      {"zip", FILE_TYPE_ARCHIVE}, {"ZIP", FILE_TYPE_ARCHIVE}, {"Zip", FILE_TYPE_NONE},
      {"7z", FILE_TYPE_ARCHIVE},  {"apk", FILE_TYPE_ARCHIVE}, {"cue", FILE_TYPE_CUE},
      {"GDI", FILE_TYPE_GDI},     {"iso", FILE_TYPE_ISO},     {"fenrik", FILE_TYPE_FENRIK_PLAYLIST},
      {"chd", FILE_TYPE_CHD},     {"WBFS", FILE_TYPE_WBFS},   {"bin", FILE_TYPE_NONE},
      {"", FILE_TYPE_NONE},       {nullptr, FILE_TYPE_NONE},
   };
   // The null extension is printed as a word, since a null char pointer must not be streamed.
   for (const auto &c : cases)
      EXPECT_EQ(scan_file_type(c.extension), c.type) << (c.extension ? c.extension : "NULL");
}

TEST(disc_image, sheet_tokens)
{
   test_scratch_dir dir;
   // Longer than a token may be. The expected list has 254 of the letters followed by "end", so
   // the surplus is dropped and does not come back as a token of its own.
   std::string long_token(300, 'x');
   ASSERT_TRUE(test_write_file(dir.file("s.cue"), "  FILE \"a b.bin\"\tBINARY\r\n\n" + long_token + " end\n"));
   struct sheet_stream stream = {};
   stream.file = file_stream_open(dir.file("s.cue").c_str(), KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   ASSERT_NE(stream.file, nullptr);
   char token[SHEET_TOKEN_SIZE];
   std::vector<std::string> tokens;
   int length;
   // Both the end of the file and an error stop the loop; the check for 0 below tells them apart.
   while ((length = sheet_read_token(&stream, token)) > 0)
      tokens.push_back(token);
   file_stream_close(stream.file);
   EXPECT_EQ(length, 0);
   // Quotes keep the space inside a name and are themselves removed. Tabs, line ends and the empty
   // line separate tokens without producing any.
   EXPECT_EQ(tokens, (std::vector<std::string>{"FILE", "a b.bin", "BINARY", std::string(254, 'x'), "end"}));
}

// Each sheet's chosen track, its offset, size and CRC, as python cut it.
TEST(disc_image, cue_tracks_equal_pythons_cuts)
{
   std::istringstream in(test_read_file(scan_fixture("tracks.txt")));
   std::string line;
   int count = 0;
   while (std::getline(in, line))
   {
      // The columns are the sheet, the way of choosing ("first" or otherwise), the track file, the
      // offset, the size and the CRC in hex.
      std::vector<std::string> f = fields(line);
      // This has to stop the test, because the fields are indexed without a further check.
      ASSERT_EQ(f.size(), 6u) << line;
      SCOPED_TRACE(line);
      // No real offset or size is negative, so an output that was never written cannot pass.
      int64_t offset = -1, size = -1;
      char track[PATH_MAX_LENGTH];
      ASSERT_EQ(
         cue_find_track(scan_fixture("content/" + f[0]).c_str(), f[1] == "first", &offset, &size, track, sizeof(track)),
         0);
      EXPECT_EQ(std::string(track), scan_fixture("content/" + f[2]));
      EXPECT_EQ(offset, std::stoll(f[3]));
      EXPECT_EQ(size, std::stoll(f[4]));
      uint32_t crc = 0;
      // Reading the region through the returned path ties path, offset and size together: an error
      // in one of them changes the CRC.
      ASSERT_TRUE(file_region_crc32(track, offset, size, &crc));
      EXPECT_EQ(crc, std::stoul(f[5], nullptr, 16));
      count++;
   }
   // Without the count, an empty listing would pass with no sheet tested.
   EXPECT_EQ(count, 6);
}

// Sheets of one track file of 600 sectors, and what each gives.
TEST(disc_image, cue_sheet_cases)
{
   // A second is 75 sectors of 2352 bytes, so 00:01:00 is byte 176400, 00:02:00 is 352800, and the
   // whole file of 1411200 bytes lasts 8 seconds. In "largest" the first track has 176400 bytes
   // and the second the remaining 1234800, so the second wins; "first" takes the other one and
   // ends it at the next INDEX. In "reversed past the end" both positions, 9 seconds and 8 seconds
   // 30 frames, lie beyond the file.
   const struct
   {
      const char *name;
      const char *tracks;
      bool first;
      int rc;
      int64_t offset, size;
   } cases[] = {
      {"index at 00:02:00", "TRACK 01 MODE1/2352\nINDEX 01 00:02:00\n", true, 0, 352800, 1411200 - 352800},
      {"audio first", "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\nINDEX 01 00:01:00\n", true, 0, 176400,
       1411200 - 176400},
      {"largest", "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\nINDEX 01 00:01:00\n", false, 0, 176400,
       1411200 - 176400},
      {"first", "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\nINDEX 01 00:01:00\n", true, 0, 0, 176400},
      {"only audio", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", true, -EINVAL, 0, 0},
      {"bad time", "TRACK 01 MODE1/2352\nINDEX 01 00:02\n", true, -EINVAL, 0, 0},
      // An INDEX before its candidate ends no track; the later one runs to the end.
      {"index order reversed", "TRACK 01 MODE1/2352\nINDEX 01 00:07:00\nTRACK 02 MODE1/2352\nINDEX 01 00:05:00\n",
       false, 0, 5 * 75 * 2352, 1411200 - 5 * 75 * 2352},
      {"reversed past the end", "TRACK 01 MODE1/2352\nINDEX 01 00:09:00\nTRACK 02 MODE1/2352\nINDEX 01 00:08:30\n",
       false, -EINVAL, 0, 0},
      // The file ends before the INDEX position.
      {"file smaller than index", "TRACK 01 MODE1/2352\nINDEX 01 00:10:00\n", false, -EINVAL, 0, 0},
   };
   test_scratch_dir dir;
   ASSERT_TRUE(test_write_file(dir.file("t.bin"), std::string(600 * 2352, '\x5a')));
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      // The sheet names its track without a directory, and the expected path is the file beside
      // the sheet.
      ASSERT_TRUE(test_write_file(dir.file("t.cue"), std::string("FILE \"t.bin\" BINARY\n") + c.tracks));
      int64_t offset = 0, size = 0;
      char track[PATH_MAX_LENGTH] = "";
      EXPECT_EQ(cue_find_track(dir.file("t.cue").c_str(), c.first, &offset, &size, track, sizeof(track)), c.rc);
      // On failure only the return code is fixed. The zeros in those rows are fillers and are not
      // compared.
      if (c.rc != 0)
         continue;
      EXPECT_EQ(std::string(track), dir.file("t.bin"));
      EXPECT_EQ(offset, c.offset);
      EXPECT_EQ(size, c.size);
   }
   int64_t offset = 0, size = 0;
   char track[PATH_MAX_LENGTH];
   // A sheet that does not exist gives -ENOENT, while one without a usable track gives -EINVAL.
   EXPECT_EQ(cue_find_track(dir.file("missing.cue").c_str(), true, &offset, &size, track, sizeof(track)), -ENOENT);
}

TEST(disc_image, gdi_first_data_track)
{
   char track[PATH_MAX_LENGTH] = "";
   ASSERT_EQ(gdi_find_track(scan_fixture("content/game.gdi").c_str(), track, sizeof(track)), 0);
   EXPECT_EQ(std::string(track), scan_fixture("content/track01.bin"));

   test_scratch_dir dir;
   // The audio file exists, so when it is passed over the reason is its type and not a missing
   // file.
   ASSERT_TRUE(test_write_file(dir.file("audio.raw"), std::string(2352, '\0')));
   ASSERT_TRUE(test_write_file(dir.file("data.bin"), std::string(2048, '\1')));
   // The third number of a track line is its type and the fourth its sector size. Type 0 with 2352
   // bytes is audio and is skipped; type 4, or another sector size, makes a data track. The third
   // sheet announces two tracks but lists one audio track, so nothing is found. In the fourth the
   // data track is chosen first and its absent file then gives -ENOENT.
   const struct
   {
      const char *sheet;
      int rc;
   } cases[] = {
      {"2\n1 0 0 2352 audio.raw 0\n2 1 4 2352 data.bin 0\n", 0},
      {"1\n1 0 0 2048 data.bin 0\n", 0}, // not 2352 bytes a sector: data
      {"2\n1 0 0 2352 audio.raw 0\n", -EINVAL},
      {"1\n1 0 4 2352 missing.bin 0\n", -ENOENT},
      {"", -EINVAL},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.sheet);
      ASSERT_TRUE(test_write_file(dir.file("t.gdi"), c.sheet));
      EXPECT_EQ(gdi_find_track(dir.file("t.gdi").c_str(), track, sizeof(track)), c.rc);
      if (c.rc == 0)
      {
         EXPECT_EQ(std::string(track), dir.file("data.bin"));
      }
   }
}

TEST(disc_image, sheets_prune_the_files_they_name)
{
   struct string_list *list = string_list_new();
   union string_list_elem_attr attr = {0};
   // The order matters, as the checks below go by index: the sheet itself, an unrelated file, two
   // tracks the sheet names, and a name in other letter case.
   for (const char *name : {"cd2.cue", "other.rom", "cd2 (Track 2).bin", "cd2 (Track 1).bin", "CD2 (TRACK 3).BIN"})
      string_list_append(list, scan_fixture("content/" + std::string(name)).c_str(), attr);
   // Pruned entries become null in place and the list does not shrink, so the indexes still hold
   // afterwards.
   cue_prune_referenced_files(list, 0, list->elems[0].data);
   EXPECT_NE(list->elems[0].data, nullptr);
   EXPECT_NE(list->elems[1].data, nullptr);
   EXPECT_EQ(list->elems[2].data, nullptr);
   EXPECT_EQ(list->elems[3].data, nullptr);
   EXPECT_NE(list->elems[4].data, nullptr) << "byte for byte";
   string_list_free(list);
}

// The PlayStation ISO of genisoimage, cooked and in raw sectors with and
// without subchannel data, and the PSP image.
TEST(disc_image, serials_of_the_tool_made_images)
{
   // The same PlayStation serial has to come out of each sector layout, and the PSP image is read
   // both directly and through the general detector.
   const struct
   {
      const char *file;
      bool (*detect)(struct disc_stream *, char *);
      const char *serial;
      bool found;
   } cases[] = {
      {"ps1cooked.iso", ps1_automatic, "SLUS-01234", true},
      {"ps1raw.bin", ps1_automatic, "SLUS-01234", true},
      {"ps1sub.iso", ps1_subchannel, "SLUS-01234", true},
      {"ps1raw.bin", detect_serial, "SLUS-01234", true},
      {"ps1sub.iso", detect_serial, "SLUS-01234", true},
      // No magic number at the start of a cooked image, and no label.
      {"ps1cooked.iso", detect_serial, "", false},
      {"psp.iso", detect_serial, "ULUS-10041", true},
      {"psp.iso", detect_psp_serial, "ULUS-10041", true},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.file);
      // Left unset here because serial_of_file writes it on each path, a failed open included.
      bool found;
      EXPECT_EQ(serial_of_file(scan_fixture("content/" + std::string(c.file)), c.detect, &found), c.serial);
      EXPECT_EQ(found, c.found);
   }
}

// Images made here: labels, and bounded reads of what the image says.
TEST(disc_image, serial_edge_cases)
{
   // The expected serial is SLUS-01234: the underscore becomes a dash, the dot is dropped and the
   // text ends at the semicolon.
   std::string cnf = "BOOT = cdrom:\\SLUS_012.34;1\r\nTCB = 4\r\n";
   // 16 records of 255 bytes fill 4080 bytes. The 46 bytes of the SYSTEM.CNF record then end at
   // 4126, past the 4096 that are read.
   std::vector<std::string> past_buffer(16, dir_record("FILLER.BIN;1", 24, 255));
   past_buffer.push_back(dir_record("SYSTEM.CNF;1", 24));
   // detect_serial can return false and still leave a label, so text and flag are separate
   // columns. A label stops at the lower-case letter in "ABCDe", and from a run of 12 letters the
   // last eight remain. The PSP scan still looks at offset 99999 but not at 100000. The huge boot
   // line is cut after 15 characters: "SLUS-" and ten digits.
   const struct
   {
      const char *name;
      std::string image;
      bool (*detect)(struct disc_stream *, char *);
      const char *serial;
      bool found;
   } cases[] = {
      {"label", std::string(100, '\0') + "ABCDe" + std::string(20000, '\0'), detect_serial, "ABCD", false},
      {"WBFS passed over", "WBFS" + std::string(50, '\0') + "XYZ-1234" + std::string(20000, '\0'), detect_serial,
       "XYZ-1234", false},
      {"WBFS within a longer text", "WBFSx" + std::string(20000, '\0'), detect_disc_label, "WBFS", true},
      {"a run too long for a label", std::string(20, '\0') + "ABCDEFGHIJKL" + std::string(20000, '\0'),
       detect_disc_label, "EFGHIJKL", true},
      {"PSP prefix at the scan's last offset", std::string(99999, '\0') + "NPJZ-12345" + std::string(100, '\0'),
       detect_psp_serial, "NPJZ-12345", true},
      {"PSP prefix past the scan", std::string(100000, '\0') + "ULUS-10041", detect_psp_serial, "", false},
      {"cooked", cooked_image({dir_record("\1", 20), dir_record("SYSTEM.CNF;1", 24)}, cnf), ps1_automatic, "SLUS-01234",
       true},
      {"lower-case boot", cooked_image({dir_record("SYSTEM.CNF;1", 24)}, "boot=cdrom:slps_123.45;1\n"), ps1_automatic,
       "SLPS-12345", true},
      {"no boot line", cooked_image({dir_record("SYSTEM.CNF;1", 24)}, "TCB = 4\n"), ps1_automatic, "", false},
      {"no SYSTEM.CNF", cooked_image({dir_record("OTHER.CNF;1", 24)}, cnf), ps1_automatic, "", false},
      // The serial stops at its buffer, whatever the line holds.
      {"huge boot line",
       cooked_image({dir_record("SYSTEM.CNF;1", 24)}, "BOOT = cdrom:\\SLUS_" + std::string(400, '1') + ";1\n"),
       ps1_automatic, "SLUS-1111111111", true},
      // Records that run past the 4096 bytes read: the SYSTEM.CNF record
      // after them is not looked at.
      {"records past the buffer", cooked_image(past_buffer, cnf), ps1_automatic, "", false},
      {"image ends in the directory", cooked_image({}, cnf).substr(0, 20 * 2048 + 10), ps1_automatic, "", false},
   };
   test_scratch_dir dir;
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      ASSERT_TRUE(test_write_file(dir.file("image.bin"), c.image));
      bool found;
      std::string serial = serial_of_file(dir.file("image.bin"), c.detect, &found);
      EXPECT_EQ(found, c.found);
      // With nothing found and no label expected, the buffer's text is not part of the check.
      if (c.found || *c.serial)
      {
         EXPECT_EQ(serial, c.serial);
      }
   }
}

// Regions: inside the file only (one from 0 may reach past its end); a
// short file gives the CRC of what it holds.
TEST(disc_image, region_crcs)
{
   test_scratch_dir dir;
   std::string bytes;
   // i * 7 alone would repeat every 256 bytes; i / 256 shifts each block by one, so byte 0 is 0
   // and byte 256 is 1. A region read 256 bytes off therefore holds different bytes.
   for (int i = 0; i < 10000; i++)
      bytes += (char)(i * 7 + i / 256);
   ASSERT_TRUE(test_write_file(dir.file("f.bin"), bytes));
   // from and length give the bytes that should have been read. 4000 + 6000 ends exactly at the
   // file's end and passes, and one byte more fails. An empty region may start at 10000 but not at
   // 10001. A size of -1 means the whole file and is accepted from offset 0, not from 5.
   const struct
   {
      int64_t offset, size;
      bool ok;
      size_t from, length;
   } cases[] = {
      {0, -1, true, 0, 10000},        {0, 1 << 30, true, 0, 10000}, {4000, 5000, true, 4000, 5000},
      {4000, 6000, true, 4000, 6000}, {4000, 6001, false, 0, 0},    {10000, 0, true, 0, 0},
      {10001, 0, false, 0, 0},        {5, -1, false, 0, 0},         {-1, 10, false, 0, 0},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.size));
      // A nonzero start shows whether the function sets the result itself, which matters most for
      // the empty region.
      uint32_t crc = 12345;
      EXPECT_EQ(file_region_crc32(dir.file("f.bin").c_str(), c.offset, c.size, &crc), c.ok);
      if (c.ok)
      {
         // The expected CRC uses the same routine on the bytes in memory, so this tests how the
         // region is cut and read, not the CRC arithmetic.
         EXPECT_EQ(crc, crc32_update(0, bytes.data() + c.from, c.length));
      }
   }
   uint32_t crc;
   EXPECT_FALSE(file_region_crc32(dir.file("missing.bin").c_str(), 0, -1, &crc));
   EXPECT_EQ(file_size_of_path(dir.file("f.bin").c_str()), 10000);
   // A missing file gives -1, which keeps it apart from an empty one.
   EXPECT_EQ(file_size_of_path(dir.file("missing.bin").c_str()), -1);
}

// Each system of the magic table, the PSP identifier, and what the serial
// detection answers for it: GameCube discs carry their serial first, the
// CD systems of PC Engine and Sega none.
TEST(disc_image, systems_by_their_magic_numbers)
{
   // This and the next pattern share their first 15 bytes; the last two alone tell the systems
   // apart.
   const std::string ps1_sync = hex_bytes("00FFFFFFFFFFFFFFFFFFFF0000020002 00");
   const std::string scd_sync = hex_bytes("00FFFFFFFFFFFFFFFFFFFF0000020001 53");
   const std::string gc_magic = hex_bytes("0001C70480280060000000000000000000");
   const std::string pce_magic = hex_bytes("82B182CC8376838D834F8389838082CC92");
   // Places bytes at offset in a zeroed image with 64 bytes to spare behind them. start is written
   // first, so the magic number wins if the two overlap.
   auto at = [](size_t offset, const std::string &bytes, const std::string &start = "") {
      std::string image(offset + bytes.size() + 64, '\0');
      image.replace(0, start.size(), start);
      image.replace(offset, bytes.size(), bytes);
      return image;
   };
   // The two answers are independent: the PSP image is recognised as a system although it holds no
   // serial, and the GameCube serial is the text at the very start of the image.
   const struct
   {
      const char *name;
      std::string image;
      int rc;
      const char *system;
      bool found;
      const char *serial;
   } cases[] = {
      {"ps1", at(0, ps1_sync), 0, "ps1", false, ""},
      {"scd", at(0, scd_sync), 0, "scd", false, ""},
      {"gc", at(1024, gc_magic, "GALE01"), 0, "gc", true, "GALE01"},
      {"pcecd", at(8620096, pce_magic), 0, "pcecd", false, ""},
      {"psp", at(32776, "PSP GAME"), 0, "psp", false, ""},
      {"none", std::string(40000, '\0'), -EINVAL, "", false, ""},
   };
   test_scratch_dir dir;
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      ASSERT_TRUE(test_write_file(dir.file("image.bin"), c.image));
      struct disc_stream stream;
      ASSERT_TRUE(disc_stream_open(&stream, dir.file("image.bin").c_str(), 0, -1));
      // The row with no system expects an empty name, so the pointer needs a valid text before the
      // call.
      const char *system = "";
      EXPECT_EQ(detect_system(&stream, &system), c.rc);
      EXPECT_STREQ(system, c.system);
      char serial[DISC_SERIAL_SIZE] = "unset";
      // Runs on the stream that detect_system has just used, so the result must not depend on the
      // position it was left at.
      EXPECT_EQ(detect_serial(&stream, serial), c.found);
      EXPECT_STREQ(serial, c.serial);
      disc_stream_close(&stream);
   }
}
