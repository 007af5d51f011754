/*
 * Builds file names from the running core, the content and the content's folder, and uses them to
 * layer settings over the main configuration, pick a shader preset and write changed settings back
 * out. Loading puts the override files it finds on the appended-files path, snapshots the live
 * settings and reloads. Unloading puts the snapshot back before it reloads, so it relies on the
 * snapshot taken at load time. Saving goes the other way: it reads the main file into a scratch
 * record, compares that with the live settings row by row and writes the differences.
 */
#include "config/config_overrides.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "config/configuration.h"
#include "config/configuration_binds.h"
#include "config/configuration_credentials.h"
#include "config/configuration_file.h"
#include "config/configuration_tables.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"
#include "run/runloop_override.h"

// All three buffers must hold size bytes. With a base of "roms/snes/pack.zip", the archive
// delimiter and "disc/one", game becomes "one" and content_dir is taken from "roms/snes/pack.zip",
// giving "snes". A null library name or base path gives empty strings, which
// config_scope_paths_make turns into a failure.
void config_override_names(char *core, char *game, char *content_dir, size_t size)
{
   const char *library = runloop_system_info_ptr()->info.core_name;
   strlcpy(core, library ? library : "", size);

   const char *base = frontend_path_get(FRONTEND_PATH_BASENAME);
   if (!base)
      base = "";
   const char *name = base;
   // A member at the archive's root has no slash after the delimiter. Without this step the last
   // slash would be the one before the archive's name, and the game name would include the
   // archive.
   if (const char *delim = path_get_archive_delim(name))
      name = delim + 1;
   if (const char *last = path_find_last_slash(name))
      name = last + 1;
   strlcpy(game, name, size);

   // An archive member's folder is the archive's.
   char archive[PATH_MAX_LENGTH];
   // Starts empty so that content_dir is still a valid string when there is no base path.
   char folder[PATH_MAX_LENGTH] = "";
   strlcpy(archive, base, sizeof(archive));
   if (char *delim = path_get_archive_delim(archive))
      *delim = '\0';
   if (*archive)
      path_copy_parent_dir_name(folder, archive);
   strlcpy(content_dir, folder, size);
}

// Reads the names already in p and rewrites only the paths, so it can be called again for each
// extension without looking the names up anew. With core "A", folder "C", game "B" and ".cfg", the
// files are A.cfg, C.cfg and B.cfg, all in dir/A.
void config_scope_paths_ext(struct config_scope_paths *p, const char *dir, const char *ext)
{
   path_join_dir_sub_ext(p->path[SCOPE_CORE], dir, p->core, p->core, ext, PATH_MAX_LENGTH);
   path_join_dir_sub_ext(p->path[SCOPE_CONTENT_DIR], dir, p->core, p->content_dir, ext, PATH_MAX_LENGTH);
   path_join_dir_sub_ext(p->path[SCOPE_GAME], dir, p->core, p->game, ext, PATH_MAX_LENGTH);
}

// Only the core and game names are required; an empty content folder name does not make it fail.
bool config_scope_paths_make(struct config_scope_paths *p, const char *dir, const char *ext)
{
   config_override_names(p->core, p->game, p->content_dir, PATH_MAX_LENGTH);
   if (!*p->core || !*p->game)
      return false;
   config_scope_paths_ext(p, dir, ext);
   return true;
}

// True when the file at path reads as a configuration file.
static bool config_file_loads(const char *path)
{
   struct config_file *conf = config_file_load(path, 0, NULL);
   config_file_free(conf);
   return conf != NULL;
}

// What the configuration holds without overrides: the settings record, and
// the save folders as configured and the binds, which live outside it.
struct config_override_saved
{
   struct settings settings;
   char savefile_dir[FRONTEND_DIR_MAX];
   char savestate_dir[FRONTEND_DIR_MAX];
   // Filled with input_config_bind_copy and released one by one with input_config_bind_free, so
   // the snapshot must go through config_override_snapshot_free and not a bare free.
   struct input_bind binds[INPUT_MAX_USERS][INPUT_BIND_COUNT];
};

// Null means no snapshot is held; config_load_override tests this to decide whether to take one.
// It is owned here and stays allocated until an unload, or until the load that took it fails.
static struct config_override_saved *config_override_snapshot;

