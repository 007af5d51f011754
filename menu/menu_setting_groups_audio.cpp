/*
 * Appends the records of the audio group in three sets, one per sub-group (switches and volumes,
 * synchronisation, device and driver details), and those of the menu's sounds. Most rows are table
 * entries pointing at settings members, while two point at values the audio driver holds. Records
 * that need more than the table gives them are appended by hand and decorated at once, since
 * decorations reach only the last record. A failed append ends the function with false, leaving
 * the records already added for the list's builder to free.
 */
#include "menu/menu_setting_groups.h"

#include "audio/audio_front.h"
#include "command.h"
#include "config/configuration.h"
#include "config/configuration_defaults.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_print.h"
#include "menu/menu_setting_rows.h"

// The audio settings and the menu's sounds.

namespace
{
// The output latency the platform gives, else 64 ms.
uint32_t audio_default_latency(void)
{
   // A platform latency of 0 counts as not given. With 128 in the defaults the result is 128; with
   // 0, or with no defaults at all, it is 64.
   const struct frontend_defaults *defaults = config_platform_defaults();
   return defaults && defaults->out_latency ? defaults->out_latency : 64;
}

bool audio_state_rows(const struct setting_rows *rows, struct settings *s)
{
   // The mute switch edits the audio driver's own flag through a pointer, so it is not a member of
   // the settings like its neighbours. Both volumes run from -80 to 12 and are printed with one
   // decimal, so the lowest reads "-80.0".
   const struct setting_row specs[] = {
      {.key = "audio_enable", .type = SETTING_BOOL, .target = &s->bools.audio_enable, .default_value = true},
      {.key = "audio_mute_enable", .type = SETTING_BOOL, .target = audio_driver_get_bool_ptr(AUDIO_BOOL_MUTE)},
      {.key = "audio_mixer_mute_enable", .type = SETTING_BOOL, .target = &s->bools.audio_mixer_mute_enable},
      {.key = "audio_volume",
       .type = SETTING_FLOAT,
       .target = &s->floats.audio_volume,
       .range = SETTING_ROW_RANGE,
       .min = -80,
       .max = 12,
       .rounding = "%.1f",
       .dropdown = true},
      {.key = "audio_mixer_volume",
       .type = SETTING_FLOAT,
       .target = &s->floats.audio_mixer_volume,
       .range = SETTING_ROW_RANGE,
       .min = -80,
       .max = 12,
       .rounding = "%.1f",
       .dropdown = true},
   };
   return SETTING_ROWS_APPEND(rows, specs);
}

bool audio_sync_rows(const struct setting_rows *rows, struct settings *s)
{
   // The latency default is cast because braces refuse to turn a non-constant integer into a
   // floating value implicitly. The float rows pair their step with a format of enough decimals to
   // show it: 0.005 plus a step of 0.001 prints as "0.006", and 0.05 plus 0.01 as "0.06". Change
   // one and the other has to follow, or steps seem to do nothing. The rate control delta is
   // edited in the audio driver, not in the settings.
   const struct setting_row specs[] = {
      {.key = "audio_sync", .type = SETTING_BOOL, .target = &s->bools.audio_sync, .default_value = true},
      {.key = "audio_latency",
       .type = SETTING_UINT,
       .target = &s->uints.audio_latency,
       .default_value = (double)audio_default_latency(),
       .range = SETTING_ROW_RANGE,
       .max = 512,
       .dropdown = true},
      {.key = "audio_resampler_quality",
       .type = SETTING_UINT,
       .target = &s->uints.audio_resampler_quality,
       .default_value = 3,
       .range = SETTING_ROW_RANGE,
       .max = 5,
       .dropdown = true,
       .print = setting_print_resampler_quality},
      {.key = "audio_rate_control_delta",
       .type = SETTING_FLOAT,
       .target = audio_driver_get_rate_control_delta_ptr(),
       .default_value = 0.005f,
       .flags = SETTING_FLAG_ADVANCED,
       .range = SETTING_ROW_MIN_ONLY,
       .step = 0.001f,
       .rounding = "%.3f"},
      {.key = "audio_max_timing_skew",
       .type = SETTING_FLOAT,
       .target = &s->floats.audio_max_timing_skew,
       .default_value = 0.05f,
       .flags = SETTING_FLAG_ADVANCED,
       .range = SETTING_ROW_RANGE,
       .max = 0.5,
       .step = 0.01f,
       .rounding = "%.2f",
       .dropdown = true},
   };
   return SETTING_ROWS_APPEND(rows, specs);
}

bool audio_misc_rows(const struct setting_rows *rows, struct settings *s)
{
   // A local copy, shared by the two records appended by hand below.
   struct setting_place place = setting_rows_value_place(rows);
   msg_enum device = msg_label_enum("audio_device");
   if (!setting_append_string(rows->list, rows->info, s->arrays.audio_device, sizeof(s->arrays.audio_device), device,
                              setting_rows_display_name(device), "", &place))
      return false;
   // This has to come before the next append, as it changes whichever record is last. The flag
   // makes ok and select open the line input, so a device name can also be typed.
   setting_add_flags(rows->list, rows->info, SETTING_FLAG_ALLOW_INPUT);
   // Left and right get handlers of their own here. The last record is looked up for each
   // assignment, so no pointer into the array is kept across an append that may move it.
   setting_rows_last(rows)->action_left = setting_left_audio_device;
   setting_rows_last(rows)->action_right = setting_right_audio_device;

   // A single step right from 48000 gives 48100; holding the action makes unsigned steps larger,
   // which matters over a range this wide.
   const struct setting_row rate[] = {
      {.key = "audio_output_rate",
       .type = SETTING_UINT,
       .target = &s->uints.audio_out_rate,
       .default_value = 48000,
       .flags = SETTING_FLAG_ADVANCED,
       .range = SETTING_ROW_RANGE,
       .min = 1000,
       .max = 192000,
       .step = 100,
       .ok = setting_ok_dropdown_special},
   };
   if (!SETTING_ROWS_APPEND(rows, rate))
      return false;

   // The file browser starts in the filters' folder.
   msg_enum dsp = msg_label_enum("audio_dsp_plugin");
   // The filter folder serves as the default value, so a reset of this setting brings back the
   // folder, not an empty path.
   if (!setting_append_path(rows->list, rows->info, s->paths.audio_dsp_plugin, sizeof(s->paths.audio_dsp_plugin), dsp,
                            setting_rows_display_name(dsp), s->paths.audio_filter_dir, &place))
      return false;
   // The text is a literal and the record only refers to it, so no SETTING_FREE_VALUES flag is
   // added: freeing the list must not free it.
   setting_set_values(rows->list, rows->info, "dsp");
   // Applying a change to this path marks the command, so the filter is set up again with the new
   // file.
   setting_set_command(rows->list, rows->info, EVENT_CMD_DSP_FILTER_INIT);

   // Compared once, while the rows are built: a later change of driver affects these three rows
   // only when the list is built again.
   bool wasapi = str_equal(s->arrays.audio_driver, "wasapi");
   // The buffer length is signed because its default, -16, lies below zero; one step of 16 to the
   // right gives 0. Its own printer turns the number into the text shown.
   const struct setting_row shared_mode[] = {
      {.key = "audio_wasapi_exclusive_mode",
       .type = SETTING_BOOL,
       .target = &s->bools.audio_wasapi_exclusive_mode,
       .default_value = true,
       .shown = wasapi},
      {.key = "audio_wasapi_float_format",
       .type = SETTING_BOOL,
       .target = &s->bools.audio_wasapi_float_format,
       .shown = wasapi},
      {.key = "audio_wasapi_sh_buffer_length",
       .type = SETTING_INT,
       .target = &s->ints.audio_wasapi_sh_buffer_length,
       .default_value = -16,
       .shown = wasapi,
       .flags = SETTING_FLAG_ADVANCED,
       .range = SETTING_ROW_MIN_ONLY,
       .min = -16,
       .max = 0,
       .step = 16,
       .print = setting_print_wasapi_buffer},
   };
   return SETTING_ROWS_APPEND(rows, shared_mode);
}
} // namespace

