/*
 * Records the answers of input queries to a BSV file and plays them back, keeping step with
 * rewind. The file is a 16-byte header, the core's state if it has one, then two bytes per value.
 * movie_open makes a movie active and installs the hooks that replay or record values, as
 * playback_active in movie_request decides. Around each frame, movie_ring_store_position notes
 * where its values begin and movie_ring_advance moves on, so that MOVIE_CTL_FRAME_BACK can seek to
 * an earlier frame.
 */
#include "movie.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "command.h"
#include "config/configuration.h"
#include "content/content.h"
#include "core/core.h"
#include "input/input_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/data_stream.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "network/netplay/netplay.h"
#include "run/paths.h"
#include "runloop.h"

enum
{
   MOVIE_MAGIC = 0x31565342, // "BSV1" read as a little-endian word
   MOVIE_MAGIC_SWAPPED = 0x42535631,
   MOVIE_HEADER_SIZE = 16,
   // Must stay a power of two, because ring_mask is this minus one and wraps the index with a
   // bitwise and.
   MOVIE_RING_SIZE = 1 << 20, // frames that can be stepped back
   MOVIE_MSG_MAX = PATH_MAX_LENGTH + 256
};

// One open movie. It owns the stream and both allocations; movie_free releases them, also when
// opening stopped halfway.
struct input_movie
{
   data_stream *stream;
   int32_t *frame_offsets; // per frame, where its values begin
   unsigned ring_mask;
   unsigned ring_index;
   int32_t data_start;
   uint32_t state_size;
   uint8_t *start_state;
   bool is_playback;
   bool first_frame; // the frame before was not stepped back
   bool rewound;     // stepped back during this frame
   bool write_failed;
   char path[PATH_MAX_LENGTH];
};

static struct movie_request movie_request;
static struct input_movie *movie_active;

struct movie_request *movie_request_ptr(void)
{
   return &movie_request;
}

static uint32_t movie_get32(const uint8_t *in)
{
   return (uint32_t)in[0] | (uint32_t)in[1] << 8 | (uint32_t)in[2] << 16 | (uint32_t)in[3] << 24;
}

static void movie_put32(uint8_t *out, uint32_t value)
{
   for (int i = 0; i < 4; i++)
      out[i] = (uint8_t)(value >> (8 * i));
}

static size_t movie_core_state_size(void)
{
   struct core_api_table *core = core_api_table_ptr();
   return core->serialize_size ? core->serialize_size() : 0;
}

// Writes are not retried: the first failure is told, the recording goes on.
static void movie_write(struct input_movie *movie, const void *data, int64_t length)
{
   // The write comes first in the condition, so it is still tried after an earlier failure;
   // write_failed only silences further log lines.
   if (data_stream_write(movie->stream, data, length) == length || movie->write_failed)
      return;
   movie->write_failed = true;
   log_error("Could not write to BSV file, path : \"%s\".\n", movie->path);
}

static void movie_free(struct input_movie *movie)
{
   if (!movie)
      return;
   if (movie->stream)
   {
      // A recording stepped back by rewind ends where its kept timeline
      // ends, not where the abandoned one did.
      int64_t end = data_stream_tell(movie->stream);
      // Cut before data_stream_free, while the file handle is still open. A recording that reached
      // byte 5000 and was rewound to 3000 ends at 3000.
      if (!movie->is_playback && movie->stream->file && end >= 0 && vfs_truncate(movie->stream->file->hfile, end) != 0)
         log_error("Could not end BSV file at its last value, path : \"%s\".\n", movie->path);
      data_stream_free(movie->stream);
   }
   free(movie->start_state);
   free(movie->frame_offsets);
   free(movie);
}

