/*
 * Gathers what one content load needs into a single record, from the settings, the core's system
 * record and the global run state. Texts are duplicated, so they stay valid if those sources
 * change, while the subsystem table is only borrowed and must outlive the record. Each init is
 * paired with one free.
 */
#include "content/content_settings.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/string/stdstring.h"
#include "run/paths.h"
#include "run/run_state.h"

// Folds empty text into NULL, so a reader needs one test for a missing path.
static char *content_copy_or_null(const char *text)
{
   return str_is_empty(text) ? NULL : strdup(text);
}

void content_settings_init(struct content_load_settings *load)
{
   const struct settings *settings = config_get_ptr();
   const struct system_record *system = runloop_system_info_ptr();
   const struct runloop_global *global = runloop_global_ptr();
   // Leaves the settings-based fields NULL or false when there are no settings. It also drops old
   // pointers, so a used record must be freed before it is filled again.
   memset(load, 0, sizeof(*load));
   load->subsystems = system->subsystems.data;
   load->subsystem_count = system->subsystems.size;
   load->ips_path = content_copy_or_null(global->name.ips);
   load->bps_path = content_copy_or_null(global->name.bps);
   load->ups_path = content_copy_or_null(global->name.ups);
   load->valid_extensions = content_copy_or_null(system->info.extension_list);
   load->ips_preferred = runloop_get_prefer_patch(RUNLOOP_PATCH_IPS);
   load->bps_preferred = runloop_get_prefer_patch(RUNLOOP_PATCH_BPS);
   load->ups_preferred = runloop_get_prefer_patch(RUNLOOP_PATCH_UPS);
   load->no_extract = system->info.no_extract;
   load->need_fullpath = system->info.need_fullpath;
   load->patch_blocked = runloop_get_patch_blocked();
   load->firmware_missing = runloop_get_firmware_missing();
   if (settings)
   {
      load->cache_directory = content_copy_or_null(settings->paths.cache_directory);
      load->system_directory = content_copy_or_null(settings->paths.system_directory);
      load->history_enabled = settings->bools.history_list_enable;
      load->no_game_allowed = settings->bools.core_set_supports_no_game_enable;
      load->check_firmware = settings->bools.check_firmware_before_loading;
   }
}

void content_settings_free(struct content_load_settings *load)
{
   free(load->ips_path);
   free(load->bps_path);
   free(load->ups_path);
   free(load->valid_extensions);
   free(load->cache_directory);
   free(load->system_directory);
   // Clears the freed pointers, so a second call just passes NULL to free.
   memset(load, 0, sizeof(*load));
}
