#include "kelora-common/formats/jpeg/kjpeg.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "kelora-common/formats/image.h"
#include "kelora-common/formats/image_byte_reader.h"

#define JPEG_FAST_BITS 9
#define JPEG_MARKER_NONE 0xFF

// Coefficients arrive in zigzag order; the extra entries let a corrupt
// run index one past the block without leaving the table.
static const uint8_t jpeg_dezigzag[64 + 15] = {
   0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
   63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
};

struct jpeg_huffman
{
   bool defined;
   uint8_t fast[1 << JPEG_FAST_BITS];
   uint16_t code[256];
   uint8_t values[256];
   uint8_t size[257];
   uint32_t maxcode[18];
   int delta[17];
};

struct jpeg_component
{
   int id;
   int h, v;
   int tq;
   int hd, ha;
   int dc_pred;
   int x, y;
   int w2, h2;
   uint8_t *raw_data;
   uint8_t *data;
   short *raw_coeff;
   short *coeff;
   int coeff_w, coeff_h;
   uint8_t *line_buf;
};

struct jpeg_decoder
{
   struct image_byte_reader r;
   unsigned width, height;
   int components;
   struct jpeg_component comp[3];
   int h_max, v_max;
   int mcu_w, mcu_h;
   int mcus_x, mcus_y;
   uint8_t dequant[4][64];
   struct jpeg_huffman huff_dc[4];
   struct jpeg_huffman huff_ac[4];
   int16_t fast_ac[4][1 << JPEG_FAST_BITS];

   uint32_t code_buffer;
   int code_bits;
   uint8_t marker;
   bool nomore;
   int restart_interval;
   int todo;
   int eob_run;

   int scan_n;
   int order[4];
   int spec_start, spec_end;
   int succ_high, succ_low;
   bool progressive;
};

static unsigned jpeg_get16(struct image_byte_reader *r)
{
   unsigned hi = image_byte_reader_get8(r);
   return (hi << 8) | image_byte_reader_get8(r);
}

static bool jpeg_build_huffman(struct jpeg_huffman *h, const int *count)
{
   int k = 0;
   for (int i = 0; i < 16; i++)
      for (int j = 0; j < count[i]; j++)
         h->size[k++] = (uint8_t)(i + 1);
   h->size[k] = 0;

   unsigned code = 0;
   k = 0;
   for (int j = 1; j <= 16; j++)
   {
      h->delta[j] = k - (int)code;
      if (h->size[k] == j)
      {
         while (h->size[k] == j)
            h->code[k++] = (uint16_t)code++;
         // Canonical codes of one length must fit in that many bits.
         if (code - 1 >= (1u << j))
            return false;
      }
      h->maxcode[j] = code << (16 - j);
      code <<= 1;
   }
   h->maxcode[17] = 0xFFFFFFFFu;

   memset(h->fast, 255, sizeof(h->fast));
   for (int i = 0; i < k; i++)
   {
      int s = h->size[i];
      if (s <= JPEG_FAST_BITS)
      {
         int c = h->code[i] << (JPEG_FAST_BITS - s);
         int m = 1 << (JPEG_FAST_BITS - s);
         for (int j = 0; j < m; j++)
            h->fast[c + j] = (uint8_t)i;
      }
   }
   h->defined = true;
   return true;
}

// Small run/size pairs whose value fits in the 9-bit prefix decode in
// one lookup: value << 8 | run << 4 | total bits.
static void jpeg_build_fast_ac(int16_t *fast_ac, const struct jpeg_huffman *h)
{
   for (int i = 0; i < (1 << JPEG_FAST_BITS); i++)
   {
      uint8_t fast = h->fast[i];
      fast_ac[i] = 0;
      if (fast == 255)
         continue;
      int rs = h->values[fast];
      int run = (rs >> 4) & 15;
      int magbits = rs & 15;
      int len = h->size[fast];
      if (magbits && len + magbits <= JPEG_FAST_BITS)
      {
         int k = ((i << len) & ((1 << JPEG_FAST_BITS) - 1)) >> (JPEG_FAST_BITS - magbits);
         int m = 1 << (magbits - 1);
         if (k < m)
            k += (int)((~0u) << magbits) + 1;
         if (k >= -128 && k <= 127)
            fast_ac[i] = (int16_t)(k * 256 + run * 16 + len + magbits);
      }
   }
}

// Fills the bit buffer to more than 24 bits. Stuffed 0xFF 0x00 pairs are
// data bytes; a marker stops the reading, and zeros are supplied from
// there on, as at the end of the data.
static void jpeg_grow_buffer(struct jpeg_decoder *j)
{
   do
   {
      unsigned b = 0;
      if (!j->nomore)
      {
         b = image_byte_reader_get8(&j->r);
         if (b == 0xFF)
         {
            unsigned c = image_byte_reader_get8(&j->r);
            while (c == 0xFF)
               c = image_byte_reader_get8(&j->r);
            if (c != 0)
            {
               j->marker = (uint8_t)c;
               j->nomore = true;
               b = 0;
            }
         }
      }
      j->code_buffer |= b << (24 - j->code_bits);
      j->code_bits += 8;
   } while (j->code_bits <= 24);
}

