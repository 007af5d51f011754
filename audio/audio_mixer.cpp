#include "audio/audio_mixer.h"

#include <malloc.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>

#include "audio/audio_resampler.h"
#include "audio/tracker_replay.h"
#include "kelora-common/formats/wav/kwav.h"

// A module that has not come back to a row it played after this much
// audio is taken as one that never ends: its duration is not counted on.
#define AUDIO_MIXER_MOD_MAX_SECONDS (2 * 3600)
// Input frames handed to the resampler at a time when a WAV is converted,
// at a ratio of 1; fewer at higher ratios.
#define AUDIO_MIXER_RESAMPLE_CHUNK 4096

struct audio_mixer_sound
{
   enum audio_mixer_type type;
   struct
   {
      uint64_t frames;
      float *pcm; // interleaved stereo, 16-byte aligned
   } wav;
   struct
   {
      size_t size;
      void *data; // the file
   } mod;
};

struct audio_mixer_voice
{
   bool repeat;
   enum audio_mixer_type type; // NONE: free
   float volume;
   struct audio_mixer_sound *sound;
   audio_mixer_stop_cb_t stop_cb;
   struct
   {
      uint64_t position; // samples
   } wav;
   // Kept when the voice stops, and replaced by the next module it plays.
   struct
   {
      int position;          // samples read from the tick in buffer
      int samples;           // samples of the tick still to read
      int buffer_samples;    // capacity
      int32_t *buffer;       // 16-byte aligned
      int64_t song_frames;   // the song's length
      int64_t frames_to_end; // of the song, after the tick in buffer
      struct replay *stream;
      struct module *module;
   } mod;
};

static std::recursive_mutex audio_mixer_mutex;
static struct audio_mixer_voice audio_mixer_voices[AUDIO_MIXER_MAX_VOICES];
static unsigned audio_mixer_rate;

void audio_mixer_lock(void)
{
   audio_mixer_mutex.lock();
}

void audio_mixer_unlock(void)
{
   audio_mixer_mutex.unlock();
}

static void audio_mixer_release_mod(struct audio_mixer_voice *voice)
{
   _aligned_free(voice->mod.buffer);
   dispose_replay(voice->mod.stream);
   module_dispose(voice->mod.module);
   voice->mod = {};
}

void audio_mixer_done(void)
{
   std::lock_guard<std::recursive_mutex> hold(audio_mixer_mutex);
   for (struct audio_mixer_voice &voice : audio_mixer_voices)
   {
      audio_mixer_release_mod(&voice);
      voice = {};
   }
}

void audio_mixer_init(unsigned rate)
{
   std::lock_guard<std::recursive_mutex> hold(audio_mixer_mutex);
   audio_mixer_done();
   audio_mixer_rate = rate;
}

// 8-bit unsigned or 16-bit signed, one or two channels, to interleaved
// stereo float; false for any other layout.
static bool audio_mixer_load_wav_float(const struct wav_data *wav, float *pcm, uint64_t frames)
{
   const unsigned channels = wav->num_channels;
   if (channels != 1 && channels != 2)
      return false;
   for (uint64_t f = 0; f < frames; f++)
      for (unsigned c = 0; c < 2; c++)
      {
         uint64_t at = f * channels + (channels == 2 ? c : 0);
         float v;
         if (wav->bits_per_sample == 8)
            v = (float)((const uint8_t *)wav->samples)[at] / 255.0f * 2.0f - 1.0f;
         else
            v = ((float)((const int16_t *)wav->samples)[at] + 32768.0f) / 65535.0f * 2.0f - 1.0f;
         pcm[f * 2 + c] = v;
      }
   return true;
}

// Floats, rounded up to whole 16-float blocks, 16-byte aligned and zeroed;
// NULL when the count does not fit in memory.
static float *audio_mixer_alloc_pcm(uint64_t samples)
{
   uint64_t rounded = (samples + 15) & ~(uint64_t)15;
   if (!rounded || rounded > SIZE_MAX / sizeof(float))
      return NULL;
   float *pcm = (float *)_aligned_malloc((size_t)rounded * sizeof(float), 16);
   if (pcm)
      memset(pcm, 0, (size_t)rounded * sizeof(float));
   return pcm;
}

