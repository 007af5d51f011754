/*
 * Keeps the run-wide paths in static buffers and derives save, state, cheat and patch names from
 * the content path. Setting a content name stores the path, builds the base name (folder plus file
 * name without extension), appends the fixed extensions to it and then moves the results into the
 * save folders in use. Subsystem content takes a second route, in which a list of full paths
 * yields one joined state name and a save file per memory of each slot. frontend_path_fill_names
 * comes after either route, because it reads the names and folders they leave behind. The getters
 * hand out pointers into this shared storage, so a later set changes what an earlier caller holds.
 */
#include "run/paths.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/run_state.h"
#include "run/runloop_override.h"

enum
{
   // The size includes the terminator, so the longest preset path that fits has 254 characters.
   FRONTEND_SHADER_PRESET_MAX = 255
};

static char path_core[PATH_MAX_LENGTH];
static char path_config[PATH_MAX_LENGTH];
static char path_content[PATH_MAX_LENGTH];
static char path_config_append[PATH_MAX_LENGTH];
static char path_core_options[PATH_MAX_LENGTH];
static char path_spare[PATH_MAX_LENGTH];
static char path_base_name[FRONTEND_NAME_MAX];
static char path_subsystem[PATH_MAX_LENGTH];

static struct frontend_dirs frontend_dirs;
static struct runloop_global frontend_runloop_global;
// Owned here and rebuilt by frontend_path_fill_names. Each entry's attr.i says which core memory
// the file belongs to.
static struct string_list *frontend_savefiles;
// Owned here. The position of a path in this list is the subsystem slot it fills, so the order
// must be kept.
static struct string_list *frontend_subsystem_paths;
static char frontend_movie_name[PATH_MAX_LENGTH];
static char frontend_shader_preset[FRONTEND_SHADER_PRESET_MAX];

struct runloop_global *runloop_global_ptr(void)
{
   return &frontend_runloop_global;
}

// Maps a kind to its storage and reports the capacity through size, which is written even when the
// result is NULL. Callers that copy must use that size, since the base name buffer is larger than
// the others. FRONTEND_PATH_CONTENT_NAME has no buffer of its own and falls to the default case.
static char *frontend_path_buffer(enum frontend_path_kind kind, size_t *size)
{
   *size = PATH_MAX_LENGTH;
   switch (kind)
   {
      case FRONTEND_PATH_CORE:
         return path_core;
      case FRONTEND_PATH_CONFIG:
         return path_config;
      case FRONTEND_PATH_CONTENT:
         return path_content;
      case FRONTEND_PATH_CONFIG_APPEND:
         return path_config_append;
      case FRONTEND_PATH_CORE_OPTIONS:
         return path_core_options;
      case FRONTEND_PATH_SPARE:
         return path_spare;
      case FRONTEND_PATH_BASENAME:
         *size = sizeof(path_base_name);
         return path_base_name;
      case FRONTEND_PATH_SUBSYSTEM:
         return path_subsystem;
      default:
         return NULL;
   }
}

const char *frontend_path_get(enum frontend_path_kind kind)
{
   size_t size;
   const char *buffer = frontend_path_buffer(kind, &size);
   switch (kind)
   {
      // These three kinds have a buffer, so reading its first character is valid. Empty text
      // becomes NULL here, while the other kinds return a pointer to an empty string.
      case FRONTEND_PATH_CONFIG:
      case FRONTEND_PATH_CONFIG_APPEND:
      case FRONTEND_PATH_CORE_OPTIONS:
         return buffer[0] ? buffer : NULL;
      default:
         return buffer;
   }
}

const char *frontend_path_get_by_index(unsigned index)
{
   // The table follows the enum from kind 1, so index 3 gives kind 4, the content. Index 1 yields
   // NULL because the content name kind has no buffer. Index 8 and above fall through to the
   // subsystem.
   static const enum frontend_path_kind kinds[] = {
      FRONTEND_PATH_CORE,          FRONTEND_PATH_CONTENT_NAME, FRONTEND_PATH_CONFIG, FRONTEND_PATH_CONTENT,
      FRONTEND_PATH_CONFIG_APPEND, FRONTEND_PATH_CORE_OPTIONS, FRONTEND_PATH_SPARE,  FRONTEND_PATH_BASENAME,
   };
   if (index < sizeof(kinds) / sizeof(kinds[0]))
      return frontend_path_get(kinds[index]);
   return frontend_path_get(FRONTEND_PATH_SUBSYSTEM);
}

