/* The video filter plug-ins of the tests, built as plain C against the
   public header like any plug-in from elsewhere. One source, chosen by a
   define:
   SOFTFILTER_TEST_SCALE2X  "scale2x": nearest 2x for both formats, its
                            rows split over the threads it is given;
   SOFTFILTER_TEST_TO_XRGB  "to_xrgb": takes RGB565, gives XRGB8888;
   SOFTFILTER_TEST_ZERO     "zero": asks for no thread;
   SOFTFILTER_TEST_OLD_API  "old": another api_version;
   SOFTFILTER_TEST_NONE     a library that is no filter.
   Options: "log" (a file the plug-in writes what it did to at destroy),
   "mark" (written there too), "threads" (the 2x filter's worker count in
   place of the one it is given), "lie" (non-zero: reports an output larger
   than its maximum for every size but the maximum), "scanlines" (non-zero:
   the 2x filter's second row of each pair at half brightness), "shrink"
   (non-zero: the 2x filter halves the picture instead). */

#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gfx/softfilter.h"

#define TEST_MAX_THREADS 64
#define TEST_MAX_ENDED   1024

/* Threads that ended while the library was loaded, told by the loader;
   a test that holds the library reads them after the host let it go. */
static volatile LONG ended_count;
static DWORD ended_ids[TEST_MAX_ENDED];

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
   (void)instance;
   (void)reserved;
   if (reason == DLL_THREAD_DETACH)
   {
      LONG slot = InterlockedIncrement(&ended_count) - 1;
      if (slot < TEST_MAX_ENDED)
         ended_ids[slot] = GetCurrentThreadId();
   }
   return TRUE;
}

__declspec(dllexport) int test_softfilter_thread_ended(DWORD id)
{
   LONG count = ended_count < TEST_MAX_ENDED ? ended_count : TEST_MAX_ENDED;
   for (LONG i = 0; i < count; i++)
      if (ended_ids[i] == id)
         return 1;
   return 0;
}

#ifndef SOFTFILTER_TEST_NONE

struct test_thread
{
   struct test_filter *filter;
   void *output;
   size_t output_stride;
   const void *input;
   size_t input_stride;
   unsigned width;
   unsigned first_row;
   unsigned rows;
   DWORD thread_id;
};

struct test_filter
{
   unsigned in_bits;
   unsigned max_width, max_height;
   unsigned threads;
   int mark;
   int lie;
   int scanlines;
   int shrink;
   char *log;
   unsigned frames;
   struct test_thread work[TEST_MAX_THREADS];
};

/* The ids of the threads that ran the last frame, for the tests. */
static DWORD last_workers[TEST_MAX_THREADS];
static unsigned last_worker_count;

__declspec(dllexport) unsigned test_softfilter_workers(DWORD *ids, unsigned size)
{
   unsigned n = last_worker_count < size ? last_worker_count : size;
   memcpy(ids, last_workers, n * sizeof(*ids));
   return n;
}

#if defined(SOFTFILTER_TEST_TO_XRGB)
#define TEST_SCALE 1
#else
#define TEST_SCALE 2
#endif

static unsigned test_input_formats(void)
{
#if defined(SOFTFILTER_TEST_TO_XRGB)
   return SOFTFILTER_FMT_RGB565;
#else
   return SOFTFILTER_FMT_RGB565 | SOFTFILTER_FMT_XRGB8888;
#endif
}

static unsigned test_output_formats(unsigned input)
{
#if defined(SOFTFILTER_TEST_TO_XRGB)
   (void)input;
   return SOFTFILTER_FMT_XRGB8888;
#else
   return input;
#endif
}

static void *test_create(const struct config_userdata_interface *config, unsigned in_bits, unsigned out_bits,
                         unsigned max_width, unsigned max_height, unsigned threads, unsigned cpu_features,
                         void *userdata)
{
   (void)out_bits;
   (void)cpu_features;
   struct test_filter *filter = (struct test_filter *)calloc(1, sizeof(*filter));
   if (!filter)
      return NULL;
   filter->in_bits = in_bits;
   filter->max_width = max_width;
   filter->max_height = max_height;
   int32_t value = 0;
#if defined(SOFTFILTER_TEST_SCALE2X)
   config->get_int(userdata, "threads", &value, (int32_t)threads);
   threads = value > 0 ? (unsigned)value : threads;
   filter->threads = threads > TEST_MAX_THREADS ? TEST_MAX_THREADS : threads;
#elif defined(SOFTFILTER_TEST_ZERO)
   (void)threads;
   filter->threads = 0;
#else
   (void)threads;
   filter->threads = 1;
#endif
   config->get_int(userdata, "mark", &value, -1);
   filter->mark = (int)value;
   config->get_int(userdata, "lie", &value, 0);
   filter->lie = (int)value;
   config->get_int(userdata, "scanlines", &value, 0);
   filter->scanlines = (int)value;
   config->get_int(userdata, "shrink", &value, 0);
   filter->shrink = (int)value;
   char *log = NULL;
   config->get_string(userdata, "log", &log, "");
   if (log && log[0])
      filter->log = log;
   else
      config->free(log);
   return filter;
}

static void test_destroy(void *data)
{
   struct test_filter *filter = (struct test_filter *)data;
   if (filter->log)
   {
      FILE *file = fopen(filter->log, "wb");
      if (file)
      {
         fprintf(file, "mark %d\nframes %u\n", filter->mark, filter->frames);
         for (unsigned i = 0; i < filter->threads; i++)
            fprintf(file, "rows %u-%u on thread %lu\n", filter->work[i].first_row,
                    filter->work[i].first_row + filter->work[i].rows, (unsigned long)filter->work[i].thread_id);
         fclose(file);
      }
      free(filter->log);
   }
   free(filter);
}

