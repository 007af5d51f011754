#include "gfx/recording.h"

#include <stdio.h>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"

void recording_update_streaming_url(void)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return;
   char *url = settings->paths.video_stream_url;
   size_t size = sizeof(settings->paths.video_stream_url);
   switch (settings->uints.streaming_mode)
   {
      case 0:
         if (!*settings->arrays.twitch_stream_key)
         {
            log_info("[recording] twitch streaming key empty\n");
            return;
         }
         snprintf(url, size, "rtmp://live.twitch.tv/app/%s", settings->arrays.twitch_stream_key);
         break;
      case 1:
         if (!*settings->arrays.youtube_stream_key)
         {
            log_info("[recording] youtube streaming key empty\n");
            return;
         }
         snprintf(url, size, "rtmp://a.rtmp.youtube.com/live2/%s", settings->arrays.youtube_stream_key);
         break;
      case 2:
      {
         // An older file may hold a port no socket can have.
         unsigned port = settings->uints.video_stream_port;
         if (port > 65535)
         {
            log_warn("[recording] stream port %u is past 65535; 65535 is used.\n", port);
            port = 65535;
         }
         snprintf(url, size, "udp://%s:%u", "127.0.0.1", port);
         break;
      }
      default:
         break;
   }
}
