/*
 * Turns JSON text, fed in chunks of bytes, into handler calls. json_parser_parse passes each chunk
 * through feed, which settles the encoding from the first four bytes, and decode_bytes, which
 * makes code points of the rest; process_character then drives a state machine that gathers one
 * token at a time, and complete_token checks that token against the grammar and calls the
 * handlers. Lexer state, undecoded bytes and the token buffer live in the parser, so a chunk may
 * end inside a token or a character. Options, encodings and limits are accepted only before the
 * first parse call. A failure records its code and position and ends the parse for good.
 */
#include "kelora-common/formats/json/json_reader.h"

#include <string.h>

// States of the lexer between two characters. LEX_NONE is zero so that the memset in
// json_parser_reset starts between tokens. process_character sends states it has no case for to
// lex_number, so a new state that is not part of a number needs its own case there.
enum
{
   LEX_NONE = 0,
   LEX_LITERAL,
   LEX_STRING,
   LEX_ESCAPE,
   LEX_ESCAPE_HEX,
   LEX_LOW_SURROGATE_BACKSLASH,
   LEX_LOW_SURROGATE_U,
   LEX_NUMBER_MINUS,
   LEX_NUMBER_ZERO,
   LEX_NUMBER_INTEGER,
   LEX_NUMBER_POINT,
   LEX_NUMBER_FRACTION,
   LEX_NUMBER_EXPONENT,
   LEX_NUMBER_EXPONENT_SIGN,
   LEX_NUMBER_EXPONENT_DIGITS,
   LEX_NUMBER_HEX_X,
   LEX_NUMBER_HEX_DIGITS,
   LEX_COMMENT_SLASH,
   LEX_LINE_COMMENT,
   LEX_BLOCK_COMMENT,
   LEX_BLOCK_COMMENT_STAR
};

// One name already seen in an open object, allocated as a single block with its bytes behind it,
// so that one free releases both.
struct json_member_name
{
   struct json_member_name *next;
   // Counted in bytes of the string encoding, without a terminator.
   size_t length;
   // the name's bytes follow the record
};

// One open object while JSON_PARSER_TRACK_OBJECT_MEMBERS is set. The frames form a stack through
// parent, with the innermost object at parser->members.
struct json_member_frame
{
   struct json_member_frame *parent;
   struct json_member_name *names;
};

// U+FFFD, put into a string in place of an invalid byte sequence when the options allow it.
static const uint32_t replacement_character = 0xFFFD;

// Returns NULL when the allocation fails. The memory suite has to be stored before the reset,
// which carries it over and clears everything else.
struct json_parser *json_parser_new(void)
{
   struct json_parser *parser = (struct json_parser *)json_default_realloc(NULL, NULL, sizeof(struct json_parser));
   if (!parser)
      return NULL;
   parser->memory = json_default_memory_suite;
   json_parser_reset(parser);
   return parser;
}

// Brings the fields to their starting values. Zero is the right start for most of them, and the
// lines after the memset set those for which it is not.
void json_parser_reset(struct json_parser *parser)
{
   // Kept aside because the memset would wipe the functions that later allocate and free for this
   // parser.
   struct json_memory_suite memory = parser->memory;
   memset(parser, 0, sizeof(*parser));
   parser->memory = memory;
   parser->string_encoding = JSON_UTF8;
   parser->number_encoding = JSON_UTF8;
   parser->token_capacity = sizeof(parser->inline_token);
   // A negative limit means no limit.
   parser->max_string_length = -1;
   parser->max_number_length = -1;
   json_grammar_reset(&parser->grammar);
}

// Frees the innermost object's names and its frame. It does nothing without a frame, which lets
// complete_token call it at each object end whether or not members are tracked.
static void pop_member_frame(struct json_parser *parser)
{
   struct json_member_frame *frame = parser->members;
   if (!frame)
      return;
   struct json_member_name *name = frame->names;
   while (name)
   {
      // The link is read before the record that holds it is freed.
      struct json_member_name *next = name->next;
      parser->memory.free(parser->memory.user_data, name);
      name = next;
   }
   parser->members = frame->parent;
   parser->memory.free(parser->memory.user_data, frame);
}

// Refuses with false while json_parser_parse is running, since a handler that freed the parser
// would leave the calls below it using released memory. NULL counts as already freed.
bool json_parser_free(struct json_parser *parser)
{
   if (!parser)
      return true;
   if (parser->in_parse)
      return false;
   // A parse that stopped inside nested objects leaves one frame for each object still open.
   while (parser->members)
      pop_member_frame(parser);
   if (parser->grown_token)
      parser->memory.free(parser->memory.user_data, parser->grown_token);
   json_grammar_release(&parser->grammar, &parser->memory);
   // The parser goes last, as the memory suite used for the other releases is stored inside it.
   parser->memory.free(parser->memory.user_data, parser);
   return true;
}

// Relies on the encoding constants lying in one run from JSON_UTF8 to JSON_UTF32BE;
// JSON_UNKNOWN_ENCODING is tested separately by the one setter that accepts it.
static bool valid_encoding(int encoding)
{
   return encoding >= JSON_UTF8 && encoding <= JSON_UTF32BE;
}

// Locked once parsing has started. Member tracking depends on this: if the flag could be turned on
// inside an open object, that object would have no frame to look names up in.
bool json_parser_set_options(struct json_parser *parser, unsigned options)
{
   if (parser->started)
      return false;
   parser->options = options;
   return true;
}

// JSON_UNKNOWN_ENCODING asks for detection from the first bytes. Any other accepted value makes
// feed skip detection, and the encoding_detected handler is then not called.
bool json_parser_set_input_encoding(struct json_parser *parser, int encoding)
{
   if (parser->started || (encoding != JSON_UNKNOWN_ENCODING && !valid_encoding(encoding)))
      return false;
   parser->input_encoding = encoding;
   return true;
}

bool json_parser_set_string_encoding(struct json_parser *parser, int encoding)
{
   if (parser->started || !valid_encoding(encoding))
      return false;
   parser->string_encoding = encoding;
   return true;
}

bool json_parser_set_number_encoding(struct json_parser *parser, int encoding)
{
   if (parser->started || !valid_encoding(encoding))
      return false;
   parser->number_encoding = encoding;
   return true;
}

