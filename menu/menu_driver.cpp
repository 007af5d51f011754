/*
 * Picks a menu driver from a fixed table, brings it up and tears it down, and passes drawing,
 * navigation, pointer and thumbnail requests to it through its function slots. One static state
 * struct holds the chosen driver, its userdata, the menu handle, the selection and the pending
 * flags. menu_driver_start builds the menu and resets its graphics context, showing or hiding
 * swaps keyboard handling between core and menu, and menu_driver_control dispatches numbered
 * requests, including the teardown. Start, context reset, teardown, visibility changes and drawing
 * share one mutex; the navigation requests run without taking it. A driver may leave slots NULL,
 * so each slot is tested before it is called.
 */
#include "menu/menu_driver.h"

#include <stdlib.h>
#include <string.h>

#include "command.h"
#include "config/configuration.h"
#include "content/playlist.h"
#include "driver.h"
#include "gfx/video_front.h"
#include "input/input_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/threads/threads.h"
#include "menu/drivers/glui.h"
#include "menu/drivers/kgui.h"
#include "menu/drivers/xmb.h"
#include "menu/menu_animation.h"
#include "menu/menu_dialog.h"
#include "menu/menu_display.h"
#include "menu/menu_dump.h"
#include "menu/menu_entries.h"
#include "menu/menu_shader.h"
#include "run/driver_list.h"
#include "runloop.h"
#include "string_list_special.h"
#include "tasks/task_decompress.h"

// Adding or removing a slot ahead of background_shaders stops the build here. Swapping two slots
// of the same size still passes, so the order needs checking by hand.
static_assert(offsetof(struct menu_driver, background_shaders) == 44 * sizeof(void *),
              "the menu driver table has 44 slots before its flags");

static int menu_null_iterate(struct menu_handle *, void *, enum menu_action_code)
{
   return 1;
}

// Stores nothing through the userdata pointer, so the state's userdata stays as it was. The handle
// has to come from the malloc family because menu_driver_deinit releases it with free(), and a
// NULL return is fatal in menu_driver_init.
static struct menu_handle *menu_null_init(void **, bool)
{
   return (struct menu_handle *)calloc(1, sizeof(struct menu_handle));
}

static void menu_null_free(void *)
{
}

static void menu_null_toggle(void *, bool)
{
}

// Slots not named here are NULL. With no context_reset, menu_driver_start returns false for this
// driver even though its initialisation succeeded.
const struct menu_driver menu_driver_null = {
   .iterate = menu_null_iterate,
   .init = menu_null_init,
   .free = menu_null_free,
   .toggle = menu_null_toggle,
   .ident = "null",
   .any_video_driver = true,
   .no_menu = true,
};

// The NULL entry ends the walk in menu_driver_named and has to stay last. find_menu_driver uses
// the result of its lookup as a direct index into this table.
const struct menu_driver *const menu_drivers[] = {
   &menu_driver_xmb, &menu_driver_kgui, &menu_driver_glui, &menu_driver_null, NULL,
};

static struct menu_state menu_driver_state;

// Bit 0 of each entry is the key's current state and bit 1 the state before it; menu_key_event
// keeps both.
uint8_t menu_keyboard_key_state[MENU_KEYBOARD_KEYS];

struct menu_state *menu_state_get_ptr(void)
{
   return &menu_driver_state;
}

// A NULL ident ends the loop before its first pass, so it gives NULL just as an unknown name does.
const struct menu_driver *menu_driver_named(const char *ident)
{
   for (unsigned i = 0; ident && menu_drivers[i]; i++)
      if (str_equal(menu_drivers[i]->ident, ident))
         return menu_drivers[i];
   return NULL;
}

// An unknown name gives 0, the same as a known driver with neither property. For "null" the result
// is MENU_DRIVER_ANY_VIDEO alone, since its background_shaders is unset.
unsigned menu_driver_named_flags(const char *ident)
{
   const struct menu_driver *driver = menu_driver_named(ident);
   if (!driver)
      return 0;
   return (driver->background_shaders ? MENU_DRIVER_BACKGROUND_SHADERS : 0) |
          (driver->any_video_driver ? MENU_DRIVER_ANY_VIDEO : 0);
}

