// The few functions of the Microsoft C runtime that the foundation calls,
// over their POSIX equivalents; every source file of the native build is
// compiled with this header included first.
#ifndef VANTORO_FUZZ_MSVCRT_POSIX_H
#define VANTORO_FUZZ_MSVCRT_POSIX_H

#include <stdio.h>
#include <time.h>

#define _fileno fileno

static inline int localtime_s(struct tm *out, const time_t *when)
{
   return localtime_r(when, out) ? 0 : -1;
}

#endif
