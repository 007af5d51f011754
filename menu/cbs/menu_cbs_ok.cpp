/*
 * Turns a confirmed menu row into a new menu level. Each callback hands the row's texts, type and
 * index to menu_ok_push_list with an action id. That id selects a label from a table of settings
 * lists or a case of a switch, and either way fills one ok_push_target. menu_ok_push_list then
 * copies the target into a display list request and has the list built. Callbacks and the fill
 * also leave state for the opened list in the menu handle and in the file browser mode, so a
 * callback must set these before it pushes.
 */
#include "menu/cbs/menu_cbs_ok.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <array>

#include "audio/audio_mixer_stream.h"
#include "cheat_manager.h"
#include "command.h"
#include "config/configuration.h"
#include "content/content.h"
#include "content_load.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_dialog.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "runloop.h"

enum
{
   // Highest id the label lookup holds. It sizes the array in ok_push_id_to_label, so a table row
   // with a larger id needs this raised first.
   OK_PUSH_ID_MAX = 101,
   // Entry types the lists open with.
   OK_TYPE_FOLDER = 2,
   // The same number that add_fixed in menu_cbs_netplay.cpp gives the fixed entries of the netplay
   // list.
   OK_TYPE_NETPLAY_ROOMS = 126,
   // Row types from here on carry a cheat index: type 857 is cheat 3.
   OK_TYPE_CHEAT_FIRST = 854,
   // Subtracted from the row type to get the index kept in selection_ptr: type 411 gives 2.
   OK_TYPE_SHADER_PASS_FIRST = 409,
   // Row types from here on carry a subsystem index: type 9478 is subsystem 2.
   OK_TYPE_SUBSYSTEM_FIRST = 9476,
   // Added to the row type for id 77, so a row of type 5 opens its list with type 25.
   OK_MIXER_STREAM_ACTIONS_OFFSET = 20
};

// The ids that open a settings list, by the list's label identifier.
struct ok_push_group_row
{
   // Used directly as an array index without a range check, so it must not exceed OK_PUSH_ID_MAX.
   unsigned id;
   const char *label; // NULL: msg names the list
   msg_enum msg;
};

// Order does not matter, since rows are placed by id; of two rows with one id the later would win.
// An id listed here is answered before the switch in ok_push_target_fill, so a case for it there
// would not run.
static const ok_push_group_row ok_push_group[] = {
   {1, "deferred_dropdown_box_list", 0},
   {2, "deferred_dropdown_box_list_special", 0},
   {3, "deferred_dropdown_box_list_resolution", 0},
   {7, "deferred_netplay", 0},
   {15, "deferred_favorites_list", 0},
   {16, "deferred_images_list", 0},
   {18, "deferred_music_list", 0},
   {25, "deferred_input_settings_list", 0},
   {26, "deferred_driver_settings_list", 0},
   {27, "deferred_video_settings_list", 0},
   {28, "deferred_crt_switchres_settings_list", 0},
   {29, "deferred_audio_settings_list", 0},
   {30, "deferred_audio_mixer_settings_list", 0},
   {31, "deferred_latency_settings_list", 0},
   {32, "deferred_configuration_settings_list", 0},
   {33, "deferred_saving_settings_list", 0},
   {34, "deferred_logging_settings_list", 0},
   {35, "deferred_frame_throttle_settings_list", 0},
   {36, "deferred_rewind_settings_list", 0},
   {37, "deferred_cheat_details_settings_list", 0},
   {38, "deferred_cheat_search_settings_list", 0},
   {39, "deferred_core_settings_list", 0},
   {40, "deferred_input_hotkey_binds", 0},
   {41, "deferred_recording_settings", 0},
   {42, "deferred_playlist_settings", 0},
   {43, "deferred_accounts_list", 0},
   {44, "deferred_accounts_cheevos_list", 0},
   {45, "deferred_accounts_youtube_list", 0},
   {46, "deferred_accounts_twitch_list", 0},
   {55, "deferred_playlist_list", 0},
   {71, "deferred_browse_url_list", 0},
   {77, "deferred_mixer_stream_settings_list", 0},
   {78, "deferred_onscreen_display_settings_list", 0},
   {79, "deferred_onscreen_overlay_settings_list", 0},
   {80, "deferred_onscreen_notifications_settings_list", 0},
   {81, "deferred_menu_views_settings_list", 0},
   {82, "deferred_quick_menu_views_settings_list", 0},
   {83, "deferred_quick_menu_override_options", 0},
   {84, "deferred_menu_settings_list", 0},
   {85, "deferred_user_interface_settings_list", 0},
   {86, NULL, MSG_DEFERRED_POWER_MANAGEMENT_SETTINGS_LIST},
   {87, "deferred_menu_sounds_list", 0},
   {88, "deferred_menu_file_browser_settings_list", 0},
   {89, "deferred_kelo_achievements_settings_list", 0},
   {90, "deferred_updater_settings_list", 0},
   {91, "deferred_wifi_settings_list", 0},
   {92, "deferred_network_settings_list", 0},
   {94, "deferred_ostrel_services_list", 0},
   {95, "deferred_user_settings_list", 0},
   {96, "deferred_directory_settings_list", 0},
   {97, "deferred_privacy_settings_list", 0},
   {98, "deferred_midi_settings_list", 0},
};

