/*
 * Edits the cheat list from the menu. The add and copy actions all go through cheat_insert, which
 * grows the array by one, moves records down and puts the new one in. Deletion does the reverse
 * and then leaves the menu level of the deleted cheat. Both keep two rules: a record's index
 * equals its slot, and each text pointer belongs to one record. The cheat being edited is found
 * through working_cheat.index, so that index is compared with the count before a record is read
 * through it.
 */
#include <stdlib.h>
#include <string.h>

#include "cheat_manager.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/file_path.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/runloop_msg.h"

// The ok actions of a cheat's details: new and copied cheats around the
// one being edited, its deletion, and the list read again from its file.

static void cheat_list_rebuild(void)
{
   bool nonblocking = false;
   menu_entries_control(ENTRIES_REQ_SET_REFRESH, &nonblocking);
   menu_driver_control(MENU_REQ_SET_PREVENT_POPULATE, NULL);
}

static void cheat_msg(msg_enum msg, unsigned frames)
{
   runloop_msg_queue_push(msg_text_get(msg), 1, frames, true);
}

enum cheat_place
{
   CHEAT_PLACE_TOP,
   CHEAT_PLACE_BOTTOM,
   CHEAT_PLACE_AFTER,
   CHEAT_PLACE_BEFORE
};

// A new cheat, or a copy of the one being edited, goes in at place; the
// cheats from there on move down one.
static void cheat_insert(enum cheat_place place, bool copy, msg_enum msg)
{
   struct cheat_state *cheats = cheat_manager_get_state();
   // Without an array the count is taken as zero, whatever the field holds, so the first cheat can
   // still be added.
   unsigned count = cheats->cheats ? cheats->count : 0;
   unsigned working = cheats->working_cheat.index;
   if (copy && working >= count)
      return;

   // The copy owns its texts: the list never holds one text twice.
   struct cheat_record inserted = {};
   // The source record is read before the array is resized, since resizing may move it. Assigning
   // the struct copies only the text pointers, so both texts are duplicated at once.
   if (copy)
   {
      inserted = cheats->cheats[working];
      inserted.desc = inserted.desc ? strdup(inserted.desc) : NULL;
      inserted.code = inserted.code ? strdup(inserted.code) : NULL;
      // A NULL text in the source is valid and stays NULL in the copy; only a text that was there
      // and could not be duplicated ends the insertion, with the list still untouched.
      if ((cheats->cheats[working].desc && !inserted.desc) || (cheats->cheats[working].code && !inserted.code))
      {
         free(inserted.desc);
         free(inserted.code);
         return;
      }
   }
   if (!cheat_manager_realloc(count + 1, copy ? CHEAT_HANDLER_FRONTEND : CHEAT_HANDLER_CORE))
   {
      free(inserted.desc);
      free(inserted.code);
      return;
   }
   // A new cheat starts from what the resize left in the added last slot. It is saved here because
   // the shift below overwrites that slot.
   if (!copy)
      inserted = cheats->cheats[count];

   // With 5 cheats and number 2 being edited, top gives 0, bottom 5, after 3 and before 2.
   unsigned position = place == CHEAT_PLACE_TOP      ? 0
                       : place == CHEAT_PLACE_BOTTOM ? count
                       : place == CHEAT_PLACE_AFTER  ? working + 1
                                                     : working;
   // A new cheat may be added while the working index lies outside the list: with no cheats and
   // index 7, after gives 8, which becomes 0.
   if (position > count)
      position = count;
   // Goes from the end down so that a record is moved before its slot is overwritten. With count 3
   // and position 1, slot 3 takes record 2, slot 2 takes record 1, and slot 1 is free.
   for (unsigned i = count; i > position; i--)
   {
      cheats->cheats[i] = cheats->cheats[i - 1];
      cheats->cheats[i].index++;
   }
   cheats->cheats[position] = inserted;
   // A copy still carries the index of its source, so it is set to the new slot.
   cheats->cheats[position].index = position;
   if (place == CHEAT_PLACE_BEFORE)
      cheat_manager_working_copy_take(position);

   cheat_list_rebuild();
   cheat_msg(msg, 180);
}

