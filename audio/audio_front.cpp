/*
 * Carries the core's 16-bit stereo sound to the audio driver and manages everything on that path.
 * Single samples are staged and batches come in directly; both end in audio_driver_flush, which
 * converts to float with the gain, filters, resamples, mixes in the mixer's voices and writes to
 * the driver. All of this works on one static state without a lock of its own, so a flush must not
 * run while init, deinit or a filter change rebuilds it. A failed start or write clears
 * audio_driver_active, and flushes then end after the record hook.
 */
#include "audio/audio_front.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "audio/audio_convert.h"
#include "audio/audio_driver.h"
#include "audio/audio_mixer.h"
#include "audio/audio_mixer_stream.h"
#include "audio/audio_resampler.h"
#include "audio/audio_thread_wrapper.h"
#include "audio/dspfilter.h"
#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/dir_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "kelora.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

// The conversion and output buffers hold this many samples per unit of
// "slowmotion_ratio": 2048 input frames at a ratio below 16, both channels.
#define AUDIO_SAMPLES_PER_SLOWMOTION_UNIT 65536
// Slow motion never runs faster than real time: a smaller ratio (0 from an
// empty configuration) is taken as 1.
#define AUDIO_SLOWMOTION_RATIO_FLOOR 1.0f
// At this ratio the 4096 input samples grow to 65536, the whole output buffer at a slow motion
// ratio of 1.
#define AUDIO_MAX_RATIO              16.0

// Static storage starts zeroed, so the first init finds NULL pointers where a later one finds
// buffers to release.
static struct audio_driver_state audio_driver_st;

bool audio_driver_active;
// Kept outside the state, so it survives deinit and init. It runs on whichever thread flushes.
static audio_driver_record_hook_t audio_driver_record_hook;

struct audio_driver_state *audio_driver_state_get_ptr(void)
{
   return &audio_driver_st;
}

// The do-while makes the macro a single statement, and __LINE__ gives the line of the allocation
// check that failed.
#define AUDIO_ALLOC_OR_DIE(ptr)                              \
   do                                                        \
   {                                                         \
      if (!(ptr))                                            \
         log_assert_failed("audio\\audio_driver", __LINE__); \
   } while (0)

// Answers true whether or not the name was found, so the result cannot tell a match from the
// fallback. Names match regardless of case.
bool audio_driver_find(void)
{
   struct settings *settings = config_get_ptr();
   const char *ident = settings ? settings->arrays.audio_driver : "";
   for (unsigned i = 0; audio_drivers[i]; i++)
      if (str_equal_nocase(audio_drivers[i]->ident, ident))
      {
         audio_driver_st.driver = audio_drivers[i];
         return true;
      }

   if (*log_verbosity_flag())
   {
      log_error("Couldn't find any audio driver named \"%s\"\n", ident);
      log_info_always("Available audio drivers are:\n");
      for (unsigned i = 0; audio_drivers[i]; i++)
         log_info_always("\t%s\n", audio_drivers[i]->ident);
      log_warn("Going to default to first audio driver...\n");
   }
   // The first entry is audio_xa, not the null driver, so this choice can still fail to open; init
   // then goes on without audio.
   audio_driver_st.driver = audio_drivers[0];
   return true;
}

// The pointers are cleared as well as freed because the sample callbacks test them to learn
// whether there is a buffer. data_ptr counts samples in the freed buffer and goes back to 0 with
// it.
static void audio_driver_free_buffers(void)
{
   free(audio_driver_st.output_samples_conv_buf);
   audio_driver_st.output_samples_conv_buf = NULL;
   audio_driver_st.output_samples_conv_capacity = 0;
   audio_driver_st.data_ptr = 0;
   free(audio_driver_st.rewind_buf);
   audio_driver_st.rewind_buf = NULL;
   audio_driver_st.rewind_size = 0;
}

