/*
 * Keeps the sorted preset list and the current index in two file-level variables. Init replaces
 * both, and callers can step by writing the index through the pointer they get.
 */
#include "gfx/video_shader_dir.h"

#include "kelora-common/lists/dir_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

static struct string_list *video_shader_dir_presets;
static unsigned video_shader_dir_index;

void video_shader_dir_deinit(void)
{
   string_list_free(video_shader_dir_presets);
   video_shader_dir_presets = NULL;
   video_shader_dir_index = 0;
}

bool video_shader_dir_init(const char *dir)
{
   video_shader_dir_deinit();
   if (str_is_empty(dir))
      return false;
   struct string_list *list = dir_list_new(dir, "cgp|glslp|slangp", false, true, false, false);
   // An empty list is freed and refused, so a stored list has at least one entry.
   if (!list || list->size == 0)
   {
      string_list_free(list);
      return false;
   }
   dir_list_sort(list, false);
   for (unsigned i = 0; i < list->size; i++)
      log_info("%s \"%s\"\n", msg_text_get(MSG_FOUND_SHADER), list->elems[i].data);
   video_shader_dir_presets = list;
   video_shader_dir_index = 0;
   return true;
}

// The index pointer stays valid; the list pointer only until the next init or deinit.
struct string_list *video_shader_dir_list(unsigned **index)
{
   *index = &video_shader_dir_index;
   return video_shader_dir_presets;
}
