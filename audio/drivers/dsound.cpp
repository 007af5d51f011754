// The COM interfaces are used in their C form: plain structures whose
// first member points at a table of functions.
#define CINTERFACE
#define COBJMACROS

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include <atomic>
#include <new>
#include <stdlib.h>
#include <string.h>

#include "audio/audio_driver.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/fifo_queue.h"

#define DSOUND_FIFO_BYTES       4096
#define DSOUND_PIECE_BYTES      256
#define DSOUND_MIN_BUFFER_BYTES 1024
#define DSOUND_FRAME_BYTES      4 // stereo 16-bit
// Positions as the hardware plays them, and sound also while the program
// has no focus.
#define DSOUND_BUFFER_FLAGS (DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS)

struct dsound_driver
{
   IDirectSound *ds;
   IDirectSoundBuffer *dsb;
   struct fifo_buffer *fifo;
   CRITICAL_SECTION lock; // guards the FIFO
   bool lock_made;
   HANDLE event; // room was made, or the writer thread ended
   HANDLE thread;
   unsigned buffer_size;
   unsigned bytes_per_second;
   unsigned write_timeout_ms;
   bool nonblock;
   bool is_paused;
   bool played; // some sound went to the buffer since the driver opened
   std::atomic<bool> thread_alive;
   // Set by stop and free: no more sound comes, the FIFO's rest goes into
   // the buffer, which plays also when it is not yet full; the writer
   // answers drained once the play cursor has passed the last sound.
   std::atomic<bool> draining;
   std::atomic<bool> drained;
   std::atomic<unsigned> dry_runs; // times sound came again after it ran out
   // The writer thread's: the buffer plays once it is full. The totals
   // count bytes from where the buffer began to be filled: what the play
   // cursor passed, where the next sound goes, and the end of the last.
   bool playing;
   DWORD last_play;
   uint64_t written, consumed, sound_end;
};

struct dsound_device_search
{
   unsigned wanted;
   unsigned count;
   GUID guid;
   bool found;
};

// Entry 0 is the primary device, which has no identifier of its own.
static BOOL CALLBACK dsound_enumerate_device(GUID *guid, const wchar_t *description, const wchar_t *, void *data)
{
   struct dsound_device_search *search = (struct dsound_device_search *)data;
   char *text = description ? wide_to_utf8_alloc(description) : NULL;
   log_info("\t%u: %s\n", search->count, text ? text : "");
   free(text);
   if (search->count == search->wanted && guid)
   {
      search->guid = *guid;
      search->found = true;
   }
   search->count++;
   return TRUE;
}

static const char *dsound_error_name(HRESULT hr)
{
   switch (hr)
   {
      case DSERR_INVALIDPARAM:
         return "DSERR_INVALIDPARAM";
      case DSERR_INVALIDCALL:
         return "DSERR_INVALIDCALL";
      case DSERR_PRIOLEVELNEEDED:
         return "DSERR_PRIOLEVELNEEDED";
      case DSERR_BUFFERLOST:
         return "DSERR_BUFFERLOST";
      default:
         return NULL;
   }
}

struct dsound_region
{
   void *first, *second;
   DWORD first_size, second_size;
};

// Locks one piece at the write pointer (two regions where it wraps),
// restoring a lost buffer once. A failure ends the writer: without the
// regions there is nowhere to write.
static bool dsound_lock_piece(IDirectSoundBuffer *dsb, DWORD write_ptr, struct dsound_region *region)
{
   memset(region, 0, sizeof(*region));
   HRESULT hr = IDirectSoundBuffer_Lock(dsb, write_ptr, DSOUND_PIECE_BYTES, &region->first, &region->first_size,
                                        &region->second, &region->second_size, 0);
   if (hr == DSERR_BUFFERLOST)
   {
      hr = IDirectSoundBuffer_Restore(dsb);
      if (SUCCEEDED(hr))
         hr = IDirectSoundBuffer_Lock(dsb, write_ptr, DSOUND_PIECE_BYTES, &region->first, &region->first_size,
                                      &region->second, &region->second_size, 0);
   }
   if (SUCCEEDED(hr))
      return true;
   const char *name = dsound_error_name(hr);
   if (name)
      log_warn("[DirectSound error]: %s\n", name);
   else
      log_warn("[DirectSound error]: 0x%.8lX\n", (unsigned long)hr);
   return false;
}

