/*
 * Checks the zip and 7z readers against what other tools recorded for the same archives: a .list
 * of names, a .x folder of extracted files and, for 7z, a .blocks count. Members are addressed as
 * "archive#member", and the helpers turn a fixture name into such paths and a read into a
 * comparable value. Tests of damage copy a fixture's bytes, change chosen fields and write the
 * result to a scratch folder, so the fixtures stay as they are. Walks over whole archives share
 * one callback, which numbers its output files and counts failures in a solid_walk.
 */
#include "kelora-common/encodings/crc32.h"
#include "kelora-common/file/archive_file.h"
#include "kelora-common/file/archive_file_7z.h"
#include "kelora-common/log/log.h"

#include "tests/kelora-common/tool_fixtures.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// The tests over all fixtures expect the same well-known members in each, such as game.bin,
// dir/sub/deep.txt and old/game.bin.bak. A new name needs its .list file and .x folder too.
const char *const zip_fixtures[] = {"stored", "deflated", "comment"};
// Each name here also needs a .blocks file, which the solid block test reads.
const char *const sevenzip_fixtures[] = {"lzma", "lzma2", "solid", "lzma_window", "lzma2_window", "bcj",
                                         "bcj2", "arm64", "delta", "ppmd",        "copy"};

// A path made from a plain std::string would be read in the ANSI code page; the u8string makes the
// library decode it as UTF-8, which member names need.
fs::path utf8_path(const std::string &text)
{
   return fs::path(std::u8string(text.begin(), text.end()));
}

// A file that cannot be opened reads as an empty string.
std::string read_utf8_path(const std::string &path)
{
   std::ifstream in(utf8_path(path), std::ios::binary);
   std::ostringstream s;
   s << in.rdbuf();
   return s.str();
}

std::vector<std::string> read_lines(const std::string &path)
{
   std::vector<std::string> lines;
   std::istringstream in(test_read_file(path));
   for (std::string line; std::getline(in, line);)
      lines.push_back(line);
   return lines;
}

// Names outside the zip list get .7z, which is how fixtures such as "lzma_open_header" are found
// without being listed above. The two small archives are named apart because they differ only in
// extension.
std::string archive_of(const std::string &name)
{
   bool is_zip = false;
   for (const char *z : zip_fixtures)
      is_zip |= name == z;
   is_zip |= name == "small_zip";
   if (name == "small_zip" || name == "small_7z")
      return tool_fixture_path(name == "small_zip" ? "small.zip" : "small.7z");
   return tool_fixture_path(name + (is_zip ? ".zip" : ".7z"));
}

std::vector<std::string> all_fixtures()
{
   std::vector<std::string> names(std::begin(zip_fixtures), std::end(zip_fixtures));
   names.insert(names.end(), std::begin(sevenzip_fixtures), std::end(sevenzip_fixtures));
   return names;
}

// Copies the names, so the list can be freed afterwards; a null list gives an empty vector.
std::vector<std::string> list_of(const string_list *list)
{
   std::vector<std::string> out;
   for (unsigned i = 0; list && i < list->size; i++)
      out.push_back(list->elems[i].data);
   return out;
}

// What the tools extracted for one member of a fixture.
std::string tool_extracted(const std::string &fixture, const std::string &member)
{
   // "lzma" and "many/f01.dat" give a path ending in lzma.x\many/f01.dat; Windows accepts both
   // separators.
   return read_utf8_path(tool_fixture_path(fixture + ".x") + "\\" + member);
}

// Zip stores a folder as an entry whose name ends in a slash.
bool is_folder(const std::string &name)
{
   return !name.empty() && name.back() == '/';
}

// terminated tells whether a zero byte follows the member's bytes; it stays false when nothing was
// read.
struct read_result
{
   bool ok;
   std::string bytes;
   bool terminated;
};

// Reads a member into memory and takes over the buffer, which is freed on failure as well. The
// length starts at -7, a value no read produces, so a length that was never set is not taken for a
// real one and leaves bytes empty.
read_result read_member(const std::string &path)
{
   void *buffer = nullptr;
   int64_t length = -7;
   read_result r{};
   r.ok = archive_read_inner_file(path.c_str(), &buffer, nullptr, &length);
   if (r.ok && buffer && length >= 0)
   {
      r.bytes.assign((const char *)buffer, (size_t)length);
      // Looks at the byte just after the reported length, so the buffer has to hold length + 1
      // bytes.
      r.terminated = ((const char *)buffer)[length] == 0;
   }
   free(buffer);
   return r;
}

