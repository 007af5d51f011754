/*
 * Appends the records of several groups, pointing them at live fields of the settings, the
 * runloop, the log or the cheat manager. The common pattern is to append a record and then refine
 * it with setting_rows_last(), setting_set_range() or setting_add_flags(), so these calls must
 * directly follow the append they belong to. Longer runs of similar rows are tables walked by a
 * loop. A builder returns false at the first failed append and does not take back earlier rows.
 * Conditions, ranges and defaults are worked out when a group is built, so they follow later
 * changes only once it is built again.
 */
#include "menu/menu_setting_groups.h"

#include <stdlib.h>
#include <string.h>

#include "audio/audio_front.h"
#include "cheat_manager.h"
#include "command.h"
#include "config/configuration.h"
#include "gfx/video_front.h"
#include "input/input_binds.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_driver.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_print.h"
#include "menu/menu_setting_rows.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "runloop.h"
#include "string_list_special.h"

// The main menu's actions, the driver choices, the core, configuration,
// logging, saving and rewind switches, and the three cheat groups.

namespace
{
// ---------------------------------------------------------------------------
// Group 1: the main menu.

// Rows of the main menu after the state slot, in order; a row with a
// condition is left out while it does not hold.
enum main_condition
{
   // Must stay first, and so zero: the rows of main_rows that name no condition are filled with
   // zero and thereby always shown.
   ALWAYS,
   HISTORY,       // "history_list_enable" is on
   NO_ADD_TAB,    // the driver "menu_driver" names (or "nimbus") has no tab for adding content
   RECORD_DRIVER, // "record_driver" is not "null"
   MIDI_DRIVER    // "midi_driver" is not "null"
};

// One entry of the main menu. Only the key is needed for a plain row; what is left out becomes
// zero, which means no command, not advanced and no condition.
struct main_row
{
   const char *key; // NULL: the row is named by its enum
   // Read only when key is NULL; rows with a key write 0 here to reach the fields behind it.
   msg_enum label;
   // 0 for a row without a command of its own.
   uint32_t command;
   bool advanced;
   main_condition condition;
};

// Values are given by position, so a row with a condition must spell out everything before it, as
// "load_recent" does. A new field of main_row belongs at the end, or the existing rows would shift
// their values into the wrong fields.
const main_row main_rows[] = {
   {"start_core"},
   {"quick_menu"},
   {"xmb_main_menu_enable_settings"},
   {"menu_disable_kiosk_mode"},
   {"load_core", 0, EVENT_CMD_LOAD_CORE},
   {"load_content"},
   {"load_recent", 0, 0, false, HISTORY},
   {"add_content", 0, 0, false, NO_ADD_TAB},
   {"netplay"},
   {"online_updater"},
   {"settings"},
   {"information_list"},
   {"configurations_list"},
   {"configurations"},
   {"reset_to_default_config", 0, EVENT_CMD_CONFIG_DEFAULTS},
   {"save_current_config", 0, EVENT_CMD_SAVE_CONFIG},
   {"save_new_config", 0, EVENT_CMD_SAVE_NEW_CONFIG},
   {"save_current_config_override_core", 0, EVENT_CMD_SAVE_CORE_OVERRIDES},
   {"save_current_config_override_content_dir", 0, EVENT_CMD_SAVE_DIR_OVERRIDES},
   {"save_current_config_override_game", 0, EVENT_CMD_SAVE_GAME_OVERRIDES},
   {"help_list"},
   {"quit_vantoro", 0, EVENT_CMD_QUIT},
   {"driver_settings"},
   {"video_settings"},
   {"crt_switchres_settings"},
   {"audio_settings"},
   {"audio_mixer_settings"},
   {"menu_sounds"},
   {"input_settings"},
   {"latency_settings"},
   {"core_settings", 0, 0, true},
   {NULL, MSG_CONFIGURATION_SETTINGS},
   {"saving_settings"},
   {"logging_settings", 0, 0, true},
   {"frame_throttle_settings"},
   {"rewind_settings"},
   {NULL, MSG_CHEAT_DETAILS_SETTINGS},
   {NULL, MSG_CHEAT_SEARCH_SETTINGS},
   {"recording_settings", 0, 0, false, RECORD_DRIVER},
   {"onscreen_display_settings"},
   {"onscreen_overlay_settings"},
   {"onscreen_notifications_settings"},
   {"menu_settings"},
   {NULL, MSG_MENU_VIEWS_SETTINGS},
   {NULL, MSG_QUICK_MENU_VIEWS_SETTINGS},
   {"user_interface_settings"},
   {NULL, MSG_POWER_MANAGEMENT_SETTINGS},
   {"menu_file_browser_settings"},
   // The achievements service's settings, under this system's name.
   {"kelo_achievements_settings"},
   {"updater_settings", 0, 0, true},
   {"network_settings"},
   {"playlist_settings"},
   {"user_settings"},
   {"directory_settings"},
   {"privacy_settings"},
   {"midi_settings", 0, 0, false, MIDI_DRIVER},
};

// Asked once for each row while the menu is built. The conditions read driver names from the
// settings, not from the drivers that are running.
bool main_condition_holds(main_condition condition, const struct settings *settings)
{
   switch (condition)
   {
      case HISTORY:
         return settings->bools.history_list_enable;
      case NO_ADD_TAB:
      {
         // "nimbus" names a driver with no table in this build; the row
         // stays out for it as for a driver with the tab.
         const struct menu_driver *named = menu_driver_named(settings->arrays.menu_driver);
         // A driver found with the tab gives false and one found without it gives true. A name
         // that finds no driver at all also gives true, which is why "nimbus" has to be excluded
         // by name.
         return !(named && named->add_content_tab) && !str_equal(settings->arrays.menu_driver, "nimbus");
      }
      case RECORD_DRIVER:
         return !str_equal(settings->arrays.record_driver, "null");
      case MIDI_DRIVER:
         return !str_equal(settings->arrays.midi_driver, "null");
      // Takes in ALWAYS.
      default:
         return true;
   }
}

// ---------------------------------------------------------------------------
// Group 2: the drivers.

char *audio_options(void)
{
   // Copied because the options table in setting_rows_drivers() expects a char * that each
   // function makes for its caller. If the copy fails the result is NULL, which that loop treats
   // as a failure of the group.
   return strdup(audio_driver_list_options());
}

// ---------------------------------------------------------------------------
// Groups 8 and 9: the cheats.

// The largest value of 2^size bits (size 0 to 5).
double bits_max(unsigned size)
{
   // Size 0 is 1 bit and gives 1, size 3 is 8 bits and gives 255, size 5 is 32 bits and gives
   // 4294967295. The 1ull is needed for size 5, as a 32-bit value cannot be shifted by 32. Larger
   // sizes are turned away because size 6 would shift by 64, too far even for the wide type. A
   // double holds each of these results exactly.
   return size > 5 ? 0.0 : (double)((1ull << (1u << size)) - 1);
}

// The last item of a count, 0 for none: an empty list or search ranges
// 0..0.
double last_of(unsigned count)
{
   // Five items give 4, the last index. Without the test a count of 0 would give -1, a maximum
   // below the minimum of 0 that the callers set.
   return count ? (double)count - 1 : 0.0;
}

// The index row shows 0 even when there are no cheats, so OK first asks whether there is one to
// act on. The -1 reports that nothing was done.
int cheat_idx_ok(struct setting_record *setting, bool wraparound)
{
   return cheat_manager_get_size() ? setting_trigger_command(setting, wraparound) : -1;
}

// The count is read when OK is pressed and not when the row is built, so a search that has since
// removed the last match is noticed. Without matches the row still shows index 0, which then
// stands for nothing.
int cheat_delete_match_ok(struct setting_record *setting, bool wraparound)
{
   return cheat_manager_get_state()->match_count ? cheat_delete_option(setting, wraparound) : -1;
}

// Guarded like the delete row, for the same reason: index 0 names a match only while there is at
// least one.
int cheat_copy_match_ok(struct setting_record *setting, bool wraparound)
{
   return cheat_manager_get_state()->match_count ? cheat_create_option(setting, wraparound) : -1;
}

// The record is not needed here: the size picked on this row is already in the cheat state, since
// the row's target is search_size.
int cheat_search_start(struct setting_record *, bool)
{
   cheat_manager_search_init(false, true);
   return 0;
}

// Names of the values from a run of catalogue texts.
void enum_texts(const struct setting_rows *rows, msg_enum first)
{
   struct setting_record *setting = setting_rows_last(rows);
   // The first enum of the run travels in index_offset, the field that the users' bind entries
   // fill with the user's number. A row can therefore not use it for both.
   setting->index_offset = first;
   setting->get_string_representation = setting_print_enum_text;
}

// Replaces only the left and right handlers of the last record. The OK handler is a separate
// choice, which callers make afterwards.
void refreshing(const struct setting_rows *rows)
{
   struct setting_record *setting = setting_rows_last(rows);
   setting->action_left = setting_uint_left_refresh;
   setting->action_right = setting_uint_right_refresh;
}

// The value the six comparison searches share.
uint32_t cheat_compare_value;
} // namespace

