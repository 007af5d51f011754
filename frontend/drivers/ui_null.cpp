#include "frontend/ui_companion_driver.h"

// The companion of a platform without native dialogs: message boxes
// answer cancel, nothing else exists.

static enum ui_msg_window_response ui_msg_window_null_cancel(struct ui_msg_window_state *)
{
   return UI_MSG_RESPONSE_CANCEL;
}

static const struct ui_msg_window_driver ui_msg_window_null = {
   ui_msg_window_null_cancel, ui_msg_window_null_cancel, ui_msg_window_null_cancel, ui_msg_window_null_cancel, "null",
};

static const struct ui_browser_window_driver ui_browser_window_null = {NULL, NULL, "null"};
static const struct ui_window_driver ui_window_null = {NULL, NULL, NULL, NULL, NULL, NULL, NULL, "null"};
static const struct ui_application_driver ui_application_null = {NULL, NULL, NULL, NULL, NULL, "null"};

const struct ui_companion_driver ui_companion_null = {
   ui_companion_plain_init,
   ui_companion_plain_deinit,
   ui_companion_plain_iterate,
   ui_companion_plain_toggle,
   ui_companion_plain_event_command,
   ui_companion_plain_notify_content_loaded,
   ui_companion_plain_notify_list_loaded,
   NULL,
   NULL,
   NULL,
   NULL,
   NULL,
   &ui_browser_window_null,
   &ui_msg_window_null,
   &ui_window_null,
   &ui_application_null,
   "null",
};
