#include "kelora-common/formats/jpeg/kjpeg.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <emmintrin.h>

#include <utility>

#include "kelora-common/formats/image.h"
#include "kelora-common/formats/image_byte_reader.h"

#define JPEG_FAST_BITS   9
#define JPEG_MARKER_NONE 0xFF

// Coefficients arrive in zigzag order; the extra entries let a corrupt
// run index one past the block without leaving the table.
static const uint8_t jpeg_dezigzag[64 + 15] = {
   0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
   6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
   39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
};

// A fast-table entry without a code: a table may hold 256 symbols, so no
// symbol index can stand for none.
enum
{
   JPEG_FAST_NONE = 0xFFFF
};

struct jpeg_huffman
{
   bool defined;
   uint16_t fast[1 << JPEG_FAST_BITS]; // the symbol index of a short code
   // The same lookup giving the code's length << 8 | its symbol, or 0.
   uint16_t fast_symbol[1 << JPEG_FAST_BITS];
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
   // The samples: rows of w2, the whole plane, or a ring of two MCU rows
   // when the picture is made as it is decoded; sample row r is held in
   // row r % ring_rows.
   uint8_t *data;
   int ring_rows;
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

   // Bits not yet used, from the top down: code_bits of them, then ahead
   // whole bytes that the reading has not reached yet.
   uint64_t code_buffer;
   int code_bits;
   int ahead;
   uint8_t marker;
   bool nomore;
   // The entropy-coded data reached the end of the file, where no marker
   // can follow: the picture is bound to fail.
   bool data_ended;
   int restart_interval;
   int todo;
   int eob_run;

   int scan_n;
   int order[4];
   int spec_start, spec_end;
   int succ_high, succ_low;
   bool progressive;

   // The picture, made from the samples row by row: out_y rows are done.
   uint8_t *output;
   bool bgra;
   unsigned out_y;
   // The samples are a ring, and each MCU row is made into the picture
   // once the rows it needs are decoded.
   bool streaming;
};

static bool jpeg_output_begin(struct jpeg_decoder *j);
static void jpeg_emit_rows(struct jpeg_decoder *j, int decoded);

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

   for (uint16_t &entry : h->fast)
      entry = JPEG_FAST_NONE;
   for (int i = 0; i < k; i++)
   {
      int s = h->size[i];
      if (s <= JPEG_FAST_BITS)
      {
         int c = h->code[i] << (JPEG_FAST_BITS - s);
         int m = 1 << (JPEG_FAST_BITS - s);
         for (int j = 0; j < m; j++)
            h->fast[c + j] = (uint16_t)i;
      }
   }
   for (int c = 0; c < (1 << JPEG_FAST_BITS); c++)
      h->fast_symbol[c] =
         h->fast[c] != JPEG_FAST_NONE ? (uint16_t)(h->size[h->fast[c]] << 8 | h->values[h->fast[c]]) : 0;
   h->defined = true;
   return true;
}

