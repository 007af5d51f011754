/*
 * Computes the SHA-256 digest of one complete buffer and writes it as hexadecimal text. sha256_hex
 * keeps the eight state words in a local array, runs sha256_block over the full 64-byte blocks of
 * the input, then over a padded copy of the tail. No state survives between calls, so the whole
 * message has to be passed at once.
 */
#include "kelora-common/hash/sha256.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

static const uint32_t sha256_round_constants[64] = {
   0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
   0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
   0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
   0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
   0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
   0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
   0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
   0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must be 1 to 31, since a shift by 32 is undefined for a 32-bit value.
static inline uint32_t sha256_ror(uint32_t x, unsigned n)
{
   return (x >> n) | (x << (32 - n));
}

static void sha256_block(uint32_t state[8], const uint8_t *block)
{
   uint32_t w[64];
   for (int i = 0; i < 16; i++)
      w[i] = ((uint32_t)block[i * 4] << 24) | ((uint32_t)block[i * 4 + 1] << 16) | ((uint32_t)block[i * 4 + 2] << 8) |
             (uint32_t)block[i * 4 + 3];
   // The 16 words of the block are stretched to 64, one per round. Each new word depends on those
   // 16, 15, 7 and 2 places back, so they have to be made in ascending order.
   for (int i = 16; i < 64; i++)
   {
      uint32_t s0 = sha256_ror(w[i - 15], 7) ^ sha256_ror(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = sha256_ror(w[i - 2], 17) ^ sha256_ror(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
   }
   uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
   uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
   for (int i = 0; i < 64; i++)
   {
      uint32_t s1 = sha256_ror(e, 6) ^ sha256_ror(e, 11) ^ sha256_ror(e, 25);
      uint32_t ch = (e & f) ^ (~e & g);
      uint32_t t1 = h + s1 + ch + sha256_round_constants[i] + w[i];
      uint32_t s0 = sha256_ror(a, 2) ^ sha256_ror(a, 13) ^ sha256_ror(a, 22);
      uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
      uint32_t t2 = s0 + maj;
      // The variables move down one place from the end, so each is copied before it is
      // overwritten. t1 and t2 are worked out beforehand because they need the old values.
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
   }
   state[0] += a;
   state[1] += b;
   state[2] += c;
   state[3] += d;
   state[4] += e;
   state[5] += f;
   state[6] += g;
   state[7] += h;
}

void sha256_hex(char *result, const void *data, size_t length)
{
   uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
   const uint8_t *in = (const uint8_t *)data;
   size_t rest = length;
   for (; rest >= 64; rest -= 64, in += 64)
      sha256_block(state, in);

   // The tail, 0x80, zeros and the 64-bit big-endian bit count: one block,
   // or two when fewer than 9 bytes of the first are free.
   uint8_t tail[128] = {0};
   // The test keeps memcpy from being given a null data pointer for an empty message.
   if (rest)
      memcpy(tail, in, rest);
   tail[rest] = 0x80;
   // A rest of 55 makes 55 + 9 = 64 and fits one block; a rest of 56 makes 65 and takes two.
   size_t tail_size = rest + 9 > 64 ? 128 : 64;
   uint64_t bits = (uint64_t)length * 8;
   for (int i = 0; i < 8; i++)
      tail[tail_size - 1 - i] = (uint8_t)(bits >> (8 * i));
   sha256_block(state, tail);
   if (tail_size == 128)
      sha256_block(state, tail + 64);

   // The words are printed highest byte first: i = 5 takes state[1] shifted right by 16. Each
   // snprintf also writes a 0, which the next pair overwrites.
   for (int i = 0; i < 32; i++)
      snprintf(result + i * 2, 3, "%02x", (unsigned)((state[i / 4] >> (24 - 8 * (i % 4))) & 0xff));
   result[64] = '\0';
}