// Resamples frames of in to the mixer's rate into a new buffer of the
// computed capacity (frames x 2 x ratio + 4 samples). The resampler may
// report slightly more than that for a long sound: it goes chunk by chunk
// through a scratch buffer and keeps what fits, so that the length is
// what it reported, never past the capacity, and the rest stays silent.
static float *audio_mixer_resample(const float *in, uint64_t frames, float ratio, uint64_t *out_frames)
{
   const uint64_t capacity = (uint64_t)((double)(frames * 2) * ratio) + 4;
   float *pcm = audio_mixer_alloc_pcm(capacity);
   void *resampler = NULL;
   const struct audio_resampler_driver *driver = NULL;
   if (!pcm || !audio_resampler_realloc(&resampler, &driver, NULL, RESAMPLER_QUALITY_DONTCARE, ratio))
   {
      _aligned_free(pcm);
      return NULL;
   }

   const size_t chunk = std::max<size_t>(1, (size_t)(AUDIO_MIXER_RESAMPLE_CHUNK / std::max(1.0f, ratio)));
   // Twice the frames the ratio promises, and some, for every chunk.
   const size_t scratch_frames = (size_t)ceil((double)chunk * ratio) * 2 + 64;
   float *scratch = (float *)malloc(scratch_frames * 2 * sizeof(float));
   if (!scratch)
   {
      driver->free(resampler);
      _aligned_free(pcm);
      return NULL;
   }

   uint64_t written = 0;
   for (uint64_t at = 0; at < frames; at += chunk)
   {
      struct resampler_data data = {};
      data.data_in = in + at * 2;
      data.data_out = scratch;
      data.input_frames = (size_t)std::min<uint64_t>(chunk, frames - at);
      data.ratio = ratio;
      driver->process(resampler, &data);
      uint64_t keep =
         std::min<uint64_t>(std::min<uint64_t>(data.output_frames, scratch_frames), capacity / 2 - written);
      memcpy(pcm + written * 2, scratch, (size_t)keep * 2 * sizeof(float));
      written += keep;
   }
   free(scratch);
   driver->free(resampler);
   *out_frames = written;
   return pcm;
}

struct audio_mixer_sound *audio_mixer_load_wav(const void *buffer, size_t size)
{
   struct wav_data wav;
   if (wav_parse(&wav, buffer, size) < 0)
      return NULL;

   float *pcm = NULL;
   uint64_t frames = wav.num_samples;
   const unsigned rate = audio_mixer_rate;
   // No frame, or no rate to convert from or to: nothing to play.
   if (frames && wav.sample_rate && rate && frames <= SIZE_MAX / 2)
   {
      pcm = audio_mixer_alloc_pcm(frames * 2);
      if (pcm && !audio_mixer_load_wav_float(&wav, pcm, frames))
      {
         _aligned_free(pcm);
         pcm = NULL;
      }
   }
   free(wav.samples);

   if (pcm && wav.sample_rate != rate)
   {
      float ratio = (float)rate / (float)wav.sample_rate;
      float *resampled = audio_mixer_resample(pcm, frames, ratio, &frames);
      _aligned_free(pcm);
      pcm = resampled;
   }

   struct audio_mixer_sound *sound = NULL;
   if (pcm && frames)
      sound = (struct audio_mixer_sound *)calloc(1, sizeof(*sound));
   if (!sound)
   {
      _aligned_free(pcm);
      return NULL;
   }
   sound->type = AUDIO_MIXER_TYPE_WAV;
   sound->wav.frames = frames;
   sound->wav.pcm = pcm;
   return sound;
}

struct audio_mixer_sound *audio_mixer_load_mod(void *buffer, size_t size)
{
   struct audio_mixer_sound *sound = (struct audio_mixer_sound *)calloc(1, sizeof(*sound));
   if (!sound)
   {
      free(buffer);
      return NULL;
   }
   sound->type = AUDIO_MIXER_TYPE_MOD;
   sound->mod.size = size;
   sound->mod.data = buffer;
   return sound;
}

void audio_mixer_destroy(struct audio_mixer_sound *sound)
{
   if (!sound)
      return;
   _aligned_free(sound->wav.pcm);
   free(sound->mod.data);
   free(sound);
}

enum audio_mixer_type audio_mixer_sound_type(const struct audio_mixer_sound *sound)
{
   return sound ? sound->type : AUDIO_MIXER_TYPE_NONE;
}