// Small run/size pairs whose value fits in the 9-bit prefix decode in
// one lookup: value << 8 | run << 4 | total bits.
static void jpeg_build_fast_ac(int16_t *fast_ac, const struct jpeg_huffman *h)
{
   for (int i = 0; i < (1 << JPEG_FAST_BITS); i++)
   {
      unsigned fast = h->fast[i];
      fast_ac[i] = 0;
      if (fast == JPEG_FAST_NONE)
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

// Whether any of the eight bytes of w is 0xFF.
static inline bool jpeg_has_ff(uint64_t w)
{
   uint64_t t = ~w;
   return ((t - UINT64_C(0x0101010101010101)) & ~t & UINT64_C(0x8080808080808080)) != 0;
}

// Fills the bit buffer to more than 24 bits, a byte at a time as far as
// the decoder's reading goes: stuffed 0xFF 0x00 pairs are data bytes, a
// marker stops the reading, and zeros are supplied from there on, as at the
// end of the data. Away from 0xFF bytes and the data's end the buffer takes
// up to seven bytes in one load; those past the bytes due now are held
// "ahead" and handed out first, and given back to the reader where the
// scan or a restart interval ends, so that the reading, and where a scan
// ends, a marker is found or the data runs out, is the same as byte by byte.
static void jpeg_load_bytes(struct jpeg_decoder *j, int due)
{
   if (!j->nomore && j->r.end - j->r.cur >= 8)
   {
      uint64_t w;
      memcpy(&w, j->r.cur, 8);
      w = __builtin_bswap64(w);
      if (!jpeg_has_ff(w))
      {
         int n = (63 - j->code_bits) >> 3;
         j->code_buffer |= (w >> (64 - 8 * n)) << (64 - 8 * n - j->code_bits);
         j->code_bits += 8 * due;
         j->ahead = n - due;
         j->r.cur += n;
         return;
      }
   }
   do
   {
      unsigned b = 0;
      if (!j->nomore)
      {
         if (image_byte_reader_at_end(&j->r))
            j->data_ended = true;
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
      j->code_buffer |= (uint64_t)b << (56 - j->code_bits);
      j->code_bits += 8;
   } while (j->code_bits <= 24);
}

static inline void jpeg_grow_buffer(struct jpeg_decoder *j)
{
   // The bytes a byte-by-byte fill to more than 24 bits would read.
   int due = (32 - j->code_bits) >> 3;
   if (j->ahead >= due)
   {
      j->code_bits += 8 * due;
      j->ahead -= due;
      return;
   }
   j->code_bits += 8 * j->ahead;
   due -= j->ahead;
   j->ahead = 0;
   jpeg_load_bytes(j, due);
}

// Hands the bytes held ahead back to the reader, and empties the buffer.
static void jpeg_give_back(struct jpeg_decoder *j)
{
   j->r.cur -= j->ahead;
   j->ahead = 0;
   j->code_bits = 0;
   j->code_buffer = 0;
}

// A code longer than the lookup's bits, or none.
static int jpeg_huff_decode_long(struct jpeg_decoder *j, const struct jpeg_huffman *h)
{
   uint32_t temp = (uint32_t)(j->code_buffer >> 48);
   int k;
   for (k = JPEG_FAST_BITS + 1;; k++)
      if (temp < h->maxcode[k])
         break;
   if (k == 17 || k > j->code_bits)
   {
      j->code_bits = 0;
      return -1;
   }
   int c = (int)(j->code_buffer >> (64 - k)) + h->delta[k];
   if (c < 0 || c > 255 || h->size[c] != k)
      return -1;
   j->code_buffer <<= k;
   j->code_bits -= k;
   return h->values[c];
}

// The next Huffman symbol, or -1 for a code the table does not hold.
static inline int jpeg_huff_decode(struct jpeg_decoder *j, const struct jpeg_huffman *h)
{
   if (j->code_bits < 16)
      jpeg_grow_buffer(j);
   unsigned symbol = h->fast_symbol[j->code_buffer >> (64 - JPEG_FAST_BITS)];
   if (!symbol)
      return jpeg_huff_decode_long(j, h);
   int s = (int)(symbol >> 8);
   if (s > j->code_bits)
      return -1;
   j->code_buffer <<= s;
   j->code_bits -= s;
   return (int)(symbol & 255);
}

// n (at most 16) bits read as a signed coefficient of category n.
static int jpeg_extend_receive(struct jpeg_decoder *j, int n)
{
   if (n == 0)
      return 0;
   if (j->code_bits < n)
      jpeg_grow_buffer(j);
   int sign = (int)((int64_t)j->code_buffer >> 63);
   unsigned k = (unsigned)(j->code_buffer >> (64 - n));
   j->code_buffer <<= n;
   j->code_bits -= n;
   return (int)k + ((int)(((~0u) << n) + 1) & ~sign);
}

static unsigned jpeg_get_bits(struct jpeg_decoder *j, int n)
{
   if (j->code_bits < n)
      jpeg_grow_buffer(j);
   unsigned k = (unsigned)(j->code_buffer >> (64 - n));
   j->code_buffer <<= n;
   j->code_bits -= n;
   return k;
}

static unsigned jpeg_get_bit(struct jpeg_decoder *j)
{
   if (j->code_bits < 1)
      jpeg_grow_buffer(j);
   unsigned k = (unsigned)(j->code_buffer >> 63);
   j->code_buffer <<= 1;
   j->code_bits--;
   return k;
}

static bool jpeg_decode_block(struct jpeg_decoder *j, short *block, int hd, int ha, struct jpeg_component *c,
                              const uint8_t *dequant)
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
      int cidx = (int)(j->code_buffer >> (64 - JPEG_FAST_BITS)) & ((1 << JPEG_FAST_BITS) - 1);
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

// The length of an end-of-band run of class r (EOBr), this block included.
static int jpeg_eob_run(struct jpeg_decoder *j, int r)
{
   return (1 << r) + (r ? (int)jpeg_get_bits(j, r) : 0);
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
               j->eob_run = jpeg_eob_run(j, r) - 1;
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
               j->eob_run = jpeg_eob_run(j, r);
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

static inline uint8_t jpeg_clamp(int x)
{
   if ((unsigned)x > 255)
      return x < 0 ? 0 : 255;
   return (uint8_t)x;
}

// The separable integer transform of T.81 A.3.3 (the "islow" form of the
// reference decoders: constants rounded to 13 bits, a negative one being
// the negated positive; columns first, rounded to 16 bits; then rows with
// the level shift of 128), so that results agree with theirs exactly.
// Eight columns (or, after a transpose, rows) at once. The transform is
// the scalar one regrouped into pairs of products (pmaddwd), each output
// a fixed combination of the inputs, so the integer results are the same.
static inline __m128i jpeg_madd2(__m128i a, __m128i b, int16_t ka, int16_t kb, bool hi)
{
   __m128i ab = hi ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b);
   return _mm_madd_epi16(ab, _mm_set_epi16(kb, ka, kb, ka, kb, ka, kb, ka));
}

// The outputs from the even part's x and the odd part's t.
static inline __attribute__((always_inline)) void jpeg_idct_butterfly(__m128i r[8], __m128i x0, __m128i x1, __m128i x2,
                                                                      __m128i x3, __m128i t0, __m128i t1, __m128i t2,
                                                                      __m128i t3)
{
   r[0] = _mm_add_epi32(x0, t3);
   r[1] = _mm_add_epi32(x1, t2);
   r[2] = _mm_add_epi32(x2, t1);
   r[3] = _mm_add_epi32(x3, t0);
   r[4] = _mm_sub_epi32(x3, t0);
   r[5] = _mm_sub_epi32(x2, t1);
   r[6] = _mm_sub_epi32(x1, t2);
   r[7] = _mm_sub_epi32(x0, t3);
}

// The eight 32-bit sums of one half (lanes 0-3, or 4-7 when hi) of a pass.
static inline __attribute__((always_inline)) void jpeg_idct_half(__m128i r[8], const __m128i in[8], __m128i round,
                                                                 bool hi)
{
   // Sample k times 8192: k in the high half of each word, shifted down.
   const __m128i zero = _mm_setzero_si128();
   __m128i s0 = _mm_srai_epi32(hi ? _mm_unpackhi_epi16(zero, in[0]) : _mm_unpacklo_epi16(zero, in[0]), 3);
   __m128i s4 = _mm_srai_epi32(hi ? _mm_unpackhi_epi16(zero, in[4]) : _mm_unpacklo_epi16(zero, in[4]), 3);
   __m128i tmp0 = _mm_add_epi32(s0, s4);
   __m128i tmp1 = _mm_sub_epi32(s0, s4);
   __m128i tmp3 = jpeg_madd2(in[2], in[6], 4433 + 6270, 4433, hi);
   __m128i tmp2 = jpeg_madd2(in[2], in[6], 4433, 4433 - 15137, hi);
   __m128i x0 = _mm_add_epi32(_mm_add_epi32(tmp0, tmp3), round);
   __m128i x3 = _mm_add_epi32(_mm_sub_epi32(tmp0, tmp3), round);
   __m128i x1 = _mm_add_epi32(_mm_add_epi32(tmp1, tmp2), round);
   __m128i x2 = _mm_add_epi32(_mm_sub_epi32(tmp1, tmp2), round);
   // Odd part, inputs s7, s5, s3, s1 = in[7], in[5], in[3], in[1].
   __m128i t0 = _mm_add_epi32(jpeg_madd2(in[7], in[5], -11363, 9633, hi), jpeg_madd2(in[3], in[1], -6436, 2260, hi));
   __m128i t1 = _mm_add_epi32(jpeg_madd2(in[7], in[5], 9633, 2261, hi), jpeg_madd2(in[3], in[1], -11362, 6437, hi));
   __m128i t2 = _mm_add_epi32(jpeg_madd2(in[7], in[5], -6436, -11362, hi), jpeg_madd2(in[3], in[1], -2259, 9633, hi));
   __m128i t3 = _mm_add_epi32(jpeg_madd2(in[7], in[5], 2260, 6437, hi), jpeg_madd2(in[3], in[1], 9633, 11363, hi));
   jpeg_idct_butterfly(r, x0, x1, x2, x3, t0, t1, t2, t3);
}

// One 1-D pass over eight lanes: in[k] holds sample k of each lane; out[k]
// gets result k, (sum + bias) >> shift, saturated to 16 bits. Inlined with
// its constants, so that the shifts are immediate and the block stays in
// registers.
static inline __attribute__((always_inline)) void jpeg_idct_pass_sse2(__m128i out[8], const __m128i in[8], int bias,
                                                                      int shift)
{
   const __m128i round = _mm_set1_epi32(bias);
   __m128i lo[8], hi[8];
   jpeg_idct_half(lo, in, round, false);
   jpeg_idct_half(hi, in, round, true);
#pragma GCC unroll 8
   for (int k = 0; k < 8; k++)
      out[k] = _mm_packs_epi32(_mm_srai_epi32(lo[k], shift), _mm_srai_epi32(hi[k], shift));
}

// The same sums when samples 4 to 7 are zero, as they are in most blocks
// of a photo: the even part pairs sample 0 (times 8192) with sample 2, the
// odd part sample 1 with sample 3.
static inline __attribute__((always_inline)) void jpeg_idct_half4(__m128i r[8], const __m128i in[8], __m128i round,
                                                                  bool hi)
{
   __m128i x0 = _mm_add_epi32(jpeg_madd2(in[2], in[0], 4433 + 6270, 8192, hi), round);
   __m128i x3 = _mm_add_epi32(jpeg_madd2(in[2], in[0], -(4433 + 6270), 8192, hi), round);
   __m128i x1 = _mm_add_epi32(jpeg_madd2(in[2], in[0], 4433, 8192, hi), round);
   __m128i x2 = _mm_add_epi32(jpeg_madd2(in[2], in[0], -4433, 8192, hi), round);
   __m128i t0 = jpeg_madd2(in[3], in[1], -6436, 2260, hi);
   __m128i t1 = jpeg_madd2(in[3], in[1], -11362, 6437, hi);
   __m128i t2 = jpeg_madd2(in[3], in[1], -2259, 9633, hi);
   __m128i t3 = jpeg_madd2(in[3], in[1], 9633, 11363, hi);
   jpeg_idct_butterfly(r, x0, x1, x2, x3, t0, t1, t2, t3);
}

// A pass over inputs whose samples 4 to 7 are zero; when lanes 4 to 7 are
// zero too (columns of zeros) their results are zero and are not worked.
static inline __attribute__((always_inline)) void jpeg_idct_pass4_sse2(__m128i out[8], const __m128i in[8], int bias,
                                                                       int shift, bool high_lanes)
{
   const __m128i round = _mm_set1_epi32(bias);
   __m128i lo[8], hi[8];
   jpeg_idct_half4(lo, in, round, false);
   if (high_lanes)
      jpeg_idct_half4(hi, in, round, true);
#pragma GCC unroll 8
   for (int k = 0; k < 8; k++)
      out[k] =
         _mm_packs_epi32(_mm_srai_epi32(lo[k], shift), high_lanes ? _mm_srai_epi32(hi[k], shift) : _mm_setzero_si128());
}

static inline __attribute__((always_inline)) void jpeg_transpose8(__m128i m[8])
{
   __m128i a0 = _mm_unpacklo_epi16(m[0], m[1]), a1 = _mm_unpackhi_epi16(m[0], m[1]);
   __m128i a2 = _mm_unpacklo_epi16(m[2], m[3]), a3 = _mm_unpackhi_epi16(m[2], m[3]);
   __m128i a4 = _mm_unpacklo_epi16(m[4], m[5]), a5 = _mm_unpackhi_epi16(m[4], m[5]);
   __m128i a6 = _mm_unpacklo_epi16(m[6], m[7]), a7 = _mm_unpackhi_epi16(m[6], m[7]);
   __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
   __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
   __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
   __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
   m[0] = _mm_unpacklo_epi64(b0, b4);
   m[1] = _mm_unpackhi_epi64(b0, b4);
   m[2] = _mm_unpacklo_epi64(b1, b5);
   m[3] = _mm_unpackhi_epi64(b1, b5);
   m[4] = _mm_unpacklo_epi64(b2, b6);
   m[5] = _mm_unpackhi_epi64(b2, b6);
   m[6] = _mm_unpacklo_epi64(b3, b7);
   m[7] = _mm_unpackhi_epi64(b3, b7);
}

// Inlined into its loops: Windows keeps xmm6 to xmm15 across calls, and
// saving them for each block would cost a tenth of the transform.
static inline __attribute__((always_inline)) void jpeg_idct_block(uint8_t *out, int out_stride, const short *data)
{
   __m128i rows[8], cols[8];
   __m128i ac = _mm_setzero_si128(), outer = _mm_setzero_si128();
#pragma GCC unroll 8
   for (int k = 0; k < 8; k++)
   {
      rows[k] = _mm_loadu_si128((const __m128i *)(data + k * 8));
      ac = _mm_or_si128(ac, k ? rows[k] : _mm_srli_si128(rows[k], 2));
      // Terms outside the top-left 4 x 4.
      outer = _mm_or_si128(outer, k >= 4 ? rows[k] : _mm_srli_si128(rows[k], 8));
   }
   // A block with only its DC term is flat: the two passes reduce to
   // dc * 4 kept to 16 bits, then the row rounding and level shift.
   if (_mm_movemask_epi8(_mm_cmpeq_epi8(ac, _mm_setzero_si128())) == 0xFFFF)
   {
      int v = data[0] * 4;
      v = v < SHRT_MIN ? SHRT_MIN : v > SHRT_MAX ? SHRT_MAX : v;
      __m128i px = _mm_set1_epi8((char)jpeg_clamp((v * 8192 + 131072 + (128 << 18)) >> 18));
#pragma GCC unroll 8
      for (int k = 0; k < 8; k++)
         _mm_storel_epi64((__m128i *)(out + k * out_stride), px);
      return;
   }
   if (_mm_movemask_epi8(_mm_cmpeq_epi8(outer, _mm_setzero_si128())) == 0xFFFF)
   {
      // Only the top-left 4 x 4: the columns pass has rows 4 to 7 and
      // columns 4 to 7 zero, so the rows pass gets columns 4 to 7 zero.
      jpeg_idct_pass4_sse2(cols, rows, 1024, 11, false);
      jpeg_transpose8(cols);
      jpeg_idct_pass4_sse2(rows, cols, 131072 + (128 << 18), 18, true);
   }
   else
   {
      // Columns: lanes are the eight columns, samples the rows.
      jpeg_idct_pass_sse2(cols, rows, 1024, 11);
      jpeg_transpose8(cols);
      // Rows: lanes are the eight rows, samples the columns.
      jpeg_idct_pass_sse2(rows, cols, 131072 + (128 << 18), 18);
   }
   jpeg_transpose8(rows);
#pragma GCC unroll 8
   for (int k = 0; k < 8; k++)
      _mm_storel_epi64((__m128i *)(out + k * out_stride), _mm_packus_epi16(rows[k], rows[k]));
}

static void jpeg_reset(struct jpeg_decoder *j)
{
   jpeg_give_back(j);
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
   jpeg_give_back(j);
   if (j->marker == JPEG_MARKER_NONE)
      jpeg_grow_buffer(j);
   if (!jpeg_is_restart(j->marker))
      return false;
   jpeg_reset(j);
   return true;
}

static inline uint8_t *jpeg_sample_row(const struct jpeg_component *c, int row)
{
   return c->data + (size_t)c->w2 * (size_t)(row % c->ring_rows);
}

// Where a scan ends early the blocks it did not reach are zero, as if
// decoded from nothing: from block column first_x of unit (an MCU row, or
// a block row of a single-component scan) to the end, each unit made
// into the picture as it is cleared.
static void jpeg_blank_rest(struct jpeg_decoder *j, int unit, int first_x)
{
   bool mcus = j->scan_n > 1;
   int units = mcus ? j->mcus_y : (j->comp[j->order[0]].y + 7) >> 3;
   for (int u = unit; u < units; u++)
   {
      for (int k = 0; k < j->scan_n; k++)
      {
         const struct jpeg_component *c = &j->comp[j->order[k]];
         int rows = mcus ? c->v * 8 : 8;
         int x0 = u == unit ? first_x * (mcus ? c->h * 8 : 8) : 0;
         if (x0 < c->w2)
            for (int r = u * rows; r < (u + 1) * rows; r++)
               memset(jpeg_sample_row(c, r) + x0, 0, (size_t)(c->w2 - x0));
      }
      jpeg_emit_rows(j, (u + 1) * (mcus ? j->mcu_h : 8));
   }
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
      {
         uint8_t *row = j->progressive ? NULL : jpeg_sample_row(c, y * 8);
         for (int x = 0; x < w; x++)
         {
            bool ok;
            if (!j->progressive)
            {
               ok = jpeg_decode_block(j, data, c->hd, c->ha, c, j->dequant[c->tq]);
               if (ok)
                  jpeg_idct_block(row + x * 8, c->w2, data);
            }
            else
            {
               short *block = c->coeff + 64 * (x + y * c->coeff_w);
               ok = j->spec_start == 0 ? jpeg_decode_block_prog_dc(j, block, c)
                                       : jpeg_decode_block_prog_ac(j, block, c->ha);
            }
            if (!ok || j->data_ended)
               return false;
            if (!jpeg_next_mcu(j))
            {
               if (j->streaming)
                  jpeg_blank_rest(j, y, x + 1);
               return true;
            }
         }
         if (j->streaming)
            jpeg_emit_rows(j, (y + 1) * 8);
      }
      return true;
   }

   for (int my = 0; my < j->mcus_y; my++)
   {
      uint8_t *rows[4];
      if (!j->progressive)
         for (int k = 0; k < j->scan_n; k++)
            rows[k] = jpeg_sample_row(&j->comp[j->order[k]], my * j->comp[j->order[k]].v * 8);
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
                     jpeg_idct_block(rows[k] + c->w2 * y * 8 + bx * 8, c->w2, data);
                  }
                  else if (!jpeg_decode_block_prog_dc(j, c->coeff + 64 * (bx + by * c->coeff_w), c))
                     return false;
               }
         }
         // Zero bits from past the end would decode the rest of a large
         // picture for nothing: a scan that ran out of data fails.
         if (j->data_ended)
            return false;
         if (!jpeg_next_mcu(j))
         {
            if (j->streaming)
               jpeg_blank_rest(j, my, mx + 1);
            return true;
         }
      }
      if (j->streaming)
         jpeg_emit_rows(j, (my + 1) * j->mcu_h);
   }
   return true;
}

