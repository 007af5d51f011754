/*
 * Builds the rows of a file browser list for one request: it reads the names of a folder or of an
 * archive's members, sorts them, gives each an entry type and appends a bound row for it. One
 * static mode, set before the list is built, decides which names are kept, how files are typed and
 * which extra row is added. Filling only reads the mode, so it stays in force for later lists
 * until it is set or reset. A failed read and a list without items each give one row saying so,
 * and a folder's parent row goes on top last.
 */
#include "menu/menu_file_browser.h"

#include <stdlib.h>

#include "config/configuration.h"
#include "content/content.h"
#include "kelora-common/file/archive_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/dir_list.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_entries.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "runloop.h"

// Entry types of the rows this list makes.
enum
{
   BROWSER_ENTRY_MESSAGE = 0,
   BROWSER_ENTRY_DIRECTORY = 2,
   BROWSER_ENTRY_PARENT = 3,
   BROWSER_ENTRY_FONT = 15,
   BROWSER_ENTRY_USE_DIRECTORY = 17,
   BROWSER_ENTRY_SCAN_DIRECTORY = 18,
   BROWSER_ENTRY_COMPRESSED = 19,
   BROWSER_ENTRY_IN_ARCHIVE = 20,
   BROWSER_ENTRY_IMAGE = 21,
   BROWSER_ENTRY_IMAGE_VIEWER = 22,
   BROWSER_ENTRY_PLAYLIST = 38,
   BROWSER_ENTRY_MOVIE = 40,
   BROWSER_ENTRY_MUSIC = 41,
   BROWSER_ENTRY_NO_ITEMS = 124
};

// Static storage starts it at 0, the plain mode. Values are not checked when set: an unlisted one
// behaves like the plain mode, since the code only compares against named modes.
static unsigned menu_file_browser_current_mode;

unsigned menu_file_browser_mode(void)
{
   return menu_file_browser_current_mode;
}

void menu_file_browser_mode_set(unsigned mode)
{
   menu_file_browser_current_mode = mode;
}

int menu_file_browser_mode_reset(int x)
{
   menu_file_browser_current_mode = MENU_FILE_BROWSER_PLAIN;
   return x;
}

// The extensions the pending subsystem's next content file may have; false
// when there is no such slot (the list then says it could not be read).
static bool menu_file_browser_subsystem_exts(const char **exts)
{
   // The chosen count doubles as the index of the next slot: with one file chosen, slot 1 (the
   // second) is looked up. Both numbers are checked against the running system's table, and exts
   // is written only on success.
   const struct system_record *system = runloop_system_info_ptr();
   unsigned index = content_subsystem_index();
   unsigned slot = content_subsystem_chosen_count();
   if (!system->subsystems.data || index >= system->subsystems.size)
      return false;
   const struct kelo_subsystem_info *subsystem = &system->subsystems.data[index];
   if (!subsystem->slots || slot >= subsystem->slot_count)
      return false;
   *exts = subsystem->slots[slot].extension_list;
   return true;
}

// Types not listed, such as fonts, playlists and compressed files, get MSG_UNKNOWN, so their rows
// are told apart by the type alone.
static msg_enum menu_file_browser_label_of(unsigned type)
{
   switch (type)
   {
      case BROWSER_ENTRY_DIRECTORY:
         return MSG_FILE_BROWSER_DIRECTORY;
      case BROWSER_ENTRY_IMAGE:
         return MSG_FILE_BROWSER_IMAGE;
      case BROWSER_ENTRY_IMAGE_VIEWER:
         return MSG_FILE_BROWSER_IMAGE_OPEN_WITH_VIEWER;
      case BROWSER_ENTRY_MOVIE:
         return MSG_FILE_BROWSER_MOVIE_OPEN;
      case BROWSER_ENTRY_MUSIC:
         return MSG_FILE_BROWSER_MUSIC_OPEN;
      default:
         return MSG_UNKNOWN;
   }
}

// The entry type of a file (not a folder) by its name and what the
// settings, the mode and the list say of such files.
static unsigned menu_file_browser_file_type(const char *name, unsigned type, unsigned mode, unsigned list_type,
                                            const struct settings *settings)
{
   // Replaces whatever type came in, the compressed one included, before the name is looked at.
   if (mode == MENU_FILE_BROWSER_PLAYLISTS)
      type = BROWSER_ENTRY_PLAYLIST;
   switch (path_is_media_type(name))
   {
      case PATH_MEDIA_MUSIC:
         return BROWSER_ENTRY_MUSIC;
      case PATH_MEDIA_IMAGE:
         if (mode == MENU_FILE_BROWSER_IMAGES)
            return BROWSER_ENTRY_IMAGE;
         // Outside the images mode a picture becomes a viewer row only with the image viewer
         // enabled and in a list other than DL_IMAGES. With just the media player enabled it is a
         // plain image row; with both off it keeps the type it came with.
         if (settings->bools.builtin_mediaplayer_enable || settings->bools.builtin_imageviewer_enable)
            return settings->bools.builtin_imageviewer_enable && list_type != DL_IMAGES ? BROWSER_ENTRY_IMAGE_VIEWER
                                                                                        : BROWSER_ENTRY_IMAGE;
         return type;
      default:
         return type;
   }
}

