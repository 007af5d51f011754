/*
 * Exercises playlists through their whole life: read from a file, changed in memory, written back
 * and read again. Tests compare file contents byte for byte, in the JSON form, the older form of
 * six lines per entry and the runtime log form. The modified flag runs through most of them,
 * because a write does nothing without it and clears it only on success. Index 0 is the newest
 * entry, so the expected lists run opposite to the order of the pushes. Damaged input must leave a
 * usable playlist within its capacity.
 */
#include "config/configuration.h"
#include "content/playlist.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Shared by most entries. Its base name without folder and extension, snes9x_kelora, is what an
// empty core name is replaced with.
const char *const core = "C:\\cores\\snes9x_kelora.dll";

// Absent fields are null pointers, which std::string cannot be built from; the marker keeps them
// apart from empty text in a failed comparison.
std::string text_of(const char *text)
{
   return text ? text : "(none)";
}

// Paths of the entries in use, top first.
std::vector<std::string> paths(const playlist *p)
{
   std::vector<std::string> out;
   for (unsigned i = 0; i < p->size; i++)
      out.push_back(text_of(p->entries[i].path));
   return out;
}

// The exact bytes of a playlist without entries: the brackets of "items" stay on separate lines.
const char empty_playlist[] = "{\n"
                              "  \"version\": \"1.0\",\n"
                              "  \"items\": [\n"
                              "  ]\n"
                              "}\n";

} // namespace

TEST(playlist, push_moves_matches_to_the_top_and_drops_the_oldest)
{
   test_scratch_dir dir;
   // The file does not exist yet, which gives an empty playlist rather than a null pointer. The
   // capacity of 3 is what makes entries drop out later.
   playlist *p = playlist_init(dir.file("history.lpl").c_str(), 3);
   ASSERT_NE(p, nullptr);
   EXPECT_EQ(p->size, 0u);
   for (const char *path : {"c", "b", "a"})
      EXPECT_TRUE(playlist_push(p, path, nullptr, core, "Snes9x", nullptr, nullptr));
   EXPECT_EQ(paths(p), (std::vector<std::string>{"a", "b", "c"}));

   // The first entry again: nothing changes, not even the modified flag.
   p->modified = false;
   // "A" matches "a" because case is ignored. It is already on top, so the call returns false and
   // the new label does not count as a change.
   EXPECT_FALSE(playlist_push(p, "A", "label", core, "Snes9x", nullptr, nullptr));
   EXPECT_FALSE(p->modified);

   // A path that differs only in case, with the same core, moves.
   EXPECT_TRUE(playlist_push(p, "C", nullptr, core, "Snes9x", nullptr, nullptr));
   // The moved entry keeps its stored spelling, "c" and not the "C" that was pushed.
   EXPECT_EQ(paths(p), (std::vector<std::string>{"c", "a", "b"}));
   EXPECT_TRUE(p->modified);

   // Another core makes another entry; the full list drops its last one.
   EXPECT_TRUE(playlist_push(p, "c", "new", "C:\\cores\\other.dll", "Other", "DEADBEEF|crc", "SNES"));
   // Path and core together identify an entry, so "c" now stands twice. The list was full with c,
   // a, b, and b is the one dropped.
   EXPECT_EQ(paths(p), (std::vector<std::string>{"c", "c", "a"}));
   EXPECT_STREQ(p->entries[0].label, "new");
   EXPECT_STREQ(p->entries[0].crc32, "DEADBEEF|crc");
   EXPECT_STREQ(p->entries[0].db_name, "SNES");

   // Entries without a path match one another.
   EXPECT_TRUE(playlist_push(p, "", nullptr, core, "Snes9x", nullptr, nullptr));
   // An empty path is stored as null, which is why the push with a null path right after it finds
   // this entry on top and returns false.
   EXPECT_EQ(p->entries[0].path, nullptr);
   EXPECT_FALSE(playlist_push(p, nullptr, nullptr, core, "Snes9x", nullptr, nullptr));

   // No core path, or no name to be had from it: refused.
   EXPECT_FALSE(playlist_push(p, "x", nullptr, "", "Snes9x", nullptr, nullptr));
   // The core path ends in a separator, so there is no file name to take the missing core name
   // from.
   EXPECT_FALSE(playlist_push(p, "x", nullptr, "C:\\cores\\", "", nullptr, nullptr));
   EXPECT_FALSE(playlist_push(nullptr, "x", nullptr, core, "Snes9x", nullptr, nullptr));
   // An empty core name becomes the core's base name.
   EXPECT_TRUE(playlist_push(p, "y", nullptr, core, "", nullptr, nullptr));
   EXPECT_STREQ(p->entries[0].core_name, "snes9x_kelora");
   playlist_free(p);
}

