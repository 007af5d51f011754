#ifndef VANTORO_BUILTIN_CORES_H
#define VANTORO_BUILTIN_CORES_H

struct core_api_table;

// The cores inside the program. Each fills the 25 entry points of table
// with its own functions; they talk to the front end only through the core
// API, like a core library.
void dummy_core_bind(struct core_api_table *table);
void image_viewer_core_bind(struct core_api_table *table);

// Fills every entry point with a function that ignores its arguments and
// answers 0 (false, zero size, NULL); the cores then set their own.
void builtin_core_bind_defaults(struct core_api_table *table);

#endif
