/*
 * Provides ASCII-only case folding, a tokenizer that writes into its text, and string duplication.
 */
#include "kelora-common/compat/posix_string.h"

#include <stdlib.h>

static int fold_signed(char c)
{
   // The byte 0xC3 becomes -61 and so sorts before 'A'.
   signed char s = (signed char)c;
   return (s >= 'A' && s <= 'Z') ? s + ('a' - 'A') : s;
}

int compat_strcasecmp(const char *a, const char *b)
{
   while (*a && *b && fold_signed(*a) == fold_signed(*b))
   {
      a++;
      b++;
   }
   return fold_signed(*a) - fold_signed(*b);
}

char *compat_strtok_r(char *text, const char *delimiters, char **save)
{
   if (!delimiters || !save)
      return NULL;
   if (text)
      *save = text;
   char *s = *save;
   if (!s)
      return NULL;
   // The test of *s comes first because strchr also finds the terminator, which would carry the
   // loop past the end.
   while (*s && strchr(delimiters, *s))
      *s++ = '\0';
   if (!*s)
   {
      *save = s;
      return NULL;
   }
   char *token = s;
   while (*s && !strchr(delimiters, *s))
      s++;
   if (*s)
      *s++ = '\0';
   *save = s;
   return token;
}

char *compat_strdup(const char *s)
{
   size_t size = strlen(s) + 1;
   char *copy = (char *)malloc(size);
   if (copy)
      memcpy(copy, s, size);
   return copy;
}
