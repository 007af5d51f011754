/*
 * Keeps the menu's lists: the stack of open levels, the rows of the current one, the settings
 * records, the first drawn row and the refresh flags, all in one static record that
 * menu_entries_control sets up, reads and takes down. Rows are added at the end, at the front or
 * by the frontend's drive parser, and menu_list_bind_row then tells the driver and attaches the
 * callbacks that give a row its behaviour. Drivers read rows as filled copies, which they must
 * release. An action goes to the callbacks of its row, and a refresh that is due by then is
 * carried out right after it. Popping a level hands back a selection and can ask for such a
 * refresh.
 */
#include "menu/menu_entries.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "command_line.h"
#include "frontend/frontend_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_dialog.h"
#include "menu/menu_driver.h"
#include "menu/menu_dump.h"
#include "menu/menu_setting.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "runloop.h"

static struct
{
   // NULL before the first init and after deinit; the list getters then give NULL and the counts
   // 0.
   struct menu_list_stack *stack;
   struct setting_record *settings;
   size_t start; // the first row the driver draws
   bool need_refresh;
   // Holds a refresh back: while this is set, ENTRIES_REQ_NEEDS_REFRESH answers no even if
   // need_refresh is set.
   bool nonblocking_refresh;
} menu_entries_state;

// Sends the free request for each row first, while its texts and action data are still in place,
// and only then frees the list. The pointer must not be used afterwards.
void menu_list_free_entries(struct file_list *list)
{
   if (!list)
      return;
   for (size_t i = 0; i < list->size; i++)
   {
      struct menu_list_context context = {list, i, list->size, 0, 0};
      menu_driver_control(MENU_REQ_LIST_FREE, &context);
   }
   file_list_free(list);
}

// Also takes a half-built stack from menu_list_stack_new: the counts may already be 1 while an
// array or a slot is still NULL, which is why the loops test the array and menu_list_free_entries
// accepts NULL.
void menu_list_stack_free(struct menu_list_stack *stack)
{
   if (!stack)
      return;
   for (size_t i = 0; stack->menu_stack && i < stack->menu_stack_count; i++)
   {
      menu_list_free_entries(stack->menu_stack[i]);
      stack->menu_stack[i] = NULL;
   }
   for (size_t i = 0; stack->selection_buf && i < stack->selection_buf_count; i++)
   {
      menu_list_free_entries(stack->selection_buf[i]);
      stack->selection_buf[i] = NULL;
   }
   free(stack->menu_stack);
   free(stack->selection_buf);
   free(stack);
}

static struct menu_list_stack *menu_list_stack_new(void)
{
   struct menu_list_stack *stack = (struct menu_list_stack *)calloc(1, sizeof(*stack));
   if (!stack)
      return NULL;
   // Set before the arrays exist so that the clean-up below visits the slots that were filled.
   stack->menu_stack_count = 1;
   stack->selection_buf_count = 1;
   stack->menu_stack = (struct file_list **)calloc(1, sizeof(*stack->menu_stack));
   stack->selection_buf = (struct file_list **)calloc(1, sizeof(*stack->selection_buf));
   if (stack->menu_stack)
      stack->menu_stack[0] = (struct file_list *)calloc(1, sizeof(struct file_list));
   if (stack->selection_buf)
      stack->selection_buf[0] = (struct file_list *)calloc(1, sizeof(struct file_list));
   // The arrays are tested before their slots; the other order would read through a NULL array.
   if (!stack->menu_stack || !stack->selection_buf || !stack->menu_stack[0] || !stack->selection_buf[0])
   {
      menu_list_stack_free(stack);
      return NULL;
   }
   return stack;
}

static void menu_entries_free_settings(void)
{
   setting_list_free(menu_entries_state.settings);
   // Cleared so that a later free or a reader does not meet the old records.
   menu_entries_state.settings = NULL;
}

