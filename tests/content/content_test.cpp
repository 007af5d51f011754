/*
 * Tests how content reaches a core, from the path the user gives to the bytes the core logs. Small
 * builders make zip archives and IPS, UPS and BPS patches in memory, so a test can compute the CRC
 * it expects without outside tools. The fixture's tests drive the frontend within the test
 * process: environment variables configure the test core, start() initialises it, and load_lines()
 * reads back what the core wrote to its call log. The last group launches the whole program with
 * null drivers and judges it by exit code, error output and the same kind of call log. Rounds that
 * share a call log delete it before starting, because the checks count lines.
 */
#include "content/content.h"

#include "command.h"
#include "config/configuration.h"
#include "core/core.h"
#include "kelora-common/log/log.h"
#include "run/paths.h"
#include "runloop.h"
#include "vantoro.h"

#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string tool_fixture(const std::string &name)
{
   return std::string(VANTORO_TEST_BINARY_DIR) + "/tool-fixtures/" + name;
}

// Lower-case hex without padding, the form in which the frontend logs a CRC. 0x00abcdef becomes
// "abcdef" here and "00abcdef" in hex8, so the two are not interchangeable when a checksum has
// leading zeros.
std::string hex(uint32_t value)
{
   char text[16];
   snprintf(text, sizeof(text), "%x", (unsigned)value);
   return text;
}

// Padded to eight digits, the form of the core's own "content crc" lines.
std::string hex8(uint32_t value)
{
   char text[16];
   snprintf(text, sizeof(text), "%08x", (unsigned)value);
   return text;
}

// Least significant byte first: 0x12345678 gives the bytes 78 56 34 12. Zero bytes are kept, since
// each is appended as a char and not through a C string.
std::string le32(uint32_t v)
{
   std::string s;
   for (int i = 0; i < 4; i++)
      s += (char)((v >> (8 * i)) & 0xFF);
   return s;
}

// Takes the low 16 bits; higher bits are dropped silently. The first byte is built as a
// std::string so that the second is joined to it and not added to it as a number.
std::string le16(uint32_t v)
{
   return std::string(1, (char)(v & 0xFF)) + (char)((v >> 8) & 0xFF);
}

// A zip archive of stored members, names as given (hostile ones included).
std::string stored_zip(const std::vector<std::pair<std::string, std::string>> &members)
{
   // Local entries and central directory grow side by side, because each central record must
   // repeat the sizes and CRC and point back to its local header.
   std::string local, central;
   for (const auto &[name, data] : members)
   {
      // Taken before the entry is appended, so it is the position where this member's local header
      // begins.
      uint32_t offset = (uint32_t)local.size();
      uint32_t crc = test_crc32(data);
      // Method 0 means stored, hence the same length is written as compressed and uncompressed
      // size. The name goes in unaltered, which is what lets a test plant "../" in it.
      local += "PK\x03\x04" + le16(20) + le16(0) + le16(0) + le16(0) + le16(0) + le32(crc) +
               le32((uint32_t)data.size()) + le32((uint32_t)data.size()) + le16((uint32_t)name.size()) + le16(0) +
               name + data;
      central += "PK\x01\x02" + le16(20) + le16(20) + le16(0) + le16(0) + le16(0) + le16(0) + le32(crc) +
                 le32((uint32_t)data.size()) + le32((uint32_t)data.size()) + le16((uint32_t)name.size()) + le16(0) +
                 le16(0) + le16(0) + le16(0) + le32(0) + le32(offset) + name;
   }
   // The directory starts right after the local entries, so the size of the local part serves as
   // its offset. Both entry counts are equal because the archive is a single disk.
   std::string end = "PK\x05\x06" + le16(0) + le16(0) + le16((uint32_t)members.size()) +
                     le16((uint32_t)members.size()) + le32((uint32_t)central.size()) + le32((uint32_t)local.size()) +
                     le16(0);
   return local + central + end;
}

