/*
 * Writes a picture as an 8-bit RGB PNG file: signature, header chunk, one IDAT chunk and the end
 * chunk. The image step turns the source rows from blue-green-red to red-green-blue, tries the
 * five filters on each and gathers the chosen results in one buffer. That buffer is deflated in a
 * single call before the IDAT chunk is written, so the filtered and the compressed picture are
 * both in memory at once. An error skips the remaining steps but still reaches the code that frees
 * the buffers and closes the file.
 */
#include "kelora-common/formats/png/kpng.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kelora-common/encodings/crc32.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/streams/trans_stream.h"

static void png_encode_report(int line)
{
   fprintf(stderr, "[KPNG]: Error in line %d.\n", line);
}

static void png_put_be32(uint8_t *p, uint32_t v)
{
   p[0] = (uint8_t)(v >> 24);
   p[1] = (uint8_t)(v >> 16);
   p[2] = (uint8_t)(v >> 8);
   p[3] = (uint8_t)v;
}

// Length, type, data and the CRC-32 over type and data.
static bool png_write_chunk(file_stream *file, const char *type, const uint8_t *data, uint32_t length)
{
   uint8_t head[8];
   uint8_t tail[4];
   png_put_be32(head, length);
   memcpy(head + 4, type, 4);
   // The second call continues from the first result, giving one CRC over type and data. The
   // length field stays outside it, as the PNG standard asks.
   uint32_t crc = crc32_update(0, head + 4, 4);
   crc = crc32_update(crc, data, length);
   png_put_be32(tail, crc);
   // The data write is skipped at length 0, which lets IEND pass NULL.
   return file_stream_write(file, head, 8) == 8 &&
          (length == 0 || file_stream_write(file, data, length) == (int64_t)length) &&
          file_stream_write(file, tail, 4) == 4;
}

// Fills out with the row under filter type filter and answers the sum of
// its bytes read as signed values (the usual guess at what compresses).
// One loop a filter, the first pixel (no left neighbour: left and up-left
// are 0) apart, so that the compiler can vectorise the simple ones.
static uint64_t png_filter_row(unsigned filter, uint8_t *out, const uint8_t *row, const uint8_t *prev, size_t pitch)
{
   // Three bytes a pixel, matching the 8-bit RGB header that png_save_bgr24 writes; the distance
   // to the left neighbour depends on it.
   const size_t bpp = 3;
   const size_t head = pitch < bpp ? pitch : bpp;
   switch (filter)
   {
      case 1:
         memcpy(out, row, head);
         for (size_t i = bpp; i < pitch; i++)
            out[i] = (uint8_t)(row[i] - row[i - bpp]);
         break;
      case 2:
         for (size_t i = 0; i < pitch; i++)
            out[i] = (uint8_t)(row[i] - prev[i]);
         break;
      case 3:
         for (size_t i = 0; i < head; i++)
            out[i] = (uint8_t)(row[i] - (prev[i] >> 1));
         for (size_t i = bpp; i < pitch; i++)
            out[i] = (uint8_t)(row[i] - ((row[i - bpp] + prev[i]) >> 1));
         break;
      case 4:
         // The predictor of (0, up, 0) is up.
         for (size_t i = 0; i < head; i++)
            out[i] = (uint8_t)(row[i] - prev[i]);
         for (size_t i = bpp; i < pitch; i++)
            out[i] = (uint8_t)(row[i] - png_paeth(row[i - bpp], prev[i], prev[i - bpp]));
         break;
      default:
         memcpy(out, row, pitch);
         break;
   }
   uint64_t sum = 0;
   // Reading bytes as signed makes small steps down as cheap as small steps up: 255 counts as 1,
   // 128 as 128.
   for (size_t i = 0; i < pitch; i++)
      sum += (unsigned)abs((int8_t)out[i]);
   return sum;
}

