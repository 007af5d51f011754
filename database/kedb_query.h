#ifndef DATABASE_KEDB_QUERY_H
#define DATABASE_KEDB_QUERY_H

#include <stdbool.h>
#include <stddef.h>

#include "database/msgpack_dom.h"

// The query language that filters database records: a text compiled once
// into a tree of calls and literals, then evaluated on every record.
//   query    := table | call
//   table    := "{" [key ":" argument {"," key ":" argument} [","]] "}"
//   key      := identifier | quoted string
//   call     := identifier "(" [argument {"," argument} [","]] ")"
//   argument := call | table | nil | true | false | 'text' | "text" | b'HEX' | digits
// Strings have no escapes. A call binds the first of is_true, or, and,
// between and glob whose name begins with its identifier; a table matches a
// map whose keys hold values that match their arguments.

// Arguments of one call or table (keys and values together).
#define QUERY_MAX_ARGUMENTS 50

struct query_argument;

// Every query function answers a bool.
typedef struct msgpack_dom_value (*query_function)(struct msgpack_dom_value input, unsigned argc,
                                                   const struct query_argument *argv);

struct query_invocation
{
   query_function func;
   unsigned argc;
   struct query_argument *argv;
};

enum query_argument_type
{
   QUERY_ARGUMENT_VALUE = 0,
   QUERY_ARGUMENT_FUNCTION
};

struct query_argument
{
   enum query_argument_type type;
   union
   {
      struct query_invocation invocation;
      struct msgpack_dom_value value;
   } a;
};

struct kedb_query
{
   int ref_count;
   struct query_invocation root;
};

// A compile's error text. Each compile writes its own (the menu and the
// scanner compile at the same time); texts with a position start with the
// 0-based byte offset and "::".
struct query_error_text
{
   char text[256];
};

// A new query (one reference), or NULL with the reason in error (which may
// be NULL).
struct kedb_query *kedb_query_compile(const char *text, size_t length, struct query_error_text *error);

// The query {key: value}, or {key: glob(value)}, built without a text: for
// values that no quote character of the language can hold. NULL when memory
// runs out.
struct kedb_query *kedb_query_new_field_match(const char *key, const char *value, bool glob);

void kedb_query_retain(struct kedb_query *query);
// Drops one reference and frees the query with the last; accepts NULL.
void kedb_query_release(struct kedb_query *query);

// True when the query yields the bool true for the record.
bool kedb_query_accepts(const struct kedb_query *query, const struct msgpack_dom_value *record);

#endif
