#include "menu/menu_displaylist.h"

#include <stdlib.h>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_listing.h"

// The lists built from a downloaded index listing: cores, thumbnail packs,
// sibling-system packages and core content with its folders.

struct displaylist_download_case
{
   enum displaylist_type type;
   unsigned entry_type;
   bool extended; // the listing names its files in the third field
};

static const struct displaylist_download_case displaylist_download_cases[] = {
   {DL_CORES_UPDATER, 24, true}, {DL_THUMBNAILS_UPDATER, 28, false}, {DL_OSTREL_UPDATER, 29, false},
   {DL_CORE_CONTENT, 26, false}, {DL_CORE_CONTENT_DIRS, 25, false},
};

// List 129: the request path is "<label>;<listing>"; the listing of the
// second piece replaces the kept one and its rows go on top. False, with
// nothing written, without both pieces or a listing to write over.
static bool displaylist_core_content_subdir(struct menu_handle *menu, struct displaylist_request *info)
{
   struct string_list *pieces = info->path ? string_split(info->path, ";") : NULL;
   bool usable = pieces && pieces->size >= 2 && menu->listing && menu->listing_len;
   if (usable)
   {
      char label[PATH_MAX_LENGTH];
      strlcpy(label, pieces->elems[0].data, sizeof(label));
      // The kept listing was allocated one byte past its length.
      strlcpy(menu->listing, pieces->elems[1].data, menu->listing_len + 1);
      menu_list_parse_index(info->list, menu->listing, label, menu->listing_len, 25, false, false);
      info->push = true;
      info->refresh_indices = true;
      info->reset_selection = true;
   }
   string_list_free(pieces);
   return usable;
}

bool displaylist_downloads_fill(enum displaylist_type type, struct displaylist_request *info, int *result)
{
   struct menu_handle *menu = NULL;
   menu_driver_control(MENU_REQ_GET_HANDLE, &menu);
   if (type == DL_CORE_CONTENT_DIRS_SUBDIR)
   {
      if (!displaylist_core_content_subdir(menu, info))
         *result = -1;
      return true;
   }
   const struct displaylist_download_case *c = NULL;
   for (const auto &candidate : displaylist_download_cases)
      if (candidate.type == type)
         c = &candidate;
   if (!c)
      return false;

   char label[PATH_MAX_LENGTH] = "";
   if (type == DL_CORE_CONTENT_DIRS)
      path_join(label, config_get_ptr()->paths.core_updater_buildbot_assets_url, "cores", sizeof(label));
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   menu_list_parse_index(info->list, menu->listing, label, menu->listing_len, c->entry_type, true, c->extended);
   info->push = true;
   info->refresh_indices = true;
   info->reset_selection = true;
   return true;
}
