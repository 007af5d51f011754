#include "menu/menu_animation.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "kelora-common/time/perf_counter.h"

struct menu_tween
{
   float duration;
   float running_since;
   float initial_value;
   float target_value;
   float *subject;
   uintptr_t tag;
   menu_easing_curve easing;
   menu_tween_done cb;
   void *userdata;
   bool deleted; // killed while a step walked the array
   bool ended;   // ran out in this step, waiting for the sweep
};

struct menu_tween_array
{
   struct menu_tween *list;
   size_t count;
   size_t capacity;
};

// Tweens run in push order; while a step walks the active array, pushes
// go to the pending array and kills only mark, so the walk never sees the
// array move under it.
static struct
{
   struct menu_tween_array active;
   struct menu_tween_array pending;
   bool pending_deletes;
   bool in_update;
} menu_tweens;

static struct
{
   uint64_t (*clock_usec)(void);
   uint64_t last_step_ms; // 0: no step yet
   uint64_t last_clock_tick_ms;
   uint64_t last_fast_tick_ms;
   uint64_t last_slow_tick_ms;
} menu_animation_time = {perf_monotonic_usec, 0, 0, 0, 0};

float menu_animation_delta_ms;
uint64_t menu_ticker_index;
uint64_t menu_ticker_slow_index;
bool menu_animation_active;
bool menu_ticker_active;

// Room for needed tweens: 8 from a small array, else twice as many (at
// most 2^31 - 1), never fewer than needed. An array that cannot grow keeps
// its storage and its tweens.
static bool menu_tween_array_reserve(struct menu_tween_array *array, size_t needed)
{
   const size_t limit = ((size_t)1 << 31) - 1;
   if (needed <= array->capacity)
      return true;
   if (needed > limit)
      return false;
   size_t capacity = array->capacity <= 4 ? 8 : (array->capacity > limit / 2 ? limit : array->capacity * 2);
   if (capacity < needed)
      capacity = needed;
   struct menu_tween *list = (struct menu_tween *)realloc(array->list, capacity * sizeof(*list));
   if (!list)
      return false;
   array->list = list;
   array->capacity = capacity;
   return true;
}

static void menu_tween_array_free(struct menu_tween_array *array)
{
   free(array->list);
   *array = {};
}

bool menu_tween_push(const struct menu_tween_request *request)
{
   if (!request || !request->subject)
      return false;
   menu_easing_curve easing = menu_easing_curve_get(request->easing);
   float initial = *request->subject;
   if (!easing || request->duration == 0 || initial == request->target_value)
      return false;
   struct menu_tween_array *array = menu_tweens.in_update ? &menu_tweens.pending : &menu_tweens.active;
   if (!menu_tween_array_reserve(array, array->count + 1))
      return false;
   struct menu_tween *tween = &array->list[array->count++];
   tween->duration = request->duration;
   tween->running_since = 0;
   tween->initial_value = initial;
   tween->target_value = request->target_value;
   tween->subject = request->subject;
   tween->tag = request->tag;
   tween->easing = easing;
   tween->cb = request->cb;
   tween->userdata = request->userdata;
   tween->deleted = false;
   tween->ended = false;
   return true;
}

// Kills a matching tween: removed at once, or only marked while a step
// walks the array. True when it goes now.
static bool menu_tween_kill(struct menu_tween *tween)
{
   if (!menu_tweens.in_update)
      return true;
   tween->deleted = true;
   menu_tweens.pending_deletes = true;
   return false;
}

// Removes, in one pass and keeping the order, the tweens that go.
static void menu_tweens_keep(bool (*goes)(struct menu_tween *tween, void *data), void *data)
{
   struct menu_tween_array *active = &menu_tweens.active;
   size_t kept = 0;
   for (size_t i = 0; i < active->count; i++)
      if (!goes(&active->list[i], data))
         active->list[kept++] = active->list[i];
   active->count = kept;
}

static bool menu_tween_goes_by_tag(struct menu_tween *tween, void *data)
{
   return !tween->ended && tween->tag == *(const uintptr_t *)data && menu_tween_kill(tween);
}

bool menu_tween_kill_tag(uintptr_t tag)
{
   if (tag == MENU_TWEEN_TAG_NONE)
      return false;
   menu_tweens_keep(menu_tween_goes_by_tag, &tag);
   return true;
}

struct menu_tween_subjects
{
   float *const *subjects;
   size_t count;
   size_t killed;
};

static bool menu_tween_goes_by_subject(struct menu_tween *tween, void *data)
{
   struct menu_tween_subjects *kill = (struct menu_tween_subjects *)data;
   if (tween->ended || kill->killed >= kill->count)
      return false;
   for (size_t j = 0; j < kill->count; j++)
      if (tween->subject == kill->subjects[j])
      {
         kill->killed++;
         return menu_tween_kill(tween);
      }
   return false;
}