std::string read_bytes(const std::string &path)
{
   return test_read_file(path);
}

} // namespace

// The backend is chosen by the extension of the part before "#", ignoring case. A dot in a folder
// name does not count, so C:\roms.zip\game.tar has no backend, nor does a file called just "zip".
TEST(archive_file, backend_follows_the_archive_extension)
{
   const struct
   {
      const char *path;
      const char *ident;
   } cases[] = {
      {"C:\\roms\\a.zip#x.bin", "zlib"}, {"C:\\roms\\game.ZIP", "zlib"},      {"C:\\roms\\pack.apk", "zlib"},
      {"C:\\roms\\game.v1.7z", "7z"},    {"C:/roms/Game.7Z#dir/x.bin", "7z"}, {"C:\\roms.zip\\game.tar", nullptr},
      {"C:\\roms\\a.bin#x", nullptr},    {"C:\\roms\\zip", nullptr},          {"", nullptr},
   };
   for (const auto &c : cases)
   {
      const archive_backend *backend = archive_find_backend(c.path);
      if (!c.ident)
         EXPECT_EQ(backend, nullptr) << c.path;
      else
      {
         ASSERT_NE(backend, nullptr) << c.path;
         EXPECT_STREQ(backend->ident, c.ident) << c.path;
      }
   }
   EXPECT_EQ(archive_find_backend(nullptr), nullptr);
}

// zip lists every entry (folders too) in central-directory order, as
// zipinfo does; 7z lists its files in database order, as 7zz does.
TEST(archive_file, listing_matches_the_tools_and_folders_do_not_end_it)
{
   for (const std::string &fixture : all_fixtures())
   {
      std::vector<std::string> expected = read_lines(tool_fixture_path(fixture + ".list"));
      // Guards against an empty .list file, with which the comparisons below would prove nothing.
      ASSERT_GT(expected.size(), 60u) << fixture;
      string_list *list = archive_list_files(archive_of(fixture).c_str(), nullptr);
      ASSERT_NE(list, nullptr) << fixture;
      EXPECT_EQ(list_of(list), expected) << fixture;
      // attr.i is 0 for names listed without a filter and 2 for names that passed one, as checked
      // further down.
      for (unsigned i = 0; i < list->size; i++)
         EXPECT_EQ(list->elems[i].attr.i, 0);
      string_list_free(list);

      std::vector<std::string> wanted;
      for (const std::string &name : expected)
      {
         // Without a dot, find_last_of gives npos and the + 1 wraps to 0, so ext becomes the whole
         // name. The search for a dot below keeps a file named "bin" from counting as a match.
         std::string ext = name.substr(name.find_last_of('.') + 1);
         if (!is_folder(name) && name.find('.') != std::string::npos && (ext == "txt" || ext == "bin"))
            wanted.push_back(name);
      }
      // The filter mixes cases on purpose: TXT must select the .txt members.
      list = archive_list_files(archive_of(fixture).c_str(), "bin|TXT");
      ASSERT_NE(list, nullptr) << fixture;
      EXPECT_EQ(list_of(list), wanted) << fixture;
      for (unsigned i = 0; i < list->size; i++)
         EXPECT_EQ(list->elems[i].attr.i, 2);
      string_list_free(list);
   }
}

// Each 7z read decodes the member's block afresh, so only a few of the many
// small members are read one by one here; the walk below extracts them all.
TEST(archive_file, members_read_back_as_the_tools_extract_them)
{
   for (const std::string &fixture : all_fixtures())
   {
      bool zip = fixture == "stored" || fixture == "deflated" || fixture == "comment";
      for (const std::string &member : read_lines(tool_fixture_path(fixture + ".list")))
      {
         // Folders have no bytes to compare. From many/ a 7z fixture keeps f01.dat and f60.dat as
         // samples, while a zip has every file read.
         if (is_folder(member) ||
             (!zip && member.starts_with("many/") && member != "many/f01.dat" && member != "many/f60.dat"))
            continue;
         read_result r = read_member(archive_of(fixture) + "#" + member);
         ASSERT_TRUE(r.ok) << fixture << "#" << member;
         ASSERT_EQ(r.bytes, tool_extracted(fixture, member)) << fixture << "#" << member;
         if (!zip)
         {
            EXPECT_TRUE(r.terminated) << fixture << "#" << member;
         }
         // The CRC reported for the member is compared with one computed from the bytes just read,
         // so the two calls must agree.
         uint32_t crc = crc32_update(0, r.bytes.data(), r.bytes.size());
         EXPECT_EQ(archive_get_file_crc32((archive_of(fixture) + "#" + member).c_str()), crc)
            << fixture << "#" << member;
      }
   }
}

