#ifndef KELORA_COMMON_LOG_LOG_H
#define KELORA_COMMON_LOG_LOG_H

#include <stdarg.h>

// Log lines go to standard error as "<tag> <message>"; the message carries
// its own component prefix ("[Video]: ") and its own line end.

// The process-wide verbosity flag (starts false); log_info, log_warn and
// log_error print only while it is set.
bool *log_verbosity_flag(void);

// Writes the tag (NULL means "[INFO]"), a blank and the formatted message,
// then flushes. Writes nothing when standard error is not available.
void log_vprintf(const char *tag, const char *format, va_list args) __attribute__((format(gnu_printf, 2, 0)));

void log_info(const char *format, ...) __attribute__((format(gnu_printf, 1, 2)));
void log_warn(const char *format, ...) __attribute__((format(gnu_printf, 1, 2)));
void log_error(const char *format, ...) __attribute__((format(gnu_printf, 1, 2)));
// As log_info, whatever the verbosity flag says.
void log_info_always(const char *format, ...) __attribute__((format(gnu_printf, 1, 2)));

// A broken invariant or an allocation the program cannot go on without:
// prints "Assertion failed at <where>:<line>." to standard error, whatever
// the verbosity flag says, and ends the process abnormally.
[[noreturn]] void log_assert_failed(const char *where, int line);

#endif
