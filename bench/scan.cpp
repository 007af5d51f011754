// The content scan's costs: CRC-32 of a large file in MB/s, files per second
// scanning files that match nothing against a 30 000-record database, and
// 5000 matches into one playlist beside the same scan matching nothing.
// bench/scan.sh makes the work folder and times its anchors in the same run.
//   bench_scan.exe WORK_DIR

#include "bench/bench_row.h"
#include "bench/bench_runs.h"
#include "content/playlist.h"
#include "core/core_info.h"
#include "database/disc_image.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/cbs/menu_cbs_scan.h"
#include "tasks/task_database.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

const int rounds = 5;

double seconds_since(std::chrono::steady_clock::time_point start)
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Scans folder against the databases in database_dir into playlists, a
// folder made anew; the time it took.
double scan(const std::string &playlists, const std::string &database_dir, const std::string &folder)
{
   WIN32_FIND_DATAA found;
   HANDLE find = FindFirstFileA((playlists + "\\*.lpl").c_str(), &found);
   if (find != INVALID_HANDLE_VALUE)
   {
      do
         DeleteFileA((playlists + "\\" + found.cFileName).c_str());
      while (FindNextFileA(find, &found));
      FindClose(find);
   }
   CreateDirectoryA(playlists.c_str(), nullptr);
   auto start = std::chrono::steady_clock::now();
   if (!task_push_dbscan(playlists.c_str(), database_dir.c_str(), folder.c_str(), true, false,
                         menu_database_scan_done_cb))
      return -1;
   task_queue_wait(nullptr, nullptr);
   return seconds_since(start);
}

// Files per second a bare loop opens, reads whole and closes.
double bare_files_per_second(const std::string &folder)
{
   auto start = std::chrono::steady_clock::now();
   std::vector<char> buffer(1 << 16);
   unsigned files = 0;
   WIN32_FIND_DATAA found;
   HANDLE find = FindFirstFileA((folder + "\\*.bin").c_str(), &found);
   if (find == INVALID_HANDLE_VALUE)
      return 0;
   do
   {
      HANDLE file = CreateFileA((folder + "\\" + found.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
      DWORD got = 0;
      while (file != INVALID_HANDLE_VALUE && ReadFile(file, buffer.data(), (DWORD)buffer.size(), &got, nullptr) && got)
         ;
      CloseHandle(file);
      files++;
   } while (FindNextFileA(find, &found));
   FindClose(find);
   return files / seconds_since(start);
}

unsigned playlist_size(const std::string &path)
{
   struct playlist *playlist = playlist_init(path.c_str(), 99999);
   unsigned size = playlist ? playlist->size : 0;
   playlist_free(playlist);
   return size;
}

} // namespace

int main(int argc, char **argv)
{
   if (argc < 2)
   {
      fprintf(stderr, "usage: bench_scan.exe WORK_DIR\n");
      return 1;
   }
   std::string work = argv[1];

   auto start = std::chrono::steady_clock::now();
   uint32_t crc = 0;
   if (!file_region_crc32((work + "\\big.bin").c_str(), 0, -1, &crc))
      return 1;
   printf("%-58s %9.0f MB/s\n", "file_region_crc32, 1 GiB", 1024 / seconds_since(start));

   std::string cores = work + "\\cores";
   if (!core_info_init_list(cores.c_str(), cores.c_str(), "dll", false))
      return 1;
   task_queue_init(false, nullptr);
   double took = scan(work + "\\out-files", work + "\\games", work + "\\files");
   printf("%-58s %9.1f files/s\n", "scan of 1000 files, 30 000 records, no match", 1000 / took);
   printf("%-58s %9.1f files/s\n", "CreateFile, ReadFile, CloseHandle of the 1000 files",
          bare_files_per_second(work + "\\files"));

   // The scan with a match for every file, beside the same scan of the
   // same files against a database of as many records that matches none,
   // in turns.
   std::vector<double> matched, unmatched;
   for (int round = 0; round < rounds; round++)
   {
      unmatched.push_back(scan(work + "\\out-none", work + "\\matches\\none", work + "\\matches\\files"));
      matched.push_back(scan(work + "\\out-matches", work + "\\matches\\db", work + "\\matches\\files"));
      unsigned none = playlist_size(work + "\\out-none\\matches.lpl");
      unsigned found = playlist_size(work + "\\out-matches\\matches.lpl");
      if (none != 0 || found != 5000)
      {
         printf("scan of 5000 matches: the playlists hold %u and %u entries, not 0 and 5000\n", none, found);
         return 1;
      }
   }
   printf("%-58s %9.3f s (spread %.0f %%)\n", "scan of 5000 files into one playlist, each a match",
          bench_median(matched), 100 * bench_spread(matched));
   printf("%-58s %9.3f s (spread %.0f %%)\n", "scan of the same 5000 files, no match", bench_median(unmatched),
          100 * bench_spread(unmatched));
   bench_row("scan of 5000 matches into one playlist (median of 5)", bench_median(matched),
             "the same scan matching nothing", bench_median(unmatched), "s", "ratio<=1.5");
   task_queue_deinit();
   core_info_deinit_list();
   return 0;
}