// Empties a list but keeps it allocated for the next build. The list must not be NULL; the control
// request checks that.
static bool menu_entries_clear_list(struct file_list *list)
{
   const struct menu_driver *driver = menu_state_get_ptr()->driver;
   // The driver goes first, while the rows are still complete and counted by size.
   if (driver && driver->list_clear)
      driver->list_clear(list);
   for (size_t i = 0; i < list->size; i++)
   {
      free(list->entries[i].action_data);
      // The slots stay in the array after emptying, so a pointer left here could be freed a second
      // time when a slot is used again.
      list->entries[i].action_data = NULL;
   }
   file_list_empty(list);
   return true;
}

// What data points to depends on the request, and a request that needs it fails on NULL. The
// result means success for most requests, but it is the answer itself for
// ENTRIES_REQ_NEEDS_REFRESH and ENTRIES_REQ_STACK_IS_DEEP.
bool menu_entries_control(enum menu_entries_request request, void *data)
{
   switch (request)
   {
      case ENTRIES_REQ_DEINIT:
         menu_entries_free_settings();
         menu_list_stack_free(menu_entries_state.stack);
         menu_entries_state.stack = NULL;
         menu_entries_state.need_refresh = false;
         menu_entries_state.nonblocking_refresh = false;
         menu_entries_state.start = 0;
         return true;
      case ENTRIES_REQ_INIT:
         // The settings are built only once the list stack exists. If either step fails both are
         // undone, so a failed init leaves no half of the state behind.
         if (menu_entries_control(ENTRIES_REQ_NEW_LIST_STACK, NULL) &&
             menu_entries_control(ENTRIES_REQ_INIT_SETTINGS, NULL))
            return true;
         menu_entries_control(ENTRIES_REQ_FREE_LIST_STACK, NULL);
         menu_entries_free_settings();
         return false;
      // Lends the pointer: the stack stays owned here, and a new, free or deinit request makes the
      // lent pointer invalid.
      case ENTRIES_REQ_GET_LIST_STACK:
         if (!data)
            return false;
         *(struct menu_list_stack **)data = menu_entries_state.stack;
         return true;
      case ENTRIES_REQ_FREE_LIST_STACK:
         menu_list_stack_free(menu_entries_state.stack);
         menu_entries_state.stack = NULL;
         return true;
      case ENTRIES_REQ_NEW_LIST_STACK:
         // An existing stack is freed first, with all its levels and rows, so pointers to its
         // lists must not be kept over this request.
         menu_list_stack_free(menu_entries_state.stack);
         menu_entries_state.stack = menu_list_stack_new();
         return menu_entries_state.stack != NULL;
      case ENTRIES_REQ_GET_SETTINGS:
         if (!data)
            return false;
         *(struct setting_record **)data = menu_entries_state.settings;
         return true;
      case ENTRIES_REQ_FREE_SETTINGS:
         menu_entries_free_settings();
         return true;
      case ENTRIES_REQ_INIT_SETTINGS:
         menu_entries_free_settings();
         setting_list_init(&menu_entries_state.settings);
         // Called before the result is known; a list that failed to build is NULL, which
         // menu_dump_settings ignores.
         menu_dump_settings(menu_entries_state.settings);
         return menu_entries_state.settings != NULL;
      case ENTRIES_REQ_SET_REFRESH:
      case ENTRIES_REQ_UNSET_REFRESH:
      {
         if (!data)
            return false;
         bool on = request == ENTRIES_REQ_SET_REFRESH;
         // The flag in data picks which of the two is changed: false sets or clears need_refresh,
         // true does so for the one that holds it back.
         if (*(const bool *)data)
            menu_entries_state.nonblocking_refresh = on;
         else
            menu_entries_state.need_refresh = on;
         return true;
      }
      case ENTRIES_REQ_NEEDS_REFRESH:
         return !menu_entries_state.nonblocking_refresh && menu_entries_state.need_refresh;
      case ENTRIES_REQ_SET_START:
         if (!data)
            return false;
         menu_entries_state.start = *(const size_t *)data;
         return true;
      case ENTRIES_REQ_GET_START:
         if (!data)
            return false;
         *(size_t *)data = menu_entries_state.start;
         return true;
      case ENTRIES_REQ_REFRESH_INDICES:
         if (!data)
            return false;
         return menu_build_scroll_indices((struct file_list *)data);
      case ENTRIES_REQ_CLEAR_LIST:
         if (!data)
            return false;
         return menu_entries_clear_list((struct file_list *)data);
      // The root level alone does not count as deep.
      case ENTRIES_REQ_STACK_IS_DEEP:
         return menu_stack_size() > 1;
      case ENTRIES_REQ_NONE:
         break;
   }
   return true;
}

