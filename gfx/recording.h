#ifndef GFX_RECORDING_H
#define GFX_RECORDING_H

// Rebuilds "video_stream_url" from "streaming_mode": a streaming service's
// ingest address with its stream key, or the local UDP address with
// "video_stream_port". An empty key, or another mode, leaves it.
void recording_update_streaming_url(void);

#endif