// The samples of every component: whole planes, or rings of two MCU rows.
// Zeroed: a scan that ends early, or a component that no scan codes,
// leaves blocks no transform writes.
static bool jpeg_alloc_samples(struct jpeg_decoder *j, bool ring)
{
   for (int i = 0; i < j->components; i++)
   {
      struct jpeg_component *c = &j->comp[i];
      c->ring_rows = ring ? 2 * c->v * 8 : c->h2;
      c->raw_data = (uint8_t *)calloc((size_t)c->w2 * c->ring_rows + 15, 1);
      if (!c->raw_data)
         return false;
      c->data = (uint8_t *)(((uintptr_t)c->raw_data + 15) & ~(uintptr_t)15);
   }
   return true;
}

// All coefficients are known: each MCU row is transformed into the ring
// and made into the picture.
static bool jpeg_finish_progressive(struct jpeg_decoder *j)
{
   if (!jpeg_alloc_samples(j, true) || !jpeg_output_begin(j))
      return false;
   __m128i q[3][8];
   for (int n = 0; n < j->components; n++)
      for (int k = 0; k < 8; k++)
         q[n][k] = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(j->dequant[j->comp[n].tq] + k * 8)),
                                     _mm_setzero_si128());
   for (int my = 0; my < j->mcus_y; my++)
   {
      for (int n = 0; n < j->components; n++)
      {
         struct jpeg_component *c = &j->comp[n];
         for (int y = my * c->v; y < (my + 1) * c->v; y++)
         {
            uint8_t *row = jpeg_sample_row(c, y * 8);
            for (int x = 0; x < c->coeff_w; x++)
            {
               short *block = c->coeff + 64 * (x + y * c->coeff_w);
               // The product kept to 16 bits, as a short holds it.
               for (int k = 0; k < 8; k++)
               {
                  __m128i *p = (__m128i *)(block + k * 8);
                  _mm_store_si128(p, _mm_mullo_epi16(_mm_load_si128(p), q[n][k]));
               }
               jpeg_idct_block(row + x * 8, c->w2, block);
            }
         }
      }
      jpeg_emit_rows(j, (my + 1) * j->mcu_h);
   }
   return true;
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
      if (j->spec_start > 63 || j->spec_end > 63 || j->spec_start > j->spec_end || j->succ_high > 13 ||
          j->succ_low > 13)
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

   // Every block of every component takes at least one bit in the scan
   // that gives it its DC term.
   uint64_t blocks = 0;
   for (int i = 0; i < c; i++)
      blocks += (((uint64_t)j->width * j->comp[i].h + j->h_max - 1) / j->h_max + 7) / 8 *
                ((((uint64_t)j->height * j->comp[i].v + j->v_max - 1) / j->v_max + 7) / 8);
   if (!image_data_is_plausible(blocks / 8, (size_t)(j->r.end - j->r.start)))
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

