#ifndef DATABASE_MSGPACK_DOM_H
#define DATABASE_MSGPACK_DOM_H

#include <stdint.h>

#include "database/msgpack_reader.h"

// Database values as trees: one decoded value owns everything below it.

enum msgpack_dom_type
{
   MSGPACK_DOM_NIL = 0,
   MSGPACK_DOM_BOOL,
   MSGPACK_DOM_UINT,
   MSGPACK_DOM_INT,
   MSGPACK_DOM_STRING,
   MSGPACK_DOM_BINARY,
   MSGPACK_DOM_MAP,
   MSGPACK_DOM_ARRAY
};

struct msgpack_dom_pair;

struct msgpack_dom_value
{
   enum msgpack_dom_type type;
   union
   {
      int bool_;
      uint64_t uint_;
      int64_t int_;
      // Strings and binaries: length bytes and a NUL after them.
      struct
      {
         uint32_t len;
         char *buff;
      } string, binary;
      struct
      {
         uint32_t len;
         struct msgpack_dom_pair *items;
      } map;
      struct
      {
         uint32_t len;
         struct msgpack_dom_value *items;
      } array;
   } val;
};

struct msgpack_dom_pair
{
   struct msgpack_dom_value key;
   struct msgpack_dom_value value;
};

// The reader's sink while a tree is built: the slots still waiting for a
// value, the last pushed filled first. A container pushes its members' slots
// from the first to the last, so a map's pairs and an array's items stand in
// slot order, the reverse of the file's. Each slot also knows how deep in the
// tree it lies: values fill slots in reading order, and where a skipped type
// byte left a slot waiting, later values land deeper than they were read.
#define MSGPACK_DOM_BUILDER_SLOTS 128
struct msgpack_dom_builder
{
   int top;
   struct msgpack_dom_value *slots[MSGPACK_DOM_BUILDER_SLOTS];
   uint8_t levels[MSGPACK_DOM_BUILDER_SLOTS];
};

// Reads one value into out (which it overwrites): 0, or a negative code
// (MSGPACK_ERROR_NO_MEMORY when the builder's slots run out, as they do for
// a map of more than 64 pairs, MSGPACK_ERROR_TOO_DEEP for a tree deeper than
// MSGPACK_MAX_DEPTH) with the partial tree in out for the caller to free.
// Type bytes that yield no value at the top are passed over.
int msgpack_dom_read(data_stream *stream, struct msgpack_dom_value *out);
// As msgpack_dom_read with the count of bytes left of msgpack_read_within.
int msgpack_dom_read_within(data_stream *stream, uint64_t *left, struct msgpack_dom_value *out);

// Frees what the value owns, recursively; the value becomes nil.
void msgpack_dom_value_free(struct msgpack_dom_value *value);

// For a map, the value of the first pair in slot order whose key equals key
// (the later of two equal keys in the file); NULL otherwise.
const struct msgpack_dom_value *msgpack_dom_value_map_value(const struct msgpack_dom_value *map,
                                                            const struct msgpack_dom_value *key);

// 0 when equal, non-zero otherwise. Different types never compare equal (an
// int never equals a uint, a string never a binary); strings compare up to
// their length or a NUL, binaries byte by byte; maps and arrays member by
// member in slot order.
int msgpack_dom_value_cmp(const struct msgpack_dom_value *a, const struct msgpack_dom_value *b);

// Reads one value and, when it is a map, stores the values of the named
// keys. Arguments: key, kind, destination(s), key, kind, ..., NULL, where
// the kind (a msgpack_dom_type) says what the caller expects and which
// destinations follow: MSGPACK_DOM_INT or MSGPACK_DOM_UINT, an int or uint
// into a uint64_t *; MSGPACK_DOM_BOOL, a bool into an int *;
// MSGPACK_DOM_STRING, a string into (char *buffer, size_t *size), copying
// the smaller of its length + 1 and *size and setting *size to the count
// copied; MSGPACK_DOM_BINARY, a binary into (void *buffer, size_t *size),
// copying at most *size bytes and setting *size to its length. Stops without
// error at the first key that is missing or holds another kind. The read's
// code, else 0.
int msgpack_dom_read_into(data_stream *stream, ...);

#endif