struct file_list *menu_list_stack_get(struct menu_list_stack *stack, size_t idx)
{
   if (!stack || idx >= stack->menu_stack_count)
      return NULL;
   return stack->menu_stack[idx];
}

struct file_list *menu_stack_list(void)
{
   return menu_list_stack_get(menu_entries_state.stack, 0);
}

struct file_list *menu_selection_list(void)
{
   struct menu_list_stack *stack = menu_entries_state.stack;
   return stack && stack->selection_buf_count ? stack->selection_buf[0] : NULL;
}

size_t menu_stack_size(void)
{
   const struct file_list *list = menu_stack_list();
   return list ? list->size : 0;
}

size_t menu_selection_count(void)
{
   const struct file_list *list = menu_selection_list();
   return list ? list->size : 0;
}

// The level being built: the top row of the menu stack.
static const struct file_list_entry *menu_stack_top(void)
{
   const struct file_list *list = menu_stack_list();
   return list && list->size ? &list->entries[list->size - 1] : NULL;
}

// The record stays owned by its row. It is NULL with an empty stack and also when its allocation
// failed.
struct menu_entry_callbacks *menu_stack_top_callbacks(void)
{
   const struct file_list_entry *top = menu_stack_top();
   return top ? (struct menu_entry_callbacks *)top->action_data : NULL;
}

// The tick lives in the callbacks record, so it is lost when the row is bound again. An index out
// of range or a row without a record is ignored.
void menu_entry_set_ticked(struct file_list *list, size_t idx)
{
   if (!list || idx >= list->size)
      return;
   struct menu_entry_callbacks *cbs = (struct menu_entry_callbacks *)list->entries[idx].action_data;
   if (cbs)
      cbs->checked = true;
}

// Rows that are never a setting, whatever their label enum says.
static bool menu_entries_label_has_no_setting(msg_enum enum_idx)
{
   // Goes by the English label text, so the rule holds for whichever enum carries one of these
   // texts.
   const char *label = msg_label_en(enum_idx);
   return str_equal(label, "playlist_entry") || str_equal(label, "playlist_collection_entry") ||
          str_equal(label, "kedb_entry");
}

// What every new row gets after its texts: the driver hears of it, and it
// receives a bound callbacks record.
static void menu_list_bind_row(struct file_list *list, size_t idx, msg_enum enum_idx, bool by_label)
{
   struct file_list_entry *row = &list->entries[idx];
   const struct file_list_entry *top = menu_stack_top();
   // The path of the level the row belongs to, or NULL if it has none. The driver gets a copy that
   // lives only for the call.
   char *fullpath = top && !str_is_empty(top->path) ? strdup(top->path) : NULL;
   struct menu_state *st = menu_state_get_ptr();
   if (st->driver && st->driver->list_insert)
      st->driver->list_insert(st->userdata, list, row->path, fullpath, row->label, idx, row->type);
   free(fullpath);

   // Frees what the row held before, so the slot must hold either its own record or NULL;
   // menu_list_prepend_entry clears its slot for this.
   free(row->action_data);
   // Zeroed, so callbacks that are not bound stay NULL; the dispatcher and the fill test for that
   // before each call.
   struct menu_entry_callbacks *cbs = (struct menu_entry_callbacks *)calloc(1, sizeof(*cbs));
   row->action_data = cbs;
   // The row stays in the list without a record, and code that reads action_data has to allow for
   // NULL.
   if (!cbs)
      return;
   cbs->enum_idx = enum_idx;
   if (by_label)
      cbs->setting = setting_lookup_by_name(row->label);
   else if (!menu_entries_label_has_no_setting(enum_idx))
      cbs->setting = setting_lookup_by_enum(enum_idx);
   // Comes last, so the binding finds the enum and the setting already in the record.
   menu_entry_bind_callbacks(cbs, row->path, row->label, row->type, idx);
}