// One row per listed name; the number of rows added.
static unsigned menu_file_browser_add_items(struct displaylist_request *info, const struct string_list *names,
                                            bool archive, unsigned mode, unsigned list_type)
{
   const struct settings *settings = config_get_ptr();
   unsigned added = 0;
   for (unsigned i = 0; i < names->size; i++)
   {
      const char *path = names->elems[i].data;
      unsigned type;
      switch (names->elems[i].attr.i)
      {
         case FILE_TYPE_CODE_DIRECTORY:
            type = BROWSER_ENTRY_DIRECTORY;
            break;
         case FILE_TYPE_CODE_COMPRESSED:
            type = BROWSER_ENTRY_COMPRESSED;
            break;
         case FILE_TYPE_CODE_ARCHIVE_MEMBER:
            type = BROWSER_ENTRY_IN_ARCHIVE;
            break;
         default:
            type = mode == MENU_FILE_BROWSER_FONTS ? (unsigned)BROWSER_ENTRY_FONT : info->type_default;
            // Only the core-detecting list goes by the name here; in other lists such a file keeps
            // the type chosen above.
            if (list_type == DL_FILE_BROWSER_DETECT_CORE && path_is_compressed_file(path))
               type = BROWSER_ENTRY_COMPRESSED;
            break;
      }
      bool is_dir = type == BROWSER_ENTRY_DIRECTORY;
      // Skipped files are not counted, so a folder holding nothing but files returns 0 and gets
      // the no-items row in these two modes.
      if (!is_dir && (mode == MENU_FILE_BROWSER_CHOOSE_DIRECTORY || mode == MENU_FILE_BROWSER_SCAN_DIRECTORY))
         continue;
      const char *name = archive ? path : path_basename(path);
      if (!is_dir)
         type = menu_file_browser_file_type(name, type, mode, list_type, settings);
      menu_list_add_entry(info->list, name, "", menu_file_browser_label_of(type), type, 0, 0);
      added++;
   }
   return added;
}

// The names of the folder or of the archive's members; NULL when they
// cannot be read.
static struct string_list *menu_file_browser_read(const char *path, const char *exts, bool archive)
{
   if (str_is_empty(path))
      return NULL;
   if (archive)
      return archive_list_files(path, exts);
   const struct settings *settings = config_get_ptr();
   return dir_list_new(path, exts, true, settings->bools.show_hidden_files, true, false);
}

void menu_file_browser_fill(struct displaylist_request *info, unsigned type)
{
   if (!info || !info->list)
      return;
   const struct settings *settings = config_get_ptr();
   unsigned mode = menu_file_browser_current_mode;
   const char *path = info->path ? info->path : "";
   bool archive = !str_is_empty(path) && path_is_compressed_file(path);
   bool filter = settings->bools.menu_navigation_browser_filter_supported_extensions_enable &&
                 !str_equal(info->label, msg_label_en(MSG_SCAN_FILE));

   const char *exts = info->exts;
   // A flag of its own is needed because NULL extensions are a valid value, meaning no filter, and
   // cannot signal a missing subsystem slot.
   bool have_exts = true;
   if (mode == MENU_FILE_BROWSER_SUBSYSTEM)
      have_exts = menu_file_browser_subsystem_exts(&exts);
   // Archive members stay filtered even with the filter setting off. This comes after the
   // subsystem lookup, so for a folder it drops a subsystem's extensions too.
   if (!archive && !filter)
      exts = NULL;

   // Added before the items so that it stands above them; the sort below orders the names, not the
   // rows, and cannot move it.
   if (mode == MENU_FILE_BROWSER_CHOOSE_DIRECTORY)
      menu_list_add_entry(info->list, msg_text_get(MSG_USE_THIS_DIRECTORY_NAME), msg_label_en(MSG_USE_THIS_DIRECTORY),
                          MSG_USE_THIS_DIRECTORY, BROWSER_ENTRY_USE_DIRECTORY, 0, 0);
   else if (mode == MENU_FILE_BROWSER_SCAN_DIRECTORY)
      menu_list_add_entry(info->list, msg_text_get(MSG_SCAN_THIS_DIRECTORY_NAME), msg_label_en(MSG_SCAN_THIS_DIRECTORY),
                          MSG_SCAN_THIS_DIRECTORY, BROWSER_ENTRY_SCAN_DIRECTORY, 0, 0);

   struct string_list *names = have_exts ? menu_file_browser_read(path, exts, archive) : NULL;
   if (!names)
   {
      msg_enum why = archive ? MSG_UNABLE_TO_READ_COMPRESSED_FILE : MSG_DIRECTORY_NOT_FOUND;
      menu_list_add_entry(info->list, msg_text_get(why), "", why, BROWSER_ENTRY_MESSAGE, 0, 0);
   }
   else
   {
      dir_list_sort(names, true);
      unsigned added = menu_file_browser_add_items(info, names, archive, mode, type);
      // The rows hold their own copies of the texts, so the names can go as soon as the rows are
      // added.
      string_list_free(names);
      // Counts item rows only: a folder without subfolders in the choose-directory mode shows both
      // the use-this-directory row and the no-items row.
      if (added == 0)
         menu_list_add_entry(info->list, msg_text_get(MSG_NO_ITEMS_NAME), msg_label_en(MSG_NO_ITEMS), MSG_NO_ITEMS,
                             BROWSER_ENTRY_NO_ITEMS, 0, 0);
   }

   // Done last so that it ends up above every other row: use, a, b becomes parent, use, a, b. It
   // is added after a failed read as well, which leaves a way up. Its label carries the path of
   // the folder being listed.
   if (!archive)
      menu_list_prepend_entry(info->list, msg_text_get(MSG_PARENT_DIRECTORY_NAME), path, MSG_PARENT_DIRECTORY,
                              BROWSER_ENTRY_PARENT);
}