bool frontend_path_set(enum frontend_path_kind kind, const char *text)
{
   // NULL counts as empty text. For the content name this matters: frontend_path_set_base_name
   // receives "" and empties the content, whereas a NULL there would reuse the stored one.
   if (!text)
      text = "";
   if (kind == FRONTEND_PATH_CONTENT_NAME)
   {
      frontend_path_set_content_names(text);
      return true;
   }
   size_t size;
   char *buffer = frontend_path_buffer(kind, &size);
   if (buffer)
      strlcpy(buffer, text, size);
   return true;
}

bool frontend_path_is_empty(enum frontend_path_kind kind)
{
   size_t size;
   const char *buffer = frontend_path_buffer(kind, &size);
   // A kind without a buffer also gives false, so false alone does not prove that there is text to
   // read.
   return buffer && !buffer[0];
}

void frontend_path_clear(enum frontend_path_kind kind)
{
   size_t size;
   char *buffer = frontend_path_buffer(kind, &size);
   if (buffer)
      buffer[0] = '\0';
}

struct frontend_dirs *frontend_dirs_ptr(void)
{
   return &frontend_dirs;
}

char *frontend_dir_get(unsigned index)
{
   // Index 0 becomes kind 1. The largest unsigned index wraps to kind 0, which is
   // FRONTEND_DIR_NONE and so gives NULL, as index 5 does by matching no case.
   return frontend_dir_get_by_kind((enum frontend_dir_kind)(index + 1));
}

char *frontend_dir_get_by_kind(enum frontend_dir_kind kind)
{
   switch (kind)
   {
      case FRONTEND_DIR_SAVEFILE:
         return frontend_dirs.savefile;
      case FRONTEND_DIR_SAVESTATE:
         return frontend_dirs.savestate;
      case FRONTEND_DIR_CURRENT_SAVEFILE:
         return frontend_dirs.current_savefile;
      case FRONTEND_DIR_CURRENT_SAVESTATE:
         return frontend_dirs.current_savestate;
      case FRONTEND_DIR_SYSTEM:
         return frontend_dirs.system;
      case FRONTEND_DIR_NONE:
         break;
   }
   return NULL;
}

void frontend_dir_set(const char *text, unsigned index)
{
   // An index without a folder is ignored. NULL text empties the folder, which the later code
   // reads as not configured.
   if (char *dir = frontend_dir_get(index))
      strlcpy(dir, text ? text : "", FRONTEND_DIR_MAX);
}

size_t frontend_dir_get_size(unsigned index)
{
   (void)index;
   return FRONTEND_DIR_MAX;
}

// The file part of a content path. Inside an archive only the member's
// last component counts: a member named "../../x.sfc" or "sub/a.sfc"
// must not steer the derived names out of their folders.
static const char *frontend_path_file_part(const char *path)
{
   // For "pack.zip#../../x.sfc" the base name step leaves "../../x.sfc", and cutting at its last
   // slash leaves "x.sfc". A name without a slash is returned whole. The result points into path,
   // so it lives no longer than path does.
   const char *name = path_basename(path);
   const char *last = path_find_last_slash(name);
   return last ? last + 1 : name;
}

static const char *frontend_core_library_name(void)
{
   const char *name = runloop_system_info_ptr()->info.core_name;
   // The placeholder text shown when no core is loaded counts as no name, otherwise a folder would
   // be created and named after that message.
   if (str_is_empty(name) || str_equal(name, msg_text_get(MSG_NO_CORE)))
      return NULL;
   return name;
}

// A path replaces the stored content, and NULL derives the base name again from the content
// already stored. The result keeps the folder but drops the extension: "/roms/a.sfc" becomes
// "/roms/a".
void frontend_path_set_base_name(const char *path)
{
   if (path)
      strlcpy(path_content, path, sizeof(path_content));
   else
      path = path_content;
   strlcpy(path_base_name, path, sizeof(path_base_name));
   // With no content the base name stays empty, which other methods test for. Going on would
   // append a slash to empty text.
   if (!path_base_name[0])
      return;
   path_archive_basedir(path_base_name);
   path_append_slash(path_base_name, sizeof(path_base_name));
   // The file part is taken from path and not from the base name buffer, which has been cut down
   // to its folder by now.
   strlcat(path_base_name, frontend_path_file_part(path), sizeof(path_base_name));
   path_remove_extension(path_base_name);
}

