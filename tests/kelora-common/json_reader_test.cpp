/*
 * Drives a push parser with texts whose events, error codes and error locations are known, and
 * checks that cutting a text into chunks changes none of them. The handlers write their events
 * into a recorder reached through the parser's user data; parse() sets up a parser, feeds it and
 * returns the record together with the error. encode() turns UTF-8 test texts into the other input
 * encodings. Set-up comes before the first chunk, and the error is read before the parser is
 * freed. Further tests cover refused calls, failing allocations, mutated texts, deep nesting and
 * the public test suite.
 */
#include "kelora-common/formats/json/json_reader.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>

namespace
{

// Every event as a short text: "[", "]", "{", "}", "i" (array item),
// "m:name", "s:text", "n:text", "b:1", "null", "x:kind".
struct recorder
{
   std::string events;
   int abort_after = -1; // abort at this event (0-based); -1 never
   int count = 0;
   // Compares before counting up, so abort_after is the 0-based number of the event. The count is
   // never negative, which is why -1 lets the whole text through.
   int result()
   {
      return count++ == abort_after ? 1 : 0;
   }
};

// The cast holds only for parsers whose user data is a recorder, so recording_handlers must not be
// installed without setting one.
recorder *rec(json_parser *p)
{
   return (recorder *)json_parser_get_user_data(p);
}

// The event is written down before the answer is given, so the event that aborts is the last one
// in the record.
int add(json_parser *p, const std::string &event)
{
   rec(p)->events += event + " ";
   return rec(p)->result();
}

// Texts come with a length and are copied by it, so a zero character inside a string is kept. The
// attributes are ignored here; the delivery test below looks at them.
const json_parser_handlers recording_handlers = {
   .null = [](json_parser *p) { return add(p, "null"); },
   .boolean = [](json_parser *p, int v) { return add(p, "b:" + std::to_string(v)); },
   .string = [](json_parser *p, const char *t, size_t n, unsigned) { return add(p, "s:" + std::string(t, n)); },
   .number = [](json_parser *p, const char *t, size_t n, unsigned) { return add(p, "n:" + std::string(t, n)); },
   .special_number = [](json_parser *p, int k) { return add(p, "x:" + std::to_string(k)); },
   .start_object = [](json_parser *p) { return add(p, "{"); },
   .end_object = [](json_parser *p) { return add(p, "}"); },
   .object_member = [](json_parser *p, const char *t, size_t n, unsigned) { return add(p, "m:" + std::string(t, n)); },
   .start_array = [](json_parser *p) { return add(p, "["); },
   .end_array = [](json_parser *p) { return add(p, "]"); },
   .array_item = [](json_parser *p) { return add(p, "i"); },
};

struct parse_result
{
   bool ok;
   int error;
   // Compared only when there is an error; a successful parse makes no promise about it here.
   json_position where;
   std::string events;
};

// Feeds the text in chunks of the given size (0: all at once).
parse_result parse(const std::string &text, unsigned options = 0, size_t chunk = 0, int abort_after = -1)
{
   // The parser holds a pointer to this record, so it has to outlive every parse call below.
   recorder r;
   r.abort_after = abort_after;
   json_parser *p = json_parser_new();
   json_parser_set_options(p, options);
   json_parser_set_handlers(p, &recording_handlers);
   json_parser_set_user_data(p, &r);
   bool ok = true;
   if (chunk == 0)
      ok = json_parser_parse(p, text.data(), text.size(), true);
   else
   {
      // No chunk is marked as the last one, even when it holds the end of the text. Five bytes in
      // chunks of 3 go in as 3, 2 and then the empty closing call.
      for (size_t i = 0; ok && i < text.size(); i += chunk)
         ok = json_parser_parse(p, text.data() + i, std::min(chunk, text.size() - i), false);
      // The end has to be announced: until then a text such as 1e5 could still go on with another
      // digit, and an open array is not yet an error.
      if (ok)
         ok = json_parser_parse(p, nullptr, 0, true);
   }
   // Error and location belong to the parser, so they are copied out before it is freed.
   parse_result result{ok, json_parser_get_error(p), json_parser_error_location(p), r.events};
   EXPECT_TRUE(json_parser_free(p));
   return result;
}

// Decodes one code point at a time and writes it again in the wanted encoding, so the input must
// be valid UTF-8. The bytes C3 A9 are U+00E9 and become 00 E9 in UTF-16BE.
std::string encode(const std::string &utf8, int encoding)
{
   std::string out;
   size_t i = 0;
   while (i < utf8.size())
   {
      uint32_t c;
      int used = json_utf8_decode((const unsigned char *)utf8.data() + i, utf8.size() - i, &c);
      EXPECT_GT(used, 0);
      // Four bytes hold the longest form of a code point: a UTF-16 surrogate pair, one UTF-32 unit
      // or a four-byte UTF-8 sequence.
      unsigned char buf[4];
      out.append((const char *)buf, json_encode_codepoint(encoding, c, buf));
      i += (size_t)used;
   }
   return out;
}

} // namespace