// New entries put in together stand as pushing them one by one leaves them,
// whatever the playlist held and however full it gets.
TEST(playlist, new_entries_put_together_stand_as_pushed_one_by_one)
{
   // before is pushed into both playlists. added then goes one by one into the first and in a
   // single call into the second.
   struct row
   {
      unsigned capacity;
      std::vector<std::string> before, added;
   };
   // The rows cover an empty list, room to spare, an overflow of old entries and an overflow by
   // the new ones alone. For capacity 4, pushing x, y, z and then a, b leaves b, a, z, y. For
   // capacity 3, five new entries leave e, d, c and nothing older.
   const row rows[] = {
      {10, {}, {"a", "b", "c"}},
      {10, {"x", "y"}, {"a", "b"}},
      {4, {"x", "y", "z"}, {"a", "b"}},
      {3, {"x", "y"}, {"a", "b", "c", "d", "e"}},
      {3, {}, {"a"}},
   };
   for (const row &r : rows)
   {
      // Puts the row's capacity into each failure message, as both loops share the same checks.
      SCOPED_TRACE(r.capacity);
      test_scratch_dir dir;
      playlist *one = playlist_init(dir.file("one.lpl").c_str(), r.capacity);
      playlist *together = playlist_init(dir.file("together.lpl").c_str(), r.capacity);
      for (const std::string &path : r.before)
         for (playlist *p : {one, together})
            ASSERT_TRUE(playlist_push(p, path.c_str(), "old", core, "Snes9x", nullptr, nullptr));
      std::vector<playlist_entry> entries;
      for (const std::string &path : r.added)
      {
         ASSERT_TRUE(playlist_push(one, path.c_str(), "", core, "Snes9x", "0000ABCD|crc", "SNES.lpl"));
         // Clears the fields not set here. The pointers are borrowed from literals and from
         // r.added, which outlive the calls, and the casts only remove const to fit the field
         // types.
         playlist_entry entry = {};
         entry.path = (char *)path.c_str();
         entry.label = (char *)"";
         entry.core_path = (char *)core;
         entry.core_name = (char *)"Snes9x";
         entry.crc32 = (char *)"0000ABCD|crc";
         entry.db_name = (char *)"SNES.lpl";
         // The array is in push order: its last element has to end up on top.
         entries.push_back(entry);
      }
      // The earlier pushes already set the flag. It is cleared so that only playlist_push_new can
      // set it again.
      together->modified = false;
      EXPECT_TRUE(playlist_push_new(together, entries.data(), (unsigned)entries.size()));
      EXPECT_TRUE(together->modified);
      EXPECT_EQ(paths(together), paths(one));
      ASSERT_TRUE(playlist_write_file(one));
      ASSERT_TRUE(playlist_write_file(together));
      // Comparing the files also covers the labels, checksums and database names, which paths()
      // does not look at.
      EXPECT_EQ(test_read_file(dir.file("one.lpl")), test_read_file(dir.file("together.lpl")));
      playlist_free(one);
      playlist_free(together);
   }
   EXPECT_FALSE(playlist_push_new(nullptr, nullptr, 1));
}

