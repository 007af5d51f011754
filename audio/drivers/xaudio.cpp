// The COM interfaces are used in their C form: plain structures whose
// first member points at a table of functions.
#define CINTERFACE
#define COBJMACROS

#include <windows.h>
#include <mmreg.h>
#include <xaudio2.h>

#include <stdlib.h>
#include <string.h>

#include "audio/audio_driver.h"
#include "audio/drivers/mmdevice.h"
#include "kelora-common/log/log.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

#define XAUDIO2_BUFFER_COUNT   16
#define XAUDIO2_MIN_LATENCY_MS 8
// Windows 10 (NTDDI_WIN10_RS4): the version the engine is asked to behave as.
#define XAUDIO2_NTDDI_VERSION 0x0A000005
#define XAUDIO2_FRAME_BYTES   8 // stereo float

typedef HRESULT(WINAPI *xaudio2_create_fn)(IXAudio2 **engine, UINT32 flags, XAUDIO2_PROCESSOR processor);
typedef HRESULT(WINAPI *xaudio2_create_with_version_fn)(IXAudio2 **engine, UINT32 flags, XAUDIO2_PROCESSOR processor,
                                                        UINT32 ntddi_version);

// Looked up once per process and kept.
static HMODULE xaudio2_library;
static xaudio2_create_fn xaudio2_create;
static xaudio2_create_with_version_fn xaudio2_create_with_version;

struct xaudio2_voice_state
{
   IXAudio2VoiceCallback callback; // first: the engine hands it back as the state
   uint8_t *buf;
   IXAudio2 *engine;
   IXAudio2MasteringVoice *master_voice;
   IXAudio2SourceVoice *source_voice;
   HANDLE event;
   // Buffers filled and not yet played, and of those the ones the engine
   // thread has still to queue. The writer never calls the voice while it
   // plays: a writer of ordinary priority that the system sets aside
   // inside the voice's lock stalls the engine's thread, and the sound.
   volatile LONG buffers;
   volatile LONG ready;
   volatile LONG failed; // the engine refused a buffer
   unsigned ready_bytes[XAUDIO2_BUFFER_COUNT];
   unsigned queue_buffer; // engine thread only
   unsigned bufsize;
   unsigned bufptr;
   unsigned write_buffer;
   unsigned write_timeout_ms;
   unsigned bytes_per_second;
   unsigned dry_runs; // times the queue ran out while the voice was fed
   bool fed;
   bool started;
   bool idle; // stopped: the queue may run out
};

struct xaudio_driver
{
   struct xaudio2_voice_state *xa;
   bool nonblock;
   bool is_paused;
   unsigned bufsize;
};

// On the engine thread, before each pass reads the voice: the buffers
// the writer filled are queued in their order.
static void STDMETHODCALLTYPE xaudio2_on_voice_processing_pass_start(IXAudio2VoiceCallback *handle, UINT32)
{
   struct xaudio2_voice_state *xa = (struct xaudio2_voice_state *)handle;
   while (InterlockedCompareExchange(&xa->ready, 0, 0) > 0)
   {
      XAUDIO2_BUFFER buffer;
      memset(&buffer, 0, sizeof(buffer));
      buffer.AudioBytes = xa->ready_bytes[xa->queue_buffer];
      buffer.pAudioData = xa->buf + (size_t)xa->queue_buffer * xa->bufsize;
      if (FAILED(IXAudio2SourceVoice_SubmitSourceBuffer(xa->source_voice, &buffer, NULL)))
      {
         // It never plays, so it ends here.
         InterlockedExchange(&xa->failed, 1);
         InterlockedDecrement(&xa->buffers);
         SetEvent(xa->event);
      }
      xa->queue_buffer = (xa->queue_buffer + 1) % XAUDIO2_BUFFER_COUNT;
      InterlockedDecrement(&xa->ready);
   }
}

static void STDMETHODCALLTYPE xaudio2_on_void(IXAudio2VoiceCallback *)
{
}

static void STDMETHODCALLTYPE xaudio2_on_context(IXAudio2VoiceCallback *, void *)
{
}

static void STDMETHODCALLTYPE xaudio2_on_voice_error(IXAudio2VoiceCallback *, void *, HRESULT)
{
}

