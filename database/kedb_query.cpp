/*
 * Compiles filter text into a tree of calls and literals, then runs that tree against records. A
 * recursive descent parser walks the text through one shared query_parser; tables and calls both
 * go through query_parse_items, which adds arguments that may be calls or tables again. Nodes
 * start zeroed, so a false return can climb out of any depth and one release of the query frees
 * whatever was built. Evaluation starts at the root function and passes the input down by
 * query_argument_matches, until the root's bool decides.
 */
#include "database/kedb_query.h"

#include "kelora-common/compat/fnmatch.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Evaluation */

static struct msgpack_dom_value query_bool(bool value)
{
   // Zeroed first, so the unused part of the value is defined. The result owns no memory and
   // callers drop it without freeing.
   struct msgpack_dom_value result = {};
   result.type = MSGPACK_DOM_BOOL;
   result.val.bool_ = value;
   return result;
}

// Strict: an int 1 or a non-empty string is not true, nor is nil.
static bool query_is_true(const struct msgpack_dom_value &value)
{
   return value.type == MSGPACK_DOM_BOOL && value.val.bool_ == 1;
}

// A literal matches an equal input, an int literal also the uint of the
// same value; a call matches when it yields true for the input.
static bool query_argument_matches(const struct query_argument *argument, const struct msgpack_dom_value *input)
{
   if (argument->type == QUERY_ARGUMENT_FUNCTION)
   {
      // The input goes by value, but a string or map inside it still points at the record's
      // storage, so a query function must not free or change it.
      const struct query_invocation *call = &argument->a.invocation;
      return query_is_true(call->func(*input, call->argc, call->argv));
   }
   const struct msgpack_dom_value *literal = &argument->a.value;
   // Digits compile to an int, while a record may hold the same number as a uint, and
   // msgpack_dom_value_cmp treats differing types as unequal. The cast also undoes the wrap in
   // query_parse_value: 18446744073709551615 is kept as -1 and compares here as the full unsigned
   // value again.
   if (literal->type == MSGPACK_DOM_INT && input->type == MSGPACK_DOM_UINT)
      return (uint64_t)literal->val.int_ == input->val.uint_;
   return msgpack_dom_value_cmp(literal, input) == 0;
}

static struct msgpack_dom_value query_func_is_true(struct msgpack_dom_value input, unsigned argc,
                                                   const struct query_argument *)
{
   // is_true tests the input itself, so any argument makes it yield false.
   return query_bool(argc == 0 && query_is_true(input));
}

static struct msgpack_dom_value query_func_or(struct msgpack_dom_value input, unsigned argc,
                                              const struct query_argument *argv)
{
   // Stops at the first match. Each argument is tried on the same input: or(1, 2) on a field
   // holding 2 fails the first literal and matches the second. With no arguments the answer is
   // false.
   for (unsigned i = 0; i < argc; i++)
      if (query_argument_matches(&argv[i], &input))
         return query_bool(true);
   return query_bool(false);
}

static struct msgpack_dom_value query_func_and(struct msgpack_dom_value input, unsigned argc,
                                               const struct query_argument *argv)
{
   for (unsigned i = 0; i < argc; i++)
      if (!query_argument_matches(&argv[i], &input))
         return query_bool(false);
   // An empty and() yields false, so a call without conditions does not let records through.
   return query_bool(argc > 0);
}

static bool query_int_literal(const struct query_argument *argument)
{
   return argument->type == QUERY_ARGUMENT_VALUE && argument->a.value.type == MSGPACK_DOM_INT;
}

static struct msgpack_dom_value query_func_between(struct msgpack_dom_value input, unsigned argc,
                                                   const struct query_argument *argv)
{
   // Bounds must be int literals; a call or a string as a bound makes the whole test false for any
   // input.
   if (argc != 2 || !query_int_literal(&argv[0]) || !query_int_literal(&argv[1]))
      return query_bool(false);
   // Both ends are inclusive: between(1, 10) accepts 1 and 10 and refuses 11.
   int64_t lower = argv[0].a.value.val.int_;
   int64_t upper = argv[1].a.value.val.int_;
   switch (input.type)
   {
      case MSGPACK_DOM_INT:
         return query_bool(lower <= input.val.int_ && input.val.int_ <= upper);
      case MSGPACK_DOM_UINT:
         // Compared as unsigned, so inputs above the signed range work. A bound that large sits in
         // int_ as a negative number, and the cast gives back its original value.
         return query_bool((uint64_t)lower <= input.val.uint_ && input.val.uint_ <= (uint64_t)upper);
      default:
         return query_bool(false);
   }
}

