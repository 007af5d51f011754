/*
 * Decides what the select action does on a menu row. menu_bind_select first binds a default, then
 * replaces it when the row's label enum or type number calls for something more specific. The
 * default translates select into ok, right or start and runs that through the menu entry code.
 * Most of the specific callbacks instead look up the row's callbacks in the selection list and
 * call its right or ok callback directly, so those must be bound for select to have an effect.
 */
#include "core/core_option_manager.h"
#include "core/core_options.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/cbs/menu_cbs_netplay.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "menu/menu_setting.h"
#include "runloop.h"

// Both ends of a range belong to it and no two ranges overlap, so the order of the type tests in
// menu_bind_select does not change which one matches. Type 281 is the first preset parameter, 280
// the last shader parameter.
enum
{
   SELECT_TYPE_USE_DIRECTORY = 17,
   SELECT_TYPE_SHADER_PARAMETER_FIRST = 153,
   SELECT_TYPE_SHADER_PARAMETER_LAST = 280,
   SELECT_TYPE_PRESET_PARAMETER_FIRST = 281,
   SELECT_TYPE_PRESET_PARAMETER_LAST = 408,
   SELECT_TYPE_CHEAT_FIRST = 854,
   SELECT_TYPE_CHEAT_LAST = 6853,
   SELECT_TYPE_INPUT_DESC_FIRST = 6897,
   SELECT_TYPE_INPUT_DESC_LAST = 7281,
   SELECT_TYPE_INPUT_DESC_KBD_FIRST = 7282,
   SELECT_TYPE_INPUT_DESC_KBD_LAST = 9474,
   SELECT_TYPE_CORE_OPTION_FIRST = 65536,
   SELECT_TYPE_CORE_OPTION_LAST = 131071,
   SELECT_TYPE_PLAYLIST_ASSOCIATION_FIRST = 131072,
   SELECT_TYPE_PLAYLIST_ASSOCIATION_LAST = 262143
};

// NULL for a row past the end, a missing list or a row without callbacks, so callers test the
// result. The pointer belongs to the list.
static struct menu_entry_callbacks *select_entry_callbacks(size_t idx)
{
   struct file_list *list = menu_selection_list();
   return list && idx < list->size ? (struct menu_entry_callbacks *)list->entries[idx].action_data : NULL;
}

// The menu action select stands for: settings that hold a value step it
// unless they have an ok; settings that open something take ok; any other
// entry takes the first of ok, right and start it has.
static enum menu_action_code menu_select_action(const struct menu_entry_callbacks *cbs)
{
   // An entry without a setting counts as SETTING_NONE and falls to the default case, where the
   // callbacks alone decide.
   unsigned type = cbs->setting ? cbs->setting->type : (unsigned)SETTING_NONE;
   switch (type)
   {
      case SETTING_BOOL:
      case SETTING_INT:
      case SETTING_UINT:
      case SETTING_SIZE:
      case SETTING_FLOAT:
      case SETTING_STRING_OPTIONS:
         // A boolean without an ok callback is thus changed by select as if right had been
         // pressed.
         return cbs->action_ok ? MENU_ACT_OK : MENU_ACT_RIGHT;
      case SETTING_ACTION:
      case SETTING_PATH:
      case SETTING_DIR:
      case SETTING_STRING:
      case SETTING_HEX:
      case SETTING_BIND:
         return MENU_ACT_OK;
      default:
         if (cbs->action_ok)
            return MENU_ACT_OK;
         if (cbs->action_right)
            return MENU_ACT_RIGHT;
         if (cbs->action_start)
            return MENU_ACT_START;
         return MENU_ACT_NONE;
   }
}

static int action_select_default(const char *, const char *, unsigned, size_t idx)
{
   struct menu_entry_view entry = {};
   // Filled before the callbacks are looked up, so the early return has to release the entry as
   // well.
   menu_entry_fill(&entry, idx, NULL, false);
   const struct menu_entry_callbacks *cbs = select_entry_callbacks(idx);
   if (!cbs)
   {
      menu_entry_release(&entry);
      return -1;
   }
   enum menu_action_code action = menu_select_action(cbs);
   // An entry with none of the three callbacks is no error: nothing runs and the result is 0.
   int ret = action == MENU_ACT_NONE ? 0 : menu_entry_run_action(&entry, idx, action);
   menu_entry_release(&entry);
   // A task the action started is gathered at once.
   task_queue_check();
   return ret;
}

