/*
 * Checks a parser that reads one zero-terminated text in a single call and reports what it finds
 * through handlers. The handlers append each event to a recorder passed as user data, and a test
 * compares that record and the returned json_error with what it expects. The parser is lenient
 * about some malformed texts, so the tests fix exactly what it accepts, how deep it nests, and
 * when a handler can stop it.
 */
#include "kelora-common/formats/json/json_sax.h"
#include "kelora-common/log/log_discard.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace
{

struct recorder
{
   std::string events;
   // The 0-based number of the event to stop at; -1 matches none.
   int stop_at = -1;
   int count = 0;
};

// Records first and answers second, so the stopping event itself is still in the record. The
// document events are counted too, which makes the first value event number 1.
int add(void *user_data, const std::string &event)
{
   recorder *r = (recorder *)user_data;
   r->events += event + " ";
   return r->count++ == r->stop_at ? 1 : 0;
}

const json_handlers recording_handlers = {
   .start_document = [](void *u) { return add(u, "doc"); },
   .end_document = [](void *u) { return add(u, "/doc"); },
   .start_object = [](void *u) { return add(u, "{"); },
   .end_object = [](void *u) { return add(u, "}"); },
   .start_array = [](void *u) { return add(u, "["); },
   .end_array = [](void *u) { return add(u, "]"); },
   .key = [](void *u, const char *t, size_t n) { return add(u, "k:" + std::string(t, n)); },
   .array_index = [](void *u, unsigned i) { return add(u, "#" + std::to_string(i)); },
   .string = [](void *u, const char *t, size_t n) { return add(u, "s:" + std::string(t, n)); },
   .number = [](void *u, const char *t, size_t n) { return add(u, "n:" + std::string(t, n)); },
   .boolean = [](void *u, int v) { return add(u, "b:" + std::to_string(v)); },
   .null = [](void *u) { return add(u, "null"); },
};

} // namespace

TEST(json_sax, values_errors_and_raw_texts)
{
   // Strings and keys are delivered raw, with their escapes undecoded. Text after the first value,
   // a comma before a closing bracket and leading zeros are accepted. On an error the events
   // before it have already been delivered and /doc is missing.
   struct
   {
      const char *text;
      json_error error;
      const char *events;
   } cases[] = {
      {" {\"id\": 12, \"ok\" :true, \"list\":[1, -2.5e+3, null, \"x\\\"y\"]} trailing", JSON_SAX_OK,
       "doc { k:id n:12 k:ok b:1 k:list [ #0 n:1 #1 n:-2.5e+3 #2 null #3 s:x\\\"y ] } /doc "},
      {"[1,2,]", JSON_SAX_OK, "doc [ #0 n:1 #1 n:2 ] /doc "},
      {"{\"a\":1,}", JSON_SAX_OK, "doc { k:a n:1 } /doc "},
      {"007", JSON_SAX_OK, "doc n:007 /doc "},
      {"\t\v\f\r\nfalse", JSON_SAX_OK, "doc b:0 /doc "},
      // An escaped backslash before the closing mark does not escape it.
      {"[\"C:\\\\\", \"d\"]", JSON_SAX_OK, "doc [ #0 s:C:\\\\ #1 s:d ] /doc "},
      {"{\"a\\\\\":1}", JSON_SAX_OK, "doc { k:a\\\\ n:1 } /doc "},
      {"{a:1}", JSON_SAX_MISSING_KEY, "doc { "},
      {"{\"a", JSON_SAX_UNTERMINATED_KEY, "doc { "},
      {"{\"a\" 1}", JSON_SAX_MISSING_VALUE, "doc { k:a "},
      {"{\"a\":1", JSON_SAX_UNTERMINATED_OBJECT, "doc { k:a n:1 "},
      {"[1 2]", JSON_SAX_UNTERMINATED_ARRAY, "doc [ #0 n:1 "},
      {"\"abc\\\"", JSON_SAX_UNTERMINATED_STRING, "doc "},
      {"\"abc\\", JSON_SAX_UNTERMINATED_STRING, "doc "},
      {"-", JSON_SAX_INVALID_VALUE, "doc "},
      {"1.", JSON_SAX_INVALID_VALUE, "doc "},
      {"1e+", JSON_SAX_INVALID_VALUE, "doc "},
      {"tru", JSON_SAX_INVALID_VALUE, "doc "},
      {"nul", JSON_SAX_INVALID_VALUE, "doc "},
      {"True", JSON_SAX_INVALID_VALUE, "doc "},
      {"", JSON_SAX_INVALID_VALUE, "doc "},
   };
   for (const auto &c : cases)
   {
      recorder r;
      EXPECT_EQ(json_parse(c.text, &recording_handlers, &r), c.error) << c.text;
      EXPECT_EQ(r.events, c.events) << c.text;
   }
}

