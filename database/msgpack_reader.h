#ifndef DATABASE_MSGPACK_READER_H
#define DATABASE_MSGPACK_READER_H

#include <errno.h>
#include <stdint.h>

#include "kelora-common/streams/data_stream.h"

// The reader of the content database's values: the MessagePack subset of
// the database files, reported value by value to a set of callbacks.

// Containers may nest this deep: the reader descends once per level, and
// a file must not be able to run it out of stack.
#define MSGPACK_MAX_DEPTH 64

// Codes of msgpack_read besides a callback's own and a failed stream's
// (the negated system error code). A file is outside input: its lengths
// and counts are checked against the bytes it still holds before anything
// is allocated for them.
#define MSGPACK_ERROR_NO_MEMORY (-ENOMEM)
// The data ends inside a length, a number or a container, or where a value is due.
#define MSGPACK_ERROR_TRUNCATED (-ENODATA)
// A map or array counts more members than the bytes left could hold.
#define MSGPACK_ERROR_BAD_COUNT (-EBADMSG)
// Containers nested deeper than MSGPACK_MAX_DEPTH.
#define MSGPACK_ERROR_TOO_DEEP (-ELOOP)

// The reader's sink, each callback optional and given the caller's
// context; a missing one means the value is read and dropped. String and
// binary buffers become the callback's (length bytes and a NUL after
// them). A negative result ends the read with that code.
struct msgpack_read_callbacks
{
   int (*read_nil)(void *context);
   int (*read_bool)(int value, void *context);
   int (*read_int)(int64_t value, void *context);
   int (*read_uint)(uint64_t value, void *context);
   int (*read_string)(char *buffer, uint32_t length, void *context);
   int (*read_bin)(void *buffer, uint32_t length, void *context);
   int (*read_map_start)(uint32_t pairs, void *context);
   int (*read_array_start)(uint32_t items, void *context);
};

// Reads one value from the stream's position (maps and arrays with all
// their members) and reports it; 0 or a negative code. The reserved byte
// and the ext, fixext and float types consume their type byte alone and
// report nothing: the next byte is read as the next value. A string or
// binary longer than the rest of the data yields the bytes that are there.
int msgpack_read(data_stream *stream, const struct msgpack_read_callbacks *callbacks, void *context);
// As msgpack_read, for a caller that keeps count of the bytes the data
// holds from the stream's position on: *left, lowered by the bytes read. A
// cursor reading value after value then needs no position from the stream,
// which costs a system call for a file.
int msgpack_read_within(data_stream *stream, uint64_t *left, const struct msgpack_read_callbacks *callbacks,
                        void *context);

#endif
