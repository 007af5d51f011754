#include "menu/menu_displaylist.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "frontend/frontend_driver.h"
#include "gfx/video_shader_parse.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "messages/msg_ids.h"

// The lists that show files: each prepares the request (default entry
// type, extension filter, sometimes the folder) and hands it to the file
// browser; an empty path shows the drives. The builder adds the normal
// tail (push and refreshed indices).

enum
{
   FILES_MODE_KEEP = 0,     // the mode chosen by the ok action stands
   FILES_MODE_RESET = 1,    // back to the plain mode
   FILES_MODE_IMAGES = 2,   // reset unless the mode is 4 or 6
   FILES_FOLDER_NONE = 0,   // the request's own path
   FILES_FOLDER_DATABASE,   // "content_database_path"
   FILES_FOLDER_CURSOR,     // "cursor_directory"
   FILES_EXTS_KEEP = 0,     // the request's own filter
   FILES_EXTS_SHADER,       // shader sources the running driver can use
   FILES_EXTS_SHADER_PRESET // shader presets it can use
};

struct displaylist_files_case
{
   enum displaylist_type type;
   unsigned mode;
   unsigned folder;
   bool keep_type; // the request's type_default stands
   unsigned type_default;
   unsigned exts_kind;
   const char *exts;
   bool drive_flag; // drive rows bound to the core-detection action
};

static const struct displaylist_files_case displaylist_files_cases[] = {
   {DL_FILE_BROWSER, FILES_MODE_KEEP, FILES_FOLDER_NONE, true, 0, FILES_EXTS_KEEP, NULL, false},
   {DL_FILE_BROWSER_DETECT_CORE, FILES_MODE_KEEP, FILES_FOLDER_NONE, true, 0, FILES_EXTS_KEEP, NULL, true},
   {DL_SHADER_PASS, FILES_MODE_RESET, FILES_FOLDER_NONE, false, 10, FILES_EXTS_SHADER, NULL, true},
   {DL_SHADER_PRESET, FILES_MODE_RESET, FILES_FOLDER_NONE, false, 9, FILES_EXTS_SHADER_PRESET, NULL, true},
   {DL_DATABASES, FILES_MODE_RESET, FILES_FOLDER_DATABASE, false, 30, FILES_EXTS_KEEP, ".kedb", false},
   {DL_DATABASE_CURSORS, FILES_MODE_RESET, FILES_FOLDER_CURSOR, false, 33, FILES_EXTS_KEEP, "dbc", false},
   {DL_AUDIO_FILTERS, FILES_MODE_RESET, FILES_FOLDER_NONE, false, 12, FILES_EXTS_KEEP, "dsp", false},
   {DL_VIDEO_FILTERS, FILES_MODE_RESET, FILES_FOLDER_NONE, false, 11, FILES_EXTS_KEEP, "filt", false},
   {DL_CHEAT_FILES, FILES_MODE_RESET, FILES_FOLDER_NONE, false, 13, FILES_EXTS_KEEP, "cht", false},
   {DL_REMAP_FILES, FILES_MODE_RESET, FILES_FOLDER_NONE, false, 23, FILES_EXTS_KEEP, "rmp", false},
   {DL_RECORD_CONFIG_FILES, FILES_MODE_RESET, FILES_FOLDER_NONE, false, 36, FILES_EXTS_KEEP, "cfg", false},
   {DL_STREAM_CONFIG_FILES, FILES_MODE_RESET, FILES_FOLDER_NONE, false, 37, FILES_EXTS_KEEP, "cfg", false},
   {DL_KGUI_THEME_PRESETS, FILES_MODE_RESET, FILES_FOLDER_NONE, false, 56, FILES_EXTS_KEEP, "cfg", false},
   {DL_CONFIG_FILES, FILES_MODE_RESET, FILES_FOLDER_NONE, false, 16, FILES_EXTS_KEEP, "cfg", false},
   {DL_CONTENT_HISTORY_FILES, FILES_MODE_RESET, FILES_FOLDER_NONE, false, 1, FILES_EXTS_KEEP, "lpl", true},
   {DL_IMAGES, FILES_MODE_IMAGES, FILES_FOLDER_NONE, false, 21, FILES_EXTS_KEEP, "bmp|png|jpeg|jpg|tga", true},
   {DL_FONTS, FILES_MODE_RESET, FILES_FOLDER_NONE, false, 15, FILES_EXTS_KEEP, "ttf", false},
   {DL_OVERLAYS, FILES_MODE_RESET, FILES_FOLDER_NONE, false, 14, FILES_EXTS_KEEP, "cfg", false},
};

