/*
 * Builds the menu rows for video output and for CRT mode switching. setting_rows_video passes the
 * settings to one helper for each subgroup it knows, and each helper fills its tables and appends
 * them. Answers from the video driver are collected before a table is filled and go into the shown
 * field of the rows that depend on them. They are taken once per build, so a list built earlier
 * does not follow a later change of driver. False means that an append failed; a group with
 * nothing to add returns true.
 */
#include "menu/menu_setting_groups.h"

#include "command.h"
#include "config/configuration.h"
#include "gfx/video_front.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_print.h"
#include "menu/menu_setting_rows.h"

// The video settings and the CRT mode switching. Rows the running video
// driver cannot act on are left out, as it answers when the list is built.

namespace
{
// The driver's capabilities the synchronization rows need.
enum
{
   // The numbers are written out because they are passed as they stand to video_driver_test_flag.
   // Changing one would ask the driver about a different capability.
   CAP_MAX_SWAPCHAIN = 3,
   CAP_HARD_SYNC = 4,
   CAP_BLACK_FRAME_INSERTION = 5,
   // The value 6 is skipped, so this one cannot be left to count on from the line before.
   CAP_ADAPTIVE_VSYNC = 7
};

// These rows depend on nothing the driver answers, so they carry no shown condition.
bool video_state_rows(const struct setting_rows *rows, struct settings *s)
{
   const struct setting_row specs[] = {
      {.key = "suspend_screensaver_enable",
       .type = SETTING_BOOL,
       .target = &s->bools.suspend_screensaver_enable,
       .default_value = true},
      {.key = "fps_show", .type = SETTING_BOOL, .target = &s->bools.fps_show},
      {.key = "memory_show", .type = SETTING_BOOL, .target = &s->bools.memory_show},
      {.key = "statistics_show", .type = SETTING_BOOL, .target = &s->bools.statistics_show},
      {.key = "framecount_show", .type = SETTING_BOOL, .target = &s->bools.framecount_show},
   };
   return SETTING_ROWS_APPEND(rows, specs);
}

// Adds the rows for monitor, fullscreen and refresh rate. The driver is questioned first, so that
// the table can be written as one constant list with the conditions already known.
bool video_monitor_rows(const struct setting_rows *rows, struct settings *s)
{
   const uint64_t adv = SETTING_FLAG_ADVANCED;
   // Three rows share this one target. Setting the rate through one of them therefore changes what
   // the others refer to, and they differ in their printers and handlers.
   float *rate = &s->floats.video_refresh_rate;
   // In this order: the fullscreen switch, the windowed-fullscreen block,
   // the rate the display reports, the driver's name.
   bool fullscreen_row = video_driver_has_windowed();
   // This second answer governs three rows: the windowed fullscreen switch and the fullscreen
   // width and height. The first answer governs the fullscreen switch alone.
   bool windowed = video_driver_has_windowed();
   // The polled rate has two uses: it is the default of the polled row, and that row is shown only
   // when it is above 0. A display that reports 0 thus gets no such row.
   float polled = video_driver_get_refresh_rate();
   // This compares the driver name stored in the settings; the running driver is not asked. Only
   // the sRGB row depends on it.
   bool gl = str_equal(s->arrays.video_driver, "gl");
   // The fullscreen sizes move in steps of 8, so 1920 is 240 steps and 1080 is 135 steps above 0.
   // The refresh rate moves by 0.001, matching the three decimals it is printed with: the default
   // of 59.94006 reads 59.940 Hz.
   const struct setting_row specs[] = {
      {.key = "video_monitor_index",
       .type = SETTING_UINT,
       .target = &s->uints.video_monitor_index,
       .range = SETTING_ROW_MIN_ONLY,
       .command = EVENT_CMD_REINIT,
       .print = setting_print_monitor_index},
      {.key = "video_fullscreen",
       .type = SETTING_BOOL,
       .target = &s->bools.video_fullscreen,
       .shown = fullscreen_row,
       .flags = SETTING_FLAG_AUTO_COMMAND,
       .command = EVENT_CMD_REINIT_FROM_TOGGLE},
      {.key = "video_windowed_fullscreen",
       .type = SETTING_BOOL,
       .target = &s->bools.video_windowed_fullscreen,
       .default_value = true,
       .shown = windowed},
      {.key = "video_fullscreen_x",
       .type = SETTING_UINT,
       .target = &s->uints.video_fullscreen_x,
       .shown = windowed,
       .flags = adv,
       .range = SETTING_ROW_RANGE,
       .max = 7680,
       .step = 8,
       .ok = setting_ok_dropdown_special},
      {.key = "video_fullscreen_y",
       .type = SETTING_UINT,
       .target = &s->uints.video_fullscreen_y,
       .shown = windowed,
       .flags = adv,
       .range = SETTING_ROW_RANGE,
       .max = 4320,
       .step = 8,
       .ok = setting_ok_dropdown_special},
      {.key = "video_refresh_rate",
       .type = SETTING_FLOAT,
       .target = rate,
       .default_value = 59.94006f,
       .range = SETTING_ROW_MIN_ONLY,
       .step = 0.001f,
       .rounding = "%.3f Hz"},
      // Two more views of the same rate: measured, and as the display says.
      {.key = "video_refresh_rate_auto",
       .type = SETTING_FLOAT,
       .target = rate,
       .default_value = 59.94006f,
       .rounding = "%.3f Hz",
       .print = setting_print_refresh_rate_auto,
       .start = setting_start_refresh_rate_auto,
       .ok = setting_ok_refresh_rate_auto,
       .select = setting_ok_refresh_rate_auto},
      {.key = "video_refresh_rate_polled",
       .type = SETTING_FLOAT,
       .target = rate,
       .default_value = polled,
       .shown = polled > 0.0f,
       .rounding = "%.3f Hz",
       .print = setting_print_refresh_rate_polled,
       .ok = setting_ok_refresh_rate_polled,
       .select = setting_ok_refresh_rate_polled},
      {.key = "video_force_srgb_disable",
       .type = SETTING_BOOL,
       .target = &s->bools.video_force_srgb_disable,
       .shown = gl,
       .flags = SETTING_FLAG_AUTO_COMMAND | adv,
       .command = EVENT_CMD_REINIT},
   };
   return SETTING_ROWS_APPEND(rows, specs);
}

// Adds the aspect ratio and the custom viewport. The corner rows accept negative positions, with a
// minimum of -99999, while width and height are sizes and use their own handlers for left, right
// and start.
bool video_aspect_rows(const struct setting_rows *rows, struct settings *s)
{
   struct settings_viewport *custom = video_viewport_get_custom();
   // The viewport rows point into this object, so without it the whole group stays empty, the two
   // aspect ratio rows included.
   if (!custom)
      return true;
   // The stored corner is unsigned; the rows edit it as signed numbers.
   const struct setting_row corner[] = {
      {.key = "aspect_ratio_index",
       .type = SETTING_UINT,
       .target = &s->uints.aspect_ratio_index,
       .default_value = 22,
       .flags = SETTING_FLAG_AUTO_COMMAND,
       .range = SETTING_ROW_RANGE,
       .max = 23,
       .command = EVENT_CMD_VIDEO_SET_ASPECT,
       .dropdown = true,
       .print = setting_print_aspect_ratio},
      {.key = "video_aspect_ratio",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_aspect_ratio,
       .default_value = 1.33f,
       .flags = SETTING_FLAG_ADVANCED,
       .range = SETTING_ROW_MIN_ONLY,
       .min = 0.1,
       .max = 16,
       .step = 0.01f,
       .command = EVENT_CMD_VIDEO_SET_ASPECT,
       .rounding = "%.2f"},
      {.key = "video_viewport_custom_x",
       .type = SETTING_INT,
       .target = &custom->x,
       .range = SETTING_ROW_UNCLAMPED,
       .min = -99999,
       .command = EVENT_CMD_VIDEO_APPLY_STATE},
      {.key = "video_viewport_custom_y",
       .type = SETTING_INT,
       .target = &custom->y,
       .range = SETTING_ROW_UNCLAMPED,
       .min = -99999,
       .command = EVENT_CMD_VIDEO_APPLY_STATE},
   };
   // Width and height form a second table because the screen resolution row may have to come
   // between them and the corner.
   const struct setting_row size[] = {
      {.key = "video_viewport_custom_width",
       .type = SETTING_UINT,
       .target = &custom->width,
       .range = SETTING_ROW_MIN_ONLY,
       .command = EVENT_CMD_VIDEO_APPLY_STATE,
       .print = setting_print_viewport_width,
       .left = setting_left_viewport_width,
       .right = setting_right_viewport_width,
       .start = setting_start_viewport_width},
      {.key = "video_viewport_custom_height",
       .type = SETTING_UINT,
       .target = &custom->height,
       .range = SETTING_ROW_MIN_ONLY,
       .command = EVENT_CMD_VIDEO_APPLY_STATE,
       .print = setting_print_viewport_height,
       .left = setting_left_viewport_height,
       .right = setting_right_viewport_height,
       .start = setting_start_viewport_height},
   };
   if (!SETTING_ROWS_APPEND(rows, corner))
      return false;
   // Choosing a resolution needs a display server that can set one.
   const char *server = video_display_server_get_ident();
   // The name "null" stands for a display server that cannot change the mode. In that case the
   // second test is not evaluated, so no row is added and the function goes on; with another name,
   // a failed append ends it.
   if (!str_equal(server, "null") && !setting_rows_action(rows, msg_label_enum("screen_resolution")))
      return false;
   return SETTING_ROWS_APPEND(rows, size);
}

// Adds the rows for window size, scaling, filtering and rotation.
bool video_scaling_rows(const struct setting_rows *rows, struct settings *s)
{
   // The answer covers the first four rows only: scale, window width, window height and opacity.
   // The rows from the decorations on are added without this condition.
   bool windowed = video_driver_has_windowed();
   // Window sizes move by 8, and both defaults fit that step: 1280 is 160 steps and 720 is 90.
   // Opacity starts at 1 and not at 0, so a window cannot be made fully invisible from this row.
   // Rotation and screen orientation are separate settings but share the range of 0 to 3 and one
   // printer.
   const struct setting_row specs[] = {
      {.key = "video_scale",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_scale,
       .default_value = 3.0f,
       .shown = windowed,
       .range = SETTING_ROW_RANGE,
       .min = 1,
       .max = 10,
       .rounding = "%.1fx",
       .dropdown = true},
      {.key = "video_window_width",
       .type = SETTING_UINT,
       .target = &s->uints.video_windowed_position_width,
       .default_value = 1280,
       .shown = windowed,
       .range = SETTING_ROW_RANGE,
       .max = 7680,
       .step = 8,
       .ok = setting_ok_dropdown_special},
      {.key = "video_window_height",
       .type = SETTING_UINT,
       .target = &s->uints.video_windowed_position_height,
       .default_value = 720,
       .shown = windowed,
       .range = SETTING_ROW_RANGE,
       .max = 4320,
       .step = 8,
       .ok = setting_ok_dropdown_special},
      {.key = "video_window_opacity",
       .type = SETTING_UINT,
       .target = &s->uints.video_window_opacity,
       .default_value = 100,
       .shown = windowed,
       .range = SETTING_ROW_RANGE,
       .min = 1,
       .max = 100,
       .offset = 1,
       .dropdown = true},
      {.key = "video_window_show_decorations",
       .type = SETTING_BOOL,
       .target = &s->bools.video_window_show_decorations,
       .default_value = true,
       .command = EVENT_CMD_REINIT},
      {.key = "video_window_save_position", .type = SETTING_BOOL, .target = &s->bools.video_window_save_positions},
      {.key = "video_scale_integer",
       .type = SETTING_BOOL,
       .target = &s->bools.video_scale_integer,
       .command = EVENT_CMD_VIDEO_APPLY_STATE},
      {.key = "video_smooth",
       .type = SETTING_BOOL,
       .target = &s->bools.video_smooth,
       .default_value = true,
       .command = EVENT_CMD_REINIT},
      {.key = "video_rotation",
       .type = SETTING_UINT,
       .target = &s->uints.video_rotation,
       .flags = SETTING_FLAG_ADVANCED,
       .range = SETTING_ROW_RANGE,
       .max = 3,
       .dropdown = true,
       .print = setting_print_rotation},
      {.key = "screen_orientation",
       .type = SETTING_UINT,
       .target = &s->uints.screen_orientation,
       .flags = SETTING_FLAG_ADVANCED,
       .range = SETTING_ROW_RANGE,
       .max = 3,
       .dropdown = true,
       .print = setting_print_rotation},
   };
   return SETTING_ROWS_APPEND(rows, specs);
}

// Adds the rows for threading, vertical sync and frame timing. Each capability is read into a
// variable first, which keeps the order of the questions independent of the table.
bool video_sync_rows(const struct setting_rows *rows, struct settings *s)
{
   // The capability tests in the order the driver is asked.
   bool swapchain = video_driver_test_flag(NULL, CAP_MAX_SWAPCHAIN);
   // One answer decides two rows, the hard sync switch and its frame count, so they appear or
   // vanish together.
   bool hard_sync = video_driver_test_flag(NULL, CAP_HARD_SYNC);
   bool adaptive = video_driver_test_flag(NULL, CAP_ADAPTIVE_VSYNC);
   // Capability 5 is asked after 7: the questions follow the order of the rows below and not the
   // numbers.
   bool black_frame = video_driver_test_flag(NULL, CAP_BLACK_FRAME_INSERTION);
   // The threaded row takes its target from the video driver, while the others point into the
   // settings. The swap interval runs from 1 to 4 and has no 0, because vertical sync is turned
   // off by its own switch. The frame delay and the hard sync frames may be 0.
   const struct setting_row specs[] = {
      {.key = "video_threaded",
       .type = SETTING_BOOL,
       .target = video_driver_threaded_setting_ptr(),
       .flags = SETTING_FLAG_AUTO_COMMAND,
       .command = EVENT_CMD_REINIT},
      {.key = "video_vsync", .type = SETTING_BOOL, .target = &s->bools.video_vsync, .default_value = true},
      {.key = "video_swap_interval",
       .type = SETTING_UINT,
       .target = &s->uints.video_swap_interval,
       .default_value = 1,
       .flags = SETTING_FLAG_AUTO_COMMAND,
       .range = SETTING_ROW_RANGE,
       .min = 1,
       .max = 4,
       .offset = 1,
       .command = EVENT_CMD_VIDEO_SET_BLOCKING,
       .dropdown = true},
      {.key = "video_max_swapchain_images",
       .type = SETTING_UINT,
       .target = &s->uints.video_max_swapchain_images,
       .default_value = 3,
       .shown = swapchain,
       .range = SETTING_ROW_RANGE,
       .min = 1,
       .max = 4},
      {.key = "video_hard_sync", .type = SETTING_BOOL, .target = &s->bools.video_hard_sync, .shown = hard_sync},
      {.key = "video_hard_sync_frames",
       .type = SETTING_UINT,
       .target = &s->uints.video_hard_sync_frames,
       .shown = hard_sync,
       .range = SETTING_ROW_RANGE,
       .max = 3,
       .dropdown = true},
      {.key = "video_adaptive_vsync",
       .type = SETTING_BOOL,
       .target = &s->bools.video_adaptive_vsync,
       .shown = adaptive},
      {.key = "video_frame_delay",
       .type = SETTING_UINT,
       .target = &s->uints.video_frame_delay,
       .range = SETTING_ROW_RANGE,
       .max = 15,
       .dropdown = true},
      {.key = "video_black_frame_insertion",
       .type = SETTING_BOOL,
       .target = &s->bools.video_black_frame_insertion,
       .shown = black_frame},
   };
   return SETTING_ROWS_APPEND(rows, specs);
}

// Adds the screenshot and overscan switches and then the video filter, which is a path and is
// appended separately.
bool video_misc_rows(const struct setting_rows *rows, struct settings *s)
{
   const struct setting_row specs[] = {
      {.key = "video_gpu_screenshot",
       .type = SETTING_BOOL,
       .target = &s->bools.video_gpu_screenshot,
       .default_value = true,
       .flags = SETTING_FLAG_ADVANCED},
      {.key = "video_crop_overscan",
       .type = SETTING_BOOL,
       .target = &s->bools.video_crop_overscan,
       .default_value = true},
   };
   // Stopping here keeps the filter row from being added to a group that is already incomplete.
   if (!SETTING_ROWS_APPEND(rows, specs))
      return false;
   // The file browser starts in the filters' folder.
   struct setting_place place = setting_rows_value_place(rows);
   // The identifier is looked up once and used twice, as the row's label and as the source of its
   // display name.
   msg_enum label = msg_label_enum("video_filter");
   if (!setting_append_path(rows->list, rows->info, s->paths.video_filter, sizeof(s->paths.video_filter), label,
                            setting_rows_display_name(label), s->paths.video_filter_dir, &place))
      return false;
   // This call and the next change the filter row just appended, so no other row may be added
   // before them.
   setting_set_values(rows->list, rows->info, "filt");
   // Gives the filter row the same command as the smoothing and threading rows, which restarts the
   // video output.
   setting_set_command(rows->list, rows->info, EVENT_CMD_REINIT);
   return true;
}
} // namespace

