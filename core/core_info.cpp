/*
 * Builds and searches a list with one record for each core library in a directory, filled from the
 * ".info" text file of the same base name. core_info_list_new scans, reads and splits the texts,
 * and core_info_list_free releases all of it. One list is kept as the shared one:
 * core_info_init_list must run before the firmware check or the global database lookup can find
 * anything, while the other lookups work on the list they are given. Returned records point into
 * the list, so they end with it, and sorting for content moves them.
 */
#include "core/core_info.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/archive_file.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/dir_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

// Beyond this many entries a "firmware_count" is taken for a broken file:
// every entry costs an allocation and three key lookups at each build.
#define CORE_INFO_FIRMWARE_MAX 1024

// The shared list. NULL before the first init, after deinit and after a build that failed.
static struct core_info_list *core_info_global;

// An empty text counts as absent.
static char *core_info_read_text(const struct config_file *config, const char *key)
{
   char *value = NULL;
   if (!config_file_get_string(config, key, &value))
      return NULL;
   // Returning NULL for an empty value lets callers test just one thing; a blank display_name, for
   // example, falls back to the file name like a missing one. The caller frees a text that is
   // returned.
   if (value && !*value)
   {
      free(value);
      return NULL;
   }
   return value;
}

// Keeps both the raw text and its parts: "abc|def" gives a list of two. Without the key the list
// is not written, so the record must start zeroed.
static void core_info_read_list(const struct config_file *config, const char *key, char **raw,
                                struct string_list **list)
{
   *raw = core_info_read_text(config, key);
   if (*raw)
      *list = string_split(*raw, "|");
}

// Fills a zeroed record and takes over the config, which core_info_free_record releases. The
// config is kept because the firmware entries are read from it later, and a record that has one
// counts as having an info file.
static void core_info_read_file(struct core_info *info, struct config_file *config, const char *info_path)
{
   info->config = config;
   info->display_name = core_info_read_text(config, "display_name");
   info->display_version = core_info_read_text(config, "display_version");
   info->core_name = core_info_read_text(config, "corename");
   info->systemname = core_info_read_text(config, "systemname");
   info->system_id = core_info_read_text(config, "systemid");
   info->system_manufacturer = core_info_read_text(config, "manufacturer");
   unsigned count = 0;
   if (config_file_get_uint(config, "firmware_count", &count))
      info->firmware_count = count;
   // A file claiming 5000 entries is cut to 1024. The warning comes before the cut so that it
   // shows the number from the file.
   if (info->firmware_count > CORE_INFO_FIRMWARE_MAX)
   {
      log_warn("[Core info] %s: \"firmware_count\" %u is too large; reading the first %u entries.\n", info_path,
               info->firmware_count, CORE_INFO_FIRMWARE_MAX);
      info->firmware_count = CORE_INFO_FIRMWARE_MAX;
   }
   core_info_read_list(config, "supported_extensions", &info->supported_extensions, &info->supported_extensions_list);
   core_info_read_list(config, "authors", &info->authors, &info->authors_list);
   core_info_read_list(config, "permissions", &info->permissions, &info->permissions_list);
   core_info_read_list(config, "license", &info->licenses, &info->licenses_list);
   core_info_read_list(config, "categories", &info->categories, &info->categories_list);
   core_info_read_list(config, "database", &info->databases, &info->databases_list);
   core_info_read_list(config, "notes", &info->notes, &info->notes_list);
   config_file_get_bool(config, "supports_no_game", &info->supports_no_game);
   config_file_get_bool(config, "database_match_archive_member", &info->database_match_archive_member);
}

