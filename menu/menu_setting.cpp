#include "menu/menu_setting.h"

#include <stdlib.h>

#include "kelora-common/string/stdstring.h"
#include "menu/menu_entries.h"

bool setting_list_init(struct setting_record **list)
{
   // No group appends records yet: the list is its terminator alone.
   *list = (struct setting_record *)calloc(1, sizeof(struct setting_record));
   return true;
}

void setting_list_free(struct setting_record *list)
{
   for (struct setting_record *setting = list; setting && setting->type != SETTING_NONE; setting++)
   {
      // Only the texts the record owns; the rest are catalogue texts.
      if (setting->free_flags & SETTING_FREE_VALUES)
         free((void *)setting->values);
      if (setting->free_flags & SETTING_FREE_NAME)
         free((void *)setting->name);
      if (setting->free_flags & SETTING_FREE_SHORT)
         free((void *)setting->short_description);
   }
   free(list);
}

static struct setting_record *setting_lookup(const char *name, msg_enum enum_idx)
{
   struct setting_record *setting = NULL;
   if (!menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &setting) || !setting)
      return NULL;
   for (; setting->type != SETTING_NONE; setting++)
   {
      if (setting->type > SETTING_GROUP)
         continue;
      if (name ? !str_equal(setting->name, name) : setting->enum_idx != enum_idx)
         continue;
      if (str_is_empty(setting->short_description))
         return NULL;
      if (setting->read_handler)
         setting->read_handler(setting);
      return setting;
   }
   return NULL;
}

struct setting_record *setting_lookup_by_name(const char *name)
{
   return name ? setting_lookup(name, 0) : NULL;
}

struct setting_record *setting_lookup_by_enum(msg_enum enum_idx)
{
   return enum_idx ? setting_lookup(NULL, enum_idx) : NULL;
}

bool setting_name_is_secret(const char *name)
{
   static const char *const secrets[] = {
      "cheevos_password",
      "netplay_password",
      "netplay_spectate_password",
      "youtube_stream_key",
      "twitch_stream_key",
      "menu_disable_kiosk_mode_password",
      "content_show_settings_password",
   };
   for (const char *secret : secrets)
      if (str_equal(name, secret))
         return true;
   return false;
}
