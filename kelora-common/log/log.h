#ifndef KELORA_COMMON_LOG_LOG_H
#define KELORA_COMMON_LOG_LOG_H

#include <stdarg.h>
#include <stdio.h>

// Log lines go to standard error (or to the log file while one is open) as
// "<tag> <message>"; the message carries its own component prefix
// ("[Video]: ") and its own line end.

// The process-wide verbosity flag (starts false); log_info, log_warn and
// log_error print only while it is set.
bool *log_verbosity_flag(void);

// From now on the log lines are added to the file at path (UTF-8), until
// log_file_close; false, leaving them on standard error, when it cannot be
// opened. Called on the main thread while no other thread logs.
bool log_file_open(const char *path);
void log_file_close(void);
// The stream log lines go to: the log file, else standard error.
FILE *log_stream(void);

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
