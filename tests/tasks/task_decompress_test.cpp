/*
 * Pushes zip and 7z archives through task_push_decompress and compares the files on disk, and what
 * the completion callback hears, with what went in. A test starts the queue, pushes with a result
 * as user data, and pumps with run_queue_until until done has set called. The results are locals
 * of the tests, so an accepted push has to reach its callback before its result goes out of scope.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tasks/task_decompress.h"
#include "tests/support/test_support.h"
#include "tests/tasks/task_test_support.h"

namespace
{

// What done heard. The waiting loops poll called, since an empty error is both the starting value
// and what success leaves.
struct result
{
   bool called = false;
   std::string error;
   std::string source;
};

// Owns task_data: the source path and then the record are released with free once the path is
// copied. A null error becomes an empty string, because a std::string cannot be made from null.
void done(struct task_record *, void *task_data, void *user_data, const char *error)
{
   result *r = (result *)user_data;
   r->called = true;
   r->error = error ? error : "";
   if (task_data)
   {
      decompress_task_data *d = (decompress_task_data *)task_data;
      r->source = d->source_file;
      free(d->source_file);
      free(d);
   }
}

void no_messages(struct task_record *, const char *, unsigned, unsigned, bool)
{
}

// True for folders as well as files.
bool exists(const std::string &path)
{
   return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// ab/x.txt shares its first letter with the folder a/ without being in it, so a filter that
// compared names without the slash would wrongly take it.
const std::vector<std::pair<std::string, std::string>> tree = {
   {"a/", ""}, {"a/b.txt", "bee"}, {"c.txt", "sea"}, {"ab/x.txt", "not in a"}};

} // namespace

// Both extractions of one zip are queued together, and the round is repeated for each form of the
// queue.
TEST(task_decompress, whole_archive_and_one_folder)
{
   test_scratch_dir dir;
   std::string zip = dir.file("pack.zip");
   ASSERT_TRUE(test_write_file(zip, test_stored_zip(tree)));
   for (bool threaded : {false, true})
   {
      task_queue_init(threaded, no_messages);
      // Each form of the queue gets its own targets, so files left by the first round cannot
      // satisfy the checks of the second.
      std::string whole = dir.file(threaded ? "whole-t" : "whole");
      std::string sub = dir.file(threaded ? "sub-t" : "sub");
      result r1, r2;
      // With "a" as the folder, the member a/b.txt lands as b.txt directly in the target: the
      // folder's own name is dropped.
      ASSERT_TRUE(task_push_decompress(zip.c_str(), sub.c_str(), NULL, "a", NULL, done, &r2, NULL));
      ASSERT_TRUE(task_push_decompress(zip.c_str(), whole.c_str(), NULL, NULL, NULL, done, &r1, NULL))
         << "a folder extraction does not hold up a whole one";
      ASSERT_TRUE(run_queue_until([&] { return r1.called && r2.called; }));
      task_queue_deinit();

      EXPECT_EQ(r1.error, "");
      EXPECT_EQ(r1.source, zip);
      EXPECT_EQ(test_read_file(whole + "\\a\\b.txt"), "bee");
      EXPECT_EQ(test_read_file(whole + "\\c.txt"), "sea");
      EXPECT_EQ(r2.error, "");
      EXPECT_EQ(test_read_file(sub + "\\b.txt"), "bee");
      EXPECT_FALSE(exists(sub + "\\c.txt"));
      EXPECT_FALSE(exists(sub + "\\x.txt"));
   }
}

// A refused push returns false; an archive is refused only as long as an earlier task for it is
// still there.
TEST(task_decompress, refusals_and_the_same_archive_twice)
{
   test_scratch_dir dir;
   // The capital extension must be accepted just like a small one.
   std::string zip = dir.file("pack.ZIP");
   ASSERT_TRUE(test_write_file(zip, test_stored_zip(tree)));
   ASSERT_TRUE(test_write_file(dir.file("pack.rar"), "x"));
   task_queue_init(false, no_messages);
   result r;
   EXPECT_FALSE(task_push_decompress("", dir.path.c_str(), NULL, NULL, NULL, done, &r, NULL));
   EXPECT_FALSE(task_push_decompress(zip.c_str(), NULL, NULL, NULL, NULL, done, &r, NULL));
   EXPECT_FALSE(
      task_push_decompress(dir.file("missing.zip").c_str(), dir.path.c_str(), NULL, NULL, NULL, done, &r, NULL));
   // Unlike missing.zip, this file exists, so its absence is not what gets it refused.
   EXPECT_FALSE(task_push_decompress(dir.file("pack.rar").c_str(), dir.path.c_str(), NULL, NULL, NULL, done, &r, NULL));

   std::string out = dir.file("out");
   ASSERT_TRUE(task_push_decompress(zip.c_str(), out.c_str(), NULL, NULL, NULL, done, &r, NULL));
   // Nothing has pumped the queue since the push above, so the first task is still pending here.
   EXPECT_FALSE(task_push_decompress(zip.c_str(), out.c_str(), NULL, NULL, NULL, done, &r, NULL));
   ASSERT_TRUE(run_queue_until([&] { return r.called; }));
   result again;
   // The first callback has run by now, so the same archive and target are taken again.
   EXPECT_TRUE(task_push_decompress(zip.c_str(), out.c_str(), NULL, NULL, NULL, done, &again, NULL));
   ASSERT_TRUE(run_queue_until([&] { return again.called; }));
   task_queue_deinit();
}

// Each name climbs upwards, starts at a root or drive, or holds a dot part or a colon. One such
// member must fail the task with an error.
TEST(task_decompress, names_that_leave_the_target_fail_the_extraction)
{
   test_scratch_dir dir;
   const char *hostile[] = {
      "../evil.txt",
      "a/../../evil.txt",
      "/evil.txt",
      "\\evil.txt",
      "C:evil.txt",
      "C:\\evil.txt",
      "\\\\server\\share\\evil.txt",
      "a/./evil.txt",
      "file.txt:stream",
   };
   for (const char *name : hostile)
   {
      SCOPED_TRACE(name);
      std::string zip = dir.file("bad.zip");
      // The good member comes first, so the task has to report the failure even after a member it
      // could extract.
      ASSERT_TRUE(test_write_file(zip, test_stored_zip({{"fine.txt", "ok"}, {name, "gotcha"}})));
      // Two levels deep, so a climb stays inside the scratch folder where it can be seen: from
      // target\inner, both ../evil.txt and a/../../evil.txt would give target\evil.txt.
      std::string out = dir.file("target\\inner");
      task_queue_init(false, no_messages);
      result r;
      ASSERT_TRUE(task_push_decompress(zip.c_str(), out.c_str(), NULL, NULL, NULL, done, &r, NULL));
      ASSERT_TRUE(run_queue_until([&] { return r.called; }));
      task_queue_deinit();
      // rfind from position 0 can only match at the start, so this tests for a prefix.
      EXPECT_EQ(r.error.rfind("Failed to deflate ", 0), 0u) << r.error;
      EXPECT_FALSE(exists(dir.file("target\\evil.txt")));
      EXPECT_FALSE(exists(dir.file("evil.txt")));
      EXPECT_FALSE(exists("C:\\evil.txt"));
   }
}

// A member is written beside its file and takes its place only whole: a
// write that fails (here the temporary name is taken by a folder) keeps
// the old file, and a good one leaves no temporary behind.
TEST(task_decompress, a_member_that_cannot_be_written_keeps_the_old_file)
{
   test_scratch_dir dir;
   std::string out = dir.file("out");
   CreateDirectoryA(out.c_str(), NULL);
   ASSERT_TRUE(test_write_file(dir.file("out\\a.info"), "old"));
   // A folder of this name keeps a file from being opened for writing there.
   ASSERT_TRUE(CreateDirectoryA(dir.file("out\\a.info.tmp").c_str(), NULL));
   std::string zip = dir.file("pack.zip");
   ASSERT_TRUE(test_write_file(zip, test_stored_zip({{"a.info", "new"}})));
   task_queue_init(false, no_messages);
   result r;
   ASSERT_TRUE(task_push_decompress(zip.c_str(), out.c_str(), NULL, NULL, NULL, done, &r, NULL));
   ASSERT_TRUE(run_queue_until([&] { return r.called; }));
   EXPECT_EQ(r.error.rfind("Failed to deflate ", 0), 0u) << r.error;
   EXPECT_EQ(test_read_file(dir.file("out\\a.info")), "old");

   // With the folder gone the temporary name is free, and the same push must now succeed.
   RemoveDirectoryA(dir.file("out\\a.info.tmp").c_str());
   result again;
   ASSERT_TRUE(task_push_decompress(zip.c_str(), out.c_str(), NULL, NULL, NULL, done, &again, NULL));
   ASSERT_TRUE(run_queue_until([&] { return again.called; }));
   task_queue_deinit();
   EXPECT_EQ(again.error, "");
   EXPECT_EQ(test_read_file(dir.file("out\\a.info")), "new");
   EXPECT_EQ(GetFileAttributesA(dir.file("out\\a.info.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The reset comes before the queue is pumped, and the callback must still run, with the cancel as
// its error.
TEST(task_decompress, cancelled_extraction_reports_it)
{
   test_scratch_dir dir;
   std::vector<std::pair<std::string, std::string>> many;
   for (int i = 0; i < 50; i++)
      many.push_back({"f" + std::to_string(i) + ".txt", std::string(100, 'x')});
   std::string zip = dir.file("many.zip");
   ASSERT_TRUE(test_write_file(zip, test_stored_zip(many)));
   task_queue_init(false, no_messages);
   result r;
   ASSERT_TRUE(task_push_decompress(zip.c_str(), dir.file("out").c_str(), NULL, NULL, NULL, done, &r, NULL));
   task_queue_reset();
   ASSERT_TRUE(run_queue_until([&] { return r.called; }));
   task_queue_deinit();
   EXPECT_EQ(r.error, "Task canceled");
}

// Archives made by zip and 7zz: every file comes out as the tools' own
// extraction has it.
TEST(task_decompress, tool_made_archives_match_the_tools_extraction)
{
   std::string fixtures = std::string(VANTORO_TEST_BINARY_DIR) + "/tool-fixtures/";
   for (const char *name : {"deflated.zip", "lzma.7z"})
   {
      SCOPED_TRACE(name);
      // deflated.zip gives "deflated", which names both the listing deflated.list and the tree
      // deflated.x/.
      std::string base = std::string(name).substr(0, std::string(name).find('.'));
      std::string list = test_read_file(fixtures + base + ".list");
      // An empty listing would let the loop below pass without comparing a file.
      ASSERT_FALSE(list.empty());
      test_scratch_dir dir;
      task_queue_init(false, no_messages);
      result r;
      ASSERT_TRUE(task_push_decompress((fixtures + name).c_str(), dir.path.c_str(), NULL, NULL, NULL, done, &r, NULL));
      ASSERT_TRUE(run_queue_until([&] { return r.called; }));
      task_queue_deinit();
      EXPECT_EQ(r.error, "");

      size_t files = 0;
      // A last line without a newline ends at the size of the list. For "a\nb" the entries start
      // at 0 and 2, then at becomes 4 and the loop stops.
      for (size_t at = 0, end; at < list.size(); at = end + 1)
      {
         end = list.find('\n', at);
         if (end == std::string::npos)
            end = list.size();
         std::string entry = list.substr(at, end - at);
         // Names ending in a slash are folders and have no content to compare.
         if (entry.empty() || entry.back() == '/')
            continue;
         std::string want = test_read_file(fixtures + base + ".x/" + entry);
         EXPECT_EQ(test_read_file(dir.path + "\\" + entry), want) << entry;
         files++;
      }
      EXPECT_GT(files, 1u);
   }
}
