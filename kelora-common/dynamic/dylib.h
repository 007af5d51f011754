#ifndef KELORA_COMMON_DYNAMIC_DYLIB_H
#define KELORA_COMMON_DYNAMIC_DYLIB_H

#include <stdbool.h>

// A loaded dynamic library (a core, a filter plug-in, a system library).
typedef void *dylib_handle;

// Loads the library at a UTF-8 path without the platform's error boxes;
// NULL on failure, with the reason in dylib_error.
dylib_handle dylib_load(const char *path);

// The address of an exported symbol; a NULL handle means the running
// program itself. NULL on failure, with the reason in dylib_error.
void *dylib_symbol(dylib_handle handle, const char *name);

// Unloads the library; false when unloading failed.
bool dylib_close(dylib_handle handle);

// The platform's description of the last failed library operation, or NULL
// when the last operation succeeded. One text for the whole process.
const char *dylib_error(void);

// Sets the error text from the platform's last error code; the message's
// inserts ("%1") are left out.
void dylib_store_error(void);

#endif
