#ifndef KELORA_COMMON_STREAMS_DATA_STREAM_H
#define KELORA_COMMON_STREAMS_DATA_STREAM_H

#include <stdbool.h>
#include <stdint.h>

#include "kelora-common/streams/file_stream.h"

// A read position over a caller's memory block.
typedef struct mem_stream
{
   uint8_t *buffer;
   uint64_t size;
   uint64_t position;
   uint64_t highest; // highest position reached
   bool writable;
} mem_stream;

enum data_stream_kind
{
   DATA_STREAM_FILE = 0,
   DATA_STREAM_MEMORY = 1
};

// One read/write/seek interface over a file stream or a memory block
// (fields in this order).
typedef struct data_stream
{
   int32_t kind;      // data_stream_kind
   file_stream *file; // DATA_STREAM_FILE
   uint8_t *memory;   // DATA_STREAM_MEMORY: the caller's block
   uint64_t memory_size;
   mem_stream *mem;
   bool writable;
} data_stream;

// Opens the backing of a record whose kind the caller set: a file stream
// over path (mode and hints as file_stream_open), or, for a memory record,
// a mem_stream over memory/memory_size (a missing or empty block fails).
bool data_stream_open(data_stream *stream, const char *path, unsigned mode, unsigned hints);
// New records, released with data_stream_free; NULL on failure. The
// memory block stays the caller's and must outlive the stream.
data_stream *data_stream_open_file(const char *path, unsigned mode, unsigned hints);
data_stream *data_stream_open_memory(void *buffer, uint64_t size);
// Closes the backing (the file close result, or 0); the record stays the
// caller's. -1 for NULL or an unknown kind.
int data_stream_close(data_stream *stream);
// data_stream_close, then releases a record made by data_stream_open_file
// or data_stream_open_memory; returns the close result.
int data_stream_free(data_stream *stream);
// Counts, 0 at the end (and for NULL), -1 for an unknown kind or a file error.
int64_t data_stream_read(data_stream *stream, void *buffer, int64_t length);
int64_t data_stream_write(data_stream *stream, const void *buffer, int64_t length);
// whence is a KELO_VFS_SEEK_* value; a memory position may reach the size
// but not pass it. 0 or -1.
int data_stream_seek(data_stream *stream, int64_t offset, int whence);
int64_t data_stream_tell(data_stream *stream);
// The file's size or the block's size; -1 for NULL or an unknown kind.
int64_t data_stream_get_size(data_stream *stream);

// Copies up to length bytes from the position on and advances; the count
// (0 at the end and for NULL).
uint64_t mem_stream_read(mem_stream *stream, void *buffer, uint64_t length);

#endif
