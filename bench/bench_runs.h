#ifndef BENCH_BENCH_RUNS_H
#define BENCH_BENCH_RUNS_H

#include <algorithm>
#include <chrono>
#include <vector>

// The middle one of several runs' figures: a run slowed by the machine's
// other work moves it less than it moves a mean.
static inline double bench_median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   return values.empty() ? 0 : values[values.size() / 2];
}

// How far the runs lay apart, as a share of their median.
static inline double bench_spread(const std::vector<double> &values)
{
   if (values.empty())
      return 0;
   auto [low, high] = std::minmax_element(values.begin(), values.end());
   double middle = bench_median(values);
   return middle ? (*high - *low) / middle : 0;
}

// Best time of five rounds of calls, each round long enough (0.2 s) to be
// measured.
template <typename F> static double bench_best_seconds_per_call(F call)
{
   auto now = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
   double best = 1e9;
   for (int round = 0; round < 5; round++)
   {
      int calls = 0;
      double t0 = now(), t1 = t0;
      while (t1 - t0 < 0.2)
      {
         call();
         calls++;
         t1 = now();
      }
      best = std::min(best, (t1 - t0) / calls);
   }
   return best;
}

#endif
