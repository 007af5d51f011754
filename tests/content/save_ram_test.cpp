/*
 * Checks how save RAM is loaded, saved and autosaved by comparing memory blocks with the files on
 * disk. The fixture tests run in process: the core table's memory callbacks are pointed at two
 * vectors, the content path is set to a scratch folder, and each test then changes the vectors or
 * the files and looks at the other side. The two tests at the end start the real program with a
 * test core and judge it by its exit code, its log and the files it leaves. The vectors, the core
 * table and the configuration are global, so the fixture fills the blocks anew for each test and
 * takes its callbacks out again afterwards.
 */
#include "content/save_ram.h"

#include "config/configuration.h"
#include "content/autosave.h"
#include "core/core.h"
#include "kelora-common/log/log.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A core double whose save RAM (id 0) and clock (id 1) are plain vectors.
std::vector<unsigned char> fake_sram;
std::vector<unsigned char> fake_rtc;

// Gives null for an id above 1 and for an empty block, so clearing a vector is how a test takes
// that memory away from the core.
void *fake_memory_data(unsigned id)
{
   // An id of 2 or more also picks the clock block here; the id check in the return keeps it from
   // being handed out.
   std::vector<unsigned char> &block = id == 0 ? fake_sram : fake_rtc;
   return id < 2 && !block.empty() ? block.data() : nullptr;
}

size_t fake_memory_size(unsigned id)
{
   return id == 0 ? fake_sram.size() : id == 1 ? fake_rtc.size() : 0;
}

std::string bytes(const std::vector<unsigned char> &v)
{
   return std::string(v.begin(), v.end());
}

// Byte i is i * 7 + seed cut to 8 bits, so seed 3 starts with 3, 10, 17. As 7 is odd, the values
// repeat only after 256 bytes, and a copy shifted by less than that shows up as a mismatch.
std::string pattern(size_t size, unsigned seed)
{
   std::string text(size, '\0');
   for (size_t i = 0; i < size; i++)
      text[i] = (char)(i * 7 + seed);
   return text;
}

template <typename F> std::string capture_log(F run)
{
   *log_verbosity_flag() = true;
   // gtest allows one stderr capture at a time, so run must not start another.
   testing::internal::CaptureStderr();
   run();
   std::string text = testing::internal::GetCapturedStderr();
   *log_verbosity_flag() = false;
   return text;
}