// Kept apart from audio_driver_free_buffers because deinit skips this part when audio is disabled;
// the next init then releases it.
static void audio_driver_free_output_path(void)
{
   // The instance has to go back to the resampler that made it, so this comes before the pointers
   // are cleared.
   if (audio_driver_st.resampler && audio_driver_st.resampler_data)
      audio_driver_st.resampler->free(audio_driver_st.resampler_data);
   audio_driver_st.resampler = NULL;
   audio_driver_st.resampler_data = NULL;
   free(audio_driver_st.input_data);
   audio_driver_st.input_data = NULL;
   free(audio_driver_st.output_samples_buf);
   audio_driver_st.output_samples_buf = NULL;
}

// False means only that audio is disabled or there are no settings. A driver or resampler that
// fails still gives true, with audio_driver_active false, so callers must look at that flag to
// know whether sound comes out.
bool audio_driver_init_internal(bool threaded)
{
   struct settings *settings = config_get_ptr();
   struct audio_driver_state *st = &audio_driver_st;
   unsigned new_rate = 0;

   audio_driver_free_buffers();
   audio_driver_free_output_path();
   audio_driver_set_volumes(settings);

   float slowmotion = settings ? settings->floats.slowmotion_ratio : 0.0f;
   // Written as a negated comparison so that NaN takes the floor too.
   if (!(slowmotion >= AUDIO_SLOWMOTION_RATIO_FLOOR))
      slowmotion = AUDIO_SLOWMOTION_RATIO_FLOOR;
   st->slowmotion_ratio = slowmotion;
   // A ratio of 3 gives 196608 samples, or 98304 stereo frames. The float output buffer below gets
   // the same count.
   st->output_samples_conv_capacity = (size_t)(slowmotion * AUDIO_SAMPLES_PER_SLOWMOTION_UNIT);
   st->output_samples_conv_buf = (int16_t *)calloc(st->output_samples_conv_capacity, sizeof(int16_t));
   AUDIO_ALLOC_OR_DIE(st->output_samples_conv_buf);

   // Chunk sizes count samples, not frames: 512 samples are 256 stereo frames.
   st->chunk_block_size = AUDIO_CHUNK_SIZE_BLOCKING;
   st->chunk_nonblock_size = AUDIO_CHUNK_SIZE_NONBLOCKING;
   st->chunk_size = st->chunk_block_size;

   st->rewind_buf = (int16_t *)calloc(AUDIO_REWIND_BUFFER_SAMPLES, sizeof(int16_t));
   AUDIO_ALLOC_OR_DIE(st->rewind_buf);
   st->rewind_size = AUDIO_REWIND_BUFFER_SAMPLES;

   // The staging and rewind buffers exist by now, so with audio disabled the callbacks still work
   // and the record hook still gets its samples from the flush.
   if (!settings || !settings->bools.audio_enable)
   {
      audio_driver_active = false;
      return false;
   }

   audio_driver_find();

   const char *device = *settings->arrays.audio_device ? settings->arrays.audio_device : NULL;
   const unsigned out_rate = settings->uints.audio_out_rate;
   if (threaded)
   {
      log_info("[Audio]: Starting threaded audio driver ...\n");
      // The call gets the addresses of both the driver and the instance pointer, so that the
      // wrapper can take their place. Code further down recognises threaded output by comparing
      // st->driver with &audio_thread.
      if (!audio_thread_init(&st->driver, &st->driver_data, device, out_rate, &new_rate, settings->uints.audio_latency,
                             settings->uints.audio_block_frames, st->driver))
      {
         log_error("Cannot open threaded audio driver ... Exiting ...\n");
         runloop_fatal_error("audio_driver_init_internal()");
      }
   }
   else
      st->driver_data = st->driver->init(device, out_rate, settings->uints.audio_latency,
                                         settings->uints.audio_block_frames, &new_rate);

   // A rate other than 0 is the one the driver opened with in place of the requested one. It is
   // stored before the ratio and the mixer's rate are worked out, since both would otherwise be
   // wrong for the device.
   if (new_rate != 0)
   {
      settings->uints.audio_out_rate = new_rate;
      settings->modified = true;
   }

   audio_driver_active = st->driver_data != NULL;
   if (!st->driver_data)
      log_error("Failed to initialize audio driver. Will continue without audio.\n");

   // Fixes the sample format for the life of this instance: the flush picks floats or 16-bit
   // integers by it.
   st->use_float = audio_driver_active && st->driver->use_float && st->driver->use_float(st->driver_data);

   // Has to follow the setting of audio_driver_active, because audio_driver_set_nonblocking_state
   // leaves the driver alone while that flag is off.
   if (!settings->bools.audio_sync && audio_driver_active)
   {
      audio_driver_set_nonblocking_state(true);
      st->chunk_size = st->chunk_nonblock_size;
   }

   const unsigned output_rate = settings->uints.audio_out_rate;
   // Catches 0, negative rates and NaN alike. With the output rate in its place the ratio becomes
   // 1.
   if (!(st->input_rate > 0.0f))
   {
      log_warn("Input rate is invalid (%.3f Hz). Using output rate (%u Hz).\n", (double)st->input_rate, output_rate);
      st->input_rate = (float)output_rate;
   }

   // An output rate of 0 leaves the ratio at 1 rather than at 0, which no
   // resampler can take.
   st->source_ratio_original = st->source_ratio_current =
      output_rate && st->input_rate > 0.0f ? (double)output_rate / st->input_rate : 1.0;

   // A failure here only silences the output. Init carries on, so the buffers and the mixer are
   // set up all the same.
   if (!audio_resampler_realloc(&st->resampler_data, &st->resampler, settings->arrays.audio_resampler,
                                settings->uints.audio_resampler_quality, st->source_ratio_original))
   {
      log_error("Failed to initialize resampler \"%s\".\n", settings->arrays.audio_resampler);
      audio_driver_active = false;
   }

   st->input_data = (float *)malloc(AUDIO_INPUT_BUFFER_SAMPLES * sizeof(float));
   AUDIO_ALLOC_OR_DIE(st->input_data);
   st->data_ptr = 0;

   // Every buffer is sized for a ratio below 16; beyond it the front runs
   // silent instead of overrunning them.
   if (st->source_ratio_original >= AUDIO_MAX_RATIO)
   {
      // The limit itself is refused too: 48000 Hz out of 3000 Hz in is exactly 16.
      log_error("[Audio]: Output rate %u Hz is 16 times the input rate or more.\n", output_rate);
      audio_driver_active = false;
   }
   st->output_samples_buf = (float *)malloc(st->output_samples_conv_capacity * sizeof(float));
   AUDIO_ALLOC_OR_DIE(st->output_samples_buf);

   st->rate_control = false;
   // Behind the wrapper the ratio stays fixed. Otherwise steering needs buffer_size here and
   // write_avail in the flush; a driver lacking either plays at the original ratio.
   if (!threaded && audio_driver_active && settings->bools.audio_rate_control)
   {
      if (st->driver->buffer_size)
      {
         st->buffer_size = st->driver->buffer_size(st->driver_data);
         // Rate control steers around half the buffer: an empty one gives
         // nothing to steer by.
         st->rate_control = st->buffer_size >= 2;
      }
      else
         log_warn("Audio rate control was desired, but driver does not support needed features.\n");
   }

   // Resetting the count is enough to drop the old history, since the statistics read only entries
   // below it.
   st->free_samples_count = 0;
   // The streams were made for the voices and the rate of the last start.
   audio_driver_mixer_remove_all_streams();
   // The mixer gets the output rate because its voices are added after resampling. The streams are
   // removed first: audio_mixer_init clears the voices without calling their stop callbacks.
   audio_mixer_init(output_rate);

   // At the input rate settled above, before the wrapper's thread flushes.
   audio_driver_dsp_filter_init(settings->paths.audio_dsp_plugin);

   // The wrapper starts last because its thread flushes through everything set up above.
   if (audio_driver_active && threaded)
      audio_driver_start(false);
   return true;
}

