#include "movie.h"

#include "command.h"
#include "configuration.h"
#include "kelora-common/log/log.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "runloop.h"

static struct movie_request movie_request;

// No movie can be opened yet: the input front does not read or write
// movie values. Every start therefore fails and says so, and no movie is
// ever active.

struct movie_request *movie_request_ptr(void)
{
   return &movie_request;
}

bool movie_ctl(enum movie_ctl_state state, int16_t *)
{
   switch (state)
   {
      case MOVIE_CTL_IS_ACTIVE:
         return false;
      case MOVIE_CTL_WRITE:
      case MOVIE_CTL_FRAME_BACK:
         return true;
      case MOVIE_CTL_SET_RECORD:
         movie_request.record_requested = true;
         return true;
      case MOVIE_CTL_UNSET_RECORD:
         movie_request.record_requested = false;
         return true;
      case MOVIE_CTL_SET_PLAYBACK:
         movie_request.playback_requested = true;
         return true;
      case MOVIE_CTL_UNSET_PLAYBACK:
         movie_request.playback_requested = false;
         return true;
      case MOVIE_CTL_UNSET_PLAYBACK_ACTIVE:
         movie_request.playback_active = false;
         return true;
      case MOVIE_CTL_SET_QUIT_AT_END:
         movie_request.quit_at_end = true;
         return true;
      case MOVIE_CTL_SET_END:
         movie_request.end_reached = true;
         return true;
      case MOVIE_CTL_UNSET_END:
         movie_request.end_reached = false;
         return true;
      default:
         break;
   }
   return false;
}

static void movie_start_hotkey_recording(void)
{
   struct settings *settings = config_get_ptr();
   settings->modified = true;
   // Rewind keeps every frame's state while a movie records.
   settings->uints.rewind_granularity = 1;
   runloop_msg_queue_push(msg_text_get(MSG_FAILED_TO_START_MOVIE_RECORD), 2, 180, true);
   log_error("%s\n", msg_text_get(MSG_FAILED_TO_START_MOVIE_RECORD));
}

void movie_record_toggle_hotkey(void)
{
   command_event(command_recording_is_enabled() ? EVENT_CMD_RECORD_DEINIT : EVENT_CMD_RECORD_INIT, NULL);
   movie_start_hotkey_recording();
}
