/*
 * Holds the output gains; 1.0 leaves samples unchanged when multiplied.
 */
#include "audio/audio_settings.h"

float audio_volume_gain = 1.0f;
float audio_mixer_volume_gain = 1.0f;
