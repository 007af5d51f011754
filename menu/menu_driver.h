#ifndef MENU_MENU_DRIVER_H
#define MENU_MENU_DRIVER_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "kelora.h"
#include "menu/menu_input.h"

struct displaylist_request;
struct file_list;
struct playlist;
struct menu_entry_callbacks;
struct menu_entry_view;
struct task_record;
struct texture_image;
struct video_frame_info;

// Bits of menu_handle.state: what the main loop does after the driver's
// iterate (it clears the word after each pass).
#define MENU_STATE_REDRAW       (UINT64_C(1) << 0)
#define MENU_STATE_MESSAGEBOX   (UINT64_C(1) << 1)
#define MENU_STATE_RENDER       (UINT64_C(1) << 2)
#define MENU_STATE_POP          (UINT64_C(1) << 3) // the current level is to be left
#define MENU_STATE_POINTER_PASS (UINT64_C(1) << 4) // mouse and touch run after the action

// Made zeroed by the driver's init, freed by the menu core.
struct menu_handle
{
   uint64_t state;
   char menu_state_msg[1024]; // the message box's text
   char *listing;             // the downloaded index listing, terminated
   size_t listing_len;
   // What the ok actions leave for the list they open.
   size_t rpl_entry_selection_ptr; // the playlist entry whose actions are open
   size_t selection_ptr;           // chosen on the level before: pass, core row
   char deferred_path[4096];
   char browse_directory[4096]; // the two halves of the archive browsed
   char browse_file[4096];
   char detect_content_path[4096];
   char filebrowser_label[4096]; // the entry that opened a chooser
   char db_playlist_file[4096];  // the playlist file of the playlist or database list shown
};

typedef void (*menu_reserved_slot)(void);

// Every slot may be NULL; the menu core tests each before calling it.
struct menu_driver
{
   void (*set_texture)(void);
   void (*render_messagebox)(void *data, const char *msg);
   int (*iterate)(struct menu_handle *menu, void *userdata, enum menu_action_code action);
   void (*render)(void *data, bool is_idle);
   void (*frame)(void *data, struct video_frame_info *video_info);
   struct menu_handle *(*init)(void **userdata, bool video_is_threaded);
   void (*free)(void *data); // the core frees data itself afterwards
   void (*context_reset)(void *data, bool video_is_threaded);
   void (*context_destroy)(void *data);
   int (*populate_entries)(void *data, const char *path, const char *label, unsigned type);
   void (*toggle)(void *userdata, bool menu_on);
   void (*navigation_clear)(void *data, bool pending_push);
   void (*navigation_decrement)(void *data);
   void (*navigation_increment)(void *data);
   void (*navigation_set)(void *data, bool scroll);
   void (*navigation_set_last)(void *data);
   void (*navigation_descend_alphabet)(void *data, size_t *selection);
   void (*navigation_ascend_alphabet)(void *data, size_t *selection);
   bool (*lists_init)(struct menu_handle *menu);
   void (*list_insert)(void *userdata, struct file_list *list, const char *path, const char *fullpath,
                       const char *label, size_t idx, unsigned type);
   menu_reserved_slot reserved_20;
   void (*list_free)(struct file_list *list, size_t idx, size_t list_size);
   void (*list_clear)(struct file_list *list);
   void (*list_cache)(void *data, unsigned type, unsigned action);
   int (*list_push)(struct menu_handle *menu, void *userdata, struct displaylist_request *info, unsigned type);
   size_t (*list_get_selection)(void *data);
   size_t (*list_get_size)(void *data, unsigned type);
   void *(*list_get_entry)(void *data, unsigned type, unsigned i);
   void (*list_set_selection)(void *data, struct file_list *list);
   int (*bind_init)(struct menu_entry_callbacks *cbs, const char *path, const char *label, unsigned type, size_t idx);
   bool (*load_image)(void *userdata, struct texture_image *image, unsigned image_kind);
   const char *ident;
   int (*environ_cb)(unsigned type, void *data, void *userdata);
   int (*pointer_tap)(void *data, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *cbs,
                      struct menu_entry_view *entry, enum menu_action_code action);
   int (*update_thumbnail_path)(void *data, unsigned i, char pos);
   void (*update_thumbnail_image)(void *data);
   void (*set_thumbnail_system)(void *data, char *s, size_t len);
   void (*set_thumbnail_content)(void *data, const char *s, size_t len);
   int (*osk_ptr_at_pos)(void *data, int x, int y, unsigned width, unsigned height);
   void (*update_savestate_thumbnail_path)(void *data, unsigned i);
   void (*update_savestate_thumbnail_image)(void *data);
   int (*pointer_down)(void *data, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *cbs,
                       struct menu_entry_view *entry, enum menu_action_code action);
   int (*pointer_up)(void *data, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *cbs,
                     struct menu_entry_view *entry, enum menu_action_code action);
   menu_reserved_slot reserved_43;