TEST(json_reader, documents_give_the_same_events_in_one_chunk_and_byte_by_byte)
{
   // The rows with options show what each bit permits: 0x01 a byte-order mark, 0x02 comments, 0x04
   // NaN and the infinities, 0x08 hexadecimal numbers, 0x40 control characters in strings. Numbers
   // arrive as written, and a repeated member name is no error without option 0x20.
   struct
   {
      const char *text;
      unsigned options;
      const char *events;
   } cases[] = {
      {"[1,2]", 0, "[ i n:1 i n:2 ] "},
      {"true", 0, "b:1 "},
      {" null ", 0, "null "},
      {"\"a\\u00e9\\ud83d\\ude00\\n\\/\"", 0, "s:a\xC3\xA9\xF0\x9F\x98\x80\n/ "},
      {"{\"a\": {\"b\": []}, \"c\": [false, -0.5e-3]}", 0, "{ m:a { m:b [ ] } m:c [ i b:0 i n:-0.5e-3 ] } "},
      {"[NaN, Infinity, -Infinity]", 0x04, "[ i x:0 i x:1 i x:2 ] "},
      {"[0x1F, 0XaB]", 0x08, "[ i n:0x1F i n:0XaB ] "},
      {"// lead\n[1 /* two */, 2]// tail", 0x02, "[ i n:1 i n:2 ] "},
      {"\xEF\xBB\xBF[]", 0x01, "[ ] "},
      {"\"tab\there\"", 0x40, "s:tab\there "},
      {"{\"a\":1,\"a\":2}", 0, "{ m:a n:1 m:a n:2 } "},
      {"1e5", 0, "n:1e5 "},
   };
   for (const auto &c : cases)
   {
      // A chunk of 1 splits each escape, multi-byte character, comment mark and literal; 3 puts
      // the cuts at other places.
      for (size_t chunk : {(size_t)0, (size_t)1, (size_t)3})
      {
         parse_result r = parse(c.text, c.options, chunk);
         EXPECT_TRUE(r.ok) << c.text << " chunk " << chunk << " error " << r.error;
         EXPECT_EQ(r.events, c.events) << c.text << " chunk " << chunk;
      }
   }
}

