#ifndef KELORA_COMMON_STREAMS_FILE_STREAM_H
#define KELORA_COMMON_STREAMS_FILE_STREAM_H

#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "kelora-common/vfs/vfs.h"

// An open file over the VFS with two sticky flags: once set, only a seek
// clears end_of_file and nothing clears error, so callers may run a series
// of writes and test file_stream_error once at the end.
typedef struct file_stream
{
   vfs_file_handle *hfile;
   bool error;
   bool end_of_file;
} file_stream;

// mode is a KELO_VFS_MODE_* value; hints are KELO_VFS_HINT_* bits (the
// system's own files pass KELO_VFS_HINT_NONE: buffered). NULL on failure.
file_stream *file_stream_open(const char *path, unsigned mode, unsigned hints);
// The VFS close result (0, or -1 when buffered data could not be written);
// the record is released either way.
int file_stream_close(file_stream *stream);
// True when a non-empty path can be opened for reading.
bool file_stream_exists(const char *path);
int64_t file_stream_get_size(file_stream *stream);
// The count read; a short count sets end_of_file, -1 sets both flags.
int64_t file_stream_read(file_stream *stream, void *buffer, int64_t length);
// The count written, or -1 (sets error) when not every byte was taken.
int64_t file_stream_write(file_stream *stream, const void *buffer, int64_t length);
// The next byte (0 to 255), or -1 at the end of the file or on failure.
int file_stream_getc(file_stream *stream);
// One line including its "\n", at most size - 1 bytes, terminated; NULL
// when nothing was read before the end of the file.
char *file_stream_gets(file_stream *stream, char *buffer, size_t size);
// whence is a KELO_VFS_SEEK_* value; 0 or -1. Clears end_of_file.
int64_t file_stream_seek(file_stream *stream, int64_t offset, int whence);
int64_t file_stream_tell(file_stream *stream);
bool file_stream_error(file_stream *stream);
// 0, or -1 when the file cannot be removed.
int file_stream_delete(const char *path);
// -1 when formatting or writing fails, 0 for an empty text, otherwise the
// count written.
int64_t file_stream_printf(file_stream *stream, const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));
int64_t file_stream_vprintf(file_stream *stream, const char *format, va_list args);
// The whole file in a new buffer of size + 1 bytes (a 0 after the data),
// owned by the caller; length, when not NULL, receives the count. On
// failure: false, *buffer NULL and *length -1.
bool file_stream_read_file(const char *path, void **buffer, int64_t *length);
// Creates or truncates the file and writes the data; true only when every
// byte reached the file (the close included).
bool file_stream_write_file(const char *path, const void *data, int64_t length);
// The same through path + ".tmp", which replaces path only once every byte
// reached it: on any failure path is left as it was and the temporary
// file removed.
bool file_stream_replace_file(const char *path, const void *data, int64_t length);

#endif
