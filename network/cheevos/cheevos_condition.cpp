/*
 * Turns the service's requirement text into sets of conditions. Each parse function gets the
 * address of the text position, reads what it recognises and moves the position past it; a missing
 * piece takes a default instead of raising an error. cheevos_parse_condition walks the text twice
 * with the same parse_cond, first to count and then to fill, so the arrays fit exactly. The number
 * and operand readers also serve the value expressions of leaderboards.
 */
#include "network/cheevos/cheevos_condition.h"

#include <stdlib.h>

// The texts come from the service inside a JSON string: the grammar ends
// wherever a character cannot continue it, and every look ahead stops at
// the first mismatch, so a zero byte is never passed.

static char upper(char c)
{
   return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

// The letter is decoded first and checked against the base afterwards: 'A' is 10, a digit in base
// 16 but -1 in base 10.
static int digit_value(char c, int base)
{
   int d = -1;
   if (c >= '0' && c <= '9')
      d = c - '0';
   else if (upper(c) >= 'A' && upper(c) <= 'F')
      d = upper(c) - 'A' + 10;
   return d < base ? d : -1;
}

int32_t cheevos_read_number(const char **text, int base)
{
   const char *p = *text;
   bool negative = *p == '-';
   if (*p == '-' || *p == '+')
      p++;
   int64_t value = 0;
   const char *digits = p;
   // Beyond INT32_MAX the value stops growing while its digits are still consumed, so the position
   // ends after the whole number. The 64 bits cannot overflow: the largest step is 2147483647 * 16
   // + 15. "4294967295" is read in full, then clamped to 2147483647.
   for (int d; (d = digit_value(*p, base)) >= 0; p++)
      if (value <= INT32_MAX)
         value = value * base + d;
   if (p == digits)
      return 0; // nothing read, a sign neither
   *text = p;
   if (negative)
      value = -value;
   if (value > INT32_MAX)
      return INT32_MAX;
   if (value < INT32_MIN)
      return INT32_MIN;
   return (int32_t)value;
}

// No size letter is a hex digit, so the first character decides. "0x0010" has none and reads 16
// bits; M to T select bits 0 to 7, so 'O' is bit 2.
static enum cheevos_var_size parse_size(const char **text)
{
   char c = upper(**text);
   enum cheevos_var_size size = CHEEVOS_VAR_SIZE_SIXTEEN_BITS;
   if (c == 'H')
      size = CHEEVOS_VAR_SIZE_EIGHT_BITS;
   else if (c == 'L')
      size = CHEEVOS_VAR_SIZE_LOW_NIBBLE;
   else if (c >= 'M' && c <= 'T')
      size = (enum cheevos_var_size)(CHEEVOS_VAR_SIZE_BIT_0 + (c - 'M'));
   else if (c == 'U')
      size = CHEEVOS_VAR_SIZE_HIGH_NIBBLE;
   else if (c == 'X')
      size = CHEEVOS_VAR_SIZE_THIRTY_TWO_BITS;
   else if (c != ' ')
      return size; // the first digit of the address
   (*text)++;
   return size;
}

// "0x" at p, the x in either case.
static bool memory_prefix(const char *p)
{
   return p[0] == '0' && upper(p[1]) == 'X';
}

// The memory prefixes are tried before the constant, since a decimal read of "0xH0010" would stop
// after the 0. "b0xL0010" gives a BCD operand of the low nibble at address 16.
void cheevos_parse_var(struct cheevos_var *var, const char **text)
{
   const char *p = *text;
   *var = {};
   if (upper(p[0]) == 'D' && memory_prefix(p + 1))
   {
      var->type = CHEEVOS_VAR_TYPE_DELTA;
      p += 3;
   }
   else if (upper(p[0]) == 'B' && memory_prefix(p + 1))
   {
      var->type = CHEEVOS_VAR_TYPE_ADDRESS;
      var->bcd = 1;
      p += 3;
   }
   else if (memory_prefix(p))
   {
      var->type = CHEEVOS_VAR_TYPE_ADDRESS;
      p += 2;
   }
   else
   {
      var->type = CHEEVOS_VAR_TYPE_VALUE;
      int base = 10;
      if (upper(*p) == 'H')
      {
         base = 16;
         p++;
      }
      else if (upper(*p) == 'V')
         p++;
      // Stored modulo 2^32: "h1F" becomes 31 and "-1" becomes 0xFFFFFFFF.
      var->value = (uint32_t)cheevos_read_number(&p, base);
      *text = p;
      return;
   }
   var->size = parse_size(&p);
   var->value = (uint32_t)cheevos_read_number(&p, 16);
   *text = p;
}

// Only a capital letter directly followed by ':' is a type; otherwise nothing is consumed and the
// same characters are read as the operand.
static enum cheevos_cond_type parse_type(const char **text)
{
   const char *p = *text;
   if (p[0] == '\0' || p[1] != ':')
      return CHEEVOS_COND_TYPE_STANDARD;
   enum cheevos_cond_type type;
   switch (p[0])
   {
      case 'A':
         type = CHEEVOS_COND_TYPE_ADD_SOURCE;
         break;
      case 'B':
         type = CHEEVOS_COND_TYPE_SUB_SOURCE;
         break;
      case 'C':
         type = CHEEVOS_COND_TYPE_ADD_HITS;
         break;
      case 'P':
         type = CHEEVOS_COND_TYPE_PAUSE_IF;
         break;
      case 'R':
         type = CHEEVOS_COND_TYPE_RESET_IF;
         break;
      default:
         return CHEEVOS_COND_TYPE_STANDARD;
   }
   *text = p + 2;
   return type;
}

// Looks one character further for the two-character operators before settling for the short one.
// Without an operator nothing is consumed and equality is assumed: "A:0xH0010" then gets the
// constant 0 as its target.
static enum cheevos_cond_op parse_op(const char **text)
{
   const char *p = *text;
   enum cheevos_cond_op op = CHEEVOS_COND_OP_EQUALS;
   if (p[0] == '=')
      p += p[1] == '=' ? 2 : 1;
   else if (p[0] == '!' && p[1] == '=')
   {
      op = CHEEVOS_COND_OP_NOT_EQUAL_TO;
      p += 2;
   }
   else if (p[0] == '<' || p[0] == '>')
   {
      bool or_equal = p[1] == '=';
      if (p[0] == '<')
         op = or_equal ? CHEEVOS_COND_OP_LESS_THAN_OR_EQUAL : CHEEVOS_COND_OP_LESS_THAN;
      else
         op = or_equal ? CHEEVOS_COND_OP_GREATER_THAN_OR_EQUAL : CHEEVOS_COND_OP_GREATER_THAN;
      p += or_equal ? 2 : 1;
   }
   *text = p;
   return op;
}

static void parse_cond(struct cheevos_cond *cond, const char **text)
{
   *cond = {};
   cond->type = parse_type(text);
   cheevos_parse_var(&cond->source, text);
   cond->op = parse_op(text);
   cheevos_parse_var(&cond->target, text);
   const char *p = *text;
   // The hit target is written "(30)" or ".30."; the closing mark may be absent.
   if (*p == '(' || *p == '.')
   {
      p++;
      cond->required_hits = (uint32_t)cheevos_read_number(&p, 10);
      if (*p == ')' || *p == '.')
         p++;
   }
   *text = p;
}

// The conditions of the set starting at text, which ends at its 'S' or
// at the end of the list; *text moves to that character.
static unsigned count_conds(const char **text)
{
   // The parsed condition is thrown away, only the advance of the text matters. The count is at
   // least 1: an empty text yields one condition comparing the constant 0 with 0.
   struct cheevos_cond scratch;
   unsigned count = 0;
   for (;;)
   {
      parse_cond(&scratch, text);
      count++;
      if (**text != '_')
         return count;
      (*text)++;
   }
}

// Overwrites condition without releasing it, so a filled one must be freed first.
// "0xH0010=5_0xH0011=1S0xH0012=2" gives two sets, of two conditions and of one.
int cheevos_parse_condition(const char *text, struct cheevos_condition *condition)
{
   *condition = {};
   unsigned sets = 1;
   for (const char *p = text;; p++, sets++)
   {
      count_conds(&p);
      if (*p != 'S')
         break;
   }

   condition->condsets = (struct cheevos_condset *)calloc(sets, sizeof(*condition->condsets));
   if (!condition->condsets)
      return -1;
   // Set before the conditions are allocated: calloc left their pointers NULL, so a failure
   // halfway can release every set.
   condition->count = sets;
   const char *p = text;
   for (unsigned s = 0; s < sets; s++)
   {
      struct cheevos_condset *set = &condition->condsets[s];
      // start stays behind to fill the set while count_conds moves p on to its end.
      const char *start = p;
      unsigned count = count_conds(&p);
      set->conds = (struct cheevos_cond *)calloc(count, sizeof(*set->conds));
      if (!set->conds)
      {
         cheevos_free_condition(condition);
         return -1;
      }
      set->count = count;
      for (unsigned c = 0; c < count; c++)
      {
         parse_cond(&set->conds[c], &start);
         if (c + 1 < count)
            start++; // the '_' between two
      }
      if (s + 1 < sets)
         p++; // the 'S' between two
   }
   return 0;
}

void cheevos_free_condition(struct cheevos_condition *condition)
{
   for (unsigned s = 0; condition->condsets && s < condition->count; s++)
      free(condition->condsets[s].conds);
   free(condition->condsets);
   *condition = {};
}
