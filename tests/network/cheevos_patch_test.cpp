/*
 * Feeds hand-written JSON to the patch parser and checks what lands in the shared state: core and
 * unofficial achievements, leaderboards and the console id. Each parse works on that one state, so
 * the fixture unloads after every test and the checks read the records straight from it. The
 * lookup of a single value, cheevos_json_get, is tested beside it, as it knows keys by the same
 * hashes. The last two tests run a public suite of JSON files through both and write out the key
 * table.
 */
#include "network/cheevos/cheevos_patch.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "messages/msg_hash.h"
#include "network/cheevos/cheevos.h"
#include "tests/support/test_support.h"

namespace
{
class cheevos_patch : public ::testing::Test
{
protected:
   // Patches load into one state for the whole process, so records or a console id left here would
   // show up in the next test.
   void TearDown() override
   {
      cheevos_unload();
      cheevos_get_state()->console_id = 0;
   }

   static const cheevos_locals &locals(void)
   {
      return *cheevos_get_state();
   }

   // The ids of a set's records, in order.
   static std::vector<uint32_t> ids(const cheevos_set &set)
   {
      std::vector<uint32_t> out;
      for (unsigned i = 0; i < set.count; i++)
         out.push_back(set.records[i].id);
      return out;
   }
};

std::string achievement(const std::string &fields)
{
   return "{" + fields + "}";
}
} // namespace

TEST_F(cheevos_patch, a_patch_without_achievements_or_leaderboards_loads_empty)
{
   ASSERT_EQ(cheevos_parse_patch("{\"ID\":12,\"Title\":\"Game\",\"ConsoleID\":7}"), 0);
   EXPECT_EQ(locals().core.count, 0u);
   EXPECT_EQ(locals().unofficial.count, 0u);
   EXPECT_EQ(locals().lboard_count, 0u);
   EXPECT_EQ(locals().console_id, 7u);
}

TEST_F(cheevos_patch, entries_go_to_their_set_by_flags_with_every_field)
{
   // Flags 3 goes to the core set and 5 to the unofficial one. The third entry's 1 matches
   // neither, and the entry is dropped without failing the patch.
   std::string json = "{\"ID\":99,\"ConsoleID\":3,\"Achievements\":[" +
                      achievement("\"ID\":1,\"MemAddr\":\"0xH0010=1_0xH0011=2S0xH0012=3\",\"Title\":\"First\","
                                  "\"Description\":\"Do it\",\"Points\":10,\"Author\":\"ann\",\"Modified\":1,"
                                  "\"Created\":2,\"BadgeName\":\"00123\",\"Flags\":3") +
                      "," + achievement("\"ID\":2,\"MemAddr\":\"0xH0010=2\",\"Title\":\"Second\",\"Flags\":5") + "," +
                      achievement("\"ID\":3,\"MemAddr\":\"0xH0010=3\",\"Title\":\"Ignored\",\"Flags\":1") + "]}";
   ASSERT_EQ(cheevos_parse_patch(json.c_str()), 0);
   EXPECT_EQ(locals().console_id, 3u) << "the game's own ID is no console id";
   ASSERT_EQ(ids(locals().core), (std::vector<uint32_t>{1}));
   ASSERT_EQ(ids(locals().unofficial), (std::vector<uint32_t>{2}));
   const cheevo &first = locals().core.records[0];
   EXPECT_STREQ(first.title, "First");
   EXPECT_STREQ(first.description, "Do it");
   EXPECT_STREQ(first.author, "ann");
   EXPECT_STREQ(first.badge, "00123");
   EXPECT_EQ(first.points, 10);
   // Both mode bits are set: it can still be earned in softcore and in hardcore. The last field
   // starts at 1, as if the requirements had held before the first test, so they must be false
   // once before an award.
   EXPECT_EQ(first.active, 3u);
   EXPECT_EQ(first.last, 1u);
   ASSERT_EQ(first.condition.count, 2u);
   EXPECT_EQ(first.condition.condsets[0].count, 2u);
   EXPECT_EQ(first.condition.condsets[1].conds[0].target.value, 3u);
   EXPECT_STREQ(locals().unofficial.records[0].description, "") << "a missing text is empty";
}

