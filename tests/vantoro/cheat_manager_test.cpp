/*
 * Tests the cheat list, its files and the memory search against a fake core that writes down the
 * cheat calls it gets. A base fixture installs that fake and clears the shared globals, and three
 * fixtures derive from it: one writes cheat files, one supplies the names a cheat path is built
 * from, one lays out a small core memory. The list, the core API table and the message queue
 * outlive a single test, so what a test sets must be undone in teardown. Memory tests fill the
 * blocks, set up cheats or a search, step a frame or run a pass, then compare bytes. The rumble
 * test uses no fixture and moves a clock by hand.
 */
#include "cheat_manager.h"

#include "command.h"
#include "config/configuration.h"
#include "content/save_ram.h"
#include "core/core.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "movie.h"
#include "run/paths.h"
#include "runloop.h"
#include "runloop_iterate.h"
#include "tests/input/input_test_driver.h"
#include "tests/support/test_support.h"
#include "vantoro.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Calls the fakes received, oldest first. It is a global because the core API table takes plain
// function pointers, which can't carry a fixture with them.
std::vector<std::string> core_calls;

// Writes a bare "reset", so a test can check that the reset comes before the cheats that are set
// again after it.
void KELO_CALLCONV fake_cheat_reset(void)
{
   core_calls.push_back("reset");
}

// Builds one text per call, such as "0 on AAAA" for index 0, enabled, code "AAAA". The code is
// appended to a std::string, so it must not be null: a cheat without a code has to be held back
// before this point.
void KELO_CALLCONV fake_cheat_set(unsigned index, bool enabled, const char *code)
{
   core_calls.push_back(std::to_string(index) + (enabled ? " on " : " off ") + code);
}

// Base fixture: a core API table holding the two fakes, both cheat flags down, an empty call log
// and a live message queue. It allocates no list, so each test makes the one it needs.
class cheat_manager : public ::testing::Test
{
protected:
   void SetUp() override
   {
      core_calls.clear();
      // Tests that need core memory add get_memory_size and get_memory_data to this same table;
      // TearDown empties the whole of it.
      core_api_table_ptr()->cheat_reset = fake_cheat_reset;
      core_api_table_ptr()->cheat_set = fake_cheat_set;
      // cheats_used stays up once a cheat has been applied, so without this line a test could see
      // the flag raised by the one before it.
      cheats_active = cheats_used = false;
      // The search tests pull their messages from this queue, so it has to exist before any of
      // them runs.
      runloop_msg_queue_init();
      *log_verbosity_flag() = true;
   }
   void TearDown() override
   {
      *log_verbosity_flag() = false;
      runloop_msg_queue_deinit();
      // Drops the list with its texts, so the next test starts with no cheats.
      cheat_manager_state_free();
      *core_api_table_ptr() = {};
   }
};
} // namespace

// Core cheats are numbered in list order among the enabled core cheats; a
// code-less one keeps its number, front-end cheats take none.
TEST_F(cheat_manager, enabled_core_cheats_reach_the_core_numbered_in_order)
{
   // The five cheats cover the cases: enabled with a code, front-end, enabled without a code,
   // disabled, and enabled again to show the number reached.
   cheat_manager_alloc(5);
   struct cheat_state *state = cheat_manager_get_state();
   ASSERT_EQ(state->count, 5u);
   // This pointer goes into the list's array, so it holds just as long as nothing allocates or
   // resizes the list.
   struct cheat_record *c = state->cheats;
   c[0].enable = true;
   // Texts are heap copies because the list releases them itself; a string literal here would end
   // up being freed.
   c[0].code = strdup("AAAA");
   c[1].enable = true;
   c[1].handler = CHEAT_HANDLER_FRONTEND;
   c[1].code = strdup("BBBB");
   c[2].enable = true;         // no code
   c[3].code = strdup("DDDD"); // disabled
   c[4].enable = true;
   c[4].code = strdup("EEEE");
   test_scratch_dir dir;
   test_stderr_capture capture(dir.file("err.txt"));
   cheat_manager_apply_cheats();
   // Cheat 0 takes number 0, the front-end cheat 1 takes none, cheat 2 uses up number 1 without a
   // call, the disabled cheat 3 takes none, so cheat 4 arrives as number 2.
   EXPECT_EQ(core_calls, (std::vector<std::string>{"reset", "0 on AAAA", "2 on EEEE"}));
   EXPECT_TRUE(cheats_active);
   EXPECT_TRUE(cheats_used);
   EXPECT_NE(capture.finish().find("Applying cheat changes.\n"), std::string::npos);

   // Nothing enabled: the core is reset, the sticky flag stays.
   for (unsigned i = 0; i < 5; i++)
      c[i].enable = false;
   // Emptied so that the comparison below sees the calls of the second apply alone.
   core_calls.clear();
   cheat_manager_apply_cheats();
   // The reset goes out even with nothing left to set; otherwise the core would keep running the
   // cheats of the first apply.
   EXPECT_EQ(core_calls, (std::vector<std::string>{"reset"}));
   EXPECT_FALSE(cheats_active);
   EXPECT_TRUE(cheats_used);
}

// The text is the description if there is one, else the code. The whole captured output is
// compared, so an extra line for the index past the list would fail the test too.
TEST_F(cheat_manager, the_toggle_message_names_the_cheat_or_its_code)
{
   cheat_manager_alloc(2);
   struct cheat_state *state = cheat_manager_get_state();
   state->cheats[0].desc = strdup("Infinite lives");
   state->cheats[0].enable = true;
   // No description here, so the message has to fall back on the code; enable is left as
   // allocated, which gives the [OFF].
   state->cheats[1].code = strdup("1234-5678");
   test_scratch_dir dir;
   test_stderr_capture capture(dir.file("err.txt"));
   cheat_manager_toggle_msg(state, 0);
   cheat_manager_toggle_msg(state, 1);
   cheat_manager_toggle_msg(state, 2); // past the list: nothing
   EXPECT_EQ(capture.finish(), "[INFO] Cheat: #0 [ON]: Infinite lives\n[INFO] Cheat: #1 [OFF]: 1234-5678\n");
}

// Having no list differs from having one with nothing enabled: here not even the reset reaches the
// core. The state itself can still be read after the free, with search_size at 3.
TEST_F(cheat_manager, without_a_list_nothing_is_applied)
{
   cheat_manager_state_free();
   cheat_manager_apply_cheats();
   EXPECT_TRUE(core_calls.empty());
   EXPECT_EQ(cheat_manager_get_state()->search_size, 3u);
}