bool file_exists(const std::string &path)
{
   // Folders have attributes too, so a folder at this path also counts as existing.
   return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Lists the plain files directly inside folder in whatever order the file system gives them, so a
// caller that expects several has to sort. A folder that cannot be searched gives the same empty
// list as one without files.
std::vector<std::string> list_files(const std::string &folder)
{
   std::vector<std::string> names;
   WIN32_FIND_DATAA found;
   // This call already fills found with the first entry, which is why the loop below runs its body
   // before asking for the next one.
   HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
   if (find == INVALID_HANDLE_VALUE)
      return names;
   do
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
         names.push_back(found.cFileName);
   while (FindNextFileA(find, &found));
   FindClose(find);
   return names;
}

// Polls until done() or a generous bound; the autosave threads write on
// their own schedule.
template <typename F> bool wait_for(F done, DWORD bound_ms = 30000)
{
   const ULONGLONG deadline = GetTickCount64() + bound_ms;
   while (!done())
   {
      // The condition is tested before the clock, so a condition that already holds succeeds
      // without any sleep.
      if (GetTickCount64() > deadline)
         return false;
      Sleep(20);
   }
   return true;
}

// Each test starts with 8192 bytes of save RAM and 16 bytes of clock, all zero, and with no save
// files in its own scratch folder.
class save_ram : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      struct core_api_table *core = core_api_table_ptr();
      core->get_memory_data = fake_memory_data;
      core->get_memory_size = fake_memory_size;
      fake_sram.assign(8192, 0);
      fake_rtc.assign(16, 0);
      content = scratch.file("game.bin");
      // The content name has to be set before the names are filled in: the tests expect the save
      // files under its base name, game.bin giving game.srm and game.rtc.
      frontend_path_set(FRONTEND_PATH_CONTENT_NAME, content.c_str());
      frontend_path_fill_names();
      srm = scratch.file("game.srm");
      rtc = scratch.file("game.rtc");
      runloop_ctl(RUNLOOP_CTL_FORCE_SRAM, nullptr);
   }
   void TearDown() override
   {
      // Stops the autosave threads while the callbacks and blocks they work with are still in
      // place. Some tests have already called this or never started autosave, so it must cope with
      // having nothing to stop.
      autosave_deinit();
      SetEnvironmentVariableA("APPDATA", saved_appdata.empty() ? nullptr : saved_appdata.c_str());
      struct core_api_table *core = core_api_table_ptr();
      core->get_memory_data = nullptr;
      core->get_memory_size = nullptr;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // Points APPDATA, where a failed save leaves its recovery copy, at folder for this process.
   // Call it once per test, since a second call would remember the redirected folder as the saved
   // value.
   void redirect_appdata(const std::string &folder)
   {
      char value[4096];
      DWORD length = GetEnvironmentVariableA("APPDATA", value, sizeof(value));
      // When the buffer is too small the call returns the size it needs, so a result of 4096 or
      // more means that value holds no usable text.
      saved_appdata = length && length < sizeof(value) ? value : "";
      SetEnvironmentVariableA("APPDATA", folder.c_str());
   }

   test_scratch_dir scratch;
   std::string content, srm, rtc, saved_appdata;
};
} // namespace

TEST_F(save_ram, load_fills_the_block_from_longer_and_shorter_files)
{
   struct
   {
      size_t file_size;
      // Whether the truncation message must be in the log.
      bool warns;
   } cases[] = {{32768, true}, {8192, false}, {100, false}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.file_size);
      // The 0xEE filling shows which bytes the load touched: after the 100-byte file the other
      // 8092 must still hold it.
      fake_sram.assign(8192, 0xEE);
      std::string file = pattern(c.file_size, 3);
      ASSERT_TRUE(test_write_file(srm, file));
      std::string log = capture_log([] { sram_load_all(); });
      size_t used = c.file_size < 8192 ? c.file_size : 8192;
      EXPECT_EQ(bytes(fake_sram).substr(0, used), file.substr(0, used));
      // A short file leaves the rest of the block as the core set it.
      EXPECT_EQ(bytes(fake_sram).substr(used), std::string(8192 - used, '\xEE'));
      // The search result is compared with warns as a bool, so the message must also be absent for
      // the files of 8192 and 100 bytes.
      EXPECT_EQ(log.find("SRAM is larger than implementation expects, doing partial load (truncating 32768 bytes to "
                         "8192).") != std::string::npos,
                c.warns)
         << log;
   }
}

TEST_F(save_ram, save_writes_each_block_and_a_block_without_size_writes_nothing)
{
   fake_sram.assign(8192, 0);
   std::memcpy(fake_sram.data(), "SAVE", 4);
   // With the clock block at size 0 the save must still report success, yet create no file for it.
   fake_rtc.clear();
   EXPECT_TRUE(sram_save_all());
   EXPECT_EQ(test_read_file(srm), bytes(fake_sram));
   EXPECT_FALSE(file_exists(rtc));
   EXPECT_FALSE(file_exists(srm + ".tmp"));
}