TEST(json_reader, errors_and_their_locations)
{
   struct
   {
      const char *text;
      unsigned options;
      int error;
      size_t line, column, byte;
   } cases[] = {
      {"\xEF\xBB\xBF[]", 0, 3, 0, 0, 0},
      {"[1,\xFF]", 0, 4, 0, 3, 3},
      {"[1,\n  x]", 0, 5, 1, 2, 6},
      {"[1,\n  truex]", 0, 5, 1, 2, 6},
      {"[0x1F]", 0, 5, 0, 2, 2},
      {"{\"a\" 1}", 0, 6, 0, 5, 5},
      {"[1]]", 0, 6, 0, 3, 3},
      {"[1,]", 0, 6, 0, 3, 3},
      {"1 2", 0, 6, 0, 2, 2},
      {"[\"abc", 0, 7, 0, 1, 1},
      {"[tru", 0, 7, 0, 1, 1},
      {"[1,", 0, 8, 0, 3, 3},
      {"", 0, 8, 0, 0, 0},
      {"\"a\tb\"", 0, 9, 0, 2, 2},
      {"\r\n\"ab\\x\"", 0, 10, 1, 3, 5},
      {"\"\\ud800x\"", 0, 11, 0, 1, 1},
      {"\"\\udc00\"", 0, 11, 0, 1, 1},
      {"[01]", 0, 13, 0, 1, 1},
      {"[-]", 0, 13, 0, 1, 1},
      {"[1.]", 0, 13, 0, 1, 1},
      {"{\"a\":1,\"a\":2}", 0x20, 15, 0, 7, 7},
      {"{\"a\":{\"a\":1},\"b\":{\"a\":2}}", 0x20, 0, 0, 0, 0},
      {"[1] [2]", 0x80, 16, 0, 3, 3},
      {"[\f]", 0, 5, 0, 1, 1},
      {"NaN", 0, 5, 0, 0, 0},
      {"[\"\\u12G4\"]", 0, 10, 0, 2, 2},
   };
   for (const auto &c : cases)
   {
      parse_result r = parse(c.text, c.options);
      EXPECT_EQ(r.ok, c.error == 0) << c.text;
      EXPECT_EQ(r.error, c.error) << c.text;
      if (c.error)
      {
         EXPECT_EQ(r.where.line, c.line) << c.text;
         EXPECT_EQ(r.where.column, c.column) << c.text;
         EXPECT_EQ(r.where.byte, c.byte) << c.text;
      }
      // Holds for code 0 as well, so success has a text of its own.
      EXPECT_STRNE(json_parser_error_string(c.error), "") << c.error;
   }
   EXPECT_STREQ(json_parser_error_string(15), "the input contains an object with duplicate members");
   // A number past the last code gives an empty text, not a null pointer.
   EXPECT_STREQ(json_parser_error_string(17), "");
}

TEST(json_reader, utf16_and_utf32_inputs_give_the_same_events_and_locations)
{
   const std::string text = "{\"k\\u00e9\": [\"\xE2\x82\xAC\xF0\x9F\x8E\xB5\", 12, null]}";
   // The UTF-8 parse is the reference: events are delivered in UTF-8 whatever the input encoding,
   // so the texts can be compared directly.
   const std::string events = parse(text).events;
   for (int encoding : {JSON_UTF16LE, JSON_UTF16BE, JSON_UTF32LE, JSON_UTF32BE})
   {
      std::string encoded = encode(text, encoding);
      // Neither 1 nor 5 is a multiple of the two- or four-byte units, so units are split between
      // calls and the parser has to keep the first part.
      for (size_t chunk : {(size_t)0, (size_t)1, (size_t)5})
      {
         parse_result r = parse(encoded, 0, chunk);
         EXPECT_TRUE(r.ok) << encoding << " error " << r.error;
         EXPECT_EQ(r.events, events) << encoding;
      }
      // With a byte-order mark when it is allowed.
      EXPECT_TRUE(parse(encode("\xEF\xBB\xBF", encoding) + encoded, 0x01).ok) << encoding;
      // The same bytes without option 0x01: the mark is recognised and refused with its own error,
      // not taken for a stray character.
      EXPECT_EQ(parse(encode("\xEF\xBB\xBF", encoding) + encoded).error, 3) << encoding;
      // The byte offset counts code units of the input.
      parse_result bad = parse(encode("[1,\n x]", encoding));
      EXPECT_EQ(bad.error, 5);
      EXPECT_EQ(bad.where.line, 1u);
      EXPECT_EQ(bad.where.column, 1u);
      // The x is character 5, counting from 0, and one unit stands for each character before it,
      // so the offset is byte 10 in UTF-16 and byte 20 in UTF-32.
      EXPECT_EQ(bad.where.byte, 5 * json_encoding_unit_size(encoding));
   }
   // Short documents: the rules for fewer than four bytes.
   EXPECT_TRUE(parse(encode("1", JSON_UTF16LE)).ok);
   EXPECT_TRUE(parse(encode("1", JSON_UTF16BE)).ok);
   EXPECT_TRUE(parse("12").ok);
   // The length is given because a plain literal would end at its first zero. Two or four zero
   // bytes match no encoding and count as an invalid sequence.
   EXPECT_EQ(parse(std::string("\0\0", 2)).error, 4);
   EXPECT_EQ(parse(std::string("\0\0\0\0", 4)).error, 4);
   // A lone surrogate unit in UTF-16 input is an invalid sequence.
   EXPECT_EQ(parse(std::string("\"\0a\0\0\xDC\"\0", 8)).error, 4);
}

