/*
 * Copies and appends text within a fixed buffer, strlcat by way of strlcpy.
 */
#include "kelora-common/compat/compat_strl.h"

#include <string.h>

size_t strlcpy(char *dst, const char *src, size_t size)
{
   size_t length = strlen(src);
   if (size == 0)
      return length;
   // With size 4, "hello" copies 3 bytes and returns 5.
   size_t copied = length < size - 1 ? length : size - 1;
   memcpy(dst, src, copied);
   dst[copied] = '\0';
   return length;
}

size_t strlcat(char *dst, const char *src, size_t size)
{
   size_t used = strlen(dst);
   if (used >= size)
      return used + strlen(src);
   return used + strlcpy(dst + used, src, size - used);
}
