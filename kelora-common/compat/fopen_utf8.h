#ifndef KELORA_COMMON_COMPAT_FOPEN_UTF8_H
#define KELORA_COMMON_COMPAT_FOPEN_UTF8_H

#include <stdio.h>

// fopen for a UTF-8 path: the runtime's own fopen takes the ANSI code page.
// NULL on failure, also when path or mode is NULL or empty.
FILE *fopen_utf8(const char *path, const char *mode);

#endif
