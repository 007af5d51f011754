/*
 * Adds the rows that control running speed, run-ahead and the menu's frame limit, all from one
 * table. The targets point into the settings, and a missing settings object gives an empty group
 * that still counts as success.
 */
#include "menu/menu_setting_groups.h"

#include "command.h"
#include "config/configuration.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_rows.h"

// How fast the content runs: fast-forward and slow motion, run-ahead,
// and the menu's own frame limit.

bool setting_rows_frame_throttle(const struct setting_rows *rows, unsigned)
{
   struct settings *s = config_get_ptr();
   if (!s)
      return true;
   // Marks two rows of the table, the run-ahead warnings and the menu's frame limit.
   const uint64_t adv = SETTING_FLAG_ADVANCED;
   // Fast-forward may go down to 0, but slow motion starts at 1 and moves by 0.1, so its default
   // of 3.0 is 20 steps above the minimum. Run-ahead frames also start at 1, because turning
   // run-ahead off is the work of the separate switch before them. The fast-forward row is the
   // only one with a command.
   const struct setting_row specs[] = {
      // 0 is no limit at all.
      {.key = "fastforward_ratio",
       .type = SETTING_FLOAT,
       .target = &s->floats.fastforward_ratio,
       .range = SETTING_ROW_RANGE,
       .max = 10,
       .command = EVENT_CMD_SET_FRAME_LIMIT,
       .rounding = "%.1fx",
       .dropdown = true},
      {.key = "vrr_runloop_enable", .type = SETTING_BOOL, .target = &s->bools.vrr_runloop_enable},
      {.key = "slowmotion_ratio",
       .type = SETTING_FLOAT,
       .target = &s->floats.slowmotion_ratio,
       .default_value = 3.0f,
       .range = SETTING_ROW_RANGE,
       .min = 1,
       .max = 10,
       .step = 0.1f,
       .rounding = "%.1fx",
       .dropdown = true},
      {.key = "run_ahead_enabled", .type = SETTING_BOOL, .target = &s->bools.run_ahead_enabled},
      {.key = "run_ahead_frames",
       .type = SETTING_UINT,
       .target = &s->uints.run_ahead_frames,
       .default_value = 1,
       .range = SETTING_ROW_RANGE,
       .min = 1,
       .max = 6,
       .offset = 1,
       .dropdown = true},
      {.key = "run_ahead_secondary_instance", .type = SETTING_BOOL, .target = &s->bools.run_ahead_secondary_instance},
      {.key = "run_ahead_hide_warnings",
       .type = SETTING_BOOL,
       .target = &s->bools.run_ahead_hide_warnings,
       .flags = adv},
      {.key = "input_block_timeout",
       .type = SETTING_UINT,
       .target = &s->uints.input_block_timeout,
       .default_value = 1,
       .range = SETTING_ROW_RANGE,
       .max = 4,
       .offset = 1,
       .dropdown = true},
      {.key = "menu_throttle_framerate",
       .type = SETTING_BOOL,
       .target = &s->bools.menu_throttle_framerate,
       .default_value = true,
       .flags = adv},
   };
   return SETTING_ROWS_APPEND(rows, specs);
}
