// The program names files the Windows way; the native build's platform
// layer turns a name into a POSIX one before it reaches the system.
#ifndef VANTORO_FUZZ_POSIX_PATH_H
#define VANTORO_FUZZ_POSIX_PATH_H

// A copy of path with every backslash a slash and a leading drive letter
// ("C:") dropped; NULL when out of memory. The caller frees it.
char *posix_path_alloc(const char *path);

#endif