uint64_t audio_mixer_sound_frames(const struct audio_mixer_sound *sound)
{
   return sound && sound->type == AUDIO_MIXER_TYPE_WAV ? sound->wav.frames : 0;
}

// The song's frames up to where it comes back to a row it played (its
// end), from the start; 0 when it does not end within the bound.
static int64_t audio_mixer_mod_duration(struct replay *stream)
{
   const int64_t bound = (int64_t)audio_mixer_rate * AUDIO_MIXER_MOD_MAX_SECONDS;
   int64_t frames = 0;
   int count = 0;
   replay_seek(stream);
   // A tick counts a frame at least: at a rate of a few Hz a fast tempo's
   // ticks hold none, and the bound must still come.
   while (count < 1 && frames <= bound)
   {
      frames += std::max(1, replay_calculate_tick_len(stream));
      count = replay_tick(stream);
   }
   replay_seek(stream);
   return count < 1 ? 0 : frames;
}

static bool audio_mixer_play_mod(struct audio_mixer_sound *sound, struct audio_mixer_voice *voice)
{
   char error[MODULE_ERROR_SIZE] = "";
   struct module *module = module_load((const uint8_t *)sound->mod.data, sound->mod.size, error);
   if (!module)
   {
      printf("audio_mixer_play_mod module_load() failed with error: %s\n", error);
      return false;
   }
   // The voice's previous module goes with its replayer: that one plays
   // from it.
   dispose_replay(voice->mod.stream);
   voice->mod.stream = NULL;
   module_dispose(voice->mod.module);
   voice->mod.module = module;

   struct replay *stream = new_replay(module, (int)audio_mixer_rate, true);
   if (!stream)
   {
      printf("audio_mixer_play_mod new_replay() failed\n");
      audio_mixer_release_mod(voice);
      return false;
   }

   const int buffer_samples = replay_tick_buffer_len((int)audio_mixer_rate);
   int32_t *buffer = (int32_t *)_aligned_malloc((size_t)buffer_samples * sizeof(int32_t), 16);
   if (!buffer)
   {
      printf("audio_mixer_play_mod cannot allocate mod_buffer !\n");
      dispose_replay(stream);
      audio_mixer_release_mod(voice);
      return false;
   }

   int64_t duration = audio_mixer_mod_duration(stream);
   if (!duration)
   {
      printf("audio_mixer_play_mod cannot retrieve duration !\n");
      _aligned_free(buffer);
      dispose_replay(stream);
      audio_mixer_release_mod(voice);
      return false;
   }

   _aligned_free(voice->mod.buffer);
   voice->mod.position = 0;
   voice->mod.samples = 0;
   voice->mod.buffer_samples = buffer_samples;
   voice->mod.buffer = buffer;
   voice->mod.stream = stream;
   voice->mod.song_frames = duration;
   voice->mod.frames_to_end = duration;
   return true;
}

struct audio_mixer_voice *audio_mixer_play(struct audio_mixer_sound *sound, bool repeat, float volume,
                                           audio_mixer_stop_cb_t stop_cb)
{
   std::lock_guard<std::recursive_mutex> hold(audio_mixer_mutex);
   // Nothing plays before the front first gives the mixer its rate.
   if (!sound || !audio_mixer_rate)
      return NULL;
   struct audio_mixer_voice *voice = NULL;
   for (struct audio_mixer_voice &v : audio_mixer_voices)
      if (v.type == AUDIO_MIXER_TYPE_NONE)
      {
         voice = &v;
         break;
      }
   if (!voice)
      return NULL;

   switch (sound->type)
   {
      case AUDIO_MIXER_TYPE_WAV:
         voice->wav.position = 0;
         break;
      case AUDIO_MIXER_TYPE_MOD:
         if (!audio_mixer_play_mod(sound, voice))
            return NULL;
         break;
      default:
         return NULL;
   }
   voice->repeat = repeat;
   voice->volume = volume;
   voice->type = sound->type;
   voice->sound = sound;
   voice->stop_cb = stop_cb;
   return voice;
}

void audio_mixer_stop(struct audio_mixer_voice *voice)
{
   if (!voice)
      return;
   std::lock_guard<std::recursive_mutex> hold(audio_mixer_mutex);
   voice->type = AUDIO_MIXER_TYPE_NONE;
   if (voice->stop_cb)
      voice->stop_cb(voice->sound, AUDIO_MIXER_SOUND_STOPPED);
}