msg_enum ok_push_id_to_label(unsigned id)
{
   // Built once, on the first call, and only indexed afterwards. The labels are resolved at that
   // moment, so the message tables must be usable by then.
   static const std::array<msg_enum, OK_PUSH_ID_MAX + 1> labels = [] {
      std::array<msg_enum, OK_PUSH_ID_MAX + 1> by_id{};
      // Ids without a row keep the 0 that by_id{} gave them, which callers read as "not a settings
      // list".
      for (const ok_push_group_row &row : ok_push_group)
         by_id[row.id] = row.label ? msg_label_enum(row.label) : row.msg;
      return by_id;
   }();
   // The bound check covers ids above 101, which have no slot and give 0 like an unlisted id.
   return id < labels.size() ? labels[id] : 0;
}

static void ok_setting_set_max(const char *name, double max)
{
   // A name without a setting is skipped, so the callers can set several limits without checking
   // each one.
   struct setting_record *setting = setting_lookup_by_name(name);
   if (setting)
      setting->max = max;
}

// Id 37: the cheat of the entry becomes the working copy the details list
// edits, with its own texts.
static void ok_cheat_details_prepare(unsigned type)
{
   struct cheat_state *cheats = cheat_manager_get_state();
   // Wraps to a huge number for a type below 854, which is harmless because the index is used only
   // behind the check that follows.
   unsigned index = type - OK_TYPE_CHEAT_FIRST;
   // A type below the cheat range names no cheat, so the working copy stays as it is and only the
   // limits below are refreshed.
   if (type >= OK_TYPE_CHEAT_FIRST)
      cheat_manager_working_copy_take(index);
   // Read after the copy is taken, so that the limits follow the cheat being opened and not the
   // one edited before.
   unsigned s = cheats->working_cheat.memory_search_size;
   // Indices start at 0: five cheats give a maximum of 4. Without cheats the maximum is 0, where
   // the subtraction would give -1.
   ok_setting_set_max("cheat_idx", cheats->count ? (double)cheats->count - 1 : 0);
   ok_setting_set_max("cheat_value", (double)cheat_manager_size_max(s));
   ok_setting_set_max("cheat_rumble_value", (double)cheat_manager_size_max(s));
   // Sizes 0 to 2 allow a position up to 7; from size 3 on the maximum is 0.
   ok_setting_set_max("cheat_address_bit_position", s >= 3 ? 0 : 7);
   // Both the setting and the variable it points to may be absent; browse_address then keeps its
   // earlier value.
   struct setting_record *address = setting_lookup_by_name("cheat_address");
   if (address && address->value.unsigned_integer)
      cheats->browse_address = *address->value.unsigned_integer;
}

// Id 38: the search values reach as far as the search size does.
static void ok_cheat_search_prepare(void)
{
   // One maximum serves all three search settings, taken from the search size and not from the
   // size of the cheat being edited.
   double max = (double)cheat_manager_size_max(cheat_manager_get_state()->search_size);
   ok_setting_set_max("cheat_search_exact", max);
   ok_setting_set_max("cheat_search_eqplus", max);
   ok_setting_set_max("cheat_search_eqminus", max);
}

