// The PNG encoder's anchor, built natively by bench/image_decode.sh:
// libpng reads the screenshot that bench_image_decode.exe wrote, then
// encodes the same pixels into memory at zlib level 9 with every filter
// on offer (libpng picks a row's filter by the least sum of its bytes read
// as signed values), best time of three. Prints the time and the size.
//   png_encode_libpng SCREENSHOT.png
#include <png.h>

#include <chrono>
#include <cstdio>
#include <vector>

static void append(png_structp png, png_bytep data, png_size_t length)
{
   auto *out = (std::vector<unsigned char> *)png_get_io_ptr(png);
   out->insert(out->end(), data, data + length);
}

static void no_flush(png_structp)
{
}

int main(int argc, char **argv)
{
   if (argc < 2)
   {
      fprintf(stderr, "usage: %s SCREENSHOT.png\n", argv[0]);
      return 2;
   }
   png_image image = {};
   image.version = PNG_IMAGE_VERSION;
   if (!png_image_begin_read_from_file(&image, argv[1]))
      return 1;
   image.format = PNG_FORMAT_RGB;
   std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
   if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
      return 1;
   const unsigned w = image.width, h = image.height;

   double best = 1e9;
   size_t size = 0;
   for (int round = 0; round < 3; round++)
   {
      std::vector<unsigned char> out;
      auto start = std::chrono::steady_clock::now();
      png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
      png_infop info = png_create_info_struct(png);
      if (setjmp(png_jmpbuf(png)))
         return 1;
      png_set_write_fn(png, &out, append, no_flush);
      png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
      png_set_compression_level(png, 9);
      png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
      png_write_info(png, info);
      for (unsigned y = 0; y < h; y++)
         png_write_row(png, pixels.data() + (size_t)y * w * 3);
      png_write_end(png, info);
      png_destroy_write_struct(&png, &info);
      double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (took < best)
         best = took;
      size = out.size();
   }
   printf("libpng encode %ux%u, level 9, every filter: %.0f ms, %zu bytes\n", w, h, best * 1e3, size);
   return 0;
}