// Reads the numbered entries, which count from zero: firmware0_path, firmware0_desc, firmware0_opt
// and so on. An entry without a path keeps its place in the array with a NULL path.
static void core_info_read_firmware(struct core_info *info)
{
   if (!info->config || info->firmware_count == 0)
      return;
   info->firmware = (struct core_info_firmware *)calloc(info->firmware_count, sizeof(*info->firmware));
   // Here firmware stays NULL while firmware_count does not drop to zero, so code that walks the
   // entries has to test the pointer first, as the functions below do.
   if (!info->firmware)
      return;
   for (unsigned n = 0; n < info->firmware_count; n++)
   {
      // The longest key the limit allows, "firmware1023_path", is 17 characters, well within the
      // buffer.
      char key[64];
      snprintf(key, sizeof(key), "firmware%u_path", n);
      info->firmware[n].path = core_info_read_text(info->config, key);
      snprintf(key, sizeof(key), "firmware%u_desc", n);
      info->firmware[n].desc = core_info_read_text(info->config, key);
      snprintf(key, sizeof(key), "firmware%u_opt", n);
      config_file_get_bool(info->config, key, &info->firmware[n].optional);
   }
}

// Joins the supported extensions of all cores into one "|"-separated text and adds the archive
// types. Cores without extensions are skipped, and an extension shared by several cores appears
// several times. The caller owns the text.
static char *core_info_join_extensions(const struct core_info_list *list)
{
   size_t total = 0;
   for (size_t i = 0; i < list->count; i++)
      if (list->list[i].supported_extensions)
         total += strlen(list->list[i].supported_extensions) + 2;
   char *all = (char *)calloc(total + 7, 1);
   if (!all)
      return NULL;
   for (size_t i = 0; i < list->count; i++)
   {
      if (!list->list[i].supported_extensions)
         continue;
      strlcat(all, list->list[i].supported_extensions, total + 7);
      strlcat(all, "|", total + 7);
   }
   strlcat(all, "7z|", total + 7);
   strlcat(all, "zip|", total + 7);
   return all;
}

// Makes one record for each file found, even without an info file. The result belongs to the
// caller, who releases it with core_info_list_free; NULL means the directory could not be listed
// or memory ran out.
struct core_info_list *core_info_list_new(const char *cores_dir, const char *info_dir, const char *exts,
                                          bool show_hidden)
{
   struct string_list *files = dir_list_new(cores_dir, exts, false, show_hidden, false, false);
   if (!files)
      return NULL;
   struct core_info_list *list = (struct core_info_list *)calloc(1, sizeof(*list));
   if (list && files->size)
      list->list = (struct core_info *)calloc(files->size, sizeof(*list->list));
   // An empty directory is not a failure: it gives a list with a count of zero and no array, so a
   // NULL array is an error only when there were files.
   if (!list || (files->size && !list->list))
   {
      free(list);
      string_list_free(files);
      return NULL;
   }
   list->count = files->size;

   for (unsigned i = 0; i < files->size; i++)
   {
      struct core_info *info = &list->list[i];
      const char *core_path = files->elems[i].data;
      char base[PATH_MAX_LENGTH];
      char info_path[PATH_MAX_LENGTH];
      // A core "abc.so" with the info directory "/info" leads to "/info/abc.info".
      path_copy_basename_noext(base, core_path, sizeof(base));
      path_join(info_path, info_dir, base, sizeof(info_path));
      strlcat(info_path, ".info", sizeof(info_path));
      if (file_stream_exists(info_path))
      {
         struct config_file *config = config_file_load(info_path, 0, NULL);
         if (config)
            core_info_read_file(info, config, info_path);
      }
      // The scan result is freed below, so the record needs a copy of its own.
      if (*core_path)
         info->path = strdup(core_path);
      // Without an info file the name shown is the file name with its extension, such as "abc.so".
      if (!info->display_name)
         info->display_name = strdup(path_basename(core_path));
   }
   string_list_free(files);

   list->all_ext = core_info_join_extensions(list);
   for (size_t i = 0; i < list->count; i++)
      core_info_read_firmware(&list->list[i]);
   return list;
}

