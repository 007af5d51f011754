// The menu animation's costs: the step per tween at 10, 1 000 and 100 000
// running tweens beside a bare loop evaluating the same curve into as many
// floats; the step with nothing to do beside one bare clock read; a push
// beside std::vector growth; the ticker's throughput beside strlen and
// memcpy of the same text.
// Run: scripts/wine-run.sh build build/bench/bench_menu_animation.exe

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench/bench_row.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/menu_animation.h"

static double bench_now_ns(void)
{
   return (double)perf_monotonic_usec() * 1000.0;
}

// Keeps results alive so the loops are not optimised away.
static volatile float bench_sink;
static volatile size_t bench_sink_size;

// A tween's worth of data, for the vector's growth.
struct bench_tween
{
   float values[4];
   void *pointers[5];
   bool deleted;
};

static void bench_step(size_t count)
{
   std::vector<float> subjects(count, 0.0f);
   menu_animation_control(MENU_ANIMATION_CTL_DEINIT);
   for (size_t i = 0; i < count; i++)
   {
      // Long enough that none ends while it is measured.
      struct menu_tween_request request = {EASING_OUT_QUAD, MENU_TWEEN_TAG_NONE, 1e12f, 1.0f, &subjects[i], NULL, NULL};
      menu_tween_push(&request);
   }
   menu_animation_step();
   size_t steps = count >= 100000 ? 50 : 100000000 / (count * 10);
   double start = bench_now_ns();
   for (size_t s = 0; s < steps; s++)
      menu_animation_step();
   double step_ns = (bench_now_ns() - start) / ((double)steps * count);

   // The same curve into as many floats, its arguments varying per pass.
   menu_easing_curve curve = menu_easing_curve_get(EASING_OUT_QUAD);
   start = bench_now_ns();
   for (size_t s = 0; s < steps; s++)
      for (size_t i = 0; i < count; i++)
         subjects[i] = curve((float)s, 0.0f, 1.0f, 1e12f);
   double bare_ns = (bench_now_ns() - start) / ((double)steps * count);
   bench_sink = subjects[count / 2];
   printf("step, %6zu tweens:      %7.2f ns a tween   (bare curve loop %6.2f ns a float, x%.1f)\n", count, step_ns,
          bare_ns, step_ns / bare_ns);
   if (count == 1000)
      bench_row("menu animation step, 1 000 tweens", step_ns, "bare curve loop", bare_ns, "ns a tween", "");
   menu_animation_control(MENU_ANIMATION_CTL_DEINIT);
}

int main(void)
{
   for (size_t count : {(size_t)10, (size_t)1000, (size_t)100000})
      bench_step(count);

   // Nothing running, tickers still.
   const unsigned empty_steps = 1000000;
   menu_animation_control(MENU_ANIMATION_CTL_DEINIT);
   menu_animation_control(MENU_ANIMATION_CTL_CLEAR_ACTIVE);
   double start = bench_now_ns();
   for (unsigned i = 0; i < empty_steps; i++)
      menu_animation_step();
   double empty_ns = (bench_now_ns() - start) / empty_steps;
   uint64_t sum = 0;
   start = bench_now_ns();
   for (unsigned i = 0; i < empty_steps; i++)
      sum += perf_monotonic_usec();
   double clock_ns = (bench_now_ns() - start) / empty_steps;
   bench_sink_size = (size_t)sum;
   printf("empty step:                %7.2f ns           (bare perf_monotonic_usec %.2f ns, x%.2f)\n", empty_ns,
          clock_ns, empty_ns / clock_ns);

   // Pushes from empty, growth included.
   const size_t pushes = 1000000;
   std::vector<float> subjects(pushes, 0.0f);
   menu_animation_control(MENU_ANIMATION_CTL_DEINIT);
   start = bench_now_ns();
   for (size_t i = 0; i < pushes; i++)
   {
      struct menu_tween_request request = {EASING_LINEAR, 42, 100.0f, 1.0f, &subjects[i], NULL, NULL};
      menu_tween_push(&request);
   }
   double push_ns = (bench_now_ns() - start) / pushes;
   start = bench_now_ns();
   menu_tween_kill_tag(42);
   double kill_ms = (bench_now_ns() - start) / 1e6;
   menu_animation_control(MENU_ANIMATION_CTL_DEINIT);
   start = bench_now_ns();
   {
      std::vector<bench_tween> vector;
      for (size_t i = 0; i < pushes; i++)
         vector.push_back({{0.0f, 0.0f, 1.0f, 100.0f}, {&subjects[i], NULL, NULL, NULL, NULL}, false});
      bench_sink_size = vector.size();
   }
   double vector_ns = (bench_now_ns() - start) / pushes;
   printf("push (%zu from empty):  %7.2f ns a push    (std::vector push_back of %zu bytes %.2f ns, x%.2f)\n", pushes,
          push_ns, sizeof(bench_tween), vector_ns, push_ns / vector_ns);
   printf("kill by tag of all of them: %.2f ms\n", kill_ms);

   // Tickers on texts of 64, 256 and 4096 bytes of mixed one- and
   // three-byte characters, in a field of half their characters.
   for (size_t bytes : {(size_t)64, (size_t)256, (size_t)4095})
   {
      std::string text;
      while (text.size() + 4 <= bytes)
         text += text.size() % 8 ? "a" : "\xe8\xaa\x9e";
      while (text.size() < bytes)
         text += "b";
      static char out[MENU_TICKER_OUTPUT_SIZE];
      unsigned width = 0;
      for (unsigned char ch : text)
         width += (ch & 0xC0) != 0x80;
      width /= 2;
      const unsigned rounds = bytes > 1000 ? 20000 : 200000;
      const struct
      {
         const char *mode;
         bool selected;
         enum menu_ticker_type type;
      } modes[] = {
         {"cut", false, MENU_TICKER_BOUNCE}, {"bounce", true, MENU_TICKER_BOUNCE}, {"loop", true, MENU_TICKER_LOOP}};
      start = bench_now_ns();
      for (unsigned r = 0; r < rounds; r++)
      {
         size_t length = strlen(text.c_str());
         memcpy(out, text.c_str(), length + 1);
         bench_sink_size = length + (size_t)out[r % length];
      }
      double copy_ns = (bench_now_ns() - start) / rounds;
      for (const auto &m : modes)
      {
         start = bench_now_ns();
         for (unsigned r = 0; r < rounds; r++)
         {
            struct menu_ticker_request request = {m.selected, width, r, m.type, out, text.c_str(), " | "};
            menu_ticker_text(&request);
         }
         double ticker_ns = (bench_now_ns() - start) / rounds;
         printf("ticker %-6s %4zu bytes:  %7.2f bytes/ns  (strlen + memcpy %.2f bytes/ns, x%.1f slower)\n", m.mode,
                bytes, bytes / ticker_ns, bytes / copy_ns, ticker_ns / copy_ns);
         if (bytes > 1000 && &m == &modes[1])
            bench_row("menu ticker, bounce, 4095 bytes", bytes / ticker_ns, "strlen + memcpy", bytes / copy_ns,
                      "bytes/ns", "");
      }
   }
   menu_ticker_active = false;
   return 0;
}