TEST(playlist, json_form_is_written_byte_exact_and_read_back)
{
   test_scratch_dir dir;
   std::string path = dir.file("content_history.lpl");
   playlist *p = playlist_init(path.c_str(), 10);
   // An unchanged playlist is not written, so the flag is set by hand to get the empty form into a
   // file.
   p->modified = true;
   EXPECT_TRUE(playlist_write_file(p));
   EXPECT_EQ(test_read_file(path), empty_playlist);
   EXPECT_FALSE(p->modified);

   // Holds what the writer must escape: quotes, a backslash, tab, newline, the control byte 01 and
   // U+2028 (E2 80 A8). The é (C3 A9) must pass through as raw UTF-8.
   const std::string tricky = "a \"quoted\" \\ label\twith\ncontrols \x01 and \xC3\xA9\xE2\x80\xA8";
   EXPECT_TRUE(playlist_push(p, "C:\\roms\\b.sfc", nullptr, core, "Snes9x", nullptr, nullptr));
   EXPECT_TRUE(
      playlist_push(p, "C:\\roms\\a.sfc", tricky.c_str(), core, "Snes9x", "1234ABCD|crc", "Nintendo - SNES.kedb"));
   EXPECT_TRUE(playlist_write_file(p));
   // The entry pushed last comes first. Absent fields are written as empty strings, so each entry
   // has the same six members.
   EXPECT_EQ(test_read_file(path), "{\n"
                                   "  \"version\": \"1.0\",\n"
                                   "  \"items\": [\n"
                                   "    {\n"
                                   "      \"path\": \"C:\\\\roms\\\\a.sfc\",\n"
                                   "      \"label\": \"a \\\"quoted\\\" \\\\ label\\twith\\ncontrols \\u0001 and "
                                   "\xC3\xA9\\u2028\",\n"
                                   "      \"core_path\": \"C:\\\\cores\\\\snes9x_kelora.dll\",\n"
                                   "      \"core_name\": \"Snes9x\",\n"
                                   "      \"crc32\": \"1234ABCD|crc\",\n"
                                   "      \"db_name\": \"Nintendo - SNES.kedb\"\n"
                                   "    },\n"
                                   "    {\n"
                                   "      \"path\": \"C:\\\\roms\\\\b.sfc\",\n"
                                   "      \"label\": \"\",\n"
                                   "      \"core_path\": \"C:\\\\cores\\\\snes9x_kelora.dll\",\n"
                                   "      \"core_name\": \"Snes9x\",\n"
                                   "      \"crc32\": \"\",\n"
                                   "      \"db_name\": \"\"\n"
                                   "    }\n"
                                   "  ]\n"
                                   "}\n");
   // The writer goes through a temporary file beside the target; after a successful write it must
   // be gone.
   EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
   playlist_free(p);

   playlist *back = playlist_init(path.c_str(), 10);
   ASSERT_EQ(back->size, 2u);
   // Filling the list from a file does not count as a change.
   EXPECT_FALSE(back->modified);
   // Every escape must turn back into the same bytes, U+2028 included.
   EXPECT_EQ(text_of(back->entries[0].label), tricky);
   EXPECT_STREQ(back->entries[0].crc32, "1234ABCD|crc");
   EXPECT_STREQ(back->entries[0].db_name, "Nintendo - SNES.kedb");
   EXPECT_STREQ(back->entries[1].path, "C:\\roms\\b.sfc");
   EXPECT_EQ(back->entries[1].label, nullptr); // an empty string stays absent
   EXPECT_STREQ(back->entries[1].core_path, core);
   playlist_free(back);
}

