#ifndef KELORA_COMMON_FORMATS_JSON_JSON_READER_H
#define KELORA_COMMON_FORMATS_JSON_JSON_READER_H

#include "kelora-common/formats/json/json_common.h"
#include "kelora-common/formats/json/json_grammar.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// Streaming, event-driven JSON reader: the text comes in chunks of any size
// (UTF-8, UTF-16 or UTF-32 in either byte order) and handlers are called
// for every value as it is read. Playlists and the lobby's room list are
// read with it.

struct json_parser;

// Options; set before the first chunk.
enum
{
   JSON_PARSER_ALLOW_BOM = 0x01,
   JSON_PARSER_ALLOW_COMMENTS = 0x02,
   JSON_PARSER_ALLOW_SPECIAL_NUMBERS = 0x04,
   JSON_PARSER_ALLOW_HEX_NUMBERS = 0x08,
   JSON_PARSER_REPLACE_INVALID_SEQUENCES = 0x10,
   JSON_PARSER_TRACK_OBJECT_MEMBERS = 0x20,
   JSON_PARSER_ALLOW_CONTROL_CHARACTERS = 0x40,
   JSON_PARSER_EMBEDDED_DOCUMENT = 0x80
};

// Attributes of a delivered string.
enum
{
   JSON_STRING_CONTAINS_NULL = 0x01,
   JSON_STRING_CONTAINS_CONTROL = 0x02,
   JSON_STRING_CONTAINS_NON_ASCII = 0x04,
   JSON_STRING_CONTAINS_NON_BMP = 0x08,
   JSON_STRING_CONTAINS_REPLACEMENT = 0x10
};

// Attributes of a delivered number.
enum
{
   JSON_NUMBER_NEGATIVE = 0x01,
   JSON_NUMBER_HEX = 0x02,
   JSON_NUMBER_DECIMAL_POINT = 0x04,
   JSON_NUMBER_EXPONENT = 0x08,
   JSON_NUMBER_NEGATIVE_EXPONENT = 0x10
};

// special_number kinds
enum
{
   JSON_SPECIAL_NAN = 0,
   JSON_SPECIAL_INFINITY = 1,
   JSON_SPECIAL_NEGATIVE_INFINITY = 2
};

// The result an object_member handler gives to declare a duplicate member.
enum
{
   JSON_PARSER_MEMBER_DUPLICATE = 2
};

// Every handler is optional; a nonzero result aborts the parse (error 2).
// Texts are in the delivery encoding and followed by one zero character of
// that encoding that the length (in bytes) does not count.
struct json_parser_handlers
{
   int (*encoding_detected)(struct json_parser *parser);
   int (*null)(struct json_parser *parser);
   int (*boolean)(struct json_parser *parser, int value);
   int (*string)(struct json_parser *parser, const char *text, size_t length, unsigned attributes);
   int (*number)(struct json_parser *parser, const char *text, size_t length, unsigned attributes);
   int (*special_number)(struct json_parser *parser, int kind);
   int (*start_object)(struct json_parser *parser);
   int (*end_object)(struct json_parser *parser);
   int (*object_member)(struct json_parser *parser, const char *name, size_t length, unsigned attributes);
   int (*start_array)(struct json_parser *parser);
   int (*end_array)(struct json_parser *parser);
   int (*array_item)(struct json_parser *parser);
};

struct json_position
{
   size_t byte;
   size_t line;
   size_t column;
};

struct json_member_name;
struct json_member_frame;

// The whole record is visible so that a caller with its own memory suite can
// allocate it and call json_parser_reset; otherwise use the functions.
struct json_parser
{
   struct json_memory_suite memory;
   void *user_data;
   unsigned char started, finished, in_parse, in_handler, after_cr;
   unsigned options;
   int input_encoding, string_encoding, number_encoding;
   int error;
   // the token being read
   int lexer_state;
   int token_kind;
   unsigned token_attributes;
   const char *literal; // the rest of a literal being matched
   uint32_t high_surrogate;
   unsigned escape_digits;
   uint32_t escape_value;
   struct json_position position;     // of the next character
   struct json_position token_start;  // of the token being read
   struct json_position escape_start; // of an escape, or of an escape pair
   struct json_position error_position;
   size_t depth;
   unsigned char inline_token[64];
   unsigned char *grown_token; // NULL while the inline buffer suffices
   size_t token_capacity;
   size_t token_length;
   long long max_string_length; // -1: no limit
   long long max_number_length;
   struct json_member_frame *members; // innermost open object, member tracking only
   // bytes of a partly read character, or of the undetermined encoding
   unsigned char pending[4];
   size_t pending_length;
   bool seen_first_character;
   struct json_grammar grammar;
   struct json_parser_handlers handlers;
};

// A parser with the default memory suite, reset; NULL when memory runs out.
struct json_parser *json_parser_new(void);
// Initialises a record that holds no grown buffers (a fresh one) to the
// state before the first chunk, keeping its memory suite: a caller with its
// own suite allocates the record, sets the suite and resets it.
void json_parser_reset(struct json_parser *parser);
// Refused (false) while a parse call runs, that is from inside a handler.
bool json_parser_free(struct json_parser *parser);

// Setters that change the reading are refused (false) once parsing started.
bool json_parser_set_options(struct json_parser *parser, unsigned options);
bool json_parser_set_input_encoding(struct json_parser *parser, int encoding);
bool json_parser_set_string_encoding(struct json_parser *parser, int encoding);
bool json_parser_set_number_encoding(struct json_parser *parser, int encoding);
// Limits in bytes of delivered text; -1 for none.
bool json_parser_set_max_string_length(struct json_parser *parser, long long length);
bool json_parser_set_max_number_length(struct json_parser *parser, long long length);
void json_parser_set_handlers(struct json_parser *parser, const struct json_parser_handlers *handlers);
void json_parser_set_user_data(struct json_parser *parser, void *user_data);
void *json_parser_get_user_data(const struct json_parser *parser);
int json_parser_get_input_encoding(const struct json_parser *parser);

// Feeds one chunk; is_final completes the document. False on failure (the
// error code stays in the parser) and when refused: after a failure or a
// final chunk, while a parse call runs, or for missing bytes with a
// nonzero length.
bool json_parser_parse(struct json_parser *parser, const void *bytes, size_t length, bool is_final);

int json_parser_get_error(const struct json_parser *parser);
// Where the last error is: byte offset, line and column, all from 0.
struct json_position json_parser_error_location(const struct json_parser *parser);

#endif
