/*
 * Adapts zlib's deflate and inflate to the transform interface, with one record and mostly shared
 * functions for both directions. The codec starts lazily, at the first set_in or trans, which
 * leaves time for define to change the parameter after the stream is made. Each trans runs zlib
 * once over the current windows and turns its return code and leftover sizes into the reported
 * counts and error. A flushed run that reaches its end shuts the codec down, and the next use
 * starts it again with the same parameter.
 */
#include "kelora-common/streams/trans_stream.h"

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

struct zlib_trans_stream
{
   // True between zlib_start and zlib_end; it decides whether freeing the stream must also release
   // zlib's own state.
   bool started;
   bool inflating;
   // The compression level when deflating, the window bits when inflating.
   int32_t parameter;
   z_stream z;
};

static void *zlib_stream_new(bool inflating, int32_t parameter)
{
   // Zeroed, so the stream begins not started and with empty windows.
   zlib_trans_stream *s = (zlib_trans_stream *)calloc(1, sizeof(zlib_trans_stream));
   if (!s)
      return NULL;
   s->inflating = inflating;
   s->parameter = parameter;
   return s;
}

static void *zlib_deflate_stream_new(void)
{
   return zlib_stream_new(false, 9);
}

static void *zlib_inflate_stream_new(void)
{
   return zlib_stream_new(true, 15);
}

static void zlib_end(zlib_trans_stream *s)
{
   if (s->inflating)
      inflateEnd(&s->z);
   else
      deflateEnd(&s->z);
   s->started = false;
}

static void zlib_stream_free(void *data)
{
   zlib_trans_stream *s = (zlib_trans_stream *)data;
   if (!s)
      return;
   // Ending comes before free because the codec's allocations are reachable only through this
   // record.
   if (s->started)
      zlib_end(s);
   free(s);
}

// A failed start leaves zlib's state empty, so the first trans reports it
// as a codec failure.
static void zlib_start(zlib_trans_stream *s)
{
   // The caller's windows live inside z, which is about to be cleared, so they are saved here and
   // put back after the init. Without this, a set_out made before the first set_in would be lost.
   const Bytef *in = s->z.next_in;
   uInt in_size = s->z.avail_in;
   Bytef *out = s->z.next_out;
   uInt out_size = s->z.avail_out;
   memset(&s->z, 0, sizeof(s->z));
   if (s->inflating)
      inflateInit2(&s->z, s->parameter);
   else
      deflateInit(&s->z, s->parameter);
   s->z.next_in = (Bytef *)in;
   s->z.avail_in = in_size;
   s->z.next_out = out;
   s->z.avail_out = out_size;
   s->started = true;
}

static bool zlib_define(void *data, const char *option, int32_t value, const char *own_option)
{
   // Each direction knows a single option name; another name gives false and changes nothing.
   if (!option || strcmp(option, own_option) != 0)
      return false;
   // Only stored here and read by zlib_start, so a value set while the codec runs takes effect at
   // the next start.
   if (data)
      ((zlib_trans_stream *)data)->parameter = value;
   return true;
}

static bool zlib_deflate_define(void *data, const char *option, int32_t value)
{
   return zlib_define(data, option, value, "level");
}

static bool zlib_inflate_define(void *data, const char *option, int32_t value)
{
   return zlib_define(data, option, value, "window_bits");
}

static void zlib_set_in(void *data, const uint8_t *in, uint32_t in_size)
{
   zlib_trans_stream *s = (zlib_trans_stream *)data;
   s->z.next_in = (Bytef *)in;
   s->z.avail_in = in_size;
   // The windows must be stored before this call, since zlib_start carries them over. From here
   // on, define no longer affects the current run.
   if (!s->started)
      zlib_start(s);
}

static void zlib_set_out(void *data, uint8_t *out, uint32_t out_size)
{
   zlib_trans_stream *s = (zlib_trans_stream *)data;
   s->z.next_out = out;
   s->z.avail_out = out_size;
}

static bool zlib_trans(void *data, bool flush, uint32_t *bytes_read, uint32_t *bytes_written, trans_stream_error *error)
{
   zlib_trans_stream *s = (zlib_trans_stream *)data;
   trans_stream_error result;
   if (!s->started)
      zlib_start(s);
   // zlib counts the windows down as it works, so the totals for this call are differences: 100
   // bytes available before and 40 after means 60 read.
   uInt in_before = s->z.avail_in;
   uInt out_before = s->z.avail_out;
   // Z_FINISH tells zlib that no more input follows, so flush belongs with the last piece of input
   // and stays set on the calls that drain the remaining output.
   int flush_mode = flush ? Z_FINISH : Z_NO_FLUSH;
   int ret = s->inflating ? inflate(&s->z, flush_mode) : deflate(&s->z, flush_mode);
   // The two counts are written only past this check, so they carry no result when the error is
   // TRANS_STREAM_ERROR_OTHER.
   if (ret != Z_OK && ret != Z_STREAM_END)
   {
      if (error)
         *error = TRANS_STREAM_ERROR_OTHER;
      return false;
   }
   result = ret == Z_OK ? TRANS_STREAM_ERROR_AGAIN : TRANS_STREAM_ERROR_NONE;
   if (s->z.avail_out == 0 && s->z.avail_in != 0)
      result = TRANS_STREAM_ERROR_BUFFER_FULL;
   *bytes_read = in_before - s->z.avail_in;
   *bytes_written = out_before - s->z.avail_out;
   // A finished run ends the codec so that the next set_in starts a fresh
   // one: one stream object serves several independent runs.
   if (flush && ret == Z_STREAM_END)
      zlib_end(s);
   if (error)
      *error = result;
   // Needing another call still counts as success, so callers must look at error to tell
   // TRANS_STREAM_ERROR_AGAIN from a finished stream.
   return result != TRANS_STREAM_ERROR_BUFFER_FULL;
}

const trans_stream_backend zlib_deflate_backend = {
   .ident = "zlib_deflate",
   .reverse = &zlib_inflate_backend,
   .stream_new = zlib_deflate_stream_new,
   .stream_free = zlib_stream_free,
   .define = zlib_deflate_define,
   .set_in = zlib_set_in,
   .set_out = zlib_set_out,
   .trans = zlib_trans,
};

const trans_stream_backend zlib_inflate_backend = {
   .ident = "zlib_inflate",
   .reverse = &zlib_deflate_backend,
   .stream_new = zlib_inflate_stream_new,
   .stream_free = zlib_stream_free,
   .define = zlib_inflate_define,
   .set_in = zlib_set_in,
   .set_out = zlib_set_out,
   .trans = zlib_trans,
};
