/*
 * Works out which file belongs to a scope, writes or deletes it, and tells the user how it went.
 * The small callbacks at the end each fix a scope and pass it to one of two functions. Both ask
 * scope_file_name for the core's name and the file's name, make the core's folder when it is
 * missing, then act on the file. For remaps the run loop also holds an active flag for each scope,
 * which is updated after a successful save or removal.
 */
#include <string.h>

#include "config/config_overrides.h"
#include "config/configuration.h"
#include "input/input_remapping.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/streams/file_stream.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_shader.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/runloop_msg.h"
#include "runloop.h"

// The quick menu's remap files and shader presets of the running core, its
// content folder or its content: saved, and for remaps removed.

static void scope_msg(msg_enum msg)
{
   runloop_msg_queue_push(msg_text_get(msg), 1, 100, true);
}

// The name of the file of scope: the core's library name, the name of the
// content's folder or the content's own name. False when that name, or the
// core's, is unknown: no file without a name is written or removed.
static bool scope_file_name(unsigned scope, char *core, char *name, size_t size)
{
   // The one size bounds the results of config_override_names as well as the copy into name, so
   // core and name must be as large as the two buffers here, PATH_MAX_LENGTH.
   char game[PATH_MAX_LENGTH];
   char folder[PATH_MAX_LENGTH];
   config_override_names(core, game, folder, size);
   // Indexed by scope without a check, so callers test scope < SCOPE_COUNT first. The order is the
   // same as in scope_remap_flags: core, folder, content.
   const char *names[SCOPE_COUNT] = {core, folder, game};
   strlcpy(name, names[scope], size);
   return *core && *name;
}

// The folder is made when it is not there.
static void scope_folder_make(const char *folder)
{
   if (!path_is_directory(folder))
      path_mkdir(folder);
}

bool menu_ok_shader_preset_save(unsigned scope)
{
   const struct settings *settings = config_get_ptr();
   char core[PATH_MAX_LENGTH];
   char name[PATH_MAX_LENGTH];
   bool saved = false;
   // The scope is tested before scope_file_name indexes with it. That call also fills core, which
   // is read below; when any part fails, the error message is still pushed.
   if (settings && scope < SCOPE_COUNT && scope_file_name(scope, core, name, sizeof(core)))
   {
      char folder[PATH_MAX_LENGTH];
      char presets[PATH_MAX_LENGTH];
      path_join(presets, settings->paths.video_shader_dir, "presets", sizeof(presets));
      path_join(folder, presets, core, sizeof(folder));
      scope_folder_make(folder);
      char file[PATH_MAX_LENGTH];
      // With the shader folder "shaders", core "Foo" and content "Bar", a content preset goes to
      // "shaders/presets/Foo/Bar"; no extension is added here.
      path_join(file, folder, name, sizeof(file));
      saved = menu_shader_write_preset(file, false, true);
   }
   scope_msg(saved ? MSG_SHADER_PRESET_SAVED_SUCCESSFULLY : MSG_ERROR_SAVING_SHADER_PRESET);
   return saved;
}

// The run loop's requests for a scope's flag: get, set, clear.
static const enum runloop_ctl_request scope_remap_flags[SCOPE_COUNT][3] = {
   {RUNLOOP_CTL_GET_CORE_REMAP_ACTIVE, RUNLOOP_CTL_SET_CORE_REMAP_ACTIVE, RUNLOOP_CTL_CLEAR_CORE_REMAP_ACTIVE},
   {RUNLOOP_CTL_GET_DIR_REMAP_ACTIVE, RUNLOOP_CTL_SET_DIR_REMAP_ACTIVE, RUNLOOP_CTL_CLEAR_DIR_REMAP_ACTIVE},
   {RUNLOOP_CTL_GET_GAME_REMAP_ACTIVE, RUNLOOP_CTL_SET_GAME_REMAP_ACTIVE, RUNLOOP_CTL_CLEAR_GAME_REMAP_ACTIVE},
};

bool menu_ok_remap_file_save_or_remove(unsigned scope, bool remove)
{
   const struct settings *settings = config_get_ptr();
   char core[PATH_MAX_LENGTH];
   char file[PATH_MAX_LENGTH];
   bool done = false;
   if (settings && scope < SCOPE_COUNT && scope_file_name(scope, core, file, sizeof(core)))
   {
      const char *dir = settings->paths.input_remapping_directory;
      char folder[PATH_MAX_LENGTH];
      path_join(folder, dir, core, sizeof(folder));
      scope_folder_make(folder);
      // The name under the remap folder: "<core>\<file>".
      char name[PATH_MAX_LENGTH];
      path_join(name, core, file, sizeof(name));
      if (!remove)
      {
         // The save takes the name relative to the remap folder and without extension, while the
         // removal below builds the whole path itself; both must go on meaning the same file.
         done = input_remapping_save_file(name);
         if (done)
            runloop_ctl(scope_remap_flags[scope][1], NULL);
      }
      else
      {
         char path[PATH_MAX_LENGTH];
         path_join_ext(path, dir, name, ".rmp");
         done = file_stream_delete(path) == 0;
         // The mapping in use goes back to defaults only when this scope's flag was set. Removing
         // the content's file while only the core's flag is set leaves the flags and the mapping
         // as they are.
         if (done && runloop_ctl(scope_remap_flags[scope][0], NULL))
         {
            runloop_ctl(scope_remap_flags[scope][2], NULL);
            input_remapping_set_defaults(true);
         }
      }
   }
   if (remove)
      scope_msg(done ? MSG_REMAP_FILE_REMOVED_SUCCESSFULLY : MSG_ERROR_REMOVING_REMAP_FILE);
   else
      scope_msg(done ? MSG_REMAP_FILE_SAVED_SUCCESSFULLY : MSG_ERROR_SAVING_REMAP_FILE);
   return done;
}

// The menu's arguments are not used, and 0 is returned even when the call failed: the message
// pushed by the call is the only report of that.
#define OK_SCOPE_DEFINE(name, call)                               \
   int name(const char *, const char *, unsigned, size_t, size_t) \
   {                                                              \
      call;                                                       \
      return 0;                                                   \
   }
OK_SCOPE_DEFINE(action_ok_shader_preset_save_core, menu_ok_shader_preset_save(SCOPE_CORE))
OK_SCOPE_DEFINE(action_ok_shader_preset_save_game, menu_ok_shader_preset_save(SCOPE_GAME))
OK_SCOPE_DEFINE(action_ok_shader_preset_save_parent, menu_ok_shader_preset_save(SCOPE_CONTENT_DIR))
OK_SCOPE_DEFINE(action_ok_remap_file_save_core, menu_ok_remap_file_save_or_remove(SCOPE_CORE, false))
OK_SCOPE_DEFINE(action_ok_remap_file_save_content_dir, menu_ok_remap_file_save_or_remove(SCOPE_CONTENT_DIR, false))
OK_SCOPE_DEFINE(action_ok_remap_file_save_game, menu_ok_remap_file_save_or_remove(SCOPE_GAME, false))
OK_SCOPE_DEFINE(action_ok_remap_file_remove_core, menu_ok_remap_file_save_or_remove(SCOPE_CORE, true))
OK_SCOPE_DEFINE(action_ok_remap_file_remove_content_dir, menu_ok_remap_file_save_or_remove(SCOPE_CONTENT_DIR, true))
OK_SCOPE_DEFINE(action_ok_remap_file_remove_game, menu_ok_remap_file_save_or_remove(SCOPE_GAME, true))
#undef OK_SCOPE_DEFINE
