/*
 * Takes the chosen content from paths to a running core and cleans up afterwards. content_init
 * gathers the load settings and lets content_file_init list the files, for a subsystem or for
 * plain content; archives are then unpacked, files are read or left to the core by path, and all
 * of them are handed to core_load_game in one call. Unpacked files and their folders are noted in
 * content_temporary_list, which content_deinit works through when the content goes or the load
 * fails. The rest builds start-up arguments and keeps the subsystem choice that a later
 * content_init reads.
 */
#include "content/content.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "config/configuration.h"
#include "content/content_settings.h"
#include "content/patch.h"
#include "core/core.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/encodings/crc32.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/file/archive_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_load.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"
#include "run/runloop_override.h"

// Attribute bits of a content list entry.
enum
{
   CONTENT_ATTR_NO_EXTRACT = 1,
   CONTENT_ATTR_NEED_FULLPATH = 2,
   CONTENT_ATTR_REQUIRED = 4
};

// Temporary list entries: extracted files, and the folders made for them.
enum
{
   CONTENT_TEMP_FILE = 0,
   CONTENT_TEMP_FOLDER = 1
};

// CONTENT_ERROR_MAX is the size of the buffer content_init allocates, and each function given
// error writes up to that limit. The two CRC values multiply to the 64 MiB that content_path_crc
// reads at most: 64 reads of 1 MiB.
enum
{
   CONTENT_ERROR_MAX = 8192,
   CONTENT_PATH_CRC_READ = 1024 * 1024,
   CONTENT_PATH_CRC_READS = 64,
   CONTENT_ACHIEVEMENTS_DATA_MAX = 0x4000000
};

static uint32_t content_crc;
static bool content_inited;
// Holds what content_deinit must delete. The extraction functions append to it without a check, so
// content_init makes sure it exists before calling them.
static struct string_list *content_temporary_list;

// next_rom is both the next free slot and the number of files chosen so far, so the slots below it
// hold a path. rom_count is how many the subsystem asks for.
static struct
{
   unsigned index;
   char ident[CONTENT_SUBSYSTEM_IDENT_MAX];
   unsigned rom_count;
   char *roms[CONTENT_SUBSYSTEM_ROMS_MAX];
   unsigned next_rom;
   bool pending;
} content_subsystem = {CONTENT_SUBSYSTEM_NONE};

// 0 stands for no content, for media content read here, and for a file that could not be read.
uint32_t content_get_crc(void)
{
   return content_crc;
}

bool content_is_inited(void)
{
   return content_inited;
}

static bool content_is_media(const char *path)
{
   return path_is_media_type(path) != PATH_MEDIA_NONE;
}

// --- Extraction -----------------------------------------------------------

// A folder of the program's own for extracted files: the cache directory
// when it exists, else "vantoro_temp" in the user's temporary folder. The
// archive's own folder is never used, so that no file of the user's beside
// the archive is overwritten and then removed at the next content change.
static bool content_extraction_root(const struct content_load_settings *load, char *out, size_t size)
{
   if (load->cache_directory && path_is_directory(load->cache_directory))
   {
      strlcpy(out, load->cache_directory, size);
      return true;
   }
   return content_temp_directory(out, size);
}

bool content_temp_directory(char *out, size_t size)
{
   wchar_t temp[MAX_PATH + 1];
   // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so both
   // ends are checked before temp is used.
   DWORD length = GetTempPathW(MAX_PATH + 1, temp);
   if (length == 0 || length > MAX_PATH)
      return false;
   char *temp_utf8 = wide_to_utf8_alloc(temp);
   if (!temp_utf8)
      return false;
   path_join(out, temp_utf8, "vantoro_temp", size);
   free(temp_utf8);
   return path_mkdir(out);
}

// True only for a folder made by this very call, since CreateDirectoryW fails when the name is
// taken. content_extraction_folder depends on that to find an unused name.
static bool content_make_folder(const char *path)
{
   wchar_t *wide = utf8_to_wide_alloc(path);
   bool made = wide && CreateDirectoryW(wide, NULL);
   free(wide);
   return made;
}