static void menu_list_append(struct file_list *list, const char *path, const char *label, msg_enum enum_idx,
                             unsigned type, size_t directory_ptr, size_t entry_idx, bool by_label)
{
   // Room is made before anything is written. If that fails, or the label is missing, the row is
   // dropped without a report to the caller.
   if (!list || !label || !file_list_grow(list))
      return;
   // The old size is the index of the new row.
   size_t idx = list->size;
   file_list_put_entry(list, (unsigned)idx, path, label, type, (unsigned)directory_ptr, (unsigned)entry_idx);
   menu_list_bind_row(list, idx, enum_idx, by_label);
}

void menu_list_add_entry(struct file_list *list, const char *path, const char *label, msg_enum enum_idx, unsigned type,
                         size_t directory_ptr, size_t entry_idx)
{
   menu_list_append(list, path, label, enum_idx, type, directory_ptr, entry_idx, false);
}

int frontend_driver_parse_drive_list(void *data, bool load_content)
{
   struct file_list *list = (struct file_list *)data;
   const struct frontend_driver *driver = frontend_get_ptr();
   if (!list || !driver || !driver->parse_drive_list)
      return -1;
   // The frontend adds its rows without callbacks, so the old size marks where binding has to
   // start. With 2 rows before and 3 added, rows 2 to 4 are bound.
   size_t first = list->size;
   int result = driver->parse_drive_list(list, load_content);
   // Runs whatever the result was, so that rows added before a failure get their records too.
   for (size_t idx = first; idx < list->size; idx++)
      menu_list_bind_row(list, idx, load_content ? MSG_DRIVE_LABEL : 0, false);
   return result;
}

// For rows without an enum: the setting is looked up by the label's text instead.
void menu_list_add_entry_by_label(struct file_list *list, const char *path, const char *label, unsigned type)
{
   menu_list_append(list, path, label, 0, type, 0, 0, true);
}

void menu_list_prepend_entry(struct file_list *list, const char *path, const char *label, msg_enum enum_idx,
                             unsigned type)
{
   if (!list || !label || !file_list_grow(list))
      return;
   // Shifts every row up by one into the room just made. The ranges overlap, which memmove allows
   // and memcpy does not.
   memmove(&list->entries[1], &list->entries[0], list->size * sizeof(list->entries[0]));
   // Slot 0 still holds copies of the pointers that row 1 now owns. Without the clearing,
   // menu_list_bind_row would free the action data of row 1.
   memset(&list->entries[0], 0, sizeof(list->entries[0]));
   file_list_put_entry(list, 0, path, label, type, 0, 0);
   menu_list_bind_row(list, 0, enum_idx, false);
}

// Removes the top level but refuses the last one, so the root always stays. With refresh false the
// driver is not asked to cache its list and no rebuild is requested, which leaves both to the
// caller.
bool menu_stack_pop(struct menu_list_stack *stack, size_t idx, size_t *selection, bool refresh)
{
   struct file_list *list = menu_list_stack_get(stack, idx);
   if (!list || list->size <= 1)
      return false;
   struct menu_state *st = menu_state_get_ptr();
   const struct menu_driver *driver = st->driver;
   if (refresh && driver && driver->list_cache)
      driver->list_cache(st->userdata, 0, 0);

   size_t last = list->size - 1;
   // The length given is the one after the pop, while menu_list_free_entries passes the full size.
   struct menu_list_context context = {list, last, last, 0, 0};
   // Sent before the texts are freed, since the request may still read the row.
   menu_driver_control(MENU_REQ_LIST_FREE, &context);
   struct file_list_entry *row = &list->entries[last];
   // Only the count shrinks; the slot stays in the array, so row can still be used below, and its
   // texts are set to NULL because they would otherwise dangle there.
   list->size--;
   free(row->path);
   free(row->label);
   free(row->alt_label);
   row->path = NULL;
   row->label = NULL;
   row->alt_label = NULL;
   if (selection)
      *selection = row->dir_index;

   // Called once the size has gone down, so the driver sees the level beneath as the top.
   if (driver && driver->list_set_selection)
      driver->list_set_selection(st->userdata, list);
   if (refresh)
   {
      bool nonblocking = false;
      menu_entries_control(ENTRIES_REQ_SET_REFRESH, &nonblocking);
   }
   return true;
}