// Without settings the name falls back to "null". Only the driver pointer is replaced: a handle or
// userdata built by an earlier driver stays in the state, so that driver has to be torn down
// before another is chosen.
bool find_menu_driver(void)
{
   const struct settings *settings = config_get_ptr();
   const char *name = settings ? settings->arrays.menu_driver : "null";
   if (!menu_drivers[0])
      runloop_fatal_error("find_menu_driver()");
   menu_driver_state.driver = menu_drivers[driver_find_index_or_first("menu_driver", "menu", name)];
   return true;
}

// Completion callback of the extraction task. It takes over the result and frees both the struct
// and its source_file, and it copes with a NULL result.
void menu_bundle_extract_done(struct task_record *, void *result, void *, const char *error)
{
   struct decompress_task_data *data = (struct decompress_task_data *)result;
   if (data && !error)
      command_event(EVENT_CMD_REINIT, NULL);
   if (error)
      log_error("%s", error);
   if (data)
      free(data->source_file);
   free(data);

   struct settings *settings = config_get_ptr();
   if (!settings)
      return;
   // Reached after a failure too, so the same version is not tried again at the next start. With
   // current 4 and last 3, last becomes 4 and menu_driver_extract_bundle then returns early.
   settings->uints.bundle_assets_extract_last_version = settings->uints.bundle_assets_extract_version_current;
   settings->bundle_finished = true;
   settings->modified = true;
   command_event(EVENT_CMD_SAVE_CONFIG, NULL);
}

// The asset bundle is extracted once per version, behind a help dialog
// that waits for the extraction to end.
static void menu_driver_extract_bundle(const struct settings *settings)
{
   if (!settings->bools.bundle_assets_extract_enable || str_is_empty(settings->arrays.bundle_assets_src_path) ||
       str_is_empty(settings->arrays.bundle_assets_dst_path) ||
       settings->uints.bundle_assets_extract_version_current == settings->uints.bundle_assets_extract_last_version)
      return;
   menu_help_set_pending(MENU_HELP_EXTRACT);
   // Without a task nothing would ever end the dialog.
   if (!task_push_decompress(settings->arrays.bundle_assets_src_path, settings->arrays.bundle_assets_dst_path, NULL,
                             settings->arrays.bundle_assets_dst_path_subdir, NULL, menu_bundle_extract_done, NULL,
                             NULL))
      menu_help_pending_clear(0);
}

// Expects the caller to hold the menu lock, as menu_driver_start does.
static void menu_driver_init(bool video_is_threaded)
{
   struct menu_state *st = &menu_driver_state;
   // These two commands come before the handle test, so they run at each start, even when the menu
   // itself was kept from the previous one.
   command_event(EVENT_CMD_CORE_INFO_INIT, NULL);
   command_event(EVENT_CMD_LOAD_CORE, NULL);
   // The handle survives a teardown that found owns_data set. Its userdata and lists are then
   // still valid, and building them again would leak the old ones.
   if (st->handle)
      return;
   if (!st->driver)
      find_menu_driver();
   // Emptied before the driver's init, which may append its background
   // mesh to it.
   menu_display_coords_reset();
   if (st->driver->init)
      st->handle = st->driver->init(&st->userdata, video_is_threaded);
   // The entry lists are set up only once the driver has returned a handle; the short circuit
   // skips them otherwise. Failure of either is fatal, since the steps below rely on both.
   if (!st->handle || !menu_entries_control(ENTRIES_REQ_INIT, NULL))
      runloop_fatal_error("init_menu()");

   struct settings *settings = config_get_ptr();
   if (settings && settings->bools.kgui_show_start_screen)
   {
      menu_help_set_pending(MENU_HELP_WELCOME);
      // Cleared as soon as the dialog is queued, so the welcome appears once. It reaches the disk
      // here only if saving on exit is enabled; otherwise the modified mark is all that records
      // the change.
      settings->bools.kgui_show_start_screen = false;
      settings->modified = true;
      if (settings->bools.config_save_on_exit)
         command_event(EVENT_CMD_SAVE_CONFIG, NULL);
   }
   if (settings)
      menu_driver_extract_bundle(settings);

   menu_shader_setup();
   menu_display_set_has_windowed(video_driver_has_windowed());

   // Writes back the name of the driver really in use, which can differ from the configured one
   // when that name matched nothing in the table.
   if (settings)
      strlcpy(settings->arrays.menu_driver, st->driver->ident, sizeof(settings->arrays.menu_driver));
   if (st->driver->lists_init && !st->driver->lists_init(st->handle))
      runloop_fatal_error("init_menu()");
}

