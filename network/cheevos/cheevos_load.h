#ifndef NETWORK_CHEEVOS_CHEEVOS_LOAD_H
#define NETWORK_CHEEVOS_CHEEVOS_LOAD_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

struct settings;

// The background task that identifies the loaded game to the achievements
// service, logs in, fetches its achievements and the user's unlocks,
// announces the game and downloads the badge pictures. One step per call
// of its handler: a 4096-byte read, one network step, one check of a wait.

// Starts the task for content just loaded into a core that supports
// achievements: data (size bytes, at most 64 MiB of it kept) when the
// content is in memory, else path. Reads what it needs of settings and
// the core now, on the main thread. False when nothing was started.
bool cheevos_load_start(const struct settings *settings, const void *data, size_t size, const char *path);

// Applies what a login decided to the account settings, on the main
// thread: after a success the password is forgotten and the token kept;
// after a refusal the token is forgotten. True when settings changed.
bool cheevos_apply_account(struct settings *settings);

// The clock of the waits between attempts, in microseconds; NULL restores
// the monotonic clock. For tests.
void cheevos_load_set_clock(uint64_t (*clock_usec)(void));

#endif
