#ifndef VANTORO_MOVIE_H
#define VANTORO_MOVIE_H

#include <stdbool.h>
#include <stdint.h>

// Input movies: every answer the front end gives to the core's input
// queries, after a snapshot of the core's state, in a BSV file ("BSV1",
// reserved word, content CRC-32, state size, the state, then one signed
// 16-bit little-endian value per query). At most one movie is active.

enum movie_ctl_state
{
   MOVIE_CTL_NONE = 0,
   MOVIE_CTL_IS_ACTIVE = 1, // a movie plays back or records
   MOVIE_CTL_WRITE = 2,     // value: the 16-bit answer to record
   MOVIE_CTL_SET_RECORD = 3,
   MOVIE_CTL_UNSET_RECORD = 4,
   MOVIE_CTL_SET_PLAYBACK = 5,
   MOVIE_CTL_UNSET_PLAYBACK = 6,
   MOVIE_CTL_UNSET_PLAYBACK_ACTIVE = 7,
   MOVIE_CTL_FRAME_BACK = 8,
   MOVIE_CTL_SET_QUIT_AT_END = 9,
   MOVIE_CTL_SET_END = 10,
   MOVIE_CTL_UNSET_END = 11
};

// Codes 0 and above 11 answer false; code 1 answers whether a movie is
// active; the others answer true.
bool movie_ctl(enum movie_ctl_state state, int16_t *value);

// The run-wide movie requests, zeroed at start.
struct movie_request
{
   bool record_requested;
   bool playback_requested;
   bool playback_active;
   bool quit_at_end;
   bool end_reached;
   char movie_path[4096]; // from the command line
};
struct movie_request *movie_request_ptr(void);

// Starts the movie the command line asked for: a playback that cannot
// start is a fatal start-up error, a recording that cannot start is
// reported and leaves no movie. True also when nothing was asked for.
bool event_init_movie(void);

// Opens path for recording (from the current state of the core) or for
// playback (its state is loaded into the core) and makes it the active
// movie; false, with nothing active, when it cannot.
bool movie_open(const char *path, bool record);

// Closes the active movie (a recording ends at its write position);
// nothing without one.
void movie_deinit(void);

// The next recorded value of a movie that plays back; false at the end
// of the file and without such a movie.
bool movie_read_value(int16_t *value);

// movie_open hooks the movie into the input front (input/input_front.h)
// and movie_deinit takes it out: a movie that plays back answers every
// query itself, one recorded value each (its end marks the movie ended);
// one that records keeps every answer, those of blocked input too, so
// that both see the same queries.

// The main loop's steps around each core frame: the position where the
// frame's values begin, kept for stepping back; then the next frame.
void movie_ring_store_position(void);
void movie_ring_advance(void);

// Records to the movie base name (with the state slot when above 0) +
// ".bsv"; false, with a message, when it cannot.
bool movie_start_hotkey_recording(void);

// The movie record hotkey's press: toggles the recorder, then starts a
// recording, stops it, or ends a finished playback.
void movie_record_toggle_hotkey(void);

#endif