TEST(json_reader, delivery_encodings_attributes_and_limits)
{
   struct capture
   {
      std::string text;
      unsigned attributes = 0;
   };
   // Handlers left null are skipped, so only strings and numbers reach the capture.
   json_parser_handlers h = {};
   h.string = [](json_parser *p, const char *t, size_t n, unsigned a) {
      capture *c = (capture *)json_parser_get_user_data(p);
      // The terminating zero character follows the text.
      EXPECT_EQ(t[n], 0);
      // Copied by length, since the text may hold zero bytes, as UTF-16 does for plain letters.
      c->text.assign(t, n);
      c->attributes = a;
      return 0;
   };
   // Both handlers have the same signature, so one capture serves both. The attribute bits mean
   // different things for strings and for numbers.
   h.number = h.string;
   // Returns the error code. In the calls below a limit of -1 stands for no limit.
   auto run = [&](const std::string &text, int string_encoding, unsigned options, long long max_string,
                  long long max_number, capture &c) {
      json_parser *p = json_parser_new();
      EXPECT_TRUE(json_parser_set_string_encoding(p, string_encoding));
      EXPECT_TRUE(json_parser_set_number_encoding(p, string_encoding));
      EXPECT_TRUE(json_parser_set_options(p, options));
      EXPECT_TRUE(json_parser_set_max_string_length(p, max_string));
      EXPECT_TRUE(json_parser_set_max_number_length(p, max_number));
      json_parser_set_handlers(p, &h);
      json_parser_set_user_data(p, &c);
      // The result is dropped because the error code read below tells the same and more.
      json_parser_parse(p, text.data(), text.size(), true);
      EXPECT_FALSE(json_parser_set_options(p, 0)); // only before the first chunk
      int error = json_parser_get_error(p);
      json_parser_free(p);
      return error;
   };
   capture c;
   EXPECT_EQ(run("\"a\\u0000\\u0001\xC3\xA9\xF0\x9F\x98\x80\"", JSON_UTF16BE, 0, -1, -1, c), 0);
   // Nine bytes counted by hand: a, the zero, the 1, two for U+00E9 and four for U+1F600. Without
   // the count the literal would end after the a.
   EXPECT_EQ(c.text, encode(std::string("a\0\x01\xC3\xA9\xF0\x9F\x98\x80", 9), JSON_UTF16BE));
   EXPECT_EQ(c.attributes, 0x01u | 0x02u | 0x04u | 0x08u);
   // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
   // b is one. Option 0x10 puts U+FFFD in place of the bad byte.
   EXPECT_EQ(run("\"a\xFF"
                 "b\"",
                 JSON_UTF8, 0x10, -1, -1, c),
             0);
   EXPECT_EQ(c.text, "a\xEF\xBF\xBD"
                     "b");
   // The bit 0x10 was not set for the valid text above; it comes with the replaced byte.
   EXPECT_EQ(c.attributes, 0x04u | 0x10u);
   // The same text without option 0x10 is refused as an invalid sequence.
   EXPECT_EQ(run("\"a\xFF"
                 "b\"",
                 JSON_UTF8, 0, -1, -1, c),
             4);
   EXPECT_EQ(run("-1.5E-3", JSON_UTF8, 0, -1, -1, c), 0);
   EXPECT_EQ(c.attributes, 0x01u | 0x04u | 0x08u | 0x10u);
   EXPECT_EQ(run("0x1f", JSON_UTF8, 0x08, -1, -1, c), 0);
   // A hexadecimal number has this bit alone; -1.5E-3 above has four others and not this one.
   EXPECT_EQ(c.attributes, 0x02u);
   EXPECT_EQ(run("\"abcd\"", JSON_UTF8, 0, 4, -1, c), 0);
   EXPECT_EQ(run("\"abcde\"", JSON_UTF8, 0, 4, -1, c), 12);
   // Two characters but four bytes in UTF-8, which is over the limit of 3: the limit does not
   // count characters.
   EXPECT_EQ(run("\"\\u00e9\\u00e9\"", JSON_UTF8, 0, 3, -1, c), 12);
   EXPECT_EQ(run("1234", JSON_UTF8, 0, -1, 4, c), 0);
   // Four digits just fit the limit, the fifth is too many; numbers have an error code of their
   // own, apart from the 12 for strings.
   EXPECT_EQ(run("12345", JSON_UTF8, 0, -1, 4, c), 14);
}

