// CPU seconds to render 60 s of a tracker module at 48000 Hz with the
// replayer, ticks into one tick buffer as the mixer's module voice does;
// the best of three. bench/tracker_render.sh runs it on a 32-channel XM
// beside libxmp and libopenmpt rendering the same file:
//   bench_tracker_render.exe MODULE
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "audio/tracker_replay.h"

static double thread_cpu_seconds()
{
   FILETIME created, ended, kernel, user;
   GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
   auto seconds = [](FILETIME t) { return (double)(((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime) / 1e7; };
   return seconds(kernel) + seconds(user);
}

int main(int argc, char **argv)
{
   if (argc < 2)
   {
      fprintf(stderr, "usage: bench_tracker_render.exe MODULE\n");
      return 2;
   }
   FILE *f = fopen(argv[1], "rb");
   if (!f)
   {
      fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
   }
   std::string bytes;
   char chunk[65536];
   for (size_t n; (n = fread(chunk, 1, sizeof(chunk), f)) > 0;)
      bytes.append(chunk, n);
   fclose(f);
   char error[MODULE_ERROR_SIZE];
   struct module *m = module_load((const uint8_t *)bytes.data(), bytes.size(), error);
   if (!m)
   {
      fprintf(stderr, "%s\n", error);
      return 1;
   }
   const int rate = 48000;
   std::vector<int32_t> buffer(replay_tick_buffer_len(rate));
   double best = 1e9;
   int64_t checksum = 0;
   for (int run = 0; run < 3; run++)
   {
      struct replay *r = new_replay(m, rate, true);
      double start = thread_cpu_seconds();
      for (int64_t frames = 0; frames < 60 * rate;)
      {
         int n = replay_get_audio(r, buffer.data());
         checksum += buffer[n];
         frames += n;
      }
      double took = thread_cpu_seconds() - start;
      best = took < best ? took : best;
      dispose_replay(r);
   }
   module_dispose(m);
   printf("ours %.4f s (checksum %lld)\n", best, (long long)checksum);
   return 0;
}