// A new empty folder inside the extraction root, recorded for removal.
// Each extraction gets its own, so an extracted file never replaces one
// that was there before.
static bool content_extraction_folder(const struct content_load_settings *load, char *out, size_t size)
{
   char root[PATH_MAX_LENGTH];
   if (!content_extraction_root(load, root, sizeof(root)))
      return false;
   // A name left over from an earlier extraction just moves the search on: process 1234 tries
   // "content-1234-0", then "content-1234-1". Other failures use up the attempts in the same way
   // and end in false.
   for (unsigned n = 0; n < 10000; n++)
   {
      char name[32];
      snprintf(name, sizeof(name), "content-%lu-%u", (unsigned long)GetCurrentProcessId(), n);
      path_join(out, root, name, size);
      if (content_make_folder(out))
      {
         // Recorded as soon as it exists, so the folder is removed later even if the extraction
         // into it fails.
         union string_list_elem_attr attr = {};
         attr.i = CONTENT_TEMP_FOLDER;
         string_list_append(content_temporary_list, out, attr);
         return true;
      }
   }
   return false;
}

static void content_temporary_append(const char *path)
{
   union string_list_elem_attr attr = {};
   attr.i = CONTENT_TEMP_FILE;
   string_list_append(content_temporary_list, path, attr);
}

// The member's last path component: what names the extracted file. NULL
// when it could not be a file of its own ("", ".", "..", a drive or stream).
static const char *content_member_file_name(const char *path)
{
   // The loop steps past any slash of either kind that is still there, so "dir\game.bin" ends as
   // "game.bin" and the file can't land outside its extraction folder. The result points into path
   // and is not a copy.
   const char *name = path_basename(path);
   for (const char *p = name; *p; p++)
      if (*p == '/' || *p == '\\')
         name = p + 1;
   if (!*name || str_equal(name, ".") || str_equal(name, "..") || strchr(name, ':'))
      return NULL;
   return name;
}

// Replaces each archive in the list with the path of a file unpacked from it, so the later steps
// see ordinary files. Entries marked no-extract and paths that are not archives stay as they are.
static bool content_file_extract(struct string_list *content, const struct content_load_settings *load,
                                 const struct kelo_subsystem_info *special)
{
   for (unsigned i = 0; i < content->size; i++)
   {
      const char *path = content->elems[i].data;
      if (content->elems[i].attr.i & CONTENT_ATTR_NO_EXTRACT)
         continue;
      if (!path_get_archive_delim(path) && !path_is_compressed_file(path))
         continue;
      // For a subsystem, entry i belongs to slot i, and that slot's extensions decide which member
      // is taken; otherwise the core's general list does.
      const char *extensions = NULL;
      if (special && i < special->slot_count)
         extensions = special->slots[i].extension_list;
      else
         extensions = load->valid_extensions;
      // Without extensions there is no way to pick a member, so the load fails.
      if (str_is_empty(extensions))
         return false;

      char folder[PATH_MAX_LENGTH];
      char extracted[PATH_MAX_LENGTH];
      if (!content_extraction_folder(load, folder, sizeof(folder)) ||
          !archive_extract_first_match(path, extensions, folder, extracted, sizeof(extracted)))
      {
         log_error("%s: %s.\n", "Failed to extract content from compressed file", path);
         return false;
      }
      string_list_set(content, i, extracted);
      content_temporary_append(extracted);
   }
   return true;
}

// Unpacks one archive member to disk for a core that wants a real path, and points info at the new
// file. On failure it fills error and leaves info alone.
static bool content_extract_for_fullpath(const struct content_load_settings *load, struct kelo_game_info *info,
                                         struct string_list *extracted, char *error, const char *path)
{
   log_info("Compressed file in case of need_fullpath. Now extracting to temporary directory.\n");
   if (!load->cache_directory || !path_is_directory(load->cache_directory))
      log_warn("Tried extracting to cache directory, but cache directory was not set or found. "
               "Setting cache directory to directory derived by basename...\n");