static void frontend_name_from_base(char *name, const char *ext)
{
   // Both steps are bounded by FRONTEND_NAME_MAX, so name must be a buffer of that size, as the
   // fields of runloop_global are.
   strlcpy(name, path_base_name, FRONTEND_NAME_MAX);
   strlcat(name, ext, FRONTEND_NAME_MAX);
}

void frontend_path_set_content_names(const char *path)
{
   struct runloop_global *global = &frontend_runloop_global;
   // This must come first, because the names below are copies of the base name with an extension
   // added.
   frontend_path_set_base_name(path);
   // A save path that was set as an override is not replaced by the derived name. The state path
   // has the same guard; the cheat file has none.
   if (!runloop_override_setting_is_set(OVERRIDE_SAVE_PATH))
      frontend_name_from_base(global->name.savefile, path_fixed_name(PATH_FIXED_EXT_SRM));
   if (!runloop_override_setting_is_set(OVERRIDE_STATE_PATH))
      frontend_name_from_base(global->name.savestate, path_fixed_name(PATH_FIXED_EXT_STATE));
   frontend_name_from_base(global->name.cheatfile, path_fixed_name(PATH_FIXED_EXT_CHT));
   // Runs last, since it may replace the names just built with ones inside the save folders.
   frontend_path_init_savefile();
}

// The configured directory with a folder per core library, made when
// missing; the configured one itself when it cannot be made.
static void frontend_sorted_dir(char *out, const char *configured, const char *library, msg_enum revert_msg)
{
   // With "/saves" and a library called "Core" this aims at "/saves/Core". The buffer behind out
   // must hold PATH_MAX_LENGTH bytes.
   path_join(out, configured, library, PATH_MAX_LENGTH);
   if (!path_is_directory(out))
      path_mkdir(out);
   // The folder is tested again instead of relying on the result of path_mkdir, so a plain file of
   // the same name also leads back to the configured folder.
   if (!path_is_directory(out))
   {
      log_info("%s %s\n", msg_text_get(revert_msg), configured);
      strlcpy(out, configured, PATH_MAX_LENGTH);
   }
}

static void frontend_redirect(char *name, const char *base, const char *ext, msg_enum msg)
{
   // A name that is an existing folder still lacks its file part and gets one from base and ext.
   // Anything else is taken as a finished file name and left alone.
   if (!path_is_directory(name))
      return;
   path_dir_append_basename(name, base, ext, FRONTEND_NAME_MAX);
   log_info("%s \"%s\".\n", msg_text_get(msg), name);
}

