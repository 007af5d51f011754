/*
 * Builds the menu rows for the message font and for the input overlay. Each of the two entry
 * points fetches the settings, fills local tables whose targets point into that settings object,
 * and appends them to the list in rows. A file path is not a table entry here: path_row adds it
 * between two tables, which is why the rows of one screen are split over several arrays. The order
 * of the calls is the order in which rows are added, and the first append that fails ends the
 * function with false.
 */
#include "menu/menu_setting_groups.h"

#include "command.h"
#include "config/configuration.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_print.h"
#include "menu/menu_setting_rows.h"

// What is drawn over the content: the on-screen messages and the input
// overlay.

namespace
{
// The float nearest to 1/255: one step of a colour byte.
const float color_step = 1.0f / 255.0f;

// A path row whose file browser starts in start.
bool path_row(const struct setting_rows *rows, const char *key, char *target, size_t size, const char *start)
{
   // The key is the only name passed in. It gives the label identifier, and the identifier gives
   // the display name, so both follow from the one string.
   struct setting_place place = setting_rows_value_place(rows);
   msg_enum label = msg_label_enum(key);
   return setting_append_path(rows->list, rows->info, target, size, label, setting_rows_display_name(label), start,
                              &place);
}
} // namespace

// The subgroup has no name because the same rows are added whatever its value.
bool setting_rows_onscreen_display(const struct setting_rows *rows, unsigned)
{
   struct settings *s = config_get_ptr();
   // Without settings there is nothing a row could point at. That counts as an empty group and not
   // as a failure, so the result is true; false is kept for an append that did not work.
   if (!s)
      return true;
   // This switch has a table of its own because the font path has to come between it and the
   // message rows.
   const struct setting_row font[] = {
      {.key = "video_font_enable", .type = SETTING_BOOL, .target = &s->bools.video_font_enable, .default_value = true},
   };
   // The text colours are floats from 0 to 1 moved by color_step, so 51 steps make 0.2 and 255
   // steps cover the range. The background colours are whole numbers from 0 to 255, so they need
   // neither that step nor the colour byte printer.
   const struct setting_row messages[] = {
      {.key = "video_font_size",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_font_size,
       .default_value = 32.0f,
       .range = SETTING_ROW_RANGE,
       .min = 1,
       .max = 100,
       .rounding = "%.1f",
       .dropdown = true},
      {.key = "video_message_pos_x",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_message_pos_x,
       .default_value = 0.05f,
       .range = SETTING_ROW_RANGE,
       .max = 1,
       .step = 0.01f,
       .rounding = "%.3f",
       .dropdown = true},
      {.key = "video_message_pos_y",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_message_pos_y,
       .default_value = 0.05f,
       .range = SETTING_ROW_RANGE,
       .max = 1,
       .step = 0.01f,
       .rounding = "%.3f",
       .dropdown = true},
      {.key = "video_msg_color_red",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_msg_color_r,
       .default_value = 1.0f,
       .range = SETTING_ROW_RANGE,
       .max = 1,
       .step = color_step,
       .print = setting_print_color_byte},
      {.key = "video_msg_color_green",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_msg_color_g,
       .default_value = 1.0f,
       .range = SETTING_ROW_RANGE,
       .max = 1,
       .step = color_step,
       .print = setting_print_color_byte},
      {.key = "video_msg_color_blue",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_msg_color_b,
       .range = SETTING_ROW_RANGE,
       .max = 1,
       .step = color_step,
       .print = setting_print_color_byte},
      {.key = "video_msg_bgcolor_enable", .type = SETTING_BOOL, .target = &s->bools.video_msg_bgcolor_enable},
      {.key = "video_msg_bgcolor_red",
       .type = SETTING_UINT,
       .target = &s->uints.video_msg_bgcolor_red,
       .range = SETTING_ROW_RANGE,
       .max = 255},
      {.key = "video_msg_bgcolor_green",
       .type = SETTING_UINT,
       .target = &s->uints.video_msg_bgcolor_green,
       .range = SETTING_ROW_RANGE,
       .max = 255},
      {.key = "video_msg_bgcolor_blue",
       .type = SETTING_UINT,
       .target = &s->uints.video_msg_bgcolor_blue,
       .range = SETTING_ROW_RANGE,
       .max = 255,
       .dropdown = true},
      {.key = "video_msg_bgcolor_opacity",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_msg_bgcolor_opacity,
       .default_value = 1.0f,
       .range = SETTING_ROW_RANGE,
       .max = 1,
       .step = 0.01f,
       .rounding = "%.2f",
       .dropdown = true},
   };
   // The chain stops at the first failure, and rows added before it are not taken back here. The
   // size is measured on the settings member itself, since inside path_row the target is a plain
   // pointer and sizeof would give the size of that pointer.
   return SETTING_ROWS_APPEND(rows, font) &&
          path_row(rows, "video_font_path", s->paths.video_font_path, sizeof(s->paths.video_font_path), "") &&
          SETTING_ROWS_APPEND(rows, messages);
}

