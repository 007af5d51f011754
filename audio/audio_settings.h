#ifndef AUDIO_AUDIO_SETTINGS_H
#define AUDIO_AUDIO_SETTINGS_H

#include <stdbool.h>

// The audio front's values that configuration keys of the same names are
// bound to; the configuration load and save read and write them directly.
extern bool audio_mute_enable;
extern bool audio_mixer_mute_enable;
extern float audio_rate_control_delta;

// Linear gains of the main output and of the mixer, from the decibel
// settings "audio_volume" and "audio_mixer_volume"; samples are
// multiplied by them.
extern float audio_volume_gain;
extern float audio_mixer_volume_gain;

#endif