// Whether a scan header may follow in the bytes left: a marker's 0xFF,
// any fill bytes, then 0xDA.
static bool jpeg_scan_may_follow(const struct image_byte_reader *r)
{
   const uint8_t *p = r->cur;
   while ((p = (const uint8_t *)memchr(p, 0xFF, (size_t)(r->end - p))) != NULL)
   {
      while (p < r->end && *p == 0xFF)
         p++;
      if (p < r->end && *p == 0xDA)
         return true;
   }
   return false;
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
         // A baseline picture coded in one scan of every component is
         // made as it is decoded; any other keeps its whole planes until
         // the end, as later scans may fill them.
         if (!j->progressive && !j->comp[0].data)
         {
            j->streaming = j->scan_n == j->components && !jpeg_scan_may_follow(&j->r);
            if (!jpeg_alloc_samples(j, j->streaming) || (j->streaming && !jpeg_output_begin(j)))
               return false;
         }
         if (!jpeg_parse_entropy_coded_data(j))
            return false;
         jpeg_give_back(j);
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
      return jpeg_finish_progressive(j);
   // Without a scan every sample is zero.
   if (!j->comp[0].data && !jpeg_alloc_samples(j, true))
      return false;
   if (!j->output && !jpeg_output_begin(j))
      return false;
   jpeg_emit_rows(j, INT_MAX);
   return true;
}

