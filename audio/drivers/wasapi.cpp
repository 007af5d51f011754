// The COM interfaces are used in their C form: plain structures whose
// first member points at a table of functions.
#define CINTERFACE
#define COBJMACROS

#include "audio/drivers/wasapi.h"

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <propsys.h>

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "audio/audio_driver.h"
#include "audio/drivers/mmdevice.h"
#include "config/configuration.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/fifo_queue.h"

// Event-driven, and nothing of the session kept after the program ends.
#define WASAPI_STREAM_FLAGS       (AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_NOPERSIST)
#define WASAPI_UNITS_PER_SECOND   10000000 // REFERENCE_TIME counts 100 ns
#define WASAPI_UNITS_PER_MS       10000
#define WASAPI_FREE_EVENT_WAIT_MS 20
#define WASAPI_FLOAT_FRAME_BYTES  8
#define WASAPI_PCM_FRAME_BYTES    4
#define WASAPI_EXTENSIBLE_EXTRA   22 // bytes of WAVEFORMATEXTENSIBLE beyond WAVEFORMATEX
#define WASAPI_FRONT_LEFT_RIGHT   3  // channel mask
#define WASAPI_BUFFER_FLAG_SILENT 2

// Not in mingw's uuid library.
static const GUID wasapi_iid_audio_client = {
   0x1CB9AD4C, 0xDBFA, 0x4C32, {0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2}};
static const GUID wasapi_iid_audio_render_client = {
   0xF294ACFC, 0x3146, 0x4483, {0xA7, 0xBF, 0xAD, 0xDC, 0xA7, 0xC2, 0x60, 0xE2}};
