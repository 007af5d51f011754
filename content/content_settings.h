#ifndef VANTORO_CONTENT_SETTINGS_H
#define VANTORO_CONTENT_SETTINGS_H

#include <stdbool.h>

struct kelo_subsystem_info;

// What one content load step works from, taken from the running core and
// the settings when the step begins; the texts are owned copies.
struct content_load_settings
{
   const struct kelo_subsystem_info *subsystems;
   unsigned subsystem_count;
   char *ips_path;
   char *bps_path;
   char *ups_path;
   char *valid_extensions;
   char *cache_directory;
   char *system_directory;
   bool ips_preferred;
   bool bps_preferred;
   bool ups_preferred;
   bool history_enabled;
   bool no_extract;
   bool need_fullpath;
   bool no_game_allowed;
   bool patch_blocked;
   bool firmware_missing;
   bool check_firmware;
};

void content_settings_init(struct content_load_settings *load);
void content_settings_free(struct content_load_settings *load);

#endif
