#ifndef MENU_DRIVERS_XMB_H
#define MENU_DRIVERS_XMB_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "gfx/video_front.h"
#include "kelora-common/lists/file_list.h"
#include "menu/menu_driver.h"
#include "messages/msg_hash.h"

// The default menu driver: a row of categories (the system tabs, then one
// per playlist) over a column of entries, every change animated.

struct font_handle;

extern const struct menu_driver menu_driver_xmb;

// One per list entry and one per category.
struct xmb_node
{
   float alpha;
   float label_alpha;
   float zoom;
   float x;
   float y; // below the top margin
   uintptr_t icon;
   uintptr_t content_icon;
   char *fullpath;
};

enum xmb_system_tab
{
   XMB_SYSTEM_TAB_MAIN = 0,
   XMB_SYSTEM_TAB_SETTINGS,
   XMB_SYSTEM_TAB_HISTORY,
   XMB_SYSTEM_TAB_FAVORITES,
   XMB_SYSTEM_TAB_MUSIC,
   XMB_SYSTEM_TAB_IMAGES,
   XMB_SYSTEM_TAB_NETPLAY,
   XMB_SYSTEM_TAB_ADD,
   XMB_SYSTEM_TAB_MAX
};

// The system tab of a playlist category.
#define XMB_SYSTEM_TAB_NONE 0xffffffffu

#define XMB_TEXTURE_LAST 112

enum xmb_texture_id
{
   XMB_TEXTURE_MAIN_MENU = 0,
   XMB_TEXTURE_SETTINGS = 1,
   XMB_TEXTURE_HISTORY = 2,
   XMB_TEXTURE_FAVORITES = 3,
   XMB_TEXTURE_MUSICS = 4,
   XMB_TEXTURE_NETPLAY = 5,
   XMB_TEXTURE_IMAGES = 9,
   XMB_TEXTURE_SUBSETTING = 11,
   XMB_TEXTURE_ARROW = 12,
   XMB_TEXTURE_SWITCH_ON = 41,
   XMB_TEXTURE_SWITCH_OFF = 42,
   XMB_TEXTURE_CLOCK = 43,
   XMB_TEXTURE_BATTERY_FULL = 44,
   XMB_TEXTURE_BATTERY_CHARGING = 45,
   XMB_TEXTURE_POINTER = 46,
   XMB_TEXTURE_ADD = 47,
   XMB_TEXTURE_KEY = 48,
   XMB_TEXTURE_KEY_HOVER = 49,
   XMB_TEXTURE_DIALOG_SLICE = 50,
   XMB_TEXTURE_DEFAULT = 108,
   XMB_TEXTURE_DEFAULT_CONTENT = 109
};

// The icon file of an id, NULL for ids without one.
const char *xmb_texture_name(unsigned id);

struct xmb_text_batch
{
   bool full_screen;
   struct video_coord_array carr;
};

struct xmb_handle
{
   bool cursor_visible;
   bool large_layout;
   bool assets_missing;
   uint8_t last_system_tab;
   uint8_t system_tabs[XMB_SYSTEM_TAB_MAX];
   int depth;
   int previous_depth;
   int icon_size;
   int cursor_size;
   unsigned category_index;
   unsigned previous_category_index;
   unsigned previous_selection;
   unsigned active_category;
   unsigned previous_active_category;
   uintptr_t thumbnail_texture;
   uintptr_t left_thumbnail_texture;
   uintptr_t state_thumbnail_texture;
   float entries_x;
   float menu_alpha;
   float thumbnail_width, thumbnail_height;
   float left_thumbnail_width, left_thumbnail_height;
   float state_thumbnail_width, state_thumbnail_height;
   float above_offset_deep, above_offset, active_factor, below_offset;
   float shadow_offset;
   float font_size, small_font_size;
   float last_scale;
   float screen_left, screen_top, setting_left, title_left, title_top, title_bottom, label_left, label_top;
   float spacing_horizontal, spacing_vertical;
   float entry_active_alpha, entry_active_zoom, entry_passive_alpha, entry_passive_zoom;
   float dialog_margin, slice_margin;
   float arrow_alpha;
   float categories_x;
   float category_passive_alpha, category_passive_zoom, category_active_zoom, category_active_alpha;
   char title[255];
   char *box_message;
   char *thumbnail_system;
   char *thumbnail_content;
   char *state_thumbnail_path;
   char *thumbnail_path;
   char *left_thumbnail_path;
   char *wallpaper_path;
   struct file_list *previous_list;
   struct file_list *category_list;
   uintptr_t wallpaper_texture;
   uintptr_t icons[XMB_TEXTURE_LAST];
   struct xmb_node main_node, images_node, music_node, settings_node, history_node, favorites_node, add_node,
      netplay_node;
   struct font_handle *font;
   struct font_handle *small_font;
   struct xmb_text_batch text_batch, small_text_batch;
};

// Kept for the whole process: [6] widens the large layout's setting
// column, the others stretch text widths.
extern float xmb_scale_mods[8];
// The colour of every icon (four RGBA corners), set by the icon theme.
extern float xmb_item_color[16];

// The factor the menu allows at least: below it modifier 7 grows without
// bound.
#define XMB_SCALE_FACTOR_MIN 20

// "xmb_scale_factor", raised to the menu's minimum.
unsigned xmb_scale_factor(void);

