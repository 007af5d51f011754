/*
 * Runs video frames through a CPU filter that comes from a DLL. softfilter_new loads the DLLs
 * beside the option file, picks the one the file names, settles the pixel formats, creates the
 * plug-in's instance and starts its threads; a failed step ends in softfilter_free, which copes
 * with a half-built filter. For a frame, softfilter_process lets the plug-in split the work into
 * packets, wakes one thread per packet and waits until they have finished. Caller and thread share
 * a lock, a condition and the flags done and die, and a hand-over in either direction goes through
 * them.
 */
#include "gfx/video_filter.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "gfx/softfilter.h"
#include "kelora-common/dynamic/dylib.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/config_userdata.h"
#include "kelora-common/lists/dir_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/threads/threads.h"

static const struct config_userdata_interface softfilter_config = {
   .get_float = config_userdata_get_float,
   .get_int = config_userdata_get_int,
   .get_float_array = config_userdata_get_float_array,
   .get_int_array = config_userdata_get_int_array,
   .get_string = config_userdata_get_string,
   .free = config_userdata_free,
};

// The table pointer came out of the library, so it is good only while the library stays loaded.
struct softfilter_plugin
{
   dylib_handle library;
   const struct softfilter_implementation *impl;
};

// State of one thread. done is true while the thread is idle and false while a packet is pending;
// both flags change under lock. The thread holds a pointer to this struct, so it must stay at one
// address until the thread is joined.
struct softfilter_worker
{
   struct thread_record *thread;
   const struct softfilter_work_packet *packet;
   struct condition *cond;
   struct mutex *lock;
   void *instance;
   bool die;
   bool done;
};

struct softfilter
{
   struct config_file *conf;
   const struct softfilter_implementation *impl;
   void *instance;
   std::vector<softfilter_plugin> plugins;
   unsigned max_width;
   unsigned max_height;
   enum kelo_pixel_format in_format;
   enum kelo_pixel_format out_format;
   std::vector<softfilter_work_packet> packets;
   std::vector<softfilter_worker> workers;
   // The plug-in may keep the userdata and read options later.
   struct config_userdata userdata;
   // Owns the text that userdata points to, so it must not change while the instance exists.
   std::string short_ident;
};

static unsigned softfilter_processors(void)
{
   SYSTEM_INFO info = {};
   GetSystemInfo(&info);
   return info.dwNumberOfProcessors ? (unsigned)info.dwNumberOfProcessors : 1;
}

static void softfilter_worker_loop(void *userdata)
{
   struct softfilter_worker *worker = (struct softfilter_worker *)userdata;
   for (;;)
   {
      mutex_lock(worker->lock);
      // The flags are tested again after each wake-up, because a condition can wake without a
      // signal. Testing before the first wait also catches a packet posted before the thread got
      // here.
      while (worker->done && !worker->die)
         condvar_wait_timeout(worker->cond, worker->lock, -1);
      const bool die = worker->die;
      mutex_unlock(worker->lock);
      if (die)
         return;

      // The work runs without the lock, so the caller can meanwhile take it and begin its own wait
      // in softfilter_process.
      if (worker->packet && worker->packet->work)
         worker->packet->work(worker->instance, worker->packet->thread_data);

      mutex_lock(worker->lock);
      worker->done = true;
      // One condition serves both directions: the thread waits only while done is true and the
      // caller only while it is false, so the two never wait for each other at once.
      condvar_signal(worker->cond);
      mutex_unlock(worker->lock);
   }
}

static void softfilter_stop_workers(struct softfilter *filt)
{
   for (softfilter_worker &worker : filt->workers)
   {
      // An entry without a thread is left by a start that failed halfway; it has nothing to join.
      // Where a thread exists, the join must come before the frees below, as the thread uses lock
      // and condition until it returns.
      if (worker.thread)
      {
         mutex_lock(worker.lock);
         worker.die = true;
         condvar_signal(worker.cond);
         mutex_unlock(worker.lock);
         thread_join(worker.thread);
      }
      condvar_free(worker.cond);
      mutex_free(worker.lock);
   }
   filt->workers.clear();
}