static bool png_encode_image(file_stream *file, const uint8_t *pixels, unsigned width, unsigned height, size_t pitch)
{
   // A picture of 10 by 10 has rows of 30 bytes and a filtered size of 10 * 31 = 310, with one
   // filter byte a row.
   size_t row_bytes = (size_t)width * 3;
   uint64_t filtered_size = (uint64_t)height * (row_bytes + 1);
   // Twice the input, but never less than the zlib header, trailer and
   // block overhead that a tiny picture still costs.
   uint64_t compressed_size = filtered_size * 2 + 64;
   // One IDAT chunk and one deflate call: both count in 32 bits.
   if (compressed_size > UINT32_MAX)
   {
      png_encode_report(254);
      return false;
   }
   uint8_t *filtered = (uint8_t *)malloc((size_t)filtered_size);
   if (!filtered)
   {
      png_encode_report(254);
      return false;
   }
   // Zeroed, because the row above the first one counts as zeros in the filters.
   uint8_t *prev = (uint8_t *)calloc(1, row_bytes);
   if (!prev)
   {
      png_encode_report(258);
      free(filtered);
      return false;
   }
   // Rows 0 to 4 take the output of the filter with the same number; row 5 holds the unfiltered
   // RGB row. The NULL start and free accepting NULL let one cleanup serve a partial allocation.
   uint8_t *rows[6] = {NULL};
   for (int i = 0; i < 6; i++)
      rows[i] = (uint8_t *)malloc(row_bytes);
   bool ok = rows[0] && rows[1] && rows[2] && rows[3] && rows[4] && rows[5];
   if (!ok)
      png_encode_report(266);

   uint8_t *rgb = rows[5];
   uint8_t *dst = filtered;
   for (unsigned y = 0; ok && y < height; y++)
   {
      const uint8_t *src = pixels + (size_t)y * pitch;
      for (size_t i = 0; i < row_bytes; i += 3)
      {
         rgb[i + 0] = src[i + 2];
         rgb[i + 1] = src[i + 1];
         rgb[i + 2] = src[i + 0];
      }
      unsigned best = 0;
      uint64_t best_sum = 0;
      // On a tie the lower filter number stays. For a first row of three pixels with all bytes 10,
      // the sums are 90, 30, 90, 60 and 30, so filter 1 is taken.
      for (unsigned f = 0; f < 5; f++)
      {
         uint64_t sum = png_filter_row(f, rows[f], rgb, prev, row_bytes);
         if (f == 0 || sum < best_sum)
         {
            best = f;
            best_sum = sum;
         }
      }
      *dst++ = (uint8_t)best;
      memcpy(dst, rows[best], row_bytes);
      dst += row_bytes;
      // Keeps the unfiltered row, since a decoder predicts from rows whose filter it has already
      // undone.
      memcpy(prev, rgb, row_bytes);
   }

   uint8_t *compressed = NULL;
   void *stream = NULL;
   uint32_t written = 0;
   if (ok)
   {
      compressed = (uint8_t *)malloc((size_t)compressed_size);
      if (!compressed)
      {
         png_encode_report(330);
         ok = false;
      }
   }
   if (ok)
   {
      stream = zlib_deflate_backend.stream_new();
      if (!stream)
      {
         png_encode_report(335);
         ok = false;
      }
   }
   if (ok)
   {
      uint32_t read = 0;
      enum trans_stream_error error = TRANS_STREAM_ERROR_NONE;
      zlib_deflate_backend.set_in(stream, filtered, (uint32_t)filtered_size);
      zlib_deflate_backend.set_out(stream, compressed, (uint32_t)compressed_size);
      // All input is given at once with the flush flag set, so a status other than
      // TRANS_STREAM_ERROR_NONE counts as failure.
      if (!zlib_deflate_backend.trans(stream, true, &read, &written, &error) || error != TRANS_STREAM_ERROR_NONE)
      {
         png_encode_report(348);
         ok = false;
      }
   }
   if (ok && !png_write_chunk(file, "IDAT", compressed, written))
   {
      png_encode_report(354);
      ok = false;
   }

   if (stream)
      zlib_deflate_backend.stream_free(stream);
   free(compressed);
   for (int i = 0; i < 6; i++)
      free(rows[i]);
   free(prev);
   free(filtered);
   return ok;
}

bool png_save_bgr24(const char *path, const uint8_t *pixels, unsigned width, unsigned height, size_t pitch)
{
   file_stream *file = file_stream_open(path, KELO_VFS_MODE_WRITE, KELO_VFS_HINT_NONE);
   if (!file)
   {
      png_encode_report(237);
      return false;
   }
   bool ok = true;
   if (file_stream_write(file, png_magic, sizeof(png_magic)) != (int64_t)sizeof(png_magic))
   {
      png_encode_report(242);
      ok = false;
   }
   if (ok)
   {
      uint8_t ihdr[13];
      png_put_be32(ihdr, width);
      png_put_be32(ihdr + 4, height);
      // Depth 8 and colour type 2, which is RGB without palette or alpha; the zeros are deflate,
      // the standard filter method and no interlacing.
      ihdr[8] = 8;
      ihdr[9] = 2;
      ihdr[10] = 0;
      ihdr[11] = 0;
      ihdr[12] = 0;
      if (!png_write_chunk(file, "IHDR", ihdr, sizeof(ihdr)))
      {
         png_encode_report(249);
         ok = false;
      }
   }
   if (ok)
      ok = png_encode_image(file, pixels, width, height, pitch);
   if (ok && !png_write_chunk(file, "IEND", NULL, 0))
   {
      png_encode_report(357);
      ok = false;
   }
   // Buffered bytes that cannot be written show only at close.
   if (file_stream_close(file) != 0)
      ok = false;
   return ok;
}
