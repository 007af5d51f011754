// Speed of the software scaler enlarging 2x to XRGB8888 from XRGB8888 and
// from RGB565, point and bilinear, in output megapixels per second, beside
// a plain memcpy of the same output bytes (the memory-bandwidth bound), and
// the same-size RGB565 to XRGB8888 converter.
//
// bench_scaler.exe
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_row.h"
#include "bench/bench_runs.h"
#include "gfx/scaler/scaler.h"


// Scales one random image with scaler_context_scale, then copies as many output bytes with memcpy,
// and reports both as output megapixels per second, so the two rates can be compared directly.
// main calls it for each size, format and filter; goal goes unchanged to bench_row.
static void run(const char *label, int in_w, int in_h, int out_w, int out_h, scaler_format in_fmt,
                scaler_filter_type type, const char *goal)
{
   // Also sets the input stride: a 320-pixel row takes 640 bytes as RGB565 and 1280 as XRGB8888.
   int in_bpp = in_fmt == SCALER_FMT_RGB565 ? 2 : 4;
   std::vector<uint8_t> src((size_t)in_w * in_h * in_bpp);
   // The fixed seed gives the same pixels on each start of the program.
   std::mt19937 rng(1);
   for (uint8_t &b : src)
      b = (uint8_t)rng();
   std::vector<uint32_t> dst((size_t)out_w * out_h);

   scaler_context ctx = {};
   ctx.in_width = in_w;
   ctx.in_height = in_h;
   ctx.in_stride = in_w * in_bpp;
   ctx.out_width = out_w;
   ctx.out_height = out_h;
   ctx.out_stride = out_w * 4;
   ctx.in_fmt = in_fmt;
   ctx.out_fmt = SCALER_FMT_ARGB8888;
   ctx.scaler_type = type;
   if (!scaler_context_init(&ctx))
   {
      printf("%-44s preparation failed\n", label);
      return;
   }
   double ours = bench_best_seconds_per_call([&] { scaler_context_scale(&ctx, dst.data(), src.data()); });
   scaler_context_free(&ctx);

   // Filling the source writes its pages before the timing, so the copy doesn't pay for their
   // first touch.
   std::vector<uint32_t> copy_src(dst.size(), 0x12345678);
   double copy = bench_best_seconds_per_call([&] {
      memcpy(dst.data(), copy_src.data(), dst.size() * 4);
      // Keeps the copy from being dropped.
      __asm__ __volatile__("" : : "r"(dst.data()) : "memory");
   });

   // For 640x480 output mp is 0.3072: 1 ms a call gives 307.2 MP/s, and a 0.25 ms memcpy makes the
   // share 25%.
   double mp = (double)out_w * out_h / 1e6;
   printf("%-44s %4dx%-4d -> %4dx%-4d %9.1f MP/s   memcpy %9.1f MP/s   (%.0f%%)\n", label, in_w, in_h, out_w, out_h,
          mp / ours, mp / copy, 100.0 * copy / ours);
   char work[112];
   snprintf(work, sizeof(work), "scaler %s, %dx%d", label, in_w, in_h);
   bench_row(work, mp / ours, "memcpy of the output", mp / copy, "MP/s", goal);
}

int main()
{
   const struct
   {
      int w, h;
   } sizes[] = {{320, 240}, {960, 540}};
   for (const auto &s : sizes)
   {
      run("XRGB8888 -> XRGB8888 2x point", s.w, s.h, 2 * s.w, 2 * s.h, SCALER_FMT_ARGB8888, SCALER_TYPE_POINT,
          "ratio>=0.5");
      run("RGB565   -> XRGB8888 2x point", s.w, s.h, 2 * s.w, 2 * s.h, SCALER_FMT_RGB565, SCALER_TYPE_POINT, "");
      run("XRGB8888 -> XRGB8888 2x bilinear", s.w, s.h, 2 * s.w, 2 * s.h, SCALER_FMT_ARGB8888, SCALER_TYPE_BILINEAR,
          "");
      run("RGB565   -> XRGB8888 2x bilinear", s.w, s.h, 2 * s.w, 2 * s.h, SCALER_FMT_RGB565, SCALER_TYPE_BILINEAR, "");
      // The input is already doubled, so this row writes as many pixels as the 2x rows above.
      run("RGB565   -> XRGB8888 1x (direct converter)", 2 * s.w, 2 * s.h, 2 * s.w, 2 * s.h, SCALER_FMT_RGB565,
          SCALER_TYPE_POINT, "");
   }
   return 0;
}