// The folder of path, cut after its last separator (".\" for none); empty
// when path is empty.
static void ok_content_folder(char *out, const char *path, size_t size)
{
   // The empty result is a signal: ids 52 and 53 test the first character and fall back to the
   // browser directory.
   if (str_is_empty(path))
   {
      *out = '\0';
      return;
   }
   path_copy_basedir(out, path, size);
}

// The fields a list id chooses; NULL texts stay NULL in the request.
struct ok_push_target
{
   enum displaylist_type list_type;
   msg_enum enum_idx;
   // label and path are borrowed. They may point to the caller's arguments, the settings, a stack
   // entry or the buffer of menu_ok_push_list, so they must be copied before any of those changes
   // or goes away.
   const char *label;
   const char *path;
   unsigned type;
   size_t selection;
   int browser_mode; // the file browser's next mode; -1 keeps it
};

// Ids whose label is a fixed label identifier.
static void ok_target_label(struct ok_push_target *target, const char *label)
{
   // Sets the enum and the text together so that both name the same list. The text is the
   // identifier itself, while table ids use the text that msg_text_get returns for the enum.
   target->enum_idx = msg_label_enum(label);
   target->label = label;
}

// Fills target from the table for id; the buffers hold the texts some ids
// compute. False for an id without a list.
static bool ok_push_target_fill(struct ok_push_target *target, struct menu_handle *menu, unsigned id, const char *path,
                                const char *new_path, const char *label, unsigned type, const char *menu_path,
                                const char *menu_label, char *buffer, size_t size)
{
   struct settings *settings = config_get_ptr();
   // The table is tried first. Its ids need just a label, apart from the three singled out below,
   // and keep the row's path and index.
   msg_enum group = ok_push_id_to_label(id);
   if (group)
   {
      target->enum_idx = group;
      target->label = msg_text_get(group);
      if (id == 37)
         ok_cheat_details_prepare(type);
      else if (id == 38)
         ok_cheat_search_prepare();
      else if (id == 77)
         target->type = type + OK_MIXER_STREAM_ACTIONS_OFFSET;
      return true;
   }
   switch (id)
   {
      case 4:
      case 5:
         ok_target_label(target, id == 4 ? "deferred_archive_open" : "deferred_archive_open_detect_core");
         // Ids 4 and 5 work on the archive that browse_directory and browse_file name, the two
         // fields that ids 6, 63 and 64 store below, so one of those texts changing beforehand
         // changes what is opened.
         path_join(menu->detect_content_path, menu->browse_directory, menu->browse_file,
                   sizeof(menu->detect_content_path));
         return true;
      case 6:
      case 63:
      case 64:
         ok_target_label(target, id == 6    ? "deferred_music"
                                 : id == 63 ? "deferred_archive_action"
                                            : "deferred_archive_action_detect_core");
         // Empty texts leave the earlier value in place. The folder comes from the top menu level,
         // not from the row.
         if (!str_is_empty(path))
            strlcpy(menu->browse_file, path, sizeof(menu->browse_file));
         if (!str_is_empty(menu_path))
            strlcpy(menu->browse_directory, menu_path, sizeof(menu->browse_directory));
         return true;
      case 8:
      case 48:
         target->list_type = id == 8 ? DL_GENERIC_SCAN_DIRECTORY : DL_GENERIC;
         // new_path is the folder to show, chosen by the callback: the browser directory, the
         // downloads folder or the row's own path.
         target->path = new_path;
         target->type = OK_TYPE_FOLDER;
         // Id 48 serves several callbacks that need different modes, so it keeps the mode in
         // force.
         target->browser_mode = id == 8 ? MENU_FILE_BROWSER_SCAN_DIRECTORY : target->browser_mode;
         return true;
      case 9:
         target->list_type = DL_HELP;
         target->path = NULL;
         target->type = 0;
         target->selection = 0;
         // The help kind arrives as the row type. It is handed over here from the argument,
         // because the request itself goes out with type 0.
         menu_help_set_pending((enum menu_help_kind)type);
         return true;
      case 10:
         ok_target_label(target, "deferred_rpl_entry_actions");
         target->path = NULL;
         target->type = 0;
         // The row's label is saved from the argument, since target->label already holds the fixed
         // list label.
         strlcpy(menu->deferred_path, label ? label : "", sizeof(menu->deferred_path));
         menu->rpl_entry_selection_ptr = target->selection;
         return true;
      case 11:
         target->enum_idx = msg_label_enum("deferred_kedb_entry_detail");
         // Joins the list label and the row's path with a bar: path "games" gives the label text
         // followed by "|games". The row's label then travels as the path.
         snprintf(buffer, size, "%s|%s", msg_text_get(target->enum_idx), path ? path : "");
         target->label = buffer;
         target->path = label;
         target->type = 0;
         target->browser_mode = MENU_FILE_BROWSER_PLAIN;
         return true;
      case 12:
         // Label and path arrive ready made from action_ok_kedb_entry_submenu, so only the type is
         // cleared.
         target->type = 0;
         return true;
      case 13:
         target->list_type = DL_GENERIC_DIRECTORY;
         target->path = settings->paths.audio_filter_dir;
         ok_target_label(target, "audio_dsp_plugin");
         target->type = 0;
         target->browser_mode = MENU_FILE_BROWSER_PLAIN;
         return true;
      case 14:
      case 20:
         // Label and type stay those of the row. For id 14 action_ok_shader_pass has already
         // stored the pass index in selection_ptr.
         target->list_type = DL_GENERIC_DIRECTORY;
         target->path = settings->paths.video_shader_dir;
         target->browser_mode = MENU_FILE_BROWSER_PLAIN;
         return true;
      case 17:
         ok_target_label(target, "deferred_video_list");
         target->path = label;
         return true;
      case 19:
         target->path = NULL;
         target->type = OK_TYPE_NETPLAY_ROOMS;
         return true;
      case 21:
      case 24:
         target->list_type = id == 21 ? DL_GENERIC : DL_GENERIC_FILE_SELECT;
         // The path moves to deferred_path and the request carries none. A NULL path keeps the
         // earlier deferred_path.
         if (path)
            strlcpy(menu->deferred_path, path, sizeof(menu->deferred_path));
         target->path = NULL;
         return true;
      case 22:
         target->path = label;
         return true;
      case 47:
         ok_target_label(target, "deferred_user_binds_list");
         target->path = label;
         return true;
      case 49:
         target->list_type = DL_GENERIC_DIRECTORY;
         target->path = settings->paths.input_remapping_directory;
         target->browser_mode = MENU_FILE_BROWSER_PLAIN;
         return true;
      case 50:
      case 51:
         target->list_type = DL_GENERIC_DIRECTORY;
         target->path = runloop_global_ptr()->record.config_dir;
         // Id 50 returns the browser to plain mode, while id 51 keeps the mode in force.
         target->browser_mode = id == 50 ? MENU_FILE_BROWSER_PLAIN : target->browser_mode;
         return true;
      case 52:
         target->list_type = DL_GENERIC_DIRECTORY;
         // Starts where the current content lies: "C:\games\a.bin" gives "C:\games\". With no
         // content path the buffer is empty and the browser directory is used.
         ok_content_folder(buffer, frontend_path_get(FRONTEND_PATH_CONTENT), size);
         target->path = *buffer ? buffer : settings->paths.kgui_browser_directory;
         target->browser_mode = MENU_FILE_BROWSER_PLAIN;
         return true;
      case 53:
      {
         target->list_type = DL_GENERIC_DIRECTORY;
         unsigned subsystem = type - OK_TYPE_SUBSYSTEM_FIRST;
         // Clearing happens only on a change of subsystem, so opening the chooser again for the
         // same one keeps the files already chosen and the next is added to them.
         if (subsystem != content_subsystem_index())
            content_clear_subsystem();
         content_set_subsystem(subsystem);
         // The chooser opens beside the file chosen last. With two chosen that is number 1; with
         // none the current content's folder is tried, which also avoids computing 0 - 1.
         unsigned chosen = content_subsystem_chosen_count();
         ok_content_folder(buffer,
                           chosen ? content_subsystem_rom(chosen - 1) : frontend_path_get(FRONTEND_PATH_CONTENT), size);
         target->path = *buffer ? buffer : settings->paths.kgui_browser_directory;
         target->browser_mode = MENU_FILE_BROWSER_SUBSYSTEM;
         return true;
      }
      case 54:
      {
         // This id starts content instead of opening a list, so the request is emptied and list
         // type DL_NONE goes through the common path without building anything.
         target->list_type = DL_NONE;
         target->label = NULL;
         target->path = NULL;
         target->type = 0;
         target->selection = 0;
         struct content_load_request request = {};
         content_start_subsystem(&request);
         target->browser_mode = MENU_FILE_BROWSER_PLAIN;
         return true;
      }
      case 56:
         target->list_type = DL_GENERIC_PLAYLISTS;
         target->path = settings->paths.playlist_directory;
         return true;
      case 57:
      case 58:
         target->list_type = DL_GENERIC_DIRECTORY;
         target->path = settings->paths.cheat_database_path;
         target->browser_mode = MENU_FILE_BROWSER_PLAIN;
         return true;
      case 59:
         target->list_type = DL_GENERIC_CORES_DIRECTORY;
         target->path = settings->paths.kelora_directory;
         target->browser_mode = MENU_FILE_BROWSER_PLAIN;
         return true;
      case 60:
         target->list_type = DL_GENERIC_DOWNLOADS;
         target->path = settings->paths.core_assets_directory;
         target->browser_mode = MENU_FILE_BROWSER_PLAIN;
         return true;
      case 62:
         // Without a configuration directory set, the row's label takes the place of the path.
         target->path =
            str_is_empty(settings->paths.kgui_config_directory) ? label : settings->paths.kgui_config_directory;
         return true;
      case 65:
      case 66:
         // Joins the folder of the level shown with the row's name; a missing part counts as
         // empty.
         path_join(buffer, menu_path ? menu_path : "", path ? path : "", size);
         if (id == 65)
         {
            // Two cuts are needed: the first takes off the row's name that was just joined on, the
            // second the last folder of the level shown.
            path_parent_dir(buffer);
            path_parent_dir(buffer);
         }
         target->path = buffer;
         // Keeps the label of the level shown, not the row's, so the new folder opens as the same
         // kind of list.
         target->label = menu_label;
         return true;
      case 67:
      case 68:
      {
         path_join(buffer, id == 67 ? settings->paths.content_database_path : settings->paths.cursor_directory,
                   path ? path : "", size);
         ok_target_label(target, id == 67 ? "deferred_database_manager_list" : "deferred_cursor_manager_list");
         target->path = buffer;
         target->type = 0;
         if (id == 67)
         {
            // The database name without folder and extension becomes the thumbnail system:
            // "games.rdb" gives "games". Cursors, id 68, leave the system unchanged.
            char system[4096];
            path_copy_basename_noext(system, path ? path : "", sizeof(system));
            menu_thumbnail_system_set(system);
         }
         target->browser_mode = MENU_FILE_BROWSER_PLAIN;
         return true;
      }
      case 69:
      case 70:
      case 72:
      case 73:
         target->list_type = DL_GENERIC_KEEP_SELECTION;
         ok_target_label(target, id == 69   ? "core_updater"
                                 : id == 70 ? "deferred_thumbnails_updater_list"
                                 : id == 72 ? "deferred_core_content_list"
                                            : "deferred_core_content_dirs_list");
         return true;
      case 75:
      case 76:
         ok_target_label(target, id == 75 ? "deferred_core_list" : "deferred_core_list_set");
         target->path = settings->paths.kelora_directory;
         target->type = 0;
         // Id 76 also remembers which row it was opened from; id 75 leaves selection_ptr alone.
         if (id == 76)
            menu->selection_ptr = target->selection;
         return true;
      case 99:
         ok_target_label(target, "deferred_browse_url_start");
         target->path = NULL;
         return true;
      case 100:
         // The path holds the menu's title here, not a place on disk. menu_ok_push_list treats
         // this id specially and adds the level to the stack itself.
         target->list_type = DL_QUICK_MENU;
         ok_target_label(target, "quick_menu");
         target->path = msg_text_get(MSG_QUICK_MENU_NAME);
         target->type = 0;
         target->selection = 0;
         return true;
      case 101:
         target->list_type = DL_GENERIC_DIRECTORY;
         target->path = settings->paths.assets_directory;
         target->browser_mode = MENU_FILE_BROWSER_PLAIN;
         return true;
      default:
         // Reached by the ids up to 101 that have neither row nor case (0, 23, 61, 74 and 93) and
         // by larger ones.
         return false;
   }
}

