/*
 * Decodes uncompressed bitmaps of 4 to 32 bits per pixel into 32-bit pixels, and swaps the red and
 * blue bytes of such pixels. The loader walks the file strictly forwards through the bounded
 * reader: file header, info header, optional masks, palette, then rows, so each field must be
 * consumed even when its value is not needed. Sizes are checked before the output is allocated,
 * and rows are put in top-down order at the end.
 */
#include "kelora-common/formats/bmp/kbmp.h"

#include <stdlib.h>
#include <string.h>

#include <emmintrin.h>

#include "kelora-common/formats/image.h"

// The mask must not be zero, since __builtin_clz is undefined for zero; callers test for that
// first.
static int bmp_high_bit(uint32_t mask)
{
   return 31 - __builtin_clz(mask);
}

// The channel of mask in value, scaled to 8 bits by moving the mask's top
// bit to bit 7 and repeating the channel's bits downwards.
static uint8_t bmp_channel(uint32_t value, uint32_t mask, int high, int count)
{
   if (!mask)
      return 0;
   uint32_t v = value & mask;
   v = high >= 7 ? v >> (high - 7) : v << (7 - high);
   // Each pass doubles the number of valid bits. With mask 0x7C00 and value 0x4000 the shift gives
   // 0x80 and one pass gives 0x80 | 0x04 = 0x84; a full channel becomes 0xF8 | 0x07 = 0xFF, so the
   // brightest value really reaches 255.
   for (int filled = count; filled < 8; filled *= 2)
      v |= v >> filled;
   return (uint8_t)v;
}

static void bmp_flip_rows(uint32_t *pixels, unsigned width, unsigned height)
{
   // Stops at half the height, or the rows would be swapped back. With 5 rows, 0 and 4 then 1 and
   // 3 change places and row 2 stays.
   for (unsigned y = 0; y < height / 2; y++)
   {
      uint32_t *a = pixels + (size_t)y * width;
      uint32_t *b = pixels + (size_t)(height - 1 - y) * width;
      for (unsigned x = 0; x < width; x++)
      {
         uint32_t t = a[x];
         a[x] = b[x];
         b[x] = t;
      }
   }
}

static uint32_t bmp_rgba(unsigned r, unsigned g, unsigned b, unsigned a)
{
   return r | (g << 8) | (b << 16) | ((uint32_t)a << 24);
}

