#ifndef VANTORO_SAVE_FILE_H
#define VANTORO_SAVE_FILE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The one way user saves (save RAM, states) reach the disk: the data goes
// to path + ".tmp" in the same folder, which replaces path only once it is
// completely written, so a failed or cut-off write never costs the last
// good file.

// path + ".tmp"; false when it does not fit.
bool save_file_temporary_path(const char *path, char *out, size_t size);

// Moves the complete temporary file over path (replacing it); on failure
// the temporary file is removed and path is left as it was.
bool save_file_commit(const char *temporary, const char *path);

// Writes size bytes of data through the temporary file; false (path
// untouched) when any step fails.
bool save_file_replace(const char *path, const void *data, int64_t size);

#endif
