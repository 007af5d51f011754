/*
 * Converts pictures between packed pixel layouts, row by row, with a signed byte stride for each
 * picture. Apart from the plain copies and the BGR24 and YUYV readers, a conv_ function hands a
 * row template its scalar pixel function, and some add an SSE2 step for groups of 8 pixels. A row
 * takes the groups first and the scalar function for the rest, so both forms have to give the same
 * bits. Layouts are named from the high bits down: ARGB8888 has blue in its lowest byte, and BGR24
 * is its three low bytes in memory order.
 */
#include "gfx/scaler/pixconv.h"

#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

// Repeats the top bits in the low ones so that full scale stays full: 31 gives 248 | 7 = 255, 16
// gives 132, 0 stays 0. x must already be cut to 5 bits.
static inline uint32_t widen5(uint32_t x)
{
   return (x << 3) | (x >> 2);
}

static inline uint32_t widen6(uint32_t x)
{
   return (x << 2) | (x >> 4);
}

// Multiplying by 17 writes the nibble twice: 9 gives 0x99.
static inline uint32_t widen4(uint32_t x)
{
   return x * 17;
}

// stride is in bytes and is negative for a picture stored bottom row first. The product is formed
// at pointer width rather than in int.
static inline const uint8_t *row_in(const void *input, int y, int stride)
{
   return (const uint8_t *)input + (intptr_t)y * stride;
}

static inline uint8_t *row_out(void *output, int y, int stride)
{
   return (uint8_t *)output + (intptr_t)y * stride;
}

// The vector forms read and write whole groups of 8 pixels ahead of the
// scalar tail; they must not run when a written group could still be read.
static bool pictures_overlap(const void *output, int out_bpp, int out_stride, const void *input, int in_bpp,
                             int in_stride, int width, int height)
{
   // Each picture is reduced to one byte range from its lowest row to the end of its highest;
   // padding between rows counts as part of it. With width 8, 4 bytes a pixel, two rows and stride
   // -32, a picture at 1000 covers 968 up to but not including 1032. Ranges that merely touch do
   // not overlap.
   intptr_t out_span = (intptr_t)(height - 1) * out_stride;
   intptr_t in_span = (intptr_t)(height - 1) * in_stride;
   uintptr_t out_lo = (uintptr_t)output + (out_span < 0 ? out_span : 0);
   uintptr_t out_hi = (uintptr_t)output + (out_span > 0 ? out_span : 0) + (uintptr_t)width * out_bpp;
   uintptr_t in_lo = (uintptr_t)input + (in_span < 0 ? in_span : 0);
   uintptr_t in_hi = (uintptr_t)input + (in_span > 0 ? in_span : 0) + (uintptr_t)width * in_bpp;
   return out_lo < in_hi && in_lo < out_hi;
}

// Below 8 pixels there is no whole group. On overlapping pictures a group reads 8 pixels before
// writing one, where the scalar loop may read pixels it has just written, so the results could
// differ.
static bool use_vectors(const void *output, int out_bpp, int out_stride, const void *input, int in_bpp, int in_stride,
                        int width, int height)
{
   return width >= 8 && !pictures_overlap(output, out_bpp, out_stride, input, in_bpp, in_stride, width, height);
}

static void copy_rows(void *output, const void *input, int height, int out_stride, int in_stride, size_t bytes)
{
   for (int y = 0; y < height; y++)
      memmove(row_out(output, y, out_stride), row_in(input, y, in_stride), bytes);
}

void conv_copy_16(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   copy_rows(output, input, height, out_stride, in_stride, (size_t)width * 2);
}

void conv_copy_24(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   copy_rows(output, input, height, out_stride, in_stride, (size_t)width * 3);
}

void conv_copy_32(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   copy_rows(output, input, height, out_stride, in_stride, (size_t)width * 4);
}

// Two pixels share 4 bytes, so an odd width is rounded up to a whole pair: width 5 copies 3 pairs,
// 12 bytes.
void conv_copy_yuyv(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   copy_rows(output, input, height, out_stride, in_stride, (size_t)(width + 1) / 2 * 4);
}

