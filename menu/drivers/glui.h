#ifndef MENU_DRIVERS_GLUI_H
#define MENU_DRIVERS_GLUI_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "gfx/video_front.h"
#include "menu/menu_driver.h"

// The touch-style menu driver: one column of rows under a coloured header,
// three tabs along the bottom at the top level, sized by the display's
// pixel density for pointer and touch use.

struct displaylist_request;
struct file_list;
struct font_handle;
struct mutex;
struct texture_image;

extern const struct menu_driver menu_driver_glui;

// One per row the driver saw inserted; the row owns it as its user data.
struct glui_node
{
   bool has_icon;
   int32_t icon;      // glui_texture_id, valid with has_icon
   float line_height; // height of the row's box in pixels
   float y;           // top of the row's box, from the top of the list
};

enum glui_tab
{
   GLUI_TAB_MAIN = 0,
   GLUI_TAB_PLAYLISTS = 1,
   GLUI_TAB_SETTINGS = 2
};

// The icon slots; each but GLUI_TEXTURE_UNUSED has a file in the icon
// folder (glui_texture_name).
enum glui_texture_id
{
   GLUI_TEXTURE_POINTER = 0,
   GLUI_TEXTURE_BACK,
   GLUI_TEXTURE_SWITCH_ON,
   GLUI_TEXTURE_SWITCH_OFF,
   GLUI_TEXTURE_TAB_MAIN,
   GLUI_TEXTURE_TAB_PLAYLISTS,
   GLUI_TEXTURE_TAB_SETTINGS,
   GLUI_TEXTURE_KEY,
   GLUI_TEXTURE_KEY_HOVER,
   GLUI_TEXTURE_FOLDER,
   GLUI_TEXTURE_PARENT_DIRECTORY,
   GLUI_TEXTURE_IMAGE,
   GLUI_TEXTURE_ARCHIVE,
   GLUI_TEXTURE_VIDEO,
   GLUI_TEXTURE_MUSIC,
   GLUI_TEXTURE_QUIT,
   GLUI_TEXTURE_HELP,
   GLUI_TEXTURE_UNUSED,
   GLUI_TEXTURE_HISTORY,
   GLUI_TEXTURE_INFO,
   GLUI_TEXTURE_ADD,
   GLUI_TEXTURE_SETTINGS,
   GLUI_TEXTURE_FILE,
   GLUI_TEXTURE_PLAYLIST,
   GLUI_TEXTURE_UPDATER,
   GLUI_TEXTURE_QUICKMENU,
   GLUI_TEXTURE_NETPLAY,
   GLUI_TEXTURE_CORES,
   GLUI_TEXTURE_SHADERS,
   GLUI_TEXTURE_CONTROLS,
   GLUI_TEXTURE_CLOSE,
   GLUI_TEXTURE_CORE_OPTIONS,
   GLUI_TEXTURE_CORE_CHEAT_OPTIONS,
   GLUI_TEXTURE_RESUME,
   GLUI_TEXTURE_RESTART,
   GLUI_TEXTURE_ADD_TO_FAVORITES,
   GLUI_TEXTURE_RUN,
   GLUI_TEXTURE_RENAME,
   GLUI_TEXTURE_DATABASE,
   GLUI_TEXTURE_ADD_TO_MIXER,
   GLUI_TEXTURE_SCAN,
   GLUI_TEXTURE_REMOVE,
   GLUI_TEXTURE_START_CORE,
   GLUI_TEXTURE_LOAD_STATE,
   GLUI_TEXTURE_SAVE_STATE,
   GLUI_TEXTURE_UNDO_LOAD_STATE,
   GLUI_TEXTURE_UNDO_SAVE_STATE,
   GLUI_TEXTURE_STATE_SLOT,
   GLUI_TEXTURE_TAKE_SCREENSHOT,
   GLUI_TEXTURE_CONFIGURATIONS,
   GLUI_TEXTURE_LOAD_CONTENT,
   GLUI_TEXTURE_DISK,
   GLUI_TEXTURE_EJECT,
   GLUI_TEXTURE_LAST
};

// The icon file of a slot; NULL for GLUI_TEXTURE_UNUSED and ids past the
// last. scripts/make_menu_assets.py draws a file for each name.
const char *glui_texture_name(unsigned id);

// The longest message-box text the frame takes (the menu's message buffer).
#define GLUI_BOX_MESSAGE_MAX 1024

// One per running menu, allocated zeroed.
struct glui_handle
{
   bool need_compute;   // the row boxes are computed again at the next render
   bool cursor_visible; // the mouse cursor is drawn (environment requests 2 and 3)
   uint32_t cursor_size;
   uint32_t tabs_height; // 0 while no tab bar is shown
   uint32_t shadow_height;
   uint32_t scrollbar_width;
   uint32_t icon_size;
   uint32_t margin;            // left and right of text and icons
   uint32_t glyph_width;       // one character of font, to turn pixels into characters
   uint32_t glyph_width_small; // the same for font_small
   uint32_t tab_selection;     // the glui_tab shown at the top level
   uint32_t previous_tab;      // tab_selection before the last move
   float scroll_y;             // 0: the first row at the top of the list area
   float content_height;       // the rows' line heights summed
   // The text the next frame shows once, guarded by box_lock: the main
   // thread replaces and frees it, the frame (on the video thread while
   // video is threaded) only copies it out through glui_box_message_take.
   char *box_message;
   bool box_message_shown;
   struct mutex *box_lock;
   char title[256];
   uintptr_t wallpaper_texture;           // 0 when none
   uintptr_t textures[GLUI_TEXTURE_LAST]; // 0 where not loaded
   struct font_handle *font;              // labels, values, title and message box
   struct font_handle *font_small;        // sublabels
   // The glyphs each font collects during a frame, flushed once per font.
   struct video_coord_array glyph_batch;
   struct video_coord_array glyph_batch_small;
};