// The variable-length number of the UPS and BPS formats: seven bits per byte, lowest first, with
// the high bit marking the last byte. 4096 gives 00 9F: the low seven bits are 0, the remaining 32
// is reduced to 31, and 31 ends the number as 0x80 | 0x1F.
std::string varint(uint64_t v)
{
   std::string s;
   for (;;)
   {
      uint8_t x = v & 0x7F;
      v >>= 7;
      if (v == 0)
      {
         s += (char)(0x80 | x);
         return s;
      }
      s += (char)x;
      // A decoder adds one back for each continued byte, which gives every number a single
      // encoding. Without the decrement, values of 128 and above would decode too large.
      v--;
   }
}

// IPS: one record writing bytes at an offset.
std::string ips_patch(uint32_t offset, const std::string &bytes)
{
   // The offset is three bytes and the length two, both most significant byte first, so offsets
   // must stay below 2^24 and lengths below 65536. Offset 100 with 40 bytes gives 00 00 64 00 28.
   // The data must not be empty, since a zero length denotes a run-length record in IPS.
   std::string p = "PATCH";
   p += (char)((offset >> 16) & 0xFF);
   p += (char)((offset >> 8) & 0xFF);
   p += (char)(offset & 0xFF);
   p += (char)((bytes.size() >> 8) & 0xFF);
   p += (char)(bytes.size() & 0xFF);
   return p + bytes + "EOF";
}

// UPS: the XOR of source and target (same size), one run.
std::string ups_patch(const std::string &source, const std::string &target)
{
   // Both inputs must have the same length, as the loops index target by the size of source.
   std::string p = "UPS1" + varint(source.size()) + varint(target.size());
   size_t first = 0;
   while (first < source.size() && source[first] == target[first])
      first++;
   // Finds the last differing byte, so that one run spans all the changes. Bytes between first and
   // last must differ too: an equal pair would XOR to zero, and zero ends a run.
   size_t last = first;
   for (size_t i = first; i < source.size(); i++)
      if (source[i] != target[i])
         last = i;
   // The number of unchanged bytes to skip before the run, which equals the index of the first
   // difference because the run is the first one.
   p += varint(first);
   for (size_t i = first; i <= last; i++)
      p += (char)(source[i] ^ target[i]);
   p += '\0';
   p += le32(test_crc32(source)) + le32(test_crc32(target));
   // The patch's own checksum covers everything before it, including the two file checksums, so it
   // has to be computed last.
   return p + le32(test_crc32(p));
}

// BPS: the whole target as one target-read action.
std::string bps_patch(const std::string &source, const std::string &target)
{
   // The third number is the length of the metadata, none here.
   std::string p = "BPS1" + varint(source.size()) + varint(target.size()) + varint(0);
   // An action packs its length minus one above a two-bit kind, where 1 means the bytes follow in
   // the patch. For 4096 bytes that is 4095 * 4 + 1 = 16381. The target must not be empty, or the
   // subtraction would wrap.
   p += varint(((uint64_t)(target.size() - 1) << 2) | 1) + target;
   p += le32(test_crc32(source)) + le32(test_crc32(target));
   return p + le32(test_crc32(p));
}

std::vector<std::string> read_lines(const std::string &path)
{
   std::vector<std::string> lines;
   std::istringstream in(test_read_file(path));
   std::string line;
   while (std::getline(in, line))
      lines.push_back(line);
   return lines;
}