// The binds are released before the wipe, because zeroing first would destroy what
// input_config_bind_free needs. The wipe is there because the settings include credentials, and
// SecureZeroMemory is used since a compiler may drop a plain memset just before free. Resetting
// the pointer lets the next override load take a fresh snapshot.
static void config_override_snapshot_free(void)
{
   if (config_override_snapshot)
   {
      for (auto &user : config_override_snapshot->binds)
         for (struct input_bind &bind : user)
            input_config_bind_free(&bind);
      SecureZeroMemory(config_override_snapshot, sizeof(*config_override_snapshot));
   }
   free(config_override_snapshot);
   config_override_snapshot = NULL;
}

// Zeroed memory gives input_config_bind_copy blank binds to write onto. If the allocation fails
// the pointer stays null, and a later restore does nothing.
static void config_override_snapshot_take(void)
{
   config_override_snapshot = (struct config_override_saved *)calloc(1, sizeof(struct config_override_saved));
   if (!config_override_snapshot)
      return;
   config_override_snapshot->settings = *config_get_ptr();
   const struct frontend_dirs *dirs = frontend_dirs_ptr();
   strlcpy(config_override_snapshot->savefile_dir, dirs->savefile, FRONTEND_DIR_MAX);
   strlcpy(config_override_snapshot->savestate_dir, dirs->savestate, FRONTEND_DIR_MAX);
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
      for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
         input_config_bind_copy(&config_override_snapshot->binds[user][id], &input_config_binds[user][id]);
}

// Writes into the live records in place and leaves the snapshot allocated; the caller frees it.
static void config_override_snapshot_restore(void)
{
   if (!config_override_snapshot)
      return;
   *config_get_ptr() = config_override_snapshot->settings;
   struct frontend_dirs *dirs = frontend_dirs_ptr();
   strlcpy(dirs->savefile, config_override_snapshot->savefile_dir, FRONTEND_DIR_MAX);
   strlcpy(dirs->savestate, config_override_snapshot->savestate_dir, FRONTEND_DIR_MAX);
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
      for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
         input_config_bind_copy(&input_config_binds[user][id], &config_override_snapshot->binds[user][id]);
}

bool config_load_override(void)
{
   const char *base = frontend_path_get(FRONTEND_PATH_BASENAME);
   log_info("[overrides] VANTO_PATH_BASENAME %s.\n", base ? base : "");
   char dir[PATH_MAX_LENGTH] = "";
   frontend_path_config_dir(dir, sizeof(dir));
   // Static storage keeps the six path buffers off the stack, at the price that the function is
   // not reentrant.
   static struct config_scope_paths p;
   if (!config_scope_paths_make(&p, dir, ".cfg"))
      return false;

   static const char *const names[SCOPE_COUNT] = {"core", "content-dir", "game"};
   // The files given with --appendconfig stay under the override files.
   char user_append[PATH_MAX_LENGTH] = "";
   if (const char *given = frontend_path_get(FRONTEND_PATH_CONFIG_APPEND))
      strlcpy(user_append, given, sizeof(user_append));
   char append[PATH_MAX_LENGTH];
   // The list grows from lowest to highest priority, separated by "|". With "my.cfg" from the
   // command line and files for the core and the game, it ends as "my.cfg", the core file, then
   // the game file.
   strlcpy(append, user_append, sizeof(append));
   bool found = false;
   // The order of enum config_scope_index is the stacking order and also indexes names, so
   // reordering the enum changes which file wins.
   for (unsigned scope = SCOPE_CORE; scope < SCOPE_COUNT; scope++)
   {
      const char *path = p.path[scope];
      if (!config_file_loads(path))
      {
         log_info("[overrides] no %s-specific overrides found at %s.\n", names[scope], path);
         continue;
      }
      log_info("[overrides] %s-specific overrides found at %s.\n", names[scope], path);
      if (found)
         log_info(scope == SCOPE_GAME ? "[overrides] %s-specific overrides stacking on top of previous overrides\n"
                                      : "[overrides] %s-specific overrides stacking on top of previous overrides.\n",
                  names[scope]);
      if (*append)
         strlcat(append, "|", sizeof(append));
      strlcat(append, path, sizeof(append));
      found = true;
   }
   if (!found)
      return false;
   // config_reload_main_file takes no list, so the combined one is handed over through the path
   // store. The user's own list goes back right after the reload, whether or not it succeeded;
   // otherwise the reload during an unload would apply the overrides again.
   frontend_path_set(FRONTEND_PATH_CONFIG_APPEND, append);

   // Copied before the reload and put back after it, so a core path read from the configuration
   // files does not replace the one the run had.
   char core_path[PATH_MAX_LENGTH];
   const char *core = frontend_path_get(FRONTEND_PATH_CORE);
   strlcpy(core_path, core ? core : "", sizeof(core_path));
   // The settings as they were without overrides: a key that only an
   // override file holds would otherwise keep its value after the unload
   // and reach the main file at the next save.
   bool took_snapshot = !config_override_snapshot;
   // When a snapshot already exists the live settings may contain override values, so the first
   // one is kept.
   if (took_snapshot)
      config_override_snapshot_take();
   bool reloaded = config_reload_main_file();
   frontend_path_set(FRONTEND_PATH_CONFIG_APPEND, user_append);
   if (!reloaded)
   {
      // Only a snapshot taken by this call is dropped; one from an earlier load is still needed
      // for its unload.
      if (took_snapshot)
         config_override_snapshot_free();
      return false;
   }
   frontend_path_set(FRONTEND_PATH_CORE, core_path);
   runloop_msg_queue_push(msg_text_get(MSG_CONFIG_OVERRIDE_LOADED), 1, 100, true);
   return true;
}

