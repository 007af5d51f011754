/*
 * Resamples ARGB8888 pictures with SSE2 arithmetic on 16-bit channels. For filtered scaling
 * scaler_argb8888_horiz must run before scaler_argb8888_vert: it fills the scaled buffer, whose
 * rows the vertical pass weights and narrows back to bytes. Both take coefficients and window
 * positions from ctx without bounds checks, so they depend on windows that lie inside the picture.
 * The two point scalers go straight from source to target and derive positions from the sizes
 * alone.
 */
#include "gfx/scaler/scaler_int.h"

#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "gfx/scaler/scaler.h"

// Each channel byte v enters as v * 128 in a signed 16-bit lane, so that
// one high multiply by a 14-bit coefficient gives (v * 128 * c) / 65536;
// the tap sums saturate at the 16-bit limits.
static inline __m128i load_pixels_x2(const uint32_t *p)
{
   __m128i v = _mm_loadl_epi64((const __m128i *)p);
   // Interleaving with zero widens bytes to words, and the shift by 7 takes 255 to 32640, just
   // below the signed limit of 32767. A coefficient of 0x4000 then yields 8160, which is 32 * 255.
   return _mm_slli_epi16(_mm_unpacklo_epi8(v, _mm_setzero_si128()), 7);
}

static inline __m128i load_pixel(const uint32_t *p)
{
   __m128i v = _mm_cvtsi32_si128((int)*p);
   return _mm_slli_epi16(_mm_unpacklo_epi8(v, _mm_setzero_si128()), 7);
}

// Here stride belongs to the source and counts bytes. The output rows follow ctx->scaled.stride,
// halved because out_row steps in 16-bit units.
void scaler_argb8888_horiz(const struct scaler_context *ctx, void *output, const void *input, int stride)
{
   const struct scaler_filter *f = &ctx->horiz;
   int16_t *out_row = (int16_t *)output;
   const uint8_t *in_row = (const uint8_t *)input;
   for (int y = 0; y < ctx->in_height; y++, in_row += stride, out_row += ctx->scaled.stride / 2)
   {
      const uint32_t *in = (const uint32_t *)in_row;
      const int16_t *coeff = f->filter;
      for (int x = 0; x < ctx->out_width; x++, coeff += f->filter_stride)
      {
         const uint32_t *src = in + f->filter_pos[x];
         __m128i sum;
         if (f->filter_len == 1)
            sum = _mm_mulhi_epi16(load_pixel(src), _mm_set1_epi16(coeff[0]));
         else
         {
            // Taps go in pairs: one pixel in each half of the vector.
            __m128i acc = _mm_setzero_si128();
            // Needs an even filter_len, as the bilinear 2 and the sinc multiples of 8 are; an odd
            // one would take a pixel and a coefficient from beyond the window.
            for (int j = 0; j < f->filter_len; j += 2)
            {
               __m128i c = _mm_unpacklo_epi64(_mm_set1_epi16(coeff[j]), _mm_set1_epi16(coeff[j + 1]));
               acc = _mm_adds_epi16(acc, _mm_mulhi_epi16(load_pixels_x2(src + j), c));
            }
            // The low half has summed the even taps and the high half the odd ones. Shifting the
            // high half down adds both into one pixel, and just those 8 bytes are stored.
            sum = _mm_adds_epi16(acc, _mm_srli_si128(acc, 8));
         }
         _mm_storel_epi64((__m128i *)(out_row + x * 4), sum);
      }
   }
}

// Here stride belongs to the target and counts bytes. The rows read are those of the scaled
// buffer, so the horizontal pass must have filled it first.
void scaler_argb8888_vert(const struct scaler_context *ctx, void *output, const void *input, int stride)
{
   const struct scaler_filter *f = &ctx->vert;
   const int16_t *scaled = (const int16_t *)input;
   int row_shorts = ctx->scaled.stride / 2;
   uint8_t *out_row = (uint8_t *)output;
   // Each pass with coefficients adding up to 0x4000 divides by 4, so v * 128 arrives here as v *
   // 8: 255 went to 8160 and now gives 2040. 2047 is the largest sum that still becomes 255 after
   // the shift by 3; clamping also removes the overshoot of negative sinc taps.
   const __m128i top = _mm_set1_epi16(2047);
   for (int y = 0; y < ctx->out_height; y++, out_row += stride)
   {
      uint32_t *out = (uint32_t *)out_row;
      const int16_t *coeff = f->filter + y * f->filter_stride;
      const int16_t *first = scaled + (intptr_t)f->filter_pos[y] * row_shorts;
      // Two pixels a step; the scaled rows are padded to 8 pixels.
      for (int x = 0; x < ctx->out_width; x += 2)
      {
         __m128i sum = _mm_setzero_si128();
         const int16_t *src = first + x * 4;
         for (int j = 0; j < f->filter_len; j++, src += row_shorts)
            sum = _mm_adds_epi16(sum, _mm_mulhi_epi16(_mm_loadu_si128((const __m128i *)src), _mm_set1_epi16(coeff[j])));
         // Below 0 gives 0, above 2047 gives 255, else the sum / 8.
         sum = _mm_srai_epi16(_mm_min_epi16(_mm_max_epi16(sum, _mm_setzero_si128()), top), 3);
         __m128i bytes = _mm_packus_epi16(sum, sum);
         // At an odd width the second pixel of the last pair comes from padding; storing it would
         // write past the end of the target row.
         if (x + 1 < ctx->out_width)
            _mm_storel_epi64((__m128i *)(out + x), bytes);
         else
            out[x] = (uint32_t)_mm_cvtsi128_si32(bytes);
      }
   }
}