static const uint32_t jpeg_bmask[17] = {
   0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535,
};

// The next Huffman symbol, or -1 for a code the table does not hold.
static int jpeg_huff_decode(struct jpeg_decoder *j, const struct jpeg_huffman *h)
{
   if (j->code_bits < 16)
      jpeg_grow_buffer(j);

   int c = (j->code_buffer >> (32 - JPEG_FAST_BITS)) & ((1 << JPEG_FAST_BITS) - 1);
   int k = h->fast[c];
   if (k < 255)
   {
      int s = h->size[k];
      if (s > j->code_bits)
         return -1;
      j->code_buffer <<= s;
      j->code_bits -= s;
      return h->values[k];
   }

   uint32_t temp = j->code_buffer >> 16;
   for (k = JPEG_FAST_BITS + 1;; k++)
      if (temp < h->maxcode[k])
         break;
   if (k == 17 || k > j->code_bits)
   {
      j->code_bits = 0;
      return -1;
   }
   c = (int)((j->code_buffer >> (32 - k)) & jpeg_bmask[k]) + h->delta[k];
   if (c < 0 || c > 255 || h->size[c] != k)
      return -1;
   j->code_buffer <<= k;
   j->code_bits -= k;
   return h->values[c];
}

// n (at most 16) bits read as a signed coefficient of category n.
static int jpeg_extend_receive(struct jpeg_decoder *j, int n)
{
   if (n == 0)
      return 0;
   if (j->code_bits < n)
      jpeg_grow_buffer(j);
   int sign = (int32_t)j->code_buffer >> 31;
   uint32_t k = (j->code_buffer << n) | (j->code_buffer >> (32 - n));
   j->code_buffer = k & ~jpeg_bmask[n];
   k &= jpeg_bmask[n];
   j->code_bits -= n;
   return (int)k + ((int)(((~0u) << n) + 1) & ~sign);
}

static unsigned jpeg_get_bits(struct jpeg_decoder *j, int n)
{
   if (j->code_bits < n)
      jpeg_grow_buffer(j);
   uint32_t k = (j->code_buffer << n) | (j->code_buffer >> (32 - n));
   j->code_buffer = k & ~jpeg_bmask[n];
   j->code_bits -= n;
   return k & jpeg_bmask[n];
}

static unsigned jpeg_get_bit(struct jpeg_decoder *j)
{
   if (j->code_bits < 1)
      jpeg_grow_buffer(j);
   uint32_t k = j->code_buffer;
   j->code_buffer <<= 1;
   j->code_bits--;
   return k >> 31;
}

static bool jpeg_decode_block(struct jpeg_decoder *j, short *block, int hd, int ha,
      struct jpeg_component *c, const uint8_t *dequant)
{
   memset(block, 0, 64 * sizeof(short));
   int t = jpeg_huff_decode(j, &j->huff_dc[hd]);
   if (t < 0 || t > 16)
      return false;
   // Predictors wrap rather than overflow on corrupt data.
   c->dc_pred = (int)((unsigned)c->dc_pred + (unsigned)jpeg_extend_receive(j, t));
   block[0] = (short)((unsigned)c->dc_pred * dequant[0]);

   const struct jpeg_huffman *hac = &j->huff_ac[ha];
   const int16_t *fac = j->fast_ac[ha];
   int k = 1;
   do
   {
      if (j->code_bits < 16)
         jpeg_grow_buffer(j);
      int cidx = (j->code_buffer >> (32 - JPEG_FAST_BITS)) & ((1 << JPEG_FAST_BITS) - 1);
      int r = fac[cidx];
      if (r)
      {
         int s = r & 15;
         k += (r >> 4) & 15;
         if (k > 63 || s > j->code_bits)
            return false;
         j->code_buffer <<= s;
         j->code_bits -= s;
         int zig = jpeg_dezigzag[k++];
         block[zig] = (short)((r >> 8) * dequant[zig]);
         continue;
      }
      int rs = jpeg_huff_decode(j, hac);
      if (rs < 0)
         return false;
      int s = rs & 15;
      r = rs >> 4;
      if (s == 0)
      {
         if (rs != 0xF0)
            break;
         k += 16;
      }
      else
      {
         k += r;
         if (k > 63)
            return false;
         int zig = jpeg_dezigzag[k++];
         block[zig] = (short)(jpeg_extend_receive(j, s) * dequant[zig]);
      }
   } while (k < 64);
   return true;
}

