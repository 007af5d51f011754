// Doubles of the program's run-wide state for the native build, so that
// the command line and the playlists can be read without the rest of the
// program (whose start-up, drivers and cores need Windows; "--command"
// sends nothing here). They keep what
// they are given in records of the program's own types and sizes, so a
// text the reader hands over too long still overruns there.
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "config/configuration_file.h"
#include "core/core.h"
#include "core/core_environment.h"
#include "frontend/frontend_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "messages/msg_hash.h"
#include "movie.h"
#include "network/net_command.h"
#include "network/netplay/netplay.h"
#include "run/paths.h"
#include "runloop.h"

static struct settings *fuzz_settings;
static struct runloop_global fuzz_global;
static struct core_api_table fuzz_core;
static struct system_record fuzz_system;
static struct movie_request fuzz_movie;
static const struct frontend_driver fuzz_frontend = {};
static char fuzz_paths[16][FRONTEND_NAME_MAX];
static bool fuzz_error_on_init;
unsigned runloop_max_frames;

struct settings *config_get_ptr(void)
{
   if (!fuzz_settings)
      fuzz_settings = (struct settings *)calloc(1, sizeof(*fuzz_settings));
   return fuzz_settings;
}

void runloop_settings_defaults(void)
{
   memset(config_get_ptr(), 0, sizeof(*fuzz_settings));
}

bool config_load_file(const char *path, struct settings *s)
{
   (void)path;
   (void)s;
   return false;
}

struct core_api_table *core_api_table_ptr(void)
{
   return &fuzz_core;
}

// A core without a memory map and without memory.
struct system_record *runloop_system_info_ptr(void)
{
   return &fuzz_system;
}

struct runloop_global *runloop_global_ptr(void)
{
   return &fuzz_global;
}

struct movie_request *movie_request_ptr(void)
{
   return &fuzz_movie;
}

bool movie_ctl(enum movie_ctl_state state, int16_t *value)
{
   (void)state;
   (void)value;
   return true;
}

const struct frontend_driver *frontend_get_ptr(void)
{
   return &fuzz_frontend;
}

static char *fuzz_path(enum frontend_path_kind kind)
{
   return (unsigned)kind < 16 ? fuzz_paths[kind] : NULL;
}

const char *frontend_path_get(enum frontend_path_kind kind)
{
   return fuzz_path(kind);
}

bool frontend_path_set(enum frontend_path_kind kind, const char *text)
{
   char *path = fuzz_path(kind);
   if (!path || !text)
      return false;
   strlcpy(path, text, FRONTEND_NAME_MAX);
   return true;
}

bool frontend_path_is_empty(enum frontend_path_kind kind)
{
   const char *path = fuzz_path(kind);
   return !path || !*path;
}

void frontend_path_clear(enum frontend_path_kind kind)
{
   char *path = fuzz_path(kind);
   if (path)
      *path = '\0';
}

struct command_line_state *command_line_state_ptr(void)
{
   static struct command_line_state fuzz_command_line;
   return &fuzz_command_line;
}

struct frontend_dirs *frontend_dirs_ptr(void)
{
   static struct frontend_dirs fuzz_dirs;
   return &fuzz_dirs;
}

void frontend_path_set_subsystem_contents(const char *const *paths, size_t count)
{
   // Every path handed over is a whole text.
   for (size_t i = 0; i < count; i++)
      (void)strlen(paths[i]);
}

const char *msg_text_get(msg_enum msg)
{
   (void)msg;
   return "text";
}

bool netplay_driver_ctl(enum netplay_driver_ctl_state state, void *data)
{
   (void)state;
   (void)data;
   return true;
}

bool runloop_ctl(enum runloop_ctl_request state, void *data)
{
   (void)state;
   (void)data;
   return false;
}

// The command line's run flags: set and never read back.
void runloop_set_username_given(bool on)
{
   (void)on;
}

void runloop_set_overrides_active(bool on)
{
   (void)on;
}

void runloop_set_patch_blocked(bool on)
{
   (void)on;
}

void runloop_clear_prefer_patch(enum runloop_patch_kind kind)
{
   (void)kind;
}

bool runloop_get_block_config_read(void)
{
   return false;
}

void runloop_set_current_core_type(enum core_type type, bool explicit_type)
{
   (void)type;
   (void)explicit_type;
}

void runloop_set_error_on_init(bool on)
{
   fuzz_error_on_init = on;
}

void runloop_set_sram_mode(bool no_load, bool no_save)
{
   (void)no_load;
   (void)no_save;
}

void runloop_set_prefer_patch(enum runloop_patch_kind kind)
{
   (void)kind;
}

static bool fuzz_overrides[64];

void runloop_override_setting_set(enum override_kind kind, const unsigned *port)
{
   (void)port;
   if ((unsigned)kind < 64)
      fuzz_overrides[kind] = true;
}

bool runloop_override_setting_is_set(enum override_kind kind)
{
   return (unsigned)kind < 64 && fuzz_overrides[kind];
}

void runloop_override_setting_free_all(void)
{
   memset(fuzz_overrides, 0, sizeof(fuzz_overrides));
}

// The program's fatal start-up error unwinds to its guard; so does this one.
struct fuzz_fatal_return
{
};

bool runloop_fatal_guard(bool (*startup)(void *userdata), void *userdata)
{
   try
   {
      return startup(userdata);
   }
   catch (const fuzz_fatal_return &)
   {
      return false;
   }
}

void runloop_fatal_error(const char *text)
{
   (void)text;
   if (!fuzz_error_on_init)
      abort();
   throw fuzz_fatal_return();
}

struct string_list *frontend_savefile_list(void)
{
   return NULL;
}

bool *core_environment_save_state_in_background_ptr(void)
{
   static bool in_background;
   return &in_background;
}

void runloop_msg_queue_push(const char *text, unsigned priority, unsigned duration, bool flush)
{
   (void)text;
   (void)priority;
   (void)duration;
   (void)flush;
}

bool network_cmd_send(const char *cmd)
{
   (void)cmd;
   return false;
}
