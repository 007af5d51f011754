/*
 * Tests the configuration reader and writer, mostly by writing small files into a scratch folder,
 * loading them and comparing lookups or the rewritten text. A loaded file is a linked list of
 * entries in reading order plus a list of include lines. Lookups take the first match, and entries
 * that came from an include are read-only and left out of a write. Tests that expect a logged
 * error or warning switch the shared verbosity flag on, capture stderr and put the flag back.
 */
#include "kelora-common/file/config_file.h"
#include "kelora-common/log/log.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

namespace
{
// The outcome of one line as owned strings, so it outlives the entry; key and value stay empty
// when the parser set none.
struct parsed
{
   bool accepted;
   std::string key, value;
};

parsed parse(const std::string &text)
{
   struct config_file file = {};
   struct config_entry entry = {};
   // A writable, terminated copy, so the parser may change the line while the caller's text stays
   // intact.
   std::vector<char> line(text.begin(), text.end());
   line.push_back('\0');
   parsed result;
   result.accepted = config_file_parse_line(&file, &entry, line.data(), NULL);
   if (entry.key)
      result.key = entry.key;
   if (entry.value)
      result.value = entry.value;
   // The entry is on the stack, but its strings are on the heap and belong to this caller. After a
   // refused line they may be null, which free accepts.
   free(entry.key);
   free(entry.value);
   EXPECT_EQ(file.includes, nullptr) << text;
   return result;
}

// Writes into a fresh scratch folder and returns the text. A sorted write also reorders the list
// in memory, so later unsorted calls show the sorted order.
std::string dumped(struct config_file *file, bool sort)
{
   test_scratch_dir dir;
   std::string path = dir.file("out.cfg");
   EXPECT_TRUE(config_file_write(file, path.c_str(), sort));
   return test_read_file(path);
}

// Walks the next links. The read-only count is reset here, so one variable can serve several
// calls.
int count_entries(const struct config_file *file, int *read_only)
{
   int count = 0;
   *read_only = 0;
   for (const struct config_entry *entry = file->entries; entry; entry = entry->next)
   {
      count++;
      *read_only += entry->read_only;
   }
   return count;
}

// Global because the callback receives only key and value, with no context pointer; a test must
// clear it before loading.
std::vector<std::string> seen_keys;
void remember_key(const char *key, const char *)
{
   seen_keys.push_back(key);
}
} // namespace

TEST(config_file, parses_lines_of_each_form)
{
   // Outside quotes a value ends at white space or #, inside them at the closing quote or the end
   // of the line. White space before the equals sign is required, so "k=" is refused, and so is an
   // empty value, quoted or not.
   struct
   {
      const char *line;
      bool accepted;
      const char *key, *value;
   } cases[] = {
      {"input_player1_a = \"x\"", true, "input_player1_a", "x"},
      {"k = 10 fast", true, "k", "10"},
      {"k = \"a # b\"", true, "k", "a # b"},
      {"k = a # b", true, "k", "a"},
      {"k = \"open # to the end", true, "k", "open # to the end"},
      {"  k\t=\t\"tabbed\"  ", true, "k", "tabbed"},
      {"k = bare\r", true, "k", "bare"},
      {"k = \"quoted\"\r", true, "k", "quoted"},
      {"k= \"x\"", false, "", ""},
      {"k = \"\"", false, "", ""},
      {"k =", false, "", ""},
      {"k", false, "", ""},
      {"# k = \"x\"", false, "", ""},
      {"  #include \"other.cfg\"", false, "", ""},
      {"", false, "", ""},
   };
   for (const auto &c : cases)
   {
      parsed p = parse(c.line);
      EXPECT_EQ(p.accepted, c.accepted) << c.line;
      // A refused line must leave both strings empty, not half filled.
      EXPECT_EQ(p.key, c.key) << c.line;
      EXPECT_EQ(p.value, c.value) << c.line;
   }
}