void menu_ok_play_sound(void)
{
   const struct settings *settings = config_get_ptr();
   // Both settings must be on: the general one for menu sounds and the one for the ok sound.
   if (settings && settings->bools.audio_enable_menu && settings->bools.audio_enable_menu_ok)
      audio_driver_mixer_play_menu_sound(AUDIO_MIXER_MENU_OK_STREAM);
}

int menu_ok_push_list(const char *path, const char *new_path, const char *label, unsigned type, size_t idx,
                      size_t entry_idx, unsigned id)
{
   (void)entry_idx;
   menu_ok_play_sound();
   struct settings *settings = config_get_ptr();

   struct menu_handle *menu = NULL;
   if (!settings || !menu_driver_control(MENU_REQ_GET_HANDLE, &menu) || !menu)
      return -1;
   // A driver name that matches nothing does not stop the push; only a driver found and marked
   // no_menu does.
   const struct menu_driver *named = menu_driver_named(settings->arrays.menu_driver);
   if (named && named->no_menu)
      return -1;

   struct file_list *stack = menu_stack_list();
   // The path and label taken from the top entry stay valid only while the stack is unchanged.
   // They are read by the fill, which comes before the push for id 100. An empty stack gives NULL
   // for both.
   const struct file_list_entry *top = stack && stack->size ? &stack->entries[stack->size - 1] : NULL;
   const char *menu_path = top ? top->path : NULL;
   const char *menu_label = top ? top->label : NULL;

   struct displaylist_request info = {};
   info.list = stack;
   // Starting values for the ids that change little: a generic list with the row's own label,
   // path, type and index, no enum, and the browser mode kept.
   struct ok_push_target target = {DL_GENERIC, 0, label, path, type, idx, -1};
   char buffer[4096];
   // On an unknown id the target is replaced as a whole, so neither the row's label nor its path
   // reaches the request.
   if (!ok_push_target_fill(&target, menu, id, path, new_path, label, type, menu_path, menu_label, buffer,
                            sizeof(buffer)))
      target = {DL_NONE, 0, NULL, NULL, type, idx, -1};
   // Applied after the fill, so a mode chosen by the list replaces the one a callback set
   // beforehand; -1 lets the callback's mode stand.
   if (target.browser_mode >= 0)
      menu_file_browser_mode_set((unsigned)target.browser_mode);
   // The quick menu fills the selection list, so its level is put on the stack here. The other ids
   // hand the stack itself to the request.
   if (id == 100)
   {
      info.list = menu_selection_list();
      menu_list_add_entry(stack, target.path, target.label, target.enum_idx, 0, 0, 0);
   }

   info.enum_idx = target.enum_idx;
   // The request gets its own copies, because the originals may lie in the local buffer or in list
   // entries that building the new level can change.
   info.label = target.label ? strdup(target.label) : NULL;
   info.path = target.path ? strdup(target.path) : NULL;
   info.type = target.type;
   info.selection = (uint32_t)target.selection;
   // Tells a failed copy from a text that was meant to be NULL: a NULL copy counts as failure only
   // if the target had a text. Nothing is built then.
   bool copied = (!target.label || info.label) && (!target.path || info.path);
   bool built = copied && displaylist_fill(target.list_type, &info) && displaylist_finish(&info);
   // Runs whether the build worked or not, and after the last use of the texts, so no return path
   // after the copies leaks them.
   displaylist_request_free_texts(&info);
   return built ? 0 : -1;
}