// True for directories as well, since it asks just whether the path has attributes.
bool file_exists(const std::string &path)
{
   return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Switches of the test core that individual tests turn on. They belong to the process and not to a
// test, so the fixture removes them before and after each one; a new switch has to be listed here
// to get the same treatment.
const char *const test_core_settings[] = {"TEST_CORE_NO_GAME", "TEST_CORE_FULLPATH", "TEST_CORE_SUBSYSTEMS",
                                          "TEST_CORE_SUBSYSTEM_ROMS"};

class content_loading : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // The run loop is set up and given its defaults first; the verbosity, cache directory and
      // core path below are then placed on top of those defaults.
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      *log_verbosity_flag() = true;
      call_log = scratch.file("calls.txt");
      SetEnvironmentVariableA("TEST_CORE_LOG", call_log.c_str());
      SetEnvironmentVariableA("TEST_CORE_LOG_CRC", "1");
      // A null value deletes the variable, so settings inherited from the shell cannot leak into a
      // test either.
      for (const char *name : test_core_settings)
         SetEnvironmentVariableA(name, nullptr);
      config_get_ptr()->paths.cache_directory[0] = '\0';
      frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core.dll").c_str());
   }
   void TearDown() override
   {
      // The core is shut down while its log variables are still set and the run loop still exists;
      // destroying the run loop comes last.
      command_event(EVENT_CMD_CORE_DEINIT, nullptr);
      content_clear_subsystem();
      SetEnvironmentVariableA("TEST_CORE_LOG", nullptr);
      SetEnvironmentVariableA("TEST_CORE_LOG_CRC", nullptr);
      for (const char *name : test_core_settings)
         SetEnvironmentVariableA(name, nullptr);
      *log_verbosity_flag() = false;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // Starts the test core with the content path; returns the log.
   std::string start(const std::string &content, bool expect_ok = true)
   {
      // An empty content string leaves the content path as it was; it does not clear it. A caller
      // that needs no content after an earlier start must clear the path itself.
      test_stderr_capture capture(scratch.file("stderr.txt"));
      if (!content.empty())
         frontend_path_set(FRONTEND_PATH_CONTENT_NAME, content.c_str());
      enum core_type type = CORE_TYPE_PLAIN;
      bool ok = command_event(EVENT_CMD_CORE_INIT, &type);
      // Captured text is collected before the check, so that a wrong result is reported together
      // with the frontend's log.
      std::string log = capture.finish();
      EXPECT_EQ(ok, expect_ok) << log;
      return log;
   }

   // The core's "kelo_load_game PATH SIZE" and "content crc" lines.
   std::vector<std::string> load_lines()
   {
      // Comparing rfind(prefix, 0) with 0 tests for a prefix. A core that receives data yields two
      // lines, the load and then the CRC.
      std::vector<std::string> out;
      for (const auto &line : read_lines(call_log))
         if (line.rfind("kelo_load_game", 0) == 0 || line.rfind("content crc", 0) == 0)
            out.push_back(line);
      return out;
   }

   test_scratch_dir scratch;
   std::string call_log;
};

TEST_F(content_loading, a_file_reaches_the_core_with_its_crc_logged)
{
   // A pattern and not a constant fill, so that shifted or cut data would be likely to show in the
   // CRC.
   std::string data;
   for (int i = 0; i < 5000; i++)
      data += (char)(i * 7 + 3);
   std::string path = scratch.file("game.bin");
   ASSERT_TRUE(test_write_file(path, data));

   std::string log = start(path);
   uint32_t crc = test_crc32(data);
   EXPECT_EQ(content_get_crc(), crc);
   EXPECT_NE(log.find("[INFO] CRC32: 0x" + hex(crc) + " .\n"), std::string::npos) << log;
   EXPECT_NE(log.find("Loading content file: " + path + ".\n"), std::string::npos) << log;
   std::vector<std::string> lines = load_lines();
   ASSERT_EQ(lines.size(), 2u);
   EXPECT_EQ(lines[0], "kelo_load_game " + path + " 5000");
   EXPECT_EQ(lines[1], "content crc " + hex8(crc));
   EXPECT_TRUE(content_is_inited());
}