// The lock is held over the whole rebuild, so menu_draw_frame on another thread skips its frames
// instead of drawing a half-built menu. The result tells whether the driver's context_reset ran,
// not whether initialisation worked.
bool menu_driver_start(bool video_is_threaded)
{
   menu_driver_lock();
   menu_animation_control(MENU_ANIMATION_CTL_DEINIT);
   menu_driver_init(video_is_threaded);
   bool reset = menu_driver_context_reset(video_is_threaded);
   menu_driver_unlock();
   return reset;
}

// Returns false without doing anything if there is no handle or the driver has no such slot.
bool menu_driver_context_reset(bool video_is_threaded)
{
   const struct menu_driver *driver = menu_driver_state.driver;
   if (!menu_driver_state.handle || !driver || !driver->context_reset)
      return false;
   // menu_driver_start already holds this lock when it calls in, so the mutex must let its owning
   // thread lock it again; a plain one would deadlock here.
   menu_driver_lock();
   driver->context_reset(menu_driver_state.userdata, video_is_threaded);
   menu_driver_unlock();
   return true;
}

bool menu_driver_is_alive(void)
{
   return menu_driver_state.alive;
}

// Frees nothing: userdata is simply dropped, so menu_driver_deinit has to release it first.
// Clearing the driver makes the next menu_driver_init look it up again. The shown flag is left
// alone, unlike alive.
void menu_driver_reset(void)
{
   struct menu_state *st = &menu_driver_state;
   st->pending_quick_menu = false;
   st->pending_quit = false;
   st->pending_shutdown = false;
   st->prevent_populate = false;
   st->owns_data = false;
   st->alive = false;
   input_driver_menu_visible = false;
   st->driver = NULL;
   st->userdata = NULL;
}

// Needs the menu lock, which menu_set_visible takes around it. Missing settings count as both
// options off, which leaves the audio alone.
static void menu_driver_set_visible(bool on)
{
   struct menu_state *st = &menu_driver_state;
   const struct settings *settings = config_get_ptr();
   bool pause_core = settings && settings->bools.menu_pause_kelora;
   bool audio_in_menu = settings && settings->bools.audio_enable_menu;

   // During the driver's toggle, shown already has the new value while alive still has the old
   // one.
   st->shown = on;
   if (st->driver && st->driver->toggle)
      st->driver->toggle(st->userdata, on);
   st->alive = on;
   input_driver_menu_visible = on;
   menu_dump_visible(on);

   kelo_keyboard_event_t *core_key_event = runloop_key_event_ptr();
   kelo_keyboard_event_t *saved_key_event = runloop_frontend_key_event_ptr();
   bool swap = core_key_event && saved_key_event;

   if (on)
   {
      bool nonblocking = false;
      menu_entries_control(ENTRIES_REQ_SET_REFRESH, &nonblocking);
      command_event(EVENT_CMD_VIDEO_SET_BLOCKING, NULL);
      command_event(EVENT_CMD_RUMBLE_STOP, NULL);
      // Audio stops only when the menu pauses the core and menu audio is off; hiding tests the
      // same pair before starting it again.
      if (pause_core && !audio_in_menu)
         command_event(EVENT_CMD_AUDIO_STOP, NULL);
      if (swap)
      {
         // Shown twice in a row, the saved copy must stay the core's.
         if (*core_key_event != menu_key_event)
            *saved_key_event = *core_key_event;
         *core_key_event = menu_key_event;
         runloop_frame_time_last = 0;
      }
      return;
   }

   // During shutdown the drivers' blocking mode is left as it is.
   if (!runloop_get_shutdown())
      driver_set_nonblock_state();
   if (pause_core && !audio_in_menu)
      command_event(EVENT_CMD_AUDIO_START, NULL);
   if (swap)
      *core_key_event = *saved_key_event;
}

// The function-local static creates the mutex on first use, and C++ guarantees that this happens
// once even if several threads arrive together. It also avoids depending on the order in which
// globals are constructed.
static struct mutex *menu_driver_state_lock(void)
{
   static struct mutex *lock = mutex_new();
   return lock;
}

void menu_driver_lock(void)
{
   mutex_lock(menu_driver_state_lock());
}