// Keeps a library that offers a table of our version, else unloads it.
static bool softfilter_load_plugin(struct softfilter *filt, const char *path)
{
   dylib_handle library = dylib_load(path);
   // true means "go on with the next file", also for a DLL that does not load or is no filter.
   // Only running out of memory gives false and ends the scan.
   if (!library)
      return true;
   auto get = (softfilter_get_implementation_t)dylib_symbol(library, "softfilter_get_implementation");
   const struct softfilter_implementation *impl = get ? get(0) : NULL;
   if (!impl || impl->api_version != SOFTFILTER_API_VERSION)
   {
      dylib_close(library);
      return true;
   }
   try
   {
      filt->plugins.push_back({library, impl});
   }
   catch (const std::bad_alloc &)
   {
      // The list did not take the library over, so it has to be closed here.
      dylib_close(library);
      log_error("[SoftFitler]: Failed to append softfilter plugins...\n");
      return false;
   }
   log_info("[SoftFilter]: Found plug: %s (%s).\n", impl->ident ? impl->ident : "",
            impl->short_ident ? impl->short_ident : "");
   return true;
}

// Picks the plug-in and the output format, then creates the instance and its threads. On false,
// whatever was made so far stays in filt for the caller to release with softfilter_free.
static bool softfilter_create_graph(struct softfilter *filt, unsigned cpu_features)
{
   char name[64];
   if (!config_file_get_string_buf(filt->conf, "filter", name, sizeof(name)))
   {
      log_error("Could not find 'filter' array in config.\n");
      return false;
   }
   if (filt->plugins.empty())
   {
      log_error("No filter plugs found. Exiting...\n");
      return false;
   }
   // The first match wins, so with two plug-ins of the same short_ident the order of the directory
   // list decides.
   for (const softfilter_plugin &plugin : filt->plugins)
      if (plugin.impl->short_ident && strcmp(plugin.impl->short_ident, name) == 0)
      {
         filt->impl = plugin.impl;
         break;
      }
   if (!filt->impl)
   {
      log_error("Could not find implementation.\n");
      return false;
   }

   unsigned input_bits = 0;
   if (filt->in_format == KELO_PIXEL_FORMAT_XRGB8888)
      input_bits = SOFTFILTER_FMT_XRGB8888;
   else if (filt->in_format == KELO_PIXEL_FORMAT_RGB565)
      input_bits = SOFTFILTER_FMT_RGB565;
   else
      return false;
   if (!(filt->impl->query_input_formats() & input_bits))
   {
      log_error("Softfilter does not support input format.\n");
      return false;
   }

   // The input's own format is preferred, then XRGB8888, then RGB565. An RGB565 input with a
   // plug-in that offers both formats therefore stays RGB565.
   const unsigned output_bits = filt->impl->query_output_formats(input_bits);
   if (output_bits & input_bits)
      filt->out_format = filt->in_format;
   else if (output_bits & SOFTFILTER_FMT_XRGB8888)
      filt->out_format = KELO_PIXEL_FORMAT_XRGB8888;
   else if (output_bits & SOFTFILTER_FMT_RGB565)
      filt->out_format = KELO_PIXEL_FORMAT_RGB565;
   else
   {
      log_error("Did not find suitable output format for softfilter.\n");
      return false;
   }

   const unsigned threads = softfilter_processors();
   filt->short_ident = filt->impl->short_ident;
   // userdata borrows conf and the copied name. Both outlive the instance, because softfilter_free
   // destroys the instance before it releases them.
   filt->userdata = {filt->conf, "filter", filt->short_ident.c_str()};
   filt->instance = filt->impl->create(&softfilter_config, input_bits, input_bits, filt->max_width, filt->max_height,
                                       threads, cpu_features, &filt->userdata);
   if (!filt->instance)
   {
      log_error("Failed to create softfilter state.\n");
      return false;
   }

   // The plug-in decides how many threads run; the processor count was only passed to its create
   // call. This number sizes both packets and workers, so packet i belongs to worker i.
   const unsigned count = filt->impl->query_num_threads(filt->instance);
   if (!count)
   {
      log_error("Invalid number of threads.\n");
      return false;
   }
   log_info("Using %u threads for softfilter.\n", count);

   try
   {
      filt->packets.assign(count, softfilter_work_packet{});
      // Reserving up front keeps push_back below from moving the entries, whose addresses the
      // running threads hold.
      filt->workers.reserve(count);
   }
   catch (const std::bad_alloc &)
   {
      log_error("Failed to allocate softfilter packets.\n");
      return false;
   }
   for (unsigned i = 0; i < count; i++)
   {
      // The entry joins the list before it is filled, so softfilter_stop_workers also releases
      // what a failed lock, condition or thread start leaves behind.
      filt->workers.push_back(softfilter_worker{});
      softfilter_worker &worker = filt->workers.back();
      worker.instance = filt->instance;
      // Starts out idle, so the new thread goes to sleep until the first packet is posted.
      worker.done = true;
      worker.lock = mutex_new();
      worker.cond = condvar_new();
      if (!worker.lock || !worker.cond)
         return false;
      worker.thread = thread_create(softfilter_worker_loop, &worker);
      if (!worker.thread)
         return false;
   }
   return true;
}

