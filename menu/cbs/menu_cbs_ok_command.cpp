/*
 * Turns menu presses into frontend commands. Most actions go through menu_ok_command, which plays
 * the ok sound and turns the command's success into the menu's 0 or -1; those that leave the menu
 * finish with the resume command. The later actions work on the playlist row remembered in the
 * menu handle, so they need both the handle and the cached playlist. Deleting a row may have to
 * change two playlist objects that stand for the same file.
 */
#include "command.h"
#include "content/content_history.h"
#include "content/playlist.h"
#include "kelora-common/string/stdstring.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "network/cheevos/cheevos.h"
#include "run/paths.h"

// The ok actions that run one command, some of them then leaving the menu.

int menu_ok_command(enum event_command command)
{
   // The sound comes before the command, so it is played whether or not the command succeeds.
   menu_ok_play_sound();
   return command_event(command, NULL) ? 0 : -1;
}

// A command, then back to the content when it worked.
static int ok_command_then_resume(enum event_command command)
{
   // A failed command keeps the menu open, as the resume is never reached.
   if (menu_ok_command(command) == -1)
      return -1;
   return menu_ok_command(EVENT_CMD_RESUME);
}

// The list macro MENU_OK_COMMANDS is handed this macro and expands it per row, so a plain command
// action is added as a row there and needs no function body here.
#define OK_COMMAND_DEFINE(name, command, resume)                                  \
   int name(const char *, const char *, unsigned, size_t, size_t)                 \
   {                                                                              \
      return resume ? ok_command_then_resume(command) : menu_ok_command(command); \
   }
MENU_OK_COMMANDS(OK_COMMAND_DEFINE)
#undef OK_COMMAND_DEFINE

// The content's levels go with it: the menu goes back to the main menu,
// rebuilt without them, at its first row.
int action_ok_close_content(const char *, const char *, unsigned, size_t, size_t)
{
   // The selection is reset before the command and again at the end, because popping levels in
   // between may change it. When the command fails the levels stay, but the first row is still
   // selected.
   menu_state_get_ptr()->selection = 0;
   int ret = menu_ok_command(EVENT_CMD_CLOSE_CONTENT);
   if (ret == 0)
      menu_stack_pop_to("main_menu", 0);
   menu_state_get_ptr()->selection = 0;
   return ret;
}

// The hardcore switch, recording and streaming leave the menu whatever
// their command gave: the on-screen message tells the outcome.
int action_ok_cheevos_toggle_hardcore_mode(const char *, const char *, unsigned, size_t, size_t)
{
   struct cheevos_locals *cheevos = cheevos_get_state();
   // The flag is flipped first, so the toggle command already runs with the new state.
   cheevos->hardcore_paused = !cheevos->hardcore_paused;
   menu_ok_command(EVENT_CMD_HARDCORE_TOGGLE);
   return menu_ok_command(EVENT_CMD_RESUME);
}

// Recording and streaming start through the same command; the flag alone tells them apart, so it
// must be written before the command runs.
static int ok_record_start(bool streaming)
{
   *command_streaming_flag() = streaming;
   command_event(EVENT_CMD_RECORD_INIT, NULL);
   return menu_ok_command(EVENT_CMD_RESUME);
}

int action_ok_start_recording(const char *, const char *, unsigned, size_t, size_t)
{
   return ok_record_start(false);
}

int action_ok_start_streaming(const char *, const char *, unsigned, size_t, size_t)
{
   return ok_record_start(true);
}

// Both stop actions share one command and leave the streaming flag as it was.
static int ok_record_stop(void)
{
   command_event(EVENT_CMD_RECORD_DEINIT, NULL);
   return menu_ok_command(EVENT_CMD_RESUME);
}

int action_ok_stop_recording(const char *, const char *, unsigned, size_t, size_t)
{
   return ok_record_stop();
}

int action_ok_stop_streaming(const char *, const char *, unsigned, size_t, size_t)
{
   return ok_record_stop();
}

// --- The playlist entry whose actions are open --------------------------------

static struct menu_handle *ok_command_menu(void)
{
   // Gives NULL both when the request fails and when it succeeds without a handle, so callers need
   // one test.
   struct menu_handle *menu = NULL;
   return menu_driver_control(MENU_REQ_GET_HANDLE, &menu) ? menu : NULL;
}

int action_ok_reset_core_association(const char *, const char *, unsigned, size_t, size_t)
{
   if (!playlist_get_cached())
      return 0;
   struct menu_handle *menu = ok_command_menu();
   if (!menu)
      return -1;
   // The command receives a pointer to an unsigned, so the row number is converted into a local,
   // which lives until the call returns.
   unsigned index = (unsigned)menu->rpl_entry_selection_ptr;
   return command_event(EVENT_CMD_RESET_CORE_ASSOCIATION, &index) ? 0 : -1;
}

int action_ok_add_to_favorites(const char *, const char *, unsigned, size_t, size_t)
{
   // Takes the path of the content now set in the frontend, whereas the playlist variant below
   // takes the path of the selected row. The cast is needed because command data is passed as a
   // non-const pointer.
   return command_event(EVENT_CMD_ADD_TO_FAVORITES, (void *)frontend_path_get(FRONTEND_PATH_CONTENT)) ? 0 : -1;
}

int action_ok_add_to_favorites_playlist(const char *, const char *, unsigned, size_t, size_t)
{
   const struct playlist *playlist = playlist_get_cached();
   if (!playlist)
      return 0;
   struct menu_handle *menu = ok_command_menu();
   // The remembered row may lie beyond the playlist's end, so it is checked before the entry is
   // read.
   if (!menu || menu->rpl_entry_selection_ptr >= playlist->size)
      return -1;
   return command_event(EVENT_CMD_ADD_TO_FAVORITES, playlist->entries[menu->rpl_entry_selection_ptr].path) ? 0 : -1;
}

// Finds the history object that has the same file path as the playlist shown. Without a match the
// argument comes back unchanged, NULL included.
struct playlist *menu_playlist_kept(struct playlist *shown)
{
   static const enum content_history_kind histories[] = {CONTENT_HISTORY, CONTENT_HISTORY_MUSIC,
                                                         CONTENT_HISTORY_IMAGES};
   for (enum content_history_kind kind : histories)
   {
      struct playlist *history = content_history_get(kind);
      if (shown && history && str_equal(shown->path, history->path))
         return history;
   }
   return shown;
}

// The entry goes from the history the run keeps (which writes it) and from
// the copy shown.
int action_ok_delete_entry(const char *, const char *, unsigned, size_t, size_t)
{
   struct menu_handle *menu = ok_command_menu();
   if (!menu)
      return -1;
   struct playlist *shown = playlist_get_cached();
   struct playlist *playlist = menu_playlist_kept(shown);
   size_t index = menu->rpl_entry_selection_ptr;
   if (playlist && index < playlist->size)
   {
      playlist_delete_index(playlist, (unsigned)index);
      playlist_write_file(playlist);
      // The two differ only when a history matched, which needs a shown playlist, so shown cannot
      // be NULL here. Its size is checked separately because the two copies may differ in length.
      if (shown != playlist && index < shown->size)
      {
         playlist_delete_index(shown, (unsigned)index);
         // The file was just written from the history, so the copy is marked as having nothing
         // left to save.
         shown->modified = false;
      }
   }
   struct menu_list_stack *stack = NULL;
   size_t selection = menu_state_get_ptr()->selection;
   if (menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, &stack) && menu_stack_pop(stack, 0, &selection, false))
      menu_state_get_ptr()->selection = selection;
   return 0;
}