static bool jpeg_decode_block_prog_dc(struct jpeg_decoder *j, short *block, struct jpeg_component *c)
{
   if (j->succ_high == 0)
   {
      memset(block, 0, 64 * sizeof(short));
      int t = jpeg_huff_decode(j, &j->huff_dc[c->hd]);
      if (t < 0 || t > 16)
         return false;
      c->dc_pred = (int)((unsigned)c->dc_pred + (unsigned)jpeg_extend_receive(j, t));
      block[0] = (short)((unsigned)c->dc_pred << j->succ_low);
   }
   else if (jpeg_get_bit(j))
      block[0] = (short)(block[0] + (1 << j->succ_low));
   return true;
}

static bool jpeg_decode_block_prog_ac(struct jpeg_decoder *j, short *block, int ha)
{
   const struct jpeg_huffman *hac = &j->huff_ac[ha];
   int k;

   if (j->succ_high == 0)
   {
      int shift = j->succ_low;
      if (j->eob_run)
      {
         j->eob_run--;
         return true;
      }
      k = j->spec_start;
      do
      {
         int rs = jpeg_huff_decode(j, hac);
         if (rs < 0)
            return false;
         int s = rs & 15;
         int r = rs >> 4;
         if (s == 0)
         {
            if (r < 15)
            {
               j->eob_run = 1 << r;
               if (r)
                  j->eob_run += (int)jpeg_get_bits(j, r);
               j->eob_run--;
               break;
            }
            k += 16;
         }
         else
         {
            k += r;
            if (k > j->spec_end)
               return false;
            int zig = jpeg_dezigzag[k++];
            block[zig] = (short)(jpeg_extend_receive(j, s) * (1 << shift));
         }
      } while (k <= j->spec_end);
      return true;
   }

   // Refinement: one correction bit per coefficient already nonzero, and
   // new coefficients of magnitude 1 placed among the zero ones.
   short bit = (short)(1 << j->succ_low);
   k = j->spec_start;
   if (j->eob_run == 0)
   {
      for (; k <= j->spec_end; k++)
      {
         int rs = jpeg_huff_decode(j, hac);
         if (rs < 0)
            return false;
         int s = rs & 15;
         int r = rs >> 4;
         if (s == 0)
         {
            if (r < 15)
            {
               j->eob_run = (1 << r);
               if (r)
                  j->eob_run += (int)jpeg_get_bits(j, r);
               break;
            }
         }
         else
         {
            if (s != 1)
               return false;
            s = jpeg_get_bit(j) ? bit : -bit;
         }

         while (k <= j->spec_end)
         {
            short *p = &block[jpeg_dezigzag[k]];
            if (*p != 0)
            {
               if (jpeg_get_bit(j) && (*p & bit) == 0)
                  *p = (short)(*p > 0 ? *p + bit : *p - bit);
            }
            else
            {
               if (r == 0)
                  break;
               r--;
            }
            k++;
         }
         if (s)
         {
            if (k > j->spec_end)
               return false;
            block[jpeg_dezigzag[k]] = (short)s;
         }
      }
   }
   if (j->eob_run > 0)
   {
      for (; k <= j->spec_end; k++)
      {
         short *p = &block[jpeg_dezigzag[k]];
         if (*p != 0 && jpeg_get_bit(j) && (*p & bit) == 0)
            *p = (short)(*p > 0 ? *p + bit : *p - bit);
      }
      j->eob_run--;
   }
   return true;
}

static inline uint8_t jpeg_clamp(int64_t x)
{
   if ((uint64_t)x > 255)
      return x < 0 ? 0 : 255;
   return (uint8_t)x;
}

#define JPEG_F2F(x) ((int)((x) * 8192 + 0.5))
#define JPEG_FSH(x) ((x) * 8192)

