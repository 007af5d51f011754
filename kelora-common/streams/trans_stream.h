#ifndef KELORA_COMMON_STREAMS_TRANS_STREAM_H
#define KELORA_COMMON_STREAMS_TRANS_STREAM_H

#include <stdint.h>

// What one trans call reports besides its result. 2 and 3 are never produced.
enum trans_stream_error
{
   TRANS_STREAM_ERROR_NONE = 0,        // all input taken, or the compressed stream ended
   TRANS_STREAM_ERROR_AGAIN = 1,       // not finished: call again with more input or output
   TRANS_STREAM_ERROR_BUFFER_FULL = 4, // output space ran out while input remains
   TRANS_STREAM_ERROR_OTHER = 5        // the codec failed
};

// A transform from caller-owned input bytes to caller-owned output space.
// Use: stream_new, optionally define, then set_in / set_out / trans as often
// as needed, and stream_free. trans reports the bytes read and written by
// that call only.
struct trans_stream_backend
{
   const char *ident;
   const trans_stream_backend *reverse;
   void *(*stream_new)(void);
   void (*stream_free)(void *stream);
   // NULL for "pipe". Options take effect only before the codec starts.
   bool (*define)(void *stream, const char *option, int32_t value);
   void (*set_in)(void *stream, const uint8_t *data, uint32_t size);
   void (*set_out)(void *stream, uint8_t *buffer, uint32_t size);
   bool (*trans)(void *stream, bool flush, uint32_t *bytes_read, uint32_t *bytes_written, trans_stream_error *error);
};

// "pipe": copies bytes unchanged; its own reverse.
extern const trans_stream_backend pipe_backend;
// "zlib_deflate": option "level" (9 when not set); produces zlib-wrapped data.
extern const trans_stream_backend zlib_deflate_backend;
// "zlib_inflate": option "window_bits" (15 when not set: zlib-wrapped data;
// -15: raw deflate data, as in zip members).
extern const trans_stream_backend zlib_inflate_backend;

#endif
