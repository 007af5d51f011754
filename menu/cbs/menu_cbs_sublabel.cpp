/*
 * Chooses and supplies the callbacks that write the help line under a menu row. menu_bind_sublabel
 * binds a default that writes nothing, then tries the row's numeric type against fixed ranges,
 * then its label enum against the table sublabel_rows. The bound callback later receives the row's
 * type, index, label or path and composes its text into a buffer of len bytes, reading the current
 * settings, playlist, mixer, pads, cheats or rooms at that moment. The only state kept here is the
 * map from label enum to table row, built at the first lookup and not changed afterwards.
 */
#include <stdio.h>
#include <string.h>

#include <array>

#include "audio/audio_mixer_stream.h"
#include "cheat_manager.h"
#include "config/configuration.h"
#include "content/content.h"
#include "input/input_autoconfigure.h"
#include "input/input_binds.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "network/cheevos/cheevos.h"
#include "network/netplay/netplay_room.h"
#include "content/playlist.h"
#include "runloop.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/cbs/menu_cbs_netplay.h"

// The help line under a row: most rows copy one message of the catalogue,
// a few compose theirs from what the row stands for.

// The types of the rows that stand for descriptors: 24 per user of the
// core's binds, 16 per user of the keyboard's. A type past the 16th user
// stands for no port and shows nothing.
enum
{
   // 24 types for each of 16 users take 6897 to 7280, which leaves 7281 as the one type before the
   // keyboard block. It divides out to user 16, counted from zero, and the range check in
   // sublabel_remap_user drops it.
   SUBLABEL_REMAP_FIRST = 6897,
   SUBLABEL_REMAP_PER_USER = 24,
   // The first 16 users take 7282 to 7537 (16 times 16 types). The block runs on to
   // SUBLABEL_KBD_LAST, so later types give user numbers of 16 and up; 9474, for example, gives
   // (9474 - 7282) / 16 = 137.
   SUBLABEL_KBD_FIRST = 7282,
   SUBLABEL_KBD_PER_USER = 16,
   SUBLABEL_KBD_LAST = 9474,
   // One type per cheat, counted from zero: 854 is cheat 0 and 6853 is cheat 5999. The range is
   // the room reserved for cheats, not the number loaded, so the callback still has to compare
   // with the current count.
   SUBLABEL_CHEAT_FIRST = 854,
   SUBLABEL_CHEAT_LAST = 6853,
   // Only the start is fixed, as the number of subsystems depends on the core. No range in
   // menu_bind_sublabel uses it: these rows are bound through their label, and the callback checks
   // the index against the core's list.
   SUBLABEL_SUBSYSTEM_FIRST = 9476,
   // Twenty types, 490 to 509, for mixer slots 0 to 19. The action ranges in menu_bind_sublabel
   // are also twenty wide, so a change to the number of slots has to be carried through all of
   // them.
   SUBLABEL_MIXER_FIRST = 490,
   SUBLABEL_MIXER_LAST = 509,
   // The type of achievement 0; the callback subtracts it to get the index. Like the subsystem
   // rows, achievement rows are bound through their label and not by a type range.
   SUBLABEL_CHEEVOS_FIRST = 262144,
   // The netplay list's rooms follow its three fixed entries.
   SUBLABEL_FIRST_ROOM_ROW = 3,
};

// The default binding, for rows that neither a type range nor the table claims. It leaves s
// untouched, as do the other callbacks here when they return early with nothing to show, so what
// appears then is whatever the caller put in the buffer beforehand.
static int action_bind_sublabel_generic(struct file_list *, unsigned, unsigned, const char *, const char *, char *,
                                        size_t)
{
   // The callbacks here return 0 whether or not they wrote any text, so the return value can't be
   // used to tell an empty help line from a filled one.
   return 0;
}

// "User #n: device" for the user's port; nothing past the last user.
static void sublabel_remap_user(unsigned user, char *s, size_t len)
{
   // The callers divide a type by a block size without checking the result, so this is the one
   // place that keeps user within the ports. It has to come before the name lookups, which take
   // user as a port number.
   if (user >= INPUT_MAX_USERS)
      return;
   // The display name is preferred, then the plain device name, and the "not available" message
   // stands in when both are null. This way a port without a pad still gets a complete line.
   const char *name = input_config_get_device_display_name(user);
   if (!name)
      name = input_config_get_device_name(user);
   // Users are counted from zero in the code and from one on screen, hence user + 1: port 0 reads
   // "#1".
   snprintf(s, len, "%s #%u: %s", msg_text_get(MSG_USER), user + 1, name ? name : msg_text_get(MSG_NOT_AVAILABLE));
}

// The division drops the position of the bind within the user's block, so all 24 rows of a user
// show the same line. Type 6921 gives (6921 - 6897) / 24 = 1, shown as user #2, and so does 6944,
// the last of that block.
static int action_bind_sublabel_remap_sublabel(struct file_list *, unsigned type, unsigned, const char *, const char *,
                                               char *s, size_t len)
{
   // The subtraction is unsigned and relies on the binding range: a type below
   // SUBLABEL_REMAP_FIRST would wrap to a huge number, which the user check would then turn into
   // no text.
   sublabel_remap_user((type - SUBLABEL_REMAP_FIRST) / SUBLABEL_REMAP_PER_USER, s, len);
   return 0;
}

// Works like the callback for the core's binds, but with blocks of 16. Type 7300 gives (7300 -
// 7282) / 16 = 1, so it names the device of user #2. Using the other block size here would put the
// wrong user's pad under the row without any error.
static int action_bind_sublabel_remap_kbd_sublabel(struct file_list *, unsigned type, unsigned, const char *,
                                                   const char *, char *s, size_t len)
{
   sublabel_remap_user((type - SUBLABEL_KBD_FIRST) / SUBLABEL_KBD_PER_USER, s, len);
   return 0;
}

// Who applies the cheat: the core (handler 0) or the front end.
static int action_bind_sublabel_cheat_desc(struct file_list *, unsigned type, unsigned, const char *, const char *,
                                           char *s, size_t len)
{
   // The cheat list is read again at each call, because cheats can be added, deleted or reloaded
   // while the menu is in use. The pointer is not kept between calls.
   const struct cheat_state *state = cheat_manager_get_state();
   unsigned cheat = type - SUBLABEL_CHEAT_FIRST;
   // Both tests are needed before indexing: the array may be absent, and the row's type may lie
   // past the loaded cheats. With 3 cheats loaded, type 856 is cheat 2 and gets a text, while 857
   // is cheat 3 and gets none.
   if (state->cheats && cheat < state->count)
      strlcpy(s, state->cheats[cheat].handler == 0 ? "Emulator-Handled" : "Vantoro-Handled", len);
   return 0;
}

// The core and the play time of a playlist row; the play time only in the
// lists of recent content.
static int action_bind_sublabel_playlist_entry(struct file_list *, unsigned, unsigned i, const char *menu_label,
                                               const char *, char *s, size_t len)
{
   // The row index i is used directly as the index into the cached playlist. This holds only while
   // the rows on screen follow the order of the entries and nothing is listed ahead of them; an
   // extra row at the top would shift the texts by one.
   const struct settings *settings = config_get_ptr();
   const struct playlist *playlist = playlist_get_cached();
   if (!settings->bools.playlist_show_sublabels || !playlist || i >= playlist->size)
      return 0;
   const struct playlist_entry *entry = &playlist->entries[i];
   // "DETECT" is a stored placeholder that names no core, so it is treated like an empty name.
   // Returning here also skips the play time, which means an entry without a known core shows no
   // help line at all, however long it has been played.
   if (!entry->core_name || !*entry->core_name || !strcmp(entry->core_name, "DETECT"))
      return 0;
   // This writes the first line and ends the string in s. The play time below is appended to it,
   // so this call has to stay ahead of the strlcat.
   snprintf(s, len, "%s %s", msg_text_get(MSG_PLAYLIST_SUBLABEL_CORE), entry->core_name);

   // The list is recognised by comparing its label with the English label strings, not with
   // translated text, so the test gives the same answer in every menu language. A null menu_label
   // counts as not recent.
   bool recent = menu_label && (!strcmp(menu_label, msg_label_en(MSG_LOAD_RECENT)) ||
                                !strcmp(menu_label, msg_label_en(MSG_HISTORY_TAB)));
   // The core line is already in s at this point, so returning leaves a one-line text. An entry
   // whose hours, minutes and seconds are all zero shows no time instead of 00:00:00.
   if (!settings->bools.content_runtime_log || !recent ||
       !(entry->runtime_hours || entry->runtime_minutes || entry->runtime_seconds))
      return 0;
   // Of the 64 bytes, the newline, the space, eight characters of time and the terminator take 11,
   // so a translated caption of up to 53 bytes fits with two-digit hours. With a longer one
   // snprintf cuts from the end, and the seconds go first.
   char runtime[64];
   // The newline at the front puts the time on a second line under the core. Each field has at
   // least two digits: 1 hour, 5 minutes and 9 seconds read 01:05:09, and 100 hours simply widen
   // the first field.
   snprintf(runtime, sizeof(runtime), "\n%s %02u:%02u:%02u", msg_text_get(MSG_PLAYLIST_SUBLABEL_RUNTIME),
            entry->runtime_hours, entry->runtime_minutes, entry->runtime_seconds);
   // strlcat takes the size of the whole buffer, not the space left in it, so len is passed as it
   // is. If the core name already filled s, the time is cut short or dropped and the string stays
   // terminated.
   strlcat(s, runtime, len);
   return 0;
}