TEST(config_file, typed_lookups)
{
   test_scratch_dir dir;
   std::string long_value(300, 'v');
   std::string text = "oct = 010\nhex = 0x1F\nbare_hex = 1F\nbig = 99999999999\nneg = -5\n"
                      "flag_true = \"true\"\nflag_one = 1\nflag_caps = True\nratio = 1.5\n"
                      "word = abc\nlong = \"" +
                      long_value + "\"\nhome = \":\\cores\"\n";
   ASSERT_TRUE(test_write_file(dir.file("a.cfg"), text));
   struct config_file *file = config_file_load(dir.file("a.cfg").c_str(), 0, NULL);
   ASSERT_NE(file, nullptr);

   // The prefix selects the base: 010 is octal and gives 8, 0x1F gives 31. Text without digits
   // still succeeds and stores 0, as word shows.
   int32_t i = 77;
   EXPECT_TRUE(config_file_get_int(file, "oct", &i));
   EXPECT_EQ(i, 8);
   EXPECT_TRUE(config_file_get_int(file, "hex", &i));
   EXPECT_EQ(i, 31);
   EXPECT_TRUE(config_file_get_int(file, "word", &i));
   EXPECT_EQ(i, 0);
   // The lookup of word stored 0, so the marker is set again: a number too large for 32 bits, an
   // absent key and a null key must each fail and leave it alone.
   i = 77;
   EXPECT_FALSE(config_file_get_int(file, "big", &i));
   EXPECT_FALSE(config_file_get_int(file, "missing", &i));
   EXPECT_FALSE(config_file_get_int(file, NULL, &i));
   EXPECT_EQ(i, 77);
   EXPECT_TRUE(config_file_get_int(file, "neg", &i));
   EXPECT_EQ(i, -5);

   // The hex reader takes digits with or without 0x. The unsigned reader refuses -5 instead of
   // wrapping it to a large number, and a refusal keeps the stored 5.
   uint32_t u = 5;
   EXPECT_TRUE(config_file_get_hex(file, "bare_hex", &u));
   EXPECT_EQ(u, 31u);
   EXPECT_TRUE(config_file_get_hex(file, "hex", &u));
   EXPECT_EQ(u, 31u);
   u = 5;
   EXPECT_FALSE(config_file_get_uint(file, "neg", &u));
   EXPECT_FALSE(config_file_get_uint(file, "big", &u));
   EXPECT_EQ(u, 5u);

   bool b = false;
   EXPECT_TRUE(config_file_get_bool(file, "flag_true", &b));
   EXPECT_TRUE(b);
   b = false;
   EXPECT_TRUE(config_file_get_bool(file, "flag_one", &b));
   EXPECT_TRUE(b);
   EXPECT_TRUE(config_file_get_bool(file, "oct", &b) == false);
   // True differs from true only in case and is refused; presetting b shows that a refusal does
   // not clear it.
   b = true;
   EXPECT_FALSE(config_file_get_bool(file, "flag_caps", &b));
   EXPECT_TRUE(b);

   float f = 0;
   EXPECT_TRUE(config_file_get_float(file, "ratio", &f));
   EXPECT_FLOAT_EQ(f, 1.5f);

   char buffer[256];
   // 300 characters do not fit 256 bytes: the first 255 and a terminator are stored, and the
   // result is false. With size 4, abc and its terminator fit exactly, which is a success.
   EXPECT_FALSE(config_file_get_string_buf(file, "long", buffer, sizeof(buffer)));
   EXPECT_EQ(std::string(buffer), long_value.substr(0, 255));
   EXPECT_TRUE(config_file_get_string_buf(file, "word", buffer, 4));
   EXPECT_STREQ(buffer, "abc");

   // This variant hands out a heap copy that the caller must free.
   char *copy = NULL;
   EXPECT_TRUE(config_file_get_string(file, "word", &copy));
   EXPECT_STREQ(copy, "abc");
   free(copy);

   char path[4096];
   EXPECT_TRUE(config_file_get_path(file, "home", path));
   // The leading colon is replaced when the path is expanded, while the rest of the text remains.
   EXPECT_NE(path[0], ':');
   EXPECT_NE(std::string(path).find("cores"), std::string::npos);
   config_file_free(file);
}

TEST(config_file, duplicates_first_wins_and_sorted_write_reverses_equal_keys)
{
   test_scratch_dir dir;
   ASSERT_TRUE(test_write_file(dir.file("d.cfg"), "b = \"1\"\na = \"2\"\nB = \"3\"\nb = \"4\"\n"));
   struct config_file *file = config_file_load(dir.file("d.cfg").c_str(), 0, NULL);
   ASSERT_NE(file, nullptr);
   char value[8];
   EXPECT_TRUE(config_file_get_string_buf(file, "b", value, sizeof(value)));
   EXPECT_STREQ(value, "1");
   EXPECT_EQ(dumped(file, false), "b = \"1\"\na = \"2\"\nB = \"3\"\nb = \"4\"\n");
   // Sorting ignores case, so b, B and b are equal keys and come out in reverse file order: values
   // 1, 3, 4 become 4, 3, 1.
   EXPECT_EQ(dumped(file, true), "a = \"2\"\nb = \"4\"\nB = \"3\"\nb = \"1\"\n");
   // The sorted order stays, and appending still goes to the end.
   EXPECT_TRUE(config_file_set_string(file, "c", "5"));
   EXPECT_EQ(dumped(file, false), "a = \"2\"\nb = \"4\"\nB = \"3\"\nb = \"1\"\nc = \"5\"\n");
   config_file_free(file);
}

