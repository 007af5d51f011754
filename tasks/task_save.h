#ifndef VANTORO_TASKS_TASK_SAVE_H
#define VANTORO_TASKS_TASK_SAVE_H

#include <stdbool.h>
#include <stddef.h>

// Save states: the core's serialised state written as is to a file, saved
// and loaded by blocking tasks 4096 bytes a step. Two memory buffers make
// the last load (undo-load) and the last overwrite of a file (undo-save)
// undoable; they are used on the main thread only.

enum
{
   STATE_TASK_STEP = 4096,
   STATE_PATH_MAX = 4096
};

// to_disk false keeps the state in the undo-load buffer under path
// ("RAM"). Over an existing file (not autosave) the old file is first read
// into the undo-save buffer. False when the core has no state or cannot
// serialise now.
bool content_save_state(const char *path, bool to_disk, bool autosave);

// Pushes the load task. A file that is not exactly the core's state size,
// or that the core refuses, changes nothing and is reported.
bool content_load_state(const char *path, bool unused, bool autoload);

// Puts the undo-load buffer back into the core, keeping the state it
// replaces there in turn; false when empty or refused.
bool content_undo_load_state(void);

// Writes the undo-save buffer back to its file ("Undoing save state");
// false when it is empty.
bool content_undo_save_state(void);

bool content_undo_load_buf_is_empty(void);
bool content_undo_save_buf_is_empty(void);
// "RAM", or the overwritten file's path.
const char *content_undo_load_path(void);

void state_undo_buffers_free(void);

// Runs the queued state saves and loads to their end, callbacks included:
// they call the core, so they end before it stops.
void state_tasks_finish(void);

#endif
