/*
 * Supplies what JSON reading and writing share: a memory suite over the standard heap, the error
 * texts, and conversion between code points and bytes. Encoding covers UTF-8, UTF-16 and UTF-32 in
 * either byte order, while decoding here covers UTF-8 alone. The functions keep no state between
 * calls, so a caller holding a partial UTF-8 sequence must present it again from its lead byte
 * together with the new bytes.
 */
#include "kelora-common/formats/json/json_common.h"

#include <stdlib.h>

void *json_default_realloc(void *user_data, void *block, size_t size)
{
   (void)user_data;
   return realloc(block, size);
}

void json_default_free(void *user_data, void *block)
{
   (void)user_data;
   free(block);
}

const struct json_memory_suite json_default_memory_suite = {.realloc = json_default_realloc, .free = json_default_free};

const char *json_parser_error_string(int error)
{
   // Indexed directly by the error code, so the order must follow enum json_parser_error.
   static const char *const texts[] = {
      "no error",
      "could not allocate enough memory",
      "the operation was aborted by a handler",
      "the input begins with a byte-order mark (BOM), which is not allowed by RFC 4627",
      "the input contains a byte or sequence of bytes that is not valid for the input encoding",
      "the input contains an unknown token",
      "the input contains an unexpected token",
      "the input ends in the middle of a token",
      "the input ends when more tokens are expected",
      "the input contains a string containing an unescaped control character (U+0000 - U+001F)",
      "the input contains a string containing an invalid escape sequence",
      "the input contains a string containing an unmatched UTF-16 surrogate codepoint",
      "the input contains a string that is too long",
      "the input contains an invalid number",
      "the input contains a number that is too long",
      "the input contains an object with duplicate members",
      "the end of the embedded document was reached",
   };
   // The bound comes from the table itself: 17 texts admit codes 0 to 16. Other codes yield an
   // empty text rather than NULL.
   if (error < 0 || error >= (int)(sizeof(texts) / sizeof(texts[0])))
      return "";
   return texts[error];
}

size_t json_encoding_unit_size(int encoding)
{
   switch (encoding)
   {
      case JSON_UTF16LE:
      case JSON_UTF16BE:
         return 2;
      case JSON_UTF32LE:
      case JSON_UTF32BE:
         return 4;
      // UTF-8 lands here, as does JSON_UNKNOWN_ENCODING.
      default:
         return 1;
   }
}

static size_t put_unit16(int encoding, uint32_t unit, unsigned char *out)
{
   if (encoding == JSON_UTF16LE)
   {
      out[0] = (unsigned char)unit;
      out[1] = (unsigned char)(unit >> 8);
   }
   else
   {
      out[0] = (unsigned char)(unit >> 8);
      out[1] = (unsigned char)unit;
   }
   return 2;
}

size_t json_encode_codepoint(int encoding, uint32_t c, unsigned char *out)
{
   switch (encoding)
   {
      case JSON_UTF16LE:
      case JSON_UTF16BE:
         if (c < 0x10000)
            return put_unit16(encoding, c, out);
         // A surrogate pair carries the 20 bits left after this subtraction, ten in each unit.
         // U+1F600 leaves 0xF600, which gives 0xD83D and then 0xDE00.
         c -= 0x10000;
         put_unit16(encoding, 0xD800 | (c >> 10), out);
         return 2 + put_unit16(encoding, 0xDC00 | (c & 0x3FF), out + 2);
      case JSON_UTF32LE:
         out[0] = (unsigned char)c;
         out[1] = (unsigned char)(c >> 8);
         out[2] = (unsigned char)(c >> 16);
         out[3] = (unsigned char)(c >> 24);
         return 4;
      case JSON_UTF32BE:
         out[0] = (unsigned char)(c >> 24);
         out[1] = (unsigned char)(c >> 16);
         out[2] = (unsigned char)(c >> 8);
         out[3] = (unsigned char)c;
         return 4;
      default:
         // Each further byte carries six bits, so the limits are 7, 11 and 16 bits. U+20AC takes
         // three bytes: E2 82 AC.
         if (c < 0x80)
         {
            out[0] = (unsigned char)c;
            return 1;
         }
         if (c < 0x800)
         {
            out[0] = (unsigned char)(0xC0 | (c >> 6));
            out[1] = (unsigned char)(0x80 | (c & 0x3F));
            return 2;
         }
         if (c < 0x10000)
         {
            out[0] = (unsigned char)(0xE0 | (c >> 12));
            out[1] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
            out[2] = (unsigned char)(0x80 | (c & 0x3F));
            return 3;
         }
         out[0] = (unsigned char)(0xF0 | (c >> 18));
         out[1] = (unsigned char)(0x80 | ((c >> 12) & 0x3F));
         out[2] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
         out[3] = (unsigned char)(0x80 | (c & 0x3F));
         return 4;
   }
}

int json_utf8_decode(const unsigned char *text, size_t available, uint32_t *codepoint)
{
   if (available == 0)
      return 0;
   unsigned char lead = text[0];
   if (lead < 0x80)
   {
      *codepoint = lead;
      return 1;
   }
   int length;
   uint32_t c;
   // The allowed range of the second byte rules out overlong forms,
   // surrogates and values above U+10FFFF at once.
   unsigned char low = 0x80, high = 0xBF;
   // C0 and C1 could only start overlong forms, so two-byte leads begin at C2.
   if (lead >= 0xC2 && lead <= 0xDF)
   {
      length = 2;
      c = lead & 0x1F;
   }
   else if (lead >= 0xE0 && lead <= 0xEF)
   {
      length = 3;
      c = lead & 0x0F;
      // E0 9F BF would spell U+07FF, which fits in two bytes; ED A0 would begin the surrogates at
      // U+D800.
      if (lead == 0xE0)
         low = 0xA0;
      else if (lead == 0xED)
         high = 0x9F;
   }
   else if (lead >= 0xF0 && lead <= 0xF4)
   {
      length = 4;
      c = lead & 0x07;
      if (lead == 0xF0)
         low = 0x90;
      else if (lead == 0xF4)
         high = 0x8F;
   }
   else
      return -1;
   for (int i = 1; i < length; i++)
   {
      // Tested byte by byte, so a bad second byte is reported at once instead of asking for more
      // input.
      if ((size_t)i >= available)
         return 0;
      unsigned char b = text[i];
      // The offending byte is not counted, since it may start the next sequence: F0 9F 41 returns
      // -2 and leaves 41 to be read.
      if (b < low || b > high)
         return -i;
      // Only the second byte has a narrowed range.
      low = 0x80;
      high = 0xBF;
      c = (c << 6) | (b & 0x3F);
   }
   *codepoint = c;
   return length;
}
