#ifndef KELORA_COMMON_FORMATS_JSON_JSON_GRAMMAR_H
#define KELORA_COMMON_FORMATS_JSON_JSON_GRAMMAR_H

#include "kelora-common/formats/json/json_common.h"

#include <stdbool.h>
#include <stddef.h>

// The stack automaton over the JSON grammar that the reader and the writer
// both run their tokens through. Any value, scalars included, may form the
// whole document.

struct json_grammar
{
   unsigned char inline_stack[32];
   unsigned char *grown_stack; // NULL while the inline stack suffices
   size_t capacity;
   size_t size;
};

enum json_grammar_event
{
   JSON_GRAMMAR_NO_EVENT = 0,
   JSON_GRAMMAR_SCALAR,
   JSON_GRAMMAR_START_OBJECT,
   JSON_GRAMMAR_END_OBJECT,
   JSON_GRAMMAR_START_ARRAY,
   JSON_GRAMMAR_END_ARRAY,
   JSON_GRAMMAR_MEMBER_NAME
};

struct json_grammar_step
{
   int event;       // json_grammar_event
   bool array_item; // the token begins an array element
};

// Back to the start symbol "a value"; a grown stack must be released first.
void json_grammar_reset(struct json_grammar *grammar);
void json_grammar_release(struct json_grammar *grammar, const struct json_memory_suite *memory);

// Takes one token (json_token_kind): 0 with the step it makes,
// JSON_ERROR_UNEXPECTED_TOKEN when it may not come next, or
// JSON_ERROR_OUT_OF_MEMORY when the stack cannot grow.
int json_grammar_advance(struct json_grammar *grammar, const struct json_memory_suite *memory, int token,
                         struct json_grammar_step *step);

// True once a whole document has been taken.
bool json_grammar_complete(const struct json_grammar *grammar);

#endif