// The limit counts bytes in the string encoding, not characters, and a negative length lifts it.
// With UTF-8 output and a limit of 3, an é (2 bytes) and an a (1 byte) fit, and one more character
// fails. A limit also turns off the fast copying in take_string_run.
bool json_parser_set_max_string_length(struct json_parser *parser, long long length)
{
   if (parser->started)
      return false;
   parser->max_string_length = length;
   return true;
}

// Counted in bytes of the number encoding: a limit of 4 admits four digits in UTF-8 but only two
// in UTF-16.
bool json_parser_set_max_number_length(struct json_parser *parser, long long length)
{
   if (parser->started)
      return false;
   parser->max_number_length = length;
   return true;
}

// Copies the whole table, so the caller's struct need not outlive the call, but the pointer must
// not be NULL. Unlike the options, handlers may be exchanged during a parse; the next event uses
// the new ones.
void json_parser_set_handlers(struct json_parser *parser, const struct json_parser_handlers *handlers)
{
   parser->handlers = *handlers;
}

void json_parser_set_user_data(struct json_parser *parser, void *user_data)
{
   parser->user_data = user_data;
}

void *json_parser_get_user_data(const struct json_parser *parser)
{
   return parser->user_data;
}

// With detection requested, this stays unknown until four bytes have arrived or the input has
// ended.
int json_parser_get_input_encoding(const struct json_parser *parser)
{
   return parser->input_encoding;
}

int json_parser_get_error(const struct json_parser *parser)
{
   return parser->error;
}

struct json_position json_parser_error_location(const struct json_parser *parser)
{
   return parser->error_position;
}

// Records the error and returns false, so that callers can leave with "return fail(...)" and the
// false travels up to json_parser_parse.
static bool fail(struct json_parser *parser, int error, struct json_position where)
{
   parser->error = error;
   parser->error_position = where;
   return false;
}

// A nonzero handler result aborts; it concerns the token being read.
static bool handled(struct json_parser *parser, int result)
{
   parser->in_handler = 0;
   if (result)
      return fail(parser, JSON_ERROR_ABORTED_BY_HANDLER, parser->token_start);
   return true;
}

// The current home of the token. The pointer goes stale when token_reserve grows the buffer, so it
// is fetched again after each reservation.
static unsigned char *token_bytes(struct json_parser *parser)
{
   return parser->grown_token ? parser->grown_token : parser->inline_token;
}

// Room for count more bytes plus a terminating character of 4 bytes.
static bool token_reserve(struct json_parser *parser, size_t count)
{
   size_t needed = parser->token_length + count + 4;
   if (needed <= parser->token_capacity)
      return true;
   // Capacity doubles until the need is met, so a long token costs few reallocations: from a
   // capacity of 64, a need of 200 gives 128 and then 256.
   size_t capacity = parser->token_capacity;
   while (capacity < needed)
      capacity *= 2;
   // The first growth passes NULL and so allocates afresh. The result is stored only on success;
   // after a failure the old buffer is still the parser's and json_parser_free releases it.
   unsigned char *grown =
      (unsigned char *)parser->memory.realloc(parser->memory.user_data, parser->grown_token, capacity);
   if (!grown)
      return fail(parser, JSON_ERROR_OUT_OF_MEMORY, parser->position);
   // On the first growth the bytes gathered so far are still in the inline array, which realloc
   // knows nothing about.
   if (!parser->grown_token)
      memcpy(grown, parser->inline_token, parser->token_length);
   parser->grown_token = grown;
   parser->token_capacity = capacity;
   return true;
}

// Adds one code point to the string token in the output encoding. The length limit is tested
// before growing, so an overlong string is refused without taking more memory, and the error
// points at the opening quote.
static bool append_string_character(struct json_parser *parser, uint32_t c)
{
   unsigned char encoded[4];
   size_t count = json_encode_codepoint(parser->string_encoding, c, encoded);
   if (parser->max_string_length >= 0 && parser->token_length + count > (unsigned long long)parser->max_string_length)
      return fail(parser, JSON_ERROR_TOO_LONG_STRING, parser->token_start);
   if (!token_reserve(parser, count))
      return false;
   memcpy(token_bytes(parser) + parser->token_length, encoded, count);
   parser->token_length += count;
   // The attributes describe the decoded content, so an escaped character counts like a raw one.
   // U+0000 sets both the null and the control flag, and U+1F600 sets both the non-ASCII and the
   // non-BMP flag.
   if (c < 0x20)
      parser->token_attributes |=
         c == 0 ? JSON_STRING_CONTAINS_NULL | JSON_STRING_CONTAINS_CONTROL : JSON_STRING_CONTAINS_CONTROL;
   else if (c > 0x7F)
      parser->token_attributes |=
         c > 0xFFFF ? JSON_STRING_CONTAINS_NON_ASCII | JSON_STRING_CONTAINS_NON_BMP : JSON_STRING_CONTAINS_NON_ASCII;
   return true;
}

// The counterpart of append_string_character for numbers. It sets no attributes, since lex_number
// notes those as it recognises each part.
static bool append_number_character(struct json_parser *parser, uint32_t c)
{
   unsigned char encoded[4];
   size_t count = json_encode_codepoint(parser->number_encoding, c, encoded);
   if (parser->max_number_length >= 0 && parser->token_length + count > (unsigned long long)parser->max_number_length)
      return fail(parser, JSON_ERROR_TOO_LONG_NUMBER, parser->token_start);
   if (!token_reserve(parser, count))
      return false;
   memcpy(token_bytes(parser) + parser->token_length, encoded, count);
   parser->token_length += count;
   return true;
}

// Writes one zero unit of the given encoding after the token, up to 4 bytes, which token_reserve
// keeps free. token_length does not count it.
static void terminate_token(struct json_parser *parser, int encoding)
{
   memset(token_bytes(parser) + parser->token_length, 0, json_encoding_unit_size(encoding));
}

static bool member_is_duplicate(struct json_parser *parser)
{
   const unsigned char *name = token_bytes(parser);
   for (struct json_member_name *seen = parser->members->names; seen; seen = seen->next)
      if (seen->length == parser->token_length && memcmp(seen + 1, name, parser->token_length) == 0)
         return true;
   return false;
}

// Copies the name out of the token buffer, which the next token overwrites, and puts it at the
// head of the innermost object's list.
static bool remember_member(struct json_parser *parser)
{
   struct json_member_name *entry = (struct json_member_name *)parser->memory.realloc(
      parser->memory.user_data, NULL, sizeof(*entry) + parser->token_length);
   if (!entry)
      return fail(parser, JSON_ERROR_OUT_OF_MEMORY, parser->token_start);
   entry->length = parser->token_length;
   memcpy(entry + 1, token_bytes(parser), parser->token_length);
   entry->next = parser->members->names;
   parser->members->names = entry;
   return true;
}

