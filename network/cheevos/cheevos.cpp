/*
 * Keeps the process-wide achievement state and runs the per-frame tests over it: the first test of
 * a load maps the addresses, then the sets and, in hardcore, the leaderboards go to the rules
 * code. What the service is to be told waits in a ring of requests, filled by
 * cheevos_queue_request and emptied by cheevos_take_request. Unloading has a fixed order: the load
 * task ends, the records are released, then the waiting requests are dropped. The menu's badge
 * table sits beside the state and borrows its names from the records, so both are cleared
 * together.
 */
#include "network/cheevos/cheevos.h"

#include <stdlib.h>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/threads/threads.h"
#include "network/cheevos/cheevos_memory.h"
#include "network/cheevos/cheevos_patch.h"
#include "network/cheevos/cheevos_rules.h"

static struct cheevos_locals cheevos_locals;

struct cheevos_locals *cheevos_get_state(void)
{
   return &cheevos_locals;
}

// Covers both sets and, for each leaderboard, its three triggers and its value. The mapping
// replaces an address by an offset inside a bank, so a second run would take that offset for an
// address; patched guards against it.
static void patch_addresses(void)
{
   cheevos_patch_cheevo_addresses(cheevos_locals.core.records, cheevos_locals.core.count);
   cheevos_patch_cheevo_addresses(cheevos_locals.unofficial.records, cheevos_locals.unofficial.count);
   for (unsigned i = 0; i < cheevos_locals.lboard_count; i++)
   {
      struct cheevos_leaderboard *lboard = &cheevos_locals.leaderboards[i];
      cheevos_patch_condset_addresses(&lboard->start);
      cheevos_patch_condset_addresses(&lboard->cancel);
      cheevos_patch_condset_addresses(&lboard->submit);
      cheevos_patch_value_addresses(&lboard->value);
   }
   cheevos_locals.patched = true;
}

void cheevos_test(void)
{
   const struct settings *s = config_get_ptr();
   // With a release store on the loading side, the acquire load makes the records visible to the
   // thread that sees the flag set.
   if (!s || !__atomic_load_n(&cheevos_locals.loaded, __ATOMIC_ACQUIRE))
      return;
   // Mapping rewrites the addresses in place: once per load.
   if (!cheevos_locals.patched)
      patch_addresses();
   cheevos_test_cheevo_set(cheevos_locals.core.records, cheevos_locals.core.count);
   if (s->bools.cheevos_test_unofficial)
      cheevos_test_cheevo_set(cheevos_locals.unofficial.records, cheevos_locals.unofficial.count);
   // The settings are read here directly, so a change takes effect at the next frame without a
   // call to cheevos_toggle_hardcore_mode.
   if (s->bools.cheevos_hardcore_mode_enable && s->bools.cheevos_leaderboards_enable && !cheevos_locals.hardcore_paused)
      cheevos_test_leaderboards();
}

// Pretends that the requirements held at the previous test, so that one which holds right now does
// not count as newly met.
static void rearm_set(struct cheevos_set *set)
{
   for (unsigned i = 0; i < set->count; i++)
      set->records[i].last = 1;
}

void cheevos_reset_game(void)
{
   rearm_set(&cheevos_locals.core);
   rearm_set(&cheevos_locals.unofficial);
   for (unsigned i = 0; i < cheevos_locals.lboard_count; i++)
      cheevos_locals.leaderboards[i].active = 0;
}

// Changes flags alone: the records stay allocated until cheevos_release_sets, but cheevos_test no
// longer looks at them.
void cheevos_reset_game_flags(void)
{
   cheevos_locals.loaded = false;
   cheevos_locals.state_loaded_flag = false;
   cheevos_locals.hardcore_paused = false;
}

// The loop checks the pointer as well as the count, so a set without records is accepted. Emptying
// the set at the end makes a second call harmless.
static void release_set(struct cheevos_set *set)
{
   for (unsigned i = 0; set->records && i < set->count; i++)
      cheevos_free_cheevo(&set->records[i]);
   free(set->records);
   *set = {};
}

// Whatever a failed or an earlier parse left is released too, loaded or
// not: the records are the client's until this runs.
void cheevos_release_sets(void)
{
   release_set(&cheevos_locals.core);
   release_set(&cheevos_locals.unofficial);
   for (unsigned i = 0; cheevos_locals.leaderboards && i < cheevos_locals.lboard_count; i++)
      cheevos_free_lboard(&cheevos_locals.leaderboards[i]);
   free(cheevos_locals.leaderboards);
   cheevos_locals.leaderboards = NULL;
   cheevos_locals.lboard_count = 0;
   cheevos_locals.loaded = false;
   cheevos_locals.hardcore_paused = false;
   // Its names point into the records just released.
   cheevos_clear_menu_badges();
}

