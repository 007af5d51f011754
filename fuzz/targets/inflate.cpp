// The inflate transform stream over gzip, zlib-wrapped and raw deflate data
// (the last as in zip members and PNG pictures), with output space handed
// out in pieces as a reader of a large member does.
#include <stdlib.h>

#include "fuzz/fuzz_targets.h"
#include "kelora-common/streams/trans_stream.h"

// Output taken per input at most: a small input may stand for a large
// output, and the fuzzer looks for faults, not for the end of a bomb.
static const uint32_t fuzz_inflate_limit = 4u << 20;

int fuzz_inflate(const uint8_t *data, size_t size)
{
   // The first byte chooses the wrapper and the piece size.
   if (size < 1)
      return 0;
   static const int32_t window_bits[] = {15, -15, 31, 47};
   int32_t bits = window_bits[data[0] & 3];
   uint32_t piece = 1u + ((uint32_t)(data[0] >> 2) << 8);
   data++;
   size--;
   const trans_stream_backend *backend = &zlib_inflate_backend;
   void *stream = backend->stream_new();
   uint8_t *out = (uint8_t *)malloc(piece);
   if (stream && out && backend->define(stream, "window_bits", bits))
   {
      backend->set_in(stream, data, (uint32_t)size);
      uint32_t total_in = 0, total_out = 0;
      for (;;)
      {
         uint32_t read = 0, written = 0;
         trans_stream_error error = TRANS_STREAM_ERROR_NONE;
         backend->set_out(stream, out, piece);
         bool ok = backend->trans(stream, true, &read, &written, &error);
         if (!ok && error != TRANS_STREAM_ERROR_BUFFER_FULL)
            break;
         fuzz_check(read <= size - total_in && written <= piece, "inflate: counts beyond the buffers");
         total_in += read;
         total_out += written;
         if (written)
         {
            volatile uint8_t last = out[written - 1];
            (void)last;
         }
         if (error == TRANS_STREAM_ERROR_NONE || total_out >= fuzz_inflate_limit)
            break;
         // A cut stream: no input left, and the output space was not the limit.
         if (read == 0 && written == 0)
            break;
      }
   }
   free(out);
   if (stream)
      backend->stream_free(stream);
   return 0;
}
