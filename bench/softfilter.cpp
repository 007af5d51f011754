// Frames per second of the tests' 2x nearest filter plug-in at 320x240
// (XRGB8888, 640x480 out) through the filter host, with one worker and with
// one per processor, beside a memcpy of the output's bytes (the memory
// bound) measured in the same run.
//
// bench_softfilter.exe (the plug-in is built with the tests)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_row.h"
#include "bench/bench_runs.h"
#include "gfx/video_filter.h"


// The plug-in copied beside an option file in the current folder.
static bool bench_prepare(const char *name, const char *threads)
{
   char exe[MAX_PATH];
   GetModuleFileNameA(NULL, exe, sizeof(exe));
   std::string plugin(exe);
   plugin = plugin.substr(0, plugin.find_last_of("\\/")) + "\\..\\tests\\softfilters\\softfilter_scale2x.dll";
   if (!CopyFileA(plugin.c_str(), "softfilter_scale2x.dll", FALSE))
      return false;
   FILE *file = fopen(name, "wb");
   if (!file)
      return false;
   fprintf(file, "filter = \"scale2x\"\nfilter_threads = \"%s\"\n", threads);
   return fclose(file) == 0;
}

int main()
{
   const unsigned width = 320, height = 240;
   std::vector<uint32_t> in(width * height);
   for (unsigned i = 0; i < in.size(); i++)
      in[i] = i * 2654435761u;
   std::vector<uint32_t> out(width * 2 * height * 2);

   SYSTEM_INFO info = {};
   GetSystemInfo(&info);
   const unsigned processors = info.dwNumberOfProcessors;
   const struct
   {
      const char *file;
      unsigned threads;
   } runs[] = {{"one.filt", 1}, {"all.filt", processors}};

   std::vector<uint32_t> copy_src(out.size(), 0x12345678);
   double copy = bench_best_seconds_per_call([&] {
      memcpy(out.data(), copy_src.data(), out.size() * 4);
      // Keeps the copy from being dropped.
      __asm__ __volatile__("" : : "r"(out.data()) : "memory");
   });

   int failed = 0;
   for (const auto &run : runs)
   {
      if (!bench_prepare(run.file, std::to_string(run.threads).c_str()))
      {
         printf("cannot prepare %s\n", run.file);
         failed = 1;
         continue;
      }
      struct softfilter *filt = softfilter_new(run.file, 0, KELO_PIXEL_FORMAT_XRGB8888, width, height);
      if (!filt || softfilter_get_threads(filt) != run.threads)
      {
         printf("the filter did not start with %u workers\n", run.threads);
         softfilter_free(filt);
         failed = 1;
         continue;
      }
      double each = bench_best_seconds_per_call(
         [&] { softfilter_process(filt, out.data(), width * 2 * 4, in.data(), width, height, width * 4); });
      softfilter_free(filt);
      printf("2x filter 320x240, %2u workers: %8.1f fps   memcpy of 640x480x4: %8.1f fps\n", run.threads, 1.0 / each,
             1.0 / copy);
      char work[96];
      snprintf(work, sizeof(work), "2x filter plug-in 320x240 XRGB8888, %u worker%s", run.threads,
               run.threads == 1 ? "" : "s");
      bench_row(work, 1.0 / each, "memcpy of the 640x480 output", 1.0 / copy, "frames/s", "");
   }
   return failed;
}
