/*
 * Builds the flat array of setting records behind the menu, looks records up in it and runs menu
 * actions on them. A static table frames each group, and setting_list_new walks it by id,
 * appending a group record, its sub-groups, the rows a callback adds and the end records. One
 * zeroed record closes the array, and the lookups and the freeing walk until they meet it. For a
 * menu action the record's own handler runs first, then the change is applied, unless an automatic
 * command already went out with it.
 */
#include "menu/menu_setting.h"

#include <stdlib.h>
#include <string.h>

#include "cheat_manager.h"
#include "config/configuration.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting_groups.h"
#include "messages/msg_ids.h"

namespace
{
// The number of end records is kept as data because setting_list_append_group writes exactly that
// many, so these tables alone decide how the nesting closes.
struct setting_subgroup_frame
{
   const char *name;
   unsigned ends; // end records after it: 1, or 2 after a sub-group left open
};

// One group as the list frames it: its display text, the label enum its
// group record carries (0: none), whether that record is advanced, the
// parent text of its records, and its sub-groups in order.
struct setting_group_frame
{
   // Zero marks an id without a group: setting_list_append_group reports success for it and
   // appends nothing.
   msg_enum name;
   msg_enum label;
   bool advanced;
   msg_enum parent;
   bool needs_cheats; // only while the cheat manager holds a list
   const setting_subgroup_frame *subgroups;
   size_t subgroup_count;
   setting_rows_t rows; // the records of each sub-group; NULL: none yet
};

// A sub-group's position in its table is the number handed to the rows callback. In
// setting_logging "State" is 0 and "Performance Counters" is 1, so reordering or inserting entries
// means changing the callback in step.
const setting_subgroup_frame setting_state[] = {{"State", 1}};
const setting_subgroup_frame setting_logging[] = {{"State", 1}, {"Performance Counters", 1}};
// "Platform-specific" holds nothing and is closed twice.
const setting_subgroup_frame setting_video[] = {
   {"State", 1},   {"Platform-specific", 2}, {"Monitor", 1},       {"Aspect", 1},
   {"Scaling", 1}, {"Synchronization", 1},   {"Miscellaneous", 1},
};
const setting_subgroup_frame setting_audio[] = {{"State", 1}, {"Synchronization", 1}, {"Miscellaneous", 1}};
const setting_subgroup_frame setting_input[] = {{"State", 1}, {"Turbo/Deadzone", 1}, {"Binds", 1}};
const setting_subgroup_frame setting_recording[] = {{"State", 1}, {"Miscellaneous", 1}};
const setting_subgroup_frame setting_onscreen_display[] = {{"Messages", 1}};
const setting_subgroup_frame setting_overlay[] = {{"State", 1}, {"Onscreen Keyboard Overlay", 1}};
const setting_subgroup_frame setting_appearance[] = {
   {"State", 1}, {"Navigation", 1}, {"Settings View", 1}, {"Display", 1}};
const setting_subgroup_frame setting_playlists[] = {{"History", 1}, {"Playlist", 1}};
const setting_subgroup_frame setting_network[] = {{"Netplay", 1}, {"Miscellaneous", 1}};

// Fills two neighbouring fields, the pointer and the count, from one name: setting_video gives its
// address and 7. It needs a real array, since sizeof on a pointer would yield a wrong count.
#define SETTING_SUBGROUPS(list) list, sizeof(list) / sizeof(list[0])

// By group id from 1; id 30 is none.
const setting_group_frame setting_groups[] = {
   {MSG_MAIN_MENU, MSG_MAIN_MENU, false, MSG_MAIN_MENU, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_main_menu},
   {MSG_DRIVER_SETTINGS_NAME, MSG_DRIVER_SETTINGS, false, MSG_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_drivers},
   {MSG_CORE_SETTINGS_NAME, MSG_CORE_SETTINGS, true, MSG_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_core},
   {MSG_CONFIGURATION_SETTINGS_NAME, 0, false, MSG_CONFIGURATION_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_configuration},
   {MSG_LOGGING_SETTINGS_NAME, 0, true, MSG_LOGGING_SETTINGS, false, SETTING_SUBGROUPS(setting_logging),
    setting_rows_logging},
   {MSG_SAVING_SETTINGS_NAME, 0, false, MSG_SAVING_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_saving},
   {MSG_REWIND_SETTINGS_NAME, 0, false, MSG_REWIND_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_rewind},
   {MSG_CHEAT_DETAILS_SETTINGS_NAME, 0, false, MSG_CHEAT_DETAILS_SETTINGS, true, SETTING_SUBGROUPS(setting_state),
    setting_rows_cheat_details},
   {MSG_CHEAT_SEARCH_SETTINGS_NAME, 0, false, MSG_CHEAT_SEARCH_SETTINGS, true, SETTING_SUBGROUPS(setting_state),
    setting_rows_cheat_search},
   {MSG_CHEAT_SETTINGS_NAME, 0, false, MSG_CHEAT_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_cheat_settings},
   {MSG_VIDEO_SETTINGS_NAME, MSG_VIDEO_SETTINGS, false, MSG_SETTINGS, false, SETTING_SUBGROUPS(setting_video),
    setting_rows_video},
   {MSG_CRT_SWITCHRES_SETTINGS_NAME, MSG_CRT_SWITCHRES_SETTINGS, false, MSG_SETTINGS, false,
    SETTING_SUBGROUPS(setting_state), setting_rows_crt_switchres},
   {MSG_AUDIO_SETTINGS_NAME, MSG_AUDIO_SETTINGS, false, MSG_SETTINGS, false, SETTING_SUBGROUPS(setting_audio),
    setting_rows_audio},
   {MSG_INPUT_SETTINGS_BEGIN, 0, false, MSG_SETTINGS, false, SETTING_SUBGROUPS(setting_input), setting_rows_input},
   {MSG_INPUT_HOTKEY_BINDS_BEGIN, 0, false, MSG_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_hotkey_binds},
   {MSG_RECORDING_SETTINGS_NAME, 0, false, MSG_RECORDING_SETTINGS, false, SETTING_SUBGROUPS(setting_recording),
    setting_rows_recording},
   {MSG_FRAME_THROTTLE_SETTINGS_NAME, 0, false, MSG_FRAME_THROTTLE_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_frame_throttle},
   {MSG_ONSCREEN_DISPLAY_SETTINGS_NAME, 0, false, MSG_ONSCREEN_DISPLAY_SETTINGS, false,
    SETTING_SUBGROUPS(setting_onscreen_display), setting_rows_onscreen_display},
   {MSG_OVERLAY_SETTINGS_NAME, 0, false, MSG_OVERLAY_SETTINGS, false, SETTING_SUBGROUPS(setting_overlay),
    setting_rows_overlay},
   {MSG_MENU_SETTINGS_NAME, MSG_MENU_SETTINGS, false, MSG_MENU_SETTINGS, false, SETTING_SUBGROUPS(setting_appearance),
    setting_rows_appearance},
   {MSG_MENU_FILE_BROWSER_SETTINGS_NAME, 0, false, MSG_MENU_FILE_BROWSER_SETTINGS, false,
    SETTING_SUBGROUPS(setting_state), setting_rows_file_browser},
   {MSG_MULTIMEDIA_SETTINGS_NAME, 0, false, MSG_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_multimedia},
   {MSG_USER_INTERFACE_SETTINGS_NAME, 0, false, MSG_USER_INTERFACE_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_user_interface},
   {MSG_POWER_MANAGEMENT_SETTINGS_NAME, 0, false, MSG_POWER_MANAGEMENT_SETTINGS, false,
    SETTING_SUBGROUPS(setting_state)},
   {MSG_MENU_SOUNDS_NAME, 0, false, MSG_AUDIO_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_menu_sounds},
   {MSG_PLAYLIST_SETTINGS_BEGIN, 0, true, MSG_SETTINGS, false, SETTING_SUBGROUPS(setting_playlists),
    setting_rows_playlists},
   {MSG_ACHIEVEMENTS_SETTINGS_NAME, 0, false, MSG_ACHIEVEMENTS_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_achievements},
   {MSG_UPDATER_SETTINGS_NAME, 0, false, MSG_UPDATER_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_updater},
   {MSG_NETWORK_SETTINGS_NAME, 0, false, MSG_NETWORK_SETTINGS, false, SETTING_SUBGROUPS(setting_network),
    setting_rows_network},
   {},
   {MSG_USER_SETTINGS_NAME, 0, false, MSG_USER_SETTINGS, false, SETTING_SUBGROUPS(setting_state), setting_rows_user},
   {MSG_ACCOUNTS_LIST_ENDPOINT, 0, false, MSG_SETTINGS, false, SETTING_SUBGROUPS(setting_state), setting_rows_accounts},
   {MSG_ACCOUNTS_CHEEVOS_NAME, 0, false, MSG_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_achievements_account},
   {MSG_YOUTUBE_NAME, 0, false, MSG_SETTINGS, false, SETTING_SUBGROUPS(setting_state), setting_rows_youtube},
   {MSG_TWITCH_NAME, 0, false, MSG_SETTINGS, false, SETTING_SUBGROUPS(setting_state), setting_rows_twitch},
   {MSG_DIRECTORY_SETTINGS_NAME, MSG_DIRECTORY_SETTINGS, false, MSG_DIRECTORY_SETTINGS, false,
    SETTING_SUBGROUPS(setting_state), setting_rows_directories},
   {MSG_PRIVACY_SETTINGS_NAME, 0, false, MSG_PRIVACY_SETTINGS, false, SETTING_SUBGROUPS(setting_state),
    setting_rows_privacy},
   {MSG_MIDI_SETTINGS_NAME, 0, false, MSG_MIDI_SETTINGS, false, SETTING_SUBGROUPS(setting_state), setting_rows_midi},
};

// An id is a position in the table plus one, so a row added or removed in the middle would shift
// the groups after it. The assertion below stops the build when the number of rows changes.
constexpr unsigned setting_group_count = sizeof(setting_groups) / sizeof(setting_groups[0]);
static_assert(setting_group_count == 38, "the settings list has 38 groups");
} // namespace

