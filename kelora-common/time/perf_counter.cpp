/*
 * Turns the Windows performance counter and system time into microseconds, and keeps two
 * fixed-size registries of counters for logging. Registering stores the caller's pointer, not a
 * copy, so a counter must outlive its entry. The registries, their counts and the enabling flag
 * are plain statics used without a lock.
 */
#include "kelora-common/time/perf_counter.h"

#include "kelora-common/log/log.h"

#include <windows.h>

#include <inttypes.h>

// Between 1601-01-01 (the file time's origin) and 1970-01-01, in
// 100-nanosecond units.
#define PERF_FILETIME_UNIX_OFFSET 116444736000000000LL

static bool perf_counting_enabled;

static struct perf_counter *perf_frontend_registry[PERF_COUNTER_REGISTRY_SIZE];
static uint32_t perf_frontend_registry_count;
static struct perf_counter *perf_core_registry[PERF_COUNTER_REGISTRY_SIZE];
static uint32_t perf_core_registry_count;

uint64_t perf_counter_frequency(void)
{
   // The lambda runs on the first call only and its result is kept, even a 0 from a failed query.
   static const uint64_t frequency = [] {
      LARGE_INTEGER value;
      if (!QueryPerformanceFrequency(&value) || value.QuadPart <= 0)
         return (uint64_t)0;
      return (uint64_t)value.QuadPart;
   }();
   return frequency;
}

uint64_t perf_ticks_to_usec(uint64_t count, uint64_t frequency)
{
   // Example for the split below: 25000000 ticks at 10000000 Hz give 2 * 1000000 + 5000000 *
   // 1000000 / 10000000 = 2500000 microseconds.
   if (frequency == 0)
      return 0;
   // The remainder is below the frequency, so its product stays in range
   // for any frequency below 1.8e13 Hz.
   return (count / frequency) * 1000000u + (count % frequency) * 1000000u / frequency;
}

uint64_t perf_monotonic_usec(void)
{
   uint64_t frequency = perf_counter_frequency();
   LARGE_INTEGER count;
   if (frequency == 0 || !QueryPerformanceCounter(&count))
      return 0;
   return perf_ticks_to_usec((uint64_t)count.QuadPart, frequency);
}

int64_t perf_wall_clock_usec(void)
{
   SYSTEMTIME system_time;
   FILETIME file_time;
   GetSystemTime(&system_time);
   if (!SystemTimeToFileTime(&system_time, &file_time))
      return 0;
   int64_t units = (int64_t)(((uint64_t)file_time.dwHighDateTime << 32) | file_time.dwLowDateTime);
   // The division drops the part below a second, and wMilliseconds puts it back: second 5 with 250
   // ms gives (5 * 1000 + 250) * 1000 = 5250000.
   int64_t seconds = (units - PERF_FILETIME_UNIX_OFFSET) / 10000000;
   return (seconds * 1000 + system_time.wMilliseconds) * 1000;
}

bool *perf_counting_flag(void)
{
   return &perf_counting_enabled;
}

struct perf_counter **perf_frontend_counters(void)
{
   return perf_frontend_registry;
}

struct perf_counter **perf_core_counters(void)
{
   return perf_core_registry;
}

uint32_t perf_frontend_counter_count(void)
{
   return perf_frontend_registry_count;
}

uint32_t perf_core_counter_count(void)
{
   return perf_core_registry_count;
}

static void perf_register(struct perf_counter **registry, uint32_t *count, struct perf_counter *counter)
{
   // The flag sits in the counter itself, so one counter cannot enter both registries. A full
   // registry leaves the flag false.
   if (!counter || counter->registered || *count >= PERF_COUNTER_REGISTRY_SIZE)
      return;
   registry[(*count)++] = counter;
   counter->registered = true;
}

void perf_register_frontend_counter(struct perf_counter *counter)
{
   if (!perf_counting_enabled)
      return;
   perf_register(perf_frontend_registry, &perf_frontend_registry_count, counter);
}

void perf_register_core_counter(struct perf_counter *counter)
{
   perf_register(perf_core_registry, &perf_core_registry_count, counter);
}

void perf_forget_core_counters(void)
{
   // Only the pointers are cleared; the counters are not written to, so their registered flags
   // stay set.
   for (uint32_t i = 0; i < perf_core_registry_count; i++)
      perf_core_registry[i] = NULL;
   perf_core_registry_count = 0;
}

void perf_log_counters(struct perf_counter **counters, uint32_t count)
{
   for (uint32_t i = 0; i < count; i++)
   {
      const struct perf_counter *counter = counters[i];
      // Skipping counters without runs also keeps the average below from dividing by zero.
      if (!counter || counter->call_count == 0)
         continue;
      log_info("[PERF]: Avg (%s): %" PRIu64 " ticks, %" PRIu64 " runs.\n", counter->ident,
               counter->total / counter->call_count, counter->call_count);
   }
}

void perf_log_core_counters(void)
{
   log_info("[PERF]: Performance counters (kelora):\n");
   perf_log_counters(perf_core_registry, perf_core_registry_count);
}
