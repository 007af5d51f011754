#include "audio/audio_thread_wrapper.h"

#include <atomic>
#include <stdlib.h>
#include <string.h>

#include "audio/audio_driver.h"
#include "kelora-common/log/log.h"
#include "kelora-common/threads/threads.h"
#include "kelora.h"
#include "run/run_state.h"

// How long the loop sleeps between looks when the core has no audio
// callback: it waits on the condition, so a stop or free still wakes it.
#define AUDIO_THREAD_IDLE_MS 10

typedef decltype(kelo_audio_pump::callback) kelo_audio_callback_t;
typedef decltype(kelo_audio_pump::set_state) kelo_audio_set_state_callback_t;

struct audio_thread_state
{
   const struct audio_driver *driver;
   void *driver_data;
   struct thread_record *thread;
   struct mutex *lock;
   struct condition *cond;
   bool alive;
   bool stopped;
   bool stopped_ack;
   bool is_paused;
   bool is_shutdown;
   bool use_float;
   int inited;
   char *device;
   unsigned out_rate;
   unsigned *new_rate;
   unsigned latency;
   unsigned block_frames;
};

// Read on the wrapper thread while the main thread may replace the record
// (SET_AUDIO_CALLBACK), hence the atomic loads.
static kelo_audio_callback_t audio_thread_core_callback(void)
{
   struct kelo_audio_pump *pump = core_environment_audio_callback_ptr();
   return std::atomic_ref<kelo_audio_callback_t>(pump->callback).load(std::memory_order_acquire);
}

static kelo_audio_set_state_callback_t audio_thread_core_set_state(void)
{
   struct kelo_audio_pump *pump = core_environment_audio_callback_ptr();
   return std::atomic_ref<kelo_audio_set_state_callback_t>(pump->set_state).load(std::memory_order_acquire);
}

static void audio_thread_loop(void *data)
{
   struct audio_thread_state *thr = (struct audio_thread_state *)data;

   log_info("[Audio Thread]: Initializing audio driver.\n");
   thr->driver_data = thr->driver->init(thr->device, thr->out_rate, thr->latency, thr->block_frames, thr->new_rate);

   mutex_lock(thr->lock);
   thr->inited = thr->driver_data ? 1 : -1;
   if (thr->driver_data && thr->driver->use_float)
      thr->use_float = thr->driver->use_float(thr->driver_data);
   condvar_signal(thr->cond);
   mutex_unlock(thr->lock);

   if (!thr->driver_data)
      return;

   // Held until the first start, and answering a block like the hold in
   // the loop does: a stop that comes right after the first start may find
   // the thread still here.
   mutex_lock(thr->lock);
   while (thr->stopped)
   {
      thr->stopped_ack = true;
      condvar_signal(thr->cond);
      condvar_wait_timeout(thr->cond, thr->lock, -1);
   }
   mutex_unlock(thr->lock);

   log_info("[Audio Thread]: Starting audio.\n");

   for (;;)
   {
      mutex_lock(thr->lock);

      if (!thr->alive)
      {
         condvar_signal(thr->cond);
         thr->stopped_ack = true;
         mutex_unlock(thr->lock);
         log_info("[Audio Thread]: Tearing down driver.\n");
         thr->driver->free(thr->driver_data);
         return;
      }

      if (thr->stopped)
      {
         thr->driver->stop(thr->driver_data);
         while (thr->stopped)
         {
            thr->stopped_ack = true;
            condvar_signal(thr->cond);
            condvar_wait_timeout(thr->cond, thr->lock, -1);
         }
         // Released by the free, the thread ends without calling the core
         // again: the core may be gone.
         if (thr->alive)
            thr->driver->start(thr->driver_data, thr->is_shutdown);
         mutex_unlock(thr->lock);
         continue;
      }

      kelo_audio_callback_t callback = audio_thread_core_callback();
      if (!callback)
      {
         // Nothing produces sound: sleep instead of spinning.
         condvar_wait_timeout(thr->cond, thr->lock, AUDIO_THREAD_IDLE_MS);
         mutex_unlock(thr->lock);
         continue;
      }
      mutex_unlock(thr->lock);
      callback();
   }
}

static void audio_thread_block(struct audio_thread_state *thr)
{
   mutex_lock(thr->lock);
   if (thr->stopped)
   {
      mutex_unlock(thr->lock);
      return;
   }
   thr->stopped_ack = false;
   thr->stopped = true;
   condvar_signal(thr->cond);
   while (!thr->stopped_ack)
      condvar_wait_timeout(thr->cond, thr->lock, -1);
   mutex_unlock(thr->lock);
}

