/*
 * Checks the JSON writer through its calls: what it escapes, which token orders and number texts
 * it takes, how white space and UTF-16 come out, and what happens when the output handler or the
 * memory fails. Most tests get a writer from new_writer, whose handler collect appends what it is
 * handed to a sink, and then compare the sink's text and the writer's error code with the expected
 * ones. quote_text and read_back carry random texts through the writer and back through the
 * reader. The writer holds the address of its sink, so the sink must outlive it.
 */
#include "kelora-common/formats/json/json_reader.h"
#include "kelora-common/formats/json/json_writer.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace
{

struct sink
{
   std::string out;
   int calls = 0;
   // Number of the handler call to refuse, counted from 0. The default -1 never equals a count, so
   // no call fails.
   int fail_at = -1;
};

int collect(json_writer *w, const char *bytes, size_t length)
{
   sink *s = (sink *)json_writer_get_user_data(w);
   // The count is compared before it goes up, so fail_at = 1 accepts the first piece and refuses
   // the second. A refused piece is not appended, and the nonzero return makes the writer fail.
   if (s->calls++ == s->fail_at)
      return 1;
   s->out.append(bytes, length);
   return 0;
}

// Options and encoding are set before anything is written, because the writer refuses new options
// once output has begun. The caller frees the writer. The checks are EXPECT, since a gtest ASSERT
// cannot be used in a function that returns a value.
json_writer *new_writer(sink &s, unsigned options = 0, int encoding = JSON_UTF8)
{
   json_writer *w = json_writer_new();
   EXPECT_TRUE(json_writer_set_options(w, options));
   EXPECT_TRUE(json_writer_set_output_encoding(w, encoding));
   json_writer_set_output_handler(w, collect);
   json_writer_set_user_data(w, &s);
   return w;
}

// Returns whatever reached the sink even when quoting failed, so a caller can check the partial
// text. The error code has to be fetched before the writer is freed.
std::string quote_text(const std::string &text, unsigned options = 0, int *error = nullptr)
{
   sink s;
   json_writer *w = new_writer(s, options);
   json_writer_write_quoted(w, text.data(), text.size());
   if (error)
      *error = json_writer_get_error(w);
   json_writer_free(w);
   return s.out;
}

// The string a reader gets back from a writer's output.
std::string read_back(const std::string &json)
{
   std::string value;
   json_parser_handlers h = {};
   // A lambda without captures converts to the plain function pointer the handler table needs, so
   // it reaches value through the user data. Assigning by length keeps zero bytes inside the text.
   h.string = [](json_parser *p, const char *t, size_t n, unsigned) {
      ((std::string *)json_parser_get_user_data(p))->assign(t, n);
      return 0;
   };
   json_parser *p = json_parser_new();
   json_parser_set_handlers(p, &h);
   json_parser_set_user_data(p, &value);
   EXPECT_TRUE(json_parser_parse(p, json.data(), json.size(), true)) << json;
   json_parser_free(p);
   return value;
}

// A random text of valid UTF-8 code points of every kind.
std::string random_text(std::mt19937 &rng)
{
   std::string text;
   int length = (int)(rng() % 40);
   for (int i = 0; i < length; i++)
   {
      // The four ranges end where UTF-8 goes from 1 to 2, 3 and 4 bytes. The second and third
      // start at 0, so they can also give shorter sequences.
      uint32_t c;
      switch (rng() % 4)
      {
         case 0:
            c = rng() % 0x80;
            break;
         case 1:
            c = rng() % 0x800;
            break;
         case 2:
            c = rng() % 0x10000;
            break;
         default:
            // The remainder is at most 0xFFFFF, so the sum ends at 0x10FFFF, the last Unicode code
            // point.
            c = 0x10000 + rng() % 0x100000;
            break;
      }
      // Surrogates are not valid in UTF-8, and the writer would reject them. U+2028 takes their
      // place, which also makes a character that needs escaping more frequent.
      if (c >= 0xD800 && c <= 0xDFFF)
         c = 0x2028;
      unsigned char buf[4];
      text.append((const char *)buf, json_encode_codepoint(JSON_UTF8, c, buf));
   }
   return text;
}

} // namespace

