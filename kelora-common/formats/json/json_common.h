#ifndef KELORA_COMMON_FORMATS_JSON_JSON_COMMON_H
#define KELORA_COMMON_FORMATS_JSON_JSON_COMMON_H

#include <stddef.h>
#include <stdint.h>

// What the streaming reader and writer share: memory suite, encodings,
// error codes and token kinds.

typedef void *(*json_realloc_function)(void *user_data, void *block, size_t size);
typedef void (*json_free_function)(void *user_data, void *block);

struct json_memory_suite
{
   void *user_data;
   json_realloc_function realloc;
   json_free_function free;
};

void *json_default_realloc(void *user_data, void *block, size_t size);
void json_default_free(void *user_data, void *block);
// The standard heap through the two functions above.
extern const struct json_memory_suite json_default_memory_suite;

enum json_encoding
{
   JSON_UNKNOWN_ENCODING = 0,
   JSON_UTF8 = 1,
   JSON_UTF16LE = 2,
   JSON_UTF16BE = 3,
   JSON_UTF32LE = 4,
   JSON_UTF32BE = 5
};

enum json_parser_error
{
   JSON_ERROR_NONE = 0,
   JSON_ERROR_OUT_OF_MEMORY = 1,
   JSON_ERROR_ABORTED_BY_HANDLER = 2,
   JSON_ERROR_BOM_NOT_ALLOWED = 3,
   JSON_ERROR_INVALID_ENCODING_SEQUENCE = 4,
   JSON_ERROR_UNKNOWN_TOKEN = 5,
   JSON_ERROR_UNEXPECTED_TOKEN = 6,
   JSON_ERROR_INCOMPLETE_TOKEN = 7,
   JSON_ERROR_MORE_TOKENS_EXPECTED = 8,
   JSON_ERROR_UNESCAPED_CONTROL_CHARACTER = 9,
   JSON_ERROR_INVALID_ESCAPE_SEQUENCE = 10,
   JSON_ERROR_UNPAIRED_SURROGATE = 11,
   JSON_ERROR_TOO_LONG_STRING = 12,
   JSON_ERROR_INVALID_NUMBER = 13,
   JSON_ERROR_TOO_LONG_NUMBER = 14,
   JSON_ERROR_DUPLICATE_OBJECT_MEMBER = 15,
   JSON_ERROR_STOPPED_AFTER_EMBEDDED_DOCUMENT = 16
};

// The fixed English text of an error code; an empty text for codes above 16.
const char *json_parser_error_string(int error);

enum json_token_kind
{
   JSON_TOKEN_NULL = 1,
   JSON_TOKEN_TRUE = 2,
   JSON_TOKEN_FALSE = 3,
   JSON_TOKEN_STRING = 4,
   JSON_TOKEN_NUMBER = 5,
   JSON_TOKEN_NAN = 6,
   JSON_TOKEN_INFINITY = 7,
   JSON_TOKEN_NEGATIVE_INFINITY = 8,
   JSON_TOKEN_OBJECT_BEGIN = 9,
   JSON_TOKEN_OBJECT_END = 10,
   JSON_TOKEN_ARRAY_BEGIN = 11,
   JSON_TOKEN_ARRAY_END = 12,
   JSON_TOKEN_COLON = 13,
   JSON_TOKEN_COMMA = 14
};

// Bytes of one code unit of an encoding (1, 2 or 4).
size_t json_encoding_unit_size(int encoding);

// Writes one code point in an encoding into out (room for 4 bytes);
// returns the byte count.
size_t json_encode_codepoint(int encoding, uint32_t codepoint, unsigned char *out);

// Strict UTF-8 decoding of the sequence at text (available bytes): returns
// the bytes used and the code point, 0 when more bytes are needed to decide,
// or minus the bytes of an invalid sequence (its maximal valid prefix, at
// least one byte). Overlong forms, surrogates and values above U+10FFFF are
// invalid.
int json_utf8_decode(const unsigned char *text, size_t available, uint32_t *codepoint);

#endif