TEST_F(content_loading, archive_members_are_extracted_to_a_folder_of_the_programs_own)
{
   ASSERT_EQ(test_read_file(tool_fixture("src/game.bin")).size(), 70000u) << "tool fixtures missing";
   for (std::string archive : {"deflated.zip", "lzma2.7z", "stored.zip"})
      for (std::string suffix : {"", "#game.bin"})
      {
         SCOPED_TRACE(archive + suffix);
         // Without a member name the first entry with one of the core's
         // extensions, in the archive's own order, is taken.
         std::string name = "game.bin";
         // Works out the expected member from the fixture's listing, for example "deflated.list"
         // for "deflated.zip", instead of assuming that game.bin comes first.
         if (suffix.empty())
            for (const auto &entry : read_lines(tool_fixture(archive.substr(0, archive.find('.')) + ".list")))
            {
               // For a name without a dot, rfind gives npos and adding one wraps to 0, making ext
               // the whole name. The separate search for a dot below keeps an entry called just
               // "bin" from matching.
               std::string ext = entry.substr(entry.rfind('.') + 1);
               if (entry.find('.') != std::string::npos && (ext == "bin" || ext == "rom"))
               {
                  name = entry;
                  break;
               }
            }
         uint32_t crc = test_crc32(test_read_file(tool_fixture("src/" + name)));
         // A file of the user's named like the member, beside the archive:
         // extraction must neither replace nor remove it.
         std::string folder = scratch.file(archive + "-dir");
         CreateDirectoryA(folder.c_str(), nullptr);
         std::string copy = folder + "\\" + archive;
         // Both suffix rounds use the same folder, so the copy must be allowed to overwrite the
         // one from the round before.
         ASSERT_TRUE(CopyFileA(tool_fixture(archive).c_str(), copy.c_str(), FALSE));
         ASSERT_TRUE(test_write_file(folder + "\\game.bin", "the user's own file"));
         DeleteFileA(call_log.c_str());

         start(copy + suffix);
         EXPECT_EQ(content_get_crc(), crc);
         std::vector<std::string> lines = load_lines();
         ASSERT_EQ(lines.size(), 2u);
         EXPECT_EQ(lines[1], "content crc " + hex8(crc));
         // Cuts the path out of "kelo_load_game PATH SIZE": the prefix with its space is 15
         // characters, and the last space precedes the size. Searching from the end keeps paths
         // that contain spaces whole.
         std::string extracted = lines[0].substr(15, lines[0].rfind(' ') - 15);
         EXPECT_EQ(extracted.find(folder), std::string::npos) << extracted;
         EXPECT_TRUE(file_exists(extracted));

         // The capture inside start() has already finished, so the messages of the shutdown need
         // one of their own.
         test_stderr_capture capture(scratch.file("stderr.txt"));
         command_event(EVENT_CMD_CORE_DEINIT, nullptr);
         std::string log = capture.finish();
         EXPECT_NE(log.find("Removing temporary content file: " + extracted + ".\n"), std::string::npos) << log;
         EXPECT_FALSE(file_exists(extracted));
         EXPECT_EQ(test_read_file(folder + "\\game.bin"), "the user's own file");
         EXPECT_FALSE(content_is_inited());
         EXPECT_EQ(content_get_crc(), 0u);
      }
}

TEST_F(content_loading, hostile_member_names_stay_inside_the_cache_directory)
{
   // Cache and roms are sibling folders, so a name that climbs one level from either lands in the
   // scratch directory and one that climbs two lands in its parent. Those are the places checked
   // below, along with the drive root.
   std::string cache = scratch.file("cache");
   CreateDirectoryA(cache.c_str(), nullptr);
   strcpy(config_get_ptr()->paths.cache_directory, cache.c_str());
   std::string roms = scratch.file("roms");
   CreateDirectoryA(roms.c_str(), nullptr);

   for (std::string name : {"..\\..\\evil.bin", "../evil.bin", "C:/evil.bin", "sub/../../evil.bin"})
   {
      SCOPED_TRACE(name);
      std::string zip = roms + "\\pack.zip";
      ASSERT_TRUE(test_write_file(zip, stored_zip({{name, "payload"}})));
      DeleteFileA(call_log.c_str());
      start(zip);
      std::vector<std::string> lines = load_lines();
      ASSERT_EQ(lines.size(), 2u);
      std::string extracted = lines[0].substr(15, lines[0].rfind(' ') - 15);
      // Being extracted under the cache is required, not merely staying out of the wrong places:
      // the core must still receive the member under a harmless path.
      EXPECT_EQ(extracted.rfind(cache + "\\", 0), 0u) << extracted;
      EXPECT_EQ(extracted.find(".."), std::string::npos) << extracted;
      EXPECT_FALSE(file_exists(scratch.file("evil.bin")));
      EXPECT_FALSE(file_exists(scratch.path + "\\..\\evil.bin"));
      EXPECT_FALSE(file_exists("C:\\evil.bin"));
      command_event(EVENT_CMD_CORE_DEINIT, nullptr);
      EXPECT_FALSE(file_exists(extracted));
   }
}