// Each entry starts from nothing: one without a field does not take the
// field of the entry before it.
TEST_F(cheevos_patch, an_entry_never_takes_a_field_of_the_one_before)
{
   std::string json = "{\"Achievements\":[" +
                      achievement("\"ID\":1,\"MemAddr\":\"0xH0010=1\",\"Title\":\"First\",\"Flags\":3") + "," +
                      achievement("\"ID\":2,\"Flags\":3") + "]}";
   ASSERT_EQ(cheevos_parse_patch(json.c_str()), 0);
   ASSERT_EQ(ids(locals().core), (std::vector<uint32_t>{1, 2}));
   const cheevo &second = locals().core.records[1];
   EXPECT_STREQ(second.title, "");
   EXPECT_EQ(second.condition.count, 0u) << "no requirements: never earned";
}

// The counting pass counts numbers only: a "Flags" written as a text
// builds nothing, so the entries stay within what was counted.
TEST_F(cheevos_patch, flags_written_as_text_build_no_entry)
{
   // One pass counts the entries and a later one builds them, so both must agree on what an entry
   // is. Were a text accepted while building alone, ID 1 would go into a core set counted for ID 2
   // only.
   std::string json = "{\"Achievements\":[" + achievement("\"ID\":1,\"Title\":\"Text\",\"Flags\":\"3\"") + "," +
                      achievement("\"ID\":2,\"Title\":\"Number\",\"Flags\":3") + "," +
                      achievement("\"ID\":3,\"Title\":\"Text\",\"Flags\":\"5\"") + "]}";
   ASSERT_EQ(cheevos_parse_patch(json.c_str()), 0);
   EXPECT_EQ(ids(locals().core), (std::vector<uint32_t>{2}));
   EXPECT_EQ(locals().unofficial.count, 0u);

   // Objects inside an entry end entries too; never more than counted.
   json = "{\"Achievements\":[{\"ID\":1,\"Flags\":3,\"x\":{\"Flags\":3},\"y\":{}}]}";
   ASSERT_EQ(cheevos_parse_patch(json.c_str()), 0);
   // Two numeric Flags were counted, the entry's own and the nested one, so two is the upper
   // limit; how many of them become records is left open.
   EXPECT_LE(locals().core.count, 2u);
   json = "{\"Leaderboards\":[{\"ID\":\"101\",\"Mem\":\"STA:1=1\"},{\"ID\":102,\"Mem\":\"STA:1=1\"}]}";
   ASSERT_EQ(cheevos_parse_patch(json.c_str()), 0);
   // Leaderboards are counted by a numeric ID, so the one whose ID is the text 101 is left out and
   // 102 takes index 0.
   ASSERT_EQ(locals().lboard_count, 1u);
   EXPECT_EQ(locals().leaderboards[0].id, 102u);
}

TEST_F(cheevos_patch, leaderboards_read_their_parts_in_any_order)
{
   // Mem holds parts split by ::, each with a three-letter prefix. The first entry puts VAL ahead
   // of STA and has no CAN; the second puts VAL last and carries an unknown XYZ part in between.
   const char *json = "{\"Leaderboards\":[{\"ID\":101,\"Mem\":\"VAL:0xH0010*2::STA:0xH0011=1::SUB:0xH0012=1\","
                      "\"Format\":\"SCORE\",\"Title\":\"Most\",\"Description\":\"Score most\"},"
                      "{\"ID\":102,\"Mem\":\"STA:0xH0011=1::XYZ:junk::CAN:0xH0013=1::SUB:0xH0012=1::VAL:0xH0010\","
                      "\"Format\":\"TIME\",\"Title\":\"Fast\"}]}";
   ASSERT_EQ(cheevos_parse_patch(json), 0);
   ASSERT_EQ(locals().lboard_count, 2u);
   const cheevos_leaderboard &most = locals().leaderboards[0];
   EXPECT_EQ(most.id, 101u);
   EXPECT_EQ(most.format, CHEEVOS_FORMAT_SCORE);
   EXPECT_STREQ(most.title, "Most");
   EXPECT_STREQ(most.description, "Score most");
   EXPECT_EQ(most.value.count, 1u);
   EXPECT_EQ(most.value.terms[0].multiplier, 2.0);
   EXPECT_EQ(most.start.count, 1u);
   EXPECT_EQ(most.submit.count, 1u);
   EXPECT_EQ(most.cancel.count, 0u);
   EXPECT_EQ(most.active, 0u);
   const cheevos_leaderboard &fast = locals().leaderboards[1];
   EXPECT_EQ(fast.format, CHEEVOS_FORMAT_FRAMES);
   EXPECT_EQ(fast.cancel.count, 1u) << "a part of another kind is skipped";
   EXPECT_EQ(fast.value.count, 1u);
}