// The next content the subsystem asks for: the one due when this
// subsystem is being loaded, else its first.
static int action_bind_sublabel_subsystem_add(struct file_list *, unsigned type, unsigned, const char *, const char *,
                                              char *s, size_t len)
{
   const struct system_record *system = runloop_system_info_ptr();
   // A type below the first subsystem type wraps to a very large index here, and the comparison
   // with the size on the next line rejects it along with indexes past the core's list.
   unsigned index = type - SUBLABEL_SUBSYSTEM_FIRST;
   // The list belongs to the loaded core, so it may be absent or shorter than when the row was
   // made. Both cases leave the help line alone.
   if (!system->subsystems.data || index >= system->subsystems.size)
      return 0;
   const struct kelo_subsystem_info *subsystem = &system->subsystems.data[index];
   // The number of files chosen so far doubles as the index of the slot to fill next: with none
   // chosen slot 0 is due, with one chosen slot 1.
   unsigned chosen = content_subsystem_chosen_count();
   // Passing this test makes both indexes used below valid. chosen is less than slot_count, and
   // since it is at least 0, slot_count is at least 1 and slot 0 exists. When the chosen files
   // already fill the slots there is no next content to name, and nothing is written.
   if (chosen >= subsystem->slot_count || !subsystem->slots)
      return 0;
   // The count of chosen files applies to the subsystem being loaded, so the rows of the others
   // describe their first slot. With one file chosen for subsystem 2, its row shows the label of
   // slot 1, and the row of subsystem 0 shows its own slot 0.
   const char *description = subsystem->slots[content_subsystem_index() == index ? chosen : 0].label;
   // A slot without a label still gets the caption, followed by nothing, because a null pointer
   // must not reach the %s of snprintf.
   snprintf(s, len, " Current Content: %s", description ? description : "");
   return 0;
}

// The file names chosen so far, one a line.
static int action_bind_sublabel_subsystem_load(struct file_list *, unsigned, unsigned, const char *, const char *,
                                               char *s, size_t len)
{
   // The list is put together in a local buffer that starts as an empty string, which the first
   // strlcat needs in order to find its end. With no file chosen, that empty string is copied out,
   // so here s is cleared instead of left as it was.
   char text[4096] = "";
   for (unsigned i = 0; i < content_subsystem_chosen_count(); i++)
   {
      // The newline goes in front of each name but the first, so the text has no blank line at its
      // end. Two files give "   a.bin", a newline and "   b.bin".
      if (i)
         strlcat(text, "\n", sizeof(text));
      strlcat(text, "   ", sizeof(text));
      // A chosen slot without a path adds a line with only the indent. The names after it keep
      // their position, so the n-th line still stands for the n-th slot.
      const char *rom = content_subsystem_rom(i);
      strlcat(text, rom ? path_basename(rom) : "", sizeof(text));
   }
   // Names past the 4095 characters of text were already cut by strlcat; this copy cuts again to
   // len, which may be smaller, and terminates s.
   strlcpy(s, text, len);
   return 0;
}

// What a mixer slot does and how loud it is.
static int action_bind_sublabel_audio_mixer_stream(struct file_list *, unsigned type, unsigned, const char *,
                                                   const char *, char *s, size_t len)
{
   // Indexed by the state minus AUDIO_STREAM_STATE_STOPPED, so the order and number of these
   // strings must follow the mixer's enum from stopped to sequential playback. A state added
   // between those two needs a string at the same place, or the lookup runs past the array.
   static const char *const playing[] = {"Stopped", "Playing", "Playing (Looped)", "Playing (Sequential)"};
   // Slots count from zero: type 490 is slot 0 and type 509 is slot 19. The binding range keeps
   // the result in those bounds, so it is not checked again here.
   unsigned slot = type - SUBLABEL_MIXER_FIRST;
   unsigned state = audio_driver_mixer_get_stream_state(slot);
   // An empty slot, and a state the mixer does not name, read "N/A".
   const char *text = state >= AUDIO_STREAM_STATE_STOPPED && state <= AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL
                         ? playing[state - AUDIO_STREAM_STATE_STOPPED]
                         : msg_text_get(MSG_NOT_AVAILABLE);
   char state_text[64];
   strlcpy(state_text, text, sizeof(state_text));
   // The line is written whatever the state is, so an empty slot shows "N/A" followed by its
   // volume. The volume has two decimals; a slot at -6 would read "-6.00 dB".
   snprintf(s, len, "State : %s | %s: %.2f dB", state_text, msg_text_get(MSG_MIXER_STREAM_VOLUME),
            (double)audio_driver_mixer_get_stream_volume(slot));
   return 0;
}

// The achievement's description, counted through the official set first.
static int action_bind_sublabel_cheevos_entry(struct file_list *, unsigned type, unsigned, const char *, const char *,
                                              char *s, size_t len)
{
   // The list must be loaded before a description can be looked up by index. The second test stops
   // a type below the first achievement type from wrapping round in the subtraction that follows.
   if (!cheevos_get_state()->loaded || type < SUBLABEL_CHEEVOS_FIRST)
      return 0;
   // The request carries the index, the target buffer and its size together, so the achievement
   // code is handed s itself and no copy is made here. Type 262146 asks for index 2, the third
   // achievement.
   struct cheevos_description_request request = {type - SUBLABEL_CHEEVOS_FIRST, s, len};
   cheevos_get_description(&request);
   return 0;
}

// The pad behind a controller row of the system information, found by the
// text that list wrote for it; nothing when no configured port has it.
static int action_bind_sublabel_systeminfo_controller_entry(struct file_list *, unsigned, unsigned, const char *,
                                                            const char *path, char *s, size_t len)
{
   // The row's text is the only key this callback has, since the row's type and index are not
   // used. Without a text there is nothing to compare.
   if (!path)
      return 0;
   for (unsigned port = 0; port < INPUT_MAX_USERS; port++)
   {
      // Ports without a configured pad are skipped before their names are asked for, so a stale
      // name on an unused port can't match the row.
      if (!input_autoconfigure_configured[port])
         continue;
      const char *name = input_config_get_device_name(port);
      char row[4096];
      // The string must equal, character for character, the one the system information list gave
      // to the row. If the wording or the numbers change in one place and not the other, no port
      // matches and the help line vanishes without an error. A null name is turned into an empty
      // string, and the port is printed counted from zero.
      snprintf(row, sizeof(row), "Port #%d device name: %s (#%d)", (int)port, name ? name : "",
               (int)input_config_get_device_name_index(port));
      // The port number is part of the text, so two pads of the same model in ports 0 and 1 give
      // different rows, and at most one port can match.
      if (strcmp(row, path))
         continue;
      const char *display = input_config_get_device_display_name(port);
      const char *profile = input_config_get_device_config_name(port);
      // Without a display name both name lines read "N/A", even if a profile name exists. With a
      // display name but no profile the second line stays empty. The vendor and product numbers
      // are printed in decimal.
      snprintf(s, len, "Device display name: %s\nDevice config name: %s\nDevice identifiers: %d/%d",
               display ? display : "N/A",
               !display  ? "N/A"
               : profile ? profile
                         : "",
               (int)input_config_get_device_vid(port), (int)input_config_get_device_pid(port));
      return 0;
   }
   return 0;
}

// Who hosts the room, with which core and which game; a subsystem's games
// one a line.
static int action_bind_sublabel_netplay_room(struct file_list *, unsigned, unsigned i, const char *, const char *,
                                             char *s, size_t len)
{
   // The room list is fetched at each call and can have shrunk since the rows were made, so the
   // index is tested against its present count.
   const struct menu_netplay_room_list *list = menu_netplay_room_list_get();
   // The order of the tests matters: the rows ahead of the rooms are ruled out first, so the
   // unsigned subtraction can't wrap. With 2 rooms, rows 3 and 4 show rooms 0 and 1, and row 5 is
   // rejected because 5 - 3 is not below 2.
   if (i < SUBLABEL_FIRST_ROOM_ROW || !list->rooms || i - SUBLABEL_FIRST_ROOM_ROW >= list->count)
      return 0;
   const struct netplay_room *room = &list->rooms[i - SUBLABEL_FIRST_ROOM_ROW];
   const char *na = msg_text_get(MSG_NOT_AVAILABLE);
   // An empty version or front end is replaced by the translated "not available" text, so the
   // brackets on the first line are not left blank.
   const char *version = *room->vantoro_version ? room->vantoro_version : na;
   const char *frontend = *room->frontend ? room->frontend : na;
   // The name is compared with the literal English "N/A", not with the translated text in na,
   // because it comes from the room's data and does not follow the language of this menu.
   bool subsystem = *room->subsystem_name && strcmp(room->subsystem_name, "N/A");
   char text[4096];
   // A bar in the game name separates the files of a subsystem, so it is split only when a
   // subsystem is named. In an ordinary room a bar is taken as part of the title and printed as it
   // is.
   if (subsystem && strchr(room->game_name, '|'))
   {
      char games[4096] = "";
      if (!strcmp(room->game_name, na))
         strlcpy(games, na, sizeof(games));
      else
         for (const char *game = room->game_name; game;)
         {
            // Finds the end of the current name. No bar means this is the last one, which then
            // runs to the end of the string. "a.bin|b.bin" yields two indented lines, and a bar at
            // the very end adds a line with only the indent.
            const char *bar = strchr(game, '|');
            if (*games)
               strlcat(games, "\n", sizeof(games));
            strlcat(games, "   ", sizeof(games));
            // Taken after the newline and the indent have been added, since this is where the name
            // starts. strlcat keeps the string within 4095 characters, so at can't exceed
            // sizeof(games) - 1 and the subtraction below does not wrap.
            size_t at = strlen(games);
            size_t n = bar ? (size_t)(bar - game) : strlen(game);
            // Cuts the name so that one byte is left for the terminator. When at is already 4095
            // the length becomes 0, and the remaining names add nothing while the loop still runs
            // to the end.
            if (n > sizeof(games) - 1 - at)
               n = sizeof(games) - 1 - at;
            // The name ends at a bar and not at a null byte, so it is copied by length, and the
            // terminator has to be written by hand for the next strlcat and strlen to work.
            memcpy(games + at, game, n);
            games[at + n] = '\0';
            // Steps over the bar to the next name; the null after the last name is what ends the
            // loop.
            game = bar ? bar + 1 : NULL;
         }
      // The list of several games is printed without a checksum, unlike the two forms below, which
      // show one for their single game. The indented list comes last, so when the text is too long
      // the games are what gets cut.
      snprintf(text, sizeof(text), "Vantoro: %s (%s)\nCore: %s (%s)\nSubsystem: %s\nGames:\n%s", version, frontend,
               room->core_name, room->core_version, room->subsystem_name, games);
   }
   else if (subsystem)
      snprintf(text, sizeof(text), "Vantoro: %s (%s)\nCore: %s (%s)\nSubsystem: %s\nGame: %s (%08x)", version, frontend,
               room->core_name, room->core_version, room->subsystem_name, room->game_name, (unsigned)room->game_crc);
   else
      snprintf(text, sizeof(text), "Vantoro: %s (%s)\nCore: %s (%s)\nGame: %s (%08x)", version, frontend,
               room->core_name, room->core_version, room->game_name, (unsigned)room->game_crc);
   strlcpy(s, text, len);
   return 0;
}