// Growing keeps the cheats and gives new ones the realloc defaults;
// shrinking releases the texts of the cheats dropped.
TEST_F(cheat_manager, realloc_keeps_the_cheats_below_the_new_count)
{
   // The first call starts from no list at all, so realloc also serves to create one.
   ASSERT_TRUE(cheat_manager_realloc(2, CHEAT_HANDLER_CORE));
   struct cheat_state *state = cheat_manager_get_state();
   state->cheats[1].desc = strdup("kept");
   // The handler passed in goes to the added cheats; cheat 1 keeps the core handler it was made
   // with.
   ASSERT_TRUE(cheat_manager_realloc(4, CHEAT_HANDLER_FRONTEND));
   EXPECT_EQ(cheat_manager_get_size(), 4u);
   EXPECT_STREQ(state->cheats[1].desc, "kept");
   EXPECT_EQ(state->cheats[1].handler, (unsigned)CHEAT_HANDLER_CORE);
   // Refers into the array, so it must not be used after the shrinking realloc below. The state
   // pointer stays usable, as the array is reached through it afresh each time.
   const struct cheat_record &added = state->cheats[3];
   EXPECT_EQ(added.index, 3u);
   EXPECT_EQ(added.handler, (unsigned)CHEAT_HANDLER_FRONTEND);
   EXPECT_EQ(added.cheat_type, 1u);
   EXPECT_EQ(added.memory_search_size, 3u);
   EXPECT_EQ(added.repeat_count, 1u);
   EXPECT_EQ(added.repeat_add_to_value, 0u);
   EXPECT_EQ(added.repeat_add_to_address, 1u);
   EXPECT_FALSE(added.enable);
   ASSERT_TRUE(cheat_manager_realloc(1, CHEAT_HANDLER_CORE));
   EXPECT_EQ(state->count, 1u);
   // Capacity comes down with the count: after shrinking to 1 there is no spare room left over
   // from the four.
   EXPECT_EQ(state->capacity, 1u);
}

// --- Cheat files ------------------------------------------------------------------

namespace
{
// Adds a scratch folder and a helper that writes cheat files into it.
class cheat_files : public cheat_manager
{
protected:
   std::string write(const std::string &name, const std::string &text)
   {
      // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
      // can't be used in a function that returns a string. A failed write is reported and the test
      // goes on.
      std::string path = dir.file(name);
      EXPECT_TRUE(test_write_file(path, text));
      return path;
   }

   test_scratch_dir dir;
};

// Flattens a cheat into one line so that whole lists compare with one EXPECT_EQ: description,
// code, on or off, byte order, then sixteen numbers in the order of the loop below. A missing text
// shows as "(null)", which keeps it apart from an empty one. The index is left out, so tests of
// numbering check it on their own.
std::string record_text(const struct cheat_record &c)
{
   std::string out = std::string(c.desc ? c.desc : "(null)") + "|" + (c.code ? c.code : "(null)") + "|" +
                     (c.enable ? "on" : "off") + "|" + (c.big_endian ? "be" : "le");
   // A field added to the cheat record has to be added here as well, or the round-trip test won't
   // notice when it gets lost. The expected lines in that test depend on this order.
   for (uint32_t n : {c.handler, c.memory_search_size, c.cheat_type, c.value, c.address, c.address_bit_position,
                      c.rumble_type, c.rumble_value, c.rumble_port, c.rumble_primary_strength,
                      c.rumble_primary_duration, c.rumble_secondary_strength, c.rumble_secondary_duration,
                      c.repeat_count, c.repeat_add_to_value, c.repeat_add_to_address})
      out += "|" + std::to_string(n);
   return out;
}

// Reads the live list, so the result is a copy that stays good after another file is loaded over
// it.
std::vector<std::string> list_text(void)
{
   std::vector<std::string> out;
   const struct cheat_state *state = cheat_manager_get_state();
   for (unsigned i = 0; i < state->count; i++)
      out.push_back(record_text(state->cheats[i]));
   return out;
}
} // namespace

// A file read, written back and read again gives the same list; the
// written file has its keys sorted and every field of every cheat.
TEST_F(cheat_files, a_file_read_written_and_read_again_is_the_same)
{
   // The three cheats cover different ground: the first has just texts and a switch, the second
   // sets its numbers in several notations, the third has nothing but a code. Together they show
   // both the parsing and the defaults of absent keys.
   std::string path = write("in.cht", "cheats = \"3\"\n"
                                      "cheat0_desc = \"Infinite lives\"\n"
                                      "cheat0_code = \"8004-1234\"\n"
                                      "cheat0_enable = \"true\"\n"
                                      "cheat1_handler = \"1\"\n"
                                      "cheat1_enable = \"1\"\n"
                                      "cheat1_big_endian = \"true\"\n"
                                      "cheat1_memory_search_size = \"4\"\n"
                                      "cheat1_address = \"0x10\"\n"
                                      "cheat1_value = \"017\"\n"
                                      "cheat1_cheat_type = \"2\"\n"
                                      "cheat1_repeat_count = \"3\"\n"
                                      "cheat1_repeat_add_to_value = \"4\"\n"
                                      "cheat1_repeat_add_to_address = \"5\"\n"
                                      "cheat1_rumble_type = \"9\"\n"
                                      "cheat1_rumble_value = \"6\"\n"
                                      "cheat1_rumble_port = \"1\"\n"
                                      "cheat1_rumble_primary_strength = \"40000\"\n"
                                      "cheat1_rumble_primary_duration = \"200\"\n"
                                      "cheat1_rumble_secondary_strength = \"3000\"\n"
                                      "cheat1_rumble_secondary_duration = \"100\"\n"
                                      "cheat1_address_bit_position = \"255\"\n"
                                      "cheat2_code = \"only a code\"\n");
   ASSERT_TRUE(cheat_manager_load(path.c_str(), false));
   std::vector<std::string> loaded = list_text();
   // Numbers take a base prefix: address "0x10" becomes 16 and value "017" is octal, 15. Enable
   // accepts "1" as well as "true". Absent keys leave size 3, type 1, repeat count 1 and address
   // step 1, as the first and third lines show.
   EXPECT_EQ(loaded, (std::vector<std::string>{
                        "Infinite lives|8004-1234|on|le|0|3|1|0|0|0|0|0|0|0|0|0|0|1|0|1",
                        "(null)|(null)|on|be|1|4|2|15|16|255|9|6|1|40000|200|3000|100|3|4|5",
                        "(null)|only a code|off|le|0|3|1|0|0|0|0|0|0|0|0|0|0|1|0|1",
                     }));

   std::string out = dir.file("out.cht");
   ASSERT_TRUE(cheat_manager_save(out.c_str(), nullptr, true));
   std::string text = test_read_file(out);
   // rfind with position 0 can match at the start alone, so this asks whether the text begins with
   // the key. In sorted order "cheats" comes after "cheat0_address", since a digit sorts before a
   // letter.
   EXPECT_EQ(text.rfind("cheat0_address = \"0\"\n", 0), 0u) << "sorted: " << text;
   // Cheat 1 has neither description nor code, so there is nothing to stand in and the key is
   // written empty.
   EXPECT_NE(text.find("cheat1_desc = \"\"\n"), std::string::npos);
   EXPECT_NE(text.find("cheat2_desc = \"only a code\"\n"), std::string::npos) << "the code stands in";
   EXPECT_NE(text.find("cheat1_rumble_primary_strength = \"40000\"\n"), std::string::npos);
   EXPECT_NE(text.find("cheats = \"3\"\n"), std::string::npos);
   // One line for the count and twenty per cheat, 61 in all: the sixteen numbers of record_text
   // plus description, code, enable and big_endian.
   EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 3 * 20);

   ASSERT_TRUE(cheat_manager_load(out.c_str(), false));
   std::vector<std::string> again = list_text();
   // An empty text reads back as none; the code stood in for the description.
   loaded[2].replace(0, 6, "only a code");
   // The third description now differs from the first load, so its six characters "(null)" are
   // swapped for the code before comparing. Cheat 1 needs no change, as its empty texts come back
   // as null.
   EXPECT_EQ(again, loaded);
}

