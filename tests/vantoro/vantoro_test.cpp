/*
 * Runs vantoro.exe as a separate process and judges it from outside: by its exit code, its error
 * output, the log the test core writes and the files left on disk. Each test puts its input files
 * into a scratch folder of its own and passes --max-frames, so that the run ends by itself. Files
 * are read only after program_run has returned. Runs whose [INFO] lines are checked also pass -v.
 */
#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace
{
const char null_drivers[] = "video_driver = \"null\"\n"
                            "audio_driver = \"null\"\n"
                            "input_driver = \"null\"\n"
                            "menu_driver = \"null\"\n";

// Counts matches at the start of a line only, not inside one. For "kelo_run 1\nkelo_run 2\n" and
// "kelo_run " it compares at 0 and 11, then stops at 22, the end of the text, with 2. Empty text
// gives 0, and a last line without a newline still counts.
size_t count_lines_starting(const std::string &text, const std::string &start)
{
   size_t count = 0;
   size_t at = 0;
   while (at < text.size())
   {
      if (text.compare(at, start.size(), start) == 0)
         count++;
      size_t end = text.find('\n', at);
      if (end == std::string::npos)
         break;
      at = end + 1;
   }
   return count;
}

// A run of the test core on content of the test's own, with the null
// drivers and nothing saved at exit.
struct content_run
{
   explicit content_run(const std::string &name = "game.bin") : content(dir.file(name))
   {
      // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot
      // be used in a constructor.
      EXPECT_TRUE(test_write_file(config, std::string(null_drivers) + "config_save_on_exit = \"false\"\n"));
      EXPECT_TRUE(test_write_file(content, "content"));
   }
   std::vector<std::string> args(const char *frames) const
   {
      // The frame count stays text, as it goes straight onto the command line. The options come in
      // pairs, so a caller adds its own at the front, where they split no pair.
      return {"-c", config, "-L", test_core_library_path("test_core.dll"), "--max-frames", frames, content};
   }

   // dir has to stay the first member: members are initialised in the order they are declared, and
   // the paths below are all made from it.
   test_scratch_dir dir;
   std::string config = dir.file("null.cfg");
   std::string content;
   std::string log = dir.file("core.log");
};

TEST(program, max_frames_runs_exactly_that_many_core_frames_and_shuts_down)
{
   content_run setup;
   program_run_result run = program_run(setup.args("60"), {{"TEST_CORE_LOG", setup.log}});
   ASSERT_TRUE(run.started);
   EXPECT_EQ(run.exit_code, 0u) << run.err;
   std::string calls = test_read_file(setup.log);
   // The space after the name keeps out any longer name that begins with kelo_run.
   EXPECT_EQ(count_lines_starting(calls, "kelo_run "), 60u);
   EXPECT_NE(calls.find("kelo_load_game " + setup.content), std::string::npos) << calls;
   EXPECT_NE(calls.find("kelo_unload_game\nkelo_deinit\n"), std::string::npos) << "the core is stopped at shutdown";
   EXPECT_EQ(test_read_file(setup.config), std::string(null_drivers) + "config_save_on_exit = \"false\"\n")
      << "without config_save_on_exit the file is never written";
}

// Every content start runs the netplay start; only a run that asked for
// netplay hears of it.
TEST(program, netplay_is_named_only_when_asked_for)
{
   content_run setup;
   const struct
   {
      const char *option;
      bool named;
   } cases[] = {{nullptr, false}, {"--host", true}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.option ? c.option : "no netplay option");
      std::vector<std::string> args = setup.args("3");
      // Both insertions go to the front, so the second case starts with "--host", "-v", "-c".
      args.insert(args.begin(), "-v");
      if (c.option)
         args.insert(args.begin(), c.option);
      program_run_result run = program_run(args);
      ASSERT_TRUE(run.started);
      EXPECT_EQ(run.exit_code, 0u) << run.err;
      // Without this check the search for a missing "netplay" below would also pass on a run that
      // logged nothing at all.
      EXPECT_NE(run.err.find("[INFO] Unloading core..\n"), std::string::npos) << "the run went through\n" << run.err;
      if (c.named)
         EXPECT_NE(run.err.find("[INFO] [netplay] Waiting for client ...\n"), std::string::npos) << run.err;
      else
         EXPECT_EQ(run.err.find("netplay"), std::string::npos) << run.err;
   }
}

// The command line is read as the system holds it, in UTF-16: a content
// path in any script reaches the core as the file's UTF-8 path.
TEST(program, a_content_path_in_any_script_reaches_the_core)
{
   // The name is spelled as UTF-8 bytes, so the test does not depend on the encoding of the source
   // file.
   content_run setup("\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 \xC3\xBC.bin");
   program_run_result run = program_run(setup.args("3"), {{"TEST_CORE_LOG", setup.log}});
   ASSERT_TRUE(run.started);
   EXPECT_EQ(run.exit_code, 0u) << run.err;
   std::string calls = test_read_file(setup.log);
   // The 7 is the length of "content", the text written to the file, so the match covers the size
   // as well as the whole path.
   EXPECT_NE(calls.find("kelo_load_game " + setup.content + " 7\n"), std::string::npos) << calls;
}

TEST(program, without_content_the_dummy_core_runs_until_the_frame_limit)
{
   test_scratch_dir dir;
   std::string config = dir.file("null.cfg");
   ASSERT_TRUE(test_write_file(config, null_drivers));
   program_run_result run = program_run({"-c", config, "--max-frames", "60", "-v"});
   ASSERT_TRUE(run.started);
   EXPECT_EQ(run.exit_code, 0u) << run.err;
   EXPECT_NE(run.err.find("[INFO] Unloading core..\n"), std::string::npos) << run.err;
}

