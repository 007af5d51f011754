/*
 * Appends the rows of two groups to the list that the rows argument leads to. Both builders point
 * their rows straight at fields of the settings and pass the helper's result on to the caller.
 * When there are no settings they add nothing and still return true, so the list goes on being
 * built.
 */
#include "menu/menu_setting_groups.h"

#include "config/configuration.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_rows.h"

// What the cores may use of the machine's devices: the camera and the
// location (only where a driver can give them), and the MIDI ports.

bool setting_rows_privacy(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   struct settings::settings_bools *b = &settings->bools;
   // A driver named "null" makes the left side of its pair true, so the row is skipped and the
   // chain goes on. With another name the append itself must succeed. Camera "null" and a real
   // location driver thus give one row, and a failed camera_allow row keeps location_allow from
   // being tried.
   return (str_equal(settings->arrays.camera_driver, "null") ||
           setting_rows_bool(rows, "camera_allow", &b->camera_allow, false)) &&
          (str_equal(settings->arrays.location_driver, "null") ||
           setting_rows_bool(rows, "location_allow", &b->location_allow, false));
}

bool setting_rows_midi(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   struct settings::settings_arrays *a = &settings->arrays;
   const setting_row midi[] = {
      {.key = "midi_input",
       .type = SETTING_STRING,
       .target = a->midi_input,
       .default_text = "Off",
       .size = sizeof(a->midi_input),
       .flags = SETTING_FLAG_ALLOW_INPUT,
       .left = setting_left_midi_input,
       .right = setting_right_midi_input},
      {.key = "midi_output",
       .type = SETTING_STRING,
       .target = a->midi_output,
       .default_text = "Off",
       .size = sizeof(a->midi_output),
       .flags = SETTING_FLAG_ALLOW_INPUT,
       .left = setting_left_midi_output,
       .right = setting_right_midi_output},
      {.key = "midi_volume",
       .type = SETTING_UINT,
       .target = &settings->uints.midi_volume,
       .default_value = 100,
       .range = SETTING_ROW_RANGE,
       .max = 100,
       .dropdown = true},
   };
   return SETTING_ROWS_APPEND(rows, midi);
}