TEST(json_reader, handlers_abort_and_calls_are_refused_when_they_must_be)
{
   // The third event aborts: nothing after it is delivered.
   parse_result r = parse("[1, 2, 3]", 0, 0, 2);
   EXPECT_FALSE(r.ok);
   EXPECT_EQ(r.error, 2);
   // Counted from 0, the events are the bracket, the item and the number, so abort_after 2 stops
   // at n:1.
   EXPECT_EQ(r.events, "[ i n:1 ");
   EXPECT_EQ(r.where.column, 1u); // the token that was being delivered

   // object_member answering 2 declares a duplicate.
   json_parser_handlers h = {};
   // This gives the same error as the parser's own tracking, here without option 0x20, so a
   // handler can apply its own rule for equal names.
   h.object_member = [](json_parser *, const char *, size_t, unsigned) { return 2; };
   json_parser *p = json_parser_new();
   json_parser_set_handlers(p, &h);
   EXPECT_FALSE(json_parser_parse(p, "{\"a\":1}", 7, true));
   EXPECT_EQ(json_parser_get_error(p), 15);
   EXPECT_FALSE(json_parser_parse(p, "1", 1, true)); // finished
   EXPECT_TRUE(json_parser_free(p));

   // Neither free nor parse from inside a handler.
   json_parser_handlers inner = {};
   // Both calls are made on the parser that is running this handler. Being refused must leave it
   // unharmed: the outer parse still succeeds, and so does the free after it.
   inner.null = [](json_parser *self) {
      EXPECT_FALSE(json_parser_free(self));
      EXPECT_FALSE(json_parser_parse(self, "1", 1, false));
      return 0;
   };
   p = json_parser_new();
   json_parser_set_handlers(p, &inner);
   EXPECT_TRUE(json_parser_parse(p, "null", 4, true));
   EXPECT_TRUE(json_parser_free(p));

   p = json_parser_new();
   // A null text is accepted only with length 0. The refusal is not a parse error, as the next
   // call goes on with the same parser.
   EXPECT_FALSE(json_parser_parse(p, nullptr, 3, false));
   EXPECT_TRUE(json_parser_parse(p, "[", 1, false));
   // An empty last chunk still ends the text, and the open array makes that error 8.
   EXPECT_FALSE(json_parser_parse(p, "", 0, true));
   EXPECT_EQ(json_parser_get_error(p), 8);
   EXPECT_TRUE(json_parser_free(p));
}

TEST(json_reader, encoding_detected_handler_runs_once_with_the_encoding)
{
   json_parser_handlers h = {};
   // Called as soon as the encoding is settled, so the getter already answers with it.
   h.encoding_detected = [](json_parser *p) {
      (*(int *)json_parser_get_user_data(p))++;
      EXPECT_EQ(json_parser_get_input_encoding(p), JSON_UTF32LE);
      return 0;
   };
   int calls = 0;
   json_parser *p = json_parser_new();
   json_parser_set_handlers(p, &h);
   json_parser_set_user_data(p, &calls);
   std::string text = encode("[true]", JSON_UTF32LE);
   // The encoding cannot be told from the first byte alone, so the handler has to wait for more
   // and then not run again. The loop variable is reused, so the parser must not keep a pointer to
   // its input.
   for (char byte : text)
      ASSERT_TRUE(json_parser_parse(p, &byte, 1, false));
   EXPECT_TRUE(json_parser_parse(p, nullptr, 0, true));
   EXPECT_EQ(calls, 1);
   json_parser_free(p);
}