// A label, if given, decides alone; the type is compared only when label is NULL.
void menu_stack_pop_to(const char *label, unsigned type)
{
   // Set before the loop so that a refresh is due even when the wanted level is already on top and
   // nothing is popped.
   menu_entries_state.need_refresh = true;
   for (;;)
   {
      const struct file_list_entry *top = menu_stack_top();
      if (!top || (label ? str_equal(top->label, label) : top->type == type))
         return;
      size_t selection = 0;
      // Fails at the root, which ends the loop when no level matches; the menu is then left at its
      // root.
      if (!menu_stack_pop(menu_entries_state.stack, 0, &selection, true))
         return;
      // Each pop overwrites the selection, so the value from the last popped level counts. Going
      // from C over B back to A, it is the one stored in B.
      menu_state_get_ptr()->selection = selection;
   }
}

// The first character of a row's text, lower-cased: 96 below 'a' (and for
// no text), 123 above 'z'.
static int menu_entries_scroll_key(const struct file_list_entry *row)
{
   const char *text = row->alt_label ? row->alt_label : row->path;
   // Read unsigned so that the first byte of a UTF-8 sequence counts as above 'z' and not as a
   // negative number. 'M' gives 109, '7' gives 96 and a byte of 195 gives 123.
   int key = text && *text ? (unsigned char)*text : 0;
   if (key >= 'A' && key <= 'Z')
      key += 'a' - 'A';
   if (key < 'a')
      return 'a' - 1;
   if (key > 'z')
      return 'z' + 1;
   return key;
}

// Rebuilds the rows that letter jumps stop at: the first row, each start of a higher letter, the
// first row after the folders, and the last row. For the files apple, avocado, banana and
// blueberry that is 0, 2 and 3. Afterwards it brings the selection back into range.
bool menu_build_scroll_indices(struct file_list *list)
{
   if (list && list->size)
   {
      menu_driver_control(MENU_REQ_CLEAR_SCROLL_INDICES, NULL);
      size_t index = 0;
      menu_driver_control(MENU_REQ_ADD_SCROLL_INDEX, &index);
      for (index = 1; index < list->size; index++)
      {
         const struct file_list_entry *previous = &list->entries[index - 1];
         const struct file_list_entry *row = &list->entries[index];
         bool folders_end = previous->type == FILE_TYPE_DIRECTORY && row->type != FILE_TYPE_DIRECTORY;
         // The end of the folders needs its own test, since a file "abc" after a folder "zoo" has
         // a lower key. Otherwise only a rise counts; a falling key adds no stop.
         if (folders_end || menu_entries_scroll_key(row) > menu_entries_scroll_key(previous))
            menu_driver_control(MENU_REQ_ADD_SCROLL_INDEX, &index);
      }
      // Added without a look at the loop's result, so the last row can be in the indices twice, as
      // in a list of one row.
      index = list->size - 1;
      menu_driver_control(MENU_REQ_ADD_SCROLL_INDEX, &index);
   }
   else
      // An empty list has no letters at all.
      menu_driver_control(MENU_REQ_CLEAR_SCROLL_INDICES, NULL);

   struct menu_state *st = menu_state_get_ptr();
   size_t count = menu_selection_count();
   // Checked against the menu's own selection list, whichever list was passed in.
   if (st->selection < count)
      return true;
   if (count > 0)
   {
      // A list that has shrunk keeps the selection on its last row: 7 in a list of 5 becomes 4.
      st->selection = count - 1;
      menu_navigation_set(true);
   }
   else
   {
      bool pending_push = true;
      menu_driver_control(MENU_REQ_NAV_CLEAR, &pending_push);
   }
   return true;
}

// Gives -1 when there is no level or its record is missing. Without a title callback it gives 0
// and leaves s as it was, so the caller should set s beforehand.
int menu_current_title(char *s, size_t len)
{
   const struct file_list_entry *top = menu_stack_top();
   if (!top || !top->action_data)
      return -1;
   const struct menu_entry_callbacks *cbs = (const struct menu_entry_callbacks *)top->action_data;
   if (!cbs->action_get_title)
      return 0;
   // Titles are cut to what every driver's header holds.
   return cbs->action_get_title(top->path, top->label, top->type, s, len < 255 ? len : 255);
}