static unsigned test_num_threads(void *data)
{
   return ((struct test_filter *)data)->threads;
}

static void test_output_size(void *data, unsigned *out_width, unsigned *out_height, unsigned width, unsigned height)
{
   const struct test_filter *filter = (const struct test_filter *)data;
   if (filter->lie && (width != filter->max_width || height != filter->max_height))
   {
      width = filter->max_width + 8;
      height = filter->max_height + 8;
   }
   if (filter->shrink)
   {
      *out_width = width / 2;
      *out_height = height / 2;
      return;
   }
   *out_width = width * TEST_SCALE;
   *out_height = height * TEST_SCALE;
}

/* Every second pixel of every second row; rows are the output's. */
static void test_work_shrink(struct test_filter *filter, struct test_thread *share)
{
   const unsigned bytes = filter->in_bits == SOFTFILTER_FMT_XRGB8888 ? 4 : 2;
   for (unsigned y = share->first_row; y < share->first_row + share->rows; y++)
   {
      const uint8_t *in_row = (const uint8_t *)share->input + 2 * y * share->input_stride;
      uint8_t *out_row = (uint8_t *)share->output + y * share->output_stride;
      for (unsigned x = 0; x < share->width / 2; x++)
         memcpy(out_row + x * bytes, in_row + 2 * x * bytes, bytes);
   }
}

static void test_work(void *data, void *packet)
{
   struct test_filter *filter = (struct test_filter *)data;
   struct test_thread *share = (struct test_thread *)packet;
   share->thread_id = GetCurrentThreadId();
   last_workers[share - filter->work] = share->thread_id;
   if (filter->shrink)
   {
      test_work_shrink(filter, share);
      return;
   }
   for (unsigned y = share->first_row; y < share->first_row + share->rows; y++)
   {
      const uint8_t *in_row = (const uint8_t *)share->input + y * share->input_stride;
      for (unsigned dy = 0; dy < TEST_SCALE; dy++)
      {
         uint8_t *out_row = (uint8_t *)share->output + (y * TEST_SCALE + dy) * share->output_stride;
         const int dim = filter->scanlines && dy == 1;
         for (unsigned x = 0; x < share->width; x++)
         {
            if (filter->in_bits == SOFTFILTER_FMT_XRGB8888)
            {
               uint32_t pixel = ((const uint32_t *)in_row)[x];
               if (dim)
                  pixel = (pixel >> 1) & 0x7F7F7F;
               for (unsigned dx = 0; dx < TEST_SCALE; dx++)
                  ((uint32_t *)out_row)[x * TEST_SCALE + dx] = pixel;
            }
            else
            {
               uint16_t pixel = ((const uint16_t *)in_row)[x];
#if defined(SOFTFILTER_TEST_TO_XRGB)
               uint32_t r = (pixel >> 11) & 0x1F, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
               ((uint32_t *)out_row)[x] = ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
#else
               if (dim)
                  pixel = (uint16_t)((pixel >> 1) & 0x7BEF);
               for (unsigned dx = 0; dx < TEST_SCALE; dx++)
                  ((uint16_t *)out_row)[x * TEST_SCALE + dx] = pixel;
#endif
            }
         }
      }
   }
}

static void test_packets(void *data, struct softfilter_work_packet *packets, void *output, size_t output_stride,
                         const void *input, unsigned width, unsigned height, size_t input_stride)
{
   struct test_filter *filter = (struct test_filter *)data;
   filter->frames++;
   last_worker_count = filter->threads;
   /* The rows in even shares, the remainder to the first ones. */
   if (filter->shrink)
      height /= 2;
   unsigned row = 0;
   for (unsigned i = 0; i < filter->threads; i++)
   {
      struct test_thread *share = &filter->work[i];
      unsigned rows = height / filter->threads + (i < height % filter->threads ? 1 : 0);
      share->filter = filter;
      share->output = output;
      share->output_stride = output_stride;
      share->input = input;
      share->input_stride = input_stride;
      share->width = width;
      share->first_row = row;
      share->rows = rows;
      row += rows;
      packets[i].work = test_work;
      packets[i].thread_data = share;
   }
}

static const struct softfilter_implementation test_implementation = {
   .query_input_formats = test_input_formats,
   .query_output_formats = test_output_formats,
   .create = test_create,
   .destroy = test_destroy,
   .query_num_threads = test_num_threads,
   .query_output_size = test_output_size,
   .get_work_packets = test_packets,
#if defined(SOFTFILTER_TEST_OLD_API)
   .api_version = 1,
#else
   .api_version = SOFTFILTER_API_VERSION,
#endif
#if defined(SOFTFILTER_TEST_SCALE2X)
   .ident = "Test 2x",
   .short_ident = "scale2x",
#elif defined(SOFTFILTER_TEST_TO_XRGB)
   .ident = "Test RGB565 to XRGB8888",
   .short_ident = "to_xrgb",
#elif defined(SOFTFILTER_TEST_ZERO)
   .ident = "Test no threads",
   .short_ident = "zero",
#else
   .ident = "Test other version",
   .short_ident = "old",
#endif
};

__declspec(dllexport) const struct softfilter_implementation *softfilter_get_implementation(unsigned cpu_features)
{
   (void)cpu_features;
   return &test_implementation;
}

#endif