// The rows of a picture, pixel by pixel.
template <typename In, typename Out, Out (*pixel)(In)>
static void convert_rows(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   for (int y = 0; y < height; y++)
   {
      const In *in = (const In *)row_in(input, y, in_stride);
      Out *out = (Out *)row_out(output, y, out_stride);
      for (int x = 0; x < width; x++)
         out[x] = pixel(in[x]);
   }
}

// The same with a vector step for each group of 8 pixels, giving the same
// results, where the pictures allow it.
template <typename In, typename Out, void (*vector)(Out *, const In *), Out (*pixel)(In)>
static void convert_rows_x8(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   bool vectors = use_vectors(output, sizeof(Out), out_stride, input, sizeof(In), in_stride, width, height);
   for (int y = 0; y < height; y++)
   {
      const In *in = (const In *)row_in(input, y, in_stride);
      Out *out = (Out *)row_out(output, y, out_stride);
      int x = 0;
      // With width 19 the groups start at 0 and 8 and the scalar loop does 16 to 18. The bound x +
      // 8 <= width keeps loads and stores inside the row.
      if (vectors)
         for (; x + 8 <= width; x += 8)
            vector(out + x, in + x);
      for (; x < width; x++)
         out[x] = pixel(in[x]);
   }
}

// Rows of 16- or 32-bit pixels to BGR24 through their ARGB8888 value.
template <typename In, uint32_t (*argb)(In)>
static void convert_rows_bgr24(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   for (int y = 0; y < height; y++)
   {
      const In *in = (const In *)row_in(input, y, in_stride);
      uint8_t *out = row_out(output, y, out_stride);
      for (int x = 0; x < width; x++, out += 3)
      {
         // Three separate byte writes keep the last pixel inside the row, which a 32-bit store
         // would pass by one byte. 0xFF112233 is written as 33 22 11; alpha is dropped.
         uint32_t w = argb(in[x]);
         out[0] = (uint8_t)w;
         out[1] = (uint8_t)(w >> 8);
         out[2] = (uint8_t)(w >> 16);
      }
   }
}

// 0xAABBCCDD becomes 0xAADDCCBB. Applying it twice restores the word, so the one function serves
// ARGB to ABGR and back.
static inline uint32_t swap_red_blue(uint32_t w)
{
   return (w & 0xFF00FF00u) | ((w >> 16) & 0xFF) | ((w & 0xFF) << 16);
}

static inline uint32_t same_word(uint32_t w)
{
   return w;
}

// Bit 15 is ignored and alpha is set to full: 0x7C00 and 0xFC00 both give 0xFFFF0000.
static inline uint32_t argb_from_0rgb1555(uint16_t p)
{
   return 0xFF000000u | (widen5((p >> 10) & 0x1F) << 16) | (widen5((p >> 5) & 0x1F) << 8) | widen5(p & 0x1F);
}

static inline uint32_t argb_from_rgb565(uint16_t p)
{
   return 0xFF000000u | (widen5(p >> 11) << 16) | (widen6((p >> 5) & 0x3F) << 8) | widen5(p & 0x1F);
}

static inline uint32_t abgr_from_rgb565(uint16_t p)
{
   return swap_red_blue(argb_from_rgb565(p));
}

// Alpha sits in the lowest nibble: 0x1234 gives 0x44112233.
static inline uint32_t argb_from_rgba4444(uint16_t p)
{
   return (widen4(p & 0xF) << 24) | (widen4(p >> 12) << 16) | (widen4((p >> 8) & 0xF) << 8) | widen4((p >> 4) & 0xF);
}

// Keeps the top 5 bits of each colour without rounding and drops alpha, so bit 15 stays 0:
// 0xFFFF8040 gives 0x7E08.
static inline uint16_t argb_to_0rgb1555(uint32_t w)
{
   return (uint16_t)(((w >> 9) & 0x7C00) | ((w >> 6) & 0x03E0) | ((w >> 3) & 0x001F));
}

// Each channel keeps its top nibble; 0x44112233 gives 0x1234, the reverse of argb_from_rgba4444.
static inline uint16_t argb_to_rgba4444(uint32_t w)
{
   return (uint16_t)(((w >> 8) & 0xF000) | ((w >> 4) & 0x0F00) | (w & 0x00F0) | (w >> 28));
}

