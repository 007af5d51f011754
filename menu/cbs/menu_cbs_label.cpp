#include <stdio.h>
#include <string.h>

#include "cheat_manager.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "menu/cbs/menu_cbs_bind.h"

// A label callback writes the text shown in place of a row's own name;
// writing nothing keeps that name.

// The generic label leaves the row's own text.
static int action_bind_label_generic(struct file_list *, unsigned, unsigned, const char *, const char *, char *, size_t)
{
   return 0;
}

// The drive list's fixed rows and the information row are named in the
// user's language.
MENU_CBS_TEXT_CALLBACK(action_bind_label_removable_storage, MSG_REMOVABLE_STORAGE)
MENU_CBS_TEXT_CALLBACK(action_bind_label_internal_memory, MSG_INTERNAL_STORAGE)
MENU_CBS_TEXT_CALLBACK(action_bind_label_application_dir, MSG_APPLICATION_DIR)
MENU_CBS_TEXT_CALLBACK(action_bind_label_external_application_dir, MSG_EXTERNAL_APPLICATION_DIR)
MENU_CBS_TEXT_CALLBACK(action_bind_label_information, MSG_INFORMATION_NAME)

// A playlist is shown by its short name: "My.Games" for "...\My.Games.lpl".
static int action_bind_label_playlist_collection_entry(struct file_list *, unsigned, unsigned, const char *,
                                                       const char *path, char *s, size_t len)
{
   if (path && strstr(path, ".lpl"))
      path_copy_base_noext(s, path, len);
   return 0;
}

static int action_bind_label_cheat_browse_address(struct file_list *, unsigned, unsigned, const char *, const char *,
                                                  char *s, size_t len)
{
   // The format's specifiers are checked in every language by the catalogue.
   snprintf(s, len, msg_text_get(MSG_CHEAT_BROWSE_MEMORY_NAME), cheat_manager_get_state()->browse_address);
   return 0;
}

int menu_bind_label(struct menu_entry_callbacks *cbs, unsigned)
{
   struct row
   {
      msg_enum enum_idx;
      menu_label_t label;
      const char *ident;
   };
   static const struct row rows[] = {
      {MSG_REMOVABLE_STORAGE, action_bind_label_removable_storage, "action_bind_label_removable_storage"},
      {MSG_INTERNAL_STORAGE, action_bind_label_internal_memory, "action_bind_label_internal_memory"},
      {MSG_APPLICATION_DIR, action_bind_label_application_dir, "action_bind_label_application_dir"},
      {MSG_EXTERNAL_APPLICATION_DIR, action_bind_label_external_application_dir,
       "action_bind_label_external_application_dir"},
      {MSG_INFORMATION, action_bind_label_information, "action_bind_label_information"},
      {MSG_PLAYLIST_COLLECTION_ENTRY, action_bind_label_playlist_collection_entry,
       "action_bind_label_playlist_collection_entry"},
      {MSG_CHEAT_BROWSE_MEMORY, action_bind_label_cheat_browse_address, "action_bind_label_cheat_browse_address"},
   };

   // Rows added by label only (enum 0) match none of these.
   MENU_CBS_BIND(cbs, label, action_bind_label_generic, "action_bind_label_generic");
   for (const struct row &r : rows)
      if (r.enum_idx == cbs->enum_idx)
      {
         MENU_CBS_BIND(cbs, label, r.label, r.ident);
         return 0;
      }
   return -1;
}