// Moves the play cursor's total on by what it played since the writer
// last looked, and answers how far ahead of it the mixer has already
// taken the buffer (the write cursor); the cursors move only while the
// buffer plays.
static DWORD dsound_advance(struct dsound_driver *ds)
{
   if (!ds->playing)
      return 0;
   DWORD play = 0, write = 0;
   IDirectSoundBuffer_GetCurrentPosition(ds->dsb, &play, &write);
   ds->consumed += (play + ds->buffer_size - ds->last_play) % ds->buffer_size;
   ds->last_play = play;
   return (write + ds->buffer_size - play) % ds->buffer_size;
}

// Copies fill bytes of the FIFO (a piece, or less when no more comes or
// the sound is about to run out) into one piece of the buffer at a total,
// silence after them.
static bool dsound_put_piece(struct dsound_driver *ds, uint64_t at, uint32_t fill)
{
   struct dsound_region region;
   if (!dsound_lock_piece(ds->dsb, (DWORD)(at % ds->buffer_size), &region))
      return false;
   EnterCriticalSection(&ds->lock);
   uint32_t first = fill < region.first_size ? fill : region.first_size;
   fifo_read(ds->fifo, region.first, first);
   memset((uint8_t *)region.first + first, 0, region.first_size - first);
   if (region.second)
   {
      uint32_t second = fill - first < region.second_size ? fill - first : region.second_size;
      fifo_read(ds->fifo, region.second, second);
      memset((uint8_t *)region.second + second, 0, region.second_size - second);
   }
   LeaveCriticalSection(&ds->lock);
   IDirectSoundBuffer_Unlock(ds->dsb, region.first, region.first_size, region.second, region.second_size);
   return true;
}

// Moves the FIFO into the looping buffer in pieces, up to the play
// cursor's next lap. When the FIFO runs dry, silence goes ahead of the
// sound, as far as half the buffer beyond what the mixer took (at most a
// lap), so that the loop never plays old sound again; it is a guard, not
// a wait: sound that comes in time takes its place. The buffer plays only
// once it is full: a program slow to make its second frame would
// otherwise run a buffer started on the first frame's sound dry.
static DWORD WINAPI dsound_writer(void *data)
{
   struct dsound_driver *ds = (struct dsound_driver *)data;
   const DWORD size = ds->buffer_size;
   uint64_t guarded = 0; // silence lies from the sound's end to here
   bool ran_out = false;

   while (ds->thread_alive)
   {
      const DWORD lead = dsound_advance(ds);
      const bool draining = ds->draining;
      // A writer held back longer than the buffer plays goes on at the
      // play cursor, after a gap.
      if (ds->written < ds->consumed)
      {
         ran_out = ran_out || (ds->sound_end && !draining);
         ds->written = ds->consumed;
      }
      if (guarded < ds->written)
         guarded = ds->written;

      EnterCriticalSection(&ds->lock);
      uint32_t fill = fifo_read_avail(ds->fifo);
      LeaveCriticalSection(&ds->lock);

      // Less than a piece goes too when no more comes, or when the mixer
      // is about to reach the end of the sound before it.
      const DWORD room = size - (DWORD)(ds->written - ds->consumed);
      const bool short_of_sound = ds->playing && ds->written - ds->consumed < lead + 2 * DSOUND_PIECE_BYTES;
      const bool sound = fill >= DSOUND_PIECE_BYTES || (fill > 0 && (draining || short_of_sound));
      if (draining && !sound && ds->consumed >= ds->sound_end && !ds->drained)
      {
         ds->drained = true;
         SetEvent(ds->event);
      }
      if (!ds->playing && (room < DSOUND_PIECE_BYTES || (draining && !sound && ds->sound_end)))
      {
         if (FAILED(IDirectSoundBuffer_Play(ds->dsb, 0, 0, DSBPLAY_LOOPING)))
            break;
         ds->playing = true;
         continue;
      }

      if (sound && room >= DSOUND_PIECE_BYTES)
      {
         if (!dsound_put_piece(ds, ds->written, fill < DSOUND_PIECE_BYTES ? fill : DSOUND_PIECE_BYTES))
            break;
         ds->written += DSOUND_PIECE_BYTES;
         ds->sound_end = ds->written;
         if (ran_out)
            ds->dry_runs++;
         ran_out = false;
         SetEvent(ds->event);
      }
      else if (!sound && ds->playing && guarded - ds->consumed < lead + size / 2 &&
               guarded + DSOUND_PIECE_BYTES <= ds->consumed + size)
      {
         if (!dsound_put_piece(ds, guarded, 0))
            break;
         guarded += DSOUND_PIECE_BYTES;
      }
      else
         Sleep(1);
   }

   ds->thread_alive = false;
   SetEvent(ds->event); // a waiting write returns
   return 0;
}