int menu_core_title_text(char *s, size_t len)
{
   const struct kelo_system_info *info = &runloop_system_info_ptr()->info;
   const char *name = str_is_empty(info->core_name) ? msg_text_get(MSG_NO_CORE) : info->core_name;
   snprintf(s, len, "%s%s - %s %s", VANTORO_VERSION, " GCC", name, info->core_version ? info->core_version : "");
   return 0;
}

// Empty text becomes NULL, so readers of an entry have one case for "nothing there". The copy
// belongs to the entry.
static char *menu_entries_copy_text(const char *text)
{
   return str_is_empty(text) ? NULL : strdup(text);
}

// Copies a row into an entry that owns its texts. The entry must come in zeroed: an index out of
// range returns without touching it, missing callbacks leave their fields alone, and texts it
// already held would be overwritten without being freed. A NULL list means the selection list.
void menu_entry_fill(struct menu_entry_view *entry, size_t i, struct file_list *list, bool use_representation)
{
   if (!list)
      list = menu_selection_list();
   if (!entry || !list || i >= list->size)
      return;
   const struct file_list_entry *row = &list->entries[i];
   const struct menu_entry_callbacks *cbs = (const struct menu_entry_callbacks *)row->action_data;
   // Filled from up to two places: action_get_value may write the text to show here, and the
   // choice further down may replace it.
   char path[255] = "";

   entry->type = row->type;
   entry->entry_idx = row->entry_index;
   if (cbs)
   {
      const struct file_list_entry *top = menu_stack_top();
      const char *menu_label = top ? top->label : NULL;
      entry->enum_idx = cbs->enum_idx;
      entry->checked = cbs->checked;
      if (use_representation && cbs->action_get_value)
      {
         char value[256] = "";
         cbs->action_get_value(list, &entry->spacing, row->type, (unsigned)i, menu_label, value, sizeof(value) - 1,
                               row->label, row->path, path, sizeof(path));
         entry->value = menu_entries_copy_text(value);
      }
      if (cbs->action_label)
      {
         char label[256] = "";
         cbs->action_label(list, row->type, (unsigned)i, menu_label, row->path, label, sizeof(label) - 1);
         entry->rich_label = menu_entries_copy_text(label);
      }
      if (cbs->action_sublabel)
      {
         char sublabel[512] = "";
         cbs->action_sublabel(list, row->type, (unsigned)i, menu_label, row->path, sublabel, sizeof(sublabel));
         entry->sublabel = menu_entries_copy_text(sublabel);
      }
   }
   entry->idx = i;

   const struct setting_record *setting = cbs ? cbs->setting : NULL;
   // The raw path is used only when no representation is wanted. Otherwise the translated name of
   // the setting wins over what action_get_value wrote, and if neither gives a text the path ends
   // up NULL.
   if (!str_is_empty(row->path) && !use_representation)
      strlcpy(path, row->path, sizeof(path));
   else if (setting && setting->enum_value_idx && !setting->dont_use_enum_idx_representation)
      strlcpy(path, msg_text_get(setting->enum_value_idx), sizeof(path));
   entry->path = menu_entries_copy_text(path);
   entry->label = menu_entries_copy_text(row->label);
}

// Frees the texts but not the entry, which belongs to the caller. The pointers are set to NULL, so
// a second release does nothing.
void menu_entry_release(struct menu_entry_view *entry)
{
   if (!entry)
      return;
   char **texts[] = {&entry->path, &entry->label, &entry->sublabel, &entry->rich_label, &entry->value};
   for (char **text : texts)
   {
      free(*text);
      *text = NULL;
   }
}

// Falls back to the path when the row has no rich label. The caller frees the result, which is
// NULL when both are empty.
char *menu_entry_copy_rich_label(const struct menu_entry_view *entry)
{
   if (!str_is_empty(entry->rich_label))
      return strdup(entry->rich_label);
   return menu_entries_copy_text(entry->path);
}

