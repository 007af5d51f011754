#include "kelora-common/encodings/crc32.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CRC32_FOLDING 1
#endif

// zlib's routine computes the same reflected CRC-32 several times faster
// than a byte-wise table walk. Its length is 32-bit, so long buffers go in
// pieces.
static uint32_t crc32_zlib(uint32_t crc, const unsigned char *p, size_t length)
{
   while (length > 0)
   {
      uInt chunk = length > 0x40000000u ? 0x40000000u : (uInt)length;
      crc = (uint32_t)::crc32(crc, p, chunk);
      p += chunk;
      length -= chunk;
   }
   return crc;
}

#ifdef CRC32_FOLDING

#define CRC32_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

CRC32_FOLD_TARGET static inline __m128i crc32_load(const unsigned char *at)
{
   return _mm_loadu_si128((const __m128i *)at);
}

// x times the two constants of k, one per half, added to the next piece.
CRC32_FOLD_TARGET static inline __m128i crc32_fold_piece(__m128i x, __m128i k, __m128i next)
{
   return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Carry-less multiplication folds 64 bytes at a time into four 128-bit
// remainders, then into one, then reduces it to 32 bits (Barrett): whole
// games and large files are hashed at the speed the disk gives them. The
// constants are powers of x modulo the bit-reflected polynomial.
CRC32_FOLD_TARGET static uint32_t crc32_fold(uint32_t state, const unsigned char *p, size_t blocks)
{
   const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
   const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
   const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
   const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
   const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

   // blocks counts 16-byte pieces, at least four.
   __m128i x[4] = {_mm_xor_si128(crc32_load(p), _mm_cvtsi32_si128((int)state)), crc32_load(p + 16), crc32_load(p + 32),
                   crc32_load(p + 48)};
   p += 64;
   blocks -= 4;
   for (; blocks >= 4; blocks -= 4, p += 64)
      for (int i = 0; i < 4; i++)
         x[i] = crc32_fold_piece(x[i], k1k2, crc32_load(p + 16 * i));
   __m128i r = crc32_fold_piece(crc32_fold_piece(crc32_fold_piece(x[0], k3k4, x[1]), k3k4, x[2]), k3k4, x[3]);
   for (; blocks > 0; blocks--, p += 16)
      r = crc32_fold_piece(r, k3k4, crc32_load(p));

   // 128 bits to 64, then to 32, each with 32 zero bits appended.
   r = _mm_xor_si128(_mm_srli_si128(r, 8), _mm_clmulepi64_si128(k3k4, r, 0x01));
   r = _mm_xor_si128(_mm_srli_si128(r, 4), _mm_clmulepi64_si128(_mm_and_si128(r, mask32), k5, 0x00));
   __m128i t = _mm_clmulepi64_si128(_mm_and_si128(r, mask32), poly, 0x10);
   t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
   return (uint32_t)_mm_extract_epi32(_mm_xor_si128(t, r), 1);
}

static bool crc32_can_fold(void)
{
   static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
   return can;
}

#endif

uint32_t crc32_update(uint32_t crc, const void *data, size_t length)
{
   const unsigned char *p = (const unsigned char *)data;
#ifdef CRC32_FOLDING
   if (length >= 64 && crc32_can_fold())
   {
      size_t folded = length & ~(size_t)15;
      // The fold works on the inverted value zlib's form keeps inside.
      crc = ~crc32_fold(~crc, p, folded / 16);
      p += folded;
      length -= folded;
   }
#endif
   return crc32_zlib(crc, p, length);
}
