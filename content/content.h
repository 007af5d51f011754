#ifndef VANTORO_CONTENT_H
#define VANTORO_CONTENT_H

#include <limits.h>
#include <stdbool.h>
#include <stdint.h>

#include "run/run_state.h"

// Content loading: a request to run a file (or nothing) with a core
// becomes a fresh start-up with an argument vector, and the content files
// reach the core: read whole or handed over by path, taken out of zip and
// 7z archives, soft-patched, with their CRC-32 kept for movies and netplay.

// The arguments that become the start-up's vector when a fill function
// filled them; texts may be absent.
struct content_load_args
{
   int argc;
   char **argv;
   const char *content_path;
   const char *savefile_dir;
   const char *savestate_dir;
   const char *config_path;
   const char *core_path;
   bool verbose;
   bool no_content;
   bool filled; // the vector is built from this record, not taken from the request
};

typedef void (*content_fill_args_t)(int *argc, char *argv[], void *args, void *params_data);

struct content_load_request
{
   int argc;
   char **argv;
   struct content_load_args *args; // may be NULL
   content_fill_args_t fill;       // fills a fresh args record; NULL: content_fill_args
};

enum
{
   CONTENT_ARGV_MAX = 32,
   CONTENT_SUBSYSTEM_ROMS_MAX = 10,
   CONTENT_SUBSYSTEM_IDENT_MAX = 255,
   CONTENT_LABEL_MAX = 8192
};

// The subsystem index before a subsystem is chosen.
enum : unsigned
{
   CONTENT_SUBSYSTEM_NONE = UINT_MAX
};

// Fills args from the current paths and settings.
void content_fill_args(int *argc, char *argv[], void *args, void *params_data);
// The start-up vector for args (owned copies); its count. argv holds
// CONTENT_ARGV_MAX entries.
int content_build_argv(const struct content_load_args *args, char *argv[]);

// Inside the core start: reads the content files and hands them to the
// core; failures are logged and shown. False when the core refuses them.
bool content_init(void);
// Removes the temporary files of the last content and forgets its CRC.
void content_deinit(void);
// The content is loaded (content_init ran and has not been undone).
bool content_is_inited(void);
// "vantoro_temp" in the user's temporary folder, made when missing; false
// when it cannot be had.
bool content_temp_directory(char *out, size_t size);
// CRC-32 of the first content file; 0 when unknown.
uint32_t content_get_crc(void);

// Pending subsystem content: chosen subsystem, then up to ten paths.
void content_set_subsystem(unsigned index);
void content_add_subsystem_rom(const char *path);
void content_clear_subsystem(void);
bool content_subsystem_is_pending(void);
const char *content_subsystem_ident(void);
void content_set_subsystem_pending(void);
// The subsystem chosen (CONTENT_SUBSYSTEM_NONE before a choice), how many
// of its files are chosen so far and the path of file i of them (NULL past
// them).
unsigned content_subsystem_index(void);
unsigned content_subsystem_chosen_count(void);
const char *content_subsystem_rom(unsigned i);

#endif
