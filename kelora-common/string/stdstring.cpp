/*
 * Tests C strings for emptiness and equality, with or without ASCII case. The two no-case
 * predicates turn NULL away first, because str_compare_nocase reads both texts unchecked.
 */
#include "kelora-common/string/stdstring.h"

#include <string.h>

bool str_is_empty(const char *s)
{
   return !s || !*s;
}

bool str_equal(const char *a, const char *b)
{
   return a && b && strcmp(a, b) == 0;
}

bool str_not_equal(const char *a, const char *b)
{
   return !str_equal(a, b);
}

static char fold_ascii(char c)
{
   return (c >= 'A' && c <= 'Z') ? (char)(c + ('a' - 'A')) : c;
}

int str_compare_nocase(const char *a, const char *b)
{
   // Testing only a for its end is enough: if b ends first, its zero differs from a's byte and
   // stops the loop.
   while (*a && fold_ascii(*a) == fold_ascii(*b))
   {
      a++;
      b++;
   }
   return (signed char)fold_ascii(*a) - (signed char)fold_ascii(*b);
}

static bool equal_folded(const char *a, const char *b)
{
   return str_compare_nocase(a, b) == 0;
}

bool str_equal_nocase(const char *a, const char *b)
{
   if (!a || !b)
      return false;
   return a == b || equal_folded(a, b);
}

bool str_equal_nocase_distinct(const char *a, const char *b)
{
   if (!a || !b || a == b)
      return false;
   return equal_folded(a, b);
}
