/*
 * Builds the menu rows for recording and streaming. The entry point sends subgroup 0 to
 * recording_state_rows and adds two switches for any other subgroup. Numeric choices come from
 * tables, while file paths, typed text, the thread count and the output folder are appended one by
 * one and then adjusted. Such an adjustment applies to the row added last, so it has to follow its
 * append at once and must be skipped when the append fails.
 */
#include "menu/menu_setting_groups.h"

#include "config/configuration.h"
#include "config/configuration_defaults.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_print.h"
#include "menu/menu_setting_rows.h"
#include "messages/msg_ids.h"
#include "run/paths.h"

// Recording and streaming: quality, the encoder's files, the streaming
// service and address, and where recordings go.

namespace
{
// A path row whose file browser shows configuration files.
bool config_file_row(const struct setting_rows *rows, const char *key, char *target, size_t size)
{
   struct setting_place place = setting_rows_value_place(rows);
   msg_enum label = msg_label_enum(key);
   // Leaving on failure keeps the file type below from being set when no path row was added.
   if (!setting_append_path(rows->list, rows->info, target, size, label, setting_rows_display_name(label), "", &place))
      return false;
   setting_set_values(rows->list, rows->info, "cfg");
   return true;
}

// A text row edited by the line input.
bool typed_row(const struct setting_rows *rows, const char *key, char *target, size_t size)
{
   struct setting_place place = setting_rows_value_place(rows);
   msg_enum label = msg_label_enum(key);
   if (!setting_append_string(rows->list, rows->info, target, size, label, setting_rows_display_name(label), "",
                              &place))
      return false;
   // Added after the append, because the flag belongs to the new text row.
   setting_add_flags(rows->list, rows->info, SETTING_FLAG_ALLOW_INPUT);
   return true;
}

bool recording_state_rows(const struct setting_rows *rows, struct settings *s)
{
   // Quality is kept apart from the streaming table because the recording configuration file and
   // the streaming title are added between them.
   const struct setting_row quality[] = {
      {.key = "video_record_quality",
       .type = SETTING_UINT,
       .target = &s->uints.video_record_quality,
       .default_value = 2,
       .range = SETTING_ROW_RANGE,
       .max = 7,
       .dropdown = true,
       .print = setting_print_record_quality},
   };
   // Ports stop at 65535: the streaming address is written from this one.
   const struct setting_row streaming[] = {
      {.key = "streaming_mode",
       .type = SETTING_UINT,
       .target = &s->uints.streaming_mode,
       .range = SETTING_ROW_RANGE,
       .max = 3,
       .dropdown = true,
       .print = setting_print_streaming_mode,
       .change = setting_change_streaming},
      {.key = "udp_stream_port",
       .type = SETTING_UINT,
       .target = &s->uints.video_stream_port,
       .default_value = 1,
       .range = SETTING_ROW_RANGE,
       .min = 1,
       .max = 65535,
       .offset = 1,
       .dropdown = true,
       .change = setting_change_streaming},
      {.key = "video_stream_quality",
       .type = SETTING_UINT,
       .target = &s->uints.video_stream_quality,
       .default_value = 10,
       .range = SETTING_ROW_RANGE,
       .min = 8,
       .max = 11,
       .dropdown = true,
       .print = setting_print_stream_quality},
   };
   // The rows are added in the order written, and the first failure skips the rest. Each size is
   // taken from the settings member, because the helpers receive only a pointer and could not
   // measure the buffer.
   if (!SETTING_ROWS_APPEND(rows, quality) ||
       !config_file_row(rows, "record_config", s->paths.video_record_config, sizeof(s->paths.video_record_config)) ||
       !typed_row(rows, "streaming_title", s->paths.streaming_title, sizeof(s->paths.streaming_title)) ||
       !SETTING_ROWS_APPEND(rows, streaming) ||
       !config_file_row(rows, "stream_config", s->paths.video_stream_config, sizeof(s->paths.video_stream_config)) ||
       !typed_row(rows, "streaming_url", s->paths.video_stream_url, sizeof(s->paths.video_stream_url)))
      return false;

   // A row without a label identifier of its own, named by its title.
   struct setting_place place = setting_rows_value_place(rows);
   // The message identifier serves as both label and title, so no key is looked up. The starting
   // value of 2 lies inside the range of 1 to 8 set next.
   if (!setting_append_uint(rows->list, rows->info, &s->uints.video_record_threads, MSG_RECORDING_THREADS,
                            setting_rows_display_name(MSG_RECORDING_THREADS), 2, &place))
      return false;
   setting_set_range(rows->list, rows->info, true, true, 1, 8, 1);
   // This reaches the row through its position at the end of the list, so nothing may be appended
   // between the thread row and this line.
   setting_rows_last(rows)->action_ok = setting_ok_dropdown_special;

   // The platform may have no defaults, so the pointer is tested below before its folder is read;
   // an empty string takes its place.
   const struct frontend_defaults *defaults = config_platform_defaults();
   // The output folder is kept in the runloop's global state and not in the settings, unlike the
   // other targets of this function.
   struct runloop_global *global = runloop_global_ptr();
   msg_enum output = msg_label_enum("recording_output_directory");
   if (!setting_append_dir(rows->list, rows->info, global->record.output_dir, sizeof(global->record.output_dir), output,
                           setting_rows_display_name(output), defaults ? defaults->dirs[DEFAULT_DIR_RECORD_OUTPUT] : "",
                           MSG_CONFIG_DEFAULT, &place))
      return false;
   // Set only after the folder row was added, since the last row would otherwise still be the
   // thread count.
   setting_rows_last(rows)->action_start = setting_start_directory_default;
   return true;
}
} // namespace

bool setting_rows_recording(const struct setting_rows *rows, unsigned subgroup)
{
   struct settings *s = config_get_ptr();
   // Missing settings give an empty group and a result of true.
   if (!s)
      return true;
   // Only 0 is tested, so every other number gets the two switches below.
   if (subgroup == 0)
      return recording_state_rows(rows, s);
   const struct setting_row specs[] = {
      {.key = "video_post_filter_record", .type = SETTING_BOOL, .target = &s->bools.video_post_filter_record},
      {.key = "video_gpu_record", .type = SETTING_BOOL, .target = &s->bools.video_gpu_record},
   };
   return SETTING_ROWS_APPEND(rows, specs);
}