TEST(json_writer, escapes_what_must_be_escaped)
{
   struct
   {
      std::string in;
      unsigned options;
      std::string out;
   } cases[] = {
      {"a\"b\xE2\x80\xA8"
       "c",
       0, "\"a\\\"b\\u2028c\""},
      {"\xC3\xBF", 0, "\"\\u00FF\""},
      {"\b\t\n\f\r\\/", 0, "\"\\b\\t\\n\\f\\r\\\\/\""},
      {std::string("\0\x01\x1F\x7F", 4), 0, "\"\\u0000\\u0001\\u001F\\u007F\""},
      {"\xE2\x80\xA9\xEF\xB7\x90\xEF\xB7\xAF\xEF\xB7\xB0", 0, "\"\\u2029\\uFDD0\\uFDEF\xEF\xB7\xB0\""},
      {"\xF4\x8F\xBF\xBF", 0, "\"\\uDBFF\\uDFFF\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 0, "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"\xC2\x80\xC3\xA9\xF0\x9F\x98\x80", 0x04, "\"\\u0080\\u00E9\\uD83D\\uDE00\""},
      {"a\xFF"
       "b\xE2\x82",
       0x02, "\"a\\uFFFDb\\uFFFD\""},
   };
   for (const auto &c : cases)
   {
      int error = -1;
      EXPECT_EQ(quote_text(c.in, c.options, &error), c.out) << c.in;
      EXPECT_EQ(error, 0) << c.in;
   }
   // C0 AF is an overlong form and so invalid UTF-8. The opening quote and "ab" have already
   // reached the handler, and no closing quote follows.
   int error = 0;
   // Without the replacement option what was quoted before stays written.
   EXPECT_EQ(quote_text("ab\xC0\xAF", 0, &error), "\"ab");
   EXPECT_EQ(error, 4);
}

TEST(json_writer, random_texts_come_back_through_the_reader)
{
   // The fixed seed gives the same texts on every run, so a failing round can be repeated.
   std::mt19937 rng(99);
   for (int round = 0; round < 500; round++)
   {
      std::string text = random_text(rng);
      // Odd rounds escape all that is not ASCII, even rounds leave most of it as UTF-8. The reader
      // must return the same text for both forms.
      unsigned options = (round % 2) ? 0x04 : 0;
      std::string json = quote_text(text, options);
      ASSERT_EQ(read_back(json), text) << json;
   }
   // Long enough to pass through the 256-byte buffer several times.
   std::string long_text;
   // Each turn adds 6 bytes that become 12 in the output (4 raw, 2 for the quote, 6 for the
   // control character), or 20 with option 0x04. The 300 turns thus give 3600 or 6000 bytes
   // between the quotes.
   for (int i = 0; i < 300; i++)
      long_text += "\xF0\x9F\x98\x80\"\x01";
   EXPECT_EQ(read_back(quote_text(long_text)), long_text);
   EXPECT_EQ(read_back(quote_text(long_text, 0x04)), long_text);
}