static struct msgpack_dom_value query_func_glob(struct msgpack_dom_value input, unsigned argc,
                                                const struct query_argument *argv)
{
   // The pattern has to be a string literal. Both types are checked before the string members are
   // read, as other types keep something else in that storage.
   if (argc != 1 || argv[0].type != QUERY_ARGUMENT_VALUE || argv[0].a.value.type != MSGPACK_DOM_STRING ||
       input.type != MSGPACK_DOM_STRING)
      return query_bool(false);
   // fnmatch works on C strings, so the stored lengths play no part and matching ends at the first
   // NUL. It returns 0 for a match.
   return query_bool(fnmatch(argv[0].a.value.val.string.buff, input.val.string.buff) == 0);
}

// A table: key, argument, key, argument, ...; a key missing from the
// record stands for nil. Anything but a map passes.
static struct msgpack_dom_value query_func_match_table(struct msgpack_dom_value input, unsigned argc,
                                                       const struct query_argument *argv)
{
   // Keys sit at even indexes and their arguments right after them, so an odd count would send the
   // last key past the array for its argument. No arguments at all, from {}, accepts any map.
   if (argc % 2)
      return query_bool(false);
   if (input.type != MSGPACK_DOM_MAP)
      return query_bool(true);
   // A zeroed value has the nil type. So {a: nil} accepts a record without a as well as one whose
   // a is nil, and {a: 1} refuses both.
   static const struct msgpack_dom_value nil = {};
   for (unsigned i = 0; i < argc; i += 2)
   {
      if (argv[i].type != QUERY_ARGUMENT_VALUE)
         return query_bool(false);
      // The pointer leads into the record and is used at once; nothing is copied or freed here.
      const struct msgpack_dom_value *value = msgpack_dom_value_map_value(&input, &argv[i].a.value);
      if (!query_argument_matches(&argv[i + 1], value ? value : &nil))
         return query_bool(false);
   }
   return query_bool(true);
}

// In lookup order: an identifier binds the first name it begins.
static const struct
{
   // The order matters once two names share a beginning. Today g binds glob and bet binds between;
   // a name "any" added after "and" could not be reached by a or an, which would still bind "and".
   // Tables are not listed, as braces reach them without a name.
   const char *name;
   query_function func;
} query_function_table[] = {
   {"is_true", query_func_is_true}, {"or", query_func_or},     {"and", query_func_and},
   {"between", query_func_between}, {"glob", query_func_glob},
};

bool kedb_query_accepts(const struct kedb_query *query, const struct msgpack_dom_value *record)
{
   // Compiling fails unless a table or a call was parsed, and the field match sets its function
   // itself, so a finished query has a root function to call.
   const struct query_invocation *root = &query->root;
   return query_is_true(root->func(*record, root->argc, root->argv));
}

/* Lifetime */

static void query_invocation_free(struct query_invocation *call);

static void query_argument_free(struct query_argument *argument)
{
   // The type tells which union member is live. A slot that was counted but not yet filled is
   // zeroed, which reads as a nil literal and frees nothing.
   if (argument->type == QUERY_ARGUMENT_FUNCTION)
      query_invocation_free(&argument->a.invocation);
   else
      msgpack_dom_value_free(&argument->a.value);
}

// Frees the arguments and their array but not the invocation itself, which is embedded in a query
// or in an argument. It recurses through nested calls.
static void query_invocation_free(struct query_invocation *call)
{
   for (unsigned i = 0; i < call->argc; i++)
      query_argument_free(&call->argv[i]);
   free(call->argv);
   // Cleared so that a second pass over the same invocation finds nothing to free.
   call->argv = NULL;
   call->argc = 0;
}

void kedb_query_retain(struct kedb_query *query)
{
   query->ref_count++;
}

void kedb_query_release(struct kedb_query *query)
{
   // References left over keep the whole tree alive; calls and arguments have no counts of their
   // own.
   if (!query || --query->ref_count > 0)
      return;
   query_invocation_free(&query->root);
   free(query);
}

/* Compiling */

