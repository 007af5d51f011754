#include "audio/audio_front.h"

#include <math.h>

#include "audio/audio_driver.h"
#include "audio/audio_settings.h"
#include "configuration.h"
#include "driver.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"

// The driver is started and stopped here; the conversion, resampling and
// mixing path is not built yet, so samples are dropped and the MIDI
// devices stay closed.
bool audio_driver_active;

static struct audio_driver_state audio_state;

void audio_driver_set_volume_db(unsigned kind, float db)
{
   float gain = powf(10.0f, db / 20.0f);
   if (kind == AUDIO_VOLUME_MIXER)
      audio_mixer_volume_gain = gain;
   else
      audio_volume_gain = gain;
}

bool *audio_driver_get_bool_ptr(unsigned id)
{
   return id == AUDIO_BOOL_MUTE ? &audio_mute_enable : NULL;
}

struct audio_driver_state *audio_driver_state_get_ptr(void)
{
   return &audio_state;
}

bool audio_driver_find(void)
{
   const struct settings *settings = config_get_ptr();
   const char *name = settings ? settings->arrays.audio_driver : "null";
   audio_state.driver = audio_drivers[driver_find_index_or_first("audio_driver", "audio", name)];
   return true;
}

bool audio_driver_init_internal(bool threaded)
{
   (void)threaded;
   const struct settings *settings = config_get_ptr();
   audio_driver_active = false;
   if (!settings || !settings->bools.audio_enable)
      return false;
   audio_driver_find();
   unsigned out_rate = settings->uints.audio_out_rate;
   unsigned new_rate = 0;
   audio_state.driver_data =
      audio_state.driver->init(settings->arrays.audio_device[0] ? settings->arrays.audio_device : NULL, out_rate,
                               settings->uints.audio_latency, settings->uints.audio_block_frames, &new_rate);
   if (!audio_state.driver_data)
   {
      log_error("Failed to initialize audio driver. Will continue without audio.\n");
      return false;
   }
   if (new_rate)
      out_rate = new_rate;
   if (audio_state.input_rate > 0.0f)
      audio_state.source_ratio_original = audio_state.source_ratio_current = (double)out_rate / audio_state.input_rate;
   audio_driver_active = true;
   if (audio_state.driver->set_nonblock_state)
      audio_state.driver->set_nonblock_state(audio_state.driver_data, audio_state.nonblock || !settings->bools.audio_sync);
   return true;
}

bool audio_driver_deinit(void)
{
   bool ran = audio_state.driver && audio_state.driver_data;
   if (ran)
   {
      if (audio_state.device_list && audio_state.driver->device_list_free)
         audio_state.driver->device_list_free(audio_state.driver_data, audio_state.device_list);
      audio_state.driver->free(audio_state.driver_data);
   }
   audio_state.device_list = NULL;
   audio_state.driver_data = NULL;
   audio_driver_active = false;
   return ran;
}

void audio_driver_set_nonblocking_state(bool enable)
{
   const struct settings *settings = config_get_ptr();
   audio_state.nonblock = enable;
   if (audio_driver_active && audio_state.driver->set_nonblock_state)
      audio_state.driver->set_nonblock_state(audio_state.driver_data,
                                             enable || (settings && !settings->bools.audio_sync));
}

bool audio_driver_start(bool is_shutdown)
{
   if (!audio_state.driver || !audio_state.driver_data || !audio_state.driver->start ||
       !audio_state.driver->start(audio_state.driver_data, is_shutdown))
   {
      audio_driver_active = false;
      return false;
   }
   return true;
}

bool audio_driver_stop(void)
{
   if (!audio_state.driver || !audio_state.driver_data || !audio_state.driver->alive ||
       !audio_state.driver->alive(audio_state.driver_data))
      return false;
   audio_driver_active = false;
   return audio_state.driver->stop(audio_state.driver_data);
}

void audio_driver_sample(int16_t, int16_t)
{
}

size_t audio_driver_sample_batch(const int16_t *, size_t frames)
{
   return frames < 1024 ? frames : 1024;
}

bool midi_driver_input_enabled(void)
{
   return false;
}

bool midi_driver_output_enabled(void)
{
   return false;
}

bool midi_driver_read(uint8_t *)
{
   return false;
}

bool midi_driver_write(uint8_t, uint32_t)
{
   return false;
}

bool midi_driver_flush(void)
{
   return false;
}