// The whole name, exactly: old/game.bin.bak comes first in every fixture.
TEST(archive_file, a_member_is_found_by_its_whole_name_only)
{
   for (const std::string &fixture : all_fixtures())
   {
      const std::string archive = archive_of(fixture);
      read_result r = read_member(archive + "#game.bin");
      ASSERT_TRUE(r.ok) << fixture;
      EXPECT_EQ(r.bytes, tool_extracted(fixture, "game.bin")) << fixture;
      // The names try a beginning, an ending, another case and a bare extension. "old/game.bin" is
      // the start of the real member old/game.bin.bak.
      for (const char *missing : {"game", "ame.bin", "GAME.BIN", "bin", "old/game.bin", "nothing"})
      {
         EXPECT_FALSE(read_member(archive + "#" + missing).ok) << fixture << "#" << missing;
         // 0 is the answer for a member that is not found.
         EXPECT_EQ(archive_get_file_crc32((archive + "#" + missing).c_str()), 0u) << fixture << "#" << missing;
      }
      EXPECT_FALSE(read_member(archive).ok) << "no member: " << fixture;
      EXPECT_FALSE(read_member(archive + "#").ok) << "empty member: " << fixture;
   }
}

TEST(archive_file, a_member_read_into_a_file)
{
   test_scratch_dir scratch;
   for (const std::string &fixture : {std::string("deflated"), std::string("solid")})
   {
      std::string out = scratch.file(fixture + "-deep.txt");
      int64_t length = -7;
      // A null buffer with an output path selects writing to a file.
      ASSERT_TRUE(
         archive_read_inner_file((archive_of(fixture) + "#dir/sub/deep.txt").c_str(), nullptr, out.c_str(), &length))
         << fixture;
      EXPECT_EQ(read_bytes(out), tool_extracted(fixture, "dir/sub/deep.txt")) << fixture;
   }

   // An output that exists already is taken as it is: the archive is not
   // even opened.
   std::string existing = scratch.file("existing.bin");
   ASSERT_TRUE(test_write_file(existing, "keep"));
   int64_t length = -7;
   // The archive named here does not exist, so success can only come from the output file already
   // being there. The length must change from -7 to 0, and the file keeps its content.
   EXPECT_TRUE(
      archive_read_inner_file((scratch.file("absent.zip") + "#x.bin").c_str(), nullptr, existing.c_str(), &length));
   EXPECT_EQ(length, 0);
   EXPECT_EQ(read_bytes(existing), "keep");
}

TEST(archive_file, extract_first_match_by_extension_and_by_member)
{
   test_scratch_dir scratch;
   for (const std::string &fixture : {std::string("deflated"), std::string("lzma")})
   {
      char out[PATH_MAX_LENGTH] = "";
      // The member's folders are dropped: old/game.bin.bak lands directly in the target folder,
      // and out receives the full path written.
      ASSERT_TRUE(
         archive_extract_first_match(archive_of(fixture).c_str(), "bak", scratch.path.c_str(), out, sizeof(out)))
         << fixture;
      EXPECT_EQ(std::string(out), scratch.file("game.bin.bak"));
      EXPECT_EQ(read_bytes(out), tool_extracted(fixture, "old/game.bin.bak")) << fixture;

      // The member after "#" is matched ignoring case.
      std::string dir = scratch.file(fixture);
      // A folder for each fixture keeps its f07.dat apart from the other's.
      ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
      ASSERT_TRUE(archive_extract_first_match((archive_of(fixture) + "#MANY/F07.DAT").c_str(), "dat|bin", dir.c_str(),
                                              out, sizeof(out)))
         << fixture;
      EXPECT_EQ(std::string(out), dir + "\\f07.dat");
      EXPECT_EQ(read_bytes(out), tool_extracted(fixture, "many/f07.dat")) << fixture;

      // An extension list that matches nothing fails, and so does a null list, which does not mean
      // "any file" here.
      EXPECT_FALSE(
         archive_extract_first_match(archive_of(fixture).c_str(), "none", scratch.path.c_str(), out, sizeof(out)));
      EXPECT_FALSE(
         archive_extract_first_match(archive_of(fixture).c_str(), nullptr, scratch.path.c_str(), out, sizeof(out)));
   }
}