namespace
{

struct query_parser
{
   // Borrowed from the caller and bounded by length, with no need for a NUL at the end.
   const char *text;
   size_t length;
   // Byte offset of the next unread character. It must not pass length: query_starts_with and
   // query_parse_string subtract it from length as unsigned numbers, and a negative result would
   // become huge.
   size_t pos;
   struct query_error_text *error;
};

} // namespace

// The attribute has the compiler check the arguments against the format by GNU rules, under which
// %llu is valid.
static bool query_fail(query_parser *p, const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));

// Returns false whatever happens, so a parse step can report and give up in one return statement.
// Text beyond the 256-byte buffer is cut, and a NULL error drops the message.
static bool query_fail(query_parser *p, const char *format, ...)
{
   if (p->error)
   {
      va_list args;
      va_start(args, format);
      vsnprintf(p->error->text, sizeof(p->error->text), format, args);
      va_end(args);
   }
   return false;
}

static bool query_fail_eof(query_parser *p)
{
   // Reports the length of the text rather than pos, since that is where more input was wanted.
   return query_fail(p, "%llu::Unexpected EOF", (unsigned long long)p->length);
}

static bool query_fail_expected(query_parser *p, char expected)
{
   // Checked first because there is no character to quote once the text has run out.
   if (p->pos >= p->length)
      return query_fail_eof(p);
   return query_fail(p, "%llu::Expected '%c' found '%c'", (unsigned long long)p->pos, expected, p->text[p->pos]);
}

static bool query_at_end(const query_parser *p)
{
   return p->pos >= p->length;
}

// Yields NUL at the end, which spares callers a bounds check. A NUL byte inside the text looks the
// same, so code that must tell them apart asks query_at_end.
static char query_peek(const query_parser *p)
{
   return query_at_end(p) ? '\0' : p->text[p->pos];
}

