// The content scan's costs: CRC-32 of a large file in MB/s, files per second
// scanning files that match nothing against a 30 000-record database, and
// the time of 5000 matches into one playlist. bench/scan.sh makes the work
// folder and times its anchors in the same run.
//   bench_scan.exe WORK_DIR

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

namespace
{

double seconds_since(std::chrono::steady_clock::time_point start)
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Scans folder against the databases in database_dir into playlists; the
// time it took.
double scan(const std::string &playlists, const std::string &database_dir, const std::string &folder)
{
   CreateDirectoryA(playlists.c_str(), nullptr);
   auto start = std::chrono::steady_clock::now();
   if (!task_push_dbscan(playlists.c_str(), database_dir.c_str(), folder.c_str(), true, false,
                         menu_database_scan_done_cb))
      return -1;
   task_queue_wait(nullptr, nullptr);
   return seconds_since(start);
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
   printf("%-58s %9.0f MB/s\n", "file_region_crc32, 1 GiB in 4096-byte reads", 1024 / seconds_since(start));

   std::string cores = work + "\\cores";
   if (!core_info_init_list(cores.c_str(), cores.c_str(), "dll", false))
      return 1;
   task_queue_init(false, nullptr);
   double took = scan(work + "\\out-files", work + "\\games", work + "\\files");
   printf("%-58s %9.1f files/s\n", "scan of 1000 files, 30 000 records, no match", 1000 / took);

   took = scan(work + "\\out-matches", work + "\\matches\\db", work + "\\matches\\files");
   struct playlist *playlist = playlist_init((work + "\\out-matches\\matches.lpl").c_str(), 99999);
   printf("%-58s %9.1f s (%u entries)\n", "scan of 5000 files into one playlist, each a match", took,
          playlist ? playlist->size : 0);
   playlist_free(playlist);
   task_queue_deinit();
   core_info_deinit_list();
   return 0;
}
