/*
 * Runs one pass of the menu. The label on top of the level stack decides who gets the action: a
 * dialog, an information page or the selected entry's callbacks. Mouse and touch follow, working
 * on the list as the action left it. The passes share the selection in the menu state, while the
 * handle's state bits and message text carry what is to be drawn. Header taps and cancels in an
 * empty list meet in one cancel routine, so both leave a level the same way.
 */
#include "menu/menu_shared.h"

#include <string.h>

#include "config/configuration.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/cbs/menu_cbs_refresh.h"
#include "menu/menu_dialog.h"
#include "menu/menu_display.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_keybind.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

// The first equal label wins, and a label that is not in the table, such as a new help page, is
// treated as a plain list. An empty level stack gives a NULL label, so the comparison has to cope
// with NULL.
enum menu_iterate_type menu_iterate_kind(const char *label)
{
   static const struct
   {
      const char *label;
      enum menu_iterate_type type;
   } kinds[] = {
      {"info_screen", ITERATE_TYPE_INFO},
      {"help", ITERATE_TYPE_HELP},
      {"help_controls", ITERATE_TYPE_HELP},
      {"help_what_is_a_core", ITERATE_TYPE_HELP},
      {"help_loading_content", ITERATE_TYPE_HELP},
      {"help_scanning_content", ITERATE_TYPE_HELP},
      {"help_change_virtual_gamepad", ITERATE_TYPE_HELP},
      {"help_audio_video_troubleshooting", ITERATE_TYPE_HELP},
      {"cheevos_description", ITERATE_TYPE_HELP},
      {"custom_bind", ITERATE_TYPE_BIND},
      {"custom_bind_all", ITERATE_TYPE_BIND},
      {"custom_bind_defaults", ITERATE_TYPE_BIND},
   };
   for (const auto &kind : kinds)
      if (str_equal(label, kind.label))
         return kind.type;
   return ITERATE_TYPE_DEFAULT;
}

// The help of a file-browser entry that has no label of its own, by its
// entry type.
static msg_enum menu_shared_info_by_type(unsigned type)
{
   // Both ends of a range belong to it: type 45 falls in 42 to 49 and gives the plain file help,
   // while 17 is in no range and gives MSG_UNKNOWN. The ranges do not overlap, so their order is
   // free.
   static const struct
   {
      unsigned first;
      unsigned last;
      msg_enum msg;
   } types[] = {
      {1, 1, MSG_FILE_BROWSER_PLAIN_FILE},      {11, 12, MSG_FILE_BROWSER_PLAIN_FILE},
      {42, 49, MSG_FILE_BROWSER_PLAIN_FILE},    {2, 2, MSG_FILE_BROWSER_DIRECTORY},
      {9, 9, MSG_FILE_BROWSER_SHADER_PRESET},   {10, 10, MSG_FILE_BROWSER_SHADER},
      {13, 13, MSG_FILE_BROWSER_CHEAT},         {14, 14, MSG_FILE_BROWSER_OVERLAY},
      {15, 15, MSG_FILE_BROWSER_FONT},          {16, 16, MSG_FILE_BROWSER_CONFIG},
      {19, 19, MSG_FILE_BROWSER_ARCHIVE},       {23, 23, MSG_FILE_BROWSER_REMAP},
      {30, 30, MSG_FILE_BROWSER_RDB},           {33, 33, MSG_FILE_BROWSER_CURSOR},
      {36, 36, MSG_FILE_BROWSER_RECORD_CONFIG},
   };
   for (const auto &range : types)
      if (type >= range.first && type <= range.last)
         return range.msg;
   return MSG_UNKNOWN;
}

// The help of the selected entry of an information page.
static void menu_shared_info_text(struct menu_handle *menu, size_t selection)
{
   const struct file_list *list = menu_selection_list();
   // Returning here leaves the message text as the caller cleared it, so the page shows no text
   // for a missing entry.
   if (!list || selection >= list->size)
      return;
   const struct file_list_entry *row = &list->entries[selection];
   const struct menu_entry_callbacks *cbs = (const struct menu_entry_callbacks *)row->action_data;
   // The entry's own message id comes first; the type is consulted only when there are no
   // callbacks or their id is MSG_UNKNOWN.
   msg_enum msg = cbs && cbs->enum_idx != MSG_UNKNOWN ? cbs->enum_idx : menu_shared_info_by_type(row->type);
   if (msg != MSG_UNKNOWN)
      msg_help_get(msg, menu->menu_state_msg, sizeof(menu->menu_state_msg));
}