// Calls the handler for a value that is neither object nor array. An absent handler counts as one
// that returned 0, so the parse goes on.
static bool deliver_scalar(struct json_parser *parser, int kind)
{
   const struct json_parser_handlers *h = &parser->handlers;
   parser->in_handler = 1;
   switch (kind)
   {
      case JSON_TOKEN_NULL:
         return handled(parser, h->null ? h->null(parser) : 0);
      case JSON_TOKEN_TRUE:
      case JSON_TOKEN_FALSE:
         return handled(parser, h->boolean ? h->boolean(parser, kind == JSON_TOKEN_TRUE) : 0);
      case JSON_TOKEN_STRING:
         terminate_token(parser, parser->string_encoding);
         return handled(parser, h->string ? h->string(parser, (const char *)token_bytes(parser), parser->token_length,
                                                      parser->token_attributes)
                                          : 0);
      case JSON_TOKEN_NUMBER:
         terminate_token(parser, parser->number_encoding);
         return handled(parser, h->number ? h->number(parser, (const char *)token_bytes(parser), parser->token_length,
                                                      parser->token_attributes)
                                          : 0);
      default:
         // The remaining kinds are the special numbers. The handler receives the distance from
         // JSON_TOKEN_NAN, so NaN arrives as 0 and the order of the token constants fixes the
         // other values.
         return handled(parser, h->special_number ? h->special_number(parser, kind - JSON_TOKEN_NAN) : 0);
   }
}

// Reports a member name, refusing duplicates in two ways: by the parser's own list when tracking
// is on, or by the handler returning JSON_PARSER_MEMBER_DUPLICATE. That extra result is why
// handled() is not used here.
static bool deliver_member_name(struct json_parser *parser)
{
   bool tracking = parser->options & JSON_PARSER_TRACK_OBJECT_MEMBERS;
   if (tracking && member_is_duplicate(parser))
      return fail(parser, JSON_ERROR_DUPLICATE_OBJECT_MEMBER, parser->token_start);
   if (parser->handlers.object_member)
   {
      terminate_token(parser, parser->string_encoding);
      parser->in_handler = 1;
      int result = parser->handlers.object_member(parser, (const char *)token_bytes(parser), parser->token_length,
                                                  parser->token_attributes);
      parser->in_handler = 0;
      if (result == JSON_PARSER_MEMBER_DUPLICATE)
         return fail(parser, JSON_ERROR_DUPLICATE_OBJECT_MEMBER, parser->token_start);
      if (result)
         return fail(parser, JSON_ERROR_ABORTED_BY_HANDLER, parser->token_start);
   }
   // The name is stored only once it has been accepted; the token buffer still holds it at this
   // point.
   return tracking ? remember_member(parser) : true;
}

// A whole token has been read: run it through the grammar and deliver its
// events. end is the position just after the token.
static bool complete_token(struct json_parser *parser, int kind, struct json_position end)
{
   const struct json_parser_handlers *h = &parser->handlers;
   struct json_grammar_step step;
   // Set before anything else, because a character that ended a number or literal is read again
   // straight afterwards and must then be taken as the start of a new token.
   parser->lexer_state = LEX_NONE;
   int error = json_grammar_advance(&parser->grammar, &parser->memory, kind, &step);
   if (error)
      return fail(parser, error, parser->token_start);
   // Comes before the element's own event: for [1] the calls are start_array, array_item, number,
   // end_array.
   if (step.array_item && h->array_item)
   {
      parser->in_handler = 1;
      if (!handled(parser, h->array_item(parser)))
         return false;
   }
   // Colons and commas reach this point as well; they move the grammar on but match no case, so no
   // handler hears of them.
   switch (step.event)
   {
      case JSON_GRAMMAR_SCALAR:
         if (!deliver_scalar(parser, kind))
            return false;
         break;
      case JSON_GRAMMAR_MEMBER_NAME:
         if (!deliver_member_name(parser))
            return false;
         break;
      case JSON_GRAMMAR_START_OBJECT:
         parser->depth++;
         if (parser->options & JSON_PARSER_TRACK_OBJECT_MEMBERS)
         {
            // The frame is in place before start_object is called and before a member name can
            // arrive, which member_is_duplicate depends on.
            struct json_member_frame *frame =
               (struct json_member_frame *)parser->memory.realloc(parser->memory.user_data, NULL, sizeof(*frame));
            if (!frame)
               return fail(parser, JSON_ERROR_OUT_OF_MEMORY, parser->token_start);
            frame->parent = parser->members;
            frame->names = NULL;
            parser->members = frame;
         }
         parser->in_handler = 1;
         if (!handled(parser, h->start_object ? h->start_object(parser) : 0))
            return false;
         break;
      case JSON_GRAMMAR_END_OBJECT:
         // The depth drops before the handler runs: for an outermost object, start_object is
         // called at depth 1 and end_object at depth 0.
         parser->depth--;
         pop_member_frame(parser);
         parser->in_handler = 1;
         if (!handled(parser, h->end_object ? h->end_object(parser) : 0))
            return false;
         break;
      case JSON_GRAMMAR_START_ARRAY:
         parser->depth++;
         parser->in_handler = 1;
         if (!handled(parser, h->start_array ? h->start_array(parser) : 0))
            return false;
         break;
      case JSON_GRAMMAR_END_ARRAY:
         parser->depth--;
         parser->in_handler = 1;
         if (!handled(parser, h->end_array ? h->end_array(parser) : 0))
            return false;
         break;
   }
   // An embedded document ends the parse with this error even though it was read in full and its
   // events were delivered. The error location tells the caller where the rest begins: for "[1]
   // xyz" it is byte 3, just after the bracket.
   if ((parser->options & JSON_PARSER_EMBEDDED_DOCUMENT) && json_grammar_complete(&parser->grammar))
      return fail(parser, JSON_ERROR_STOPPED_AFTER_EMBEDDED_DOCUMENT, end);
   return true;
}

// parser->position still points at the character being processed, so the end of a token that
// includes this character lies one column and its byte count further on. The character must not be
// a line break.
static struct json_position position_after(const struct json_parser *parser, size_t bytes)
{
   struct json_position after = parser->position;
   after.byte += bytes;
   after.column++;
   return after;
}