bool setting_rows_main_menu(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   struct setting_place place = setting_rows_value_place(rows);
   msg_enum slot = msg_label_enum("state_slot");
   if (!setting_append_int(rows->list, rows->info, &settings->ints.state_slot, slot, setting_rows_display_name(slot), 0,
                           &place))
      return false;
   // -1 chooses the slot by itself; there is no last slot.
   setting_set_range(rows->list, rows->info, true, false, -1, 0, 1);
   // Fetched only now because the record exists once the append has succeeded.
   struct setting_record *setting = setting_rows_last(rows);
   setting->action_ok = setting_ok_dropdown;
   // The same number as the minimum set above; the rewind rows with a minimum of 1 use 1 here in
   // the same way.
   setting->offset_by = -1;
   setting->get_string_representation = setting_print_state_slot;

   for (const main_row &row : main_rows)
   {
      if (!main_condition_holds(row.condition, settings))
         continue;
      // A key is looked up in the catalogue, while a row without one brings its enum along.
      msg_enum label = row.key ? msg_label_enum(row.key) : row.label;
      if (!setting_rows_action(rows, label, row.command, row.advanced ? SETTING_FLAG_ADVANCED : 0))
         return false;
      // The row is recognised by its command, so no second row of the table may use
      // EVENT_CMD_LOAD_CORE unless it is to have the core path as well.
      if (row.command == EVENT_CMD_LOAD_CORE)
      {
         // The core to load is the frontend's core path.
         setting = setting_rows_last(rows);
         // The record points at the frontend's own path and not at a copy. The cast is needed only
         // because the value's string member is not const.
         setting->value.string = const_cast<char *>(frontend_path_get(FRONTEND_PATH_CORE));
         setting->size = 4096;
         setting->values = "dll";
      }
   }
   // Each user's binds: a group of its own inside this one.
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
      if (!setting_list_append_user_binds(rows->list, rows->info, user))
         return false;
   return true;
}

