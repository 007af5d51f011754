#ifndef TASKS_TASK_POWERSTATE_H
#define TASKS_TASK_POWERSTATE_H

#include "frontend/frontend_driver.h"

struct task_record;

// What the power-state task found: the battery charge and the platform
// driver's power state.
struct powerstate_result
{
   int percent;
   enum frontend_powerstate state;
};

// The menu queues a muted task with a zeroed powerstate_result as its
// state and these two functions as handler and callback.
void task_powerstate_handler(struct task_record *task);
void task_powerstate_cb(struct task_record *task, void *task_data, void *user_data, const char *error);

// The charge and state of the last finished task, which the menu's
// battery display reads (0 and FRONTEND_POWERSTATE_NONE before the first).
int task_powerstate_percent(void);
enum frontend_powerstate task_powerstate_state(void);

#endif
