#include "network/cheevos/cheevos_condition.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

namespace
{
// A condition written back in a form of its own: "type source op target
// (hits)", operands as "kind:size:value" ("m" memory, "d" delta, "b" BCD
// memory, "v" constant), sets joined by " | ", conditions by ", ".
std::string var_text(const cheevos_var &v)
{
   if (v.type == CHEEVOS_VAR_TYPE_VALUE)
      return "v" + std::to_string(v.value);
   std::string kind = v.type == CHEEVOS_VAR_TYPE_DELTA ? "d" : v.bcd ? "b" : "m";
   char address[16];
   snprintf(address, sizeof(address), "%X", (unsigned)v.value);
   return kind + std::to_string((unsigned)v.size) + ":" + address;
}

std::string condition_text(const cheevos_condition &c)
{
   static const char *const types[] = {"", "P ", "R ", "A ", "B ", "C "};
   static const char *const ops[] = {"=", "<", "<=", ">", ">=", "!="};
   std::string out;
   for (unsigned s = 0; s < c.count; s++)
   {
      out += s ? " | " : "";
      for (unsigned i = 0; i < c.condsets[s].count; i++)
      {
         const cheevos_cond &k = c.condsets[s].conds[i];
         out += std::string(i ? ", " : "") + types[k.type] + var_text(k.source) + ops[k.op] + var_text(k.target);
         if (k.required_hits)
            out += " (" + std::to_string(k.required_hits) + ")";
      }
   }
   return out;
}

std::string parsed(const char *text)
{
   cheevos_condition c;
   EXPECT_EQ(cheevos_parse_condition(text, &c), 0) << text;
   std::string out = condition_text(c);
   cheevos_free_condition(&c);
   return out;
}

// Sizes as numbered: bits 0..7, 8 low nibble, 9 high nibble, 10 eight,
// 11 sixteen, 12 thirty-two bits.
struct grammar_case
{
   const char *text;
   const char *parsed;
};

const grammar_case grammar_cases[] = {
   {"0xH0010=5", "m10:10=v5"},
   {"0x0010=1", "m11:10=v1"},
   {"0x 0010=1", "m11:10=v1"},
   {"0xM0010=1_0xN0010=1", "m0:10=v1, m1:10=v1"},
   {"0xT0010=1_0xL0010=1_0xU0010=1_0xX0010=1", "m7:10=v1, m8:10=v1, m9:10=v1, m12:10=v1"},
   {"0xH0010=1S0xH0011=1S0xH0012=1", "m10:10=v1 | m10:11=v1 | m10:12=v1"},
   {"d0xH0010<0xH0010", "d10:10<m10:10"},
   {"b0xH0010=h12", "b10:10=v18"},
   {"b0xH0010=12", "b10:10=v12"},
   {"0xH0010=1.3.", "m10:10=v1 (3)"},
   {"0xH0010=1(3)", "m10:10=v1 (3)"},
   {"A:0xH0010_0xH0011=10", "A m10:10=v0, m10:11=v10"},
   {"B:0xH0010_0xH0011=10", "B m10:10=v0, m10:11=v10"},
   {"C:0xH0010=1_P:0xH0011=1_R:0xH0012=2", "C m10:10=v1, P m10:11=v1, R m10:12=v2"},
   // No type prefix: nothing consumed, two constants 0 equal, list ends.
   {"X:0xH0010=1", "v0=v0"},
   {"a:0xH0010=1", "v0=v0"},
   // Operators; a lone '!' is equal and consumes nothing.
   {"0xH1==1_0xH1!=1_0xH1<1_0xH1<=1_0xH1>1_0xH1>=1", "m10:1=v1, m10:1!=v1, m10:1<v1, m10:1<=v1, m10:1>v1, m10:1>=v1"},
   {"0xH1!1", "m10:1=v0"},
   // Letters in either case; 'v' skipped before a decimal constant.
   {"D0Xh0010=V12", "d10:10=v12"},
   {"0xhFFFF=H1f", "m10:FFFF=v31"},
   // Numbers clamp to the signed 32-bit range.
   {"0xXFFFFFFFF=4294967296", "m12:7FFFFFFF=v2147483647"},
   {"0xH1=-5", "m10:1=v4294967291"},
   // An empty text is one condition of two constants 0.
   {"", "v0=v0"},
};

} // namespace

TEST(cheevos_condition, the_grammar_reads_each_condition_of_each_set)
{
   for (const grammar_case &c : grammar_cases)
      EXPECT_EQ(parsed(c.text), c.parsed) << c.text;
}

// The list ends at the first character that cannot continue it: the
// closing quote of the patch's string, or anything else.
TEST(cheevos_condition, the_list_ends_where_the_grammar_cannot_go_on)
{
   EXPECT_EQ(parsed("0xH0010=1\",\"Title\":\"S_x\""), "m10:10=v1");
   EXPECT_EQ(parsed("0xH0010=1::CAN:0xH11=1"), "m10:10=v1");
   EXPECT_EQ(parsed("0xH0010=1S"), "m10:10=v1 | v0=v0") << "an S starts a set, whatever follows";
}

TEST(cheevos_condition, numbers_read_their_digits_and_stop)
{
   struct
   {
      const char *text;
      int base;
      int32_t value;
      size_t read;
   } cases[] = {
      {"123abc", 10, 123, 3},
      {"7fz", 16, 0x7F, 2},
      {"", 10, 0, 0},
      {"x", 16, 0, 0},
      {"-", 10, 0, 0},
      {"-12", 10, -12, 3},
      {"99999999999", 10, INT32_MAX, 11},
      {"-99999999999", 10, INT32_MIN, 12},
      {"80000000", 16, INT32_MAX, 8},
   };
   for (const auto &c : cases)
   {
      const char *p = c.text;
      EXPECT_EQ(cheevos_read_number(&p, c.base), c.value) << c.text;
      EXPECT_EQ((size_t)(p - c.text), c.read) << c.text;
   }
}
