#ifndef VANTORO_STRING_LIST_SPECIAL_H
#define VANTORO_STRING_LIST_SPECIAL_H

#include <stddef.h>

// String lists made from the program's driver tables and core information:
// they sit beside driver.cpp, since the foundation knows neither.

struct string_list;

// Kinds of string_list_new_special: the choices offered for a driver
// setting, and the cores that can load a content file.
enum special_list_type
{
   SPECIAL_LIST_MENU_DRIVERS = 1,
   SPECIAL_LIST_CAMERA_DRIVERS,
   SPECIAL_LIST_WIFI_DRIVERS,
   SPECIAL_LIST_LOCATION_DRIVERS,
   SPECIAL_LIST_AUDIO_DRIVERS,
   SPECIAL_LIST_AUDIO_RESAMPLER_DRIVERS,
   SPECIAL_LIST_VIDEO_DRIVERS,
   SPECIAL_LIST_INPUT_DRIVERS,
   SPECIAL_LIST_INPUT_JOYPAD_DRIVERS,
   SPECIAL_LIST_NONE,
   SPECIAL_LIST_RECORD_DRIVERS,
   SPECIAL_LIST_MIDI_DRIVERS,
   SPECIAL_LIST_SUPPORTED_CORES_PATHS,
   SPECIAL_LIST_SUPPORTED_CORES_NAMES
};

struct string_list_special_info
{
   size_t names_size;  // sum of (length + 1) over the names
   size_t cores_found; // kinds 13 and 14: cores that can load the content
};

// The names of one kind, each with attr 0, in the class's list order.
// Kinds 13 and 14 list the paths or display names of the cores (from the
// core information list) that can load content_path, NULL when there are
// none. NULL for an unknown kind or a NULL info.
struct string_list *string_list_new_special(enum special_list_type kind, const char *content_path,
                                            struct string_list_special_info *info);

// The names of a kind joined with "|" in a new text the caller frees; NULL
// when there are none.
char *string_list_special_joined(enum special_list_type kind);

// The idents of all MIDI drivers joined so, for the settings list.
char *config_get_midi_driver_options(void);

#endif