void conv_argb8888_abgr8888(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows<uint32_t, uint32_t, swap_red_blue>(output, input, width, height, out_stride, in_stride);
}

static inline __m128i argb_to_0rgb1555_x4(__m128i w)
{
   const __m128i mr = _mm_set1_epi32(0x7C00), mg = _mm_set1_epi32(0x03E0), mb = _mm_set1_epi32(0x001F);
   return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(w, 9), mr), _mm_and_si128(_mm_srli_epi32(w, 6), mg)),
                       _mm_and_si128(_mm_srli_epi32(w, 3), mb));
}

static void argb_to_0rgb1555_x8(uint16_t *out, const uint32_t *in)
{
   __m128i lo = argb_to_0rgb1555_x4(_mm_loadu_si128((const __m128i *)in));
   __m128i hi = argb_to_0rgb1555_x4(_mm_loadu_si128((const __m128i *)(in + 4)));
   // Every value is below 0x8000, so the signed pack keeps it exactly.
   _mm_storeu_si128((__m128i *)out, _mm_packs_epi32(lo, hi));
}

void conv_argb8888_0rgb1555(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows_x8<uint32_t, uint16_t, argb_to_0rgb1555_x8, argb_to_0rgb1555>(output, input, width, height, out_stride,
                                                                              in_stride);
}

void conv_argb8888_bgr24(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows_bgr24<uint32_t, same_word>(output, input, width, height, out_stride, in_stride);
}

static inline __m128i argb_to_rgba4444_x4(__m128i w)
{
   const __m128i mr = _mm_set1_epi32(0xF000), mg = _mm_set1_epi32(0x0F00), mb = _mm_set1_epi32(0x00F0);
   __m128i p =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(w, 8), mr), _mm_and_si128(_mm_srli_epi32(w, 4), mg)),
                   _mm_or_si128(_mm_and_si128(w, mb), _mm_srli_epi32(w, 28)));
   // Values reach 0xFFFF: biased by 0x8000 they fit the signed pack.
   return _mm_sub_epi32(p, _mm_set1_epi32(0x8000));
}

static void argb_to_rgba4444_x8(uint16_t *out, const uint32_t *in)
{
   __m128i lo = argb_to_rgba4444_x4(_mm_loadu_si128((const __m128i *)in));
   __m128i hi = argb_to_rgba4444_x4(_mm_loadu_si128((const __m128i *)(in + 4)));
   // SSE2 has no unsigned pack from 32 to 16 bits. 0xFFFF arrives biased as 0x7FFF, passes the
   // signed pack unchanged and gets its top bit back from the xor; without the bias it would
   // saturate and stay 0x7FFF.
   _mm_storeu_si128((__m128i *)out, _mm_xor_si128(_mm_packs_epi32(lo, hi), _mm_set1_epi16((short)0x8000)));
}

void conv_argb8888_rgba4444(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows_x8<uint32_t, uint16_t, argb_to_rgba4444_x8, argb_to_rgba4444>(output, input, width, height, out_stride,
                                                                              in_stride);
}

void conv_abgr8888_bgr24(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows_bgr24<uint32_t, swap_red_blue>(output, input, width, height, out_stride, in_stride);
}

// Eight 16-bit pixels whose channels are already widened to bytes in
// 16-bit lanes, as two vectors of 32-bit words: low | high << 16, where
// low holds the bytes 0 and 1 and high the bytes 2 and 3 of each word.
static inline void store_words_x8(uint32_t *out, __m128i low, __m128i high)
{
   // The first operand of the unpack becomes the low half of each word: lanes 0x2233 and 0xFF11
   // make 0xFF112233. The lo unpack gives pixels 0 to 3, the hi one 4 to 7.
   _mm_storeu_si128((__m128i *)out, _mm_unpacklo_epi16(low, high));
   _mm_storeu_si128((__m128i *)(out + 4), _mm_unpackhi_epi16(low, high));
}

static inline __m128i widen5_x8(__m128i x)
{
   return _mm_or_si128(_mm_slli_epi16(x, 3), _mm_srli_epi16(x, 2));
}