// State of one walk, reached by the callback through userdata->owner. entries doubles as the name
// of the next output file, so file "3" belongs to the fourth entry.
struct solid_walk
{
   std::string fixture;
   std::string dir;
   unsigned entries;
   unsigned failures;
   unsigned blocks_decoded;
};

// Extracts an entry to a numbered file and compares it with the tool's copy. It returns 1 even
// after a failure, so the walk goes on and one bad entry does not hide the state of those after
// it.
static int extract_every_entry(const char *name, const char *valid_exts, const uint8_t *cdata, unsigned cmode,
                               uint32_t csize, uint32_t size, uint32_t crc32, archive_walk_userdata *userdata)
{
   solid_walk *walk = (solid_walk *)userdata->owner;
   // An entry without a name is passed over and takes no number, which keeps the numbers in step
   // with the lines of the .list file.
   if (!*name)
      return 1;
   std::string out = walk->dir + "\\" + std::to_string(walk->entries++);
   // Counts an entry as failed if extraction reports an error or if it reports success with the
   // wrong bytes.
   if (!archive_extract_entry_to_file(out.c_str(), valid_exts, cdata, cmode, csize, size, crc32, userdata) ||
       read_bytes(out) != tool_extracted(walk->fixture, name))
      walk->failures++;
   // The stream is a sevenzip_context only in a 7z walk, so this callback must not be used for a
   // zip. The count is copied at each entry, and the last copy is what the test reads after the
   // walk.
   walk->blocks_decoded = ((sevenzip_context *)userdata->stream)->blocks_decoded;
   return 1;
}

// Walking a solid archive and extracting each entry in turn decodes each
// solid block once, as many blocks as 7zz reports.
TEST(archive_file, a_solid_block_is_decoded_once_for_all_its_entries)
{
   test_scratch_dir scratch;
   for (const char *fixture : sevenzip_fixtures)
   {
      solid_walk walk{fixture, scratch.path, 0, 0, 0};
      archive_walk_userdata userdata = {};
      userdata.owner = &walk;
      ASSERT_TRUE(archive_parse_file(archive_of(fixture).c_str(), nullptr, extract_every_entry, &userdata)) << fixture;
      // Without this a walk that stopped early could still show no failures.
      EXPECT_EQ(walk.entries, read_lines(tool_fixture_path(std::string(fixture) + ".list")).size());
      EXPECT_EQ(walk.failures, 0u) << fixture;
      // Compared as text, so the first line of the .blocks file must be the bare decimal number.
      EXPECT_EQ(std::to_string(walk.blocks_decoded),
                read_lines(tool_fixture_path(std::string(fixture) + ".blocks")).at(0))
         << fixture;
   }
}

namespace
{

std::string fixture_bytes(const std::string &fixture)
{
   return read_bytes(archive_of(fixture));
}

// Offset of the central-directory entry of a member.
size_t central_entry(const std::string &zip, const std::string &member)
{
   // The signature can also turn up by chance in packed data, so a hit counts only if the name
   // stored there matches; otherwise the search resumes one byte further on.
   for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 1))
   {
      // In a central-directory entry the name length is a little-endian 16-bit field at offset 28
      // and the name itself starts at 46.
      uint16_t name_length = (uint8_t)zip[at + 28] | ((uint8_t)zip[at + 29] << 8);
      if (zip.compare(at + 46, name_length, member) == 0 && name_length == member.size())
         return at;
   }
   return std::string::npos;
}

// Overwrites four bytes in little-endian order, as both formats store numbers: 0x12345678 becomes
// 78 56 34 12. The size does not change, so other offsets stay valid.
void put32(std::string &bytes, size_t at, uint32_t value)
{
   for (int i = 0; i < 4; i++)
      bytes[at + i] = (char)(value >> (8 * i));
}

} // namespace