bool setting_rows_audio(const struct setting_rows *rows, unsigned subgroup)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   // Every number from 2 up lands in the last set, so a further sub-group needs its own case, or
   // it would repeat those rows.
   switch (subgroup)
   {
      case 0:
         return audio_state_rows(rows, settings);
      case 1:
         return audio_sync_rows(rows, settings);
      default:
         return audio_misc_rows(rows, settings);
   }
}

bool setting_rows_menu_sounds(const struct setting_rows *rows, unsigned)
{
   struct settings *s = config_get_ptr();
   if (!s)
      return true;
   // The keys of the last four rows differ from the members they edit: "menu_sound_ok", for
   // example, switches audio_enable_menu_ok. Look for both names when tracing one of them.
   const struct setting_row specs[] = {
      {.key = "audio_enable_menu", .type = SETTING_BOOL, .target = &s->bools.audio_enable_menu},
      {.key = "menu_sound_ok", .type = SETTING_BOOL, .target = &s->bools.audio_enable_menu_ok},
      {.key = "menu_sound_cancel", .type = SETTING_BOOL, .target = &s->bools.audio_enable_menu_cancel},
      {.key = "menu_sound_notice", .type = SETTING_BOOL, .target = &s->bools.audio_enable_menu_notice},
      {.key = "menu_sound_bgm", .type = SETTING_BOOL, .target = &s->bools.audio_enable_menu_bgm},
   };
   return SETTING_ROWS_APPEND(rows, specs);
}