// The samples the single-sample callback staged. The flush converts into
// the same buffer: they are copied out first.
static void audio_driver_flush_staged(void)
{
   struct audio_driver_state *st = &audio_driver_st;
   // Staging adds two samples at a time and flushes at chunk_size, which is 2048 at most, so the
   // samples fit. That holds even if the chunk size drops from 2048 to 512 while more than 512 are
   // waiting.
   int16_t staged[AUDIO_CHUNK_SIZE_NONBLOCKING];
   size_t count = st->data_ptr;
   memcpy(staged, st->output_samples_conv_buf, count * sizeof(int16_t));
   st->data_ptr = 0;
   audio_driver_flush(staged, count);
}

// Flushes what is staged, then takes the path down from the driver backwards. With audio disabled
// it returns false early and leaves the resampler and its buffers to the next init.
bool audio_driver_deinit(void)
{
   struct settings *settings = config_get_ptr();
   struct audio_driver_state *st = &audio_driver_st;

   // The driver first: freeing the "audio-thread" wrapper ends its thread,
   // which may be mixing the streams.
   if (st->driver && st->driver_data)
   {
      // What the core made is played before the driver goes.
      if (st->data_ptr && st->output_samples_conv_buf)
         audio_driver_flush_staged();
      // The list is released through the driver's own slot with its instance, so this must come
      // before the instance is freed.
      if (st->device_list && st->driver->device_list_free)
         st->driver->device_list_free(st->driver_data, st->device_list);
      if (st->driver->free)
         st->driver->free(st->driver_data);
   }
   st->device_list = NULL;
   st->driver_data = NULL;
   audio_driver_mixer_remove_all_streams();
   audio_mixer_done();
   audio_driver_free_buffers();
   // driver_data is NULL by now, so this call finds no thread to hold and just drops the chain.
   audio_driver_dsp_filter_free();

   if (!settings || !settings->bools.audio_enable)
   {
      audio_driver_active = false;
      return false;
   }

   audio_driver_free_output_path();
   return true;
}