// Vertical offset of entry i below the top margin when c is selected.
float xmb_entry_y(const struct xmb_handle *xmb, int i, int c);

// Every size from the output size and the scale factor, then the nodes
// placed again.
void xmb_apply_layout(struct xmb_handle *xmb);

// The icons of folder into the handle, with the missing-asset rules.
void xmb_load_icons(struct xmb_handle *xmb, const char *folder);
// Starts the wallpaper's load when its file exists.
void xmb_load_wallpaper(const char *folder);
bool xmb_load_image(void *userdata, struct texture_image *image, unsigned image_kind);

// A new zeroed node; NULL (logged) when memory runs out.
struct xmb_node *xmb_node_new(void);
void xmb_node_free(struct xmb_node *node);
// Frees every row's node (and, when asked, its action data).
void xmb_free_list_nodes(struct file_list *list, bool actiondata);

// Category i: its node (NULL when it has none) and its system tab
// (XMB_SYSTEM_TAB_NONE for a playlist).
struct xmb_node *xmb_category_node(struct xmb_handle *xmb, unsigned i);
unsigned xmb_category_tab(const struct xmb_handle *xmb, unsigned i);

// Row's node of the category list, made afresh at the category's alpha
// and zoom; NULL (logged) when memory runs out.
struct xmb_node *xmb_category_node_new(struct xmb_handle *xmb, unsigned row);
// The playlist files of "playlist_directory" as the category list.
void xmb_init_category_list(struct xmb_handle *xmb);

// The category row's positions, nodes and playlist icons.
void xmb_reset_categories(struct xmb_handle *xmb);
void xmb_reset_category_nodes(struct xmb_handle *xmb);
void xmb_unload_category_icons(struct xmb_handle *xmb);

// The list kinds of the list slots.
enum
{
   XMB_LIST_MENU_STACK = 0,
   XMB_LIST_CATEGORIES = 1,
   XMB_LIST_SYSTEM_TABS = 2
};

// The list slots.
void xmb_list_insert(void *userdata, struct file_list *list, const char *path, const char *fullpath, const char *label,
                     size_t idx, unsigned type);
void xmb_list_free(struct file_list *list, size_t idx, size_t list_size);
void xmb_list_clear(struct file_list *list);
size_t xmb_list_get_selection(void *data);
size_t xmb_list_get_size(void *data, unsigned type);
void *xmb_list_get_entry(void *data, unsigned type, unsigned i);

// A node whose y puts its top within ten icon sizes of the screen: only
// these are tweened, the others set at once.
bool xmb_is_near_screen(const struct xmb_handle *xmb, float y, unsigned height);
// A 166 ms out-quad tween of subject to target.
void xmb_tween(float *subject, float target, uintptr_t tag);

// Moves every entry node of the selection list to its place around the
// selection (tweened with the list as tag when animate, and only then).
void xmb_update_selection(struct xmb_handle *xmb, bool animate);
// The navigation slots: every move ends in one animated update.
void xmb_navigation_moved(void *data);
void xmb_navigation_set(void *data, bool scroll);
void xmb_navigation_letter(void *data, size_t *selection);

// Rows first..last of a list of size rows around current that stand on a
// screen of height (0..0 for an empty list).
void xmb_visible_range(const struct xmb_handle *xmb, unsigned height, size_t size, size_t current, size_t *first,
                       size_t *last);
// Replaces dest's rows by deep copies of source's rows first..last (nodes,
// texts, callbacks); as many as dest can hold, its size says how many.
void xmb_copy_rows(const struct file_list *source, struct file_list *dest, size_t first, size_t last);
// Before the menu core replaces the level or changes category (kind 1):
// keeps the visible rows for the slide away, and moves the category index
// with its wrap and the stack top's label.
void xmb_list_cache(void *data, unsigned kind, unsigned action);
// After a list was built: a new level slides in sideways, a new category
// brings its entries in from the side it lies on.
int xmb_populate_entries(void *data, const char *path, const char *label, unsigned type);

// The content-actions entry pushes the actions of the chosen playlist
// entry; other labelled entries are left to the menu (-1).
int xmb_bind_init(struct menu_entry_callbacks *cbs, const char *path, const char *label, unsigned type, size_t idx);
// The top level: the category list, then the main menu on the stack.
bool xmb_lists_init(struct menu_handle *menu);
// The label enums of the main menu's rows, in order, each under its
// condition; the count.
#define XMB_MAIN_MENU_ROWS 14
unsigned xmb_main_menu_labels(msg_enum labels[XMB_MAIN_MENU_ROWS]);
// The load-content rows into info's list; the drives through
// parse_drive_list, or "/" when it is NULL or fails.
void xmb_load_content(struct displaylist_request *info, int (*parse_drive_list)(void *list, bool load_content));
// The main menu (7) and load-content (109) lists as this driver shows
// them; -1 for every other list, which the menu builds itself.
int xmb_list_push(struct menu_handle *menu, void *userdata, struct displaylist_request *info, unsigned type);

// The frame slot: the whole menu, drawn from what the main thread left.
void xmb_frame(void *data, struct video_frame_info *video_info);
// From the render slot: a muted power-state task once 30 s have passed
// since the last (now on the monotonic clock), while the battery is shown.
void xmb_battery_update(uint64_t now_usec);

#endif