bool config_reload_main_file(void)
{
   // Override files may set the save folders, unless the command line did;
   // afterwards the marks read as they did before.
   bool save_marked = runloop_override_setting_is_set(OVERRIDE_SAVE_PATH);
   bool state_marked = runloop_override_setting_is_set(OVERRIDE_STATE_PATH);
   runloop_override_setting_unset(OVERRIDE_SAVE_PATH, NULL);
   runloop_override_setting_unset(OVERRIDE_STATE_PATH, NULL);
   // The load writes over the live record without clearing it, so a key found in none of the files
   // keeps its current value. That is why config_unload_override restores the snapshot first.
   if (!config_load_file(frontend_path_get(FRONTEND_PATH_CONFIG), config_get_ptr()))
      return false;
   if (state_marked)
      runloop_override_setting_set(OVERRIDE_STATE_PATH, NULL);
   if (save_marked)
      runloop_override_setting_set(OVERRIDE_SAVE_PATH, NULL);
   return true;
}

// The order matters: restore the snapshot, free it, then reload. Reloading first would let the
// older snapshot overwrite what was just read. With no overrides active it changes nothing and
// still returns true.
bool config_unload_override(void)
{
   if (!runloop_get_overrides_active())
      return true;
   // The appended path holds only the files given with --appendconfig.
   config_override_snapshot_restore();
   config_override_snapshot_free();
   if (config_reload_main_file())
      log_info("[overrides] configuration overrides unloaded, original configuration restored.\n");
   runloop_set_overrides_active(false);
   return true;
}

// The kinds depend on the driver name alone: "vulkan" accepts only PATH_FIXED_EXT_SLANGP, "gl"
// accepts the other two, and a driver in neither list accepts none, so config_load_shader_preset
// then finds nothing.
bool config_video_driver_supports_preset(int preset_kind)
{
   const char *driver = config_get_ptr()->arrays.video_driver;
   static const char *const slang_only[] = {"vulkan", "metal", "d3d11", "d3d12", "gx2"};
   static const char *const all_but_slang[] = {"gl", "d3d8", "d3d9"};
   for (const char *ident : slang_only)
      if (str_equal(driver, ident))
         return preset_kind == PATH_FIXED_EXT_SLANGP;
   for (const char *ident : all_but_slang)
      if (str_equal(driver, ident))
         return preset_kind == PATH_FIXED_EXT_CGP || preset_kind == PATH_FIXED_EXT_GLSLP;
   return false;
}