// A damaged member is an error, never silent garbage; hostile sizes and
// offsets end in an error, not a loop or a read outside the archive.
TEST(archive_file, damaged_zip_members_and_hostile_directory_fields_fail)
{
   test_scratch_dir scratch;
   const std::string path = scratch.file("bad.zip");
   for (const char *fixture : {"stored", "deflated"})
   {
      const std::string original = fixture_bytes(fixture);
      size_t entry = central_entry(original, "game.bin");
      ASSERT_NE(entry, std::string::npos) << fixture;
      // The field at 42 holds the offset of the member's local header.
      uint32_t local = (uint8_t)original[entry + 42] | ((uint8_t)original[entry + 43] << 8) |
                       ((uint8_t)original[entry + 44] << 16) | ((uint32_t)(uint8_t)original[entry + 45] << 24);
      // The data follows the 30 fixed bytes of the local header, the name and the extra field,
      // whose lengths stand at 26 and 28. The local lengths are used because the extra field may
      // differ from the one in the directory.
      size_t member_data = local + 30 + ((uint8_t)original[local + 26] | ((uint8_t)original[local + 27] << 8)) +
                           ((uint8_t)original[local + 28] | ((uint8_t)original[local + 29] << 8));
      // Each case spoils game.bin alone. With whole_word false one byte is XORed, otherwise a
      // 32-bit field is replaced. The member is 70000 bytes long, so 70001 and 69999 miss by one
      // on either side.
      const struct
      {
         const char *what;
         size_t at;
         uint32_t value;
         bool whole_word;
      } cases[] = {
         {"member data", member_data + 1000, 0x5a, false},       {"recorded CRC", entry + 16, 0x12345678, true},
         {"declared size larger", entry + 24, 70001, true},      {"declared size smaller", entry + 24, 69999, true},
         {"declared size 4 GiB", entry + 24, 0xFFFFFFF0u, true},
      };
      for (const auto &c : cases)
      {
         std::string bytes = original;
         if (c.whole_word)
            put32(bytes, c.at, c.value);
         else
            bytes[c.at] = (char)(bytes[c.at] ^ c.value);
         ASSERT_TRUE(test_write_file(path, bytes));
         read_result r = read_member(path + "#game.bin");
         EXPECT_FALSE(r.ok) << fixture << ": " << c.what;
         // Extraction must fail as well; the null, zero-sized output name shows that the caller
         // may leave out the path.
         EXPECT_FALSE(
            archive_extract_first_match((path + "#game.bin").c_str(), "bin", scratch.path.c_str(), nullptr, 0))
            << fixture << ": " << c.what;
         // The other members still read.
         EXPECT_TRUE(read_member(path + "#dir/sub/deep.txt").ok) << fixture << ": " << c.what;
      }

      // These fields make the directory itself unusable, so the whole listing is refused and not
      // just one member. Writing 32 bits at offset 28 sets the name and extra lengths together:
      // 0x10001000 makes both 4096. 0x7FFFFFF0 lies just below the signed 32-bit limit, where
      // adding a small length overflows. The last case counts back the 22 bytes of the end record,
      // which works only for a zip without a trailing comment.
      const struct
      {
         const char *what;
         size_t at;
         uint32_t value;
      } directory_cases[] = {
         {"compressed size past the end", entry + 20, 0x7FFFFFF0u},
         {"local header past the end", entry + 42, 0x7FFFFFF0u},
         {"local header inside the directory", entry + 42, (uint32_t)entry},
         {"name length 4096", entry + 28, 0x10001000u},
         {"lengths past the end", entry + 28, 0xFFFFFFFFu},
         {"directory offset past the end", original.size() - 22 + 16, 0x7FFFFFF0u},
      };
      for (const auto &c : directory_cases)
      {
         std::string bytes = original;
         put32(bytes, c.at, c.value);
         ASSERT_TRUE(test_write_file(path, bytes));
         EXPECT_EQ(archive_list_files(path.c_str(), nullptr), nullptr) << fixture << ": " << c.what;
         EXPECT_FALSE(read_member(path + "#game.bin").ok) << fixture << ": " << c.what;
      }
   }
}

// The "copy" fixture stores its data unpacked, so the member can be found by its first 64 bytes,
// and no decoder trips over the changed bit: only the CRC can tell.
TEST(archive_file, a_damaged_7z_member_fails_its_crc)
{
   test_scratch_dir scratch;
   const std::string path = scratch.file("bad.7z");
   std::string bytes = fixture_bytes("copy");
   const std::string game = tool_extracted("copy", "game.bin");
   size_t at = bytes.find(game.substr(0, 64));
   ASSERT_NE(at, std::string::npos);
   bytes[at + 5000] ^= 0x01;
   ASSERT_TRUE(test_write_file(path, bytes));
   EXPECT_FALSE(read_member(path + "#game.bin").ok);
   // The damage must not spread to other members.
   EXPECT_TRUE(read_member(path + "#dir/sub/deep.txt").ok);
}