static void audio_thread_release(struct audio_thread_state *thr)
{
   mutex_lock(thr->lock);
   thr->stopped = false;
   condvar_signal(thr->cond);
   mutex_unlock(thr->lock);
}

static int64_t audio_thread_write(void *data, const void *buffer, size_t size)
{
   struct audio_thread_state *thr = (struct audio_thread_state *)data;
   int64_t written = thr->driver->write(thr->driver_data, buffer, size);
   if (written < 0)
   {
      mutex_lock(thr->lock);
      thr->alive = false;
      condvar_signal(thr->cond);
      mutex_unlock(thr->lock);
   }
   return written;
}

static bool audio_thread_stop(void *data)
{
   struct audio_thread_state *thr = (struct audio_thread_state *)data;
   audio_thread_block(thr);
   thr->is_paused = true;
   kelo_audio_set_state_callback_t set_state = audio_thread_core_set_state();
   if (set_state)
      set_state(false);
   return true;
}

static bool audio_thread_start(void *data, bool is_shutdown)
{
   struct audio_thread_state *thr = (struct audio_thread_state *)data;
   kelo_audio_set_state_callback_t set_state = audio_thread_core_set_state();
   if (set_state)
      set_state(true);
   thr->is_paused = false;
   thr->is_shutdown = is_shutdown;
   audio_thread_release(thr);
   return true;
}

// Only the front's stop and start, on the caller's thread, change
// is_paused: the answer needs no hold of the loop. A hold would stop and
// restart the real driver, and a restart empties its buffer (DirectSound
// clears it), an audible gap for a question.
static bool audio_thread_alive(void *data)
{
   struct audio_thread_state *thr = (struct audio_thread_state *)data;
   return thr && !thr->is_paused;
}

static void audio_thread_set_nonblock_state(void *, bool)
{
}

static void audio_thread_state_free(struct audio_thread_state *thr)
{
   if (thr->thread)
   {
      mutex_lock(thr->lock);
      thr->stopped = false;
      thr->alive = false;
      condvar_signal(thr->cond);
      mutex_unlock(thr->lock);
      thread_join(thr->thread);
   }
   mutex_free(thr->lock);
   condvar_free(thr->cond);
   free(thr->device);
   free(thr);
}

static void audio_thread_free(void *data)
{
   if (data)
      audio_thread_state_free((struct audio_thread_state *)data);
}

static bool audio_thread_use_float(void *data)
{
   struct audio_thread_state *thr = (struct audio_thread_state *)data;
   return thr && thr->use_float;
}

bool audio_thread_init(const struct audio_driver **out_driver, void **out_data, const char *device, unsigned out_rate,
                       unsigned *new_rate, unsigned latency, unsigned block_frames, const struct audio_driver *drv)
{
   *out_driver = NULL;
   *out_data = NULL;

   struct audio_thread_state *thr = (struct audio_thread_state *)calloc(1, sizeof(*thr));
   if (!thr)
      return false;
   thr->driver = drv;
   thr->alive = true;
   thr->stopped = true;
   thr->out_rate = out_rate;
   thr->new_rate = new_rate;
   thr->latency = latency;
   thr->block_frames = block_frames;
   thr->cond = condvar_new();
   thr->lock = mutex_new();
   if (device)
      thr->device = strdup(device);
   if (!thr->cond || !thr->lock || (device && !thr->device))
      goto error;

   thr->thread = thread_create(audio_thread_loop, thr);
   if (!thr->thread)
      goto error;

   mutex_lock(thr->lock);
   while (thr->inited == 0)
      condvar_wait_timeout(thr->cond, thr->lock, -1);
   mutex_unlock(thr->lock);
   if (thr->inited < 0)
      goto error;

   *out_driver = &audio_thread;
   *out_data = thr;
   return true;

error:
   audio_thread_state_free(thr);
   return false;
}

const struct audio_driver audio_thread = {
   .write = audio_thread_write,
   .stop = audio_thread_stop,
   .start = audio_thread_start,
   .alive = audio_thread_alive,
   .set_nonblock_state = audio_thread_set_nonblock_state,
   .free = audio_thread_free,
   .use_float = audio_thread_use_float,
   .ident = "audio-thread",
};