// A patch that is no JSON changes nothing; one whose entry fails unloads
// everything.
TEST_F(cheevos_patch, a_bad_patch_is_refused)
{
   std::string good = "{\"Achievements\":[" + achievement("\"ID\":1,\"Flags\":3") + "]}";
   ASSERT_EQ(cheevos_parse_patch(good.c_str()), 0);
   // Set by hand so that the two kinds of refusal can be told apart: the first must leave it true,
   // the second must clear it.
   cheevos_get_state()->loaded = true;
   // The ] and } that close the list and the patch are missing. Such text is refused before
   // anything is unloaded, so the good patch survives.
   EXPECT_EQ(cheevos_parse_patch("{\"Achievements\":[{\"ID\":1,\"Flags\":3}"), -1);
   EXPECT_EQ(cheevos_parse_patch(nullptr), -1);
   EXPECT_EQ(ids(locals().core), (std::vector<uint32_t>{1})) << "not JSON: the loaded sets stay";
   EXPECT_TRUE(locals().loaded);

   // The good patch loses its last brace and gains a leaderboard whose value ends in a stray
   // semicolon. The whole is still valid JSON, so the failure comes only while entries are being
   // built, and neither old nor new records may remain.
   std::string bad =
      good.substr(0, good.size() - 1) + ",\"Leaderboards\":[{\"ID\":5,\"Mem\":\"STA:0xH1=1::VAL:0xH1;\"}]}";
   EXPECT_EQ(cheevos_parse_patch(bad.c_str()), -1) << "a value that ends badly";
   EXPECT_EQ(locals().core.count, 0u);
   EXPECT_EQ(locals().core.records, nullptr);
   EXPECT_EQ(locals().lboard_count, 0u);
   EXPECT_FALSE(locals().loaded);
}

// Keys are known by hash alone: "TitmD" hashes as "Title" does.
TEST_F(cheevos_patch, a_key_with_the_hash_of_a_known_key_is_that_key)
{
   // In djb2 a character weighs 33 times as much as the one after it. Going from l to m adds 1 *
   // 33 and from e to D takes away 33, so the hashes match.
   ASSERT_EQ(msg_hash_djb2("TitmD"), msg_hash_djb2("Title"));
   std::string json = "{\"Achievements\":[" + achievement("\"ID\":1,\"TitmD\":\"Same hash\",\"Flags\":3") + "]}";
   ASSERT_EQ(cheevos_parse_patch(json.c_str()), 0);
   ASSERT_EQ(locals().core.count, 1u);
   EXPECT_STREQ(locals().core.records[0].title, "Same hash");
   char out[64];
   EXPECT_EQ(cheevos_json_get("{\"TitmD\":\"x\"}", CHEEVOS_JSON_KEY_TITLE, out, sizeof(out)), 0);
   EXPECT_STREQ(out, "x");
}

TEST(cheevos_json_get, the_last_value_of_the_key_fits_or_nothing_is_given)
{
   char out[64] = "old";
   EXPECT_EQ(cheevos_json_get("{\"Success\":false,\"Error\":\"x\"}", CHEEVOS_JSON_KEY_ERROR, out, sizeof(out)), 0);
   EXPECT_STREQ(out, "x");
   // The value x needs two bytes with its terminator. Given one, the call fails and leaves an
   // empty string instead of a part of the value.
   char one[1] = {'z'};
   EXPECT_EQ(cheevos_json_get("{\"Error\":\"x\"}", CHEEVOS_JSON_KEY_ERROR, one, sizeof(one)), -1);
   EXPECT_EQ(one[0], '\0');

   // Keys inside nested objects match too and a later match replaces an earlier one, so the second
   // Token gives b. Literals come back as their text, and escapes stay as written, backslash
   // included.
   struct
   {
      const char *json;
      uint32_t key;
      int result;
      const char *value;
   } cases[] = {
      {"{\"GameID\":1234}", CHEEVOS_JSON_KEY_GAMEID, 0, "1234"},
      {"{\"Token\":\"a\",\"x\":{\"Token\":\"b\"}}", CHEEVOS_JSON_KEY_TOKEN, 0, "b"},
      {"{\"Error\":true}", CHEEVOS_JSON_KEY_ERROR, 0, "true"},
      {"{\"Error\":false}", CHEEVOS_JSON_KEY_ERROR, 0, "false"},
      {"{\"Error\":null}", CHEEVOS_JSON_KEY_ERROR, 0, "null"},
      {"{\"Error\":\"a\\\"b\"}", CHEEVOS_JSON_KEY_ERROR, 0, "a\\\"b"},
      // A key whose value is an object or array remembers nothing.
      {"{\"Error\":{\"x\":\"y\"}}", CHEEVOS_JSON_KEY_ERROR, -1, ""},
      // An array's first element follows the key as a value would.
      {"{\"Error\":[\"y\"]}", CHEEVOS_JSON_KEY_ERROR, 0, "y"},
      {"{\"GameID\":1}", CHEEVOS_JSON_KEY_ERROR, -1, ""},
      {"{\"GameID\":", CHEEVOS_JSON_KEY_GAMEID, -1, ""},
      {"", CHEEVOS_JSON_KEY_GAMEID, -1, ""},
   };
   for (const auto &c : cases)
   {
      EXPECT_EQ(cheevos_json_get(c.json, c.key, out, sizeof(out)), c.result) << c.json;
      // The buffer is shared by all rows, so a refused row also shows that the value of the row
      // before was wiped.
      EXPECT_STREQ(out, c.value) << c.json;
   }
   EXPECT_EQ(cheevos_json_get(nullptr, CHEEVOS_JSON_KEY_ERROR, out, sizeof(out)), -1);
}