// Fills dir with files "0", "1" ... holding "good", one for each of the
// archive's entries, then extracts every entry over them.
static solid_walk walk_over_good_files(const char *fixture, const std::string &path, const std::string &dir,
                                       size_t entries)
{
   // The names have to match the numbers extract_every_entry gives out, so that each extraction
   // meets an existing file.
   fs::create_directory(dir);
   for (size_t i = 0; i < entries; i++)
      EXPECT_TRUE(test_write_file(dir + "\\" + std::to_string(i), "good"));
   solid_walk walk{fixture, dir, 0, 0, 0};
   archive_walk_userdata userdata = {};
   userdata.owner = &walk;
   // The result is not checked here, since the archives passed in are damaged; callers judge by
   // the counts and the files left behind.
   archive_parse_file(path.c_str(), nullptr, extract_every_entry, &userdata);
   return walk;
}

// An entry that decodes cleanly but whose bytes differ from the CRC its
// archive recorded (one bit of that CRC flipped here, the header's own
// checksums fixed up) fails in every way it can be read, and no file takes
// its place; the entries around it still extract exactly. deep.txt is
// larger than the pieces the decoder hands out, so the check spans several.
TEST(archive_file, a_7z_entry_that_misses_its_recorded_crc_fails_and_replaces_nothing)
{
   test_scratch_dir scratch;
   const std::string member = "dir/sub/deep.txt";
   const std::string content = tool_extracted("lzma2_open_header", member);
   // Makes sure the member is over 1 MiB, so that the check really has to run across several
   // pieces.
   ASSERT_GT(content.size(), (size_t)1 << 20);
   const uint32_t crc = crc32_update(0, (const uint8_t *)content.data(), content.size());
   for (const char *fixture : {"lzma_open_header", "lzma2_open_header"})
   {
      std::string bytes = fixture_bytes(fixture);
      ASSERT_GT(bytes.size(), 32u);
      // A 7z file starts with 32 fixed bytes. The header's offset, counted from the end of those
      // bytes, is at 12 and its size at 20, both as 64-bit little-endian numbers.
      uint64_t header = 32, header_size = 0;
      for (int i = 0; i < 8; i++)
      {
         header += (uint64_t)(uint8_t)bytes[12 + i] << (8 * i);
         header_size |= (uint64_t)(uint8_t)bytes[20 + i] << (8 * i);
      }
      // The header must be the last thing in the file, which also confirms that both fields were
      // read correctly.
      ASSERT_EQ(header + header_size, bytes.size()) << fixture;
      // The CRC as it stands in the file, lowest byte first. The search starts at the header, so
      // equal bytes in the packed data are not hit; it needs a header that is stored unpacked.
      const std::string recorded{(char)crc, (char)(crc >> 8), (char)(crc >> 16), (char)(crc >> 24)};
      size_t at = bytes.find(recorded, header);
      ASSERT_NE(at, std::string::npos) << fixture;
      bytes[at] ^= 0x01;
      // The order matters: the header's CRC at 28 lies inside the 20 bytes from 12 to 31 that the
      // CRC at 8 covers, so it has to be written first.
      put32(bytes, 28, crc32_update(0, (const uint8_t *)bytes.data() + header, header_size));
      put32(bytes, 8, crc32_update(0, (const uint8_t *)bytes.data() + 12, 20));
      const std::string path = scratch.file(std::string(fixture) + ".7z");
      ASSERT_TRUE(test_write_file(path, bytes));

      {
         // The log says which entry failed and why.
         *log_verbosity_flag() = true;
         // Has its own scope so that the capture ends before the checks that follow.
         test_stderr_capture capture(scratch.file("stderr.txt"));
         EXPECT_FALSE(read_member(path + "#" + member).ok) << fixture;
         *log_verbosity_flag() = false;
         EXPECT_NE(capture.finish().find(member + ": Inflated checksum did not match CRC32."), std::string::npos)
            << fixture;
      }
      EXPECT_EQ(read_member(path + "#game.bin").bytes, tool_extracted(fixture, "game.bin")) << fixture;
      const std::string out = scratch.file(std::string(fixture) + "-deep.txt");
      int64_t length = -7;
      EXPECT_FALSE(archive_read_inner_file((path + "#" + member).c_str(), nullptr, out.c_str(), &length)) << fixture;
      // With no earlier file in place, a failed read must not leave one.
      EXPECT_FALSE(fs::exists(out)) << fixture;

      // A walk over every entry: only deep.txt fails, and its old file stays.
      const std::vector<std::string> names = read_lines(tool_fixture_path(std::string(fixture) + ".list"));
      const std::string dir = scratch.file(fixture);
      solid_walk walk = walk_over_good_files(fixture, path, dir, names.size());
      EXPECT_EQ(walk.entries, names.size()) << fixture;
      // Exactly one failure: the entries before and after the bad one are still extracted and
      // compared.
      EXPECT_EQ(walk.failures, 1u) << fixture;
      for (size_t i = 0; i < names.size(); i++)
         EXPECT_EQ(read_bytes(dir + "\\" + std::to_string(i)),
                   names[i] == member ? std::string("good") : tool_extracted(fixture, names[i]))
            << fixture << " " << names[i];
      // A temporary file left in the folder would show that a failed extraction did not clean up.
      for (const auto &entry : fs::directory_iterator(dir))
         EXPECT_NE(entry.path().extension(), ".tmp") << fixture;
   }
}

