#include "driver.h"

#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"

// The driver classes join the reset and the teardown as their fronts are
// built; a request no class serves yet answers false.
bool driver_ctl(void *data, enum driver_ctl_state state)
{
   (void)data;
   return state == DRIVER_CTL_RESET;
}

void driver_uninit(void)
{
}

static const struct
{
   const char *driver_class;
   enum special_list_type kind;
} driver_classes[] = {
   {"menu_driver", SPECIAL_LIST_MENU_DRIVERS},
   {"camera_driver", SPECIAL_LIST_CAMERA_DRIVERS},
   {"wifi_driver", SPECIAL_LIST_WIFI_DRIVERS},
   {"location_driver", SPECIAL_LIST_LOCATION_DRIVERS},
   {"audio_driver", SPECIAL_LIST_AUDIO_DRIVERS},
   {"audio_resampler_driver", SPECIAL_LIST_AUDIO_RESAMPLER_DRIVERS},
   {"video_driver", SPECIAL_LIST_VIDEO_DRIVERS},
   {"input_driver", SPECIAL_LIST_INPUT_DRIVERS},
   {"input_joypad_driver", SPECIAL_LIST_INPUT_JOYPAD_DRIVERS},
   {"record_driver", SPECIAL_LIST_RECORD_DRIVERS},
   {"midi_driver", SPECIAL_LIST_MIDI_DRIVERS},
};

int driver_find_index(const char *driver_class, const char *ident)
{
   if (!driver_class || !ident)
      return -1;
   for (const auto &entry : driver_classes)
   {
      if (!str_equal(entry.driver_class, driver_class))
         continue;
      struct string_list_special_info info;
      struct string_list *list = string_list_new_special(entry.kind, NULL, &info);
      int position = list ? string_list_find(list, ident) : 0;
      string_list_free(list);
      return position - 1;
   }
   return -1;
}
