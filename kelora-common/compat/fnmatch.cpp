#include "kelora-common/compat/fnmatch.h"

#include <string.h>

// How many pattern bytes the element at p takes when it matches the text
// byte c (not 0), or 0 when it does not match.
static size_t element_match(const char *p, char c)
{
   switch (*p)
   {
      case '?':
         return 1;
      case '[':
      {
         // Members are plain bytes up to the first "]"; "-", "!" and "^"
         // included. A set that is never closed matches nothing.
         const char *close = strchr(p + 1, ']');
         if (!close)
            return 0;
         return memchr(p + 1, c, (size_t)(close - p - 1)) ? (size_t)(close - p + 1) : 0;
      }
      case '\\':
         // A "\" that ends the pattern matches nothing.
         return (p[1] && p[1] == c) ? 2 : 0;
      default:
         return *p == c ? 1 : 0;
   }
}

// The stars are tried leftmost first; remembering only the last one is
// enough, since a later star can absorb whatever an earlier one would. That
// keeps the work to pattern length times text length for any pattern.
int fnmatch(const char *pattern, const char *text)
{
   const char *p = pattern;
   const char *t = text;
   const char *star_p = NULL;
   const char *star_t = NULL;
   for (;;)
   {
      if (*p == '*')
      {
         while (*p == '*')
            p++;
         if (!*p)
            return 0;
         star_p = p;
         star_t = t;
         continue;
      }
      if (!*p && !*t)
         return 0;
      size_t taken = (*p && *t) ? element_match(p, *t) : 0;
      if (taken)
      {
         p += taken;
         t++;
         continue;
      }
      if (!star_p || !*star_t)
         return 1;
      t = ++star_t;
      p = star_p;
   }
}
