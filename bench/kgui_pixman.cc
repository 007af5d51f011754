// The peer of the kgui upscale in bench_kgui_pictures.exe: pixman scaling
// the same 320 x 240 16-bit picture to 1600 x 960 by nearest neighbour,
// measured the same way. The pixels are taken as RGB565, the 16-bit format
// pixman has a scaled fast path for (its 4444 formats go through its
// general 32-bit path, about 25 times slower); nearest copying does not
// look at the bits. A native Linux program (the library is
// Debian's), built and run by bench/kgui_pictures.sh.
#include <pixman.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include <random>
#include <vector>

static double now_seconds()
{
   struct timespec ts;
   clock_gettime(CLOCK_MONOTONIC, &ts);
   return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

int main()
{
   const int in_w = 320, in_h = 240, out_w = 1600, out_h = 960;
   std::vector<uint16_t> src((size_t)in_w * in_h), dst((size_t)out_w * out_h);
   std::mt19937 rng(1);
   for (uint16_t &p : src)
      p = (uint16_t)rng();
   pixman_image_t *in = pixman_image_create_bits(PIXMAN_r5g6b5, in_w, in_h, (uint32_t *)src.data(), in_w * 2);
   pixman_image_t *out = pixman_image_create_bits(PIXMAN_r5g6b5, out_w, out_h, (uint32_t *)dst.data(), out_w * 2);
   pixman_transform_t scale;
   pixman_transform_init_scale(&scale, pixman_int_to_fixed(in_w) / out_w, pixman_int_to_fixed(in_h) / out_h);
   pixman_image_set_transform(in, &scale);
   pixman_image_set_filter(in, PIXMAN_FILTER_NEAREST, NULL, 0);
   double best = 1e9;
   for (int round = 0; round < 5; round++)
   {
      int calls = 0;
      double t0 = now_seconds(), t1 = t0;
      while (t1 - t0 < 0.3)
      {
         pixman_image_composite32(PIXMAN_OP_SRC, in, NULL, out, 0, 0, 0, 0, 0, 0, out_w, out_h);
         calls++;
         t1 = now_seconds();
      }
      double each = (t1 - t0) / calls * 1000.0;
      if (each < best)
         best = each;
   }
   printf("pixman_nearest %dx%d %.4f\n", out_w, out_h, best);
   pixman_image_unref(in);
   pixman_image_unref(out);
   return 0;
}