// The mixer stream's actions, one fixed text each.
MENU_CBS_TEXT_CALLBACK(menu_action_sublabel_setting_audio_mixer_stream_play, MSG_MIXER_ACTION_PLAY_INFO)
MENU_CBS_TEXT_CALLBACK(menu_action_sublabel_setting_audio_mixer_stream_play_looped, MSG_MIXER_ACTION_PLAY_LOOPED_INFO)
MENU_CBS_TEXT_CALLBACK(menu_action_sublabel_setting_audio_mixer_stream_play_sequential,
                       MSG_MIXER_ACTION_PLAY_SEQUENTIAL_INFO)
MENU_CBS_TEXT_CALLBACK(menu_action_sublabel_setting_audio_mixer_stream_stop, MSG_MIXER_ACTION_STOP_INFO)
MENU_CBS_TEXT_CALLBACK(menu_action_sublabel_setting_audio_mixer_stream_remove, MSG_MIXER_ACTION_REMOVE_INFO)
MENU_CBS_TEXT_CALLBACK(menu_action_sublabel_setting_audio_mixer_stream_volume, MSG_MIXER_ACTION_VOLUME_INFO)

namespace
{
// A row of the table by label enum: the label by its identifier, or by
// number where the catalogue gives none or two enums share it; the
// message shown (0: the label enum's own help text, the next number);
// a composing callback in place of the message.
struct sublabel_row
{
   // The catalogue's identifier for the label. It may be null only when enum_idx is set, because
   // the lookup is made through this string whenever the number is 0.
   const char *label;
   // Takes precedence over the label when it isn't 0. "quick_menu_show_start_recording" occurs in
   // two rows, told apart by 1207 and 1237; looked up by label alone, both rows would land on the
   // same enum.
   msg_enum enum_idx;
   // The name handed over with the callback when it is bound. Many rows share one function, so
   // this name is what still tells their bindings apart. It plays no part in finding the row or
   // its text.
   const char *ident;
   // The row numbered 1033 leaves this at 0 and shows message 1034, while the row numbered 1337
   // sets 1420 and shows that instead of 1338. The value is ignored when compose is set.
   msg_enum msg;
   // Rows that leave this out get a null pointer from the aggregate initialisation, which
   // menu_bind_sublabel takes as the sign to bind action_bind_sublabel_fixed.
   menu_label_t compose;
};
} // namespace

