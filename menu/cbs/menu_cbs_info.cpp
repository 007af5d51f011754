/*
 * Binds the info action of a menu row by its type: a row in the achievement range opens that
 * achievement's description, any other row opens a help list made for the current selection.
 */
#include "audio/audio_mixer_stream.h"
#include "config/configuration.h"
#include "kelora-common/compat/posix_string.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_dialog.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"

enum
{
   INFO_TYPE_ACHIEVEMENT_FIRST = 262144,
   INFO_TYPE_ACHIEVEMENT_LAST = 524287,
   INFO_OK_PUSH_HELP = 9
};

// The help of the selected entry, over the list.
static int action_info_default(unsigned, const char *, struct menu_entry_callbacks *)
{
   struct displaylist_request info = {};
   info.enum_idx = msg_label_enum("info_screen");
   info.label = strdup(msg_text_get(info.enum_idx));
   info.selection = (uint32_t)menu_state_get_ptr()->selection;
   info.list = menu_stack_list();
   int ret = -1;
   // The result stays -1 unless the label was copied, the list was filled and the finish
   // succeeded.
   if (info.label && displaylist_fill(DL_HELP, &info))
   {
      const struct settings *settings = config_get_ptr();
      if (settings && settings->bools.audio_enable_menu && settings->bools.audio_enable_menu_notice)
         audio_driver_mixer_play_menu_sound(AUDIO_MIXER_MENU_NOTICE_STREAM);
      ret = displaylist_finish(&info) ? 0 : -1;
   }
   // Reached after a failure too, since info may hold the duplicated label even when no list was
   // filled.
   displaylist_request_free_texts(&info);
   return ret;
}

// An achievement's description, from the achievements client.
static int action_info_cheevos(unsigned type, const char *, struct menu_entry_callbacks *)
{
   // Type 262149 stands for id 5. The push below is not handed this number, so it is set
   // beforehand.
   menu_help_set_cheevo(type - INFO_TYPE_ACHIEVEMENT_FIRST);
   return menu_ok_push_list(NULL, NULL, msg_text_get(msg_label_enum("cheevos_description")), MENU_HELP_CHEEVOS, 0, 0,
                            INFO_OK_PUSH_HELP);
}

int menu_bind_info(struct menu_entry_callbacks *cbs, unsigned type)
{
   // Both ends count as achievements: 262144 is id 0.
   if (type >= INFO_TYPE_ACHIEVEMENT_FIRST && type <= INFO_TYPE_ACHIEVEMENT_LAST)
      MENU_CBS_BIND(cbs, info, action_info_cheevos, "action_info_cheevos");
   else
      MENU_CBS_BIND(cbs, info, action_info_default, "action_info_default");
   return 0;
}