TEST_F(content_loading, a_fullpath_core_gets_the_extracted_member_and_its_crc)
{
   SetEnvironmentVariableA("TEST_CORE_FULLPATH", "1");
   std::string cache = scratch.file("cache");
   CreateDirectoryA(cache.c_str(), nullptr);
   strcpy(config_get_ptr()->paths.cache_directory, cache.c_str());
   std::string member = test_read_file(tool_fixture("src/game.bin"));
   // An empty string here would let the comparison below succeed with an empty extracted file.
   ASSERT_FALSE(member.empty());

   std::string log = start(tool_fixture("deflated.zip#game.bin"));
   std::vector<std::string> lines = load_lines();
   ASSERT_EQ(lines.size(), 1u) << "a path, no data";
   std::string extracted = lines[0].substr(15, lines[0].rfind(' ') - 15);
   EXPECT_EQ(extracted.rfind(cache + "\\", 0), 0u) << extracted;
   EXPECT_EQ(test_read_file(extracted), member);
   EXPECT_NE(log.find("Content loading skipped. Implementation will load it on its own.\n"), std::string::npos);
   EXPECT_EQ(content_get_crc(), test_crc32(member));
   command_event(EVENT_CMD_CORE_DEINIT, nullptr);
   EXPECT_FALSE(file_exists(extracted));
}

TEST_F(content_loading, soft_patches_change_the_data_before_the_crc)
{
   std::string source(4096, '\0');
   for (size_t i = 0; i < source.size(); i++)
      source[i] = (char)(i * 13);
   std::string target = source;
   // Inverting changes each of the 40 bytes, which keeps the UPS run free of zero bytes.
   for (size_t i = 100; i < 140; i++)
      target[i] = (char)~target[i];

   const struct
   {
      const char *ext;
      std::string patch;
   } cases[] = {
      {".ips", ips_patch(100, target.substr(100, 40))},
      {".ups", ups_patch(source, target)},
      {".bps", bps_patch(source, target)},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.ext);
      // A fresh directory per case leaves one patch beside the content, so a case cannot succeed
      // through the patch of another format.
      test_scratch_dir dir;
      std::string rom = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(rom, source));
      ASSERT_TRUE(test_write_file(dir.file(std::string("game") + c.ext), c.patch));
      DeleteFileA(call_log.c_str());
      std::string log = start(rom);
      // The CRC of the target, not of the file on disk: it matches only if the patch was applied
      // before the checksum was taken.
      uint32_t crc = test_crc32(target);
      EXPECT_EQ(content_get_crc(), crc);
      EXPECT_NE(log.find("CRC32: 0x" + hex(crc) + " .\n"), std::string::npos) << log;
      std::vector<std::string> lines = load_lines();
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[1], "content crc " + hex8(crc));
      command_event(EVENT_CMD_CORE_DEINIT, nullptr);
      EXPECT_EQ(test_read_file(rom), source) << "the file on disk is never changed";
      runloop_global_free();
   }
}

