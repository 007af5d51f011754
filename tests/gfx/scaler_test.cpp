/*
 * Checks the pixel scaler against a small model that decodes a pixel to plain channels and encodes
 * it again. A test usually fills a scaler_context, prepares it with scaler_context_init, runs
 * scaler_context_scale from a source to a destination buffer and then calls scaler_context_free,
 * in that order. Equal sizes exercise the direct converters, other sizes the point, bilinear and
 * sinc filters. Sources are fixed-seed random bytes, ramps or flat colours, so a failure repeats.
 * The tables near the top are indexed by the numeric value of scaler_format and have to keep its
 * order.
 */
#include "gfx/scaler/scaler.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace
{

// Channels are held at 8-bit range, 0 to 255, whatever the width of the format they came from.
// They are int so that intermediate results may go below 0 or above 255 before clamping.
struct rgba
{
   int r, g, b, a;
};

// Indexed by scaler_format. YUYV counts as 2 although its smallest unit is 4 bytes for two pixels,
// so the byte length of an odd YUYV row can't be had by multiplying with this value.
const int bytes_per_pixel[] = {4, 4, 2, 2, 3, 2, 2};

// Widens 5 bits to 8 by repeating the top bits below the value, so both ends of the range are
// reached: 0 stays 0, 16 gives 128 + 4 = 132 and 31 gives 248 + 7 = 255.
int w5(int x)
{
   return x * 8 + x / 4;
}
// The same repetition for 6 bits: 32 gives 128 + 2 = 130 and 63 gives 252 + 3 = 255.
int w6(int x)
{
   return x * 4 + x / 16;
}
// Multiplying by 17 writes the 4-bit value into both halves of the byte: 8 becomes 136 (0x88) and
// 15 becomes 255.
int w4(int x)
{
   return x * 17;
}

// Reads n bytes as a little-endian number, starting from the last byte so that the first one ends
// up lowest: the bytes 0x34, 0x12 give 0x1234. Going byte by byte needs no alignment, which
// matters because the test rows start at odd offsets. n may be at most 4.
unsigned get(const uint8_t *p, int n)
{
   unsigned v = 0;
   for (int i = n - 1; i >= 0; i--)
      v = (v << 8) | p[i];
   return v;
}

int clamp255(int v)
{
   return v < 0 ? 0 : v > 255 ? 255 : v;
}

// The widening and narrowing rules written out channel by channel, as a
// model independent of the converters' bit tricks.
rgba decode(scaler_format fmt, const uint8_t *row, int x)
{
   if (fmt == SCALER_FMT_YUYV)
   {
      // Two neighbouring pixels share four bytes in the order Y0 U Y1 V. For x = 3 the pair starts
      // at byte 4 and the brightness is its third byte, while U and V are the same as for x = 2.
      const uint8_t *pair = row + (x / 2) * 4;
      int y = pair[(x & 1) ? 2 : 0], u = pair[1], v = pair[3];
      // Fixed-point arithmetic with 6 fractional bits. The constants take out the chroma bias of
      // 128 and add the rounding: with v = 128 the sum is 64 * y + 11520 - 11488 = 64 * y + 32,
      // which shifts down to exactly y.
      int r = (64 * y + 90 * v - 11488) >> 6;
      // Relies on the right shift rounding down for negative values: at u = v = 128 the bracket is
      // 8704 - 8737 = -33, the shift gives -1, and y + 1 - 1 leaves y. A grey input therefore
      // stays grey in all three channels.
      int g = y - ((46 * v + 22 * u - 8737) >> 6) - 1;
      int b = (64 * y + 113 * u - 14432) >> 6;
      // The sums do leave the byte range: y = 255 with v = 255 gives r = 434, and y = 0 with v = 0
      // gives r = -180. YUYV carries no alpha, so the pixel is opaque.
      return {clamp255(r), clamp255(g), clamp255(b), 255};
   }
   // The topmost field of each format below needs no mask, because get() leaves every bit above
   // the pixel's own bytes at zero.
   unsigned p = get(row + x * bytes_per_pixel[fmt], bytes_per_pixel[fmt]);
   switch (fmt)
   {
      case SCALER_FMT_ARGB8888:
         return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255), int(p >> 24)};
      case SCALER_FMT_ABGR8888:
         return {int(p & 255), int(p >> 8 & 255), int(p >> 16 & 255), int(p >> 24)};
      case SCALER_FMT_0RGB1555:
         // The unused top bit is ignored and the pixel is opaque whatever that bit holds.
         return {w5(p >> 10 & 31), w5(p >> 5 & 31), w5(p & 31), 255};
      case SCALER_FMT_RGB565:
         return {w5(p >> 11), w6(p >> 5 & 63), w5(p & 31), 255};
      case SCALER_FMT_BGR24:
         return {int(p >> 16), int(p >> 8 & 255), int(p & 255), 255};
      case SCALER_FMT_RGBA4444:
         return {w4(p >> 12), w4(p >> 8 & 15), w4(p >> 4 & 15), w4(p & 15)};
      default:
         return {};
   }
}