// Makes one record for each driver class, with the idents to choose from as a single options
// string. The stored value is the ident itself, written to the class's field in the settings.
bool setting_rows_drivers(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   // The choices: a class's idents from the driver lists, or from the
   // front that keeps them.
   const struct
   {
      const char *key;
      char *target;
      const char *default_value;
      // Names the list to join when options is not set; rows with a function put SPECIAL_LIST_NONE
      // here.
      enum special_list_type kind;
      // Left out, and so NULL, in the rows that name a kind. Where it is set, it is called and
      // kind is not looked at; that is the case for video, audio and MIDI.
      char *(*options)(void);
   } drivers[] = {
      {"input_driver", settings->arrays.input_driver, config_get_default_input(), SPECIAL_LIST_INPUT_DRIVERS},
      {"input_joypad_driver", settings->arrays.input_joypad_driver, config_get_default_joypad(),
       SPECIAL_LIST_INPUT_JOYPAD_DRIVERS},
      {"video_driver", settings->arrays.video_driver, config_get_default_video(), SPECIAL_LIST_NONE,
       video_driver_options_list},
      {"audio_driver", settings->arrays.audio_driver, config_get_default_audio(), SPECIAL_LIST_NONE, audio_options},
      {"audio_resampler_driver", settings->arrays.audio_resampler, config_get_default_audio_resampler(),
       SPECIAL_LIST_AUDIO_RESAMPLER_DRIVERS},
      {"camera_driver", settings->arrays.camera_driver, config_get_default_null_driver(), SPECIAL_LIST_CAMERA_DRIVERS},
      {"wifi_driver", settings->arrays.wifi_driver, config_get_default_null_driver(), SPECIAL_LIST_WIFI_DRIVERS},
      {"location_driver", settings->arrays.location_driver, config_get_default_null_driver(),
       SPECIAL_LIST_LOCATION_DRIVERS},
      {"menu_driver", settings->arrays.menu_driver, config_get_default_menu(), SPECIAL_LIST_MENU_DRIVERS},
      {"record_driver", settings->arrays.record_driver, config_get_default_null_driver(), SPECIAL_LIST_RECORD_DRIVERS},
      {"midi_driver", settings->arrays.midi_driver, config_get_default_null_driver(), SPECIAL_LIST_NONE,
       config_get_midi_driver_options},
   };
   struct setting_place place = setting_rows_value_place(rows);
   for (const auto &driver : drivers)
   {
      // Every class has a driver: no list means no memory for it.
      char *options = driver.options ? driver.options() : string_list_special_joined(driver.kind);
      // The label enum comes from the key, which may differ from the field:
      // "audio_resampler_driver" is stored in audio_resampler.
      msg_enum label = msg_label_enum(driver.key);
      if (!options ||
          !setting_append_string_options(rows->list, rows->info, driver.target, 32, label,
                                         setting_rows_display_name(label), driver.default_value, options, &place))
         return false;
      setting_add_flags(rows->list, rows->info, SETTING_FLAG_ADVANCED);
      struct setting_record *setting = setting_rows_last(rows);
      // OK opens the list of idents, while left and right use the handlers made for drivers in
      // place of those for ordinary strings.
      setting->action_ok = setting_ok_dropdown;
      setting->action_left = setting_left_driver;
      setting->action_right = setting_right_driver;
   }
   return true;
}