TEST(playlist, reading_stops_at_capacity_and_keeps_what_came_before_an_error)
{
   test_scratch_dir dir;
   std::string path = dir.file("big.lpl");
   // The closing brackets are left off here, so the same text serves for the complete file and for
   // the cut one.
   std::string json = "{\n  \"version\": \"1.0\",\n  \"items\": [";
   for (int i = 0; i < 8; i++)
      json += std::string(i ? "," : "") + "{\"path\": \"p" + std::to_string(i) +
              "\", \"core_path\": \"c.dll\", \"core_name\": \"c\"}";
   ASSERT_TRUE(test_write_file(path, json + "]}\n"));
   // Eight entries meet a capacity of 5. The first five in the file are kept, which are the newest
   // ones.
   playlist *p = playlist_init(path.c_str(), 5);
   EXPECT_EQ(paths(p), (std::vector<std::string>{"p0", "p1", "p2", "p3", "p4"}));
   playlist_free(p);

   // Cut in the middle of the fourth item: three stay.
   std::string cut = json.substr(0, json.find("p3") + 2);
   ASSERT_TRUE(test_write_file(path, cut));
   p = playlist_init(path.c_str(), 10);
   EXPECT_EQ(paths(p), (std::vector<std::string>{"p0", "p1", "p2"}));
   playlist_free(p);

   // A member whose value is no string leaves its target pending: the next
   // member name stops the parse.
   ASSERT_TRUE(test_write_file(path, "{\n  \"version\": \"1.0\", \"items\": [{\"path\": \"a\"},"
                                     "{\"label\": 5, \"path\": \"b\"}]}"));
   p = playlist_init(path.c_str(), 10);
   // The second item is given up along with its path, while the finished first one stays.
   EXPECT_EQ(paths(p), (std::vector<std::string>{"a"}));
   playlist_free(p);

   // Shorter than the JSON start: read as JSON after the warning.
   ASSERT_TRUE(test_write_file(path, "{\"items\":[]}"));
   p = playlist_init(path.c_str(), 10);
   EXPECT_EQ(p->size, 0u);
   playlist_free(p);
   // An empty file and a missing one both give a playlist with no entries, so callers need not
   // tell them apart.
   ASSERT_TRUE(test_write_file(path, ""));
   p = playlist_init(path.c_str(), 10);
   EXPECT_EQ(p->size, 0u);
   playlist_free(p);
   p = playlist_init(dir.file("missing.lpl").c_str(), 10);
   ASSERT_NE(p, nullptr);
   EXPECT_EQ(p->size, 0u);
   playlist_free(p);
}

TEST(playlist, old_form_groups_of_six_lines)
{
   test_scratch_dir dir;
   std::string path = dir.file("old.lpl");
   // The six lines are path, label, core path, core name, checksum and database name. The first
   // group ends its lines with CR LF and the others with LF. The second has an empty core name and
   // is skipped as a whole, the third has an empty label and is kept, and the last has only three
   // of its lines and is dropped.
   ASSERT_TRUE(test_write_file(path, "C:\\a.sfc\r\nA\r\ncore.dll\r\nCore\r\nAAAA|crc\r\nDB.kedb\r\n"
                                     "C:\\skipped.sfc\nS\ncore.dll\n\n\n\n"
                                     "C:\\b.sfc\n\ncore.dll\nCore\n\n\n"
                                     "C:\\partial.sfc\nP\ncore.dll\n"));
   playlist *p = playlist_init(path.c_str(), 10);
   EXPECT_EQ(paths(p), (std::vector<std::string>{"C:\\a.sfc", "C:\\b.sfc"}));
   EXPECT_STREQ(p->entries[0].label, "A");
   EXPECT_STREQ(p->entries[0].crc32, "AAAA|crc");
   EXPECT_STREQ(p->entries[0].db_name, "DB.kedb");
   // As in JSON, an empty line reads as an absent field.
   EXPECT_EQ(p->entries[1].label, nullptr);
   EXPECT_EQ(p->entries[1].crc32, nullptr);
   playlist_free(p);

   // The capacity limits this form too: the second good group is not taken.
   p = playlist_init(path.c_str(), 1);
   EXPECT_EQ(paths(p), (std::vector<std::string>{"C:\\a.sfc"}));
   // Written back, it becomes JSON.
   p->modified = true;
   EXPECT_TRUE(playlist_write_file(p));
   playlist_free(p);
   p = playlist_init(path.c_str(), 1);
   EXPECT_EQ(paths(p), (std::vector<std::string>{"C:\\a.sfc"}));
   EXPECT_STREQ(p->entries[0].db_name, "DB.kedb");
   playlist_free(p);
}