   char folder[PATH_MAX_LENGTH];
   char target[PATH_MAX_LENGTH];
   int64_t length = 0;
   // A member without a usable name fails before a folder is made for it.
   const char *name = content_member_file_name(path);
   bool ok = name && content_extraction_folder(load, folder, sizeof(folder));
   if (ok)
   {
      path_join(target, folder, name, sizeof(target));
      ok = archive_read_inner_file(path, NULL, target, &length);
   }
   if (!ok)
   {
      snprintf(error, CONTENT_ERROR_MAX, "%s \"%s\".\n", "Could not read content file", path);
      return false;
   }
   union string_list_elem_attr attr = {};
   string_list_append(extracted, target, attr);
   // The text belongs to the extracted list, so that list has to outlive the core's load call;
   // content_file_init frees it only afterwards.
   info->file_path = extracted->elems[extracted->size - 1].data;
   content_temporary_append(target);
   return true;
}

// --- Reading the files ----------------------------------------------------

// CRC-32 of a file the core opens itself: its first 64 MiB, 0 when it
// cannot be read.
static uint32_t content_path_crc(const char *path)
{
   file_stream *stream = file_stream_open(path, KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   if (!stream)
      return 0;
   uint8_t *chunk = (uint8_t *)malloc(CONTENT_PATH_CRC_READ);
   uint32_t crc = 0;
   // Without a chunk buffer the loop is skipped and the result is 0, as for a failed read.
   bool failed = !chunk;
   for (unsigned reads = 0; chunk && reads < CONTENT_PATH_CRC_READS; reads++)
   {
      int64_t got = file_stream_read(stream, chunk, CONTENT_PATH_CRC_READ);
      if (got < 0)
      {
         failed = true;
         break;
      }
      if (got == 0)
         break;
      // The running value goes back in with each chunk, so the result equals one CRC over all the
      // bytes read.
      crc = crc32_update(crc, chunk, (size_t)got);
   }
   free(chunk);
   file_stream_close(stream);
   // A read error throws away the CRC of the part already read, so a partial value is never taken
   // for the file's own.
   return failed ? 0 : crc;
}

// Tries the path as an archive member first and falls back to reading it as a plain file. On
// success the caller owns the buffer and must free it.
static bool content_read_data(const char *path, uint8_t **buffer, int64_t *size)
{
   void *data = NULL;
   *size = 0;
   if (path_get_archive_delim(path) && archive_read_inner_file(path, &data, NULL, size) && data)
   {
      *buffer = (uint8_t *)data;
      return true;
   }
   free(data);
   if (!file_stream_read_file(path, &data, size))
      return false;
   *buffer = (uint8_t *)data;
   return true;
}

// Buffer and size go in by address because patching can change both; the caller must use the
// values they hold afterwards.
static void content_patch_first(const struct content_load_settings *load, uint8_t **buffer, int64_t *size)
{
   struct content_patch_settings patch = {};
   patch.ips_preferred = load->ips_preferred;
   patch.bps_preferred = load->bps_preferred;
   patch.ups_preferred = load->ups_preferred;
   patch.ips_path = load->ips_path;
   patch.bps_path = load->bps_path;
   patch.ups_path = load->ups_path;
   content_patch(&patch, buffer, size);
}

// Fills info[i] from list entry i, then starts the core with the whole array. The buffers stay in
// info on success and on failure alike, and content_file_init frees them.
static bool content_load_files(struct kelo_game_info *info, const struct string_list *content,
                               const struct content_load_settings *load, char *error,
                               const struct kelo_subsystem_info *special, struct string_list *extracted)
{
   for (unsigned i = 0; i < content->size; i++)
   {
      const char *path = content->elems[i].data;
      int attr = content->elems[i].attr.i;
      if ((attr & CONTENT_ATTR_REQUIRED) && str_is_empty(path))
      {
         snprintf(error, CONTENT_ERROR_MAX, "%s", "Kelora core requires content, but nothing was provided.");
         return false;
      }
      // An empty entry stands for starting without a game and reaches the core as a NULL path.
      info[i].file_path = str_is_empty(path) ? NULL : path;

      // Files the core does not open itself are read into memory here; the rest go on below with
      // only their path.
      if (!(attr & CONTENT_ATTR_NEED_FULLPATH) && !str_is_empty(path))
      {
         uint8_t *buffer = NULL;
         int64_t size = 0;
         log_info("%s: %s.\n", "Loading content file", path);
         if (!content_read_data(path, &buffer, &size))
         {
            snprintf(error, CONTENT_ERROR_MAX, "%s \"%s\".\n", "Could not read content file", path);
            return false;
         }
         // On this route only the first file is patched and gives the content CRC; further files
         // are handed over just as read.
         if (i == 0)
         {
            if (content_is_media(path))
               content_crc = 0;
            else
            {
               if (!load->patch_blocked)
                  content_patch_first(load, &buffer, &size);
               // Computed after patching, so a patched game gets a CRC different from that of its
               // file on disk.
               content_crc = crc32_update(0, buffer, (size_t)size);
               log_info("CRC32: 0x%x .\n", (unsigned)content_crc);
            }
         }
         info[i].buffer = buffer;
         info[i].buffer_size = (size_t)size;
         continue;
      }

      if (!(attr & CONTENT_ATTR_NO_EXTRACT) && (attr & CONTENT_ATTR_NEED_FULLPATH) && path_get_archive_delim(path) &&
          !content_extract_for_fullpath(load, &info[i], extracted, error, path))
         return false;
      log_info("%s\n", "Content loading skipped. Implementation will load it on its own.");
      // Each file the core opens itself sets the CRC anew, so with several of them the last one
      // counts.
      if (info[i].file_path)
      {
         content_crc = content_path_crc(info[i].file_path);
         log_info("CRC32: 0x%x .\n", (unsigned)content_crc);
      }
   }

   if (!core_load_game(special, info, content->size))
   {
      snprintf(error, CONTENT_ERROR_MAX, "%s.", "Failed to load content");
      return false;
   }

   // Achievements start only once the core has accepted the content, and not for subsystems. When
   // the core opened the file itself there is no buffer, so only the path tells what was loaded.
   if (!special)
   {
      const char *first = content->size ? content->elems[0].data : NULL;
      if (!str_is_empty(first) && !content_is_media(first))
      {
         cheevos_reset_game_flags();
         cheevos_load_start(config_get_ptr(), info[0].buffer, info[0].buffer ? info[0].buffer_size : 0, first);
      }
   }
   return true;
}

// Builds the content list, unpacks archives in it and runs the load. It owns the info array and
// the file buffers, and releases them before returning, whatever the outcome.
static bool content_file_init(const struct content_load_settings *load, struct string_list *content, char *error)
{
   const struct kelo_subsystem_info *special = NULL;
   const char *subsystem = frontend_path_get(FRONTEND_PATH_SUBSYSTEM);
   if (!str_is_empty(subsystem))
   {
      special = subsystem_find(load->subsystems, load->subsystem_count, subsystem);
      if (!special)
      {
         snprintf(error, CONTENT_ERROR_MAX, "Failed to find subsystem \"%s\" in kelora implementation.\n", subsystem);
         return false;
      }
      // The three checks below leave only the case where given equals slot_count, so the loop
      // after them can index slots by file number. With 2 slots, 0 files stop at the first check,
      // and 1 or 3 at the second.
      unsigned given = content_subsystem.next_rom;
      if (special->slot_count > 0 && given == 0)
      {
         snprintf(error, CONTENT_ERROR_MAX, "%s", "Kelora core requires special content, but none were provided.");
         return false;
      }
      if (special->slot_count > 0 && given != special->slot_count)
      {
         snprintf(error, CONTENT_ERROR_MAX,
                  "Kelora core requires %u content files for subsystem \"%s\", but %u content files were "
                  "provided.\n",
                  special->slot_count, special->label ? special->label : "", given);
         return false;
      }
      if (special->slot_count == 0 && given > 0)
      {
         snprintf(error, CONTENT_ERROR_MAX,
                  "Kelora core takes no content for subsystem \"%s\", but %u content files were provided.\n",
                  special->label ? special->label : "", given);
         return false;
      }
      for (unsigned i = 0; i < given; i++)
      {
         const struct kelo_subsystem_rom_info *slot = &special->slots[i];
         union string_list_elem_attr attr = {};
         // The slot's flags are packed into one number: a slot that needs a full path and is
         // required gives 2 | 4 = 6.
         attr.i = (slot->no_extract ? CONTENT_ATTR_NO_EXTRACT : 0) |
                  (slot->need_fullpath ? CONTENT_ATTR_NEED_FULLPATH : 0) | (slot->required ? CONTENT_ATTR_REQUIRED : 0);
         string_list_append(content, content_subsystem.roms[i], attr);
      }
   }
   else
   {
      union string_list_elem_attr attr = {};
      // A core that can run without a game never has its plain content marked as required, so an
      // empty entry gets through content_load_files.
      attr.i = (load->no_extract ? CONTENT_ATTR_NO_EXTRACT : 0) |
               (load->need_fullpath ? CONTENT_ATTR_NEED_FULLPATH : 0) |
               (core_supports_no_game ? 0 : CONTENT_ATTR_REQUIRED);
      const char *path = frontend_path_get(FRONTEND_PATH_CONTENT);
      if (!str_is_empty(path))
         string_list_append(content, path, attr);
      else if (core_supports_no_game && load->no_game_allowed)
         string_list_append(content, "", attr);
   }

   // Has to come before the load, because info will point at the list's texts and this step
   // replaces some of them.
   if (!content_file_extract(content, load, special))
      return false;

   // The list is empty here for a subsystem that takes no files, which is fine, or when plain
   // content was needed and no path was given.
   if (content->size == 0)
   {
      if (special)
         return true;
      snprintf(error, CONTENT_ERROR_MAX, "%s", "Kelora core requires content, but nothing was provided.");
      return false;
   }

   struct kelo_game_info *info = (struct kelo_game_info *)calloc(content->size, sizeof(*info));
   struct string_list *extracted = string_list_new();
   bool ok = info && extracted && content_load_files(info, content, load, error, special, extracted);
   string_list_free(extracted);
   // calloc left the buffers NULL, so entries that were never read cost nothing here. The cast
   // drops the const that the core's view of the buffer carries.
   if (info)
      for (unsigned i = 0; i < content->size; i++)
         free((void *)info[i].buffer);
   free(info);
   return ok;
}

// Starts with a new, empty temporary list. Deleting the files of the previous content is the work
// of content_deinit, which therefore has to run between two loads.
bool content_init(void)
{
   string_list_free(content_temporary_list);
   content_temporary_list = string_list_new();
   struct content_load_settings load;
   content_settings_init(&load);
   // Set before the result is known; when the load fails, content_deinit below clears it again.
   content_inited = true;

   // Zero-filled, so an empty first character later means that no step left a message.
   char *error = (char *)calloc(1, CONTENT_ERROR_MAX);
   struct string_list *content = string_list_new();
   bool ok = error && content_temporary_list && content && content_file_init(&load, content, error);
   string_list_free(content);
   content_settings_free(&load);

   if (error && error[0])
   {
      if (ok)
         log_info("%s\n", error);
      else
         log_error("%s\n", error);
      runloop_msg_queue_push(error, 2, ok ? 1 : 180, true);
   }
   free(error);
   // A failed load removes what it had unpacked so far. After a successful one the files stay,
   // because the core may still be reading them.
   if (!ok)
      content_deinit();
   return ok;
}

// RemoveDirectoryW takes only empty folders, so a folder that still holds a file is left in place.
static bool content_remove_folder(const char *path)
{
   wchar_t *wide = utf8_to_wide_alloc(path);
   bool removed = wide && RemoveDirectoryW(wide);
   free(wide);
   return removed;
}

// Deletes the unpacked files and resets the content state. A second call finds no list and deletes
// nothing.
void content_deinit(void)
{
   if (content_temporary_list)
   {
      // Files were listed after the folder that holds them: remove them
      // first, folders last.
      for (unsigned pass = 0; pass < 2; pass++)
         for (unsigned i = 0; i < content_temporary_list->size; i++)
         {
            const char *path = content_temporary_list->elems[i].data;
            bool folder = content_temporary_list->elems[i].attr.i == CONTENT_TEMP_FOLDER;
            if (pass == 0 && !folder)
            {
               log_info("%s: %s.\n", "Removing temporary content file", path);
               if (file_stream_delete(path) != 0)
                  log_error("%s: %s.\n", "Failed to remove temporary file", path);
            }
            else if (pass == 1 && folder)
               content_remove_folder(path);
         }
      string_list_free(content_temporary_list);
   }
   content_temporary_list = NULL;
   content_crc = 0;
   content_inited = false;
   // Has to be set again before the next content_init, or that load will treat content as
   // required.
   core_supports_no_game = false;
}

// --- Requests -------------------------------------------------------------

static char *content_argv_push(char *argv[], int *argc, const char *text)
{
   // Once the vector is full further texts are dropped and argc stops, so no write goes past
   // CONTENT_ARGV_MAX entries.
   if (*argc >= CONTENT_ARGV_MAX)
      return NULL;
   argv[*argc] = strdup(text);
   return argv[(*argc)++];
}

// Turns the record into a start-up vector and returns its length; argv needs room for
// CONTENT_ARGV_MAX pointers, and the texts are heap copies for the caller to free. Content "a.rom"
// with core "c.dll" and verbose set gives vantoro, a.rom, -L, c.dll, -v, and the result 5.
int content_build_argv(const struct content_load_args *args, char *argv[])
{
   int argc = 0;
   content_argv_push(argv, &argc, "vantoro");
   if (!str_is_empty(args->content_path))
   {
      log_info("Using content: %s.\n", args->content_path);
      content_argv_push(argv, &argc, args->content_path);
   }
   else
   {
      log_info("%s\n", "No content, starting dummy core.");
      content_argv_push(argv, &argc, "--menu");
   }
   const struct
   {
      const char *option;
      const char *value;
   } pairs[] = {
      {"-s", args->savefile_dir},
      {"-S", args->savestate_dir},
      {"-c", args->config_path},
      {"-L", args->core_path},
   };
   // An option is pushed only together with a value, so an absent setting never leaves a lone "-c"
   // that would swallow the next argument.
   for (const auto &pair : pairs)
      if (!str_is_empty(pair.value))
      {
         content_argv_push(argv, &argc, pair.option);
         content_argv_push(argv, &argc, pair.value);
      }
   if (args->verbose)
      content_argv_push(argv, &argc, "-v");
   return argc;
}

// Describes the present run in the args record so that it can be started again. argc and argv are
// left alone; setting filled says that the vector is to be built from the record. The texts are
// borrowed from the path and folder records, so the vector must be built before those change.
void content_fill_args(int *argc, char *argv[], void *args_data, void *params_data)
{
   (void)argc;
   (void)argv;
   (void)params_data;
   struct content_load_args *args = (struct content_load_args *)args_data;
   const struct system_record *system = runloop_system_info_ptr();
   args->no_content = system->no_content_ok;
   // Verbosity that comes from an override is not passed on, so it doesn't turn into a
   // command-line option of the next start.
   args->verbose = runloop_override_setting_is_set(OVERRIDE_VERBOSITY) ? false : *log_verbosity_flag();
   args->filled = true;
   const char *config = frontend_path_get(FRONTEND_PATH_CONFIG);
   // Here and below, an empty value leaves the field as the caller had set it.
   if (!str_is_empty(config))
      args->config_path = config;
   const struct frontend_dirs *dirs = frontend_dirs_ptr();
   if (dirs->savefile[0])
      args->savefile_dir = dirs->savefile;
   if (dirs->savestate[0])
      args->savestate_dir = dirs->savestate;
   const char *content = frontend_path_get(FRONTEND_PATH_CONTENT);
   if (!str_is_empty(content))
      args->content_path = content;
   const char *core = frontend_path_get(FRONTEND_PATH_CORE);
   // A core path set by an override is left out for the same reason as the verbosity.
   if (!str_is_empty(core) && !runloop_override_setting_is_set(OVERRIDE_CORE_PATH))
      args->core_path = core;
}

// --- Subsystem content ----------------------------------------------------

void content_set_subsystem(unsigned index)
{
   const struct system_record *system = runloop_system_info_ptr();
   const struct kelo_subsystem_info *entry = NULL;
   content_subsystem.index = index;
   // The list in the system record wins whenever it has data; the global table is used only
   // without one, never for an index past the end of the first.
   if (system->subsystems.data && index < system->subsystems.size)
      entry = &system->subsystems.data[index];
   else if (!system->subsystems.data && index < subsystem_count)
      entry = &subsystem_table[index];
   if (entry && subsystem_count != 0)
   {
      strlcpy(content_subsystem.ident, entry->ident ? entry->ident : "", sizeof(content_subsystem.ident));
      content_subsystem.rom_count = entry->slot_count;
   }
   log_info("[subsystem] settings current subsytem to: %d(%s) roms: %d\n", (int)index, content_subsystem.ident,
            (int)content_subsystem.rom_count);
}

// Adds a file for the next slot, so calls must come in slot order. Files beyond the maximum and
// NULL paths are ignored.
void content_add_subsystem_rom(const char *path)
{
   if (content_subsystem.next_rom >= CONTENT_SUBSYSTEM_ROMS_MAX || !path)
      return;
   unsigned slot = content_subsystem.next_rom;
   free(content_subsystem.roms[slot]);
   content_subsystem.roms[slot] = (char *)calloc(1, PATH_MAX_LENGTH);
   // next_rom has not moved yet, so after a failed allocation the next call uses the same slot.
   if (!content_subsystem.roms[slot])
      return;
   strlcpy(content_subsystem.roms[slot], path, PATH_MAX_LENGTH);
   log_info("[subsystem] subsystem id: %d subsystem ident: %s rom id: %d, rom path: %s\n", (int)content_subsystem.index,
            content_subsystem.ident, (int)slot, path);
   // Counted only once the path is in place, which keeps each slot below next_rom filled.
   content_subsystem.next_rom++;
}

// Goes back to the state at program start. Pointers handed out by content_subsystem_rom are
// invalid afterwards.
void content_clear_subsystem(void)
{
   content_subsystem.index = CONTENT_SUBSYSTEM_NONE;
   content_subsystem.ident[0] = '\0';
   content_subsystem.rom_count = 0;
   content_subsystem.next_rom = 0;
   content_subsystem.pending = false;
   // The loop variable is a reference to the slot itself, so setting it to NULL clears the array
   // and a later free can't hit the same block twice.
   for (char *&rom : content_subsystem.roms)
   {
      free(rom);
      rom = NULL;
   }
}

bool content_subsystem_is_pending(void)
{
   return content_subsystem.pending;
}

// Stays set until content_clear_subsystem; choosing another subsystem or adding files doesn't
// reset it.
void content_set_subsystem_pending(void)
{
   content_subsystem.pending = true;
}

// Points into the shared record, so the text changes with the next content_set_subsystem; it is
// empty when none is chosen.
const char *content_subsystem_ident(void)
{
   return content_subsystem.ident;
}

unsigned content_subsystem_index(void)
{
   return content_subsystem.index;
}

// The number of files added so far, not the number the subsystem needs; content_file_init accepts
// the load only when the two agree.
unsigned content_subsystem_chosen_count(void)
{
   return content_subsystem.next_rom;
}

// The path stays owned by the record. NULL for a slot that has not been filled yet.
const char *content_subsystem_rom(unsigned i)
{
   return i < content_subsystem.next_rom ? content_subsystem.roms[i] : NULL;
}
