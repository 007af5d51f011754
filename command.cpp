#include "command.h"

#include "runloop.h"

// The actions join here as the services behind them are built; until
// then a code answers false (not done), except the ones that need nothing.
bool command_event(enum event_command cmd, void *data)
{
   (void)data;
   switch (cmd)
   {
      case EVENT_CMD_NONE:
         return false;
      case EVENT_CMD_NOP_2:
      case EVENT_CMD_NOP_52:
      case EVENT_CMD_NOP_53:
         return true;
      case EVENT_CMD_SET_FRAME_LIMIT:
         return runloop_ctl(RUNLOOP_CTL_SET_FRAME_LIMIT, NULL);
      default:
         break;
   }
   return cmd >= EVENT_CMD_COUNT;
}