   // What the menu core and the other fronts do differently for the
   // driver that "menu_driver" names.
   bool background_shaders; // the video driver builds the menu's background shaders
   bool any_video_driver;   // draws with every video driver, not only those of a list
   // Text rows: plain marks and the details in the rows themselves, no
   // thumbnail beside a playlist's rows and one thumbnail kind, the
   // collection row and the core name setting of playlists.
   bool simple_lists;
   bool add_content_tab; // adding content is a tab of its own, not a main menu row
   bool no_menu;         // shows nothing: the menu toggle and the ok action do nothing
};

extern const struct menu_driver menu_driver_null;

// The table whose ident is exactly ident (as "menu_driver" names it);
// NULL when no table has that name.
const struct menu_driver *menu_driver_named(const char *ident);
// The flags of that table that the lower floors ask for
// (run/driver_list.h): 0 when no table has the name.
unsigned menu_driver_named_flags(const char *ident);

// The menu drivers, ended by NULL.
extern const struct menu_driver *const menu_drivers[];

#define MENU_SCROLL_INDICES 57

// The menu core's state (one instance).
struct menu_state
{
   const struct menu_driver *driver; // NULL before the first find
   void *userdata;                   // the instance the driver's init filled
   struct menu_handle *handle;       // NULL while no menu exists
   size_t selection;                 // selected entry of the selection list
   size_t scroll_indices[MENU_SCROLL_INDICES];
   unsigned scroll_index_count; // 0 to 56
   unsigned scroll_accel;       // 0 to 64
   bool pending_quick_menu;
   bool pending_quit;
   bool pending_shutdown;
   bool prevent_populate;
   bool shown;
   bool alive;
   bool owns_data;
   bool msg_force;
   bool binding; // the current level is a key-bind dialog
   // Owned by the menu, freed with it: the playlist the playlist lists show.
   struct playlist *playlist;
};

struct menu_state *menu_state_get_ptr(void);

enum menu_driver_request
{
   MENU_REQ_NONE = 0,
   MENU_REQ_SET_PENDING_QUICK_MENU = 1,
   MENU_REQ_SET_PENDING_QUIT = 2,
   MENU_REQ_SET_PENDING_SHUTDOWN = 3,
   MENU_REQ_DEINIT = 4,
   MENU_REQ_SET_PREVENT_POPULATE = 5,
   MENU_REQ_UNSET_PREVENT_POPULATE = 6,
   MENU_REQ_IS_PREVENT_POPULATE = 7,
   MENU_REQ_IS_SHOWN = 8,
   MENU_REQ_SHOW = 9,
   MENU_REQ_HIDE = 10,
   MENU_REQ_SET_OWN_DATA = 11,
   MENU_REQ_UNSET_OWN_DATA = 12,
   MENU_REQ_OWNS_DATA = 13,
   MENU_REQ_FIND_DRIVER = 14,
   MENU_REQ_LIST_FREE = 15,      // data: struct menu_list_context *
   MENU_REQ_ENVIRONMENT = 16,    // data: struct menu_environment_request *
   MENU_REQ_GET_HANDLE = 17,     // data: struct menu_handle **
   MENU_REQ_POINTER_TAP = 18,    // data: struct menu_pointer_request *
   MENU_REQ_POINTER_DOWN = 19,   // data: struct menu_pointer_request *
   MENU_REQ_POINTER_UP = 20,     // data: struct menu_pointer_request *
   MENU_REQ_OSK_PTR_AT_POS = 21, // data: struct menu_pointer_request *
   MENU_REQ_BIND_INIT = 22,      // data: struct menu_bind_request *
   MENU_REQ_UPDATE_THUMBNAIL_PATH = 23,
   MENU_REQ_UPDATE_THUMBNAIL_IMAGE = 24,
   MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_PATH = 25,
   MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_IMAGE = 26,
   MENU_REQ_NAV_CLEAR = 27,     // data: const bool * (pending push) or NULL
   MENU_REQ_NAV_INCREMENT = 28, // data: const unsigned * (step)
   MENU_REQ_NAV_DECREMENT = 29, // data: const unsigned * (step)
   MENU_REQ_NAV_SET_LAST = 30,
   MENU_REQ_NAV_PREV_LETTER = 31,
   MENU_REQ_NAV_NEXT_LETTER = 32,
   MENU_REQ_CLEAR_SCROLL_INDICES = 33,
   MENU_REQ_ADD_SCROLL_INDEX = 34, // data: const size_t *
   MENU_REQ_SET_SCROLL_ACCEL = 35, // data: const unsigned *
   MENU_REQ_GET_SCROLL_ACCEL = 36  // data: unsigned *
};