TEST(config_file, included_entries_shadow_and_are_not_written)
{
   test_scratch_dir dir;
   ASSERT_TRUE(test_write_file(dir.file("inc.cfg"), "k = \"inc\"\nj = \"inc\"\n"));
   ASSERT_TRUE(test_write_file(dir.file("main.cfg"),
                               "#include \"inc.cfg\"\n#include \"missing.cfg\"\nk = \"main\"\nm = \"own\"\n"));
   seen_keys.clear();
   struct config_entry_callback callback = {remember_key};
   struct config_file *file = config_file_load(dir.file("main.cfg").c_str(), 0, &callback);
   ASSERT_NE(file, nullptr);
   // The callback also runs for included entries, at the place of the include line: k and j of
   // inc.cfg come before k and m of main.cfg. The include that does not exist does not fail the
   // load.
   EXPECT_EQ(seen_keys, (std::vector<std::string>{"k", "j", "k", "m"}));

   char value[16];
   // The include line stands above the file's own k, so the included entry comes first in the list
   // and hides it.
   EXPECT_TRUE(config_file_get_string_buf(file, "k", value, sizeof(value)));
   EXPECT_STREQ(value, "inc");

   // Setting a key only the include holds appends a writable entry; the
   // included value still answers, the new one is saved.
   EXPECT_TRUE(config_file_set_string(file, "j", "new"));
   // j now has a writable entry, so this second set changes it instead of appending another. The k
   // set next has had its own entry since loading, hidden behind the included one.
   EXPECT_TRUE(config_file_set_string(file, "j", "newer"));
   EXPECT_TRUE(config_file_set_string(file, "k", "changed"));
   EXPECT_TRUE(config_file_get_string_buf(file, "j", value, sizeof(value)));
   EXPECT_STREQ(value, "inc");
   // Include lines are written first, even the one whose file is missing, so a save does not lose
   // them.
   EXPECT_EQ(dumped(file, false), "#include \"inc.cfg\"\n#include \"missing.cfg\"\n"
                                  "k = \"changed\"\nm = \"own\"\nj = \"newer\"\n");

   // Unset: gone from lookups and output; a later set appends at the end.
   config_file_unset(file, "m");
   EXPECT_FALSE(config_file_get_string_buf(file, "m", value, sizeof(value)));
   EXPECT_TRUE(config_file_set_string(file, "m", "back"));
   EXPECT_EQ(dumped(file, false), "#include \"inc.cfg\"\n#include \"missing.cfg\"\n"
                                  "k = \"changed\"\nj = \"newer\"\nm = \"back\"\n");
   config_file_free(file);
}

TEST(config_file, include_depth_is_bounded)
{
   test_scratch_dir dir;
   // A file that includes itself: 17 copies of its entry, 16 read-only, one message.
   ASSERT_TRUE(test_write_file(dir.file("self.cfg"), "#include \"self.cfg\"\nk = \"v\"\n"));
   testing::internal::CaptureStderr();
   struct config_file *file = config_file_load(dir.file("self.cfg").c_str(), 0, NULL);
   std::string err = testing::internal::GetCapturedStderr();
   ASSERT_NE(file, nullptr);
   int read_only = 0;
   // The limit allows the named file and 16 nested levels below it. Each load adds one k, and only
   // the outermost one is writable.
   EXPECT_EQ(count_entries(file, &read_only), 17);
   EXPECT_EQ(read_only, 16);
   EXPECT_EQ(err, "!!! #include depth exceeded for config. Might be a cycle.\n");
   config_file_free(file);

   // A chain of 18 files: the 18th is never reached.
   for (int n = 0; n < 18; n++)
      ASSERT_TRUE(
         test_write_file(dir.file("c" + std::to_string(n) + ".cfg"),
                         "#include \"c" + std::to_string(n + 1) + ".cfg\"\nk" + std::to_string(n) + " = \"v\"\n"));
   testing::internal::CaptureStderr();
   file = config_file_load(dir.file("c0.cfg").c_str(), 0, NULL);
   err = testing::internal::GetCapturedStderr();
   ASSERT_NE(file, nullptr);
   // c0 to c16 give one key each. c17 would be level 17 below c0 and is refused, although no file
   // in the chain repeats.
   EXPECT_EQ(count_entries(file, &read_only), 17);
   EXPECT_EQ(err, "!!! #include depth exceeded for config. Might be a cycle.\n");
   config_file_free(file);
}