TEST(json_writer, grammar_is_enforced_and_an_error_sticks)
{
   sink s;
   json_writer *w = new_writer(s);
   EXPECT_TRUE(json_writer_write_token(w, JSON_TOKEN_OBJECT_BEGIN));
   EXPECT_TRUE(json_writer_write_property_name(w, "a", 1));
   // A name must be followed by a colon, so closing the object here is a grammar error.
   EXPECT_FALSE(json_writer_write_token(w, JSON_TOKEN_OBJECT_END));
   EXPECT_EQ(json_writer_get_error(w), 6);
   // A colon would have been right after the name, but the earlier error makes this call and the
   // white space calls fail too, and none of them adds to the output.
   EXPECT_FALSE(json_writer_write_token(w, JSON_TOKEN_COLON));
   EXPECT_FALSE(json_writer_write_space(w, 1));
   EXPECT_FALSE(json_writer_write_newline(w));
   EXPECT_EQ(s.out, "{\"a\"");
   json_writer_free(w);

   struct
   {
      const char *tokens; // n number, s string, others as themselves; t true, 0 null
      bool ok;
   } sequences[] = {
      {"[n,s,t,0,{s:n}]", true}, {"n", true},    {"{}", true},  {"[,]", false}, {"[n,]", false},
      {"{n:n}", false},          {"{s,", false}, {"nn", false}, {"[]]", false}, {"}", false},
   };
   for (const auto &seq : sequences)
   {
      sink t;
      w = new_writer(t);
      bool ok = true;
      // Stops at the first refused token, so ok is false exactly when some token was refused. A
      // sequence that merely ends early would count as accepted, which is why each false case
      // contains a token that cannot stand where it is.
      for (const char *c = seq.tokens; *c && ok; c++)
      {
         switch (*c)
         {
            case 'n':
               ok = json_writer_write_number(w, "1", 1);
               break;
            case 's':
               // The same call serves for values and for names: in {s:n} the string stands where a
               // name is due and is accepted there.
               ok = json_writer_write_quoted(w, "x", 1);
               break;
            case 't':
               ok = json_writer_write_token(w, JSON_TOKEN_TRUE);
               break;
            case '0':
               ok = json_writer_write_token(w, JSON_TOKEN_NULL);
               break;
            default:
               ok = json_writer_write_token(w, *c == '['   ? JSON_TOKEN_ARRAY_BEGIN
                                               : *c == ']' ? JSON_TOKEN_ARRAY_END
                                               : *c == '{' ? JSON_TOKEN_OBJECT_BEGIN
                                               : *c == '}' ? JSON_TOKEN_OBJECT_END
                                               : *c == ':' ? JSON_TOKEN_COLON
                                                           : JSON_TOKEN_COMMA);
               break;
         }
      }
      EXPECT_EQ(ok, seq.ok) << seq.tokens;
      if (seq.ok)
      {
         // Only three sequences are accepted, so the expected text is picked by comparing the
         // sequence, with {} as the remaining case.
         EXPECT_EQ(t.out, std::string(seq.tokens) == "[n,s,t,0,{s:n}]" ? "[1,\"x\",true,null,{\"x\":1}]"
                          : std::string(seq.tokens) == "n"             ? "1"
                                                                       : "{}");
      }
      json_writer_free(w);
   }
   // Tokens that write_token does not write.
   sink u;
   w = new_writer(u);
   EXPECT_FALSE(json_writer_write_token(w, JSON_TOKEN_STRING));
   json_writer_free(w);
}

TEST(json_writer, numbers_are_checked)
{
   // Hexadecimal numbers with an optional minus are accepted besides the JSON forms. Error 13
   // means the text is no number, even if it is valid UTF-8 such as the two-byte letter; a byte
   // that breaks UTF-8 gives 4 instead.
   struct
   {
      const char *text;
      int error;
   } cases[] = {
      {"0", 0},    {"-0", 0},  {"12.5e-3", 0}, {"1E+9", 0},      {"0x1F", 0},  {"-0XaB", 0}, {"", 13},
      {"-", 13},   {"01", 13}, {"1.", 13},     {".5", 13},       {"1e", 13},   {"1e+", 13},  {"0x", 13},
      {"1x2", 13}, {"+1", 13}, {"1 ", 13},     {"\xC3\xA9", 13}, {"1\xFF", 4},
   };
   for (const auto &c : cases)
   {
      sink s;
      json_writer *w = new_writer(s);
      EXPECT_EQ(json_writer_write_number(w, c.text, strlen(c.text)), c.error == 0) << c.text;
      EXPECT_EQ(json_writer_get_error(w), c.error) << c.text;
      if (c.error == 0)
      {
         // An accepted number is passed on as it was spelled, with no change to its exponent or
         // its hex digits.
         EXPECT_EQ(s.out, c.text);
      }
      json_writer_free(w);
   }
}