// Checks the header, loads the stored state into the core and leaves the stream at the first
// value. On failure it does not clean up; movie_open passes the half-built movie to movie_free.
static bool movie_open_playback(struct input_movie *movie, const char *path)
{
   movie->stream = data_stream_open_file(path, KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   if (!movie->stream)
   {
      log_error("Could not open BSV file for playback, path : \"%s\".\n", path);
      return false;
   }
   movie->is_playback = true;

   uint8_t header[MOVIE_HEADER_SIZE] = {};
   data_stream_read(movie->stream, header, sizeof(header));
   uint32_t magic = movie_get32(header);
   if (magic != MOVIE_MAGIC && magic != MOVIE_MAGIC_SWAPPED)
   {
      log_error("%s\n", msg_text_get(MSG_MOVIE_FILE_IS_NOT_A_VALID_BSV1_FILE));
      return false;
   }
   uint32_t crc = content_get_crc();
   if (crc != 0 && crc != movie_get32(header + 8))
      log_warn("%s.\n", msg_text_get(MSG_CRC32_CHECKSUM_MISMATCH));

   uint32_t state_size = movie_get32(header + 12);
   if (state_size != 0)
   {
      // A size the file cannot hold is refused before anything is allocated.
      int64_t file_size = data_stream_get_size(movie->stream);
      // A 116-byte file can hold a state of at most 100 bytes. The INT32_MAX bound keeps
      // data_start within its int32_t.
      if (file_size < MOVIE_HEADER_SIZE || state_size > file_size - MOVIE_HEADER_SIZE ||
          state_size > INT32_MAX - MOVIE_HEADER_SIZE)
      {
         log_error("%s\n", msg_text_get(MSG_COULD_NOT_READ_STATE_FROM_MOVIE));
         return false;
      }
      movie->start_state = (uint8_t *)malloc(state_size);
      if (!movie->start_state)
         return false;
      movie->state_size = state_size;
      if (data_stream_read(movie->stream, movie->start_state, state_size) != (int64_t)state_size)
      {
         log_error("%s\n", msg_text_get(MSG_COULD_NOT_READ_STATE_FROM_MOVIE));
         return false;
      }
      struct core_api_table *core = core_api_table_ptr();
      // A state of another size is not loaded: playback goes on from the core's present state, and
      // data_start still skips the stored block.
      if (movie_core_state_size() != state_size)
         log_warn("%s\n", msg_text_get(MSG_MOVIE_FORMAT_DIFFERENT_SERIALIZER_VERSION));
      else if (core->unserialize && core->unserialize(movie->start_state, state_size))
      {
         struct netplay_state_data loaded = {movie->start_state, state_size};
         netplay_driver_ctl(NETPLAY_CTL_STATE_LOADED, &loaded);
      }
   }
   movie->data_start = (int32_t)(state_size + MOVIE_HEADER_SIZE);
   return true;
}

static bool movie_open_record(struct input_movie *movie, const char *path)
{
   size_t size = movie_core_state_size();
   if (size > (size_t)(INT32_MAX - MOVIE_HEADER_SIZE))
      return false;
   // The state comes first: a core that cannot give it fails the start
   // before the file is touched.
   if (size != 0)
   {
      struct core_api_table *core = core_api_table_ptr();
      movie->start_state = (uint8_t *)malloc(size);
      if (!movie->start_state)
         return false;
      if (!core->serialize || !core->serialize(movie->start_state, size))
      {
         log_error("Could not save the core's state for BSV file, path : \"%s\".\n", path);
         return false;
      }
   }
   movie->stream = data_stream_open_file(path, KELO_VFS_MODE_WRITE, KELO_VFS_HINT_NONE);
   if (!movie->stream)
   {
      log_error("Could not open BSV file for recording, path : \"%s\".\n", path);
      return false;
   }
   uint8_t header[MOVIE_HEADER_SIZE];
   movie_put32(header, MOVIE_MAGIC);
   movie_put32(header + 4, 0);
   movie_put32(header + 8, content_get_crc());
   movie_put32(header + 12, (uint32_t)size);
   movie_write(movie, header, sizeof(header));
   if (size != 0)
      movie_write(movie, movie->start_state, (int64_t)size);
   movie->state_size = (uint32_t)size;
   movie->data_start = (int32_t)(size + MOVIE_HEADER_SIZE);
   return true;
}

// The input front asks the active movie before and after each query.
static bool movie_replay(int16_t *value);
static void movie_record(int16_t value);
static const struct input_movie_hooks movie_hooks = {.replay = movie_replay, .record = movie_record};

bool movie_open(const char *path, bool record)
{
   struct input_movie *movie = (struct input_movie *)calloc(1, sizeof(*movie));
   if (!movie)
      return false;
   strlcpy(movie->path, path, sizeof(movie->path));
   bool opened = record ? movie_open_record(movie, path) : movie_open_playback(movie, path);
   // Zeroed: a step back past the frames kept lands at the start.
   if (opened)
      movie->frame_offsets = (int32_t *)calloc(MOVIE_RING_SIZE, sizeof(*movie->frame_offsets));
   // One test for two failures: frame_offsets stays NULL both when opening failed and when the
   // allocation did.
   if (!movie->frame_offsets)
   {
      movie_free(movie);
      return false;
   }
   // Slot 0 holding data_start also tells movie_frame_back that the ring has not wrapped over it.
   movie->frame_offsets[0] = movie->data_start;
   movie->ring_mask = MOVIE_RING_SIZE - 1;
   // The old movie goes only once the new one is ready, so a failed open leaves the running one in
   // place.
   movie_free(movie_active);
   movie_active = movie;
   input_driver_set_movie_hooks(&movie_hooks);
   return true;
}

void movie_deinit(void)
{
   movie_free(movie_active);
   movie_active = NULL;
   input_driver_set_movie_hooks(NULL);
}

// Takes the low byte first: 0x34, 0x12 gives 0x1234. Returns false and leaves value alone when
// fewer than two bytes remain, so a lone last byte counts as the end.
bool movie_read_value(int16_t *value)
{
   uint8_t bytes[2];
   if (!movie_active || data_stream_read(movie_active->stream, bytes, 2) != 2)
      return false;
   *value = (int16_t)(bytes[0] | bytes[1] << 8);
   return true;
}

// True means value came from the movie. Values carry no mark of their query, so playback fits only
// if the queries come in the recorded order and number.
static bool movie_replay(int16_t *value)
{
   if (!movie_active || !movie_request.playback_active)
      return false;
   if (movie_read_value(value))
      return true;
   movie_request.end_reached = true;
   return false;
}

// Tests the flag, not the file's end: once the values run out, movie_replay returns false but
// playback_active is still set, and nothing is written to a file opened for reading.
static void movie_record(int16_t value)
{
   if (movie_active && !movie_request.playback_active)
      movie_ctl(MOVIE_CTL_WRITE, &value);
}


// Call before the frame's first value is read or written: the position stored here is where a step
// back resumes.
void movie_ring_store_position(void)
{
   if (!movie_active)
      return;
   int64_t position = movie_active->stream ? data_stream_tell(movie_active->stream) : -1;
   movie_active->frame_offsets[movie_active->ring_index] = (int32_t)position;
}

// Call after the frame. The rewound mark moves into first_frame, which tells the next step back
// whether the frame before it was itself a step back.
void movie_ring_advance(void)
{
   if (!movie_active)
      return;
   movie_active->ring_index = (movie_active->ring_index + 1) & movie_active->ring_mask;
   movie_active->first_frame = !movie_active->rewound;
   movie_active->rewound = false;
}

// Rewind has put back the state from before the frame just run (on its
// first step) or before the one ahead of it (on later steps): the values
// go back the same way.
static void movie_frame_back(struct input_movie *movie)
{
   movie->rewound = true;
   // With the index at 0 or 1 and slot 0 still holding data_start, the target is the first frame;
   // subtracting 2 would wrap to the far end of the ring.
   if (movie->ring_index <= 1 && movie->frame_offsets[0] == movie->data_start)
   {
      movie->ring_index = 0;
      data_stream_seek(movie->stream, movie->data_start, KELO_VFS_SEEK_START);
   }
   else
   {
      // After five frames the index is 5, and the first step back goes to slot 4, the start of the
      // frame just run. Running that frame again advances to 5 with first_frame false, so the next
      // step takes 2 and lands on 3. In a wrapped ring, 1 minus 2 becomes 1048575 through the
      // mask.
      movie->ring_index = (movie->ring_index - (movie->first_frame ? 1 : 2)) & movie->ring_mask;
      data_stream_seek(movie->stream, movie->frame_offsets[movie->ring_index], KELO_VFS_SEEK_START);
   }
   int64_t position = movie->stream ? data_stream_tell(movie->stream) : -1;
   // At or before the first value, the movie is back at its start; offset 0 from a slot never
   // filled counts too.
   if (position > (int64_t)movie->data_start)
      return;
   if (movie->is_playback)
   {
      data_stream_seek(movie->stream, movie->data_start, KELO_VFS_SEEK_START);
      return;
   }
   // Rewound to its first frame, a recording starts from the state reached.
   data_stream_seek(movie->stream, MOVIE_HEADER_SIZE, KELO_VFS_SEEK_START);
   if (movie->state_size == 0)
      return;
   struct core_api_table *core = core_api_table_ptr();
   // Writing state_size bytes after the header ends exactly at data_start, where the next value
   // belongs; the failure branch has to seek there itself.
   if (core->serialize && core->serialize(movie->start_state, movie->state_size))
      movie_write(movie, movie->start_state, movie->state_size);
   else
   {
      log_error("Could not save the core's state for BSV file, path : \"%s\".\n", movie->path);
      data_stream_seek(movie->stream, movie->data_start, KELO_VFS_SEEK_START);
   }
}

// True means the request is known, not that it had an effect: a write without a movie also returns
// true. Only MOVIE_CTL_WRITE uses value; other requests can pass NULL.
bool movie_ctl(enum movie_ctl_state state, int16_t *value)
{
   switch (state)
   {
      case MOVIE_CTL_IS_ACTIVE:
         return movie_active != NULL;
      case MOVIE_CTL_WRITE:
         if (movie_active && value)
         {
            // Low byte first, as movie_read_value expects: -2 is 0xFFFE and is stored as 0xFE,
            // 0xFF.
            uint8_t bytes[2] = {(uint8_t)((uint16_t)*value & 0xFF), (uint8_t)((uint16_t)*value >> 8)};
            movie_write(movie_active, bytes, 2);
         }
         return true;
      case MOVIE_CTL_FRAME_BACK:
         if (movie_active)
            movie_frame_back(movie_active);
         return true;
      case MOVIE_CTL_SET_RECORD:
         movie_request.record_requested = true;
         return true;
      case MOVIE_CTL_UNSET_RECORD:
         movie_request.record_requested = false;
         return true;
      case MOVIE_CTL_SET_PLAYBACK:
         movie_request.playback_requested = true;
         return true;
      case MOVIE_CTL_UNSET_PLAYBACK:
         movie_request.playback_requested = false;
         return true;
      case MOVIE_CTL_UNSET_PLAYBACK_ACTIVE:
         movie_request.playback_active = false;
         return true;
      case MOVIE_CTL_SET_QUIT_AT_END:
         movie_request.quit_at_end = true;
         return true;
      case MOVIE_CTL_SET_END:
         movie_request.end_reached = true;
         return true;
      case MOVIE_CTL_UNSET_END:
         movie_request.end_reached = false;
         return true;
      default:
         break;
   }
   return false;
}

// Rewind keeps a state for every frame while a movie runs.
static void movie_started(void)
{
   struct settings *settings = config_get_ptr();
   settings->modified = true;
   // movie_frame_back steps one frame per call; a larger granularity would move the core several
   // frames while the movie moved one.
   settings->uints.rewind_granularity = 1;
}

// A playback request wins when both are set, and having neither counts as success.
bool event_init_movie(void)
{
   const char *path = movie_request.movie_path;
   if (movie_request.playback_requested)
   {
      if (!movie_open(path, false))
      {
         log_error("%s: \"%s\".\n", msg_text_get(MSG_FAILED_TO_LOAD_MOVIE_FILE), path);
         runloop_fatal_error("event_init_movie()");
      }
      movie_request.playback_active = true;
      const char *text = msg_text_get(MSG_STARTING_MOVIE_PLAYBACK);
      runloop_msg_queue_push(text, 2, 180, false);
      log_info("%s.\n", text);
   }
   else if (movie_request.record_requested)
   {
      char text[MOVIE_MSG_MAX];
      snprintf(text, sizeof(text), "%s \"%s\".", msg_text_get(MSG_STARTING_MOVIE_RECORD_TO), path);
      if (!movie_open(path, true))
      {
         runloop_msg_queue_push(msg_text_get(MSG_FAILED_TO_START_MOVIE_RECORD), 1, 180, true);
         log_error("%s.\n", msg_text_get(MSG_FAILED_TO_START_MOVIE_RECORD));
         return false;
      }
      runloop_msg_queue_push(text, 1, 180, true);
      log_info("%s \"%s\".\n", msg_text_get(MSG_STARTING_MOVIE_RECORD_TO), path);
   }
   else
      return true;
   movie_started();
   return true;
}

bool movie_start_hotkey_recording(void)
{
   movie_started();
   char path[PATH_MAX_LENGTH];
   const char *base = frontend_movie_base_name();
   int slot = config_get_ptr()->ints.state_slot;
   // With base name "game", slot 3 gives "game3" and slot 0 plain "game", before the extension is
   // added.
   if (slot > 0)
      snprintf(path, sizeof(path), "%s%d", base, slot);
   else
      strlcpy(path, base, sizeof(path));
   strlcat(path, path_fixed_name(PATH_FIXED_EXT_BSV), sizeof(path));

   char text[MOVIE_MSG_MAX];
   snprintf(text, sizeof(text), "%s \"%s\".", msg_text_get(MSG_STARTING_MOVIE_RECORD_TO), path);
   if (movie_open(path, true))
   {
      runloop_msg_queue_push(text, 2, 180, true);
      log_info("%s \"%s\".\n", msg_text_get(MSG_STARTING_MOVIE_RECORD_TO), path);
      return true;
   }
   runloop_msg_queue_push(msg_text_get(MSG_FAILED_TO_START_MOVIE_RECORD), 2, 180, true);
   log_error("%s\n", msg_text_get(MSG_FAILED_TO_START_MOVIE_RECORD));
   return false;
}

// With no movie open a press starts a recording; a running recording is stopped, a playback is
// closed only after end_reached, and a playback still running is left alone.
void movie_record_toggle_hotkey(void)
{
   command_event(command_recording_is_enabled() ? EVENT_CMD_RECORD_DEINIT : EVENT_CMD_RECORD_INIT, NULL);
   if (!movie_active)
      movie_start_hotkey_recording();
   else if (!movie_request.playback_active)
   {
      const char *text = msg_text_get(MSG_STOPPING_MOVIE_RECORD);
      runloop_msg_queue_push(text, 2, 180, true);
      log_info("%s\n", text);
      command_event(EVENT_CMD_MOVIE_DEINIT, NULL);
   }
   else if (movie_request.end_reached)
   {
      const char *text = msg_text_get(MSG_MOVIE_PLAYBACK_ENDED);
      runloop_msg_queue_push(text, 2, 180, false);
      log_info("%s\n", text);
      command_event(EVENT_CMD_MOVIE_DEINIT, NULL);
      movie_request.end_reached = false;
      // Left set, this would make movie_record skip every value of the next recording.
      movie_request.playback_active = false;
   }
}
