/*
 * Walks a zero-terminated JSON text by recursive descent and reports keys, strings and numbers as
 * slices of the caller's own text. json_parse sets up one state record on its stack, and
 * sax_parse_value picks a routine by the first character; the array and object routines call it
 * again for their contents. The routines share the position and depth in that record, and each
 * leaves the position just past what it read. Errors and nonzero handler results jump straight
 * back to json_parse, so the routines return only on success.
 */
#include "kelora-common/formats/json/json_sax.h"

#include <setjmp.h>

// Every frame of the descent holds plain values only, so an error leaves
// through longjmp without anything to release.
struct json_sax_state
{
   const struct json_handlers *handlers;
   const char *position;
   void *user_data;
   unsigned depth;
   volatile int error; // volatile: read back after the longjmp
   jmp_buf exit;
};

// Stores the code before jumping, because json_parse reads it after setjmp returns a second time.
// Callers rely on this not returning: the code after a failed test assumes the test passed.
[[noreturn]] static void sax_fail(struct json_sax_state *state, enum json_error error)
{
   state->error = (int)error;
   longjmp(state->exit, 1);
}

static void sax_check(struct json_sax_state *state, int handler_result)
{
   if (handler_result)
      sax_fail(state, JSON_SAX_INTERRUPTED);
}

static void sax_skip_space(struct json_sax_state *state)
{
   // The terminating zero is not in the list, so the loop stops at the end of the text. Vertical
   // tab and form feed are accepted beyond JSON's own four space characters.
   for (;;)
   {
      char c = *state->position;
      if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r')
         return;
      state->position++;
   }
}

static bool sax_is_digit(char c)
{
   return c >= '0' && c <= '9';
}

// From the opening quotation mark to the closing one; the character after a
// backslash never closes (so "C:\\" ends at its last mark). Returns the
// closing mark, or NULL at the end of the text.
static const char *sax_find_closing_quote(const char *opening)
{
   const char *p = opening + 1;
   while (*p && *p != '"')
   {
      // Testing p[1] keeps a backslash at the very end from carrying the scan past the terminating
      // zero.
      if (*p == '\\' && p[1])
         p++;
      p++;
   }
   return *p ? p : NULL;
}

static void sax_parse_value(struct json_sax_state *state);

static void sax_enter(struct json_sax_state *state)
{
   // Depth counts the arrays and objects open at this moment: level 512 is accepted and the 513th
   // fails. Siblings do not add up, since each container takes its level off when it closes.
   if (++state->depth > JSON_SAX_MAX_DEPTH)
      sax_fail(state, JSON_SAX_INVALID_VALUE);
}

static void sax_parse_string(struct json_sax_state *state)
{
   const struct json_handlers *h = state->handlers;
   const char *start = state->position + 1;
   const char *closing = sax_find_closing_quote(state->position);
   if (!closing)
      sax_fail(state, JSON_SAX_UNTERMINATED_STRING);
   if (h->string)
      sax_check(state, h->string(state->user_data, start, (size_t)(closing - start)));
   state->position = closing + 1;
}

// Checks the form and passes the characters on unconverted: in "-12.5e3," the handler gets the 7
// characters before the comma. A digit is required after the sign, the point and the exponent, so
// "-", "1." and "1e+" fail; leading zeros as in "007" pass.
static void sax_parse_number(struct json_sax_state *state)
{
   const char *start = state->position;
   const char *p = start;
   if (*p == '-')
      p++;
   if (!sax_is_digit(*p))
      sax_fail(state, JSON_SAX_INVALID_VALUE);
   while (sax_is_digit(*p))
      p++;
   if (*p == '.')
   {
      p++;
      if (!sax_is_digit(*p))
         sax_fail(state, JSON_SAX_INVALID_VALUE);
      while (sax_is_digit(*p))
         p++;
   }
   if (*p == 'e' || *p == 'E')
   {
      p++;
      if (*p == '+' || *p == '-')
         p++;
      if (!sax_is_digit(*p))
         sax_fail(state, JSON_SAX_INVALID_VALUE);
      while (sax_is_digit(*p))
         p++;
   }
   if (state->handlers->number)
      sax_check(state, state->handlers->number(state->user_data, start, (size_t)(p - start)));
   state->position = p;
}

