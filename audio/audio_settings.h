#ifndef AUDIO_AUDIO_SETTINGS_H
#define AUDIO_AUDIO_SETTINGS_H

// Linear gains of the main output and of the mixer, from the decibel
// settings "audio_volume" and "audio_mixer_volume"; samples are
// multiplied by them. The audio front computes them (audio_front.h).
extern float audio_volume_gain;
extern float audio_mixer_volume_gain;

#endif