int menu_shared_cancel(struct menu_entry_view *entry)
{
   struct menu_state *st = menu_state_get_ptr();
   if (menu_selection_count())
      return menu_entry_run_action(entry, st->selection, MENU_ACT_CANCEL);
   struct menu_list_stack *stack = NULL;
   menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, &stack);
   // The pop works on a copy, so a pop that fails leaves the current selection as it was.
   size_t selection = st->selection;
   if (!menu_stack_pop(stack, 0, &selection, true))
      return 0;
   st->selection = selection;
   // An empty level has no entry whose refresh would rebuild the one below.
   action_refresh_default(menu_selection_list(), menu_stack_list());
   // The list was refreshed just above, so a refresh still pending is withdrawn.
   bool nonblocking = false;
   menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &nonblocking);
   return 0;
}

// The selected entry's callbacks with this pass's action; 0 without an
// entry to act on.
static int menu_shared_run_selected(enum menu_action_code action)
{
   struct menu_state *st = menu_state_get_ptr();
   size_t count = menu_selection_count();
   struct menu_entry_view entry = {};
   // With no rows only cancel has a meaning. The blank view passed along is not read, because the
   // cancel routine takes its empty-list path.
   if (!count)
      return action == MENU_ACT_CANCEL ? menu_shared_cancel(&entry) : 0;
   // The list may have shrunk since the selection was made: with 5 rows, a selection of 7 becomes
   // 4. The count is not zero here, so the subtraction cannot wrap.
   if (st->selection >= count)
      st->selection = count - 1;
   menu_entry_fill(&entry, st->selection, NULL, false);
   // The result is kept until the view is released, so each fill has its release.
   int ret = menu_entry_run_action(&entry, st->selection, action);
   menu_entry_release(&entry);
   return ret;
}

// The mouse's and the touch screen's part of the pass, for the entry at
// the selection.
static int menu_shared_pointer_pass(enum menu_action_code action)
{
   // The list and callbacks are looked up afresh, since the action handled earlier in the pass may
   // have replaced the rows or moved the selection.
   const struct menu_state *st = menu_state_get_ptr();
   const struct file_list *list = menu_selection_list();
   struct menu_entry_callbacks *cbs = list && st->selection < list->size
                                         ? (struct menu_entry_callbacks *)list->entries[st->selection].action_data
                                         : NULL;
   struct menu_entry_view entry = {};
   menu_entry_fill(&entry, st->selection, NULL, false);
   int ret = menu_mouse_step(cbs, &entry, action);
   const struct settings *settings = config_get_ptr();
   // The two results are merged with OR, so either one can ask to leave; the exact value is lost,
   // but the caller tests only for nonzero.
   if (settings && settings->bools.menu_pointer_enable)
      ret |= menu_touch_step(cbs, &entry, action);
   menu_entry_release(&entry);
   return ret;
}