TEST_F(content_loading, failures_name_what_was_missing)
{
   const struct
   {
      const char *name;
      unsigned subsystems;
      unsigned slots;
      const char *subsystem;
      unsigned roms;
      const char *content;
      const char *message;
   } cases[] = {
      {"no content for a core that needs it", 0, 0, nullptr, 0, nullptr,
       "Kelora core requires content, but nothing was provided."},
      {"unreadable file", 0, 0, nullptr, 0, "Z:\\no\\such\\game.bin",
       "Could not read content file \"Z:\\no\\such\\game.bin\"."},
      {"unknown subsystem", 1, 2, "nosuch", 0, nullptr,
       "Failed to find subsystem \"nosuch\" in kelora implementation."},
      {"subsystem without content", 1, 2, "sub0", 0, nullptr,
       "Kelora core requires special content, but none were provided."},
      {"subsystem with too many files", 1, 2, "sub0", 3, nullptr,
       "Kelora core requires 2 content files for subsystem \"Subsystem 0\", but 3 content files were provided."},
      {"subsystem that takes none", 1, 0, "sub0", 1, nullptr,
       "Kelora core takes no content for subsystem \"Subsystem 0\", but 1 content files were provided."},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      char number[16];
      // The same buffer serves both settings; this works because SetEnvironmentVariableA copies
      // the value.
      snprintf(number, sizeof(number), "%u", c.subsystems);
      SetEnvironmentVariableA("TEST_CORE_SUBSYSTEMS", c.subsystems ? number : nullptr);
      snprintf(number, sizeof(number), "%u", c.slots);
      // Depends on the subsystem count and not on the slot count, so that a subsystem with zero
      // slots is passed as "0" and not as an unset variable. The last case relies on that.
      SetEnvironmentVariableA("TEST_CORE_SUBSYSTEM_ROMS", c.subsystems ? number : nullptr);
      // Needed because start() keeps the old path when given an empty string; the missing file of
      // the second case would otherwise carry over into the subsystem cases.
      frontend_path_clear(FRONTEND_PATH_CONTENT);
      if (c.subsystem)
         frontend_path_set(FRONTEND_PATH_SUBSYSTEM, c.subsystem);
      else
         frontend_path_clear(FRONTEND_PATH_SUBSYSTEM);
      // Drops the files queued by the previous case, so that the number in the message is this
      // case's own count.
      content_clear_subsystem();
      std::string rom = scratch.file("slot.bin");
      test_write_file(rom, "slot");
      for (unsigned i = 0; i < c.roms; i++)
         content_add_subsystem_rom(rom.c_str());
      // A null content is turned into an empty string first, as std::string must not be built from
      // a null pointer.
      std::string log = start(c.content ? c.content : "", false);
      EXPECT_NE(log.find(std::string("[ERROR] ") + c.message), std::string::npos) << log;
      EXPECT_FALSE(content_is_inited());
      command_event(EVENT_CMD_CORE_DEINIT, nullptr);
   }
}

TEST_F(content_loading, subsystem_content_goes_to_load_game_special)
{
   SetEnvironmentVariableA("TEST_CORE_SUBSYSTEMS", "2");
   SetEnvironmentVariableA("TEST_CORE_SUBSYSTEM_ROMS", "2");
   frontend_path_set(FRONTEND_PATH_SUBSYSTEM, "sub1");
   std::string a = scratch.file("a.bin"), b = scratch.file("b.bin");
   test_write_file(a, "first");
   test_write_file(b, "second");
   content_add_subsystem_rom(a.c_str());
   content_add_subsystem_rom(b.c_str());
   start("");
   // Looks for one matching line wherever it stands in the log; the 2 at its end agrees with the
   // two files added above.
   bool special = false;
   for (const auto &line : read_lines(call_log))
      special |= line == "kelo_load_game_special 257 2";
   EXPECT_TRUE(special);
}