// One 1-D pass of the separable integer transform of T.81 A.3.3.
#define JPEG_IDCT_1D(s0, s1, s2, s3, s4, s5, s6, s7)                      \
   int64_t t0, t1, t2, t3, p1, p2, p3, p4, p5, x0, x1, x2, x3;           \
   p2 = s2;                                                              \
   p3 = s6;                                                              \
   p1 = (p2 + p3) * JPEG_F2F(0.5411961f);                                \
   t2 = p1 + p3 * JPEG_F2F(-1.847759065f);                               \
   t3 = p1 + p2 * JPEG_F2F(0.765366865f);                                \
   p2 = s0;                                                              \
   p3 = s4;                                                              \
   t0 = JPEG_FSH(p2 + p3);                                               \
   t1 = JPEG_FSH(p2 - p3);                                               \
   x0 = t0 + t3;                                                         \
   x3 = t0 - t3;                                                         \
   x1 = t1 + t2;                                                         \
   x2 = t1 - t2;                                                         \
   t0 = s7;                                                              \
   t1 = s5;                                                              \
   t2 = s3;                                                              \
   t3 = s1;                                                              \
   p3 = t0 + t2;                                                         \
   p4 = t1 + t3;                                                         \
   p1 = t0 + t3;                                                         \
   p2 = t1 + t2;                                                         \
   p5 = (p3 + p4) * JPEG_F2F(1.175875602f);                              \
   t0 = t0 * JPEG_F2F(0.298631336f);                                     \
   t1 = t1 * JPEG_F2F(2.053119869f);                                     \
   t2 = t2 * JPEG_F2F(3.072711026f);                                     \
   t3 = t3 * JPEG_F2F(1.501321110f);                                     \
   p1 = p5 + p1 * JPEG_F2F(-0.899976223f);                               \
   p2 = p5 + p2 * JPEG_F2F(-2.562915447f);                               \
   p3 = p3 * JPEG_F2F(-1.961570560f);                                    \
   p4 = p4 * JPEG_F2F(-0.390180644f);                                    \
   t3 += p1 + p4;                                                        \
   t2 += p2 + p3;                                                        \
   t1 += p2 + p4;                                                        \
   t0 += p1 + p3;

static void jpeg_idct_block(uint8_t *out, int out_stride, const short *data)
{
   int val[64];
   int *v = val;
   const short *d = data;

   // 64-bit sums: corrupt coefficients would overflow 32 bits in the
   // row pass.
   for (int i = 0; i < 8; i++, d++, v++)
   {
      if (d[8] == 0 && d[16] == 0 && d[24] == 0 && d[32] == 0 && d[40] == 0 && d[48] == 0
            && d[56] == 0)
      {
         int dcterm = d[0] * 4;
         v[0] = v[8] = v[16] = v[24] = v[32] = v[40] = v[48] = v[56] = dcterm;
      }
      else
      {
         JPEG_IDCT_1D(d[0], d[8], d[16], d[24], d[32], d[40], d[48], d[56])
         x0 += 1024;
         x1 += 1024;
         x2 += 1024;
         x3 += 1024;
         v[0] = (int)((x0 + t3) >> 11);
         v[56] = (int)((x0 - t3) >> 11);
         v[8] = (int)((x1 + t2) >> 11);
         v[48] = (int)((x1 - t2) >> 11);
         v[16] = (int)((x2 + t1) >> 11);
         v[40] = (int)((x2 - t1) >> 11);
         v[24] = (int)((x3 + t0) >> 11);
         v[32] = (int)((x3 - t0) >> 11);
      }
   }

   v = val;
   for (int i = 0; i < 8; i++, v += 8, out += out_stride)
   {
      JPEG_IDCT_1D(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7])
      x0 += 131072 + (128 << 18);
      x1 += 131072 + (128 << 18);
      x2 += 131072 + (128 << 18);
      x3 += 131072 + (128 << 18);
      out[0] = jpeg_clamp((x0 + t3) >> 18);
      out[7] = jpeg_clamp((x0 - t3) >> 18);
      out[1] = jpeg_clamp((x1 + t2) >> 18);
      out[6] = jpeg_clamp((x1 - t2) >> 18);
      out[2] = jpeg_clamp((x2 + t1) >> 18);
      out[5] = jpeg_clamp((x2 - t1) >> 18);
      out[3] = jpeg_clamp((x3 + t0) >> 18);
      out[4] = jpeg_clamp((x3 - t0) >> 18);
   }
}

static void jpeg_reset(struct jpeg_decoder *j)
{
   j->code_bits = 0;
   j->code_buffer = 0;
   j->nomore = false;
   for (int i = 0; i < j->components; i++)
      j->comp[i].dc_pred = 0;
   j->marker = JPEG_MARKER_NONE;
   j->todo = j->restart_interval ? j->restart_interval : INT_MAX;
   j->eob_run = 0;
}

static bool jpeg_is_restart(uint8_t marker)
{
   return marker >= 0xD0 && marker <= 0xD7;
}

// After each MCU: at the end of a restart interval the next marker must
// be RSTn, which resets the decoder; any other marker ends the scan.
// Returns false when the scan has ended.
static bool jpeg_next_mcu(struct jpeg_decoder *j)
{
   if (--j->todo > 0)
      return true;
   j->code_bits = 0;
   j->code_buffer = 0;
   if (j->marker == JPEG_MARKER_NONE)
      jpeg_grow_buffer(j);
   if (!jpeg_is_restart(j->marker))
      return false;
   jpeg_reset(j);
   return true;
}

