#ifndef NETWORK_NETPLAY_NETPLAY_H
#define NETWORK_NETPLAY_NETPLAY_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// Requests of the netplay control entry.
enum netplay_driver_ctl_state
{
   NETPLAY_CTL_NONE = 0,
   NETPLAY_CTL_FLIP_PLAY_SPECTATE = 1,
   NETPLAY_CTL_POST_FRAME = 2,
   NETPLAY_CTL_PRE_FRAME = 3, // false: hold this frame back
   NETPLAY_CTL_ENABLE_SERVER = 4,
   NETPLAY_CTL_ENABLE_CLIENT = 5,
   NETPLAY_CTL_DISABLE = 6,
   NETPLAY_CTL_IS_ENABLED = 7, // running, else marked to be enabled
   NETPLAY_CTL_IS_REPLAYING = 8,
   NETPLAY_CTL_IS_SERVER = 9,
   NETPLAY_CTL_IS_CONNECTED = 10,
   NETPLAY_CTL_HAS_RECORD = 11,
   NETPLAY_CTL_PAUSE = 12,
   NETPLAY_CTL_RESUME = 13,
   NETPLAY_CTL_STATE_LOADED = 14, // data: the netplay_state_data given to the core, or NULL
   NETPLAY_CTL_RESET = 15,
   NETPLAY_CTL_DISCONNECT = 16,
   NETPLAY_CTL_PORT_MAPPING_DONE = 17,
   NETPLAY_CTL_DESYNC_BEGIN = 18, // rewinding begins
   NETPLAY_CTL_DESYNC_END = 19    // rewinding ends
};

// A serialized state handed to the core.
struct netplay_state_data
{
   const void *data;
   size_t size;
};

// What netplay asks of the front end it runs in.
struct netplay_frontend_hooks
{
   // Switches the front end's fast-forward on or off (to catch up).
   void (*set_fast_forward)(bool on);
   // True while the front end holds the core's input back.
   bool (*input_blocked)(void);
};

struct netplay_session;

// A call made while another one runs answers true at once.
bool netplay_driver_ctl(enum netplay_driver_ctl_state state, void *data);

// Set before netplay starts; NULL leaves them out.
void netplay_set_frontend_hooks(const struct netplay_frontend_hooks *hooks);

// Starts netplay with the current core and content, as the last enable
// request said: a client of host and port (or of the deferred target), or
// a server on port (55435 for 0), which ignores host.
bool netplay_init(const char *host, unsigned port);
// Ends it and gives the core back the front end's callbacks.
void netplay_deinit(void);

// The next client start connects to host and port, whatever it is given;
// an empty host or a port of 0 clears the target.
void netplay_set_deferred_target(const char *host, unsigned port);
// A direct connect drops any deferred target.
void netplay_clear_deferred_target(void);

// Replacements of the core's callbacks while netplay runs: output is
// dropped during a replay, input comes from the frame's resolved input.
void netplay_video_refresh(const void *data, unsigned width, unsigned height, size_t pitch);
void netplay_audio_sample(int16_t left, int16_t right);
size_t netplay_audio_sample_batch(const int16_t *data, size_t frames);
int16_t netplay_input_state(unsigned port, unsigned device, unsigned index, unsigned id);
// What the resolved input of the frame running (or replayed) gives.
int16_t netplay_input_state_resolved(struct netplay_session *session, unsigned port, unsigned device, unsigned index,
                                     unsigned id);

#endif
