#ifndef BENCH_BENCH_RUNS_H
#define BENCH_BENCH_RUNS_H

#include <algorithm>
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

#endif