TEST(json_writer, white_space_line_ends_encodings_and_handler_failure)
{
   sink s;
   json_writer *w = new_writer(s, 0x01);
   // 19 spaces go out as 8, 8 and 3, which makes three handler calls; the line end is the fourth.
   EXPECT_TRUE(json_writer_write_space(w, 19));
   EXPECT_TRUE(json_writer_write_newline(w));
   EXPECT_EQ(s.out, std::string(19, ' ') + "\r\n");
   EXPECT_EQ(s.calls, 4);                       // spaces in runs of at most 8, then the line end
   EXPECT_FALSE(json_writer_set_options(w, 0)); // only before the first token
   json_writer_free(w);

   sink lf;
   // Without option 0x01 the line end is a single line feed.
   w = new_writer(lf);
   EXPECT_TRUE(json_writer_write_newline(w));
   EXPECT_EQ(lf.out, "\n");
   json_writer_free(w);

   sink wide;
   w = new_writer(wide, 0, JSON_UTF16BE);
   EXPECT_TRUE(json_writer_write_token(w, JSON_TOKEN_ARRAY_BEGIN));
   EXPECT_TRUE(json_writer_write_quoted(w, "\xF0\x9F\x98\x80", 4));
   EXPECT_TRUE(json_writer_write_token(w, JSON_TOKEN_COMMA));
   EXPECT_TRUE(json_writer_write_number(w, "-1", 2));
   EXPECT_TRUE(json_writer_write_token(w, JSON_TOKEN_ARRAY_END));
   // The length is given because the text is full of zero bytes. The literal is split before the
   // 1, as \01 would be read as one octal escape. Each ASCII character takes two bytes and the
   // emoji four, 18 in all.
   EXPECT_EQ(wide.out, std::string("\0[\0\"\xD8\x3D\xDE\x00\0\"\0,\0-\0"
                                   "1\0]",
                                   18));
   json_writer_free(w);

   sink failing;
   // The first token is delivered by call 0 and the second is refused by call 1, which shows up as
   // error 2 and then sticks.
   failing.fail_at = 1;
   w = new_writer(failing);
   EXPECT_TRUE(json_writer_write_token(w, JSON_TOKEN_ARRAY_BEGIN));
   EXPECT_FALSE(json_writer_write_token(w, JSON_TOKEN_ARRAY_END));
   EXPECT_EQ(json_writer_get_error(w), 2);
   EXPECT_FALSE(json_writer_write_space(w, 1));
   json_writer_free(w);
}

TEST(json_writer, deep_nesting_grows_the_grammar_through_the_memory_suite)
{
   struct budget
   {
      int left;
   };
   budget b = {0};
   // The writer is built by hand so that its memory suite can be set before reset. It comes from
   // malloc to match the realloc and free in that suite.
   json_writer *w = (json_writer *)malloc(sizeof(json_writer));
   w->memory = {&b,
                [](void *u, void *block, size_t size) -> void * {
                   budget *left = (budget *)u;
                   // Grants as many requests as left says and returns null after that. With 0 the
                   // very first request fails.
                   return left->left-- > 0 ? realloc(block, size) : nullptr;
                },
                [](void *, void *block) { free(block); }};
   json_writer_reset(w);
   sink s;
   json_writer_set_output_handler(w, collect);
   json_writer_set_user_data(w, &s);
   int written = 0;
   // The loop ends at the 33rd bracket, the first that needs memory from the suite.
   while (json_writer_write_token(w, JSON_TOKEN_ARRAY_BEGIN))
      written++;
   EXPECT_EQ(json_writer_get_error(w), 1);
   EXPECT_EQ(written, 32); // the inline stack holds 32 open levels
   EXPECT_TRUE(json_writer_free(w));

   sink deep;
   w = new_writer(deep);
   // 1000 levels go far past the 32 inline ones, so the stack has to grow and still match every
   // closing bracket.
   for (int i = 0; i < 1000; i++)
      ASSERT_TRUE(json_writer_write_token(w, JSON_TOKEN_ARRAY_BEGIN));
   for (int i = 0; i < 1000; i++)
      ASSERT_TRUE(json_writer_write_token(w, JSON_TOKEN_ARRAY_END));
   EXPECT_FALSE(json_writer_write_token(w, JSON_TOKEN_NULL)); // the document is complete
   EXPECT_EQ(deep.out, std::string(1000, '[') + std::string(1000, ']'));
   json_writer_free(w);
}