static const GUID wasapi_subtype_ieee_float = {
   0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
static const PROPERTYKEY wasapi_key_friendly_name = {
   {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

// Tried in this order after a requested rate that the device refused.
static const unsigned wasapi_preferred_rates[] = {48000, 44100, 96000, 192000};

struct wasapi_driver
{
   bool exclusive;
   bool sync;
   bool running;
   bool playing;         // the client is started: it is once its endpoint is full
   bool fed;             // sound went to the endpoint since the client last started
   bool flowing;         // sound went to the endpoint since it last ran empty
   bool draining;        // the endpoint is to run empty
   bool com_initialized; // this instance initialised COM on its thread
   unsigned frame_size;
   unsigned engine_buffer_size;
   unsigned write_timeout_ms;
   unsigned bytes_per_second;
   unsigned dry_runs; // times the endpoint ran out while it was fed
   HANDLE write_event;
   IMMDevice *device;
   IAudioClient *client;
   IAudioRenderClient *renderer;
   struct fifo_buffer *buffer;
};

static void wasapi_log_failure(const char *call, HRESULT hr)
{
   log_error("[WASAPI]: %s failed with error 0x%.8X.\n", call, (unsigned)hr);
}

static void wasapi_log_system_failure(const char *call)
{
   log_error("[WASAPI]: %s failed with error %d.\n", call, (int)GetLastError());
}

/* The order of client tries */

// One mode: activation, then the two formats, each over the rates.
static bool wasapi_client_mode(bool exclusive, bool use_float, unsigned rate, unsigned latency,
                               wasapi_client_answer answer, void *context, struct wasapi_client_try *chosen)
{
   struct wasapi_client_try client_try = {WASAPI_CLIENT_NEW, exclusive, use_float, rate};
   HRESULT hr = answer(context, &client_try);
   if (FAILED(hr))
   {
      wasapi_log_failure("IMMDevice::Activate", hr);
      return false;
   }

   for (int pass = 0; pass < 2; pass++)
   {
      client_try.use_float = pass == 0 ? use_float : !use_float;
      client_try.rate = rate;
      size_t next_rate = 0;
      for (;;)
      {
         const char *format = client_try.use_float ? "float" : "pcm";
         if (exclusive)
            log_info("[WASAPI]: Initializing client (exclusive, %s, %uHz, %ums) ...\n", format, client_try.rate,
                     latency);
         else
            log_info("[WASAPI]: Initializing client (shared, %s, %uHz, %ums) ...\n", format, client_try.rate, latency);
         client_try.step = WASAPI_CLIENT_INITIALIZE;
         hr = answer(context, &client_try);
         if (exclusive && hr == AUDCLNT_E_BUFFER_SIZE_NOT_ALIGNED)
         {
            client_try.step = WASAPI_CLIENT_ALIGNED;
            hr = answer(context, &client_try);
         }
         bool again = hr == AUDCLNT_E_ALREADY_INITIALIZED;
         if (again)
         {
            client_try.step = WASAPI_CLIENT_AGAIN;
            hr = answer(context, &client_try);
         }
         if (SUCCEEDED(hr))
         {
            *chosen = client_try;
            return true;
         }
         // In shared mode the second answer is the last.
         if (again && !exclusive)
            goto failed;
         if (hr == AUDCLNT_E_UNSUPPORTED_FORMAT)
         {
            log_warn("[WASAPI]: Unsupported format.\n");
            const size_t count = sizeof(wasapi_preferred_rates) / sizeof(wasapi_preferred_rates[0]);
            while (next_rate < count && wasapi_preferred_rates[next_rate] == rate)
               next_rate++;
            if (next_rate == count)
               break;
            client_try.rate = wasapi_preferred_rates[next_rate++];
            continue;
         }
         if (exclusive && hr == AUDCLNT_E_DEVICE_IN_USE)
            log_warn("[WASAPI]: %s.\n", "Device already in use");
         else if (exclusive && hr == AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED)
            log_warn("[WASAPI]: %s.\n", "Exclusive mode disabled");
         goto failed;
      }
   }

failed:
   wasapi_log_failure("IAudioClient::Initialize", hr);
   return false;
}

bool wasapi_client_choose(bool exclusive, bool use_float, unsigned rate, unsigned latency, wasapi_client_answer answer,
                          void *context, struct wasapi_client_try *chosen)
{
   if (wasapi_client_mode(exclusive, use_float, rate, latency, answer, context, chosen) ||
       wasapi_client_mode(!exclusive, use_float, rate, latency, answer, context, chosen))
      return true;
   log_error("[WASAPI]: %s.\n", "Failed to initialize client");
   return false;
}

/* The device's answers */

struct wasapi_client_maker
{
   IMMDevice *device;
   IAudioClient *client;
   unsigned latency;
   REFERENCE_TIME duration; // exclusive mode's buffer
};

static HRESULT wasapi_client_activate(struct wasapi_client_maker *maker)
{
   if (maker->client)
      IAudioClient_Release(maker->client);
   maker->client = NULL;
   return IMMDevice_Activate(maker->device, wasapi_iid_audio_client, CLSCTX_ALL, NULL, (void **)&maker->client);
}

static void wasapi_wave_format(WAVEFORMATEXTENSIBLE *wf, bool use_float, unsigned rate)
{
   memset(wf, 0, sizeof(*wf));
   wf->Format.nChannels = 2;
   wf->Format.nSamplesPerSec = rate;
   if (use_float)
   {
      wf->Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
      wf->Format.wBitsPerSample = 32;
      wf->Format.nBlockAlign = WASAPI_FLOAT_FRAME_BYTES;
      wf->Format.nAvgBytesPerSec = rate * WASAPI_FLOAT_FRAME_BYTES;
      wf->Format.cbSize = WASAPI_EXTENSIBLE_EXTRA;
      wf->Samples.wValidBitsPerSample = 32;
      wf->dwChannelMask = WASAPI_FRONT_LEFT_RIGHT;
      wf->SubFormat = wasapi_subtype_ieee_float;
   }
   else
   {
      wf->Format.wFormatTag = WAVE_FORMAT_PCM;
      wf->Format.wBitsPerSample = 16;
      wf->Format.nBlockAlign = WASAPI_PCM_FRAME_BYTES;
      wf->Format.nAvgBytesPerSec = rate * WASAPI_PCM_FRAME_BYTES;
   }
}

static HRESULT wasapi_client_answer_device(void *context, const struct wasapi_client_try *client_try)
{
   struct wasapi_client_maker *maker = (struct wasapi_client_maker *)context;
   HRESULT hr;
   // No device plays at 0 Hz, and Wine's sound server ends the program when
   // asked to: the preferred rates are tried instead.
   if (client_try->step != WASAPI_CLIENT_NEW && client_try->rate == 0)
      return AUDCLNT_E_UNSUPPORTED_FORMAT;
   switch (client_try->step)
   {
      case WASAPI_CLIENT_NEW:
         hr = wasapi_client_activate(maker);
         if (SUCCEEDED(hr) && client_try->exclusive)
         {
            REFERENCE_TIME minimum = 0;
            IAudioClient_GetDevicePeriod(maker->client, NULL, &minimum);
            maker->duration = (REFERENCE_TIME)maker->latency * WASAPI_UNITS_PER_MS;
            if (maker->duration < minimum)
               maker->duration = minimum;
         }
         return hr;
      case WASAPI_CLIENT_ALIGNED:
      {
         UINT32 frames = 0;
         hr = IAudioClient_GetBufferSize(maker->client, &frames);
         if (FAILED(hr))
            return hr;
         hr = wasapi_client_activate(maker);
         if (FAILED(hr))
            return hr;
         maker->duration = (REFERENCE_TIME)((double)WASAPI_UNITS_PER_SECOND / client_try->rate * frames + 0.5);
         break;
      }
      case WASAPI_CLIENT_AGAIN:
         hr = wasapi_client_activate(maker);
         if (FAILED(hr))
            return hr;
         break;
      case WASAPI_CLIENT_INITIALIZE:
         break;
   }

   WAVEFORMATEXTENSIBLE wf;
   wasapi_wave_format(&wf, client_try->use_float, client_try->rate);
   if (client_try->exclusive)
      return IAudioClient_Initialize(maker->client, AUDCLNT_SHAREMODE_EXCLUSIVE, WASAPI_STREAM_FLAGS, maker->duration,
                                     maker->duration, &wf.Format, NULL);
   // The buffer "audio_latency" asks for, as in exclusive mode: the engine's
   // least (three 10 ms periods under Wine) runs dry whenever the sound
   // server is a little late.
   return IAudioClient_Initialize(maker->client, AUDCLNT_SHAREMODE_SHARED, WASAPI_STREAM_FLAGS,
                                  (REFERENCE_TIME)maker->latency * WASAPI_UNITS_PER_MS, 0, &wf.Format, NULL);
}

// An initialised client, its mode, format and rate as they opened; NULL
// when neither mode opened.
static IAudioClient *wasapi_init_client(IMMDevice *device, bool *exclusive, bool *use_float, unsigned *rate,
                                        unsigned latency)
{
   struct wasapi_client_maker maker = {device, NULL, latency, 0};
   struct wasapi_client_try chosen;
   if (!wasapi_client_choose(*exclusive, *use_float, *rate, latency, wasapi_client_answer_device, &maker, &chosen))
   {
      if (maker.client)
         IAudioClient_Release(maker.client);
      return NULL;
   }
   *exclusive = chosen.exclusive;
   *use_float = chosen.use_float;
   *rate = chosen.rate;

   REFERENCE_TIME default_period = 0, minimum_period = 0, stream_latency = 0;
   HRESULT hr = IAudioClient_GetDevicePeriod(maker.client, &default_period, &minimum_period);
   if (FAILED(hr))
      log_warn("[WASAPI]: IAudioClient::GetDevicePeriod failed with error 0x%.8X.\n", (unsigned)hr);
   const REFERENCE_TIME period = *exclusive ? minimum_period : default_period;
   if (!*exclusive)
   {
      hr = IAudioClient_GetStreamLatency(maker.client, &stream_latency);
      if (FAILED(hr))
         log_warn("[WASAPI]: IAudioClient::GetStreamLatency failed with error 0x%.8X.\n", (unsigned)hr);
   }
   UINT32 frames = 0;
   hr = IAudioClient_GetBufferSize(maker.client, &frames);
   if (FAILED(hr))
      log_warn("[WASAPI]: IAudioClient::GetBufferSize failed with error 0x%.8X.\n", (unsigned)hr);

   const double buffer_ms = (double)frames * 1000.0 / *rate;
   log_info("[WASAPI]: Client initialized (%s, %s, %uHz, %.1fms).\n", *exclusive ? "exclusive" : "shared",
            *use_float ? "float" : "pcm", *rate,
            *exclusive ? buffer_ms : (double)(stream_latency + period) / WASAPI_UNITS_PER_MS);
   log_info("[WASAPI]: Client's buffer length is %u frames (%.1fms).\n", (unsigned)frames, buffer_ms);
   log_info("[WASAPI]: Device period is %.1fms (%lld frames).\n", (double)period / WASAPI_UNITS_PER_MS,
            (long long)((int64_t)*rate * period / WASAPI_UNITS_PER_SECOND));
   return maker.client;
}

/* Devices */

// Calls visit with each active output endpoint and its identifier until
// it answers false; false when the walk failed (logged).
static bool wasapi_each_endpoint(IMMDeviceEnumerator *enumerator,
                                 bool (*visit)(void *context, IMMDevice *device, const wchar_t *id), void *context)
{
   IMMDeviceCollection *collection = NULL;
   HRESULT hr = IMMDeviceEnumerator_EnumAudioEndpoints(enumerator, eRender, DEVICE_STATE_ACTIVE, &collection);
   if (FAILED(hr))
   {
      wasapi_log_failure("IMMDeviceEnumerator::EnumAudioEndpoints", hr);
      return false;
   }
   UINT count = 0;
   hr = IMMDeviceCollection_GetCount(collection, &count);
   if (FAILED(hr))
      wasapi_log_failure("IMMDeviceCollection::GetCount", hr);
   bool walked = SUCCEEDED(hr);
   for (UINT i = 0; walked && i < count; i++)
   {
      IMMDevice *device = NULL;
      wchar_t *id = NULL;
      hr = IMMDeviceCollection_Item(collection, i, &device);
      if (FAILED(hr))
      {
         wasapi_log_failure("IMMDeviceCollection::Item", hr);
         walked = false;
         break;
      }
      hr = IMMDevice_GetId(device, &id);
      if (FAILED(hr))
      {
         wasapi_log_failure("IMMDevice::GetId", hr);
         walked = false;
      }
      bool more = walked && visit(context, device, id);
      CoTaskMemFree(id);
      IMMDevice_Release(device);
      if (!more)
         break;
   }
   IMMDeviceCollection_Release(collection);
   return walked;
}

struct wasapi_device_search
{
   const wchar_t *id;
   IMMDevice *found;
};

static bool wasapi_match_endpoint(void *context, IMMDevice *device, const wchar_t *id)
{
   struct wasapi_device_search *search = (struct wasapi_device_search *)context;
   if (wcscmp(id, search->id) != 0)
      return true;
   IMMDevice_AddRef(device);
   search->found = device;
   return false;
}

// The endpoint of that identifier (UTF-8, matched exactly), or else the
// default console endpoint when id is NULL; NULL when it cannot be opened.
static IMMDevice *wasapi_init_device(const char *id)
{
   if (id)
      log_info("[WASAPI]: Initializing device %s ...\n", id);
   else
      log_info("[WASAPI]: Initializing default device.. \n");

   IMMDevice *device = NULL;
   IMMDeviceEnumerator *enumerator = NULL;
   HRESULT hr = mmdevice_enumerator_new(&enumerator);
   if (FAILED(hr))
      wasapi_log_failure("CoCreateInstance", hr);
   else if (id)
   {
      wchar_t *wide = utf8_to_wide_alloc(id);
      if (!wide)
         wasapi_log_system_failure("MultiByteToWideChar");
      else
      {
         struct wasapi_device_search search = {wide, NULL};
         wasapi_each_endpoint(enumerator, wasapi_match_endpoint, &search);
         device = search.found;
         free(wide);
      }
   }
   else
   {
      hr = IMMDeviceEnumerator_GetDefaultAudioEndpoint(enumerator, eRender, eConsole, &device);
      if (FAILED(hr))
      {
         wasapi_log_failure("IMMDeviceEnumerator::GetDefaultAudioEndpoint", hr);
         device = NULL;
      }
   }
   if (enumerator)
      IMMDeviceEnumerator_Release(enumerator);

   if (!device)
   {
      if (id)
         log_warn("[WASAPI]: Failed to initialize device.\n");
      else
         log_error("[WASAPI]: Failed to initialize device.\n");
   }
   return device;
}

struct wasapi_device_listing
{
   struct string_list *list;
   bool failed;
};

static bool wasapi_list_endpoint(void *context, IMMDevice *device, const wchar_t *id)
{
   struct wasapi_device_listing *listing = (struct wasapi_device_listing *)context;
   IPropertyStore *store = NULL;
   PROPVARIANT name;
   PropVariantInit(&name);
   HRESULT hr = IMMDevice_OpenPropertyStore(device, STGM_READ, &store);
   if (FAILED(hr))
   {
      wasapi_log_failure("IMMDevice::OpenPropertyStore", hr);
      listing->failed = true;
      return false;
   }
   hr = IPropertyStore_GetValue(store, wasapi_key_friendly_name, &name);
   IPropertyStore_Release(store);
   if (FAILED(hr))
   {
      wasapi_log_failure("IPropertyStore::GetValue", hr);
      listing->failed = true;
      return false;
   }

   char *name_text = name.vt == VT_LPWSTR && name.pwszVal ? wide_to_utf8_alloc(name.pwszVal) : NULL;
   char *id_text = wide_to_utf8_alloc(id);
   PropVariantClear(&name);
   union string_list_elem_attr attr = {0};
   if (!id_text)
      wasapi_log_system_failure("WideCharToMultiByte");
   else
      log_info("[WASAPI]: %s %s\n", name_text ? name_text : "", id_text);
   listing->failed = !id_text || !string_list_append(listing->list, id_text, attr);
   free(name_text);
   free(id_text);
   return !listing->failed;
}

static struct string_list *wasapi_device_list_new(void *)
{
   struct wasapi_device_listing listing = {string_list_new(), false};
   IMMDeviceEnumerator *enumerator = NULL;
   if (!listing.list)
   {
      log_error("[WASAPI]: %s.\n", "Out of memory");
      return NULL;
   }
   HRESULT hr = mmdevice_enumerator_new(&enumerator);
   if (FAILED(hr))
   {
      wasapi_log_failure("CoCreateInstance", hr);
      listing.failed = true;
   }
   else
   {
      if (!wasapi_each_endpoint(enumerator, wasapi_list_endpoint, &listing))
         listing.failed = true;
      IMMDeviceEnumerator_Release(enumerator);
   }
   if (listing.failed)
   {
      string_list_free(listing.list);
      return NULL;
   }
   return listing.list;
}

static void wasapi_device_list_free(void *, struct string_list *list)
{
   string_list_free(list);
}

/* The instance */

static void wasapi_release(struct wasapi_driver *w)
{
   if (w->renderer)
      IAudioRenderClient_Release(w->renderer);
   if (w->client)
   {
      IAudioClient_Stop(w->client);
      IAudioClient_Release(w->client);
   }
   if (w->device)
      IMMDevice_Release(w->device);
   fifo_free(w->buffer);
}

// The FIFO between the front and the endpoint: one endpoint buffer in
// exclusive mode; in shared mode "audio_wasapi_sh_buffer_length" frames (a
// negative length is one device period, 0 none). False when it cannot be
// made (logged).
static bool wasapi_make_buffer(struct wasapi_driver *w, UINT32 frames, unsigned rate, int length)
{
   uint64_t bytes;
   if (w->exclusive)
      bytes = w->engine_buffer_size;
   else
   {
      if (length == 0)
      {
         log_info("[WASAPI]: Intermediate buffer is off. \n");
         return true;
      }
      if (length < 0)
      {
         REFERENCE_TIME period = 0;
         HRESULT hr = IAudioClient_GetDevicePeriod(w->client, &period, NULL);
         if (FAILED(hr))
         {
            wasapi_log_failure("IAudioClient::GetDevicePeriod", hr);
            return false;
         }
         length = (int)((int64_t)rate * period / WASAPI_UNITS_PER_SECOND);
      }
      frames = (UINT32)length;
      bytes = (uint64_t)frames * w->frame_size;
   }
   w->buffer = bytes < UINT32_MAX ? fifo_new((uint32_t)bytes) : NULL;
   if (!w->buffer)
   {
      log_error("[WASAPI]: %s.\n", "Out of memory");
      return false;
   }
   log_info("[WASAPI]: Intermediate buffer length is %u frames (%.1fms).\n", (unsigned)frames,
            (double)frames * 1000.0 / rate);
   return true;
}

// Hands the client its event. It starts once the writes have filled its
// endpoint: a client started on the first frame's sound, or on silence,
// runs dry while a program is slow to make its second frame.
static bool wasapi_prepare_client(struct wasapi_driver *w)
{
   HRESULT hr = IAudioClient_SetEventHandle(w->client, w->write_event);
   if (FAILED(hr))
   {
      wasapi_log_failure("IAudioClient::SetEventHandle", hr);
      return false;
   }
   hr = IAudioClient_GetService(w->client, wasapi_iid_audio_render_client, (void **)&w->renderer);
   if (FAILED(hr))
   {
      wasapi_log_failure("IAudioClient::GetService", hr);
      return false;
   }
   return true;
}

static void *wasapi_init(const char *device, unsigned rate, unsigned latency, unsigned, unsigned *new_rate)
{
   const struct settings *settings = config_get_ptr();
   struct wasapi_driver *w = (struct wasapi_driver *)calloc(1, sizeof(*w));
   if (!w)
   {
      log_error("[WASAPI]: %s.\n", "Out of memory");
      return NULL;
   }
   // The "audio-thread" wrapper opens the driver on a thread of its own,
   // where nothing else initialised COM.
   w->com_initialized = SUCCEEDED(CoInitializeEx(NULL, COINIT_MULTITHREADED));

   bool exclusive = settings->bools.audio_wasapi_exclusive_mode;
   bool use_float = settings->bools.audio_wasapi_float_format;
   unsigned opened_rate = rate;
   UINT32 frames = 0;
   HRESULT hr;

   w->device = wasapi_init_device(device);
   if (!w->device && device)
      w->device = wasapi_init_device(NULL);
   if (!w->device)
      goto error;
   w->client = wasapi_init_client(w->device, &exclusive, &use_float, &opened_rate, latency);
   if (!w->client)
      goto error;

   hr = IAudioClient_GetBufferSize(w->client, &frames);
   if (FAILED(hr))
   {
      wasapi_log_failure("IAudioClient::GetBufferSize", hr);
      goto error;
   }
   w->exclusive = exclusive;
   w->frame_size = use_float ? WASAPI_FLOAT_FRAME_BYTES : WASAPI_PCM_FRAME_BYTES;
   w->engine_buffer_size = frames * w->frame_size;
   if (!wasapi_make_buffer(w, frames, opened_rate, settings->ints.audio_wasapi_sh_buffer_length))
      goto error;

   w->write_event = CreateEventA(NULL, FALSE, FALSE, NULL);
   if (!w->write_event)
   {
      wasapi_log_system_failure("CreateEventA");
      goto error;
   }
   if (!wasapi_prepare_client(w))
      goto error;
   w->running = true;
   w->sync = settings->bools.audio_sync;
   w->bytes_per_second = opened_rate * w->frame_size;
   w->write_timeout_ms = audio_driver_write_timeout_ms(w->engine_buffer_size, w->bytes_per_second);
   // The front resamples to the rate that really plays.
   if (opened_rate != rate)
      *new_rate = opened_rate;
   return w;

error:
   wasapi_release(w);
   if (w->write_event)
      CloseHandle(w->write_event);
   if (w->com_initialized)
      CoUninitialize();
   free(w);
   return NULL;
}

/* Writing */

static void wasapi_log_no_room(struct wasapi_driver *w)
{
   log_error("[WASAPI]: No room for sound within %u ms: the device takes no sound.\n", w->write_timeout_ms);
}

// True once the endpoint asked for data; false when it did not within the
// bound or the wait failed (both logged).
static bool wasapi_wait_for_endpoint(struct wasapi_driver *w)
{
   DWORD result = WaitForSingleObject(w->write_event, w->write_timeout_ms);
   if (result == WAIT_OBJECT_0)
      return true;
   if (result == WAIT_FAILED)
      wasapi_log_system_failure("WaitForSingleObject");
   else
      wasapi_log_no_room(w);
   return false;
}

// Starts the client unless the front stopped it; false when it would not
// start (logged).
static bool wasapi_play(struct wasapi_driver *w)
{
   if (w->playing || !w->running)
      return true;
   HRESULT hr = IAudioClient_Start(w->client);
   if (FAILED(hr) && hr != AUDCLNT_E_NOT_STOPPED)
   {
      wasapi_log_failure("IAudioClient::Start", hr);
      return false;
   }
   w->playing = true;
   return true;
}

// Bytes the endpoint buffer has room for; false when the padding could
// not be read (logged).
static bool wasapi_endpoint_room(struct wasapi_driver *w, uint32_t *room)
{
   UINT32 padding = 0;
   HRESULT hr = IAudioClient_GetCurrentPadding(w->client, &padding);
   if (FAILED(hr))
   {
      wasapi_log_failure("IAudioClient::GetCurrentPadding", hr);
      return false;
   }
   *room = w->engine_buffer_size - w->frame_size * padding;
   // An endpoint the client emptied while it was fed: what comes next
   // follows a gap.
   if (w->playing && w->flowing && !w->draining && padding == 0)
   {
      w->dry_runs++;
      w->flowing = false;
   }
   return true;
}

// The endpoint's room once the writer may go on: a playing client is
// first waited for when the write blocks; before it plays, the endpoint
// fills without waiting, and the client starts once it has less room than
// wanted. false on a failure (logged).
static bool wasapi_room_for(struct wasapi_driver *w, uint32_t wanted, uint32_t *room)
{
   if (!w->playing)
   {
      if (!wasapi_endpoint_room(w, room))
         return false;
      if (*room >= wanted)
         return true;
      if (!wasapi_play(w))
         return false;
   }
   if (w->sync && !wasapi_wait_for_endpoint(w))
      return false;
   return wasapi_endpoint_room(w, room);
}

// Copies bytes (whole frames) into an endpoint buffer, from the FIFO when
// data is NULL.
static bool wasapi_put_endpoint(struct wasapi_driver *w, const void *data, uint32_t bytes)
{
   BYTE *out = NULL;
   const UINT32 frames = bytes / w->frame_size;
   HRESULT hr = IAudioRenderClient_GetBuffer(w->renderer, frames, &out);
   if (FAILED(hr))
   {
      wasapi_log_failure("IAudioRenderClient::GetBuffer", hr);
      return false;
   }
   if (data)
      memcpy(out, data, frames * w->frame_size);
   else
      fifo_read(w->buffer, out, frames * w->frame_size);
   hr = IAudioRenderClient_ReleaseBuffer(w->renderer, frames, 0);
   if (FAILED(hr))
   {
      wasapi_log_failure("IAudioRenderClient::ReleaseBuffer", hr);
      return false;
   }
   if (frames)
      w->fed = w->flowing = true;
   return true;
}

// Bytes (whole frames) of silence into an endpoint buffer.
static bool wasapi_put_silence(struct wasapi_driver *w, uint32_t bytes)
{
   BYTE *out = NULL;
   const UINT32 frames = bytes / w->frame_size;
   if (frames == 0)
      return true;
   HRESULT hr = IAudioRenderClient_GetBuffer(w->renderer, frames, &out);
   if (FAILED(hr))
   {
      wasapi_log_failure("IAudioRenderClient::GetBuffer", hr);
      return false;
   }
   hr = IAudioRenderClient_ReleaseBuffer(w->renderer, frames, WASAPI_BUFFER_FLAG_SILENT);
   if (FAILED(hr))
   {
      wasapi_log_failure("IAudioRenderClient::ReleaseBuffer", hr);
      return false;
   }
   return true;
}

static int64_t wasapi_fill_buffer(struct wasapi_driver *w, const void *data, size_t size)
{
   uint32_t room = fifo_write_avail(w->buffer);
   uint32_t n = size < room ? (uint32_t)size : room;
   fifo_write(w->buffer, data, n);
   return n;
}

// Shared mode with a FIFO: a full FIFO goes to the endpoint as far as it
// has room.
static int64_t wasapi_write_shared_buffered(struct wasapi_driver *w, const void *data, size_t size)
{
   if (fifo_write_avail(w->buffer) == 0)
   {
      uint32_t room = 0, fill = fifo_read_avail(w->buffer);
      if (!wasapi_room_for(w, fill, &room))
         return -1;
      uint32_t n = fill < room ? fill : room;
      if (n && !wasapi_put_endpoint(w, NULL, n))
         return -1;
   }
   return wasapi_fill_buffer(w, data, size);
}

// Shared mode without a FIFO: straight into the endpoint.
static int64_t wasapi_write_shared(struct wasapi_driver *w, const void *data, size_t size)
{
   uint32_t room = 0;
   if (!wasapi_room_for(w, w->frame_size, &room))
      return -1;
   uint32_t n = size < room ? (uint32_t)size : room;
   n = n / w->frame_size * w->frame_size;
   if (n == 0)
      return 0;
   return wasapi_put_endpoint(w, data, n) ? n : -1;
}

// Exclusive mode: the FIFO is one endpoint buffer, handed over whole each
// time the endpoint asks; before the client plays, the empty endpoint
// takes the first at once.
static int64_t wasapi_write_exclusive(struct wasapi_driver *w, const void *data, size_t size)
{
   if (fifo_write_avail(w->buffer) == 0)
   {
      uint32_t room = 0;
      if (!w->playing)
      {
         if (!wasapi_endpoint_room(w, &room))
            return -1;
         if (room < w->engine_buffer_size && !wasapi_play(w))
            return -1;
      }
      if (w->playing || room < w->engine_buffer_size)
      {
         if (w->sync)
         {
            if (!wasapi_wait_for_endpoint(w))
               return -1;
         }
         else if (WaitForSingleObject(w->write_event, 0) != WAIT_OBJECT_0)
            return 0;
      }
      if (!wasapi_put_endpoint(w, NULL, w->engine_buffer_size))
         return -1;
   }
   return wasapi_fill_buffer(w, data, size);
}

static int64_t wasapi_write(void *data, const void *buffer, size_t size)
{
   struct wasapi_driver *w = (struct wasapi_driver *)data;
   int64_t (*writer)(struct wasapi_driver *, const void *, size_t) = w->exclusive ? wasapi_write_exclusive
                                                                     : w->buffer  ? wasapi_write_shared_buffered
                                                                                  : wasapi_write_shared;
   if (!w->sync)
      return writer(w, buffer, size);
   // A stopped client is still asked for data by Wine's engine, and makes
   // no room: the bound counts from the last bytes taken.
   size_t written = 0;
   DWORD taken_at = GetTickCount();
   while (written < size)
   {
      int64_t n = writer(w, (const uint8_t *)buffer + written, size - written);
      if (n < 0)
         return -1;
      if (n > 0)
         taken_at = GetTickCount();
      else if (GetTickCount() - taken_at > w->write_timeout_ms)
      {
         wasapi_log_no_room(w);
         return -1;
      }
      written += (size_t)n;
   }
   return (int64_t)written;
}

// Plays out what was written: the FIFO's rest goes to the endpoint, the
// client starts if it had not, and runs until the endpoint is empty and
// the sound server has played what it took, for no longer than the
// endpoint and the FIFO take to play and the write bound.
static void wasapi_drain(struct wasapi_driver *w)
{
   if (!w->running || !w->fed)
      return;
   uint32_t fill = w->buffer ? fifo_read_avail(w->buffer) / w->frame_size * w->frame_size : 0;
   ULONGLONG now = GetTickCount64();
   const ULONGLONG deadline =
      now + (uint64_t)(w->engine_buffer_size + fill) * 1000 / w->bytes_per_second + AUDIO_DRIVER_WRITE_TIMEOUT_MS;
   uint32_t room = 0;
   w->draining = true;
   for (; now < deadline; now = GetTickCount64())
   {
      if (!wasapi_endpoint_room(w, &room))
         goto done;
      uint32_t n = fill < room ? fill : room;
      if (n && !wasapi_put_endpoint(w, NULL, n))
         goto done;
      fill -= n;
      if (fill == 0)
         break;
      if (!wasapi_play(w) || !w->playing)
         goto done;
      WaitForSingleObject(w->write_event, (DWORD)(deadline - now));
   }
   // Silence keeps the stream to the sound server going while the endpoint
   // and the server play the last sound.
   if (!wasapi_endpoint_room(w, &room) || !wasapi_play(w) || !w->playing)
      goto done;
   {
      const ULONGLONG end =
         now + (uint64_t)(w->engine_buffer_size - room) * 1000 / w->bytes_per_second + AUDIO_DRIVER_TAIL_MS;
      for (; now < end; now = GetTickCount64())
      {
         if (!wasapi_endpoint_room(w, &room) || !wasapi_put_silence(w, room))
            break;
         WaitForSingleObject(w->write_event, (DWORD)(end - now));
      }
   }
done:
   if (w->dry_runs)
      log_warn("[WASAPI]: The sound ran out %u times while it played.\n", w->dry_runs);
   w->dry_runs = 0;
   w->draining = false;
   w->fed = w->flowing = false;
}

// What was written plays out first.
static bool wasapi_stop(void *data)
{
   struct wasapi_driver *w = (struct wasapi_driver *)data;
   wasapi_drain(w);
   HRESULT hr = IAudioClient_Stop(w->client);
   if (FAILED(hr))
   {
      wasapi_log_failure("IAudioClient::Stop", hr);
      return !w->running;
   }
   w->running = false;
   w->playing = false;
   return true;
}

// The client starts once the writes have filled its endpoint again.
static bool wasapi_start(void *data, bool)
{
   ((struct wasapi_driver *)data)->running = true;
   return true;
}

// What was written plays out first. The engine may still hold the event a
// moment after its client is gone: it is closed only once it has been
// signalled.
static void wasapi_free(void *data)
{
   struct wasapi_driver *w = (struct wasapi_driver *)data;
   if (!w)
      return;
   HANDLE event = w->write_event;
   bool com_initialized = w->com_initialized;
   wasapi_drain(w);
   wasapi_release(w);
   free(w);

   if (event)
   {
      DWORD result = WaitForSingleObject(event, WASAPI_FREE_EVENT_WAIT_MS);
      if (result == WAIT_OBJECT_0)
         CloseHandle(event);
      else
      {
         if (result == WAIT_FAILED)
            log_error("[WASAPI]: WaitForSingleObject failed with error %d.\n", (int)GetLastError());
         log_error("[WASAPI]: %s.\n", "Memory leak in wasapi_free");
      }
   }
   if (com_initialized)
      CoUninitialize();
}

static bool wasapi_alive(void *data)
{
   return ((struct wasapi_driver *)data)->running;
}

static void wasapi_set_nonblock_state(void *data, bool nonblock)
{
   log_info("[WASAPI]: Sync %s.\n", nonblock ? "off" : "on");
   ((struct wasapi_driver *)data)->sync = !nonblock;
}

static bool wasapi_use_float(void *data)
{
   return ((struct wasapi_driver *)data)->frame_size == WASAPI_FLOAT_FRAME_BYTES;
}

static unsigned wasapi_write_avail(void *data)
{
   struct wasapi_driver *w = (struct wasapi_driver *)data;
   uint32_t room = 0;
   if (w->buffer)
      return fifo_write_avail(w->buffer);
   return wasapi_endpoint_room(w, &room) ? room : 0;
}

// As the FIFO's record counts it: one byte more than it holds.
static unsigned wasapi_buffer_size(void *data)
{
   struct wasapi_driver *w = (struct wasapi_driver *)data;
   if (!w->exclusive && w->buffer)
      return w->buffer->size;
   return w->engine_buffer_size;
}

const struct audio_driver audio_wasapi = {
   .init = wasapi_init,
   .write = wasapi_write,
   .stop = wasapi_stop,
   .start = wasapi_start,
   .alive = wasapi_alive,
   .set_nonblock_state = wasapi_set_nonblock_state,
   .free = wasapi_free,
   .use_float = wasapi_use_float,
   .ident = "wasapi",
   .device_list_new = wasapi_device_list_new,
   .device_list_free = wasapi_device_list_free,
   .write_avail = wasapi_write_avail,
   .buffer_size = wasapi_buffer_size,
};
