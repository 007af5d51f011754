#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

// These run under an X server of their own (vantoro.dialogs_under_a_display):
// vantoro.exe without content, the default menu driver on Direct3D 11, and
// the help dialogs of its start seen through the menu's dump.
namespace
{
class menu_dialog_end_to_end : public program_keys_fixture
{
protected:
   menu_dialog_end_to_end() : program_keys_fixture("xmb")
   {
   }

   // The key runs' configuration with xmb, saved at exit, and more lines.
   bool start(const std::string &more)
   {
      std::string config = program_keys_menu_config("xmb", true);
      config += "assets_directory = \"" + dir.path + "\"\n" + more;
      return test_write_file(config_file, config) &&
             program_keys_start_without_content(&run, {"-c", config_file, "-v"}, {}, dir.file("menu.jsonl"));
   }

   // Waits for a level line of that label (any, when empty) whose message
   // holds text.
   bool wait_level(const std::string &label, const std::string &text, std::string *line, DWORD ms = 60000)
   {
      return program_keys_wait_dump(
         &run,
         [&](const std::string &l) {
            return l.rfind("{\"event\":\"level\",", 0) == 0 &&
                   (label.empty() || l.find("\"label\":\"" + label + "\"") != std::string::npos) &&
                   l.find("\"message\":\"") != std::string::npos &&
                   l.find(text, l.find("\"message\":\"")) < l.find("\"line_input\"");
         },
         ms, line);
   }

   // Waits for the main menu without a message box.
   bool wait_plain_main_menu(std::string *line)
   {
      return program_keys_wait_dump(
         &run,
         [](const std::string &l) {
            return l.rfind("{\"event\":\"level\",\"depth\":1,\"label\":\"main_menu\"", 0) == 0 &&
                   l.find("\"message\":\"\"") != std::string::npos;
         },
         60000, line);
   }

   static std::string rows_of(const std::string &line)
   {
      size_t from = line.find("\"rows\":"), to = line.rfind(",\"usec\":");
      return from < to && to != std::string::npos ? line.substr(from, to - from) : "(none)";
   }

   static uint64_t usec_of(const std::string &line)
   {
      size_t at = line.rfind("\"usec\":");
      return at == std::string::npos ? 0 : strtoull(line.c_str() + at + 7, NULL, 10);
   }

   std::string config_file = dir.file("vantoro.cfg");
};

TEST_F(menu_dialog_end_to_end, the_welcome_is_saved_as_seen_at_once_and_leaves_after_three_seconds)
{
   ASSERT_TRUE(start("kgui_show_start_screen = \"true\"\n")) << report();
   // Saved before the menu showed, not only at exit.
   std::string saved = test_read_file(config_file);
   EXPECT_NE(saved.find("kgui_show_start_screen = \"false\""), std::string::npos) << saved;

   std::string help, main_menu;
   ASSERT_TRUE(wait_level("help", "Welcome to Vantoro", &help)) << report();
   EXPECT_NE(help.find("\"depth\":2"), std::string::npos) << help;
   ASSERT_TRUE(wait_level("main_menu", "", &main_menu)) << report();
   EXPECT_NE(main_menu.find("\"depth\":1"), std::string::npos) << main_menu;
   EXPECT_EQ(rows_of(help), rows_of(main_menu)) << "the main menu stays below it";

   // The closing pass drew its box once more; the next pass shows the
   // main menu alone.
   std::string plain;
   ASSERT_TRUE(wait_plain_main_menu(&plain)) << report();

   // The dialog was asked for its text first in the pass that wrote the
   // help line and closes in the first pass past 3 seconds: never sooner.
   // How late that pass comes is the machine's: the upper bound only
   // tells a welcome that stays for a second round of 3 seconds.
   uint64_t shown = usec_of(help), left = usec_of(main_menu), next = usec_of(plain);
   ASSERT_GT(left, shown) << help << "\n" << main_menu;
   ASSERT_GT(next, left) << main_menu << "\n" << plain;
   printf("the welcome was shown for %llu microseconds\n", (unsigned long long)(left - shown));
   EXPECT_GE(left - shown, 3000000u - 1000u) << report();
   EXPECT_LT(left - shown, 6000000u) << report();

   // Then the main menu alone until the run ends: the welcome came once.
   std::string all = test_read_file(run.dump);
   EXPECT_EQ(all.find("Welcome to Vantoro", all.find(plain)), std::string::npos) << all;
   const program_run_result &result = program_keys_finish(&run);
   EXPECT_NE(test_read_file(config_file).find("kgui_show_start_screen = \"false\""), std::string::npos);
   EXPECT_EQ(result.exit_code, 0u) << result.err;
}

TEST_F(menu_dialog_end_to_end, the_bundle_extraction_shows_its_text_until_the_task_has_ended)
{
   // A hundred megabytes of zeros take the extraction task a while; the
   // small file sits in a folder of its own.
   ASSERT_EQ(test_shell_script(dir, "bundle",
                               "cd '" + test_unix_path(dir.path) +
                                  "' && mkdir -p src/sub && head -c 100000000 /dev/zero > src/big.bin && "
                                  "printf 'small' > src/sub/small.txt && cd src && zip -q -r ../bundle.zip . && "
                                  "cd .. && rm -r src"),
             0);
   std::string bundle = dir.file("bundle");
   ASSERT_TRUE(start("kgui_show_start_screen = \"false\"\n"
                     "bundle_assets_extract_enable = \"true\"\n"
                     "bundle_assets_src_path = \"" +
                     dir.file("bundle.zip") +
                     "\"\n"
                     "bundle_assets_dst_path = \"" +
                     bundle +
                     "\"\n"
                     "bundle_assets_extract_version_current = \"2\"\n"
                     "bundle_assets_extract_last_version = \"1\"\n"))
      << report();

   // The text is shown in the help level while the task runs. On a busy
   // machine the task can end before the menu's first whole pass: then
   // the text shows only in the pass that closes the box, which the dump
   // writes with the main menu under it.
   std::string shown;
   ASSERT_TRUE(wait_level("", "Extracting assets, please wait.", &shown)) << report();
   const bool in_help = shown.find("\"label\":\"help\"") != std::string::npos;
   ASSERT_TRUE(in_help || shown.find("\"label\":\"main_menu\"") != std::string::npos) << shown;
   std::string main_menu = shown;
   if (in_help)
      ASSERT_TRUE(wait_level("main_menu", "", &main_menu)) << report();
   // The completion ran before the pass that closed the dialog: the files
   // are out and the version is counted.
   EXPECT_EQ(test_read_file(bundle + "\\sub\\small.txt"), "small");
   WIN32_FILE_ATTRIBUTE_DATA big = {};
   ASSERT_TRUE(GetFileAttributesExA((bundle + "\\big.bin").c_str(), GetFileExInfoStandard, &big));
   EXPECT_EQ(big.nFileSizeLow, 100000000u);
   std::string saved = test_read_file(config_file);
   EXPECT_NE(saved.find("bundle_assets_extract_last_version = \"2\""), std::string::npos) << saved;
   EXPECT_GE(usec_of(main_menu), usec_of(shown));

   std::string plain;
   ASSERT_TRUE(wait_plain_main_menu(&plain)) << report();
   const program_run_result &result = program_keys_finish(&run);
   EXPECT_EQ(result.exit_code, 0u) << result.err;
   std::string all = test_read_file(run.dump);
   EXPECT_EQ(all.find("Extracting assets", all.find(plain)), std::string::npos) << all;
}
} // namespace