// Upsamplers: one output row of w * hs samples from the nearer and the
// farther source row of w samples; upper tells that the farther row is the
// one above. Their rounding follows the reference decoders' (biases that
// alternate between neighbouring outputs), so that results agree.
static const uint8_t *jpeg_resample_row_1(uint8_t *, const uint8_t *in_near, const uint8_t *, int, int, bool)
{
   return in_near;
}

static const uint8_t *jpeg_resample_row_v_2(uint8_t *out, const uint8_t *in_near, const uint8_t *in_far, int w, int,
                                            bool upper)
{
   int bias = upper ? 1 : 2;
   for (int i = 0; i < w; i++)
      out[i] = (uint8_t)((3 * in_near[i] + in_far[i] + bias) >> 2);
   return out;
}

static const uint8_t *jpeg_resample_row_h_2(uint8_t *out, const uint8_t *in_near, const uint8_t *, int w, int, bool)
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

// Both 2: with t(i) = 3 near(i) + far(i), and t taken as its edge value
// past either end, output 2i is (3 t(i) + t(i-1) + 8) / 16 and output
// 2i+1 is (3 t(i) + t(i+1) + 7) / 16.
static const uint8_t *jpeg_resample_row_hv_2(uint8_t *out, const uint8_t *in_near, const uint8_t *in_far, int w, int,
                                             bool)
{
   auto t = [&](int i) {
      i = i < 0 ? 0 : i >= w ? w - 1 : i;
      return 3 * in_near[i] + in_far[i];
   };
   int i;
   // Eight inputs a step where both neighbours exist; the ends one by one.
   const __m128i zero = _mm_setzero_si128();
   const __m128i three = _mm_set1_epi16(3);
   const __m128i eight = _mm_set1_epi16(8);
   const __m128i seven = _mm_set1_epi16(7);
   for (i = 1; i + 9 <= w; i += 8)
   {
      __m128i tc =
         _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(in_near + i)), zero), three),
                       _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(in_far + i)), zero));
      // The neighbours' sums: these eight moved by one, with the sums
      // either side of them put in the lane left free.
      __m128i tl = _mm_insert_epi16(_mm_slli_si128(tc, 2), 3 * in_near[i - 1] + in_far[i - 1], 0);
      __m128i tr = _mm_insert_epi16(_mm_srli_si128(tc, 2), 3 * in_near[i + 8] + in_far[i + 8], 7);
      __m128i t3 = _mm_mullo_epi16(tc, three);
      __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t3, tl), eight), 4);
      __m128i odd = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t3, tr), seven), 4);
      __m128i lo = _mm_unpacklo_epi16(even, odd);
      __m128i hi = _mm_unpackhi_epi16(even, odd);
      _mm_storeu_si128((__m128i *)(out + i * 2), _mm_packus_epi16(lo, hi));
   }
   auto pair = [&](int k) {
      int tk = t(k);
      out[k * 2] = (uint8_t)((3 * tk + t(k - 1) + 8) >> 4);
      out[k * 2 + 1] = (uint8_t)((3 * tk + t(k + 1) + 7) >> 4);
   };
   pair(0);
   for (; i < w; i++)
      pair(i);
   return out;
}