// The "audio-thread" wrapper flushes on its own thread: while the chain
// changes it is held, when it runs.
static bool audio_driver_hold_thread(void)
{
   struct audio_driver_state *st = &audio_driver_st;
   // True is returned only when a running wrapper was really stopped. The release then restarts
   // just what the hold stopped, and a wrapper that was already stopped stays so.
   if (st->driver != &audio_thread || !st->driver_data || !st->driver->alive(st->driver_data))
      return false;
   return st->driver->stop(st->driver_data);
}

static void audio_driver_release_thread(bool held)
{
   if (held)
      audio_driver_st.driver->start(audio_driver_st.driver_data, false);
}

// The old chain is freed and the new one stored within one hold, so the wrapper's thread cannot
// meet a half-changed chain. The filter is built for the current input rate because the flush
// filters before it resamples.
void audio_driver_dsp_filter_init(const char *path)
{
   const bool held = audio_driver_hold_thread();
   dspfilter_free(audio_driver_st.dsp);
   // Cleared at once, so an empty path leaves NULL and the flush passes the samples on unfiltered.
   audio_driver_st.dsp = NULL;
   if (!str_is_empty(path))
   {
      // Every library beside the filter configuration is a candidate plug-in.
      char folder[PATH_MAX_LENGTH];
      path_copy_basedir(folder, path, sizeof(folder));
      struct string_list *libraries = dir_list_new(folder, "dll", false, false, false, false);
      audio_driver_st.dsp = dspfilter_new(path, libraries, audio_driver_st.input_rate);
      if (!audio_driver_st.dsp)
         log_error("[DSP]: Failed to initialize DSP filter \"%s\".\n", path);
   }
   audio_driver_release_thread(held);
}

void audio_driver_dsp_filter_free(void)
{
   const bool held = audio_driver_hold_thread();
   dspfilter_free(audio_driver_st.dsp);
   audio_driver_st.dsp = NULL;
   audio_driver_release_thread(held);
}