// A chooser's "use this directory" entry does what its ok does.
static int action_select_path_use_directory(const char *path, const char *label, unsigned type, size_t idx)
{
   // The browser's mode is set back before the ok callback runs, so ok already sees the plain
   // mode. It is set back even when the row has no ok callback.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAIN);
   struct menu_entry_callbacks *cbs = select_entry_callbacks(idx);
   // The ok callback takes two row indexes; the selected row serves as both.
   return cbs && cbs->action_ok ? cbs->action_ok(path, label, type, idx, idx) : 0;
}

static int action_select_core_setting(const char *, const char *, unsigned type, size_t)
{
   // The option's index is its distance from the start of the range: type 65538 steps option 2.
   core_option_manager_next(core_options_get(), type - SELECT_TYPE_CORE_OPTION_FIRST);
   return 0;
}

// Cheats, shader parameters and descriptors step on as right steps them,
// always wrapping around; the entry's right callback is that step.
static int select_as_right(const char *label, unsigned type, size_t idx)
{
   struct menu_entry_callbacks *cbs = select_entry_callbacks(idx);
   // The last argument asks for wrapping around. A row without a right callback gives 0, as if the
   // step had been made.
   return cbs && cbs->action_right ? cbs->action_right(type, label, true) : 0;
}

static int action_select_cheat(const char *, const char *label, unsigned type, size_t idx)
{
   return select_as_right(label, type, idx);
}

static int shader_action_parameter_select(const char *, const char *label, unsigned type, size_t idx)
{
   return select_as_right(label, type, idx);
}

// A playlist's core steps on as right steps it, wrapping around.
static int action_select_playlist_association(const char *, const char *label, unsigned type, size_t idx)
{
   return select_as_right(label, type, idx);
}

static int action_select_input_desc(const char *, const char *, unsigned type, size_t idx)
{
   // The row's label is held back: the right callback of a descriptor gets NULL and has to work
   // from the type alone.
   return select_as_right(NULL, type, idx);
}

// A row past the rooms there are is no room; joining one comes with the
// lobby's room records.
static int action_select_netplay_connect_room(const char *, const char *, unsigned, size_t idx)
{
   return menu_netplay_room_number(idx) < 0 ? -1 : 0;
}

int menu_bind_select(struct menu_entry_callbacks *cbs, const char *, unsigned type)
{
   // Looked up once, on the first call, and kept for later ones.
   static const msg_enum connect_room = msg_label_enum("connect_room");
   // Bound first so that a row matching nothing below still has a select action. cbs must not be
   // null, as its fields are read right after.
   MENU_CBS_BIND(cbs, select, action_select_default, "action_select_default");
   // The test for a non-zero enum keeps rows without one from matching should the lookup give 0. A
   // match here goes before the type ranges.
   if (cbs->enum_idx && cbs->enum_idx == connect_room)
      MENU_CBS_BIND(cbs, select, action_select_netplay_connect_room, "action_select_netplay_connect_room");
   else if (type >= SELECT_TYPE_CORE_OPTION_FIRST && type <= SELECT_TYPE_CORE_OPTION_LAST)
      MENU_CBS_BIND(cbs, select, action_select_core_setting, "action_select_core_setting");
   else if (type >= SELECT_TYPE_PLAYLIST_ASSOCIATION_FIRST && type <= SELECT_TYPE_PLAYLIST_ASSOCIATION_LAST)
      MENU_CBS_BIND(cbs, select, action_select_playlist_association, "action_select_playlist_association");
   else if (type >= SELECT_TYPE_CHEAT_FIRST && type <= SELECT_TYPE_CHEAT_LAST)
      MENU_CBS_BIND(cbs, select, action_select_cheat, "action_select_cheat");
   else if (type >= SELECT_TYPE_SHADER_PARAMETER_FIRST && type <= SELECT_TYPE_SHADER_PARAMETER_LAST)
      MENU_CBS_BIND(cbs, select, shader_action_parameter_select, "shader_action_parameter_select");
   else if (type >= SELECT_TYPE_PRESET_PARAMETER_FIRST && type <= SELECT_TYPE_PRESET_PARAMETER_LAST)
      MENU_CBS_BIND(cbs, select, shader_action_parameter_select, "shader_action_parameter_preset_select");
   else if (type >= SELECT_TYPE_INPUT_DESC_FIRST && type <= SELECT_TYPE_INPUT_DESC_LAST)
      MENU_CBS_BIND(cbs, select, action_select_input_desc, "action_select_input_desc");
   else if (type >= SELECT_TYPE_INPUT_DESC_KBD_FIRST && type <= SELECT_TYPE_INPUT_DESC_KBD_LAST)
      MENU_CBS_BIND(cbs, select, action_select_input_desc, "action_select_input_desc_kbd");
   else if (type == SELECT_TYPE_USE_DIRECTORY)
      MENU_CBS_BIND(cbs, select, action_select_path_use_directory, "action_select_path_use_directory");
   return 0;
}