TEST_F(save_ram, a_failed_write_keeps_the_old_file_and_dumps_a_recovery_copy)
{
   ASSERT_TRUE(test_write_file(srm, "old save"));
   // A folder where the temporary file must go makes the write fail.
   ASSERT_TRUE(CreateDirectoryA((srm + ".tmp").c_str(), nullptr));
   std::string appdata = scratch.file("appdata");
   ASSERT_TRUE(CreateDirectoryA(appdata.c_str(), nullptr));
   redirect_appdata(appdata);
   // Leaves save RAM as the only block to save, so one failure, and exactly one recovery file, is
   // expected.
   fake_rtc.clear();
   fake_sram.assign(64, 'n');

   std::string log = capture_log([] { EXPECT_FALSE(sram_save_all()); });
   EXPECT_EQ(test_read_file(srm), "old save");
   EXPECT_NE(log.find("Failed to save SRAM."), std::string::npos) << log;
   std::vector<std::string> names = list_files(appdata);
   ASSERT_EQ(names.size(), 1u);
   // "Vantoro-recovery-" with memory id 0, then the date directly.
   EXPECT_EQ(names[0].rfind("Vantoro-recovery-02", 0), 0u) << names[0];
   // The prefix has 18 characters, so the whole name must have 18 + 19 = 37.
   EXPECT_EQ(names[0].size(), std::string("Vantoro-recovery-0").size() + 19);
   EXPECT_EQ(test_read_file(appdata + "\\" + names[0]), std::string(64, 'n'));
   RemoveDirectoryA((srm + ".tmp").c_str());
}

TEST_F(save_ram, autosave_writes_changes_only_and_retries_a_failed_write)
{
   config_get_ptr()->uints.autosave_interval = 1;
   fake_rtc.clear();
   ASSERT_TRUE(autosave_init());
   // Unchanged since the start: nothing is written.
   Sleep(1500);
   EXPECT_FALSE(file_exists(srm));

   // The lock keeps the autosave thread from reading the block while it is half changed.
   autosave_lock_all();
   // Copying in place leaves the vector's buffer where it is, so a pointer handed out earlier by
   // fake_memory_data stays valid.
   std::memcpy(fake_sram.data(), "ONE", 3);
   autosave_unlock_all();
   ASSERT_TRUE(wait_for([&] { return test_read_file(srm).substr(0, 3) == "ONE"; }));

   ASSERT_TRUE(CreateDirectoryA((srm + ".tmp").c_str(), nullptr));
   autosave_lock_all();
   std::memcpy(fake_sram.data(), "TWO", 3);
   autosave_unlock_all();
   // Long enough for two of the one-second intervals to pass while the temporary file cannot be
   // created.
   Sleep(2500);
   EXPECT_EQ(test_read_file(srm).substr(0, 3), "ONE") << "a failed autosave keeps the last good file";
   // Once the folder takes files again, the next interval writes the block.
   ASSERT_TRUE(RemoveDirectoryA((srm + ".tmp").c_str()));
   // The block has not changed again since the failed attempt, so this passes only if a failed
   // write still counts as unsaved.
   ASSERT_TRUE(wait_for([&] { return test_read_file(srm).substr(0, 3) == "TWO"; }));

   ULONGLONG before = GetTickCount64();
   autosave_deinit();
   EXPECT_LT(GetTickCount64() - before, 5000u) << "a sleeping thread is woken to quit";
}

// Either reason alone must make autosave_init refuse: first an interval of 0 with both blocks
// present, then an interval of 1 with both blocks empty.
TEST_F(save_ram, no_thread_without_an_interval_or_without_blocks)
{
   config_get_ptr()->uints.autosave_interval = 0;
   EXPECT_FALSE(autosave_init());
   config_get_ptr()->uints.autosave_interval = 1;
   fake_sram.clear();
   fake_rtc.clear();
   EXPECT_FALSE(autosave_init());
   autosave_deinit();
}