// A block damaged midway: the entries before the damage still extract, the
// later ones fail, and a file already in place keeps its bytes (no part of
// an entry replaces it, no temporary file is left beside it).
TEST(archive_file, a_damaged_7z_block_never_replaces_a_file_with_part_of_an_entry)
{
   test_scratch_dir scratch;
   for (const char *fixture : {"lzma_window", "lzma2_window"})
   {
      std::string bytes = fixture_bytes(fixture);
      // The header is a small record at the end: the middle is packed data.
      bytes[bytes.size() / 2] ^= 0x40;
      const std::string path = scratch.file(std::string(fixture) + ".7z");
      ASSERT_TRUE(test_write_file(path, bytes));
      const std::vector<std::string> names = read_lines(tool_fixture_path(std::string(fixture) + ".list"));
      const std::string dir = scratch.file(fixture);
      solid_walk walk = walk_over_good_files(fixture, path, dir, names.size());
      // Some entries must fail and some must succeed; otherwise the damage missed the data or hit
      // all of it, and the check below would show little.
      EXPECT_GT(walk.failures, 0u) << fixture;
      EXPECT_LT(walk.failures, names.size()) << fixture;
      for (size_t i = 0; i < names.size(); i++)
      {
         std::string got = read_bytes(dir + "\\" + std::to_string(i));
         // Each file holds either its old content or the complete entry, never a mixture or a
         // shortened one. Entries the walk did not reach also keep "good".
         EXPECT_TRUE(got == "good" || got == tool_extracted(fixture, names[i])) << fixture << " " << names[i];
      }
      for (const auto &entry : fs::directory_iterator(dir))
         EXPECT_NE(entry.path().extension(), ".tmp") << fixture;
   }
}

