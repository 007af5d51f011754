/*
 * Chooses an extension filter for each kind of listing, and whether to descend into subfolders,
 * then leaves the reading to dir_list_new. Most kinds replace the caller's filter; DIR_LIST_ANY
 * and DIR_LIST_ANY_OTHER pass it through. An unknown kind returns NULL before the directory is
 * touched.
 */
#include "dir_list_special.h"

#include "config/configuration.h"
#include "core/core_info.h"
#include "gfx/video_shader_parse.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/dir_list.h"

#include <initializer_list>

// The content extensions of every known core; NULL (no filter) while no
// core information list exists.
static const char *dir_list_core_extensions(void)
{
   struct core_info_list *list = NULL;
   core_info_get_list(&list);
   return list ? list->all_ext : NULL;
}

struct string_list *dir_list_new_special(const char *directory, enum dir_list_special_type kind, const char *filter)
{
   char shaders[256] = "";
   bool recursive = false;
   switch (kind)
   {
      case DIR_LIST_CORES:
         filter = "dll";
         break;
      case DIR_LIST_CORE_CONTENT:
         filter = dir_list_core_extensions();
         break;
      case DIR_LIST_CONTENT_TREE:
         filter = dir_list_core_extensions();
         recursive = true;
         break;
      case DIR_LIST_DATABASES:
         filter = "kedb";
         break;
      case DIR_LIST_PLAYLISTS:
         filter = "lpl";
         break;
      case DIR_LIST_SHADERS:
         for (const char *ext : {"slang", "slangp"})
            if (video_shader_parse_type(ext, NULL) != VIDEO_SHADER_NONE)
            {
               // The bar goes in only after an earlier entry: both types give "slang|slangp", one
               // alone has no bar.
               if (shaders[0])
                  strlcat(shaders, "|", sizeof(shaders));
               strlcat(shaders, ext, sizeof(shaders));
            }
         // filter now points at a local buffer, so it must not be kept beyond this call.
         filter = shaders;
         break;
      case DIR_LIST_ANY:
      case DIR_LIST_ANY_OTHER:
         break;
      default:
         return NULL;
   }
   return dir_list_new(directory, filter, false, config_get_ptr()->bools.show_hidden_files, false, recursive);
}
