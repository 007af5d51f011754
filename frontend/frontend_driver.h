#ifndef FRONTEND_FRONTEND_DRIVER_H
#define FRONTEND_FRONTEND_DRIVER_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The platform driver: what differs between operating systems (default
// directories, process set-up, the system's name, the processor, power,
// drives, memory, a console for log output). Every caller tests an
// operation for presence and treats an absent one as "not supported".
// The slots stand in their table order; unnamed ones are always NULL.

enum frontend_architecture
{
   FRONTEND_ARCH_NONE = 0,
   FRONTEND_ARCH_X86 = 1,
   FRONTEND_ARCH_X86_64 = 2,
   FRONTEND_ARCH_ARM = 4
};

enum frontend_powerstate
{
   FRONTEND_POWERSTATE_NONE = 0, // the query failed
   FRONTEND_POWERSTATE_NO_SOURCE = 1,
   FRONTEND_POWERSTATE_CHARGING = 2,
   FRONTEND_POWERSTATE_CHARGED = 3,
   FRONTEND_POWERSTATE_ON_POWER_SOURCE = 4 // on battery
};

struct video_driver;

typedef void (*frontend_unused_slot)(void);

struct frontend_driver
{
   // Fills the platform's default directories and applies process
   // settings; also the fill function of the start-up's content request
   // (args: the request's content_load_args record, left unfilled).
   void (*get_env_settings)(int *argc, char *argv[], void *args, void *params_data);
   void (*init)(void *data);
   void (*deinit)(void *data);
   void (*exit_spawn)(char *core_path, size_t size);
   frontend_unused_slot slot4;
   frontend_unused_slot slot5;
   void (*restart)(int request);
   void (*shutdown)(bool unused);
   frontend_unused_slot slot8;
   void (*get_os)(char *name, size_t size, int *major, int *minor);
   frontend_unused_slot slot10;
   frontend_unused_slot slot11;
   enum frontend_architecture (*get_architecture)(void);
   enum frontend_powerstate (*get_powerstate)(int *seconds, int *percent);
   // Appends a row per drive to list (a file_list); the menu binds them.
   int (*parse_drive_list)(void *list, bool load_content);
   uint64_t (*get_total_mem)(void);
   // The memory in use (total less available), in bytes.
   uint64_t (*get_free_mem)(void);
   frontend_unused_slot slot17;
   frontend_unused_slot slot18;
   frontend_unused_slot slot19;
   frontend_unused_slot slot20;
   void (*attach_console)(void);
   void (*detach_console)(void);
   void (*watch_paths)(void *list, int flags, void *watch_data);
   bool (*check_path_changes)(void *watch_data);
   void (*set_performance_mode)(bool on);
   const char *ident;
   // Slot 27: a video driver the platform insists on; NULL in both drivers.
   const struct video_driver *(*get_video_driver)(void);
};

extern const struct frontend_driver frontend_ctx_win32;
extern const struct frontend_driver frontend_ctx_null;

// "win32" first, "null" last; NULL ends the list.
extern const struct frontend_driver *const frontend_ctx_drivers[];

// The driver in use: the first of the list.
const struct frontend_driver *frontend_get_ptr(void);

// Writes "dll", the file extension of core libraries; true.
bool frontend_driver_get_core_extension(char *out, size_t size);


// The system's version as major x 100 + minor; 0 when the driver cannot say.
unsigned frontend_driver_os_version(void);

// The shell's DragAcceptFiles, resolved by get_env_settings; false before
// that or when the shell library is missing.
bool frontend_win32_drag_accept_files(void *window, bool accept);

// Releases the shell and composition libraries (registered to run at exit).
void frontend_win32_free_libraries(void);

// The program's arguments as UTF-8, read from the system's UTF-16 command
// line (the runtime's vector is in the ANSI code page, which turns what it
// cannot show into "?"), ending in NULL; NULL when the line cannot be read.
// Free with frontend_win32_arguments_free.
char **frontend_win32_utf8_arguments(int *argc);
void frontend_win32_arguments_free(char **argv);

#endif