void menu_driver_unlock(void)
{
   mutex_unlock(menu_driver_state_lock());
}

void menu_set_visible(bool on)
{
   menu_driver_lock();
   menu_driver_set_visible(on);
   menu_driver_unlock();
}

// Uses a try-lock so that drawing drops a frame rather than waiting for a start or teardown on
// another thread. While the lock is held, such a teardown cannot free the userdata being drawn
// from.
void menu_draw_frame(struct video_frame_info *video_info)
{
   if (!mutex_trylock(menu_driver_state_lock()))
      return;
   const struct menu_state *st = &menu_driver_state;
   if (st->alive && st->driver && st->driver->frame)
      st->driver->frame(st->userdata, video_info);
   menu_driver_unlock();
}

void menu_navigation_set(bool scroll)
{
   const struct menu_state *st = &menu_driver_state;
   if (st->driver && st->driver->navigation_set)
      st->driver->navigation_set(st->userdata, scroll);
}

bool menu_list_cache(const struct menu_list_context *context)
{
   const struct menu_state *st = &menu_driver_state;
   if (!context || !st->driver || !st->driver->list_cache)
      return false;
   st->driver->list_cache(st->userdata, context->type, context->action);
   return true;
}

// Without a driver slot the buffer comes back untouched, so the caller must put a valid string in
// it beforehand.
char *menu_thumbnail_system_set(char *s)
{
   const struct menu_state *st = &menu_driver_state;
   if (st->driver && st->driver->set_thumbnail_system)
      st->driver->set_thumbnail_system(st->userdata, s, 4096);
   return s;
}

char *menu_driver_idents_joined(void)
{
   return string_list_special_joined(SPECIAL_LIST_MENU_DRIVERS);
}

// Installed in place of the core's keyboard callback while the menu is shown. From 0, a press
// gives 1, a repeated press 3 (down now and before), and a release then gives 2 (up now, down
// before).
void KELO_CALLCONV menu_key_event(bool down, unsigned keycode, uint32_t, uint16_t)
{
   if (keycode == 0)
   {
      // Keycode 0 ages the whole table: the current bit moves to the previous one and is cleared.
      // A key at 3 becomes 2, and a second such call makes it 0.
      for (uint8_t &key : menu_keyboard_key_state)
         key = (uint8_t)((key & 1) << 1);
      return;
   }
   // Codes beyond the table come from no real key.
   if (keycode >= MENU_KEYBOARD_KEYS)
      return;
   uint8_t *key = &menu_keyboard_key_state[keycode];
   *key = (uint8_t)((down ? 1 : 0) | ((*key & 1) << 1));
}

// Needs the menu lock, so that no frame is being drawn from the data freed here. The graphics
// context goes first, while userdata still exists.
static void menu_driver_deinit(void)
{
   struct menu_state *st = &menu_driver_state;
   const struct menu_driver *driver = st->driver;
   if (driver && driver->context_destroy)
      driver->context_destroy(st->userdata);
   // With owns_data set, only the context is destroyed. Handle, userdata and playlist live on, and
   // the next menu_driver_init finds the handle and keeps them.
   if (st->owns_data)
      return;
   // The cache may point at this same playlist, and would be left dangling once it is freed.
   if (playlist_get_cached() == st->playlist)
      playlist_set_cached(NULL);
   playlist_free(st->playlist);
   st->playlist = NULL;
   menu_shader_free();
   if (st->handle)
   {
      st->scroll_accel = 0;
      st->selection = 0;
      st->scroll_index_count = 0;
      memset(st->scroll_indices, 0, sizeof(st->scroll_indices));
      menu_pointer_state_control(MENU_POINTER_RESET, NULL);
      // The driver's free releases what userdata refers to, not the block itself, which is freed
      // just below; a driver freeing it too would cause a double free.
      if (driver && driver->free)
         driver->free(st->userdata);
      free(st->userdata);
      st->userdata = NULL;
      // The running core's system information is the run loop's: it clears
      // it when the core goes, and its texts are never the menu's to free.
      menu_display_coords_free();
      st->msg_force = false;
      menu_display_deinit();
      menu_animation_control(MENU_ANIMATION_CTL_DEINIT);
      menu_entries_control(ENTRIES_REQ_DEINIT, NULL);
      command_event(EVENT_CMD_HISTORY_DEINIT, NULL);
      menu_help_pending_clear(0);
      // The listing hangs off the handle, so it has to go first.
      free(st->handle->listing);
      free(st->handle);
   }
   st->handle = NULL;
}

