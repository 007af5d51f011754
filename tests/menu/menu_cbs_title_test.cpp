/*
 * Pins which title callback a menu level gets and the text that callback writes. One helper adds a
 * row, calls the title callback bound to it and returns the inputs and results together, so long
 * tables of cases are compared as whole vectors. Other tests call menu_bind_title on a bare
 * record, because they need a label and a label enum that disagree, or a setting attached to the
 * record. The last test goes through the menu stack and menu_current_title instead. Most expected
 * texts are literal English, so a changed message shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "tests/menu/menu_cbs_test_support.h"

namespace
{
// What a level's row shows as the level's title: its title callback's
// ident and the text written over "(kept)".
struct title_case
{
   // Used twice: the row is bound under this label, and the callback gets it again as its label
   // argument. Titles such as "some level name" are made from that second use.
   std::string label;
   // True gives the row the enum that msg_label_enum finds for the label, false gives it 0. The
   // same label can end at different callbacks for the two, as "sideload_core" does.
   bool with_enum;
   // Goes both to the binder, where some types pick a title by themselves (102 gives
   // "action_get_title_menu"), and to the callback, where it can be part of the text, as in the
   // mixer stream numbers.
   unsigned type;
   // Handed to the callback alone. The row itself is added with an empty path, so a path cannot
   // influence which callback is bound in these cases.
   std::string path;
   // "(none)" stands for a row without a record or without a title callback, so such a row fails
   // as an ordinary mismatch.
   std::string ident;
   // Three outcomes stay apart here: "" when no callback ran, "(kept)" when a callback ran and
   // left the buffer alone, and the written text otherwise.
   std::string shown;
   // Compares member by member, inputs included. EXPECT_EQ on vectors of this type needs it.
   bool operator==(const title_case &other) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// title_case. Without it a failing comparison would print raw bytes. The output follows the layout
// of a table row, except that with_enum prints as 0 or 1, which makes a differing case easy to
// find.
void PrintTo(const title_case &c, std::ostream *os)
{
   *os << "{\"" << c.label << "\", " << c.with_enum << ", " << c.type << ", \"" << c.path << "\", " << c.ident << ", \""
       << c.shown << "\"}";
}

// Adds one helper to the base fixture, so its tests start with the "main_menu" level entered and
// an empty call log.
class menu_cbs_title_test : public menu_cbs_test
{
public:
   // Binds one row and runs its title callback. For ("sideload_core", true) the row gets the
   // label's enum, the binder picks "action_get_sideload_core_list", and the result carries that
   // ident with "Install or Restore a Core". Rows pile up in the selection list during a test,
   // which does no harm because add answers the last one.
   title_case shown(const std::string &label, bool with_enum, unsigned type = 0, const std::string &path = "")
   {
      // An enum of 0 means the label is to be matched without the enum stage. The path is left out
      // here and given to the callback below.
      struct menu_entry_callbacks *cbs = add(label.c_str(), with_enum ? msg_label_enum(label.c_str()) : 0, type);
      // Starts as the result for a row with no callback; the last two members are overwritten once
      // a callback is known to exist.
      title_case c = {label, with_enum, type, path, "(none)", ""};
      // Returning early lets the remaining cases of a table still run, and keeps a null callback
      // from being called.
      if (!cbs || !cbs->action_get_title)
         return c;
      // Read after the check above, since assigning a null pointer to a std::string is undefined.
      c.ident = cbs->action_get_title_ident;
      // The marker text shows whether the callback wrote at all: a folder browser with an empty
      // path leaves it, while a callback that writes an empty text would give "". The size leaves
      // room for 254 characters and the terminator, which is what the 300-character label case
      // runs into.
      char s[255] = "(kept)";
      // The buffer size is passed along so the callback can cut its text. An answer other than 0
      // is reported, but the text is still collected for the comparison.
      EXPECT_EQ(cbs->action_get_title(path.c_str(), label.c_str(), type, s, sizeof(s)), 0);
      // Copies the text up to its terminator, because the buffer is gone once the method returns.
      c.shown = s;
      return c;
   }
};

// One path that tells several title rules apart. Folder titles show it whole, as in "Savefile
// D:\games\Db.kedb|x". Database titles drop the folder and the part from "|" on, leaving
// "Db.kedb". The user binds title looks for a number at its start, finds "D", and shows "User 0
// Binds".
const char path_of_rows[] = "D:\\games\\Db.kedb|x";

// Every row of the by-label binder, with and without its label enum: the
// first stage that matches (text, then enum or hash) names the callback;
// what the callback writes for that path in English.
const struct
{
   // Labels mostly come in pairs, without and with their enum. The last three rows have no enum
   // twin. A row added here has to state what its own combination gives, even if it equals its
   // twin, because the two can take different stages.
   const char *label;
   // Decides which stage follows a failed text match. "core_disk_options" without an enum falls
   // through to "Select File" and the path, and with one becomes "Disk Control". It also works the
   // other way round: "input_overlay" is found without an enum, but with one it ends at the
   // default title, so an enum that matches nothing does not fall back to the hash.
   bool with_enum;
   // The ident need not resemble the label: "cache_directory" is bound to
   // "action_get_title_extraction_directory", and several labels share one callback, as
   // "video_font_path" and "xmb_font" do.
   const char *ident;
   // The text written for path_of_rows at type 0. Generic titles are the label with its
   // underscores turned to spaces, so "achievement_list" with its enum gives "achievement list".
   // The word "null" in some rows is real expected output and part of what is pinned.
   const char *shown; // NULL: the achievements service's name
} label_rows[] = {
   {"deferred_core_settings_list", false, "action_get_core_settings_list", "Core"},
   {"deferred_core_settings_list", true, "action_get_core_settings_list", "Core"},
   {"deferred_configuration_settings_list", false, "action_get_configuration_settings_list", "Configuration"},
   {"deferred_configuration_settings_list", true, "action_get_configuration_settings_list", "Configuration"},
   {"deferred_saving_settings_list", false, "action_get_saving_settings_list", "Saving"},
   {"deferred_saving_settings_list", true, "action_get_saving_settings_list", "Saving"},
   {"deferred_logging_settings_list", false, "action_get_logging_settings_list", "Logging"},
   {"deferred_logging_settings_list", true, "action_get_logging_settings_list", "Logging"},
   {"deferred_frame_throttle_settings_list", false, "action_get_frame_throttle_settings_list", "Frame Throttle"},
   {"deferred_frame_throttle_settings_list", true, "action_get_frame_throttle_settings_list", "Frame Throttle"},
   {"deferred_rewind_settings_list", false, "action_get_rewind_settings_list", "Rewind"},
   {"deferred_rewind_settings_list", true, "action_get_rewind_settings_list", "Rewind"},
   {"deferred_cheat_details_settings_list", false, "action_get_cheat_details_settings_list", "Cheat Details"},
   {"deferred_cheat_details_settings_list", true, "action_get_cheat_details_settings_list", "Cheat Details"},
   {"deferred_cheat_search_settings_list", false, "action_get_cheat_search_settings_list",
    "Start or Continue Cheat Search"},
   {"deferred_cheat_search_settings_list", true, "action_get_cheat_search_settings_list",
    "Start or Continue Cheat Search"},
   {"deferred_onscreen_display_settings_list", false, "action_get_onscreen_display_settings_list", "Onscreen Display"},
   {"deferred_onscreen_display_settings_list", true, "action_get_onscreen_display_settings_list", "Onscreen Display"},
   {"deferred_onscreen_notifications_settings_list", false, "action_get_onscreen_notifications_settings_list",
    "Onscreen Notifications"},
   {"deferred_onscreen_notifications_settings_list", true, "action_get_onscreen_notifications_settings_list",
    "Onscreen Notifications"},
   {"deferred_onscreen_overlay_settings_list", false, "action_get_onscreen_overlay_settings_list", "Onscreen Overlay"},
   {"deferred_onscreen_overlay_settings_list", true, "action_get_onscreen_overlay_settings_list", "Onscreen Overlay"},
   {"deferred_menu_views_settings_list", false, "action_get_menu_views_settings_list", "Views"},
   {"deferred_menu_views_settings_list", true, "action_get_menu_views_settings_list", "Views"},
   {"deferred_quick_menu_views_settings_list", false, "action_get_quick_menu_views_settings_list", "Quick Menu"},
   {"deferred_quick_menu_views_settings_list", true, "action_get_quick_menu_views_settings_list", "Quick Menu"},
   {"deferred_menu_settings_list", false, "action_get_menu_settings_list", "Appearance"},
   {"deferred_menu_settings_list", true, "action_get_menu_settings_list", "Appearance"},
   {"deferred_user_interface_settings_list", false, "action_get_user_interface_settings_list", "User Interface"},
   {"deferred_user_interface_settings_list", true, "action_get_user_interface_settings_list", "User Interface"},
   {"deferred_menu_sounds_list", false, "action_get_menu_sounds_list", "Menu Sounds"},
   {"deferred_menu_sounds_list", true, "action_get_menu_sounds_list", "Menu Sounds"},
   {"deferred_menu_file_browser_settings_list", false, "action_get_menu_file_browser_settings_list", "Settings"},
   {"deferred_menu_file_browser_settings_list", true, "action_get_menu_file_browser_settings_list", "Settings"},
   {"deferred_kelo_achievements_settings_list", false, "action_get_zavod_achievements_settings_list", "Achievements"},
   {"deferred_kelo_achievements_settings_list", true, "action_get_zavod_achievements_settings_list", "Achievements"},
   {"deferred_wifi_settings_list", false, "action_get_wifi_settings_list", "Wi-Fi"},
   {"deferred_wifi_settings_list", true, "action_get_wifi_settings_list", "Wi-Fi"},
   {"deferred_updater_settings_list", false, "action_get_updater_settings_list", "Updater"},
   {"deferred_updater_settings_list", true, "action_get_updater_settings_list", "Updater"},
   {"deferred_network_settings_list", false, "action_get_network_settings_list", "Network"},
   {"deferred_network_settings_list", true, "action_get_network_settings_list", "Network"},
   {"deferred_ostrel_services_list", false, "action_get_ostrel_services_list", "Services"},
   {"deferred_ostrel_services_list", true, "action_get_ostrel_services_list", "Services"},
   {"deferred_user_settings_list", false, "action_get_user_settings_list", "User"},
   {"deferred_user_settings_list", true, "action_get_user_settings_list", "User"},
   {"deferred_directory_settings_list", false, "action_get_directory_settings_list", "Directory"},
   {"deferred_directory_settings_list", true, "action_get_directory_settings_list", "Directory"},
   {"deferred_privacy_settings_list", false, "action_get_privacy_settings_list", "Privacy"},
   {"deferred_privacy_settings_list", true, "action_get_privacy_settings_list", "Privacy"},
   {"deferred_midi_settings_list", false, "action_get_midi_settings_list", "MIDI"},
   {"deferred_midi_settings_list", true, "action_get_midi_settings_list", "MIDI"},
   {"deferred_core_content_dirs_list", false, "action_get_download_core_content_list", "Content Downloader"},
   {"deferred_core_content_dirs_list", true, "action_get_download_core_content_list", "Content Downloader"},
   {"deferred_core_content_dirs_subdir_list", false, "action_get_download_core_content_list", "Content Downloader"},
   {"deferred_core_content_dirs_subdir_list", true, "action_get_download_core_content_list", "Content Downloader"},
   {"deferred_favorites_list", false, "action_get_title_goto_favorites", "Favorites"},
   {"deferred_favorites_list", true, "action_get_title_goto_favorites", "Favorites"},
   {"deferred_images_list", false, "action_get_title_goto_image", "Image"},
   {"deferred_images_list", true, "action_get_title_goto_image", "Image"},
   {"deferred_music_list", false, "action_get_title_goto_music", "Music"},
   {"deferred_music_list", true, "action_get_title_goto_music", "Music"},
   {"deferred_video_list", false, "action_get_title_goto_video", "Video"},
   {"deferred_video_list", true, "action_get_title_goto_video", "Video"},
   {"deferred_driver_settings_list", false, "action_get_driver_settings_list", "Drivers"},
   {"deferred_driver_settings_list", true, "action_get_driver_settings_list", "Drivers"},
   {"deferred_audio_settings_list", false, "action_get_audio_settings_list", "Audio"},
   {"deferred_audio_settings_list", true, "action_get_audio_settings_list", "Audio"},
   {"deferred_audio_mixer_settings_list", false, "action_get_audio_mixer_settings_list", "Mixer Settings"},
   {"deferred_audio_mixer_settings_list", true, "action_get_audio_mixer_settings_list", "Mixer Settings"},
   {"deferred_latency_settings_list", false, "action_get_latency_settings_list", "Latency"},
   {"deferred_latency_settings_list", true, "action_get_latency_settings_list", "Latency"},
   {"system_information", false, "action_get_system_information_list", "System Information"},
   {"system_information", true, "action_get_system_information_list", "System Information"},
   {"network_information", false, "action_get_network_information_list", "Network Information"},
   {"network_information", true, "action_get_network_information_list", "Network Information"},
   {"deferred_quick_menu_override_options", false, "action_get_quick_menu_override_options", "Overrides"},
   {"deferred_quick_menu_override_options", true, "action_get_quick_menu_override_options", "Overrides"},
   {"deferred_crt_switchres_settings_list", false, "action_get_crt_switchres_settings_list", "CRT SwitchRes"},
   {"deferred_crt_switchres_settings_list", true, "action_get_crt_switchres_settings_list", "CRT SwitchRes"},
   {"deferred_accounts_twitch_list", false, "action_get_user_accounts_twitch_list", "Twitch"},
   {"deferred_accounts_twitch_list", true, "action_get_user_accounts_twitch_list", "Twitch"},
   {"deferred_accounts_youtube_list", false, "action_get_user_accounts_youtube_list", "YouTube"},
   {"deferred_accounts_youtube_list", true, "action_get_user_accounts_youtube_list", "YouTube"},
   {"input_remapping_directory", false, "action_get_title_input_remapping_directory",
    "Input Remapping D:\\games\\Db.kedb|x"},
   {"input_remapping_directory", true, "action_get_title_input_remapping_directory",
    "Input Remapping D:\\games\\Db.kedb|x"},
   {"video_font_path", false, "action_get_title_font_path", "Menu Font D:\\games\\Db.kedb|x"},
   {"video_font_path", true, "action_get_title_font_path", "Menu Font D:\\games\\Db.kedb|x"},
   {"xmb_font", false, "action_get_title_font_path", "Menu Font D:\\games\\Db.kedb|x"},
   {"xmb_font", true, "action_get_title_font_path", "Menu Font D:\\games\\Db.kedb|x"},
   {"help_list", false, "action_get_title_help", "Help"},
   {"help_list", true, "action_get_title_help", "Help"},
   {"deferred_core_content_list", false, "action_get_download_core_content_list", "Content Downloader"},
   {"deferred_core_content_list", true, "action_get_download_core_content_list", "Content Downloader"},
   {"deferred_input_hotkey_binds", false, "action_get_input_hotkey_binds_settings_list", "Hotkey Binds"},
   {"deferred_input_hotkey_binds", true, "action_get_input_hotkey_binds_settings_list", "Hotkey Binds"},
   {"deferred_database_manager_list", false, "action_get_title_deferred_database_manager_list",
    "Database Selection - Db.kedb"},
   {"deferred_database_manager_list", true, "action_get_title_deferred_database_manager_list",
    "Database Selection - Db.kedb"},
   {"deferred_cursor_manager_list", false, "action_get_title_deferred_cursor_manager_list",
    "Database Cursor List - Db.kedb"},
   {"deferred_cursor_manager_list", true, "action_get_title_deferred_cursor_manager_list",
    "Database Cursor List - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_developer", false, "action_get_title_list_kedb_entry_developer",
    "Database - Filter : Developer - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_developer", true, "action_get_title_list_kedb_entry_developer",
    "Database - Filter : Developer - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_publisher", false, "action_get_title_list_kedb_entry_publisher",
    "Database - Filter : Publisher - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_publisher", true, "action_get_title_list_kedb_entry_publisher",
    "Database - Filter : Publisher - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_origin", false, "action_get_title_list_kedb_entry_origin",
    "Database - Filter : Origin - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_origin", true, "action_get_title_list_kedb_entry_origin",
    "Database - Filter : Origin - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_franchise", false, "action_get_title_list_kedb_entry_franchise",
    "Database - Filter : Franchise - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_franchise", true, "action_get_title_list_kedb_entry_franchise",
    "Database - Filter : Franchise - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_edge_magazine_rating", false,
    "action_get_title_list_kedb_entry_edge_magazine_rating", "Database - Filter : Edge Magazine Rating - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_edge_magazine_rating", true,
    "action_get_title_list_kedb_entry_edge_magazine_rating", "Database - Filter : Edge Magazine Rating - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_edge_magazine_issue", false,
    "action_get_title_list_kedb_entry_edge_magazine_issue", "Database - Filter : Edge Magazine Issue - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_edge_magazine_issue", true,
    "action_get_title_list_kedb_entry_edge_magazine_issue", "Database - Filter : Edge Magazine Issue - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_releasemonth", false,
    "action_get_title_list_kedb_entry_releasedate_by_month", "Database - Filter : Releasedate By Month - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_releasemonth", true,
    "action_get_title_list_kedb_entry_releasedate_by_month", "Database - Filter : Releasedate By Month - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_releaseyear", false,
    "action_get_title_list_kedb_entry_releasedate_by_year", "Database - Filter : Releasedate By Year - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_releaseyear", true, "action_get_title_list_kedb_entry_releasedate_by_year",
    "Database - Filter : Releasedate By Year - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_esrb_rating", false, "action_get_title_list_kedb_entry_esrb_rating",
    "Database - Filter : ESRB Rating - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_esrb_rating", true, "action_get_title_list_kedb_entry_esrb_rating",
    "Database - Filter : ESRB Rating - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_pegi_rating", false, "action_get_title_list_kedb_entry_pegi_rating",
    "Database - Filter : PEGI Rating - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_pegi_rating", true, "action_get_title_list_kedb_entry_pegi_rating",
    "Database - Filter : PEGI Rating - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_cero_rating", false, "action_get_title_list_kedb_entry_cero_rating",
    "Database - Filter : CERO Rating - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_cero_rating", true, "action_get_title_list_kedb_entry_cero_rating",
    "Database - Filter : CERO Rating - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_bbfc_rating", false, "action_get_title_list_kedb_entry_bbfc_rating",
    "Database - Filter : BBFC Rating - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_bbfc_rating", true, "action_get_title_list_kedb_entry_bbfc_rating",
    "Database - Filter : BBFC Rating - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_max_users", false, "action_get_title_list_kedb_entry_max_users",
    "Database - Filter : Max Users - Db.kedb"},
   {"deferred_cursor_manager_list_kedb_entry_max_users", true, "action_get_title_list_kedb_entry_max_users",
    "Database - Filter : Max Users - Db.kedb"},
   {"deferred_core_list", false, "action_get_title_deferred_core_list", "Suggested cores D:\\games\\Db.kedb|x"},
   {"deferred_core_list", true, "action_get_title_deferred_core_list", "Suggested cores D:\\games\\Db.kedb|x"},
   {"core_updater", false, "action_get_core_updater_list", "Core Updater"},
   {"core_updater", true, "action_get_core_updater_list", "Core Updater"},
   {"deferred_thumbnails_updater_list", false, "action_get_online_thumbnails_updater_list", "Thumbnails Updater"},
   {"deferred_thumbnails_updater_list", true, "action_get_online_thumbnails_updater_list", "Thumbnails Updater"},
   {"deferred_recording_settings", false, "action_get_recording_settings_list", "Recording"},
   {"deferred_recording_settings", true, "action_get_recording_settings_list", "Recording"},
   {"deferred_playlist_settings", false, "action_get_playlist_settings_list", "Playlists"},
   {"deferred_playlist_settings", true, "action_get_playlist_settings_list", "Playlists"},
   {"deferred_input_settings_list", false, "action_get_input_settings_list", "Input"},
   {"deferred_input_settings_list", true, "action_get_input_settings_list", "Input"},
   {"deferred_video_settings_list", false, "action_get_video_settings_list", "Video"},
   {"deferred_video_settings_list", true, "action_get_video_settings_list", "Video"},
   {"deferred_user_binds_list", false, "action_get_title_input_binds_list", "User 0 Binds"},
   {"deferred_user_binds_list", true, "action_get_title_input_binds_list", "User 0 Binds"},
   {"deferred_accounts_cheevos_list", false, "action_get_user_accounts_cheevos_list", nullptr},
   {"deferred_accounts_cheevos_list", true, "action_get_user_accounts_cheevos_list", nullptr},
   {"deferred_accounts_list", false, "action_get_user_accounts_list", "Accounts"},
   {"deferred_accounts_list", true, "action_get_user_accounts_list", "Accounts"},
   {"add_content", false, "action_get_add_content_list", "Scan Content"},
   {"add_content", true, "action_get_add_content_list", "Scan Content"},
   {"configurations_list", false, "action_get_configurations_list", "Configuration File"},
   {"configurations_list", true, "action_get_configurations_list", "Configuration File"},
   {"information_list", false, "action_get_title_information_list", "Information"},
   {"information_list", true, "action_get_title_information_list", "Information"},
   {"quick_menu", false, "action_get_quick_menu_list", "Quick Menu"},
   {"quick_menu", true, "action_get_quick_menu_list", "Quick Menu"},
   {"load_content", false, "action_get_load_content_list", "Load Content"},
   {"load_content", true, "action_get_load_content_list", "Load Content"},
   {"load_special", false, "action_get_title_default", "Select File D:\\games\\Db.kedb|x"},
   {"load_special", true, "action_get_load_content_special", "null"},
   {"shader_options", false, "action_get_shader_options_list", "Shaders"},
   {"shader_options", true, "action_get_shader_options_list", "Shaders"},
   {"core_options", false, "action_get_core_options_list", "Options"},
   {"core_options", true, "action_get_core_options_list", "Options"},
   {"audio_dsp_plugin", false, "action_get_title_audio_filter", "Audio Filter D:\\games\\Db.kedb|x"},
   {"audio_dsp_plugin", true, "action_get_title_audio_filter", "Audio Filter D:\\games\\Db.kedb|x"},
   {"savefile_directory", false, "action_get_title_savefile_directory", "Savefile D:\\games\\Db.kedb|x"},
   {"savefile_directory", true, "action_get_title_savefile_directory", "Savefile D:\\games\\Db.kedb|x"},
   {"savestate_directory", false, "action_get_title_savestate_directory", "Savestate D:\\games\\Db.kedb|x"},
   {"savestate_directory", true, "action_get_title_savestate_directory", "Savestate D:\\games\\Db.kedb|x"},
   {"dynamic_wallpapers_directory", false, "action_get_title_dynamic_wallpapers_directory",
    "Dynamic Backgrounds D:\\games\\Db.kedb|x"},
   {"dynamic_wallpapers_directory", true, "action_get_title_dynamic_wallpapers_directory",
    "Dynamic Backgrounds D:\\games\\Db.kedb|x"},
   {"disk_image_append", false, "action_get_title_disk_image_append", "Disk Image Append D:\\games\\Db.kedb|x"},
   {"disk_image_append", true, "action_get_title_disk_image_append", "Disk Image Append D:\\games\\Db.kedb|x"},
   {"load_core", false, "action_get_core_list", "Load Core"},
   {"load_core", true, "action_get_core_list", "Load Core"},
   {"sideload_core", false, "action_get_core_list", "Load Core"},
   {"sideload_core", true, "action_get_sideload_core_list", "Install or Restore a Core"},
   {"database_settings", false, "action_get_title_action_generic", "database settings"},
   {"database_settings", true, "action_get_title_action_generic", "database settings"},
   {"online_updater", false, "action_get_online_updater_list", "Online Updater"},
   {"online_updater", true, "action_get_online_updater_list", "Online Updater"},
   {"netplay", false, "action_get_netplay_list", "Netplay"},
   {"netplay", true, "action_get_netplay_list", "Netplay"},
   {"settings", false, "action_get_settings_list", "Settings"},
   {"settings", true, "action_get_settings_list", "Settings"},
   {"frontend_counters", false, "action_get_frontend_counters_list", "Frontend Counters"},
   {"frontend_counters", true, "action_get_frontend_counters_list", "Frontend Counters"},
   {"core_counters", false, "action_get_core_counters_list", "Core Counters"},
   {"core_counters", true, "action_get_core_counters_list", "Core Counters"},
   {"load_recent", false, "action_get_load_recent_list", "Load Recent"},
   {"load_recent", true, "action_get_load_recent_list", "Load Recent"},
   {"achievement_list", false, "action_get_title_cheevos_list", "Achievements"},
   {"achievement_list", true, "action_get_title_action_generic", "achievement list"},
   {"achievement_list_hardcore", false, "action_get_title_default", "Select File D:\\games\\Db.kedb|x"},
   {"achievement_list_hardcore", true, "action_get_title_action_generic", "achievement list hardcore"},
   {"core_information", false, "action_get_core_information_list", "Core Information"},
   {"core_information", true, "action_get_core_information_list", "Core Information"},
   {"video_shader_parameters", false, "action_get_title_video_shader_parameters", "Shader Parameters"},
   {"video_shader_parameters", true, "action_get_title_action_generic", "video shader parameters"},
   {"video_shader_preset_parameters", false, "action_get_title_video_shader_preset_parameters", "null"},
   {"video_shader_preset_parameters", true, "action_get_title_action_generic", "video shader preset parameters"},
   {"core_disk_options", false, "action_get_title_default", "Select File D:\\games\\Db.kedb|x"},
   {"core_disk_options", true, "action_get_disk_options_list", "Disk Control"},
   {"core_cheat_options", false, "action_get_core_cheat_options_list", "Cheats"},
   {"core_cheat_options", true, "action_get_core_cheat_options_list", "Cheats"},
   {"core_input_remapping_options", false, "action_get_input_remapping_options_list", "Controls"},
   {"core_input_remapping_options", true, "action_get_input_remapping_options_list", "Controls"},
   {"database_manager_list", false, "action_get_database_manager_list", "Database Manager"},
   {"database_manager_list", true, "action_get_database_manager_list", "Database Manager"},
   {"cursor_manager_list", false, "action_get_cursor_manager_list", "Cursor Manager"},
   {"cursor_manager_list", true, "action_get_cursor_manager_list", "Cursor Manager"},
   {"video_shader_preset", false, "action_get_title_video_shader_preset", "Shader Preset D:\\games\\Db.kedb|x"},
   {"video_shader_preset", true, "action_get_title_video_shader_preset", "Shader Preset D:\\games\\Db.kedb|x"},
   {"cheat_file_load", false, "action_get_title_cheat_file_load", "Cheat File D:\\games\\Db.kedb|x"},
   {"cheat_file_load", true, "action_get_title_cheat_file_load", "Cheat File D:\\games\\Db.kedb|x"},
   {"cheat_file_load_append", false, "action_get_title_cheat_file_load_append", "null D:\\games\\Db.kedb|x"},
   {"cheat_file_load_append", true, "action_get_title_cheat_file_load_append", "null D:\\games\\Db.kedb|x"},
   {"remap_file_load", false, "action_get_title_remap_file_load", "Remap File D:\\games\\Db.kedb|x"},
   {"remap_file_load", true, "action_get_title_remap_file_load", "Remap File D:\\games\\Db.kedb|x"},
   {"help", false, "action_get_title_help", "Help"},
   {"help", true, "action_get_title_help", "Help"},
   {"cheat_database_path", false, "action_get_title_cheat_directory", "Cheat File D:\\games\\Db.kedb|x"},
   {"cheat_database_path", true, "action_get_title_cheat_directory", "Cheat File D:\\games\\Db.kedb|x"},
   {"cursor_directory", false, "action_get_title_cursor_directory", "Cursor D:\\games\\Db.kedb|x"},
   {"cursor_directory", true, "action_get_title_cursor_directory", "Cursor D:\\games\\Db.kedb|x"},
   {"recording_output_directory", false, "action_get_title_recording_output_directory",
    "Recording Output D:\\games\\Db.kedb|x"},
   {"recording_output_directory", true, "action_get_title_recording_output_directory",
    "Recording Output D:\\games\\Db.kedb|x"},
   {"recording_config_directory", false, "action_get_title_recording_config_directory",
    "Recording Config D:\\games\\Db.kedb|x"},
   {"recording_config_directory", true, "action_get_title_recording_config_directory",
    "Recording Config D:\\games\\Db.kedb|x"},
   {"video_filter", false, "action_get_title_video_filter", "Video Filter D:\\games\\Db.kedb|x"},
   {"video_filter", true, "action_get_title_video_filter", "Video Filter D:\\games\\Db.kedb|x"},
   {"kgui_browser_directory", false, "action_get_title_browser_directory", "File Browser D:\\games\\Db.kedb|x"},
   {"kgui_browser_directory", true, "action_get_title_browser_directory", "File Browser D:\\games\\Db.kedb|x"},
   {"content_database_path", false, "action_get_title_content_database_directory", "Database D:\\games\\Db.kedb|x"},
   {"content_database_path", true, "action_get_title_content_database_directory", "Database D:\\games\\Db.kedb|x"},
   {"playlist_directory", false, "action_get_title_playlist_directory", "Playlist D:\\games\\Db.kedb|x"},
   {"playlist_directory", true, "action_get_title_playlist_directory", "Playlist D:\\games\\Db.kedb|x"},
   {"core_assets_directory", false, "action_get_title_core_assets_directory", "Downloads D:\\games\\Db.kedb|x"},
   {"core_assets_directory", true, "action_get_title_core_assets_directory", "Downloads D:\\games\\Db.kedb|x"},
   {"screenshot_directory", false, "action_get_title_screenshot_directory", "Screenshot D:\\games\\Db.kedb|x"},
   {"screenshot_directory", true, "action_get_title_screenshot_directory", "Screenshot D:\\games\\Db.kedb|x"},
   {"video_shader_dir", false, "action_get_title_video_shader_directory", "Video Shader D:\\games\\Db.kedb|x"},
   {"video_shader_dir", true, "action_get_title_video_shader_directory", "Video Shader D:\\games\\Db.kedb|x"},
   {"video_filter_dir", false, "action_get_title_video_filter_directory", "Video Filter D:\\games\\Db.kedb|x"},
   {"video_filter_dir", true, "action_get_title_video_filter_directory", "Video Filter D:\\games\\Db.kedb|x"},
   {"audio_filter_dir", false, "action_get_title_audio_filter_directory", "Audio Filter D:\\games\\Db.kedb|x"},
   {"audio_filter_dir", true, "action_get_title_audio_filter_directory", "Audio Filter D:\\games\\Db.kedb|x"},
   {"kelora_dir_path", false, "action_get_title_core_directory", "Core D:\\games\\Db.kedb|x"},
   {"kelora_dir_path", true, "action_get_title_core_directory", "Core D:\\games\\Db.kedb|x"},
   {"kelora_info_path", false, "action_get_title_core_info_directory", "Core Info D:\\games\\Db.kedb|x"},
   {"kelora_info_path", true, "action_get_title_core_info_directory", "Core Info D:\\games\\Db.kedb|x"},
   {"kgui_config_directory", false, "action_get_title_config_directory", "Config D:\\games\\Db.kedb|x"},
   {"kgui_config_directory", true, "action_get_title_config_directory", "Config D:\\games\\Db.kedb|x"},
   {"overlay_directory", false, "action_get_title_overlay_directory", "Overlay D:\\games\\Db.kedb|x"},
   {"overlay_directory", true, "action_get_title_overlay_directory", "Overlay D:\\games\\Db.kedb|x"},
   {"system_directory", false, "action_get_title_system_directory", "System/BIOS D:\\games\\Db.kedb|x"},
   {"system_directory", true, "action_get_title_system_directory", "System/BIOS D:\\games\\Db.kedb|x"},
   {"assets_directory", false, "action_get_title_assets_directory", "Assets D:\\games\\Db.kedb|x"},
   {"assets_directory", true, "action_get_title_assets_directory", "Assets D:\\games\\Db.kedb|x"},
   {"cache_directory", false, "action_get_title_extraction_directory", "Cache D:\\games\\Db.kedb|x"},
   {"cache_directory", true, "action_get_title_extraction_directory", "Cache D:\\games\\Db.kedb|x"},
   {"joypad_autoconfig_dir", false, "action_get_title_autoconfig_directory", "Input Autoconfig D:\\games\\Db.kedb|x"},
   {"joypad_autoconfig_dir", true, "action_get_title_autoconfig_directory", "Input Autoconfig D:\\games\\Db.kedb|x"},
   {"configurations", false, "action_get_title_configurations", "Config D:\\games\\Db.kedb|x"},
   {"configurations", true, "action_get_title_configurations", "Config D:\\games\\Db.kedb|x"},
   {"select_from_collection", false, "action_get_title_collection", "Collections"},
   {"select_from_collection", true, "action_get_title_action_generic", "select from collection"},
   {"input_overlay", false, "action_get_title_overlay", "Overlay D:\\games\\Db.kedb|x"},
   {"input_overlay", true, "action_get_title_default", "Select File D:\\games\\Db.kedb|x"},
   {"content_directory", false, "action_get_title_content_directory", "Content D:\\games\\Db.kedb|x"},
   {"content_directory", true, "action_get_title_default", "Select File D:\\games\\Db.kedb|x"},
   {"deferred_cursor_manager_list_kedb_entry_elspa_rating", false, "action_get_title_list_kedb_entry_elspa_rating",
    "Database - Filter : ELSPA Rating - Db.kedb"},
   {"disk_options", false, "action_get_disk_options_list", "Disk Control"},
   {"osk_overlay_directory", false, "action_get_title_onscreen_overlay_keyboard_directory",
    "null D:\\games\\Db.kedb|x"},
};

// Runs the whole table at type 0, so these results come from the label and its enum rather than
// from a particular entry type. Since one path serves the table, a differing text points to a
// differing callback or message.
TEST_F(menu_cbs_title_test, every_row_binds_its_title_by_text_enum_or_hash)
{
   // Both vectors are filled in table order and compared once, after the loop. A wrong row
   // therefore does not hide the rows behind it, and the two lists keep the same length.
   std::vector<title_case> got, want;
   // One pass adds one row to the selection list and one element to either vector, so element n of
   // both belongs to table row n.
   for (const auto &row : label_rows)
   {
      // Labels are checked against the catalogue: a row whose label no
      // enum carries would never match by enum.
      if (row.with_enum)
         EXPECT_NE(msg_label_enum(row.label), 0u) << row.label;
      // Binding and calling happen here, with the enum looked up again from the label. If the
      // catalogue had none, the row would be bound with 0 and would test the stage without an
      // enum, which the check above reports.
      got.push_back(shown(row.label, row.with_enum, 0, path_of_rows));
      // A null in the table takes the name from the message catalogue, so the achievements
      // accounts title is compared with whatever name the program itself uses. It has to be
      // resolved before use, as a std::string cannot be made from null.
      std::string text = row.shown ? row.shown : msg_text_get(MSG_KELO_ACHIEVEMENTS_NAME);
      // Repeats the inputs given to shown, so a mismatch can lie in the ident or the text alone.
      want.push_back({row.label, row.with_enum, 0, path_of_rows, row.ident, text});
   }
   // Checks idents and texts together. A right text from a wrong callback fails too, which matters
   // where callbacks write the same words: "deferred_menu_file_browser_settings_list" and
   // "settings" both show "Settings".
   EXPECT_EQ(got, want);
}

// Covers titles whose text depends on more than a fixed message: an empty path, the entry type,
// part of a file name, or a number in the path. The expected list also serves as the input, so a
// new case is one new line.
TEST_F(menu_cbs_title_test, titles_with_their_own_rule)
{
   // Longer than the 255-byte buffer in shown. The generic title of this label has to come back as
   // 254 characters, the last byte being the terminator.
   const std::string long_label(300, 'a');
   // Some derivations: type 510 is mixer stream 1, so 513 is 513 - 510 + 1 = 4. A playlist path
   // loses its folder and its last extension, so "My.Games.lpl" becomes "My.Games" and the inner
   // dot stays. The label "x_deferred_kedb_entry_detail_y" is recognised by the text in its
   // middle. For user binds "10" gives user 10, not user 1, because the number is read whole.
   const std::vector<title_case> want = {
      // Nothing matched: "Select File" and the path, even an empty one.
      {"row", false, 0, "D:\\roms", "action_get_title_default", "Select File D:\\roms"},
      {"row", false, 0, "", "action_get_title_default", "Select File "},
      // A browser before its folder is chosen keeps the caller's text.
      {"savefile_directory", false, 0, "", "action_get_title_savefile_directory", "(kept)"},
      {"savefile_directory", true, 0, "", "action_get_title_savefile_directory", "(kept)"},
      {"savefile_directory", false, 0, "D:\\saves", "action_get_title_savefile_directory", "Savefile D:\\saves"},
      // Database titles without a path.
      {"deferred_database_manager_list", false, 0, "", "action_get_title_deferred_database_manager_list", "N/A"},
      {"deferred_database_manager_list", false, 0, "Games.kedb", "action_get_title_deferred_database_manager_list",
       "Database Selection - Games.kedb"},
      // By entry type, then by the level's label.
      {"row", false, 102, "D:\\m", "action_get_title_menu", "Appearance D:\\m"},
      {"some_level_name", false, 133, "", "action_get_title_action_generic", "some level name"},
      {long_label, false, 133, "", "action_get_title_action_generic", std::string(254, 'a')},
      {"row", false, 722, "", "action_get_title_input_settings", "Input"},
      {"row", false, 723, "", "action_get_title_input_settings", "Input"},
      {"deferred_mixer_stream_settings_list", false, 513, "", "action_get_title_mixer_stream_actions",
       "Mixer Stream #4: N/A"},
      {"deferred_mixer_stream_settings_list", false, 510, "", "action_get_title_mixer_stream_actions",
       "Mixer Stream #1: N/A"},
      {"deferred_dropdown_box_list", false, 0, "x", "action_get_title_dropdown_item", "(kept)"},
      {"deferred_dropdown_box_list_special", false, 0, "x", "action_get_title_dropdown_item", "(kept)"},
      {"deferred_dropdown_box_list_resolution", false, 0, "x", "action_get_title_dropdown_item", "(kept)"},
      {"deferred_rpl_entry_actions", false, 0, "", "action_get_quick_menu_views_settings_list", "Quick Menu"},
      {"deferred_playlist_list", false, 0, "D:\\playlists\\My.Games.lpl", "action_get_title_deferred_playlist_list",
       "My.Games"},
      {"deferred_playlist_list", false, 0, "", "action_get_title_deferred_playlist_list", "(kept)"},
      {"x_deferred_kedb_entry_detail_y", false, 0, "D:\\Db.kedb|Game", "action_get_title_list_kedb_entry_database_info",
       "Database Info - Db.kedb"},
      // The whole number at the start of the path names the user.
      {"deferred_user_binds_list", false, 0, "1", "action_get_title_input_binds_list", "User 1 Binds"},
      {"deferred_user_binds_list", false, 0, "9", "action_get_title_input_binds_list", "User 9 Binds"},
      {"deferred_user_binds_list", false, 0, "10", "action_get_title_input_binds_list", "User 10 Binds"},
      {"deferred_user_binds_list", false, 0, "16", "action_get_title_input_binds_list", "User 16 Binds"},
      // The enum stage comes before the hash stage, and only with an enum.
      {"sideload_core", true, 0, "", "action_get_sideload_core_list", "Install or Restore a Core"},
      {"sideload_core", false, 0, "", "action_get_core_list", "Load Core"},
      // A row named by enum alone is compared by its text, "null".
      {"null", false, 0, "", "action_get_power_management_settings_list", "Power Management"},
   };
   // Filled from the inputs of want, in the same order, so that the two vectors can be compared
   // element by element.
   std::vector<title_case> got;
   // Takes just label, with_enum, type and path from the case; the expected ident and text are not
   // used until the comparison. For ("row", false, 102, "D:\m") the type picks
   // "action_get_title_menu", which writes "Appearance D:\m".
   for (const title_case &c : want)
      got.push_back(shown(c.label, c.with_enum, c.type, c.path));
   // A callback that leaves the buffer alone must come back as "(kept)". If it began writing an
   // empty text instead, the case would fail here, so a change from keeping the caller's text to
   // clearing it does not slip through.
   EXPECT_EQ(got, want);
}

// Shows that the enum of "playlist_entry" switches off label matching, even for a label that would
// match by its text. The same record is then bound with another enum to prove that the label
// itself was fine.
TEST_F(menu_cbs_title_test, a_playlist_entry_skips_the_label_rows)
{
   // A bare record is used because shown derives the enum from the label, whereas this case needs
   // the label "settings" together with the enum of "playlist_entry".
   struct menu_entry_callbacks cbs = {};
   cbs.enum_idx = msg_label_enum("playlist_entry");
   // Without this check an unknown label would give 0, and the test would then try plain text
   // matching instead of the playlist rule.
   ASSERT_NE(cbs.enum_idx, 0u);
   // The -1 reports that no row was taken, not that the record is unusable: the next check finds
   // the default title bound. The hash is computed by the caller and must belong to the same
   // label.
   EXPECT_EQ(menu_bind_title(&cbs, "settings", 0, msg_hash_djb2("settings")), -1);
   // A caller may thus ignore the -1 and still find a title ident in the record.
   EXPECT_STREQ(cbs.action_get_title_ident, "action_get_title_default");
   // The enum is the one thing changed for the second bind, so the differing result must come from
   // it.
   cbs.enum_idx = msg_label_enum("settings");
   // Binding again over a filled record replaces the default title, and 0 now reports a match.
   EXPECT_EQ(menu_bind_title(&cbs, "settings", 0, msg_hash_djb2("settings")), 0);
   EXPECT_STREQ(cbs.action_get_title_ident, "action_get_settings_list");
}

// Rows named by their label enum alone: the enum stage finds them, but
// their text stage compares with "null", which the first such row takes.
TEST_F(menu_cbs_title_test, rows_named_by_enum_alone)
{
   // Pairs enum and label freely, which the table above cannot do. "x" matches no row by text, so
   // the enum decides; "null" matches by text before the enum is looked at.
   const struct
   {
      // MSG_INPUT_OVERLAY_LIST is listed twice with different labels. It gives the overlay title
      // with "x" and the power management title with "null", which shows that the text stage runs
      // first.
      msg_enum enum_idx;
      // Also hashed for the call, so that label and hash belong together as in an ordinary bind.
      const char *label;
      // The ident is enough here; these callbacks are bound but not run.
      const char *ident;
   } cases[] = {
      {MSG_INPUT_OVERLAY_LIST, "x", "action_get_title_overlay"},
      {MSG_DEFERRED_KEDB_ENTRY_ELSPA_RATING_LIST, "x", "action_get_title_list_kedb_entry_elspa_rating"},
      {MSG_ONSCREEN_OVERLAY_KEYBOARD_DIRECTORY, "x", "action_get_title_onscreen_overlay_keyboard_directory"},
      {MSG_CONTENT_DIRECTORY_ENTRY, "x", "action_get_title_content_directory"},
      {MSG_INPUT_OVERLAY_LIST, "null", "action_get_power_management_settings_list"},
      {MSG_DEFERRED_NETPLAY_LAN_SCAN_SETTINGS_LIST, "null", "action_get_power_management_settings_list"},
   };
   // The cases are independent of one another, and a failed check lets the loop go on to the next.
   for (const auto &c : cases)
   {
      // A fresh zeroed record per case, so an ident left by the case before cannot pass for a new
      // one.
      struct menu_entry_callbacks cbs = {};
      cbs.enum_idx = c.enum_idx;
      // The 0 says that a row matched, by text or by enum. A fall to the default title would
      // answer -1, as the playlist test shows.
      EXPECT_EQ(menu_bind_title(&cbs, c.label, 0, msg_hash_djb2(c.label)), 0);
      // The enum is added to the message because several cases share the label "x" and could not
      // be told apart by it.
      EXPECT_STREQ(cbs.action_get_title_ident, c.ident) << c.enum_idx;
   }
}

// A group of the main menu: the tabs by name, any other label by its
// first two "|" pieces.
TEST_F(menu_cbs_title_test, groups_of_the_main_menu_take_their_tab_or_pieces)
{
   // One group setting shared by the records below. They hold a pointer to it, so it must outlive
   // them, and a later change to it is seen through all of them.
   struct setting_record group = {};
   group.type = SETTING_GROUP;
   // This parent is what leads to the group title. At the end of the test the same group with the
   // parent "settings" gets the default title instead.
   group.parent_group = "main_menu";
   const struct
   {
      // The four plain names have a text of their own. The rest are split at "|": "Video|Output"
      // gives two pieces, "Video|" has an empty second one, and "Video" has no bar at all.
      const char *label;
      // The " - " appears only between two non-empty pieces, so both "Video|" and "Video" show
      // plain "Video" without a dangling separator.
      const char *shown;
   } cases[] = {
      {"add_tab", "Import content"},
      {"netplay_tab", "Netplay Rooms"},
      {"main_menu", "Main Menu"},
      {"horizontal_menu", "Horizontal Menu"},
      {"Video|Output", "Video - Output"},
      {"Video|", "Video"},
      {"Video", "Video"},
   };
   // Binds and then runs the callback for one label at a time, since the ident is the same for
   // these cases and the text is what differs.
   for (const auto &c : cases)
   {
      struct menu_entry_callbacks cbs = {};
      // The setting has to be in the record before binding, because the binder reads the group and
      // its parent from there. No enum is set, so the labels are not matched through one.
      cbs.setting = &group;
      // An ASSERT rather than an EXPECT: the callback is called just below, and a failed bind ends
      // the test before that happens.
      ASSERT_EQ(menu_bind_title(&cbs, c.label, 0, msg_hash_djb2(c.label)), 0);
      EXPECT_STREQ(cbs.action_get_title_ident, "action_get_title_group_settings");
      char s[255] = "";
      // The label goes in again because the callback builds the title from it, not from the
      // record. The path is empty, as these titles show none.
      cbs.action_get_title("", c.label, 0, s, sizeof(s));
      // The label is printed on failure, as the ident is the same in each case and would not tell
      // them apart.
      EXPECT_STREQ(s, c.shown) << c.label;
   }

   // Pieces are cut at 254 bytes each.
   struct menu_entry_callbacks cbs = {};
   // Same group as in the loop, whose parent is still "main_menu" at this point; the change of
   // parent comes afterwards.
   cbs.setting = &group;
   // Two pieces of 300 characters, both longer than the limit, and of different letters so that
   // the result shows how much of either was kept.
   std::string label = std::string(300, 'a') + "|" + std::string(300, 'b');
   menu_bind_title(&cbs, label.c_str(), 0, msg_hash_djb2(label.c_str()));
   // Large enough that the caller's buffer is not the limit: the title takes 254 + 3 + 254 = 511
   // characters and the terminator. A shorter result would thus come from the pieces.
   char s[1024] = "";
   cbs.action_get_title("", label.c_str(), 0, s, sizeof(s));
   // Both pieces are cut on their own. Had the whole label been cut first, the second piece would
   // be missing, as the bar stands behind 300 characters.
   EXPECT_EQ(std::string(s), std::string(254, 'a') + " - " + std::string(254, 'b'));

   // Another parent is no tab.
   group.parent_group = "settings";
   // A new record, because the one above already carries the group title and could hide a bind
   // that changed nothing.
   struct menu_entry_callbacks other = {};
   other.setting = &group;
   // "add_tab" gave "Import content" in the loop. With label and type unchanged, the parent of the
   // group is the one difference.
   menu_bind_title(&other, "add_tab", 0, msg_hash_djb2("add_tab"));
   // The default title, so the group rule depends on the parent and the tab name alone does not
   // bring it in.
   EXPECT_STREQ(other.action_get_title_ident, "action_get_title_default");
}

// The title a driver asks for is the top level's, cut to 254 bytes and
// the terminator whatever room the caller has.
TEST_F(menu_cbs_title_test, the_current_title_is_the_top_levels)
{
   // Puts a second level on top of the "main_menu" one from SetUp, so the answer also shows which
   // of the two is asked.
   enter("deferred_video_settings_list");
   char s[255] = "";
   // Takes no label or path: both come from the level on top of the stack.
   EXPECT_EQ(menu_current_title(s, sizeof(s)), 0);
   EXPECT_STREQ(s, "Video");

   // Far longer than the title limit, so the cut falls inside the path.
   const std::string long_path(600, 'p');
   // A level labelled "row" matches nothing and gets the default title, which puts "Select File "
   // in front of the level's path. That makes the title long without needing a long label.
   enter("row", long_path.c_str());
   // Has room for the full title of 12 + 600 characters, so a cut at 254 cannot be blamed on the
   // caller's buffer.
   char big[1024];
   // Fills the buffer with a letter that does not occur in the path. If the terminator were
   // missing after the cut, the comparison below would read on into these and differ.
   memset(big, 'x', sizeof(big));
   // A cut title still counts as success and answers 0, so a caller is not told that text was
   // lost.
   EXPECT_EQ(menu_current_title(big, sizeof(big)), 0);
   // "Select File " takes 12 characters, which leaves 242 of the 600 in the path: 12 + 242 = 254.
   // Building the string from the buffer stops at the terminator, so its position is checked along
   // with the text.
   EXPECT_EQ(std::string(big), ("Select File " + long_path).substr(0, 254));
}
} // namespace
