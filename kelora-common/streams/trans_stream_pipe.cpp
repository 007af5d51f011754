/*
 * Implements the pass-through transform: bytes move from the input window to the output window
 * unchanged. set_in and set_out store the caller's pointers without copying, and each trans call
 * moves as much as both windows allow, then advances them, so the caller may refill one side and
 * leave the other.
 */
#include "kelora-common/streams/trans_stream.h"

#include <stdlib.h>
#include <string.h>

struct pipe_trans_stream
{
   const uint8_t *in;
   uint8_t *out;
   uint32_t in_size;
   uint32_t out_size;
};

static void *pipe_stream_new(void)
{
   return calloc(1, sizeof(pipe_trans_stream));
}

static void pipe_stream_free(void *data)
{
   free(data);
}

static void pipe_set_in(void *data, const uint8_t *in, uint32_t in_size)
{
   pipe_trans_stream *p = (pipe_trans_stream *)data;
   p->in = in;
   p->in_size = in_size;
}

static void pipe_set_out(void *data, uint8_t *out, uint32_t out_size)
{
   pipe_trans_stream *p = (pipe_trans_stream *)data;
   p->out = out;
   p->out_size = out_size;
}

static bool pipe_trans(void *data, bool flush, uint32_t *bytes_read, uint32_t *bytes_written, trans_stream_error *error)
{
   (void)flush;
   pipe_trans_stream *p = (pipe_trans_stream *)data;
   // With 10 bytes in and room for 4, this call copies 4 and reports a full buffer; after a
   // set_out of 8, the next copies the other 6 and succeeds.
   uint32_t size = p->in_size < p->out_size ? p->in_size : p->out_size;
   // Either pointer may still be NULL while its size is 0, so memcpy is skipped then.
   if (size)
      memcpy(p->out, p->in, size);
   p->in += size;
   p->out += size;
   p->in_size -= size;
   p->out_size -= size;
   *bytes_read = size;
   *bytes_written = size;
   trans_stream_error result = p->in_size ? TRANS_STREAM_ERROR_BUFFER_FULL : TRANS_STREAM_ERROR_NONE;
   if (error)
      *error = result;
   return result == TRANS_STREAM_ERROR_NONE;
}

const trans_stream_backend pipe_backend = {
   .ident = "pipe",
   .reverse = &pipe_backend,
   .stream_new = pipe_stream_new,
   .stream_free = pipe_stream_free,
   .set_in = pipe_set_in,
   .set_out = pipe_set_out,
   .trans = pipe_trans,
};
