#ifndef KELORA_COMMON_FILE_FILE_PATH_PLATFORM_H
#define KELORA_COMMON_FILE_FILE_PATH_PLATFORM_H

// What the path functions ask of the platform layer, beside the
// platform's own functions of file_path.h (path_resolve_realpath and
// path_application_dir).

// HOME in UTF-8, at most PATH_MAX_LENGTH - 2 bytes; "" when unset.
void path_home_dir(char *out);

#endif