struct menu_list_context
{
   struct file_list *list;
   size_t idx;
   size_t list_size;
   unsigned type; // what list_cache gets
   unsigned action;
};

// Environment types of MENU_REQ_ENVIRONMENT.
enum
{
   // A driver that shows a list of tabs rebuilds it (new playlists appear).
   MENU_ENVIRON_RESET_HORIZONTAL_LIST = 1
};

struct menu_environment_request
{
   unsigned type;
   void *data;
};

struct menu_pointer_request
{
   unsigned x;
   unsigned y;
   unsigned ptr; // entry under the pointer
   enum menu_action_code action;
   int result;
   struct menu_entry_callbacks *cbs;
   struct menu_entry_view *entry;
};

struct menu_bind_request
{
   const char *path;
   const char *label;
   unsigned type;
   uint32_t label_hash;
   size_t idx;
   int result;
   struct menu_entry_callbacks *cbs;
};

// A request that needs data answers false for NULL; a request forwarded
// to a slot the driver lacks answers false; unknown codes answer true.
bool menu_driver_control(enum menu_driver_request request, void *data);

// The driver named by "menu_driver" (the first one when none is).
bool find_menu_driver(void);

// Makes the menu when none exists, then re-creates the driver's graphics
// objects; false when the driver has no context_reset.
bool menu_driver_start(bool video_is_threaded);
// The driver's context_reset on the menu there is; false without a menu or
// the slot.
bool menu_driver_context_reset(bool video_is_threaded);

// Shows or hides the menu: alive and shown follow on, the core's keyboard
// callback gives way to menu_key_event while shown.
void menu_set_visible(bool on);

// The menu is shown.
bool menu_driver_is_alive(void);

// The driver-state reset: the pending flags, prevent populate, owns
// data, alive, the current driver and the instance.
void menu_driver_reset(void);

// The driver's frame while the menu is shown; the video drivers call it
// (video_driver_menu_frame) after drawing the core's image (on the video
// thread when video runs threaded). It draws under the menu's lock, and
// draws nothing while another thread holds it: the holder may be waiting
// for this very frame.
void menu_draw_frame(struct video_frame_info *video_info);

// The menu's lock (recursive), held by the main thread while it changes
// the lists, the selection, message boxes, themes or the driver's state.
void menu_driver_lock(void);
void menu_driver_unlock(void);

// The driver's navigation_set after a selection change.
void menu_navigation_set(bool scroll);

// The driver's list_cache with the context's type and action; false
// without the driver or the slot.
bool menu_list_cache(const struct menu_list_context *context);

// Hands s (a buffer of 4096 bytes) to the driver's set_thumbnail_system;
// returns s.
char *menu_thumbnail_system_set(char *s);

// The idents of every menu driver joined by "|" (the option list of
// "menu_driver"), newly allocated; NULL when memory runs out.
char *menu_driver_idents_joined(void);

// Completion of the asset bundle's extraction: the drivers start again
// when it worked, the error is logged when not; either way the bundle's
// version counts as extracted and the configuration is saved. result (a
// struct decompress_task_data) may be NULL.
void menu_bundle_extract_done(struct task_record *task, void *result, void *user_data, const char *error);

// One byte per key code: bit 0 down now, bit 1 down on the previous pass.
#define MENU_KEYBOARD_KEYS 324
extern uint8_t menu_keyboard_key_state[MENU_KEYBOARD_KEYS];

// The keyboard callback while the menu is shown; key code 0 ages every
// byte.
void KELO_CALLCONV menu_key_event(bool down, unsigned keycode, uint32_t character, uint16_t mod);

#endif