// The index digits are read with a base prefix, the character after them
// is skipped whatever it is, and indices past the count are ignored.
TEST_F(cheat_files, the_index_digits_and_the_separator_quirks)
{
   // The count 0x0A is 10, so indices 0 to 9 are valid. "010" is octal 8. "09" reads as 0, because
   // 9 is no octal digit, yet both digits are passed over before the field name. "10" equals the
   // count and is dropped.
   std::string path = write("quirks.cht", "cheats = \"0x0A\"\n"
                                          "cheat010_desc = \"octal eight\"\n"
                                          "cheat1xdesc = \"one\"\n"
                                          "cheat09_desc = \"nine read as zero\"\n"
                                          "cheat10_desc = \"past the end\"\n"
                                          "cheat3 = \"no field\"\n"
                                          "cheat4_\n"
                                          "cheat5_unknown = \"1\"\n"
                                          "cheat2_enable = \"yes\"\n");
   ASSERT_TRUE(cheat_manager_load(path.c_str(), false));
   const struct cheat_state *state = cheat_manager_get_state();
   ASSERT_EQ(state->count, 10u);
   // Each of these lands where its digits read as a number, not where they seem to point: "010" on
   // 8 and "09" on 0.
   EXPECT_STREQ(state->cheats[8].desc, "octal eight");
   EXPECT_STREQ(state->cheats[1].desc, "one");
   EXPECT_STREQ(state->cheats[0].desc, "nine read as zero");
   // "yes" is not among the words taken as true, so the cheat stays off.
   EXPECT_FALSE(state->cheats[2].enable);
   // Loading numbers the cheats the file never mentions as well, such as 6 and 7.
   for (unsigned i = 0; i < 10; i++)
      EXPECT_EQ(state->cheats[i].index, i);
}

// Appending puts the file's cheats after the list's, numbered from there.
TEST_F(cheat_files, appending_adds_after_the_cheats_there)
{
   // The temporary string from write lives until the end of the full expression, so its c_str() is
   // good for the whole call. Values need no quotes here.
   ASSERT_TRUE(cheat_manager_load(write("a.cht", "cheats = 2\ncheat1_desc = \"a1\"\n").c_str(), false));
   // The last argument asks for appending. Two cheats are there already, so the file's cheat 0
   // becomes cheat 0 + 2 = 2.
   ASSERT_TRUE(
      cheat_manager_load(write("b.cht", "cheats = 1\ncheat0_desc = \"b0\"\ncheat0_handler = 1\n").c_str(), true));
   const struct cheat_state *state = cheat_manager_get_state();
   ASSERT_EQ(state->count, 3u);
   EXPECT_STREQ(state->cheats[1].desc, "a1");
   EXPECT_STREQ(state->cheats[2].desc, "b0");
   EXPECT_EQ(state->cheats[2].index, 2u);
   EXPECT_EQ(state->cheats[2].handler, 1u);
   // Replacing instead starts over.
   ASSERT_TRUE(cheat_manager_load(write("c.cht", "cheats = 1\n").c_str(), false));
   // Still read through the pointer fetched earlier: loading replaces the cheats inside the state,
   // not the state.
   EXPECT_EQ(state->count, 1u);
}

