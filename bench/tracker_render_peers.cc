// The anchors of bench/tracker_render.sh, built natively by it: CPU seconds
// for libxmp and libopenmpt to render 60 s of the same module at 48000 Hz,
// 16-bit stereo, with linear interpolation as ours; the best of three.
//   tracker_render_peers MODULE
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <stdio.h>
#include <time.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

static double cpu_seconds()
{
   // Thread time rather than wall time, so waiting and the work of other threads stay out of the
   // result.
   timespec t;
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
   return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static const int rate = 48000;

// Returns the CPU seconds of the render loop alone, with loading and set-up before the clock
// starts, or -1 when the module does not load.
static double libxmp_render(const std::string &bytes)
{
   xmp_context ctx = xmp_create_context();
   if (xmp_load_module_from_memory(ctx, bytes.data(), (long)bytes.size()) != 0)
      return -1;
   xmp_start_player(ctx, rate, 0);
   // Player parameters belong to a running player, so they are set after xmp_start_player.
   xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
   xmp_set_player(ctx, XMP_PLAYER_DSP, 0);
   double start = cpu_seconds();
   xmp_frame_info info;
   for (long frames = 0; frames < 60L * rate;)
   {
      xmp_play_frame(ctx);
      xmp_get_frame_info(ctx, &info);
      // A 16-bit stereo frame takes 4 bytes: a tick of 3840 bytes counts as 960 frames.
      frames += info.buffer_size / 4;
   }
   double took = cpu_seconds() - start;
   xmp_end_player(ctx);
   xmp_release_module(ctx);
   xmp_free_context(ctx);
   return took;
}

static double libopenmpt_render(const std::string &bytes)
{
   openmpt_module *mod =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), NULL, NULL, NULL, NULL, NULL, NULL, NULL);
   if (!mod)
      return -1;
   // Repeats without end, so a module shorter than 60 s keeps yielding frames and the loop below
   // reaches its count.
   openmpt_module_set_repeat_count(mod, -1);
   // A filter length of 2 is linear interpolation, matching the libxmp setting.
   openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
   std::vector<int16_t> buffer(2 * 1024);
   double start = cpu_seconds();
   for (long frames = 0; frames < 60L * rate;)
      frames += (long)openmpt_module_read_interleaved_stereo(mod, rate, 1024, buffer.data());
   double took = cpu_seconds() - start;
   openmpt_module_destroy(mod);
   return took;
}

int main(int argc, char **argv)
{
   if (argc < 2)
      return 2;
   std::ifstream in(argv[1], std::ios::binary);
   // The extra parentheses around the first iterator keep the line from being parsed as a function
   // declaration.
   std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
   double xmp_best = 1e9, openmpt_best = 1e9;
   for (int run = 0; run < 3; run++)
   {
      double a = libxmp_render(bytes), b = libopenmpt_render(bytes);
      // A negative time means a failed load; without the check it would win as the best time.
      if (a < 0 || b < 0)
         return 1;
      xmp_best = a < xmp_best ? a : xmp_best;
      openmpt_best = b < openmpt_best ? b : openmpt_best;
   }
   printf("libxmp %.4f s\nlibopenmpt %.4f s\n", xmp_best, openmpt_best);
   return 0;
}