// Releases everything a record owns, but not the record itself, which is part of the list's array.
// A new text or list member has to be added here too, or it leaks.
static void core_info_free_record(struct core_info *info)
{
   char *texts[] = {info->path,
                    info->display_name,
                    info->display_version,
                    info->core_name,
                    info->system_manufacturer,
                    info->systemname,
                    info->system_id,
                    info->supported_extensions,
                    info->authors,
                    info->permissions,
                    info->licenses,
                    info->categories,
                    info->databases,
                    info->notes};
   for (char *text : texts)
      free(text);
   struct string_list *lists[] = {
      info->categories_list, info->databases_list,   info->notes_list,   info->supported_extensions_list,
      info->authors_list,    info->permissions_list, info->licenses_list};
   for (struct string_list *list : lists)
      string_list_free(list);
   if (info->firmware)
      for (unsigned n = 0; n < info->firmware_count; n++)
      {
         free(info->firmware[n].path);
         free(info->firmware[n].desc);
      }
   free(info->firmware);
   config_file_free(info->config);
}

// Also handles a partly built copy from core_info_list_copy_content_match, whose unused members
// are zero. NULL is accepted.
void core_info_list_free(struct core_info_list *list)
{
   if (!list)
      return;
   for (size_t i = 0; i < list->count; i++)
      core_info_free_record(&list->list[i]);
   free(list->all_ext);
   free(list->list);
   free(list);
}

// The old list is freed before the new one is built, so after a failure there is no list at all,
// and pointers into the old one are dead either way.
bool core_info_init_list(const char *cores_dir, const char *info_dir, const char *exts, bool show_hidden)
{
   core_info_deinit_list();
   core_info_global = core_info_list_new(cores_dir, info_dir, exts, show_hidden);
   return core_info_global != NULL;
}

void core_info_deinit_list(void)
{
   // The current record's texts are the list's: it goes first.
   core_info_current_free();
   core_info_list_free(core_info_global);
   core_info_global = NULL;
}

// True only means that out was written. The list itself can still be NULL, so callers must check
// it as well.
bool core_info_get_list(struct core_info_list **out)
{
   if (!out)
      return false;
   *out = core_info_global;
   return true;
}

// Compares the whole path as text, so two spellings of the same file do not match. The record is
// the list's own, not a copy.
struct core_info *core_info_list_find_by_path(struct core_info_list *list, const char *core_path)
{
   if (!list || !core_path)
      return NULL;
   for (size_t i = 0; i < list->count; i++)
      if (str_equal(list->list[i].path, core_path))
         return &list->list[i];
   return NULL;
}

// Unlike core_info_list_find_by_path this compares file names only, so a core found in another
// directory still gets its name. The first match decides, and out is left alone when the result is
// false.
bool core_info_get_display_name(const struct core_info_list *list, const char *core_path, char *out, size_t size)
{
   if (!list || !core_path)
      return false;
   const char *name = path_basename(core_path);
   for (size_t i = 0; i < list->count; i++)
   {
      const struct core_info *info = &list->list[i];
      if (!info->path || !str_equal(path_basename(info->path), name))
         continue;
      if (!info->display_name)
         return false;
      strlcpy(out, info->display_name, size);
      return true;
   }
   return false;
}

// Reads just the "corename" of one core, without building a list. The path must equal an entry of
// the directory scan exactly. On any failure out stays as it was and nothing is reported, so the
// caller should fill it beforehand.
void core_info_read_corename(const char *core_path, char *out, size_t size, const char *info_dir, const char *cores_dir,
                             const char *exts, bool show_hidden)
{
   if (str_is_empty(core_path))
      return;
   struct string_list *files = dir_list_new(cores_dir, exts, false, show_hidden, false, false);
   if (!files)
      return;
   bool found = false;
   for (unsigned i = 0; i < files->size && !found; i++)
      found = str_equal(files->elems[i].data, core_path);
   string_list_free(files);
   if (!found)
      return;
   char base[PATH_MAX_LENGTH];
   char info_path[PATH_MAX_LENGTH];
   path_copy_basename_noext(base, core_path, sizeof(base));
   path_join(info_path, info_dir, base, sizeof(info_path));
   strlcat(info_path, ".info", sizeof(info_path));
   if (!file_stream_exists(info_path))
      return;
   struct config_file *config = config_file_load(info_path, 0, NULL);
   char *name = config ? core_info_read_text(config, "corename") : NULL;
   if (name)
      strlcpy(out, name, size);
   free(name);
   config_file_free(config);
}