TEST(config_file, bad_input_gives_its_readable_part_or_a_clear_failure)
{
   test_scratch_dir dir;
   // Including itself twice per level would make 2^17 loads: the load stops
   // at its file limit instead of hanging.
   ASSERT_TRUE(test_write_file(dir.file("fork.cfg"), "#include \"fork.cfg\"\n#include \"fork.cfg\"\nk = \"v\"\n"));
   testing::internal::CaptureStderr();
   struct config_file *file = config_file_load(dir.file("fork.cfg").c_str(), 0, NULL);
   std::string err = testing::internal::GetCapturedStderr();
   ASSERT_NE(file, nullptr);
   int read_only = 0;
   // Each loaded copy adds one k, so the entry count bounds the number of files loaded.
   EXPECT_LE(count_entries(file, &read_only), 1024);
   EXPECT_NE(err.find("#include limit"), std::string::npos);
   config_file_free(file);

   // Binary noise around good lines: the good lines are read.
   std::mt19937 rng(7);
   // The fixed seed gives the same bytes on every run, so a failure can be repeated.
   std::string noise;
   for (int i = 0; i < 20000; i++)
      noise.push_back((char)rng());
   // The newline before each good line ends the noise; without it the key would run on from the
   // garbage. The zero bytes at the end must not disturb the line before them.
   ASSERT_TRUE(test_write_file(dir.file("binary.cfg"),
                               noise + "\ngood = \"yes\"\n" + noise + "\nalso = fine\n" + std::string(3, '\0')));
   file = config_file_load(dir.file("binary.cfg").c_str(), 0, NULL);
   ASSERT_NE(file, nullptr);
   char value[8];
   EXPECT_TRUE(config_file_get_string_buf(file, "good", value, sizeof(value)));
   EXPECT_STREQ(value, "yes");
   EXPECT_TRUE(config_file_get_string_buf(file, "also", value, sizeof(value)));
   EXPECT_STREQ(value, "fine");
   config_file_free(file);

   // Cut in the middle of a quoted value: that value runs to the end.
   ASSERT_TRUE(test_write_file(dir.file("cut.cfg"), "a = \"1\"\nb = \"trunc"));
   file = config_file_load(dir.file("cut.cfg").c_str(), 0, NULL);
   ASSERT_NE(file, nullptr);
   EXPECT_TRUE(config_file_get_string_buf(file, "b", value, sizeof(value)));
   EXPECT_STREQ(value, "trunc");
   config_file_free(file);

   // Far larger than any configuration: refused with a logged error.
   ASSERT_TRUE(test_write_file(dir.file("huge.cfg"), std::string(17 * 1024 * 1024, 'x')));
   // The flag is shared, so its old value is saved and put back for the tests that follow.
   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   testing::internal::CaptureStderr();
   file = config_file_load(dir.file("huge.cfg").c_str(), 0, NULL);
   err = testing::internal::GetCapturedStderr();
   *log_verbosity_flag() = verbose;
   EXPECT_EQ(file, nullptr);
   EXPECT_NE(err.find("[ERROR] [config] "), std::string::npos);

   // Missing file and directory give NULL; no path gives an empty file.
   EXPECT_EQ(config_file_load(dir.file("none.cfg").c_str(), 0, NULL), nullptr);
   EXPECT_EQ(config_file_load(dir.path.c_str(), 0, NULL), nullptr);
   file = config_file_load("", 0, NULL);
   ASSERT_NE(file, nullptr);
   EXPECT_EQ(file->path, nullptr);
   EXPECT_EQ(file->entries, nullptr);
   config_file_free(file);
   // Freeing null is allowed, so a caller may free the result of a failed load unchecked.
   config_file_free(NULL);
}

