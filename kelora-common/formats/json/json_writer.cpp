/*
 * Writes JSON piece by piece: each token is checked against the grammar, converted to the output
 * encoding and handed to the output handler. Public writing calls run between begin_call and
 * end_call, which keep a handler from re-entering the writer. The first error is kept in the
 * writer and refuses further writing calls until a reset. Strings and numbers gather in a fixed
 * buffer on the stack, so a long text reaches the handler in several pieces. Options and encoding
 * must be set before the first writing call.
 */
#include "kelora-common/formats/json/json_writer.h"

#include <string.h>

// Room one character may take in the quoting buffer: an escaped surrogate
// pair, 12 characters of up to 4 bytes.
enum
{
   QUOTE_BUFFER_SIZE = 256,
   LARGEST_CHARACTER = 48
};

struct json_writer *json_writer_new(void)
{
   struct json_writer *writer = (struct json_writer *)json_default_realloc(NULL, NULL, sizeof(struct json_writer));
   if (!writer)
      return NULL;
   // The suite must be in place before the reset, which keeps it and clears the rest of this
   // uninitialised record.
   writer->memory = json_default_memory_suite;
   json_writer_reset(writer);
   return writer;
}

// Releases nothing, since the record may be raw memory: a grammar that has grown buffers would
// lose them here. Handler, user data and options are cleared too and have to be set again.
void json_writer_reset(struct json_writer *writer)
{
   struct json_memory_suite memory = writer->memory;
   memset(writer, 0, sizeof(*writer));
   writer->memory = memory;
   writer->output_encoding = JSON_UTF8;
   json_grammar_reset(&writer->grammar);
}

bool json_writer_free(struct json_writer *writer)
{
   if (!writer)
      return true;
   // True while an output handler runs inside a writing call, which still needs the record
   // afterwards.
   if (writer->in_call)
      return false;
   // The grammar goes first because its buffers are released through the suite stored in the
   // record itself.
   json_grammar_release(&writer->grammar, &writer->memory);
   writer->memory.free(writer->memory.user_data, writer);
   return true;
}

bool json_writer_set_options(struct json_writer *writer, unsigned options)
{
   if (writer->started)
      return false;
   writer->options = options;
   return true;
}

bool json_writer_set_output_encoding(struct json_writer *writer, int encoding)
{
   // The range test relies on JSON_UTF8 and JSON_UTF32BE being the lowest and highest encoding
   // values.
   if (writer->started || encoding < JSON_UTF8 || encoding > JSON_UTF32BE)
      return false;
   writer->output_encoding = encoding;
   return true;
}

void json_writer_set_output_handler(struct json_writer *writer, json_writer_output_handler handler)
{
   writer->output_handler = handler;
}

void json_writer_set_user_data(struct json_writer *writer, void *user_data)
{
   writer->user_data = user_data;
}

void *json_writer_get_user_data(const struct json_writer *writer)
{
   return writer->user_data;
}

int json_writer_get_error(const struct json_writer *writer)
{
   return writer->error;
}

// Also closes the running call, so callers return the false at once and do not go through
// end_call.
static bool writer_fail(struct json_writer *writer, int error)
{
   writer->error = error;
   writer->in_call = 0;
   return false;
}

static bool begin_call(struct json_writer *writer)
{
   // A call refused here leaves the stored error as it was, so a re-entrant call from a handler
   // does not spoil the outer one.
   if (!writer || writer->error || writer->in_call)
      return false;
   writer->in_call = 1;
   writer->started = 1;
   return true;
}

static bool end_call(struct json_writer *writer)
{
   writer->in_call = 0;
   return true;
}

static bool output(struct json_writer *writer, const unsigned char *bytes, size_t length)
{
   // Without a handler the text is dropped and the call succeeds, while the grammar is still
   // checked. Empty pieces are not delivered.
   if (length && writer->output_handler && writer->output_handler(writer, (const char *)bytes, length))
      return writer_fail(writer, JSON_ERROR_ABORTED_BY_HANDLER);
   return true;
}

// Plain ASCII text (fixed tokens, white space) in the output encoding.
static bool output_ascii(struct json_writer *writer, const char *text, size_t length)
{
   // Room for 8 characters of up to 4 bytes. Callers keep to that: the longest fixed token is
   // "false", and spaces come in runs of at most 8.
   unsigned char encoded[8 * 4];
   size_t used = 0;
   for (size_t i = 0; i < length; i++)
      used += json_encode_codepoint(writer->output_encoding, (unsigned char)text[i], encoded + used);
   return output(writer, encoded, used);
}

static bool advance(struct json_writer *writer, int token)
{
   struct json_grammar_step step;
   int error = json_grammar_advance(&writer->grammar, &writer->memory, token, &step);
   if (error)
      return writer_fail(writer, error);
   return true;
}

