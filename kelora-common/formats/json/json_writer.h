#ifndef KELORA_COMMON_FORMATS_JSON_JSON_WRITER_H
#define KELORA_COMMON_FORMATS_JSON_JSON_WRITER_H

#include "kelora-common/formats/json/json_common.h"
#include "kelora-common/formats/json/json_grammar.h"

#include <stdbool.h>
#include <stddef.h>

// Streaming JSON writer: emits tokens one by one through an output handler
// and refuses any token the grammar does not allow at that point. Input
// texts are UTF-8; the output is in the writer's output encoding.

struct json_writer;

// Options; set before the first token.
enum
{
   JSON_WRITER_CRLF = 0x01,
   JSON_WRITER_REPLACE_INVALID_SEQUENCES = 0x02,
   JSON_WRITER_ESCAPE_NON_ASCII = 0x04
};

// Receives every piece of output; a nonzero result aborts (error 2).
typedef int (*json_writer_output_handler)(struct json_writer *writer, const char *bytes, size_t length);

// Visible so that a caller with its own memory suite can allocate the
// record and call json_writer_reset; otherwise use the functions.
struct json_writer
{
   struct json_memory_suite memory;
   void *user_data;
   unsigned char started, in_call;
   unsigned options;
   int output_encoding;
   int error;
   struct json_grammar grammar;
   json_writer_output_handler output_handler;
};

// A writer with the default memory suite, UTF-8 output and no handler;
// NULL when memory runs out.
struct json_writer *json_writer_new(void);
// Initialises a fresh record to the state before the first token, keeping
// its memory suite (set by a caller that allocates the record itself).
void json_writer_reset(struct json_writer *writer);
// Refused (false) while a call runs.
bool json_writer_free(struct json_writer *writer);

bool json_writer_set_options(struct json_writer *writer, unsigned options);
bool json_writer_set_output_encoding(struct json_writer *writer, int encoding);
void json_writer_set_output_handler(struct json_writer *writer, json_writer_output_handler handler);
void json_writer_set_user_data(struct json_writer *writer, void *user_data);
void *json_writer_get_user_data(const struct json_writer *writer);
int json_writer_get_error(const struct json_writer *writer);

// Every write is refused (false) once an error is set or while another call
// runs, and fails (false, error set) when the grammar does not allow the
// token next.

// null, true, false, "{", "}", "[", "]", ":" and "," (json_token_kind).
bool json_writer_write_token(struct json_writer *writer, int token);
// A string token, quoted and escaped; member names and string values alike.
bool json_writer_write_quoted(struct json_writer *writer, const char *text, size_t length);
// The same for a member name.
bool json_writer_write_property_name(struct json_writer *writer, const char *text, size_t length);
// A number, checked against the number grammar (hexadecimal after "0x" too).
bool json_writer_write_number(struct json_writer *writer, const char *text, size_t length);
// White space, allowed anywhere: count blanks, or one line end.
bool json_writer_write_space(struct json_writer *writer, size_t count);
bool json_writer_write_newline(struct json_writer *writer);

// Error 6 when the token may not come next, 1 when the grammar cannot grow.
bool json_writer_advance_grammar(struct json_writer *writer, int token);

#endif
