// Rewind's cost per frame: a push (the delta of the state before against
// the new one, written into the ring) and a pop (a delta applied), for
// states of 256 KiB, 1 MiB and 8 MiB with 0.1 %, 1 % and 50 % of their
// 16-bit words changed from one frame to the next; beside a memcmp of
// the whole state and a memcpy of it, the memory-bandwidth bound of any
// delta. In microseconds and as a share of a 60 Hz frame.
//   bench_rewind.exe [FRAMES]
#include "bench/bench_row.h"
#include "rewind.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <vector>

static double counter_usec(void)
{
   static LARGE_INTEGER frequency;
   if (!frequency.QuadPart)
      QueryPerformanceFrequency(&frequency);
   LARGE_INTEGER now;
   QueryPerformanceCounter(&now);
   return (double)now.QuadPart * 1e6 / (double)frequency.QuadPart;
}

static const double frame_usec = 1e6 / 60.0;

static void report(const char *what, double usec)
{
   printf("  %-28s %9.1f us  %6.2f %% of a frame\n", what, usec, usec * 100.0 / frame_usec);
}

static void measure(size_t size, double changed_share, unsigned frames)
{
   size_t words = size / 2;
   std::mt19937 random(1);
   std::vector<uint16_t> state(words);
   for (uint16_t &word : state)
      word = (uint16_t)random();
   // Each frame's state: the one before with its share of words changed.
   std::vector<std::vector<uint16_t>> states;
   size_t changes = (size_t)((double)words * changed_share);
   for (unsigned f = 0; f <= frames; f++)
   {
      for (size_t c = 0; c < changes; c++)
         state[random() % words] ^= (uint16_t)(1 + random() % 0xFFFF);
      states.push_back(state);
   }

   // A ring that keeps every frame, so that the pops run through them all.
   size_t ring = (state_manager_max_entry_size(size) + 8) * (frames + 2);
   struct state_manager *history = state_manager_new(size, ring);
   if (!history)
   {
      printf("  no memory for %u bytes\n", (unsigned)ring);
      return;
   }
   double push_usec = 0;
   for (unsigned f = 0; f <= frames; f++)
   {
      memcpy(state_manager_push_where(history), states[f].data(), size);
      double start = counter_usec();
      state_manager_push(history);
      if (f > 0)
         push_usec += counter_usec() - start;
   }
   // The first pop hands out the newest state as it is: only the others
   // apply a delta.
   double pop_usec = 0;
   const void *data = NULL;
   bool whole = true;
   for (unsigned f = frames + 1; f-- > 0;)
   {
      double start = counter_usec();
      bool popped = state_manager_pop(history, &data);
      if (f < frames)
         pop_usec += counter_usec() - start;
      whole = whole && popped && memcmp(data, states[f].data(), size) == 0;
   }
   state_manager_free(history);

   // The bound: every byte of both states read once, one written.
   std::vector<uint16_t> copy(states[0]), target(words);
   double bound_usec = 0;
   volatile int equal = 0;
   for (unsigned f = 0; f < frames; f++)
   {
      double start = counter_usec();
      equal = equal + (memcmp(states[f].data(), copy.data(), size) == 0);
      memcpy(target.data(), states[f].data(), size);
      bound_usec += counter_usec() - start;
      copy = states[f + 1];
   }

   printf("%u KiB, %.1f %% of the words changed%s:\n", (unsigned)(size >> 10), changed_share * 100.0,
          whole ? "" : " (A POP GAVE A WRONG STATE)");
   report("push", push_usec / frames);
   report("pop", pop_usec / frames);
   report("memcmp + memcpy (the bound)", bound_usec / frames);
   if (size == (1u << 20) && changed_share == 0.01)
      bench_row("rewind push, 1 MiB state, 1 % changed", push_usec / frames, "memcmp + memcpy of the state",
                bound_usec / frames, "us", "ratio<=1.5");
}

int main(int argc, char **argv)
{
   unsigned frames = argc > 1 ? (unsigned)atoi(argv[1]) : 60;
   if (frames < 2)
      frames = 2;
   const size_t sizes[] = {256u << 10, 1u << 20, 8u << 20};
   const double shares[] = {0.001, 0.01, 0.5};
   printf("%u frames each; a 60 Hz frame is %.0f us\n", frames, frame_usec);
   for (size_t size : sizes)
      for (double share : shares)
         measure(size, share, size > (1u << 20) ? frames / 4 + 2 : frames);
   return 0;
}
