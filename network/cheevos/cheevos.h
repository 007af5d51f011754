#ifndef NETWORK_CHEEVOS_CHEEVOS_H
#define NETWORK_CHEEVOS_CHEEVOS_H

#include <stdbool.h>
#include <stdint.h>

// One achievement of a set; its description may be NULL or empty.
struct cheevos_achievement
{
   const char *description;
};

struct cheevos_set
{
   const struct cheevos_achievement *records;
   unsigned count;
};

// What the front end reads and writes of the achievements client.
struct cheevos_state
{
   bool enabled;
   bool loaded;            // the sets of the current game are loaded
   bool state_loaded_flag; // a state was loaded since the sets were
   bool hardcore_paused;
   bool hardcore_active;
   bool core_supports; // the core declared support for achievements
   // The sets of the current game while loaded: the official one and the
   // unofficial one; the menu counts achievements through both in turn.
   struct cheevos_set core;
   struct cheevos_set unofficial;
};

struct cheevos_state *cheevos_get_state(void);

// The texture of achievement index's badge for the menu; 0 when it has
// none, and for every index beyond the badge table's 256.
uintptr_t cheevos_get_badge_texture(unsigned index);

// Content load forgets what belonged to the previous game.
void cheevos_reset_game_flags(void);

// Applies "cheevos_hardcore_mode_enable" (while the user has not paused
// it); false without a settings record.
bool cheevos_toggle_hardcore_mode(void);

#endif
