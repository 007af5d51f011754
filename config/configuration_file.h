#ifndef VANTORO_CONFIGURATION_FILE_H
#define VANTORO_CONFIGURATION_FILE_H

#include <stdbool.h>

// The main configuration file: found or created, read into a settings
// record with the appended files on top, and written back.

struct config_file;
struct settings;

// The file beside the program, else the one in %APPDATA%, else a new one
// beside the program holding "config_save_on_exit" = "true". The path
// found or made becomes the main configuration path. NULL when none
// exists and none could be created.
struct config_file *config_open_default(void);

// Reads the file at path (NULL: the default file) and the appended
// configuration files into s, which is the settings record or a scratch
// record of its layout. A value that does not parse leaves its member as
// it was. False when a given path cannot be loaded; true when there is no
// default file and none could be made (s keeps its values).
bool config_load_file(const char *path, struct settings *s);

// Writes the settings record into the file at path, keeping the keys it
// does not know and its "#include" lines; through a temporary file, so a
// failed write leaves the old file whole. Refused (false, nothing written)
// while configuration overrides are active.
bool config_save_file(const char *path);

#endif
