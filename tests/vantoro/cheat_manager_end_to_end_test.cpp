#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

// These run under an X server of their own
// (vantoro.movies_and_cheats_under_a_display): the content's cheat file
// is found in the cheat database, its core cheat goes to the test core
// and its front-end cheat writes the core's system RAM every frame; the
// core shows its first RAM bytes in a band at the top of its picture and
// logs them, and sets byte 0 back to 0 after each frame it draws, so a
// cheat's value shows only while the cheat is on.
namespace
{
// The first RAM byte of a line "ram FRAME BYTES"; -1 for other lines.
int ram_byte0(const std::string &line)
{
   unsigned frame = 0, byte = 0;
   return sscanf(line.c_str(), "ram %u %2x", &frame, &byte) == 2 ? (int)byte : -1;
}

class cheat_end_to_end : public ::testing::Test
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
      content = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(content, "content"));
      std::string folder = dir.file("cheats");
      CreateDirectoryA(folder.c_str(), NULL);
      CreateDirectoryA((folder + "\\test core").c_str(), NULL);
      cheat_file = folder + "\\test core\\game.cht";
   }

   void TearDown() override
   {
      if (run.thread.joinable())
         program_keys_finish(&run);
   }

   void start(const std::string &cheats)
   {
      ASSERT_TRUE(test_write_file(cheat_file, cheats));
      std::string config = dir.file("keys.cfg");
      ASSERT_TRUE(test_write_file(config, program_keys_config() +
                                             "fastforward_ratio = \"1.0\"\n"
                                             "apply_cheats_after_load = \"true\"\n"
                                             "cheat_database_path = \"" +
                                             dir.file("cheats") + "\"\n"));
      ASSERT_TRUE(
         program_keys_start(&run, {"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), content},
                            {{"TEST_CORE_RAM_ROW", "1"}, {"TEST_CORE_RAM_RESET", "1"}, {"TEST_CORE_MEMORY_MAP", "1"}},
                            dir.file("core.log")))
         << run.error;
   }

   // The lines of the log from its start.
   std::vector<std::string> log_lines(void)
   {
      std::vector<std::string> out;
      std::istringstream in(test_read_file(run.log));
      std::string line;
      while (std::getline(in, line))
         out.push_back(line);
      return out;
   }

   // Until count more "ram" lines have been logged.
   bool frames_pass(unsigned count)
   {
      for (unsigned i = 0; i < count; i++)
         if (!program_keys_wait_log(&run, [](const std::string &line) { return ram_byte0(line) >= 0; }))
            return false;
      return true;
   }

   // The blue of the screen at the middle of a cell of the band: the value
   // of RAM byte cell.
   int screen_cell(unsigned cell, const std::string &name)
   {
      RECT client = {};
      GetClientRect(run.window, &client);
      int w = client.right, h = client.bottom;
      int vw = w, vh = h, x0 = 0, y0 = 0;
      if (w * 3 > h * 4)
      {
         vw = h * 4 / 3;
         x0 = (w - vw) / 2;
      }
      else
      {
         vh = w * 3 / 4;
         y0 = (h - vh) / 2;
      }
      POINT at = {x0 + (int)((cell * 16 + 8) * vw / 320), y0 + 8 * vh / 240};
      ClientToScreen(run.window, &at);
      return test_screen_blue(dir, name, at.x, at.y);
   }

   void quit(void)
   {
      ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << run.error;
      EXPECT_TRUE(program_keys_wait_exit(&run)) << run.error;
      program_keys_send(&run, "keyup Escape");
      EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << run.result.err;
   }

   test_scratch_dir dir;
   program_keys_run run;
   std::string content;
   std::string cheat_file;
};
} // namespace