// Appends one whole group. True means the build may go on, also when the group was left out; false
// means an append failed, and the array then holds a partly written group that the caller has to
// discard.
bool setting_list_append_group(unsigned id, struct setting_record **list, struct setting_list_info *info,
                               const char *parent_group)
{
   if (id < 1 || id > setting_group_count)
      return true;
   // Ids start at 1 and the array at 0, so id 11 reads setting_groups[10], the video group.
   const setting_group_frame *frame = &setting_groups[id - 1];
   // Groups 8 and 9 drop out here while there is no cheat list; group 10 does not ask for one and
   // is still framed.
   if (!frame->name || (frame->needs_cheats && !cheat_manager_get_state()->cheats))
      return true;
   // Conditions inside a group read the state of this moment: the list is
   // built anew at every menu start.
   struct setting_place place = {};
   // Two parent texts are in play: the group record is appended with the caller's parent_group,
   // while the place carries the frame's own parent for the records inside.
   place.parent_group = msg_text_get(frame->parent);
   if (!setting_append_group(list, info, msg_text_get(frame->name), parent_group, &place))
      return false;
   // Neither this call nor the flag call below names a record, so both belong here, while the
   // group record is the latest one and before the first sub-group is appended.
   if (frame->label)
      setting_set_label_enum(list, info, frame->label);
   if (frame->advanced)
      setting_add_flags(list, info, SETTING_FLAG_ADVANCED);
   for (size_t i = 0; i < frame->subgroup_count; i++)
   {
      const setting_subgroup_frame *subgroup = &frame->subgroups[i];
      if (!setting_append_subgroup(list, info, subgroup->name, &place))
         return false;
      // The callback gets the address of the caller's list pointer, not a copy of it, so an array
      // moved while rows are added is seen by the appends that follow.
      struct setting_rows rows = {list, info, &place};
      if (frame->rows && !frame->rows(&rows, (unsigned)i))
         return false;
      // For "Platform-specific" this runs twice, so the video group gets eight end records for its
      // seven sub-groups.
      for (unsigned end = 0; end < subgroup->ends; end++)
         if (!setting_append_end_subgroup(list, info, &place))
            return false;
   }
   return setting_append_end_group(list, info, &place);
}

