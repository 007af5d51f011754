#ifndef VANTORO_AUTOSAVE_H
#define VANTORO_AUTOSAVE_H

#include <stdbool.h>
#include <stddef.h>

// One background thread per save RAM block that writes the block's file
// every "autosave_interval" seconds when the block changed. The main loop
// holds every record's lock for the whole of each core frame, so a thread
// never copies a block while the core writes it.

struct mutex;
struct condition;
struct thread_record;

struct autosave_record
{
   bool quit;
   bool saved_once; // the first write logs the interval
   size_t block_size;
   unsigned interval;     // seconds
   unsigned char *shadow; // owned: the contents last written
   const void *core_buffer;
   const char *path;   // the save file list's text
   struct mutex *lock; // guards shadow against the core's writes
   struct mutex *cond_lock;
   struct condition *cond;
   struct thread_record *thread;
};

// Starts the threads when "autosave_interval" is not 0 and there is a save
// file list; true when at least one thread runs.
bool autosave_init(void);
void autosave_deinit(void);
void autosave_lock_all(void);
void autosave_unlock_all(void);

#endif