// --- The ok callbacks that only open a list --------------------------------

#define MENU_OK_FORWARD_DEFINE(name, id)                                                      \
   int name(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx) \
   {                                                                                          \
      return menu_ok_push_list(path, NULL, label, type, idx, entry_idx, id);                  \
   }
// Defines one function for each row of the header's list; action_ok_cheat, for example, pushes
// with id 37. new_path is NULL for all of them, so ids 8 and 48, which show new_path, need the
// written-out callbacks below.
MENU_OK_FORWARDS(MENU_OK_FORWARD_DEFINE)
#undef MENU_OK_FORWARD_DEFINE

int action_ok_scan_directory_list(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx)
{
   // Plain mode is what remains if the push stops before the fill; otherwise id 8 switches to scan
   // mode there.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAIN);
   return menu_ok_push_list(path, config_get_ptr()->paths.kgui_browser_directory, label, type, idx, entry_idx, 8);
}

int action_ok_push_default(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx)
{
   // Id 22 does not choose a browser mode itself, so a mode left by an earlier chooser has to be
   // reset here.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAIN);
   return menu_ok_push_list(path, NULL, label, type, idx, entry_idx, 22);
}

int action_ok_content_collection_list(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx)
{
   // Must come before the push, since id 56 keeps whatever mode is in force.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAYLISTS);
   return menu_ok_push_list(path, NULL, label, type, idx, entry_idx, 56);
}