TEST(json_sax, a_handler_stops_the_parse_and_nothing_follows)
{
   recorder r;
   r.stop_at = 3; // the first number
   EXPECT_EQ(json_parse("[1, 2]", &recording_handlers, &r), JSON_SAX_INTERRUPTED);
   // Events 0 to 3 are doc, the bracket, the index and the number; after the stop not even /doc is
   // sent.
   EXPECT_EQ(r.events, "doc [ #0 n:1 ");

   // The two document handlers cannot stop it.
   recorder first;
   // Event 0 is doc itself: its handler answers 1, and the parse goes on to the end.
   first.stop_at = 0;
   EXPECT_EQ(json_parse("null", &recording_handlers, &first), JSON_SAX_OK);

   // Without handlers the array index does not advance, and nothing is called.
   json_handlers none = {};
   EXPECT_EQ(json_parse("{\"a\": [1, {\"b\": null}]}", &none, nullptr), JSON_SAX_OK);
   log_discard("%s %d\n", "nothing", 1);
}

TEST(json_sax, deep_nesting_is_an_error_not_a_stack_overflow)
{
   std::string arrays(100000, '[');
   json_handlers none = {};
   // The brackets are never closed, but the depth limit is met long before the end and gives the
   // same code as a malformed value.
   EXPECT_EQ(json_parse(arrays.c_str(), &none, nullptr), JSON_SAX_INVALID_VALUE);
   std::string objects;
   // Objects nest through their values, so the limit has to be kept on this path as well as for
   // arrays.
   for (int i = 0; i < 100000; i++)
      objects += "{\"a\":";
   EXPECT_EQ(json_parse(objects.c_str(), &none, nullptr), JSON_SAX_INVALID_VALUE);
   // The limit itself is still read.
   std::string deepest = std::string(JSON_SAX_MAX_DEPTH, '[') + std::string(JSON_SAX_MAX_DEPTH, ']');
   // Exactly JSON_SAX_MAX_DEPTH levels pass; the one further pair of brackets below is refused,
   // though the text is well formed.
   EXPECT_EQ(json_parse(deepest.c_str(), &none, nullptr), JSON_SAX_OK);
   std::string deeper = "[" + deepest + "]";
   EXPECT_EQ(json_parse(deeper.c_str(), &none, nullptr), JSON_SAX_INVALID_VALUE);
}

TEST(json_sax, mutated_documents_fail_cleanly)
{
   // The string x ends in an escaped backslash, so a single erased character can change where it
   // closes.
   const std::string seed = "{\"a\": [1, -2.5e+3, true, null, \"x\\\\\"], \"b\": {\"c\": \"d\"}}";
   std::mt19937 rng(3);
   for (int round = 0; round < 3000; round++)
   {
      std::string text = seed;
      for (int edits = 1 + (int)(rng() % 4); edits > 0 && !text.empty(); edits--)
      {
         size_t at = rng() % text.size();
         if (rng() % 2)
            text.erase(at, 1 + rng() % 3);
         else
            text.insert(at, 1, "[]{}\",:\\0e-tfn"[rng() % 14]);
      }
      recorder r;
      // No edit puts in a zero byte, as the index stays within the 14 characters of the literal,
      // so the parser sees the whole text.
      json_error error = json_parse(text.c_str(), &recording_handlers, &r);
      // An edit may leave a readable text, so no particular result is expected, only a code within
      // range.
      ASSERT_LE((int)error, 8) << text;
   }
}

// The public JSON test suite: the parser is lenient by design, so only
// crashes, hangs and stack overflows are failures; each well-formed
// document must still be read whole.
TEST(json_sax, public_test_suite_never_crashes)
{
   std::string folder = test_shared_data_path("json-test-suite/test_parsing");
   if (folder.empty())
      GTEST_SKIP() << "the JSON test suite (shared/testdata/json-test-suite) is absent";
   size_t files = 0;
   for (const auto &entry : std::filesystem::directory_iterator(folder))
   {
      std::string text = test_read_file(entry.path().string());
      recorder r;
      // The text ends at its first zero byte for this parser, so a file that holds one, as UTF-16
      // text does, is read only in part.
      json_error error = json_parse(text.c_str(), &recording_handlers, &r);
      std::string name = entry.path().filename().string();
      // Well-formed documents without zero bytes are read to the end.
      if (name[0] == 'y' && text.find('\0') == std::string::npos && name.find("UTF-16") == std::string::npos)
      {
         // Files that the suite wants refused are not checked for a verdict, since this parser
         // accepts some of what they hold, such as a trailing comma.
         EXPECT_EQ(error, JSON_SAX_OK) << name;
      }
      files++;
   }
   // Keeps an empty or partial folder from passing as a full run.
   EXPECT_GT(files, 300u);
}
