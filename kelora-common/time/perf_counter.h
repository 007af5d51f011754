#ifndef KELORA_COMMON_TIME_PERF_COUNTER_H
#define KELORA_COMMON_TIME_PERF_COUNTER_H

#include <stdbool.h>
#include <stdint.h>

#define PERF_COUNTER_REGISTRY_SIZE 64

// One named cost counter. The ident is not owned; start and stop of the
// core API's performance interface fill start, total and call_count.
struct perf_counter
{
   const char *ident;
   uint64_t start;
   uint64_t total;
   uint64_t call_count;
   bool registered;
};

// The platform's high-resolution counter in microseconds; 0 when the
// counter or its frequency cannot be read.
uint64_t perf_monotonic_usec(void);

// The counter frequency in ticks per second, read once for the process;
// 0 when the platform has none.
uint64_t perf_counter_frequency(void);

// count ticks of a counter running at frequency ticks per second, in
// microseconds, exact for any count (no intermediate product that
// overflows after hours of uptime at GHz frequencies). 0 for frequency 0.
uint64_t perf_ticks_to_usec(uint64_t count, uint64_t frequency);

// System time (UTC) in microseconds since 1970 with millisecond resolution.
int64_t perf_wall_clock_usec(void);

// The performance-counting switch of the front end: counters register with
// the front-end registry only while the flag is set. Starts false.
bool *perf_counting_flag(void);

struct perf_counter **perf_frontend_counters(void);
struct perf_counter **perf_core_counters(void);
uint32_t perf_frontend_counter_count(void);
uint32_t perf_core_counter_count(void);

// Append to a registry unless already registered or the registry holds 64.
void perf_register_frontend_counter(struct perf_counter *counter);
void perf_register_core_counter(struct perf_counter *counter);
// Empties the core registry: its counters live in the core, which is going.
void perf_forget_core_counters(void);

// One "[PERF]: Avg" info line per counter that has run at least once.
void perf_log_counters(struct perf_counter **counters, uint32_t count);
void perf_log_core_counters(void);

#endif