// Ids 24: a chooser remembers the entry that opened it.
static int ok_push_filebrowser(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx,
                               unsigned mode)
{
   struct menu_handle *menu = NULL;
   if (!menu_driver_control(MENU_REQ_GET_HANDLE, &menu) || !menu)
      return -1;
   // Set only once the menu handle is known, so that a failure leaves the mode and the remembered
   // label untouched. Id 24 keeps this mode, which is how one id serves both the folder and the
   // file chooser.
   menu_file_browser_mode_set(mode);
   strlcpy(menu->filebrowser_label, label ? label : "", sizeof(menu->filebrowser_label));
   return menu_ok_push_list(path, NULL, label, type, idx, entry_idx, 24);
}

int action_ok_push_filebrowser_list_dir_select(const char *path, const char *label, unsigned type, size_t idx,
                                               size_t entry_idx)
{
   return ok_push_filebrowser(path, label, type, idx, entry_idx, MENU_FILE_BROWSER_CHOOSE_DIRECTORY);
}

int action_ok_push_filebrowser_list_file_select(const char *path, const char *label, unsigned type, size_t idx,
                                                size_t entry_idx)
{
   return ok_push_filebrowser(path, label, type, idx, entry_idx, MENU_FILE_BROWSER_CHOOSE_FILE);
}