void menu_tween_kill_subjects(float *const *subjects, size_t count)
{
   if (!subjects)
      return;
   struct menu_tween_subjects kill = {subjects, count, 0};
   menu_tweens_keep(menu_tween_goes_by_subject, &kill);
}

static bool menu_tween_goes_after_step(struct menu_tween *tween, void *)
{
   return tween->ended || tween->deleted;
}

void menu_animation_set_clock(uint64_t (*clock_usec)(void))
{
   menu_animation_time.clock_usec = clock_usec ? clock_usec : perf_monotonic_usec;
}

// Advances every active tween by delta milliseconds; a tween that runs
// out takes its exact target, calls its callback and goes with the killed
// ones when the walk is over.
static void menu_animation_update_tweens(float delta)
{
   struct menu_tween_array *active = &menu_tweens.active;
   menu_tweens.pending_deletes = false;
   menu_tweens.in_update = true;
   bool ended = false;
   for (size_t i = 0; i < active->count; i++)
   {
      struct menu_tween *tween = &active->list[i];
      tween->running_since += delta;
      *tween->subject = tween->easing(tween->running_since, tween->initial_value,
                                      tween->target_value - tween->initial_value, tween->duration);
      if (tween->running_since < tween->duration)
         continue;
      *tween->subject = tween->target_value;
      tween->ended = true;
      ended = true;
      if (tween->cb)
         tween->cb(tween->userdata);
      // A callback that took the whole state down leaves nothing to walk.
      if (!menu_tweens.in_update)
         return;
   }
   if (ended || menu_tweens.pending_deletes)
      menu_tweens_keep(menu_tween_goes_after_step, NULL);
   menu_tweens.pending_deletes = false;

   // Pending tweens that find no room wait for the next step's merge.
   struct menu_tween_array *pending = &menu_tweens.pending;
   if (pending->count && menu_tween_array_reserve(active, active->count + pending->count))
   {
      memcpy(&active->list[active->count], pending->list, pending->count * sizeof(pending->list[0]));
      active->count += pending->count;
      pending->count = 0;
   }
   menu_tweens.in_update = false;
}

bool menu_animation_step(void)
{
   const struct settings *settings = config_get_ptr();
   float speed = settings ? settings->floats.menu_ticker_speed : 0.0f;
   if (!(speed > 0.0001f))
      speed = 1.0f;
   uint64_t fast_period = (uint64_t)(0.5f + 333.0f * (1.0f / speed));
   uint64_t slow_period = (uint64_t)(0.5f + 1600.0f * (1.0f / speed));

   uint64_t now = menu_animation_time.clock_usec() / 1000;
   uint64_t delta = menu_animation_time.last_step_ms ? now - menu_animation_time.last_step_ms : 0;
   menu_animation_time.last_step_ms = now;
   menu_animation_delta_ms = (float)delta;

   bool clock_ticked = false;
   if (settings && settings->bools.menu_timedate_enable && now - menu_animation_time.last_clock_tick_ms > 1000)
   {
      menu_animation_time.last_clock_tick_ms = now;
      clock_ticked = true;
   }

   if (menu_ticker_active)
   {
      // At most one advance a step, counted from now: a late step does
      // not shorten the next period.
      if (now - menu_animation_time.last_fast_tick_ms >= fast_period)
      {
         menu_animation_time.last_fast_tick_ms = now;
         menu_ticker_index++;
      }
      if (now - menu_animation_time.last_slow_tick_ms >= slow_period)
      {
         menu_animation_time.last_slow_tick_ms = now;
         menu_ticker_slow_index++;
      }
   }

   menu_animation_update_tweens(menu_animation_delta_ms);
   menu_animation_active = menu_tweens.active.count || menu_tweens.pending.count || clock_ticked;
   return menu_animation_active;
}

bool menu_animation_control(enum menu_animation_ctl request)
{
   switch (request)
   {
      case MENU_ANIMATION_CTL_DEINIT:
         menu_tween_array_free(&menu_tweens.active);
         menu_tween_array_free(&menu_tweens.pending);
         menu_tweens.pending_deletes = false;
         menu_tweens.in_update = false;
         menu_animation_time.last_step_ms = 0;
         menu_animation_delta_ms = 0.0f;
         break;
      case MENU_ANIMATION_CTL_CLEAR_ACTIVE:
      case MENU_ANIMATION_CTL_SET_ACTIVE:
         menu_animation_active = request == MENU_ANIMATION_CTL_SET_ACTIVE;
         menu_ticker_active = menu_animation_active;
         break;
   }
   return true;
}
