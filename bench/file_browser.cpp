// Figures for the file browser: the rows of each folder given built as the
// menu builds them (listing, sorting, typing and bound rows), and the whole
// entry into the folder's level (its deferred push: the filter, the list
// build and the finish), each beside a bare FindFirstFileW/FindNextFileW
// loop over the same folder in the same run:
//   bench_file_browser.exe FOLDER...
// bench/file_browser.sh makes folders of 10 000 and 100 000 files for it
// (from the Linux side: Wine creates files in a large folder slowly).
#include "bench/bench_runs.h"
#include "bench/bench_row.h"
#include "config/configuration.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "runloop.h"
#include "vantoro.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static double now_ms()
{
   LARGE_INTEGER count, frequency;
   QueryPerformanceCounter(&count);
   QueryPerformanceFrequency(&frequency);
   return (double)count.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

// The peer: every entry's name and attributes, nothing kept.
static unsigned bare_loop(const fs::path &dir)
{
   std::wstring pattern = dir.wstring() + L"\\*";
   WIN32_FIND_DATAW data;
   HANDLE find = FindFirstFileW(pattern.c_str(), &data);
   if (find == INVALID_HANDLE_VALUE)
      return 0;
   unsigned entries = 0;
   do
      entries++;
   while (FindNextFileW(find, &data));
   FindClose(find);
   return entries;
}

static unsigned browser_fill(const fs::path &dir)
{
   struct file_list *list = (struct file_list *)calloc(1, sizeof(*list));
   struct displaylist_request info = {};
   std::string path = dir.string();
   info.path = strdup(path.c_str());
   info.list = list;
   info.type_default = 1;
   menu_file_browser_fill(&info, DL_FILE_BROWSER);
   unsigned rows = list->size;
   menu_list_free_entries(list);
   file_list_free(list);
   displaylist_request_free_texts(&info);
   return rows;
}

// The level of the content browser entered at dir and built by its own
// deferred push, as a refresh of the level does it.
static unsigned level_enter(const fs::path &dir)
{
   std::string path = dir.string();
   struct file_list *stack = menu_stack_list();
   menu_list_add_entry(stack, path.c_str(), "downloaded_file_detect_core_list", 0, 0, 0, 0);
   const struct menu_entry_callbacks *cbs = menu_stack_top_callbacks();
   struct displaylist_request info = {};
   info.path = strdup(path.c_str());
   info.label = strdup("downloaded_file_detect_core_list");
   info.list = menu_selection_list();
   info.menu_list = stack;
   unsigned rows = 0;
   if (cbs && cbs->action_deferred_push && cbs->action_deferred_push(&info) == 0)
      rows = info.list->size;
   displaylist_request_free_texts(&info);
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, menu_selection_list());
   struct menu_list_stack *lists = NULL;
   menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, &lists);
   size_t selection = 0;
   menu_stack_pop(lists, 0, &selection, false);
   return rows;
}

int main(int argc, char **argv)
{
   runloop_ctl(RUNLOOP_CTL_PREINIT, NULL);
   runloop_settings_defaults();
   if (!menu_entries_control(ENTRIES_REQ_INIT, NULL) || !menu_entries_control(ENTRIES_REQ_INIT_SETTINGS, NULL))
   {
      fprintf(stderr, "menu lists could not be made\n");
      return 1;
   }
   menu_list_add_entry(menu_stack_list(), "", "main_menu", 0, 0, 0, 0);
   // A menu to enter levels in, and a running core that opens every file
   // of the folders.
   menu_state_get_ptr()->handle = (struct menu_handle *)calloc(1, sizeof(struct menu_handle));
   runloop_system_info_ptr()->info.extension_list = "bin|cue|png|xm|zip|txt|sfc|iso";

   int status = 0;
   for (int arg = 1; arg < argc; arg++)
   {
      fs::path dir = fs::u8path(argv[arg]);
      unsigned entries = bare_loop(dir);
      if (entries == 0)
      {
         fprintf(stderr, "cannot list %s\n", argv[arg]);
         status = 1;
         continue;
      }
      const int rounds = entries > 20000 ? 5 : 11;
      std::vector<double> bare, fill, enter;
      unsigned rows = 0, level_rows = 0;
      for (int round = 0; round < rounds; round++)
      {
         double a = now_ms();
         entries = bare_loop(dir);
         double b = now_ms();
         rows = browser_fill(dir);
         double c = now_ms();
         level_rows = level_enter(dir);
         double d = now_ms();
         bare.push_back(b - a);
         fill.push_back(c - b);
         enter.push_back(d - c);
      }
      double bare_ms = bench_median(bare), fill_ms = bench_median(fill), enter_ms = bench_median(enter);
      printf("%s (median of %d rounds)\n", argv[arg], rounds);
      printf("  FindFirstFileW/FindNextFileW loop: %8.1f ms for %u entries\n", bare_ms, entries);
      printf("  file browser fill:                 %8.1f ms for %u rows, %.1f x the bare loop\n", fill_ms, rows,
             fill_ms / bare_ms);
      char work[64];
      snprintf(work, sizeof(work), "file browser fill, %u entries", entries);
      bench_row(work, fill_ms, "FindFirstFileW/FindNextFileW loop", bare_ms, "ms", "");
      printf("  entering the folder's level:       %8.1f ms for %u rows, %.1f x the bare loop\n", enter_ms, level_rows,
             enter_ms / bare_ms);
      snprintf(work, sizeof(work), "file browser level entered, %u entries", entries);
      bench_row(work, enter_ms, "FindFirstFileW/FindNextFileW loop", bare_ms, "ms", "");
      fflush(stdout);
   }

   menu_entries_control(ENTRIES_REQ_DEINIT, NULL);
   free(menu_state_get_ptr()->handle);
   menu_state_get_ptr()->handle = NULL;
   runloop_ctl(RUNLOOP_CTL_DESTROY, NULL);
   return status;
}
