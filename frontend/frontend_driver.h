#ifndef FRONTEND_FRONTEND_DRIVER_H
#define FRONTEND_FRONTEND_DRIVER_H

#include <stdbool.h>
#include <stddef.h>

// The platform driver: what differs between operating systems (default
// directories, process set-up, a console for log output). Every caller
// tests an operation for presence and treats an absent one as "not
// supported". The slots stand in their table order.
struct frontend_driver
{
   // Fills the platform's default directories and applies process
   // settings; also the fill function of the start-up's content request
   // (args: the request's content_load_args record, left unfilled).
   void (*get_env_settings)(int *argc, char *argv[], void *args, void *params_data);
   void (*init)(void *data);
   void (*deinit)(void *data);
   void (*exit_spawn)(char *core_path, size_t size);
   void (*shutdown)(bool unused);
   void (*attach_console)(void);
   void (*detach_console)(void);
   void (*set_performance_mode)(bool on);
   const char *ident;
};

extern const struct frontend_driver frontend_ctx_win32;
extern const struct frontend_driver frontend_ctx_null;

// "win32" first, "null" last; NULL ends the list.
extern const struct frontend_driver *const frontend_ctx_drivers[];

// The driver in use: the first of the list.
const struct frontend_driver *frontend_get_ptr(void);

#endif