// Documents for the reference parser: a later CTest test runs
// "python3 -m json.tool" over each .json file and compares the value of
// each with the UTF-8 text in the .txt file beside it. Only run by that
// test's setup, which names the folder.
TEST(json_writer_reference, write_documents_for_python)
{
   const char *base = std::getenv("VANTORO_JSON_REFERENCE_DIR");
   if (!base || !*base)
      GTEST_SKIP() << "run by the json_writer.reference_output test, which names the folder";
   const std::string folder = std::string(base) + "\\writer";
   // Clears what an earlier run left, so that the later comparison sees only files from this run.
   // The whole writer subfolder is deleted.
   std::filesystem::remove_all(folder);
   std::filesystem::create_directories(folder);
   std::mt19937 rng(7);
   // An ASSERT inside the lambda leaves only the lambda, so the test goes on with the next case
   // after a failed write.
   auto write_case = [&](const std::string &name, const std::string &text, unsigned options) {
      ASSERT_TRUE(test_write_file(folder + "\\" + name + ".json", quote_text(text, options)));
      ASSERT_TRUE(test_write_file(folder + "\\" + name + ".txt", text));
   };
   // The length 15 keeps the zero byte and what follows it; without it the string would end after
   // the tab.
   write_case("escapes", std::string("a\"b\\c/\b\f\n\r\t\0\x01\x1F\x7F", 15), 0);
   write_case("separators", "\xE2\x80\xA8\xE2\x80\xA9\xEF\xB7\x90\xC3\xBF\xF4\x8F\xBF\xBF", 0);
   for (int i = 0; i < 40; i++)
      write_case("random" + std::to_string(i), random_text(rng), i % 2 ? 0x04 : 0);

   // One whole document with every kind of token, indented.
   sink s;
   json_writer *w = new_writer(s);
   json_writer_write_token(w, JSON_TOKEN_OBJECT_BEGIN);
   json_writer_write_newline(w);
   json_writer_write_space(w, 2);
   json_writer_write_property_name(w, "list", 4);
   json_writer_write_token(w, JSON_TOKEN_COLON);
   json_writer_write_space(w, 1);
   json_writer_write_token(w, JSON_TOKEN_ARRAY_BEGIN);
   json_writer_write_number(w, "-12.5e-3", 8);
   json_writer_write_token(w, JSON_TOKEN_COMMA);
   json_writer_write_token(w, JSON_TOKEN_TRUE);
   json_writer_write_token(w, JSON_TOKEN_COMMA);
   json_writer_write_token(w, JSON_TOKEN_FALSE);
   json_writer_write_token(w, JSON_TOKEN_COMMA);
   json_writer_write_token(w, JSON_TOKEN_NULL);
   json_writer_write_token(w, JSON_TOKEN_ARRAY_END);
   json_writer_write_newline(w);
   // Checking this last token is enough, because an error in any earlier call would stick and make
   // it fail.
   EXPECT_TRUE(json_writer_write_token(w, JSON_TOKEN_OBJECT_END));
   json_writer_free(w);
   ASSERT_TRUE(test_write_file(folder + "\\document.json", s.out));
}
