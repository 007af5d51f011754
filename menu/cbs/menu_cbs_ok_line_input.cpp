/*
 * Opens the menu's line input for a file name, a playlist label, a password or a passphrase, and
 * acts on the text once it is complete. Each such action gives line_input_open a title, the row's
 * label and type, an index and a done callback. The callback receives only the text, so it reads
 * the label and index back from the shared line input state before closing it. The exception is
 * action_ok_option_create, which asks for nothing and writes the core options file at once.
 */
#include <string.h>
#include <windows.h>

#include "cheat_manager.h"
#include "config/configuration.h"
#include "content/playlist.h"
#include "input/input_front.h"
#include "input/input_keyboard.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/vfs/vfs.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_dialog.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "menu/menu_shader.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "run/runloop_msg.h"

// The ok actions that ask for a line of text, and what each does with the
// line typed.

static void line_input_msg(msg_enum msg)
{
   runloop_msg_queue_push(msg_text_get(msg), 1, 100, true);
}

// The text typed lives in the keyboard's line until the next line opens:
// a password or passphrase is wiped there once used.
static void line_input_wipe(void)
{
   const struct input_keyboard_line *line = menu_line_input_get_ptr()->line;
   // SecureZeroMemory is used because a compiler may drop a plain memset on memory that is not
   // read again.
   if (line && line->buffer)
      SecureZeroMemory(line->buffer, line->size);
}

// The label decides what the text means: if it names a setting, the text becomes that setting's
// value, otherwise it is the name to save the shader preset under. An empty label reports an
// error, while empty text just closes the input.
static void line_input_done_preset(void *, const char *text)
{
   const char *setting = menu_line_input_get_ptr()->setting;
   if (!str_is_empty(text))
   {
      if (!*setting)
         line_input_msg(MSG_ERROR_SAVING_SHADER_PRESET);
      else if (setting_lookup_by_name(setting))
         menu_setting_set_by_name(setting, text);
      else
         line_input_msg(menu_shader_write_preset(text, false, false) ? MSG_SHADER_PRESET_SAVED_SUCCESSFULLY
                                                                     : MSG_ERROR_SAVING_SHADER_PRESET);
   }
   menu_line_input_close();
}

// A label that names a setting sends the text there; any other non-empty label saves the cheats
// under that name in the cheat database path. Empty text, an empty label or missing settings save
// nothing, and the input still closes.
static void line_input_done_cheat_file(void *, const char *text)
{
   const char *setting = menu_line_input_get_ptr()->setting;
   if (!str_is_empty(text) && *setting)
   {
      if (setting_lookup_by_name(setting))
         menu_setting_set_by_name(setting, text);
      else if (const struct settings *settings = config_get_ptr())
         cheat_manager_save(text, settings->paths.cheat_database_path, true);
   }
   menu_line_input_close();
}

// Writes the new label to the cached playlist and, if menu_playlist_kept gives a different one, to
// that as well, so that both agree. The playlist is fetched when the text is done, not when the
// input opened, so the index is checked against its present size.
static void line_input_done_rename(void *, const char *text)
{
   struct playlist *shown = playlist_get_cached();
   struct playlist *kept = menu_playlist_kept(shown);
   unsigned index = menu_line_input_get_ptr()->index;
   if (!str_is_empty(text) && shown && index < shown->size)
   {
      playlist_update_entry_write(shown, index, text, NULL, NULL);
      // The kept playlist has its own size: index 7 is skipped here if it holds only 5 entries. It
      // is read without a null test, so menu_playlist_kept must return a playlist whenever shown
      // is one.
      if (kept != shown && index < kept->size)
         playlist_update_entry_write(kept, index, text, NULL, NULL);
   }
   menu_line_input_close();
}

// Byte for byte, without stopping at the first difference; an empty
// configured password matches nothing.
static bool menu_password_matches(const char *typed, const char *configured)
{
   if (str_is_empty(typed) || str_is_empty(configured))
      return false;
   size_t length = strlen(configured);
   // Equal lengths let the loop index both strings with one counter. A different length is refused
   // at once.
   if (strlen(typed) != length)
      return false;
   // Collects the differing bits of all positions. For "abc" against "abd" the last pair gives
   // 0x63 ^ 0x64 = 0x07, so the result is not 0; equal bytes add nothing and cannot clear a bit
   // already set.
   unsigned char difference = 0;
   for (size_t i = 0; i < length; i++)
      difference |= (unsigned char)(typed[i] ^ configured[i]);
   return difference == 0;
}

// A password that unlocks: the flag takes unlocked, and the menu is built
// again with what it now shows.
static void line_input_password_check(const char *text, const char *configured, bool *flag, bool unlocked,
                                      msg_enum correct, msg_enum incorrect)
{
   // Empty text counts as giving up: neither message is shown and the flag stays as it is.
   if (!str_is_empty(text))
   {
      if (menu_password_matches(text, configured))
      {
         *flag = unlocked;
         bool nonblocking = false;
         menu_entries_control(ENTRIES_REQ_SET_REFRESH, &nonblocking);
         line_input_msg(correct);
      }
      else
         line_input_msg(incorrect);
   }
   // The wipe has to follow the comparison, because text can lie in the very buffer being cleared,
   // and it precedes the close while the input state is still in use.
   line_input_wipe();
   menu_line_input_close();
}