static bool jpeg_parse_entropy_coded_data(struct jpeg_decoder *j)
{
   jpeg_reset(j);
   short data[64];

   if (j->scan_n == 1)
   {
      struct jpeg_component *c = &j->comp[j->order[0]];
      // A single-component scan walks only the blocks the component's
      // own size needs, not the MCU padding.
      int w = (c->x + 7) >> 3;
      int h = (c->y + 7) >> 3;
      for (int y = 0; y < h; y++)
         for (int x = 0; x < w; x++)
         {
            bool ok;
            if (!j->progressive)
            {
               ok = jpeg_decode_block(j, data, c->hd, c->ha, c, j->dequant[c->tq]);
               if (ok)
                  jpeg_idct_block(c->data + c->w2 * y * 8 + x * 8, c->w2, data);
            }
            else
            {
               short *block = c->coeff + 64 * (x + y * c->coeff_w);
               ok = j->spec_start == 0 ? jpeg_decode_block_prog_dc(j, block, c)
                                       : jpeg_decode_block_prog_ac(j, block, c->ha);
            }
            if (!ok)
               return false;
            if (!jpeg_next_mcu(j))
               return true;
         }
      return true;
   }

   for (int my = 0; my < j->mcus_y; my++)
      for (int mx = 0; mx < j->mcus_x; mx++)
      {
         for (int k = 0; k < j->scan_n; k++)
         {
            struct jpeg_component *c = &j->comp[j->order[k]];
            for (int y = 0; y < c->v; y++)
               for (int x = 0; x < c->h; x++)
               {
                  int bx = mx * c->h + x;
                  int by = my * c->v + y;
                  if (!j->progressive)
                  {
                     if (!jpeg_decode_block(j, data, c->hd, c->ha, c, j->dequant[c->tq]))
                        return false;
                     jpeg_idct_block(c->data + c->w2 * by * 8 + bx * 8, c->w2, data);
                  }
                  else if (!jpeg_decode_block_prog_dc(j, c->coeff + 64 * (bx + by * c->coeff_w), c))
                     return false;
               }
         }
         if (!jpeg_next_mcu(j))
            return true;
      }
   return true;
}

static void jpeg_finish_progressive(struct jpeg_decoder *j)
{
   for (int n = 0; n < j->components; n++)
   {
      struct jpeg_component *c = &j->comp[n];
      const uint8_t *q = j->dequant[c->tq];
      for (int y = 0; y < c->coeff_h; y++)
         for (int x = 0; x < c->coeff_w; x++)
         {
            short *block = c->coeff + 64 * (x + y * c->coeff_w);
            for (int k = 0; k < 64; k++)
               block[k] = (short)(block[k] * q[k]);
            jpeg_idct_block(c->data + c->w2 * y * 8 + x * 8, c->w2, block);
         }
   }
}

static bool jpeg_process_marker(struct jpeg_decoder *j, unsigned m)
{
   struct image_byte_reader *r = &j->r;
   int length;

   switch (m)
   {
      case 0xDD:
         if (jpeg_get16(r) != 4)
            return false;
         j->restart_interval = (int)jpeg_get16(r);
         return true;

      case 0xDB:
         length = (int)jpeg_get16(r) - 2;
         while (length > 0)
         {
            unsigned pq = image_byte_reader_get8(r);
            unsigned p = pq >> 4, t = pq & 15;
            if (p != 0 || t > 3)
               return false;
            for (int i = 0; i < 64; i++)
               j->dequant[t][jpeg_dezigzag[i]] = image_byte_reader_get8(r);
            length -= 65;
         }
         return length == 0;

      case 0xC4:
         length = (int)jpeg_get16(r) - 2;
         while (length > 0)
         {
            int count[16], total = 0;
            unsigned q = image_byte_reader_get8(r);
            unsigned tc = q >> 4, th = q & 15;
            if (tc > 1 || th > 3)
               return false;
            for (int i = 0; i < 16; i++)
            {
               count[i] = image_byte_reader_get8(r);
               total += count[i];
            }
            length -= 17;
            // A table holds at most 256 symbols, all inside its segment.
            if (total > 256 || total > length)
               return false;
            struct jpeg_huffman *h = tc == 0 ? &j->huff_dc[th] : &j->huff_ac[th];
            h->defined = false;
            for (int i = 0; i < total; i++)
               h->values[i] = image_byte_reader_get8(r);
            if (!jpeg_build_huffman(h, count))
               return false;
            if (tc != 0)
               jpeg_build_fast_ac(j->fast_ac[th], h);
            length -= total;
         }
         return length == 0;
   }

   if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE)
   {
      length = (int)jpeg_get16(r);
      if (length < 2)
         r->cur = r->end;
      else
         image_byte_reader_skip(r, length - 2);
      return true;
   }
   return false;
}