// Unlike overrides, presets do not stack: the search runs from the most specific scope to the
// least and stops at the first file that loads. With "gl", a game preset of the GLSLP kind
// therefore wins over a core preset of the CGP kind.
bool config_load_shader_preset(void)
{
   const struct settings *s = config_get_ptr();
   if (str_is_empty(s->paths.video_shader_dir))
      return false;
   char dir[PATH_MAX_LENGTH];
   path_join(dir, s->paths.video_shader_dir, "presets", sizeof(dir));
   static struct config_scope_paths p;
   // This call serves to fill in the names and check them; the extension depends on the kind, so
   // the loop rebuilds the paths before using them.
   if (!config_scope_paths_make(&p, dir, ""))
      return false;
   log_info("Shaders: preset directory: %s\n", dir);

   static const struct
   {
      enum config_scope_index scope;
      const char *name;
   } order[] = {{SCOPE_GAME, "game"}, {SCOPE_CONTENT_DIR, "content-dir"}, {SCOPE_CORE, "core"}};
   // Within one scope, the earlier kind in this list wins.
   static const int kinds[] = {PATH_FIXED_EXT_CGP, PATH_FIXED_EXT_GLSLP, PATH_FIXED_EXT_SLANGP};
   for (const auto &o : order)
      for (int kind : kinds)
      {
         if (!config_video_driver_supports_preset(kind))
            continue;
         config_scope_paths_ext(&p, dir, path_fixed_name(kind));
         const char *path = p.path[o.scope];
         if (!config_file_loads(path))
         {
            log_info("Shaders: no %s-specific preset found at %s.\n", o.name, path);
            continue;
         }
         log_info("Shaders: %s-specific shader preset found at %s.\n", o.name, path);
         runloop_set_shader_preset(path);
         return true;
      }
   return false;
}

// --- Saving ---------------------------------------------------------------

// Writes the current value of a text row; a secret goes in the protected
// form of the main file, or not at all when sealing fails.
static void config_override_set_text(struct config_file *conf, const struct settings_key_row *row, bool path)
{
   // Tested before path, so a credential is sealed whichever table its row comes from. The sealed
   // string belongs to this function, and free accepts the null left by a failed seal.
   if (row->credential)
   {
      char *stored = config_credential_protect(row->target.s);
      if (stored)
         config_file_set_string(conf, row->key, stored);
      else
         log_error("[overrides] \"%s\" cannot be sealed; it is not saved.\n", row->key);
      free(stored);
      return;
   }
   if (!path)
   {
      config_file_set_string(conf, row->key, row->target.s);
      return;
   }
   // Only the written value is abbreviated; the comparison in config_override_texts works on the
   // full paths.
   char abbreviated[PATH_MAX_LENGTH];
   path_abbreviate_special(abbreviated, row->target.s, sizeof(abbreviated));
   config_file_set_string(conf, row->key, abbreviated);
}

// Rows are paired by index, which holds only because both tables come from config_tables_build and
// so list the same keys in the same order.
static void config_override_texts(struct config_file *conf, const struct settings_key_row *original,
                                  const struct settings_key_row *current, unsigned count, bool paths)
{
   for (unsigned i = 0; i < count; i++)
   {
      const struct settings_key_row *a = &original[i], *b = &current[i];
      if (paths && str_equal(b->key, "video_shader"))
         continue;
      // A null target counts as a difference. It is logged as an empty value, and the check before
      // config_override_set_text keeps a null from being written.
      if (a->target.s && b->target.s && !strcmp(a->target.s, b->target.s))
         continue;
      // Secrets never reach the log.
      const char *was = b->credential ? "(hidden)" : (a->target.s ? a->target.s : "");
      const char *now = b->credential ? "(hidden)" : (b->target.s ? b->target.s : "");
      log_info("   original: %s=%s\n", b->key, was);
      log_info("   override: %s=%s\n", b->key, now);
      if (b->target.s)
         config_override_set_text(conf, b, paths);
   }
}

// Pairs rows by index as the text comparison does. Floats are compared exactly, with no tolerance,
// so the smallest change is written.
static void config_override_numbers(struct config_file *conf, const struct config_tables *a,
                                    const struct config_tables *b)
{
   for (unsigned i = 0; i < b->bool_count; i++)
      if (*a->bools[i].target.b != *b->bools[i].target.b)
      {
         log_info("   original: %s=%d\n", b->bools[i].key, *a->bools[i].target.b);
         log_info("   override: %s=%d\n", b->bools[i].key, *b->bools[i].target.b);
         config_file_set_string(conf, b->bools[i].key, *b->bools[i].target.b ? "true" : "false");
      }
   for (unsigned i = 0; i < b->int_count; i++)
      if (*a->ints[i].target.i != *b->ints[i].target.i)
      {
         log_info("   original: %s=%d\n", b->ints[i].key, *a->ints[i].target.i);
         log_info("   override: %s=%d\n", b->ints[i].key, *b->ints[i].target.i);
         config_file_set_int(conf, b->ints[i].key, *b->ints[i].target.i);
      }
   // Both tables hold unsigned targets and share one loop. Values pass through a signed 32-bit
   // integer, so 4294967295 is logged and written as -1.
   const struct
   {
      const struct settings_key_row *a, *b;
      unsigned count;
   } unsigned_tables[] = {{a->uints, b->uints, b->uint_count}, {a->sizes, b->sizes, b->size_count}};
   for (const auto &table : unsigned_tables)
      for (unsigned i = 0; i < table.count; i++)
         if (*table.a[i].target.u != *table.b[i].target.u)
         {
            log_info("   original: %s=%d\n", table.b[i].key, (int)*table.a[i].target.u);
            log_info("   override: %s=%d\n", table.b[i].key, (int)*table.b[i].target.u);
            config_file_set_int(conf, table.b[i].key, (int32_t)*table.b[i].target.u);
         }
   for (unsigned i = 0; i < b->float_count; i++)
      if (*a->floats[i].target.f != *b->floats[i].target.f)
      {
         log_info("   original: %s=%f\n", b->floats[i].key, (double)*a->floats[i].target.f);
         log_info("   override: %s=%f\n", b->floats[i].key, (double)*b->floats[i].target.f);
         config_file_set_float(conf, b->floats[i].key, *b->floats[i].target.f);
      }
}