TEST(json_reader, random_chunking_changes_neither_events_nor_error_locations)
{
   // Strings mixing plain text, escapes, multi-byte characters and line
   // breaks between tokens, cut at random places; the stray letter at the
   // end gives an error whose location must not depend on the cuts.
   std::mt19937 rng(5);
   // Each piece is complete in itself, so any sequence of them makes a valid string; only the cuts
   // fall inside an escape, a surrogate pair or a character.
   const char *const pieces[] = {
      "abc", "\\\\", "\\\"", "\\n", "\\u00e9", "\\ud83d\\ude00", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5",
      " ",   "/"};
   for (int round = 0; round < 200; round++)
   {
      std::string text = "[";
      int strings = 1 + (int)(rng() % 6);
      for (int i = 0; i < strings; i++)
      {
         // Both kinds of line break occur, so a cut between CR and LF must not count as two lines.
         text += i ? (rng() % 2 ? ",\r\n  " : ",\n\t") : "";
         text += "\"";
         for (int j = (int)(rng() % 12); j > 0; j--)
            text += pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))];
         text += "\"";
      }
      text += "\r\n x]";
      parse_result whole = parse(text);
      ASSERT_EQ(whole.error, 5) << text;
      for (int cut = 0; cut < 3; cut++)
      {
         // Fed by hand because parse() uses one chunk size throughout, while here each chunk has
         // its own size of 1 to 9 bytes.
         recorder r;
         json_parser *p = json_parser_new();
         json_parser_set_handlers(p, &recording_handlers);
         json_parser_set_user_data(p, &r);
         bool ok = true;
         for (size_t i = 0; ok && i < text.size();)
         {
            size_t n = 1 + rng() % 9;
            n = std::min(n, text.size() - i);
            ok = json_parser_parse(p, text.data() + i, n, false);
            i += n;
         }
         // The stray letter usually stops the loop before the end; the closing call is for a
         // parser that has not yet reported it.
         if (ok)
            json_parser_parse(p, nullptr, 0, true);
         json_position where = json_parser_error_location(p);
         EXPECT_EQ(json_parser_get_error(p), 5);
         EXPECT_EQ(r.events, whole.events) << text;
         EXPECT_EQ(where.byte, whole.where.byte) << text;
         EXPECT_EQ(where.line, whole.where.line) << text;
         EXPECT_EQ(where.column, whole.where.column) << text;
         json_parser_free(p);
      }
   }
}

namespace
{

// A memory suite that counts its blocks and refuses after a budget.
struct counting_suite
{
   // Blocks handed out and not yet given back; it must be 0 at the end.
   int live = 0;
   int allocations = 0;
   int budget = 1 << 30;
};

// Growing a block uses up the budget like a new one but leaves live alone, since the block
// replaces the old one. A refusal returns null and leaves the old block as it was, as realloc
// does.
void *counting_realloc(void *user_data, void *block, size_t size)
{
   counting_suite *s = (counting_suite *)user_data;
   if (s->allocations >= s->budget)
      return nullptr;
   s->allocations++;
   if (!block)
      s->live++;
   return realloc(block, size);
}

// Takes one off at every call, so a block freed twice or not at all leaves live away from 0.
void counting_free(void *user_data, void *block)
{
   ((counting_suite *)user_data)->live--;
   free(block);
}

} // namespace

