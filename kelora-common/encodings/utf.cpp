/*
 * Encodes UTF-16 as UTF-8 and counts, copies and decodes UTF-8 characters with plain bit
 * arithmetic, no platform converter. One per-character encoder either writes or only measures, so
 * the same conversion can run twice: once for the length, then into a buffer of that size.
 * Counting and copying just look for continuation bytes; the decoder alone checks that a sequence
 * is well formed.
 */
#include "kelora-common/encodings/utf.h"

#include "kelora-common/compat/compat_strl.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#define UTF8_PATH_MAX 4096

static bool is_continuation(unsigned char c)
{
   return (c & 0xC0) == 0x80;
}

static size_t utf8_encode(char *out, uint32_t cp)
{
   if (cp < 0x80)
   {
      if (out)
         out[0] = (char)cp;
      return 1;
   }
   size_t length = cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
   if (out)
   {
      static const unsigned char leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
      // Filled from the back, as each round takes the lowest six bits off cp and leaves the lead
      // byte's bits. U+20AC gives 0xAC, then 0x82, and the remaining 2 makes the lead 0xE2.
      for (size_t i = length - 1; i > 0; i--)
      {
         out[i] = (char)(0x80 | (cp & 0x3F));
         cp >>= 6;
      }
      out[0] = (char)(leads[length] | cp);
   }
   return length;
}

bool utf16_to_utf8_buf(char *out, size_t *out_len, const wchar_t *in, size_t count)
{
   size_t produced = 0;
   bool ok = true;
   for (size_t i = 0; i < count; i++)
   {
      uint32_t cp = (uint16_t)in[i];
      // A valid pair consumes both its units, so a low surrogate met here has no partner.
      if (cp >= 0xDC00 && cp <= 0xDFFF)
      {
         ok = false;
         break;
      }
      if (cp >= 0xD800 && cp <= 0xDBFF)
      {
         // A high surrogate in the last unit gets 0 as its partner and fails the range test
         // without a read past count.
         uint32_t low = i + 1 < count ? (uint16_t)in[i + 1] : 0;
         if (low < 0xDC00 || low > 0xDFFF)
         {
            ok = false;
            break;
         }
         // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10 | 0x200) = U+1F600.
         cp = 0x10000 + ((cp - 0xD800) << 10 | (low - 0xDC00));
         i++;
      }
      produced += utf8_encode(out ? out + produced : NULL, cp);
   }
   *out_len = produced;
   return ok;
}

bool utf16_to_utf8_string(const wchar_t *in, char *out)
{
   size_t count = wcslen(in);
   size_t length = 0;
   // Measuring also validates the whole text, so the second pass cannot fail and its result is
   // ignored.
   if (!utf16_to_utf8_buf(NULL, &length, in, count))
      return false;
   char *converted = (char *)malloc(length + 1);
   if (!converted)
      return false;
   utf16_to_utf8_buf(converted, &length, in, count);
   converted[length] = '\0';
   strlcpy(out, converted, UTF8_PATH_MAX);
   free(converted);
   return true;
}

size_t utf8_copy_chars(char *dst, const char *src, size_t chars)
{
   if (!src)
      return 0;
   const unsigned char *s = (const unsigned char *)src;
   size_t copied = 0;
   while (chars > 0 && s[copied])
   {
      size_t next = copied + 1;
      while (s[next] && is_continuation(s[next]))
         next++;
      // One byte of dst is kept for the terminator.
      if (next > UTF8_PATH_MAX - 1)
         break;
      copied = next;
      chars--;
   }
   memcpy(dst, src, copied);
   dst[copied] = '\0';
   return copied;
}

size_t utf8_length(const char *text)
{
   size_t count = 0;
   for (const unsigned char *s = (const unsigned char *)text; *s; s++)
      if (!is_continuation(*s))
         count++;
   return count;
}

uint32_t utf8_next_codepoint(const char **cursor)
{
   const unsigned char *s = (const unsigned char *)*cursor;
   unsigned char lead = s[0];
   if (lead == 0)
      return 0;
   if (lead < 0x80)
   {
      *cursor += 1;
      return lead;
   }
   size_t length;
   uint32_t cp;
   uint32_t lowest;
   if (lead >= 0xC2 && lead < 0xE0)
   {
      length = 2;
      cp = lead & 0x1F;
      lowest = 0x80;
   }
   else if (lead >= 0xE0 && lead < 0xF0)
   {
      length = 3;
      cp = lead & 0x0F;
      lowest = 0x800;
   }
   else if (lead >= 0xF0 && lead < 0xF5)
   {
      length = 4;
      cp = lead & 0x07;
      lowest = 0x10000;
   }
   else
   {
      // A stray continuation byte, an overlong lead (0xC0, 0xC1) or one
      // beyond U+10FFFF.
      *cursor += 1;
      return 0xFFFD;
   }
   // A sequence cut short by the terminator or by a byte that does not
   // continue it ends before that byte, which is read again next time.
   for (size_t i = 1; i < length; i++)
   {
      if (!is_continuation(s[i]))
      {
         *cursor += i;
         return 0xFFFD;
      }
      cp = cp << 6 | (s[i] & 0x3F);
   }
   *cursor += length;
   // Catches what the lead byte alone cannot show: 0xE0 0x80 0x80 decodes to 0, below the 0x800
   // that needs three bytes.
   if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return 0xFFFD;
   return cp;
}