// English answers this message with its label identifier; the log then
// gives the sentence.
static const char *audio_driver_start_failed_text(void)
{
   const char *text = msg_text_get(MSG_FAILED_TO_START_AUDIO_DRIVER);
   if (str_equal(text, msg_label_en(MSG_FAILED_TO_START_AUDIO_DRIVER)))
      return "Failed to start audio driver. Will continue without audio.";
   return text;
}

// Success leaves audio_driver_active as it was: after a failure, starting again does not bring the
// sound back by itself, whereas init sets the flag anew.
bool audio_driver_start(bool is_shutdown)
{
   struct audio_driver_state *st = &audio_driver_st;
   if (!st->driver || !st->driver->start || !st->driver_data || !st->driver->start(st->driver_data, is_shutdown))
   {
      log_error("%s\n", audio_driver_start_failed_text());
      audio_driver_active = false;
      return false;
   }
   return true;
}

// Unlike a failed start, a false answer here leaves audio_driver_active untouched.
bool audio_driver_stop(void)
{
   struct audio_driver_state *st = &audio_driver_st;
   if (!st->driver || !st->driver->stop || !st->driver_data)
      return false;
   if (!st->driver->alive || !st->driver->alive(st->driver_data))
      return false;
   return st->driver->stop(st->driver_data);
}

void audio_driver_set_nonblocking_state(bool enable)
{
   struct settings *settings = config_get_ptr();
   struct audio_driver_state *st = &audio_driver_st;
   // With audio_sync off the driver stays nonblocking even when enable is false. The chunk size
   // follows enable alone.
   if (audio_driver_active && st->driver_data && st->driver->set_nonblock_state)
      st->driver->set_nonblock_state(st->driver_data, (settings && !settings->bools.audio_sync) || enable);
   st->chunk_size = enable ? st->chunk_nonblock_size : st->chunk_block_size;
}

// Rate control: steer the ratio so that the driver's buffer stays half full.
static void audio_driver_readjust_input_rate(void)
{
   const struct settings *settings = config_get_ptr();
   struct audio_driver_state *st = &audio_driver_st;
   // Rate control is only on for a buffer of 2 bytes or more, so half is at least 1 and can be
   // divided by.
   int32_t half = (int32_t)(st->buffer_size / 2);
   int32_t avail = (int32_t)st->driver->write_avail(st->driver_data);
   // The history is a ring: the count keeps growing and the remainder picks the slot, so the
   // 8193rd value overwrites entry 0.
   st->free_samples_buf[st->free_samples_count % AUDIO_BUFFER_HISTORY_SIZE] = avail;
   st->free_samples_count++;
   // Runs from -1 for a full buffer to 1 for an empty one. With 8192 bytes and 6144 free it is
   // (6144 - 4096) / 4096 = 0.5; a delta of 0.005 then gives a factor of 1.0025, and the slightly
   // longer output refills the buffer.
   double direction = (double)(avail - half) / (double)half;
   double factor = 1.0 + direction * (settings ? settings->floats.audio_rate_control_delta : 0.0f);
   // A delta of 1 or more (or none at all) could stop or reverse time: that
   // step is not taken.
   if (factor > 0.0)
      st->source_ratio_current = st->source_ratio_original * factor;
}

void audio_driver_set_record_hook(audio_driver_record_hook_t hook)
{
   audio_driver_record_hook = hook;
}

