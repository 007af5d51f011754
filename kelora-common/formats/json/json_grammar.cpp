/*
 * Checks the order of JSON tokens with a stack of one-byte symbols, each saying what may come next
 * at an open level. After json_grammar_reset, json_grammar_advance takes one token at a time,
 * tests it against the top symbol, rewrites the stack and reports the token's meaning in the step.
 * An empty stack means the document is complete. The stack starts inside the struct and moves to
 * memory from the suite when nesting outgrows it, so advancing and releasing must use the same
 * suite.
 */
#include "kelora-common/formats/json/json_grammar.h"

#include <string.h>

// Symbols on the stack: what may come next at each open level.
enum
{
   SYMBOL_VALUE = 1,
   SYMBOL_FIRST_MEMBER_OR_END, // just after "{"
   SYMBOL_COLON,
   SYMBOL_COMMA_OR_OBJECT_END,
   SYMBOL_MEMBER_NAME,       // after a comma in an object
   SYMBOL_FIRST_ITEM_OR_END, // just after "["
   SYMBOL_COMMA_OR_ARRAY_END,
   SYMBOL_ITEM // after a comma in an array
};

// Chosen anew on each call, because a push can move the stack to another buffer.
static unsigned char *grammar_stack(struct json_grammar *grammar)
{
   return grammar->grown_stack ? grammar->grown_stack : grammar->inline_stack;
}

void json_grammar_reset(struct json_grammar *grammar)
{
   // The pointer is dropped without being freed, so a grammar that has grown must be released
   // before it is reset again.
   grammar->grown_stack = NULL;
   grammar->capacity = sizeof(grammar->inline_stack);
   grammar->inline_stack[0] = SYMBOL_VALUE;
   grammar->size = 1;
}

void json_grammar_release(struct json_grammar *grammar, const struct json_memory_suite *memory)
{
   if (grammar->grown_stack)
      memory->free(memory->user_data, grammar->grown_stack);
   grammar->grown_stack = NULL;
}

// Doubles the capacity when full. On failure the old buffer, size and capacity stay as they were.
static bool grammar_push(struct json_grammar *grammar, const struct json_memory_suite *memory, unsigned char symbol)
{
   if (grammar->size == grammar->capacity)
   {
      size_t capacity = grammar->capacity * 2;
      unsigned char *grown = (unsigned char *)memory->realloc(memory->user_data, grammar->grown_stack, capacity);
      if (!grown)
         return false;
      // Only the first growth copies by hand, as realloc was given NULL then; later ones rely on
      // realloc to keep the contents.
      if (!grammar->grown_stack)
         memcpy(grown, grammar->inline_stack, grammar->size);
      grammar->grown_stack = grown;
      grammar->capacity = capacity;
   }
   grammar_stack(grammar)[grammar->size++] = symbol;
   return true;
}

static bool token_starts_value(int token)
{
   // Relies on the scalar kinds being numbered without gaps. NaN and the infinities pass as values
   // here, so refusing them is left to the caller.
   return (token >= JSON_TOKEN_NULL && token <= JSON_TOKEN_NEGATIVE_INFINITY) || token == JSON_TOKEN_OBJECT_BEGIN ||
          token == JSON_TOKEN_ARRAY_BEGIN;
}

// Replaces the top symbol by the value's own start: nothing for a scalar, an
// open level for "{" and "[".
static int grammar_take_value(struct json_grammar *grammar, const struct json_memory_suite *memory, int token,
                              struct json_grammar_step *step)
{
   if (token == JSON_TOKEN_OBJECT_BEGIN)
   {
      if (!grammar_push(grammar, memory, SYMBOL_FIRST_MEMBER_OR_END))
         return JSON_ERROR_OUT_OF_MEMORY;
      step->event = JSON_GRAMMAR_START_OBJECT;
   }
   else if (token == JSON_TOKEN_ARRAY_BEGIN)
   {
      if (!grammar_push(grammar, memory, SYMBOL_FIRST_ITEM_OR_END))
         return JSON_ERROR_OUT_OF_MEMORY;
      step->event = JSON_GRAMMAR_START_ARRAY;
   }
   else
      step->event = JSON_GRAMMAR_SCALAR;
   return JSON_ERROR_NONE;
}