// A list of 5 gives 4. An empty list gives 0, the same as a list of one, so a caller that must
// tell them apart has to check the count itself.
static size_t menu_driver_last_entry(void)
{
   size_t size = menu_selection_count();
   return size ? size - 1 : 0;
}

static bool menu_driver_wraparound(void)
{
   const struct settings *settings = config_get_ptr();
   return settings && settings->bools.menu_navigation_wraparound_enable;
}

// A NULL pending_push still moves the selection to 0 but skips the driver's navigation_clear.
static void menu_driver_nav_clear(const bool *pending_push)
{
   struct menu_state *st = &menu_driver_state;
   st->selection = 0;
   menu_navigation_set(true);
   if (pending_push && st->driver && st->driver->navigation_clear)
      st->driver->navigation_clear(st->userdata, *pending_push);
}

static void menu_driver_nav_set_last(void)
{
   struct menu_state *st = &menu_driver_state;
   // An empty list keeps the selection at 0 instead of wrapping below it.
   st->selection = menu_driver_last_entry();
   if (st->driver && st->driver->navigation_set_last)
      st->driver->navigation_set_last(st->userdata);
}

// With 5 entries, selection 3 and step 3, the target 6 is past the end: wraparound goes to 0,
// otherwise to the last entry, 4. False means the selection was already at the end and nothing was
// notified.
static bool menu_driver_nav_increment(unsigned step)
{
   struct menu_state *st = &menu_driver_state;
   size_t size = menu_selection_count();
   bool wrap = menu_driver_wraparound();
   // Testing size first keeps size - 1 from wrapping to a huge value on an empty list.
   if (size > 0 && st->selection >= size - 1 && !wrap)
      return false;
   if (st->selection + step < size)
   {
      st->selection += step;
      menu_navigation_set(true);
   }
   else if (wrap)
   {
      bool pending_push = false;
      menu_driver_nav_clear(&pending_push);
   }
   else if (size > 0)
      menu_driver_nav_set_last();
   // Runs after each kind of move, so on a wrap the driver gets navigation_clear and then
   // navigation_increment.
   if (st->driver && st->driver->navigation_increment)
      st->driver->navigation_increment(st->userdata);
   return true;
}

// From selection 2 with step 5, wraparound lands on the last entry and no wraparound on 0. The
// overshoot is not carried over, so the landing place does not depend on the step.
static bool menu_driver_nav_decrement(unsigned step)
{
   struct menu_state *st = &menu_driver_state;
   bool wrap = menu_driver_wraparound();
   if (st->selection == 0 && !wrap)
      return false;
   // The selection is unsigned, so the comparison has to come before the subtraction.
   if (st->selection >= step)
      st->selection -= step;
   else
      st->selection = wrap ? menu_driver_last_entry() : 0;
   menu_navigation_set(true);
   if (st->driver && st->driver->navigation_decrement)
      st->driver->navigation_decrement(st->userdata);
   return true;
}

// Walks down to the nearest scroll index below the selection, which relies on the indices being in
// ascending order. With indices 0, 4, 9 and selection 6 it lands on 4; from 4 it lands on 0.
static bool menu_driver_nav_prev_letter(void)
{
   struct menu_state *st = &menu_driver_state;
   if (st->scroll_index_count == 0 || st->selection == 0)
      return false;
   size_t i = st->scroll_index_count - 1;
   while (i > 0 && st->scroll_indices[i - 1] >= st->selection)
      i--;
   if (i > 0)
      st->selection = st->scroll_indices[i - 1];
   if (st->driver && st->driver->navigation_descend_alphabet)
      st->driver->navigation_descend_alphabet(st->userdata, &st->selection);
   return true;
}

// Takes the first index above the selection: with 0, 4, 9 and selection 4 it lands on 9. From 9,
// the last index, it goes to the final entry of the list.
static bool menu_driver_nav_next_letter(void)
{
   struct menu_state *st = &menu_driver_state;
   unsigned count = st->scroll_index_count;
   if (count == 0)
      return false;
   size_t last = menu_driver_last_entry();
   if (st->selection == st->scroll_indices[count - 1])
      st->selection = last;
   else
   {
      for (unsigned i = 0; i + 1 < count; i++)
         if (st->scroll_indices[i + 1] > st->selection)
         {
            st->selection = st->scroll_indices[i + 1];
            break;
         }
      // The indices may reach past the end of a list that has since become shorter, so the result
      // is clamped.
      if (st->selection > last)
         st->selection = last;
   }
   if (st->driver && st->driver->navigation_ascend_alphabet)
      st->driver->navigation_ascend_alphabet(st->userdata, &st->selection);
   return true;
}

