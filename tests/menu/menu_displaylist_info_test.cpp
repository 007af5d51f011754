/*
 * Checks the menu's read-only information lists: system, core, performance counter, achievement
 * and network rows. For the system list a recording platform driver returns whatever a test stored
 * in the shared fake record, so exact lines can be expected; a few checks ask the real platform
 * instead. The core tests build core_info records by hand or load them from an information file in
 * a scratch directory. Most checks reduce the list to its row texts and compare those, and rows
 * from an earlier build must be cleared before the next one.
 */
#include "menu/menu_displaylist.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_line.h"
#include "config/configuration.h"
#include "core/core_info.h"
#include "frontend/frontend_driver.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/menu_entries.h"
#include "network/net_ifinfo.h"
#include "runloop.h"
#include "tests/menu/menu_displaylist_test_support.h"
#include "tests/support/test_support.h"

namespace
{
using rows = std::vector<displaylist_row>;

// What the recording platform driver answers, and what it was asked.
struct
{
   unsigned arch;
   // Returned by the driver's get_free_mem operation; the memory lines print it as the first
   // figure, before the slash.
   uint64_t used;
   uint64_t total;
   enum frontend_powerstate power;
   int percent;
   std::vector<std::string> calls;
} fake;

// The cast lets a test return numbers outside the named architectures, such as 9.
enum frontend_architecture fake_arch(void)
{
   fake.calls.push_back("get_architecture");
   return (enum frontend_architecture)fake.arch;
}

uint64_t fake_used(void)
{
   fake.calls.push_back("get_free_mem");
   return fake.used;
}

uint64_t fake_total(void)
{
   fake.calls.push_back("get_total_mem");
   return fake.total;
}

void fake_os(char *name, size_t size, int *major, int *minor)
{
   fake.calls.push_back("get_os");
   snprintf(name, size, "Testix");
   *major = 6;
   *minor = 2;
}

// The seconds are fixed because no expected line shows them; the state and the percentage come
// from the record.
enum frontend_powerstate fake_power(int *seconds, int *percent)
{
   fake.calls.push_back("get_powerstate");
   *seconds = 60;
   *percent = fake.percent;
   return fake.power;
}

// Starts from a zeroed struct, so operations not assigned here stay null. The ident is what the
// "Frontend identifier" line prints.
struct frontend_driver recording_frontend(void)
{
   struct frontend_driver d = {};
   d.get_os = fake_os;
   d.get_architecture = fake_arch;
   d.get_powerstate = fake_power;
   d.get_total_mem = fake_total;
   d.get_free_mem = fake_used;
   d.ident = "recorder";
   return d;
}

std::vector<std::string> paths(const struct file_list *list)
{
   std::vector<std::string> out;
   for (const displaylist_row &row : displaylist_rows(list))
      out.push_back(row.path);
   return out;
}

// Keeps the lines in list order. rfind with position 0 can only match at the very start, so a
// prefix found later in a line does not count.
std::vector<std::string> starting_with(const std::vector<std::string> &lines, const std::string &prefix)
{
   std::vector<std::string> out;
   for (const std::string &line : lines)
      if (line.rfind(prefix, 0) == 0)
         out.push_back(line);
   return out;
}

class displaylist_info_test : public displaylist_test
{
protected:
   void SetUp() override
   {
      displaylist_test::SetUp();
      // The record is shared by the tests in this file, so it is wiped before each one. Zero
      // memory figures also keep the memory lines out unless a test sets them.
      fake = {};
      fake.power = FRONTEND_POWERSTATE_NO_SOURCE;
   }