// Works through the samples in pieces that fit the buffers, each going the whole way to the driver
// before the next begins. The buffers and the resampler are shared by all callers, so only one
// flush may run at a time.
void audio_driver_flush(const int16_t *samples, size_t count)
{
   struct settings *settings = config_get_ptr();
   struct audio_driver_state *st = &audio_driver_st;
   // Muting sends silence instead of skipping the write, so the driver stays fed and the mixer's
   // sounds, added later, are still heard.
   const float gain = settings && settings->bools.audio_mute_enable ? 0.0f : audio_volume_gain;

   // The hook gets the samples as they came, before gain, filter and mixer, so muting does not
   // silence a recording.
   if (audio_driver_record_hook)
      audio_driver_record_hook(samples, count / 2);
   if (runloop_get_paused() || !audio_driver_active || !st->input_data || !st->output_samples_buf || !st->resampler)
      return;

   // Whole frames only: an odd count would swap the channels of every
   // later chunk.
   count &= ~(size_t)1;
   // The flag is tested again for each piece because a failed write clears it inside the loop.
   while (count && audio_driver_active)
   {
      if (st->rate_control && st->driver->write_avail)
         audio_driver_readjust_input_rate();

      double ratio = st->source_ratio_current;
      if (runloop_slowmotion && settings)
      {
         // Read from the live settings on each piece, so a change takes effect at once, up to the
         // ratio at init.
         float slowmotion = settings->floats.slowmotion_ratio;
         if (!(slowmotion >= AUDIO_SLOWMOTION_RATIO_FLOOR))
            slowmotion = AUDIO_SLOWMOTION_RATIO_FLOOR;
         // The buffers were sized for the ratio at init.
         if (slowmotion > st->slowmotion_ratio)
            slowmotion = st->slowmotion_ratio;
         // A slow motion ratio of 2 doubles the output frames for the same input, which plays it
         // at half speed.
         ratio *= slowmotion;
      }

      // As many input frames as the input buffer and, after resampling at
      // this ratio, the output buffer can hold.
      size_t max_out_frames = st->output_samples_conv_capacity / 2;
      // Four frames are kept spare. With 32768 output frames and 48000 / 44100 the result is 30101
      // input frames, so the cap of 2048 below decides; near a ratio of 16 this limit is the
      // smaller one.
      size_t max_in_frames = (size_t)((double)(max_out_frames - 4) / ratio);
      if (max_in_frames > AUDIO_INPUT_BUFFER_SAMPLES / 2)
         max_in_frames = AUDIO_INPUT_BUFFER_SAMPLES / 2;
      // Without this return a piece of no frames would never lower count, and the loop would not
      // end.
      if (max_in_frames == 0)
         return;
      size_t frames = count / 2 < max_in_frames ? count / 2 : max_in_frames;

      audio_convert_s16_to_float(st->input_data, samples, frames * 2, gain);

      struct resampler_data src;
      src.data_in = st->input_data;
      src.input_frames = frames;
      if (st->dsp)
      {
         // The filter reports where its output lies, so the resampler reads from there and not
         // from input_data.
         struct dspfilter_data dsp = {st->input_data, (unsigned)frames, NULL, 0};
         dspfilter_process(st->dsp, &dsp);
         src.data_in = dsp.output;
         // A filter may hand back any number of frames: only what the
         // output buffer takes at this ratio goes on.
         size_t fit = (size_t)((double)(max_out_frames - 4) / ratio);
         src.input_frames = dsp.output_frames < fit ? dsp.output_frames : fit;
      }
      src.data_out = st->output_samples_buf;
      src.output_frames = 0;
      src.ratio = ratio;
      // Sets output_frames, on which the mixer and the write rely: 2048 frames at 48000 / 44100
      // come to about 2229.
      st->resampler->process(st->resampler_data, &src);

      if (audio_driver_mixer_is_active())
      {
         bool mixer_mute = settings && settings->bools.audio_mixer_mute_enable;
         // The override replaces each voice's own volume and is not multiplied with it. At a mixer
         // gain of exactly 1 (0 dB) and unmuted, the voices keep their own volumes.
         bool override = mixer_mute || audio_mixer_volume_gain != 1.0f;
         float mixer_gain = mixer_mute ? 0.0f : audio_mixer_volume_gain;
         audio_mixer_mix(st->output_samples_buf, src.output_frames, mixer_gain, override);
      }

      int64_t written;
      // Sizes are in bytes: 2229 stereo frames make 17832 as floats and 8916 as 16-bit integers.
      if (st->use_float)
         written = st->driver->write(st->driver_data, st->output_samples_buf, src.output_frames * 2 * sizeof(float));
      else
      {
         audio_convert_float_to_s16(st->output_samples_conv_buf, st->output_samples_buf, src.output_frames * 2);
         written =
            st->driver->write(st->driver_data, st->output_samples_conv_buf, src.output_frames * 2 * sizeof(int16_t));
      }
      // Only a negative answer counts as failure. A shorter count is not retried, so what a
      // nonblocking driver does not take is dropped.
      if (written < 0)
         audio_driver_active = false;

      // Advances by the frames taken from the caller, however many the filter or the resampler
      // made of them.
      samples += frames * 2;
      count -= frames * 2;
   }
}

