#include "audio/audio_settings.h"

bool audio_mute_enable;
bool audio_mixer_mute_enable;
float audio_rate_control_delta = 0.005f;
float audio_volume_gain = 1.0f;
float audio_mixer_volume_gain = 1.0f;