void audio_mixer_voice_set_volume(struct audio_mixer_voice *voice, float volume)
{
   if (!voice)
      return;
   std::lock_guard<std::recursive_mutex> hold(audio_mixer_mutex);
   voice->volume = volume;
}

// The voice's sound ended: its callback hears it, then the voice is free.
static void audio_mixer_voice_finished(struct audio_mixer_voice *voice)
{
   if (voice->stop_cb)
      voice->stop_cb(voice->sound, AUDIO_MIXER_SOUND_FINISHED);
   voice->type = AUDIO_MIXER_TYPE_NONE;
}

static void audio_mixer_mix_wav(float *buffer, size_t frames, struct audio_mixer_voice *voice, float volume)
{
   const struct audio_mixer_sound *sound = voice->sound;
   const float *pcm = sound->wav.pcm;
   uint64_t need = (uint64_t)frames * 2;
   uint64_t remaining = sound->wav.frames * 2 - voice->wav.position;
   while (remaining < need)
   {
      for (uint64_t i = 0; i < remaining; i++)
         buffer[i] += pcm[voice->wav.position + i] * volume;
      buffer += remaining;
      need -= remaining;
      if (!voice->repeat)
      {
         audio_mixer_voice_finished(voice);
         return;
      }
      if (voice->stop_cb)
         voice->stop_cb(voice->sound, AUDIO_MIXER_SOUND_REPEATED);
      voice->wav.position = 0;
      remaining = sound->wav.frames * 2;
   }
   for (uint64_t i = 0; i < need; i++)
      buffer[i] += pcm[voice->wav.position + i] * volume;
   voice->wav.position += need;
}

// The next tick into the voice's buffer; false when the song ended and the
// voice does not repeat (it is free then).
static bool audio_mixer_mod_refill(struct audio_mixer_voice *voice)
{
   // The replayer itself plays on past the end, back where the song loops:
   // the end is where its counted length runs out.
   if (voice->mod.frames_to_end <= 0)
   {
      if (!voice->repeat)
      {
         audio_mixer_voice_finished(voice);
         return false;
      }
      if (voice->stop_cb)
         voice->stop_cb(voice->sound, AUDIO_MIXER_SOUND_REPEATED);
      replay_seek(voice->mod.stream);
      voice->mod.frames_to_end = voice->mod.song_frames;
   }
   int tick = replay_get_audio(voice->mod.stream, voice->mod.buffer);
   // A tick of no sound ends the song, looped or not: it would never fill
   // the mix.
   if (tick <= 0)
   {
      audio_mixer_voice_finished(voice);
      return false;
   }
   voice->mod.frames_to_end -= tick;
   voice->mod.position = 0;
   voice->mod.samples = tick * 2;
   return true;
}

static void audio_mixer_mix_mod(float *buffer, size_t frames, struct audio_mixer_voice *voice, float volume)
{
   size_t need = frames * 2;
   while (need)
   {
      if (voice->mod.samples <= 0 && !audio_mixer_mod_refill(voice))
         return;
      size_t take = std::min(need, (size_t)voice->mod.samples);
      const int32_t *in = voice->mod.buffer + voice->mod.position;
      for (size_t i = 0; i < take; i++)
         buffer[i] += ((float)((int)((float)in[i] * volume) + 32768) / 65535.0f) * 2.0f - 1.0f;
      buffer += take;
      need -= take;
      voice->mod.position += (int)take;
      voice->mod.samples -= (int)take;
   }
}

void audio_mixer_mix(float *buffer, size_t frames, float volume_override, bool override)
{
   std::lock_guard<std::recursive_mutex> hold(audio_mixer_mutex);
   for (struct audio_mixer_voice &voice : audio_mixer_voices)
   {
      float volume = override ? volume_override : voice.volume;
      switch (voice.type)
      {
         case AUDIO_MIXER_TYPE_WAV:
            audio_mixer_mix_wav(buffer, frames, &voice, volume);
            break;
         case AUDIO_MIXER_TYPE_MOD:
            audio_mixer_mix_mod(buffer, frames, &voice, volume);
            break;
         default:
            break;
      }
   }
   for (size_t i = 0; i < frames * 2; i++)
      buffer[i] = std::clamp(buffer[i], -1.0f, 1.0f);
}
