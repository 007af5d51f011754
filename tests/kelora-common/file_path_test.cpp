/*
 * Tests the path functions: queries that point into a path, builders that write into a caller's
 * buffer, the "~" and ":" shorthands, and calls that touch the disk. Queries and builders run from
 * tables, where a new case is a new row. Builders get the buffer size, or assume PATH_MAX_LENGTH
 * where they take none, and cut the result to fit. The last two tests work together: one starts a
 * copy of this program that runs the other and reports through a file named in the environment.
 */
#include "kelora-common/file/file_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "kelora-common/encodings/utf.h"
#include "kelora-common/streams/file_stream.h"
#include "tests/support/test_support.h"

namespace
{

// One path with the result expected from each of the query functions.
struct query_case
{
   const char *path;
   const char *basename;
   const char *extension;
   long delim; // offset of the archive "#", -1 for none
   bool compressed;
};

// A "#" splits off a member only straight after an archive extension, whatever its case, and the
// first such "#" counts: in "C:\roms\pack.zip#game.v64" it is at 3 + 5 + 8 = 16. A path with a
// member is not itself compressed, because its extension is the member's. The compressed check
// also accepts extensions that merely begin with zip, as the rows with zipx and "zipper#1" show.
const query_case query_cases[] = {
   {R"(C:\roms\pack.zip#game.v64)", "game.v64", "v64", 16, false},
   {R"(C:\roms.d\readme)", "readme", "", -1, false},
   {R"(C:\x\pack.ZIP#game.bin)", "game.bin", "bin", 13, false},
   // A relative archive path names its member too.
   {"pack.zip#game.bin", "game.bin", "bin", 8, false},
   // Members inside folders of the archive: name and extension are the member's.
   {R"(C:\roms\games.zip#dir/game.bin)", "game.bin", "bin", 17, false},
   {R"(C:\roms\games.apk#x.d\readme)", "readme", "", 17, false},
   {R"(C:\roms\games.7Z#a#b.bin)", "a#b.bin", "bin", 16, false},
   // "#" elsewhere is an ordinary character.
   {R"(C:\music#1\song.mp3)", "song.mp3", "mp3", -1, false},
   {R"(C:\music\pack.zipper#1)", "pack.zipper#1", "zipper#1", -1, true},
   {R"(C:\roms\pack.zipx)", "pack.zipx", "zipx", -1, true},
   {"D:/games/Title.7z", "Title.7z", "7z", -1, true},
   {"base.APK", "base.APK", "APK", -1, true},
   {"a.tar.gz", "a.tar.gz", "gz", -1, false},
   {"noext", "noext", "", -1, false},
   {"", "", "", -1, false},
};

TEST(file_path, queries_table)
{
   for (const auto &c : query_cases)
   {
      SCOPED_TRACE(c.path);
      EXPECT_STREQ(path_basename(c.path), c.basename);
      EXPECT_STREQ(path_get_extension(c.path), c.extension);
      const char *delim = path_get_archive_delim(c.path);
      // A missing delimiter is a null pointer and is turned into the -1 of the table.
      EXPECT_EQ(delim ? delim - c.path : -1, c.delim);
      EXPECT_EQ(path_is_compressed_file(c.path), c.compressed);
   }
   // For null the extension is an empty string, but the other two queries return null.
   EXPECT_STREQ(path_get_extension(nullptr), "");
   EXPECT_EQ(path_basename(nullptr), nullptr);
   EXPECT_EQ(path_get_archive_delim(nullptr), nullptr);
}

TEST(file_path, find_last_slash_takes_the_later_kind)
{
   // The slashes are at 2, 4 and 6. The kinds are mixed both ways round, so searching for one kind
   // alone would fail one of the two checks.
   const char *mixed = R"(C:\a/b\c)";
   EXPECT_EQ(path_find_last_slash(mixed), mixed + 6);
   const char *forward = R"(C:\a\b/c)";
   EXPECT_EQ(path_find_last_slash(forward), forward + 6);
   EXPECT_EQ(path_find_last_slash("plain"), nullptr);
   EXPECT_EQ(path_find_last_slash(nullptr), nullptr);
}

TEST(file_path, is_absolute_table)
{
   // A drive needs a slash after its colon to count. A single leading "/" is absolute, while a
   // single leading backslash is not.
   const std::pair<const char *, bool> cases[] = {
      {R"(C:\x)", true}, {"C:/x", true},    {"/x", true},  {R"(\\srv\share)", true},
      {R"(\x)", false},  {R"(x\y)", false}, {"C:", false}, {"", false},
   };
   for (const auto &[path, absolute] : cases)
      EXPECT_EQ(path_is_absolute(path), absolute) << path;
   EXPECT_FALSE(path_is_absolute(nullptr));
}

TEST(file_path, plain_relative_names_stay_below_their_folder)
{
   // Each element between slashes must be a real name: empty ones, "." and ".." are refused, but
   // dots inside a name such as "..a" are fine. A colon is refused anywhere, which covers drives
   // and named streams alike.
   const std::pair<const char *, bool> cases[] = {
      {"a.zip", true},
      {R"(sub\dir/a b#c.png)", true},
      {"..a/b..", true},
      {"..", false},
      {"../x", false},
      {R"(a\..\..\x)", false},
      {"./x", false},
      {"a/./x", false},
      {"a//x", false},
      {"a/", false},
      {"/x", false},
      {R"(\x)", false},
      {R"(\\srv\share\x)", false},
      {"C:x", false},
      {R"(C:\x)", false},
      {"x:stream", false},
      {"", false},
   };
   for (const auto &[path, plain] : cases)
      EXPECT_EQ(path_is_plain_relative(path), plain) << path;
   EXPECT_FALSE(path_is_plain_relative(nullptr));
}

// One builder applied to an input and optional extra arguments.
struct build_case
{
   // Shown with the first argument when a row fails, as several rows share a name.
   const char *name;
   // A plain function pointer, so the lambdas stored here may not capture anything.
   std::string (*run)(const char *a, const char *b, const char *c);
   const char *a, *b, *c;
   const char *expected;
};

// Makes a lambda that runs the given statements on a buffer named out and returns its text. The
// body is one macro argument, so a comma in it must stand inside parentheses. The casts to void
// quiet warnings in rows that use fewer than three arguments.
#define BUILD(body)                                                 \
   [](const char *a, const char *b, const char *c) -> std::string { \
      (void)a;                                                      \
      (void)b;                                                      \
      (void)c;                                                      \
      char out[PATH_MAX_LENGTH] = "";                               \
      body;                                                         \
      return out;                                                   \
   }

// An added slash copies the kind of the last one already in the path, and is a backslash when
// there is none: "C:/games" gets "/", "games" gets "\". An empty folder adds no slash to a join. A
// bare file name has the folder ".\", though the one-letter path "a" stays as it is. parent_dir
// ignores a trailing slash and gives an empty text for a root. Rows that start with strcpy test
// functions that change their buffer in place, and "(false)" stands for a false return.
const build_case build_cases[] = {
   {"append_slash", BUILD(strcpy(out, a); path_append_slash(out, sizeof(out))), "C:/games", 0, 0, "C:/games/"},
   {"append_slash", BUILD(strcpy(out, a); path_append_slash(out, sizeof(out))), "games", 0, 0, "games\\"},
   {"append_slash", BUILD(strcpy(out, a); path_append_slash(out, sizeof(out))), R"(C:\games\)", 0, 0, R"(C:\games\)"},
   {"append_slash", BUILD(strcpy(out, a); path_append_slash(out, sizeof(out))), R"(C:\a/b)", 0, 0, R"(C:\a/b/)"},
   {"append_slash", BUILD(strcpy(out, a); path_append_slash(out, sizeof(out))), "", 0, 0, "\\"},
   {"join", BUILD(path_join(out, a, b, sizeof(out))), R"(C:\d)", "f.bin", 0, R"(C:\d\f.bin)"},
   {"join", BUILD(path_join(out, a, b, sizeof(out))), "C:/d/", "f.bin", 0, "C:/d/f.bin"},
   {"join", BUILD(path_join(out, a, b, sizeof(out))), "", "f.bin", 0, "f.bin"},
   {"join into dir", BUILD(strcpy(out, a); path_join(out, out, b, sizeof(out))), "C:/d", "f", 0, "C:/d/f"},
   {"join_ext", BUILD(path_join_ext(out, a, b, c)), R"(C:\s)", "game", ".state", R"(C:\s\game.state)"},
   {"join_noext", BUILD(path_join_noext(out, a, b)), R"(C:\s)", "game.v64", 0, R"(C:\s\game)"},
   {"join_dir_sub_ext", BUILD(path_join_dir_sub_ext(out, a, b, c, ".cfg", sizeof(out))), "", "core", "game",
    R"(core\game.cfg)"},
   {"join_dir_sub_ext", BUILD(path_join_dir_sub_ext(out, a, b, c, ".opt", sizeof(out))), "C:/cfg", "core", "game",
    "C:/cfg/core/game.opt"},
   {"join_dir_sub_ext", BUILD(path_join_dir_sub_ext(out, a, b, c, ".srm", sizeof(out))), "", "", "game", "game.srm"},
   {"join_delim", BUILD(path_join_delim(out, a, b, '|', sizeof(out))), "a", "b", 0, "a|b"},
   {"join_delim", BUILD(path_join_delim(out, a, nullptr, '|', sizeof(out))), "a", 0, 0, "a|"},
   {"concat3", BUILD(path_concat3(out, a, b, c, sizeof(out))), "x", "y", "z", "xyz"},
   {"dir_append_basename", BUILD(strcpy(out, a); path_dir_append_basename(out, b, c, sizeof(out))), R"(C:\saves)",
    R"(C:\roms\game.sfc)", ".srm", R"(C:\saves\game.sfc.srm)"},
   {"copy_basename", BUILD(path_copy_basename(out, a, sizeof(out))), R"(C:\r\pack.zip#dir/game.v64)", 0, 0, "game.v64"},
   {"copy_basename_noext", BUILD(path_copy_basename_noext(out, a, sizeof(out))), R"(C:\r\pack.zip#dir/game.v64)", 0, 0,
    "game"},
   {"copy_basename_noext", BUILD(path_copy_basename_noext(out, a, sizeof(out))), R"(C:\r.d\readme)", 0, 0, "readme"},
   {"copy_base_noext", BUILD(path_copy_base_noext(out, a, sizeof(out))), R"(C:\r\a.b.c)", 0, 0, "a.b"},
   {"copy_basedir", BUILD(path_copy_basedir(out, a, sizeof(out))), "file.txt", 0, 0, ".\\"},
   {"copy_basedir", BUILD(path_copy_basedir(out, a, sizeof(out))), "a", 0, 0, "a"},
   {"copy_basedir", BUILD(path_copy_basedir(out, a, sizeof(out))), R"(C:\a\b.txt)", 0, 0, R"(C:\a\)"},
   {"copy_basedir", BUILD(path_copy_basedir(out, a, sizeof(out))), "C:/a/b", 0, 0, "C:/a/"},
   {"replace_extension", BUILD(path_replace_extension(out, a, b)), R"(C:\a\game.bin)", ".srm", 0, R"(C:\a\game.srm)"},
   {"replace_extension", BUILD(path_replace_extension(out, a, b)), R"(C:\a.zip#g.bin)", ".state", 0,
    R"(C:\a.zip#g.state)"},
   {"replace_extension", BUILD(path_replace_extension(out, a, b)), R"(C:\a.d\readme)", ".txt", 0,
    R"(C:\a.d\readme.txt)"},
   {"resolve_relative", BUILD(path_resolve_relative(out, a, b)), R"(C:\cfg\main.cfg)", R"(shaders\x.slangp)", 0,
    R"(C:\cfg\shaders\x.slangp)"},
   {"resolve_relative", BUILD(path_resolve_relative(out, a, b)), R"(C:\cfg\main.cfg)", R"(D:\x.slangp)", 0,
    R"(D:\x.slangp)"},
   {"resolve_relative", BUILD(path_resolve_relative(out, a, b)), "main.cfg", "x.png", 0, R"(.\x.png)"},
   {"parent_dir", BUILD(strcpy(out, a); path_parent_dir(out)), R"(C:\games\sub\)", 0, 0, R"(C:\games\)"},
   {"parent_dir", BUILD(strcpy(out, a); path_parent_dir(out)), R"(C:\games\sub)", 0, 0, R"(C:\games\)"},
   {"parent_dir", BUILD(strcpy(out, a); path_parent_dir(out)), R"(C:\)", 0, 0, ""},
   {"parent_dir", BUILD(strcpy(out, a); path_parent_dir(out)), "/", 0, 0, ""},
   {"parent_dir", BUILD(strcpy(out, a); path_parent_dir(out)), "games", 0, 0, ".\\"},
   {"archive_basedir", BUILD(strcpy(out, a); path_archive_basedir(out)), R"(C:\r\pack.zip#dir/game.bin)", 0, 0,
    R"(C:\r\)"},
   {"archive_basedir", BUILD(strcpy(out, a); path_archive_basedir(out)), "pack.zip#x", 0, 0, ".\\"},
   {"archive_basedir", BUILD(strcpy(out, a); path_archive_basedir(out)), R"(C:\r\game.bin)", 0, 0, R"(C:\r\)"},
   {"copy_parent_dir_name", BUILD(if (!path_copy_parent_dir_name(out, a)) strcpy(out, "(false)")),
    R"(C:\games\snes\mario.sfc)", 0, 0, "snes"},
   {"copy_parent_dir_name", BUILD(if (!path_copy_parent_dir_name(out, a)) strcpy(out, "(false)")), R"(\a\b)", 0, 0,
    "a"},
   {"copy_parent_dir_name", BUILD(if (!path_copy_parent_dir_name(out, a)) strcpy(out, "(false)")), R"(C:\a)", 0, 0,
    "(false)"},
   {"copy_parent_dir_name", BUILD(if (!path_copy_parent_dir_name(out, a)) strcpy(out, "(false)")), "mario.sfc", 0, 0,
    "(false)"},
};

TEST(file_path, builders_table)
{
   for (const auto &c : build_cases)
      EXPECT_EQ(c.run(c.a, c.b, c.c), c.expected) << c.name << " of " << c.a;
}

TEST(file_path, builders_cut_at_the_buffer_size)
{
   // The buffer is larger than the size passed in, so a write past that size shows up as a changed
   // 'x'.
   char out[8];
   memset(out, 'x', sizeof(out));
   path_join(out, R"(C:\dir)", "file.bin", 6);
   // Size 6 leaves five characters and the terminator.
   EXPECT_STREQ(out, R"(C:\di)");
   EXPECT_EQ(out[6], 'x');
   path_copy_basename_noext(out, R"(C:\long-name.bin)", 5);
   EXPECT_STREQ(out, "long");
}

TEST(file_path, builders_take_null_as_empty)
{
   char out[PATH_MAX_LENGTH];
   // Null counts as an empty folder, so no slash is put before the name.
   path_join(out, nullptr, "f", sizeof(out));
   EXPECT_STREQ(out, "f");
   path_concat3(out, "a", nullptr, "c", sizeof(out));
   EXPECT_STREQ(out, "ac");
   path_copy_basedir(out, nullptr, sizeof(out));
   EXPECT_STREQ(out, "");
   path_copy_basename(out, nullptr, sizeof(out));
   EXPECT_STREQ(out, "");
   path_resolve_relative(out, nullptr, "x.png");
   // With a null base the path is taken as it is, whereas the base "main.cfg" in the table puts
   // ".\" before it.
   EXPECT_STREQ(out, "x.png");
   path_replace_extension(out, nullptr, ".srm");
   EXPECT_STREQ(out, ".srm");
   EXPECT_FALSE(path_copy_parent_dir_name(out, nullptr));
   path_expand_special(out, nullptr, sizeof(out));
   EXPECT_STREQ(out, "");
}

TEST(file_path, remove_extension_in_place)
{
   char path[PATH_MAX_LENGTH] = "a.b.c";
   // Returns the buffer when an extension was cut off, and null when there was nothing to cut.
   EXPECT_EQ(path_remove_extension(path), path);
   EXPECT_STREQ(path, "a.b");
   char dotted_dir[PATH_MAX_LENGTH] = R"(C:\x.d\readme)";
   // The only dot belongs to the folder, so the text must stay whole.
   EXPECT_EQ(path_remove_extension(dotted_dir), nullptr);
   EXPECT_STREQ(dotted_dir, R"(C:\x.d\readme)");
   char empty[4] = "";
   EXPECT_EQ(path_remove_extension(empty), nullptr);
   EXPECT_EQ(path_remove_extension(nullptr), nullptr);
}

TEST(file_path, dated_name_has_the_time_stamp)
{
   char out[PATH_MAX_LENGTH];
   path_make_dated_name(out, "shot", "png", sizeof(out));
   // The time of the call is not known here, so only the shape is checked: two groups of six
   // digits between the name and the extension.
   EXPECT_TRUE(std::regex_match(out, std::regex(R"(shot-\d{6}-\d{6}\.png)"))) << out;
}

TEST(file_path, fixed_names)
{
   // These ids give the text "null" rather than a null pointer, so the result can be used as a
   // string without a check.
   EXPECT_STREQ(path_fixed_name(0), "null");
   EXPECT_STREQ(path_fixed_name(67), "null");
   EXPECT_STREQ(path_fixed_name(-1), "null");
   EXPECT_STREQ(path_fixed_name(PATH_FIXED_CONTENT_PNG), "content.png");
   EXPECT_STREQ(path_fixed_name(5), "Fenrik.lpl");
   EXPECT_STREQ(path_fixed_name(PATH_FIXED_LOG_WARN), "[WARN]");
   EXPECT_STREQ(path_fixed_name(PATH_FIXED_LOG_ERROR), "[ERROR]");
   EXPECT_STREQ(path_fixed_name(PATH_FIXED_LOG_INFO), "[INFO]");
   EXPECT_STREQ(path_fixed_name(17), "vantoro.cfg");
   EXPECT_STREQ(path_fixed_name(27), "cheats.zip");
   EXPECT_STREQ(path_fixed_name(30), ".index-dirs");
   EXPECT_STREQ(path_fixed_name(PATH_FIXED_LPL_NO_DOT), "lpl");
   EXPECT_STREQ(path_fixed_name(57), ".7z");
   EXPECT_STREQ(path_fixed_name(PATH_FIXED_EXT_INFO), ".info");
   // rfind from position 0 tests the start of the text, so only the scheme is pinned down and not
   // the host.
   for (int id : {PATH_FIXED_DOWNLOAD_SERVER_URL, PATH_FIXED_THUMBNAIL_SERVER_URL})
      EXPECT_EQ(std::string(path_fixed_name(id)).rfind("https://", 0), 0u) << path_fixed_name(id);
}

// Sets HOME for one test and puts the old value back.
struct home_setting
{
   // A null value unsets HOME for the life of the object.
   explicit home_setting(const wchar_t *value)
   {
      const wchar_t *old = _wgetenv(L"HOME");
      had = old != nullptr;
      // The value is copied before HOME is changed, because the pointer from _wgetenv may not
      // outlive that change.
      if (had)
         saved = old;
      // In the Windows C runtime an empty value removes the variable.
      _wputenv_s(L"HOME", value ? value : L"");
   }
   ~home_setting()
   {
      // A variable that did not exist before is removed again instead of being left empty.
      _wputenv_s(L"HOME", had ? saved.c_str() : L"");
   }
   bool had = false;
   std::wstring saved;
};

TEST(file_path, home_shorthand_round_trip)
{
   home_setting home(LR"(C:\Users\bob)");
   struct
   {
      // The expanded form has its own column because the round trip need not restore the input:
      // "/x" comes back as "\x", and the bare home folder gains a closing slash.
      const char *path, *abbreviated, *expanded;
   } const cases[] = {
      {R"(C:\Users\bob\x)", R"(~\x)", R"(C:\Users\bob\x)"},
      {R"(C:\Users\bob/x)", R"(~/x)", R"(C:\Users\bob\x)"},
      // Only whole elements: a sibling folder sharing the prefix is not home.
      {R"(C:\Users\bobby\x)", R"(C:\Users\bobby\x)", R"(C:\Users\bobby\x)"},
      {R"(C:\Users\bob)", R"(~\)", R"(C:\Users\bob\)"},
      {R"(D:\other)", R"(D:\other)", R"(D:\other)"},
   };
   for (const auto &c : cases)
   {
      char out[PATH_MAX_LENGTH];
      path_abbreviate_special(out, c.path, sizeof(out));
      EXPECT_STREQ(out, c.abbreviated) << c.path;
      char back[PATH_MAX_LENGTH];
      path_expand_special(back, out, sizeof(back));
      EXPECT_STREQ(back, c.expanded) << out;
   }
   char out[PATH_MAX_LENGTH];
   // A lone "~" gives HOME as it is set, without a slash added.
   path_expand_special(out, "~", sizeof(out));
   EXPECT_STREQ(out, R"(C:\Users\bob)");
}

TEST(file_path, home_shorthand_without_home)
{
   home_setting home(nullptr);
   char out[PATH_MAX_LENGTH];
   path_expand_special(out, R"(~\x)", sizeof(out));
   // With no HOME to put in, the text passes through unchanged.
   EXPECT_STREQ(out, R"(~\x)");
}

TEST(file_path, home_with_non_ascii_characters)
{
   home_setting home(L"C:\\Users\\J\u00fcrgen\\");
   char out[PATH_MAX_LENGTH];
   path_expand_special(out, R"(~\saves)", sizeof(out));
   EXPECT_STREQ(out, "C:\\Users\\J\xc3\xbcrgen\\saves");
}

TEST(file_path, program_dir_shorthand_round_trip)
{
   char app[PATH_MAX_LENGTH];
   path_application_dir(app);
   ASSERT_TRUE(app[0]);
   // The program folder already ends in a slash, so none is added before "cores".
   std::string core = std::string(app) + R"(cores\x.dll)";
   char out[PATH_MAX_LENGTH];
   path_abbreviate_special(out, core.c_str(), sizeof(out));
   EXPECT_STREQ(out, R"(:\cores\x.dll)");
   char back[PATH_MAX_LENGTH];
   path_expand_special(back, out, sizeof(back));
   EXPECT_EQ(back, core);
   // A lone ":" gives the program folder with its closing slash.
   path_expand_special(back, ":", sizeof(back));
   EXPECT_STREQ(back, app);
}

TEST(file_path, shorthands_never_write_past_the_size)
{
   home_setting home(LR"(C:\Users\somebody-with-a-long-name)");
   char out[16];
   memset(out, 'x', sizeof(out));
   path_expand_special(out, R"(~\saves\game.srm)", 10);
   // Size 10 holds nine characters and the terminator at index 9, so index 10 is the first byte
   // that must still be 'x'.
   EXPECT_EQ(strlen(out), 9u);
   EXPECT_EQ(out[10], 'x');
   memset(out, 'x', sizeof(out));
   // This path has no shorthand, so the plain copy has to keep to the size as well.
   path_abbreviate_special(out, R"(D:\a-long-path-not-home)", 10);
   EXPECT_EQ(strlen(out), 9u);
   EXPECT_EQ(out[10], 'x');
}

TEST(file_path, mkdir_creates_missing_parents)
{
   test_scratch_dir scratch;
   std::string deep = scratch.file(R"(a\b\c)");
   EXPECT_TRUE(path_mkdir(deep.c_str()));
   EXPECT_TRUE(path_is_directory(deep.c_str()));
   // A directory that already exists counts as success.
   EXPECT_TRUE(path_mkdir(deep.c_str()));
   // The slash at the end must not be taken for one more, unnamed level.
   std::string trailing = scratch.file(R"(d\e\)");
   EXPECT_TRUE(path_mkdir(trailing.c_str()));
   EXPECT_TRUE(path_is_directory(scratch.file(R"(d\e)").c_str()));

   // A file in the way of a parent or of the directory itself.
   ASSERT_TRUE(test_write_file(scratch.file("plain"), "x"));
   // Here the file stands where a parent folder is needed; in the next call it has the very name
   // of the directory asked for.
   EXPECT_FALSE(path_mkdir(scratch.file(R"(plain\sub)").c_str()));
   EXPECT_FALSE(path_mkdir(scratch.file("plain").c_str()));
   EXPECT_FALSE(path_is_directory(scratch.file("plain").c_str()));
   EXPECT_FALSE(path_mkdir(""));
   EXPECT_FALSE(path_mkdir(nullptr));
}

TEST(file_path, resolve_realpath)
{
   test_scratch_dir scratch;
   char path[PATH_MAX_LENGTH];
   // The path is resolved in place, so it goes into a writable buffer first. Neither a nor b is
   // created: "a\.." is removed from the text without the folders having to exist.
   strcpy(path, scratch.file(R"(a\..\b\.\c.txt)").c_str());
   EXPECT_TRUE(path_resolve_realpath(path, sizeof(path)));
   EXPECT_EQ(path, scratch.file(R"(b\c.txt)"));

   wchar_t cwd[MAX_PATH];
   ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, cwd), 0u);
   char *cwd_text = wide_to_utf8_alloc(cwd);
   // A relative name is completed from the current directory, which is fetched and converted to
   // UTF-8 above to build the expected path.
   char relative[PATH_MAX_LENGTH] = "x.cfg";
   EXPECT_TRUE(path_resolve_realpath(relative, sizeof(relative)));
   char expected[PATH_MAX_LENGTH];
   path_join(expected, cwd_text, "x.cfg", sizeof(expected));
   EXPECT_STREQ(relative, expected);
   free(cwd_text);

   // Even from the root of a drive, "C:\x.cfg" needs 8 characters and a terminator, so 8 bytes are
   // too few. On failure the text must stay as it was.
   char small[8] = "x.cfg";
   EXPECT_FALSE(path_resolve_realpath(small, sizeof(small)));
   EXPECT_STREQ(small, "x.cfg");
}

