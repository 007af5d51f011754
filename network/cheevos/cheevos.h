#ifndef NETWORK_CHEEVOS_CHEEVOS_H
#define NETWORK_CHEEVOS_CHEEVOS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "network/cheevos/cheevos_condition.h"
#include "network/cheevos/cheevos_leaderboard.h"

// The achievements client: the sets and leaderboards of the loaded game,
// tested against the core's memory after every frame, and what the rest of
// the front end reads of it.

// One achievement. Bits of active: still to be earned in softcore (1) and
// in hardcore (2).
enum
{
   CHEEVOS_ACTIVE_SOFTCORE = 1,
   CHEEVOS_ACTIVE_HARDCORE = 2
};
struct cheevo
{
   uint32_t id;
   char *title; // owned, as the other texts; NULL only in a record never filled
   char *description;
   char *author;
   char *badge;
   int32_t points;
   uint32_t active;
   uint32_t last; // the requirements held at the previous test
   struct cheevos_condition condition;
};

struct cheevos_set
{
   struct cheevo *records;
   unsigned count;
};

// What the service is to be told: an achievement earned, a leaderboard
// result. The client queues them, oldest first, for the part that talks
// to the service.
enum cheevos_request_type
{
   CHEEVOS_REQUEST_AWARD,
   CHEEVOS_REQUEST_SUBMIT
};
struct cheevos_request
{
   enum cheevos_request_type type;
   uint32_t id;   // the achievement's or the leaderboard's
   bool hardcore; // an award: earned in hardcore
   int32_t value; // a submission: the leaderboard's value
};
enum
{
   CHEEVOS_REQUESTS_MAX = 64,
   CHEEVOS_TOKEN_SIZE = 33
};

struct task_record;
struct mutex;

// The client's state, one for the process, zero at start.
struct cheevos_locals
{
   // The running load task (NULL when none), read and written under
   // task_lock, which the load's starter makes the first time.
   struct task_record *task;
   struct mutex *task_lock;
   uint32_t console_id; // from the patch; kept until the next one
   bool core_supports;  // the core declared support for achievements
   bool patched;        // the addresses of this load are mapped
   // The accumulators of the conditions of one pass (modulo 2^32).
   uint32_t add_buffer;
   uint32_t add_hits;
   struct cheevos_set core;       // the service's official set
   struct cheevos_set unofficial; // tested only with "cheevos_test_unofficial"
   struct cheevos_leaderboard *leaderboards;
   unsigned lboard_count;
   char token[CHEEVOS_TOKEN_SIZE]; // the user's login token, once logged in
   bool loaded;                    // the sets of the current game are loaded
   bool hardcore_paused;
   bool state_loaded_flag; // a state was loaded since the sets were
   bool hardcore_active;   // hardcore is on and neither paused nor unloaded
   struct cheevos_request requests[CHEEVOS_REQUESTS_MAX];
   unsigned request_first;
   unsigned request_count;
   bool requests_dropped; // the queue was full; said so once
   // Counts the unloads: what was pending for a game is dropped with it.
   unsigned generation;
};

struct cheevos_locals *cheevos_get_state(void);

// The per-frame test after a core frame, for loaded sets: the first one of
// a load maps every address; then the official set, the unofficial one
// with "cheevos_test_unofficial", and the leaderboards with
// "cheevos_hardcore_mode_enable" and "cheevos_leaderboards_enable" while
// hardcore is not paused. The caller checks "cheevos_enable" and the
// cheats.
void cheevos_test(void);

// A core reset: every achievement must be false once more before it is
// earned (an earned one stays earned), and no leaderboard attempt runs.
void cheevos_reset_game(void);

// Content load forgets what belonged to the previous game.
void cheevos_reset_game_flags(void);

// Releases the sets and leaderboards: nothing is loaded afterwards.
void cheevos_release_sets(void);
// The same, once a running load task has ended. Always true.
bool cheevos_unload(void);

// Queues a request for the service; a full queue drops it (and says so
// once, until a request is taken).
void cheevos_queue_request(const struct cheevos_request *request);
// The oldest queued request into *request; false when none is queued.
bool cheevos_take_request(struct cheevos_request *request);

// An award's screenshot, taken by the part of the program that takes
// screenshots (given the complete name without ".png"); none until set.
void cheevos_set_screenshot_handler(bool (*take)(const char *name));

// The menu's badge pictures, one per achievement entry (the official set
// first, then the unofficial one); later entries have none. name points
// into the achievement's record.
enum
{
   CHEEVOS_MENU_BADGES = 256
};
struct cheevos_menu_badge
{
   bool locked;
   const char *name;
   uintptr_t texture; // 0 when none
};
struct cheevos_menu_badge *cheevos_menu_badges(void);
// Forgets every entry of the table.
void cheevos_clear_menu_badges(void);

// The texture of achievement index's badge for the menu; 0 when it has
// none, and for every index beyond the badge table's 256.
uintptr_t cheevos_get_badge_texture(unsigned index);

// The description of achievement entry *index of the menu (counted
// through the official set, then the unofficial one) into out; *index
// becomes the index inside its set. Not loaded: out empty. An empty
// description leaves out alone. False when the official set has no
// records although loaded.
struct cheevos_description_request
{
   unsigned index;
   char *out;
   size_t size;
};
bool cheevos_get_description(struct cheevos_description_request *request);

// Applies "cheevos_hardcore_mode_enable" (while the user has not paused
// it); false without a settings record.
bool cheevos_toggle_hardcore_mode(void);

#endif
