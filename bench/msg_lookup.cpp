// Catalogue lookups: 10 million of each kind, timed, with every allocation
// during the timed loops counted (operator new and the C runtime's malloc,
// calloc and realloc, which this program wraps).

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <utility>
#include <vector>

#include "messages/msg_hash.h"

static unsigned long long bench_allocations;

typedef void *(*bench_malloc_fn)(size_t);
typedef void *(*bench_calloc_fn)(size_t, size_t);
typedef void *(*bench_realloc_fn)(void *, size_t);

// Plain pointers filled on first use: a guarded local static could itself
// allocate while the runtime starts.
static bench_malloc_fn bench_real_malloc;
static bench_calloc_fn bench_real_calloc;
static bench_realloc_fn bench_real_realloc;

static void (*bench_crt(const char *name))(void)
{
   return (void (*)(void))GetProcAddress(GetModuleHandleA("msvcrt.dll"), name);
}

extern "C" void *malloc(size_t size)
{
   if (!bench_real_malloc)
      bench_real_malloc = (bench_malloc_fn)bench_crt("malloc");
   bench_allocations++;
   return bench_real_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
   if (!bench_real_calloc)
      bench_real_calloc = (bench_calloc_fn)bench_crt("calloc");
   bench_allocations++;
   return bench_real_calloc(count, size);
}

extern "C" void *realloc(void *p, size_t size)
{
   if (!bench_real_realloc)
      bench_real_realloc = (bench_realloc_fn)bench_crt("realloc");
   bench_allocations++;
   return bench_real_realloc(p, size);
}

// Counted by the malloc below it.
void *operator new(size_t size)
{
   void *p = malloc(size ? size : 1);
   if (!p)
      throw std::bad_alloc();
   return p;
}

void operator delete(void *p) noexcept
{
   free(p);
}

void operator delete(void *p, size_t) noexcept
{
   free(p);
}

static const unsigned BENCH_LOOKUPS = 10000000;

struct bench_result
{
   double ms;
   unsigned long long allocations;
   unsigned sum;
};

template <typename F> static bench_result bench_run(F lookup)
{
   unsigned long long before = bench_allocations;
   unsigned sum = 0;
   auto start = std::chrono::steady_clock::now();
   for (unsigned i = 0; i < BENCH_LOOKUPS; i++)
      sum += lookup(i);
   auto end = std::chrono::steady_clock::now();
   return {std::chrono::duration<double, std::milli>(end - start).count(), bench_allocations - before, sum};
}

static void bench_print(const char *what, const bench_result &r)
{
   printf("%-44s %8.1f ms  %6.2f ns/lookup  %llu allocations  (sum %u)\n", what, r.ms, r.ms * 1e6 / BENCH_LOOKUPS,
          r.allocations, r.sum);
}

int main(void)
{
   // Walk the numbers in a stride so that lookups do not simply stream
   // through one table in order.
   auto number = [](unsigned i) { return (msg_enum)((i * 2654435761u) % MSG_ENUM_COUNT); };

   // The hook must see what it is meant to count.
   static void *volatile kept;
   bench_result check = bench_run([](unsigned i) {
      if (i)
         return 0u;
      kept = malloc(16);
      free(kept);
      kept = new int(1);
      delete (int *)kept;
      return 1u;
   });
   printf("allocation hook check: %llu allocations seen for 2 made\n", check.allocations);

   printf("%u lookups each, numbers 0 to %d in scattered order\n", BENCH_LOOKUPS, MSG_ENUM_COUNT - 1);
   *msg_language_ptr() = MSG_LANGUAGE_ENGLISH;
   bench_print("msg_text_get, English",
               bench_run([&](unsigned i) { return (unsigned char)msg_text_get(number(i))[0]; }));
   *msg_language_ptr() = MSG_LANGUAGE_GERMAN;
   bench_print("msg_text_get, German (label copy, fallback)",
               bench_run([&](unsigned i) { return (unsigned char)msg_text_get(number(i))[0]; }));
   *msg_language_ptr() = MSG_LANGUAGE_JAPANESE;
   bench_print("msg_text_get, Japanese (fallback)",
               bench_run([&](unsigned i) { return (unsigned char)msg_text_get(number(i))[0]; }));
   bench_print("msg_label_en", bench_run([&](unsigned i) { return (unsigned char)msg_label_en(number(i))[0]; }));
   *msg_language_ptr() = MSG_LANGUAGE_ENGLISH;
   bench_print("msg_help_get, English, 1024-byte buffer", bench_run([&](unsigned i) {
                  char s[1024];
                  s[0] = '\0';
                  return (unsigned)msg_help_get(number(i), s, sizeof(s)) + (unsigned char)s[0];
               }));

   // Peers: the loop and number scattering alone, and a binary search over
   // the English rows sorted by number, as a sparse table would do it.
   bench_print("loop alone", bench_run([&](unsigned i) { return (unsigned)number(i); }));
   std::vector<std::pair<msg_enum, const char *>> sorted;
   for (msg_enum msg = 0; msg < MSG_ENUM_COUNT; msg++)
      sorted.emplace_back(msg, msg_text_en(msg));
   bench_print("peer: binary search over sorted rows", bench_run([&](unsigned i) {
                  msg_enum msg = number(i);
                  auto it = std::lower_bound(sorted.begin(), sorted.end(), msg,
                                             [](const auto &row, msg_enum m) { return row.first < m; });
                  return (unsigned char)it->second[0];
               }));
   return 0;
}