// Picks a save and a state folder in steps, each able to override the one before: the configured
// folder, its per-core subfolder, then the content's own folder. The names are then pointed into
// the chosen folders, and the choice is recorded for the subsystem code.
void frontend_path_init_savefile(void)
{
   struct runloop_global *global = &frontend_runloop_global;
   const struct settings *s = config_get_ptr();
   char dir_save[PATH_MAX_LENGTH];
   char dir_state[PATH_MAX_LENGTH];
   strlcpy(dir_save, frontend_dirs.savefile, sizeof(dir_save));
   strlcpy(dir_state, frontend_dirs.savestate, sizeof(dir_state));

   const char *library = frontend_core_library_name();
   if (library && s)
   {
      if (s->bools.sort_savefiles_enable && frontend_dirs.savefile[0])
         frontend_sorted_dir(dir_save, frontend_dirs.savefile, library, MSG_REVERTING_SAVEFILE_DIR_TO);
      if (s->bools.sort_savestates_enable && frontend_dirs.savestate[0])
         frontend_sorted_dir(dir_state, frontend_dirs.savestate, library, MSG_REVERTING_SAVESTATE_DIR_TO);
   }

   // The content's folder is used when nothing is configured, and also when the setting asks for
   // it, in which case it wins over the sorted folder chosen above.
   if (!dir_save[0] || (s && s->bools.savefiles_in_content_dir))
      path_copy_basedir(dir_save, path_base_name, sizeof(dir_save));
   if (!dir_state[0] || (s && s->bools.savestates_in_content_dir))
      path_copy_basedir(dir_state, path_base_name, sizeof(dir_state));

   // The name is set to the bare folder on purpose: frontend_redirect below recognises a folder
   // and adds the file part. If the folder does not exist, the name derived beside the content
   // stays.
   if (path_is_directory(dir_save))
      strlcpy(global->name.savefile, dir_save, sizeof(global->name.savefile));
   if (path_is_directory(dir_state))
      strlcpy(global->name.savestate, dir_state, sizeof(global->name.savestate));

   // A core running without content has no base name, so its save and state are named after the
   // library. The cheat file gets no such fallback.
   const char *base = path_base_name[0] ? path_base_name : (library ? library : "");
   frontend_redirect(global->name.savefile, base, path_fixed_name(PATH_FIXED_EXT_SRM), MSG_REDIRECTING_SAVEFILE_TO);
   frontend_redirect(global->name.savestate, base, path_fixed_name(PATH_FIXED_EXT_STATE), MSG_REDIRECTING_SAVESTATE_TO);
   frontend_redirect(global->name.cheatfile, path_base_name, path_fixed_name(PATH_FIXED_EXT_CHT),
                     MSG_REDIRECTING_CHEATFILE_TO);

   // Recorded whether or not the folder exists, which is why the readers of these fields test
   // path_is_directory first.
   strlcpy(frontend_dirs.current_savefile, dir_save, sizeof(frontend_dirs.current_savefile));
   strlcpy(frontend_dirs.current_savestate, dir_state, sizeof(frontend_dirs.current_savestate));
}

void frontend_path_set_subsystem_contents(const char *const *paths, size_t count)
{
   struct runloop_global *global = &frontend_runloop_global;
   // The first content supplies the base name for the whole set. With a count of zero the earlier
   // base name is kept and the path list ends up empty.
   if (count > 0)
      frontend_path_set_base_name(paths[0]);

   string_list_free(frontend_subsystem_paths);
   frontend_subsystem_paths = string_list_new();
   struct string_list *names = string_list_new();
   // A fixed location: the text this failure reports, not where the check stands.
   if (!frontend_subsystem_paths || !names)
      log_assert_failed("paths", 268);

   union string_list_elem_attr attr;
   attr.i = 0;
   for (size_t i = 0; i < count; i++)
   {
      char name[PATH_MAX_LENGTH];
      string_list_append(frontend_subsystem_paths, paths[i], attr);
      // Contents "/roms/a.sfc" and "/roms/b.sfc" give the names "a" and "b", joined below as "a +
      // b", so each combination of contents gets its own state file.
      strlcpy(name, frontend_path_file_part(paths[i]), sizeof(name));
      path_remove_extension(name);
      string_list_append(names, name, attr);
   }
   char joined[PATH_MAX_LENGTH] = "";
   string_list_join(joined, sizeof(joined), names, " + ");
   string_list_free(names);

   // The state name may already be a complete file name from an earlier load. Resetting it to the
   // folder lets the joined name be appended to a clean start; without a folder the old name is
   // kept.
   if (path_is_directory(frontend_dirs.current_savestate))
      strlcpy(global->name.savestate, frontend_dirs.current_savestate, sizeof(global->name.savestate));
   if (path_is_directory(global->name.savestate))
   {
      path_append_slash(global->name.savestate, sizeof(global->name.savestate));
      strlcat(global->name.savestate, joined, sizeof(global->name.savestate));
      strlcat(global->name.savestate, path_fixed_name(PATH_FIXED_EXT_STATE), sizeof(global->name.savestate));
      log_info("%s \"%s\".\n", msg_text_get(MSG_REDIRECTING_SAVESTATE_TO), global->name.savestate);
   }
}