// The folder of path, with its separator; ".\" for a bare name.
static std::string softfilter_folder(const char *path)
{
   const char *slash = strrchr(path, '/');
   const char *backslash = strrchr(path, '\\');
   // The later separator counts when both kinds occur: "a/b\c.cfg" gives "a/b\".
   const char *last = slash > backslash ? slash : backslash;
   if (!last)
      return ".\\";
   return std::string(path, (size_t)(last - path + 1));
}

struct softfilter *softfilter_new(const char *path, unsigned cpu_features, enum kelo_pixel_format in_format,
                                  unsigned max_width, unsigned max_height)
{
   struct softfilter *filt = new (std::nothrow) softfilter{};
   if (!filt)
      return NULL;
   filt->conf = config_file_load(path, 0, NULL);
   if (!filt->conf)
   {
      log_error("[SoftFilter]: Did not find config: %s\n", path);
      softfilter_free(filt);
      return NULL;
   }

   struct string_list *libraries = dir_list_new(softfilter_folder(path).c_str(), "dll", false, false, false, false);
   if (!libraries)
   {
      log_error("[SoftFilter]: Could not build up string list...\n");
      softfilter_free(filt);
      return NULL;
   }
   bool loaded = true;
   for (unsigned i = 0; loaded && i < libraries->size; i++)
      loaded = softfilter_load_plugin(filt, libraries->elems[i].data);
   string_list_free(libraries);
   if (!loaded)
   {
      softfilter_free(filt);
      return NULL;
   }

   filt->max_width = max_width;
   filt->max_height = max_height;
   filt->in_format = in_format;
   if (!softfilter_create_graph(filt, cpu_features))
   {
      log_error("[SoftFitler]: Failed to create softfilter graph...\n");
      softfilter_free(filt);
      return NULL;
   }
   return filt;
}

void softfilter_free(struct softfilter *filt)
{
   if (!filt)
      return;
   // The workers go before the instance whose packets they may hold.
   softfilter_stop_workers(filt);
   filt->packets.clear();
   // The instance goes before the libraries are closed, since the code that destroys it lies in
   // one of them. impl can be set without an instance when create failed.
   if (filt->impl && filt->instance)
      filt->impl->destroy(filt->instance);
   for (const softfilter_plugin &plugin : filt->plugins)
      if (!dylib_close(plugin.library))
         dylib_store_error();
   config_file_free(filt->conf);
   delete filt;
}

enum kelo_pixel_format softfilter_get_output_format(const struct softfilter *filt)
{
   return filt->out_format;
}

unsigned softfilter_get_threads(const struct softfilter *filt)
{
   return (unsigned)filt->workers.size();
}

// The output for the largest input the filter was made for; the caller can size its output buffer
// from it.
void softfilter_get_max_output_size(const struct softfilter *filt, unsigned *width, unsigned *height)
{
   softfilter_get_output_size(filt, width, height, filt->max_width, filt->max_height);
}

void softfilter_get_output_size(const struct softfilter *filt, unsigned *out_width, unsigned *out_height,
                                unsigned width, unsigned height)
{
   filt->impl->query_output_size(filt->instance, out_width, out_height, width, height);
}

void softfilter_process(struct softfilter *filt, void *output, size_t output_stride, const void *input, unsigned width,
                        unsigned height, size_t input_stride)
{
   // The packets are rewritten without a lock, which works because the workers are idle between
   // calls. It also means that two calls on one filter must not overlap.
   filt->impl->get_work_packets(filt->instance, filt->packets.data(), output, output_stride, input, width, height,
                                input_stride);
   for (size_t i = 0; i < filt->workers.size(); i++)
   {
      softfilter_worker &worker = filt->workers[i];
      mutex_lock(worker.lock);
      worker.packet = &filt->packets[i];
      worker.done = false;
      condvar_signal(worker.cond);
      mutex_unlock(worker.lock);
   }
   // Waiting in list order costs no more than the slowest worker takes: one that finished earlier
   // already has done set and is passed at once.
   for (softfilter_worker &worker : filt->workers)
   {
      mutex_lock(worker.lock);
      while (!worker.done)
         condvar_wait_timeout(worker.cond, worker.lock, -1);
      mutex_unlock(worker.lock);
   }
}