// The texts the first count records own.
static void setting_list_free_records(struct setting_record *list, size_t count)
{
   // Testing list in the condition makes a null array a plain no-op, whatever the count.
   for (size_t i = 0; list && i < count; i++)
   {
      struct setting_record *setting = &list[i];
      // The flags tell owned texts from borrowed ones, record by record. Passing a text without
      // its flag to free would be wrong, as it may be a literal or belong to someone else.
      if (setting->free_flags & SETTING_FREE_VALUES)
         free((void *)setting->values);
      if (setting->free_flags & SETTING_FREE_NAME)
         free((void *)setting->name);
      if (setting->free_flags & SETTING_FREE_SHORT)
         free((void *)setting->short_description);
   }
}

// A build that cannot go on: the array past the count was never written.
static struct setting_record *setting_list_abandon(struct setting_record *list, const struct setting_list_info *info)
{
   setting_list_free_records(list, info->count);
   free(list);
   return NULL;
}

// Returns an array the caller owns and releases with setting_list_free, or NULL when any
// allocation or append fails. On success info->count includes the closing record and equals
// info->capacity.
struct setting_record *setting_list_new(struct setting_list_info *info)
{
   const char *parent_group = msg_text_get(MSG_MAIN_MENU);
   // A zero capacity has to be replaced, not only because nothing would fit: doubling zero further
   // down would still give zero.
   if (!info->capacity)
      info->capacity = 32;
   struct setting_record *list = (struct setting_record *)calloc(info->capacity, sizeof(struct setting_record));
   if (!list)
      return NULL;
   info->count = 0;
   // The address of list is passed because appending may move the array; on failure list therefore
   // names the current block, which is the one to abandon.
   for (unsigned id = 1; id <= setting_group_count; id++)
      if (!setting_list_append_group(id, &list, info, parent_group))
         return setting_list_abandon(list, info);