static void sax_parse_array(struct json_sax_state *state)
{
   const struct json_handlers *h = state->handlers;
   sax_enter(state);
   state->position++;
   sax_skip_space(state);
   if (h->start_array)
      sax_check(state, h->start_array(state->user_data));
   unsigned index = 0;
   // Testing for the bracket after each comma is what admits "[1,2,]", with indexes 0 and 1. A
   // text ending after a value, "[1", is an unterminated array, but one ending after "[" or a
   // comma reaches sax_parse_value and is an invalid value.
   while (*state->position != ']')
   {
      if (h->array_index)
         sax_check(state, h->array_index(state->user_data, index++));
      sax_parse_value(state);
      sax_skip_space(state);
      if (*state->position != ',')
         break;
      state->position++;
      sax_skip_space(state);
   }
   if (*state->position != ']')
      sax_fail(state, JSON_SAX_UNTERMINATED_ARRAY);
   state->position++;
   if (h->end_array)
      sax_check(state, h->end_array(state->user_data));
   state->depth--;
}

static void sax_parse_object(struct json_sax_state *state)
{
   const struct json_handlers *h = state->handlers;
   sax_enter(state);
   state->position++;
   sax_skip_space(state);
   if (h->start_object)
      sax_check(state, h->start_object(state->user_data));
   // As with arrays, "{"a":1,}" is accepted. A text that ends right after "{" or a comma gives the
   // missing key error, and only one that ends after a complete value gives the unterminated
   // object error.
   while (*state->position != '}')
   {
      if (*state->position != '"')
         sax_fail(state, JSON_SAX_MISSING_KEY);
      const char *start = state->position + 1;
      const char *closing = sax_find_closing_quote(state->position);
      if (!closing)
         sax_fail(state, JSON_SAX_UNTERMINATED_KEY);
      if (h->key)
         sax_check(state, h->key(state->user_data, start, (size_t)(closing - start)));
      state->position = closing + 1;
      sax_skip_space(state);
      if (*state->position != ':')
         sax_fail(state, JSON_SAX_MISSING_VALUE);
      state->position++;
      sax_parse_value(state);
      sax_skip_space(state);
      if (*state->position != ',')
         break;
      state->position++;
      sax_skip_space(state);
   }
   if (*state->position != '}')
      sax_fail(state, JSON_SAX_UNTERMINATED_OBJECT);
   state->position++;
   if (h->end_object)
      sax_check(state, h->end_object(state->user_data));
   state->depth--;
}

// Moves the position only on a full match, so that sax_parse_value can try one word after another
// from the same place. The zero ending the text differs from every letter, which stops the
// comparison there.
static bool sax_take_word(struct json_sax_state *state, const char *word)
{
   const char *p = state->position;
   for (; *word; word++, p++)
      if (*p != *word)
         return false;
   state->position = p;
   return true;
}

static void sax_parse_value(struct json_sax_state *state)
{
   const struct json_handlers *h = state->handlers;
   sax_skip_space(state);
   char c = *state->position;
   if (c == '"')
      sax_parse_string(state);
   else if (c == '-' || sax_is_digit(c))
      sax_parse_number(state);
   else if (c == '[')
      sax_parse_array(state);
   else if (c == '{')
      sax_parse_object(state);
   else if (sax_take_word(state, "true") || sax_take_word(state, "false"))
   {
      // c was read before the word was taken, so it still tells "true" from "false".
      if (h->boolean)
         sax_check(state, h->boolean(state->user_data, c == 't'));
   }
   else if (sax_take_word(state, "null"))
   {
      if (h->null)
         sax_check(state, h->null(state->user_data));
   }
   else
      sax_fail(state, JSON_SAX_INVALID_VALUE);
}

enum json_error json_parse(const char *text, const struct json_handlers *handlers, void *user_data)
{
   struct json_sax_state state;
   state.handlers = handlers;
   state.position = text;
   state.user_data = user_data;
   state.depth = 0;
   state.error = JSON_SAX_OK;
   // Zero on the direct call; sax_fail brings control back here with 1. The end_document handler
   // is therefore skipped after an error, although start_document has already run.
   if (setjmp(state.exit))
      return (enum json_error)state.error;
   if (handlers->start_document)
      handlers->start_document(user_data);
   sax_parse_value(&state);
   if (handlers->end_document)
      handlers->end_document(user_data);
   return JSON_SAX_OK;
}
