// Decoding speed of the PNG and JPEG decoders beside stb_image on the same
// files, and the PNG encoder's time and size for a 1920x1080 screenshot.
//
// bench_image_decode.exe [BASELINE.jpg PROGRESSIVE.jpg [SCREENSHOT.png]]
// The JPEG files are made outside, for example from a 4000x3000 picture:
//   cjpeg -quality 90 pic.ppm > base.jpg
//   cjpeg -quality 90 -progressive pic.ppm > prog.jpg
// Without them only the PNG figures are printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_row.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/formats/png/kpng.h"
#include "kelora-common/streams/file_stream.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WINDOWS_UTF8
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

static double now_seconds()
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static std::string read_all(const char *path)
{
   void *data = NULL;
   int64_t length = 0;
   if (!file_stream_read_file(path, &data, &length))
      return {};
   std::string s((const char *)data, (size_t)length);
   free(data);
   return s;
}

// Best of several runs of each decoder over the same bytes.
static void compare(const char *label, enum image_type type, const std::string &file, const char *goal)
{
   const int runs = 5;
   double ours = 1e9, stb = 1e9;
   unsigned w = 0, h = 0;
   for (int i = 0; i < runs; i++)
   {
      texture_image image = {};
      double t0 = now_seconds();
      bool ok = image_texture_load_buffer(&image, type, (const uint8_t *)file.data(), file.size());
      double t1 = now_seconds();
      if (!ok)
      {
         std::printf("%s: decode failed\n", label);
         return;
      }
      w = image.width;
      h = image.height;
      free(image.pixels);
      ours = std::min(ours, t1 - t0);

      int sw, sh, sc;
      t0 = now_seconds();
      stbi_uc *p = stbi_load_from_memory((const stbi_uc *)file.data(), (int)file.size(), &sw, &sh, &sc, 4);
      t1 = now_seconds();
      stbi_image_free(p);
      stb = std::min(stb, t1 - t0);
   }
   double mp = (double)w * h / 1e6;
   std::printf("%-22s %5ux%-5u %6.1f MB  ours %7.1f MP/s (%6.1f ms)   stb_image %7.1f MP/s (%6.1f ms)\n", label, w, h,
               file.size() / 1e6, mp / ours, ours * 1e3, mp / stb, stb * 1e3);
   bench_row((std::string(label) + " decode").c_str(), mp / ours, "stb_image", mp / stb, "MP/s", goal);
}

// The PNG decoder works in steps so that a task can spread a picture over
// many frames: the longest single step bounds the stall of one frame.
static void longest_png_step(const std::string &file)
{
   void *state = image_transfer_new(IMAGE_TYPE_PNG);
   image_transfer_set_buffer(state, IMAGE_TYPE_PNG, (const uint8_t *)file.data(), file.size());
   double longest = 0, total = 0;
   unsigned steps = 0, w = 0, h = 0;
   uint32_t *pixels = NULL;
   if (image_transfer_start(state, IMAGE_TYPE_PNG))
   {
      for (;;)
      {
         double t0 = now_seconds();
         bool more = image_transfer_iterate(state, IMAGE_TYPE_PNG);
         double t = now_seconds() - t0;
         longest = std::max(longest, t);
         total += t;
         steps++;
         if (!more)
            break;
      }
      int ret;
      do
      {
         double t0 = now_seconds();
         ret = image_transfer_process(state, IMAGE_TYPE_PNG, &pixels, file.size(), &w, &h);
         double t = now_seconds() - t0;
         longest = std::max(longest, t);
         total += t;
         steps++;
      } while (ret == IMAGE_PROCESS_NEXT);
   }
   image_transfer_free(state, IMAGE_TYPE_PNG);
   free(pixels);
   std::printf("PNG %ux%u stepwise: %u steps, %.1f ms in all, longest step %.1f ms\n", w, h, steps, total * 1e3,
               longest * 1e3);
}