static const uint8_t *jpeg_resample_row_generic(uint8_t *out, const uint8_t *in_near, const uint8_t *, int w, int hs,
                                                bool)
{
   for (int i = 0; i < w; i++)
      for (int k = 0; k < hs; k++)
         out[i * hs + k] = in_near[i];
   return out;
}

typedef const uint8_t *(*jpeg_resample_fn)(uint8_t *, const uint8_t *, const uint8_t *, int, int, bool);

// The upsampler of a component with its horizontal and vertical ratios.
static jpeg_resample_fn jpeg_resampler(int hs, int vs)
{
   if (hs == 1 && vs == 1)
      return jpeg_resample_row_1;
   if (hs == 1 && vs == 2)
      return jpeg_resample_row_v_2;
   if (hs == 2 && vs == 1)
      return jpeg_resample_row_h_2;
   if (hs == 2 && vs == 2)
      return jpeg_resample_row_hv_2;
   return jpeg_resample_row_generic;
}

// 16-bit fixed point with each term rounded on its own, as the reference
// decoders do, so that results agree with theirs.
// Eight pixels of R, G and B from 16-bit Y, Cb - 128 and Cr - 128. Each
// factor is split into a whole multiple of 65536 and a part that fits 16
// bits (91881 = 65536 + 26345, 116130 = 131072 - 14942, -46802 = -65536 +
// 18734), which gives the same floor as the 32-bit sum.
static inline void jpeg_ycbcr8(__m128i rgb[3], __m128i yv, __m128i cb, __m128i cr)
{
   const __m128i g_k = _mm_set_epi16(18734, -22554, 18734, -22554, 18734, -22554, 18734, -22554);
   const __m128i half = _mm_set1_epi32(32768);
   // One product rounded: its high word, plus one where the low word
   // is at least a half.
   auto rounded = [](__m128i v, int16_t k) {
      __m128i kv = _mm_set1_epi16(k);
      return _mm_add_epi16(_mm_mulhi_epi16(v, kv), _mm_srli_epi16(_mm_mullo_epi16(v, kv), 15));
   };
   __m128i r_add = rounded(cr, 26345);
   __m128i b_add = rounded(cb, -14942);
   __m128i cbcr_lo = _mm_unpacklo_epi16(cb, cr), cbcr_hi = _mm_unpackhi_epi16(cb, cr);
   __m128i g_add = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(cbcr_lo, g_k), half), 16),
                                   _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(cbcr_hi, g_k), half), 16));
   rgb[0] = _mm_add_epi16(_mm_add_epi16(yv, cr), r_add);
   rgb[1] = _mm_sub_epi16(_mm_add_epi16(yv, g_add), cr);
   rgb[2] = _mm_add_epi16(_mm_add_epi16(yv, _mm_add_epi16(cb, cb)), b_add);
}

