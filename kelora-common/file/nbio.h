#ifndef KELORA_COMMON_FILE_NBIO_H
#define KELORA_COMMON_FILE_NBIO_H

#include <stdbool.h>
#include <stddef.h>

// Open modes of an nbio driver: the access and the rule for a file that
// exists or not.
enum nbio_mode
{
   NBIO_READ = 0,          // read, the file must exist
   NBIO_WRITE = 1,         // read and write, always a new empty file
   NBIO_READ_WRITE = 2,    // read and write, created when missing
   NBIO_READ_EXISTING = 3, // read, the file must exist
   NBIO_WRITE_NEW = 4      // read and write, always a new empty file
};

// A non-blocking file reader. Operations take the handle that open gave.
struct nbio_driver
{
   void *(*open)(const char *path, unsigned mode);
   void (*begin_read)(void *handle);
   void (*begin_write)(void *handle);
   // True when the transfer is complete.
   bool (*iterate)(void *handle);
   // Grows the file to new_size bytes; false when it cannot.
   bool (*resize)(void *handle, size_t new_size);
   // The file's bytes and their count (size may be NULL); NULL when the
   // handle is NULL or the file is empty.
   void *(*get_ptr)(void *handle, size_t *size);
   void (*cancel)(void *handle);
   void (*free)(void *handle);
   const char *ident;
};

// Maps the whole file into memory: the data is there once open returns.
extern const struct nbio_driver nbio_mmap_win32;

#endif