TEST(json_reader, own_memory_suite_is_used_and_running_out_is_error_1)
{
   // Long strings and deep nesting make the token buffer and the grammar
   // stack grow; member tracking allocates names.
   std::string text = std::string(100, '[') + "{\"" + std::string(300, 'k') + "\": \"" + std::string(5000, 'v') +
                      "\", \"b\": 1}" + std::string(100, ']');
   // The budget goes up by one each round, so each allocation of the parse is in turn the one that
   // fails.
   for (int budget = 0; budget < 40; budget++)
   {
      counting_suite suite;
      suite.budget = budget;
      // The record is allocated here and not by json_parser_new, so that the suite is in place
      // before the reset and the first allocation.
      json_parser *p = (json_parser *)malloc(sizeof(json_parser));
      p->memory = {&suite, counting_realloc, counting_free};
      json_parser_reset(p);
      json_parser_set_options(p, JSON_PARSER_TRACK_OBJECT_MEMBERS);
      bool ok = json_parser_parse(p, text.data(), text.size(), true);
      EXPECT_EQ(ok, json_parser_get_error(p) == 0);
      if (!ok)
      {
         EXPECT_EQ(json_parser_get_error(p), 1) << budget;
      }
      // The record itself was not allocated through the suite.
      suite.live++;
      // Freeing hands the record itself to counting_free as well, which the extra count above
      // balances.
      EXPECT_TRUE(json_parser_free(p));
      // Checked after failures too: a parse that ran out halfway must still give back each block
      // it had.
      EXPECT_EQ(suite.live, 0) << budget;
      if (ok)
         break;
      // Without this the loop would end quietly at its last budget, although no parse had ever
      // succeeded.
      ASSERT_LT(budget, 39) << "never got through";
   }
}

TEST(json_reader, mutated_documents_with_every_option_fail_cleanly)
{
   // Between them the seeds use hexadecimal numbers, comments, special numbers and two wider
   // encodings, so the random options have something to act on.
   const std::string seeds[] = {
      "{\"a\": [1, -2.5e+3, true, null, \"x\\u00e9\\ud83d\\ude00\"], \"b\": {\"c\": 0x1F}}",
      "// c\n[NaN, -Infinity, /* d */ \"\xC3\xA9\xF0\x9F\x8E\xB5\"]",
      encode("{\"k\": [\"v\", 12]}", JSON_UTF16LE),
      encode("[\"\xE2\x82\xAC\", false]", JSON_UTF32BE),
   };
   std::mt19937 rng(11);
   for (int round = 0; round < 3000; round++)
   {
      std::string text = seeds[round % 4];
      // One to four edits. Erasing can empty the text, and taking a remainder by a size of 0 must
      // not happen.
      for (int edits = 1 + (int)(rng() % 4); edits > 0 && !text.empty(); edits--)
      {
         size_t at = rng() % text.size();
         switch (rng() % 3)
         {
            case 0:
               text[at] = (char)rng();
               break;
            case 1:
               text.erase(at, 1 + rng() % 3);
               break;
            default:
               // The literal has 16 characters, so index 16 picks its terminating zero, and zero
               // bytes are inserted as well.
               text.insert(at, 1, "[]{}\",:\\/*0eE-xu"[rng() % 17]);
               break;
         }
      }
      unsigned options = rng() & 0xFF;
      parse_result whole = parse(text, options);
      // Chunks of 1 to 5 bytes must give the same error and events as the whole text, even for
      // broken input and with any mix of options.
      parse_result cut = parse(text, options, 1 + rng() % 5);
      ASSERT_EQ(whole.error, cut.error) << round;
      ASSERT_EQ(whole.events, cut.events) << round;
      ASSERT_EQ(whole.ok, whole.error == 0);
   }
}

TEST(json_reader, deep_nesting_is_read_without_recursion)
{
   std::string text(200000, '[');
   text += std::string(200000, ']');
   EXPECT_TRUE(parse(text).ok);
   // This keeps all the opening brackets but only 100000 closing ones, so the text ends inside
   // open arrays.
   EXPECT_EQ(parse(text.substr(0, 300000)).error, 8);
}

