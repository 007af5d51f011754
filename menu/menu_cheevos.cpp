/*
 * Turns the loaded achievement records into display list rows and loads a badge picture for each.
 * One running index goes through the core set and then the unofficial set; it is both the offset
 * of a row's entry type and its slot in the badge table, which is how a row finds its picture. A
 * change that skips or reorders records has to keep the two numbers together.
 */
#include "menu/menu_cheevos.h"

#include "config/configuration.h"
#include "gfx/video_front.h"
#include "menu/menu_display.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_entries.h"
#include "messages/msg_hash.h"
#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_request.h"
#include "path_asset_dirs.h"

void cheevos_set_menu_badge(unsigned index, const char *name, bool locked)
{
   if (index >= CHEEVOS_MENU_BADGES)
      return;
   struct cheevos_menu_badge *badge = &cheevos_menu_badges()[index];
   // The picture of the entry's last list goes first.
   if (badge->texture)
      video_driver_texture_unload(&badge->texture);
   // Cleared before the name is checked, so a refused name or a failed load leaves 0 and not the
   // id just unloaded.
   badge->texture = 0;
   // Only the pointer is kept: the string has to live as long as the slot uses it.
   badge->name = name;
   badge->locked = locked;
   char file[CHEEVOS_BADGE_FILE_SIZE];
   if (!cheevos_badge_file(file, name, locked))
      return;
   char folder[4096];
   path_application_special_dir(folder, sizeof(folder), APPLICATION_SPECIAL_DIR_THUMBNAILS_CHEEVOS_BADGES);
   menu_display_load_texture_file(folder, file, &badge->texture);
}

static void add_set(struct displaylist_request *info, const struct cheevos_set *set, unsigned *index)
{
   for (unsigned i = 0; set->records && i < set->count; i++, (*index)++)
   {
      const struct cheevo *cheevo = &set->records[i];
      // A set bit means the achievement is still locked in that mode. Hardcore is tested first, so
      // a record with both bits clear reads as unlocked in hardcore.
      msg_enum label = MSG_CHEEVOS_LOCKED_ENTRY;
      if (!(cheevo->active & CHEEVOS_ACTIVE_HARDCORE))
         label = MSG_CHEEVOS_UNLOCKED_ENTRY_HARDCORE;
      else if (!(cheevo->active & CHEEVOS_ACTIVE_SOFTCORE))
         label = MSG_CHEEVOS_UNLOCKED_ENTRY;
      menu_list_add_entry(info->list, cheevo->title, cheevo->description ? cheevo->description : "", label,
                          CHEEVOS_MENU_ENTRY_FIRST + *index, 0, 0);
      bool locked = (cheevo->active & (CHEEVOS_ACTIVE_SOFTCORE | CHEEVOS_ACTIVE_HARDCORE)) ==
                    (CHEEVOS_ACTIVE_SOFTCORE | CHEEVOS_ACTIVE_HARDCORE);
      cheevos_set_menu_badge(*index, cheevo->badge, locked);
   }
}

void cheevos_populate_menu(struct displaylist_request *info)
{
   const struct settings *settings = config_get_ptr();
   const struct cheevos_locals *cheevos = cheevos_get_state();
   // The acquire load keeps the reads of the sets below from moving ahead of the flag.
   bool loaded = __atomic_load_n(&cheevos->loaded, __ATOMIC_ACQUIRE);
   if (!settings || !loaded)
   {
      displaylist_add_row(info, MSG_NO_ACHIEVEMENTS_TO_DISPLAY, MSG_NO_ACHIEVEMENTS_TO_DISPLAY_NAME, 0);
      return;
   }
   if (settings->bools.cheevos_enable && settings->bools.cheevos_hardcore_mode_enable)
   {
      if (!cheevos->hardcore_paused)
         displaylist_add_row(info, MSG_ACHIEVEMENT_PAUSE, MSG_ACHIEVEMENT_PAUSE_TEXT, CHEEVOS_MENU_PAUSE_TYPE);
      else
         displaylist_add_row(info, MSG_ACHIEVEMENT_RESUME, MSG_ACHIEVEMENT_RESUME_TEXT, CHEEVOS_MENU_RESUME_TYPE);
   }
   unsigned index = 0;
   add_set(info, &cheevos->core, &index);
   if (settings->bools.cheevos_test_unofficial)
      add_set(info, &cheevos->unofficial, &index);
   if (index == 0)
      displaylist_add_row(info, MSG_NO_ACHIEVEMENTS_TO_DISPLAY, MSG_NO_ACHIEVEMENTS_TO_DISPLAY_NAME, 0);
}
