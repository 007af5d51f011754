/*
 * Applies a chosen file or folder to whatever the chooser was opened for: a shader, a
 * configuration, cheats, a core, a wallpaper or a plain path setting. The generated handlers pass
 * their kind to menu_ok_generic_action, which builds the full path from the top menu level, runs
 * the kind through load_set_apply and then pops to the level listed for it in load_set_targets.
 * The pop is skipped when the kind failed in a way that should keep the chooser open, or has
 * already rebuilt the menu. Installing a core also uses the file copy defined here.
 */
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cheat_manager.h"
#include "command.h"
#include "config/configuration.h"
#include "config/configuration_file.h"
#include "content/content.h"
#include "content/save_file.h"
#include "content_load.h"
#include "gfx/video_shader_parse.h"
#include "input/input_remapping.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "menu/menu_setting.h"
#include "menu/menu_shader.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "runloop.h"
#include "tasks/task_image.h"

// Confirming a file in a chooser: the file is applied by its kind, then the
// menu goes back to the level that opened the chooser.

enum
{
   LOAD_SET_TYPE_SETTINGS = 102, // the main menu's level
   LOAD_SET_COPY_CHUNK = 1 << 20
};

// Puts the reason in the caller's buffer and returns false, so a failing step can report and leave
// in one statement. error must point to a buffer of size bytes.
static bool file_copy_fail(char *error, size_t size, const char *text)
{
   strlcpy(error, text, size);
   return false;
}

// The same file under two spellings (case, separators, "..") is one file.
static bool file_copy_same_file(const char *source, const char *destination)
{
   // Both paths are resolved in local copies, because path_resolve_realpath works in place and the
   // caller still needs its own strings.
   char a[PATH_MAX_LENGTH], b[PATH_MAX_LENGTH];
   strlcpy(a, source, sizeof(a));
   strlcpy(b, destination, sizeof(b));
   path_resolve_realpath(a, sizeof(a));
   path_resolve_realpath(b, sizeof(b));
   return strcasecmp(a, b) == 0;
}