// The folder of the running program; when VANTORO_APP_DIR_OUT names a file,
// the result is also written there for the test that runs a copy of this
// program from another folder.
TEST(file_path, application_dir_of_running_program)
{
   char dir[PATH_MAX_LENGTH];
   path_application_dir(dir);
   wchar_t module[MAX_PATH];
   ASSERT_GT(GetModuleFileNameW(nullptr, module, MAX_PATH), 0u);
   char *module_text = wide_to_utf8_alloc(module);
   char expected[PATH_MAX_LENGTH];
   // The expected folder is cut from the module path that Windows reports, so the two results come
   // by separate routes.
   path_copy_basedir(expected, module_text, sizeof(expected));
   free(module_text);
   EXPECT_STREQ(dir, expected);
   EXPECT_EQ(dir[strlen(dir) - 1], '\\');

   const char *out = getenv("VANTORO_APP_DIR_OUT");
   // In an ordinary run the variable is unset and the test ends with the comparisons above.
   if (out && *out)
   {
      // Writes the characters without terminator or line break, because the reading test compares
      // the whole file.
      ASSERT_TRUE(file_stream_write_file(out, dir, (int64_t)strlen(dir)));
   }
}

TEST(file_path, application_dir_under_non_ascii_folder)
{
   test_scratch_dir scratch;
   // UTF-8 bytes outside ASCII, so the folder name survives only if each conversion to and from
   // UTF-16 is right.
   const std::string folder_name = "Spiele \xc3\xa4\xc3\xb6\xc3\xbc \xe6\x97\xa5\xe6\x9c\xac";
   std::string folder = scratch.file(folder_name);
   // CopyFileW does not create folders, so this one has to exist first.
   ASSERT_TRUE(path_mkdir(folder.c_str()));
   wchar_t self[MAX_PATH];
   ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
   std::string copy = folder + R"(\copy.exe)";
   wchar_t *copy_wide = utf8_to_wide_alloc(copy.c_str());
   ASSERT_TRUE(CopyFileW(self, copy_wide, FALSE));

   std::string result_file = scratch.file("app_dir.txt");
   // Set before the process starts, since the child gets a copy of this environment at that
   // moment.
   SetEnvironmentVariableA("VANTORO_APP_DIR_OUT", result_file.c_str());
   // The filter limits the child to one test. Without it the child would run this test as well and
   // start a further copy of itself. The quotes keep a path with blanks together as one argument.
   std::wstring command =
      std::wstring(L"\"") + copy_wide + L"\" --gtest_filter=file_path.application_dir_of_running_program";
   STARTUPINFOW startup = {};
   startup.cb = sizeof(startup);
   PROCESS_INFORMATION process = {};
   // CreateProcessW may write to the command line it is given, so it gets the string's own
   // writable buffer and not a literal.
   BOOL started =
      CreateProcessW(copy_wide, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
   // The variable is removed and the wide path freed before the ASSERT, which leaves the function
   // on failure. Later tests in this process then never see the variable.
   SetEnvironmentVariableA("VANTORO_APP_DIR_OUT", nullptr);
   free(copy_wide);
   ASSERT_TRUE(started);
   // Waits at most 120000 ms, two minutes, so a child that hangs fails the test instead of
   // blocking the run.
   EXPECT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
   // Starts as a failure, so a failed query of the exit code cannot pass for success.
   DWORD code = 1;
   GetExitCodeProcess(process.hProcess, &code);
   // Both handles from CreateProcessW belong to the caller, the thread's as well as the process's.
   CloseHandle(process.hThread);
   CloseHandle(process.hProcess);
   EXPECT_EQ(code, 0u);
   // The child must report the folder of the copy, with its closing slash, and not the folder of
   // the program that started it.
   EXPECT_EQ(test_read_file(result_file), folder + "\\");
}

} // namespace
