/*
 * Checks tick conversion, the monotonic and wall clocks, the two counter registries and the logged
 * averages. Conversion is compared with 128-bit arithmetic, and the clocks with Windows time calls
 * made next to them. The registries and the counting and verbosity flags are state shared across
 * the process, so the tests work from the count they find and put the flags back to a known value.
 */
#include "kelora-common/log/log.h"
#include "kelora-common/time/perf_counter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

TEST(perf_counter, ticks_to_usec_is_exact_for_large_counts)
{
   struct
   {
      uint64_t count;
      uint64_t frequency;
   } cases[] = {
      {0, 10000000},
      {10000000, 10000000},
      {12345, 10000000},
      // Ten years of uptime at 3 GHz: count times a million is far past 64 bits.
      {3000000000ull * 3600 * 24 * 365 * 10, 3000000000ull},
      {3000000000ull * 3600 * 24 * 365 * 10 + 2999999999ull, 3000000000ull},
      {UINT64_MAX, 10000000},
      {UINT64_MAX, 3000000000ull},
      {UINT64_MAX - 1, 1},
      {999, 1000},
   };
   for (const auto &c : cases)
   {
      // The 128-bit product cannot overflow, and division rounds down: 12345 ticks at 10 MHz give
      // 1234. For UINT64_MAX - 1 at 1 Hz the quotient itself exceeds 64 bits, so the cast expects
      // the result modulo 2^64.
      unsigned __int128 expected = (unsigned __int128)c.count * 1000000u / c.frequency;
      EXPECT_EQ(perf_ticks_to_usec(c.count, c.frequency), (uint64_t)expected) << c.count << " ticks at " << c.frequency;
   }
   // Kept out of the table because the reference formula would divide by zero.
   EXPECT_EQ(perf_ticks_to_usec(123, 0), 0u);
}

TEST(perf_counter, monotonic_clock_follows_elapsed_time)
{
   ASSERT_GT(perf_counter_frequency(), 0u);
   uint64_t previous = perf_monotonic_usec();
   for (int i = 0; i < 10000; i++)
   {
      uint64_t now = perf_monotonic_usec();
      ASSERT_GE(now, previous);
      previous = now;
   }

   // Both clocks measure the same interval, however long the machine makes it.
   uint64_t start = perf_monotonic_usec();
   ULONGLONG start_ms = GetTickCount64();
   Sleep(300);
   uint64_t elapsed = perf_monotonic_usec() - start;
   ULONGLONG elapsed_ms = GetTickCount64() - start_ms;
   // The bound sits 10 ms under the requested sleep because Sleep and the tick count move in
   // coarse timer steps.
   EXPECT_GE(elapsed, 290000u);
   EXPECT_NEAR((double)elapsed / 1000.0, (double)elapsed_ms, 150.0);
}

TEST(perf_counter, wall_clock_is_unix_time_in_microseconds)
{
   FILETIME now;
   GetSystemTimeAsFileTime(&now);
   int64_t units = (int64_t)(((uint64_t)now.dwHighDateTime << 32) | now.dwLowDateTime);
   // FILETIME counts 100 ns units from 1601. Subtracting the units up to 1970 and dividing by 10
   // gives Unix microseconds.
   int64_t unix_usec = (units - 116444736000000000LL) / 10;

   int64_t wall = perf_wall_clock_usec();
   EXPECT_NEAR((double)wall, (double)unix_usec, 2e6);
   EXPECT_EQ(wall % 1000, 0) << "millisecond resolution";

   ULONGLONG start_ms = GetTickCount64();
   Sleep(100);
   int64_t later = perf_wall_clock_usec();
   ULONGLONG elapsed_ms = GetTickCount64() - start_ms;
   EXPECT_NEAR((double)(later - wall) / 1000.0, (double)elapsed_ms, 150.0);
}

TEST(perf_counter, frontend_registry_needs_counting_on_and_keeps_64)
{
   // Static because the registry stores the pointers themselves and outlives this test.
   static perf_counter counters[70];
   for (int i = 0; i < 70; i++)
      counters[i].ident = "frontend";

   *perf_counting_flag() = false;
   uint32_t before = perf_frontend_counter_count();
   perf_register_frontend_counter(&counters[0]);
   EXPECT_EQ(perf_frontend_counter_count(), before);
   EXPECT_FALSE(counters[0].registered);

   *perf_counting_flag() = true;
   perf_register_frontend_counter(&counters[0]);
   // The repeated call must not add a second entry.
   perf_register_frontend_counter(&counters[0]);
   ASSERT_EQ(perf_frontend_counter_count(), before + 1);
   EXPECT_EQ(perf_frontend_counters()[before], &counters[0]);
   EXPECT_TRUE(counters[0].registered);

   for (int i = 1; i < 70; i++)
      perf_register_frontend_counter(&counters[i]);
   // Even from an empty registry, 70 counters exceed the limit: indices 0 to 63 fit and the last
   // six are turned away with registered still false.
   EXPECT_EQ(perf_frontend_counter_count(), 64u);
   EXPECT_FALSE(counters[69].registered);
   *perf_counting_flag() = false;
}

TEST(perf_counter, core_registry_registers_once_and_keeps_64)
{
   // One more than the limit, so counters[64] is refused even if the registry starts empty.
   static perf_counter counters[65];
   uint32_t before = perf_core_counter_count();
   perf_register_core_counter(&counters[0]);
   perf_register_core_counter(&counters[0]);
   ASSERT_EQ(perf_core_counter_count(), before + 1);
   for (int i = 1; i < 65; i++)
      perf_register_core_counter(&counters[i]);
   EXPECT_EQ(perf_core_counter_count(), 64u);
   for (uint32_t i = 0; i < 64; i++)
      EXPECT_TRUE(perf_core_counters()[i]->registered);
   EXPECT_FALSE(counters[64].registered);
}

TEST(perf_counter, log_shows_average_of_counters_that_ran)
{
   // 1000 / 4 gives the 250 in the log. The idle counter has no runs and must be left out, as it
   // has no average. The big one needs 64-bit division.
   perf_counter ran = {"frame", 0, 1000, 4, false};
   perf_counter idle = {"idle", 0, 500, 0, false};
   perf_counter big = {"big", 0, 10000000000000ull, 3, false};
   perf_counter *list[] = {&ran, &idle, &big};

   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   testing::internal::CaptureStderr();
   perf_log_counters(list, 3);
   std::string out = testing::internal::GetCapturedStderr();
   *log_verbosity_flag() = verbose;

   EXPECT_EQ(out, "[INFO] [PERF]: Avg (frame): 250 ticks, 4 runs.\n"
                  "[INFO] [PERF]: Avg (big): 3333333333333 ticks, 3 runs.\n");
}