static bool dsound_clear_buffer(struct dsound_driver *ds)
{
   void *data = NULL;
   DWORD size = 0;
   if (FAILED(IDirectSoundBuffer_Lock(ds->dsb, 0, 0, &data, &size, NULL, NULL, DSBLOCK_ENTIREBUFFER)))
      return false;
   memset(data, 0, size);
   IDirectSoundBuffer_Unlock(ds->dsb, data, size, NULL, 0);
   return true;
}

// A stopped buffer still holds its last lap: it is cleared, and filled
// from its start before it plays again.
static bool dsound_start_writer(struct dsound_driver *ds)
{
   if (!dsound_clear_buffer(ds) || FAILED(IDirectSoundBuffer_SetCurrentPosition(ds->dsb, 0)))
      return false;
   ds->playing = false;
   ds->last_play = 0;
   ds->written = ds->consumed = ds->sound_end = 0;
   ds->draining = false;
   ds->drained = false;
   ds->thread_alive = true;
   ds->thread = CreateThread(NULL, 0, dsound_writer, ds, 0, NULL);
   if (!ds->thread)
   {
      ds->thread_alive = false;
      return false;
   }
   SetThreadPriority(ds->thread, THREAD_PRIORITY_TIME_CRITICAL);
   return true;
}

// What the FIFO and the buffer hold plays out before the writer ends, for
// no longer than the two take to play and the write bound.
static void dsound_stop_writer(struct dsound_driver *ds)
{
   if (!ds->thread)
      return;
   ds->draining = true;
   const ULONGLONG deadline = GetTickCount64() +
                              (uint64_t)(ds->buffer_size + DSOUND_FIFO_BYTES) * 1000 / ds->bytes_per_second +
                              AUDIO_DRIVER_WRITE_TIMEOUT_MS;
   for (ULONGLONG now = GetTickCount64(); !ds->drained && ds->thread_alive && now < deadline; now = GetTickCount64())
      WaitForSingleObject(ds->event, (DWORD)(deadline - now));
   ds->thread_alive = false;
   WaitForSingleObject(ds->thread, INFINITE);
   CloseHandle(ds->thread);
   ds->thread = NULL;
   if (ds->sound_end)
      ds->played = true;
}

static void dsound_free(void *data)
{
   struct dsound_driver *ds = (struct dsound_driver *)data;
   if (!ds)
      return;
   dsound_stop_writer(ds);
   if (ds->lock_made)
      DeleteCriticalSection(&ds->lock);
   if (ds->dsb)
   {
      IDirectSoundBuffer_Stop(ds->dsb);
      IDirectSoundBuffer_Release(ds->dsb);
   }
   if (ds->played)
   {
      if (ds->dry_runs)
         log_warn("[DirectSound]: The sound ran out %u times while it played.\n", (unsigned)ds->dry_runs);
      // The mixer still plays what it took from the buffer.
      Sleep(AUDIO_DRIVER_TAIL_MS);
   }
   if (ds->ds)
      IDirectSound_Release(ds->ds);
   if (ds->event)
      CloseHandle(ds->event);
   fifo_free(ds->fifo);
   delete ds;
}