// Generates one ok action per row. The menu's arguments have no names because the insertion
// depends on the working cheat alone.
#define OK_CHEAT_INSERT_DEFINE(name, place, copy, msg)            \
   int name(const char *, const char *, unsigned, size_t, size_t) \
   {                                                              \
      cheat_insert(place, copy, msg);                             \
      return 0;                                                   \
   }
OK_CHEAT_INSERT_DEFINE(action_ok_cheat_add_top, CHEAT_PLACE_TOP, false, MSG_CHEAT_ADD_TOP_SUCCESS)
OK_CHEAT_INSERT_DEFINE(action_ok_cheat_add_bottom, CHEAT_PLACE_BOTTOM, false, MSG_CHEAT_ADD_BOTTOM_SUCCESS)
OK_CHEAT_INSERT_DEFINE(action_ok_cheat_add_new_after, CHEAT_PLACE_AFTER, false, MSG_CHEAT_ADD_AFTER_SUCCESS)
OK_CHEAT_INSERT_DEFINE(action_ok_cheat_add_new_before, CHEAT_PLACE_BEFORE, false, MSG_CHEAT_ADD_BEFORE_SUCCESS)
OK_CHEAT_INSERT_DEFINE(action_ok_cheat_copy_after, CHEAT_PLACE_AFTER, true, MSG_CHEAT_COPY_AFTER_SUCCESS)
OK_CHEAT_INSERT_DEFINE(action_ok_cheat_copy_before, CHEAT_PLACE_BEFORE, true, MSG_CHEAT_COPY_BEFORE_SUCCESS)
#undef OK_CHEAT_INSERT_DEFINE

int action_ok_cheat_delete(const char *, const char *, unsigned, size_t, size_t)
{
   struct cheat_state *cheats = cheat_manager_get_state();
   unsigned count = cheats->cheats ? cheats->count : 0;
   unsigned working = cheats->working_cheat.index;
   if (working < count)
   {
      // With a single cheat nothing has to move, and the resize to zero is all that is done.
      if (count > 1)
      {
         free(cheats->cheats[working].desc);
         free(cheats->cheats[working].code);
         // Closes the gap from the front: with count 4 and working 1, slot 1 takes record 2 and
         // slot 2 takes record 3. The test i + 1 < count stops before reading past the end.
         for (unsigned i = working; i + 1 < count; i++)
         {
            cheats->cheats[i] = cheats->cheats[i + 1];
            cheats->cheats[i].index--;
         }
         // The last slot's texts now belong to the record before it.
         cheats->cheats[count - 1].desc = NULL;
         // When the deleted cheat is itself the last one, the loop moves nothing and this clearing
         // drops the pointers just freed.
         cheats->cheats[count - 1].code = NULL;
      }
      cheat_manager_realloc(count - 1, CHEAT_HANDLER_FRONTEND);
   }
   cheat_msg(MSG_CHEAT_DELETE_SUCCESS, 180);

   // The selection is passed by address so that the pop can change it, and it is stored back only
   // when the pop succeeded.
   struct menu_list_stack *stack = NULL;
   size_t selection = menu_state_get_ptr()->selection;
   if (menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, &stack) && menu_stack_pop(stack, 0, &selection, true))
      menu_state_get_ptr()->selection = selection;
   menu_driver_control(MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_PATH, NULL);
   menu_driver_control(MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_IMAGE, NULL);
   return 0;
}

// The deletion itself is the entry's fifth right press.
int action_ok_cheat_delete_all(const char *, const char *, unsigned, size_t, size_t)
{
   cheat_msg(MSG_CHEAT_DELETE_ALL_INSTRUCTIONS, 240);
   return 0;
}

int action_ok_cheat_reload_cheats(const char *, const char *, unsigned, size_t, size_t)
{
   // The list is resized to zero before the file is loaded. When no path can be built, nothing is
   // loaded after that.
   cheat_manager_realloc(0, CHEAT_HANDLER_CORE);
   char path[PATH_MAX_LENGTH];
   if (cheat_manager_path(path))
      cheat_manager_load(path, true);
   cheat_list_rebuild();
   return 0;
}