   // Clears the list first, so it can be called repeatedly within one test. It calls the builder
   // directly and not through displaylist_fill, because that is how a driver of the test's
   // choosing, or none, can be passed in.
   std::vector<std::string> system_lines(const struct frontend_driver *frontend)
   {
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
      displaylist_system_info(&info, frontend);
      return paths(info.list);
   }
};

// A zero in either figure drops all three lines. In the last case 3 GB + 5 MB + 7 bytes is
// 3226468359 bytes; whole megabytes give 3 * 1024 + 5 = 3077 and whole gigabytes 3, so the smaller
// units are rounded down.
TEST_F(displaylist_info_test, memory_lines_come_all_three_or_not_at_all)
{
   const struct frontend_driver frontend = recording_frontend();
   const struct
   {
      uint64_t used;
      uint64_t total;
      std::vector<std::string> lines;
   } cases[] = {
      {0, 0, {}},
      {0, 8ull << 30, {}},
      {1ull << 30, 0, {}},
      {(3ull << 30) + (5ull << 20) + 7,
       8ull << 30,
       {"Memory in bytes: 3226468359/8589934592 B", "Memory in bytes: 3077/8192 MB", "Memory in bytes: 3/8 GB"}},
   };
   for (const auto &c : cases)
   {
      fake.used = c.used;
      fake.total = c.total;
      EXPECT_EQ(starting_with(system_lines(&frontend), "Memory"), c.lines) << c.used << "/" << c.total;
   }
}

// Covers one value beyond each end of the named range: 0 and 9 both read "N/A". The table needs
// one entry for each number the loop visits.
TEST_F(displaylist_info_test, the_architecture_line_names_values_one_to_eight)
{
   const struct frontend_driver frontend = recording_frontend();
   const char *names[] = {"N/A", "x86", "x64", "PPC", "ARM", "ARMv7", "ARMv8", "MIPS", "Tilera", "N/A"};
   for (unsigned arch = 0; arch <= 9; arch++)
   {
      fake.arch = arch;
      EXPECT_EQ(starting_with(system_lines(&frontend), "CPU Architecture:"),
                std::vector<std::string>{std::string("CPU Architecture: ") + names[arch]})
         << arch;
   }
   // No platform driver: no operation to ask, so value 0.
   EXPECT_EQ(starting_with(system_lines(nullptr), "CPU Architecture:"),
             std::vector<std::string>{"CPU Architecture: N/A"});
}

// The first eight lines are compared exactly and in order. The feature lines that follow are
// checked by sample, by count and by their two ends.
TEST_F(displaylist_info_test, the_system_lines_in_order_with_their_own_separators)
{
   const struct frontend_driver frontend = recording_frontend();
   fake.arch = 2;
   fake.percent = 87;
   fake.power = FRONTEND_POWERSTATE_CHARGING;
   std::vector<std::string> lines = system_lines(&frontend);
   // Eight lines are cut off as the head below, and at least one more must follow for front() and
   // back() on the features to be valid.
   ASSERT_GT(lines.size(), 8u);

   char compiler[255] = "";
   // The compiler text and the processor count depend on the build and the machine, so the
   // expected values are asked for here and not written out.
   runloop_compiler_string(2, compiler, sizeof(compiler));
   SYSTEM_INFO system = {};
   GetSystemInfo(&system);
   const std::vector<std::string> head = {
      std::string("Build date: ") + __DATE__,
      compiler,
      "CPU Features: ",
      "CPU Architecture: x64",
      "CPU Cores: " + std::to_string(system.dwNumberOfProcessors) + "\n",
      "Frontend identifier: recorder",
      "Frontend OS : Testix (v6.2)",
      "Power source: 87% (Charging)",
   };
   // The memory figures are still zero in this test, so no memory lines stand between the power
   // line and the first feature.
   EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + (long)head.size()), head);
   EXPECT_NE(std::string(compiler).find("GCC"), std::string::npos);

   // Features: " : " for the network command interface and gamepad lines,
   // ": " everywhere else.
   std::vector<std::string> features(lines.begin() + (long)head.size(), lines.end());
   const std::vector<std::string> expected_some = {
      "KeloraDB support: Yes",
      "Network Command interface support : Yes",
      "Network Gamepad support : No",
      "Cocoa support: No",
      "PNG support (KPNG): Yes",
      "XAudio2 support: Yes",
      "HLSL support: Yes",
      "GLSL support: No",
      "Netplay (peer-to-peer) support: Yes",
      "Libusb support: No",
   };
   // Counting exactly one also catches a line that is listed twice.
   for (const std::string &line : expected_some)
      EXPECT_EQ(std::count(features.begin(), features.end(), line), 1) << line;
   // The total is fixed, so adding or removing a feature line means changing this number as well.
   EXPECT_EQ(features.size(), 55u);
   EXPECT_EQ(features.back(), "Libusb support: No");
   EXPECT_EQ(features.front(), "KeloraDB support: Yes");
}

