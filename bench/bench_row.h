#ifndef BENCH_BENCH_ROW_H
#define BENCH_BENCH_ROW_H

#include <stdio.h>

// One row of the table scripts/bench.sh prints: the work, our figure, the
// anchor (what it is and its figure, measured in the same run; NULL and 0
// when the row has only a bound), the unit, and the goal that the script
// checks: "ratio>=X" or "ratio<=X" on ours / anchor, "ours<=X" or
// "ours>=X", or "" for none. Benchmark scripts print the same line.
static inline void bench_row(const char *work, double ours, const char *anchor, double anchor_figure, const char *unit,
                             const char *goal)
{
   printf("bench-row|%s|%.6g|%s|%.6g|%s|%s\n", work, ours, anchor ? anchor : "-", anchor_figure, unit, goal);
   fflush(stdout);
}

#endif