static bool is_hex_digit(uint32_t c)
{
   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Needs a character that passed is_hex_digit. Setting bit 0x20 folds capitals to small letters:
// 'B' (0x42) becomes 'b' (0x62), which gives 11.
static uint32_t hex_value(uint32_t c)
{
   if (c <= '9')
      return c - '0';
   return (c | 0x20) - 'a' + 10;
}

// Characters that may not directly follow a literal, so that "nullx" is refused as one unknown
// token rather than read as null and a stray x.
static bool is_word_character(uint32_t c)
{
   return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Starts a token at the current character. The buffer is reused: only its length goes back to 0,
// and a grown one stays for later tokens.
static void begin_token(struct json_parser *parser, int state, int kind)
{
   parser->token_start = parser->position;
   parser->lexer_state = state;
   parser->token_kind = kind;
   parser->token_attributes = 0;
   parser->token_length = 0;
}

// rest is the part of the word after the character just read. It points into a string constant, so
// it remains valid when the word is split between chunks.
static void begin_literal(struct json_parser *parser, const char *rest, int kind)
{
   begin_token(parser, LEX_LITERAL, kind);
   parser->literal = rest;
}

// The character that begins a token, or white space between tokens.
static bool lex_between_tokens(struct json_parser *parser, uint32_t c, size_t bytes)
{
   int kind = 0;
   switch (c)
   {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
         return true;
      case '{':
         kind = JSON_TOKEN_OBJECT_BEGIN;
         break;
      case '}':
         kind = JSON_TOKEN_OBJECT_END;
         break;
      case '[':
         kind = JSON_TOKEN_ARRAY_BEGIN;
         break;
      case ']':
         kind = JSON_TOKEN_ARRAY_END;
         break;
      case ':':
         kind = JSON_TOKEN_COLON;
         break;
      case ',':
         kind = JSON_TOKEN_COMMA;
         break;
      case '"':
         begin_token(parser, LEX_STRING, JSON_TOKEN_STRING);
         return true;
      case 'n':
         begin_literal(parser, "ull", JSON_TOKEN_NULL);
         return true;
      case 't':
         begin_literal(parser, "rue", JSON_TOKEN_TRUE);
         return true;
      case 'f':
         begin_literal(parser, "alse", JSON_TOKEN_FALSE);
         return true;
      // The byte-order mark arrives here as an ordinary character, because settle_encoding decodes
      // the bytes it looked at. It may only be the very first character, and only if the options
      // allow it.
      case 0xFEFF:
         if (!parser->seen_first_character)
         {
            if (parser->options & JSON_PARSER_ALLOW_BOM)
               return true;
            return fail(parser, JSON_ERROR_BOM_NOT_ALLOWED, parser->position);
         }
         return fail(parser, JSON_ERROR_UNKNOWN_TOKEN, parser->position);
      default:
         break;
   }
   // A nonzero kind means that one character was the whole token, so it goes to the grammar at
   // once.
   if (kind)
   {
      begin_token(parser, LEX_NONE, kind);
      return complete_token(parser, kind, position_after(parser, bytes));
   }
   bool special = parser->options & JSON_PARSER_ALLOW_SPECIAL_NUMBERS;
   if (special && c == 'N')
   {
      begin_literal(parser, "aN", JSON_TOKEN_NAN);
      return true;
   }
   if (special && c == 'I')
   {
      begin_literal(parser, "nfinity", JSON_TOKEN_INFINITY);
      return true;
   }
   if (c == '/' && (parser->options & JSON_PARSER_ALLOW_COMMENTS))
   {
      begin_token(parser, LEX_COMMENT_SLASH, 0);
      return true;
   }
   if (c == '-' || (c >= '0' && c <= '9'))
   {
      // The first character already decides how the number may go on: a leading zero gets its own
      // state because no further digit may follow it.
      begin_token(parser,
                  c == '-'   ? LEX_NUMBER_MINUS
                  : c == '0' ? LEX_NUMBER_ZERO
                             : LEX_NUMBER_INTEGER,
                  JSON_TOKEN_NUMBER);
      if (c == '-')
         parser->token_attributes = JSON_NUMBER_NEGATIVE;
      return append_number_character(parser, c);
   }
   parser->token_start = parser->position;
   return fail(parser, JSON_ERROR_UNKNOWN_TOKEN, parser->position);
}

// One character of a number; the character after the number ends it and is
// read again between tokens.
static bool lex_number(struct json_parser *parser, uint32_t c, bool *again)
{
   bool digit = c >= '0' && c <= '9';
   // Remains -1 when c cannot continue a number that could end here. States in which the number is
   // still unfinished fail instead.
   int next = -1;
   switch (parser->lexer_state)
   {
      case LEX_NUMBER_MINUS:
         if (c == 'I' && (parser->options & JSON_PARSER_ALLOW_SPECIAL_NUMBERS))
         {
            // "-Infinity" begins like a number and changes to a literal here. The minus already in
            // the token buffer does no harm, since special numbers are delivered by kind alone.
            parser->lexer_state = LEX_LITERAL;
            parser->token_kind = JSON_TOKEN_NEGATIVE_INFINITY;
            parser->literal = "nfinity";
            return true;
         }
         if (!digit)
            return fail(parser, JSON_ERROR_INVALID_NUMBER, parser->token_start);
         next = c == '0' ? LEX_NUMBER_ZERO : LEX_NUMBER_INTEGER;
         break;
      case LEX_NUMBER_ZERO:
         if (digit)
            return fail(parser, JSON_ERROR_INVALID_NUMBER, parser->token_start);
         // Also reached after a minus, so with the option set "-0x1F" is one number.
         if ((c == 'x' || c == 'X') && (parser->options & JSON_PARSER_ALLOW_HEX_NUMBERS))
         {
            parser->token_attributes |= JSON_NUMBER_HEX;
            next = LEX_NUMBER_HEX_X;
         }
         [[fallthrough]];
      case LEX_NUMBER_INTEGER:
         // The zero state falls into this case; if it has already taken an x, there is nothing
         // left to decide.
         if (next >= 0)
            break;
         if (digit)
            next = LEX_NUMBER_INTEGER;
         else if (c == '.')
         {
            parser->token_attributes |= JSON_NUMBER_DECIMAL_POINT;
            next = LEX_NUMBER_POINT;
         }
         else if (c == 'e' || c == 'E')
         {
            parser->token_attributes |= JSON_NUMBER_EXPONENT;
            next = LEX_NUMBER_EXPONENT;
         }
         break;
      case LEX_NUMBER_POINT:
         if (!digit)
            return fail(parser, JSON_ERROR_INVALID_NUMBER, parser->token_start);
         next = LEX_NUMBER_FRACTION;
         break;
      case LEX_NUMBER_FRACTION:
         if (digit)
            next = LEX_NUMBER_FRACTION;
         else if (c == 'e' || c == 'E')
         {
            parser->token_attributes |= JSON_NUMBER_EXPONENT;
            next = LEX_NUMBER_EXPONENT;
         }
         break;
      case LEX_NUMBER_EXPONENT:
         if (c == '+' || c == '-')
         {
            if (c == '-')
               parser->token_attributes |= JSON_NUMBER_NEGATIVE_EXPONENT;
            next = LEX_NUMBER_EXPONENT_SIGN;
            break;
         }
         [[fallthrough]];
      case LEX_NUMBER_EXPONENT_SIGN:
         if (!digit)
            return fail(parser, JSON_ERROR_INVALID_NUMBER, parser->token_start);
         next = LEX_NUMBER_EXPONENT_DIGITS;
         break;
      case LEX_NUMBER_EXPONENT_DIGITS:
         if (digit)
            next = LEX_NUMBER_EXPONENT_DIGITS;
         break;
      case LEX_NUMBER_HEX_X:
         if (!is_hex_digit(c))
            return fail(parser, JSON_ERROR_INVALID_NUMBER, parser->token_start);
         next = LEX_NUMBER_HEX_DIGITS;
         break;
      case LEX_NUMBER_HEX_DIGITS:
         if (is_hex_digit(c))
            next = LEX_NUMBER_HEX_DIGITS;
         break;
   }
   // c lies outside the number, so the number is delivered and c is read again. In "12]", the
   // bracket completes 12 and is then taken as the end of the array.
   if (next < 0)
   {
      *again = true;
      return complete_token(parser, JSON_TOKEN_NUMBER, parser->position);
   }
   parser->lexer_state = next;
   return append_number_character(parser, c);
}

static bool lex_escape_digit(struct json_parser *parser, uint32_t c)
{
   if (!is_hex_digit(c))
      return fail(parser, JSON_ERROR_INVALID_ESCAPE_SEQUENCE, parser->escape_start);
   parser->escape_value = parser->escape_value * 16 + hex_value(c);
   if (++parser->escape_digits < 4)
      return true;
   uint32_t value = parser->escape_value;
   parser->lexer_state = LEX_STRING;
   if (parser->high_surrogate)
   {
      uint32_t high = parser->high_surrogate;
      parser->high_surrogate = 0;
      if (value < 0xDC00 || value > 0xDFFF)
         return fail(parser, JSON_ERROR_UNPAIRED_SURROGATE, parser->escape_start);
      return append_string_character(parser, 0x10000 + ((high - 0xD800) << 10) + (value - 0xDC00));
   }
   // A high surrogate is no character by itself, so nothing is appended until its low half has
   // been read.
   if (value >= 0xD800 && value <= 0xDBFF)
   {
      parser->high_surrogate = value;
      parser->lexer_state = LEX_LOW_SURROGATE_BACKSLASH;
      return true;
   }
   if (value >= 0xDC00 && value <= 0xDFFF)
      return fail(parser, JSON_ERROR_UNPAIRED_SURROGATE, parser->escape_start);
   return append_string_character(parser, value);
}

// Handles one character inside a string, whichever of the string states is current. The closing
// quote belongs to the token, which is why its end is given by position_after.
static bool lex_string(struct json_parser *parser, uint32_t c, size_t bytes)
{
   switch (parser->lexer_state)
   {
      case LEX_STRING:
         if (c == '"')
            return complete_token(parser, JSON_TOKEN_STRING, position_after(parser, bytes));
         if (c == '\\')
         {
            // Kept through a whole surrogate pair, so an error in the second escape is reported at
            // the backslash of the first.
            parser->escape_start = parser->position;
            parser->lexer_state = LEX_ESCAPE;
            return true;
         }
         if (c < 0x20 && !(parser->options & JSON_PARSER_ALLOW_CONTROL_CHARACTERS))
            return fail(parser, JSON_ERROR_UNESCAPED_CONTROL_CHARACTER, parser->position);
         return append_string_character(parser, c);
      case LEX_ESCAPE:
      {
         uint32_t decoded;
         switch (c)
         {
            case '"':
            case '\\':
            case '/':
               decoded = c;
               break;
            case 'b':
               decoded = 0x08;
               break;
            case 'f':
               decoded = 0x0C;
               break;
            case 'n':
               decoded = 0x0A;
               break;
            case 'r':
               decoded = 0x0D;
               break;
            case 't':
               decoded = 0x09;
               break;
            case 'u':
               parser->lexer_state = LEX_ESCAPE_HEX;
               parser->escape_digits = 0;
               parser->escape_value = 0;
               return true;
            default:
               return fail(parser, JSON_ERROR_INVALID_ESCAPE_SEQUENCE, parser->escape_start);
         }
         parser->lexer_state = LEX_STRING;
         return append_string_character(parser, decoded);
      }
      case LEX_ESCAPE_HEX:
         return lex_escape_digit(parser, c);
      case LEX_LOW_SURROGATE_BACKSLASH:
         if (c != '\\')
            return fail(parser, JSON_ERROR_UNPAIRED_SURROGATE, parser->escape_start);
         parser->lexer_state = LEX_LOW_SURROGATE_U;
         return true;
      default: // LEX_LOW_SURROGATE_U
         if (c != 'u')
            return fail(parser, JSON_ERROR_UNPAIRED_SURROGATE, parser->escape_start);
         // The second escape goes through the same digit state; the nonzero high_surrogate tells
         // lex_escape_digit that it is a low half.
         parser->lexer_state = LEX_ESCAPE_HEX;
         parser->escape_digits = 0;
         parser->escape_value = 0;
         return true;
   }
}

// Runs one code point through the lexer, then moves the position past it. A number or literal
// shows its end only by the character after it, which is then read a second time as the start of
// something new. The position moves after the loop, so handlers and errors see where this
// character begins.
static bool process_character(struct json_parser *parser, uint32_t c, size_t bytes)
{
   bool again;
   do
   {
      again = false;
      switch (parser->lexer_state)
      {
         case LEX_NONE:
            if (!lex_between_tokens(parser, c, bytes))
               return false;
            break;
         case LEX_LITERAL:
            if (*parser->literal)
            {
               if (c != (unsigned char)*parser->literal)
                  return fail(parser, JSON_ERROR_UNKNOWN_TOKEN, parser->token_start);
               parser->literal++;
               break;
            }
            // The word is complete and c is the first character after it.
            if (is_word_character(c))
               return fail(parser, JSON_ERROR_UNKNOWN_TOKEN, parser->token_start);
            if (!complete_token(parser, parser->token_kind, parser->position))
               return false;
            again = true;
            break;
         case LEX_STRING:
         case LEX_ESCAPE:
         case LEX_ESCAPE_HEX:
         case LEX_LOW_SURROGATE_BACKSLASH:
         case LEX_LOW_SURROGATE_U:
            if (!lex_string(parser, c, bytes))
               return false;
            break;
         case LEX_COMMENT_SLASH:
            if (c == '/')
               parser->lexer_state = LEX_LINE_COMMENT;
            else if (c == '*')
               parser->lexer_state = LEX_BLOCK_COMMENT;
            else
               return fail(parser, JSON_ERROR_UNKNOWN_TOKEN, parser->token_start);
            break;
         case LEX_LINE_COMMENT:
            // The line break ends the comment and is consumed with it; the position code below
            // still counts the line.
            if (c == '\n' || c == '\r')
               parser->lexer_state = LEX_NONE;
            break;
         case LEX_BLOCK_COMMENT:
            if (c == '*')
               parser->lexer_state = LEX_BLOCK_COMMENT_STAR;
            break;
         case LEX_BLOCK_COMMENT_STAR:
            if (c == '/')
               parser->lexer_state = LEX_NONE;
            else if (c != '*')
               parser->lexer_state = LEX_BLOCK_COMMENT;
            break;
         default:
            if (!lex_number(parser, c, &again))
               return false;
            break;
      }
   } while (again);
   parser->seen_first_character = true;
   parser->position.byte += bytes;
   // A carriage return counts as a line break at once, and after_cr keeps a line feed that follows
   // from counting again, even when it arrives in the next chunk.
   if (c == '\r')
   {
      parser->position.line++;
      parser->position.column = 0;
      parser->after_cr = 1;
      return true;
   }
   if (c == '\n')
   {
      if (!parser->after_cr)
         parser->position.line++;
      parser->position.column = 0;
   }
   else
      parser->position.column++;
   parser->after_cr = 0;
   return true;
}

// An invalid sequence of bytes: only the inside of a string may take the
// replacement character for it.
static bool process_invalid(struct json_parser *parser, size_t bytes)
{
   if (parser->lexer_state == LEX_STRING && (parser->options & JSON_PARSER_REPLACE_INVALID_SEQUENCES))
   {
      // Marks the string as altered. The replacement then takes the normal path as one character,
      // while the byte position moves by the length of the bad sequence.
      parser->token_attributes |= JSON_STRING_CONTAINS_REPLACEMENT;
      return process_character(parser, replacement_character, bytes);
   }
   return fail(parser, JSON_ERROR_INVALID_ENCODING_SEQUENCE, parser->position);
}

static uint32_t read_unit16(int encoding, const unsigned char *b)
{
   return encoding == JSON_UTF16LE ? (uint32_t)b[0] | (uint32_t)b[1] << 8 : (uint32_t)b[0] << 8 | b[1];
}

// One character of the input: bytes used, 0 when more bytes are needed, or
// minus the bytes of an invalid sequence.
static int decode_character(int encoding, const unsigned char *b, size_t available, uint32_t *c)
{
   switch (encoding)
   {
      case JSON_UTF16LE:
      case JSON_UTF16BE:
      {
         if (available < 2)
            return 0;
         uint32_t unit = read_unit16(encoding, b);
         // A low surrogate with no high one before it: only this unit is invalid.
         if (unit >= 0xDC00 && unit <= 0xDFFF)
            return -2;
         if (unit < 0xD800 || unit > 0xDBFF)
         {
            *c = unit;
            return 2;
         }
         if (available < 4)
            return 0;
         uint32_t low = read_unit16(encoding, b + 2);
         // Only the first unit is reported as bad. The second is decoded again by itself, since it
         // may be a proper character.
         if (low < 0xDC00 || low > 0xDFFF)
            return -2;
         *c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
         return 4;
      }
      case JSON_UTF32LE:
      case JSON_UTF32BE:
      {
         if (available < 4)
            return 0;
         uint32_t value = encoding == JSON_UTF32LE
                             ? (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24
                             : (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
         // Beyond the last code point, or a surrogate, which UTF-32 may not hold.
         if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return -4;
         *c = value;
         return 4;
      }
      default:
         return json_utf8_decode(b, available, c);
   }
}

// Expects a nonzero result from decode_character; callers deal with 0, the need for more bytes,
// beforehand.
static bool process_decoded(struct json_parser *parser, int result, uint32_t c)
{
   if (result < 0)
      return process_invalid(parser, (size_t)-result);
   return process_character(parser, c, (size_t)result);
}

// The one-byte escapes that need no further state.
static int simple_escape(unsigned char letter)
{
   switch (letter)
   {
      case '"':
      case '\\':
      case '/':
         return letter;
      case 'b':
         return 0x08;
      case 'f':
         return 0x0C;
      case 'n':
         return 0x0A;
      case 'r':
         return 0x0D;
      case 't':
         return 0x09;
      default:
         return -1;
   }
}

// Inside a string of UTF-8 input delivered as UTF-8 without a length
// limit: plain characters, whole multi-byte characters and one-byte escapes
// are copied without going through the lexer one character at a time. The
// bytes it leaves (the closing mark, \u escapes, control characters, bad or
// split sequences) take the character path.
static size_t take_string_run(struct json_parser *parser, const unsigned char *b, size_t available)
{
   size_t i = 0, columns = 0;
   unsigned attributes = 0;
   bool stopped = false;
   while (!stopped && i < available)
   {
      // Every step writes no more bytes than it reads.
      if (parser->token_length + 8 + 4 > parser->token_capacity && !token_reserve(parser, parser->token_capacity))
         break;
      // Fetched anew in each round, because the reservation above may have moved the buffer.
      unsigned char *out = token_bytes(parser);
      size_t length = parser->token_length;
      size_t end = available;
      // Limits the input read in this round to the free room, leaving 4 bytes for the terminator.
      // As no step writes more than it reads, the inner loop needs no capacity test.
      if (end - i > parser->token_capacity - 4 - length)
         end = i + (parser->token_capacity - 4 - length);
      while (i < end)
      {
         unsigned char c = b[i];
         if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\')
         {
            out[length++] = c;
            i++;
            columns++;
            continue;
         }
         if (c == '\\')
         {
            // A backslash that is the last byte in hand also gives -1, and the character path then
            // carries the escape over to the next chunk.
            int decoded = i + 1 < available ? simple_escape(b[i + 1]) : -1;
            if (decoded < 0)
            {
               stopped = true;
               break;
            }
            // Matches append_string_character: \n or \t sets the control flag, while an escaped
            // quote, backslash or slash does not.
            if (decoded < 0x20)
               attributes |= JSON_STRING_CONTAINS_CONTROL;
            out[length++] = (unsigned char)decoded;
            i += 2;
            columns += 2;
            continue;
         }
         uint32_t codepoint;
         int used = c >= 0x80 ? json_utf8_decode(b + i, available - i, &codepoint) : -1;
         // Stops at an invalid or split sequence, at a quote or control character, and at a
         // character that would overrun this round's room; the character path can grow the buffer
         // for the last.
         if (used <= 0 || i + (size_t)used > end)
         {
            stopped = true;
            break;
         }
         memcpy(out + length, b + i, (size_t)used);
         length += (size_t)used;
         i += (size_t)used;
         columns++;
         attributes |= codepoint > 0xFFFF ? JSON_STRING_CONTAINS_NON_ASCII | JSON_STRING_CONTAINS_NON_BMP
                                          : JSON_STRING_CONTAINS_NON_ASCII;
      }
      // Stored before the next round, since token_reserve works out the need, and copies the
      // inline bytes, from this length.
      parser->token_length = length;
   }
   parser->token_attributes |= attributes;
   if (i)
   {
      parser->position.byte += i;
      parser->position.column += columns;
      parser->after_cr = 0;
   }
   return i;
}

// White space between tokens; the first character always takes the
// character path, which knows the byte-order mark.
static size_t take_space_run(struct json_parser *parser, const unsigned char *b, size_t available)
{
   size_t i = 0;
   for (; i < available; i++)
   {
      unsigned char c = b[i];
      if (c == ' ' || c == '\t')
      {
         parser->position.column++;
         parser->after_cr = 0;
      }
      else if (c == '\n')
      {
         // Applies the same line rule as process_character, so "\r\n" counts once whichever of the
         // two paths reads either half.
         if (!parser->after_cr)
            parser->position.line++;
         parser->position.column = 0;
         parser->after_cr = 0;
      }
      else if (c == '\r')
      {
         parser->position.line++;
         parser->position.column = 0;
         parser->after_cr = 1;
      }
      else
         break;
   }
   parser->position.byte += i;
   return i;
}

// Tries the fast paths and returns how many bytes they took; 0 leaves the next byte to the
// character path. It must only be given UTF-8 input. A string limit or another output encoding
// rules out raw copying, as both need each character handled separately.
static size_t take_plain_run(struct json_parser *parser, const unsigned char *b, size_t available)
{
   if (parser->lexer_state == LEX_STRING && parser->string_encoding == JSON_UTF8 && parser->max_string_length < 0)
      return take_string_run(parser, b, available);
   if (parser->lexer_state == LEX_NONE && parser->seen_first_character)
      return take_space_run(parser, b, available);
   return 0;
}

// Decodes a chunk in the settled encoding, first finishing a character left over from the previous
// chunk. Bytes at the end that form no whole character are kept in pending for the next call.
static bool decode_bytes(struct json_parser *parser, const unsigned char *data, size_t length)
{
   int encoding = parser->input_encoding;
   uint32_t c = 0;
   // A character split between chunks: complete it from the new bytes.
   while (parser->pending_length && length)
   {
      unsigned char joined[8];
      size_t held = parser->pending_length;
      size_t taken = length < sizeof(joined) - held ? length : sizeof(joined) - held;
      memcpy(joined, parser->pending, held);
      memcpy(joined + held, data, taken);
      int result = decode_character(encoding, joined, held + taken, &c);
      if (result == 0)
      {
         // Still not a whole character. All the new bytes were joined in this case, since eight
         // bytes are enough to decide any sequence, so all of them are held back.
         memcpy(parser->pending + held, data, length);
         parser->pending_length += length;
         return true;
      }
      size_t used = (size_t)(result < 0 ? -result : result);
      if (!process_decoded(parser, result, c))
         return false;
      // Only the part of the character that came from this chunk is skipped. With E2 82 held and
      // AC arriving, 3 bytes are used and data moves by 1.
      if (used >= held)
      {
         data += used - held;
         length -= used - held;
         parser->pending_length = 0;
      }
      else
      {
         // An invalid sequence can be shorter than what was held. In big-endian UTF-16, D8 00 41
         // held and 00 arriving rejects two bytes; 41 stays and is joined with the 00 in the next
         // round.
         memmove(parser->pending, parser->pending + used, held - used);
         parser->pending_length = held - used;
      }
   }
   size_t i = 0;
   while (i < length)
   {
      if (encoding == JSON_UTF8)
      {
         size_t run = take_plain_run(parser, data + i, length - i);
         // The fast path reports failure only through parser->error, which is set when the token
         // buffer could not grow.
         if (parser->error)
            return false;
         i += run;
         if (i == length)
            break;
      }
      int result;
      // Skips the general decoder for ASCII bytes.
      if (encoding == JSON_UTF8 && data[i] < 0x80)
      {
         c = data[i];
         result = 1;
      }
      else
         result = decode_character(encoding, data + i, length - i, &c);
      if (result == 0)
      {
         // The chunk ends inside a character, so its first bytes wait for the next call or for
         // finish_document.
         memcpy(parser->pending, data + i, length - i);
         parser->pending_length = length - i;
         return true;
      }
      if (!process_decoded(parser, result, c))
         return false;
      i += (size_t)(result < 0 ? -result : result);
   }
   return true;
}

// The input encoding from the first bytes (four, or fewer at the end of
// the input); 0 when they fit no encoding.
static int detect_encoding(const unsigned char *b, size_t count)
{
   if (count >= 4)
   {
      if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
         return JSON_UTF8;
      // The little-endian UTF-16 mark is also the start of the UTF-32 one, so the two zero bytes
      // after it must be looked at before choosing.
      if (b[0] == 0xFF && b[1] == 0xFE)
         return b[2] == 0 && b[3] == 0 ? JSON_UTF32LE : JSON_UTF16LE;
      if (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
         return JSON_UTF32BE;
      if (b[0] == 0xFE && b[1] == 0xFF)
         return JSON_UTF16BE;
      // Without a mark, the position of the zero bytes decides, since JSON text starts with an
      // ASCII character. "[1" is 5B 00 31 00 in little-endian UTF-16, and "[" is 00 00 00 5B in
      // big-endian UTF-32.
      if (b[0] == 0)
      {
         if (b[1] != 0)
            return JSON_UTF16BE;
         if (b[2] == 0 && b[3] != 0)
            return JSON_UTF32BE;
         return 0;
      }
      if (b[1] != 0)
         return JSON_UTF8;
      if (b[2] != 0)
         return JSON_UTF16LE;
      return b[3] == 0 ? JSON_UTF32LE : 0;
   }
   // Two bytes in all can be a single UTF-16 character, such as the digit 1 as 31 00. Other short
   // inputs, the empty one included, are taken as UTF-8.
   if (count == 2)
   {
      if (b[0] == 0xFF && b[1] == 0xFE)
         return JSON_UTF16LE;
      if (b[0] == 0xFE && b[1] == 0xFF)
         return JSON_UTF16BE;
      if (b[0] == 0)
         return b[1] != 0 ? JSON_UTF16BE : 0;
      return b[1] == 0 ? JSON_UTF16LE : JSON_UTF8;
   }
   return JSON_UTF8;
}

// Chooses the encoding from the bytes gathered by feed, tells the handler, then decodes those same
// bytes as the start of the document.
static bool settle_encoding(struct json_parser *parser)
{
   unsigned char held[4];
   size_t count = parser->pending_length;
   // Copied out and the count cleared, because decode_bytes would take anything in pending for a
   // split character and may store new bytes there itself.
   memcpy(held, parser->pending, count);
   parser->pending_length = 0;
   parser->input_encoding = detect_encoding(held, count);
   if (!parser->input_encoding)
      return fail(parser, JSON_ERROR_INVALID_ENCODING_SEQUENCE, parser->position);
   if (parser->handlers.encoding_detected)
   {
      parser->in_handler = 1;
      int result = parser->handlers.encoding_detected(parser);
      parser->in_handler = 0;
      if (result)
         return fail(parser, JSON_ERROR_ABORTED_BY_HANDLER, parser->position);
   }
   return decode_bytes(parser, held, count);
}

// Until the encoding is known, up to four bytes are collected and nothing is lexed, so a document
// sent byte by byte yields no events before the fourth byte or the final call.
static bool feed(struct json_parser *parser, const unsigned char *data, size_t length)
{
   if (!parser->input_encoding)
   {
      size_t taken = 4 - parser->pending_length;
      if (taken > length)
         taken = length;
      // The final call may come without bytes (NULL).
      if (taken)
         memcpy(parser->pending + parser->pending_length, data, taken);
      parser->pending_length += taken;
      data += taken;
      length -= taken;
      if (parser->pending_length < 4)
         return true;
      if (!settle_encoding(parser))
         return false;
   }
   return decode_bytes(parser, data, length);
}

// Settles what only the end of input can decide: the encoding of a very short document, a cut
// character, a last token with nothing after it, and whether the document is whole.
static bool finish_document(struct json_parser *parser)
{
   if (!parser->input_encoding && !settle_encoding(parser))
      return false;
   // A character cut short by the end of the input.
   while (parser->pending_length)
   {
      uint32_t c = 0;
      size_t held = parser->pending_length;
      int result = decode_character(parser->input_encoding, parser->pending, held, &c);
      // No more bytes will come, so the remainder counts as one invalid sequence. Inside a string
      // it can still become the replacement character, though the unclosed string then fails
      // below.
      if (result == 0)
         result = -(int)held;
      size_t used = (size_t)(result < 0 ? -result : result);
      if (!process_decoded(parser, result, c))
         return false;
      memmove(parser->pending, parser->pending + used, held - used);
      parser->pending_length = held - used;
   }
   switch (parser->lexer_state)
   {
      case LEX_NONE:
      // A line comment may end with the input instead of a line break; an unclosed block comment
      // falls to the default case and fails.
      case LEX_LINE_COMMENT:
         break;
      case LEX_LITERAL:
         if (*parser->literal)
            return fail(parser, JSON_ERROR_INCOMPLETE_TOKEN, parser->token_start);
         if (!complete_token(parser, parser->token_kind, parser->position))
            return false;
         break;
      // Only the states in which a number may stop are listed. Input ending in "1.", "-" or "1e+"
      // is an incomplete token.
      case LEX_NUMBER_ZERO:
      case LEX_NUMBER_INTEGER:
      case LEX_NUMBER_FRACTION:
      case LEX_NUMBER_EXPONENT_DIGITS:
      case LEX_NUMBER_HEX_DIGITS:
         if (!complete_token(parser, JSON_TOKEN_NUMBER, parser->position))
            return false;
         break;
      default:
         return fail(parser, JSON_ERROR_INCOMPLETE_TOKEN, parser->token_start);
   }
   // Empty input, or white space alone, is refused here, as are objects and arrays left open.
   if (!json_grammar_complete(&parser->grammar))
      return fail(parser, JSON_ERROR_MORE_TOKENS_EXPECTED, parser->position);
   return true;
}

// Takes the next chunk; is_final marks the last one, which may be empty with a NULL pointer.
// Returns false without recording an error for a NULL parser, a finished one, a call from inside a
// handler, or NULL bytes with a nonzero length.
bool json_parser_parse(struct json_parser *parser, const void *bytes, size_t length, bool is_final)
{
   if (!parser || parser->finished || parser->in_parse || (!bytes && length))
      return false;
   parser->started = 1;
   // Blocks nested parsing and json_parser_free until this call returns.
   parser->in_parse = 1;
   bool ok = feed(parser, (const unsigned char *)bytes, length);
   if (ok && is_final)
      ok = finish_document(parser);
   // A failed parser takes no more input, because its lexer and grammar may have stopped in the
   // middle of a step.
   if (!ok || is_final)
      parser->finished = 1;
   parser->in_parse = 0;
   return ok;
}