static void displaylist_files_set_text(char **field, const char *text)
{
   free(*field);
   *field = strdup(text);
}

// The shader extensions of one kind (sources or presets) that the running
// video driver can use, "|"-joined; empty when none can.
static void displaylist_files_shader_exts(char *out, size_t size, bool presets)
{
   static const struct
   {
      enum video_shader_kind kind;
      const char *source;
      const char *preset;
      bool needs_support;
   } kinds[] = {
      {VIDEO_SHADER_CG, "cg", "cgp", true},
      {VIDEO_SHADER_GLSL, "glsl", "glslp", true},
      {VIDEO_SHADER_SLANG, "slang", "slangp", false},
   };
   *out = '\0';
   struct string_list *exts = string_list_new();
   if (!exts)
      return;
   for (const auto &kind : kinds)
   {
      const char *ext = presets ? kind.preset : kind.source;
      if (kind.needs_support && !video_shader_type_is_supported(kind.kind))
         continue;
      if (video_shader_parse_type(ext, NULL) == VIDEO_SHADER_NONE)
         continue;
      union string_list_elem_attr attr = {};
      string_list_append(exts, ext, attr);
   }
   string_list_join(out, size, exts, "|");
   string_list_free(exts);
}

static void displaylist_files_prepare(const struct displaylist_files_case *c, struct displaylist_request *info)
{
   unsigned mode = menu_file_browser_mode();
   // The image chooser is also opened by actions that pick pictures for a
   // purpose of their own (modes 4 and 6); their mode stands.
   if (c->mode == FILES_MODE_RESET ||
       (c->mode == FILES_MODE_IMAGES && mode != MENU_FILE_BROWSER_CHOOSE_FILE && mode != MENU_FILE_BROWSER_IMAGES))
      menu_file_browser_mode_reset(0);
   const struct settings *settings = config_get_ptr();
   if (c->folder == FILES_FOLDER_DATABASE)
   {
      info->enum_idx = MSG_SELECT_FROM_COLLECTION;
      displaylist_files_set_text(&info->path, settings->paths.content_database_path);
   }
   else if (c->folder == FILES_FOLDER_CURSOR)
      displaylist_files_set_text(&info->path, settings->paths.cursor_directory);
   if (!c->keep_type)
      info->type_default = c->type_default;
   if (c->exts)
      displaylist_files_set_text(&info->exts, c->exts);
   else if (c->exts_kind != FILES_EXTS_KEEP)
   {
      char exts[4096];
      displaylist_files_shader_exts(exts, sizeof(exts), c->exts_kind == FILES_EXTS_SHADER_PRESET);
      displaylist_files_set_text(&info->exts, exts);
   }
}

bool displaylist_files_fill(enum displaylist_type type, struct displaylist_request *info)
{
   const struct displaylist_files_case *c = NULL;
   for (const auto &candidate : displaylist_files_cases)
      if (candidate.type == type)
         c = &candidate;
   if (!c)
      return false;

   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
   displaylist_files_prepare(c, info);
   if (!str_is_empty(info->path))
      menu_file_browser_fill(info, type);
   else if (frontend_driver_parse_drive_list(info->list, c->drive_flag) != 0)
      menu_list_add_entry(info->list, "/", "", MSG_UNKNOWN, 2, 0, 0);
   return true;
}