TEST_F(content_loading, the_argument_vector_follows_the_request)
{
   // Empty strings count as absent, like null ones: the last case passes "" for the content, save
   // and config paths and gets none of them in the result. Without content, "--menu" takes the
   // place of the path.
   const struct
   {
      struct content_load_args args;
      std::vector<std::string> argv;
   } cases[] = {
      {{}, {"vantoro", "--menu"}},
      {{0, nullptr, "C:\\roms\\a.bin", nullptr, nullptr, nullptr, nullptr, false, false, true},
       {"vantoro", "C:\\roms\\a.bin"}},
      {{0, nullptr, "a.bin", "saves", "states", "my.cfg", "core.dll", true, false, true},
       {"vantoro", "a.bin", "-s", "saves", "-S", "states", "-c", "my.cfg", "-L", "core.dll", "-v"}},
      {{0, nullptr, "", "", nullptr, "", "core.dll", false, true, true}, {"vantoro", "--menu", "-L", "core.dll"}},
   };
   for (const auto &c : cases)
   {
      // Zeroed so that unused slots are null and the loop below can free the whole array. The
      // strings that were built belong to the caller.
      char *argv[CONTENT_ARGV_MAX] = {};
      int argc = content_build_argv(&c.args, argv);
      std::vector<std::string> got(argv, argv + argc);
      EXPECT_EQ(got, c.argv);
      for (char *text : argv)
         free(text);
   }

   // The fill takes the current paths, and leaves out a core fixed on the
   // command line.
   frontend_path_set(FRONTEND_PATH_CONFIG, "Z:\\vantoro.cfg");
   frontend_path_set(FRONTEND_PATH_CONTENT, "Z:\\roms\\b.bin");
   struct content_load_args args = {};
   content_fill_args(nullptr, nullptr, &args, nullptr);
   EXPECT_TRUE(args.filled);
   EXPECT_STREQ(args.config_path, "Z:\\vantoro.cfg");
   EXPECT_STREQ(args.content_path, "Z:\\roms\\b.bin");
   EXPECT_STREQ(args.core_path, test_core_library_path("test_core.dll").c_str());
   // With the core path marked as overridden, the same fill leaves core_path null, although the
   // path itself is still set.
   runloop_override_setting_set(OVERRIDE_CORE_PATH, nullptr);
   struct content_load_args fixed = {};
   content_fill_args(nullptr, nullptr, &fixed, nullptr);
   EXPECT_EQ(fixed.core_path, nullptr);
   // Undoes the mark made above, so that it does not outlast the check.
   runloop_override_setting_unset(OVERRIDE_CORE_PATH, nullptr);
}
// Whole runs of the program with the null drivers.
const char null_drivers[] = "video_driver = \"null\"\n"
                            "audio_driver = \"null\"\n"
                            "input_driver = \"null\"\n"
                            "menu_driver = \"null\"\n"
                            "config_save_on_exit = \"false\"\n";

// What one launch of the program left behind: the process result and the filtered call log.
struct content_run
{
   program_run_result run;
   std::vector<std::string> calls; // the core's entry points and content lines
};

// Writes the config, runs the program and returns what the core logged. The caller's arguments
// come after the fixed ones, and dir must outlive the call, as the config and log are files inside
// it.
content_run run_program(const test_scratch_dir &dir, std::vector<std::string> args)
{
   std::string config = dir.file("null.cfg");
   test_write_file(config, null_drivers);
   std::string log = dir.file("core.log");
   DeleteFileA(log.c_str());
   args.insert(args.begin(), {"-c", config, "-L", test_core_library_path("test_core.dll")});
   content_run result;
   result.run = program_run(args, {{"TEST_CORE_LOG", log}, {"TEST_CORE_LOG_CRC", "1"}});
   // Keeps entry points and CRC lines; other output of the core would disturb the exact comparison
   // of the call order.
   for (const auto &line : read_lines(log))
      if (line.rfind("kelo_", 0) == 0 || line.rfind("content crc", 0) == 0)
         result.calls.push_back(line);
   return result;
}

size_t count_runs(const std::vector<std::string> &calls)
{
   size_t n = 0;
   for (const auto &line : calls)
      n += line.rfind("kelo_run ", 0) == 0;
   return n;
}

TEST(content_program, sixty_frames_of_the_core_in_the_start_order)
{
   test_scratch_dir dir;
   std::string content = dir.file("game.bin");
   ASSERT_TRUE(test_write_file(content, std::string(3000, 'x')));
   content_run r = run_program(dir, {content, "--max-frames", "60"});
   ASSERT_TRUE(r.run.started);
   EXPECT_EQ(r.run.exit_code, 0u) << r.run.err;
   EXPECT_EQ(count_runs(r.calls), 60u);
   // Leaves out calls whose number or position is not under test: frames, memory queries and
   // controller setup. What remains is compared as a whole, so a missing, extra or reordered call
   // fails.
   std::vector<std::string> start;
   for (const auto &line : r.calls)
      if (line.rfind("kelo_run", 0) != 0 && line.rfind("kelo_get_memory", 0) != 0 &&
          line.rfind("kelo_set_controller", 0) != 0)
         start.push_back(line);
   // The content is loaded before the callbacks are set, and the last two entries show that
   // reaching the frame limit ends in an orderly shutdown.
   const std::vector<std::string> expected = {
      "kelo_get_system_info",
      "kelo_set_environment",
      "kelo_init",
      "kelo_load_game " + content + " 3000",
      "content crc " + hex8(test_crc32(std::string(3000, 'x'))),
      "kelo_api_version",
      "kelo_set_video_refresh",
      "kelo_set_audio_sample",
      "kelo_set_audio_sample_batch",
      "kelo_set_input_state",
      "kelo_set_input_poll",
      "kelo_get_system_av_info",
      "kelo_unload_game",
      "kelo_deinit",
   };
   EXPECT_EQ(start, expected);
}