// A screen-like picture: flat panels, gradients, and lines of small
// glyph-like marks.
static std::vector<uint8_t> screenshot(unsigned w, unsigned h)
{
   std::vector<uint8_t> bgr((size_t)w * h * 3);
   std::mt19937 rnd(3);
   for (unsigned y = 0; y < h; y++)
      for (unsigned x = 0; x < w; x++)
      {
         uint8_t *p = &bgr[((size_t)y * w + x) * 3];
         bool panel = x > 200 && x < 1700 && y > 100 && y < 980;
         uint8_t base = panel ? 40 : (uint8_t)(x * 255 / w);
         p[0] = base;
         p[1] = panel ? 44 : (uint8_t)(y * 255 / h);
         p[2] = panel ? 52 : 90;
         bool text_line = panel && (y % 24) < 14 && (x % 9) < 7;
         if (text_line && (rnd() % 3 == 0))
            p[0] = p[1] = p[2] = 230;
      }
   return bgr;
}

// A photo-like picture for the PNG decode figure.
static std::vector<uint8_t> photo(unsigned w, unsigned h)
{
   std::vector<uint8_t> bgr((size_t)w * h * 3);
   std::mt19937 rnd(5);
   for (unsigned y = 0; y < h; y++)
      for (unsigned x = 0; x < w; x++)
      {
         uint8_t *p = &bgr[((size_t)y * w + x) * 3];
         p[0] = (uint8_t)((x + y) / 16 + rnd() % 8);
         p[1] = (uint8_t)((x * 3 / 16) ^ (y / 16));
         p[2] = (uint8_t)(y * 255 / h + rnd() % 4);
      }
   return bgr;
}

int main(int argc, char **argv)
{
   const char *png_path = "bench_image_decode_large.png";
   {
      const unsigned w = 4096, h = 3072;
      std::vector<uint8_t> pic = photo(w, h);
      if (!png_save_bgr24(png_path, pic.data(), w, h, (size_t)w * 3))
         return 1;
   }
   std::string large_png = read_all(png_path);
   compare("PNG RGB 12.6 MP", IMAGE_TYPE_PNG, large_png, "");
   longest_png_step(large_png);
   file_stream_delete(png_path);

   if (argc >= 3)
   {
      compare("JPEG baseline", IMAGE_TYPE_JPEG, read_all(argv[1]), "ratio>=1");
      compare("JPEG progressive", IMAGE_TYPE_JPEG, read_all(argv[2]), "ratio>=1");
   }

   const unsigned w = 1920, h = 1080;
   std::vector<uint8_t> shot = screenshot(w, h);
   // A third argument keeps the screenshot there, for the libpng anchor.
   const char *shot_path = argc >= 4 ? argv[3] : "bench_image_decode_shot.png";
   // Best of three, as the libpng anchor is timed.
   bool ok = true;
   double encode = 1e9;
   for (int round = 0; round < 3; round++)
   {
      double t0 = now_seconds();
      ok = png_save_bgr24(shot_path, shot.data(), w, h, (size_t)w * 3) && ok;
      encode = std::min(encode, now_seconds() - t0);
   }
   std::string ours = read_all(shot_path);
   if (argc < 4)
      file_stream_delete(shot_path);

   // stb_image_write wants RGB.
   std::vector<uint8_t> rgb(shot.size());
   for (size_t i = 0; i < shot.size(); i += 3)
   {
      rgb[i] = shot[i + 2];
      rgb[i + 1] = shot[i + 1];
      rgb[i + 2] = shot[i];
   }
   int stb_len = 0;
   double stb = 1e9;
   for (int round = 0; round < 3; round++)
   {
      double t0 = now_seconds();
      unsigned char *stb_png = stbi_write_png_to_mem(rgb.data(), (int)w * 3, (int)w, (int)h, 3, &stb_len);
      stb = std::min(stb, now_seconds() - t0);
      STBIW_FREE(stb_png);
   }
   std::printf("PNG encode 1920x1080 screenshot: ours %s %.0f ms, %zu bytes   stb_image_write %.0f ms, %d bytes\n",
               ok ? "" : "(FAILED)", encode * 1e3, ours.size(), stb * 1e3, stb_len);
   bench_row("PNG encode, 1920x1080 screenshot", encode * 1e3, "stb_image_write", stb * 1e3, "ms", "");
   return ok ? 0 : 1;
}