TEST(playlist, old_form_is_written_and_a_line_break_cannot_inject_an_entry)
{
   test_scratch_dir dir;
   std::string path = dir.file("old.lpl");
   playlist *p = playlist_init(path.c_str(), 10);
   // A label made to look like the rest of its group and a whole second one.
   const char *evil = "Game\nC:\\cores\\evil.dll\nEvil\n\n\nC:\\x.sfc\nX\r\nC:\\cores\\evil.dll\nEvil";
   EXPECT_TRUE(playlist_push(p, "C:\\roms\\b.sfc", nullptr, core, "Snes9x", nullptr, nullptr));
   EXPECT_TRUE(playlist_push(p, "C:\\roms\\a.sfc", evil, core, "Snes9x", "1234ABCD|crc", "db.kedb"));
   // The old form is chosen by a configuration flag that is read at write time. The configuration
   // exists only around this one write, so the later write in this test uses JSON.
   ASSERT_TRUE(config_settings_alloc());
   config_get_ptr()->bools.playlist_use_old_format = true;
   EXPECT_TRUE(playlist_write_file(p));
   config_settings_free();
   EXPECT_FALSE(p->modified);
   // Each CR and each LF becomes one space. Three breaks therefore give three spaces and CR LF
   // gives two, and every entry keeps exactly six lines.
   EXPECT_EQ(test_read_file(path), "C:\\roms\\a.sfc\n"
                                   "Game C:\\cores\\evil.dll Evil   C:\\x.sfc X  C:\\cores\\evil.dll Evil\n" +
                                      std::string(core) +
                                      "\nSnes9x\n1234ABCD|crc\ndb.kedb\n"
                                      "C:\\roms\\b.sfc\n\n" +
                                      core + "\nSnes9x\n\n\n");
   playlist_free(p);

   p = playlist_init(path.c_str(), 10);
   // Exactly two entries with the real core show that the label did not shift the groups.
   ASSERT_EQ(p->size, 2u);
   EXPECT_STREQ(p->entries[0].core_path, core);
   EXPECT_STREQ(p->entries[1].core_path, core);
   EXPECT_STREQ(p->entries[0].db_name, "db.kedb");
   // Old form to JSON and back keeps every text.
   p->modified = true;
   EXPECT_TRUE(playlist_write_file(p));
   playlist_free(p);
   p = playlist_init(path.c_str(), 10);
   ASSERT_EQ(p->size, 2u);
   EXPECT_STREQ(p->entries[0].label, "Game C:\\cores\\evil.dll Evil   C:\\x.sfc X  C:\\cores\\evil.dll Evil");
   EXPECT_STREQ(p->entries[0].crc32, "1234ABCD|crc");
   playlist_free(p);
}

TEST(playlist, a_failed_write_keeps_the_old_file_and_the_modified_flag)
{
   test_scratch_dir dir;
   std::string path = dir.file("keep.lpl");
   playlist *p = playlist_init(path.c_str(), 4);
   EXPECT_TRUE(playlist_push(p, "a", nullptr, core, "Snes9x", nullptr, nullptr));
   EXPECT_TRUE(playlist_write_file(p));
   const std::string before = test_read_file(path);

   // The temporary file cannot be made: the old file stays as it was.
   std::filesystem::create_directory(path + ".tmp");
   EXPECT_TRUE(playlist_push(p, "b", nullptr, core, "Snes9x", nullptr, nullptr));
   EXPECT_FALSE(playlist_write_file(p));
   // The flag must survive the failure, otherwise the next write would be taken as unnecessary and
   // the entry b would be lost.
   EXPECT_TRUE(p->modified);
   EXPECT_EQ(test_read_file(path), before);

   // The next write tries again.
   std::filesystem::remove(path + ".tmp");
   EXPECT_TRUE(playlist_write_file(p));
   EXPECT_FALSE(p->modified);
   playlist_free(p);
   p = playlist_init(path.c_str(), 4);
   EXPECT_EQ(paths(p), (std::vector<std::string>{"b", "a"}));
   playlist_free(p);

   // A playlist that was not changed is not written.
   std::filesystem::remove(path);
   p = playlist_init(path.c_str(), 4);
   EXPECT_TRUE(playlist_write_file(p));
   EXPECT_FALSE(std::filesystem::exists(path));
   playlist_free(p);
}