// Truncated and mutated archives: every call ends (CTest's time limit
// catches a loop), nothing crashes, and whatever still reads is exact.
TEST(archive_file, truncated_and_mutated_archives_end_in_errors_or_exact_bytes)
{
   test_scratch_dir scratch;
   // A fixed seed gives the same variants on every run, so a failure can be repeated.
   std::mt19937 rng(2024);
   for (const char *fixture : {"small_zip", "small_7z"})
   {
      const bool zip = std::string(fixture) == "small_zip";
      const std::string path = scratch.file(zip ? "fuzz.zip" : "fuzz.7z");
      const std::string original = fixture_bytes(fixture);
      const char *members[] = {"a.txt", "sub/b.bin", "c.txt"};
      std::string expected[3];
      for (int i = 0; i < 3; i++)
         expected[i] = read_bytes(tool_fixture_path(std::string("small\\") + members[i]));

      std::vector<std::string> variants;
      // Takes at most 150 cuts, starting with an empty file. For 1500 bytes the step is 11, which
      // gives 137 cuts.
      for (size_t cut = 0; cut < original.size(); cut += 1 + original.size() / 150)
         variants.push_back(original.substr(0, cut));
      for (int round = 0; round < 400; round++)
      {
         std::string bytes = original;
         // One to four changes a round. Every third round writes 0xFF, which tends to produce huge
         // sizes and offsets; the others flip a single bit.
         int changes = 1 + (int)(rng() % 4);
         for (int i = 0; i < changes; i++)
         {
            size_t at = rng() % bytes.size();
            bytes[at] = (round % 3 == 0) ? (char)0xFF : (char)(bytes[at] ^ (1u << (rng() % 8)));
         }
         variants.push_back(bytes);
      }
      for (const std::string &bytes : variants)
      {
         ASSERT_TRUE(test_write_file(path, bytes));
         string_list *list = archive_list_files(path.c_str(), nullptr);
         // The list may be null here, so string_list_free has to accept that.
         string_list_free(list);
         for (int i = 0; i < 3; i++)
         {
            read_result r = read_member(path + "#" + members[i]);
            // A change can fall where this member does not depend on it, so success is allowed,
            // but only with the exact bytes.
            if (r.ok)
            {
               ASSERT_EQ(r.bytes, expected[i]) << fixture << " " << members[i];
            }
            // Called only to see that it returns: a changed directory may record any CRC, so there
            // is no value to expect.
            archive_get_file_crc32((path + "#" + members[i]).c_str());
         }
         solid_walk walk{fixture, scratch.path, 0, 0, 0};
         archive_walk_userdata userdata = {};
         userdata.owner = &walk;
         // The callback reads the stream as a 7z context, so zip variants are not walked. The
         // counts are not checked, as damaged archives may give any.
         if (!zip)
            archive_parse_file(path.c_str(), nullptr, extract_every_entry, &userdata);
      }
   }
}

TEST(archive_file, archives_of_two_gib_or_more_are_refused)
{
   test_scratch_dir scratch;
   for (const char *name : {"huge.zip", "huge.7z"})
   {
      std::string path = scratch.file(name);
      HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      LARGE_INTEGER size;
      // 2 to the power 31, one more than the largest signed 32-bit number, so the smallest size
      // that must be refused.
      size.QuadPart = INT64_C(0x80000000);
      ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
      // Sets the length without writing the content, which keeps the test quick.
      ASSERT_TRUE(SetEndOfFile(file));
      CloseHandle(file);

      EXPECT_EQ(archive_list_files(path.c_str(), nullptr), nullptr) << name;
      EXPECT_FALSE(read_member(path + "#game.bin").ok) << name;
      EXPECT_EQ(archive_get_file_crc32((path + "#game.bin").c_str()), 0u) << name;
      // Removed at once, so the two large files never exist side by side.
      DeleteFileA(path.c_str());
   }
}

TEST(archive_file, missing_and_foreign_files_fail_cleanly)
{
   test_scratch_dir scratch;
   // 100 bytes are enough to hold a zip end record, so the reader has to search and find none.
   std::string text = scratch.file("text.zip");
   ASSERT_TRUE(test_write_file(text, std::string(100, 'x')));
   // Two bytes, the beginning of a 7z signature but far short of its 32-byte start.
   std::string tiny = scratch.file("tiny.7z");
   ASSERT_TRUE(test_write_file(tiny, "7z"));
   // The last path exists but has an extension without a backend, so it fails before any format is
   // tried.
   for (const std::string &path :
        {scratch.file("absent.zip"), scratch.file("absent.7z"), text, tiny, tool_fixture_path("digests\\r100000.bin")})
   {
      EXPECT_EQ(archive_list_files(path.c_str(), nullptr), nullptr) << path;
      // The callback is null, so the archive must be refused before any entry is reported.
      EXPECT_FALSE(archive_parse_file(path.c_str(), nullptr, nullptr, nullptr)) << path;
      EXPECT_FALSE(read_member(path + "#x.bin").ok) << path;
      EXPECT_EQ(archive_get_file_crc32((path + "#x.bin").c_str()), 0u) << path;
   }
   // An empty zip (nothing but the end record) lists nothing.
   std::string empty = scratch.file("empty.zip");
   // The end record is a 4-byte signature and 18 more bytes. All zero, they declare no entries and
   // no comment, so the result is a list of size 0, distinct from the null returned on failure.
   ASSERT_TRUE(test_write_file(empty, std::string("PK\x05\x06", 4) + std::string(18, '\0')));
   string_list *list = archive_list_files(empty.c_str(), nullptr);
   ASSERT_NE(list, nullptr);
   EXPECT_EQ(list->size, 0u);
   string_list_free(list);
}
