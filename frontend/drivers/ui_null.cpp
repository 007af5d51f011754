/*
 * Builds a companion driver table that needs no windowing system. The plain ui_companion functions
 * fill its life-cycle slots, and the four sub-driver tables hang off it by address, so each can be
 * reached without a NULL test. Only the message box table has working operations, and they share
 * one function that ignores the request's text and buttons.
 */
#include "frontend/ui_companion_driver.h"

// The companion of a platform without native dialogs: message boxes
// answer cancel, nothing else exists.

static enum ui_msg_window_response ui_msg_window_null_cancel(struct ui_msg_window_state *)
{
   return UI_MSG_RESPONSE_CANCEL;
}

static const struct ui_msg_window_driver ui_msg_window_null = {
   .error = ui_msg_window_null_cancel,
   .information = ui_msg_window_null_cancel,
   .question = ui_msg_window_null_cancel,
   .warning = ui_msg_window_null_cancel,
   .ident = "null",
};

// Only ident is set, so open and save are NULL here.
static const struct ui_browser_window_driver ui_browser_window_null = {.ident = "null"};
static const struct ui_window_driver ui_window_null = {.ident = "null"};
static const struct ui_application_driver ui_application_null = {.ident = "null"};

const struct ui_companion_driver ui_companion_null = {
   .init = ui_companion_plain_init,
   .deinit = ui_companion_plain_deinit,
   .iterate = ui_companion_plain_iterate,
   .toggle = ui_companion_plain_toggle,
   .event_command = ui_companion_plain_event_command,
   .notify_content_loaded = ui_companion_plain_notify_content_loaded,
   .notify_list_loaded = ui_companion_plain_notify_list_loaded,
   .browser_window = &ui_browser_window_null,
   .msg_window = &ui_msg_window_null,
   .window = &ui_window_null,
   .application = &ui_application_null,
   .ident = "null",
};