// These keys are built per port, and they count from 1 while the arrays count from 0: index 0
// gives "input_device_p1" and "input_player1_joypad_index".
static void config_override_ports(struct config_file *conf, const struct settings *original,
                                  const struct settings *current)
{
   char key[64];
   for (unsigned port = 0; port < SETTINGS_MAX_USERS; port++)
   {
      if (original->uints.input_port_device[port] != current->uints.input_port_device[port])
      {
         snprintf(key, sizeof(key), "input_device_p%u", port + 1);
         config_file_set_int(conf, key, (int32_t)current->uints.input_port_device[port]);
      }
      if (original->uints.input_joypad_map[port] != current->uints.input_joypad_map[port])
      {
         snprintf(key, sizeof(key), "input_player%u_joypad_index", port + 1);
         config_file_set_int(conf, key, (int32_t)current->uints.input_joypad_map[port]);
      }
   }
}

// The scope values run from 1 to 3 while the path indexes run from 0 to 2, so scope must be
// translated before it selects a path and never used as an index itself.
bool config_save_overrides(enum config_override_scope scope)
{
   if (scope != CONFIG_OVERRIDE_CORE && scope != CONFIG_OVERRIDE_CONTENT_DIR && scope != CONFIG_OVERRIDE_GAME)
      return false;
   char dir[PATH_MAX_LENGTH] = "";
   frontend_path_config_dir(dir, sizeof(dir));
   static struct config_scope_paths p;
   if (!config_scope_paths_make(&p, dir, ".cfg"))
      return false;
   struct settings *original = (struct settings *)calloc(1, sizeof(*original));
   if (!original)
      return false;
   char core_dir[PATH_MAX_LENGTH];
   path_join(core_dir, dir, p.core, sizeof(core_dir));
   if (!path_is_directory(core_dir))
      path_mkdir(core_dir);

   // The main file alone, on no defaults: what it lacks reads as 0 or empty,
   // so a key it does not hold is written whenever its value is not.
   config_load_file(frontend_path_get(FRONTEND_PATH_CONFIG), original);
   // The rows point into the two settings records, so original must stay allocated until the
   // comparisons are done and the tables are freed.
   struct config_tables a, b;
   config_tables_build(&a, original);
   config_tables_build(&b, config_get_ptr());
   log_info("[overrides] looking for changed settings... \n");
   // No path is given, so nothing is carried over from an override file already saved for this
   // scope. The file is written even when no setting differs.
   struct config_file *conf = config_file_load(NULL, 0, NULL);
   bool ok = false;
   if (conf)
   {
      config_override_numbers(conf, &a, &b);
      config_override_texts(conf, a.strings, b.strings, b.string_count, false);
      config_override_texts(conf, a.paths, b.paths, b.path_count, true);
      config_override_ports(conf, original, config_get_ptr());
      const char *path = p.path[scope == CONFIG_OVERRIDE_CORE          ? SCOPE_CORE
                                : scope == CONFIG_OVERRIDE_CONTENT_DIR ? SCOPE_CONTENT_DIR
                                                                       : SCOPE_GAME];
      log_info("[overrides] path %s\n", path);
      ok = config_file_write(conf, path, true);
      config_file_free(conf);
   }
   config_tables_free(&a);
   config_tables_free(&b);
   // The scratch record received the main file's values, credentials included, so it is wiped
   // before it is freed, like the snapshot.
   SecureZeroMemory(original, sizeof(*original));
   free(original);
   return ok;
}