int action_ok_push_content_list(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx)
{
   menu_file_browser_mode_set(MENU_FILE_BROWSER_CHOOSE_FILE);
   return menu_ok_push_list(path, config_get_ptr()->paths.kgui_browser_directory, label, type, idx, entry_idx, 48);
}

int action_ok_push_scan_file(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx)
{
   // Shares id 48 and the start folder with action_ok_push_content_list; the mode alone tells the
   // two apart.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_SCAN_FILE);
   return menu_ok_push_list(path, config_get_ptr()->paths.kgui_browser_directory, label, type, idx, entry_idx, 48);
}

int action_ok_push_random_dir(const char *path, const char *, unsigned type, size_t idx, size_t entry_idx)
{
   // The row's path doubles as the folder to open. No mode is set, so the current one carries on
   // into the new level.
   return menu_ok_push_list(path, path, "favorites", type, idx, entry_idx, 48);
}

int action_ok_push_downloads_dir(const char *path, const char *, unsigned type, size_t idx, size_t entry_idx)
{
   menu_file_browser_mode_set(MENU_FILE_BROWSER_CHOOSE_FILE);
   return menu_ok_push_list(path, config_get_ptr()->paths.core_assets_directory, "favorites", type, idx, entry_idx, 48);
}

// --- Ok callbacks with a computed argument ---------------------------------

int action_ok_video_resolution(const char *, const char *, unsigned, size_t idx, size_t entry_idx)
{
   // Id 3 takes its label from the table, so of the row only the index is passed on.
   return menu_ok_push_list(NULL, NULL, NULL, 0, idx, entry_idx, 3);
}

int action_ok_shader_pass(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx)
{
   struct menu_handle *menu = NULL;
   if (!menu_driver_control(MENU_REQ_GET_HANDLE, &menu) || !menu)
      return -1;
   // Stored before the push because the fill for id 14 does not set it: type 411 stores 2.
   menu->selection_ptr = type - OK_TYPE_SHADER_PASS_FIRST;
   return menu_ok_push_list(path, NULL, label, type, idx, entry_idx, 14);
}