// Counts the records whose info file was loaded; the others have no config. A NULL list gives
// zero.
size_t core_info_list_count_info_files(const struct core_info_list *list)
{
   size_t count = 0;
   for (size_t i = 0; list && i < list->count; i++)
      if (list->list[i].config)
         count++;
   return count;
}

// True when the record lists one of the extensions.
static bool core_info_supports(const struct core_info *info, const std::vector<const char *> &extensions)
{
   // A core that lists no extensions supports nothing, so it is sorted behind the supporting ones.
   if (!info->supported_extensions_list)
      return false;
   for (const char *extension : extensions)
      if (string_list_find_ext(info->supported_extensions_list, extension))
         return true;
   return false;
}

// One file with a listed extension is enough. The vector holds pointers rather than copies, so it
// must not outlive the file list.
bool core_info_supports_any_file(const struct core_info *info, const struct string_list *files)
{
   if (!info || !files)
      return false;
   std::vector<const char *> extensions;
   for (unsigned i = 0; i < files->size; i++)
      extensions.push_back(path_get_extension(files->elems[i].data));
   return core_info_supports(info, extensions);
}

// Looks for a core that both asks for matching by archive member and names this database. The
// directory and extension are dropped first: "/db/Abc.rdb" is looked up as "Abc".
bool core_info_list_database_match_archive_member(const struct core_info_list *list, const char *database_path)
{
   if (!list || str_is_empty(database_path))
      return false;
   char name[PATH_MAX_LENGTH];
   path_copy_basename_noext(name, database_path, sizeof(name));
   for (size_t i = 0; i < list->count; i++)
   {
      const struct core_info *info = &list->list[i];
      if (info->database_match_archive_member && string_list_find(info->databases_list, name))
         return true;
   }
   return false;
}

bool core_info_database_match_archive_member(const char *database_path)
{
   return core_info_list_database_match_archive_member(core_info_global, database_path);
}

// A copy of a "|"-separated text and its list; false when memory ran out.
static bool core_info_copy_list(const char *raw, char **raw_out, struct string_list **list_out)
{
   // Nothing to copy counts as success and leaves both outputs as the zeroed record had them.
   if (!raw)
      return true;
   *raw_out = strdup(raw);
   *list_out = string_split(raw, "|");
   return *raw_out && *list_out;
}

// Copies only what content matching reads: the extensions, the databases and the archive-member
// flag. Paths, names, firmware and configs stay empty, so lookups by path or name do not work on
// the copy. It shares no memory with the source, so either can be freed first.
struct core_info_list *core_info_list_copy_content_match(const struct core_info_list *list)
{
   if (!list)
      return NULL;
   struct core_info_list *copy = (struct core_info_list *)calloc(1, sizeof(*copy));
   if (!copy)
      return NULL;
   bool ok = true;
   if (list->count)
   {
      copy->list = (struct core_info *)calloc(list->count, sizeof(*copy->list));
      ok = copy->list != NULL;
   }
   for (size_t i = 0; ok && i < list->count; i++)
   {
      const struct core_info *from = &list->list[i];
      // The count goes up before the texts are copied, so that a record whose copy fails halfway
      // is still covered by core_info_list_free.
      struct core_info *to = &copy->list[copy->count++];
      to->database_match_archive_member = from->database_match_archive_member;
      ok = core_info_copy_list(from->supported_extensions, &to->supported_extensions, &to->supported_extensions_list) &&
           core_info_copy_list(from->databases, &to->databases, &to->databases_list);
   }
   if (ok && list->all_ext)
      ok = (copy->all_ext = strdup(list->all_ext)) != NULL;
   if (!ok)
   {
      core_info_list_free(copy);
      return NULL;
   }
   return copy;
}