   // The closing record needs a slot of its own. With 64 records in 64 slots the array grows to
   // 128, record 64 becomes the end and the count 65; with a slot to spare nothing is reallocated
   // here.
   if (info->count == info->capacity)
   {
      unsigned capacity = info->capacity * 2;
      struct setting_record *grown =
         (struct setting_record *)realloc(list, (size_t)capacity * sizeof(struct setting_record));
      if (!grown)
         return setting_list_abandon(list, info);
      list = grown;
      info->capacity = capacity;
   }
   // realloc leaves new memory unset, so the closing record is cleared by hand. The walks stop at
   // SETTING_NONE, which therefore has to be the zero value of the type.
   memset(&list[info->count], 0, sizeof(struct setting_record));
   info->count++;

   struct setting_record *fitted =
      (struct setting_record *)realloc(list, (size_t)info->count * sizeof(struct setting_record));
   // A failed realloc leaves the old block valid, so list can still be released. The count now
   // takes in the closing record, whose zero flags free nothing.
   if (!fitted)
      return setting_list_abandon(list, info);
   info->capacity = info->count;
   return fitted;
}

bool setting_list_init(struct setting_record **list)
{
   // The info is local and gone after this call: the caller keeps only the array, which is why
   // later walks rely on the closing record and not on a count.
   struct setting_list_info info = {0, 32};
   *list = setting_list_new(&info);
   return true;
}

