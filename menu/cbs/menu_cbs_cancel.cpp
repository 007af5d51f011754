/*
 * Decides what cancel does on a menu row. Most rows just go back one level; rows of certain types
 * jump back to a named level instead, and the detail rows of a cheat first store the edited copy
 * and then go back one level. The callbacks ignore most of their arguments and read the menu
 * stack, the menu state and the cheat state when they run, while the binder picks by entry type
 * first and by label enum second.
 */
#include <stdlib.h>

#include "audio/audio_mixer_stream.h"
#include "cheat_manager.h"
#include "config/configuration.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"

enum
{
   CANCEL_TYPE_CORE_UPDATER_DOWNLOAD = 24,
   CANCEL_TYPE_CORE_CONTENT_DOWNLOAD = 26
};

static const char *menu_stack_top_label(void)
{
   const struct file_list *stack = menu_stack_list();
   return stack && stack->size ? stack->entries[stack->size - 1].label : NULL;
}

int action_cancel_pop_default(const char *, const char *, unsigned, size_t)
{
   const struct settings *settings = config_get_ptr();
   if (settings && settings->bools.audio_enable_menu && settings->bools.audio_enable_menu_cancel)
      audio_driver_mixer_play_menu_sound(AUDIO_MIXER_MENU_CANCEL_STREAM);

   // Leaving a chooser opened for a playlist or a wallpaper ends its mode.
   const char *label = menu_stack_top_label();
   if (str_equal(label, "select_from_collection") || str_equal(label, "menu_wallpaper"))
      menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAIN);

   // The pop works on a local copy of the selection, which reaches the menu state only when
   // menu_stack_pop reports success. Otherwise the highlighted row stays as it was.
   struct menu_list_stack *stack = NULL;
   menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, &stack);
   struct menu_state *st = menu_state_get_ptr();
   size_t selection = st->selection;
   if (menu_stack_pop(stack, 0, &selection, true))
      st->selection = selection;

   menu_driver_control(MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_PATH, NULL);
   menu_driver_control(MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_IMAGE, NULL);
   return 0;
}

// Leaving the details of a cheat writes the edited copy back into the list;
// a text that cannot be copied keeps the cheat's old one.
static int action_cancel_cheat_details(const char *path, const char *label, unsigned type, size_t idx)
{
   struct cheat_state *cheats = cheat_manager_get_state();
   unsigned index = cheats->working_cheat.index;
   // An index outside the list writes nothing back, and the level is still left.
   if (cheats->cheats && index < cheats->count)
   {
      struct cheat_record *cheat = &cheats->cheats[index];
      char *desc = strdup(cheats->working_desc);
      char *code = strdup(cheats->working_code);
      char *old_desc = cheat->desc;
      // Both old pointers are saved before the assignment below, because it overwrites desc and
      // code along with the plain fields. Each text then ends up as either the new copy, with the
      // old one freed, or the old pointer put back.
      char *old_code = cheat->code;
      *cheat = cheats->working_cheat;
      cheat->desc = desc ? desc : old_desc;
      cheat->code = code ? code : old_code;
      if (desc)
         free(old_desc);
      if (code)
         free(old_code);
   }
   return action_cancel_pop_default(path, label, type, idx);
}

// A download list reached through the updater goes back to it; one reached
// from adding content goes back there.
static int action_cancel_core_content(const char *, const char *, unsigned, size_t)
{
   static const char *const updater_levels[] = {"core_updater", "deferred_core_content_dirs_list",
                                                "download_core_content_dirs", "deferred_core_content_list"};
   const char *label = menu_stack_top_label();
   // With "core_updater" on top the target becomes "online_updater"; a top label outside the list,
   // or an empty stack, leaves "add_content".
   const char *target = "add_content";
   for (const char *level : updater_levels)
      if (str_equal(label, level))
         target = "online_updater";
   menu_stack_pop_to(target, 0);
   return 0;
}

static bool cancel_is_cheat_detail(msg_enum enum_idx)
{
   static const char *const details[] = {
      "cheat_idx",
      "cheat_desc",
      "cheat_state",
      "cheat_code",
      "cheat_handler",
      "cheat_memory_search_size",
      "cheat_type",
      "cheat_value",
      "cheat_address",
      "cheat_address_bit_position",
      "cheat_repeat_count",
      "cheat_repeat_add_to_value",
      "cheat_repeat_add_to_address",
      "cheat_rumble_type",
      "cheat_rumble_value",
      "cheat_rumble_port",
      "cheat_rumble_primary_strength",
      "cheat_rumble_primary_duration",
      "cheat_rumble_secondary_strength",
      "cheat_rumble_secondary_duration",
      "cheat_add_new_after",
      "cheat_add_new_before",
      "cheat_copy_after",
      "cheat_copy_before",
      "cheat_delete",
   };
   // Rows added by label only have enum 0 and so never count as cheat details here.
   if (!enum_idx)
      return false;
   const char *label = msg_label_en(enum_idx);
   for (const char *detail : details)
      if (str_equal(label, detail))
         return true;
   return false;
}

int menu_bind_cancel(struct menu_entry_callbacks *cbs, unsigned type)
{
   MENU_CBS_BIND(cbs, cancel, action_cancel_pop_default, "action_cancel_pop_default");
   // The range is inclusive, so type 25 takes this callback too. Returning here means such a row
   // is not checked against the cheat labels.
   if (type >= CANCEL_TYPE_CORE_UPDATER_DOWNLOAD && type <= CANCEL_TYPE_CORE_CONTENT_DOWNLOAD)
   {
      MENU_CBS_BIND(cbs, cancel, action_cancel_core_content, "action_cancel_core_content");
      return 0;
   }
   if (cancel_is_cheat_detail(cbs->enum_idx))
      MENU_CBS_BIND(cbs, cancel, action_cancel_cheat_details, "action_cancel_cheat_details");
   return 0;
}
