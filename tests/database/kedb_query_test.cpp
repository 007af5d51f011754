/*
 * Tests the kedb query language from its text to its verdict on a record. The compile tests
 * compare error texts, each with the offset at which parsing stopped. The evaluation tests compile
 * a query, decode a record from hand-made MessagePack bytes and compare whether the query accepts
 * it. Further tests cover reference counts, queries built without a text, and compiling on two
 * threads at once.
 */
#include "database/kedb_query.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "tests/database/database_test_support.h"

namespace
{

// Turns either outcome into one string, so a table can list inputs that compile beside inputs that
// fail. A query that does compile is released here.
std::string compile_error(const std::string &text)
{
   query_error_text error;
   // If compiling fails without writing an error, this text comes back and matches no row.
   strcpy(error.text, "untouched");
   kedb_query *query = kedb_query_compile(text.data(), text.size(), &error);
   if (query)
   {
      kedb_query_release(query);
      return "compiled";
   }
   return error.text;
}

// pairs(2) gives {k0:0,k1:1,}; the grammar allows the comma before the closing brace.
std::string pairs(int n)
{
   std::string text = "{";
   for (int i = 0; i < n; i++)
      text += "k" + std::to_string(i) + ":" + std::to_string(i) + ",";
   return text + "}";
}

// arguments(2) gives or(0,1,), again with a comma at the end.
std::string arguments(int n)
{
   std::string text = "or(";
   for (int i = 0; i < n; i++)
      text += std::to_string(i) + ",";
   return text + ")";
}

TEST(kedb_query_compile, errors_and_their_positions)
{
   struct row
   {
      std::string text;
      std::string error;
   };
   // Offsets count from 0. An unknown function is reported just after its opening parenthesis:
   // "foo(1)" gives 4, and "  foo  (1)" gives 8 with its spaces. A key and its value count as two
   // arguments, so 25 pairs reach the same limit of 50 as the plain call. That error carries no
   // offset.
   const row rows[] = {
      {"", "0::Unexpected EOF"},
      {"   ", "3::Unexpected EOF"},
      {"{name:'Foo'} x", "13::Expected EOF found 'x'"},
      {"{name 'Foo'}", "6::Expected ':' found '''"},
      {"{1:2}", "1::Expected string"},
      {"foo(1)", "4::Unknown function 'foo'"},
      {"{a:1 b:2}", "5::Expected '}' found 'b'"},
      {"{a:1", "4::Unexpected EOF"},
      {"{a:1,", "5::Unexpected EOF"},
      {"{abc", "4::Unexpected EOF"},
      {"{", "1::Unexpected EOF"},
      {"glob", "4::Unexpected EOF"},
      {"glob x", "5::Expected '(' found 'x'"},
      {"or(1 2)", "5::Expected ')' found '2'"},
      {"or(1", "4::Unexpected EOF"},
      {"{a:'abc}", "8::Unexpected EOF"},
      {"{b'41':1}", "2::Expected ':' found '''"},
      {"1", "0::Expected EOF found '1'"},
      {"{a:1}}", "5::Expected EOF found '}'"},
      {"{a:nilx}", "6::Expected '}' found 'x'"},
      {"  foo  (1)", "8::Unknown function 'foo'"},
      {"betweenx(1,2)", "9::Unknown function 'betweenx'"},
      // An argument of none of the grammar's forms, and half a byte.
      {"{a:-1}", "3::Expected value found '-'"},
      {"{a:}", "3::Expected value found '}'"},
      {"or(,)", "3::Expected value found ','"},
      {"{a:b'ABC'}", "3::Expected an even number of hex digits"},
      {pairs(25), "compiled"},
      {pairs(26), "Too many arguments in function call."},
      {arguments(50), "compiled"},
      {arguments(51), "Too many arguments in function call."},
      // The name is left out when it would not fit.
      {std::string(300, 'x') + "(1)", "301::Unknown function '"},
      {std::string(200, 'x') + "(1)", "201::Unknown function '" + std::string(200, 'x') + "'"},
   };
   for (const auto &r : rows)
      EXPECT_EQ(compile_error(r.text), r.error) << r.text;
}

TEST(kedb_query_compile, forms_that_compile)
{
   // Covers empty tables and calls, a comma after the last item, bare and quoted keys, either kind
   // of quote, leading zeros, nesting, and each sort of white space between tokens.
   for (const char *text : {"{}", " { } ", "{a:1,}", "or(1,2,)", "and()", "is_true()", "gl('a*')", "{'a':1}",
                            "{\"a\":1}", "{a_b9:nil, c:true, d:false, e:'x', f:\"y\", g:b'0A', h:b\"\", i:007}",
                            "{a:{b:{c:or(1,{d:2})}}}", "\t{\r\na\v:\f1\n}\t"})
      EXPECT_EQ(compile_error(text), "compiled") << text;
   // No error text is written when there is none.
   query_error_text error;
   // Success must replace the old text with an empty one, so a caller can reuse the same error
   // buffer.
   strcpy(error.text, "stale");
   kedb_query *query = kedb_query_compile("{}", 2, &error);
   ASSERT_NE(query, nullptr);
   EXPECT_STREQ(error.text, "");
   // A new query starts with one reference, owned by the caller. Each retain needs its own
   // release, and the count is not read after the last one because the query is gone by then.
   EXPECT_EQ(query->ref_count, 1);
   kedb_query_retain(query);
   EXPECT_EQ(query->ref_count, 2);
   kedb_query_release(query);
   EXPECT_EQ(query->ref_count, 1);
   kedb_query_release(query);
   // Releasing null is allowed and does nothing.
   kedb_query_release(nullptr);
   // Only the given length is the text.
   query = kedb_query_compile("{} trailing", 2, nullptr);
   EXPECT_NE(query, nullptr);
   kedb_query_release(query);
}

// Decodes one value from bytes and frees it when the holder goes out of scope. Use one holder per
// value and do not copy it, since both copies would free the same storage.
struct value_holder
{
   explicit value_holder(const std::string &bytes)
   {
      // The extra byte puts the value at offset 1, so reading has to begin at the stream's
      // position and not at the start of the block.
      std::string block = "?" + bytes;
      data_stream *s = data_stream_open_memory(block.data(), block.size());
      data_stream_seek(s, 1, KELO_VFS_SEEK_START);
      // A fatal assertion cannot be used in a constructor, so a failed read is recorded and the
      // test goes on.
      EXPECT_EQ(msgpack_dom_read(s, &value), 0);
      // The stream is freed while block still exists. The value is used after both are gone, so it
      // cannot depend on either.
      data_stream_free(s);
   }
   ~value_holder()
   {
      msgpack_dom_value_free(&value);
   }
   msgpack_dom_value value;
};

// Returns 1 or 0 for the verdict and -1 if the text does not compile. The -1 equals neither
// expected value, so a syntax error cannot pass as a rejection.
int accepts(const std::string &text, const std::string &record)
{
   query_error_text error;
   kedb_query *query = kedb_query_compile(text.data(), text.size(), &error);
   if (!query)
   {
      ADD_FAILURE() << text << ": " << error.text;
      return -1;
   }
   value_holder value(record);
   bool accepted = kedb_query_accepts(query, &value.value);
   kedb_query_release(query);
   return accepted;
}

TEST(kedb_query, evaluation)
{
   // Some fields differ in type alone: serial and code hold the same two bytes as string and
   // binary, and releaseyear and year the same number as unsigned and signed.
   const std::string game = mp::map({{mp::str("name"), mp::str("Alpha")},
                                     {mp::str("releaseyear"), mp::uint(1994, 2)},
                                     {mp::str("users"), mp::fixint(5)},
                                     {mp::str("crc"), mp::bin(hex_bytes("0A1B2C3D"))},
                                     {mp::str("serial"), mp::str("AB")},
                                     {mp::str("code"), mp::bin("AB")},
                                     {mp::str("analog"), mp::boolean(true)},
                                     {mp::str("year"), mp::sint(1994, 2)},
                                     {mp::str("sub"), mp::map({{mp::str("b"), mp::fixint(1)}})},
                                     {mp::str("num"), mp::fixint(7)}});
   struct row
   {
      const char *query;
      bool accepted;
   };
   // A field that is not there compares as nil. A call without arguments accepts nothing, even
   // and(). glob has to match the whole string, so 'Al' fails on Alpha, and a backslash takes the
   // next character literally. between includes both ends and refuses booleans and strings. Wrong
   // arguments, such as a number for glob or a single bound for between, still compile but accept
   // nothing.
   const row rows[] = {
      {"{}", true},
      {"{name:'Alpha'}", true},
      {"{\"name\":\"Alpha\"}", true},
      {"{name:'alpha'}", false},
      {"{name:'Alpha', users:5}", true},
      {"{name:'Alpha', users:6}", false},
      // An int literal matches a uint of the same value.
      {"{releaseyear:1994}", true},
      {"{users:5}", true},
      {"{crc:or(b'0A1B2C3D',b'FFFFFFFF')}", true},
      {"{crc:or(b'FFFFFFFF')}", false},
      {"{crc:b'0a1b2c3d'}", false},
      // A binary never equals a string.
      {"{'serial': b'AB'}", false},
      {"{'serial': 'AB'}", true},
      {"{code: b'4142'}", true},
      {"{code: 'AB'}", false},
      {"{missing:nil}", true},
      {"{name:nil}", false},
      {"{analog:true}", true},
      {"{analog:is_true()}", true},
      {"{users:is_true()}", false},
      {"{analog:false}", false},
      {"and()", false},
      {"is_true()", false},
      {"or()", false},
      {"{name:gl('Al*')}", true},
      {"{name:glob('A?pha')}", true},
      {"{name:glob('[AB]lpha')}", true},
      {"{name:glob('[BC]lpha')}", false},
      {"{name:glob('[Alpha')}", false},
      {"{name:glob('Al\\pha')}", true},
      {"{name:glob('Al')}", false},
      {"{name:glob('*')}", true},
      {"{users:glob('*')}", false},
      {"{name:glob(1)}", false},
      {"{name:glob('A*', 'B*')}", false},
      {"{year:between(1990,1995)}", true},
      {"{year:between(1995,1999)}", false},
      {"{releaseyear:between(1994,1994)}", true},
      {"{releaseyear:between(1995,2000)}", false},
      {"{analog:between(0,1)}", false},
      {"{name:between(0,1)}", false},
      {"{year:between(1990)}", false},
      {"{year:between('a','b')}", false},
      {"{users:or(1,5)}", true},
      {"{users:and(5,between(1,9))}", true},
      {"{users:and(5,6)}", false},
      {"{sub:{b:1}}", true},
      {"{sub:{b:2}}", false},
      // A table passes any value that is not a map.
      {"{num:{b:2}}", true},
      {"i()", false},
      {"o({name:'Alpha'})", true},
      {"a({name:'Alpha'},{users:5})", true},
      {"b(1,2)", false},
   };
   for (const auto &r : rows)
      EXPECT_EQ(accepts(r.query, game), r.accepted) << r.query;

   // Tables pass whatever is not a map; the bool functions see the value itself.
   EXPECT_EQ(accepts("{a:1}", mp::array({})), 1);
   // The record need not be a map: here the outermost function is applied to the bare value.
   EXPECT_EQ(accepts("is_true()", mp::boolean(true)), 1);
   EXPECT_EQ(accepts("is_true()", mp::fixint(1)), 0);
   EXPECT_EQ(accepts("glob('x*')", mp::str("xyz")), 1);
   // Numbers compare by value, whatever width they were stored in.
   EXPECT_EQ(accepts("between(1,3)", mp::uint(2, 8)), 1);
   EXPECT_EQ(accepts("or(2,3)", mp::uint(3, 4)), 1);
}

TEST(kedb_query, built_without_a_text)
{
   // The name holds both kinds of quote and is passed as a plain argument, so no quoting in a
   // query text is involved.
   std::string both = "Bob's \"Q\" Games";
   kedb_query *query = kedb_query_new_field_match("publisher", both.c_str(), false);
   ASSERT_NE(query, nullptr);
   value_holder match(mp::map({{mp::str("publisher"), mp::str(both)}}));
   // The start of the wanted name: an exact match has to reject it.
   value_holder other(mp::map({{mp::str("publisher"), mp::str("Bob's")}}));
   EXPECT_TRUE(kedb_query_accepts(query, &match.value));
   EXPECT_FALSE(kedb_query_accepts(query, &other.value));
   kedb_query_release(query);

   // With true as the last argument the value is a glob pattern, so the stars may stand for the
   // text on either side while the quotes match themselves.
   query = kedb_query_new_field_match("developer", "*\"A\" 'B'*", true);
   ASSERT_NE(query, nullptr);
   value_holder dev(mp::map({{mp::str("developer"), mp::str("X|\"A\" 'B'|Y")}}));
   EXPECT_TRUE(kedb_query_accepts(query, &dev.value));
   // This record has no developer field, so the pattern has no string to match.
   EXPECT_FALSE(kedb_query_accepts(query, &other.value));
   kedb_query_release(query);
}

// The menu and the scanner compile at the same time: each compile's error
// text is its own.
TEST(kedb_query, error_texts_of_concurrent_compiles_stay_apart)
{
   // The texts are passed by value, so each thread works on its own copies. The loop stops at the
   // first wrong result.
   auto compile_many = [](std::string text, std::string expected, bool *ok) {
      for (int i = 0; i < 20000 && *ok; i++)
      {
         // A new buffer for each pass. The compile stands before the && so that it has filled the
         // buffer when the text is compared.
         query_error_text error;
         *ok = !kedb_query_compile(text.data(), text.size(), &error) && expected == error.text;
      }
   };
   // One flag per thread, so neither writes what the other reads. They are checked after both
   // joins.
   bool ok_a = true, ok_b = true;
   // The two queries fail with different texts, so an error that crossed from one thread to the
   // other would show as a mismatch.
   std::thread a(compile_many, "{1:2}", "1::Expected string", &ok_a);
   std::thread b(compile_many, "foo(1)", "4::Unknown function 'foo'", &ok_b);
   a.join();
   b.join();
   EXPECT_TRUE(ok_a);
   EXPECT_TRUE(ok_b);
}

} // namespace
