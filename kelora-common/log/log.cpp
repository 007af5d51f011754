/*
 * Formats tagged log lines and sends them to one process-wide destination. The leveled entry
 * points check the shared verbosity flag, then hand their arguments to log_vprintf, which asks
 * log_stream for the destination on each call, so opening or closing the file takes effect with
 * the next line. No lock guards the flag or the file handle.
 */
#include "kelora-common/log/log.h"

#include "kelora-common/compat/fopen_utf8.h"
#include "kelora-common/file/file_path.h"

#include <stdio.h>
#include <stdlib.h>

static bool log_verbosity;
static FILE *log_file;

#define log_tag_info  path_fixed_name(PATH_FIXED_LOG_INFO)
#define log_tag_warn  path_fixed_name(PATH_FIXED_LOG_WARN)
#define log_tag_error path_fixed_name(PATH_FIXED_LOG_ERROR)

bool *log_verbosity_flag(void)
{
   return &log_verbosity;
}

bool log_file_open(const char *path)
{
   FILE *file = path && *path ? fopen_utf8(path, "ab") : NULL;
   if (!file)
      return false;
   // The old file is closed only after the new one has opened, so a failed open leaves the current
   // destination in use.
   log_file_close();
   log_file = file;
   return true;
}

void log_file_close(void)
{
   if (log_file)
      fclose(log_file);
   // Clearing the handle sends later lines back to standard error and makes a second close
   // harmless.
   log_file = NULL;
}

FILE *log_stream(void)
{
   return log_file ? log_file : stderr;
}

void log_vprintf(const char *tag, const char *format, va_list args)
{
   FILE *out = log_stream();
   // A process without a console has no usable standard error.
   if (!out || _fileno(out) < 0)
      return;
   fprintf(out, "%s ", tag ? tag : log_tag_info);
   vfprintf(out, format, args);
   fflush(out);
}

void log_info(const char *format, ...)
{
   if (!log_verbosity)
      return;
   va_list args;
   va_start(args, format);
   log_vprintf(log_tag_info, format, args);
   va_end(args);
}

void log_warn(const char *format, ...)
{
   if (!log_verbosity)
      return;
   va_list args;
   va_start(args, format);
   log_vprintf(log_tag_warn, format, args);
   va_end(args);
}

void log_error(const char *format, ...)
{
   if (!log_verbosity)
      return;
   va_list args;
   va_start(args, format);
   log_vprintf(log_tag_error, format, args);
   va_end(args);
}

void log_info_always(const char *format, ...)
{
   va_list args;
   va_start(args, format);
   log_vprintf(log_tag_info, format, args);
   va_end(args);
}

void log_assert_failed(const char *where, int line)
{
   // Goes straight to standard error even while a log file is open, and flushes because abort need
   // not.
   fprintf(stderr, "Assertion failed at %s:%d.\n", where, line);
   fflush(stderr);
   abort();
}
