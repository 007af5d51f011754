/*
 * Decodes a TGA picture from a byte reader into a newly allocated R, G, B, A buffer. The header is
 * read and checked first, then uncompressed rows without a colour map are copied straight to their
 * place, while mapped or run-length pictures are expanded pixel by pixel and turned over
 * afterwards if stored bottom row first. Until the end the pixels keep the file's own width of 1
 * to 4 bytes; red and blue are swapped at that width, and narrower pixels are widened last.
 */
#include "kelora-common/formats/tga/ktga.h"

#include <stdlib.h>
#include <string.h>

#include "kelora-common/formats/image.h"

// Widens 1, 2 or 3 bytes a pixel to R, G, B, A; releases the narrow
// buffer either way.
static uint8_t *tga_widen(uint8_t *narrow, size_t count, int components)
{
   uint8_t *wide = (uint8_t *)malloc(count * 4);
   if (wide)
      for (size_t i = 0; i < count; i++)
      {
         const uint8_t *src = narrow + i * components;
         uint8_t *dst = wide + i * 4;
         if (components == 3)
         {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
         }
         else
         {
            dst[0] = dst[1] = dst[2] = src[0];
            dst[3] = components == 2 ? src[1] : 255;
         }
      }
   free(narrow);
   return wide;
}

// Swaps rows from both ends towards the middle, in place. With a height of 5 it swaps rows 0 and
// 4, then 1 and 3, and row 2 stays where it is.
static void tga_flip_rows(uint8_t *data, unsigned width, unsigned height, int components)
{
   size_t row = (size_t)width * components;
   for (unsigned y = 0; y < height / 2; y++)
   {
      uint8_t *a = data + y * row;
      uint8_t *b = data + (height - 1 - y) * row;
      for (size_t i = 0; i < row; i++)
      {
         uint8_t t = a[i];
         a[i] = b[i];
         b[i] = t;
      }
   }
}

// The header fields have no padding between them and are read strictly in file order. width,
// height and components are written only on success, so after NULL the caller's variables are
// unchanged.
uint8_t *tga_load_from_memory(struct image_byte_reader *r, unsigned *width, unsigned *height, int *components)
{
   unsigned id_length = image_byte_reader_get8(r);
   unsigned cmap_type = image_byte_reader_get8(r);
   unsigned image_type = image_byte_reader_get8(r);
   unsigned cmap_first = image_byte_reader_get16le(r);
   unsigned cmap_length = image_byte_reader_get16le(r);
   unsigned cmap_bits = image_byte_reader_get8(r);
   image_byte_reader_get16le(r);
   image_byte_reader_get16le(r);
   unsigned w = image_byte_reader_get16le(r);
   unsigned h = image_byte_reader_get16le(r);
   unsigned bits = image_byte_reader_get8(r);
   unsigned descriptor = image_byte_reader_get8(r);
   // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3.
   bool rle = image_type >= 8;
   bool top_first = (descriptor & 0x20) != 0;

   if (w < 1 || h < 1)
      return NULL;
   if (image_type != 1 && image_type != 2 && image_type != 3 && image_type != 9 && image_type != 10 && image_type != 11)
      return NULL;
   if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
      return NULL;
   // Colour-map entries must be whole bytes the widening step knows, and
   // a map must have an entry 0 for out-of-range indices to fall back on.
   if (cmap_type && (cmap_bits % 8 || cmap_bits < 8 || cmap_bits > 32 || cmap_length == 0))
      return NULL;
   if (!image_size_is_valid(w, h))
      return NULL;

   // With a colour map the output pixel has the width of a map entry, not of the stored index.
   int comp = cmap_type ? (int)(cmap_bits / 8) : (int)(bits / 8);
   size_t count = (size_t)w * h;
   // A run-length packet gives at most 128 pixels from one header byte and
   // one value.
   uint64_t least = rle ? (count + 127) / 128 * (1 + bits / 8) : (uint64_t)count * (bits / 8);
   // Checked before the allocation, so a tiny file cannot claim a huge picture. For 100 x 10
   // run-length pixels of 24 bits, least is 8 packets of 4 bytes, 32 bytes.
   if (!image_data_is_plausible(least, (size_t)(r->end - r->start)))
      return NULL;
   // Zeroed, so rows the data does not cover come out black.
   uint8_t *data = (uint8_t *)calloc(count, comp);
   if (!data)
      return NULL;
   image_byte_reader_skip(r, id_length);

   if (!cmap_type && !rle)
   {
      size_t row = (size_t)w * comp;
      for (unsigned i = 0; i < h; i++)
      {
         if (image_byte_reader_left(r) < row)
            break;
         // Rows go directly to their final place here, so this branch needs no flip: with h = 4
         // and bottom row first, i = 0 fills row 3.
         unsigned y = top_first ? i : h - 1 - i;
         memcpy(data + y * row, r->cur, row);
         r->cur += row;
      }
   }
   else
   {
      uint8_t *cmap = NULL;
      if (cmap_type)
      {
         size_t cmap_bytes = (size_t)cmap_length * comp;
         image_byte_reader_skip(r, cmap_first);
         if (image_byte_reader_left(r) < cmap_bytes)
         {
            free(data);
            return NULL;
         }
         cmap = (uint8_t *)malloc(cmap_bytes);
         if (!cmap)
         {
            free(data);
            return NULL;
         }
         memcpy(cmap, r->cur, cmap_bytes);
         r->cur += cmap_bytes;
      }

      uint8_t value[4] = {0, 0, 0, 0};
      unsigned packet_left = 0;
      bool run = false;
      bool have_value = false;
      unsigned pixel_bytes = bits / 8;
      for (size_t i = 0; i < count; i++)
      {
         if (rle && packet_left == 0)
         {
            // A header of 0x83 means a run of 4 pixels sharing one value; 0x03 means 4 pixels with
            // a value each.
            unsigned header = image_byte_reader_get8(r);
            packet_left = (header & 0x7F) + 1;
            run = (header & 0x80) != 0;
            have_value = false;
         }
         // Without run-length coding run stays false, so a new value is read for every pixel.
         if (!run || !have_value)
         {
            if (cmap)
            {
               unsigned index = image_byte_reader_get8(r);
               if (index >= cmap_length)
                  index = 0;
               memcpy(value, cmap + (size_t)index * comp, comp);
            }
            else
               for (unsigned j = 0; j < pixel_bytes; j++)
                  value[j] = image_byte_reader_get8(r);
            have_value = true;
         }
         memcpy(data + i * comp, value, comp);
         if (rle)
            packet_left--;
      }
      free(cmap);
      if (!top_first)
         tga_flip_rows(data, w, h, comp);
   }

   // Colour is stored as B, G, R; swapping must precede tga_widen, which keeps the byte order.
   if (comp >= 3)
      for (size_t i = 0; i < count; i++)
      {
         uint8_t *p = data + i * comp;
         uint8_t t = p[0];
         p[0] = p[2];
         p[2] = t;
      }

   if (comp < 4)
   {
      // tga_widen has already released the narrow buffer when it fails, so nothing is left to free
      // here.
      data = tga_widen(data, count, comp);
      if (!data)
         return NULL;
   }
   *width = w;
   *height = h;
   if (components)
      *components = comp;
   return data;
}