// Files that load nothing leave the list as it was; a count beyond the
// limit is refused before anything is allocated.
TEST_F(cheat_files, files_that_load_nothing)
{
   // One known cheat, whose count and description show after each failed load that the list was
   // not touched.
   ASSERT_TRUE(cheat_manager_load(write("one.cht", "cheats = 1\ncheat0_desc = \"kept\"\n").c_str(), false));
   // Each row fails on its count line: absent, zero, not a number, far too big, one above the
   // limit of 10000, and negative.
   const struct
   {
      const char *name;
      const char *text;
   } cases[] = {
      {"no count", "cheat0_desc = \"x\"\n"},
      {"a count of 0", "cheats = 0\n"},
      {"a count that is no number", "cheats = \"many\"\n"},
      {"a huge count", "cheats = \"4000000000\"\n"},
      {"one above the limit", "cheats = \"10001\"\n"},
      {"a negative count", "cheats = \"-1\"\n"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      test_stderr_capture capture(dir.file("err.txt"));
      EXPECT_FALSE(cheat_manager_load(write("bad.cht", c.text).c_str(), false));
      capture.finish();
      // ASSERT, because the next line reads cheat 0 and would go wrong on an emptied list.
      ASSERT_EQ(cheat_manager_get_size(), 1u);
      EXPECT_STREQ(cheat_manager_get_state()->cheats[0].desc, "kept");
   }
   EXPECT_FALSE(cheat_manager_load(dir.file("missing.cht").c_str(), false));
   EXPECT_FALSE(cheat_manager_load(dir.path.c_str(), false)) << "a folder";
   // The limit applies to the count in one file, not to the list: 10000 cheats are appended to the
   // one there, giving 10001.
   EXPECT_TRUE(cheat_manager_load(write("limit.cht", "cheats = 10000\n").c_str(), true));
   EXPECT_EQ(cheat_manager_get_size(), 10001u);
}

// Saved without overwrite into a file that exists, the cheats' keys change
// in place and the file's other keys stay; with a folder the name gets
// ".cht". Without cheats nothing is written.
TEST_F(cheat_files, saving_into_an_existing_file_or_a_folder)
{
   // other_key belongs to no cheat, so it tells merging into the file from writing it anew.
   std::string path = write("keep.cht", "other_key = \"kept\"\ncheats = \"1\"\ncheat0_desc = \"old\"\n");
   // A list of zero cheats makes the save return false.
   cheat_manager_alloc(0);
   EXPECT_FALSE(cheat_manager_save(path.c_str(), nullptr, false));
   cheat_manager_alloc(1);
   cheat_manager_get_state()->cheats[0].desc = strdup("new");
   // The keys the list owns are replaced in the file as read: the old description is gone while
   // other_key is carried over.
   ASSERT_TRUE(cheat_manager_save(path.c_str(), nullptr, false));
   std::string text = test_read_file(path);
   EXPECT_NE(text.find("other_key = \"kept\"\n"), std::string::npos) << text;
   EXPECT_EQ(text.find("old"), std::string::npos) << text;
   ASSERT_TRUE(cheat_manager_load(path.c_str(), false));
   EXPECT_STREQ(cheat_manager_get_state()->cheats[0].desc, "new");

   // With a folder given, the first argument is a bare name: "mine" becomes mine.cht inside the
   // folder. The calls with a null folder take their first argument as the complete path.
   ASSERT_TRUE(cheat_manager_save("mine", dir.path.c_str(), false));
   EXPECT_NE(test_read_file(dir.file("mine.cht")).find("cheat0_desc = \"new\"\n"), std::string::npos);
   // With overwrite the old file is not read first, so other_key disappears.
   ASSERT_TRUE(cheat_manager_save(path.c_str(), nullptr, true));
   EXPECT_EQ(test_read_file(path).find("other_key"), std::string::npos) << "overwritten";
}

namespace
{
// The settings, the core's name and the content's names a cheat path is
// built from.
class cheat_content : public cheat_manager
{
protected:
   // The base part runs first, then the run loop's state and default settings, and the test's own
   // values last, since the defaults would overwrite them.
   void SetUp() override
   {
      cheat_manager::SetUp();
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      strcpy(config_get_ptr()->paths.cheat_database_path, dir.file("cheats").c_str());
      runloop_system_info_ptr()->info.core_name = "test core";
      // Of this path the result keeps just the last part, game.cht; the folder in front of it
      // plays no part.
      strcpy(runloop_global_ptr()->name.cheatfile, "Z:\\roms\\game.cht");
   }
   // Undoes SetUp in reverse. The core name and cheat file are cleared by hand so that later tests
   // don't build a path from them, and the base part goes last.
   void TearDown() override
   {
      runloop_system_info_ptr()->info = {};
      runloop_global_ptr()->name.cheatfile[0] = '\0';
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
      cheat_manager::TearDown();
   }
   test_scratch_dir dir;
};
} // namespace

TEST_F(cheat_content, the_path_is_the_database_the_core_and_the_contents_name)
{
   char path[PATH_MAX_LENGTH];
   ASSERT_TRUE(cheat_manager_path(path));
   EXPECT_EQ(std::string(path), dir.file("cheats") + "\\test core\\game.cht");
   EXPECT_TRUE(GetFileAttributesA(dir.file("cheats\\test core").c_str()) & FILE_ATTRIBUTE_DIRECTORY);

   // Each entry takes away one part the path needs. The core name has two entries, as both an
   // empty text and a null pointer must be handled.
   const std::function<void()> missing[] = {
      [] { config_get_ptr()->paths.cheat_database_path[0] = '\0'; },
      [] { runloop_system_info_ptr()->info.core_name = ""; },
      [] { runloop_system_info_ptr()->info.core_name = nullptr; },
      [] { runloop_global_ptr()->name.cheatfile[0] = '\0'; },
   };
   for (const auto &take_away : missing)
   {
      // Brings back the parts an earlier pass removed, so that exactly one is absent when the path
      // is asked for.
      SetUp();
      take_away();
      EXPECT_FALSE(cheat_manager_path(path));
      TearDown();
   }
   // The last pass ended with a TearDown, and gtest will call TearDown once more after the test
   // body; this gives that call something to undo.
   SetUp();
}

// At content start the content's file is loaded (and applied when asked);
// with a movie running no cheat is loaded. At unload, before the save
// RAM, the list is written back.
TEST_F(cheat_content, loaded_at_content_start_and_saved_with_the_save_ram)
{
   char path[PATH_MAX_LENGTH];
   ASSERT_TRUE(cheat_manager_path(path));
   // Cheat 1 is left disabled, so the calls the core gets at load hold cheat 0 alone.
   ASSERT_TRUE(test_write_file(path, "cheats = 2\ncheat0_code = \"AAAA\"\ncheat0_enable = true\n"
                                     "cheat1_code = \"BBBB\"\n"));
   config_get_ptr()->bools.apply_cheats_after_load = true;
   // One command does both steps here, loading the file and, because of the setting above,
   // applying it; hence the calls in the log without an explicit apply.
   ASSERT_TRUE(command_event(EVENT_CMD_CHEATS_INIT, nullptr));
   EXPECT_EQ(cheat_manager_get_size(), 2u);
   EXPECT_EQ(core_calls, (std::vector<std::string>{"reset", "0 on AAAA"}));

   // Changed in memory alone. Finding it in the file afterwards shows that saving the RAM wrote
   // the list as well.
   cheat_manager_get_state()->cheats[1].enable = true;
   sram_save_all();
   EXPECT_NE(test_read_file(path).find("cheat1_enable = \"true\"\n"), std::string::npos);

   ASSERT_TRUE(command_event(EVENT_CMD_CHEATS_DEINIT, nullptr));
   EXPECT_EQ(cheat_manager_get_state()->cheats, nullptr);
   test_scratch_dir movie_dir;
   ASSERT_TRUE(movie_open(movie_dir.file("m.bsv").c_str(), true));
   // The file is still in place and loaded fine a moment ago, so the open movie is what keeps the
   // list empty.
   ASSERT_TRUE(command_event(EVENT_CMD_CHEATS_INIT, nullptr));
   EXPECT_EQ(cheat_manager_get_state()->cheats, nullptr);
   // Closes the movie; one left open would keep later tests from loading cheats.
   movie_deinit();
}

// --- The front end's own cheats ---------------------------------------------------

namespace
{
// Two system-memory blocks of odd length, 9 and 7 bytes, inside a buffer
// whose other bytes guard against writes outside them. Searchable
// addresses 0-8 are the first block, 9-15 the second.
const unsigned guard = 0xEE;
// Layout: 0-7 guard, 8-16 the first block, 17-23 guard, 24-30 the second block, 31-47 guard. The
// last stretch also holds the block at 40 that is not system memory.
uint8_t memory[48];
uint8_t *const block_a = memory + 8;
uint8_t *const block_b = memory + 24;
// The system record keeps a pointer to this array, so it must outlive the calls that read it;
// TearDown takes the pointer out again.
struct core_memory_descriptor descriptors[3];

// Puts a memory map of three descriptors in front of the cheat manager, with helpers to fill the
// two searchable blocks, print them and check the bytes around them.
class cheat_memory : public cheat_manager
{
protected:
   void SetUp() override
   {
      cheat_manager::SetUp();
      memset(memory, guard, sizeof(memory));
      memset(block_a, 0, 9);
      memset(block_b, 0, 7);
      memset(descriptors, 0, sizeof(descriptors));
      // The 9 is the block's length. Odd lengths matter: a 16-bit item at address 8 would need one
      // byte from each block.
      descriptors[0].core = {KELO_MEMDESC_SYSTEM_RAM, block_a, 0, 0, 0, 0, 9, nullptr};
      // Not system memory: never searched nor written.
      descriptors[1].core = {0, memory + 40, 0, 0x800, 0, 0, 8, nullptr};
      // The 0x1000 is not used as an address by the cheats: they see this block directly after the
      // first, at 9 to 15.
      descriptors[2].core = {KELO_MEMDESC_SYSTEM_RAM, block_b, 0, 0x1000, 0, 0, 7, nullptr};
      struct system_record *system = runloop_system_info_ptr();
      system->memory_map.descriptors = descriptors;
      system->memory_map.num_descriptors = 3;
      state = cheat_manager_get_state();
      state->search_big_endian = false;
   }
   void TearDown() override
   {
      struct system_record *system = runloop_system_info_ptr();
      // The map is removed so that other tests don't find blocks they never set up.
      system->memory_map.descriptors = nullptr;
      system->memory_map.num_descriptors = 0;
      // without_a_list_nothing_is_applied expects a search_size of 3, and the searches here change
      // it, so it is put back with the three compare values.
      state->search_size = 3;
      state->exact_value = state->eqplus_value = state->eqminus_value = 0;
      cheat_manager::TearDown();
   }

   // The searchable memory as one text of bytes in hex.
   static std::string searchable()
   {
      std::string out;
      // Room for a space, two hex digits and the closing zero.
      char hex[4];
      for (unsigned i = 0; i < 16; i++)
      {
         snprintf(hex, sizeof(hex), i ? " %02x" : "%02x", i < 9 ? block_a[i] : block_b[i - 9]);
         out += hex;
      }
      return out;
   }

   // Bytes not given become 0, so a row names just the leading bytes it cares about and nothing is
   // left from the row before.
   static void fill(const std::vector<uint8_t> &bytes)
   {
      for (unsigned i = 0; i < 16; i++)
         (i < 9 ? block_a[i] : block_b[i - 9]) = i < bytes.size() ? bytes[i] : 0;
   }

   static bool guards_untouched()
   {
      // Checks the bytes outside both blocks, 0-7, 17-23 and 31-47. A write one byte too far lands
      // in one of these ranges.
      for (unsigned i = 0; i < sizeof(memory); i++)
         if ((i < 8 || (i >= 17 && i < 24) || i >= 31) && memory[i] != guard)
            return false;
      return true;
   }

   // A front-end cheat, enabled.
   static struct cheat_record *cheat(unsigned i, unsigned type, unsigned size, unsigned address, unsigned value)
   {
      // The size is a power of two in bits: 0 is one bit, 2 is four bits, 3 is a byte, 4 is 16
      // bits, 5 is 32. Types 1, 2 and 3 set, increase and decrease; 4 to 7 compare and write
      // nothing.
      struct cheat_record *c = &cheat_manager_get_state()->cheats[i];
      c->handler = CHEAT_HANDLER_FRONTEND;
      c->enable = true;
      c->cheat_type = type;
      c->memory_search_size = size;
      c->address = address;
      c->value = value;
      // A mask of the item's bits within its byte; 0xFF is the whole byte. Items smaller than a
      // byte replace it, for example with 0xF0 for the upper four bits. Repeat fields are not
      // touched, so they keep the values the allocation gave them.
      c->address_bit_position = 0xFF;
      return c;
   }

   struct cheat_state *state = nullptr;
};
} // namespace

// One frame step per row, from the memory before to the memory after.
TEST_F(cheat_memory, each_frame_writes_what_the_cheats_say)
{
   // The cheats are set up by a function and not stored as data, because the list is allocated
   // afresh for each row and has to exist first.
   const struct
   {
      const char *name;
      std::vector<uint8_t> before;
      std::function<void()> cheats;
      const char *after;
   } rows[] = {
      {"set an 8-bit value", {}, [] { cheat(0, 1, 3, 2, 0x5A); }, "00 00 5a 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"increase", {0, 0, 0x10}, [] { cheat(0, 2, 3, 2, 5); }, "00 00 15 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"decrease wraps in the byte",
       {0, 0, 2},
       [] { cheat(0, 3, 3, 2, 5); },
       "00 00 fd 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"16 bits, little-endian",
       {},
       [] { cheat(0, 1, 4, 0, 0x1234); },
       "34 12 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"16 bits, big-endian",
       {},
       [] { cheat(0, 1, 4, 2, 0x1234)->big_endian = true; },
       "00 00 12 34 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"32 bits, little-endian",
       {},
       [] { cheat(0, 1, 5, 9, 0x12345678); },
       "00 00 00 00 00 00 00 00 00 78 56 34 12 00 00 00"},
      {"32 bits, big-endian",
       {},
       [] { cheat(0, 1, 5, 4, 0x12345678)->big_endian = true; },
       "00 00 00 00 12 34 56 78 00 00 00 00 00 00 00 00"},
      {"read in the search's byte order, written in the cheat's",
       {1, 2},
       [] {
          // Bytes 01 02 read big-endian are 0x0102. Adding 1 gives 0x0103, which the cheat writes
          // little-endian as 03 01.
          cheat_manager_get_state()->search_big_endian = true;
          cheat(0, 2, 4, 0, 1);
       },
       "03 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"a 16-bit item on a block's last byte is skipped",
       {},
       [] { cheat(0, 1, 4, 8, 0xFFFF); },
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"a 32-bit item crossing into the next block is skipped",
       {},
       [] { cheat(0, 1, 5, 6, 0xFFFFFFFF); },
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"an address past the memory is skipped",
       {},
       [] { cheat(0, 1, 3, 0xFFFFFFF0, 0xFF); },
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"the upper 4 bits merge",
       {0, 0x35},
       [] { cheat(0, 1, 2, 1, 0xA0)->address_bit_position = 0xF0; },
       "00 a5 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"one bit set",
       {0, 0x00},
       [] { cheat(0, 1, 0, 1, 0xFF)->address_bit_position = 0x04; },
       "00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"two bits set to 10",
       {0, 0xFF},
       [] { cheat(0, 1, 1, 1, 0x20)->address_bit_position = 0x30; },
       "00 ef 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"repeats step address and value, across into the next block",
       {},
       [] {
          // Writes 0x40 to 0x43 at addresses 7 to 10. Addresses 7 and 8 are in the first block, 9
          // and 10 in the second.
          struct cheat_record *c = cheat(0, 1, 3, 7, 0x40);
          c->repeat_count = 4;
          c->repeat_add_to_value = 1;
       },
       "00 00 00 00 00 00 00 40 41 42 43 00 00 00 00 00"},
      {"8-bit values step modulo 255",
       {},
       [] {
          // 254 + 1 is 255, which modulo 255 is 0, and the next step gives 1: fe 00 01. Modulo 256
          // would have given fe ff 00.
          struct cheat_record *c = cheat(0, 1, 3, 0, 254);
          c->repeat_count = 3;
          c->repeat_add_to_value = 1;
       },
       "fe 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"16-bit repeats two items apart: address, +4, +8",
       {},
       [] {
          // The address step counts items, not bytes: 2 items of 2 bytes move it by 4, to
          // addresses 1, 5 and 9.
          struct cheat_record *c = cheat(0, 1, 4, 1, 0xBBAA);
          c->repeat_count = 3;
          c->repeat_add_to_address = 2;
       },
       "00 aa bb 00 00 aa bb 00 00 aa bb 00 00 00 00 00"},
      {"repeats wrap at the end of the memory",
       {},
       [] {
          // Addresses 14 and 15 are the last two, so the third write goes to 0.
          struct cheat_record *c = cheat(0, 1, 3, 14, 7);
          c->repeat_count = 3;
       },
       "07 00 00 00 00 00 00 00 00 00 00 00 00 00 07 07"},
      {"4-bit repeats keep to their bits, the value wrapping in them",
       {0xB0, 0xB0, 0xB0, 0xB0},
       [] {
          // The low four bits get E, F, then 0 as 16 wraps, while the upper B stays: be, bf, b0.
          // The fourth byte already holds b0 and is not part of the run.
          struct cheat_record *c = cheat(0, 1, 2, 0, 0x0E);
          c->address_bit_position = 0x0F;
          c->repeat_count = 3;
          c->repeat_add_to_value = 1;
       },
       "be bf b0 b0 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"upper 4-bit repeats likewise",
       {0x0B, 0x0B, 0x0B, 0x0B},
       [] {
          // The value moves by one within the upper four bits, E then F then 0, not by one in the
          // byte: eb, fb, 0b.
          struct cheat_record *c = cheat(0, 1, 2, 1, 0xE0);
          c->address_bit_position = 0xF0;
          c->repeat_count = 3;
          c->repeat_add_to_value = 1;
          c->repeat_add_to_address = 1;
       },
       "0b eb fb 0b 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"1-bit repeats touch one bit of each byte",
       {0xFF, 0xFF, 0xFF},
       [] {
          // One bit can hold just 0 or 1, so the value goes 0, 1, 0 and the top bit is cleared,
          // set and cleared: 7f, ff, 7f.
          struct cheat_record *c = cheat(0, 1, 0, 0, 0x00);
          c->address_bit_position = 0x80;
          c->repeat_count = 3;
          c->repeat_add_to_value = 1;
       },
       "7f ff 7f 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"a repeat count a file made huge stops after one pass",
       {},
       [] {
          // Values 1 to 16 once over the sixteen bytes. A second pass would start again at address
          // 0 and replace the 01 there.
          struct cheat_record *c = cheat(0, 1, 3, 0, 1);
          c->repeat_count = 0xFFFFFFFF;
          c->repeat_add_to_value = 1;
       },
       "01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10"},
      {"no repeats, no write",
       {},
       [] { cheat(0, 1, 3, 0, 1)->repeat_count = 0; },
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"a met condition runs the next front-end cheat",
       {9},
       [] {
          // The condition holds as 9 equals the byte at 0. It governs just the cheat after it; the
          // third would run either way.
          cheat(0, 4, 3, 0, 9);
          cheat(1, 1, 3, 1, 1);
          cheat(2, 1, 3, 2, 2);
       },
       "09 01 02 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"a failed condition skips the next front-end cheat, past core and disabled ones",
       {8},
       [] {
          // Memory holds 8, so the condition fails. The core cheat and the disabled one don't use
          // up the skip: cheat 3 is the one left out, and cheat 4 runs and writes 2 at address 2.
          cheat(0, 4, 3, 0, 9);
          cheat(1, 1, 3, 3, 3)->handler = CHEAT_HANDLER_CORE;
          cheat(2, 1, 3, 4, 4)->enable = false;
          cheat(3, 1, 3, 1, 1);
          cheat(4, 1, 3, 2, 2);
       },
       "08 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"value != memory",
       {8},
       [] {
          cheat(0, 5, 3, 0, 9);
          cheat(1, 1, 3, 1, 1);
       },
       "08 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"value < memory fails",
       {8},
       [] {
          // The cheat's value stands on the left: 9 < 8 is false, so the write of 1 is skipped.
          // The next row asks 9 > 8 and lets it through.
          cheat(0, 6, 3, 0, 9);
          cheat(1, 1, 3, 1, 1);
       },
       "08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"value > memory",
       {8},
       [] {
          cheat(0, 7, 3, 0, 9);
          cheat(1, 1, 3, 1, 1);
       },
       "08 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"type 0 and unknown types write nothing",
       {},
       [] {
          cheat(0, 0, 3, 0, 1);
          cheat(1, 8, 3, 1, 1);
       },
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
   };
   for (const auto &row : rows)
   {
      SCOPED_TRACE(row.name);
      // A new list per row, so repeats, masks and byte order set by one row don't reach the next.
      cheat_manager_alloc(5);
      state->search_big_endian = false;
      // Cheats a row doesn't set up are marked as core cheats, so the frame step has nothing to do
      // for them.
      for (unsigned i = 0; i < 5; i++)
         state->cheats[i].handler = CHEAT_HANDLER_CORE;
      fill(row.before);
      row.cheats();
      cheat_manager_frame_step();
      EXPECT_EQ(searchable(), row.after);
      EXPECT_TRUE(guards_untouched());
      EXPECT_EQ(memory[40], guard) << "a block that is not system memory";
   }
}

// A cheat that writes outside the memory is told once, not every frame.
TEST_F(cheat_memory, a_cheat_outside_the_memory_is_logged_once)
{
   cheat_manager_alloc(2);
   cheat(0, 1, 3, 0xFFFFFFF0, 1);
   // A 16-bit item at address 8 needs bytes 8 and 9, which lie in different blocks.
   cheat(1, 1, 4, 8, 1);
   test_scratch_dir dir;
   test_stderr_capture capture(dir.file("err.txt"));
   // Three frames but one line per cheat expected, so the cheat has to remember that it was
   // reported.
   for (int f = 0; f < 3; f++)
      cheat_manager_frame_step();
   EXPECT_EQ(capture.finish(),
             "[WARN] [Cheats]: Cheat #0 skips address 4294967280: its item lies outside the core's memory.\n"
             "[WARN] [Cheats]: Cheat #1 skips address 8: its item lies outside the core's memory.\n");
   EXPECT_TRUE(guards_untouched());
}

// Without a memory map the core's system RAM is the memory; without
// either, the front-end cheats wait.
TEST_F(cheat_memory, without_a_map_the_system_ram_is_searched)
{
   // A count of 0 is enough to hide the map, even with the pointer still set.
   runloop_system_info_ptr()->memory_map.num_descriptors = 0;
   cheat_manager_alloc(1);
   cheat(0, 1, 3, 2, 0x77);
   cheat_manager_frame_step();
   // The API table has no memory functions yet either. The cheat stays in the list and the frame
   // step returns without marking the memory ready.
   EXPECT_FALSE(state->memory_ready);
   core_api_table_ptr()->get_memory_size = [](unsigned id) -> size_t { return id == KELO_MEMORY_SYSTEM_RAM ? 4 : 0; };
   core_api_table_ptr()->get_memory_data = [](unsigned id) -> void * {
      return id == KELO_MEMORY_SYSTEM_RAM ? block_b : nullptr;
   };
   // The same step now finds memory: whether there is any is looked at again on a later frame, not
   // decided once at the start.
   cheat_manager_frame_step();
   EXPECT_TRUE(state->memory_ready);
   EXPECT_EQ(state->total_memory_size, 4u);
   // Address 2 now counts from the start of the core's RAM, which is the second block here, and
   // not from the first block of the map.
   EXPECT_EQ(block_b[2], 0x77);
   EXPECT_TRUE(guards_untouched());
}

namespace
{
// The first byte's two 4-bit items go from 3 and 5 to the values after;
// every other item stays 0.
struct search_row
{
   const char *name;
   // The number handed to cheat_manager_search, 0 to 8.
   unsigned mode;
   unsigned value; // exact_value, eqplus_value or eqminus_value
   // The whole of byte 0 after the change: 0x64 means the low item went from 3 to 4 and the upper
   // from 5 to 6.
   uint8_t after;
   unsigned matches;
   unsigned first_mask; // of the first match, on byte 0 (0: it is elsewhere)
};
} // namespace

// A pass over 4-bit items in each mode: how many items still match, and
// which comes first.
TEST_F(cheat_memory, search_modes_on_4_bit_items)
{
   // Items are compared as four-bit numbers of their own. In the last row the upper item goes from
   // 5 to 1, which is 4 less and matches; the low one is 15, and 3 - 4 must not wrap round to
   // that. In the rows with 30 matches, the two items of byte 0 are the ones that dropped out.
   const search_row rows[] = {
      {"0 exact: the low item is 4", 0, 4, 0x64, 1, 0x0F},
      {"0 exact 0: the items that stayed 0", 0, 0, 0x64, 30, 0},
      {"1 less than before: none", 1, 0, 0x64, 0, 0},
      {"1 less than before: both", 1, 0, 0x42, 2, 0x0F},
      {"2 less or equal", 2, 0, 0x64, 30, 0},
      {"3 greater: both", 3, 0, 0x64, 2, 0x0F},
      {"3 greater: the upper only", 3, 0, 0x63, 1, 0xF0},
      {"4 greater or equal: all", 4, 0, 0x64, 32, 0x0F},
      {"5 equal", 5, 0, 0x63, 31, 0x0F},
      {"6 different", 6, 0, 0x63, 1, 0xF0},
      {"7 equal to before + 1", 7, 1, 0x64, 2, 0x0F},
      {"7 equal to before + 0", 7, 0, 0x64, 30, 0},
      {"8 equal to before - 1", 8, 1, 0x42, 2, 0x0F},
      {"8 equal to before - 4: no wrap inside the item", 8, 4, 0x1F, 1, 0xF0},
   };
   for (const auto &row : rows)
   {
      SCOPED_TRACE(row.name);
      // Ends the previous row's search, so that each row narrows down from all items and not from
      // what the row before left.
      cheat_manager_state_free();
      fill({0x53});
      state->search_size = 2;
      // Must come after fill and before byte 0 is changed: it marks all items as matches and takes
      // the snapshot that the modes comparing with earlier values need.
      cheat_manager_search_init(true, true);
      ASSERT_TRUE(state->search_ready);
      ASSERT_EQ(state->match_count, 32u) << "16 bytes of two items";
      block_a[0] = row.after;
      // All three get the value, as a mode reads just the one that belongs to it.
      state->exact_value = state->eqplus_value = state->eqminus_value = row.value;
      cheat_manager_search(row.mode);
      EXPECT_EQ(state->match_count, row.matches);
      // 99 can't be a result here, so an output still at 99 was not written.
      unsigned address = 99, mask = 99, before = 99, now = 99;
      cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_VIEW, 0, &address, &mask, &before, &now);
      if (row.matches && row.first_mask)
      {
         EXPECT_EQ(address, 0u);
         EXPECT_EQ(mask, row.first_mask);
         EXPECT_EQ(now, row.first_mask == 0x0F ? row.after & 0x0Fu : row.after >> 4u);
         // The pass has taken a new snapshot and memory has not changed since, so before shows the
         // new value and not the one from the start.
         EXPECT_EQ(before, now) << "the snapshot the pass took";
      }
      else if (row.matches)
         EXPECT_NE(address, 0u);
      else
         EXPECT_EQ(address, 99u) << "no match: nothing given";
      EXPECT_EQ(state->previous_values[0], row.after) << "the pass takes a new snapshot";
   }
}

// Two matches in one byte: the second is its upper four bits, and deleting
// it clears only those bits of the match map.
TEST_F(cheat_memory, the_second_item_of_a_byte_is_its_upper_bits)
{
   fill({0x53});
   state->search_size = 2;
   cheat_manager_search_init(true, true);
   block_a[0] = 0x64;
   // Mode 3 keeps items that grew: 3 to 4 and 5 to 6, so both halves of byte 0 remain.
   cheat_manager_search(3);
   ASSERT_EQ(state->match_count, 2u);
   unsigned address = 99, mask = 99, before = 99, now = 99;
   // Matches are numbered from 0, and within a byte the lower bits come first, so number 1 is the
   // upper item.
   cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_VIEW, 1, &address, &mask, &before, &now);
   EXPECT_EQ(address, 0u);
   EXPECT_EQ(mask, 0xF0u);
   EXPECT_EQ(before, 6u) << "the snapshot of the last pass";
   EXPECT_EQ(now, 6u);

   cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_DELETE, 1, nullptr, nullptr, nullptr, nullptr);
   EXPECT_EQ(state->match_count, 1u);
   // match_bits has one mask per byte of memory, with the bits set of the items that still match.
   EXPECT_EQ(state->match_bits[0], 0x0F);
   mask = 99;
   cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_VIEW, 1, &address, &mask, &before, &now);
   EXPECT_EQ(mask, 99u) << "no second match any more";
   cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_VIEW, 0, &address, &mask, &before, &now);
   EXPECT_EQ(mask, 0x0Fu);

   // Copying the match makes a front-end cheat of it, the whole byte its value.
   state->match_index = 0;
   // Empties the queue so that the message pulled at the end is the one from the copy.
   runloop_msg_queue_clear();
   cheat_create_option(nullptr, false);
   ASSERT_EQ(cheat_manager_get_size(), 1u);
   const struct cheat_record &made = state->cheats[0];
   EXPECT_EQ(made.handler, (unsigned)CHEAT_HANDLER_FRONTEND);
   EXPECT_EQ(made.address, 0u);
   EXPECT_EQ(made.address_bit_position, 0x0Fu);
   EXPECT_EQ(made.memory_search_size, 2u);
   // The value is the byte 0x64 although the item is its low four bits, 4; address_bit_position
   // tells which part counts.
   EXPECT_EQ(made.value, 0x64u);
   EXPECT_STREQ(runloop_msg_queue_pull(), "Created code from match");
}