uint8_t *bmp_load_from_memory(struct image_byte_reader *r, unsigned *width, unsigned *height, int *components)
{
   if (image_byte_reader_get8(r) != 'B' || image_byte_reader_get8(r) != 'M')
      return NULL;
   // The file size and the reserved fields are read only to move the cursor on.
   image_byte_reader_get32le(r);
   image_byte_reader_get16le(r);
   image_byte_reader_get16le(r);
   int64_t offset = image_byte_reader_get32le(r);
   uint32_t header_size = image_byte_reader_get32le(r);
   if (header_size != 12 && header_size != 40 && header_size != 56 && header_size != 108 && header_size != 124)
      return NULL;

   // The short header holds unsigned 16-bit sizes, the others signed 32-bit ones, where a negative
   // height means that the top row comes first. With 64 bits, negating the lowest 32-bit value
   // cannot overflow.
   int64_t w, h;
   if (header_size == 12)
   {
      w = image_byte_reader_get16le(r);
      h = image_byte_reader_get16le(r);
   }
   else
   {
      w = (int32_t)image_byte_reader_get32le(r);
      h = (int32_t)image_byte_reader_get32le(r);
   }
   if (image_byte_reader_get16le(r) != 1)
      return NULL;
   unsigned bpp = image_byte_reader_get16le(r);
   if (bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
      return NULL;
   bool bottom_up = h > 0;
   if (h < 0)
      h = -h;
   // Width and height come from the file: refuse what cannot be a picture
   // before anything is sized from them.
   if (w <= 0 || h <= 0 || h > INT32_MAX || !image_size_is_valid((uint64_t)w, (uint64_t)h))
      return NULL;
   // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
   // 16 bytes.
   uint64_t row_bytes_padded = ((uint64_t)w * bpp + 31) / 32 * 4;
   if (!image_data_is_plausible(row_bytes_padded * (uint64_t)h, (size_t)(r->end - r->start)))
      return NULL;

   uint32_t mr = 0, mg = 0, mb = 0, ma = 0;
   if (header_size != 12)
   {
      // Values 1 and 2 are the run-length encoded forms, which the row loops below cannot read.
      uint32_t compression = image_byte_reader_get32le(r);
      if (compression == 1 || compression == 2)
         return NULL;
      for (int i = 0; i < 5; i++)
         image_byte_reader_get32le(r);
      if (header_size == 40 || header_size == 56)
      {
         if (header_size == 56)
            for (int i = 0; i < 4; i++)
               image_byte_reader_get32le(r);
         if (bpp == 16 || bpp == 32)
            return NULL;
      }
      else
      {
         mr = image_byte_reader_get32le(r);
         mg = image_byte_reader_get32le(r);
         mb = image_byte_reader_get32le(r);
         ma = image_byte_reader_get32le(r);
         // The reads must add up to header_size, because the later skips assume the cursor is at
         // 14 + header_size. For 108: 20 bytes up to the compression field, 20 more, 16 of masks
         // and 13 * 4 = 52 here.
         for (int i = 0; i < 13; i++)
            image_byte_reader_get32le(r);
         if (header_size == 124)
            for (int i = 0; i < 4; i++)
               image_byte_reader_get32le(r);
      }
   }

   // With the longer headers the palette fills the gap between header and pixels: offset 1078 and
   // header size 40 give (1078 - 14 - 40) / 4 = 256 entries.
   int64_t palette_length = 0;
   if (header_size == 12)
   {
      if (bpp < 24)
         palette_length = (offset - 38) / 3;
   }
   else if (bpp < 16)
      palette_length = (offset - 14 - header_size) / 4;

   unsigned pw = (unsigned)w, ph = (unsigned)h;
   uint32_t *out = (uint32_t *)malloc((size_t)pw * ph * 4);
   if (!out)
      return NULL;

   if (bpp < 16)
   {
      // Zero-filled with room for every byte value, so a pixel index beyond the stored entries
      // gives 0 instead of reading stray memory.
      uint32_t palette[256] = {0};
      if (palette_length < 1 || palette_length > 256)
      {
         free(out);
         return NULL;
      }
      unsigned entry_size = header_size == 12 ? 3 : 4;
      for (int64_t i = 0; i < palette_length; i++)
      {
         unsigned b = image_byte_reader_get8(r);
         unsigned g = image_byte_reader_get8(r);
         unsigned rr = image_byte_reader_get8(r);
         if (entry_size == 4)
            image_byte_reader_get8(r);
         palette[i] = bmp_rgba(rr, g, b, 255);
      }
      image_byte_reader_skip(r, offset - 14 - header_size - palette_length * entry_size);
      // Two 4-bit pixels share a byte, and an odd last pixel takes a whole one: width 5 needs 3
      // bytes and a pad of 1.
      size_t row_bytes = bpp == 8 ? pw : (pw + 1) / 2;
      unsigned pad = (unsigned)(-row_bytes & 3);
      for (unsigned y = 0; y < ph; y++)
      {
         uint32_t *dst = out + (size_t)y * pw;
         for (unsigned x = 0; x < pw; x++)
         {
            unsigned v = image_byte_reader_get8(r);
            if (bpp == 8)
               dst[x] = palette[v];
            else
            {
               // The high half is the left pixel. The inner step of x takes the second pixel, and
               // its test keeps an odd width from writing past the row.
               dst[x] = palette[v >> 4];
               if (++x < pw)
                  dst[x] = palette[v & 15];
            }
         }
         image_byte_reader_skip(r, pad);
      }
   }
   else if (bpp == 24)
   {
      // An offset that points inside the headers makes this negative, which moves the reader to
      // its end; the pixels then come out as opaque black.
      image_byte_reader_skip(r, offset - 14 - header_size);
      unsigned pad = (unsigned)(-(size_t)pw * 3 & 3);
      for (unsigned y = 0; y < ph; y++)
      {
         uint32_t *dst = out + (size_t)y * pw;
         for (unsigned x = 0; x < pw; x++)
         {
            unsigned b = image_byte_reader_get8(r);
            unsigned g = image_byte_reader_get8(r);
            unsigned rr = image_byte_reader_get8(r);
            dst[x] = bmp_rgba(rr, g, b, 255);
         }
         image_byte_reader_skip(r, pad);
      }
   }
   else
   {
      image_byte_reader_skip(r, offset - 14 - header_size);
      // These masks match the byte order B, G, R, A in the file, so the bytes can be taken as they
      // are, with the same result as the general path.
      bool direct = bpp == 32 && mr == 0x00FF0000u && mg == 0x0000FF00u && mb == 0x000000FFu && ma == 0xFF000000u;
      if (!direct && (!mr || !mg || !mb))
      {
         free(out);
         return NULL;
      }
      // Worked out once, as the masks hold for the whole picture. A zero alpha mask gets a dummy 0
      // here, and the pixel loop then uses 255.
      int hr = mr ? bmp_high_bit(mr) : 0, cr = __builtin_popcount(mr);
      int hg = mg ? bmp_high_bit(mg) : 0, cg = __builtin_popcount(mg);
      int hb = mb ? bmp_high_bit(mb) : 0, cb = __builtin_popcount(mb);
      int ha = ma ? bmp_high_bit(ma) : 0, ca = __builtin_popcount(ma);
      unsigned pad = bpp == 16 ? (unsigned)(-(size_t)pw * 2 & 3) : 0;
      for (unsigned y = 0; y < ph; y++)
      {
         uint32_t *dst = out + (size_t)y * pw;
         for (unsigned x = 0; x < pw; x++)
         {
            if (direct)
            {
               unsigned b = image_byte_reader_get8(r);
               unsigned g = image_byte_reader_get8(r);
               unsigned rr = image_byte_reader_get8(r);
               unsigned a = image_byte_reader_get8(r);
               dst[x] = bmp_rgba(rr, g, b, a);
               continue;
            }
            uint32_t v = bpp == 16 ? image_byte_reader_get16le(r) : image_byte_reader_get32le(r);
            dst[x] = bmp_rgba(bmp_channel(v, mr, hr, cr), bmp_channel(v, mg, hg, cg), bmp_channel(v, mb, hb, cb),
                              ma ? bmp_channel(v, ma, ha, ca) : 255);
         }
         image_byte_reader_skip(r, pad);
      }
   }

   // A positive height means the file stores the bottom row first.
   if (bottom_up)
      bmp_flip_rows(out, pw, ph);
   *width = pw;
   *height = ph;
   if (components)
      *components = ma ? 4 : 3;
   return (uint8_t *)out;
}

// Handles 16 pixels per round as four vectors and the rest singly: 20 pixels take one round and
// four single steps. Alpha and green stay in place, so 0xFF332211 becomes 0xFF112233. Unaligned
// loads and stores let the buffer start at any pixel.
void bmp_convert_pixels(uint32_t *pixels, unsigned width, unsigned height)
{
   size_t count = (size_t)width * height;
   size_t i = 0;
   const __m128i keep = _mm_set1_epi32((int)0xFF00FF00u);
   const __m128i low = _mm_set1_epi32(0xFF);
   for (; i + 16 <= count; i += 16)
      for (int k = 0; k < 4; k++)
      {
         __m128i *p = (__m128i *)(pixels + i + k * 4);
         __m128i c = _mm_loadu_si128(p);
         __m128i swapped =
            _mm_or_si128(_mm_and_si128(c, keep), _mm_or_si128(_mm_slli_epi32(_mm_and_si128(c, low), 16),
                                                              _mm_and_si128(_mm_srli_epi32(c, 16), low)));
         _mm_storeu_si128(p, swapped);
      }
   for (; i < count; i++)
   {
      uint32_t c = pixels[i];
      pixels[i] = (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
   }
}
