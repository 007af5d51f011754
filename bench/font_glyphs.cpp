// The costs of on-screen text outside the GPU: a glyph from the
// "stb-unicode" cache (hit), a glyph rasterised into the cache (miss)
// beside stb_truetype rasterising the same glyph into a buffer of its own,
// the start of each glyph driver, and the Arabic reshaping of a message.
// Run: scripts/wine-run.sh build build/bench/bench_font_glyphs.exe [font.ttf]

#include "bench/bench_row.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "gfx/font_driver.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/time/perf_counter.h"

static double bench_now_usec(void)
{
   return (double)perf_monotonic_usec();
}

int main(int argc, char **argv)
{
   const char *path = argc > 1 ? argv[1] : "Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
   const float size = 24.0f;

   // Code points outside the cache's first fill, so every first use misses.
   std::vector<uint32_t> codes;
   for (uint32_t code = 0x400; code < 0x500; code++)
      codes.push_back(code);

   double start = bench_now_usec();
   const int inits = 20;
   for (int i = 0; i < inits; i++)
      stb_unicode_font_renderer.free(stb_unicode_font_renderer.init(path, size));
   double stb_init = (bench_now_usec() - start) / inits;
   start = bench_now_usec();
   for (int i = 0; i < inits; i++)
      bitmap_font_renderer.free(bitmap_font_renderer.init(NULL, size));
   double bitmap_init = (bench_now_usec() - start) / inits;

   void *font = stb_unicode_font_renderer.init(path, size);
   if (!font)
   {
      fprintf(stderr, "cannot open %s\n", path);
      return 1;
   }
   // Misses: each round asks for 256 code points the cache does not hold
   // (two sets taking turns evict each other completely).
   const int rounds = 20;
   unsigned missed = 0;
   start = bench_now_usec();
   for (int r = 0; r < rounds; r++)
      for (uint32_t code : codes)
         missed += stb_unicode_font_renderer.get_glyph(font, code + (r % 2 ? 0x100 : 0)) != NULL;
   double miss = (bench_now_usec() - start) / (rounds * (double)codes.size());
   // Hits: the printable ASCII characters again and again.
   const int hit_rounds = 20000;
   start = bench_now_usec();
   unsigned hit = 0;
   for (int r = 0; r < hit_rounds; r++)
      for (uint32_t code = 0x20; code < 0x7F; code++)
         hit += stb_unicode_font_renderer.get_glyph(font, code) != NULL;
   double hit_cost = (bench_now_usec() - start) / (hit_rounds * 95.0);
   stb_unicode_font_renderer.free(font);

   // The peer: stb_truetype alone rasterising the same glyphs.
   void *bytes = NULL;
   int64_t length = 0;
   file_stream_read_file(path, &bytes, &length);
   stbtt_fontinfo info;
   const unsigned char *data = (const unsigned char *)bytes;
   stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0));
   float scale = stbtt_ScaleForMappingEmToPixels(&info, size);
   std::vector<unsigned char> cell(24 * 24);
   start = bench_now_usec();
   for (int r = 0; r < rounds; r++)
      for (uint32_t code : codes)
         stbtt_MakeCodepointBitmap(&info, cell.data(), 24, 24, 24, scale, scale, (int)code + (r % 2 ? 0x100 : 0));
   double peer = (bench_now_usec() - start) / (rounds * (double)codes.size());
   free(bytes);

   std::string arabic;
   for (int i = 0; i < 40; i++)
      arabic += "\u0645\u0631\u062D\u0628\u0627 \u0633\u0644\u0627\u0645 ";
   const int shapes = 2000;
   start = bench_now_usec();
   size_t out = 0;
   for (int i = 0; i < shapes; i++)
   {
      char *shaped = font_driver_reshape_msg(arabic.c_str());
      out += strlen(shaped);
      free(shaped);
   }
   double reshape = (bench_now_usec() - start) / shapes;

   printf("font %s at %.0f px\n", path, size);
   printf("stb-unicode init (file read, 256-glyph fill): %8.1f us\n", stb_init);
   printf("bitmap init (scale %d atlas):                  %8.1f us\n", (int)(size * 0.1f + 0.5f), bitmap_init);
   printf("glyph cache hit:                              %8.3f us (%u)\n", hit_cost, hit / hit_rounds);
   printf("glyph cache miss (rasterise into the atlas):  %8.3f us (%u glyphs)\n", miss, missed);
   printf("peer: stbtt_MakeCodepointBitmap alone:        %8.3f us\n", peer);
   bench_row("glyph cache miss (rasterised into the atlas)", miss, "stbtt_MakeCodepointBitmap", peer, "us", "");
   printf("reshape %zu bytes of Arabic:                 %8.1f us (%zu bytes out)\n", arabic.size(), reshape,
          out / shapes);
   return 0;
}