static bool jpeg_process_scan_header(struct jpeg_decoder *j)
{
   struct image_byte_reader *r = &j->r;
   unsigned length = jpeg_get16(r);
   j->scan_n = image_byte_reader_get8(r);
   if (j->scan_n < 1 || j->scan_n > 4 || j->scan_n > j->components)
      return false;
   if (length != 6 + 2u * j->scan_n)
      return false;
   for (int i = 0; i < j->scan_n; i++)
   {
      int id = image_byte_reader_get8(r);
      unsigned q = image_byte_reader_get8(r);
      int which;
      for (which = 0; which < j->components; which++)
         if (j->comp[which].id == id)
            break;
      if (which == j->components)
         return false;
      j->comp[which].hd = (int)(q >> 4);
      j->comp[which].ha = (int)(q & 15);
      if (j->comp[which].hd > 3 || j->comp[which].ha > 3)
         return false;
      j->order[i] = which;
   }

   j->spec_start = image_byte_reader_get8(r);
   j->spec_end = image_byte_reader_get8(r);
   unsigned aa = image_byte_reader_get8(r);
   j->succ_high = (int)(aa >> 4);
   j->succ_low = (int)(aa & 15);
   if (j->progressive)
   {
      if (j->spec_start > 63 || j->spec_end > 63 || j->spec_start > j->spec_end
            || j->succ_high > 13 || j->succ_low > 13)
         return false;
      // DC scans carry no AC band, and AC bands are coded one component
      // at a time.
      if (j->spec_start == 0 && j->spec_end != 0)
         return false;
      if (j->spec_start != 0 && j->scan_n != 1)
         return false;
   }
   else
   {
      if (j->spec_start != 0 || j->succ_high != 0 || j->succ_low != 0)
         return false;
      j->spec_end = 63;
   }

   for (int i = 0; i < j->scan_n; i++)
   {
      const struct jpeg_component *c = &j->comp[j->order[i]];
      bool need_dc = !j->progressive || (j->spec_start == 0 && j->succ_high == 0);
      bool need_ac = !j->progressive || j->spec_start != 0;
      if ((need_dc && !j->huff_dc[c->hd].defined) || (need_ac && !j->huff_ac[c->ha].defined))
         return false;
   }
   return true;
}

static bool jpeg_process_frame_header(struct jpeg_decoder *j)
{
   struct image_byte_reader *r = &j->r;
   unsigned length = jpeg_get16(r);
   if (length < 11)
      return false;
   if (image_byte_reader_get8(r) != 8)
      return false;
   j->height = jpeg_get16(r);
   j->width = jpeg_get16(r);
   if (j->height == 0 || j->width == 0)
      return false;
   int c = image_byte_reader_get8(r);
   if (c != 1 && c != 3)
      return false;
   j->components = c;
   if (length != 8 + 3u * c)
      return false;

   j->h_max = 1;
   j->v_max = 1;
   for (int i = 0; i < c; i++)
   {
      struct jpeg_component *comp = &j->comp[i];
      comp->id = image_byte_reader_get8(r);
      if (comp->id != i + 1 && comp->id != i)
         return false;
      unsigned q = image_byte_reader_get8(r);
      comp->h = (int)(q >> 4);
      comp->v = (int)(q & 15);
      if (comp->h < 1 || comp->h > 4 || comp->v < 1 || comp->v > 4)
         return false;
      comp->tq = image_byte_reader_get8(r);
      if (comp->tq > 3)
         return false;
      if (comp->h > j->h_max)
         j->h_max = comp->h;
      if (comp->v > j->v_max)
         j->v_max = comp->v;
   }
   if ((uint64_t)j->width * c * j->height > (UINT64_C(1) << 30))
      return false;
   if (!image_size_is_valid(j->width, j->height))
      return false;
   // Upsampling works by whole ratios only.
   for (int i = 0; i < c; i++)
      if (j->h_max % j->comp[i].h || j->v_max % j->comp[i].v)
         return false;

   j->mcu_w = j->h_max * 8;
   j->mcu_h = j->v_max * 8;
   j->mcus_x = (int)((j->width + j->mcu_w - 1) / j->mcu_w);
   j->mcus_y = (int)((j->height + j->mcu_h - 1) / j->mcu_h);

   for (int i = 0; i < c; i++)
   {
      struct jpeg_component *comp = &j->comp[i];
      comp->x = (int)((j->width * comp->h + j->h_max - 1) / j->h_max);
      comp->y = (int)((j->height * comp->v + j->v_max - 1) / j->v_max);
      comp->w2 = j->mcus_x * comp->h * 8;
      comp->h2 = j->mcus_y * comp->v * 8;
      comp->raw_data = (uint8_t *)malloc((size_t)comp->w2 * comp->h2 + 15);
      if (!comp->raw_data)
         return false;
      comp->data = (uint8_t *)(((uintptr_t)comp->raw_data + 15) & ~(uintptr_t)15);
      if (j->progressive)
      {
         comp->coeff_w = comp->w2 / 8;
         comp->coeff_h = comp->h2 / 8;
         comp->raw_coeff = (short *)calloc((size_t)comp->w2 * comp->h2 + 8, sizeof(short));
         if (!comp->raw_coeff)
            return false;
         comp->coeff = (short *)(((uintptr_t)comp->raw_coeff + 15) & ~(uintptr_t)15);
      }
   }
   return true;
}

