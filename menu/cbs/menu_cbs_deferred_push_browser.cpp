#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_set>

#include "config/configuration.h"
#include "core/core_info.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/string/stdstring.h"
#include "menu/cbs/menu_cbs_deferred_push.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "runloop.h"

// The file-browser levels. Their extension filter is made once per build of
// the level, in a text of any length: a long list of cores is never cut.

// The tracker modules the built-in player opens.
static const char *const deferred_browser_music_exts[] = {"s3m", "mod", "xm"};

static const char *deferred_browser_core_exts(void)
{
   return runloop_system_info_ptr()->info.extension_list;
}

// Appends the "|"-pieces of exts to the filter. With seen, each piece is
// remembered (ignoring case) and, with only_new, left out when it was met
// before.
static void deferred_browser_add_pieces(std::string &filter, const char *exts, std::unordered_set<std::string> *seen,
                                        bool only_new = false)
{
   for (const char *c = exts ? exts : ""; *c;)
   {
      size_t length = strcspn(c, "|");
      std::string piece(c, length);
      c += length + (c[length] == '|');
      if (piece.empty())
         continue;
      if (seen)
      {
         std::string key = piece;
         for (char &k : key)
            k = (char)tolower((unsigned char)k);
         if (!seen->insert(key).second && only_new)
            continue;
      }
      if (!filter.empty())
         filter += '|';
      filter += piece;
   }
}

static void deferred_browser_add_music(std::string &filter)
{
   for (const char *ext : deferred_browser_music_exts)
      deferred_browser_add_pieces(filter, ext, NULL);
}

static std::string deferred_browser_filter(enum deferred_browser_kind kind, const struct displaylist_request *info,
                                           const struct settings *settings)
{
   std::string filter;
   const char *core_exts = deferred_browser_core_exts();
   switch (kind)
   {
      case DEFERRED_BROWSER_ARCHIVE_DETECT_CORE:
      case DEFERRED_BROWSER_DETECT_CORE:
      {
         std::unordered_set<std::string> seen;
         deferred_browser_add_pieces(filter, core_exts, &seen);
         struct core_info_list *cores = NULL;
         if (!settings->bools.filter_by_current_core && core_info_get_list(&cores) && cores)
            deferred_browser_add_pieces(filter, cores->all_ext, &seen, true);
         deferred_browser_add_music(filter);
         break;
      }
      case DEFERRED_BROWSER_ARCHIVE:
         deferred_browser_add_pieces(filter, core_exts, NULL);
         break;
      case DEFERRED_BROWSER_DEFAULT:
      {
         // A folder is chosen by its name alone.
         bool dir_setting = info->setting && info->setting->browser_selection_type == SETTING_DIR;
         const char *exts = !dir_setting && !str_is_empty(core_exts) ? core_exts : info->exts;
         if (!str_is_empty(exts))
         {
            deferred_browser_add_pieces(filter, exts, NULL);
            deferred_browser_add_music(filter);
         }
         break;
      }
   }
   // The leading empty piece of a filter with nothing before matches nothing.
   if (settings->bools.builtin_imageviewer_enable)
      filter += "|jpg|jpeg|png|bmp|tga";
   return filter;
}

int deferred_push_filebrowser(struct displaylist_request *info, enum deferred_browser_kind kind,
                              enum displaylist_type type, bool clear)
{
   if (clear)
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   struct menu_handle *menu = NULL;
   const struct settings *settings = config_get_ptr();
   if (!menu_driver_control(MENU_REQ_GET_HANDLE, &menu) || !menu || !settings)
      return -1;

   if (kind == DEFERRED_BROWSER_ARCHIVE_DETECT_CORE || kind == DEFERRED_BROWSER_ARCHIVE)
   {
      char path[4096];
      path_join(path, menu->browse_directory, menu->browse_file, sizeof(path));
      deferred_push_set_text(&info->path, path);
      deferred_push_set_text(&info->label, path);
   }
   info->type_default = 1;
   if (kind != DEFERRED_BROWSER_DETECT_CORE)
      info->setting = setting_lookup_by_enum(info->enum_idx);

   std::string filter = deferred_browser_filter(kind, info, settings);
   if (!filter.empty())
      deferred_push_set_text(&info->exts, filter.c_str());

   return deferred_push_displaylist(info, type);
}
