/*
 * Checks which file names dir_list_new_special returns for each listing kind, using one scratch
 * folder that is filled anew before each test. The names helper turns a returned list into one
 * sorted string, so a whole listing is compared at once. The result also depends on shared program
 * state: the chosen video driver for shaders, and the loaded core list and the hidden-files
 * setting for content. A test therefore sets that state before it lists, and TearDown releases it.
 */
#include "dir_list_special.h"

#include "config/configuration.h"
#include "core/core_info.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/string_list.h"
#include "runloop.h"
#include "tests/support/test_support.h"
#include "vantoro.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

// Listings of one folder that the test fills, for every kind.
namespace
{
class dir_list_special : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      // Has to exist before the loop below writes deep\j.nes into it.
      ASSERT_TRUE(CreateDirectoryA(dir.file("deep").c_str(), NULL));
      // The dotfile and the nested file show up only when hidden files or the whole tree are asked
      // for. k.txt appears only where nothing filters or the filter names txt.
      for (const char *name : {"a.dll", "b.kedb", "c.lpl", "d.slang", "e.slangp", "f.glslp", "g.nes", "h.sfc", "i.zip",
                               ".hidden.nes", "deep\\j.nes", "k.txt"})
         ASSERT_TRUE(test_write_file(dir.file(name), "x"));
      ASSERT_TRUE(CreateDirectoryA(dir.file("cores").c_str(), NULL));
      ASSERT_TRUE(test_write_file(dir.file("cores\\nes.dll"), "x"));
      // This gives the one known core the extension nes and no other, which is why h.sfc drops out
      // once the core list is loaded.
      ASSERT_TRUE(test_write_file(dir.file("cores\\nes.info"), "supported_extensions = \"nes\"\n"));
   }
   void TearDown() override
   {
      core_info_deinit_list();
      video_driver_reset_state();
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // The names listed, relative to the folder and sorted; "NULL" for none.
   std::string names(enum dir_list_special_type kind, const char *filter = NULL)
   {
      struct string_list *list = dir_list_new_special(dir.path.c_str(), kind, filter);
      if (!list)
         return "NULL";
      std::vector<std::string> found;
      // Cutting the folder's length plus one also removes the separator, while a file in a
      // subfolder keeps its relative part, as in deep\j.nes.
      for (unsigned i = 0; i < list->size; i++)
         found.push_back(std::string(list->elems[i].data).substr(dir.path.size() + 1));
      string_list_free(list);
      std::sort(found.begin(), found.end());
      std::string joined;
      for (const std::string &name : found)
         joined += (joined.empty() ? "" : " ") + name;
      return joined;
   }

   // Writing the setting is not enough: find_video_driver has to run afterwards to make the named
   // driver the current one.
   void use_driver(const char *ident)
   {
      struct settings *s = config_get_ptr();
      strlcpy(s->arrays.video_driver, ident, sizeof(s->arrays.video_driver));
      ASSERT_TRUE(find_video_driver());
   }

   test_scratch_dir dir;
};
} // namespace

TEST_F(dir_list_special, every_kind)
{
   use_driver("d3d11");
   // The filter counts only for some kinds: given "nes", the cores row still lists a.dll and the
   // shaders row its two files, while DIR_LIST_ANY_OTHER narrows to g.nes. The values 9 and 0 give
   // no list at all, not an empty one.
   struct kind_case
   {
      enum dir_list_special_type kind;
      const char *filter;
      const char *listed;
   } cases[] = {
      {DIR_LIST_CORES, "nes", "a.dll"},
      {DIR_LIST_CORE_CONTENT, NULL,
       "a.dll b.kedb c.lpl d.slang e.slangp f.glslp g.nes h.sfc i.zip k.txt"}, // no core information: no filter
      {DIR_LIST_DATABASES, NULL, "b.kedb"},
      {DIR_LIST_PLAYLISTS, NULL, "c.lpl"},
      {DIR_LIST_ANY, "sfc|txt", "h.sfc k.txt"},
      {DIR_LIST_SHADERS, "nes", "d.slang e.slangp"},
      {DIR_LIST_ANY_OTHER, "nes", "g.nes"},
      {(enum dir_list_special_type)9, NULL, "NULL"},
      {(enum dir_list_special_type)0, NULL, "NULL"},
   };
   for (const kind_case &c : cases)
      EXPECT_EQ(names(c.kind, c.filter), c.listed) << c.kind;
   EXPECT_EQ(dir_list_new_special(dir.file("nowhere").c_str(), DIR_LIST_ANY, NULL), nullptr);
}

TEST_F(dir_list_special, shader_files_follow_the_running_driver)
{
   use_driver("d3d11");
   EXPECT_EQ(names(DIR_LIST_SHADERS), "d.slang e.slangp");
   // Switching within one test shows that the extensions are worked out at each listing; the
   // result is an empty list, not NULL.
   use_driver("null");
   EXPECT_EQ(names(DIR_LIST_SHADERS), "") << "the null driver runs no shader";
}

TEST_F(dir_list_special, content_of_the_known_cores)
{
   std::string cores = dir.file("cores");
   ASSERT_TRUE(core_info_init_list(cores.c_str(), cores.c_str(), "dll", false));
   // The known cores' extensions, and the archives they may come in.
   EXPECT_EQ(names(DIR_LIST_CORE_CONTENT), "g.nes i.zip");
   EXPECT_EQ(names(DIR_LIST_CONTENT_TREE), "deep\\j.nes g.nes i.zip") << "the whole tree";

   // Only the dotfile joins the listing; deep\j.nes stays out because this kind does not descend
   // into subfolders.
   config_get_ptr()->bools.show_hidden_files = true;
   EXPECT_EQ(names(DIR_LIST_CORE_CONTENT), ".hidden.nes g.nes i.zip");
}