// Browsing reads any address of the memory; outside it, or with no match
// to browse from, the outputs stay as they were.
TEST_F(cheat_memory, browsing_reads_inside_the_memory_only)
{
   fill({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22});
   state->search_size = 4;
   cheat_manager_search_init(true, true);
   // Changed after the snapshot, so before and now differ: 0x2211 from the snapshot and 0x2233
   // from live memory, both little-endian.
   block_b[0] = 0x33;
   unsigned address = 9, before = 99, now = 99;
   // Browsing takes the address as input. 9 is odd and belongs to no match, but both its bytes are
   // in the second block, so it can be read.
   cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_BROWSE, 0, &address, nullptr, &before, &now);
   EXPECT_EQ(before, 0x2211u);
   EXPECT_EQ(now, 0x2233u);
   // 8 would span the two blocks, 15 has one byte left where two are needed, 16 is the first
   // address past the end, and the last is far outside.
   for (unsigned outside : {8u, 15u, 16u, 0xFFFFFFF0u})
   {
      SCOPED_TRACE(outside);
      address = outside;
      before = now = 99;
      cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_BROWSE, 0, &address, nullptr, &before, &now);
      EXPECT_EQ(before, 99u);
      EXPECT_EQ(now, 99u);
   }
   // Past the matches, and with none left, every action does nothing.
   address = 9;
   // Valid match numbers end at match_count - 1, so this is the first one that doesn't exist.
   // Address 9 is fine, so it's the number that stops the call.
   cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_BROWSE, state->match_count, &address, nullptr, &before, &now);
   EXPECT_EQ(now, 99u);
   state->match_count = 0;
   for (auto action : {CHEAT_MATCH_ACTION_TYPE_VIEW, CHEAT_MATCH_ACTION_TYPE_DELETE, CHEAT_MATCH_ACTION_TYPE_COPY,
                       CHEAT_MATCH_ACTION_TYPE_BROWSE})
      cheat_manager_match_action(action, 0, &address, nullptr, &before, &now);
   EXPECT_EQ(now, 99u);
   // The copy action was in the loop as well; with no match it must not have made a cheat.
   EXPECT_EQ(cheat_manager_get_size(), 0u);
}

