/*
 * Reads the battery charge and power state on a task and keeps the last result for the getters.
 * The handler fills the record the task brought along; the callback copies it into the two statics
 * and frees it.
 */
#include "tasks/task_powerstate.h"

#include <stdlib.h>

#include "kelora-common/queues/task_queue.h"

static int powerstate_percent;
static enum frontend_powerstate powerstate_state = FRONTEND_POWERSTATE_NONE;

void task_powerstate_handler(struct task_record *task)
{
   struct powerstate_result *result = (struct powerstate_result *)task->state;
   const struct frontend_driver *frontend = frontend_get_ptr();
   if (result && frontend && frontend->get_powerstate)
   {
      int seconds = 0;
      result->state = frontend->get_powerstate(&seconds, &result->percent);
   }
   // Without a driver function the record goes on unchanged, so a zeroed one delivers zeros.
   task_set_data(task, result);
   task_set_finished(task, true);
}

void task_powerstate_cb(struct task_record *task, void *task_data, void *user_data, const char *error)
{
   (void)task;
   (void)user_data;
   (void)error;
   struct powerstate_result *result = (struct powerstate_result *)task_data;
   if (!result)
      return;
   powerstate_percent = result->percent;
   powerstate_state = result->state;
   free(result);
}

int task_powerstate_percent(void)
{
   return powerstate_percent;
}

enum frontend_powerstate task_powerstate_state(void)
{
   return powerstate_state;
}