// The two states without a percentage leave a double space after the colon. The on-power-source
// state is the one worded "Discharging".
TEST_F(displaylist_info_test, the_power_line_for_each_state)
{
   const struct frontend_driver frontend = recording_frontend();
   const struct
   {
      enum frontend_powerstate state;
      int percent;
      const char *line;
   } cases[] = {
      {FRONTEND_POWERSTATE_NONE, 0, "Power source:  N/A"},
      {FRONTEND_POWERSTATE_NO_SOURCE, 0, "Power source:  (No source)"},
      {FRONTEND_POWERSTATE_CHARGED, 100, "Power source: 100% (Charged)"},
      {FRONTEND_POWERSTATE_ON_POWER_SOURCE, 41, "Power source: 41% (Discharging)"},
   };
   for (const auto &c : cases)
   {
      fake.power = c.state;
      fake.percent = c.percent;
      EXPECT_EQ(starting_with(system_lines(&frontend), "Power source"), std::vector<std::string>{c.line});
   }
}

// With every operation null, the lines that depend on one are left out. Searching for "Frontend"
// shows that the OS line is gone too, since only the identifier comes back.
TEST_F(displaylist_info_test, a_driver_without_operations_gives_only_its_identifier)
{
   struct frontend_driver bare = {};
   bare.ident = "bare";
   std::vector<std::string> lines = system_lines(&bare);
   EXPECT_EQ(starting_with(lines, "Frontend"), std::vector<std::string>{"Frontend identifier: bare"});
   EXPECT_TRUE(starting_with(lines, "Memory").empty());
   EXPECT_TRUE(starting_with(lines, "Power").empty());
}

// Goes through displaylist_fill, which takes no driver, so the answers come from the platform the
// test runs on. It therefore expects a 64-bit x86 Windows process whose memory figures are not
// zero.
TEST_F(displaylist_info_test, the_list_is_pushed_with_fresh_indices_and_asks_the_real_platform)
{
   displaylist_request_free_texts(&info);
   ASSERT_TRUE(displaylist_fill(DL_SYSTEM_INFO, &info));
   EXPECT_TRUE(info.push);
   EXPECT_TRUE(info.refresh_indices);
   std::vector<std::string> lines = paths(info.list);
   EXPECT_EQ(starting_with(lines, "Frontend identifier"), std::vector<std::string>{"Frontend identifier: win32"});
   EXPECT_EQ(starting_with(lines, "CPU Architecture:"), std::vector<std::string>{"CPU Architecture: x64"});
   EXPECT_EQ(starting_with(lines, "Memory").size(), 3u);
}

// An information file that is empty is not the same as none: the empty one gives no placeholder,
// and its delete row follows the updater switch.
TEST_F(displaylist_info_test, core_information_shows_only_the_keys_present)
{
   // Parsed from an empty string, so the record has a file but no keys in it.
   struct config_file *file = config_file_new_from_string("");
   ASSERT_NE(file, nullptr);
   struct core_info bare = {};
   bare.config = file;
   struct settings *settings = config_get_ptr();

   settings->bools.menu_show_core_updater = true;
   displaylist_core_info(&info, &bare);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Delete core", "core_delete", 140}}));

   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   settings->bools.menu_show_core_updater = false;
   displaylist_core_info(&info, &bare);
   EXPECT_TRUE(displaylist_rows(info.list).empty());

   // No record, or one without an information file: the placeholder and
   // the delete row whatever the updater switch says.
   const struct core_info no_file = {};
   // The switch is still off from the step above, so a delete row here cannot come from it. The
   // cast gives both list elements the same type, which the braced list needs.
   for (const struct core_info *record : {(const struct core_info *)nullptr, &no_file})
   {
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
      displaylist_core_info(&info, record);
      EXPECT_EQ(displaylist_rows(info.list),
                (rows{{"No core information available.", "no_core_information_available", 0},
                      {"Delete core", "core_delete", 140}}));
   }
   // The record only borrows the file, so the test releases it after the last use.
   config_file_free(file);
}