// Adds one save file per memory of each filled slot. True means that a subsystem name is set, even
// if no matching description was found and nothing was added, and it keeps the caller from adding
// the standard pair.
bool frontend_path_init_subsystem(void)
{
   struct runloop_global *global = &frontend_runloop_global;
   const struct system_record *system = runloop_system_info_ptr();
   if (!path_subsystem[0])
      return false;

   const struct kelo_subsystem_info *info =
      subsystem_find(system->subsystems.data, system->subsystems.size, path_subsystem);
   unsigned contents = frontend_subsystem_paths ? frontend_subsystem_paths->size : 0;
   // Stops at the shorter of slots and contents: two slots with three contents use the first two.
   // An unknown subsystem leaves info NULL and skips the loop.
   for (unsigned i = 0; info && i < info->slot_count && i < contents; i++)
   {
      const struct kelo_subsystem_rom_info *rom = &info->slots[i];
      const char *content = frontend_subsystem_paths->elems[i].data;
      for (unsigned j = 0; j < rom->memory_count; j++)
      {
         const struct kelo_subsystem_memory_info *memory = &rom->memory_list[j];
         char ext[32];
         char name[PATH_MAX_LENGTH];
         snprintf(ext, sizeof(ext), ".%s", memory->extension ? memory->extension : "");
         if (path_is_directory(frontend_dirs.current_savefile))
         {
            char base[PATH_MAX_LENGTH];
            strlcpy(base, frontend_path_file_part(content), sizeof(base));
            path_remove_extension(base);
            path_join(name, frontend_dirs.current_savefile, base, sizeof(name));
            strlcat(name, ext, sizeof(name));
         }
         else
            // Beside the content file, not in whatever folder is current.
            path_replace_extension(name, content, ext);
         log_info("%s \"%s\".\n", msg_text_get(MSG_REDIRECTING_SAVEFILE_TO), name);
         union string_list_elem_attr attr;
         // The memory's type travels with the path, so that save RAM code can tell which core
         // memory to fill from the file.
         attr.i = (int)memory->type;
         // The list exists once frontend_path_fill_names has made it. Before that, the names are
         // worked out and logged but not stored.
         if (frontend_savefiles)
            string_list_append(frontend_savefiles, name, attr);
      }
   }

   // The main save name is still needed for a subsystem, because the movie name is copied from it
   // afterwards.
   if (!runloop_override_setting_is_set(OVERRIDE_SAVE_PATH))
      frontend_name_from_base(global->name.savefile, path_fixed_name(PATH_FIXED_EXT_SRM));
   frontend_redirect(global->name.savefile, path_base_name, path_fixed_name(PATH_FIXED_EXT_SRM),
                     MSG_REDIRECTING_SAVEFILE_TO);
   return true;
}

void frontend_path_fill_names(void)
{
   struct runloop_global *global = &frontend_runloop_global;
   string_list_free(frontend_savefiles);
   frontend_savefiles = string_list_new();
   // A fixed location: the text this failure reports, not where the check stands.
   if (!frontend_savefiles)
      log_assert_failed("tasks\\task_save", 1587);

   // Without a subsystem the list gets two entries: the save file with id 0 and, under the same
   // name with another extension, the clock file with id 1.
   if (!frontend_path_init_subsystem())
   {
      union string_list_elem_attr attr;
      char rtc[FRONTEND_NAME_MAX];
      attr.i = 0;
      string_list_append(frontend_savefiles, global->name.savefile, attr);
      strlcpy(rtc, global->name.savefile, sizeof(rtc));
      path_remove_extension(rtc);
      strlcat(rtc, path_fixed_name(PATH_FIXED_EXT_RTC), sizeof(rtc));
      attr.i = 1;
      string_list_append(frontend_savefiles, rtc, attr);
   }

   // Copied after the subsystem step, which may have changed the save name. The copy keeps the
   // extension and is cut if it exceeds the smaller movie buffer.
   strlcpy(frontend_movie_name, global->name.savefile, sizeof(frontend_movie_name));

   if (!path_base_name[0])
      return;
   // A patch path that is already filled in is kept, so a path given beforehand wins over the one
   // derived from the content.
   if (!global->name.ups[0])
      frontend_name_from_base(global->name.ups, path_fixed_name(PATH_FIXED_EXT_UPS));
   if (!global->name.bps[0])
      frontend_name_from_base(global->name.bps, path_fixed_name(PATH_FIXED_EXT_BPS));
   if (!global->name.ips[0])
      frontend_name_from_base(global->name.ips, path_fixed_name(PATH_FIXED_EXT_IPS));
}