// The copy goes to a temporary file beside the destination, which takes the
// destination's place only once every byte is written and the file closed:
// a failed copy leaves the old file as it was and nothing half-written.
bool menu_file_copy(const char *source, const char *destination, char *error, size_t error_size)
{
   // A null source and a null destination give the same message. This and the same-file test come
   // before any file is opened, so these exits have nothing to close.
   if (!source || !destination)
      return file_copy_fail(error, error_size, "unable to open source file");
   if (file_copy_same_file(source, destination))
      return file_copy_fail(error, error_size, "source and destination are the same file");
   char temporary[PATH_MAX_LENGTH + 8];
   if (!save_file_temporary_path(destination, temporary, sizeof(temporary)))
      return file_copy_fail(error, error_size, "unable to open destination file");

   file_stream *in = file_stream_open(source, KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   if (!in)
      return file_copy_fail(error, error_size, "unable to open source file");
   file_stream *out = file_stream_open(temporary, KELO_VFS_MODE_WRITE, KELO_VFS_HINT_NONE);
   if (!out)
   {
      // The source is already open at this point and has to be closed before leaving.
      file_stream_close(in);
      return file_copy_fail(error, error_size, "unable to open destination file");
   }

   // The buffer of 1 << 20, or 1048576, bytes lives on the heap, as it would take up too much of a
   // thread's stack.
   std::vector<unsigned char> buffer(LOAD_SET_COPY_CHUNK);
   const char *failure = NULL;
   for (;;)
   {
      // A file of 2621440 bytes is read as 1048576, 1048576 and 524288 bytes, and the read that
      // returns 0 ends the loop. An error is tested before the zero, so a broken read is not taken
      // for the end of the file.
      int64_t got = file_stream_read(in, buffer.data(), (int64_t)buffer.size());
      if (got < 0 || file_stream_error(in))
      {
         failure = "error reading file\n";
         break;
      }
      if (got == 0)
         break;
      // Writing fewer bytes than were read counts as a failure, for instance when the disk is
      // full.
      if (file_stream_write(out, buffer.data(), got) != got || file_stream_error(out))
      {
         failure = "error writing to file\n";
         break;
      }
   }
   file_stream_close(in);
   // The close runs whatever happened before, as it stands first in the test. Its own error counts
   // too, since buffered bytes may be written only now; an earlier reason is kept over this one.
   if (file_stream_close(out) != 0 && !failure)
      failure = "error writing to file\n";
   // Reached only with a closed file and no failure so far. After a failed commit the temporary
   // file is removed like after any other failure.
   if (!failure && !save_file_commit(temporary, destination))
      failure = "error writing to file\n";
   if (failure)
   {
      file_stream_delete(temporary);
      return file_copy_fail(error, error_size, failure);
   }
   return true;
}

static void load_set_sideload(const char *path)
{
   const struct settings *settings = config_get_ptr();
   char destination[PATH_MAX_LENGTH];
   // The core keeps its file name and goes into the program's directory; for "D:\new\x.dll" only
   // "x.dll" is joined to it.
   path_join(destination, settings ? settings->paths.kelora_directory : "", path_basename(path), sizeof(destination));
   char error[4096] = "";
   if (menu_file_copy(path, destination, error, sizeof(error)))
   {
      const char *text = msg_text_get(MSG_CORE_INSTALLATION_SUCCESSFUL);
      runloop_msg_queue_push(text, 1, 100, true);
      log_info("[sideload] %s\n", text);
      return;
   }
   // The user sees the general message, while the exact reason from menu_file_copy goes to the
   // log.
   const char *text = msg_text_get(MSG_CORE_INSTALLATION_FAILED);
   runloop_msg_queue_push(text, 1, 100, true);
   log_error("[sideload] %s: %s\n", text, error);
   log_error("%s\n", text);
}

// Another configuration file: the current one is saved when asked to, the
// core starts again with the new one. -1 when it did (the menu was rebuilt).
static int load_set_config(const char *path)
{
   menu_state_get_ptr()->msg_force = true;
   const char *current = frontend_path_get(FRONTEND_PATH_CONFIG);
   // Picking the file already in use changes nothing and returns 0, so the caller does the normal
   // pop.
   if (!str_equal(path, current))
   {
      const struct settings *settings = config_get_ptr();
      // The save has to come before the stored path changes, while current still names the old
      // file.
      if (settings && settings->bools.config_save_on_exit && !str_is_empty(current))
         config_save_file(current);
      frontend_path_set(FRONTEND_PATH_CONFIG, path);
      // Reading the configuration is unblocked and the core path cleared before the restart, so
      // the new file can be read and no earlier core is carried over. If the restart fails, 0 is
      // returned and the new path stays set.
      runloop_set_block_config_read(false);
      frontend_path_clear(FRONTEND_PATH_CORE);
      struct content_load_request request = {};
      if (content_reload_core_without_content(&request))
      {
         bool pending = false;
         menu_driver_control(MENU_REQ_NAV_CLEAR, &pending);
         menu_stack_pop_to(NULL, LOAD_SET_TYPE_SETTINGS);
         return -1;
      }
   }
   return 0;
}

// The settings written directly keep at most 4095 characters of the path.
template <size_t N> static void load_set_path(char (&field)[N], const char *path)
{
   // N comes from the array itself, so a plain pointer does not compile here. A field of 256
   // characters keeps 255 of them and the terminator.
   char text[4096];
   strlcpy(text, path, sizeof(text));
   strlcpy(field, text, N);
}

static void load_set_wallpaper(const char *path)
{
   struct settings *settings = config_get_ptr();
   // A file that does not exist leaves the current wallpaper setting as it is.
   if (!settings || !file_stream_exists(path))
      return;
   load_set_path(settings->paths.menu_wallpaper, path);
   if (file_stream_exists(path))
      task_push_image_load(path, menu_image_done_wallpaper);
}

static void load_set_shader_pass(const char *path)
{
   struct video_shader *shader = menu_shader_get();
   struct menu_handle *menu = NULL;
   if (!shader || !menu_driver_control(MENU_REQ_GET_HANDLE, &menu) || !menu)
      return;
   // The menu's selected row is the index of the pass; one beyond the pass array is ignored before
   // it can be used to write.
   size_t pass = menu->selection_ptr;
   if (pass >= VIDEO_SHADER_MAX_PASSES)
      return;
   strlcpy(shader->pass[pass].source, path, sizeof(shader->pass[pass].source));
   // The parameters belong to the shader as a whole, so they are resolved again once one pass has
   // a new source.
   video_shader_resolve_parameters(NULL, shader);
}

static void load_set_remap(const char *path)
{
   // When the file cannot be loaded, the current mapping stays.
   struct config_file *conf = config_file_load(path, 0, NULL);
   if (conf)
      input_remapping_load_file(conf, path);
}

// Where to pop to: a level found by its label, or by its type when the label is null. Rows with a
// label leave the type at 0.
struct load_set_target
{
   const char *label; // NULL: pop to type
   unsigned type;
};

// The level each kind returns to. The filter choosers go back to the list
// that holds their own setting.
static const load_set_target load_set_targets[] = {
   {"shader_options", 0},
   {"shader_options", 0},
   {"recording_settings", 0},
   {"recording_settings", 0},
   {"core_input_remapping_options", 0},
   {"core_cheat_options", 0},
   {NULL, LOAD_SET_TYPE_SETTINGS},
   {NULL, LOAD_SET_TYPE_SETTINGS},
   {NULL, LOAD_SET_TYPE_SETTINGS},
   {NULL, LOAD_SET_TYPE_SETTINGS},
   {NULL, LOAD_SET_TYPE_SETTINGS},
   {"deferred_menu_settings_list", 0},
   {NULL, LOAD_SET_TYPE_SETTINGS},
   {"deferred_video_settings_list", 0},
   {"deferred_audio_settings_list", 0},
   {"deferred_onscreen_overlay_settings_list", 0},
   {"deferred_directory_settings_list", 0},
   {NULL, LOAD_SET_TYPE_SETTINGS},
   {"core_cheat_options", 0},
   {"deferred_menu_settings_list", 0},
};
// The table is indexed by kind, so its rows must follow the order of the enum. This catches a
// missing or extra row but not two swapped ones; add a new kind's row at the matching place.
static_assert(sizeof(load_set_targets) / sizeof(load_set_targets[0]) == MENU_OK_LOAD_SET_KINDS);

// Runs one kind; false when the level must stay (a cheat file that failed).
static bool load_set_apply(enum menu_ok_load_set_kind kind, const char *action_path, const char *menu_label,
                           const struct menu_handle *menu, int *result)
{
   // result keeps the caller's 0 unless a kind sets it. It is separate from the returned bool: a
   // setting that reports an error still lets the menu pop.
   struct settings *settings = config_get_ptr();
   switch (kind)
   {
      case MENU_OK_LOAD_SET_SHADER_PRESET:
      {
         bool is_preset = false;
         // The shader's kind is worked out from the file and handed on with the path, so the
         // preset is applied to the menu's shader as that kind.
         enum video_shader_kind shader_kind = video_shader_parse_type(action_path, &is_preset);
         menu_shader_apply_preset(menu_shader_get(), shader_kind, action_path);
         break;
      }
      case MENU_OK_LOAD_SET_SHADER_PASS:
         load_set_shader_pass(action_path);
         break;
      case MENU_OK_LOAD_SET_STREAM_CONFIG:
         if (settings)
            load_set_path(settings->paths.video_stream_config, action_path);
         break;
      case MENU_OK_LOAD_SET_RECORD_CONFIG:
         if (settings)
            load_set_path(settings->paths.video_record_config, action_path);
         break;
      case MENU_OK_LOAD_SET_REMAP:
         load_set_remap(action_path);
         break;
      case MENU_OK_LOAD_SET_CHEATS:
         // Read before the current list goes: a file that cannot be loaded
         // keeps the cheats the user has.
         if (!cheat_manager_load(action_path, false))
         {
            *result = -1;
            // The chooser stays open, so the user can pick another file at once.
            return false;
         }
         break;
      case MENU_OK_LOAD_SET_DISK_APPEND:
         // The image is appended first and the content resumed after it, so the game runs on with
         // the disk already in the list.
         command_event(EVENT_CMD_DISK_APPEND_IMAGE, (void *)action_path);
         command_event(EVENT_CMD_RESUME, NULL);
         break;
      case MENU_OK_LOAD_SET_SUBSYSTEM_ADD:
         content_add_subsystem_rom(action_path);
         break;
      case MENU_OK_LOAD_SET_CONFIG:
         *result = load_set_config(action_path);
         // Popping again would act on a stack that load_set_config has already brought to the main
         // menu's level.
         if (*result == -1)
            return false; // the menu was cleared and popped already
         break;
      case MENU_OK_LOAD_SET_CORE:
         content_select_core_file(action_path);
         break;
      case MENU_OK_LOAD_SET_SIDELOAD:
         load_set_sideload(action_path);
         break;
      case MENU_OK_LOAD_SET_WALLPAPER:
         load_set_wallpaper(action_path);
         break;
      // These kinds share one step: the label of the chooser's level is the name of the setting
      // that receives the path.
      case MENU_OK_LOAD_SET_PATH:
      case MENU_OK_LOAD_SET_VIDEO_FILTER:
      case MENU_OK_LOAD_SET_AUDIO_FILTER:
      case MENU_OK_LOAD_SET_OVERLAY:
         *result = menu_setting_set_by_name(menu_label, action_path);
         break;
      // For a folder the setting's name comes from the menu handle, not from the label of the
      // level on screen.
      case MENU_OK_LOAD_SET_USE_DIRECTORY:
         *result = menu_setting_set_by_name(menu->filebrowser_label, action_path);
         break;
      case MENU_OK_LOAD_SET_CHEATS_APPEND:
         // True adds the file's cheats to the list, where the kind above passes false to replace
         // it.
         if (!cheat_manager_load(action_path, true))
         {
            *result = -1;
            return false;
         }
         break;
      case MENU_OK_LOAD_SET_KGUI_THEME:
         if (settings)
            load_set_path(settings->paths.kgui_menu_theme_preset, action_path);
         break;
      default:
         break;
   }
   return true;
}

// Common end of the choosers: finds the menu, builds the path, applies it and pops. Returns -1
// without touching the stack when there is no menu or the kind is out of range; otherwise the
// result is the kind's own.
int menu_ok_generic_action(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx,
                           enum menu_ok_load_set_kind kind)
{
   (void)label;
   (void)type;
   (void)idx;
   (void)entry_idx;
   menu_ok_play_sound();
   struct menu_handle *menu = NULL;
   if (!menu_driver_control(MENU_REQ_GET_HANDLE, &menu) || !menu)
      return -1;
   // The cast turns a negative kind into a huge number, so one comparison guards both ends of the
   // table.
   if ((unsigned)kind >= MENU_OK_LOAD_SET_KINDS)
      return -1;

   // Path and label point into the stack entry and hold only until the stack changes, so both are
   // copied before the kind runs.
   struct file_list *stack = menu_stack_list();
   const struct file_list_entry *top = stack && stack->size ? &stack->entries[stack->size - 1] : NULL;
   const char *menu_path = top && top->path ? top->path : "";
   const char *menu_label = top && top->label ? top->label : "";

   // An empty name means the folder itself. Otherwise "C:\walls" and "a.png" become
   // "C:\walls\a.png".
   char action_path[4096];
   if (str_is_empty(path))
      strlcpy(action_path, menu_path, sizeof(action_path));
   else
      path_join(action_path, menu_path, path, sizeof(action_path));

   // The menu label is copied: a kind may rebuild the stack under it.
   const std::string owned_label = menu_label;
   int result = 0;
   bool pop = load_set_apply(kind, action_path, owned_label.c_str(), menu, &result);
   // The target is looked up only after the kind has run and asked for the pop.
   if (pop)
   {
      const load_set_target *target = &load_set_targets[kind];
      menu_stack_pop_to(target->label, target->type);
   }
   return result;
}

// Defines one handler with the common signature that only adds its kind.
#define LOAD_SET_DEFINE(name, kind)                                                           \
   int name(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx) \
   {                                                                                          \
      return menu_ok_generic_action(path, label, type, idx, entry_idx, kind);                 \
   }
// The list macro names each handler with its kind, so a new chooser is added there and in
// load_set_targets, with no body to write here.
MENU_OK_LOAD_SETS(LOAD_SET_DEFINE)
#undef LOAD_SET_DEFINE

int action_ok_menu_wallpaper_load(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx)
{
   // Puts the browser back in plain mode, so a mode such as the subsystem one does not carry over
   // to the next file picked.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAIN);
   struct settings *settings = config_get_ptr();
   // This happens before the file is tested, so the pipeline is set to 0 even when the wallpaper
   // turns out to be missing.
   if (settings)
      settings->uints.menu_shader_pipeline = 0;
   return menu_ok_generic_action(path, label, type, idx, entry_idx, MENU_OK_LOAD_SET_WALLPAPER);
}

// "<Use this directory>": the folder being browsed itself.
int action_ok_path_use_directory(const char *, const char *label, unsigned type, size_t idx, size_t entry_idx)
{
   menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAIN);
   // With a null name the path becomes that of the top menu level, and the kind stores it under
   // filebrowser_label.
   return menu_ok_generic_action(NULL, label, type, idx, entry_idx, MENU_OK_LOAD_SET_USE_DIRECTORY);
}
