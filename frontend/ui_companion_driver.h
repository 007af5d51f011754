#ifndef FRONTEND_UI_COMPANION_DRIVER_H
#define FRONTEND_UI_COMPANION_DRIVER_H

#include <stdbool.h>
#include <stddef.h>

// The native desktop side of the front end: notifications plus the
// tables of the native window, message boxes, file dialogs and the
// application's message pump. Every operation may be absent; callers
// test before they call. Main thread only.

enum ui_msg_window_buttons
{
   UI_MSG_WINDOW_OK = 0,
   UI_MSG_WINDOW_OKCANCEL,
   UI_MSG_WINDOW_YESNO,
   UI_MSG_WINDOW_YESNOCANCEL
};

enum ui_msg_window_response
{
   UI_MSG_RESPONSE_NA = 0,
   UI_MSG_RESPONSE_OK,
   UI_MSG_RESPONSE_CANCEL,
   UI_MSG_RESPONSE_YES,
   UI_MSG_RESPONSE_NO
};

struct ui_msg_window_state
{
   enum ui_msg_window_buttons buttons;
   const char *text;
   const char *title;
};

struct ui_msg_window_driver
{
   enum ui_msg_window_response (*error)(struct ui_msg_window_state *state);
   enum ui_msg_window_response (*information)(struct ui_msg_window_state *state);
   enum ui_msg_window_response (*question)(struct ui_msg_window_state *state);
   enum ui_msg_window_response (*warning)(struct ui_msg_window_state *state);
   const char *ident;
};

// Texts are UTF-8; path holds at least 4096 bytes.
struct ui_browser_window_state
{
   void *window;
   const char *filters; // pairs of NUL-ended texts (label, pattern), then an empty text
   const char *startdir;
   char *path; // in: the proposed file name; out: the chosen path
   const char *title;
};

struct ui_browser_window_driver
{
   bool (*open)(struct ui_browser_window_state *state);
   bool (*save)(struct ui_browser_window_state *state);
   const char *ident;
};

struct ui_window_driver
{
   void *(*init)(void);
   void (*destroy)(void *window);
   void (*set_focused)(void *window);
   void (*set_visible)(void *window, bool visible);
   void (*set_title)(void *window, const char *title);
   void (*set_droppable)(void *window, bool droppable);
   bool (*focused)(void *window);
   const char *ident;
};

struct ui_application_driver
{
   void *(*initialize)(void);
   bool (*pending_events)(void);
   void (*process_events)(void);
   void (*run)(void *args);
   void (*quit)(void);
   const char *ident;
};

struct ui_companion_driver
{
   void *(*init)(void);
   void (*deinit)(void *data);
   int (*iterate)(void *data, unsigned action);
   void (*toggle)(void *data, bool force);
   void (*event_command)(void *data, int action);
   void (*notify_content_loaded)(void *data);
   void (*notify_list_loaded)(void *data, void *list, void *menu_list);
   void (*notify_refresh)(void *data);
   void (*msg_queue_push)(void *data, const char *msg, unsigned priority, unsigned duration, bool flush);
   void (*render_messagebox)(const char *msg);
   void *(*get_main_window)(void *data);
   void (*log_msg)(void *data, const char *msg);
   const struct ui_browser_window_driver *browser_window;
   const struct ui_msg_window_driver *msg_window;
   const struct ui_window_driver *window;
   const struct ui_application_driver *application;
   const char *ident;
};

extern const struct ui_companion_driver ui_companion_win32;
extern const struct ui_companion_driver ui_companion_null;

// "win32" first, "null" last; NULL ends the list.
extern const struct ui_companion_driver *const ui_companion_drivers[];

// The operations both companions share: a zeroed 4-byte instance, no
// iteration, and notifications that change nothing.
void *ui_companion_plain_init(void);
void ui_companion_plain_deinit(void *data);
int ui_companion_plain_iterate(void *data, unsigned action);
void ui_companion_plain_toggle(void *data, bool force);
void ui_companion_plain_event_command(void *data, int action);
void ui_companion_plain_notify_content_loaded(void *data);
void ui_companion_plain_notify_list_loaded(void *data, void *list, void *menu_list);

// The companion in use (the first of the list) and its instance.
const struct ui_companion_driver *ui_companion_get_ptr(void);
const char *ui_companion_get_ident(void);
// Starts the companion: its init runs when "ui_companion_start_on_boot" is set.
void ui_companion_driver_init_first(void);
void ui_companion_driver_deinit(void);
void *ui_companion_get_data(void);
// The current companion's tables; NULL without a companion.
const struct ui_window_driver *ui_companion_driver_get_window_ptr(void);
const struct ui_msg_window_driver *ui_companion_driver_get_msg_window_ptr(void);
const struct ui_browser_window_driver *ui_companion_driver_get_browser_window_ptr(void);
const struct ui_application_driver *ui_companion_driver_get_application_ptr(void);

#endif