// Records a token in the grammar without producing text for it.
bool json_writer_advance_grammar(struct json_writer *writer, int token)
{
   if (!begin_call(writer))
      return false;
   return advance(writer, token) && end_call(writer);
}

bool json_writer_write_token(struct json_writer *writer, int token)
{
   // Indexed by token value, so the order must follow the token constants. NULL entries are tokens
   // without a fixed text, such as strings and numbers, and are refused as unexpected.
   static const char *const texts[] = {
      NULL, "null", "true", "false", NULL, NULL, NULL, NULL, NULL, "{", "}", "[", "]", ":", ",",
   };
   if (!begin_call(writer))
      return false;
   const char *text = token >= 0 && token < (int)(sizeof(texts) / sizeof(texts[0])) ? texts[token] : NULL;
   if (!text)
      return writer_fail(writer, JSON_ERROR_UNEXPECTED_TOKEN);
   return advance(writer, token) && output_ascii(writer, text, strlen(text)) && end_call(writer);
}

bool json_writer_write_space(struct json_writer *writer, size_t count)
{
   if (!begin_call(writer))
      return false;
   // The grammar is not consulted for white space. A count of 20 goes out as runs of 8, 8 and 4.
   while (count)
   {
      size_t run = count < 8 ? count : 8;
      if (!output_ascii(writer, "        ", run))
         return false;
      count -= run;
   }
   return end_call(writer);
}

bool json_writer_write_newline(struct json_writer *writer)
{
   if (!begin_call(writer))
      return false;
   bool crlf = writer->options & JSON_WRITER_CRLF;
   return output_ascii(writer, crlf ? "\r\n" : "\n", crlf ? 2 : 1) && end_call(writer);
}

static bool needs_unicode_escape(const struct json_writer *writer, uint32_t c)
{
   // U+2028 and U+2029 are legal in JSON strings but were line ends in older JavaScript, so they
   // are escaped whatever the options.
   if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029)
      return true;
   if ((c & 0xFF) >= 0xFE || (c >= 0xFDD0 && c <= 0xFDEF))
      return true;
   return (writer->options & JSON_WRITER_ESCAPE_NON_ASCII) && c >= 0x80;
}

struct quote_buffer
{
   unsigned char bytes[QUOTE_BUFFER_SIZE];
   size_t used;
};

static void quote_ascii(struct json_writer *writer, struct quote_buffer *buffer, const char *text)
{
   for (; *text; text++)
      buffer->used +=
         json_encode_codepoint(writer->output_encoding, (unsigned char)*text, buffer->bytes + buffer->used);
}

// Takes one UTF-16 unit, at most 0xFFFF, and writes four uppercase digits: 0xE9 becomes 00E9 after
// the backslash and u.
static void quote_unit_escape(struct json_writer *writer, struct quote_buffer *buffer, uint32_t unit)
{
   static const char digits[] = "0123456789ABCDEF";
   char escape[7] = {
      '\\', 'u', digits[(unit >> 12) & 15], digits[(unit >> 8) & 15], digits[(unit >> 4) & 15], digits[unit & 15], 0};
   quote_ascii(writer, buffer, escape);
}

static void quote_character(struct json_writer *writer, struct quote_buffer *buffer, uint32_t c, bool force_escape)
{
   const char *short_escape = NULL;
   switch (c)
   {
      case 0x08:
         short_escape = "\\b";
         break;
      case 0x09:
         short_escape = "\\t";
         break;
      case 0x0A:
         short_escape = "\\n";
         break;
      case 0x0C:
         short_escape = "\\f";
         break;
      case 0x0D:
         short_escape = "\\r";
         break;
      case '"':
         short_escape = "\\\"";
         break;
      case '\\':
         short_escape = "\\\\";
         break;
   }
   if (short_escape)
      quote_ascii(writer, buffer, short_escape);
   else if (force_escape || needs_unicode_escape(writer, c))
   {
      // An escape holds 16 bits, so larger characters become a surrogate pair: for U+1F600 the
      // remainder 0xF600 splits into 0x3D and 0x200, giving D83D and DE00.
      if (c > 0xFFFF)
      {
         quote_unit_escape(writer, buffer, 0xD800 | ((c - 0x10000) >> 10));
         quote_unit_escape(writer, buffer, 0xDC00 | ((c - 0x10000) & 0x3FF));
      }
      else
         quote_unit_escape(writer, buffer, c);
   }
   else
      buffer->used += json_encode_codepoint(writer->output_encoding, c, buffer->bytes + buffer->used);
}

static bool flush_quote_buffer(struct json_writer *writer, struct quote_buffer *buffer)
{
   bool ok = output(writer, buffer->bytes, buffer->used);
   // Emptied even when the handler aborts; the caller stops on the false result.
   buffer->used = 0;
   return ok;
}