// Bars in the file's lists turn into ", " in the rows, except in the notes, where each part
// becomes a row of its own. Only c.bin is put in the system folder, so the one required firmware
// with a description is missing and the optional one is present.
TEST_F(displaylist_info_test, core_information_from_a_real_information_file)
{
   test_scratch_dir dir;
   ASSERT_TRUE(test_write_file(dir.file("demo_kelora.dll"), "x"));
   ASSERT_TRUE(test_write_file(dir.file("demo_kelora.info"),
                               "corename = \"Demo\"\ndisplay_name = \"Demo (Test)\"\nsystemname = \"Toy\"\n"
                               "authors = \"Ann|Bob\"\nsupported_extensions = \"toy|bin\"\n"
                               "firmware_count = 3\nfirmware0_path = \"a.bin\"\n"
                               "firmware1_path = \"b.bin\"\nfirmware1_desc = \"Boot ROM\"\n"
                               "firmware2_path = \"c.bin\"\nfirmware2_desc = \"Extra\"\nfirmware2_opt = \"true\"\n"
                               "notes = \"First note|Second note\"\n"));
   CreateDirectoryA(dir.file("system").c_str(), nullptr);
   ASSERT_TRUE(test_write_file(dir.file("system\\c.bin"), "x"));
   struct settings *settings = config_get_ptr();
   strcpy(settings->paths.system_directory, dir.file("system").c_str());
   settings->bools.menu_show_core_updater = false;
   // The same scratch folder serves for the core and for its information file. The current core
   // has to be found in this list before core_info_current_get is used below.
   ASSERT_TRUE(core_info_init_list(dir.path.c_str(), dir.path.c_str(), "dll", false));
   ASSERT_TRUE(core_info_current_find(dir.file("demo_kelora.dll").c_str()));

   // Cleared beforehand, so that the flag read at the end can only have been set while the list
   // was built.
   runloop_ctl(RUNLOOP_CTL_CLEAR_FIRMWARE_MISSING, nullptr);
   displaylist_core_info(&info, core_info_current_get());
   EXPECT_EQ(paths(info.list), (std::vector<std::string>{
                                  "Core name: Demo",
                                  "Core label: Demo (Test)",
                                  "System name: Toy",
                                  "Authors: Ann, Bob",
                                  "Supported extensions: toy, bin",
                                  "Firmware(s): ",
                                  // a.bin has no description: no line of its own.
                                  "(!) Missing, Required: Boot ROM",
                                  "(!) Present, Optional: Extra",
                                  "First note",
                                  "Second note",
                               }));
   // Required firmware is missing from the system folder, which is enough to raise the flag.
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_FIRMWARE_MISSING, nullptr));
   core_info_deinit_list();
}

// Neither firmware entry has a description, so neither gets a row, yet their files are still
// looked for and decide the missing flag.
TEST_F(displaylist_info_test, firmware_without_descriptions_shows_the_header_alone)
{
   test_scratch_dir dir;
   ASSERT_TRUE(test_write_file(dir.file("demo_kelora.dll"), "x"));
   ASSERT_TRUE(test_write_file(dir.file("demo_kelora.info"), "firmware_count = 2\nfirmware0_path = \"a.bin\"\n"
                                                             "firmware1_path = \"b.bin\"\nfirmware1_opt = \"true\"\n"));
   ASSERT_TRUE(test_write_file(dir.file("a.bin"), "x"));
   struct settings *settings = config_get_ptr();
   strcpy(settings->paths.system_directory, dir.path.c_str());
   settings->bools.menu_show_core_updater = false;
   ASSERT_TRUE(core_info_init_list(dir.path.c_str(), dir.path.c_str(), "dll", false));
   ASSERT_TRUE(core_info_current_find(dir.file("demo_kelora.dll").c_str()));

   // Raised beforehand, the opposite of the test above, so that the final check proves the list
   // clears the flag.
   runloop_ctl(RUNLOOP_CTL_SET_FIRMWARE_MISSING, nullptr);
   displaylist_core_info(&info, core_info_current_get());
   // The label falls back to the core file's name.
   EXPECT_EQ(paths(info.list), (std::vector<std::string>{"Core label: demo_kelora.dll", "Firmware(s): "}));
   // The required file is there, only the optional one is missing.
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_FIRMWARE_MISSING, nullptr));
   core_info_deinit_list();
}