struct string_list *frontend_savefile_list(void)
{
   return frontend_savefiles;
}

struct string_list *frontend_subsystem_fullpaths(void)
{
   return frontend_subsystem_paths;
}

void frontend_path_free_lists(void)
{
   string_list_free(frontend_savefiles);
   // Clearing the pointers keeps the getters from returning freed lists and makes a repeated call
   // harmless to them.
   frontend_savefiles = NULL;
   string_list_free(frontend_subsystem_paths);
   frontend_subsystem_paths = NULL;
}

char *frontend_movie_base_name(void)
{
   return frontend_movie_name;
}

enum path_media_type path_is_media_type(const char *path)
{
   static const char *const streams[] = {"udp://", "http://", "https://", "tcp://", "rtmp://", "rtp://"};
   if (!path)
      return PATH_MEDIA_NONE;
   for (const char *prefix : streams)
      if (strstr(path, prefix))
         return PATH_MEDIA_STREAM;

   char ext[128];
   strlcpy(ext, path_get_extension(path), sizeof(ext));
   // The extension is lowered first because the hashes below are of lower-case text; "PNG" would
   // otherwise match no case. The cast keeps negative char values out of tolower.
   for (char *c = ext; *c; c++)
      *c = (char)tolower((unsigned char)*c);
   switch (msg_hash_djb2(ext))
   {
      case msg_hash_djb2("jpg"):
      case msg_hash_djb2("jpeg"):
      case msg_hash_djb2("png"):
      case msg_hash_djb2("tga"):
      case msg_hash_djb2("bmp"):
         return PATH_MEDIA_IMAGE;
      case msg_hash_djb2("mod"):
      case msg_hash_djb2("s3m"):
      case msg_hash_djb2("xm"):
         return PATH_MEDIA_MUSIC;
      default:
         return PATH_MEDIA_NONE;
   }
}

void frontend_path_config_dir(char *out, size_t size)
{
   const struct settings *s = config_get_ptr();
   if (s && s->paths.kgui_config_directory[0])
      strlcpy(out, s->paths.kgui_config_directory, size);
   else if (path_config[0])
      path_copy_basedir(out, path_config, size);
}

bool core_options_game_path(char *out, size_t size, bool create)
{
   const char *library = frontend_core_library_name();
   const char *game = path_base_name[0] ? frontend_path_file_part(path_base_name) : NULL;
   if (!library || str_is_empty(game))
      return false;

   // Must start empty, since frontend_path_config_dir leaves it untouched when no folder is known.
   // The resulting path is then relative.
   char root[PATH_MAX_LENGTH] = "";
   frontend_path_config_dir(root, sizeof(root));

   path_join_dir_sub_ext(out, root, library, game, path_fixed_name(PATH_FIXED_EXT_OPT), size);

   char dir[PATH_MAX_LENGTH];
   strlcpy(dir, root, sizeof(dir));
   if (dir[0])
      path_append_slash(dir, sizeof(dir));
   strlcat(dir, library, sizeof(dir));
   // The path in out is complete before this step, and the result is true even if the folder is
   // missing or cannot be made.
   if (!path_is_directory(dir) && create)
      path_mkdir(dir);
   return true;
}

void runloop_set_shader_preset(const char *path)
{
   // The old preset is dropped before the checks, so a refused path does not leave the previous
   // shader active. A path that is too long is refused instead of being cut, as a cut path would
   // name another file.
   frontend_shader_preset[0] = '\0';
   if (str_is_empty(path))
      return;
   if (strlen(path) >= sizeof(frontend_shader_preset))
   {
      log_warn("[Shaders]: Shader preset path is too long, not applied: \"%s\".\n", path);
      return;
   }
   strlcpy(frontend_shader_preset, path, sizeof(frontend_shader_preset));
}

const char *runloop_get_shader_preset(void)
{
   const struct settings *s = config_get_ptr();
   // The enable setting governs both sources: while it is off, even a preset set at run time is
   // withheld. NULL means that no preset applies.
   if (!s || !s->bools.video_shader_enable)
      return NULL;
   if (frontend_shader_preset[0])
      return frontend_shader_preset;
   if (s->paths.video_shader[0])
      return s->paths.video_shader;
   return NULL;
}