// Narrows by dropping low bits, without rounding. That exactly undoes the widening helpers: 16
// widened to 132 comes back as 132 >> 3 = 16. YUYV has no case and gives 0, so it must not be used
// as an output here.
unsigned encode(scaler_format fmt, rgba c)
{
   switch (fmt)
   {
      case SCALER_FMT_ARGB8888:
         // Alpha is made unsigned before the shift, since 255 << 24 doesn't fit in a signed int.
         // The other channels stay below bit 24 and need no cast.
         return unsigned(c.a) << 24 | c.r << 16 | c.g << 8 | c.b;
      case SCALER_FMT_ABGR8888:
         return unsigned(c.a) << 24 | c.b << 16 | c.g << 8 | c.r;
      case SCALER_FMT_0RGB1555:
         return (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
      case SCALER_FMT_RGB565:
         return (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
      case SCALER_FMT_BGR24:
         return c.r << 16 | c.g << 8 | c.b;
      case SCALER_FMT_RGBA4444:
         return (c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | c.a >> 4;
      default:
         return 0;
   }
}

// The one pair whose rule is not decode-then-encode: each 4-bit value
// lands in the top bits of its 565 field with zero low bits.
unsigned expect_pixel(scaler_format in, scaler_format out, const uint8_t *row, int x)
{
   if (in == SCALER_FMT_RGBA4444 && out == SCALER_FMT_RGB565)
   {
      unsigned p = get(row + x * 2, 2);
      // For 0xFFFF this gives 0xF000 | 0x0780 | 0x001E = 0xF79E, with a red field of 30, where
      // decoding and encoding would give 255 >> 3 = 31. The alpha nibble is dropped.
      return (p >> 12) << 12 | (p >> 8 & 15) << 7 | (p >> 4 & 15) << 1;
   }
   // Equal formats have to be a plain copy, so the raw bits are compared. This includes bits the
   // model would lose, such as the top bit of 0RGB1555.
   if (in == out)
      return get(row + x * bytes_per_pixel[in], bytes_per_pixel[in]);
   return encode(out, decode(in, row, x));
}

// stride is in bytes and larger than the pixel data of a row, so code that takes width times pixel
// size for the row distance reads wrong pixels.
struct picture
{
   int width, height, stride;
   std::vector<uint8_t> bytes;
};

picture random_picture(scaler_format fmt, int width, int height, unsigned seed)
{
   std::mt19937 rng(seed);
   // YUYV rows are rounded up to whole pairs: width 13 needs 7 pairs, or 28 bytes, not 26.
   int row = fmt == SCALER_FMT_YUYV ? (width + 1) / 2 * 4 : width * bytes_per_pixel[fmt];
   // Five padding bytes make the stride odd for the formats with an even row length, so later rows
   // start unaligned. The padding is filled with random bytes too.
   picture p{width, height, row + 5, {}};
   p.bytes.resize((size_t)p.stride * height);
   for (uint8_t &b : p.bytes)
      b = (uint8_t)rng();
   return p;
}

// Rows are source formats, columns destinations. The table isn't symmetric: RGB565 goes to
// ABGR8888, but not the other way. A converter added to or taken from the scaler needs its entry
// changed here.
const bool direct[7][7] = {
   // to: ARGB ABGR 1555 565 BGR24 YUYV 4444
   {1, 1, 1, 0, 1, 0, 1}, // ARGB8888
   {1, 1, 0, 0, 1, 0, 0}, // ABGR8888
   {1, 0, 1, 1, 1, 0, 0}, // 0RGB1555
   {1, 1, 1, 1, 1, 0, 0}, // RGB565
   {1, 0, 0, 0, 1, 0, 0}, // BGR24
   {1, 0, 0, 0, 0, 1, 0}, // YUYV
   {1, 0, 0, 1, 0, 0, 1}, // RGBA4444
};

const char *format_names[] = {"ARGB8888", "ABGR8888", "0RGB1555", "RGB565", "BGR24", "YUYV", "RGBA4444"};

// Every format pair at equal, odd sizes: the supported ones convert every
// pixel by the rules (through the context, rows walked both ways), the
// others are refused in preparation.
TEST(scaler, direct_conversion_table_covers_every_pair)
{
   for (int in = 0; in < 7; in++)
      for (int out = 0; out < 7; out++)
         for (int flip = 0; flip < 2; flip++)
         {
            SCOPED_TRACE(std::string(format_names[in]) + " -> " + format_names[out] + (flip ? " upwards" : ""));
            const int w = 13, h = 5;
            // The factor 17 is larger than any value of out, so each pair of formats gets its own
            // seed.
            picture src = random_picture((scaler_format)in, w, h, 17 * in + out);
            scaler_context ctx = {};
            ctx.in_width = ctx.out_width = w;
            ctx.in_height = ctx.out_height = h;
            ctx.in_fmt = (scaler_format)in;
            ctx.out_fmt = (scaler_format)out;
            ctx.scaler_type = SCALER_TYPE_POINT;
            // A negative input stride makes the scaler walk from the last row up to the first,
            // while the output is still written downwards.
            ctx.in_stride = flip ? -src.stride : src.stride;
            // Three spare bytes per output row hold the 0xCD fill, which shows any write past the
            // row's end.
            ctx.out_stride = w * bytes_per_pixel[out] + 3;
            ASSERT_EQ(scaler_context_init(&ctx), direct[in][out]);
            if (!direct[in][out])
               continue;
            EXPECT_TRUE(ctx.unscaled);
            if (out == SCALER_FMT_YUYV)
               continue; // only the copy: checked byte for byte below
            std::vector<uint8_t> dst((size_t)ctx.out_stride * h, 0xCD);
            // The start pointer has to match the sign of the stride. With h = 5 the upward walk
            // starts 4 strides in, and row y = 4 lands at 4 - 4 = 0, the start of the buffer.
            const uint8_t *first = src.bytes.data() + (flip ? (size_t)(h - 1) * src.stride : 0);
            scaler_context_scale(&ctx, dst.data(), first);
            for (int y = 0; y < h; y++)
            {
               const uint8_t *in_row = first + (intptr_t)y * ctx.in_stride;
               const uint8_t *out_row = dst.data() + (size_t)y * ctx.out_stride;
               for (int x = 0; x < w; x++)
                  ASSERT_EQ(get(out_row + x * bytes_per_pixel[out], bytes_per_pixel[out]),
                            expect_pixel((scaler_format)in, (scaler_format)out, in_row, x))
                     << "at " << x << "," << y;
               // Nothing past the row is written.
               for (int k = w * bytes_per_pixel[out]; k < ctx.out_stride; k++)
                  ASSERT_EQ(out_row[k], 0xCD);
            }
            scaler_context_free(&ctx);
         }
}

// At an odd width the last pixel pair is copied whole too, and nothing past
// the row is written.
TEST(scaler, yuyv_copy_keeps_the_bytes)
{
   // Widths 1, 3 and 5 end in a half-used pair, 8 does not: width 3 takes 2 pairs and 8 bytes,
   // width 8 takes 4 pairs and 16 bytes.
   for (int width : {1, 3, 5, 8})
   {
      SCOPED_TRACE("width " + std::to_string(width));
      picture src = random_picture(SCALER_FMT_YUYV, width, 3, 5 + width);
      const int row = (width + 1) / 2 * 4;
      scaler_context ctx = {};
      ctx.in_width = ctx.out_width = width;
      ctx.in_height = ctx.out_height = 3;
      ctx.in_fmt = ctx.out_fmt = SCALER_FMT_YUYV;
      ctx.in_stride = src.stride;
      // Input rows have 5 padding bytes and output rows 4, so copying the picture as one block
      // would shift the second and third rows.
      ctx.out_stride = row + 4;
      ASSERT_TRUE(scaler_context_init(&ctx));
      std::vector<uint8_t> dst((size_t)ctx.out_stride * 3, 0xCD);
      scaler_context_scale(&ctx, dst.data(), src.bytes.data());
      for (int y = 0; y < 3; y++)
      {
         EXPECT_EQ(memcmp(dst.data() + y * ctx.out_stride, src.bytes.data() + y * src.stride, row), 0) << "row " << y;
         for (int k = row; k < ctx.out_stride; k++)
            EXPECT_EQ(dst[(size_t)y * ctx.out_stride + k], 0xCD);
      }
      scaler_context_free(&ctx);
   }
}

// The vector converters (8 pixels a step) against the rule on rows around
// the vector width, and on overlapping pictures where only the scalar form
// may run.
TEST(scaler, vector_converters_match_the_rule)
{
   const scaler_format pairs[][2] = {
      {SCALER_FMT_0RGB1555, SCALER_FMT_ARGB8888}, {SCALER_FMT_RGB565, SCALER_FMT_ARGB8888},
      {SCALER_FMT_RGB565, SCALER_FMT_ABGR8888},   {SCALER_FMT_RGBA4444, SCALER_FMT_ARGB8888},
      {SCALER_FMT_ARGB8888, SCALER_FMT_0RGB1555}, {SCALER_FMT_ARGB8888, SCALER_FMT_RGBA4444},
   };
   // With 8 pixels a step, 7 never fills a vector, 8 fills one exactly, 9 leaves one pixel over
   // and 1000 makes 125 steps.
   for (const auto &pair : pairs)
      for (int w : {7, 8, 9, 1000})
      {
         SCOPED_TRACE(std::string(format_names[pair[0]]) + " -> " + format_names[pair[1]] + " width " +
                      std::to_string(w));
         picture src = random_picture(pair[0], w, 2, w + pair[0]);
         scaler_context ctx = {};
         ctx.in_width = ctx.out_width = w;
         ctx.in_height = ctx.out_height = 2;
         ctx.in_fmt = pair[0];
         ctx.out_fmt = pair[1];
         ctx.in_stride = src.stride;
         ctx.out_stride = w * bytes_per_pixel[pair[1]];
         ASSERT_TRUE(scaler_context_init(&ctx));
         std::vector<uint8_t> dst((size_t)ctx.out_stride * 2);
         scaler_context_scale(&ctx, dst.data(), src.bytes.data());
         for (int y = 0; y < 2; y++)
            for (int x = 0; x < w; x++)
               ASSERT_EQ(get(dst.data() + y * ctx.out_stride + x * bytes_per_pixel[pair[1]], bytes_per_pixel[pair[1]]),
                         expect_pixel(pair[0], pair[1], src.bytes.data() + y * src.stride, x))
                  << "at " << x << "," << y;
         scaler_context_free(&ctx);
      }

   // 32-bit to 16-bit in place: each output row lies over its input row.
   const int w = 40;
   std::vector<uint8_t> buf(w * 4);
   std::mt19937 rng(3);
   for (uint8_t &b : buf)
      b = (uint8_t)rng();
   // The conversion overwrites its own input, so the expected values have to come from a copy
   // taken before it runs.
   std::vector<uint8_t> copy = buf;
   scaler_context ctx = {};
   ctx.in_width = ctx.out_width = w;
   ctx.in_height = ctx.out_height = 1;
   ctx.in_fmt = SCALER_FMT_ARGB8888;
   ctx.out_fmt = SCALER_FMT_0RGB1555;
   ctx.in_stride = w * 4;
   ctx.out_stride = w * 2;
   ASSERT_TRUE(scaler_context_init(&ctx));
   // Pixel x is read at byte 4x and written at byte 2x, so a forward walk of one pixel at a time
   // never overwrites input it still needs. Storing ahead of the reads would break this.
   scaler_context_scale(&ctx, buf.data(), buf.data());
   for (int x = 0; x < w; x++)
      ASSERT_EQ(get(buf.data() + x * 2, 2), expect_pixel(SCALER_FMT_ARGB8888, SCALER_FMT_0RGB1555, copy.data(), x));
   scaler_context_free(&ctx);
}

// The expected results are literal numbers, so they still hold if the model above and the
// converters should ever share a mistake. The last case reads 0x0F0F as red 0, green 15, blue 0,
// alpha 15.
TEST(scaler, known_values)
{
   struct
   {
      scaler_format in;
      unsigned pixel;
      unsigned expected;
   } cases[] = {
      {SCALER_FMT_RGB565, 0xFFFF, 0xFFFFFFFF},
      {SCALER_FMT_0RGB1555, 0x7C00, 0xFFFF0000},
      {SCALER_FMT_RGB565, 0x07E0, 0xFF00FF00},
      {SCALER_FMT_RGBA4444, 0x0F0F, 0xFF00FF00},
   };
   for (const auto &c : cases)
   {
      uint16_t in = (uint16_t)c.pixel;
      uint32_t out = 0;
      scaler_context ctx = {};
      ctx.in_width = ctx.out_width = ctx.in_height = ctx.out_height = 1;
      ctx.in_fmt = c.in;
      ctx.out_fmt = SCALER_FMT_ARGB8888;
      ctx.in_stride = 2;
      ctx.out_stride = 4;
      ASSERT_TRUE(scaler_context_init(&ctx));
      scaler_context_scale(&ctx, &out, &in);
      EXPECT_EQ(out, c.expected) << format_names[c.in] << " " << std::hex << c.pixel;
      scaler_context_free(&ctx);
   }
}

// Fills in a context with tightly packed rows and doesn't prepare it. A caller whose source rows
// are padded must replace in_stride before scaler_context_init.
scaler_context scaled(int iw, int ih, int ow, int oh, scaler_format in, scaler_format out, scaler_filter_type type)
{
   scaler_context ctx = {};
   ctx.in_width = iw;
   ctx.in_height = ih;
   ctx.out_width = ow;
   ctx.out_height = oh;
   ctx.in_fmt = in;
   ctx.out_fmt = out;
   ctx.scaler_type = type;
   ctx.in_stride = iw * bytes_per_pixel[in];
   ctx.out_stride = ow * bytes_per_pixel[out];
   return ctx;
}

TEST(scaler, preparation_refusals)
{
   test_scratch_dir scratch;
   struct
   {
      int iw, ih, ow, oh;
      scaler_format in, out;
      scaler_filter_type type;
      // The text that the log must begin with, or an empty string where the log isn't checked. The
      // two sinc cases swap which side is only 4 pixels: 4 wide fails on X, 4 high on Y.
      const char *message;
   } cases[] = {
      {4, 4, 8, 8, SCALER_FMT_YUYV, SCALER_FMT_ARGB8888, SCALER_TYPE_POINT, ""},
      {4, 4, 8, 8, SCALER_FMT_ABGR8888, SCALER_FMT_ARGB8888, SCALER_TYPE_BILINEAR, ""},
      {4, 4, 8, 8, SCALER_FMT_ARGB8888, SCALER_FMT_RGB565, SCALER_TYPE_POINT, ""},
      {4, 4, 4, 4, SCALER_FMT_ARGB8888, SCALER_FMT_RGB565, SCALER_TYPE_POINT, ""},
      {4, 16, 8, 32, SCALER_FMT_ARGB8888, SCALER_FMT_ARGB8888, SCALER_TYPE_SINC, "Out X = 0 => In X = "},
      {16, 4, 32, 8, SCALER_FMT_ARGB8888, SCALER_FMT_ARGB8888, SCALER_TYPE_SINC, "Out Y = 0 => In Y = "},
      {4, 1, 8, 2, SCALER_FMT_ARGB8888, SCALER_FMT_ARGB8888, SCALER_TYPE_BILINEAR, "Out Y = 0 => In Y = "},
      // Empty pictures would divide by zero.
      {0, 4, 8, 8, SCALER_FMT_ARGB8888, SCALER_FMT_ARGB8888, SCALER_TYPE_POINT, ""},
      {4, 4, 8, 0, SCALER_FMT_ARGB8888, SCALER_FMT_ARGB8888, SCALER_TYPE_BILINEAR, ""},
      {0, 0, 0, 0, SCALER_FMT_ARGB8888, SCALER_FMT_ARGB8888, SCALER_TYPE_POINT, ""},
      {4, 4, 8, 8, SCALER_FMT_ARGB8888, SCALER_FMT_ARGB8888, SCALER_TYPE_UNKNOWN, ""},
   };
   for (const auto &c : cases)
   {
      scaler_context ctx = scaled(c.iw, c.ih, c.ow, c.oh, c.in, c.out, c.type);
      std::string log;
      {
         test_stderr_capture capture(scratch.file("stderr.txt"));
         EXPECT_FALSE(scaler_context_init(&ctx)) << c.iw << "x" << c.ih << " -> " << c.ow << "x" << c.oh;
         log = capture.finish();
      }
      if (*c.message)
      {
         // rfind with start position 0 can match only at the beginning, so this is a test for a
         // prefix.
         EXPECT_EQ(log.rfind(c.message, 0), 0u) << log;
      }
      // Nothing stays allocated after a refusal.
      EXPECT_EQ(ctx.scaled.frame, nullptr);
      EXPECT_EQ(ctx.horiz.filter, nullptr);
      // Freeing follows a refused preparation as well, so it has to cope with a context whose
      // buffers are already null.
      scaler_context_free(&ctx);
   }
}

// At whole factors every source pixel is repeated exactly factor times
// across and down (the odd widths leave a tail after the wide stores).
TEST(scaler, point_scaling_at_whole_factors_repeats_every_pixel)
{
   const struct
   {
      int w, h, x_factor, y_factor;
   } sizes[] = {{7, 3, 2, 2}, {9, 2, 3, 3}, {5, 4, 1, 2}, {6, 3, 4, 1}, {3, 2, 8, 5}};
   for (const auto &size : sizes)
      for (scaler_format in : {SCALER_FMT_ARGB8888, SCALER_FMT_RGB565, SCALER_FMT_0RGB1555})
         for (scaler_format out : {SCALER_FMT_ARGB8888, SCALER_FMT_BGR24})
         {
            const int w = size.w, h = size.h, ow = w * size.x_factor, oh = h * size.y_factor;
            picture src = random_picture(in, w, h, 9);
            scaler_context ctx = scaled(w, h, ow, oh, in, out, SCALER_TYPE_POINT);
            // random_picture pads its rows, so the packed stride set by scaled() would be wrong
            // here.
            ctx.in_stride = src.stride;
            ASSERT_TRUE(scaler_context_init(&ctx));
            std::vector<uint8_t> dst((size_t)ctx.out_stride * oh);
            scaler_context_scale(&ctx, dst.data(), src.bytes.data());
            int bpp = bytes_per_pixel[out];
            // Integer division maps each output position back to its source: at a factor of 3,
            // columns 3, 4 and 5 all come from source column 1.
            for (int y = 0; y < oh; y++)
               for (int x = 0; x < ow; x++)
                  ASSERT_EQ(
                     get(dst.data() + y * ctx.out_stride + x * bpp, bpp),
                     encode(out, decode(in, src.bytes.data() + (y / size.y_factor) * src.stride, x / size.x_factor)))
                     << format_names[in] << " -> " << format_names[out] << " " << ow << "x" << oh << " at " << x << ","
                     << y;
            scaler_context_free(&ctx);
         }
}

TEST(scaler, bilinear_halving_gives_middle_grey)
{
   // Both rows are black, then white, so the single output pixel averages 0 and 255. The exact
   // middle is 127.5, and either neighbour is accepted.
   const uint32_t src[4] = {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF};
   scaler_context ctx = scaled(2, 2, 1, 1, SCALER_FMT_ARGB8888, SCALER_FMT_ARGB8888, SCALER_TYPE_BILINEAR);
   ASSERT_TRUE(scaler_context_init(&ctx));
   uint32_t out = 0;
   scaler_context_scale(&ctx, &out, src);
   for (int shift : {0, 8, 16})
   {
      unsigned c = out >> shift & 255;
      EXPECT_TRUE(c == 127 || c == 128) << std::hex << out;
   }
   scaler_context_free(&ctx);
}

// A flat picture stays flat under every filter, edges included, and
// prepared contexts can be prepared again for other sizes.
TEST(scaler, flat_pictures_stay_flat)
{
   // The three colour channels differ, so a swapped pair would show as well as a wrong level.
   std::vector<uint32_t> src(64 * 48, 0xFF406080);
   scaler_context ctx = {};
   struct
   {
      int ow, oh;
      scaler_filter_type type;
   } cases[] = {{128, 96, SCALER_TYPE_BILINEAR}, {21, 17, SCALER_TYPE_BILINEAR}, {128, 96, SCALER_TYPE_SINC},
                {16, 12, SCALER_TYPE_SINC},      {100, 75, SCALER_TYPE_POINT},   {33, 9, SCALER_TYPE_POINT}};
   for (const auto &c : cases)
   {
      ctx.in_width = 64;
      ctx.in_height = 48;
      ctx.in_stride = 64 * 4;
      ctx.out_width = c.ow;
      ctx.out_height = c.oh;
      ctx.out_stride = c.ow * 4;
      ctx.in_fmt = ctx.out_fmt = SCALER_FMT_ARGB8888;
      ctx.scaler_type = c.type;
      // The context is freed only after the last case, so from the second round on the preparation
      // works on a context that still holds the previous one.
      ASSERT_TRUE(scaler_context_init(&ctx));
      std::vector<uint32_t> dst((size_t)c.ow * c.oh);
      scaler_context_scale(&ctx, dst.data(), src.data());
      for (size_t i = 0; i < dst.size(); i++)
      {
         uint32_t p = dst[i];
         // Every tap's product is truncated: bilinear may lose one step;
         // the sinc window's taps do not sum to exactly one.
         int tolerance = c.type == SCALER_TYPE_SINC ? 4 : c.type == SCALER_TYPE_BILINEAR ? 1 : 0;
         ASSERT_NEAR((int)(p >> 16 & 255), 0x40, tolerance) << c.ow << "x" << c.oh << " at " << i;
         ASSERT_NEAR((int)(p >> 8 & 255), 0x60, tolerance) << c.ow << "x" << c.oh << " at " << i;
         ASSERT_NEAR((int)(p & 255), 0x80, tolerance) << c.ow << "x" << c.oh << " at " << i;
      }
   }
   scaler_context_free(&ctx);
   EXPECT_EQ(ctx.scaled.frame, nullptr);
}

// A horizontal ramp enlarged bilinearly stays between its neighbours and
// rises monotonically.
TEST(scaler, bilinear_ramp_is_monotonic)
{
   const int w = 16;
   // Two equal rows keep the vertical direction out of the result. A single row wouldn't do:
   // preparation_refusals shows bilinear scaling turning down a 4x1 source.
   std::vector<uint16_t> src(w * 2);
   for (int x = 0; x < w; x++)
      src[x] = src[w + x] = (uint16_t)((x * 2) << 11 | (x * 4) << 5 | x * 2);
   scaler_context ctx = scaled(w, 2, 3 * w, 2, SCALER_FMT_RGB565, SCALER_FMT_ARGB8888, SCALER_TYPE_BILINEAR);
   ASSERT_TRUE(scaler_context_init(&ctx));
   std::vector<uint32_t> dst(3 * w * 2);
   scaler_context_scale(&ctx, dst.data(), src.data());
   for (int x = 1; x < 3 * w; x++)
      EXPECT_GE(dst[x] & 255, dst[x - 1] & 255) << x;
   EXPECT_EQ(dst[0] & 255, 0u);
   // The ends must reproduce the outermost source pixels. The last one has a blue of 15 * 2 = 30,
   // which widens to 240 + 7 = 247.
   EXPECT_EQ(dst[3 * w - 1] & 255, (unsigned)w5(30));
   scaler_context_free(&ctx);
}

} // namespace