bool menu_entry_is_secret(const struct menu_entry_view *entry)
{
   // Both names are needed: a row added by its label has enum 0, so only the label can tell that
   // it is secret.
   return entry && (setting_name_is_secret(msg_label_en(entry->enum_idx)) || setting_name_is_secret(entry->label));
}

void menu_entry_copy_value(const struct menu_entry_view *entry, char *s, size_t len)
{
   const char *value = entry->value ? entry->value : "";
   // The mask is one fixed text and so does not show how long the secret is; an empty value stays
   // empty, which tells that none is set.
   strlcpy(s, *value && menu_entry_is_secret(entry) ? SETTING_SECRET_TEXT : value, len);
}

static int menu_entry_dispatch(struct menu_entry_view *entry, size_t i, enum menu_action_code action,
                               struct menu_entry_callbacks *cbs)
{
   // An action without a callback counts as done and gives 0, so a caller cannot tell it from a
   // callback that returned 0.
   switch (action)
   {
      case MENU_ACT_UP:
         return cbs && cbs->action_up ? cbs->action_up(entry->type, entry->label, cbs) : 0;
      case MENU_ACT_DOWN:
         return cbs && cbs->action_down ? cbs->action_down(entry->type, entry->label, cbs) : 0;
      case MENU_ACT_LEFT:
         return cbs && cbs->action_left ? cbs->action_left(entry->type, entry->label, false) : 0;
      case MENU_ACT_RIGHT:
         return cbs && cbs->action_right ? cbs->action_right(entry->type, entry->label, false) : 0;
      case MENU_ACT_OK:
         return cbs && cbs->action_ok ? cbs->action_ok(entry->path, entry->label, entry->type, i, entry->entry_idx) : 0;
      case MENU_ACT_SEARCH:
      {
         struct menu_handle *handle = NULL;
         // The search line opens only while the menu has a handle. It needs no callbacks, so it
         // also works in an empty list.
         if (menu_driver_control(MENU_REQ_GET_HANDLE, &handle) && handle)
            menu_line_input_start_search();
         return 0;
      }
      case MENU_ACT_SCAN:
         return cbs && cbs->action_scan ? cbs->action_scan(entry->path, entry->label, entry->type, i) : 0;
      case MENU_ACT_CANCEL:
         return cbs && cbs->action_cancel ? cbs->action_cancel(entry->path, entry->label, entry->type, i) : 0;
      case MENU_ACT_INFO:
         return cbs && cbs->action_info ? cbs->action_info(entry->type, entry->label, cbs) : 0;
      case MENU_ACT_SELECT:
         return cbs && cbs->action_select ? cbs->action_select(entry->path, entry->label, entry->type, i) : 0;
      case MENU_ACT_START:
         return cbs && cbs->action_start ? cbs->action_start(entry->type, entry->label, cbs) : 0;
      case MENU_ACT_NEXT_LETTER:
         // Letter jumps move the selection through the menu driver and do not look at the row
         // either.
         menu_driver_control(MENU_REQ_NAV_NEXT_LETTER, NULL);
         return 0;
      case MENU_ACT_PREV_LETTER:
         menu_driver_control(MENU_REQ_NAV_PREV_LETTER, NULL);
         return 0;
      default:
         return 0;
   }
}

// Runs one action on a row and then the refresh it may have caused. An index past the end, as in
// an empty list, leaves the callbacks NULL; search and letter jumps still work then. The result is
// that of the action, whatever the refresh returns.
int menu_entry_run_action(struct menu_entry_view *entry, size_t i, enum menu_action_code action)
{
   struct file_list *list = menu_selection_list();
   struct menu_entry_callbacks *cbs =
      list && i < list->size ? (struct menu_entry_callbacks *)list->entries[i].action_data : NULL;
   int ret = menu_entry_dispatch(entry, i, action, cbs);
   // Asked after the action, because the action itself may have set the flag, for example by
   // popping a level.
   if (menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, NULL) && cbs && cbs->action_refresh)
   {
      cbs->action_refresh(list, menu_stack_list());
      bool nonblocking = false;
      // Clears need_refresh, since otherwise the next action would rebuild the list again.
      menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &nonblocking);
   }
   return ret;
}
