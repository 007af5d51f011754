#ifndef KELORA_COMMON_THREADS_THREADS_H
#define KELORA_COMMON_THREADS_THREADS_H

#include <stdbool.h>
#include <stdint.h>

typedef void (*thread_function)(void *userdata);

// A started thread; joined (and released) by thread_join.
struct thread_record;

// Starts function (userdata) on a new thread; NULL when the thread cannot
// be created.
struct thread_record *thread_create(thread_function function, void *userdata);

// Waits without time limit for the thread to return, then releases it.
// NULL is accepted.
void thread_join(struct thread_record *thread);

// A recursive lock: the owning thread may take it again, and each take
// needs its release. Lock and unlock skip a NULL mutex, so code can run
// unlocked while its locks do not exist.
struct mutex;

struct mutex *mutex_new(void);
void mutex_free(struct mutex *lock);
void mutex_lock(struct mutex *lock);
void mutex_unlock(struct mutex *lock);
// Takes the lock when no other thread holds it, without waiting; true when
// taken (its owner takes it again, as mutex_lock). A NULL mutex is always
// taken.
bool mutex_trylock(struct mutex *lock);

// A condition variable that wakes its waiters in the order they began
// waiting; a signal while nobody waits is lost.
struct condition;

struct condition *condvar_new(void);
void condvar_free(struct condition *cond);

// Waits for a signal or until timeout_ms milliseconds have passed (a
// negative time-out waits without limit). The caller holds lock exactly
// once; it is released while waiting and held again on return, also after
// a time-out. True when woken by a signal.
bool condvar_wait_timeout(struct condition *cond, struct mutex *lock, int64_t timeout_ms);

// Wakes the waiter that has waited longest.
void condvar_signal(struct condition *cond);

#endif