// A row's type is the base plus the counter's place in the table. Here A is at 0 and C at 2, so
// the core base 726 gives 726 and 728, and the frontend base 790 gives 790 and 792. The null entry
// and the one without a name get no row, but the null entry still uses up number 1.
TEST_F(displaylist_info_test, counters_are_numbered_by_position_missing_ones_included)
{
   struct perf_counter a = {"A", 0, 0, 0, true};
   struct perf_counter unnamed = {};
   struct perf_counter c = {"C", 0, 0, 0, true};
   struct perf_counter *counters[] = {&a, nullptr, &c, &unnamed};
   displaylist_perf_counters(&info, counters, 4, DISPLAYLIST_PERF_CORE_BASE);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"A", "", 726}, {"C", "", 728}}));

   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   displaylist_perf_counters(&info, counters, 3, DISPLAYLIST_PERF_FRONTEND_BASE);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"A", "", 790}, {"C", "", 792}}));

   // Two ways of having nothing to show: a table with a count of 0, and a count of 3 with no
   // table.
   for (unsigned count : {0u, 3u})
   {
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
      displaylist_perf_counters(&info, count ? nullptr : counters, count, DISPLAYLIST_PERF_CORE_BASE);
      EXPECT_EQ(displaylist_rows(info.list), (rows{{"No performance counters.", "no_performance_counters", 0}}));
   }
}

TEST_F(displaylist_info_test, the_reporting_lists_and_their_tails)
{
   // Other tests may have registered core counters in the same process; the first case needs none.
   perf_forget_core_counters();
   const struct
   {
      enum displaylist_type type;
      rows expected;
   } cases[] = {
      {DL_PERFCOUNTERS_CORE, {{"No performance counters.", "no_performance_counters", 0}}},
      {DL_ACHIEVEMENTS, {{"No achievements to display.", "no_achievements_to_display", 0}}},
      {DL_CORE_INFO,
       {{"No core information available.", "no_core_information_available", 0}, {"Delete core", "core_delete", 140}}},
   };
   for (const auto &c : cases)
   {
      info = request();
      // Raised beforehand, so that the check on the counter list proves the fill lowers it.
      info.refresh_indices = true;
      ASSERT_TRUE(displaylist_fill(c.type, &info)) << c.type;
      EXPECT_EQ(displaylist_rows(info.list), c.expected) << c.type;
      EXPECT_TRUE(info.push) << c.type;
      if (c.type != DL_PERFCOUNTERS_CORE)
         continue;
      EXPECT_FALSE(info.refresh_indices);
   }

   // One row per interface the system reports, or the empty list's row.
   info = request();
   ASSERT_TRUE(displaylist_fill(DL_NETWORK_INFO, &info));
   // Zeroed so that the size is 0 if the query fails; the clean-up loop then does nothing and the
   // last free receives null.
   struct net_ifinfo interfaces = {};
   const bool listed = net_interfaces_get(&interfaces);
   const rows shown = displaylist_rows(info.list);
   if (!listed || interfaces.size == 0)
      EXPECT_EQ(shown, (rows{{"No settings found.", "menu_label_no_settings_found", 0}}));
   else
   {
      // The sizes must agree before shown[i] is read in the loop.
      ASSERT_EQ(shown.size(), interfaces.size);
      // Only the part up to the interface name is compared; the address after it is left
      // unchecked.
      for (size_t i = 0; i < interfaces.size; i++)
         EXPECT_EQ(shown[i].path.rfind(std::string("Interface (") + interfaces.entries[i].name + ") : ", 0), 0u)
            << shown[i].path;
   }
   for (size_t i = 0; i < interfaces.size; i++)
   {
      // The name and host strings are separate allocations, so they are released before the array
      // that holds their pointers.
      free(interfaces.entries[i].name);
      free(interfaces.entries[i].host);
   }
   free(interfaces.entries);
   EXPECT_TRUE(info.push);
}
} // namespace