// bgra swaps the red and blue bytes of each pixel.
static void jpeg_ycbcr_to_rgba(uint8_t *out, const uint8_t *y, const uint8_t *pcb, const uint8_t *pcr, unsigned count,
                               bool bgra)
{
   const int r_at = bgra ? 2 : 0, b_at = 2 - r_at;
   unsigned i = 0;
   // Sixteen pixels a step, in two halves of eight.
   const __m128i zero = _mm_setzero_si128();
   const __m128i c128 = _mm_set1_epi16(128);
   const __m128i alpha = _mm_set1_epi8((char)0xFF);
   for (; i + 16 <= count; i += 16)
   {
      __m128i yv = _mm_loadu_si128((const __m128i *)(y + i));
      __m128i cb = _mm_loadu_si128((const __m128i *)(pcb + i));
      __m128i cr = _mm_loadu_si128((const __m128i *)(pcr + i));
      __m128i lo[3], hi[3];
      jpeg_ycbcr8(lo, _mm_unpacklo_epi8(yv, zero), _mm_sub_epi16(_mm_unpacklo_epi8(cb, zero), c128),
                  _mm_sub_epi16(_mm_unpacklo_epi8(cr, zero), c128));
      jpeg_ycbcr8(hi, _mm_unpackhi_epi8(yv, zero), _mm_sub_epi16(_mm_unpackhi_epi8(cb, zero), c128),
                  _mm_sub_epi16(_mm_unpackhi_epi8(cr, zero), c128));
      __m128i first = _mm_packus_epi16(lo[0], hi[0]);
      __m128i g8 = _mm_packus_epi16(lo[1], hi[1]);
      __m128i third = _mm_packus_epi16(lo[2], hi[2]);
      if (bgra)
         std::swap(first, third);
      __m128i rg_lo = _mm_unpacklo_epi8(first, g8), rg_hi = _mm_unpackhi_epi8(first, g8);
      __m128i ba_lo = _mm_unpacklo_epi8(third, alpha), ba_hi = _mm_unpackhi_epi8(third, alpha);
      _mm_storeu_si128((__m128i *)(out + i * 4), _mm_unpacklo_epi16(rg_lo, ba_lo));
      _mm_storeu_si128((__m128i *)(out + i * 4 + 16), _mm_unpackhi_epi16(rg_lo, ba_lo));
      _mm_storeu_si128((__m128i *)(out + i * 4 + 32), _mm_unpacklo_epi16(rg_hi, ba_hi));
      _mm_storeu_si128((__m128i *)(out + i * 4 + 48), _mm_unpackhi_epi16(rg_hi, ba_hi));
   }
   for (; i < count; i++)
   {
      int cr = pcr[i] - 128;
      int cb = pcb[i] - 128;
      uint8_t *o = out + i * 4;
      o[r_at] = jpeg_clamp(y[i] + ((91881 * cr + 32768) >> 16));
      o[1] = jpeg_clamp(y[i] + ((-22554 * cb - 46802 * cr + 32768) >> 16));
      o[b_at] = jpeg_clamp(y[i] + ((116130 * cb + 32768) >> 16));
      o[3] = 255;
   }
}