bool json_writer_write_quoted(struct json_writer *writer, const char *text, size_t length)
{
   if (!begin_call(writer))
      return false;
   if (!advance(writer, JSON_TOKEN_STRING))
      return false;
   struct quote_buffer buffer;
   buffer.used = 0;
   quote_ascii(writer, &buffer, "\"");
   const unsigned char *bytes = (const unsigned char *)text;
   size_t i = 0;
   while (i < length)
   {
      uint32_t c = 0;
      int result = json_utf8_decode(bytes + i, length - i, &c);
      // The decoder gives the byte count of a good character, zero for a sequence cut short, and
      // the negated count of bytes to skip for a bad one.
      bool replaced = result <= 0;
      if (replaced)
      {
         if (!(writer->options & JSON_WRITER_REPLACE_INVALID_SEQUENCES))
         {
            // What was quoted so far stays written.
            if (!flush_quote_buffer(writer, &buffer))
               return false;
            return writer_fail(writer, JSON_ERROR_INVALID_ENCODING_SEQUENCE);
         }
         c = 0xFFFD;
         // A sequence cut short by the end of the text is one bad sequence.
         result = result == 0 ? (int)(length - i) : -result;
      }
      // Flushes once more than 208 of the 256 bytes are used, so quote_character can write its
      // longest escape without checking for room.
      if (buffer.used + LARGEST_CHARACTER > sizeof(buffer.bytes) && !flush_quote_buffer(writer, &buffer))
         return false;
      // A replacement goes out as an escape, whereas a U+FFFD that was in the text is encoded
      // directly unless non-ASCII escaping is on.
      quote_character(writer, &buffer, c, replaced);
      i += (size_t)result;
   }
   if (buffer.used + LARGEST_CHARACTER > sizeof(buffer.bytes) && !flush_quote_buffer(writer, &buffer))
      return false;
   quote_ascii(writer, &buffer, "\"");
   return flush_quote_buffer(writer, &buffer) && end_call(writer);
}

// The grammar receives the same string token as for a value, so this call itself does not check
// that a name is due.
bool json_writer_write_property_name(struct json_writer *writer, const char *text, size_t length)
{
   return json_writer_write_quoted(writer, text, length);
}

static bool is_digit(unsigned char c)
{
   return c >= '0' && c <= '9';
}

static bool is_hex(unsigned char c)
{
   return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The number grammar of the reader, hexadecimal form included.
static bool valid_number(const unsigned char *s, size_t length)
{
   size_t i = 0;
   if (i < length && s[i] == '-')
      i++;
   if (i == length || !is_digit(s[i]))
      return false;
   if (s[i] == '0')
   {
      i++;
      if (i < length && (s[i] == 'x' || s[i] == 'X'))
      {
         i++;
         if (i == length)
            return false;
         while (i < length && is_hex(s[i]))
            i++;
         return i == length;
      }
   }
   else
      while (i < length && is_digit(s[i]))
         i++;
   if (i < length && s[i] == '.')
   {
      i++;
      if (i == length || !is_digit(s[i]))
         return false;
      while (i < length && is_digit(s[i]))
         i++;
   }
   if (i < length && (s[i] == 'e' || s[i] == 'E'))
   {
      i++;
      if (i < length && (s[i] == '+' || s[i] == '-'))
         i++;
      if (i == length || !is_digit(s[i]))
         return false;
      while (i < length && is_digit(s[i]))
         i++;
   }
   return i == length;
}

bool json_writer_write_number(struct json_writer *writer, const char *text, size_t length)
{
   if (!begin_call(writer))
      return false;
   // The position is checked before the text, so a malformed number in a wrong place reports the
   // grammar's error.
   if (!advance(writer, JSON_TOKEN_NUMBER))
      return false;
   const unsigned char *bytes = (const unsigned char *)text;
   for (size_t i = 0; i < length; i++)
   {
      // The first non-ASCII byte settles the error: a well-formed character there makes an invalid
      // number, a broken one an encoding error.
      if (bytes[i] < 0x80)
         continue;
      uint32_t c;
      int result = json_utf8_decode(bytes + i, length - i, &c);
      return writer_fail(writer, result <= 0 ? JSON_ERROR_INVALID_ENCODING_SEQUENCE : JSON_ERROR_INVALID_NUMBER);
   }
   // The whole text is validated before the first byte goes out, so a rejected number leaves no
   // partial output, unlike a rejected string.
   if (!valid_number(bytes, length))
      return writer_fail(writer, JSON_ERROR_INVALID_NUMBER);
   struct quote_buffer buffer;
   buffer.used = 0;
   for (size_t i = 0; i < length; i++)
   {
      // One ASCII character takes at most 4 bytes in the widest encoding, so this margin is enough
      // here.
      if (buffer.used + 4 > sizeof(buffer.bytes) && !flush_quote_buffer(writer, &buffer))
         return false;
      buffer.used += json_encode_codepoint(writer->output_encoding, bytes[i], buffer.bytes + buffer.used);
   }
   return flush_quote_buffer(writer, &buffer) && end_call(writer);
}
