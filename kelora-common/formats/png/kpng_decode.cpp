/*
 * Turns the bytes of a PNG file into 32-bit pixels with alpha in the top byte, then red, green and
 * blue. The chunk walk comes first: it checks the order of chunks, fills the header and palette,
 * and joins the IDAT data in the decoder record. After it the caller repeats the process step,
 * which hangs its own state on that record and moves from allocation to inflating, then to rows,
 * or to passes for an interlaced picture. A failure in these later stages frees that state, while
 * the gathered IDAT data stays until the record is released.
 */
#include "kelora-common/formats/png/kpng.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kelora-common/formats/image.h"
#include "kelora-common/streams/trans_stream.h"

const uint8_t png_magic[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Lives from the first png_process call until a failure or png_decoder_release. Once inflating is
// over, inflated_pos and inflated_left always add up to total_out.
struct png_process_state
{
   bool inflate_done;
   // The row above with its filter already undone; zeros before the first row of a picture or
   // pass, as the filters expect there.
   uint8_t *prev_row;
   uint8_t *cur_row;
   uint8_t *inflated;
   size_t inflated_pos;
   uint32_t inflated_left;
   // Width and height of the whole picture or of the current pass.
   struct png_ihdr ihdr;
   uint32_t expected;
   uint32_t avail_in;
   uint32_t avail_out;
   uint32_t total_out;
   // Distance in bytes to the left neighbour in the filters, at least 1: 1-bit grey gives (1 + 7)
   // / 8 = 1, 16-bit RGBA gives (64 + 7) / 8 = 8.
   unsigned bpp;
   uint32_t pitch;
   uint32_t row;
   unsigned pass_index;
   uint32_t *pass_buf;
   uint32_t *out;
   // Owned here until png_process answers 1; the pointer is then cleared, so freeing the state
   // leaves the caller's pixels alone.
   uint32_t *pixels;
   void *stream;
};

struct png_pass
{
   unsigned x, y, dx, dy;
};

// First column and row of each pass, then the steps between its columns and rows. Entry 3 takes
// columns 2, 6, 10 and so on from rows 0, 4, 8 and so on.
static const struct png_pass png_passes[7] = {
   {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
};

static void png_report(int line)
{
   fprintf(stderr, "[KPNG]: Error in line %d.\n", line);
}

static uint32_t png_be32(const uint8_t *p)
{
   // The casts matter: a byte of 0x80 or more shifted by 24 would not fit the int it is promoted
   // to.
   return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

static unsigned png_channels(uint8_t color_type)
{
   switch (color_type)
   {
      case 0:
         return 1;
      case 2:
         return 3;
      case 3:
         return 1;
      case 4:
         return 2;
      case 6:
         return 4;
      default:
         return 0;
   }
}

static bool png_read_ihdr(struct png_decoder *png, const uint8_t *data)
{
   struct png_ihdr *ihdr = &png->ihdr;
   ihdr->width = png_be32(data);
   ihdr->height = png_be32(data + 4);
   ihdr->depth = data[8];
   ihdr->color_type = data[9];
   ihdr->compression = data[10];
   ihdr->filter = data[11];
   ihdr->interlace = data[12];

   if (ihdr->width == 0 || ihdr->height == 0)
      return false;

   // Later code leans on these depth checks: png_packed_sample divides by the depth, and the scale
   // table in png_convert_row has useful entries at 1, 2, 4 and 8 alone.
   switch (ihdr->color_type)
   {
      case 0:
         if (ihdr->depth != 1 && ihdr->depth != 2 && ihdr->depth != 4 && ihdr->depth != 8 && ihdr->depth != 16)
         {
            png_report(190);
            return false;
         }
         break;
      case 2:
      case 4:
      case 6:
         if (ihdr->depth != 8 && ihdr->depth != 16)
         {
            png_report(173);
            return false;
         }
         break;
      case 3:
         if (ihdr->depth != 1 && ihdr->depth != 2 && ihdr->depth != 4 && ihdr->depth != 8)
         {
            png_report(208);
            return false;
         }
         break;
      default:
         png_report(212);
         return false;
   }
   if (ihdr->compression != 0)
   {
      png_report(225);
      return false;
   }
   // Only filter method 0 and interlace methods 0 and 1 exist; anything
   // else is a picture this decoder would misread.
   if (ihdr->filter != 0 || ihdr->interlace > 1)
      return false;
   return image_size_is_valid(ihdr->width, ihdr->height);
}

bool png_iterate_chunks(struct png_decoder *png)
{
   // The cursor moves on only past an accepted chunk, so a call after IEND meets IEND again and
   // answers false.
   const uint8_t *chunk = png->cursor;
   if (!chunk || png->end - chunk < 8)
      return false;
   uint32_t length = png_be32(chunk);
   const uint8_t *type = chunk + 4;
   const uint8_t *data = chunk + 8;
   // The chunk must lie whole within the data, its CRC included.
   if ((uint64_t)length + 12 > (uint64_t)(png->end - chunk))
      return false;
   // The 12 bytes are length, type and CRC, 4 each; an IHDR with 13 data bytes spans 25.
   const uint8_t *next = chunk + length + 12;

   if (!memcmp(type, "IHDR", 4))
   {
      if (png->has_ihdr || png->has_idat || png->has_iend || length != 13)
         return false;
      if (!png_read_ihdr(png, data))
         return false;
      png->has_ihdr = true;
   }
   else if (!memcmp(type, "IDAT", 4))
   {
      if (!png->has_ihdr || png->has_iend || (png->ihdr.color_type == 3 && !png->has_plte))
         return false;
      // Summed in 64 bits, since a wrapped 32-bit size would make the buffer smaller than the copy
      // into it.
      if ((uint64_t)png->idat_size + length > UINT32_MAX)
         return false;
      if (length)
      {
         // When realloc fails the old block is still valid and still held by png->idat, so
         // png_decoder_release frees it.
         uint8_t *grown = (uint8_t *)realloc(png->idat, png->idat_size + length);
         if (!grown)
            return false;
         memcpy(grown + png->idat_size, data, length);
         png->idat = grown;
         png->idat_size += length;
      }
      png->has_idat = true;
   }
   else if (!memcmp(type, "IEND", 4))
   {
      // The result is false either way; has_iend is what tells a complete walk from one that
      // stopped early.
      if (png->has_ihdr && png->has_idat)
         png->has_iend = true;
      return false;
   }
   else if (!memcmp(type, "PLTE", 4))
   {
      unsigned entries = length / 3;
      // A palette after tRNS is refused because the loop below sets each alpha to 0xFF and would
      // undo the transparency.
      if (!png->has_ihdr || png->has_plte || png->has_iend || png->has_idat || png->has_trns)
         return false;
      if (length % 3 || entries > 256)
         return false;
      for (unsigned i = 0; i < entries; i++)
      {
         const uint8_t *rgb = data + i * 3;
         png->palette[i] = 0xFF000000u | ((uint32_t)rgb[0] << 16) | ((uint32_t)rgb[1] << 8) | rgb[2];
      }
      png->has_plte = true;
   }
   else if (!memcmp(type, "tRNS", 4))
   {
      if (png->has_idat)
         return false;
      if (png->ihdr.color_type == 3)
      {
         if (length > 256)
            return false;
         // Replaces the alpha of the first entries and keeps their colour; a chunk shorter than
         // the palette leaves the later entries opaque.
         for (unsigned i = 0; i < length; i++)
            png->palette[i] = (png->palette[i] & 0x00FFFFFFu) | ((uint32_t)data[i] << 24);
      }
      png->has_trns = true;
   }

   png->cursor = next;
   return true;
}

// Undoes one row's filter in place; false for an unknown filter type.
static bool png_unfilter(unsigned filter, uint8_t *row, const uint8_t *prev, uint32_t pitch, unsigned bpp)
{
   // Sums wrap at 256, as the filters require: 250 + 10 is stored as 4. The loops run left to
   // right because row[i - bpp] must already have its filter undone.
   uint32_t i;
   switch (filter)
   {
      case 0:
         return true;
      case 1:
         for (i = bpp; i < pitch; i++)
            row[i] += row[i - bpp];
         return true;
      case 2:
         for (i = 0; i < pitch; i++)
            row[i] += prev[i];
         return true;
      case 3:
         for (i = 0; i < bpp && i < pitch; i++)
            row[i] += prev[i] >> 1;
         // The sum is formed in unsigned, so its ninth bit survives the halving: (200 + 100) >> 1
         // is 150.
         for (; i < pitch; i++)
            row[i] += (uint8_t)(((unsigned)row[i - bpp] + prev[i]) >> 1);
         return true;
      case 4:
         for (i = 0; i < bpp && i < pitch; i++)
            row[i] += prev[i];
         for (; i < pitch; i++)
            row[i] += png_paeth(row[i - bpp], prev[i], prev[i - bpp]);
         return true;
      default:
         return false;
   }
}

// The sample at index i of a row packed at depth 1, 2, 4 or 8, most
// significant bits first.
static unsigned png_packed_sample(const uint8_t *row, uint32_t i, unsigned depth)
{
   if (depth == 8)
      return row[i];
   // At depth 2, index 5 is the second sample of byte 1: the shift is 8 - 2 * 2 = 4, so a byte
   // 0xE4 gives 0x0E & 3 = 2.
   unsigned per_byte = 8 / depth;
   unsigned shift = 8 - depth * (i % per_byte + 1);
   return (row[i / per_byte] >> shift) & ((1u << depth) - 1);
}

static void png_convert_row(const struct png_ihdr *ihdr, const uint32_t *palette, const uint8_t *row, uint32_t *out)
{
   uint32_t width = ihdr->width;
   // 16-bit samples are stored high byte first; a step of 2 reads that byte and passes over the
   // low one.
   unsigned step = ihdr->depth == 16 ? 2 : 1;
   uint32_t i;

   switch (ihdr->color_type)
   {
      case 0:
         if (ihdr->depth == 16)
         {
            for (i = 0; i < width; i++)
               out[i] = 0xFF000000u | row[i * 2] * 0x010101u;
         }
         else
         {
            // Indexed by depth; stretches the largest sample to 255, as in 3 * 85 at depth 2 and
            // 15 * 17 at depth 4.
            static const unsigned scale[9] = {0, 255, 85, 0, 17, 0, 0, 0, 1};
            unsigned mul = scale[ihdr->depth];
            for (i = 0; i < width; i++)
               out[i] = 0xFF000000u | png_packed_sample(row, i, ihdr->depth) * mul * 0x010101u;
         }
         break;
      case 2:
         for (i = 0; i < width; i++)
         {
            const uint8_t *p = row + i * 3 * step;
            out[i] = 0xFF000000u | ((uint32_t)p[0] << 16) | ((uint32_t)p[step] << 8) | p[2 * step];
         }
         break;
      case 3:
         for (i = 0; i < width; i++)
            out[i] = palette[png_packed_sample(row, i, ihdr->depth)];
         break;
      case 4:
         for (i = 0; i < width; i++)
         {
            const uint8_t *p = row + i * 2 * step;
            out[i] = ((uint32_t)p[step] << 24) | p[0] * 0x010101u;
         }
         break;
      case 6:
         for (i = 0; i < width; i++)
         {
            const uint8_t *p = row + i * 4 * step;
            out[i] = ((uint32_t)p[3 * step] << 24) | ((uint32_t)p[0] << 16) | ((uint32_t)p[step] << 8) | p[2 * step];
         }
         break;
   }
}

static uint64_t png_pitch(const struct png_ihdr *ihdr)
{
   return ((uint64_t)ihdr->depth * png_channels(ihdr->color_type) * ihdr->width + 7) / 8;
}

// The inflated bytes of the seven passes of an interlaced picture: each
// pass's rows with their filter byte.
static uint64_t png_interlaced_size(const struct png_ihdr *ihdr)
{
   uint64_t size = 0;
   for (const struct png_pass &pass : png_passes)
   {
      // A narrow or low picture has no pixels in some passes, and such a pass has no filter bytes
      // either. The test also keeps the subtractions below from wrapping.
      if (pass.x >= ihdr->width || pass.y >= ihdr->height)
         continue;
      struct png_ihdr sub = *ihdr;
      // Rounds up, so a last incomplete step still counts: for width 10, the pass from column 0 in
      // steps of 8 has (10 - 0 + 7) / 8 = 2 columns, 0 and 8.
      sub.width = (ihdr->width - pass.x + pass.dx - 1) / pass.dx;
      sub.height = (ihdr->height - pass.y + pass.dy - 1) / pass.dy;
      size += (png_pitch(&sub) + 1) * sub.height;
   }
   return size;
}

static void png_release_rows(struct png_process_state *ps)
{
   free(ps->prev_row);
   free(ps->cur_row);
   ps->prev_row = NULL;
   ps->cur_row = NULL;
}

// Sizes the rows of the picture or pass in ps->ihdr; false when the
// inflated data is too short for it or memory runs out.
static bool png_prepare_rows(struct png_process_state *ps)
{
   uint64_t pitch = png_pitch(&ps->ihdr);
   uint64_t needed = (uint64_t)ps->ihdr.height * (pitch + 1);
   // Checks the whole height at once, which is why png_decode_row can read a row without a check
   // of its own.
   if (needed > ps->inflated_left)
      return false;
   ps->bpp = (ps->ihdr.depth * png_channels(ps->ihdr.color_type) + 7) / 8;
   ps->pitch = (uint32_t)pitch;
   ps->prev_row = (uint8_t *)calloc(1, ps->pitch);
   ps->cur_row = (uint8_t *)calloc(1, ps->pitch);
   if (!ps->prev_row || !ps->cur_row)
   {
      png_release_rows(ps);
      return false;
   }
   ps->row = 0;
   return true;
}

// Decodes the next row of ps->ihdr into out; false for a bad filter type.
static bool png_decode_row(struct png_process_state *ps, const uint32_t *palette, uint32_t *out)
{
   const uint8_t *src = ps->inflated + ps->inflated_pos;
   memcpy(ps->cur_row, src + 1, ps->pitch);
   if (!png_unfilter(src[0], ps->cur_row, ps->prev_row, ps->pitch, ps->bpp))
      return false;
   png_convert_row(&ps->ihdr, palette, ps->cur_row, out);
   // Swapping the pointers makes this row the one above the next; the old buffer is overwritten by
   // the next memcpy.
   uint8_t *swap = ps->prev_row;
   ps->prev_row = ps->cur_row;
   ps->cur_row = swap;
   ps->inflated_pos += (size_t)ps->pitch + 1;
   ps->inflated_left -= ps->pitch + 1;
   ps->row++;
   return true;
}

static void png_process_free(struct png_process_state *ps)
{
   if (!ps)
      return;
   if (ps->stream)
      zlib_inflate_backend.stream_free(ps->stream);
   png_release_rows(ps);
   free(ps->inflated);
   free(ps->pass_buf);
   free(ps->pixels);
   free(ps);
}

// Clears png->process as well, so a later png_process or png_decoder_release does not touch freed
// memory.
static int png_fail(struct png_decoder *png, int result)
{
   png_process_free(png->process);
   png->process = NULL;
   return result;
}

static int png_process_start(struct png_decoder *png)
{
   uint64_t expected = (png_pitch(&png->ihdr) + 1) * png->ihdr.height;
   // Passes add filter bytes and padding: a 1-bit picture of 8 by 8 takes 8 * 2 = 16 bytes plain
   // but 30 in passes, which the doubled 32 holds.
   if (png->ihdr.interlace == 1)
      expected *= 2;
   if (expected > UINT32_MAX)
      return -2;
   // Deflate makes at most 1032 bytes of one byte of input: IDAT data that
   // cannot fill the image would fail at its rows, so it fails here, before
   // a header of a few bytes makes the buffer of a large picture.
   uint64_t needed = png->ihdr.interlace != 0 ? png_interlaced_size(&png->ihdr) : expected;
   // A plain 8-bit RGB picture of 1000 by 1000 needs 3001 * 1000 bytes, so fewer than 2907 bytes
   // of IDAT data are refused here.
   if (needed > (uint64_t)png->idat_size * 1032 + 1032)
      return png->ihdr.interlace != 0 ? -1 : -2;

   struct png_process_state *ps = (struct png_process_state *)calloc(1, sizeof(*ps));
   if (!ps)
      return -2;
   // Attached before the buffers are checked, because png_fail frees what hangs on png->process.
   png->process = ps;
   ps->ihdr = png->ihdr;
   ps->expected = (uint32_t)expected;
   ps->inflated = (uint8_t *)malloc(ps->expected);
   ps->stream = zlib_inflate_backend.stream_new();
   if (!ps->inflated || !ps->stream)
      return png_fail(png, -2);
   ps->avail_in = png->idat_size;
   ps->avail_out = ps->expected;
   zlib_inflate_backend.set_out(ps->stream, ps->inflated, ps->expected);
   return 0;
}

// Inflates the gathered IDAT data into the buffer sized from IHDR, a
// bounded piece of input a call so that no step stalls its caller for
// long; then the row stage begins.
static int png_process_inflate(struct png_decoder *png, unsigned *width, unsigned *height)
{
   struct png_process_state *ps = png->process;
   if (ps->avail_in && ps->avail_out)
   {
      const uint32_t piece = 64 * 1024;
      uint32_t read = 0, written = 0;
      // Starts after the input already taken. With 100000 bytes, the first call offers 65536; if
      // all are read, the second offers the remaining 34464.
      zlib_inflate_backend.set_in(ps->stream, png->idat + (png->idat_size - ps->avail_in),
                                  ps->avail_in < piece ? ps->avail_in : piece);
      enum trans_stream_error error = TRANS_STREAM_ERROR_NONE;
      if (!zlib_inflate_backend.trans(ps->stream, false, &read, &written, &error) &&
          error != TRANS_STREAM_ERROR_BUFFER_FULL)
         return png_fail(png, -2);
      ps->avail_in -= read;
      ps->avail_out -= written;
      ps->total_out += written;
      // Another status means more calls are needed. If input or output space is used up by then,
      // the next call skips this block and finishes with what was inflated.
      if (error != TRANS_STREAM_ERROR_NONE)
         return 0;
   }

   zlib_inflate_backend.stream_free(ps->stream);
   ps->stream = NULL;
   ps->inflated_pos = 0;
   // Rows are bounded by the bytes really produced, not by the buffer size, so a stream that ends
   // early fails in png_prepare_rows.
   ps->inflated_left = ps->total_out;
   *width = png->ihdr.width;
   *height = png->ihdr.height;
   ps->pixels = (uint32_t *)malloc((size_t)png->ihdr.width * png->ihdr.height * sizeof(uint32_t));
   if (!ps->pixels)
      return png_fail(png, -2);
   ps->out = ps->pixels;
   if (png->ihdr.interlace == 0 && !png_prepare_rows(ps))
      return png_fail(png, -2);
   ps->inflate_done = true;
   return 0;
}

static int png_process_rows(struct png_decoder *png, uint32_t **pixels)
{
   struct png_process_state *ps = png->process;
   // The call after the last row hands over the pixels, so a picture of height 2 takes three calls
   // here.
   if (ps->row >= ps->ihdr.height)
   {
      png_release_rows(ps);
      *pixels = ps->pixels;
      ps->pixels = NULL;
      return 1;
   }
   if (!png_decode_row(ps, png->palette, ps->out))
      return png_fail(png, -1);
   ps->out += ps->ihdr.width;
   return 0;
}

// Handles one whole pass a call. ps->ihdr takes the size of the pass while png->ihdr keeps that of
// the picture, which the placing of pixels needs.
static int png_process_pass(struct png_decoder *png, uint32_t **pixels)
{
   struct png_process_state *ps = png->process;
   if (ps->pass_index > 6)
   {
      *pixels = ps->pixels;
      ps->pixels = NULL;
      return 1;
   }
   const struct png_pass *pass = &png_passes[ps->pass_index];
   if (pass->x >= png->ihdr.width || pass->y >= png->ihdr.height)
   {
      ps->pass_index++;
      return 0;
   }

   ps->ihdr.width = (png->ihdr.width - pass->x + pass->dx - 1) / pass->dx;
   ps->ihdr.height = (png->ihdr.height - pass->y + pass->dy - 1) / pass->dy;
   ps->pass_buf = (uint32_t *)malloc((size_t)ps->ihdr.width * ps->ihdr.height * sizeof(uint32_t));
   if (!ps->pass_buf || !png_prepare_rows(ps))
      return png_fail(png, -1);

   for (uint32_t j = 0; j < ps->ihdr.height; j++)
      if (!png_decode_row(ps, png->palette, ps->pass_buf + (size_t)j * ps->ihdr.width))
         return png_fail(png, -1);

   // Spreads the pass over the picture: in the pass {2, 0, 4, 4}, the pixel at i = 1, j = 1 lands
   // in column 6 of row 4.
   for (uint32_t j = 0; j < ps->ihdr.height; j++)
   {
      uint32_t *dst = ps->pixels + (size_t)(pass->y + j * pass->dy) * png->ihdr.width + pass->x;
      const uint32_t *src = ps->pass_buf + (size_t)j * ps->ihdr.width;
      for (uint32_t i = 0; i < ps->ihdr.width; i++)
         dst[(size_t)i * pass->dx] = src[i];
   }

   // The next pass needs rows of its own size and a zeroed row above its first, so
   // png_prepare_rows allocates them anew.
   png_release_rows(ps);
   free(ps->pass_buf);
   ps->pass_buf = NULL;
   ps->pass_index++;
   return 0;
}

// The state of the record picks the stage, so the caller just repeats the call while it gets 0.
// Width and height are stored when inflating ends, the pixels with the final 1.
int png_process(struct png_decoder *png, uint32_t **pixels, unsigned *width, unsigned *height)
{
   if (!png->process)
      return png_process_start(png);
   if (!png->process->inflate_done)
      return png_process_inflate(png, width, height);
   if (png->ihdr.interlace == 0)
      return png_process_rows(png, pixels);
   return png_process_pass(png, pixels);
}

// Works at any stage, also when no processing has begun. The cleared pointers make a second call
// harmless.
void png_decoder_release(struct png_decoder *png)
{
   png_process_free(png->process);
   png->process = NULL;
   free(png->idat);
   png->idat = NULL;
   png->idat_size = 0;
}