void scaler_argb8888_point_special(const struct scaler_context *ctx, void *output, const void *input, int out_stride,
                                   int in_stride)
{
   int64_t x_step = ((int64_t)ctx->in_width << 16) / ctx->out_width;
   int64_t y_step = ((int64_t)ctx->in_height << 16) / ctx->out_height;
   int64_t x_start = ((int64_t)ctx->in_width << 15) / ctx->out_width - (1 << 15);
   int64_t y_pos = ((int64_t)ctx->in_height << 15) / ctx->out_height - (1 << 15);
   // Enlarging makes the start negative, which would index before the picture. For 2 pixels to 4,
   // -0.25 becomes 0 and steps of 0.5 pick source pixels 0, 0, 1, 1.
   if (x_start < 0)
      x_start = 0;
   if (y_pos < 0)
      y_pos = 0;
   uint8_t *out_row = (uint8_t *)output;
   for (int y = 0; y < ctx->out_height; y++, y_pos += y_step, out_row += out_stride)
   {
      // The row is found by multiplication, since rows may be skipped or repeated; a negative
      // in_stride walks upwards.
      const uint32_t *in = (const uint32_t *)((const uint8_t *)input + (intptr_t)(y_pos >> 16) * in_stride);
      uint32_t *out = (uint32_t *)out_row;
      int64_t x_pos = x_start;
      for (int x = 0; x < ctx->out_width; x++, x_pos += x_step)
         out[x] = in[x_pos >> 16];
   }
}

// One row, each pixel repeated factor times, in 16-byte stores where the
// factor allows.
static void widen_row(uint32_t *out, const uint32_t *in, int width, int factor)
{
   int x = 0;
   // Happens when the height alone grows.
   if (factor == 1)
   {
      memcpy(out, in, (size_t)width * 4);
      return;
   }
   if (factor == 2)
   {
      // Four source pixels fill two stores. Up to three are left over for the scalar loop at the
      // end, which continues from the same x and out.
      for (; x + 4 <= width; x += 4, out += 8)
      {
         __m128i v = _mm_loadu_si128((const __m128i *)(in + x));
         _mm_storeu_si128((__m128i *)out, _mm_unpacklo_epi32(v, v));
         _mm_storeu_si128((__m128i *)(out + 4), _mm_unpackhi_epi32(v, v));
      }
   }
   else if (factor % 4 == 0)
   {
      // Here factor / 4 stores cover each pixel exactly, so nothing is written beyond the widened
      // row and no pixel remains for the last loop.
      for (; x < width; x++)
      {
         __m128i v = _mm_set1_epi32((int)in[x]);
         for (int i = 0; i < factor; i += 4, out += 4)
            _mm_storeu_si128((__m128i *)out, v);
      }
   }
   for (; x < width; x++)
      for (int i = 0; i < factor; i++)
         *out++ = in[x];
}

// Needs output sizes that are whole multiples of the input sizes, as scaler_gen_filter checks;
// otherwise the divisions would drop the remainder and leave part of the target unwritten.
void scaler_argb8888_point_integer(const struct scaler_context *ctx, void *output, const void *input, int out_stride,
                                   int in_stride)
{
   int x_factor = ctx->out_width / ctx->in_width;
   int y_factor = ctx->out_height / ctx->in_height;
   uint8_t *out_row = (uint8_t *)output;
   const uint8_t *in_row = (const uint8_t *)input;
   size_t row_bytes = (size_t)ctx->out_width * 4;
   for (int y = 0; y < ctx->in_height; y++, in_row += in_stride)
   {
      uint8_t *first = out_row;
      widen_row((uint32_t *)first, (const uint32_t *)in_row, ctx->in_width, x_factor);
      out_row += out_stride;
      // The copies read the finished target row, so the widening is paid for once per source row.
      // Just the pixel bytes are copied, which leaves the gap between rows alone when out_stride
      // is larger.
      for (int i = 1; i < y_factor; i++, out_row += out_stride)
         memcpy(out_row, first, row_bytes);
   }
}