// The subgroup number selects the helper, so the numbers here have to agree with the order in
// which the caller counts its subgroups.
bool setting_rows_video(const struct setting_rows *rows, unsigned subgroup)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   switch (subgroup)
   {
      case 0:
         return video_state_rows(rows, settings);
      case 2:
         return video_monitor_rows(rows, settings);
      case 3:
         return video_aspect_rows(rows, settings);
      case 4:
         return video_scaling_rows(rows, settings);
      case 5:
         return video_sync_rows(rows, settings);
      case 6:
         return video_misc_rows(rows, settings);
      // Subgroup 1 ends here, as does a number above 6. Both add no rows and are not treated as
      // errors.
      default:
         return true; // the platform adds nothing of its own
   }
}

// Adds the same CRT rows whatever the subgroup, which is why that parameter has no name.
bool setting_rows_crt_switchres(const struct setting_rows *rows, unsigned)
{
   struct settings *s = config_get_ptr();
   if (!s)
      return true;
   // Marks the first three rows; the custom refresh rate switch goes without it.
   const uint64_t adv = SETTING_FLAG_ADVANCED;
   // The super resolution row states no range, because its left and right handlers choose the next
   // value themselves. The centre adjustment is signed and covers eight values, from -3 to 4. Its
   // offset equals its minimum, so the two should be changed together.
   const struct setting_row specs[] = {
      {.key = "crt_switch_resolution",
       .type = SETTING_UINT,
       .target = &s->uints.crt_switch_resolution,
       .flags = adv,
       .range = SETTING_ROW_RANGE,
       .max = 2,
       .dropdown = true,
       .print = setting_print_crt_switchres},
      {.key = "crt_switch_resolution_super",
       .type = SETTING_UINT,
       .target = &s->uints.crt_switch_resolution_super,
       .default_value = 2560,
       .flags = adv,
       .print = setting_print_crt_super,
       .left = setting_left_crt_super,
       .right = setting_right_crt_super},
      {.key = "crt_switch_center_adjust",
       .type = SETTING_INT,
       .target = &s->ints.crt_switch_center_adjust,
       .flags = adv,
       .range = SETTING_ROW_RANGE,
       .min = -3,
       .max = 4,
       .offset = -3,
       .dropdown = true},
      {.key = "crt_switch_resolution_use_custom_refresh_rate",
       .type = SETTING_BOOL,
       .target = &s->bools.crt_switch_resolution_use_custom_refresh_rate,
       .default_value = true},
   };
   return SETTING_ROWS_APPEND(rows, specs);
}