int menu_shared_iterate(struct menu_handle *menu, void *, enum menu_action_code action)
{
   if (!menu)
      return 0;
   struct menu_state *st = menu_state_get_ptr();
   const struct file_list *stack = menu_stack_list();
   const char *label = stack && stack->size ? stack->entries[stack->size - 1].label : NULL;
   // Cleared on each pass, so the text of a dialog that has closed does not linger.
   menu->menu_state_msg[0] = '\0';
   // The kind is fixed before the action runs. A level that the action opens is therefore handled
   // as its own kind only from the next pass on.
   enum menu_iterate_type type = menu_iterate_kind(label);
   st->binding = type == ITERATE_TYPE_BIND;
   // State bits are only ever added in this function. They have to be cleared between passes, or a
   // leftover MENU_STATE_POP would take away another level.
   if (action != MENU_ACT_NONE || menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, NULL) || menu_animation_running())
      menu->state |= MENU_STATE_REDRAW;

   switch (type)
   {
      case ITERATE_TYPE_HELP:
      {
         // A dialog that closed itself is left as ok leaves it.
         bool over = menu_help_text(menu->menu_state_msg, sizeof(menu->menu_state_msg));
         menu->state |= MENU_STATE_MESSAGEBOX | MENU_STATE_POINTER_PASS;
         if (over || action == MENU_ACT_OK || action == MENU_ACT_CANCEL)
            menu->state |= MENU_STATE_POP;
         break;
      }
      // The action is not looked at and no pointer pass is requested, so neither ok, cancel nor
      // the mouse disturbs the dialog while it waits for input.
      case ITERATE_TYPE_BIND:
         // The key-bind dialog's prompt is the message text; once its binds
         // are set the level goes, back to the selection it saved.
         if (menu_keybind_dialog_step(menu->menu_state_msg, sizeof(menu->menu_state_msg)))
         {
            // Popped here and not through MENU_STATE_POP, because that path keeps the current
            // selection while this one takes the saved one.
            struct menu_list_stack *list_stack = NULL;
            menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, &list_stack);
            size_t saved = st->selection;
            menu_stack_pop(list_stack, 0, &saved, false);
            st->selection = saved;
         }
         else
            menu->state |= MENU_STATE_MESSAGEBOX;
         break;
      case ITERATE_TYPE_INFO:
         menu_shared_info_text(menu, st->selection);
         menu->state |= MENU_STATE_MESSAGEBOX | MENU_STATE_POINTER_PASS;
         if (action == MENU_ACT_OK || action == MENU_ACT_CANCEL)
            menu->state |= MENU_STATE_POP;
         break;
      case ITERATE_TYPE_DEFAULT:
         // Leaving at once skips the render bit, the help dialog and the pointer step.
         if (menu_shared_run_selected(action))
            return -1;
         menu->state |= MENU_STATE_POINTER_PASS;
         // A help dialog that the action (or the menu's start) asked for.
         menu_help_dialog_push();
         break;
   }
   menu->state |= MENU_STATE_RENDER;

   if (menu->state & MENU_STATE_POP)
   {
      // A dialog's level lies over the list it was opened from, which
      // keeps its rows and its selection.
      struct menu_list_stack *list_stack = NULL;
      menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, &list_stack);
      // The selection that the pop hands back goes into saved and is dropped: if row 7 was
      // selected under the dialog, row 7 stays selected.
      size_t selection = st->selection;
      size_t saved = selection;
      menu_stack_pop(list_stack, 0, &saved, false);
      st->selection = selection;
   }

   // This comes after the pop, so the pointer step already sees the level stack without the closed
   // dialog.
   int ret = 0;
   if (menu->state & MENU_STATE_POINTER_PASS)
      ret = menu_shared_pointer_pass(action);
   return ret ? -1 : 0;
}

bool menu_shared_lists_init(struct menu_handle *)
{
   struct displaylist_request info = {};
   info.enum_idx = MSG_MAIN_MENU;
   // The request holds its own heap copy of the label, which is used for the stack entry and the
   // fill and must stay alive until the texts are freed at the end.
   info.label = strdup(msg_text_get(MSG_MAIN_MENU));
   menu_list_add_entry(menu_stack_list(), NULL, info.label, MSG_MAIN_MENU, 0, 0, 0);
   info.list = menu_selection_list();
   // Only a list that was filled is finished; the texts are freed and true is returned either way.
   if (displaylist_fill(DL_MAIN_MENU, &info))
      displaylist_finish(&info);
   displaylist_request_free_texts(&info);
   return true;
}

int menu_shared_pointer_tap(void *, unsigned, unsigned y, unsigned ptr, struct menu_entry_callbacks *cbs,
                            struct menu_entry_view *entry, enum menu_action_code)
{
   struct menu_state *st = menu_state_get_ptr();
   // The header is tested before the row, so a tap there goes back whatever row number came with
   // it.
   if (y < menu_display_get_header_height())
      return menu_shared_cancel(entry);
   if (ptr >= menu_selection_count())
      return 0;
   // With row 2 selected, a first tap on row 5 selects it and a second runs it. A selected row
   // without a select action falls through and is merely selected again.
   if (ptr == st->selection && cbs && cbs->action_select)
      return menu_entry_run_action(entry, st->selection, MENU_ACT_SELECT);
   st->selection = ptr;
   menu_navigation_set(false);
   return 0;
}