// Releases the data attached to one entry but leaves the entry in the list. The driver's list_free
// runs first, while the pointers are intact; it must not leave behind ones it has freed, as both
// are freed again below. Setting them to NULL makes a repeated call harmless for these two.
static bool menu_driver_list_free(struct menu_list_context *context)
{
   if (!context || !context->list || context->idx >= context->list->size)
      return false;
   struct file_list *list = context->list;
   const struct menu_driver *driver = menu_driver_state.driver;
   if (driver && driver->list_free)
      driver->list_free(list, context->idx, context->list_size);
   struct file_list_entry *entry = &list->entries[context->idx];
   free(entry->user_data);
   free(entry->action_data);
   entry->user_data = NULL;
   entry->action_data = NULL;
   return true;
}

// Tap, down and up slots share this signature, which lets menu_driver_pointer serve all three.
typedef int (*menu_pointer_slot)(void *data, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *cbs,
                                 struct menu_entry_view *entry, enum menu_action_code action);

static bool menu_driver_pointer(menu_pointer_slot slot, struct menu_pointer_request *request)
{
   if (!request)
      return false;
   // Zeroed before the slot test, so a caller that ignores the return value still reads a defined
   // result. False means no slot ran.
   request->result = 0;
   if (!slot)
      return false;
   request->result = slot(menu_driver_state.userdata, request->x, request->y, request->ptr, request->cbs,
                          request->entry, request->action);
   return true;
}

