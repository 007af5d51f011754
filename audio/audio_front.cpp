#include "audio/audio_front.h"

// Until the audio front starts drivers, none runs: samples are dropped and
// the MIDI devices are closed.
bool audio_driver_active;

bool audio_driver_start(bool)
{
   audio_driver_active = false;
   return false;
}

bool audio_driver_stop(void)
{
   return false;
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