TEST(content_program, the_logged_crc_is_that_of_the_data_the_core_received)
{
   test_scratch_dir dir;
   // The product wraps at 32 bits and its top byte is kept: i = 1 gives 0x9E and i = 2 gives 0x3C.
   // This spreads the values over 100000 bytes without a stored fixture.
   std::string data;
   for (int i = 0; i < 100000; i++)
      data += (char)((i * 2654435761u) >> 24);
   std::string content = dir.file("big.rom");
   ASSERT_TRUE(test_write_file(content, data));
   // The CRC line is looked for in the program's error output, hence the -v.
   content_run r = run_program(dir, {"-v", content, "--max-frames", "30"});
   EXPECT_EQ(r.run.exit_code, 0u) << r.run.err;
   uint32_t crc = test_crc32(data);
   EXPECT_NE(r.run.err.find("[INFO] CRC32: 0x" + hex(crc) + " .\n"), std::string::npos) << r.run.err;
   EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "content crc " + hex8(crc)), r.calls.end());
   EXPECT_EQ(count_runs(r.calls), 30u);
}

TEST(content_program, archive_members_reach_the_core)
{
   std::string member = test_read_file(tool_fixture("src/game.bin"));
   ASSERT_FALSE(member.empty()) << "tool fixtures missing";
   for (std::string archive : {"deflated.zip#game.bin", "lzma2.7z#game.bin"})
   {
      SCOPED_TRACE(archive);
      test_scratch_dir dir;
      content_run r = run_program(dir, {"-v", tool_fixture(archive), "--max-frames", "5"});
      EXPECT_EQ(r.run.exit_code, 0u) << r.run.err;
      EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "content crc " + hex8(test_crc32(member))), r.calls.end())
         << r.run.err;
      // The process has ended by now, so this shows that a normal exit also cleans up the
      // extracted member.
      EXPECT_NE(r.run.err.find("Removing temporary content file"), std::string::npos) << r.run.err;
   }
}

TEST(content_program, patches_named_on_the_command_line_change_the_content)
{
   std::string source(2048, '\0');
   for (size_t i = 0; i < source.size(); i++)
      source[i] = (char)(i * 31 + 1);
   std::string target = source;
   // XOR with a non-zero value changes each of the 30 bytes, as the single UPS run requires.
   for (size_t i = 500; i < 530; i++)
      target[i] = (char)(target[i] ^ 0x5A);
   const struct
   {
      const char *option;
      std::string patch;
   } cases[] = {
      {"--ips", ips_patch(500, target.substr(500, 30))},
      {"--ups", ups_patch(source, target)},
      {"--bps", bps_patch(source, target)},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.option);
      test_scratch_dir dir;
      std::string content = dir.file("game.bin");
      // The name resembles neither the content's nor a patch format's extension, so the option
      // alone can lead the program to the patch and tell it the format.
      std::string patch = dir.file("fix.patch");
      ASSERT_TRUE(test_write_file(content, source));
      ASSERT_TRUE(test_write_file(patch, c.patch));
      content_run r = run_program(dir, {"-v", c.option, patch, content, "--max-frames", "2"});
      EXPECT_EQ(r.run.exit_code, 0u) << r.run.err;
      uint32_t crc = test_crc32(target);
      EXPECT_NE(r.run.err.find("CRC32: 0x" + hex(crc) + " .\n"), std::string::npos) << r.run.err;
      EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "content crc " + hex8(crc)), r.calls.end());
      // Patching happens on the loaded data; the content file must keep its original bytes.
      EXPECT_EQ(test_read_file(content), source);
   }
}
} // namespace
