#include "command.h"

#include <stdio.h>

#include "configuration_file.h"
#include "content.h"
#include "core.h"
#include "driver.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "paths.h"
#include "runloop.h"
#include "runloop_check_state.h"

enum
{
   MSG_SAVED_NEW_CONFIG_TO = 64,
   MSG_FAILED_SAVING_CONFIG_TO = 65
};

// The core start's step that hands the content to the core. The dummy
// core takes none.
static bool command_event_load_content(void)
{
   runloop_ctl(RUNLOOP_CTL_ENABLE_SRAM, NULL);
   if (runloop_ctl(RUNLOOP_CTL_GET_DUMMY_CORE, NULL))
      return true;
   return content_init();
}

static bool command_event_core_init(const enum core_type *type)
{
   return type && core_start(*type, command_event_load_content);
}

static void command_event_core_deinit(void)
{
   runloop_ctl(RUNLOOP_CTL_RUNTIME_LOG, NULL);
   core_stop();
   driver_uninit();
}

static bool command_event_save_config(void)
{
   const char *path = frontend_path_get(FRONTEND_PATH_CONFIG);
   char message[4096 + 64];
   if (str_is_empty(path))
   {
      snprintf(message, sizeof(message), "%s", "[config] Config directory not set, cannot save configuration.");
      log_error("%s\n", message);
      runloop_msg_queue_push(message, 1, 180, true);
      return false;
   }
   bool saved = config_save_file(path);
   snprintf(message, sizeof(message), "%s \"%s\".",
            msg_text_get(saved ? MSG_SAVED_NEW_CONFIG_TO : MSG_FAILED_SAVING_CONFIG_TO), path);
   if (saved)
      log_info("[config] %s\n", message);
   else
      log_error("[config] %s\n", message);
   runloop_msg_queue_push(message, 1, 180, true);
   return saved;
}

// The actions join here as the services behind them are built; until
// then a code answers false (not done), except the ones that need nothing.
bool command_event(enum event_command cmd, void *data)
{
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
      case EVENT_CMD_QUIT:
         return runloop_request_quit();
      case EVENT_CMD_CORE_DEINIT:
         command_event_core_deinit();
         return true;
      case EVENT_CMD_CORE_INIT:
         return command_event_core_init((const enum core_type *)data);
      case EVENT_CMD_SAVE_CONFIG:
         return command_event_save_config();
      default:
         break;
   }
   return cmd >= EVENT_CMD_COUNT;
}
