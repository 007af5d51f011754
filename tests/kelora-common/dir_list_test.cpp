/*
 * Tests which entries dir_list_new picks and how dir_list_sort orders them, on small trees built
 * in scratch folders. For the filter cases make_tree writes the files and listed turns the result
 * into a map keyed by relative name, so the order in which the system reports entries does not
 * matter. In the expected values attr 0 is an unfiltered plain file, 1 a file the filter matched,
 * 3 an archive and 4 a folder.
 */
#include "kelora-common/lists/dir_list.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

namespace
{
// The listing as name (relative to the folder) -> attr.
std::map<std::string, int> listed(const test_scratch_dir &dir, const char *filter, bool include_dirs,
                                  bool include_hidden, bool include_compressed, bool recursive)
{
   std::map<std::string, int> result;
   struct string_list *list =
      dir_list_new(dir.path.c_str(), filter, include_dirs, include_hidden, include_compressed, recursive);
   EXPECT_NE(list, nullptr);
   if (!list)
      return result;
   for (unsigned i = 0; i < list->size; i++)
   {
      std::string path = list->elems[i].data;
      // rfind from position 0 can match only at the start, so this tests that the path begins with
      // the folder.
      EXPECT_EQ(path.rfind(dir.path + "\\", 0), 0u) << path;
      result[path.substr(dir.path.size() + 1)] = list->elems[i].attr.i;
   }
   string_list_free(list);
   return result;
}

void make_tree(const test_scratch_dir &dir)
{
   for (const char *name : {"a.bin", "b.zip", "c.txt", ".hidden", "d\\e.bin", "d\\f.txt"})
   {
      // The folder must exist before a file is written into it. The second name below d finds it
      // already there, and that failed create is ignored.
      if (std::string(name).find('\\') != std::string::npos)
         CreateDirectoryA(dir.file("d").c_str(), NULL);
      ASSERT_TRUE(test_write_file(dir.file(name), "x"));
   }
}
} // namespace

TEST(dir_list, filter_and_flags_decide_entries_and_attrs)
{
   test_scratch_dir dir;
   make_tree(dir);
   using listing = std::map<std::string, int>;
   // The filter applies to files only: d is listed although it does not match, and without
   // recursion its contents are not.
   EXPECT_EQ(listed(dir, "bin", true, false, false, false), (listing{{"a.bin", 1}, {"d", 4}}));
   // include_compressed lets b.zip past a filter that does not name it, with attr 3.
   EXPECT_EQ(listed(dir, "bin", true, false, true, false), (listing{{"a.bin", 1}, {"b.zip", 3}, {"d", 4}}));
   // Extensions match regardless of case, and an archive named by the filter gets 1 instead of 3.
   EXPECT_EQ(listed(dir, "BIN|zip", false, false, false, false), (listing{{"a.bin", 1}, {"b.zip", 1}}));
   // Without a filter the archive is listed even though include_compressed is false.
   EXPECT_EQ(listed(dir, NULL, false, false, false, false), (listing{{"a.bin", 0}, {"b.zip", 3}, {"c.txt", 0}}));
   EXPECT_EQ(listed(dir, NULL, false, true, false, false),
             (listing{{"a.bin", 0}, {"b.zip", 3}, {"c.txt", 0}, {".hidden", 0}}));
   EXPECT_EQ(listed(dir, "bin", true, false, false, true), (listing{{"a.bin", 1}, {"d", 4}, {"d\\e.bin", 1}}));

   EXPECT_EQ(dir_list_new(dir.file("missing").c_str(), NULL, true, true, true, false), nullptr);
}

TEST(dir_list, sort_orders_by_name_or_dirs_first)
{
   test_scratch_dir dir;
   make_tree(dir);
   struct string_list *list = dir_list_new(dir.path.c_str(), NULL, true, false, false, false);
   ASSERT_NE(list, nullptr);
   // a.bin, b.zip, c.txt and d; .hidden is left out.
   ASSERT_EQ(list->size, 4u);
   // With dirs first, archives come next and plain files last, by name within a group.
   dir_list_sort(list, true);
   EXPECT_EQ(list->elems[0].attr.i, FILE_TYPE_CODE_DIRECTORY);
   EXPECT_EQ(list->elems[1].attr.i, FILE_TYPE_CODE_COMPRESSED);
   EXPECT_EQ(std::string(list->elems[2].data), dir.file("a.bin"));
   EXPECT_EQ(std::string(list->elems[3].data), dir.file("c.txt"));
   dir_list_sort(list, false);
   const char *names[] = {"a.bin", "b.zip", "c.txt", "d"};
   for (unsigned i = 0; i < 4; i++)
      EXPECT_EQ(std::string(list->elems[i].data), dir.file(names[i]));
   string_list_free(list);
   // A null list is accepted.
   dir_list_sort(NULL, true);
}

TEST(dir_list, recursion_stops_at_a_bounded_depth)
{
   // Stands for a junction loop, which would otherwise never end.
   test_scratch_dir dir;
   std::string level = dir.path;
   // Puts an f.bin in each of 70 nested folders. The one-letter names keep the path short, as 70
   // levels add just 140 characters.
   for (int depth = 0; depth < 70; depth++)
   {
      ASSERT_TRUE(test_write_file(level + "\\f.bin", "x"));
      level += "\\d";
      ASSERT_TRUE(CreateDirectoryA(level.c_str(), NULL));
   }
   struct string_list *list = dir_list_new(dir.path.c_str(), "bin", false, false, false, true);
   ASSERT_NE(list, nullptr);
   // The files on the 5 deepest of the 70 levels are not reached.
   EXPECT_EQ(list->size, 65u); // the top folder and 64 levels below it
   string_list_free(list);
}