// The public JSON test suite: every y_ file is accepted and every n_ file
// refused (no file departs from the suite's verdict; top-level scalars,
// accepted by the suite, are accepted here too). The i_ files leave the
// verdict to the reader; its choices, file by file:
struct suite_choice
{
   // Compared with the start of the file name, so i_number_ covers a whole group of files.
   const char *file_prefix;
   int error; // 0: accepted
   const char *why;
};
// The lookup below does not stop at its first hit, so of two matching rows the later one counts.
const suite_choice implementation_defined[] = {
   {"i_number_", 0, "numbers are delivered as text and never converted"},
   {"i_object_key_lone_2nd_surrogate", 11, "unpaired surrogate escape"},
   {"i_string_1st_surrogate_but_2nd_missing", 11, "unpaired surrogate escape"},
   {"i_string_1st_valid_surrogate_2nd_invalid", 11, "unpaired surrogate escape"},
   {"i_string_incomplete_surrogate", 11, "unpaired surrogate escape"},
   {"i_string_invalid_lonely_surrogate", 11, "unpaired surrogate escape"},
   {"i_string_invalid_surrogate", 11, "unpaired surrogate escape"},
   {"i_string_inverted_surrogates_U+1D11E", 11, "unpaired surrogate escape"},
   {"i_string_lone_second_surrogate", 11, "unpaired surrogate escape"},
   {"i_string_UTF-8_invalid_sequence", 4, "invalid UTF-8 (replaced with option 0x10)"},
   {"i_string_UTF8_surrogate_U+D800", 4, "invalid UTF-8 (replaced with option 0x10)"},
   {"i_string_invalid_utf-8", 4, "invalid UTF-8 (replaced with option 0x10)"},
   {"i_string_iso_latin_1", 4, "invalid UTF-8 (replaced with option 0x10)"},
   {"i_string_lone_utf8_continuation_byte", 4, "invalid UTF-8 (replaced with option 0x10)"},
   {"i_string_not_in_unicode_range", 4, "invalid UTF-8 (replaced with option 0x10)"},
   {"i_string_overlong_sequence", 4, "invalid UTF-8 (replaced with option 0x10)"},
   {"i_string_truncated-utf-8", 4, "invalid UTF-8 (replaced with option 0x10)"},
   {"i_string_UTF-16LE_with_BOM", 3, "a byte-order mark needs option 0x01"},
   {"i_structure_UTF-8_BOM_empty_object", 3, "a byte-order mark needs option 0x01"},
   {"i_string_utf16BE_no_BOM", 0, "the encoding is detected from the first bytes"},
   {"i_string_utf16LE_no_BOM", 0, "the encoding is detected from the first bytes"},
   {"i_structure_500_nested_arrays", 0, "nesting is kept on the heap, not the stack"},
};

TEST(json_reader, public_test_suite)
{
   std::string folder = test_shared_data_path("json-test-suite/test_parsing");
   // An empty path means that the suite is not there; the test is then skipped, not failed.
   if (folder.empty())
      GTEST_SKIP() << "the JSON test suite (shared/testdata/json-test-suite) is absent";
   size_t counts[3] = {};
   for (const auto &entry : std::filesystem::directory_iterator(folder))
   {
      std::string name = entry.path().filename().string();
      std::string text = test_read_file(entry.path().string());
      parse_result whole = parse(text);
      // Every verdict is the same when the text comes a byte at a time.
      parse_result bytes = parse(text, 0, 1);
      // Compared for each file, whatever its verdict, so refused texts must fail alike in both
      // ways of feeding.
      EXPECT_EQ(whole.error, bytes.error) << name;
      EXPECT_EQ(whole.events, bytes.events) << name;
      // The playlist reader's options must not crash on any of them.
      parse(text, 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x40);
      std::string verdict =
         name + " error " + std::to_string(whole.error) + " (" + json_parser_error_string(whole.error) + ")";
      if (name[0] == 'y')
      {
         counts[0]++;
         EXPECT_TRUE(whole.ok) << verdict;
      }
      else if (name[0] == 'n')
      {
         counts[1]++;
         EXPECT_FALSE(whole.ok) << verdict;
      }
      else
      {
         counts[2]++;
         const suite_choice *choice = nullptr;
         for (const auto &c : implementation_defined)
            if (name.rfind(c.file_prefix, 0) == 0)
               choice = &c;
         // A file without a row ends the test here, before the null pointer is used below.
         ASSERT_NE(choice, nullptr) << name << " is not in the table";
         EXPECT_EQ(whole.error, choice->error) << verdict << ": " << choice->why;
      }
   }
   // Lower bounds, so that an empty or partial folder cannot pass for a full run.
   EXPECT_GT(counts[0], 90u);
   EXPECT_GT(counts[1], 180u);
   EXPECT_GT(counts[2], 30u);
}
