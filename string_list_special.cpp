/*
 * Builds a list of driver names or of the cores that support a content path, chosen by kind, and
 * can join such a list into one string separated by "|". Every entry goes through
 * special_list_append, which also adds up the buffer size that the joined form needs. A failed
 * append discards the whole list, so callers get a complete list or NULL. The caller owns what is
 * returned: string_list_free for a list, free for a joined string.
 */
#include "string_list_special.h"

#include "audio/audio_driver.h"
#include "audio/audio_resampler.h"
#include "audio/midi_driver.h"
#include "core/core_info.h"
#include "gfx/video_driver.h"
#include "input/camera_driver.h"
#include "input/input_driver.h"
#include "input/input_joypad_driver.h"
#include "input/location_driver.h"
#include "input/wifi_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/string_list.h"
#include "menu/menu_driver.h"

#include <stdlib.h>
#include <string.h>

static bool special_list_append(struct string_list *list, const char *name, struct string_list_special_info *info)
{
   union string_list_elem_attr attr;
   attr.p = NULL;
   attr.i = 0;
   if (!string_list_append(list, name, attr))
      return false;
   // The extra byte pays for a separator, or for the terminator after the last name: "a" and "bcd"
   // count 2 + 4 = 6, just enough for "a|bcd" and its end.
   info->names_size += strlen(name) + 1;
   return true;
}

// Works for any driver struct with an ident member. The table must end in a null pointer, since no
// length is passed, and each ident must be a real string because its length is taken.
template <typename driver>
static bool special_list_append_idents(struct string_list *list, const driver *const *drivers,
                                       struct string_list_special_info *info)
{
   for (; *drivers; drivers++)
      if (!special_list_append(list, (*drivers)->ident, info))
         return false;
   return true;
}

static bool special_list_append_cores(struct string_list *list, bool names, const char *content_path,
                                      struct string_list_special_info *info)
{
   struct core_info_list *cores = NULL;
   core_info_get_list(&cores);
   const struct core_info *found = NULL;
   size_t count = 0;
   core_info_list_get_supported_cores(cores, content_path, &found, &count);
   // Counts every match, including cores skipped below for having no text, so it can be larger
   // than the number of list entries.
   info->cores_found = count;
   for (size_t i = 0; i < count; i++)
   {
      const char *text = names ? found[i].display_name : found[i].path;
      if (text && !special_list_append(list, text, info))
         return false;
   }
   return true;
}

struct string_list *string_list_new_special(enum special_list_type kind, const char *content_path,
                                            struct string_list_special_info *info)
{
   // The range test relies on these two kinds being the lowest and highest valid values of the
   // enum. A call refused here leaves info untouched.
   if (!info || kind < SPECIAL_LIST_MENU_DRIVERS || kind > SPECIAL_LIST_SUPPORTED_CORES_NAMES)
      return NULL;
   info->names_size = 0;
   info->cores_found = 0;
   struct string_list *list = string_list_new();
   if (!list)
      return NULL;

   bool filled = true;
   switch (kind)
   {
      case SPECIAL_LIST_CAMERA_DRIVERS:
         filled = special_list_append_idents(list, camera_drivers, info);
         break;
      case SPECIAL_LIST_WIFI_DRIVERS:
         filled = special_list_append_idents(list, wifi_drivers, info);
         break;
      case SPECIAL_LIST_LOCATION_DRIVERS:
         filled = special_list_append_idents(list, location_drivers, info);
         break;
      case SPECIAL_LIST_AUDIO_DRIVERS:
         filled = special_list_append_idents(list, audio_drivers, info);
         break;
      case SPECIAL_LIST_AUDIO_RESAMPLER_DRIVERS:
         filled = special_list_append_idents(list, audio_resampler_drivers, info);
         break;
      case SPECIAL_LIST_INPUT_DRIVERS:
         filled = special_list_append_idents(list, input_drivers, info);
         break;
      case SPECIAL_LIST_INPUT_JOYPAD_DRIVERS:
         filled = special_list_append_idents(list, joypad_drivers, info);
         break;
      case SPECIAL_LIST_MIDI_DRIVERS:
         // MIDI drivers are looked up by index until the lookup gives null, instead of walking a
         // table.
         for (int i = 0; filled && midi_driver_find_ident(i); i++)
            filled = special_list_append(list, midi_driver_find_ident(i), info);
         break;
      case SPECIAL_LIST_VIDEO_DRIVERS:
         filled = special_list_append_idents(list, video_drivers, info);
         break;
      case SPECIAL_LIST_MENU_DRIVERS:
         filled = special_list_append_idents(list, menu_drivers, info);
         break;
      case SPECIAL_LIST_RECORD_DRIVERS:
         // The class has no driver tables in this build yet; "null" is the
         // one driver it will always keep last.
         filled = special_list_append(list, "null", info);
         break;
      case SPECIAL_LIST_NONE:
         break;
      case SPECIAL_LIST_SUPPORTED_CORES_PATHS:
      case SPECIAL_LIST_SUPPORTED_CORES_NAMES:
         // No matching core counts as a failure and gives NULL, whereas an empty driver table
         // gives an empty list. The counts in info outlive the list, so a caller can still see
         // that cores_found is 0.
         filled = special_list_append_cores(list, kind == SPECIAL_LIST_SUPPORTED_CORES_NAMES, content_path, info) &&
                  info->cores_found > 0;
         break;
   }
   if (!filled)
   {
      string_list_free(list);
      return NULL;
   }
   return list;
}

// Returns NULL when the list cannot be built, holds no names or the buffer cannot be allocated.
// The core kinds are searched with a NULL content path.
char *string_list_special_joined(enum special_list_type kind)
{
   struct string_list_special_info info;
   struct string_list *list = string_list_new_special(kind, NULL, &info);
   char *joined = NULL;
   // The list is tested first because info may be unset, or hold a partial size, when no list came
   // back.
   if (list && info.names_size > 0)
   {
      joined = (char *)calloc(info.names_size, 1);
      if (joined)
         string_list_join(joined, info.names_size, list, "|");
   }
   string_list_free(list);
   return joined;
}

// The result may be NULL and is otherwise the caller's to free.
char *config_get_midi_driver_options(void)
{
   return string_list_special_joined(SPECIAL_LIST_MIDI_DRIVERS);
}
