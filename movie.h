#ifndef VANTORO_MOVIE_H
#define VANTORO_MOVIE_H

#include <stdbool.h>
#include <stdint.h>

// Input movies: what the command line asked for and what the running
// movie has reached, and the movie hotkey.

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

// The movie record hotkey's press: toggles the recorder, then starts a
// recording, stops it, or ends a finished playback.
void movie_record_toggle_hotkey(void);

#endif