bool setting_rows_core(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   const uint64_t adv = SETTING_FLAG_ADVANCED;
   // The chain appends in the order written and stops at the first failure. Keys and fields do not
   // always agree: "core_set_supports_no_content_enable" is kept in
   // core_set_supports_no_game_enable, and "check_for_missing_firmware" in
   // check_firmware_before_loading.
   return setting_rows_bool(rows, "video_shared_context", &settings->bools.video_shared_context, false, adv) &&
          setting_rows_bool(rows, "dummy_on_core_shutdown", &settings->bools.load_dummy_on_core_shutdown, true, adv) &&
          setting_rows_bool(rows, "core_set_supports_no_content_enable",
                            &settings->bools.core_set_supports_no_game_enable, true, adv) &&
          setting_rows_bool(rows, "check_for_missing_firmware", &settings->bools.check_firmware_before_loading, true,
                            adv) &&
          setting_rows_bool(rows, "video_allow_rotate", &settings->bools.video_allow_rotate, true, adv);
}

bool setting_rows_configuration(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   const uint64_t adv = SETTING_FLAG_ADVANCED;
   // The per-game options, overrides and remaps are marked advanced. The other three rows leave
   // out the flags argument and so carry no such mark.
   return setting_rows_bool(rows, "config_save_on_exit", &settings->bools.config_save_on_exit, true) &&
          setting_rows_bool(rows, "show_hidden_files", &settings->bools.show_hidden_files, false) &&
          setting_rows_bool(rows, "game_specific_options", &settings->bools.game_specific_options, true, adv) &&
          setting_rows_bool(rows, "auto_overrides_enable", &settings->bools.auto_overrides_enable, true, adv) &&
          setting_rows_bool(rows, "auto_remaps_enable", &settings->bools.auto_remaps_enable, true, adv) &&
          setting_rows_bool(rows, "auto_shaders_enable", &settings->bools.auto_shaders_enable, true);
}