TEST(save_ram_program, the_second_run_starts_from_the_first_runs_save_file)
{
   // A core that can also run without content still keeps its saves when
   // it has content.
   for (const char *no_game : {"0", "1"})
   {
      SCOPED_TRACE(no_game);
      // A fresh folder for each value of no_game makes the counter start from nothing again, while
      // the two runs inside the loop share one save file.
      test_scratch_dir dir;
      std::string config = dir.file("null.cfg");
      // The saves' folder of its own: the program's would be shared.
      ASSERT_TRUE(test_write_file(config, "video_driver = \"null\"\naudio_driver = \"null\"\ninput_driver = \"null\"\n"
                                          "menu_driver = \"null\"\nconfig_save_on_exit = \"false\"\n"
                                          "savefile_directory = \"" +
                                             dir.path + "\"\n"));
      std::string content = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(content, "content"));
      std::string core = std::string(VANTORO_TEST_BINARY_DIR) + "/tests/test_core.dll";
      for (unsigned run = 1; run <= 2; run++)
      {
         program_run_result result = program_run({"-c", config, "-L", core, "--max-frames", "60", content},
                                                 {{"TEST_CORE_SRAM_COUNTER", "1"}, {"TEST_CORE_NO_GAME", no_game}});
         ASSERT_TRUE(result.started);
         EXPECT_EQ(result.exit_code, 0u) << result.err;
         std::string srm = test_read_file(dir.file("game.srm"));
         ASSERT_EQ(srm.size(), 8192u);
         // Reads the counter with its low byte first. The casts keep a byte of 0x80 or more from
         // turning negative before the two are combined.
         unsigned count = (unsigned char)srm[0] | (unsigned char)srm[1] << 8;
         // The counter goes up by one per frame, so the file holds 60 after the first run and 120
         // after the second; a run that ignored the old file would leave 60 again.
         EXPECT_EQ(count, 60u * run);
      }
   }
}

// The real program with both save folders set: the save RAM (autosaved
// while it runs, then written at exit) and the state saved at exit land in
// them, and nothing lands beside the content.
TEST(save_ram_program, saves_and_states_land_in_the_configured_folders)
{
   test_scratch_dir dir;
   const std::string saves = dir.file("saves"), states = dir.file("states"), games = dir.file("games");
   for (const std::string &folder : {saves, states, games})
      ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
   std::string config = dir.file("saves.cfg");
   // At 60 frames a second the 150 frames last 2.5 seconds, which leaves room for the one-second
   // autosave interval to pass twice.
   ASSERT_TRUE(test_write_file(config, "video_driver = \"null\"\n"
                                       "audio_driver = \"null\"\n"
                                       "input_driver = \"null\"\n"
                                       "menu_driver = \"null\"\n"
                                       "config_save_on_exit = \"false\"\n"
                                       "autosave_interval = \"1\"\n"
                                       "fastforward_ratio = \"1.0\"\n"
                                       "savestate_auto_save = \"true\"\n"
                                       "savefile_directory = \"" +
                                          saves + "\"\nsavestate_directory = \"" + states + "\"\n"));
   // The content has a folder to itself, so a save or state written beside it would show up in the
   // listing of games.
   std::string content = games + "\\game.bin";
   ASSERT_TRUE(test_write_file(content, "content"));

   // Limited to the core's 60 frames a second, long enough for the
   // autosave thread's second look, a second in.
   program_run_result run =
      program_run({"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), "--max-frames", "150", content});
   ASSERT_TRUE(run.started);
   EXPECT_EQ(run.exit_code, 0u) << run.err;
   // The save at exit would produce the same game.srm, so only this log line, which -v lets
   // through, shows that the autosave ran.
   EXPECT_NE(run.err.find("Autosaving SRAM to \"" + saves + "\\game.srm\""), std::string::npos) << run.err;
   std::vector<std::string> saved = list_files(saves);
   std::sort(saved.begin(), saved.end());
   EXPECT_EQ(saved, std::vector<std::string>({"game.rtc", "game.srm"}));
   EXPECT_EQ(list_files(states), std::vector<std::string>({"game.state.auto"}));
   EXPECT_EQ(list_files(games), std::vector<std::string>({"game.bin"})) << run.err;
   EXPECT_EQ(test_read_file(states + "\\game.state.auto").substr(0, 4), "TCST");
}
