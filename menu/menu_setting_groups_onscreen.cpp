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
   struct setting_place place = setting_row_place(rows);
   msg_enum label = msg_label_enum(key);
   return setting_append_path(rows->list, rows->info, target, size, label, setting_row_name(label), start, &place);
}
} // namespace

bool setting_rows_onscreen_display(const struct setting_rows *rows, unsigned)
{
   struct settings *s = config_get_ptr();
   if (!s)
      return true;
   const struct setting_row_spec font[] = {
      {.key = "video_font_enable", .type = SETTING_BOOL, .target = &s->bools.video_font_enable, .default_value = true},
   };
   const struct setting_row_spec messages[] = {
      {.key = "video_font_size",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_font_size,
       .default_value = 32.0f,
       .format = "%.1f",
       .min_on = true,
       .max_on = true,
       .min = 1,
       .max = 100,
       .step = 1,
       .ok = setting_ok_dropdown},
      {.key = "video_message_pos_x",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_message_pos_x,
       .default_value = 0.05f,
       .format = "%.3f",
       .min_on = true,
       .max_on = true,
       .max = 1,
       .step = 0.01f,
       .ok = setting_ok_dropdown},
      {.key = "video_message_pos_y",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_message_pos_y,
       .default_value = 0.05f,
       .format = "%.3f",
       .min_on = true,
       .max_on = true,
       .max = 1,
       .step = 0.01f,
       .ok = setting_ok_dropdown},
      {.key = "video_msg_color_red",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_msg_color_r,
       .default_value = 1.0f,
       .min_on = true,
       .max_on = true,
       .max = 1,
       .step = color_step,
       .print = setting_print_color_byte},
      {.key = "video_msg_color_green",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_msg_color_g,
       .default_value = 1.0f,
       .min_on = true,
       .max_on = true,
       .max = 1,
       .step = color_step,
       .print = setting_print_color_byte},
      {.key = "video_msg_color_blue",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_msg_color_b,
       .min_on = true,
       .max_on = true,
       .max = 1,
       .step = color_step,
       .print = setting_print_color_byte},
      {.key = "video_msg_bgcolor_enable", .type = SETTING_BOOL, .target = &s->bools.video_msg_bgcolor_enable},
      {.key = "video_msg_bgcolor_red",
       .type = SETTING_UINT,
       .target = &s->uints.video_msg_bgcolor_red,
       .min_on = true,
       .max_on = true,
       .max = 255,
       .step = 1},
      {.key = "video_msg_bgcolor_green",
       .type = SETTING_UINT,
       .target = &s->uints.video_msg_bgcolor_green,
       .min_on = true,
       .max_on = true,
       .max = 255,
       .step = 1},
      {.key = "video_msg_bgcolor_blue",
       .type = SETTING_UINT,
       .target = &s->uints.video_msg_bgcolor_blue,
       .min_on = true,
       .max_on = true,
       .max = 255,
       .step = 1,
       .ok = setting_ok_dropdown},
      {.key = "video_msg_bgcolor_opacity",
       .type = SETTING_FLOAT,
       .target = &s->floats.video_msg_bgcolor_opacity,
       .default_value = 1.0f,
       .format = "%.2f",
       .min_on = true,
       .max_on = true,
       .max = 1,
       .step = 0.01f,
       .ok = setting_ok_dropdown},
   };
   return setting_rows_append(rows, SETTING_ROW_SPECS(font)) &&
          path_row(rows, "video_font_path", s->paths.video_font_path, sizeof(s->paths.video_font_path), "") &&
          setting_rows_append(rows, SETTING_ROW_SPECS(messages));
}

bool setting_rows_overlay(const struct setting_rows *rows, unsigned subgroup)
{
   struct settings *s = config_get_ptr();
   if (!s || subgroup != 0)
      return true; // the keyboard overlay has no settings of its own
   const uint64_t autocmd = SETTING_FLAG_AUTO_COMMAND;
   // Showing, choosing and hiding the overlay loads or removes it at once.
   const struct setting_row_spec state[] = {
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
       .min_on = true,
       .max_on = true,
       .max = 15,
       .step = 1,
       .ok = setting_ok_dropdown},
   };
   const struct setting_row_spec look[] = {
      {.key = "input_overlay_opacity",
       .type = SETTING_FLOAT,
       .target = &s->floats.input_overlay_opacity,
       .default_value = 0.7f,
       .format = "%.2f",
       .min_on = true,
       .max_on = true,
       .max = 1,
       .step = 0.01f,
       .flags = autocmd,
       .command = EVENT_CMD_OVERLAY_SET_ALPHA,
       .ok = setting_ok_dropdown},
      {.key = "input_overlay_scale",
       .type = SETTING_FLOAT,
       .target = &s->floats.input_overlay_scale,
       .default_value = 1.0f,
       .format = "%.2f",
       .min_on = true,
       .max_on = true,
       .max = 2,
       .step = 0.01f,
       .flags = autocmd,
       .command = EVENT_CMD_OVERLAY_SET_SCALE,
       .ok = setting_ok_dropdown},
   };
   if (!setting_rows_append(rows, SETTING_ROW_SPECS(state)) ||
       !path_row(rows, "input_overlay", s->paths.input_overlay, sizeof(s->paths.input_overlay),
                 s->paths.overlay_directory))
      return false;
   setting_set_values(rows->list, rows->info, "cfg");
   setting_set_command(rows->list, rows->info, EVENT_CMD_OVERLAY_INIT);
   return setting_rows_append(rows, SETTING_ROW_SPECS(look));
}
