#include "audio/audio_mixer_stream.h"

#include <stddef.h>

#include "kelora-common/string/stdstring.h"

bool audio_driver_mixer_extension_supported(const char *ext)
{
   static const char *const kinds[] = {"mod", "s3m", "xm", "wav"};
   if (!ext)
      return false;
   for (const char *kind : kinds)
      if (str_equal_nocase(ext, kind))
         return true;
   return false;
}

// No sound is ever loaded into a slot yet (the mixer's sound loaders and
// voices come with the mixer itself): every slot is empty, so there is
// nothing to play or stop.

enum audio_mixer_state audio_driver_mixer_get_stream_state(unsigned)
{
   return AUDIO_STREAM_STATE_NONE;
}

const char *audio_driver_mixer_get_stream_name(unsigned)
{
   return NULL;
}

float audio_driver_mixer_get_stream_volume(unsigned)
{
   return 0.0f;
}

void audio_driver_mixer_play_menu_bgm(void)
{
}

void audio_driver_mixer_play_menu_sound(unsigned)
{
}

void audio_driver_mixer_stop_stream(unsigned)
{
}

void audio_driver_mixer_set_stream_volume(unsigned, float)
{
}

void audio_driver_load_menu_sounds(void)
{
}