TEST(playlist, runtime_log_counters_are_written_and_read)
{
   test_scratch_dir dir;
   std::string path = dir.file("snes.lrtl");
   playlist *p = playlist_init(path.c_str(), 2);
   // Runtime entries are matched by path and core like the others, ignoring case, and an empty
   // core path is refused.
   EXPECT_TRUE(playlist_push_runtime(p, "C:\\roms\\a.sfc", core));
   EXPECT_FALSE(playlist_push_runtime(p, "c:\\ROMS\\a.sfc", core));
   EXPECT_FALSE(playlist_push_runtime(p, "C:\\roms\\a.sfc", ""));
   p->modified = false;
   // Null for path and core leaves those fields as they are and sets only the counters.
   playlist_update_runtime(p, 0, nullptr, nullptr, 1, 2, 3);
   EXPECT_TRUE(p->modified);
   p->modified = false;
   // All values equal the stored ones, so the flag must stay clear and no write is caused.
   playlist_update_runtime(p, 0, "C:\\roms\\a.sfc", core, 1, 2, 3);
   EXPECT_FALSE(p->modified);
   playlist_update_runtime(p, 5, "x", core, 9, 9, 9); // no such entry
   // Raising only the seconds from 3 to 4 must count as a change; the file below shows 1, 2, 4.
   playlist_update_runtime(p, 0, nullptr, nullptr, 1, 2, 4);
   EXPECT_TRUE(playlist_write_runtime_file(p));
   // This form has no label, core name, checksum or database name, and the counters are numbers
   // without quotes.
   EXPECT_EQ(test_read_file(path), "{\n"
                                   "  \"version\": \"1.0\",\n"
                                   "  \"items\": [\n"
                                   "    {\n"
                                   "      \"path\": \"C:\\\\roms\\\\a.sfc\",\n"
                                   "      \"core_path\": \"C:\\\\cores\\\\snes9x_kelora.dll\",\n"
                                   "      \"runtime_hours\": 1,\n"
                                   "      \"runtime_minutes\": 2,\n"
                                   "      \"runtime_seconds\": 4\n"
                                   "    }\n"
                                   "  ]\n"
                                   "}\n");
   playlist_free(p);
   p = playlist_init(path.c_str(), 2);
   ASSERT_EQ(p->size, 1u);
   EXPECT_EQ(p->entries[0].runtime_hours, 1u);
   EXPECT_EQ(p->entries[0].runtime_minutes, 2u);
   EXPECT_EQ(p->entries[0].runtime_seconds, 4u);
   // Read through the same playlist_init; a member missing from the file leaves its field null.
   EXPECT_EQ(p->entries[0].core_name, nullptr);
   playlist_free(p);
}