static bool jpeg_output_begin(struct jpeg_decoder *j)
{
   for (int k = 0; k < j->components; k++)
   {
      j->comp[k].line_buf = (uint8_t *)malloc(j->width + 3);
      if (!j->comp[k].line_buf)
         return false;
   }
   j->output = (uint8_t *)malloc((size_t)j->width * j->height * 4 + 1);
   return j->output != NULL;
}

// Makes the picture's next rows, as far as the sample rows they need are
// decoded: decoded rows of the largest vertical size (all of them when
// INT_MAX). Output row y is made from component row y / vs; the vertical
// doubler blends it with the row above for an even y and the row below
// for an odd one, rows past the component's edge taken as its last.
static void jpeg_emit_rows(struct jpeg_decoder *j, int decoded)
{
   int n = j->components;
   jpeg_resample_fn fn[3];
   int hs[3], vs[3];
   for (int k = 0; k < n; k++)
   {
      hs[k] = j->h_max / j->comp[k].h;
      vs[k] = j->v_max / j->comp[k].v;
      fn[k] = jpeg_resampler(hs[k], vs[k]);
   }
   for (; j->out_y < j->height; j->out_y++)
   {
      int y = (int)j->out_y;
      const uint8_t *near_row[3], *far_row[3];
      bool upper[3];
      for (int k = 0; k < n; k++)
      {
         const struct jpeg_component *c = &j->comp[k];
         int near = y / vs[k], far = near;
         upper[k] = y % 2 == 0;
         if (vs[k] == 2)
            far = upper[k] ? (near > 0 ? near - 1 : 0) : (near + 1 < c->y ? near + 1 : c->y - 1);
         if (decoded != INT_MAX && (near > far ? near : far) >= decoded / vs[k])
            return;
         near_row[k] = jpeg_sample_row(c, near);
         far_row[k] = jpeg_sample_row(c, far);
      }
      const uint8_t *rows[3];
      for (int k = 0; k < n; k++)
         rows[k] =
            fn[k](j->comp[k].line_buf, near_row[k], far_row[k], (int)((j->width + hs[k] - 1) / hs[k]), hs[k], upper[k]);
      uint8_t *out = j->output + (size_t)j->width * 4 * y;
      if (n == 3)
         jpeg_ycbcr_to_rgba(out, rows[0], rows[1], rows[2], j->width, j->bgra);
      else
         for (unsigned i = 0; i < j->width; i++)
         {
            out[i * 4 + 0] = out[i * 4 + 1] = out[i * 4 + 2] = rows[0][i];
            out[i * 4 + 3] = 255;
         }
   }
}

static void jpeg_cleanup(struct jpeg_decoder *j)
{
   for (int i = 0; i < 3; i++)
   {
      free(j->comp[i].raw_data);
      free(j->comp[i].raw_coeff);
      free(j->comp[i].line_buf);
   }
   free(j->output);
}

uint8_t *jpeg_load_from_memory(const uint8_t *data, size_t len, unsigned *width, unsigned *height, int *components,
                               bool bgra)
{
   struct jpeg_decoder *j = (struct jpeg_decoder *)calloc(1, sizeof(*j));
   if (!j)
      return NULL;
   image_byte_reader_init(&j->r, data, len);
   j->bgra = bgra;
   uint8_t *result = NULL;
   if (jpeg_decode(j))
   {
      result = j->output;
      j->output = NULL;
      *width = j->width;
      *height = j->height;
      if (components)
         *components = j->components;
   }
   jpeg_cleanup(j);
   free(j);
   return result;
}
