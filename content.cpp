/*
 * Restarts the program's run with new arguments and feeds the content file to the core. A
 * request's fill callback may change its argument vector, which is why it runs before the run loop
 * is shut down and started again with that vector.
 */
#include "content.h"

#include <stdlib.h>

#include "core.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "paths.h"
#include "runloop.h"
#include "vantoro.h"

static bool content_load(struct content_load_request *request)
{
   struct content_load_args args = {};
   if (request->fill)
      request->fill(&request->argc, request->argv, &args, NULL);
   runloop_ctl(RUNLOOP_CTL_DEINIT, NULL);
   return runloop_main_init(request->argc, request->argv);
}

bool content_load_from_request(struct content_load_request *request, void *unused, bool menu)
{
   (void)unused;
   (void)menu;
   return request && content_load(request);
}

bool content_init(void)
{
   const char *path = frontend_path_get(FRONTEND_PATH_CONTENT);
   if (!path || !*path)
      return core_load_game(NULL, NULL, 0);

   void *data = NULL;
   int64_t size = 0;
   if (!file_stream_read_file(path, &data, &size))
   {
      log_error("Could not read content file \"%s\".\n", path);
      return false;
   }
   struct kelo_game_info info = {path, data, (size_t)size, NULL};
   bool loaded = core_load_game(NULL, &info, 1);
   // The bytes are lent to the core only for the length of core_load_game.
   free(data);
   return loaded;
}
