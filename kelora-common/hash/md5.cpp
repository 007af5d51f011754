/*
 * Computes MD5 digests over data that may arrive in pieces of any size. md5_update counts the
 * bytes, completes a partly filled block from earlier calls, hands whole blocks directly to
 * md5_transform and keeps the remainder in the context's buffer. md5_final pads that remainder,
 * appends the bit count and writes the four state words as the digest. A context has to be
 * initialised before the first update, and again after md5_final, which clears it.
 */
#include "kelora-common/hash/md5.h"

#include <string.h>

// Picks the bit of y where x is 1 and the bit of z where x is 0, without needing a complement of
// x. MD5_G does the same with z choosing between x and y.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// Adds the mixed words, a data word and a constant to a, rotates a left by s and adds b. The
// arguments are evaluated several times, so pass plain variables and constants. The shift s must
// be 1 to 31, and the macro brings its own closing semicolon.
#define MD5_STEP(f, a, b, c, d, x, t, s)                   \
   (a) += f((b), (c), (d)) + (x) + (uint32_t)(t);          \
   (a) = ((a) << (s)) | (((a)&0xffffffffu) >> (32 - (s))); \
   (a) += (b);

void md5_init(md5_context *ctx)
{
   memset(ctx, 0, sizeof(*ctx));
   ctx->a = 0x67452301;
   ctx->b = 0xefcdab89;
   ctx->c = 0x98badcfe;
   ctx->d = 0x10325476;
}

// Updates only the four state words and the scratch block; the byte counts are left to md5_update.
// Trailing bytes short of a full block are not read, and the returned pointer stops before them.
const void *md5_transform(md5_context *ctx, const void *data, size_t length)
{
   const uint8_t *ptr = (const uint8_t *)data;
   uint32_t a = ctx->a, b = ctx->b, c = ctx->c, d = ctx->d;
   uint32_t *x = ctx->block;
   for (; length >= 64; length -= 64, ptr += 64)
   {
      uint32_t sa = a, sb = b, sc = c, sd = d;
      // Building the words from single bytes gives the same result on any host byte order and
      // needs no alignment of data.
      for (int i = 0; i < 16; i++)
         x[i] = (uint32_t)ptr[i * 4] | ((uint32_t)ptr[i * 4 + 1] << 8) | ((uint32_t)ptr[i * 4 + 2] << 16) |
                ((uint32_t)ptr[i * 4 + 3] << 24);

      // Four rounds of sixteen steps. The variables change roles from step to step instead of
      // having their values moved, so the order a, d, c, b of the first argument matters, as does
      // the order of the data words.
      MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7)
      MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12)
      MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17)
      MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22)
      MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7)
      MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12)
      MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17)
      MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22)
      MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7)
      MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12)
      MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17)
      MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22)
      MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7)
      MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12)
      MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17)
      MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22)

      MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5)
      MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9)
      MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14)
      MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20)
      MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5)
      MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9)
      MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14)
      MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20)
      MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5)
      MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9)
      MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14)
      MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20)
      MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5)
      MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9)
      MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14)
      MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20)

      MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4)
      MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11)
      MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16)
      MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23)
      MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4)
      MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11)
      MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16)
      MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23)
      MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4)
      MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11)
      MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16)
      MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23)
      MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4)
      MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11)
      MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16)
      MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23)

      MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6)
      MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10)
      MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15)
      MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21)
      MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6)
      MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10)
      MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15)
      MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21)
      MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6)
      MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10)
      MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15)
      MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21)
      MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6)
      MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10)
      MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15)
      MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21)

      a += sa;
      // Each block's result is added to the state it started from, and the sums are the starting
      // state of the next block.
      b += sb;
      c += sc;
      d += sd;
   }
   ctx->a = a;
   ctx->b = b;
   ctx->c = c;
   ctx->d = d;
   return ptr;
}

void md5_update(md5_context *ctx, const void *data, size_t length)
{
   const uint8_t *in = (const uint8_t *)data;
   uint32_t saved_lo = ctx->lo;
   // lo wraps at 2^29 bytes, and a result below the old value shows the wrap. From 0x1ffffff0,
   // adding 0x20 bytes gives lo = 0x10 and carries 1 into hi. Lengths of 2^29 and more add their
   // upper bits to hi separately.
   ctx->lo = (uint32_t)((saved_lo + length) & 0x1fffffff);
   if (ctx->lo < saved_lo)
      ctx->hi++;
   ctx->hi += (uint32_t)(length >> 29);

   // The fill level must come from the old count, because ctx->lo already includes the new bytes.
   // With 60 bytes buffered and 70 arriving, 4 complete the block, 64 are hashed directly and 2
   // are kept.
   size_t used = saved_lo & 0x3f;
   if (used)
   {
      size_t room = 64 - used;
      if (length < room)
      {
         memcpy(&ctx->buffer[used], in, length);
         return;
      }
      memcpy(&ctx->buffer[used], in, room);
      in += room;
      length -= room;
      md5_transform(ctx, ctx->buffer, 64);
   }
   if (length >= 64)
   {
      in = (const uint8_t *)md5_transform(ctx, in, length & ~(size_t)0x3f);
      length &= 0x3f;
   }
   // At most 63 bytes remain, and the buffer has no pending bytes at this point, so they go to its
   // start.
   memcpy(ctx->buffer, in, length);
}

static void md5_put_le32(uint8_t *out, uint32_t value)
{
   out[0] = (uint8_t)value;
   out[1] = (uint8_t)(value >> 8);
   out[2] = (uint8_t)(value >> 16);
   out[3] = (uint8_t)(value >> 24);
}

void md5_final(uint8_t result[16], md5_context *ctx)
{
   // At most 63 bytes are pending, so there is always room for the 0x80 marker.
   size_t used = ctx->lo & 0x3f;
   ctx->buffer[used++] = 0x80;
   size_t room = 64 - used;
   // The count needs the last 8 bytes of a block. With 55 pending bytes exactly 8 are free after
   // the marker and one block is enough; with 56 only 7 are free, so this block is zero-filled and
   // hashed and the count goes into another.
   if (room < 8)
   {
      memset(&ctx->buffer[used], 0, room);
      md5_transform(ctx, ctx->buffer, 64);
      used = 0;
      room = 64;
   }
   memset(&ctx->buffer[used], 0, room - 8);
   // The bit count, 64-bit little-endian: lo holds 29 bits of bytes.
   md5_put_le32(&ctx->buffer[56], ctx->lo << 3);
   // hi counts units of 2^29 bytes, which are 2^32 bits, so it is the upper half of the bit count
   // as it stands.
   md5_put_le32(&ctx->buffer[60], ctx->hi);
   md5_transform(ctx, ctx->buffer, 64);
   md5_put_le32(&result[0], ctx->a);
   md5_put_le32(&result[4], ctx->b);
   md5_put_le32(&result[8], ctx->c);
   md5_put_le32(&result[12], ctx->d);
   memset(ctx, 0, sizeof(*ctx));
}
