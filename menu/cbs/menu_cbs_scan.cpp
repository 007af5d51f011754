#include "menu/cbs/menu_cbs_scan.h"

#include "gfx/video_front.h"
#include "kelora-common/lists/string_list.h"
#include "menu/menu_driver.h"
#include "playlist.h"
#include "tasks/task_database.h"

void menu_database_scan_done_cb(struct task_record *task, void *task_data, void *user_data, const char *error)
{
   (void)task;
   (void)user_data;
   (void)error;
   struct db_scan_result *result = (struct db_scan_result *)task_data;
   if (result)
   {
      // The scan wrote on the worker: the menu's copy would otherwise write
      // its older entries over the scan's.
      struct playlist *cached = playlist_get_cached();
      if (cached && result->playlists && string_list_find(result->playlists, cached->path))
         playlist_read_again(cached);
      if (result->completed)
         menu_driver_context_reset(video_driver_is_threaded());
   }
   db_scan_result_free(result);
   struct menu_environment_request request = {MENU_ENVIRON_RESET_HORIZONTAL_LIST, NULL};
   menu_driver_control(MENU_REQ_ENVIRONMENT, &request);
}
