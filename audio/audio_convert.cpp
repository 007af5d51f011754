/*
 * Converts blocks of samples between signed 16-bit integers and floats, going to float with SSE2
 * sixteen at a time where the CPU and the buffers permit, and sample by sample otherwise.
 */
#include "audio/audio_convert.h"

#include <emmintrin.h>

static bool audio_convert_overlap(const void *a, size_t a_size, const void *b, size_t b_size)
{
   const char *pa = (const char *)a, *pb = (const char *)b;
   // The ranges are half open, so buffers that merely touch do not count as overlapping.
   return pa < pb + b_size && pb < pa + a_size;
}

void audio_convert_s16_to_float(float *out, const int16_t *in, size_t samples, float gain)
{
   const float scale = gain / 32768.0f;
   size_t i = 0;

   // A pass stores 64 bytes for the 32 it loads, so overlapping buffers are left to the loop
   // below.
   if (samples >= 16 && __builtin_cpu_supports("sse2") &&
       !audio_convert_overlap(out, samples * sizeof(float), in, samples * sizeof(int16_t)))
   {
      const __m128 factor = _mm_set1_ps(scale);
      const __m128i zero = _mm_setzero_si128();
      for (; i + 16 <= samples; i += 16)
      {
         __m128i a = _mm_loadu_si128((const __m128i *)(in + i));
         __m128i b = _mm_loadu_si128((const __m128i *)(in + i + 8));
         // Sign-extend each 16-bit lane by interleaving it with its sign mask.
         __m128i sign_a = _mm_cmpgt_epi16(zero, a);
         __m128i sign_b = _mm_cmpgt_epi16(zero, b);
         _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(a, sign_a)), factor));
         _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(a, sign_a)), factor));
         _mm_storeu_ps(out + i + 8, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(b, sign_b)), factor));
         _mm_storeu_ps(out + i + 12, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(b, sign_b)), factor));
      }
   }

   // Takes what the vector loop left: of 35 samples it did 32, and 3 remain.
   for (; i < samples; i++)
      out[i] = (float)in[i] * scale;
}

void audio_convert_float_to_s16(int16_t *out, const float *in, size_t samples)
{
   for (size_t i = 0; i < samples; i++)
   {
      // 0.5 gives 16384, while 1.0 gives 32768 and is clamped to 32767.
      float v = in[i] * 32768.0f;
      // Compared as floats first: converting an out-of-range float (or NaN)
      // to an integer is undefined.
      int32_t val = v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : v == v ? (int32_t)v : 0;
      out[i] = (int16_t)val;
   }
}