// 16-bit items never straddle the blocks: the item at 8 is no match from
// the start, and no pass reads it.
TEST_F(cheat_memory, items_across_two_blocks_are_never_matches)
{
   state->search_size = 4;
   cheat_manager_search_init(true, true);
   EXPECT_EQ(state->match_count, 7u) << "0, 2, 4, 6 in the first block; 10, 12, 14 in the second";
   // Mode 5 keeps items that are equal to before. Nothing changed, so the seven stay, and the item
   // at 8 must not slip in though its bytes are equal too.
   cheat_manager_search(5);
   EXPECT_EQ(state->match_count, 7u);
   unsigned addresses[7];
   for (unsigned i = 0; i < 7; i++)
   {
      unsigned mask = 0;
      // The last two outputs are null here, so viewing has to accept a caller that wants just
      // address and mask.
      cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_VIEW, i, &addresses[i], &mask, nullptr, nullptr);
      EXPECT_EQ(mask, 0xFFu);
   }
   EXPECT_EQ(std::vector<unsigned>(addresses, addresses + 7), (std::vector<unsigned>{0, 2, 4, 6, 10, 12, 14}));
}

// Adding the matches makes one cheat each, unless the list would then
// hold more than 100.
TEST_F(cheat_memory, matches_are_added_up_to_100_cheats)
{
   // Nothing has started a search in this test, so the pass refuses and leaves a message.
   cheat_manager_search(0);
   EXPECT_STREQ(runloop_msg_queue_pull(), "Searching has not been initialized/started");
   cheat_manager_add_matches();
   EXPECT_EQ(state->cheats, nullptr) << "no search, nothing added";

   const struct
   {
      unsigned cheats;
      unsigned matches;
      // 90 + 11 is 101, one too many, and then none is added, not the ten that would fit. 90 + 10
      // is exactly 100 and is allowed.
      bool added;
   } rows[] = {{90, 11, false}, {90, 10, true}, {0, 16, true}};
   for (const auto &row : rows)
   {
      SCOPED_TRACE(std::to_string(row.cheats) + " and " + std::to_string(row.matches));
      cheat_manager_alloc(row.cheats);
      fill({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
      state->search_size = 3;
      cheat_manager_search_init(true, true);
      // Removing a match moves the later ones down by one, so the same number is deleted each
      // time. For 11 wanted matches, number 11 is deleted five times, taking 16 down to 11.
      for (unsigned i = row.matches; i < 16; i++)
         cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_DELETE, row.matches, nullptr, nullptr, nullptr, nullptr);
      ASSERT_EQ(state->match_count, row.matches);
      runloop_msg_queue_clear();
      cheat_manager_add_matches();
      EXPECT_EQ(cheat_manager_get_size(), row.cheats + (row.added ? row.matches : 0));
      if (!row.added)
      {
         EXPECT_STREQ(runloop_msg_queue_pull(), "Not enough room.  The total number of cheats you can have is 100.");
         continue;
      }
      char text[64];
      snprintf(text, sizeof(text), "Added %u matches", row.matches);
      EXPECT_STREQ(runloop_msg_queue_pull(), text);
      const struct cheat_record &last = state->cheats[row.cheats + row.matches - 1];
      // Matches are added in address order, and address n holds n + 1. With ten matches the last
      // is at address 9 with value 10.
      EXPECT_EQ(last.address, row.matches - 1);
      EXPECT_EQ(last.value, row.matches);
      EXPECT_EQ(last.address_bit_position, 0xFFu);
      EXPECT_EQ(last.handler, (unsigned)CHEAT_HANDLER_FRONTEND);
   }
}

// A rumble cheat stays quiet during its first 301 steps, then starts both
// motors for their durations when its memory changes.
TEST(cheat_rumble, waits_301_steps_then_rumbles_for_its_durations)
{
   input_test_start();
   // In microseconds. It is static so that the lambdas below can read it without a capture, which
   // lets them convert to plain function pointers.
   static int64_t now = 1000000;
   static const struct runloop_clock clock = {
      .monotonic_usec = [] { return (uint64_t)now; },
      .sleep_ms = [](unsigned) {},
   };
   runloop_set_clock(&clock);
   static uint8_t ram[4];
   memset(ram, 0, sizeof(ram));
   core_api_table_ptr()->get_memory_size = [](unsigned id) -> size_t { return id == KELO_MEMORY_SYSTEM_RAM ? 4 : 0; };
   core_api_table_ptr()->get_memory_data = [](unsigned id) -> void * {
      return id == KELO_MEMORY_SYSTEM_RAM ? ram : nullptr;
   };
   cheat_manager_alloc(1);
   struct cheat_record *c = &cheat_manager_get_state()->cheats[0];
   c->handler = CHEAT_HANDLER_FRONTEND;
   c->enable = true;
   c->cheat_type = 4; // a condition: writes nothing
   // With this type the rumble starts when the watched byte differs from the step before.
   c->rumble_type = 1;
   c->rumble_port = 1;
   c->rumble_primary_strength = 40000;
   c->rumble_primary_duration = 100;
   c->rumble_secondary_strength = 2000;
   c->rumble_secondary_duration = 300;
   for (int step = 0; step < 301; step++)
   {
      // The byte changes on all 301 steps, so it's the warm-up alone that keeps the motors still.
      // The last step, 300, leaves 300 - 256 = 44 in it.
      ram[0] = (uint8_t)step; // changes on every step
      cheat_manager_frame_step();
   }
   EXPECT_EQ(input_test.rumble_sets, 0u) << "the warm-up";
   // 1 differs from the 44 left by the loop, so step 302 sees a change and is the first that may
   // rumble.
   ram[0] = 1;
   cheat_manager_frame_step();
   EXPECT_EQ(input_test.rumble[1][KELO_RUMBLE_STRONG], 40000);
   EXPECT_EQ(input_test.rumble[1][KELO_RUMBLE_WEAK], 2000);
   // From here the byte stays at 1, so no new rumble starts and the motors can run out one after
   // the other.
   now += 150000; // past the primary's 100 ms, inside the secondary's 300
   cheat_manager_frame_step();
   EXPECT_EQ(input_test.rumble[1][KELO_RUMBLE_STRONG], 0);
   EXPECT_EQ(input_test.rumble[1][KELO_RUMBLE_WEAK], 2000);
   // 350 ms after the start, past the secondary's 300 as well.
   now += 200000;
   cheat_manager_frame_step();
   EXPECT_EQ(input_test.rumble[1][KELO_RUMBLE_WEAK], 0);
   // Noted after both motors have stopped. A further step must not send another stop, so the
   // number of calls stays the same.
   unsigned sets = input_test.rumble_sets;
   cheat_manager_frame_step();
   EXPECT_EQ(input_test.rumble_sets, sets) << "stopped motors are left alone";

   cheat_manager_state_free();
   *core_api_table_ptr() = {};
   // Takes the test's clock out again, so later tests don't run on a time that stands still.
   runloop_set_clock(nullptr);
   input_test_stop();
}
