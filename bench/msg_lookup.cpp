// Catalogue lookups: 10 million of each kind, timed, with every allocation
// during the timed loops counted (operator new and the C runtime's malloc,
// calloc and realloc, which this program wraps). Every language's tables
// take their turn.
//
// Built as bench_msg_lookup.exe, and natively by bench/msg_lookup.sh with
// BENCH_GETTEXT, which adds the peer: glibc's dgettext on the .mo that
// msgfmt makes of the German translation file, in the same process.

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <utility>
#include <vector>

#ifdef BENCH_GETTEXT
#include <libintl.h>
#include <locale.h>
#endif

#include "bench/bench_row.h"
#include "messages/msg_hash.h"

static unsigned long long bench_allocations;

typedef void *(*bench_malloc_fn)(size_t);
typedef void *(*bench_calloc_fn)(size_t, size_t);
typedef void *(*bench_realloc_fn)(void *, size_t);

#ifdef _WIN32
// Plain pointers filled on first use: a guarded local static could itself
// allocate while the runtime starts.
static bench_malloc_fn bench_real_malloc;
static bench_calloc_fn bench_real_calloc;
static bench_realloc_fn bench_real_realloc;

static void (*bench_crt(const char *name))(void)
{
   return (void (*)(void))GetProcAddress(GetModuleHandleA("msvcrt.dll"), name);
}

static void bench_find_allocator(void)
{
   if (!bench_real_malloc)
   {
      bench_real_malloc = (bench_malloc_fn)bench_crt("malloc");
      bench_real_calloc = (bench_calloc_fn)bench_crt("calloc");
      bench_real_realloc = (bench_realloc_fn)bench_crt("realloc");
   }
}
#else
// glibc's own entry points, under the names this program's malloc hides.
extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *p, size_t size);
static const bench_malloc_fn bench_real_malloc = __libc_malloc;
static const bench_calloc_fn bench_real_calloc = __libc_calloc;
static const bench_realloc_fn bench_real_realloc = __libc_realloc;

static void bench_find_allocator(void)
{
}
#endif

extern "C" void *malloc(size_t size)
{
   bench_find_allocator();
   bench_allocations++;
   return bench_real_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
   bench_find_allocator();
   bench_allocations++;
   return bench_real_calloc(count, size);
}

extern "C" void *realloc(void *p, size_t size)
{
   bench_find_allocator();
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

static const char *const bench_language_names[MSG_LANGUAGE_COUNT] = {"English",
                                                                     "Japanese",
                                                                     "French",
                                                                     "Spanish",
                                                                     "German",
                                                                     "Italian",
                                                                     "Dutch",
                                                                     "Portuguese (Brazil)",
                                                                     "Portuguese (Portugal)",
                                                                     "Russian",
                                                                     "Korean",
                                                                     "Chinese (Traditional)",
                                                                     "Chinese (Simplified)",
                                                                     "Esperanto",
                                                                     "Polish",
                                                                     "Vietnamese",
                                                                     "Arabic",
                                                                     "Greek"};

int main(int argc, char **argv)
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
   bench_result german = {};
   for (uint32_t language = 0; language < MSG_LANGUAGE_COUNT; language++)
   {
      *msg_language_ptr() = language;
      std::string what = std::string("msg_text_get, ") + bench_language_names[language];
      bench_result r = bench_run([&](unsigned i) { return (unsigned char)msg_text_get(number(i))[0]; });
      bench_print(what.c_str(), r);
      if (language == MSG_LANGUAGE_GERMAN)
         german = r;
   }
   *msg_language_ptr() = MSG_LANGUAGE_ENGLISH;
   bench_print("msg_label_en", bench_run([&](unsigned i) { return (unsigned char)msg_label_en(number(i))[0]; }));
   for (uint32_t language : {MSG_LANGUAGE_ENGLISH, MSG_LANGUAGE_GERMAN})
   {
      *msg_language_ptr() = language;
      std::string what = std::string("msg_help_get, ") + bench_language_names[language] + ", 1024-byte buffer";
      bench_print(what.c_str(), bench_run([&](unsigned i) {
                     char s[1024];
                     s[0] = '\0';
                     return (unsigned)msg_help_get(number(i), s, sizeof(s)) + (unsigned char)s[0];
                  }));
   }
   *msg_language_ptr() = MSG_LANGUAGE_ENGLISH;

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

#ifdef BENCH_GETTEXT
   // The German file's keys as msgfmt writes them: the number, then EOT,
   // then the English text. A number German lacks misses and dgettext
   // answers the key itself, as the catalogue answers English.
   if (argc < 2)
   {
      fprintf(stderr, "usage: %s MO_DIRECTORY (holding C.UTF-8/LC_MESSAGES/vantoro-de.mo)\n", argv[0]);
      return 1;
   }
   setlocale(LC_ALL, "C.UTF-8");
   bindtextdomain("vantoro-de", argv[1]);
   std::vector<std::string> keys;
   for (msg_enum msg = 0; msg < MSG_ENUM_COUNT; msg++)
      keys.push_back(std::to_string(msg) + '\004' + msg_text_en(msg));
   unsigned translated = 0;
   for (const std::string &key : keys)
      translated += dgettext("vantoro-de", key.c_str()) != key.c_str();
   printf("glibc dgettext: %u of the German .mo's rows found\n", translated);
   bench_result peer =
      bench_run([&](unsigned i) { return (unsigned char)dgettext("vantoro-de", keys[number(i)].c_str())[0]; });
   bench_print("peer: dgettext, German .mo", peer);
   bench_row("message lookup, German (native build)", german.ms * 1e6 / BENCH_LOOKUPS, "glibc dgettext, German .mo",
             peer.ms * 1e6 / BENCH_LOOKUPS, "ns", "");
#else
   (void)argc;
   (void)argv;
   (void)german;
#endif
   return 0;
}