// Stages one stereo frame. At a chunk size of 512 samples every 256th call flushes, and the calls
// between only store.
void audio_driver_sample(int16_t left, int16_t right)
{
   struct audio_driver_state *st = &audio_driver_st;
   if (st->suspended || !st->output_samples_conv_buf)
      return;
   st->output_samples_conv_buf[st->data_ptr++] = left;
   st->output_samples_conv_buf[st->data_ptr++] = right;
   if (st->data_ptr >= st->chunk_size)
      audio_driver_flush_staged();
}

// Returns the frames taken, not those offered: of 1500 it takes 1024, and the caller has to offer
// the other 476 again. While suspended the frames are dropped but still reported as taken, so the
// core carries on as usual.
size_t audio_driver_sample_batch(const int16_t *data, size_t frames)
{
   if (frames > AUDIO_MAX_BATCH_FRAMES)
      frames = AUDIO_MAX_BATCH_FRAMES;
   if (!audio_driver_st.suspended)
      audio_driver_flush(data, frames * 2);
   return frames;
}

// Fills the buffer from its end downwards, right before left, so that each frame reads left then
// right while later frames lie before earlier ones. From a rewind_ptr of 4096 the right sample
// lands at 4095 and the left at 4094. Once fewer than two places remain, frames are dropped.
void audio_driver_sample_rewind(int16_t left, int16_t right)
{
   struct audio_driver_state *st = &audio_driver_st;
   if (st->rewind_ptr < 2 || !st->rewind_buf)
      return;
   st->rewind_buf[--st->rewind_ptr] = right;
   st->rewind_buf[--st->rewind_ptr] = left;
}

// Frame by frame, so that the reversed sound keeps its channels.
size_t audio_driver_sample_batch_rewind(const int16_t *data, size_t frames)
{
   for (size_t i = 0; i < frames; i++)
      audio_driver_sample_rewind(data[2 * i], data[2 * i + 1]);
   // Reports every frame as taken, including those dropped because the buffer was full.
   return frames;
}

void audio_driver_sample_silence(void)
{
   // The "audio-thread" wrapper flushes on its own thread, the mixer with
   // it: a second flusher would share its buffers and resampler.
   if (audio_driver_st.driver == &audio_thread)
      return;
   const struct kelo_system_av_info *av_info = runloop_av_info_ptr();
   // The constant counts samples here, so one block is 512 stereo frames.
   static const int16_t silence[AUDIO_MAX_BATCH_FRAMES] = {0};
   const double fps = av_info->timing.frame_rate;
   const double sample_rate = av_info->timing.audio_rate;

   // No frame rate (no core yet) or no sample rate: no frame to fill.
   if (!(fps > 0.0) || !(sample_rate > 0.0))
      return;
   // The factor 2 is for the two channels: 48000 Hz at 60 frames per second gives 1600 samples,
   // sent as 1024 and then 576.
   size_t count = (size_t)(2.0 * sample_rate / fps);
   while (count > AUDIO_MAX_BATCH_FRAMES)
   {
      audio_driver_flush(silence, AUDIO_MAX_BATCH_FRAMES);
      count -= AUDIO_MAX_BATCH_FRAMES;
   }
   audio_driver_flush(silence, count);
}