static inline __m128i widen6_x8(__m128i x)
{
   return _mm_or_si128(_mm_slli_epi16(x, 2), _mm_srli_epi16(x, 4));
}

static inline __m128i widen4_x8(__m128i x)
{
   return _mm_or_si128(_mm_slli_epi16(x, 4), x);
}

static void argb_from_0rgb1555_x8(uint32_t *out, const uint16_t *in)
{
   const __m128i m5 = _mm_set1_epi16(0x1F);
   __m128i p = _mm_loadu_si128((const __m128i *)in);
   __m128i r = widen5_x8(_mm_and_si128(_mm_srli_epi16(p, 10), m5));
   __m128i g = widen5_x8(_mm_and_si128(_mm_srli_epi16(p, 5), m5));
   __m128i b = widen5_x8(_mm_and_si128(p, m5));
   store_words_x8(out, _mm_or_si128(b, _mm_slli_epi16(g, 8)), _mm_or_si128(r, _mm_set1_epi16((short)0xFF00)));
}

void conv_0rgb1555_argb8888(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows_x8<uint16_t, uint32_t, argb_from_0rgb1555_x8, argb_from_0rgb1555>(output, input, width, height,
                                                                                  out_stride, in_stride);
}

// Full green, 0x03E0, gives 0x07C0 from the shift and 0x20 from the copied bit, together 0x07E0.
// The unused bit 15 is shifted past the mask and lost.
static inline uint16_t rgb565_from_0rgb1555(uint16_t p)
{
   // The new low green bit copies the high one.
   return (uint16_t)(((p << 1) & 0xFFC0) | ((p >> 4) & 0x20) | (p & 0x1F));
}

void conv_0rgb1555_rgb565(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows<uint16_t, uint16_t, rgb565_from_0rgb1555>(output, input, width, height, out_stride, in_stride);
}

void conv_0rgb1555_bgr24(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows_bgr24<uint16_t, argb_from_0rgb1555>(output, input, width, height, out_stride, in_stride);
}

// The red and blue channels of RGB565 widened into the byte lanes of the
// 32-bit words: red_low puts red in byte 0 (ABGR8888), else in byte 2.
template <bool red_low> static void words_from_rgb565_x8(uint32_t *out, const uint16_t *in)
{
   const __m128i m5 = _mm_set1_epi16(0x1F), m6 = _mm_set1_epi16(0x3F), alpha = _mm_set1_epi16((short)0xFF00);
   __m128i p = _mm_loadu_si128((const __m128i *)in);
   __m128i r = widen5_x8(_mm_srli_epi16(p, 11));
   __m128i g = _mm_slli_epi16(widen6_x8(_mm_and_si128(_mm_srli_epi16(p, 5), m6)), 8);
   __m128i b = widen5_x8(_mm_and_si128(p, m5));
   // Green stays in byte 1 and alpha in byte 3 for both orders; red and blue alone change places.
   if (red_low)
      store_words_x8(out, _mm_or_si128(r, g), _mm_or_si128(b, alpha));
   else
      store_words_x8(out, _mm_or_si128(b, g), _mm_or_si128(r, alpha));
}

void conv_rgb565_argb8888(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows_x8<uint16_t, uint32_t, words_from_rgb565_x8<false>, argb_from_rgb565>(output, input, width, height,
                                                                                      out_stride, in_stride);
}

void conv_rgb565_abgr8888(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows_x8<uint16_t, uint32_t, words_from_rgb565_x8<true>, abgr_from_rgb565>(output, input, width, height,
                                                                                     out_stride, in_stride);
}

// The lowest green bit is lost: 0x07E0 and 0x07C0 both give 0x03E0. A pixel widened by
// rgb565_from_0rgb1555 comes back as it was, with bit 15 clear.
static inline uint16_t rgb565_to_0rgb1555(uint16_t p)
{
   return (uint16_t)(((p >> 1) & 0x7FE0) | (p & 0x1F));
}

void conv_rgb565_0rgb1555(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows<uint16_t, uint16_t, rgb565_to_0rgb1555>(output, input, width, height, out_stride, in_stride);
}