bool setting_rows_logging(const struct setting_rows *rows, unsigned subgroup)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   const uint64_t adv = SETTING_FLAG_ADVANCED;
   // Subgroup 1 holds the performance counter switch alone; any other number gives the logging
   // rows. The switch lives in the runloop, yet it too is left out when there are no settings,
   // because that check comes first.
   if (subgroup == 1)
   {
      return setting_rows_bool(rows, "perfcnt_enable", runloop_perf_enabled_ptr(), false, adv);
   }
   if (!setting_rows_bool(rows, "log_verbosity", log_verbosity_flag(), false, adv) ||
       !setting_rows_uint_range(rows, "kelora_log_level", &settings->uints.kelora_log_level, 1, 0, 3))
      return false;
   // This and the two lines below act on the log level, the last row appended. The verbosity row
   // has already received its flag as an argument.
   setting_add_flags(rows->list, rows->info, adv);
   setting_rows_last(rows)->action_ok = setting_ok_dropdown;
   setting_rows_last(rows)->get_string_representation = setting_print_log_level;
   return true;
}

bool setting_rows_saving(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   const uint64_t adv = SETTING_FLAG_ADVANCED;
   struct settings::settings_bools *b = &settings->bools;
   // Eleven switches in one chain, negated as a whole: the first failed append ends the chain and
   // the function.
   if (!(setting_rows_bool(rows, "sort_savefiles_enable", &b->sort_savefiles_enable, false, adv) &&
         setting_rows_bool(rows, "sort_savestates_enable", &b->sort_savestates_enable, false, adv) &&
         setting_rows_bool(rows, "block_sram_overwrite", &b->block_sram_overwrite, false) &&
         setting_rows_bool(rows, "savestate_auto_index", &b->savestate_auto_index, false) &&
         setting_rows_bool(rows, "savestate_auto_save", &b->savestate_auto_save, false) &&
         setting_rows_bool(rows, "savestate_auto_load", &b->savestate_auto_load, false) &&
         setting_rows_bool(rows, "savestate_thumbnails", &b->savestate_thumbnail_enable, false, adv) &&
         setting_rows_bool(rows, "savefiles_in_content_dir_enable", &b->savefiles_in_content_dir, false, adv) &&
         setting_rows_bool(rows, "savestates_in_content_dir_enable", &b->savestates_in_content_dir, false, adv) &&
         setting_rows_bool(rows, "systemfiles_in_content_dir_enable", &b->systemfiles_in_content_dir, false, adv) &&
         setting_rows_bool(rows, "screenshots_in_content_dir_enable", &b->screenshots_in_content_dir, false, adv)))
      return false;
   if (!setting_rows_uint(rows, "autosave_interval", &settings->uints.autosave_interval, 10))
      return false;
   // A minimum of 0 and no maximum: the second flag is false, so the 0 given for the maximum does
   // not bind.
   setting_set_range(rows->list, rows->info, true, false, 0, 0, 1);
   // The command and the auto command flag belong together, as they do for "rewind_enable". They
   // must be set before the next append, which would make another record the last one.
   setting_set_command(rows->list, rows->info, EVENT_CMD_AUTOSAVE_INIT);
   setting_add_flags(rows->list, rows->info, SETTING_FLAG_AUTO_COMMAND);
   setting_rows_last(rows)->action_ok = setting_ok_dropdown;
   setting_rows_last(rows)->get_string_representation = setting_print_autosave_interval;
   return setting_rows_bool(rows, "content_runtime_log", &b->content_runtime_log, false);
}