bool setting_rows_overlay(const struct setting_rows *rows, unsigned subgroup)
{
   struct settings *s = config_get_ptr();
   // Both cases add no rows and still report success.
   if (!s || subgroup != 0)
      return true; // the keyboard overlay has no settings of its own
   // Only the opacity and scale rows take this flag, each beside a command of its own. The first
   // three rows of state use a change handler instead.
   const uint64_t autocmd = SETTING_FLAG_AUTO_COMMAND;
   // Showing, choosing and hiding the overlay loads or removes it at once.
   const struct setting_row state[] = {
      {.key = "input_overlay_enable",
       .type = SETTING_BOOL,
       .target = &s->bools.input_overlay_enable,
       .default_value = config_get_default_overlay_flag() ? 1.0 : 0.0,
       .change = setting_change_overlay},
      {.key = "overlay_autoload_preferred",
       .type = SETTING_BOOL,
       .target = &s->bools.input_overlay_enable_autopreferred,
       .default_value = true,
       .change = setting_change_overlay},
      {.key = "overlay_hide_in_menu",
       .type = SETTING_BOOL,
       .target = &s->bools.input_overlay_hide_in_menu,
       .default_value = true,
       .change = setting_change_overlay},
      {.key = "overlay_show_physical_inputs",
       .type = SETTING_BOOL,
       .target = &s->bools.input_overlay_show_physical_inputs,
       .default_value = true},
      {.key = "overlay_show_physical_inputs_port",
       .type = SETTING_UINT,
       .target = &s->uints.input_overlay_show_physical_inputs_port,
       .range = SETTING_ROW_RANGE,
       .max = 15,
       .dropdown = true},
   };
   // Both rows move in hundredths: the default opacity of 0.7 is 70 steps above 0, and the default
   // scale of 1.0 lies 100 steps from either end of its range.
   const struct setting_row look[] = {
      {.key = "input_overlay_opacity",
       .type = SETTING_FLOAT,
       .target = &s->floats.input_overlay_opacity,
       .default_value = 0.7f,
       .flags = autocmd,
       .range = SETTING_ROW_RANGE,
       .max = 1,
       .step = 0.01f,
       .command = EVENT_CMD_OVERLAY_SET_ALPHA,
       .rounding = "%.2f",
       .dropdown = true},
      {.key = "input_overlay_scale",
       .type = SETTING_FLOAT,
       .target = &s->floats.input_overlay_scale,
       .default_value = 1.0f,
       .flags = autocmd,
       .range = SETTING_ROW_RANGE,
       .max = 2,
       .step = 0.01f,
       .command = EVENT_CMD_OVERLAY_SET_SCALE,
       .rounding = "%.2f",
       .dropdown = true},
   };
   // A failure must leave here, because the two calls after this test are meant for the path row
   // and would otherwise run without it.
   if (!SETTING_ROWS_APPEND(rows, state) || !path_row(rows, "input_overlay", s->paths.input_overlay,
                                                      sizeof(s->paths.input_overlay), s->paths.overlay_directory))
      return false;
   // Neither this call nor the next names a row, so both have to stay directly behind the path row
   // and ahead of the append of look.
   setting_set_values(rows->list, rows->info, "cfg");
   setting_set_command(rows->list, rows->info, EVENT_CMD_OVERLAY_INIT);
   return SETTING_ROWS_APPEND(rows, look);
}
