#include "runloop_check_state.h"

#include <stdint.h>

#include "command.h"
#include "command_line.h"
#include "gfx/video_driver.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "paths.h"
#include "runloop.h"
#include "tasks/task_screenshot.h"

// Saves the automatic state and puts the configuration back as the user
// had it, once; then the program is marked to shut down.
static void runloop_quit_sequence(void)
{
   if (!runloop_ctl(RUNLOOP_CTL_GET_SHUTDOWN, NULL))
   {
      command_event(EVENT_CMD_AUTOSAVE_STATE, NULL);
      command_event(EVENT_CMD_UNLOAD_OVERRIDES, NULL);
      command_event(EVENT_CMD_CLEAR_SHADER_PRESET, NULL);
      command_event(EVENT_CMD_RESTORE_REMAPS, NULL);
   }
   runloop_ctl(RUNLOOP_CTL_SET_SHUTDOWN, NULL);
}

bool runloop_request_quit(void)
{
   runloop_quit_sequence();
   return true;
}

enum runloop_check_result runloop_check_state(struct settings *s, bool input_nonblock_state, bool runloop_is_paused,
                                              float fastforward_ratio)
{
   (void)s;
   (void)input_nonblock_state;
   (void)runloop_is_paused;
   (void)fastforward_ratio;

   uint64_t frame_count = 0;
   bool is_alive = true;
   bool is_focused = true;
   video_driver_get_status(&frame_count, &is_alive, &is_focused);

   bool max_frames_reached = runloop_max_frames != 0 && frame_count >= runloop_max_frames;
   if (runloop_ctl(RUNLOOP_CTL_GET_SHUTDOWN, NULL) || !is_alive || max_frames_reached)
   {
      if (max_frames_reached && command_line_state_ptr()->max_frames_screenshot)
      {
         const char *path = command_line_state_ptr()->max_frames_screenshot_path;
         bool fullpath = !str_is_empty(path);
         log_info("Taking a screenshot before exiting...\n");
         if (!take_screenshot(fullpath ? path : frontend_path_get(FRONTEND_PATH_BASENAME), false,
                              video_driver_cached_frame_is_hw(), fullpath, false))
            log_error("Could not take a screenshot before exiting.\n");
      }
      runloop_quit_sequence();
      return RUNLOOP_STATE_QUIT;
   }
   return RUNLOOP_STATE_RUN_FRAME;
}