TEST(program, a_core_that_cannot_start_ends_the_run_with_1)
{
   test_scratch_dir dir;
   std::string config = dir.file("null.cfg");
   ASSERT_TRUE(test_write_file(config, null_drivers));
   std::string content = dir.file("game.bin");
   ASSERT_TRUE(test_write_file(content, "content"));
   program_run_result run =
      program_run({"-c", config, "-L", test_core_library_path("test_core_refuse.dll"), "--max-frames", "5", content});
   ASSERT_TRUE(run.started);
   // The frame limit of 5 plays no part in a passing run; the exit code alone tells the failed
   // start from a normal end, which gives 0.
   EXPECT_EQ(run.exit_code, 1u);
}

TEST(program, config_save_on_exit_writes_the_settings_with_sealed_secrets)
{
   test_scratch_dir dir;
   std::string config = dir.file("save.cfg");
   // One line for each thing a save must handle: a key of the test's own that has to survive, a
   // password that has to be sealed, and a setting with a chosen value.
   ASSERT_TRUE(test_write_file(config, std::string(null_drivers) + "config_save_on_exit = \"true\"\n"
                                                                   "my_own_key = \"kept\"\n"
                                                                   "netplay_password = \"hunter2\"\n"
                                                                   "audio_latency = \"96\"\n"));
   program_run_result run = program_run({"-c", config, "--max-frames", "3", "-v"});
   ASSERT_TRUE(run.started);
   EXPECT_EQ(run.exit_code, 0u);
   std::string text = test_read_file(config);
   EXPECT_NE(text.find("my_own_key = \"kept\"\n"), std::string::npos);
   EXPECT_NE(text.find("audio_latency = \"96\"\n"), std::string::npos);
   EXPECT_NE(text.find("video_driver = \"null\"\n"), std::string::npos);
   EXPECT_NE(text.find("netplay_password = \"dpapi:"), std::string::npos);
   EXPECT_EQ(text.find("hunter2"), std::string::npos);
   EXPECT_EQ(run.err.find("hunter2"), std::string::npos) << "no secret reaches the log";
   EXPECT_NE(run.err.find("[INFO] [config] Saved new config to \"" + config + "\".\n"), std::string::npos) << run.err;

   // The saved file is read back as it was written: a second run saves the
   // same text again ("-v" again, which keeps "log_verbosity" out both times).
   program_run_result again = program_run({"-c", config, "--max-frames", "3", "-v"});
   EXPECT_EQ(again.exit_code, 0u);
   std::string second = test_read_file(config);
   // Cuts the password line out up to its newline, since the sealed value may differ from one save
   // to the next while the rest must match. The key has to be in the text: erase throws
   // std::out_of_range when find returns npos.
   auto without_secret = [](std::string t) {
      size_t at = t.find("netplay_password = ");
      return t.erase(at, t.find('\n', at) - at);
   };
   EXPECT_EQ(without_secret(second), without_secret(text));
}

// The program copied into a folder of its own, so that the default file
// beside it belongs to the test.
struct program_copy
{
   test_scratch_dir dir;
   std::string exe;
   // The two folders are siblings, so a file beside the program can be told from one in APPDATA.
   // The copy needs bin to exist first.
   program_copy()
   {
      CreateDirectoryA(dir.file("bin").c_str(), NULL);
      CreateDirectoryA(dir.file("appdata").c_str(), NULL);
      exe = dir.file("bin\\vantoro.exe");
      CopyFileA((std::string(VANTORO_TEST_BINARY_DIR) + "/vantoro.exe").c_str(), exe.c_str(), FALSE);
   }
};

TEST(program, the_default_file_is_found_in_appdata_else_created_beside_the_program)
{
   program_copy copy;
   std::string appdata_cfg = copy.dir.file("appdata\\vantoro.cfg");
   ASSERT_TRUE(test_write_file(appdata_cfg, std::string(null_drivers) + "config_save_on_exit = \"true\"\n"));
   program_run_result run = program_run({"--max-frames", "1"}, {{"APPDATA", copy.dir.file("appdata")}}, copy.exe);
   ASSERT_TRUE(run.started);
   EXPECT_EQ(run.exit_code, 0u);
   // The test wrote only 116 bytes (87 for the drivers, 29 for the save line), so more than 1000
   // means that the program wrote its full settings here.
   EXPECT_GT(test_read_file(appdata_cfg).size(), 1000u) << "the APPDATA file was used and saved at exit";
   EXPECT_EQ(GetFileAttributesA(copy.dir.file("bin\\vantoro.cfg").c_str()), INVALID_FILE_ATTRIBUTES);

   // Only the file goes; the folder stays, so the second run has a valid APPDATA with no config in
   // it and must fall back to the program's own folder.
   DeleteFileA(appdata_cfg.c_str());
   run = program_run({"--max-frames", "1"}, {{"APPDATA", copy.dir.file("appdata")}}, copy.exe);
   EXPECT_EQ(run.exit_code, 0u);
   std::string created = test_read_file(copy.dir.file("bin\\vantoro.cfg"));
   EXPECT_NE(created.find("config_save_on_exit = \"true\"\n"), std::string::npos);
   EXPECT_EQ(GetFileAttributesA(appdata_cfg.c_str()), INVALID_FILE_ATTRIBUTES) << "never created in APPDATA";
}
} // namespace