bool setting_rows_rewind(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   // Here the flag is passed with the append and the command follows separately, the reverse of
   // how the autosave interval is set up, with the same pair on the record in the end.
   if (!setting_rows_bool(rows, "rewind_enable", &settings->bools.rewind_enable, false, SETTING_FLAG_AUTO_COMMAND))
      return false;
   setting_set_command(rows->list, rows->info, EVENT_CMD_REWIND_TOGGLE);

   if (!setting_rows_uint_range(rows, "rewind_granularity", &settings->uints.rewind_granularity, 1, 1, 32768))
      return false;
   setting_rows_last(rows)->action_ok = setting_ok_dropdown;
   setting_rows_last(rows)->offset_by = 1;

   struct setting_place place = setting_rows_value_place(rows);
   // The size is kept in bytes, from 1048576 (1 MB) to 1073741824 (1024 MB). With the step setting
   // at 10, one move is 10 * 1048576 = 10485760 bytes. The product is a small whole number times a
   // power of two, so the float holds it exactly for every step from 1 to 100.
   if (!setting_append_size(rows->list, rows->info, &settings->sizes.rewind_buffer_size, &place))
      return false;
   // Moves by the step setting's megabytes, as it stood when the list was
   // built; a change of that setting moves it from then on.
   setting_set_range(rows->list, rows->info, true, true, 1048576, 1073741824,
                     (float)(settings->uints.rewind_buffer_size_step * 1048576.0));

   // Counted in megabytes, unlike the buffer size above, which is in bytes; only the range call
   // there converts between the two.
   if (!setting_rows_uint_range(rows, "rewind_buffer_size_step", &settings->uints.rewind_buffer_size_step, 10, 1, 100))
      return false;
   setting_rows_last(rows)->action_ok = setting_ok_dropdown;
   setting_rows_last(rows)->offset_by = 1;
   return true;
}