// Turns decibels into a linear factor, 10 to the power of db / 20: 0 dB gives 1, 20 dB gives 10
// and -6 dB about 0.5. Other kinds change nothing.
void audio_driver_set_volume_db(unsigned kind, float db)
{
   switch (kind)
   {
      case AUDIO_VOLUME_MAIN:
         audio_volume_gain = powf(10.0f, db * 0.05f);
         break;
      case AUDIO_VOLUME_MIXER:
         audio_mixer_volume_gain = powf(10.0f, db * 0.05f);
         break;
      default:
         break;
   }
}

void audio_driver_set_volumes(const struct settings *settings)
{
   if (!settings)
      return;
   audio_driver_set_volume_db(AUDIO_VOLUME_MAIN, settings->floats.audio_volume);
   audio_driver_set_volume_db(AUDIO_VOLUME_MIXER, settings->floats.audio_mixer_volume);
}

// The pointer leads into the live settings, so a value written through it steers the next rate
// adjustment.
float *audio_driver_get_rate_control_delta_ptr(void)
{
   struct settings *settings = config_get_ptr();
   return settings ? &settings->floats.audio_rate_control_delta : NULL;
}

// The flush reads the mute flag on each call, so a write through this pointer is heard from the
// next flush on.
bool *audio_driver_get_bool_ptr(unsigned id)
{
   struct settings *settings = config_get_ptr();
   return id == AUDIO_BOOL_MUTE && settings ? &settings->bools.audio_mute_enable : NULL;
}

const char *audio_driver_list_options(void)
{
   // One static buffer serves every call and is rebuilt each time, so the result is not the
   // caller's to free. strlcat cuts a list longer than 255 characters.
   static char options[256];
   options[0] = '\0';
   for (unsigned i = 0; audio_drivers[i]; i++)
   {
      if (i)
         strlcat(options, "|", sizeof(options));
      strlcat(options, audio_drivers[i]->ident, sizeof(options));
   }
   return options;
}

// The history holds free bytes, so high values mean an almost empty buffer and low ones an almost
// full one.
bool audio_driver_compute_buffer_statistics(struct audio_statistics *stats)
{
   const struct audio_driver_state *st = &audio_driver_st;
   uint32_t samples = (uint32_t)st->free_samples_count;
   if (samples > AUDIO_BUFFER_HISTORY_SIZE)
      samples = AUDIO_BUFFER_HISTORY_SIZE;
   // A zero buffer size would make every percentage a division by zero.
   if (!stats || samples < 3 || st->buffer_size == 0)
      return false;

   stats->samples = (int32_t)st->free_samples_count;

   // Entry 0 is left out: the first write_avail is taken before the
   // driver has played anything.
   int64_t sum = 0;
   for (uint32_t i = 1; i < samples; i++)
      sum += st->free_samples_buf[i];
   int64_t avg = sum / (samples - 1);

   uint64_t deviation = 0;
   for (uint32_t i = 1; i < samples; i++)
   {
      int64_t diff = avg - st->free_samples_buf[i];
      deviation += (uint64_t)(diff * diff);
   }
   // With entry 0 left out there are samples - 1 values, and the sample deviation divides by one
   // less. The test for at least 3 keeps that divisor above 0.
   double stddev = sqrt((double)deviation / (samples - 2));

   const int64_t size = st->buffer_size;
   uint32_t low_water = 0, high_water = 0;
   for (uint32_t i = 1; i < samples; i++)
   {
      // Three quarters or more free means little sound is left to play; a quarter or less means
      // the next write may have to wait.
      if (st->free_samples_buf[i] >= (3 * size) / 4)
         low_water++;
      if (st->free_samples_buf[i] <= size / 4)
         high_water++;
   }

   // Saturation is the filled share: 2048 bytes free on average out of 8192 gives 75 percent.
   stats->average_buffer_saturation = (float)((1.0 - (double)avg / size) * 100.0);
   stats->std_deviation_percentage = (float)(stddev / size * 100.0);
   // The division is between integers, so both shares are whole percents rounded down: 1 of 300
   // counts as 0.
   stats->close_to_underrun = (float)((100 * low_water) / (samples - 1));
   stats->close_to_blocking = (float)((100 * high_water) / (samples - 1));
   return true;
}