// Sorts the list itself so that supporting cores come first, each group by display name ignoring
// case, then returns the array and the size of the first group. With B and A supporting and C not,
// the order becomes A, B, C and the count is 2. The array still belongs to the list, and record
// pointers taken earlier may now refer to other cores.
void core_info_list_get_supported_cores(struct core_info_list *list, const char *content_path,
                                        const struct core_info **infos, size_t *count)
{
   *infos = NULL;
   *count = 0;
   if (!list || !content_path)
      return;
   // A core supports an archive when it loads the archive itself or one of its members.
   std::vector<const char *> extensions = {path_get_extension(content_path)};
   struct string_list *members = path_is_compressed_file(content_path) ? archive_list_files(content_path, NULL) : NULL;
   for (unsigned i = 0; members && i < members->size; i++)
      extensions.push_back(path_get_extension(members->elems[i].data));

   // A missing name compares as empty text, since strcasecmp must not get NULL. The sort is
   // stable, so equal names keep their order.
   std::stable_sort(list->list, list->list + list->count, [&extensions](const core_info &a, const core_info &b) {
      bool a_supports = core_info_supports(&a, extensions);
      bool b_supports = core_info_supports(&b, extensions);
      if (a_supports != b_supports)
         return a_supports;
      return strcasecmp(a.display_name ? a.display_name : "", b.display_name ? b.display_name : "") < 0;
   });
   size_t supported = 0;
   // After the sort the supporting cores form one run at the front, so counting stops at the first
   // that does not match.
   while (supported < list->count && core_info_supports(&list->list[supported], extensions))
      supported++;
   // Freed only now, because the extensions used by the sort and the count can point into these
   // member names.
   string_list_free(members);
   *infos = list->list;
   *count = supported;
}

// A firmware path from a file names a file under the system folder: a
// drive, a root or a ".." element would let it name any file at all.
static bool core_info_firmware_path_is_inside(const char *path)
{
   // Both slash styles and the colon are refused on every platform, so "C:abc.bin" is turned down
   // even where a colon is an ordinary character.
   if (path[0] == '/' || path[0] == '\\' || strchr(path, ':'))
      return false;
   for (const char *element = path; *element;)
   {
      size_t length = strcspn(element, "/\\");
      // The test is on whole elements: "abc/../def" is refused at its second element, while
      // "abc..def" passes because that element is eight characters long.
      if (length == 2 && element[0] == '.' && element[1] == '.')
         return false;
      element += length;
      // Steps over the separator; after the last element the pointer is already at the end and the
      // loop stops.
      if (*element)
         element++;
   }
   return true;
}

// Refreshes the missing mark of each firmware entry of one core in the shared list. True means the
// core was found, not that its firmware is complete. missing_required is only ever raised here, so
// the caller has to set it to false first.
bool core_info_list_update_missing_firmware(const char *core_path, const char *system_dir, bool *missing_required)
{
   if (!core_info_global || str_is_empty(core_path))
      return false;
   struct core_info *info = core_info_list_find_by_path(core_info_global, core_path);
   if (!info)
      return false;
   for (unsigned n = 0; info->firmware && n < info->firmware_count; n++)
   {
      struct core_info_firmware *firmware = &info->firmware[n];
      if (!firmware->path)
         continue;
      char path[PATH_MAX_LENGTH];
      path_join(path, system_dir, firmware->path, sizeof(path));
      // A path that leads outside the system folder counts as missing, and the file system is then
      // not asked at all.
      firmware->missing = !core_info_firmware_path_is_inside(firmware->path) || !file_stream_exists(path);
      // Missing optional firmware is marked in the record but neither logged nor reported to the
      // caller.
      if (firmware->missing && !firmware->optional)
      {
         *missing_required = true;
         log_warn("Firmware missing: %s\n", firmware->path);
      }
   }
   return true;
}