// Lays out the editor for a single cheat. The records write to working_cheat, working_desc and
// working_code in the cheat state, not to the entries of the cheat list. No settings are involved,
// so there is no check for them.
bool setting_rows_cheat_details(const struct setting_rows *rows, unsigned)
{
   struct cheat_state *cheats = cheat_manager_get_state();
   struct cheat_record *cheat = &cheats->working_cheat;
   struct setting_place place = setting_rows_value_place(rows);

   // The current index is also passed as the default, as most number rows of this group do with
   // their value. Five cheats give the range 0 to 4.
   if (!setting_rows_uint_range(rows, "cheat_idx", &cheat->index, cheat->index, 0, last_of(cheat_manager_get_size())))
      return false;
   struct setting_record *setting = setting_rows_last(rows);
   // With no left or right handler the index cannot be stepped from this row; OK is the one action
   // given to it.
   setting->action_left = NULL;
   setting->action_right = NULL;
   setting->action_ok = cheat_idx_ok;
   setting->get_string_representation = setting_print_uint;

   if (!setting_rows_bool(rows, "cheat_state", &cheat->enable, cheat->enable))
      return false;
   msg_enum desc = msg_label_enum("cheat_desc");
   if (!setting_append_string(rows->list, rows->info, cheats->working_desc, sizeof(cheats->working_desc), desc,
                              setting_rows_display_name(desc), cheats->working_desc, &place))
      return false;
   setting_add_flags(rows->list, rows->info, SETTING_FLAG_ALLOW_INPUT);
   msg_enum code = msg_label_enum("cheat_code");
   if (!setting_append_string(rows->list, rows->info, cheats->working_code, sizeof(cheats->working_code), code,
                              setting_rows_display_name(code), cheats->working_code, &place))
      return false;
   setting_add_flags(rows->list, rows->info, SETTING_FLAG_ALLOW_INPUT);

   if (!setting_rows_uint_range(rows, "cheat_handler", &cheat->handler, cheat->handler, 0, 1))
      return false;
   // The order of these calls does not matter, since they set different fields, but all of them
   // must come before the next append.
   refreshing(rows);
   enum_texts(rows, 3474);
   setting_rows_last(rows)->action_ok = setting_ok_dropdown;

   if (!setting_rows_uint_range(rows, "cheat_memory_search_size", &cheat->memory_search_size, cheat->memory_search_size,
                                0, 5))
      return false;
   // The maximum of "cheat_value" and that of the bit position below are worked out from this size
   // while the group is built. They would keep the old limits after a change here until the group
   // is built again, hence the refreshing handlers.
   refreshing(rows);
   enum_texts(rows, 3495);
   setting_rows_last(rows)->action_ok = setting_ok_dropdown;

   if (!setting_rows_uint_range(rows, "cheat_type", &cheat->cheat_type, cheat->cheat_type, 0, 7))
      return false;
   // The runs of texts lie end to end: the handler's values 0 and 1 take 3474 and 3475, and the
   // eight types take 3476 to 3483, just before the rumble types at 3484. A further type would
   // need the later runs to move.
   enum_texts(rows, 3476);
   setting_rows_last(rows)->action_ok = setting_ok_dropdown;

   // Size 3 gives 255 and size 4 gives 65535. The rumble value in the table below uses the same
   // limit.
   double value_max = bits_max(cheat->memory_search_size);
   if (!setting_rows_uint_range(rows, "cheat_value", &cheat->value, cheat->value, 0, value_max))
      return false;
   setting_rows_last(rows)->get_string_representation = setting_print_uint_hex;
   setting_rows_last(rows)->action_ok = setting_ok_dropdown;

   // The last address is one less than the memory size: 65536 bytes give 0 to 65535, and no memory
   // gives 0 to 0.
   if (!setting_rows_uint_range(rows, "cheat_address", &cheat->address, cheat->address, 0,
                                last_of(cheats->total_memory_size)))
      return false;
   refreshing(rows);
   setting_rows_last(rows)->get_string_representation = setting_print_uint_hex;

   // Sizes 0 to 2 are 1, 2 and 4 bits wide, less than a byte, so where the bits lie matters and
   // the range is 0 to 255. From size 3 on the value fills whole bytes and the range shrinks to 0
   // to 0.
   if (!setting_rows_uint_range(rows, "cheat_address_bit_position", &cheat->address_bit_position,
                                cheat->address_bit_position, 0, cheat->memory_search_size < 3 ? 255 : 0))
      return false;
   setting_rows_last(rows)->get_string_representation = setting_print_uint_hex;

   if (!setting_rows_bool(rows, "cheat_big_endian", &cheat->big_endian, cheat->big_endian))
      return false;

   const struct
   {
      const char *key;
      uint32_t *target;
      double min, max;
      // Used only when texts is 0, so the two rows with texts can leave it NULL.
      setting_print_t print;
      bool dropdown;
      // The first enum of a run of names for the values, or 0 to print the number.
      msg_enum texts;
   } tail[] = {
      {"cheat_repeat_count", &cheat->repeat_count, 1, 2048, setting_print_uint_hex, true, 0},
      {"cheat_repeat_add_to_address", &cheat->repeat_add_to_address, 1, 2048, setting_print_uint_hex, true, 0},
      {"cheat_repeat_add_to_value", &cheat->repeat_add_to_value, 0, 65535, setting_print_uint_hex, true, 0},
      {"cheat_rumble_type", &cheat->rumble_type, 0, 10, NULL, true, 3484},
      {"cheat_rumble_value", &cheat->rumble_value, 0, value_max, setting_print_uint_hex, true, 0},
      {"cheat_rumble_port", &cheat->rumble_port, 0, 16, NULL, true, 3501},
      {"cheat_rumble_primary_strength", &cheat->rumble_primary_strength, 0, 65535, setting_print_uint_hex, false, 0},
      {"cheat_rumble_primary_duration", &cheat->rumble_primary_duration, 0, 5000, setting_print_uint, true, 0},
      {"cheat_rumble_secondary_strength", &cheat->rumble_secondary_strength, 0, 65535, setting_print_uint_hex, false,
       0},
      {"cheat_rumble_secondary_duration", &cheat->rumble_secondary_duration, 0, 5000, setting_print_uint, true, 0},
   };
   for (const auto &row : tail)
   {
      if (!setting_rows_uint_range(rows, row.key, row.target, *row.target, row.min, row.max))
         return false;
      // One of the two branches sets the print handler, never both, so a NULL print in the table
      // does not reach a record.
      if (row.texts)
         enum_texts(rows, row.texts);
      else
         setting_rows_last(rows)->get_string_representation = row.print;
      if (row.dropdown)
         setting_rows_last(rows)->action_ok = setting_ok_dropdown;
   }
   return true;
}