// On the engine thread: one buffer is done, a writer may be waiting.
static void STDMETHODCALLTYPE xaudio2_on_buffer_end(IXAudio2VoiceCallback *handle, void *)
{
   struct xaudio2_voice_state *xa = (struct xaudio2_voice_state *)handle;
   InterlockedDecrement(&xa->buffers);
   SetEvent(xa->event);
}

static IXAudio2VoiceCallbackVtbl xaudio2_callback_table = {
   xaudio2_on_voice_processing_pass_start,
   xaudio2_on_void,
   xaudio2_on_void,
   xaudio2_on_context,
   xaudio2_on_buffer_end,
   xaudio2_on_context,
   xaudio2_on_voice_error,
};

static bool xaudio2_load(void)
{
   if (!xaudio2_library)
   {
      xaudio2_library = LoadLibraryExW(L"xaudio2_9.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
      if (!xaudio2_library)
         return false;
      xaudio2_create_with_version =
         (xaudio2_create_with_version_fn)(void *)GetProcAddress(xaudio2_library, "XAudio2CreateWithVersionInfo");
      if (!xaudio2_create_with_version)
         xaudio2_create = (xaudio2_create_fn)(void *)GetProcAddress(xaudio2_library, "XAudio2Create");
   }
   return xaudio2_create_with_version || xaudio2_create;
}

// Windows refuses a mastering voice when there is no output device; Wine's
// XAudio2 reads through a null device instead and crashes the program. The
// default endpoint the voice would play on is looked up first.
static bool xaudio2_output_device_present(void)
{
   HRESULT hr = mmdevice_default_output_present();
   if (FAILED(hr))
      log_error("XAudio2: No audio output device (error 0x%.8lX).\n", (unsigned long)hr);
   return SUCCEEDED(hr);
}

static void xaudio2_free(struct xaudio2_voice_state *xa)
{
   if (!xa)
      return;
   if (xa->source_voice)
   {
      IXAudio2SourceVoice_Stop(xa->source_voice, 0, XAUDIO2_COMMIT_NOW);
      IXAudio2SourceVoice_DestroyVoice(xa->source_voice);
   }
   if (xa->master_voice)
      IXAudio2MasteringVoice_DestroyVoice(xa->master_voice);
   if (xa->engine)
      IXAudio2_Release(xa->engine);
   if (xa->event)
      CloseHandle(xa->event);
   free(xa->buf);
   free(xa);
}

// The voice plays once the ring is full: a program that is slow to make
// its second frame (the first picture, shaders compiled on first use)
// would otherwise run a voice started on the first frame's sound dry.
static bool xaudio2_start(struct xaudio2_voice_state *xa)
{
   if (!xa->started && SUCCEEDED(IXAudio2SourceVoice_Start(xa->source_voice, 0, XAUDIO2_COMMIT_NOW)))
      xa->started = true;
   return xa->started;
}

// Hands the current buffer, filled with bytes, to the engine thread.
static bool xaudio2_publish(struct xaudio2_voice_state *xa, unsigned bytes)
{
   if (xa->started && !xa->idle && xa->buffers == 0)
      xa->dry_runs++;
   xa->idle = false;
   xa->fed = true;
   xa->ready_bytes[xa->write_buffer] = bytes;
   InterlockedIncrement(&xa->buffers);
   InterlockedIncrement(&xa->ready);
   xa->bufptr = 0;
   xa->write_buffer = (xa->write_buffer + 1) % XAUDIO2_BUFFER_COUNT;
   return xa->buffers < XAUDIO2_BUFFER_COUNT - 1 || xaudio2_start(xa);
}

// Waits while the queue holds more than most buffers, until the deadline
// (GetTickCount64); false when it passed.
static bool xaudio2_wait_below(struct xaudio2_voice_state *xa, LONG most, ULONGLONG deadline)
{
   while (xa->buffers > most)
   {
      ULONGLONG now = GetTickCount64();
      if (now >= deadline)
         return false;
      WaitForSingleObject(xa->event, (DWORD)(deadline - now));
   }
   return true;
}

// Plays out what was written before the voice goes: the buffer being
// filled and the queue, then the engine runs on to carry the last sound
// through the platform's mixer. An engine that stopped playing is not
// waited for longer than the whole queue takes, and a second.
static void xaudio2_drain(struct xaudio2_voice_state *xa)
{
   if (!xa->fed && !xa->bufptr)
      return; // nothing was ever written
   const ULONGLONG ring_ms = (ULONGLONG)xa->bufsize * XAUDIO2_BUFFER_COUNT * 1000 / xa->bytes_per_second;
   const ULONGLONG deadline = GetTickCount64() + ring_ms + 1000;
   if (xa->bufptr && xaudio2_wait_below(xa, XAUDIO2_BUFFER_COUNT - 2, deadline))
      xaudio2_publish(xa, xa->bufptr);
   if (xaudio2_start(xa) && xaudio2_wait_below(xa, 0, deadline))
      Sleep(AUDIO_DRIVER_TAIL_MS);
   if (xa->dry_runs)
      log_warn("XAudio2: The sound ran out %u times while it played.\n", xa->dry_runs);
}

static struct xaudio2_voice_state *xaudio2_new(unsigned samplerate, unsigned channels, size_t size, unsigned device)
{
   WAVEFORMATEX wfx;
   struct xaudio2_voice_state *xa = (struct xaudio2_voice_state *)calloc(1, sizeof(*xa));
   if (!xa)
      return NULL;
   xa->callback.lpVtbl = &xaudio2_callback_table;

   if (!xaudio2_load() || !xaudio2_output_device_present())
      goto error;
   if (xaudio2_create_with_version)
   {
      if (FAILED(xaudio2_create_with_version(&xa->engine, 0, Processor1, XAUDIO2_NTDDI_VERSION)))
         goto error;
   }
   else if (FAILED(xaudio2_create(&xa->engine, 0, Processor1)))
      goto error;

   // The engine takes an endpoint identifier, not a number, and this driver
   // offers no device list: every number plays on the default device.
   if (device != 0)
      log_warn("XAudio2: Device %u is not offered; using the default device.\n", device);
   if (FAILED(IXAudio2_CreateMasteringVoice(xa->engine, &xa->master_voice, channels, samplerate, 0, NULL, NULL,
                                            AudioCategory_GameEffects)))
      goto error;

   wfx.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
   wfx.nChannels = (WORD)channels;
   wfx.nSamplesPerSec = samplerate;
   wfx.nBlockAlign = (WORD)(channels * sizeof(float));
   wfx.nAvgBytesPerSec = samplerate * wfx.nBlockAlign;
   wfx.wBitsPerSample = sizeof(float) * 8;
   wfx.cbSize = 0;
   if (FAILED(IXAudio2_CreateSourceVoice(xa->engine, &xa->source_voice, &wfx, XAUDIO2_VOICE_NOSRC,
                                         XAUDIO2_DEFAULT_FREQ_RATIO, &xa->callback, NULL, NULL)))
      goto error;

   xa->event = CreateEventW(NULL, FALSE, FALSE, NULL);
   if (!xa->event)
      goto error;

   // Each buffer holds whole frames: a buffer that ended inside a frame
   // would shift every later buffer by one channel.
   xa->bufsize = (unsigned)(size / XAUDIO2_BUFFER_COUNT) / wfx.nBlockAlign * wfx.nBlockAlign;
   if (xa->bufsize == 0)
      goto error;
   xa->buf = (uint8_t *)calloc(XAUDIO2_BUFFER_COUNT, xa->bufsize);
   if (!xa->buf)
      goto error;
   xa->write_timeout_ms = audio_driver_write_timeout_ms(xa->bufsize, wfx.nAvgBytesPerSec);

   xa->bytes_per_second = wfx.nAvgBytesPerSec;
   return xa;

error:
   xaudio2_free(xa);
   return NULL;
}

static void *xa_init(const char *device, unsigned rate, unsigned latency, unsigned, unsigned *)
{
   // An empty or non-numeric text is device 0 (the default).
   unsigned device_index = device ? (unsigned)strtoul(device, NULL, 0) : 0;

   if (latency < XAUDIO2_MIN_LATENCY_MS)
      latency = XAUDIO2_MIN_LATENCY_MS;
   // The latency arithmetic divides by the rate.
   if (rate == 0)
   {
      log_error("Failed to init XAudio2.\n");
      return NULL;
   }

   struct xaudio_driver *xa = (struct xaudio_driver *)calloc(1, sizeof(*xa));
   if (!xa)
      return NULL;

   unsigned frames = (unsigned)((uint64_t)rate * latency / 1000);
   log_info("XAudio2: Requesting %u ms latency, using %d ms latency.\n", latency,
            (int)((uint64_t)frames * 1000 / rate));

   xa->bufsize = frames * XAUDIO2_FRAME_BYTES;
   xa->xa = xaudio2_new(rate, 2, xa->bufsize, device_index);
   if (!xa->xa)
   {
      log_error("Failed to init XAudio2.\n");
      free(xa);
      return NULL;
   }
   return xa;
}

static int64_t xa_write(void *data, const void *buffer, size_t bytes)
{
   struct xaudio_driver *drv = (struct xaudio_driver *)data;
   struct xaudio2_voice_state *xa = drv->xa;
   const uint8_t *in = (const uint8_t *)buffer;

   if (drv->nonblock)
   {
      size_t room = (size_t)xa->bufsize * (XAUDIO2_BUFFER_COUNT - 1 - (unsigned)xa->buffers);
      if (!room)
         return 0;
      if (bytes > room)
         bytes = room;
   }

   size_t left = bytes;
   while (left)
   {
      size_t need = xa->bufsize - xa->bufptr;
      size_t n = left < need ? left : need;
      memcpy(xa->buf + (size_t)xa->write_buffer * xa->bufsize + xa->bufptr, in, n);
      xa->bufptr += (unsigned)n;
      in += n;
      left -= n;
      if (xa->bufptr < xa->bufsize)
         break;

      // The buffer about to be refilled next is never one the engine still
      // plays: at most 15 of the 16 are in flight.
      while (xa->buffers == XAUDIO2_BUFFER_COUNT - 1)
         if (WaitForSingleObject(xa->event, xa->write_timeout_ms) != WAIT_OBJECT_0)
         {
            log_error("XAudio2: No buffer played out within %u ms: the device takes no sound.\n", xa->write_timeout_ms);
            return -1;
         }

      if (xa->failed || !xaudio2_publish(xa, xa->bufsize))
         return -1;
   }
   return (int64_t)bytes;
}

// The voice plays what it was given, also a buffer or a ring not yet
// full: no more is coming for now.
static bool xa_stop(void *data)
{
   struct xaudio_driver *drv = (struct xaudio_driver *)data;
   struct xaudio2_voice_state *xa = drv->xa;
   drv->is_paused = true;
   if (xa->bufptr && xa->buffers < XAUDIO2_BUFFER_COUNT - 1)
      xaudio2_publish(xa, xa->bufptr);
   if (xa->buffers)
      xaudio2_start(xa);
   xa->idle = true;
   return true;
}

static bool xa_start(void *data, bool)
{
   ((struct xaudio_driver *)data)->is_paused = false;
   return true;
}

static bool xa_alive(void *data)
{
   struct xaudio_driver *xa = (struct xaudio_driver *)data;
   return xa && !xa->is_paused;
}

static void xa_set_nonblock_state(void *data, bool state)
{
   ((struct xaudio_driver *)data)->nonblock = state;
}

static void xa_free(void *data)
{
   struct xaudio_driver *xa = (struct xaudio_driver *)data;
   if (!xa)
      return;
   xaudio2_drain(xa->xa);
   xaudio2_free(xa->xa);
   free(xa);
}

static bool xa_use_float(void *)
{
   return true;
}

static unsigned xa_write_avail(void *data)
{
   struct xaudio2_voice_state *xa = ((struct xaudio_driver *)data)->xa;
   return xa->bufsize * (XAUDIO2_BUFFER_COUNT - 1 - (unsigned)xa->buffers);
}

static unsigned xa_buffer_size(void *data)
{
   return ((struct xaudio_driver *)data)->bufsize;
}

const struct audio_driver audio_xa = {
   .init = xa_init,
   .write = xa_write,
   .stop = xa_stop,
   .start = xa_start,
   .alive = xa_alive,
   .set_nonblock_state = xa_set_nonblock_state,
   .free = xa_free,
   .use_float = xa_use_float,
   .ident = "xaudio",
   .write_avail = xa_write_avail,
   .buffer_size = xa_buffer_size,
};
