#ifndef RUN_RUNLOOP_MSG_H
#define RUN_RUNLOOP_MSG_H

#include <stdbool.h>

// On-screen messages: a higher priority shows first, durations count
// video frames. Pushes come from the main thread and the task worker;
// the queue lock serialises them with the video front's pull.
// Made (for 8 messages, with its lock) by RUNLOOP_CTL_INIT.
void runloop_msg_queue_init(void);
void runloop_msg_queue_push(const char *text, unsigned priority, unsigned duration, bool flush);
struct task_record;
void runloop_task_msg_push(struct task_record *task, const char *text, unsigned priority, unsigned duration,
                           bool flush);
// The text the video front shows this frame, NULL when none: a copy taken
// under the queue lock, valid until the next pull (pulls are the main
// thread's; pushes may come from any thread).
const char *runloop_msg_queue_pull(void);
// Drops every queued message.
void runloop_msg_queue_clear(void);
void runloop_msg_queue_deinit(void);

// Fatal start-up errors. runloop_fatal_guard runs startup (userdata) with
// the fatal return armed; a runloop_fatal_error inside it, while
// error_on_init is set, ends startup at once: the error is logged with
// message 141 and the guard returns false. The return unwinds the stack
// as a C++ exception, so destructors on the frames between do run.
bool runloop_fatal_guard(bool (*startup)(void *userdata), void *userdata);
// Keeps the text (at most 255 characters) and returns to the armed
// start-up; outside start-up it reports "Assertion failed at vantoro:2494."
// and ends the process abnormally.
[[noreturn]] void runloop_fatal_error(const char *text);
// The text of the last fatal error.
const char *runloop_fatal_error_text(void);

#endif