int json_grammar_advance(struct json_grammar *grammar, const struct json_memory_suite *memory, int token,
                         struct json_grammar_step *step)
{
   // Cleared first, so colons, commas and errors report no event.
   step->event = JSON_GRAMMAR_NO_EVENT;
   step->array_item = false;
   // The top-level value is finished, so any further token is an error.
   if (grammar->size == 0)
      return JSON_ERROR_UNEXPECTED_TOKEN;
   // Points into the current buffer, which a push may replace; the cases below therefore write
   // through it before they push.
   unsigned char *top = &grammar_stack(grammar)[grammar->size - 1];
   switch (*top)
   {
      case SYMBOL_VALUE:
         if (!token_starts_value(token))
            return JSON_ERROR_UNEXPECTED_TOKEN;
         grammar->size--;
         return grammar_take_value(grammar, memory, token, step);
      case SYMBOL_FIRST_MEMBER_OR_END:
      case SYMBOL_MEMBER_NAME:
         // Only a fresh object may close here, so the brace after the comma in {"a":1,} is
         // refused.
         if (token == JSON_TOKEN_OBJECT_END && *top == SYMBOL_FIRST_MEMBER_OR_END)
         {
            grammar->size--;
            step->event = JSON_GRAMMAR_END_OBJECT;
            return JSON_ERROR_NONE;
         }
         if (token != JSON_TOKEN_STRING)
            return JSON_ERROR_UNEXPECTED_TOKEN;
         *top = SYMBOL_COMMA_OR_OBJECT_END;
         // After {"a" the stack holds, from the bottom, comma-or-end, value, colon. The colon and
         // the 1 each pop one symbol, leaving comma-or-end on top. The top is already rewritten,
         // so a token that failed for lack of memory cannot be retried.
         if (!grammar_push(grammar, memory, SYMBOL_VALUE))
            return JSON_ERROR_OUT_OF_MEMORY;
         // The colon sits above the member's value.
         if (!grammar_push(grammar, memory, SYMBOL_COLON))
            return JSON_ERROR_OUT_OF_MEMORY;
         step->event = JSON_GRAMMAR_MEMBER_NAME;
         return JSON_ERROR_NONE;
      case SYMBOL_COLON:
         if (token != JSON_TOKEN_COLON)
            return JSON_ERROR_UNEXPECTED_TOKEN;
         grammar->size--;
         return JSON_ERROR_NONE;
      case SYMBOL_COMMA_OR_OBJECT_END:
         if (token == JSON_TOKEN_COMMA)
         {
            *top = SYMBOL_MEMBER_NAME;
            return JSON_ERROR_NONE;
         }
         if (token != JSON_TOKEN_OBJECT_END)
            return JSON_ERROR_UNEXPECTED_TOKEN;
         grammar->size--;
         step->event = JSON_GRAMMAR_END_OBJECT;
         return JSON_ERROR_NONE;
      case SYMBOL_FIRST_ITEM_OR_END:
      case SYMBOL_ITEM:
         if (token == JSON_TOKEN_ARRAY_END && *top == SYMBOL_FIRST_ITEM_OR_END)
         {
            grammar->size--;
            step->event = JSON_GRAMMAR_END_ARRAY;
            return JSON_ERROR_NONE;
         }
         if (!token_starts_value(token))
            return JSON_ERROR_UNEXPECTED_TOKEN;
         *top = SYMBOL_COMMA_OR_ARRAY_END;
         // Also set when the item is an object or array, but only on its opening token.
         step->array_item = true;
         return grammar_take_value(grammar, memory, token, step);
      case SYMBOL_COMMA_OR_ARRAY_END:
         if (token == JSON_TOKEN_COMMA)
         {
            *top = SYMBOL_ITEM;
            return JSON_ERROR_NONE;
         }
         if (token != JSON_TOKEN_ARRAY_END)
            return JSON_ERROR_UNEXPECTED_TOKEN;
         // Popping uncovers the enclosing level's symbol, already set to what follows this value.
         // In [[1]] the first bracket uncovers the outer array's comma-or-end, and the second
         // empties the stack.
         grammar->size--;
         step->event = JSON_GRAMMAR_END_ARRAY;
         return JSON_ERROR_NONE;
   }
   return JSON_ERROR_UNEXPECTED_TOKEN;
}

bool json_grammar_complete(const struct json_grammar *grammar)
{
   // False right after a reset, so empty input does not count as a document.
   return grammar->size == 0;
}
