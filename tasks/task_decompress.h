#ifndef TASKS_TASK_DECOMPRESS_H
#define TASKS_TASK_DECOMPRESS_H

#include "kelora-common/queues/task_queue.h"

// task_data of a finished extraction; the callback owns it and the text.
struct decompress_task_data
{
   char *source_file;
};

// Queues the extraction of a zip or 7z archive (or, with a non-empty
// subdir, of that folder of it, its entries written directly into the
// target) into target_dir. Entry names that would lead outside the target
// fail the extraction. False when refused or out of memory.
bool task_push_decompress(const char *source_file, const char *target_dir, const char *target_file, const char *subdir,
                          const char *valid_ext, task_callback_t callback, void *user_data, void *frontend_userdata);

// True when task is a whole-archive extraction of exactly source_file.
bool task_decompress_finder(struct task_record *task, void *source_file);

// The handler of whole-archive extractions.
void task_decompress_handler(struct task_record *task);

#endif