// The first line of the file itself that the reader cannot take as it
// stands is told, by number and start; a rewrite would lose it.
TEST(config_file, the_first_line_not_understood_is_told)
{
   const struct
   {
      // Not a plain pointer, because one case contains a zero byte that would end a C string
      // early.
      std::string text;
      unsigned line;
      // A closing carriage return is dropped. The zero byte shows as one question mark, and the
      // three bytes ahead of the first key as three.
      const char *start;
   } cases[] = {
      {"# a comment\n\n  \t\r\na = \"1\"\nb = bare word\nc = \"\"\r\n#include \"none.cfg\"\n", 0, ""},
      {"a = \"1\"\nb = \"never closed\nc = \"2\"\n", 2, "b = \"never closed"},
      {"[section]\nkey=value\n", 1, "[section]"},
      {"a = \"1\"\r\nkey: value\r\n", 2, "key: value"},
      {"= \"no key\"\n", 1, "= \"no key\""},
      {"a = \"1\"\nb\n", 2, "b"},
      {"a = \"1\"\nb = \"x\"" + std::string(1, '\0') + "hidden\n", 2, "b = \"x\"?hidden"},
      {"\xEF\xBB\xBF"
       "a = \"1\"\n",
       1, "???a = \"1\""},
   };
   test_scratch_dir dir;
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.start);
      ASSERT_TRUE(test_write_file(dir.file("c.cfg"), c.text));
      struct config_file *file = config_file_load(dir.file("c.cfg").c_str(), 0, NULL);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->unread_line, c.line);
      EXPECT_STREQ(file->unread_text, c.start);
      config_file_free(file);
   }
   // A long line is told by its start.
   ASSERT_TRUE(test_write_file(dir.file("c.cfg"), "k = \"" + std::string(100, 'v') + "\n"));
   struct config_file *file = config_file_load(dir.file("c.cfg").c_str(), 0, NULL);
   ASSERT_NE(file, nullptr);
   EXPECT_EQ(file->unread_line, 1u);
   // 63 characters are kept: 5 up to and including the opening quote, then 58 of the 100 letters.
   EXPECT_EQ(std::string(file->unread_text), "k = \"" + std::string(58, 'v'));
   config_file_free(file);
}

TEST(config_file, setter_refuses_what_the_file_cannot_hold)
{
   // A null path gives an empty file that can be filled in memory.
   struct config_file *file = config_file_load(NULL, 0, NULL);
   ASSERT_NE(file, nullptr);
   ASSERT_TRUE(config_file_set_string(file, "core_name", "good"));
   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   // Written between quotes, the first value would close its quote and leave an #include on the
   // next line, which the next load would read as a line of its own.
   const char *values[] = {"a\"\n#include \"evil.cfg", "line\nkelora_directory = \"C:\\evil\"", "cr\r",
                           "quote\"inside"};
   for (const char *bad : values)
   {
      testing::internal::CaptureStderr();
      EXPECT_FALSE(config_file_set_string(file, "core_name", bad));
      EXPECT_NE(testing::internal::GetCapturedStderr().find("[WARN] [config] "), std::string::npos);
   }
   // As a written line, "has space" would give the key has followed by something other than an
   // equals sign. The setter is stricter than the reader, which does accept a quote inside a key.
   const char *keys[] = {"has space", "k=v", "#include", "", "line\nfeed", "cut#here", "k\"ey"};
   for (const char *bad : keys)
   {
      testing::internal::CaptureStderr();
      EXPECT_FALSE(config_file_set_string(file, bad, "x")) << bad;
      // The text is not checked, but the capture must end here, since gtest allows only one stderr
      // capture at a time.
      testing::internal::GetCapturedStderr();
   }
   *log_verbosity_flag() = verbose;
   EXPECT_FALSE(config_file_set_string(file, "other", NULL));

   // The refusals kept the first value and added no entry.
   EXPECT_EQ(dumped(file, false), "core_name = \"good\"\n");
   EXPECT_TRUE(config_file_set_float(file, "f", 0.5f));
   EXPECT_TRUE(config_file_set_int(file, "i", -3));
   // The largest 64-bit value would come out as -1 if it were formatted as signed.
   EXPECT_TRUE(config_file_set_uint64(file, "u", 18446744073709551615ull));
   EXPECT_EQ(dumped(file, false), "core_name = \"good\"\nf = \"0.500000\"\ni = \"-3\"\nu = \"18446744073709551615\"\n");
   config_file_free(file);
}