static unsigned jpeg_get_marker(struct jpeg_decoder *j)
{
   if (j->marker != JPEG_MARKER_NONE)
   {
      unsigned m = j->marker;
      j->marker = JPEG_MARKER_NONE;
      return m;
   }
   if (image_byte_reader_get8(&j->r) != 0xFF)
      return JPEG_MARKER_NONE;
   unsigned m = 0xFF;
   while (m == 0xFF && !image_byte_reader_at_end(&j->r))
      m = image_byte_reader_get8(&j->r);
   return m;
}

static bool jpeg_is_frame(unsigned m)
{
   return m == 0xC0 || m == 0xC1 || m == 0xC2;
}

static bool jpeg_decode(struct jpeg_decoder *j)
{
   j->marker = JPEG_MARKER_NONE;
   if (jpeg_get_marker(j) != 0xD8)
      return false;
   unsigned m = jpeg_get_marker(j);
   while (!jpeg_is_frame(m))
   {
      if (!jpeg_process_marker(j, m))
         return false;
      m = jpeg_get_marker(j);
   }
   j->progressive = m == 0xC2;
   if (!jpeg_process_frame_header(j))
      return false;

   for (m = jpeg_get_marker(j); m != 0xD9; m = jpeg_get_marker(j))
   {
      if (m == 0xDA)
      {
         if (!jpeg_process_scan_header(j))
            return false;
         if (!jpeg_parse_entropy_coded_data(j))
            return false;
         if (j->marker == JPEG_MARKER_NONE)
         {
            unsigned x;
            while ((x = image_byte_reader_get8(&j->r)) == 0 && !image_byte_reader_at_end(&j->r))
               ;
            if (x != 0xFF)
               return false;
            j->marker = image_byte_reader_get8(&j->r);
         }
      }
      else if (!jpeg_process_marker(j, m))
         return false;
   }
   if (j->progressive)
      jpeg_finish_progressive(j);
   return true;
}

// Upsamplers: one output row of w * hs samples from the nearer and the
// farther source row of w samples.
static const uint8_t *jpeg_resample_row_1(uint8_t *, const uint8_t *in_near, const uint8_t *,
      int, int)
{
   return in_near;
}

static const uint8_t *jpeg_resample_row_v_2(uint8_t *out, const uint8_t *in_near,
      const uint8_t *in_far, int w, int)
{
   for (int i = 0; i < w; i++)
      out[i] = (uint8_t)((3 * in_near[i] + in_far[i] + 2) >> 2);
   return out;
}

static const uint8_t *jpeg_resample_row_h_2(uint8_t *out, const uint8_t *in_near,
      const uint8_t *, int w, int)
{
   const uint8_t *in = in_near;
   if (w == 1)
   {
      out[0] = out[1] = in[0];
      return out;
   }
   out[0] = in[0];
   out[1] = (uint8_t)((in[0] * 3 + in[1] + 2) >> 2);
   int i;
   // Rounding biases alternate (1, 2) as in the reference decoders, so
   // that halfway values do not all round the same way.
   for (i = 1; i < w - 1; i++)
   {
      int n = 3 * in[i];
      out[i * 2 + 0] = (uint8_t)((n + in[i - 1] + 1) >> 2);
      out[i * 2 + 1] = (uint8_t)((n + in[i + 1] + 2) >> 2);
   }
   out[i * 2 + 0] = (uint8_t)((in[w - 1] * 3 + in[w - 2] + 1) >> 2);
   out[i * 2 + 1] = in[w - 1];
   return out;
}

static const uint8_t *jpeg_resample_row_hv_2(uint8_t *out, const uint8_t *in_near,
      const uint8_t *in_far, int w, int)
{
   if (w == 1)
   {
      out[0] = out[1] = (uint8_t)((3 * in_near[0] + in_far[0] + 2) >> 2);
      return out;
   }
   int t1 = 3 * in_near[0] + in_far[0];
   out[0] = (uint8_t)((t1 + 2) >> 2);
   for (int i = 1; i < w; i++)
   {
      int t0 = t1;
      t1 = 3 * in_near[i] + in_far[i];
      out[i * 2 - 1] = (uint8_t)((3 * t0 + t1 + 8) >> 4);
      out[i * 2] = (uint8_t)((3 * t1 + t0 + 8) >> 4);
   }
   out[w * 2 - 1] = (uint8_t)((t1 + 2) >> 2);
   return out;
}