// The request decides what data points to, and the casts are unchecked, so a mismatched type reads
// wrong memory. Queries return their answer, while actions return whether they were carried out.
// Teardown, show and hide take the menu lock; the other requests leave that to the caller.
bool menu_driver_control(enum menu_driver_request request, void *data)
{
   struct menu_state *st = &menu_driver_state;
   const struct menu_driver *driver = st->driver;
   switch (request)
   {
      case MENU_REQ_SET_PENDING_QUICK_MENU:
         st->pending_quick_menu = true;
         return true;
      case MENU_REQ_SET_PENDING_QUIT:
         st->pending_quit = true;
         return true;
      case MENU_REQ_SET_PENDING_SHUTDOWN:
         st->pending_shutdown = true;
         return true;
      case MENU_REQ_DEINIT:
         menu_driver_lock();
         menu_driver_deinit();
         menu_driver_unlock();
         return true;
      case MENU_REQ_SET_PREVENT_POPULATE:
         st->prevent_populate = true;
         return true;
      case MENU_REQ_UNSET_PREVENT_POPULATE:
         st->prevent_populate = false;
         return true;
      case MENU_REQ_IS_PREVENT_POPULATE:
         return st->prevent_populate;
      case MENU_REQ_IS_SHOWN:
         return st->shown;
      case MENU_REQ_SHOW:
         menu_set_visible(true);
         return true;
      case MENU_REQ_HIDE:
         menu_set_visible(false);
         return true;
      case MENU_REQ_SET_OWN_DATA:
         st->owns_data = true;
         return true;
      case MENU_REQ_UNSET_OWN_DATA:
         st->owns_data = false;
         return true;
      case MENU_REQ_OWNS_DATA:
         return st->owns_data;
      case MENU_REQ_FIND_DRIVER:
         return find_menu_driver();
      case MENU_REQ_LIST_FREE:
         return menu_driver_list_free((struct menu_list_context *)data);
      case MENU_REQ_ENVIRONMENT:
      {
         const struct menu_environment_request *env = (const struct menu_environment_request *)data;
         if (!env || !driver || !driver->environ_cb)
            return false;
         // The driver reports success as 0, which is turned into true here.
         return driver->environ_cb(env->type, env->data, st->userdata) == 0;
      }
      case MENU_REQ_GET_HANDLE:
         if (!data)
            return false;
         *(struct menu_handle **)data = st->handle;
         return true;
      case MENU_REQ_POINTER_TAP:
         return menu_driver_pointer(driver ? driver->pointer_tap : NULL, (struct menu_pointer_request *)data);
      case MENU_REQ_POINTER_DOWN:
         return menu_driver_pointer(driver ? driver->pointer_down : NULL, (struct menu_pointer_request *)data);
      case MENU_REQ_POINTER_UP:
         return menu_driver_pointer(driver ? driver->pointer_up : NULL, (struct menu_pointer_request *)data);
      case MENU_REQ_OSK_PTR_AT_POS:
      {
         struct menu_pointer_request *point = (struct menu_pointer_request *)data;
         if (!point)
            return false;
         point->result = 0;
         if (!driver || !driver->osk_ptr_at_pos)
            return false;
         unsigned width = 0;
         unsigned height = 0;
         video_driver_get_size(&width, &height);
         point->result = driver->osk_ptr_at_pos(st->userdata, (int)point->x, (int)point->y, width, height);
         return true;
      }
      case MENU_REQ_BIND_INIT:
      {
         struct menu_bind_request *bind = (struct menu_bind_request *)data;
         if (!bind)
            return false;
         bind->result = 0;
         if (!driver || !driver->bind_init)
            return false;
         bind->result = driver->bind_init(bind->cbs, bind->path, bind->label, bind->type, bind->idx);
         return true;
      }
      case MENU_REQ_UPDATE_THUMBNAIL_PATH:
         if (!driver || !driver->update_thumbnail_path)
            return false;
         // Both thumbnail sides are refreshed for the current selection, each with its own call.
         driver->update_thumbnail_path(st->userdata, (unsigned)st->selection, 'L');
         driver->update_thumbnail_path(st->userdata, (unsigned)st->selection, 'R');
         return true;
      case MENU_REQ_UPDATE_THUMBNAIL_IMAGE:
         if (!driver || !driver->update_thumbnail_image)
            return false;
         driver->update_thumbnail_image(st->userdata);
         return true;
      case MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_PATH:
         if (!driver || !driver->update_savestate_thumbnail_path)
            return false;
         driver->update_savestate_thumbnail_path(st->userdata, (unsigned)st->selection);
         return true;
      case MENU_REQ_UPDATE_SAVESTATE_THUMBNAIL_IMAGE:
         if (!driver || !driver->update_savestate_thumbnail_image)
            return false;
         driver->update_savestate_thumbnail_image(st->userdata);
         return true;
      case MENU_REQ_NAV_CLEAR:
         // NULL is allowed here, unlike for the two step requests below, which need a pointer to
         // an unsigned.
         menu_driver_nav_clear((const bool *)data);
         return true;
      case MENU_REQ_NAV_INCREMENT:
         if (!data)
            return false;
         return menu_driver_nav_increment(*(const unsigned *)data);
      case MENU_REQ_NAV_DECREMENT:
         if (!data)
            return false;
         return menu_driver_nav_decrement(*(const unsigned *)data);
      case MENU_REQ_NAV_SET_LAST:
         menu_driver_nav_set_last();
         return true;
      case MENU_REQ_NAV_PREV_LETTER:
         return menu_driver_nav_prev_letter();
      case MENU_REQ_NAV_NEXT_LETTER:
         return menu_driver_nav_next_letter();
      case MENU_REQ_CLEAR_SCROLL_INDICES:
         st->scroll_index_count = 0;
         return true;
      case MENU_REQ_ADD_SCROLL_INDEX:
         if (!data)
            return false;
         // The last slot takes every index past the 56th without counting it.
         st->scroll_indices[st->scroll_index_count] = *(const size_t *)data;
         // The count stops at MENU_SCROLL_INDICES - 1, which keeps the write above within that
         // many slots.
         if (st->scroll_index_count + 1 < MENU_SCROLL_INDICES)
            st->scroll_index_count++;
         return true;
      case MENU_REQ_SET_SCROLL_ACCEL:
         if (!data)
            return false;
         st->scroll_accel = *(const unsigned *)data;
         return true;
      case MENU_REQ_GET_SCROLL_ACCEL:
         if (!data)
            return false;
         *(unsigned *)data = st->scroll_accel;
         return true;
      case MENU_REQ_NONE:
         break;
   }
   // Reached by MENU_REQ_NONE and by values outside the enum, which therefore count as success.
   return true;
}