int action_ok_core_option_dropdown_list(const char *, const char *, unsigned type, size_t idx, size_t entry_idx)
{
   char option[64];
   char number[16];
   // The option is named by its row, and its type is written out as the label text: row 4 of type
   // 1007 gives "core_option_4" and "1007". Index and type are then passed as 0.
   snprintf(option, sizeof(option), "core_option_%d", (int)idx);
   snprintf(number, sizeof(number), "%d", (int)type);
   menu_ok_push_list(option, NULL, number, 0, 0, entry_idx, 1);
   return 0;
}

// The label "field|value|database" opens the query of the records whose
// field holds value, under the cursor list label of the field. A value may
// itself hold "|"; a field and a database file name never do.
int action_ok_kedb_entry_submenu(const char *, const char *label, unsigned, size_t idx, size_t entry_idx)
{
   // Searching from both ends lets the value hold bars: in "field|A|B|games.rdb" the field ends at
   // the first bar and the database starts after the last.
   const char *first = label ? strchr(label, '|') : NULL;
   const char *last = label ? strrchr(label, '|') : NULL;
   // A cut path would name another database.
   if (!first || first == last || strlen(first + 1) >= 4096)
      return -1;
   // For "field|A|B|games.rdb" path becomes "A|B|games.rdb", and list_label is the cursor list's
   // text followed by "_field". The length check above leaves room for 4095 characters and the
   // terminator.
   char path[4096];
   char list_label[4096];
   snprintf(path, sizeof(path), "%s", first + 1);
   snprintf(list_label, sizeof(list_label), "%s_%.*s", msg_text_get(msg_label_enum("deferred_cursor_manager_list")),
            (int)(first - label), label);
   return menu_ok_push_list(path, NULL, list_label, 0, idx, entry_idx, 12);
}

// The help pages open under their own label with their kind as the type.
static int ok_push_help(const char *label, unsigned kind, size_t idx, size_t entry_idx)
{
   // The kind passes through the type argument, and id 9 sets it as the pending help page before
   // the list is built.
   return menu_ok_push_list(NULL, NULL, msg_text_get(msg_label_enum(label)), kind, idx, entry_idx, 9);
}

// The help entries: (callback, the label of their page, the help kind).
#define MENU_OK_HELP_PAGES(X)                                                           \
   X(action_ok_help, "help", 1)                                                         \
   X(action_ok_help_controls, "help_controls", 3)                                       \
   X(action_ok_help_load_content, "help_loading_content", 5)                            \
   X(action_ok_help_what_is_a_core, "help_what_is_a_core", 6)                           \
   X(action_ok_help_change_virtual_gamepad, "help_change_virtual_gamepad", 7)           \
   X(action_ok_help_audio_video_troubleshooting, "help_audio_video_troubleshooting", 8) \
   X(action_ok_help_scanning_content, "help_scanning_content", 9)

#define MENU_OK_HELP_DEFINE(name, page, kind)                                   \
   int name(const char *, const char *, unsigned, size_t idx, size_t entry_idx) \
   {                                                                            \
      return ok_push_help(page, kind, idx, entry_idx);                          \
   }
// Each page's callback ignores the row's path, label and type; label and kind come from the list
// above.
MENU_OK_HELP_PAGES(MENU_OK_HELP_DEFINE)
#undef MENU_OK_HELP_DEFINE

int action_ok_lookup_setting(const char *, const char *, unsigned type, size_t, size_t)
{
   struct file_list *list = menu_selection_list();
   // The row is found by the menu's current selection and not by the idx argument, so the bound
   // check is needed against a selection beyond the list's end.
   size_t selection = menu_state_get_ptr()->selection;
   if (!list || selection >= list->size)
      return 0;
   struct menu_entry_callbacks *cbs = (struct menu_entry_callbacks *)list->entries[selection].action_data;
   if (!cbs)
      return 0;
   int ret = setting_handle_menu_action(cbs->setting, type, MENU_ACT_OK);
   // A refused action must not look like a failed callback, so -1 becomes 0; other results pass
   // through unchanged.
   return ret == -1 ? 0 : ret;
}