static void *dsound_init(const char *device, unsigned rate, unsigned latency, unsigned, unsigned *)
{
   struct dsound_device_search search = {};
   // An empty or non-numeric text is device 0, the primary device.
   search.wanted = device ? (unsigned)strtoul(device, NULL, 0) : 0;
   log_info("DirectSound devices:\n");
   DirectSoundEnumerateW(dsound_enumerate_device, &search);

   struct dsound_driver *ds = new (std::nothrow) dsound_driver();
   // The buffer's size and latency are reckoned per second of sound.
   if (!ds || rate == 0)
      goto error;

   if (FAILED(DirectSoundCreate(search.found ? &search.guid : NULL, &ds->ds, NULL)) ||
       FAILED(IDirectSound_SetCooperativeLevel(ds->ds, GetDesktopWindow(), DSSCL_PRIORITY)))
      goto error;

   {
      WAVEFORMATEX wfx = {};
      wfx.wFormatTag = WAVE_FORMAT_PCM;
      wfx.nChannels = 2;
      wfx.nSamplesPerSec = rate;
      wfx.wBitsPerSample = 16;
      wfx.nBlockAlign = DSOUND_FRAME_BYTES;
      wfx.nAvgBytesPerSec = rate * DSOUND_FRAME_BYTES;

      uint64_t bytes = (uint64_t)rate * DSOUND_FRAME_BYTES * latency / 1000;
      bytes = bytes / DSOUND_PIECE_BYTES * DSOUND_PIECE_BYTES;
      if (bytes < DSOUND_MIN_BUFFER_BYTES)
         bytes = DSOUND_MIN_BUFFER_BYTES;
      ds->buffer_size = (unsigned)bytes;
      log_info("[DirectSound]: Setting buffer size of %u bytes\n", ds->buffer_size);
      log_info("[DirectSound]: Latency = %u ms\n", (unsigned)(bytes * 1000 / wfx.nAvgBytesPerSec));
      // A write waits at most for the buffer to play out and the time-out.
      ds->write_timeout_ms = audio_driver_write_timeout_ms(bytes, wfx.nAvgBytesPerSec);
      ds->bytes_per_second = wfx.nAvgBytesPerSec;

      DSBUFFERDESC desc = {};
      desc.dwSize = sizeof(desc);
      desc.dwFlags = DSOUND_BUFFER_FLAGS;
      desc.dwBufferBytes = ds->buffer_size;
      desc.lpwfxFormat = &wfx;

      ds->event = CreateEventW(NULL, FALSE, FALSE, NULL);
      ds->fifo = fifo_new(DSOUND_FIFO_BYTES);
      if (!ds->event || !ds->fifo)
         goto error;
      InitializeCriticalSection(&ds->lock);
      ds->lock_made = true;
      if (FAILED(IDirectSound_CreateSoundBuffer(ds->ds, &desc, &ds->dsb, NULL)))
         goto error;
   }

   IDirectSoundBuffer_SetVolume(ds->dsb, DSBVOLUME_MAX);
   if (!dsound_start_writer(ds))
      goto error;
   return ds;

error:
   log_error("[DirectSound] Error occurred in init.\n");
   dsound_free(ds);
   return NULL;
}

static int64_t dsound_write(void *data, const void *buffer, size_t size)
{
   struct dsound_driver *ds = (struct dsound_driver *)data;
   const uint8_t *in = (const uint8_t *)buffer;
   if (!ds->thread_alive)
      return -1;
   size_t written = 0;
   while (written < size)
   {
      EnterCriticalSection(&ds->lock);
      size_t room = fifo_write_avail(ds->fifo);
      size_t n = size - written < room ? size - written : room;
      fifo_write(ds->fifo, in + written, (uint32_t)n);
      LeaveCriticalSection(&ds->lock);
      written += n;

      if (ds->nonblock || !ds->thread_alive)
         break;
      if (n == 0 && WaitForSingleObject(ds->event, ds->write_timeout_ms) != WAIT_OBJECT_0)
      {
         log_error("[DirectSound]: No room for sound within %u ms: the device takes no sound.\n", ds->write_timeout_ms);
         return -1;
      }
   }
   return (int64_t)written;
}

// What was written plays out first.
static bool dsound_stop(void *data)
{
   struct dsound_driver *ds = (struct dsound_driver *)data;
   dsound_stop_writer(ds);
   ds->is_paused = SUCCEEDED(IDirectSoundBuffer_Stop(ds->dsb));
   return ds->is_paused;
}

// The writer plays the buffer once it has filled it.
static bool dsound_start(void *data, bool)
{
   struct dsound_driver *ds = (struct dsound_driver *)data;
   if (!ds->thread && !dsound_start_writer(ds))
      return false;
   ds->is_paused = false;
   return true;
}

static bool dsound_alive(void *data)
{
   struct dsound_driver *ds = (struct dsound_driver *)data;
   return ds && !ds->is_paused;
}

static void dsound_set_nonblock_state(void *data, bool state)
{
   ((struct dsound_driver *)data)->nonblock = state;
}

static bool dsound_use_float(void *)
{
   return false;
}

static unsigned dsound_write_avail(void *data)
{
   struct dsound_driver *ds = (struct dsound_driver *)data;
   EnterCriticalSection(&ds->lock);
   unsigned room = fifo_write_avail(ds->fifo);
   LeaveCriticalSection(&ds->lock);
   return room;
}

// Rate control steers by the FIFO the front writes into, not by the
// looping buffer behind it.
static unsigned dsound_buffer_size(void *)
{
   return DSOUND_FIFO_BYTES;
}

const struct audio_driver audio_dsound = {
   .init = dsound_init,
   .write = dsound_write,
   .stop = dsound_stop,
   .start = dsound_start,
   .alive = dsound_alive,
   .set_nonblock_state = dsound_set_nonblock_state,
   .free = dsound_free,
   .use_float = dsound_use_float,
   .ident = "dsound",
   .write_avail = dsound_write_avail,
   .buffer_size = dsound_buffer_size,
};