// Counts up to the closing record, then frees the owned texts before the array that points to
// them. A null list gives a count of zero, and free accepts NULL.
void setting_list_free(struct setting_record *list)
{
   size_t count = 0;
   while (list && list[count].type != SETTING_NONE)
      count++;
   setting_list_free_records(list, count);
   free(list);
}

// Shared search for both lookups: a name that is not null selects by name, otherwise the enum
// decides. The first match settles the result.
static struct setting_record *setting_lookup(const char *name, msg_enum enum_idx)
{
   struct setting_record *setting = NULL;
   if (!menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &setting) || !setting)
      return NULL;
   for (; setting->type != SETTING_NONE; setting++)
   {
      // This relies on the order of the type enum: types after SETTING_GROUP are structure, not
      // settings, and must not be found even if their name or enum matches.
      if (setting->type > SETTING_GROUP)
         continue;
      if (name ? !str_equal(setting->name, name) : setting->enum_idx != enum_idx)
         continue;
      // A match without a display text ends the search with NULL; a later record of the same name
      // is not tried.
      if (str_is_empty(setting->short_description))
         return NULL;
      // The read handler runs before the record is handed out, so a lookup can have effects and
      // the caller sees the state after them.
      if (setting->read_handler)
         setting->read_handler(setting);
      return setting;
   }
   return NULL;
}

struct setting_record *setting_lookup_by_name(const char *name)
{
   return name ? setting_lookup(name, 0) : NULL;
}

struct setting_record *setting_lookup_by_enum(msg_enum enum_idx)
{
   // Zero stands for no enum. Without this guard the search would return the first record that
   // carries none.
   return enum_idx ? setting_lookup(NULL, enum_idx) : NULL;
}

// One pointer is returned for all the listed types, which relies on the value's pointer members
// sharing the same storage. The caller must cast it to the type that setting->type names.
void *setting_value_pointer(struct setting_record *setting)
{
   if (!setting)
      return NULL;
   switch (setting->type)
   {
      case SETTING_BOOL:
      case SETTING_INT:
      case SETTING_UINT:
      case SETTING_SIZE:
      case SETTING_FLOAT:
      case SETTING_PATH:
      case SETTING_DIR:
      case SETTING_STRING:
      case SETTING_STRING_OPTIONS:
      case SETTING_BIND:
         return setting->value.string;
      default:
         return NULL;
   }
}

// A left or right step, then the save-state thumbnail follows the value.
static int setting_run_step(struct setting_record *setting, setting_step_t step)
{
   // With no handler nothing can have changed, so the thumbnail requests are skipped too.
   if (!step)
      return -1;
   int result = step(setting, false);
   menu_driver_control(MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_PATH, NULL);
   menu_driver_control(MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_IMAGE, NULL);
   return result;
}

// Returns the handler's own result, or -1 when the record has no handler for the action. Ok,
// select, left and right return from inside the switch because their handlers take a second
// argument or need more work afterwards.
int setting_run_action(struct setting_record *setting, enum menu_action_code action)
{
   if (!setting)
      return -1;
   setting_action_t handler = NULL;
   switch (action)
   {
      case MENU_ACT_UP:
         handler = setting->action_up;
         break;
      case MENU_ACT_DOWN:
         handler = setting->action_down;
         break;
      case MENU_ACT_CANCEL:
         handler = setting->action_cancel;
         break;
      case MENU_ACT_START:
         handler = setting->action_start;
         break;
      case MENU_ACT_OK:
         return setting->action_ok ? setting->action_ok(setting, false) : -1;
      case MENU_ACT_SELECT:
         return setting->action_select ? setting->action_select(setting, true) : -1;
      case MENU_ACT_LEFT:
         return setting_run_step(setting, setting->action_left);
      case MENU_ACT_RIGHT:
         return setting_run_step(setting, setting->action_right);
      default:
         break;
   }
   return handler ? handler(setting) : -1;
}