static const uint8_t *jpeg_resample_row_generic(uint8_t *out, const uint8_t *in_near,
      const uint8_t *, int w, int hs)
{
   for (int i = 0; i < w; i++)
      for (int k = 0; k < hs; k++)
         out[i * hs + k] = in_near[i];
   return out;
}

typedef const uint8_t *(*jpeg_resample_fn)(uint8_t *, const uint8_t *, const uint8_t *, int, int);

struct jpeg_resample
{
   jpeg_resample_fn fn;
   const uint8_t *line0, *line1;
   int hs, vs;
   int w_lores;
   int ystep;
   int ypos;
};

// 16-bit fixed point with each term rounded on its own, as the reference
// decoders do, so that results agree with theirs within one step.
static void jpeg_ycbcr_to_rgba(uint8_t *out, const uint8_t *y, const uint8_t *pcb,
      const uint8_t *pcr, unsigned count)
{
   for (unsigned i = 0; i < count; i++)
   {
      int cr = pcr[i] - 128;
      int cb = pcb[i] - 128;
      out[0] = jpeg_clamp(y[i] + ((91881 * cr + 32768) >> 16));
      out[1] = jpeg_clamp(y[i] + ((-22554 * cb - 46802 * cr + 32768) >> 16));
      out[2] = jpeg_clamp(y[i] + ((116130 * cb + 32768) >> 16));
      out[3] = 255;
      out += 4;
   }
}

static uint8_t *jpeg_output(struct jpeg_decoder *j)
{
   struct jpeg_resample res[3];
   const uint8_t *rows[3];
   int n = j->components;

   for (int k = 0; k < n; k++)
   {
      struct jpeg_component *c = &j->comp[k];
      c->line_buf = (uint8_t *)malloc(j->width + 3);
      if (!c->line_buf)
         return NULL;
      struct jpeg_resample *r = &res[k];
      r->hs = j->h_max / c->h;
      r->vs = j->v_max / c->v;
      r->ystep = r->vs >> 1;
      r->w_lores = (int)((j->width + r->hs - 1) / r->hs);
      r->ypos = 0;
      r->line0 = r->line1 = c->data;
      if (r->hs == 1 && r->vs == 1)
         r->fn = jpeg_resample_row_1;
      else if (r->hs == 1 && r->vs == 2)
         r->fn = jpeg_resample_row_v_2;
      else if (r->hs == 2 && r->vs == 1)
         r->fn = jpeg_resample_row_h_2;
      else if (r->hs == 2 && r->vs == 2)
         r->fn = jpeg_resample_row_hv_2;
      else
         r->fn = jpeg_resample_row_generic;
   }

   uint8_t *output = (uint8_t *)malloc((size_t)j->width * j->height * 4 + 1);
   if (!output)
      return NULL;

   for (unsigned y = 0; y < j->height; y++)
   {
      uint8_t *out = output + (size_t)j->width * 4 * y;
      for (int k = 0; k < n; k++)
      {
         struct jpeg_resample *r = &res[k];
         struct jpeg_component *c = &j->comp[k];
         bool y_bot = r->ystep >= (r->vs >> 1);
         rows[k] = r->fn(c->line_buf, y_bot ? r->line1 : r->line0, y_bot ? r->line0 : r->line1,
               r->w_lores, r->hs);
         if (++r->ystep >= r->vs)
         {
            r->ystep = 0;
            r->line0 = r->line1;
            if (++r->ypos < c->y)
               r->line1 += c->w2;
         }
      }
      if (n == 3)
         jpeg_ycbcr_to_rgba(out, rows[0], rows[1], rows[2], j->width);
      else
         for (unsigned i = 0; i < j->width; i++)
         {
            out[i * 4 + 0] = out[i * 4 + 1] = out[i * 4 + 2] = rows[0][i];
            out[i * 4 + 3] = 255;
         }
   }
   return output;
}

static void jpeg_cleanup(struct jpeg_decoder *j)
{
   for (int i = 0; i < 3; i++)
   {
      free(j->comp[i].raw_data);
      free(j->comp[i].raw_coeff);
      free(j->comp[i].line_buf);
   }
}

uint8_t *jpeg_load_from_memory(const uint8_t *data, size_t len, unsigned *width, unsigned *height,
      int *components)
{
   struct jpeg_decoder *j = (struct jpeg_decoder *)calloc(1, sizeof(*j));
   if (!j)
      return NULL;
   image_byte_reader_init(&j->r, data, len);
   uint8_t *result = NULL;
   if (jpeg_decode(j))
      result = jpeg_output(j);
   if (result)
   {
      *width = j->width;
      *height = j->height;
      if (components)
         *components = j->components;
   }
   jpeg_cleanup(j);
   free(j);
   return result;
}
