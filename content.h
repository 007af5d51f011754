#ifndef VANTORO_CONTENT_H
#define VANTORO_CONTENT_H

#include <stdbool.h>

// Content loading: a request to run a file (or nothing) with a core
// becomes a fresh start-up with an argument vector, and the content files
// reach the core.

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
   content_fill_args_t fill;       // fills a fresh args record
};

// Start-up and menu loads: tears the running content and core down and
// runs the start-up again with the request's vector. The second argument
// is not used.
bool content_load_from_request(struct content_load_request *request, void *unused, bool menu);

// Inside the core start: reads the content files and hands them to the
// core; false when the core refuses them.
bool content_init(void);

#endif
