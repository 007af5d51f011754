#ifndef AUDIO_AUDIO_CONVERT_H
#define AUDIO_AUDIO_CONVERT_H

#include <stddef.h>
#include <stdint.h>

// out[i] = in[i] x (gain / 32768).
void audio_convert_s16_to_float(float *out, const int16_t *in, size_t samples, float gain);

// out[i] = in[i] x 32768 toward zero, clamped to [-32768, 32767].
void audio_convert_float_to_s16(int16_t *out, const float *in, size_t samples);

#endif