// The lock covers the read of the pointer alone; the task may end as soon as it is released.
static struct task_record *running_load_task(void)
{
   mutex_lock(cheevos_locals.task_lock);
   struct task_record *task = cheevos_locals.task;
   mutex_unlock(cheevos_locals.task_lock);
   return task;
}

// The condition cheevos_unload waits on: it holds until the load task's pointer is cleared.
static bool load_task_runs(void *data)
{
   (void)data;
   return running_load_task() != NULL;
}

bool cheevos_unload(void)
{
   // The queue's wait runs the task's steps, so that it sees the cancel
   // and clears the pointer; polling alone would wait for ever on the
   // main-thread queue.
   struct task_record *task = running_load_task();
   if (task)
   {
      task_queue_cancel(task);
      task_queue_wait(load_task_runs, NULL);
   }
   // Only after the wait, when no load task is registered that could still be working on the sets.
   cheevos_release_sets();
   // Awards and submissions of this game that wait to be sent go with it.
   cheevos_locals.request_first = cheevos_locals.request_count = 0;
   // Work that remembered the earlier number can tell by it that its game is gone.
   cheevos_locals.generation++;
   return true;
}

// The request is copied into the ring, so the caller may pass a local variable. When the ring is
// full the new request is lost and the older ones stay.
void cheevos_queue_request(const struct cheevos_request *request)
{
   if (cheevos_locals.request_count == CHEEVOS_REQUESTS_MAX)
   {
      // Said once until the queue has room again: a game awarding or
      // submitting every frame would otherwise fill the log.
      if (!cheevos_locals.requests_dropped)
         log_warn("[CHEEVOS] too many requests waiting for the service: dropping them from %u on.\n",
                  (unsigned)request->id);
      cheevos_locals.requests_dropped = true;
      return;
   }
   // The first free slot, wrapping at the end: with 64 slots, first 62 and count 3 give 65 % 64 =
   // 1.
   unsigned slot = (cheevos_locals.request_first + cheevos_locals.request_count) % CHEEVOS_REQUESTS_MAX;
   cheevos_locals.requests[slot] = *request;
   cheevos_locals.request_count++;
}

bool cheevos_take_request(struct cheevos_request *request)
{
   if (cheevos_locals.request_count == 0)
      return false;
   *request = cheevos_locals.requests[cheevos_locals.request_first];
   cheevos_locals.request_first = (cheevos_locals.request_first + 1) % CHEEVOS_REQUESTS_MAX;
   cheevos_locals.request_count--;
   // A slot is free again, so the next overflow is worth a message of its own.
   cheevos_locals.requests_dropped = false;
   return true;
}

static struct cheevos_menu_badge cheevos_badges[CHEEVOS_MENU_BADGES];

struct cheevos_menu_badge *cheevos_menu_badges(void)
{
   return cheevos_badges;
}

void cheevos_clear_menu_badges(void)
{
   for (struct cheevos_menu_badge &badge : cheevos_badges)
      badge = {};
}

uintptr_t cheevos_get_badge_texture(unsigned index)
{
   const struct settings *settings = config_get_ptr();
   if (!settings || !settings->bools.cheevos_badges_enable || index >= CHEEVOS_MENU_BADGES)
      return 0;
   return cheevos_badges[index].texture;
}

bool cheevos_get_description(struct cheevos_description_request *request)
{
   if (!request->out || request->size == 0)
      return true;
   if (!__atomic_load_n(&cheevos_locals.loaded, __ATOMIC_ACQUIRE))
   {
      request->out[0] = '\0';
      return true;
   }
   if (!cheevos_locals.core.records)
      return false;
   const struct cheevos_set *set = &cheevos_locals.core;
   if (request->index >= set->count)
   {
      // Past the official set the index counts on into the unofficial one: with 10 official
      // records, index 12 becomes 2 there. The caller gets the reduced index back; one beyond both
      // sets leaves out untouched.
      request->index -= set->count;
      set = &cheevos_locals.unofficial;
   }
   if (set->records && request->index < set->count)
   {
      const char *description = set->records[request->index].description;
      if (description && *description)
         strlcpy(request->out, description, request->size);
   }
   return true;
}

// Flips nothing: it computes the flag afresh from the settings and the pause, so repeated calls
// give the same result.
bool cheevos_toggle_hardcore_mode(void)
{
   const struct settings *settings = config_get_ptr();
   if (!settings)
      return false;
   cheevos_locals.hardcore_active =
      settings->bools.cheevos_enable && settings->bools.cheevos_hardcore_mode_enable && !cheevos_locals.hardcore_paused;
   return true;
}