// The handled argument says whether the action already ran the change handler. Only together with
// the automatic-command flag does it stop the change from being applied a second time; a null
// setting falls through and gives -1.
int setting_apply_changed(struct setting_record *setting, bool handled)
{
   // An automatic command went out with the change handler already.
   if (setting && handled && (setting->flags & SETTING_FLAG_AUTO_COMMAND))
      return 0;
   return setting_apply_change(setting);
}

int setting_apply_change(struct setting_record *setting)
{
   if (!setting)
      return -1;
   // The mark is set before the change handler runs, so the handler can already see it.
   if (setting->cmd_trigger_idx)
      setting->cmd_trigger_triggered = true;
   if (setting->change_handler)
      setting->change_handler(setting);
   // A one-shot setting whose command is marked reports -1 even though the change was applied, and
   // clears the mark so that the next change starts afresh. Without a mark it returns 0 like the
   // others.
   if ((setting->flags & SETTING_FLAG_ONE_SHOT) && setting->cmd_trigger_triggered)
   {
      setting->cmd_trigger_triggered = false;
      return -1;
   }
   return 0;
}

// A path setting's ok opens the file browser on its default path first:
// a level of its own on the menu stack. The browser keeps no selection of
// its own yet, so the level starts at the top.
static void setting_push_file_browser(struct setting_record *setting, unsigned entry_type)
{
   struct displaylist_request info = {};
   info.path = strdup(setting->default_value.string ? setting->default_value.string : "");
   info.label = strdup(setting->name ? setting->name : "");
   info.type = entry_type;
   info.list = menu_stack_list();
   // The request owns both copied texts, so they are released below whether or not the fill
   // succeeds.
   if (displaylist_fill(DL_GENERIC, &info))
      displaylist_finish(&info);
   displaylist_request_free_texts(&info);
}

// Only types from SETTING_ACTION to SETTING_BIND in enum order take actions; others give -1. For a
// path the browser is pushed before the ok handler runs.
int setting_handle_menu_action(struct setting_record *setting, unsigned entry_type, enum menu_action_code action)
{
   if (!setting || setting->type < SETTING_ACTION || setting->type > SETTING_BIND)
      return -1;
   if (setting->type == SETTING_PATH && action == MENU_ACT_OK)
      setting_push_file_browser(setting, entry_type);
   // A command marked by an earlier change has gone out with it.
   setting->cmd_trigger_triggered = false;
   // The counter is compared around the action to learn whether a change was handled inside it: 7
   // before and 8 after means yes. Testing for a difference, not for growth, also survives the
   // wrap of an unsigned counter.
   unsigned changes = setting_change_count();
   if (setting_run_action(setting, action) != 0)
      return -1;
   return setting_apply_changed(setting, setting_change_count() != changes);
}

// Tells whether a setting's value must be hidden. The configuration's own credential mark decides,
// looked up under the row's key where that differs: "streaming_url" is asked about as
// "video_stream_url".
bool setting_name_is_secret(const char *name)
{
   // Settings whose configuration row has a name of its own.
   static const struct
   {
      const char *setting;
      const char *key;
   } renamed[] = {
      {"menu_disable_kiosk_mode_password", "kiosk_mode_password"},
      {"streaming_url", "video_stream_url"},
   };
   if (!name)
      return false;
   // Edited in the menu but never stored, so no configuration row marks it.
   if (str_equal(name, "twitch_stream_key"))
      return true;
   for (const auto &r : renamed)
      if (str_equal(name, r.setting))
         return config_key_is_credential(r.key);
   return config_key_is_credential(name);
}