TEST(playlist, sorting_and_the_cached_playlist)
{
   test_scratch_dir dir;
   std::string path = dir.file("sorted.lpl");
   playlist *p = playlist_init(path.c_str(), 8);
   // The text is used as both path and label, so paths() shows the sorted order.
   for (const char *label : {"delta", "Bravo", "charlie", "alpha"})
      playlist_push(p, label, label, core, "Snes9x", nullptr, nullptr);
   playlist_qsort(p);
   // Byte order would put "Bravo" before "alpha", as capitals come first. This order shows that
   // case is ignored.
   EXPECT_EQ(paths(p), (std::vector<std::string>{"alpha", "Bravo", "charlie", "delta"}));

   playlist_set_cached(p);
   EXPECT_EQ(playlist_get_cached(), p);
   // Null stands for the cached playlist. The call changes entry 1 and writes the file at once,
   // which the cleared flag and the second read confirm.
   playlist_update_entry_write(nullptr, 1, "Bravo (USA)", "C:\\cores\\bsnes.dll", "bsnes");
   EXPECT_STREQ(p->entries[1].label, "Bravo (USA)");
   EXPECT_STREQ(p->entries[1].core_name, "bsnes");
   EXPECT_FALSE(p->modified); // written
   playlist *back = playlist_init(path.c_str(), 8);
   EXPECT_STREQ(back->entries[1].core_path, "C:\\cores\\bsnes.dll");
   playlist_free(back);
   // The cache holds the bare pointer, so it must be emptied before p is freed.
   playlist_set_cached(nullptr);
   playlist_free(p);
}

// Every file of the public JSON test suite read as a playlist: nothing
// crashes and the entries stay within the capacity.
TEST(playlist, public_json_test_suite_as_playlists)
{
   std::string folder = test_shared_data_path("json-test-suite/test_parsing");
   if (folder.empty())
      GTEST_SKIP() << "the JSON test suite (shared/testdata/json-test-suite) is absent";
   test_scratch_dir dir;
   std::string path = dir.file("suite.lpl");
   for (const auto &entry : std::filesystem::directory_iterator(folder))
   {
      std::string text = test_read_file(entry.path().string());
      // Each document is read twice: once as the whole file, and once inside the "items" array
      // behind the usual start, so that it also reaches the code that reads entries.
      for (const std::string &document : {text, "{\n  \"version\": \"1.0\", \"items\": [" + text + "]}"})
      {
         ASSERT_TRUE(test_write_file(path, document));
         playlist *p = playlist_init(path.c_str(), 2);
         ASSERT_NE(p, nullptr);
         // Many of these documents are malformed, so no contents are expected; only the capacity
         // of 2 is checked.
         EXPECT_LE(p->size, 2u) << entry.path().filename();
         playlist_free(p);
      }
   }
}

// Playlists for the reference parser (see json_writer_reference.py): only
// run by the json_writer.reference_output_playlists test, which names the
// folder.
TEST(playlist_reference, write_playlists_for_python)
{
   const char *base = std::getenv("VANTORO_JSON_REFERENCE_DIR");
   // An ordinary run does not set the variable, so the test skips itself before it touches any
   // folder.
   if (!base || !*base)
      GTEST_SKIP() << "run by the json_writer.reference_output_playlists test";
   const std::string folder = std::string(base) + "\\playlist";
   // Files left from an earlier run would otherwise be handed to the reference parser as well.
   std::filesystem::remove_all(folder);
   std::filesystem::create_directories(folder);
   playlist *p = playlist_init((folder + "\\history.json").c_str(), 10);
   p->modified = true;
   ASSERT_TRUE(playlist_write_file(p)); // no entries
   // Moves the empty form aside, so the next write to the same path creates a second file and both
   // are kept.
   std::filesystem::rename(folder + "\\history.json", folder + "\\empty.json");
   playlist_push(p, "C:\\roms\\b.sfc", nullptr, core, "", nullptr, nullptr);
   // Quotes in the path, and control bytes, U+2028 and a four-byte UTF-8 character in the label,
   // give the other parser the hard cases of the writer's escaping.
   playlist_push(p, "C:\\roms\\\"a\".sfc", "tab\tnew\nline \x01 \xE2\x80\xA8 \xF0\x9F\x8E\xB5", core, "Snes9x",
                 "1234ABCD|crc", "db.kedb");
   ASSERT_TRUE(playlist_write_file(p));
   playlist_free(p);
   p = playlist_init((folder + "\\runtime.json").c_str(), 10);
   playlist_push_runtime(p, "C:\\roms\\a.sfc", core);
   playlist_update_runtime(p, 0, nullptr, nullptr, 12, 34, 56);
   ASSERT_TRUE(playlist_write_runtime_file(p));
   playlist_free(p);
}