static bool query_is_space(char c)
{
   // A fixed ASCII set, independent of the locale and of whether char is signed.
   return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool query_is_letter(char c)
{
   return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

static bool query_is_digit(char c)
{
   return c >= '0' && c <= '9';
}

static bool query_is_quote(char c)
{
   return c == '"' || c == '\'';
}

static void query_skip_spaces(query_parser *p)
{
   while (!query_at_end(p) && query_is_space(p->text[p->pos]))
      p->pos++;
}

// Tests a beginning, not a whole word: text going on as nilable also starts with nil. The length
// test comes first so that memcmp stays inside the text.
static bool query_starts_with(const query_parser *p, const char *word)
{
   size_t n = strlen(word);
   return p->length - p->pos >= n && memcmp(p->text + p->pos, word, n) == 0;
}

// A letter, then letters, digits and underscores; the text must go on after it.
static bool query_parse_identifier(query_parser *p, size_t *start, size_t *length)
{
   *start = p->pos;
   // The first character is taken unchecked; callers have already seen a letter there.
   p->pos++;
   while (!query_at_end(p) &&
          (query_is_letter(p->text[p->pos]) || query_is_digit(p->text[p->pos]) || p->text[p->pos] == '_'))
      p->pos++;
   *length = p->pos - *start;
   // A key needs a colon after it and a call a bracket, so an identifier that ends the text is
   // already an error.
   return query_at_end(p) ? query_fail_eof(p) : true;
}

// Copies the bytes into a buffer that out then owns. The type is set after the allocation has
// succeeded, so a failure leaves out a nil that frees cleanly. The extra NUL is not counted in len
// and lets fnmatch use the string directly.
static bool query_make_bytes(query_parser *p, struct msgpack_dom_value *out, enum msgpack_dom_type type,
                             const char *bytes, size_t length)
{
   char *buffer = (char *)malloc(length + 1);
   if (!buffer)
      return query_fail(p, "Out of memory");
   memcpy(buffer, bytes, length);
   buffer[length] = '\0';
   out->type = type;
   out->val.string.len = (uint32_t)length;
   out->val.string.buff = buffer;
   return true;
}

static uint8_t query_hex_digit(char c)
{
   // For example '7' gives 7 and 'B' gives 66 - 65 + 10 = 11.
   return (uint8_t)(c <= '9' ? c - '0' : c - 'A' + 10);
}

// An optional b, a quote, everything up to the same quote again. With the
// b the characters are hex digit pairs, high digit first.
static bool query_parse_string(query_parser *p, struct msgpack_dom_value *out)
{
   // Kept because pos has moved past the closing quote by the time an odd digit count is noticed,
   // and the error should point at the start of the literal.
   size_t literal = p->pos;
   bool binary = query_peek(p) == 'b';
   if (binary)
      p->pos++;
   char quote = query_peek(p);
   p->pos++;
   const char *start = p->text + p->pos;
   // Only the same quote character ends the string, so "it's" holds an apostrophe. The search is
   // limited to the unread text.
   const char *end = (const char *)memchr(start, quote, p->length - p->pos);
   if (!end)
   {
      p->pos = p->length;
      return query_fail_eof(p);
   }
   size_t length = (size_t)(end - start);
   p->pos += length + 1;
   if (!binary)
      return query_make_bytes(p, out, MSGPACK_DOM_STRING, start, length);
   // A lone last digit would make a byte of half a pair.
   if (length % 2)
      return query_fail(p, "%llu::Expected an even number of hex digits", (unsigned long long)literal);
   // This allocates the right size and copies the first half of the digits as a filler, which the
   // loop below overwrites. For b'0AFF' length is 4, the buffer gets 2 bytes, and they become 0x0A
   // and 0xFF.
   if (!query_make_bytes(p, out, MSGPACK_DOM_BINARY, start, length / 2))
      return false;
   uint8_t *bytes = (uint8_t *)out->val.binary.buff;
   for (size_t i = 0; i < length / 2; i++)
      bytes[i] = (uint8_t)((query_hex_digit(start[2 * i]) << 4) | query_hex_digit(start[2 * i + 1]));
   bytes[length / 2] = '\0';
   return true;
}

static bool query_parse_value(query_parser *p, struct msgpack_dom_value *out)
{
   query_skip_spaces(p);
   if (query_at_end(p))
      return query_fail_eof(p);
   char c = query_peek(p);
   if (query_starts_with(p, "nil"))
   {
      p->pos += 3;
      out->type = MSGPACK_DOM_NIL;
      return true;
   }
   if (query_starts_with(p, "true") || query_starts_with(p, "false"))
   {
      // One of the two words is known to be there, so the first letter tells which.
      bool value = c == 't';
      p->pos += value ? 4 : 5;
      out->type = MSGPACK_DOM_BOOL;
      out->val.bool_ = value;
      return true;
   }
   // A b arrives here only with a quote after it, since query_parse_argument sends other words
   // beginning with b to query_parse_call.
   if (c == 'b' || query_is_quote(c))
      return query_parse_string(p, out);
   if (query_is_digit(c))
   {
      // Decimal digits; past 64 bits the number wraps.
      uint64_t value = 0;
      // Each digit shifts the earlier ones up: "42" gives 4, then 4 * 10 + 2 = 42.
      while (!query_at_end(p) && query_is_digit(p->text[p->pos]))
         value = value * 10 + (uint64_t)(p->text[p->pos++] - '0');
      out->type = MSGPACK_DOM_INT;
      out->val.int_ = (int64_t)value;
      return true;
   }
   // A sign, a closing bracket, a comma: no argument begins so.
   return query_fail(p, "%llu::Expected value found '%c'", (unsigned long long)p->pos, c);
}

static bool query_parse_table(query_parser *p, struct query_invocation *out);
static bool query_parse_call(query_parser *p, struct query_invocation *out);

// Room for one more argument of a call or table under construction.
static struct query_argument *query_add_argument(query_parser *p, struct query_invocation *call)
{
   // Keys and values both count, so a table holds at most 25 pairs and the key of a 26th fails
   // here.
   if (call->argc >= QUERY_MAX_ARGUMENTS)
   {
      query_fail(p, "Too many arguments in function call.");
      return NULL;
   }
   if (!call->argv)
   {
      // Room for the most a call may hold, so that the array never moves
      // under an argument still being parsed.
      call->argv = (struct query_argument *)calloc(QUERY_MAX_ARGUMENTS, sizeof(*call->argv));
      if (!call->argv)
      {
         query_fail(p, "Out of memory");
         return NULL;
      }
   }
   // Counted at once, so that a failure below frees it with the rest.
   return &call->argv[call->argc++];
}

static bool query_parse_argument(query_parser *p, struct query_argument *out)
{
   query_skip_spaces(p);
   if (query_at_end(p))
      return query_fail_eof(p);
   char c = query_peek(p);
   // Literal words are tried before calls because they begin with letters too. For b the next
   // character decides: b'0A' is a binary, b(1, 2) a call.
   bool literal_word = query_starts_with(p, "nil") || query_starts_with(p, "true") || query_starts_with(p, "false") ||
                       (c == 'b' && p->pos + 1 < p->length && query_is_quote(p->text[p->pos + 1]));
   if (query_is_letter(c) && !literal_word)
   {
      // Set before parsing, so that if the call fails halfway the release treats this slot as an
      // invocation and frees the arguments it already has.
      out->type = QUERY_ARGUMENT_FUNCTION;
      return query_parse_call(p, &out->a.invocation);
   }
   if (c == '{')
   {
      out->type = QUERY_ARGUMENT_FUNCTION;
      return query_parse_table(p, &out->a.invocation);
   }
   out->type = QUERY_ARGUMENT_VALUE;
   return query_parse_value(p, &out->a.value);
}

static bool query_parse_key(query_parser *p, struct msgpack_dom_value *out)
{
   char c = query_peek(p);
   // A bare word and a quoted one give the same string key. Quotes are needed for a key that
   // starts with a digit or holds spaces or punctuation.
   if (query_is_letter(c))
   {
      size_t start, length;
      if (!query_parse_identifier(p, &start, &length))
         return false;
      return query_make_bytes(p, out, MSGPACK_DOM_STRING, p->text + start, length);
   }
   if (query_is_quote(c))
      return query_parse_string(p, out);
   return query_fail(p, "%llu::Expected string", (unsigned long long)p->pos);
}

// Items up to the closing character, each followed by spaces and either a
// comma (and spaces) or the end of the items: a comma may follow the last.
static bool query_parse_items(query_parser *p, struct query_invocation *call, char close,
                              bool (*item)(query_parser *, struct query_invocation *))
{
   query_skip_spaces(p);
   for (;;)
   {
      if (query_at_end(p))
         return query_fail_eof(p);
      // Reached on entry and after each comma, which is how both () and a trailing comma are
      // accepted. In (1, 2,) the loop reads 1, a comma, 2, a comma, and then stops here at the
      // bracket.
      if (query_peek(p) == close)
         break;
      if (!item(p, call))
         return false;
      query_skip_spaces(p);
      // Without a comma the items are over; the check after the loop decides whether the right
      // character closes them.
      if (query_peek(p) != ',')
         break;
      p->pos++;
      query_skip_spaces(p);
   }
   if (query_peek(p) != close)
      return query_fail_expected(p, close);
   p->pos++;
   return true;
}

// One key, its colon and its argument: two arguments of the table's call.
static bool query_parse_pair(query_parser *p, struct query_invocation *table)
{
   // A failure later in this function leaves the table with a key and no value. Such a query is
   // released by kedb_query_compile and never evaluated.
   struct query_argument *key = query_add_argument(p, table);
   if (!key)
      return false;
   key->type = QUERY_ARGUMENT_VALUE;
   if (!query_parse_key(p, &key->a.value))
      return false;
   query_skip_spaces(p);
   if (query_peek(p) != ':')
      return query_fail_expected(p, ':');
   p->pos++;
   query_skip_spaces(p);
   struct query_argument *value = query_add_argument(p, table);
   return value && query_parse_argument(p, value);
}

static bool query_parse_call_argument(query_parser *p, struct query_invocation *call)
{
   struct query_argument *argument = query_add_argument(p, call);
   return argument && query_parse_argument(p, argument);
}

static bool query_parse_table(query_parser *p, struct query_invocation *out)
{
   out->func = query_func_match_table;
   p->pos++; // "{"
   return query_parse_items(p, out, '}', query_parse_pair);
}

static bool query_parse_call(query_parser *p, struct query_invocation *out)
{
   size_t start, length;
   if (!query_parse_identifier(p, &start, &length))
      return false;
   query_skip_spaces(p);
   if (query_peek(p) != '(')
      return query_fail_expected(p, '(');
   p->pos++;
   // The identifier may be shorter than the name but not longer, which also keeps memcmp inside
   // the name. Length is at least 1, so an empty word cannot bind the first entry.
   for (const auto &entry : query_function_table)
      if (strlen(entry.name) >= length && memcmp(entry.name, p->text + start, length) == 0)
      {
         out->func = entry.func;
         break;
      }
   // The invocation came zeroed, so a NULL function means no name matched.
   if (!out->func)
   {
      query_error_text *error = p->error;
      if (error)
      {
         // The bracket is already consumed, so foo(1) reports position 4: "4::Unknown function
         // 'foo'". That prefix takes 21 characters, leaving room for a name of up to 233 beside
         // the closing quote and the NUL.
         int n = snprintf(error->text, sizeof(error->text), "%llu::Unknown function '", (unsigned long long)p->pos);
         // The name and its closing quote when they fit.
         if (n >= 0 && (size_t)n + length + 1 < sizeof(error->text))
            snprintf(error->text + n, sizeof(error->text) - (size_t)n, "%.*s'", (int)length, p->text + start);
      }
      return false;
   }
   return query_parse_items(p, out, ')', query_parse_call_argument);
}

struct kedb_query *kedb_query_compile(const char *text, size_t length, struct query_error_text *error)
{
   // Cleared first, so text left by an earlier compile cannot be taken for this one's.
   if (error)
      error->text[0] = '\0';
   struct kedb_query *query = (struct kedb_query *)calloc(1, sizeof(*query));
   if (!query)
   {
      if (error)
         snprintf(error->text, sizeof(error->text), "Out of memory");
      return NULL;
   }
   query->ref_count = 1;
   // A NULL text counts as an empty one and fails with "0::Unexpected EOF".
   query_parser p = {text ? text : "", text ? length : 0, 0, error};
   query_skip_spaces(&p);
   // Text that starts with neither a brace nor a letter consumes nothing and leaves ok true. The
   // end check below then refuses it: 5 gives "0::Expected EOF found '5'".
   bool ok = true;
   if (query_at_end(&p))
      ok = query_fail_eof(&p);
   else if (query_peek(&p) == '{')
      ok = query_parse_table(&p, &query->root);
   else if (query_is_letter(query_peek(&p)))
      ok = query_parse_call(&p, &query->root);
   if (ok)
   {
      query_skip_spaces(&p);
      if (!query_at_end(&p))
         ok = query_fail(&p, "%llu::Expected EOF found '%c'", (unsigned long long)p.pos, query_peek(&p));
   }
   if (!ok)
   {
      // Drops the single reference taken above, which frees the partial tree along with the query.
      kedb_query_release(query);
      return NULL;
   }
   return query;
}

// Copies a C string with its NUL into a value that then owns the copy.
static bool query_set_string(struct msgpack_dom_value *out, const char *text)
{
   size_t length = strlen(text);
   char *buffer = (char *)malloc(length + 1);
   if (!buffer)
      return false;
   memcpy(buffer, text, length + 1);
   out->type = MSGPACK_DOM_STRING;
   out->val.string.len = (uint32_t)length;
   out->val.string.buff = buffer;
   return true;
}

// Builds by hand the tree the parser would make for a one-pair table. Key and value are copied, so
// the caller keeps its own strings. With glob the value acts as a pattern, otherwise it must equal
// the field as a whole.
struct kedb_query *kedb_query_new_field_match(const char *key, const char *value, bool glob)
{
   struct kedb_query *query = (struct kedb_query *)calloc(1, sizeof(*query));
   if (!query)
      return NULL;
   query->ref_count = 1;
   struct query_invocation *root = &query->root;
   root->func = query_func_match_table;
   root->argv = (struct query_argument *)calloc(2, sizeof(*root->argv));
   bool ok = root->argv != NULL;
   if (ok)
   {
      // Counted before the slots are filled; both are zeroed, so a failure from here on can
      // release them as nils.
      root->argc = 2;
      ok = query_set_string(&root->argv[0].a.value, key);
   }
   if (ok && glob)
   {
      struct query_invocation *call = &root->argv[1].a.invocation;
      // The type goes in before the allocation, so the release follows the invocation and frees
      // its argument array.
      root->argv[1].type = QUERY_ARGUMENT_FUNCTION;
      call->func = query_func_glob;
      call->argv = (struct query_argument *)calloc(1, sizeof(*call->argv));
      ok = call->argv != NULL;
      if (ok)
      {
         call->argc = 1;
         ok = query_set_string(&call->argv[0].a.value, value);
      }
   }
   else if (ok)
      ok = query_set_string(&root->argv[1].a.value, value);
   if (!ok)
   {
      kedb_query_release(query);
      return NULL;
   }
   return query;
}