void conv_rgb565_bgr24(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows_bgr24<uint16_t, argb_from_rgb565>(output, input, width, height, out_stride, in_stride);
}

// A 3-byte pixel has no integer type to fit convert_rows, so this loop steps by bytes: 33 22 11
// becomes 0xFF112233.
void conv_bgr24_argb8888(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   for (int y = 0; y < height; y++)
   {
      const uint8_t *in = row_in(input, y, in_stride);
      uint32_t *out = (uint32_t *)row_out(output, y, out_stride);
      for (int x = 0; x < width; x++, in += 3)
         out[x] = 0xFF000000u | ((uint32_t)in[2] << 16) | ((uint32_t)in[1] << 8) | in[0];
   }
}

static void argb_from_rgba4444_x8(uint32_t *out, const uint16_t *in)
{
   const __m128i m4 = _mm_set1_epi16(0x0F);
   __m128i p = _mm_loadu_si128((const __m128i *)in);
   __m128i r = widen4_x8(_mm_srli_epi16(p, 12));
   __m128i g = widen4_x8(_mm_and_si128(_mm_srli_epi16(p, 8), m4));
   __m128i b = widen4_x8(_mm_and_si128(_mm_srli_epi16(p, 4), m4));
   __m128i a = widen4_x8(_mm_and_si128(p, m4));
   store_words_x8(out, _mm_or_si128(b, _mm_slli_epi16(g, 8)), _mm_or_si128(r, _mm_slli_epi16(a, 8)));
}

void conv_rgba4444_argb8888(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows_x8<uint16_t, uint32_t, argb_from_rgba4444_x8, argb_from_rgba4444>(output, input, width, height,
                                                                                  out_stride, in_stride);
}

// The added low bits are zeros, not repeated top bits, and alpha is dropped: 0xFFFF gives 0xF79E.
static inline uint16_t rgb565_from_rgba4444(uint16_t p)
{
   return (uint16_t)(((p >> 12) << 12) | (((p >> 8) & 0xF) << 7) | (((p >> 4) & 0xF) << 1));
}

void conv_rgba4444_rgb565(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   convert_rows<uint16_t, uint16_t, rgb565_from_rgba4444>(output, input, width, height, out_stride, in_stride);
}

// yuv_to_argb can leave the byte range: y and v of 255 give a red of 434. Without the clamp the
// excess would spill into the neighbouring channels.
static inline uint32_t clamp_byte(int v)
{
   return v < 0 ? 0 : v > 255 ? 255 : (uint32_t)v;
}

// Shifts of negative values round down, as the integer rule asks.
static inline uint32_t yuv_to_argb(int y, int u, int v)
{
   // Fixed point with 6 fraction bits. The constant takes out the chroma midpoint of 128 and
   // leaves a half for rounding: 90 * 128 - 32 is 11488, so with v at 128 red equals y. Blue works
   // the same way with 113.
   int r = (64 * y + 90 * v - 11488) >> 6;
   // With u and v at 128 the bracket is -33; the shift rounds it down to -1, which the last - 1
   // cancels, so green equals y. A division would give 0 and leave green one too low.
   int g = y - ((46 * v + 22 * u - 8737) >> 6) - 1;
   int b = (64 * y + 113 * u - 14432) >> 6;
   return 0xFF000000u | (clamp_byte(r) << 16) | (clamp_byte(g) << 8) | clamp_byte(b);
}

void conv_yuyv_argb8888(void *output, const void *input, int width, int height, int out_stride, int in_stride)
{
   for (int y = 0; y < height; y++)
   {
      const uint8_t *in = row_in(input, y, in_stride);
      uint32_t *out = (uint32_t *)row_out(output, y, out_stride);
      for (int x = 0; x < width; x += 2, in += 4)
      {
         out[x] = yuv_to_argb(in[0], in[1], in[3]);
         // An odd width ends in half a pair: at width 5 the last group writes out[4] alone, yet
         // the input row must still hold all 4 bytes, since U and V are read from them.
         if (x + 1 < width)
            out[x + 1] = yuv_to_argb(in[2], in[1], in[3]);
      }
   }
}