// The pending message-box text into out (size bytes, cut and terminated)
// and marks it shown; false when there is none or it was shown already.
// Safe from the frame while the main thread replaces the text.
bool glui_box_message_take(struct glui_handle *glui, char *out, size_t size);

// The list kinds of list_get_size and list_cache.
enum
{
   GLUI_LIST_PLAIN = 0,
   GLUI_LIST_HORIZONTAL = 1, // the top level's left and right moves
   GLUI_LIST_TABS = 2
};

// The list slots.
void glui_list_insert(void *userdata, struct file_list *list, const char *path, const char *fullpath, const char *label,
                      size_t idx, unsigned type);
void glui_list_clear(struct file_list *list);
void glui_list_cache(void *data, unsigned kind, unsigned action);
int glui_list_push(struct menu_handle *menu, void *userdata, struct displaylist_request *info, unsigned type);

// The icon slot of a row by its entry type, then by its label in the
// user's language; -1 for none.
int glui_icon_for_row(unsigned type, const char *label);

// Renames the top entry of the menu stack to the current tab's list, so
// that the menu core builds that list at the top level.
void glui_preswitch_tabs(struct glui_handle *glui);

// The main menu's rows (list type 7) and the load-content list (109); the
// drives through parse_drive_list, or "/" when it is NULL or fails.
void glui_main_menu(struct displaylist_request *info);
void glui_load_content(struct displaylist_request *info, int (*parse_drive_list)(void *list, bool load_content));

// Press and release of the touch pointer on the header, the tab bar and
// the rows; ptr is the row the render found under the pointer.
int glui_pointer_down(void *data, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *cbs,
                      struct menu_entry_view *entry, enum menu_action_code action);
int glui_pointer_up(void *data, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *cbs,
                    struct menu_entry_view *entry, enum menu_action_code action);

// Sizes by pixel density, both fonts and the glyph widths (never 0).
void glui_layout(struct glui_handle *glui, bool video_is_threaded);
// Whether a row's own icon is loaded.
bool glui_row_has_icon(const struct glui_handle *glui, const struct glui_node *node);
// Characters of glyph_width that fit in pixels, at least 1.
int glui_columns(int pixels, unsigned glyph_width);
// Wraps text in place at the characters of glyph_width that fit in
// pixels, fewer where font draws a line wider; its lines (0 when empty).
unsigned glui_wrapped_lines(struct font_handle *font, char *text, int pixels, unsigned glyph_width);
// Every row's height and top, and the content height.
void glui_compute_entries_box(struct glui_handle *glui, unsigned width);
// The scroll offset that puts the selected row half a screen down.
float glui_get_scroll(const struct glui_handle *glui);
// The last row whose box holds screen y, or -1.
int glui_row_at(const struct glui_handle *glui, int y);
// The navigation, populate and render slots.
void glui_navigation_set(void *data, bool scroll);
void glui_navigation_set_last(void *data);
void glui_navigation_letter(void *data, size_t *selection);
void glui_list_set_selection(void *data, struct file_list *list);
void glui_navigation_clear(void *data, bool pending_push);
int glui_populate_entries(void *data, const char *path, const char *label, unsigned type);
void glui_render(void *data, bool is_idle);

struct menu_display_draw_call;
struct video_frame_info;
// The frame slot.
void glui_frame(void *data, struct video_frame_info *info);
// A size x size quad of texture with its top-left corner at (x, y).
void glui_draw_icon(struct video_frame_info *info, unsigned size, uintptr_t texture, float x, float y, unsigned height,
                    const float *colors);
// A full-screen quad at the wallpaper's (or, over content, the
// framebuffer's) opacity.
void glui_draw_background(struct menu_display_draw_call *draw, struct video_frame_info *info);
// Centred lines of text over an opaque box of colors (none: no box).
void glui_draw_messagebox(struct glui_handle *glui, struct video_frame_info *info, const char *text,
                          const float *colors, uint32_t text_color);
// The visible rows, and one row whose box starts at screen y.
void glui_render_menu_list(struct video_frame_info *info, struct glui_handle *glui, unsigned width, unsigned height,
                           uint32_t text_color, const float *accent, uint32_t sublabel_color);
void glui_render_entry(struct glui_handle *glui, struct video_frame_info *info, const struct glui_node *node, size_t i,
                       int y, unsigned width, unsigned height, uint64_t index, uint32_t text_color, bool selected,
                       const char *label, const char *value, const float *accent, uint32_t sublabel_color);

#endif