// Every file of the public JSON parser suite, taken as a patch and as an
// answer, ends in a result or a refusal.
TEST_F(cheevos_patch, every_file_of_the_json_test_suite_is_read_or_refused)
{
   std::string folder = test_shared_data_path("json-test-suite/test_parsing");
   if (folder.empty())
      GTEST_SKIP() << "the JSON test suite (shared/testdata/json-test-suite) is absent";
   unsigned files = 0;
   for (const auto &entry : std::filesystem::directory_iterator(folder))
   {
      // Both parsers take a C string: a file with a zero byte in it is read only up to there.
      std::string text = test_read_file(entry.path().string());
      int parsed = cheevos_parse_patch(text.c_str());
      EXPECT_TRUE(parsed == 0 || parsed == -1) << entry.path();
      char out[64];
      for (uint32_t key : {(uint32_t)CHEEVOS_JSON_KEY_ID, (uint32_t)CHEEVOS_JSON_KEY_ERROR, msg_hash_djb2("a")})
      {
         if (cheevos_json_get(text.c_str(), key, out, sizeof(out)) == 0)
            EXPECT_LT(strlen(out), sizeof(out));
      }
      cheevos_unload();
      files++;
   }
   // An exact count, so a folder that is only partly there fails instead of passing on fewer
   // files. It has to change along with the suite.
   EXPECT_EQ(files, 318u);
}

// The key table for python, which recomputes each hash from its key
// (cheevos_keys_reference.py). Only run by that test's setup.
TEST(cheevos_keys_reference, write_the_key_table)
{
   const char *base = std::getenv("VANTORO_CHEEVOS_REFERENCE_DIR");
   // Unset and empty are alike: an ordinary run skips here and writes nothing.
   if (!base || !*base)
      GTEST_SKIP() << "run by the cheevos_keys.reference_output test, which names the folder";
   const struct
   {
      const char *key;
      uint32_t hash;
   } keys[] = {
      {"ID", CHEEVOS_JSON_KEY_ID},
      {"MemAddr", CHEEVOS_JSON_KEY_MEMADDR},
      {"Title", CHEEVOS_JSON_KEY_TITLE},
      {"Description", CHEEVOS_JSON_KEY_DESCRIPTION},
      {"Points", CHEEVOS_JSON_KEY_POINTS},
      {"Author", CHEEVOS_JSON_KEY_AUTHOR},
      {"Modified", CHEEVOS_JSON_KEY_MODIFIED},
      {"Created", CHEEVOS_JSON_KEY_CREATED},
      {"BadgeName", CHEEVOS_JSON_KEY_BADGENAME},
      {"Flags", CHEEVOS_JSON_KEY_FLAGS},
      {"Achievements", CHEEVOS_JSON_KEY_ACHIEVEMENTS},
      {"Leaderboards", CHEEVOS_JSON_KEY_LEADERBOARDS},
      {"Mem", CHEEVOS_JSON_KEY_MEM},
      {"Format", CHEEVOS_JSON_KEY_FORMAT},
      {"ConsoleID", CHEEVOS_JSON_KEY_CONSOLEID},
      {"GameID", CHEEVOS_JSON_KEY_GAMEID},
      {"Error", CHEEVOS_JSON_KEY_ERROR},
      {"Token", CHEEVOS_JSON_KEY_TOKEN},
   };
   std::string table;
   for (const auto &k : keys)
   {
      char hex[16];
      snprintf(hex, sizeof(hex), "%08x", (unsigned)k.hash);
      table += std::string(k.key) + " " + hex + "\n";
   }
   std::filesystem::create_directories(base);
   ASSERT_TRUE(test_write_file(std::string(base) + "\\keys.txt", table));
}
