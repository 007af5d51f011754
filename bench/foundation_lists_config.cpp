// Figures for the configuration file and the lists: a 600-line
// configuration loaded, looked up 400 times and saved; 100 000 appends to
// a string list; a folder of 10 000 files listed and sorted.
#include "bench/bench_runs.h"
#include "bench/bench_row.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/lists/dir_list.h"
#include "kelora-common/lists/string_list.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Each measurement runs in rounds inside main: clock readings bracket the work, the differences in
// milliseconds go into a vector, and the median of that vector is printed. The string list and the
// folder listing are also set beside a plain C++ or Win32 equivalent through bench_row. The
// configuration file and the folder of files live under one scratch directory, which has to exist
// before the first phase and is removed after the last.
static double now_ms()
{
   LARGE_INTEGER count, frequency;
   QueryPerformanceCounter(&count);
   // Counter ticks become milliseconds in floating point, so fractions survive: at 10,000,000
   // ticks a second, 25,000 ticks give 2.5. Only the difference of two readings means anything.
   QueryPerformanceFrequency(&frequency);
   return (double)count.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

int main()
{
   // The process id in the name keeps two runs at the same time out of each other's files.
   fs::path base = fs::temp_directory_path() / ("vantoro-bench-" + std::to_string(GetCurrentProcessId()));
   fs::create_directories(base);
   std::string cfg = (base / "vantoro.cfg").string();
   {
      // Binary mode keeps each line end a single byte on Windows. The enclosing block closes the
      // stream, so the text is on disk before the first load.
      std::ofstream out(cfg, std::ios::binary);
      for (int i = 0; i < 600; i++)
      {
         // Multiples of 50 become comment lines, 12 in all, which leaves 588 keys; setting_key_50,
         // for one, is never written.
         if (i % 50 == 0)
            out << "# section " << i / 50 << "\n";
         else
            out << "setting_key_" << i << " = \"value number " << i << "\"\n";
      }
   }

   const int rounds = 50;
   std::vector<double> load, lookup, sets, save;
   for (int round = 0; round < rounds; round++)
   {
      double t0 = now_ms();
      struct config_file *file = config_file_load(cfg.c_str(), 0, NULL);
      double t1 = now_ms();
      char value[256];
      int found = 0;
      for (int i = 0; i < 400; i++)
      {
         // 7 shares no factor with 600, so the 400 keys are all different and jump about the file:
         // i = 100 gives 700 % 600 = 100. The eight multiples of 50 among the values of i ask for
         // keys the file lacks. Building the key string is part of the measured time.
         std::string key = "setting_key_" + std::to_string((i * 7) % 600);
         found += config_file_get_string_buf(file, key.c_str(), value, sizeof(value));
      }
      double t2 = now_ms();
      // A save as the configuration writer does it: set every key, then write.
      for (int i = 0; i < 400; i++)
      {
         std::string key = "setting_key_" + std::to_string((i * 7) % 600);
         config_file_set_string(file, key.c_str(), "changed");
      }
      double t3 = now_ms();
      bool written = config_file_write(file, (base / "saved.cfg").string().c_str(), true);
      double t4 = now_ms();
      config_file_free(file);
      // Tested after the last clock reading, so the check adds nothing to the figures; one failed
      // round ends the program with status 1.
      if (!file || !written || found == 0)
      {
         fprintf(stderr, "configuration round failed\n");
         return 1;
      }
      load.push_back(t1 - t0);
      lookup.push_back(t2 - t1);
      sets.push_back(t3 - t2);
      save.push_back(t4 - t3);
   }
   printf("configuration, 600 lines (median of %d rounds):\n", rounds);
   printf("  load                   %8.3f ms\n", bench_median(load));
   printf("  400 lookups            %8.3f ms\n", bench_median(lookup));
   printf("  400 sets               %8.3f ms\n", bench_median(sets));
   printf("  sorted write           %8.3f ms\n", bench_median(save));

   std::vector<double> appends;
   for (int round = 0; round < 10; round++)
   {
      struct string_list *list = string_list_new();
      union string_list_elem_attr attr;
      attr.p = NULL;
      double t0 = now_ms();
      for (int i = 0; i < 100000; i++)
         string_list_append(list, "C:\\roms\\some content file.bin", attr);
      // The sample is taken before the list is freed, so the release is not counted.
      appends.push_back(now_ms() - t0);
      string_list_free(list);
   }
   std::vector<double> vector_appends;
   for (int round = 0; round < 10; round++)
   {
      // Starts empty with no reserve, so the vector's regrowth is part of its time.
      std::vector<std::string> peer;
      double t0 = now_ms();
      for (int i = 0; i < 100000; i++)
         peer.push_back("C:\\roms\\some content file.bin");
      vector_appends.push_back(now_ms() - t0);
   }
   printf("string list, 100 000 appends (median of 10): %8.3f ms (peer std::vector<std::string>: %.3f ms)\n",
          bench_median(appends), bench_median(vector_appends));
   bench_row("string list, 100 000 appends", bench_median(appends), "std::vector<std::string>",
             bench_median(vector_appends), "ms", "");

   fs::path folder = base / "many";
   fs::create_directories(folder);
   for (int i = 0; i < 10000; i++)
   {
      // Multiples of 3 get .txt, the rest .bin: file0.txt, file1.bin, file2.bin, file3.txt. That
      // makes 3,334 and 6,666 files.
      std::string name = "file" + std::to_string(i) + (i % 3 ? ".bin" : ".txt");
      HANDLE h = CreateFileA((folder / name).string().c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
      CloseHandle(h);
   }
   std::vector<double> listing, sorting;
   size_t listed = 0;
   for (int round = 0; round < 5; round++)
   {
      double t0 = now_ms();
      // Listed anew each round, so the sort never starts from a list it has already ordered.
      struct string_list *list = dir_list_new(folder.string().c_str(), "bin", true, false, false, false);
      double t1 = now_ms();
      dir_list_sort(list, true);
      double t2 = now_ms();
      listed = list ? list->size : 0;
      string_list_free(list);
      listing.push_back(t1 - t0);
      sorting.push_back(t2 - t1);
   }
   // Peer: the bare platform listing, names only.
   std::vector<double> bare;
   std::wstring pattern = (folder / "*").wstring();
   for (int round = 0; round < 5; round++)
   {
      double t0 = now_ms();
      WIN32_FIND_DATAW data;
      HANDLE find = FindFirstFileW(pattern.c_str(), &data);
      size_t names = 0;
      if (find != INVALID_HANDLE_VALUE)
      {
         // FindFirstFileW has already delivered one entry, hence the count before the next call.
         // Both extensions are counted, and the "." and ".." entries too.
         do
            names++;
         while (FindNextFileW(find, &data));
         FindClose(find);
      }
      bare.push_back(now_ms() - t0);
      if (names < 10000)
         fprintf(stderr, "bare listing saw %zu names\n", names);
   }
   printf("folder of 10 000 files, filter \"bin\" (%zu listed, median of 5):\n", listed);
   printf("  FindFirstFileW loop    %8.3f ms (peer)\n", bench_median(bare));
   printf("  list                   %8.3f ms\n", bench_median(listing));
   printf("  sort (dirs first)      %8.3f ms\n", bench_median(sorting));
   bench_row("folder of 10 000 files listed", bench_median(listing), "FindFirstFileW loop", bench_median(bare), "ms",
             "");

   // With an error code passed in, a failed removal is reported there instead of thrown, and the
   // exit status stays 0.
   std::error_code ec;
   fs::remove_all(base, ec);
   return 0;
}