TEST(config_file, what_was_read_reads_back_after_a_write)
{
   // Lines whose key, value or include path holds a double quote: the
   // quotes a writer puts around a value would change how the comment cut
   // reads them, so these are written bare, as they stood.
   struct
   {
      const char *line, *key, *value; // key NULL: an include line
   } cases[] = {
      {"empty = st\"\n", "empty", "st\""}, {"k\"ey = #x\n", "k\"ey", "#x"},           {"a = x\"#y\n", "a", "x\"#y"},
      {"#include a\"b\n", NULL, "a\"b"},   {"plain = \"a # b\"\n", "plain", "a # b"}, {"bare = word\n", "bare", "word"},
   };
   test_scratch_dir dir;
   // In k"ey = #x the quote in the key opens a quoted stretch, so # belongs to the value. Written
   // as k"ey = "#x", the added quote would close that stretch, and # would start a comment.
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.line);
      std::string path = dir.file("in.cfg"), copy = dir.file("copy.cfg");
      ASSERT_TRUE(test_write_file(path, c.line));
      struct config_file *file = config_file_load(path.c_str(), 0, NULL);
      ASSERT_NE(file, nullptr);
      ASSERT_TRUE(config_file_write(file, copy.c_str(), false));
      config_file_free(file);
      // The checks below use the reloaded copy, so they cover reading, writing and reading again.
      file = config_file_load(copy.c_str(), 0, NULL);
      ASSERT_NE(file, nullptr);
      if (c.key)
      {
         char *value = NULL;
         ASSERT_TRUE(config_file_get_string(file, c.key, &value));
         EXPECT_STREQ(value, c.value);
         free(value);
      }
      else
      {
         // The included file does not exist, yet its path is kept, quote and all.
         ASSERT_NE(file->includes, nullptr);
         EXPECT_STREQ(file->includes->path, c.value);
      }
      config_file_free(file);
   }
}

// The writer fills a file named like the target plus .tmp and then puts it in the target's place,
// so a failure in the first step cannot damage the old text.
TEST(config_file, write_replaces_the_file_only_when_complete)
{
   test_scratch_dir dir;
   std::string path = dir.file("vantoro.cfg");
   ASSERT_TRUE(test_write_file(path, "old = \"kept\"\n"));
   struct config_file *file = config_file_load(path.c_str(), 0, NULL);
   ASSERT_NE(file, nullptr);
   ASSERT_TRUE(config_file_set_string(file, "new", "value"));

   // The temporary file cannot be made (a folder has its name): failure,
   // and the old file is untouched.
   ASSERT_TRUE(CreateDirectoryA((path + ".tmp").c_str(), NULL));
   EXPECT_FALSE(config_file_write(file, path.c_str(), false));
   EXPECT_EQ(test_read_file(path), "old = \"kept\"\n");
   // The folder has to go, or the write to the same path below would fail too.
   RemoveDirectoryA((path + ".tmp").c_str());

   // Missing parent folders are not created; the write fails.
   EXPECT_FALSE(config_file_write(file, dir.file("no\\such\\folder.cfg").c_str(), false));

   EXPECT_TRUE(config_file_write(file, path.c_str(), false));
   EXPECT_EQ(test_read_file(path), "old = \"kept\"\nnew = \"value\"\n");
   EXPECT_EQ(GetFileAttributesA((path + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);

   testing::internal::CaptureStdout();
   // An empty path sends the text to standard output.
   EXPECT_TRUE(config_file_write(file, "", false));
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "old = \"kept\"\nnew = \"value\"\n");
   config_file_free(file);
}

TEST(config_file, built_from_text)
{
   struct config_file *file =
      config_file_new_from_string("input_device = \"Pad\"\n\n#include \"other.cfg\"\ninput_a_btn = 1\nbad=\"x\"\n");
   ASSERT_NE(file, nullptr);
   EXPECT_EQ(file->path, nullptr);
   char value[16];
   EXPECT_TRUE(config_file_get_string_buf(file, "input_device", value, sizeof(value)));
   EXPECT_STREQ(value, "Pad");
   int read_only = 0;
   // The two entries are input_device and input_a_btn. The include adds none, and bad="x" is
   // dropped because no space precedes its equals sign.
   EXPECT_EQ(count_entries(file, &read_only), 2);
   // The include line moves to the front although it stood after input_device, and the bare 1
   // gains quotes.
   EXPECT_EQ(dumped(file, false), "#include \"other.cfg\"\ninput_device = \"Pad\"\ninput_a_btn = \"1\"\n");
   config_file_free(file);
   // Null text is a failure here, whereas config_file_load turns a null path into an empty file.
   EXPECT_EQ(config_file_new_from_string(NULL), nullptr);
}