// The front-end cheat holds RAM byte 0 at its value every frame until the
// cheat-toggle key turns it off; the file written at unload keeps it off.
TEST_F(cheat_end_to_end, a_cheat_holds_its_byte_until_its_key_turns_it_off)
{
   start("cheats = \"2\"\n"
         "cheat0_desc = \"Byte zero\"\n"
         "cheat0_enable = \"true\"\n"
         "cheat0_handler = \"1\"\n"
         "cheat0_cheat_type = \"1\"\n"
         "cheat0_memory_search_size = \"3\"\n"
         "cheat0_address = \"0\"\n"
         "cheat0_value = \"77\"\n"
         "cheat1_desc = \"A code for the core\"\n"
         "cheat1_code = \"ABCD-1234\"\n"
         "cheat1_enable = \"true\"\n");
   if (HasFatalFailure())
      return;
   EXPECT_NE(test_read_file(run.log).find("kelo_cheat_set 0 1 ABCD-1234\n"), std::string::npos);
   ASSERT_TRUE(program_keys_wait_log(&run, [](const std::string &line) { return ram_byte0(line) == 77; })) << run.error;
   ASSERT_TRUE(frames_pass(30)) << run.error;
   EXPECT_EQ(screen_cell(0, "on"), 77);

   // "u" is the cheat toggle; the selection starts at cheat 0.
   ASSERT_TRUE(program_keys_send(&run, "keydown u")) << run.error;
   ASSERT_TRUE(program_keys_wait_log(&run, [](const std::string &line) { return line == "kelo_cheat_reset"; }))
      << run.error;
   ASSERT_TRUE(program_keys_send(&run, "keyup u")) << run.error;
   ASSERT_TRUE(frames_pass(30)) << run.error;
   EXPECT_EQ(screen_cell(0, "off"), 0);
   quit();

   // From the first frame with the cheat's value on, every frame shows it
   // until the toggle; the frame run on the toggle's pass still shows the
   // last write, every one after it 0.
   std::vector<std::string> lines = log_lines();
   size_t i = 0;
   while (i < lines.size() && ram_byte0(lines[i]) != 77)
      i++;
   std::vector<int> on, off;
   bool toggled = false, set_again = false;
   for (; i < lines.size(); i++)
   {
      if (lines[i] == "kelo_cheat_reset")
         toggled = true;
      set_again = set_again || (toggled && lines[i] == "kelo_cheat_set 0 1 ABCD-1234");
      int byte = ram_byte0(lines[i]);
      if (byte >= 0)
         (toggled ? off : on).push_back(byte);
   }
   EXPECT_TRUE(set_again) << "the toggle applies the core's cheats again";
   ASSERT_GE(on.size(), 30u);
   EXPECT_EQ(on, std::vector<int>(on.size(), 77));
   ASSERT_GE(off.size(), 30u);
   EXPECT_EQ(off[0], 77);
   EXPECT_EQ(std::vector<int>(off.begin() + 1, off.end()), std::vector<int>(off.size() - 1, 0));

   std::string written = test_read_file(cheat_file);
   EXPECT_EQ(written.rfind("cheat0_address = \"0\"\n", 0), 0u) << "sorted: " << written;
   EXPECT_NE(written.find("cheat0_enable = \"false\"\n"), std::string::npos) << written;
   EXPECT_NE(written.find("cheat0_value = \"77\"\n"), std::string::npos) << written;
   EXPECT_NE(written.find("cheat1_enable = \"true\"\n"), std::string::npos) << written;
   EXPECT_NE(written.find("cheat1_code = \"ABCD-1234\"\n"), std::string::npos) << written;
   EXPECT_NE(written.find("cheats = \"2\"\n"), std::string::npos) << written;
}

// Cheats aimed outside the core's memory or at a block's last bytes with
// wider items are skipped and told once; one writing 0 four billion times
// over stops after a pass over the memory, and the run goes on.
TEST_F(cheat_end_to_end, a_hostile_cheat_file_leaves_the_ram_untouched)
{
   start("cheats = \"4\"\n"
         "cheat0_enable = \"true\"\n"
         "cheat0_handler = \"1\"\n"
         "cheat0_address = \"4294967280\"\n"
         "cheat0_value = \"85\"\n"
         "cheat1_enable = \"true\"\n"
         "cheat1_handler = \"1\"\n"
         "cheat1_memory_search_size = \"4\"\n"
         "cheat1_address = \"4\"\n"
         "cheat1_value = \"43690\"\n"
         "cheat2_enable = \"true\"\n"
         "cheat2_handler = \"1\"\n"
         "cheat2_memory_search_size = \"5\"\n"
         "cheat2_address = \"7\"\n"
         "cheat2_value = \"4294967295\"\n"
         "cheat3_enable = \"true\"\n"
         "cheat3_handler = \"1\"\n"
         "cheat3_address = \"1\"\n"
         "cheat3_value = \"0\"\n"
         "cheat3_repeat_count = \"4000000000\"\n");
   if (HasFatalFailure())
      return;
   ASSERT_TRUE(frames_pass(120)) << run.error;
   EXPECT_EQ(screen_cell(4, "hostile"), 0);
   quit();

   unsigned frames = 0;
   for (const std::string &line : log_lines())
      if (ram_byte0(line) >= 0)
      {
         frames++;
         EXPECT_EQ(line.substr(line.rfind(' ') + 1), std::string(32, '0')) << line;
      }
   EXPECT_GE(frames, 120u);
   for (const char *told :
        {"Cheat #0 skips address 4294967280", "Cheat #1 skips address 4:", "Cheat #2 skips address 7:"})
   {
      size_t at = run.result.err.find(told);
      EXPECT_NE(at, std::string::npos) << told << "\n" << run.result.err;
      EXPECT_EQ(run.result.err.find(told, at + 1), std::string::npos) << told << " told twice";
   }
}