// The groups below only help the reader; the rows are found through sublabel_row_of, so their
// order matters in one case: if two rows come out at the same enum, the later one wins. A new row
// with a fixed text needs a label or a number, an ident, and a message when the text isn't the one
// right after the label enum. Since the numbers written here are positions in the catalogue,
// entries inserted there ahead of them would make these rows point at other texts.
static const struct sublabel_row sublabel_rows[] = {
   // The label enum's own help text, under "action_bind_sublabel_" and its ident.
   {"menu_wallpaper_opacity", 0, "action_bind_sublabel_menu_wallpaper_opacity", 0},
   {"menu_framebuffer_opacity", 0, "action_bind_sublabel_menu_framebuffer_opacity", 0},
   {"menu_use_preferred_system_color_theme", 0, "action_bind_sublabel_menu_use_preferred_system_color_theme", 0},
   {"materialui_icons_enable", 0, "action_bind_sublabel_materialui_icons_enable", 0},
   {"input_turbo_period", 0, "action_bind_sublabel_input_turbo_period", 0},
   {"input_remapping_directory", 0, "action_bind_sublabel_input_remapping_directory", 0},
   {"input_max_users", 0, "action_bind_sublabel_input_max_users", 0},
   {"input_duty_cycle", 0, "action_bind_sublabel_input_duty_cycle", 0},
   {"input_autodetect_enable", 0, "action_bind_sublabel_input_autodetect_enable", 0},
   {"input_bind_timeout", 0, "action_bind_sublabel_input_bind_timeout", 0},
   {"input_bind_hold", 0, "action_bind_sublabel_input_bind_hold", 0},
   {"input_remap_binds_enable", 0, "action_bind_sublabel_input_remap_binds_enable", 0},
   {"input_poll_type_behavior", 0, "action_bind_sublabel_input_poll_type_behavior", 0},
   {"video_font_path", 0, "action_bind_sublabel_video_font_path", 0},
   {"video_font_size", 0, "action_bind_sublabel_video_font_size", 0},
   {"video_message_pos_x", 0, "action_bind_sublabel_video_message_pos_x", 0},
   {"video_message_pos_y", 0, "action_bind_sublabel_video_message_pos_y", 0},
   {"video_gpu_screenshot", 0, "action_bind_sublabel_video_gpu_screenshot", 0},
   {"video_black_frame_insertion", 0, "action_bind_sublabel_video_black_frame_insertion", 0},
   {"video_frame_delay", 0, "action_bind_sublabel_video_frame_delay", 0},
   {"video_adaptive_vsync", 0, "action_bind_sublabel_video_adaptive_vsync", 0},
   {"video_hard_sync", 0, "action_bind_sublabel_video_hard_sync", 0},
   {"video_hard_sync_frames", 0, "action_bind_sublabel_video_hard_sync_frames", 0},
   {"video_windowed_fullscreen", 0, "action_bind_sublabel_video_windowed_fullscreen", 0},
   {"video_window_width", 0, "action_bind_sublabel_video_window_width", 0},
   {"video_window_height", 0, "action_bind_sublabel_video_window_height", 0},
   {"video_fullscreen_x", 0, "action_bind_sublabel_video_fullscreen_x", 0},
   {"video_fullscreen_y", 0, "action_bind_sublabel_video_fullscreen_y", 0},
   {"video_rotation", 0, "action_bind_sublabel_video_rotation", 0},
   {"screen_orientation", 0, "action_bind_sublabel_screen_orientation", 0},
   {"video_smooth", 0, "action_bind_sublabel_video_smooth", 0},
   {"video_crop_overscan", 0, "action_bind_sublabel_video_crop_overscan", 0},
   {"video_scale_integer", 0, "action_bind_sublabel_video_scale_integer", 0},
   {"video_viewport_custom_x", 0, "action_bind_sublabel_video_viewport_custom_x", 0},
   {"video_viewport_custom_y", 0, "action_bind_sublabel_video_viewport_custom_y", 0},
   {"video_viewport_custom_width", 0, "action_bind_sublabel_video_viewport_custom_width", 0},
   {"video_viewport_custom_height", 0, "action_bind_sublabel_video_viewport_custom_height", 0},
   {"video_shared_context", 0, "action_bind_sublabel_video_shared_context", 0},
   {"video_threaded", 0, "action_bind_sublabel_video_threaded", 0},
   {"video_swap_interval", 0, "action_bind_sublabel_video_swap_interval", 0},
   {"video_fullscreen", 0, "action_bind_sublabel_video_fullscreen", 0},
   {"video_monitor_index", 0, "action_bind_sublabel_video_monitor_index", 0},
   {"video_refresh_rate", 0, "action_bind_sublabel_video_refresh_rate", 0},
   {"video_refresh_rate_auto", 0, "action_bind_sublabel_video_refresh_rate_auto", 0},
   {"video_refresh_rate_polled", 0, "action_bind_sublabel_video_refresh_rate_polled", 0},
   {"menu_show_load_core", 0, "action_bind_sublabel_menu_show_load_core", 0},
   {"menu_show_load_content", 0, "action_bind_sublabel_menu_show_load_content", 0},
   {"menu_show_information", 0, "action_bind_sublabel_menu_show_information", 0},
   {"menu_show_configurations", 0, "action_bind_sublabel_menu_show_configurations", 0},
   {"menu_show_help", 0, "action_bind_sublabel_menu_show_help", 0},
   {"menu_show_quit_vantoro", 0, "action_bind_sublabel_menu_show_quit_vantoro", 0},
   {"menu_show_reboot", 0, "action_bind_sublabel_menu_show_reboot", 0},
   {"menu_show_shutdown", 0, "action_bind_sublabel_menu_show_shutdown", 0},
   {"menu_show_online_updater", 0, "action_bind_sublabel_menu_show_online_updater", 0},
   {"menu_show_core_updater", 0, "action_bind_sublabel_menu_show_core_updater", 0},
   {"menu_enable_kiosk_mode", 0, "action_bind_sublabel_menu_enable_kiosk_mode", 0},
   {"menu_disable_kiosk_mode", 0, "action_bind_sublabel_menu_disable_kiosk_mode", 0},
   {"pause_nonactive", 0, "action_bind_sublabel_pause_nonactive", 0},
   {"menu_kgui_border_filler_enable", 0, "action_bind_sublabel_menu_kgui_border_filler_enable", 0},
   {"menu_kgui_background_filler_thickness_enable", 0,
    "action_bind_sublabel_menu_kgui_background_filler_thickness_enable", 0},
   {"menu_kgui_border_filler_thickness_enable", 0, "action_bind_sublabel_menu_kgui_border_filler_thickness_enable", 0},
   {"menu_kgui_lock_aspect", 0, "action_bind_sublabel_menu_kgui_lock_aspect", 0},
   {"menu_linear_filter", 0, "action_bind_sublabel_menu_linear_filter", 0},
   {"menu_horizontal_animation", 0, "action_bind_sublabel_menu_horizontal_animation", 0},
   {"threaded_data_runloop_enable", 0, "action_bind_sublabel_threaded_data_runloop_enable", 0},
   {"xmb_layout", 0, "action_bind_sublabel_xmb_layout", 0},
   {"xmb_shadows_enable", 0, "action_bind_sublabel_xmb_shadows_enable", 0},
   {"thumbnails", 0, "action_bind_sublabel_thumbnails", 0},
   {"xmb_vertical_thumbnails", 0, "action_bind_sublabel_xmb_vertical_thumbnails", 0},
   {"menu_show_sublabels", 0, "action_bind_sublabel_menu_show_sublabels", 0},
   {"kgui_menu_color_theme", 0, "action_bind_sublabel_kgui_menu_color_theme", 0},
   {"kgui_menu_theme_preset", 0, "action_bind_sublabel_kgui_menu_theme_preset", 0},
   {"nimbus_menu_color_theme", 0, "action_bind_sublabel_nimbus_menu_color_theme", 0},
   {"quick_menu_override_options", 0, "action_bind_sublabel_quick_menu_override_options", 0},
   {"quick_menu_show_take_screenshot", 0, "action_bind_sublabel_quick_menu_show_take_screenshot", 0},
   {"quick_menu_show_save_load_state", 0, "action_bind_sublabel_quick_menu_show_save_load_state", 0},
   {"quick_menu_show_undo_save_load_state", 0, "action_bind_sublabel_quick_menu_show_undo_save_load_state", 0},
   {"quick_menu_show_add_to_favorites", 0, "action_bind_sublabel_quick_menu_show_add_to_favorites", 0},
   {"quick_menu_show_start_recording", 1207, "action_bind_sublabel_quick_menu_show_start_recording", 0},
   {"quick_menu_show_start_streaming", 1210, "action_bind_sublabel_quick_menu_show_start_streaming", 0},
   {"quick_menu_show_reset_core_association", 0, "action_bind_sublabel_quick_menu_show_reset_core_association", 0},
   {"quick_menu_show_options", 0, "action_bind_sublabel_quick_menu_show_options", 0},
   {"quick_menu_show_controls", 0, "action_bind_sublabel_quick_menu_show_controls", 0},
   {"quick_menu_show_cheats", 0, "action_bind_sublabel_quick_menu_show_cheats", 0},
   {"quick_menu_show_shaders", 0, "action_bind_sublabel_quick_menu_show_shaders", 0},
   {"quick_menu_show_save_core_overrides", 0, "action_bind_sublabel_quick_menu_show_save_core_overrides", 0},
   {"quick_menu_show_save_game_overrides", 0, "action_bind_sublabel_quick_menu_show_save_game_overrides", 0},
   {"quick_menu_show_information", 0, "action_bind_sublabel_quick_menu_show_information", 0},
   {"menu_ticker_type", 0, "action_bind_sublabel_menu_ticker_type", 0},
   {"menu_ticker_speed", 0, "action_bind_sublabel_menu_ticker_speed", 0},
   {"video_disable_composition", 0, "action_bind_sublabel_video_disable_composition", 0},
   {"history_list_enable", 0, "action_bind_sublabel_history_list_enable", 0},
   {"content_history_size", 0, "action_bind_sublabel_content_history_size", 0},
   {"playlist_entry_remove", 0, "action_bind_sublabel_playlist_entry_remove", 0},
   {"playlist_entry_rename", 0, "action_bind_sublabel_playlist_entry_rename", 0},
   {"goto_favorites", 0, "action_bind_sublabel_goto_favorites", 0},
   {"goto_music", 0, "action_bind_sublabel_goto_music", 0},
   {"goto_images", 0, "action_bind_sublabel_goto_images", 0},
   {"goto_video", 0, "action_bind_sublabel_goto_video", 0},
   {"state_slot", 0, "action_bind_sublabel_state_slot", 0},
   {"cheevos_username", 0, "action_bind_sublabel_cheevos_username", 0},
   {"cheevos_password", 0, "action_bind_sublabel_cheevos_password", 0},
   {"cheevos_hardcore_mode_enable", 0, "action_bind_sublabel_cheevos_hardcore_mode_enable", 0},
   {"cheevos_leaderboards_enable", 0, "action_bind_sublabel_cheevos_leaderboards_enable", 0},
   {"cheevos_badges_enable", 0, "action_bind_sublabel_cheevos_badges_enable", 0},
   {"cheevos_test_unofficial", 0, "action_bind_sublabel_cheevos_test_unofficial", 0},
   {"cheevos_verbose_enable", 0, "action_bind_sublabel_cheevos_verbose_enable", 0},
   {"cheevos_auto_screenshot", 0, "action_bind_sublabel_cheevos_auto_screenshot", 0},
   {"cheevos_enable", 0, "action_bind_sublabel_cheevos_enable", 0},
   {"accounts_list", 0, "action_bind_sublabel_accounts_list", 0},
   {"help_list", 0, "action_bind_sublabel_help_list", 0},
   {"scan_directory", 0, "action_bind_sublabel_scan_directory", 0},
   {"scan_file", 0, "action_bind_sublabel_scan_file", 0},
   {"information", 0, "action_bind_sublabel_information", 0},
   {"automatically_add_content_to_playlist", 0, "action_bind_sublabel_automatically_add_content_to_playlist", 0},
   {"quick_menu", 0, "action_bind_sublabel_quick_menu", 0},
   {"shader_options", 0, "action_bind_sublabel_shader_options", 0},
   {"core_options", 0, "action_bind_sublabel_core_options", 0},
   {"audio_enable", 0, "action_bind_sublabel_audio_enable", 0},
   {"audio_enable_menu", 0, "action_bind_sublabel_audio_enable_menu", 0},
   {"audio_max_timing_skew", 0, "action_bind_sublabel_audio_max_timing_skew", 0},
   {"audio_output_rate", 0, "action_bind_sublabel_audio_output_rate", 0},
   {"audio_device", 0, "action_bind_sublabel_audio_device", 0},
   {"audio_dsp_plugin", 0, "action_bind_sublabel_audio_dsp_plugin", 0},
   {"audio_sync", 0, "action_bind_sublabel_audio_sync", 0},
   {"audio_volume", 0, "action_bind_sublabel_audio_volume", 0},
   {"audio_mixer_volume", 0, "action_bind_sublabel_audio_mixer_volume", 0},
   {"audio_rate_control_delta", 0, "action_bind_sublabel_audio_rate_control_delta", 0},
   {"audio_latency", 0, "action_bind_sublabel_audio_latency", 0},
   {"audio_resampler_quality", 0, "action_bind_sublabel_audio_resampler_quality", 0},
   {"audio_wasapi_exclusive_mode", 0, "action_bind_sublabel_audio_wasapi_exclusive_mode", 0},
   {"audio_wasapi_float_format", 0, "action_bind_sublabel_audio_wasapi_float_format", 0},
   {"audio_wasapi_sh_buffer_length", 0, "action_bind_sublabel_audio_wasapi_sh_buffer_length", 0},
   {"fps_show", 0, "action_bind_sublabel_fps_show", 0},
   {"memory_show", 0, "action_bind_sublabel_memory_show", 0},
   {"statistics_show", 0, "action_bind_sublabel_statistics_show", 0},
   {"framecount_show", 0, "action_bind_sublabel_framecount_show", 0},
   {"block_sram_overwrite", 0, "action_bind_sublabel_block_sram_overwrite", 0},
   {"game_specific_options", 0, "action_bind_sublabel_game_specific_options", 0},
   {"auto_overrides_enable", 0, "action_bind_sublabel_auto_overrides_enable", 0},
   {"auto_remaps_enable", 0, "action_bind_sublabel_auto_remaps_enable", 0},
   {"kgui_show_start_screen", 0, "action_bind_sublabel_kgui_show_start_screen", 0},
   {"rewind_granularity", 0, "action_bind_sublabel_rewind_granularity", 0},
   {"rewind_buffer_size", 0, "action_bind_sublabel_rewind_buffer_size", 0},
   {"rewind_buffer_size_step", 0, "action_bind_sublabel_rewind_buffer_size_step", 0},
   {"cheat_idx", 0, "action_bind_sublabel_cheat_idx", 0},
   {"cheat_address_bit_position", 0, "action_bind_sublabel_cheat_address_bit_position", 0},
   {"cheat_repeat_count", 0, "action_bind_sublabel_cheat_repeat_count", 0},
   {"cheat_repeat_add_to_value", 0, "action_bind_sublabel_cheat_repeat_add_to_value", 0},
   {"cheat_repeat_add_to_address", 0, "action_bind_sublabel_cheat_repeat_add_to_address", 0},
   {"cheat_start_or_cont", 0, "action_bind_sublabel_cheat_start_or_cont", 0},
   {"cheat_start_or_restart", 0, "action_bind_sublabel_cheat_start_or_restart", 0},
   {"cheat_search_exact", 0, "action_bind_sublabel_cheat_search_exact", 0},
   {"cheat_search_lt", 0, "action_bind_sublabel_cheat_search_lt", 0},
   {"cheat_search_gt", 0, "action_bind_sublabel_cheat_search_gt", 0},
   {"cheat_search_eq", 0, "action_bind_sublabel_cheat_search_eq", 0},
   {"cheat_search_neq", 0, "action_bind_sublabel_cheat_search_neq", 0},
   {"cheat_search_eqplus", 0, "action_bind_sublabel_cheat_search_eqplus", 0},
   {"cheat_search_eqminus", 0, "action_bind_sublabel_cheat_search_eqminus", 0},
   {"cheat_add_matches", 0, "action_bind_sublabel_cheat_add_matches", 0},
   {"cheat_create_option", 0, "action_bind_sublabel_cheat_create_option", 0},
   {"cheat_delete_option", 0, "action_bind_sublabel_cheat_delete_option", 0},
   {"cheat_add_new_top", 0, "action_bind_sublabel_cheat_add_new_top", 0},
   {"cheat_add_new_bottom", 0, "action_bind_sublabel_cheat_add_new_bottom", 0},
   {"cheat_delete_all", 0, "action_bind_sublabel_cheat_delete_all", 0},
   {"cheat_reload_cheats", 0, "action_bind_sublabel_cheat_reload_cheats", 0},
   {"cheat_big_endian", 0, "action_bind_sublabel_cheat_big_endian", 0},
   {"cheat_match_idx", 0, "action_bind_sublabel_cheat_match_idx", 0},
   {"savestate_auto_index", 0, "action_bind_sublabel_savestate_auto_index", 0},
   {"savestate_auto_save", 0, "action_bind_sublabel_savestate_auto_save", 0},
   {"savestate_auto_load", 0, "action_bind_sublabel_savestate_auto_load", 0},
   {"suspend_screensaver_enable", 0, "action_bind_sublabel_suspend_screensaver_enable", 0},
   {"dpi_override_enable", 0, "action_bind_sublabel_dpi_override_enable", 0},
   {"dpi_override_value", 0, "action_bind_sublabel_dpi_override_value", 0},
   {"log_verbosity", 0, "action_bind_sublabel_log_verbosity", 0},
   {"ssh_enable", 0, "action_bind_sublabel_ssh_enable", 0},
   {"samba_enable", 0, "action_bind_sublabel_samba_enable", 0},
   {"bluetooth_enable", 0, "action_bind_sublabel_bluetooth_enable", 0},
   {"netplay_public_announce", 0, "action_bind_sublabel_netplay_public_announce", 0},
   {"netplay_start_as_spectator", 0, "action_bind_sublabel_netplay_start_as_spectator", 0},
   {"netplay_allow_slaves", 0, "action_bind_sublabel_netplay_allow_slaves", 0},
   {"netplay_require_slaves", 0, "action_bind_sublabel_netplay_require_slaves", 0},
   {"netplay_stateless_mode", 0, "action_bind_sublabel_netplay_stateless_mode", 0},
   {"netplay_check_frames", 0, "action_bind_sublabel_netplay_check_frames", 0},
   {"netplay_tcp_udp_port", 0, "action_bind_sublabel_netplay_tcp_udp_port", 0},
   {"netplay_nat_traversal", 0, "action_bind_sublabel_netplay_nat_traversal", 0},
   {"sort_savefiles_enable", 0, "action_bind_sublabel_sort_savefiles_enable", 0},
   {"sort_savestates_enable", 0, "action_bind_sublabel_sort_savestates_enable", 0},
   {"netplay_ip_address", 0, "action_bind_sublabel_netplay_ip_address", 0},
   {"netplay_password", 0, "action_bind_sublabel_netplay_password", 0},
   {"netplay_spectate_password", 0, "action_bind_sublabel_netplay_spectate_password", 0},
   {"perfcnt_enable", 0, "action_bind_sublabel_perfcnt_enable", 0},
   {"fastforward_ratio", 0, "action_bind_sublabel_fastforward_ratio", 0},
   {"vrr_runloop_enable", 0, "action_bind_sublabel_vrr_runloop_enable", 0},
   {"cheat_apply_after_toggle", 0, "action_bind_sublabel_cheat_apply_after_toggle", 0},
   {"cheat_apply_after_load", 0, "action_bind_sublabel_cheat_apply_after_load", 0},
   {"kelora_log_level", 0, "action_bind_sublabel_kelora_log_level", 0},
   {"autosave_interval", 0, "action_bind_sublabel_autosave_interval", 0},
   {"config_save_on_exit", 0, "action_bind_sublabel_config_save_on_exit", 0},
   {"show_hidden_files", 0, "action_bind_sublabel_show_hidden_files", 0},
   {"audio_driver", 0, "action_bind_sublabel_audio_driver", 0},
   {"menu_driver", 0, "action_bind_sublabel_menu_driver", 0},
   {"location_driver", 0, "action_bind_sublabel_location_driver", 0},
   {"camera_driver", 0, "action_bind_sublabel_camera_driver", 0},
   {"wifi_driver", 0, "action_bind_sublabel_wifi_driver", 0},
   {"audio_resampler_driver", 0, "action_bind_sublabel_audio_resampler_driver", 0},
   {"record_driver", 0, "action_bind_sublabel_record_driver", 0},
   {"video_driver", 0, "action_bind_sublabel_video_driver", 0},
   {"input_driver", 0, "action_bind_sublabel_input_driver", 0},
   {"midi_driver", 0, "action_bind_sublabel_midi_driver", 0},
   {"savefile_directory", 0, "action_bind_sublabel_savefile_directory", 0},
   {"savestate_directory", 0, "action_bind_sublabel_savestate_directory", 0},
   {"slowmotion_ratio", 0, "action_bind_sublabel_slowmotion_ratio", 0},
   {"run_ahead_enabled", 0, "action_bind_sublabel_run_ahead_enabled", 0},
   {"run_ahead_secondary_instance", 0, "action_bind_sublabel_run_ahead_secondary_instance", 0},
   {"run_ahead_hide_warnings", 0, "action_bind_sublabel_run_ahead_hide_warnings", 0},
   {"run_ahead_frames", 0, "action_bind_sublabel_run_ahead_frames", 0},
   {"input_block_timeout", 0, "action_bind_sublabel_input_block_timeout", 0},
   {"camera_allow", 0, "action_bind_sublabel_camera_allow", 0},
   {"discord_allow", 0, "action_bind_sublabel_discord_allow", 0},
   {"location_allow", 0, "action_bind_sublabel_location_allow", 0},
   {"cheat_num_passes", 0, "action_bind_sublabel_cheat_num_passes", 0},
   {"dummy_on_core_shutdown", 0, "action_bind_sublabel_dummy_on_core_shutdown", 0},
   {"start_core", 0, "action_bind_sublabel_start_core", 0},
   {"core_updater_auto_extract_archive", 0, "action_bind_sublabel_core_updater_auto_extract_archive", 0},
   {"core_updater_buildbot_url", 0, "action_bind_sublabel_core_updater_buildbot_url", 0},
   {"quit_vantoro", 0, "action_bind_sublabel_quit_vantoro", 0},
   {"disk_image_append", 0, "action_bind_sublabel_disk_image_append", 0},
   {"online_updater", 0, "action_bind_sublabel_online_updater", 0},
   {"network_information", 0, "action_bind_sublabel_network_information", 0},
   {"system_information", 0, "action_bind_sublabel_system_information", 0},
   {"core_information", 0, "action_bind_sublabel_core_information", 0},
   {"core_delete", 0, "action_bind_sublabel_core_delete", 0},
   {"disk_cycle_tray_status", 0, "action_bind_sublabel_disk_cycle_tray_status", 0},
   {"core_cheat_options", 0, "action_bind_sublabel_core_cheat_options", 0},
   {"core_input_remapping_options", 0, "action_bind_sublabel_core_input_remapping_options", 0},
   {"database_manager", 0, "action_bind_sublabel_database_manager", 0},
   {"cursor_manager", 0, "action_bind_sublabel_cursor_manager", 0},
   {"cheat_file_load", 0, "action_bind_sublabel_cheat_file_load", 0},
   {"cheat_file_load_append", 0, "action_bind_sublabel_cheat_file_load_append", 0},
   {"cursor_directory", 0, "action_bind_sublabel_cursor_directory", 0},
   {"recording_output_directory", 0, "action_bind_sublabel_recording_output_directory", 0},
   {"recording_config_directory", 0, "action_bind_sublabel_recording_config_directory", 0},
   {"video_filter", 0, "action_bind_sublabel_video_filter", 0},
   {"kgui_browser_directory", 0, "action_bind_sublabel_kgui_browser_directory", 0},
   {"core_assets_directory", 0, "action_bind_sublabel_core_assets_directory", 0},
   {"screenshot_directory", 0, "action_bind_sublabel_screenshot_directory", 0},
   {"overlay_directory", 0, "action_bind_sublabel_overlay_directory", 0},
   {"system_directory", 0, "action_bind_sublabel_system_directory", 0},
   {"assets_directory", 0, "action_bind_sublabel_assets_directory", 0},
   {"cache_directory", 0, "action_bind_sublabel_cache_directory", 0},
   {"shader_apply_changes", 0, "action_bind_sublabel_shader_apply_changes", 0},
   {"cheat_apply_changes", 0, "action_bind_sublabel_cheat_apply_changes", 0},
   {"cheat_view_matches", 0, "action_bind_sublabel_cheat_view_matches", 0},
   {"restart_content", 0, "action_bind_sublabel_restart_content", 0},
   {"resume_content", 0, "action_bind_sublabel_resume_content", 0},
   {"cheat_file_save_as", 0, "action_bind_sublabel_cheat_file_save_as", 0},
   {"delete_entry", 0, "action_bind_sublabel_delete_entry", 0},
   {"rename_entry", 0, "action_bind_sublabel_rename_entry", 0},
   {"take_screenshot", 0, "action_bind_sublabel_take_screenshot", 0},
   {"user_language", 0, "action_bind_sublabel_user_language", 0},
   {"netplay_nickname", 0, "action_bind_sublabel_netplay_nickname", 0},
   {"video_aspect_ratio", 0, "action_bind_sublabel_video_aspect_ratio", 0},
   {"video_gpu_record", 0, "action_bind_sublabel_video_gpu_record", 0},
   {"video_post_filter_record", 0, "action_bind_sublabel_video_post_filter_record", 0},
   {"reset_to_default_config", 0, "action_bind_sublabel_reset_to_default_config", 0},
   {"save_current_config_override_core", 0, "action_bind_sublabel_save_current_config_override_core", 0},
   {"save_current_config_override_content_dir", 0, "action_bind_sublabel_save_current_config_override_content_dir", 0},
   {"save_current_config_override_game", 0, "action_bind_sublabel_save_current_config_override_game", 0},
   {"netplay_use_mitm_server", 0, "action_bind_sublabel_netplay_use_mitm_server", 0},
   {"netplay_mitm_server", 0, "action_bind_sublabel_netplay_mitm_server", 0},
   {"midi_input", 0, "action_bind_sublabel_midi_input", 0},
   {"midi_output", 0, "action_bind_sublabel_midi_output", 0},
   {"midi_volume", 0, "action_bind_sublabel_midi_volume", 0},
   {"content_runtime_log", 0, "action_bind_sublabel_content_runtime_log", 0},
   {"playlist_show_core_name", 0, "action_bind_sublabel_playlist_show_core_name", 0},
   {"playlist_sort_alphabetical", 0, "action_bind_sublabel_playlist_sort_alphabetical", 0},
   {"playlist_show_sublabels", 0, "action_bind_sublabel_playlist_show_sublabels", 0},
   // The label enum's own help text, under an ident of its own.
   {"audio_add_to_mixer", 0, "menu_action_sublabel_setting_audio_mixer_add_to_mixer", 0},
   {"audio_add_to_mixer_and_play", 0, "menu_action_sublabel_setting_audio_mixer_add_to_mixer_and_play", 0},
   {"materialui_menu_header_opacity", 0, "action_bind_sublabel_menu_header_opacity", 0},
   {"materialui_menu_footer_opacity", 0, "action_bind_sublabel_menu_footer_opacity", 0},
   {"system_information_cpu_cores", 0, "action_bind_sublabel_systeminfo_cpu_cores", 0},
   {"input_hotkey_binds", 0, "action_bind_sublabel_input_hotkey_settings", 0},
   {"input_axis_threshold", 0, "action_bind_sublabel_axis_threshold", 0},
   {"menu_swap_ok_cancel", 0, "action_bind_sublabel_input_swap_ok_cancel", 0},
   {"input_overlay_enable", 0, "action_bind_sublabel_overlay_enable", 0},
   {"input_menu_toggle_gamepad_combo", 0, "action_bind_sublabel_toggle_gamepad_combo", 0},
   {"overlay_hide_in_menu", 0, "action_bind_sublabel_input_overlay_hide_in_menu", 0},
   {"overlay_show_physical_inputs", 0, "action_bind_sublabel_input_overlay_show_physical_inputs", 0},
   {"overlay_show_physical_inputs_port", 0, "action_bind_sublabel_input_overlay_show_physical_inputs_port", 0},
   {"all_users_control_menu", 0, "action_bind_sublabel_input_all_users_control_menu", 0},
   {"unified_menu_controls", 0, "action_bind_sublabel_menu_input_unified_controls", 0},
   {"crt_switch_resolution", 0, "action_bind_sublabel_crt_switchres", 0},
   {"crt_switch_resolution_super", 0, "action_bind_sublabel_crt_switchres_super", 0},
   {"crt_switch_resolution_use_custom_refresh_rate", 0, "action_bind_sublabel_crt_switchres_use_custom_refresh_rate",
    0},
   {"crt_switch_center_adjust", 0, "action_bind_sublabel_crt_switchres_x_axis_centering", 0},
   {"video_font_enable", 0, "action_bind_sublabel_onscreen_notifications_enable", 0},
   {"video_max_swapchain_images", 0, "action_bind_sublabel_max_swapchain_images", 0},
   {"video_vsync", 0, "action_bind_sublabel_video_vertical_sync", 0},
   {"video_force_srgb_disable", 0, "action_bind_sublabel_video_force_srgb_enable", 0},
   {"video_allow_rotate", 0, "action_bind_sublabel_core_allow_rotate", 0},
   {nullptr, 984, "action_bind_sublabel_menu_filebrowser_open_uwp_permissions", 0},
   {nullptr, 987, "action_bind_sublabel_menu_filebrowser_open_picker", 0},
   {"menu_disable_kiosk_mode_password", 0, "action_bind_sublabel_menu_kiosk_mode_password", 0},
   {"collection", 1033, "action_bind_sublabel_run", 0},
   {"menu_wallpaper", 0, "action_bind_sublabel_wallpaper", 0},
   {"menu_dynamic_wallpaper_enable", 0, "action_bind_sublabel_dynamic_wallpaper", 0},
   {"menu_mouse_enable", 0, "action_bind_sublabel_mouse_enable", 0},
   {"menu_pointer_enable", 0, "action_bind_sublabel_pointer_enable", 0},
   {"kgui_internal_upscale_level", 0, "action_bind_sublabel_menu_kgui_internal_upscale_level", 0},
   {"menu_navigation_wraparound_enable", 0, "action_bind_sublabel_navigation_wraparound", 0},
   {"menu_show_advanced_settings", 0, "action_bind_sublabel_show_advanced_settings", 0},
   {"xmb_font", 0, "action_bind_sublabel_menu_font", 0},
   {"xmb_theme", 0, "action_bind_sublabel_xmb_icon_theme", 0},
   {"xmb_main_menu_enable_settings", 0, "action_bind_sublabel_main_menu_enable_settings", 0},
   {"menu_show_rewind_settings", 0, "action_bind_sublabel_content_show_rewind", 0},
   {"menu_show_latency_settings", 0, "action_bind_sublabel_content_show_latency", 0},
   {"menu_show_overlay_settings", 0, "action_bind_sublabel_content_show_overlays", 0},
   {"content_show_settings", 0, "action_bind_sublabel_menu_settings_tab", 0},
   {"content_show_settings_password", 0, "action_bind_sublabel_menu_settings_tab_enable_password", 0},
   {"content_show_favorites", 0, "action_bind_sublabel_menu_favorites_tab", 0},
   {"content_show_images", 0, "action_bind_sublabel_menu_images_tab", 0},
   {"content_show_music", 0, "action_bind_sublabel_menu_music_tab", 0},
   {"content_show_video", 0, "action_bind_sublabel_menu_video_tab", 0},
   {"content_show_netplay", 0, "action_bind_sublabel_menu_netplay_tab", 0},
   {"content_show_history", 0, "action_bind_sublabel_menu_history_tab", 0},
   {"content_show_add", 0, "action_bind_sublabel_menu_import_content_tab", 0},
   {"content_show_playlists", 0, "action_bind_sublabel_menu_playlist_tabs", 0},
   {"xmb_ribbon_enable", 0, "action_bind_sublabel_menu_ribbon_enable", 0},
   {"left thumbnails", 0, "action_bind_sublabel_left_thumbnails", 0},
   {"kgui_thumbnail_downscaler", 0, "action_bind_sublabel_menu_kgui_thumbnail_downscaler", 0},
   {"menu_timedate_enable", 0, "action_bind_sublabel_timedate_enable", 0},
   {"menu_timedate_style", 0, "action_bind_sublabel_timedate_style", 0},
   {"menu_battery_level_enable", 0, "action_bind_sublabel_battery_level_enable", 0},
   {"materialui_menu_color_theme", 0, "action_bind_sublabel_menu_color_theme", 0},
   {"quick_menu_show_start_recording", 1237, "action_bind_sublabel_quick_menu_start_recording", 0},
   {"quick_menu_show_stop_recording", 0, "action_bind_sublabel_quick_menu_stop_recording", 0},
   {"quick_menu_show_start_streaming", 1243, "action_bind_sublabel_quick_menu_start_streaming", 0},
   {"quick_menu_show_stop_streaming", 0, "action_bind_sublabel_quick_menu_stop_streaming", 0},
   {"menu_navigation_browser_filter_supported_extensions_enable", 0, "action_bind_sublabel_filter_supported_extensions",
    0},
   {"favorites_add", 0, "action_bind_sublabel_add_to_favorites", 0},
   {nullptr, 1365, "action_bind_sublabel_menu_views_settings_list", 0},
   {nullptr, 1368, "action_bind_sublabel_quick_menu_views_settings_list", 0},
   {"menu_settings", 0, "action_bind_sublabel_menu_settings_list", 0},
   {"user_interface_settings", 0, "action_bind_sublabel_user_interface_settings_list", 0},
   {nullptr, 1380, "action_bind_sublabel_power_management_settings_list", 0},
   {"kelo_achievements_settings", 0, "action_bind_sublabel_zavod_achievements_settings_list", 0},
   {"menu_file_browser_settings", 0, "action_bind_sublabel_menu_filebrowser_settings", 0},
   {"wifi_settings", 0, "action_bind_sublabel_wifi_settings_list", 0},
   {"user_settings", 0, "action_bind_sublabel_user_settings_list", 0},
   {"directory_settings", 0, "action_bind_sublabel_directory_settings_list", 0},
   {"privacy_settings", 0, "action_bind_sublabel_privacy_settings_list", 0},
   {"midi_settings", 0, "action_bind_sublabel_midi_settings_list", 0},
   {"network_settings", 0, "action_bind_sublabel_network_settings_list", 0},
   {nullptr, 1410, "action_bind_sublabel_netplay_lan_scan_settings_list", 0},
   {"kelo_achievements", 0, "action_bind_sublabel_accounts_zavod_achievements", 0},
   {"refresh_rooms", 0, "action_bind_sublabel_netplay_refresh_rooms", 0},
   {"add_content", 0, "action_bind_sublabel_add_content_list", 0},
   {"configurations_list", 0, "action_bind_sublabel_configurations_list_list", 0},
   {"load_content", 0, "action_bind_sublabel_content_list", 0},
   {"load_special", 0, "action_bind_sublabel_content_special", 0},
   {"frame_throttle_settings", 0, "action_bind_sublabel_frame_throttle_settings_list", 0},
   {"menu_core_enable", 0, "action_bind_sublabel_core_enable", 0},
   {"menu_netplay_enable_host", 0, "action_bind_sublabel_netplay_enable_host", 0},
   {"menu_netplay_enable_client", 0, "action_bind_sublabel_netplay_enable_client", 0},
   {"menu_netplay_disconnect", 0, "action_bind_sublabel_netplay_disconnect", 0},
   {"menu_pause_kelora", 0, "action_bind_sublabel_pause_kelora", 0},
   {"audio_mute_enable", 0, "action_bind_sublabel_audio_mute", 0},
   {"audio_mixer_mute_enable", 0, "action_bind_sublabel_audio_mixer_mute", 0},
   {"savestate", 0, "action_bind_sublabel_save_state", 0},
   {"loadstate", 0, "action_bind_sublabel_load_state", 0},
   {"undoloadstate", 0, "action_bind_sublabel_undo_load_state", 0},
   {"undosavestate", 0, "action_bind_sublabel_undo_save_state", 0},
   {"savestate_thumbnails", 0, "action_bind_sublabel_savestate_thumbnail_enable", 0},
   {"netplay_input_latency_frames_min", 0, "action_bind_sublabel_input_latency_frames", 0},
   {"netplay_input_latency_frames_range", 0, "action_bind_sublabel_input_latency_frames_range", 0},
   {"input_overlay_scale", 0, "action_bind_sublabel_overlay_scale", 0},
   {"input_overlay", 0, "action_bind_sublabel_overlay_preset", 0},
   {"input_overlay_opacity", 0, "action_bind_sublabel_overlay_opacity", 0},
   {"rewind_enable", 0, "action_bind_sublabel_rewind", 0},
   {"input_joypad_driver", 0, "action_bind_sublabel_joypad_driver", 0},
   {"dynamic_wallpapers_directory", 0, "action_bind_dynamic_wallpapers_directory", 0},
   {"thumbnails_directory", 0, "action_bind_thumbnails_directory", 0},
   {"video_shader_num_passes", 0, "action_bind_sublabel_shader_num_passes", 0},
   {"input_settings", 0, "action_bind_sublabel_input_settings_list", 0},
   {"stdin_commands", 0, "action_bind_sublabel_stdin_cmd_enable", 0},
   {"check_for_missing_firmware", 0, "action_bind_sublabel_dummy_check_missing_firmware", 0},
   {"buildbot_assets_url", 0, "action_bind_sublabel_core_updater_buildbot_assets_url", 0},
   {"unload_core", 0, "action_bind_sublabel_close_content", 0},
   {"load_core", 0, "action_bind_sublabel_core_list", 0},
   {"sideload_core", 0, "action_bind_sublabel_sideload_core_list", 0},
   {"netplay", 0, "action_bind_sublabel_netplay_settings", 0},
   {nullptr, 2692, "action_bind_sublabel_pause_hardcode_mode", 0},
   {nullptr, 2695, "action_bind_sublabel_resume_hardcode_mode", 0},
   {"video_shader_parameters", 0, "action_bind_sublabel_shader_parameters", 0},
   {"video_shader_preset_parameters", 0, "action_bind_sublabel_shader_preset_parameters", 0},
   {"core_disk_options", 0, "action_bind_sublabel_disk_options", 0},
   {nullptr, 2719, "action_bind_sublabel_disk_index", 0},
   {"video_shader_preset", 0, "action_bind_sublabel_shader_preset", 0},
   {"cheat_database_path", 0, "action_bind_sublabel_cheatfile_directory", 0},
   {"content_database_path", 0, "action_bind_sublabel_database_directory", 0},
   {"playlist_directory", 0, "action_bind_sublabel_playlists_directory", 0},
   {"video_shader_dir", 0, "action_bind_sublabel_video_shader_directory", 0},
   {"video_filter_dir", 0, "action_bind_sublabel_video_filter_directory", 0},
   {"audio_filter_dir", 0, "action_bind_sublabel_audio_filter_directory", 0},
   {"kelora_dir_path", 0, "action_bind_sublabel_core_directory", 0},
   {"kelora_info_path", 0, "action_bind_sublabel_core_info_directory", 0},
   {"kgui_config_directory", 0, "action_bind_kgui_config_directory", 0},
   {"joypad_autoconfig_dir", 0, "action_bind_sublabel_joypad_autoconfig_directory", 0},
   {"driver_settings", 0, "action_bind_sublabel_driver_settings_list", 0},
   {"video_settings", 0, "action_bind_sublabel_video_settings_list", 0},
   {"crt_switchres_settings", 0, "action_bind_sublabel_crt_switchres_settings_list", 0},
   {"audio_settings", 0, "action_bind_sublabel_audio_settings_list", 0},
   {"audio_mixer_settings", 0, "action_bind_sublabel_mixer_settings_list", 0},
   {"latency_settings", 0, "action_bind_sublabel_latency_settings_list", 0},
   {"core_settings", 0, "action_bind_sublabel_core_settings_list", 0},
   {nullptr, 2858, "action_bind_sublabel_configuration_settings_list", 0},
   {"logging_settings", 0, "action_bind_sublabel_logging_settings_list", 0},
   {"saving_settings", 0, "action_bind_sublabel_saving_settings_list", 0},
   {"recording_settings", 0, "action_bind_sublabel_recording_settings_list", 0},
   {"playlist_settings", 0, "action_bind_sublabel_playlist_settings_list", 0},
   {"video_shader_watch_files", 0, "action_bind_sublabel_shader_watch_for_changes", 0},
   {"onscreen_display_settings", 0, "action_bind_sublabel_onscreen_display_settings_list", 0},
   {"onscreen_overlay_settings", 0, "action_bind_sublabel_onscreen_overlay_settings_list", 0},
   {"onscreen_notifications_settings", 0, "action_bind_sublabel_onscreen_notifications_settings_list", 0},
   {"select_from_collection", 0, "action_bind_sublabel_content_collection_list", 0},
   {"video_shader_preset_save_as", 0, "action_bind_sublabel_shader_preset_save_as", 0},
   {nullptr, 2989, "action_bind_sublabel_shader_preset_save_core", 0},
   {nullptr, 2992, "action_bind_sublabel_shader_preset_save_game", 0},
   {nullptr, 2995, "action_bind_sublabel_shader_preset_save_parent", 0},
   {"content_directory", 0, "action_bind_sublabel_content_dir", 0},
   {"video_window_save_position", 0, "action_bind_sublabel_video_save_window_position", 0},
   // Another label's help text, or a message of their own.
   {"audio_add_to_mixer_and_collection", 0, "menu_action_sublabel_setting_audio_mixer_add_to_mixer", 295},
   {"audio_add_to_mixer_and_collection_and_play", 0, "menu_action_sublabel_setting_audio_mixer_add_to_mixer_and_play",
    298},
   {"1_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"2_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"3_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"4_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"5_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"6_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"7_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"8_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"9_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"10_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"11_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"12_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"13_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"14_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"15_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"16_input_binds_list", 0, "action_bind_sublabel_user_bind_settings", 739},
   {"video_scale", 0, "action_bind_sublabel_video_window_scale", 970},
   {"xmb_menu_color_theme", 0, "action_bind_sublabel_menu_color_theme", 1190},
   {nullptr, 1337, "action_bind_sublabel_menu_throttle_framerate", 1420},
   {"information_list", 0, "action_bind_sublabel_information_list_list", 3304},
   {"core_updater_list", 0, "action_bind_sublabel_download_core", 2645},
   {"database_manager_list", 0, "action_bind_sublabel_database_manager", 2729},
   {"cursor_manager_list", 0, "action_bind_sublabel_cursor_manager", 2732},
   {"rewind_settings", 0, "action_bind_sublabel_input_meta_rewind", 1927},
   {nullptr, 2879, "action_bind_sublabel_input_meta_cheat_details", 1930},
   {nullptr, 2882, "action_bind_sublabel_input_meta_cheat_search", 1933},
   {"ostrel_services", 0, "action_bind_sublabel_services_settings_list", 3305},
   {"resume", 0, "action_bind_sublabel_resume_content", 2968},
   // Composed from what the row stands for.
   {"cheevos_unlocked_entry", 0, "action_bind_sublabel_cheevos_entry", 0, action_bind_sublabel_cheevos_entry},
   {"cheevos_unlocked_entry_hardcore", 0, "action_bind_sublabel_cheevos_entry", 0, action_bind_sublabel_cheevos_entry},
   {"cheevos_locked_entry", 0, "action_bind_sublabel_cheevos_entry", 0, action_bind_sublabel_cheevos_entry},
   {nullptr, MSG_SYSTEM_INFO_CONTROLLER_ENTRY, "action_bind_sublabel_systeminfo_controller_entry", 0,
    action_bind_sublabel_systeminfo_controller_entry},
   {"connect_room", 0, "action_bind_sublabel_netplay_room", 0, action_bind_sublabel_netplay_room},
   {"playlist_entry", 0, "action_bind_sublabel_playlist_entry", 0, action_bind_sublabel_playlist_entry},
   {"subsystem_add", 0, "action_bind_sublabel_subsystem_add", 0, action_bind_sublabel_subsystem_add},
   {"subsystem_load", 0, "action_bind_sublabel_subsystem_load", 0, action_bind_sublabel_subsystem_load},

};

enum
{
   // Serves both as the end of the loop over the table and as the "no row" mark in the map. It
   // therefore has to fit in the map's 16-bit elements; past 65535 the mark would be cut and the
   // loop counter would wrap.
   SUBLABEL_ROW_COUNT = sizeof(sublabel_rows) / sizeof(sublabel_rows[0])
};

// The row of each label enum, SUBLABEL_ROW_COUNT for none; made once.
static const std::array<uint16_t, MSG_ENUM_COUNT> &sublabel_row_of(void)
{
   // A static local set by a lambda is initialised the first time control gets here, and the
   // language guarantees it happens once even with several threads. Later calls cost a single
   // array access instead of a search by label string.
   static const std::array<uint16_t, MSG_ENUM_COUNT> row_of = [] {
      std::array<uint16_t, MSG_ENUM_COUNT> map;
      // Row 0 is a real row, so 0 can't mean "none". A local std::array also starts with
      // indeterminate values, so without this fill, enums that have no row would lead to arbitrary
      // ones.
      map.fill(SUBLABEL_ROW_COUNT);
      for (uint16_t r = 0; r < SUBLABEL_ROW_COUNT; r++)
      {
         const struct sublabel_row *row = &sublabel_rows[r];
         // The number is tried first and the label is looked up only without one, which is what
         // keeps a null label from reaching msg_label_enum.
         msg_enum e = row->enum_idx ? row->enum_idx : msg_label_enum(row->label);
         // Enum 0 stands for no label, so a row that resolves to it is left out of the map and
         // can't be reached. The upper bound guards the write into the array.
         if (e && e < MSG_ENUM_COUNT)
            map[e] = r;
      }
      return map;
   }();
   return row_of;
}

// Gives a pointer into the static table, valid for the whole run, or null when the label has no
// row. Both menu_bind_sublabel and action_bind_sublabel_fixed go through here, so the binding and
// the text shown later come from the same row.
static const struct sublabel_row *sublabel_row_find(msg_enum enum_idx)
{
   // The array's index operator makes no check of its own, so a number past the catalogue has to
   // be stopped here.
   if (enum_idx >= MSG_ENUM_COUNT)
      return NULL;
   uint16_t r = sublabel_row_of()[enum_idx];
   return r < SUBLABEL_ROW_COUNT ? &sublabel_rows[r] : NULL;
}

// The fixed text of the row's label enum, found through the row's record.
static int action_bind_sublabel_fixed(struct file_list *list, unsigned, unsigned i, const char *, const char *, char *s,
                                      size_t len)
{
   // The signature passes no label enum, so it has to be fetched from the callbacks record
   // attached to the list entry. A missing list, an index past its end or an entry without a
   // record leaves s untouched.
   if (!list || i >= list->size || !list->entries[i].action_data)
      return 0;
   // action_data is an untyped pointer, and the cast holds only for lists whose entries carry a
   // menu_entry_callbacks record. Attaching other data to the entries would make this read a wrong
   // enum.
   msg_enum enum_idx = ((const struct menu_entry_callbacks *)list->entries[i].action_data)->enum_idx;
   // The table is searched again at display time because one function serves all rows with a fixed
   // text and is not told which row it was bound for. A record whose enum has since changed to one
   // without a row writes nothing.
   const struct sublabel_row *row = sublabel_row_find(enum_idx);
   if (row)
      strlcpy(s, msg_text_get(row->msg ? row->msg : enum_idx + 1), len);
   return 0;
}

// Returns 0 when one of the mixer ranges or a table row decides the binding, and -1 when the label
// has no row. The -1 does not undo anything: the default, or a remap, keyboard or cheat callback
// bound on the way, stays in cbs. A later binding replaces an earlier one, so the order of the
// steps sets which wins.
int menu_bind_sublabel(struct menu_entry_callbacks *cbs, unsigned type)
{
   struct type_range
   {
      // Both ends are included, so 530 to 549 covers twenty types.
      unsigned first, last;
      menu_label_t sublabel;
      const char *ident;
   };
// The # operator turns the callback's name into its string, so the function and the name recorded
// for it can't drift apart. The macro is undefined right after the table to keep so general a name
// from leaking into later code.
#define RANGE(first, last, name) \
   {                             \
      first, last, name, #name   \
   }
   // One block of twenty types per action, one type for each mixer slot. The blocks run without a
   // gap from 530 to 649 and don't overlap, so the order of the rows here has no effect: type 575
   // falls in 570 to 589, the play action, and no other.
   static const struct type_range mixer_actions[] = {
      RANGE(570, 589, menu_action_sublabel_setting_audio_mixer_stream_play),
      RANGE(590, 609, menu_action_sublabel_setting_audio_mixer_stream_play_looped),
      RANGE(610, 629, menu_action_sublabel_setting_audio_mixer_stream_play_sequential),
      RANGE(550, 569, menu_action_sublabel_setting_audio_mixer_stream_remove),
      RANGE(530, 549, menu_action_sublabel_setting_audio_mixer_stream_stop),
      RANGE(630, 649, menu_action_sublabel_setting_audio_mixer_stream_volume),
   };
#undef RANGE

   // Bound before anything is tested, so that cbs has a callable sublabel on each way out of this
   // function, including the one that returns -1.
   MENU_CBS_BIND(cbs, sublabel, action_bind_sublabel_generic, "action_bind_sublabel_generic");
   // The keyboard block ends far above the mixer actions, so a type found here can't match any of
   // them and the loop is skipped. There is no return: a table row for the label can still replace
   // this binding.
   if (type >= SUBLABEL_KBD_FIRST && type <= SUBLABEL_KBD_LAST)
      MENU_CBS_BIND(cbs, sublabel, action_bind_sublabel_remap_kbd_sublabel, "action_bind_sublabel_remap_kbd_sublabel");
   else
      for (const struct type_range &r : mixer_actions)
         if (type >= r.first && type <= r.last)
         {
            // Returns at once, so for the mixer's actions the type decides alone and the label
            // enum is not looked at.
            MENU_CBS_BIND(cbs, sublabel, r.sublabel, r.ident);
            return 0;
         }
   // The upper end is the start of the keyboard block, which keeps the two remap ranges apart.
   // Like the cheat range below, it falls through to the table lookup, so a label with a row of
   // its own takes precedence over the type.
   if (type >= SUBLABEL_REMAP_FIRST && type < SUBLABEL_KBD_FIRST)
      MENU_CBS_BIND(cbs, sublabel, action_bind_sublabel_remap_sublabel, "action_bind_sublabel_remap_sublabel");
   if (type >= SUBLABEL_CHEAT_FIRST && type <= SUBLABEL_CHEAT_LAST)
      MENU_CBS_BIND(cbs, sublabel, action_bind_sublabel_cheat_desc, "action_bind_sublabel_cheat_desc");
   // These rows stand for the slots themselves, ahead of the blocks for their actions. Here too
   // the type is final and the label is not consulted.
   if (type >= SUBLABEL_MIXER_FIRST && type <= SUBLABEL_MIXER_LAST)
   {
      MENU_CBS_BIND(cbs, sublabel, action_bind_sublabel_audio_mixer_stream, "action_bind_sublabel_audio_mixer_stream");
      return 0;
   }

   // An enum of 0 means the row has no label, and such a row ends with -1 whatever its type was,
   // unless a mixer range has already returned. The lookup also gives null for labels that are not
   // in the table.
   const struct sublabel_row *row = cbs->enum_idx ? sublabel_row_find(cbs->enum_idx) : NULL;
   if (!row)
      return -1;
   // A composing callback is bound directly, while the rows with a fixed text share one function
   // that finds its message later. The ident comes from the row in both cases.
   MENU_CBS_BIND(cbs, sublabel, row->compose ? row->compose : action_bind_sublabel_fixed, row->ident);
   return 0;
}