// Unlocking here means turning kiosk mode off, so the flag takes false. The settings password
// below works the other way round and sets its flag to true.
static void line_input_done_kiosk(void *, const char *text)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return menu_line_input_close();
   line_input_password_check(text, settings->paths.kiosk_mode_password, &settings->bools.kiosk_mode_enable, false,
                             MSG_INPUT_KIOSK_MODE_PASSWORD_OK, MSG_INPUT_KIOSK_MODE_PASSWORD_NOK);
}

static void line_input_done_settings(void *, const char *text)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return menu_line_input_close();
   line_input_password_check(text, settings->paths.content_show_settings_password,
                             &settings->bools.content_show_settings, true, MSG_INPUT_ENABLE_SETTINGS_PASSWORD_OK,
                             MSG_INPUT_ENABLE_SETTINGS_PASSWORD_NOK);
}

// Unlike the other callbacks, this one also acts on empty or null text and tries to connect with
// an empty passphrase. The index is the row's idx from when the input was opened.
static void line_input_done_wifi(void *, const char *text)
{
   wifi_driver_connect_ssid(menu_line_input_get_ptr()->index, text ? text : "");
   line_input_wipe();
   menu_line_input_close();
}

// Fields of the request not set here stay zero. Returns 0 if the input started and -1 if not; in
// both cases the text is handled later, by done.
static int line_input_open(const char *title, const char *label, unsigned type, size_t index, bool secret,
                           input_keyboard_line_complete_t done)
{
   struct menu_line_input_request request = {};
   request.title = title;
   request.setting = label;
   request.type = type;
   request.index = (unsigned)index;
   request.secret = secret;
   request.cb = done;
   return menu_line_input_start(&request) ? 0 : -1;
}

int action_ok_shader_preset_save_as(const char *, const char *label, unsigned type, size_t idx, size_t)
{
   return line_input_open(msg_text_get(MSG_INPUT_PRESET_FILENAME), label, type, idx, false, line_input_done_preset);
}

int action_ok_cheat_file_save_as(const char *, const char *label, unsigned type, size_t idx, size_t)
{
   return line_input_open(msg_text_get(MSG_INPUT_CHEAT_FILENAME), label, type, idx, false, line_input_done_cheat_file);
}

// Passes entry_idx rather than idx, because the callback uses the index as a position in the
// playlist.
int action_ok_rename_entry(const char *, const char *label, unsigned type, size_t, size_t entry_idx)
{
   return line_input_open(msg_text_get(MSG_INPUT_RENAME_ENTRY), label, type, entry_idx, false, line_input_done_rename);
}

int action_ok_disable_kiosk_mode(const char *, const char *label, unsigned type, size_t, size_t entry_idx)
{
   return line_input_open(msg_text_get(MSG_INPUT_KIOSK_MODE_PASSWORD), label, type, entry_idx, true,
                          line_input_done_kiosk);
}

int action_ok_enable_settings(const char *, const char *label, unsigned type, size_t, size_t entry_idx)
{
   return line_input_open(msg_text_get(MSG_INPUT_ENABLE_SETTINGS_PASSWORD), label, type, entry_idx, true,
                          line_input_done_settings);
}

// The catalogue has no text of its own for this title.
int action_ok_wifi(const char *, const char *label, unsigned type, size_t idx, size_t)
{
   return line_input_open("Passphrase", label, type, idx, true, line_input_done_wifi);
}

// A file that is there but cannot be read is left alone: it may hold the
// user's options.
int action_ok_option_create(const char *, const char *, unsigned, size_t, size_t)
{
   char path[PATH_MAX_LENGTH];
   if (!core_options_game_path(path, sizeof(path), true))
   {
      line_input_msg(MSG_ERROR_SAVING_CORE_OPTIONS_FILE);
      return 0;
   }
   // Only a missing file starts from an empty configuration. An existing one is loaded and written
   // back, so the options in it survive, and a failed load leaves conf null and ends in the error
   // message.
   bool exists = vfs_stat(path, NULL) & KELO_VFS_STAT_VALID;
   struct config_file *conf = exists ? config_file_load(path, 0, NULL) : config_file_new_from_string("");
   if (conf && config_file_write(conf, path, true))
   {
      line_input_msg(MSG_CORE_OPTIONS_FILE_CREATED_SUCCESSFULLY);
      // The path is registered only after the write succeeded, so it does not point to a file that
      // could not be written.
      frontend_path_set(FRONTEND_PATH_CORE_OPTIONS, path);
   }
   else
      line_input_msg(MSG_ERROR_SAVING_CORE_OPTIONS_FILE);
   // Reached with a null conf when loading failed, so config_file_free has to accept null.
   config_file_free(conf);
   return 0;
}
