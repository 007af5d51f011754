#ifndef KELORA_COMMON_FORMATS_JSON_JSON_SAX_H
#define KELORA_COMMON_FORMATS_JSON_JSON_SAX_H

#include <stddef.h>

// One-pass JSON parser for the answers of network services: walks a
// zero-terminated UTF-8 text once and hands the raw text of keys, strings
// and numbers to optional handlers (escapes and numbers are not decoded).
// It is lenient: text after the first complete value is not examined and
// trailing commas are accepted.

// Every slot is optional and gets the caller's user data first; a nonzero
// result from any handler but the two document handlers stops the parse
// with JSON_SAX_INTERRUPTED.
struct json_handlers
{
   int (*start_document)(void *user_data);
   int (*end_document)(void *user_data);
   int (*start_object)(void *user_data);
   int (*end_object)(void *user_data);
   int (*start_array)(void *user_data);
   int (*end_array)(void *user_data);
   int (*key)(void *user_data, const char *name, size_t length);
   int (*array_index)(void *user_data, unsigned index);
   int (*string)(void *user_data, const char *text, size_t length);
   int (*number)(void *user_data, const char *text, size_t length);
   int (*boolean)(void *user_data, int value);
   int (*null)(void *user_data);
};

enum json_error
{
   JSON_SAX_OK = 0,
   JSON_SAX_INTERRUPTED = 1,
   JSON_SAX_MISSING_KEY = 2,
   JSON_SAX_UNTERMINATED_KEY = 3,
   JSON_SAX_MISSING_VALUE = 4,
   JSON_SAX_UNTERMINATED_OBJECT = 5,
   JSON_SAX_UNTERMINATED_ARRAY = 6,
   JSON_SAX_UNTERMINATED_STRING = 7,
   JSON_SAX_INVALID_VALUE = 8
};

// Arrays and objects nested deeper than this are an invalid value: the
// answers come from the network and must not exhaust the stack.
enum
{
   JSON_SAX_MAX_DEPTH = 512
};

enum json_error json_parse(const char *text, const struct json_handlers *handlers, void *user_data);

#endif