bool setting_rows_cheat_search(const struct setting_rows *rows, unsigned)
{
   struct cheat_state *cheats = cheat_manager_get_state();
   // Left and right pick the size and OK starts the search with it, so this row has no dropdown,
   // unlike the size row of the cheat editor.
   if (!setting_rows_uint_range(rows, "cheat_start_or_restart", &cheats->search_size, cheats->search_size, 0, 5))
      return false;
   refreshing(rows);
   // The same run as for "cheat_memory_search_size", because both rows count the sizes 0 to 5.
   enum_texts(rows, 3495);
   setting_rows_last(rows)->action_ok = cheat_search_start;

   // The cheat editor uses the same key for the working cheat's byte order. Only the target tells
   // the two rows apart, so a change to one does not alter the other.
   if (!setting_rows_bool(rows, "cheat_big_endian", &cheats->search_big_endian, cheats->search_big_endian))
      return false;

   // Taken from the search size as it stands now; a size of 0 limits the ranged rows to 0 and 1.
   double value_max = bits_max(cheats->search_size);
   const struct
   {
      const char *key;
      uint32_t *target;
      // True for the exact, plus and minus searches, which have values of their own in the cheat
      // state. The six comparisons share one variable, so setting a number on one of these rows
      // sets it for all six.
      bool ranged;
      setting_print_t print;
      // Runs the row's search when OK is pressed; the number rows thus act on OK instead of
      // opening a list.
      setting_step_t ok;
   } searches[] = {
      {"cheat_search_exact", &cheats->exact_value, true, setting_print_search_exact, cheat_search_exact},
      {"cheat_search_lt", &cheat_compare_value, false, setting_print_search_lt, cheat_search_lt},
      {"cheat_search_lte", &cheat_compare_value, false, setting_print_search_lte, cheat_search_lte},
      {"cheat_search_gt", &cheat_compare_value, false, setting_print_search_gt, cheat_search_gt},
      {"cheat_search_gte", &cheat_compare_value, false, setting_print_search_gte, cheat_search_gte},
      {"cheat_search_eq", &cheat_compare_value, false, setting_print_search_eq, cheat_search_eq},
      {"cheat_search_neq", &cheat_compare_value, false, setting_print_search_neq, cheat_search_neq},
      {"cheat_search_eqplus", &cheats->eqplus_value, true, setting_print_search_eqplus, cheat_search_eqplus},
      {"cheat_search_eqminus", &cheats->eqminus_value, true, setting_print_search_eqminus, cheat_search_eqminus},
   };
   for (const auto &row : searches)
   {
      if (!setting_rows_uint(rows, row.key, row.target, *row.target))
         return false;
      // Applies to the row just appended. The comparison rows are left without a range, as they do
      // not take a number limited by the search size.
      if (row.ranged)
         setting_set_range(rows->list, rows->info, true, true, 0, value_max, 1);
      setting_rows_last(rows)->get_string_representation = row.print;
      setting_rows_last(rows)->action_ok = row.ok;
   }

   // Ranges over the matches there are, none without any.
   double match_max = last_of(cheats->match_count);
   // This row and the copy row below have the same target, so stepping through the matches on one
   // also moves the other. Three matches give the range 0 to 2.
   if (!setting_rows_uint_range(rows, "cheat_delete_match", &cheats->match_index, cheats->match_index, 0, match_max))
      return false;
   refreshing(rows);
   // The range was fixed when the group was built, so the handler checks for itself that there
   // still is a match.
   setting_rows_last(rows)->action_ok = cheat_delete_match_ok;
   if (!setting_rows_uint_range(rows, "cheat_copy_match", &cheats->match_index, cheats->match_index, 0, match_max))
      return false;
   refreshing(rows);
   setting_rows_last(rows)->action_ok = cheat_copy_match_ok;

   // Browsing only moves and prints the address: the row gets refreshing left and right handlers,
   // and its OK handler is left as the append set it.
   if (!setting_rows_uint_range(rows, "cheat_browse_memory", &cheats->browse_address, cheats->browse_address, 0,
                                last_of(cheats->total_memory_size)))
      return false;
   refreshing(rows);
   setting_rows_last(rows)->get_string_representation = setting_print_browse_memory;
   return true;
}

bool setting_rows_cheat_settings(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   // These two switches are fields of the settings and not of the cheat state, which is why this
   // group checks for settings while the other two cheat groups do not.
   return setting_rows_bool(rows, "cheat_apply_after_load", &settings->bools.apply_cheats_after_load, false) &&
          setting_rows_bool(rows, "cheat_apply_after_toggle", &settings->bools.apply_cheats_after_toggle, false);
}
