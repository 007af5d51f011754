// A core sideloaded from the menu: the copy through a temporary file that
// replaces the library only when complete, beside the system's CopyFileW of
// the same 32 MiB file, both into the same folder.
#include "bench/bench_row.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/cbs/menu_cbs_ok.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

static const int rounds = 8;
static const size_t size = (size_t)32 << 20;

int main(void)
{
   char temp[MAX_PATH];
   GetTempPathA(sizeof(temp), temp);
   std::string folder = std::string(temp) + "vantoro-bench-sideload";
   CreateDirectoryA(folder.c_str(), NULL);
   std::string source = folder + "\\source.dll", ours = folder + "\\ours.dll", theirs = folder + "\\theirs.dll";
   std::vector<unsigned char> data(size);
   for (size_t i = 0; i < size; i++)
      data[i] = (unsigned char)(i * 2654435761u >> 13);
   if (!file_stream_write_file(source.c_str(), data.data(), (int64_t)size))
      return 1;

   // The median of the rounds, each kind alternated with the other.
   std::vector<double> ours_ms, theirs_ms;
   for (int i = 0; i < rounds; i++)
   {
      char error[4096];
      uint64_t start = perf_monotonic_usec();
      if (!menu_file_copy(source.c_str(), ours.c_str(), error, sizeof(error)))
         return 1;
      ours_ms.push_back((perf_monotonic_usec() - start) / 1000.0);
      start = perf_monotonic_usec();
      if (!CopyFileW(std::wstring(source.begin(), source.end()).c_str(),
                     std::wstring(theirs.begin(), theirs.end()).c_str(), FALSE))
         return 1;
      theirs_ms.push_back((perf_monotonic_usec() - start) / 1000.0);
   }
   std::sort(ours_ms.begin(), ours_ms.end());
   std::sort(theirs_ms.begin(), theirs_ms.end());
   bench_row("core sideload, 32 MiB", ours_ms[rounds / 2], "CopyFileW", theirs_ms[rounds / 2], "ms", "");
   DeleteFileA(source.c_str());
   DeleteFileA(ours.c_str());
   DeleteFileA(theirs.c_str());
   RemoveDirectoryA(folder.c_str());
   return 0;
}
