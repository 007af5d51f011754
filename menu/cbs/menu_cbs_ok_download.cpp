/*
 * Fetches listings and files from the update servers and stores the files. An ok action names a
 * transfer kind; menu_ok_network_list or menu_ok_download turns it into an address and a heap
 * record, and menu_download_push queues the request. When a file arrives, menu_download_done_cb
 * has menu_download_store check it, write it and, for an archive, queue its extraction, after
 * which menu_decompress_done_cb refreshes what depends on it. The kind travels in the transfer
 * record during the download and as a hash of its label during the extraction.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

#include <string>

#include "command.h"
#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/crc32.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_listing.h"
#include "messages/msg_ids.h"
#include "network/net_http.h"
#include "path_asset_dirs.h"
#include "run/runloop_msg.h"
#include "tasks/task_decompress.h"
#include "tasks/task_http.h"

// The online updater: listings fetched for the menu to show, and files
// downloaded into the folder of their kind, archives extracted there.

namespace
{
// The transfer kinds by their label identifiers; the two kinds without an
// identifier follow "cb_update_shaders_glsl".
struct download_kinds
{
   // Each kind is looked up from its label text when the table is built, so the texts must match
   // the message table's identifiers exactly.
   msg_enum core_content_dirs_list = msg_label_enum("cb_core_content_dirs_list");
   msg_enum core_content_download = msg_label_enum("cb_core_content_download");
   msg_enum core_content_list = msg_label_enum("cb_core_content_list");
   msg_enum core_thumbnails_download = msg_label_enum("cb_core_thumbnails_download");
   msg_enum core_updater_download = msg_label_enum("cb_core_updater_download");
   msg_enum core_updater_list = msg_label_enum("cb_core_updater_list");
   msg_enum download_url = msg_label_enum("cb_download_url");
   msg_enum ostrel_download = msg_label_enum("cb_ostrel_download");
   msg_enum ostrel_list = msg_label_enum("cb_ostrel_list");
   msg_enum thumbnails_updater_download = msg_label_enum("cb_thumbnails_updater_download");
   msg_enum thumbnails_updater_list = msg_label_enum("cb_thumbnails_updater_list");
   msg_enum update_assets = msg_label_enum("cb_update_assets");
   msg_enum update_autoconfig_profiles = msg_label_enum("cb_update_autoconfig_profiles");
   msg_enum update_cheats = msg_label_enum("cb_update_cheats");
   msg_enum update_core_info_files = msg_label_enum("cb_update_core_info_files");
   msg_enum update_databases = msg_label_enum("cb_update_databases");
   msg_enum update_overlays = msg_label_enum("cb_update_overlays");
   msg_enum update_shaders_cg = msg_label_enum("cb_update_shaders_cg");
   msg_enum update_shaders_glsl = msg_label_enum("cb_update_shaders_glsl");
   // These two values depend on the order of the message enum: a value inserted right after the
   // GLSL identifier would make them name other messages without any compile error.
   msg_enum update_shaders_slang = (msg_enum)(update_shaders_glsl + 1);
   msg_enum avatar_download = (msg_enum)(update_shaders_glsl + 2);
};

// The table is built at the first call rather than at program start, so the label lookups run only
// once the menu needs them.
const download_kinds &kinds(void)
{
   static const download_kinds table;
   return table;
}

// The archive each updater of the assets server fetches.
struct updater_file
{
   msg_enum kind;
   // A number for path_fixed_name, which turns it into the archive's file name.
   int name;
};

// NULL tells menu_ok_download that the kind has no fixed archive and that its name and server must
// come from elsewhere.
const updater_file *updater_file_of(msg_enum kind)
{
   const download_kinds &k = kinds();
   static const updater_file files[] = {
      {k.update_assets, PATH_FIXED_ASSETS_ZIP},
      {k.update_autoconfig_profiles, PATH_FIXED_AUTOCONFIG_ZIP},
      {k.update_cheats, PATH_FIXED_CHEATS_ZIP},
      {k.update_core_info_files, PATH_FIXED_INFO_ZIP},
      {k.update_databases, PATH_FIXED_DATABASE_ZIP},
      {k.update_overlays, PATH_FIXED_OVERLAYS_ZIP},
      {k.update_shaders_cg, PATH_FIXED_SHADERS_CG_ZIP},
      {k.update_shaders_glsl, PATH_FIXED_SHADERS_GLSL_ZIP},
      {k.update_shaders_slang, PATH_FIXED_SHADERS_SLANG_ZIP},
   };
   for (const updater_file &file : files)
      if (file.kind == kind)
         return &file;
   return NULL;
}
} // namespace

static bool menu_download_is_https(const char *url)
{
   return url && _strnicmp(url, "https://", 8) == 0;
}

// Encodes url, describes its request and queues the transfer, which takes
// the record; false (the record freed) when it was not queued.
static bool menu_download_push(const char *url, bool mute, msg_enum kind, task_callback_t callback,
                               struct menu_file_transfer *transfer)
{
   char encoded[PATH_MAX_LENGTH];
   http_urlencode_full(encoded, url, sizeof(encoded));
   struct http_connection *conn = http_connection_new(encoded, "GET", NULL);
   // A core may be larger than a listing or a picture.
   if (conn && kind == kinds().core_updater_download)
      http_connection_set_body_limit(conn, (size_t)512 << 20);
   // The kind's text is attached only when a callback will handle the result; a transfer without a
   // callback carries no type.
   const char *type = callback ? msg_text_get(kind) : NULL;
   // Once this succeeds the record belongs to the transfer, and the download callbacks free it, so
   // neither this function nor its callers may touch it afterwards.
   if (task_push_http_transfer(conn, encoded, mute, type, callback, transfer, true))
      return true;
   free(transfer);
   return false;
}

// Starts the fetch of a listing and opens the menu level that will show it. The kind decides the
// address, whether the transfer is mute, and the id of the level. The level is opened whatever
// became of the transfer, since the result of the push is not looked at.
int menu_ok_network_list(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx,
                         msg_enum kind)
{
   const download_kinds &k = kinds();
   const struct settings *settings = config_get_ptr();
   char url[PATH_MAX_LENGTH] = "";
   bool mute = false;
   // Zero means that no branch below matched; the transfer then gets no callback.
   unsigned id = 0;
   if (kind == k.core_content_dirs_list)
   {
      // A missing server address ends the action here, before the menu is told to refresh or a
      // request is made.
      if (!settings || str_is_empty(settings->paths.core_updater_buildbot_assets_url))
         return -1;
      path_join(url, settings->paths.core_updater_buildbot_assets_url, "cores/.index-dirs", sizeof(url));
      mute = true;
      id = 73;
   }
   else if (kind == k.core_content_list)
   {
      // For this kind the path is itself the address of a server directory, and the index name is
      // appended to it. menu_download_url_done_cb relies on this when it passes a whole address.
      path_join(url, path, path_fixed_name(PATH_FIXED_INDEX), sizeof(url));
      mute = true;
      id = 72;
   }
   else if (kind == k.core_updater_list)
   {
      if (!settings || str_is_empty(settings->paths.core_updater_buildbot_url))
         return -1;
      path_join(url, settings->paths.core_updater_buildbot_url, path_fixed_name(PATH_FIXED_INDEX_EXTENDED),
                sizeof(url));
      id = 69;
   }
   else if (kind == k.thumbnails_updater_list)
   {
      path_join(url, path_fixed_name(PATH_FIXED_THUMBNAIL_SERVER_URL), path_fixed_name(PATH_FIXED_INDEX), sizeof(url));
      id = 70;
   }

   bool nonblocking = true;
   menu_entries_control(ENTRIES_REQ_SET_REFRESH, &nonblocking);
   // The network is initialised before the transfer is queued.
   menu_ok_command(EVENT_CMD_NETWORK_INIT);

   struct menu_file_transfer *transfer = (struct menu_file_transfer *)calloc(1, sizeof(*transfer));
   if (transfer)
   {
      strlcpy(transfer->path, url, sizeof(transfer->path));
      // The same id that names the menu level also decides whether the listing callback is
      // attached.
      menu_download_push(url, mute, kind, id ? menu_core_content_dirs_http_cb : NULL, transfer);
   }
   return menu_ok_push_list(path, NULL, label, type, idx, entry_idx, id);
}

// The refusal of a download before any request: logged and shown.
static int menu_download_refuse(const char *what, const char *why)
{
   log_error("[updater] Download of '%s' refused: %s\n", what, why);
   // The reason follows the translated failure text, as in "failed: reason". The action returns 0
   // because the user has already been told.
   std::string text = std::string(msg_text_get(MSG_DOWNLOAD_FAILED)) + ": " + why;
   runloop_msg_queue_push(text.c_str(), 1, 180, true);
   return 0;
}

// Builds the address of a file from a server part, url_base, and a name, file. Both start with
// defaults, the assets server's frontend folder and the row's path, and the branches replace what
// differs for the kind. The name is also kept in the record, since menu_download_store uses it as
// the path below the target folder.
int menu_ok_download(const char *path, const char *label, const char *base, unsigned, size_t, size_t, msg_enum kind)
{
   const download_kinds &k = kinds();
   const struct settings *settings = config_get_ptr();
   if (!settings)
      return 0;
   char url_base[PATH_MAX_LENGTH];
   path_join(url_base, settings->paths.core_updater_buildbot_assets_url, "frontend", sizeof(url_base));
   char file[PATH_MAX_LENGTH];
   strlcpy(file, path ? path : "", sizeof(file));
   bool mute = false;
   task_callback_t callback = menu_download_done_cb;

   // An updater keeps the default server folder and replaces only the name, so the text of the
   // pressed row has no influence on what is fetched.
   const updater_file *updater = updater_file_of(kind);
   if (updater)
      strlcpy(file, path_fixed_name(updater->name), sizeof(file));
   else if (kind == k.core_content_download)
   {
      // The level's path may carry more after a semicolon, and only the part before it is the
      // address: "dir;rest" becomes "dir".
      strlcpy(url_base, base ? base : "", sizeof(url_base));
      char *end = strchr(url_base, ';');
      if (end)
         *end = '\0';
   }
   else if (kind == k.core_thumbnails_download || kind == k.thumbnails_updater_download)
      // Thumbnail packs are listed by the thumbnail server: they come from it.
      strlcpy(url_base, path_fixed_name(PATH_FIXED_THUMBNAIL_SERVER_URL), sizeof(url_base));
   else if (kind == k.download_url)
   {
      // Here the label is the server part and the path the name. The joined address goes into both
      // variables, which makes the comparison further down use it as it is. Nothing is stored for
      // this kind: its callback opens a listing instead.
      path_join(url_base, label, path, sizeof(url_base));
      strlcpy(file, url_base, sizeof(file));
      mute = true;
      callback = menu_download_url_done_cb;
   }
   else if (kind != k.ostrel_download)
      strlcpy(url_base, settings->paths.core_updater_buildbot_url, sizeof(url_base));

   // The name becomes a path below the kind's folder: it must stay there.
   if (kind != k.download_url && !path_is_plain_relative(file))
      return menu_download_refuse(file, "the name leaves its folder");
   // Cores are code the user will load: only from a server whose
   // certificate was checked.
   if (kind == k.core_updater_download && !menu_download_is_https(url_base))
      return menu_download_refuse(file, "cores are only installed over https");

   // Equal texts mean that the name is already the whole address, as download_url arranged above;
   // joining them would repeat the address.
   char url[PATH_MAX_LENGTH];
   if (str_equal(file, url_base))
      strlcpy(url, url_base, sizeof(url));
   else
      path_join(url, url_base, file, sizeof(url));

   struct menu_file_transfer *transfer = (struct menu_file_transfer *)calloc(1, sizeof(*transfer));
   if (!transfer)
      return 0;
   // The done callback learns the kind only from this field, and the target folder is chosen by
   // it.
   transfer->type = kind;
   strlcpy(transfer->path, file, sizeof(transfer->path));
   // A failed push has already freed the record, so there is nothing to clean up here.
   menu_download_push(url, mute, kind, callback, transfer);
   return 0;
}

// The folder a kind's downloads go to, and whether its archives are
// extracted; false for a kind without one.
static bool menu_download_folder(msg_enum kind, char *folder, size_t size, bool *extract)
{
   // There are three outcomes. False means the kind has no folder at all, true with an empty
   // folder means its setting is blank, and true with a text gives the target. menu_download_store
   // treats each differently.
   const download_kinds &k = kinds();
   const struct settings *settings = config_get_ptr();
   *folder = '\0';
   *extract = true;
   if (!settings)
      return false;
   const struct settings::settings_paths *p = &settings->paths;
   // Unlike the updater table this one is not static: it points into the settings and is filled at
   // each call, so a changed folder takes effect with the next download.
   const struct
   {
      msg_enum kind;
      const char *folder;
      const char *sub;
   } folders[] = {
      {k.core_content_download, p->core_assets_directory, NULL},
      {k.core_thumbnails_download, p->thumbnails_directory, NULL},
      {k.thumbnails_updater_download, p->thumbnails_directory, NULL},
      {k.core_updater_download, p->kelora_directory, NULL},
      {k.update_assets, p->assets_directory, NULL},
      {k.update_autoconfig_profiles, p->joypad_autoconfig_dir, NULL},
      {k.update_cheats, p->cheat_database_path, NULL},
      {k.update_core_info_files, p->kelora_info_path, NULL},
      {k.update_databases, p->content_database_path, NULL},
      {k.update_overlays, p->overlay_directory, NULL},
      {k.update_shaders_cg, p->video_shader_dir, "shaders_cg"},
      {k.update_shaders_glsl, p->video_shader_dir, "shaders_glsl"},
      {k.update_shaders_slang, p->video_shader_dir, "shaders_slang"},
   };
   // Content archives follow the user's setting; the other kinds keep the default and are
   // extracted.
   if (kind == k.core_content_download)
      *extract = settings->bools.core_updater_auto_extract_archive;
   // Avatars have no folder setting of their own; the path helper supplies theirs.
   if (kind == k.avatar_download)
   {
      path_application_special_dir(folder, size, APPLICATION_SPECIAL_DIR_THUMBNAILS_DISCORD_AVATARS);
      return true;
   }
   for (const auto &row : folders)
   {
      if (row.kind != kind)
         continue;
      // The folder stays empty here, even for a kind with a subfolder, so a blank shader directory
      // does not turn into a bare "shaders_cg".
      if (str_is_empty(row.folder))
         return true;
      // The three shader kinds share one setting and are kept apart by a subfolder.
      if (row.sub)
         path_join(folder, row.folder, row.sub, size);
      else
         strlcpy(folder, row.folder, size);
      return true;
   }
   return false;
}

// The checksum the core listing kept in the menu gives for name (its
// second field, hexadecimal); false when the listing names none.
static bool menu_download_listed_crc(const char *name, uint32_t *crc)
{
   struct menu_handle *menu = NULL;
   // Without the listing text there is nothing to look up, and the caller goes on without a
   // comparison.
   if (!menu_driver_control(MENU_REQ_GET_HANDLE, &menu) || !menu || !menu->listing)
      return false;
   bool found = false;
   struct string_list *lines = string_split(menu->listing, "\n");
   for (size_t i = 0; lines && i < lines->size && !found; i++)
   {
      struct string_list *fields = string_split(lines->elems[i].data, " ");
      // A line needs at least three fields separated by spaces. In "x 1a2b3c4d core.zip" the name
      // is field 2 and the checksum field 1; the first field is not used.
      if (fields && fields->size >= 3 && str_equal(fields->elems[2].data, name))
      {
         char *end = NULL;
         const char *text = fields->elems[1].data;
         unsigned long value = strtoul(text, &end, 16);
         // The whole field must be a hexadecimal number: not empty, nothing left after the digits,
         // and at most 8 characters so that it fits 32 bits. "1a2b3c4d" passes, while "1a2bxyz"
         // stops at the x and is rejected. A rejected line does not end the search.
         if (*text && end && !*end && strlen(text) <= 8)
         {
            *crc = (uint32_t)value;
            found = true;
         }
      }
      string_list_free(fields);
   }
   string_list_free(lines);
   return found;
}

// True when the library a core archive unpacks to is loaded by this
// process: it cannot be replaced while it runs.
static bool menu_download_core_in_use(const char *archive)
{
   // Removing the last extension turns the archive's path into that of the library: "core.dll.zip"
   // becomes "core.dll". This relies on archives being named after the library they hold.
   char library[PATH_MAX_LENGTH];
   strlcpy(library, archive, sizeof(library));
   path_remove_extension(library);
   wchar_t *wide = utf8_to_wide_alloc(library);
   // GetModuleHandleW only finds modules that are already loaded. It neither loads the file nor
   // raises its reference count, so nothing has to be released.
   bool loaded = wide && GetModuleHandleW(wide) != NULL;
   free(wide);
   return loaded;
}

// Writes a finished download into its folder; NULL when it was done,
// else the error text.
static const char *menu_download_store(struct task_record *task, const struct http_transfer_data *data,
                                       const struct menu_file_transfer *transfer)
{
   msg_enum kind = (msg_enum)transfer->type;
   char folder[PATH_MAX_LENGTH];
   bool extract = true;
   // A kind without a folder, such as ostrel_download, ends with a warning and NULL, so the caller
   // reports no error and nothing is written.
   if (!menu_download_folder(kind, folder, sizeof(folder), &extract))
   {
      log_warn("[updater] Unknown transfer type '%s' bailing out.\n", msg_text_get(kind));
      return NULL;
   }
   // With an empty folder the joined path would be relative to the current directory, so the
   // download is given up.
   if (!*folder)
      return "no folder is set for this kind of download";
   // Checked again just before the name is joined to the folder, so the rule holds whoever queued
   // the transfer.
   if (!path_is_plain_relative(transfer->path))
      return "the name leaves its folder";

   char path[PATH_MAX_LENGTH];
   path_join(path, folder, transfer->path, sizeof(path));
   char parent[PATH_MAX_LENGTH];
   // The name may contain subfolders, so the parent of the full path is created rather than just
   // the kind's folder. For "a/b.zip" that is the subfolder "a". A parent shorter than two
   // characters is not created.
   strlcpy(parent, path, sizeof(parent));
   path_archive_basedir(parent);
   if (strlen(parent) >= 2 && !path_mkdir(parent))
      return msg_text_get(MSG_FAILED_TO_CREATE_THE_DIRECTORY);

   bool archive = path_is_compressed_file(path);
   // An extraction of the same path may still be reading the archive, so the file must not be
   // replaced under it.
   if (archive && task_queue_find(task_decompress_finder, path))
      return msg_text_get(MSG_DECOMPRESSION_ALREADY_IN_PROGRESS);
   // Both core checks come before the write, so a refused core leaves the file already on disk as
   // it was.
   if (kind == kinds().core_updater_download)
   {
      uint32_t listed = 0;
      // The checksum covers the whole body as received, which is the archive and not the library
      // inside it.
      if (menu_download_listed_crc(transfer->path, &listed) && crc32_update(0, data->data, data->len) != listed)
         return msg_text_get(MSG_CRC32_CHECKSUM_MISMATCH);
      if (menu_download_core_in_use(path))
         return "the core is running; unload it first";
   }
   if (!file_stream_replace_file(path, data->data, (int64_t)data->len))
      return "Write failed.";
   // A plain file, or an archive the user wants kept packed, is finished once written.
   if (!extract || !archive)
      return NULL;
   // The frontend data moves from the download task to the extraction task. Clearing the field
   // ensures that the two tasks do not both hold the pointer.
   void *frontend_data = task ? task->frontend_userdata : NULL;
   if (task)
      task->frontend_userdata = NULL;
   // The kind is passed on as a hash stored in the pointer value itself, so there is no memory to
   // free when the extraction ends. menu_decompress_done_cb compares it with hashes of the same
   // label texts.
   uintptr_t hash = msg_hash_djb2(msg_label_en(kind));
   if (!task_push_decompress(path, folder, NULL, NULL, NULL, menu_decompress_done_cb, (void *)hash, frontend_data))
      return msg_text_get(MSG_DECOMPRESSION_FAILED);
   return NULL;
}

// Ends a file download. A transfer error and a text returned by menu_download_store are logged in
// the same way, and a body is stored only when the transfer reported no error.
void menu_download_done_cb(struct task_record *task, void *task_data, void *user_data, const char *error)
{
   struct http_transfer_data *data = (struct http_transfer_data *)task_data;
   struct menu_file_transfer *transfer = (struct menu_file_transfer *)user_data;
   const char *failure = error;
   if (!error && data && data->data && transfer)
      failure = menu_download_store(task, data, transfer);
   if (failure)
      log_error("[updater] Download of '%s' failed: %s\n", transfer ? transfer->path : "unknown", failure);
   // The response, its body and the record are released here on every path, after the log line has
   // used the record's name.
   if (data)
      free(data->data);
   free(data);
   free(transfer);
}

// The response body is not used. The address kept in the record becomes the base of a content
// listing, for which menu_ok_network_list makes a new request and a new record; this one is freed
// afterwards.
void menu_download_url_done_cb(struct task_record *, void *task_data, void *user_data, const char *)
{
   struct http_transfer_data *data = (struct http_transfer_data *)task_data;
   struct menu_file_transfer *transfer = (struct menu_file_transfer *)user_data;
   if (transfer)
      menu_ok_network_list(transfer->path, transfer->path, 0, 0, 0, kinds().core_content_list);
   if (data)
      free(data->data);
   free(data);
   free(transfer);
}

void menu_decompress_done_cb(struct task_record *, void *task_data, void *user_data, const char *error)
{
   struct decompress_task_data *data = (struct decompress_task_data *)task_data;
   // The pointer holds a number, the label hash set by menu_download_store, and must not be
   // dereferenced.
   uintptr_t hash = (uintptr_t)user_data;
   // Only two kinds need work after a successful extraction: new cores have the core information
   // initialised again, and new assets run the reinit command.
   if (error)
      log_error("%s", error);
   else if (hash == msg_hash_djb2("cb_core_updater_download"))
      menu_ok_command(EVENT_CMD_CORE_INFO_INIT);
   else if (hash == msg_hash_djb2("cb_update_assets"))
      menu_ok_command(EVENT_CMD_REINIT);
   // The downloaded archive is removed after a failed extraction too. This callback also owns the
   // data and its path, so the path is freed only after the deletion has used it.
   if (data)
   {
      // An archive already gone is no failure.
      file_stream_delete(data->source_file);
      free(data->source_file);
      free(data);
   }
}

// Generates the listing actions, which differ only in the label text that names their kind.
#define OK_LIST(name, ident)                                                              \
   int name(const char *path, const char *label, unsigned type, size_t idx, size_t entry) \
   {                                                                                      \
      return menu_ok_network_list(path, label, type, idx, entry, msg_label_enum(ident));  \
   }
OK_LIST(action_ok_core_content_dirs_list, "cb_core_content_dirs_list")
OK_LIST(action_ok_core_content_list, "cb_core_content_list")
OK_LIST(action_ok_core_updater_list, "cb_core_updater_list")
OK_LIST(action_ok_thumbnails_updater_list, "cb_thumbnails_updater_list")
OK_LIST(action_ok_ostrel_list, "cb_ostrel_list")
#undef OK_LIST

int action_ok_core_content_download(const char *path, const char *label, unsigned type, size_t idx, size_t entry)
{
   const struct file_list *stack = menu_stack_list();
   // The last entry of the menu stack is the level being shown, and its path holds the server
   // directory of the listed files. With an empty stack the base is NULL, which menu_ok_download
   // turns into an empty text.
   const char *base = stack && stack->size ? stack->entries[stack->size - 1].path : NULL;
   return menu_ok_download(path, label, base, type, idx, entry, kinds().core_content_download);
}

// The second argument is the name of a field of download_kinds, so a misspelt kind fails to
// compile. The base is NULL because only content downloads read it.
#define OK_DOWNLOAD(name, kind)                                                           \
   int name(const char *path, const char *label, unsigned type, size_t idx, size_t entry) \
   {                                                                                      \
      return menu_ok_download(path, label, NULL, type, idx, entry, kinds().kind);         \
   }
OK_DOWNLOAD(action_ok_core_content_thumbnails, core_thumbnails_download)
OK_DOWNLOAD(action_ok_thumbnails_updater_download, thumbnails_updater_download)
OK_DOWNLOAD(action_ok_download_url, download_url)
OK_DOWNLOAD(action_ok_core_updater_download, core_updater_download)
OK_DOWNLOAD(action_ok_ostrel_download, ostrel_download)
OK_DOWNLOAD(action_ok_update_assets, update_assets)
OK_DOWNLOAD(action_ok_update_core_info_files, update_core_info_files)
OK_DOWNLOAD(action_ok_update_overlays, update_overlays)
OK_DOWNLOAD(action_ok_update_shaders_cg, update_shaders_cg)
OK_DOWNLOAD(action_ok_update_shaders_glsl, update_shaders_glsl)
OK_DOWNLOAD(action_ok_update_shaders_slang, update_shaders_slang)
OK_DOWNLOAD(action_ok_update_databases, update_databases)
OK_DOWNLOAD(action_ok_update_cheats, update_cheats)
OK_DOWNLOAD(action_ok_update_autoconfig_profiles, update_autoconfig_profiles)
#undef OK_DOWNLOAD
