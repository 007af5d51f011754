#ifndef FRONTEND_PLATFORM_WIN32_H
#define FRONTEND_PLATFORM_WIN32_H

#include <stddef.h>

#include <windows.h>

#include "frontend/frontend_driver.h"

// The pieces of the "win32" driver that turn the system's answers into
// the driver's, apart from the queries themselves.

// The system's name for a version record; arch is "ARM", "x86", "x64" or
// empty, server_r2 the system metric that marks Server 2003 R2.
void frontend_win32_os_name(char *name, size_t size, const OSVERSIONINFOEXW *version, const char *arch, bool server_r2);
const char *frontend_win32_arch_text(WORD processor_architecture);
enum frontend_architecture frontend_win32_architecture(WORD processor_architecture);
enum frontend_powerstate frontend_win32_powerstate(const SYSTEM_POWER_STATUS *status, int *seconds, int *percent);

#endif
