/*
 * Holds the single video_front_state and does what surrounds the frames: choosing, starting and
 * stopping the video driver together with its filter, pixel converter, graphics context, input
 * driver and display server. init_video builds these in an order in which later parts read what
 * earlier ones stored, and video_driver_deinit takes them down again. Between the two, most
 * functions forward a call to the driver, its poke table, the context or the display server, and
 * answer false, NULL or 0 when the slot is empty. In threaded mode the stored driver and instance
 * are a wrapper's, and video_driver_get_ptr and video_driver_get_ident reach through it to the
 * real ones.
 */
#include "gfx/video_front.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "frontend/frontend_driver.h"
#include "gfx/video_filter.h"
#include "gfx/video_front_state.h"
#include "gfx/video_shader_dir.h"
#include "gfx/video_thread_wrapper.h"
#include "input/input_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/threads/threads.h"
#include "run/driver_list.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

static struct video_front_state video_state;

struct video_front_state *video_front_state_ptr(void)
{
   // Points to static storage, so it is valid before init_video and after video_driver_deinit too.
   return &video_state;
}

// Empty until a menu registers its drawing function; setting NULL takes it out again. Without one,
// video_driver_menu_frame does nothing.
static void (*video_menu_frame)(struct video_frame_info *video_info);

void video_driver_set_menu_frame(void (*draw)(struct video_frame_info *video_info))
{
   video_menu_frame = draw;
}

void video_driver_menu_frame(struct video_frame_info *video_info)
{
   if (video_menu_frame)
      video_menu_frame(video_info);
}

static bool (*video_menu_alive)(void);

void video_driver_set_menu_alive(bool (*alive)(void))
{
   video_menu_alive = alive;
}

bool video_driver_menu_is_alive(void)
{
   // Without a registered callback the menu counts as not alive.
   return video_menu_alive && video_menu_alive();
}

// Set as a pair by video_driver_set_menu_context: one releases what the menu holds in the graphics
// context, the other makes it again. Either may be NULL and is then skipped.
static void (*video_menu_context_drop)(void);
static void (*video_menu_context_restart)(bool video_is_threaded);

void video_driver_set_menu_context(void (*drop)(void), void (*restart)(bool video_is_threaded))
{
   video_menu_context_drop = drop;
   video_menu_context_restart = restart;
}

void video_driver_menu_context_drop(void)
{
   if (video_menu_context_drop)
      video_menu_context_drop();
}

void video_driver_menu_context_restart(bool video_is_threaded)
{
   if (video_menu_context_restart)
      video_menu_context_restart(video_is_threaded);
}

bool *video_driver_threaded_setting_ptr(void)
{
   struct settings *settings = config_get_ptr();
   // NULL while there are no settings, so the caller has to check.
   return settings ? &settings->bools.video_threaded : NULL;
}

void video_driver_set_pixel_format(enum kelo_pixel_format format)
{
   // init_video picks the converter, the filter's input format and the driver's colour depth from
   // this value. A later change reaches those only with the next init_video.
   video_state.pixel_format = format;
}

enum kelo_pixel_format video_driver_get_pixel_format(void)
{
   return video_state.pixel_format;
}

// Locks.

void video_driver_lock_new(void)
{
   // Frees an earlier pair first, so calling this twice leaks nothing.
   video_driver_lock_free();
   video_state.display_lock = mutex_new();
   video_state.context_lock = mutex_new();
}

void video_driver_lock_free(void)
{
   // No thread may hold or wait for these locks now. With the pointers cleared, the lock and
   // unlock functions below do nothing.
   mutex_free(video_state.display_lock);
   mutex_free(video_state.context_lock);
   video_state.display_lock = NULL;
   video_state.context_lock = NULL;
}

void video_driver_display_lock(void)
{
   // Does nothing before video_driver_lock_new. The lock must not be made or freed between a lock
   // and its unlock, or the two would no longer pair up.
   if (video_state.display_lock)
      mutex_lock(video_state.display_lock);
}

void video_driver_display_unlock(void)
{
   if (video_state.display_lock)
      mutex_unlock(video_state.display_lock);
}

static void video_driver_context_lock(void)
{
   if (video_state.context_lock)
      mutex_lock(video_state.context_lock);
}

static void video_driver_context_unlock(void)
{
   if (video_state.context_lock)
      mutex_unlock(video_state.context_lock);
}

// Queries.

bool video_driver_is_hw_context(void)
{
   // video_driver_destroy_hw_context wipes this structure under the same lock, so the type is not
   // read halfway through that.
   video_driver_context_lock();
   bool is_hw = core_environment_hw_render_ptr()->context_type != KELO_HW_CONTEXT_NONE;
   video_driver_context_unlock();
   return is_hw;
}

bool video_driver_is_threaded(void)
{
   return video_state.threaded;
}

void *video_driver_get_ptr(bool force)
{
   // In threaded mode instance is the wrapper. The driver's own instance is returned unless force
   // asks for the wrapper itself.
   if (video_state.threaded && !force && video_state.instance)
      return video_thread_wrapped_instance((struct video_thread_wrapper *)video_state.instance);
   return video_state.instance;
}

const struct video_driver *video_driver_get_table(void)
{
   return video_state.driver;
}

const char *video_driver_get_ident(void)
{
   // Reports the wrapped driver's name, so callers that compare names need not know about the
   // wrapper.
   if (video_state.threaded && video_state.instance)
      return video_thread_wrapped_driver((struct video_thread_wrapper *)video_state.instance)->ident;
   return video_state.driver ? video_state.driver->ident : NULL;
}

// With no driver chosen the display counts as alive, and with no focus callback as focused, so a
// caller does not take a missing driver for a closed window. The three pointers must not be NULL.
void video_driver_get_status(uint64_t *frame_count, bool *is_alive, bool *is_focused)
{
   *frame_count = video_state.frame_count;
   *is_alive = !video_state.driver || video_state.driver->alive(video_state.instance);
   *is_focused = video_state.focus_callback ? video_state.focus_callback() : true;
}

enum render_api video_driver_get_api(void)
{
   // The context knows best which API it opened, so it is asked first. Only when it gives none
   // does the driver's name decide, as with "gl" for RENDER_API_OPENGL.
   if (video_state.context_instance && video_state.context.get_api)
   {
      enum render_api api = video_state.context.get_api(video_state.context_instance);
      if (api != RENDER_API_NONE)
         return api;
   }
   static const struct
   {
      const char *ident;
      enum render_api api;
   } apis[] = {
      {"d3d9", RENDER_API_D3D9},   {"d3d10", RENDER_API_D3D10},   {"d3d11", RENDER_API_D3D11},
      {"d3d12", RENDER_API_D3D12}, {"gx2", RENDER_API_GX2},       {"gx", RENDER_API_GX},
      {"gl", RENDER_API_OPENGL},   {"vulkan", RENDER_API_VULKAN}, {"metal", RENDER_API_METAL},
   };
   const char *ident = video_driver_get_ident();
   for (const auto &entry : apis)
      if (ident && str_equal(ident, entry.ident))
         return entry.api;
   return RENDER_API_NONE;
}

bool video_driver_has_windowed(void)
{
   // The driver's answer wins; the context is asked only when the driver has no such slot or is
   // not running.
   if (video_state.instance && video_state.driver && video_state.driver->has_windowed)
      return video_state.driver->has_windowed(video_state.instance);
   if (video_state.context.has_windowed)
      return video_state.context.has_windowed(video_state.context_instance);
   return false;
}

bool video_driver_supports_rgba(void)
{
   return false;
}

void video_driver_get_size(unsigned *width, unsigned *height)
{
   // Read once, so that lock and unlock match even if the flag changes in between.
   bool threaded = video_driver_is_threaded();
   if (threaded)
      video_driver_display_lock();
   if (width)
      *width = video_state.width;
   if (height)
      *height = video_state.height;
   if (threaded)
      video_driver_display_unlock();
}

void video_driver_set_size(unsigned width, unsigned height)
{
   bool threaded = video_driver_is_threaded();
   if (threaded)
      video_driver_display_lock();
   // Both values change under one lock, so a threaded reader does not see a new width with an old
   // height.
   video_state.width = width;
   video_state.height = height;
   if (threaded)
      video_driver_display_unlock();
}

bool video_driver_is_active(void)
{
   // Stricter than video_driver_get_active_flag: the null driver does not count as active,
   // although its flag may be set.
   return video_state.active && video_state.driver && video_state.driver != &video_null;
}

bool video_driver_get_active_flag(void)
{
   return video_state.active;
}

void video_driver_set_active(bool active)
{
   video_state.active = active;
}

void video_driver_display_set(enum video_display_type type, void *window)
{
   // init_video clears type and window before the driver starts, so a driver has to call this
   // while starting. The type decides the display server later, and the input drivers get the
   // window through their own structure.
   video_state.display_type = type;
   video_state.window_handle = window;
   input_video_window_ptr()->window = window;
}

enum video_display_type video_driver_display_type_get(void)
{
   return video_state.display_type;
}

void *video_driver_window_get(void)
{
   return video_state.window_handle;
}

const struct input_driver *video_driver_input_get(void **input_data)
{
   const struct input_driver_started *started = input_driver_started_ptr();
   if (input_data)
      *input_data = started->data;
   return started->driver;
}

void video_driver_set_keep_hw_context(bool keep)
{
   // While this is set, video_driver_deinit leaves the core's hardware context alone, so the core
   // need not build its resources again after a driver restart.
   video_state.keep_hw_context = keep;
}

void video_driver_destroy_hw_context(void)
{
   video_driver_context_lock();
   struct kelo_hw_render_callback *hw_render = core_environment_hw_render_ptr();
   // Runs with the context lock held, so another thread that asks video_driver_is_hw_context waits
   // until the structure has been wiped.
   if (hw_render->context_destroy)
      hw_render->context_destroy();
   // Also clears the callback, so a second call does not tell the core again.
   memset(hw_render, 0, sizeof(*hw_render));
   video_driver_context_unlock();
   *core_environment_context_negotiation_ptr() = NULL;
}

void video_driver_reset_state(void)
{
   // Destroyed only if init gave an instance, which is cleared right after so that it is not
   // destroyed twice.
   if (video_state.display_server && video_state.display_server->destroy && video_state.display_server_instance)
      video_state.display_server->destroy(video_state.display_server_instance);
   video_state.display_server_instance = NULL;
   video_state.active = false;
   // The driver is forgotten here, not freed; video_driver_deinit has to free it beforehand.
   video_state.driver = NULL;
   video_state.instance = NULL;
   video_state.poke = NULL;
   video_state.focus_callback = NULL;
}

// Forwarders to the poke table.

bool video_driver_texture_load(struct texture_image *image, unsigned filter_type, uintptr_t *id)
{
   // On this early return *id is not written. After that an id of 0 means that the driver could
   // not load the image.
   if (!id || !video_state.poke || !video_state.poke->load_texture)
      return false;
   *id = video_state.poke->load_texture(video_state.instance, image, video_driver_is_threaded(), filter_type);
   return *id != 0;
}

bool video_driver_texture_unload(uintptr_t *id)
{
   if (!id || !video_state.poke || !video_state.poke->unload_texture)
      return false;
   // The id is set to 0 afterwards, so the caller's copy cannot name a texture that is gone.
   video_state.poke->unload_texture(video_state.instance, *id);
   *id = 0;
   return true;
}

void video_driver_set_texture_frame(const void *frame, unsigned width, unsigned height)
{
   if (video_state.poke && video_state.poke->set_texture_frame)
      video_state.poke->set_texture_frame(video_state.instance, frame, false, width, height, 1.0f);
}

void video_driver_set_texture_enable(bool enable, bool fullscreen)
{
   if (video_state.poke && video_state.poke->set_texture_enable)
      video_state.poke->set_texture_enable(video_state.instance, enable, fullscreen);
}

void video_driver_set_osd_msg(const char *msg, const struct font_params *params, void *font)
{
   if (!video_state.poke || !video_state.poke->set_osd_msg)
      return;
   // The poke slot wants the same settings copy that a frame gets, so one is built for each
   // message.
   struct video_frame_info info;
   video_driver_build_frame_info(&info);
   video_state.poke->set_osd_msg(video_state.instance, &info, msg, params, font);
}

void video_driver_apply_state_changes(void)
{
   if (video_state.poke && video_state.poke->apply_state_changes)
      video_state.poke->apply_state_changes(video_state.instance);
}

static void video_driver_mouse(bool show)
{
   if (video_state.poke && video_state.poke->show_mouse)
      video_state.poke->show_mouse(video_state.instance, show);
}

void video_driver_show_mouse(void)
{
   video_driver_mouse(true);
}

void video_driver_hide_mouse(void)
{
   video_driver_mouse(false);
}

float video_driver_get_refresh_rate(void)
{
   if (video_state.poke && video_state.poke->get_refresh_rate)
      return video_state.poke->get_refresh_rate(video_state.instance);
   // 0 stands for "not known", not for a rate.
   return 0.0f;
}

void video_driver_set_filtering(unsigned index, bool smooth)
{
   if (video_state.poke && video_state.poke->set_filtering)
      video_state.poke->set_filtering(video_state.instance, index, smooth);
}

bool video_driver_get_video_output_size(unsigned *width, unsigned *height)
{
   if (!width || !height || !video_state.poke || !video_state.poke->get_video_output_size)
      return false;
   video_state.poke->get_video_output_size(video_state.instance, width, height);
   return true;
}

bool video_driver_set_video_mode(unsigned width, unsigned height, bool fullscreen)
{
   if (video_state.poke && video_state.poke->set_video_mode)
   {
      // The driver's slot goes first. Its true says only that the slot was called, while the
      // context's way below passes on the context's own answer.
      video_state.poke->set_video_mode(video_state.instance, width, height, fullscreen);
      return true;
   }
   const struct video_context_mode mode = {width, height, fullscreen};
   return video_context_driver_set_video_mode(&mode);
}

// The poke slot, else the graphics context's; neither is nothing.
void video_driver_get_video_output_prev(void)
{
   if (video_state.poke && video_state.poke->get_video_output_prev)
      video_state.poke->get_video_output_prev(video_state.instance);
   else if (video_state.context.get_video_output_prev)
      video_state.context.get_video_output_prev(video_state.context_instance);
}

void video_driver_get_video_output_next(void)
{
   if (video_state.poke && video_state.poke->get_video_output_next)
      video_state.poke->get_video_output_next(video_state.instance);
   else if (video_state.context.get_video_output_next)
      video_state.context.get_video_output_next(video_state.context_instance);
}

bool video_driver_get_current_shader(struct video_shader **shader)
{
   // A NULL pointer fails at once; otherwise the result is cleared before the driver is asked, so
   // no old shader is left in it.
   if (!shader)
      return false;
   *shader = NULL;
   if (!video_state.poke || !video_state.poke->get_current_shader)
      return false;
   *shader = video_state.poke->get_current_shader(video_state.instance);
   return *shader != NULL;
}

bool video_driver_test_flag(uint32_t *flags, unsigned bit)
{
   uint32_t value = 0;
   if (video_state.poke && video_state.poke->get_flags)
      value = video_state.poke->get_flags(video_state.instance);
   // The context is asked only when the driver lacks the bit, so *flags need not hold the
   // context's bits when the driver already has it. Bit 3 tests the mask 8; bit has to be below
   // 32.
   if (!(value & (1u << bit)) && video_state.context.get_flags)
      value |= video_state.context.get_flags(video_state.context_instance);
   if (flags)
      *flags = value;
   return (value & (1u << bit)) != 0;
}

uintptr_t video_driver_get_current_framebuffer(void)
{
   if (video_state.poke && video_state.poke->get_current_framebuffer)
      return video_state.poke->get_current_framebuffer(video_state.instance);
   return 0;
}

kelo_proc_address_t video_driver_get_proc_address(const char *sym)
{
   if (video_state.poke && video_state.poke->get_proc_address)
      return (kelo_proc_address_t)video_state.poke->get_proc_address(video_state.instance, sym);
   return NULL;
}

bool video_driver_get_current_software_framebuffer(void *data)
{
   (void)data; // the slot is empty in every driver here
   return false;
}

bool video_driver_get_hw_render_interface(void *data)
{
   if (!data || !video_state.poke || !video_state.poke->get_hw_render_interface)
      return false;
   return video_state.poke->get_hw_render_interface(video_state.instance, (const void **)data);
}

// Forwarders to the driver table.

void video_driver_set_nonblock_state(bool nonblock)
{
   // Without an instance the call is dropped, not kept for later, so a driver started afterwards
   // does not learn of it.
   if (video_state.driver && video_state.instance && video_state.driver->set_nonblock_state)
      video_state.driver->set_nonblock_state(video_state.instance, nonblock);
}

bool video_driver_set_shader(enum video_shader_kind kind, const char *path)
{
   if (!video_state.driver || !video_state.instance || !video_state.driver->set_shader)
      return false;
   return video_state.driver->set_shader(video_state.instance, kind, path);
}

void video_driver_set_viewport(unsigned width, unsigned height, bool force_full, bool allow_rotate)
{
   if (video_state.driver && video_state.instance && video_state.driver->set_viewport)
      video_state.driver->set_viewport(video_state.instance, width, height, force_full, allow_rotate);
}

bool video_driver_has_read_frame_raw(void)
{
   // Tells only whether the slot exists. Reading a frame also needs a running instance, so
   // video_driver_read_frame_raw can still give NULL.
   return video_state.driver && video_state.driver->read_frame_raw;
}

void *video_driver_read_frame_raw(unsigned *width, unsigned *height, size_t *pitch)
{
   if (!video_state.driver || !video_state.instance || !video_state.driver->read_frame_raw)
      return NULL;
   return video_state.driver->read_frame_raw(video_state.instance, width, height, pitch);
}

bool video_driver_set_rotation(unsigned rotation)
{
   if (!video_state.driver || !video_state.driver->set_rotation)
      return false;
   video_state.driver->set_rotation(video_state.instance, rotation);
   return true;
}

bool video_driver_get_viewport_info(struct video_viewport *vp)
{
   if (!vp || !video_state.driver || !video_state.driver->viewport_info)
      return false;
   video_state.driver->viewport_info(video_state.instance, vp);
   return true;
}

// The viewport as the input drivers read it.
static bool video_driver_input_viewport(struct input_viewport *out)
{
   struct video_viewport vp = {};
   // On false *out is left as it was, so the caller must not read it.
   if (!video_driver_get_viewport_info(&vp))
      return false;
   *out = {vp.x, vp.y, vp.width, vp.height, vp.full_width, vp.full_height};
   return true;
}

bool video_driver_read_viewport(uint8_t *buffer, bool is_idle)
{
   if (!video_state.driver || !video_state.driver->read_viewport)
      return false;
   return video_state.driver->read_viewport(video_state.instance, buffer, is_idle);
}

// Graphics contexts.

int video_context_driver_find_index(const char *ident)
{
   // The list ends with NULL. The match ignores case, and a NULL name gives -1.
   for (int i = 0; ident && video_context_drivers[i]; i++)
      if (str_equal_nocase(video_context_drivers[i]->ident, ident))
         return i;
   return -1;
}

bool video_context_driver_try_init(void *video_data, const struct video_context_driver *ctx, void **ctx_data)
{
   enum
   {
      // Asks the context for version 1.0 of the API.
      MAJOR = 1,
      MINOR = 0
   };
   // A context without bind_api needs no binding and goes straight on to init.
   if (ctx->bind_api && !ctx->bind_api(video_data, CONTEXT_BIND_API_GDI, MAJOR, MINOR))
   {
      log_error("Failed to bind API (#%u, version %u.%u) on context driver \"%s\".\n", (unsigned)CONTEXT_BIND_API_GDI,
                (unsigned)MAJOR, (unsigned)MINOR, ctx->ident);
      return false;
   }
   struct video_frame_info info;
   video_driver_build_frame_info(&info);
   void *data = ctx->init ? ctx->init(&info, video_data) : NULL;
   // Nothing was stored so far: *ctx_data changes only on success, so the caller can go on with
   // the next context.
   if (!data)
      return false;
   if (ctx->bind_hw_render)
      ctx->bind_hw_render(data, false);
   *ctx_data = data;
   return true;
}

void video_context_driver_set(const struct video_context_driver *ctx, void *ctx_data)
{
   // The table is copied, so that video_context_fill_defaults can fill its gaps without touching
   // the context's own table. NULL empties the copy.
   if (ctx)
      video_state.context = *ctx;
   else
      memset(&video_state.context, 0, sizeof(video_state.context));
   video_state.context_instance = ctx_data;
   video_context_fill_defaults();
}

const struct video_context_driver *video_context_driver_get(void **ctx_data)
{
   if (ctx_data)
      *ctx_data = video_state.context_instance;
   // Points to the front's own copy, so the result is not NULL even without a context; its slots
   // may be, though.
   return &video_state.context;
}

bool video_context_driver_set_video_mode(const struct video_context_mode *mode)
{
   if (!mode || !video_state.context.set_video_mode)
      return false;
   // set_video_mode takes a settings copy, which is built here from the state before the change.
   struct video_frame_info info;
   video_driver_build_frame_info(&info);
   return video_state.context.set_video_mode(video_state.context_instance, &info, mode->width, mode->height,
                                             mode->fullscreen);
}

bool video_context_driver_get_video_size(unsigned *width, unsigned *height)
{
   // On false width and height are not written.
   if (!video_state.context.get_video_size)
      return false;
   video_state.context.get_video_size(video_state.context_instance, width, height);
   return true;
}

static bool video_context_has_focus(void)
{
   return video_state.context.has_focus(video_state.context_instance);
}

// Puts stubs into the four slots that video_driver_build_frame_info copies for the drivers, which
// may then call them without a check. It has to run again whenever the context table is replaced
// or emptied.
void video_context_fill_defaults(void)
{
   struct video_context_driver *ctx = &video_state.context;
   if (!ctx->get_metrics)
      ctx->get_metrics = video_stub_false;
   if (!ctx->set_resize)
      ctx->set_resize = video_stub_false;
   if (!ctx->update_window_title)
      ctx->update_window_title = video_stub_nothing;
   if (!ctx->swap_buffers)
      ctx->swap_buffers = video_stub_nothing;
   // Replaces the driver's own focus test: init_video installs that one first and calls this
   // function later, so the context wins if it has one.
   if (ctx->has_focus)
      video_state.focus_callback = video_context_has_focus;
}

void video_context_clear(void)
{
   memset(&video_state.context, 0, sizeof(video_state.context));
   video_state.context_instance = NULL;
   // Wiping the table took the stubs away too, so they are put back.
   video_context_fill_defaults();
}

// Display servers.

const char *video_display_server_get_ident(void)
{
   return video_state.display_server ? video_state.display_server->ident : "null";
}

struct video_display_config *video_display_server_get_resolution_list(unsigned *count)
{
   if (!video_state.display_server || !video_state.display_server->get_resolution_list)
      return NULL;
   return video_state.display_server->get_resolution_list(video_state.display_server_instance, count);
}

bool video_display_server_set_resolution(unsigned width, unsigned height, int int_hz, float hz, int center,
                                         int monitor_index, int xoffset)
{
   if (!video_state.display_server || !video_state.display_server->set_resolution)
      return false;
   return video_state.display_server->set_resolution(video_state.display_server_instance, width, height, int_hz, hz,
                                                     center, monitor_index, xoffset);
}

bool video_display_server_can_set_screen_orientation(void)
{
   return video_state.display_server && video_state.display_server->set_screen_orientation;
}

bool video_display_server_set_screen_orientation(unsigned rotation)
{
   // The server may lack this slot or not exist at all yet; only past this test can its table be
   // called.
   if (!video_display_server_can_set_screen_orientation())
      return false;
   log_info("[Video]: Setting screen orientation to %d.\n", (int)rotation);
   return video_state.display_server->set_screen_orientation(rotation);
}

bool video_display_server_set_window_opacity(unsigned opacity)
{
   if (!video_state.display_server || !video_state.display_server->set_window_opacity)
      return false;
   return video_state.display_server->set_window_opacity(video_state.display_server_instance, opacity);
}

bool video_display_server_set_window_progress(int progress, bool finished)
{
   if (!video_state.display_server || !video_state.display_server->set_window_progress)
      return false;
   return video_state.display_server->set_window_progress(video_state.display_server_instance, progress, finished);
}

bool video_display_server_set_window_decorations(bool on)
{
   if (!video_state.display_server || !video_state.display_server->set_window_decorations)
      return false;
   return video_state.display_server->set_window_decorations(video_state.display_server_instance, on);
}

// A missing server of that name gives "null".
static const struct display_server_driver *video_display_server_find(const char *ident)
{
   for (int i = 0; display_server_drivers[i]; i++)
      if (str_equal(display_server_drivers[i]->ident, ident))
         return display_server_drivers[i];
   return &dispserv_null;
}

static void video_display_server_init(void)
{
   // init_video comes here on every start, so the server of the last run ends before a new one is
   // chosen.
   if (video_state.display_server && video_state.display_server->destroy && video_state.display_server_instance)
      video_state.display_server->destroy(video_state.display_server_instance);
   video_state.display_server_instance = NULL;
   // The driver reported the display type while starting, so this must run after it. Any type
   // other than win32 gets the "null" server.
   video_state.display_server =
      video_display_server_find(video_state.display_type == VIDEO_DISPLAY_TYPE_WIN32 ? "win32" : "null");
   video_state.display_server_instance = video_state.display_server->init();
   log_info("[Video]: Found display server: %s\n", video_state.display_server->ident);
}

char *video_driver_options_list(void)
{
   return driver_list_joined(driver_list_ident<struct video_driver>, video_drivers);
}

// Driver choice.

bool find_video_driver(void)
{
   if (video_driver_is_hw_context())
      video_state.driver = NULL;

   const struct frontend_driver *frontend = frontend_get_ptr();
   if (frontend && frontend->get_video_driver)
   {
      const struct video_driver *chosen = frontend->get_video_driver();
      if (chosen)
      {
         video_state.driver = chosen;
         return true;
      }
      log_warn("Frontend supports get_video_driver() but did not specify one.\n");
   }

   const struct settings *settings = config_get_ptr();
   const char *name = settings->arrays.video_driver;
   int i = driver_list_find(driver_list_ident<struct video_driver>, video_drivers, name);
   if (i < 0)
   {
      // The list of known names is written only with verbose logging; the fallback happens either
      // way.
      if (*log_verbosity_flag())
         driver_list_report_missing(driver_list_ident<struct video_driver>, video_drivers, "video", name);
      i = 0;
   }
   video_state.driver = video_drivers[i];
   return true;
}

// Start-up.

unsigned video_next_pow2(unsigned v)
{
   unsigned p = 1;
   while (p < v && p < 0x80000000u)
      p <<= 1;
   return p;
}

// Halves away from zero, in single precision.
static unsigned nearest_unsigned(float v)
{
   // 2.5 becomes 3. The value must not be negative or beyond the range of unsigned, as the
   // conversion is undefined then.
   return (unsigned)roundf(v);
}

static void video_driver_pixel_converter_free(void)
{
   // Also takes down a converter that was only partly built. Clearing the pointer at the end stops
   // video_driver_frame from converting and makes a second call harmless.
   if (video_state.pixel_converter)
   {
      scaler_context_free(&video_state.pixel_converter->scaler);
      free(video_state.pixel_converter->buffer);
   }
   free(video_state.pixel_converter);
   video_state.pixel_converter = NULL;
}

// On false a partly built converter may stay in the state, and the caller has to release it with
// video_driver_pixel_converter_free.
static bool video_driver_pixel_converter_init(unsigned capacity)
{
   struct video_pixel_converter *conv = (struct video_pixel_converter *)calloc(1, sizeof(*conv));
   if (!conv)
      return false;
   video_state.pixel_converter = conv;
   conv->capacity = capacity;
   // One full square of 2-byte pixels: a capacity of 512 takes 524288 bytes. The cast makes the
   // whole product run in size_t.
   conv->buffer = (uint16_t *)malloc((size_t)capacity * capacity * sizeof(uint16_t));
   struct scaler_context *scaler = &conv->scaler;
   scaler->scaler_type = SCALER_TYPE_POINT;
   scaler->in_fmt = SCALER_FMT_0RGB1555;
   scaler->out_fmt = SCALER_FMT_RGB565;
   // Set up for the largest frame, so a scaler that cannot work shows at start-up;
   // video_driver_frame puts in the real size for each frame.
   scaler->in_width = scaler->out_width = (int)capacity;
   scaler->in_height = scaler->out_height = (int)capacity;
   scaler->in_stride = scaler->out_stride = (int)(capacity * sizeof(uint16_t));
   return conv->buffer && scaler_context_init(scaler);
}

// Runs when the video driver brought no input driver of its own. The one used before is tried
// first, and only without it is one looked up from the settings.
static bool video_driver_init_input(const struct input_driver *remembered)
{
   const struct settings *settings = config_get_ptr();
   struct input_driver_started *started = input_driver_started_ptr();
   log_warn("[Video]: Graphics driver did not initialize an input driver. Attempting to pick a suitable "
            "driver.\n");
   const struct input_driver *input = remembered;
   if (!input && find_input_driver())
      input = *input_driver_current_ptr();
   if (input)
      started->data = input->init(settings->arrays.input_joypad_driver);
   // The data that init returns is also its sign of success: NULL counts as a failure.
   if (!input || !started->data)
   {
      log_error("[Video]: Cannot initialize input driver. Exiting ...\n");
      runloop_fatal_error("video_driver_init_input()");
   }
   started->driver = input;
   return true;
}

// Full screen takes its configured size, then a saved window size is used if one side of it is
// set, and otherwise the core's size times the scale.
static void video_driver_window_size(const struct settings *settings, bool fullscreen, unsigned *width,
                                     unsigned *height)
{
   const struct kelo_game_geometry *geom = &runloop_av_info_ptr()->geometry;
   if (fullscreen)
   {
      *width = settings->uints.video_fullscreen_x;
      *height = settings->uints.video_fullscreen_y;
   }
   else if (settings->bools.video_window_save_positions &&
            (settings->uints.video_windowed_position_width || settings->uints.video_windowed_position_height))
   {
      *width = settings->uints.video_windowed_position_width;
      *height = settings->uints.video_windowed_position_height;
   }
   else
   {
      float base = (float)geom->base_w;
      // The width is rounded before it is scaled. For a height of 224, an aspect of 4/3 and a
      // scale of 3, 298.67 becomes 299 and then 897, while the height is 672.
      if (settings->bools.video_force_aspect)
         base = (float)nearest_unsigned((float)geom->base_h * video_state.aspect_ratio);
      *width = nearest_unsigned(base * settings->floats.video_scale);
      *height = nearest_unsigned((float)geom->base_h * settings->floats.video_scale);
   }
   if (*width && *height)
      log_info("[Video]: Video @ %ux%u\n", *width, *height);
   else
      log_info("[Video]: Video @ fullscreen\n");
}

static bool video_driver_focus(void)
{
   // Does not check the slot: init_video installs this function only for drivers that have one.
   return video_state.driver->focus(video_state.instance);
}

bool video_driver_fullscreen_requested(const struct settings *settings)
{
   // The command line can force full screen but cannot force a window: either source alone is
   // enough.
   return settings->bools.video_fullscreen || command_line_state_ptr()->force_fullscreen;
}

void video_driver_filter_free(void)
{
   // The filter ends its threads before the buffer they write to is freed. The reset fields tell
   // the frame path and init_video that there is no filter.
   softfilter_free(video_state.filter);
   video_state.filter = NULL;
   free(video_state.filter_output);
   video_state.filter_output = NULL;
   video_state.filter_output_width = 0;
   video_state.filter_output_height = 0;
   video_state.filter_bytes_per_pixel = 0;
   video_state.filter_is_32bit = false;
   video_state.filter_scale = 0;
   video_state.filter_refused_logged = false;
}

// Leaves the filter either complete or absent. A failure is logged and video starts without it, so
// callers test video_state.filter and not a result.
static void video_driver_filter_init(const char *path, bool hw_context, const struct kelo_game_geometry *geom)
{
   // Drops the filter of an earlier start, so nothing of it is left if the new one fails.
   video_driver_filter_free();
   if (hw_context)
   {
      log_warn("Cannot use CPU filters when hardware rendering is used.\n");
      return;
   }
   // The converter hands 0RGB1555 frames on as RGB565.
   enum kelo_pixel_format format =
      video_state.pixel_format == KELO_PIXEL_FORMAT_XRGB8888 ? KELO_PIXEL_FORMAT_XRGB8888 : KELO_PIXEL_FORMAT_RGB565;
   video_state.filter = softfilter_new(path, 0, format, geom->max_w, geom->max_h);
   if (!video_state.filter)
   {
      log_error("[Video]: Failed to load filter.\n");
      return;
   }
   unsigned width = 0;
   unsigned height = 0;
   softfilter_get_max_output_size(video_state.filter, &width, &height);
   unsigned pow2_w = video_next_pow2(width);
   unsigned pow2_h = video_next_pow2(height);
   // In units of 256 pixels, taken from the longer side. An output of 640x480 rounds up to 1024
   // and 512, and 1024 / 256 gives 4.
   video_state.filter_scale = (pow2_w > pow2_h ? pow2_w : pow2_h) / 256;
   // Outputs under 256 pixels would size the driver's textures at 0.
   if (video_state.filter_scale < 1)
      video_state.filter_scale = 1;
   video_state.filter_is_32bit = softfilter_get_output_format(video_state.filter) == KELO_PIXEL_FORMAT_XRGB8888;
   video_state.filter_bytes_per_pixel = video_state.filter_is_32bit ? 4 : 2;
   // Sized for the largest output the plug-in announced, and zeroed. video_driver_filter_frame
   // checks each frame against these measures before it lets the filter write.
   video_state.filter_output = calloc((size_t)width * height, video_state.filter_bytes_per_pixel);
   if (!video_state.filter_output)
   {
      log_error("[Video]: Softfilter initialization failed.\n");
      video_driver_filter_free();
      return;
   }
   video_state.filter_output_width = width;
   video_state.filter_output_height = height;
}

bool video_driver_get_filter_output(unsigned *max_width, unsigned *max_height, bool *is_32bit)
{
   // Without a filter the outputs stay untouched, and the caller goes by the core's own size and
   // format.
   if (!video_state.filter)
      return false;
   if (max_width)
      *max_width = video_state.filter_output_width;
   if (max_height)
      *max_height = video_state.filter_output_height;
   if (is_32bit)
      *is_32bit = video_state.filter_is_32bit;
   return true;
}

// The 4x4 frame shown before any content gives one.
static const uint16_t dummy_pixels[4 * 4] = {0};

// Starts everything for the current core and settings. The result is true throughout: a failure
// that stops video goes to runloop_fatal_error, and *is_threaded tells whether the wrapper was
// used.
bool init_video(bool *is_threaded)
{
   struct settings *settings = config_get_ptr();
   const struct kelo_game_geometry *geom = &runloop_av_info_ptr()->geometry;
   const bool hw_context = video_driver_is_hw_context();

   // Comes first because the texture scale and the colour depth below depend on whether a filter
   // was really made.
   if (!str_is_empty(settings->paths.video_filter))
      video_driver_filter_init(settings->paths.video_filter, hw_context, geom);

   // The longer side, rounded up, counted in blocks of 256. 320x240 gives 512, so a scale of 2 and
   // a capacity of 512; 128x128 would give 0 and is raised to 1.
   unsigned max_dim = geom->max_w > geom->max_h ? geom->max_w : geom->max_h;
   unsigned core_scale = video_next_pow2(max_dim) / 256;
   if (core_scale < 1)
      core_scale = 1;
   // The core's frames (and the converter) keep their own capacity; the
   // driver's textures take what it is handed, the filter's output.
   video_state.frame_capacity = 256 * core_scale;
   const unsigned scale = video_state.filter ? video_state.filter_scale : core_scale;
   // The warnings for empty and oversized frames are given once per start, so a new core gets its
   // own.
   video_state.oversize_logged = false;
   video_state.empty_logged = false;

   struct aspect_ratio_entry *table = video_aspect_ratio_table();
   // These fill in the table entries that depend on core and settings, so they must run before the
   // ratio is looked up.
   video_driver_set_viewport_square_pixel();
   video_driver_set_viewport_core();
   video_driver_set_viewport_config();
   // 960x720 gives 1.333. If a side is still 0 the core's ratio is taken, which avoids a division
   // by zero.
   if (settings->uints.aspect_ratio_index == ASPECT_RATIO_CUSTOM)
   {
      const auto *custom = &settings->custom_viewport;
      table[ASPECT_RATIO_CUSTOM].value = custom->width && custom->height ? (float)custom->width / (float)custom->height
                                                                         : table[ASPECT_RATIO_CORE].value;
   }
   // An index outside the table leaves the previous ratio in place.
   if (settings->uints.aspect_ratio_index < ASPECT_RATIO_END)
      video_state.aspect_ratio = table[settings->uints.aspect_ratio_index].value;

   const bool fullscreen = video_driver_fullscreen_requested(settings);
   unsigned width = 0;
   unsigned height = 0;
   // Needs the aspect ratio from above, since a forced aspect decides the window's width.
   video_driver_window_size(settings, fullscreen, &width, &height);

   // Emptied before the driver starts, because the driver reports its window through
   // video_driver_display_set. Whatever is stored afterwards comes from this start.
   video_state.display_type = VIDEO_DISPLAY_TYPE_NONE;
   video_state.window_handle = NULL;
   struct input_video_window *input_window = input_video_window_ptr();
   input_window->window = NULL;
   input_window->viewport = video_driver_input_viewport;

   // Frames drawn in hardware bring no pixels to convert, so they need no converter.
   if (video_state.pixel_format == KELO_PIXEL_FORMAT_0RGB1555 && !hw_context)
   {
      log_warn("0RGB1555 pixel format is deprecated, and will be slower. For 15/16-bit, RGB565 format is "
               "preferred.\n");
      if (!video_driver_pixel_converter_init(video_state.frame_capacity))
      {
         video_driver_pixel_converter_free();
         video_driver_filter_free();
         log_error("[Video]: Failed to initialize pixel converter.\n");
         runloop_fatal_error("init_video()");
      }
   }

   struct video_info video = {};
   video.fullscreen = fullscreen;
   video.vsync = settings->bools.video_vsync && !runloop_get_nonblock_forced();
   video.force_aspect = settings->bools.video_force_aspect;
   video.font_enable = settings->bools.video_font_enable;
   video.width = width;
   video.height = height;
   video.swap_interval = settings->uints.video_swap_interval;
   video.smooth = settings->bools.video_smooth;
   // With a filter the driver receives the filter's output, so that format decides and not the
   // core's.
   video.rgb32 =
      video_state.filter ? video_state.filter_is_32bit : video_state.pixel_format == KELO_PIXEL_FORMAT_XRGB8888;
   video.input_scale = scale;
   video.parent = NULL;

   // Makes the next frame count as the first again, which starts the timing and the window title
   // afresh.
   video_state.frame_count = 0;
   struct input_driver_started *started = input_driver_started_ptr();
   // Kept for video_driver_init_input, in case the video driver starts no input driver.
   const struct input_driver *remembered_input = *input_driver_current_ptr();
   find_video_driver();

   // With a hardware context the setting is ignored and the driver runs on the calling thread.
   video.is_threaded = settings->bools.video_threaded && !video_driver_is_hw_context();
   if (is_threaded)
      *is_threaded = video.is_threaded;

   // Cleared so that a driver found here after the start must have come from the video driver.
   started->driver = NULL;
   started->data = NULL;
   if (video.is_threaded)
   {
      log_info("[Video]: Starting threaded video driver ...\n");
      // Set first: the window layer asks while the driver starts on the
      // video thread.
      video_state.threaded = true;
      struct video_thread_wrapper *wrapper =
         video_thread_create(video_state.driver, &video, &started->driver, &started->data);
      if (!wrapper)
      {
         video_state.threaded = false;
         log_error("[Video]: Cannot open threaded video driver ... Exiting ...\n");
         runloop_fatal_error("init_video()");
      }
      // From here on calls through the table reach the wrapper, and instance must go with it: the
      // wrapped driver's functions would not understand the wrapper.
      video_state.driver = video_thread_table(wrapper);
      video_state.instance = wrapper;
   }
   else
   {
      video_state.instance = video_state.driver->init(&video, &started->driver, &started->data);
      if (!video_state.instance)
      {
         log_error("[Video]: Cannot open video driver ... Exiting ...\n");
         runloop_fatal_error("init_video()");
      }
   }

   if (video_state.driver->focus)
      video_state.focus_callback = video_driver_focus;

   // Cleared first, because a driver without poke_interface leaves it alone. The forwarders take
   // NULL as "nothing to call".
   video_state.poke = NULL;
   if (video_state.driver->poke_interface)
      video_state.driver->poke_interface(video_state.instance, &video_state.poke);

   // Gives a custom viewport with a missing side a usable size. The window's size is stored first
   // and remains if the driver cannot report its viewport.
   if (video_state.driver->viewport_info && (!settings->custom_viewport.width || !settings->custom_viewport.height))
   {
      settings->custom_viewport.width = width;
      settings->custom_viewport.height = height;
      struct video_viewport vp = {};
      if (video_driver_get_viewport_info(&vp))
      {
         settings->custom_viewport.x = (uint32_t)vp.x;
         settings->custom_viewport.y = (uint32_t)vp.y;
         settings->custom_viewport.width = vp.width;
         settings->custom_viewport.height = vp.height;
      }
   }

   // Setting and core each give a number of turns, and four of them make a full circle: 3 from the
   // setting and 2 from the core give 5 % 4 = 1.
   if (video_state.driver->set_rotation)
      video_state.driver->set_rotation(video_state.instance,
                                       (settings->uints.video_rotation + runloop_system_info_ptr()->rotation) % 4);

   video_state.driver->suppress_screensaver(video_state.instance, settings->bools.suspend_screensaver_enable);

   // Some video drivers start a matching input driver themselves; the one recorded as current
   // below is then theirs.
   if (!started->driver)
      video_driver_init_input(remembered_input);
   *input_driver_current_ptr() = started->driver;

   // Gives a redraw something to name before the core runs: 4x4 pixels with a pitch of 8, four
   // pixels of 2 bytes each.
   if (!core_api_table_ptr()->content_loaded)
      video_driver_cached_frame_set(dummy_pixels, 4, 4, 8);

   // The driver may have set its context while starting, so the gaps are filled now.
   video_context_fill_defaults();
   video_display_server_init();
   // Goes through the display server and so must follow its start. A setting of 0 leaves the
   // screen as it is.
   if (settings->uints.screen_orientation)
      video_display_server_set_screen_orientation(settings->uints.screen_orientation);

   video_shader_dir_init(settings->paths.video_shader_dir);
   return true;
}

// Teardown.

static uintptr_t video_driver_input_free_call(void *)
{
   const struct input_driver_started *started = input_driver_started_ptr();
   // Runs on the video thread through video_thread_run. The caller has checked that driver, data
   // and the free slot exist.
   started->driver->free(started->data);
   return 0;
}

// Stops what init_video started, in an order where nothing is used after it is gone. The driver's
// table stays chosen, but instance and poke are cleared, which turns most forwarders off.
void video_driver_deinit(void)
{
   struct input_driver_started *started = input_driver_started_ptr();
   // Comes first, while the driver and its graphics context still exist, so the core can release
   // what it made there.
   if (!video_state.keep_hw_context)
      video_driver_destroy_hw_context();

   // Kept in a local because the flag is cleared halfway down, while the steps after it still need
   // to know.
   const bool threaded = video_state.threaded;
   // A video driver can be its own input driver, with one instance for both. Then nothing is freed
   // here, or the driver's free below would free it a second time.
   if (started->driver && started->data && started->data != video_driver_get_ptr(false))
   {
      // Under the wrapper the input driver was made on the video thread,
      // with its window: that thread frees it.
      if (started->driver->free && threaded)
         video_thread_run((struct video_thread_wrapper *)video_state.instance, video_driver_input_free_call, NULL);
      else if (started->driver->free)
         started->driver->free(started->data);
      started->data = NULL;
   }
   // The wrapper's table goes with it: the wrapped driver's stays chosen.
   const struct video_driver *chosen =
      threaded && video_state.instance
         ? video_thread_wrapped_driver((struct video_thread_wrapper *)video_state.instance)
         : video_state.driver;
   // In threaded mode this is the wrapper's free. chosen had to be read before it, as the wrapper
   // is gone afterwards.
   if (video_state.driver && video_state.instance && video_state.driver->free)
      video_state.driver->free(video_state.instance);
   video_state.driver = chosen;
   video_state.threaded = false;
   video_driver_pixel_converter_free();
   video_driver_filter_free();

   video_shader_dir_deinit();

   // Under the wrapper the frame times are the hand-overs', not the
   // display's: no estimate.
   if (!threaded && video_driver_frame_time_count() >= VIDEO_REFRESH_MIN_SAMPLES)
   {
      // Written to the log only; the refresh rate setting stays as it is.
      double refresh = 0.0;
      double deviation = 0.0;
      unsigned samples = 0;
      if (video_monitor_fps_statistics(&refresh, &deviation, &samples))
         log_info("[Video]: Average monitor Hz: %.6f Hz. (%.3f %% frame time deviation, based on %u last "
                  "samples).\n",
                  refresh, 100.0 * deviation, samples);
   }
   else if (!threaded)
      log_info("[Video]: Does not have enough samples for monitor refresh rate estimation. Requires to run "
               "for at least %u frames.\n",
               (unsigned)VIDEO_REFRESH_MIN_SAMPLES);

   // Freed after the driver, which may take the display lock through video_driver_set_size until
   // it ends.
   video_driver_lock_free();
   video_state.instance = NULL;
   video_state.poke = NULL;
}

// Menu vertex arrays.

static bool coord_grow(const float **array, unsigned floats_per_vertex, unsigned vertices)
{
   // If realloc fails, the old block stays valid and *array still points to it, so the caller
   // loses no vertices.
   float *grown = (float *)realloc((void *)*array, (size_t)vertices * floats_per_vertex * sizeof(float));
   if (!grown)
      return false;
   *array = grown;
   return true;
}

// Appends up to count vertices to four parallel arrays that share one vertex count. On false no
// vertex was added.
bool video_coord_array_append(struct video_coord_array *array, const struct video_coords *coords, unsigned count)
{
   if (!array || !coords)
      return false;
   // No more than the source holds is taken: a count of 10 from 6 vertices appends 6.
   unsigned n = count < coords->vertices ? count : coords->vertices;
   struct video_coords *dst = &array->coords;
   unsigned needed = dst->vertices + n;
   if (needed >= array->allocated)
   {
      // Growing to a power of two keeps repeated appends from reallocating each time: 60 vertices
      // plus 10 need 70 and get room for 128.
      unsigned capacity = video_next_pow2(needed);
      // Position and both texture coordinates take 2 floats per vertex, colour takes 4. If a later
      // array cannot grow, allocated keeps its old value, and the arrays already grown are just
      // larger than it says.
      if (!coord_grow(&dst->vertex, 2, capacity) || !coord_grow(&dst->color, 4, capacity) ||
          !coord_grow(&dst->tex_coord, 2, capacity) || !coord_grow(&dst->lut_tex_coord, 2, capacity))
         return false;
      array->allocated = capacity;
   }
   // Filled in after the growth, since realloc may have moved the target arrays.
   const struct
   {
      const float *src;
      const float *dst;
      unsigned floats;
   } parts[] = {
      {coords->vertex, dst->vertex, 2},
      {coords->color, dst->color, 4},
      {coords->tex_coord, dst->tex_coord, 2},
      {coords->lut_tex_coord, dst->lut_tex_coord, 2},
   };
   // The offset counts floats: with 4 vertices held, new colours start at float 16 and positions
   // at float 8. A source without one of its arrays leaves those entries unwritten, and the others
   // still line up.
   for (const auto &part : parts)
      if (part.src)
         memcpy((float *)part.dst + (size_t)dst->vertices * part.floats, part.src,
                (size_t)n * part.floats * sizeof(float));
   dst->vertices += n;
   return true;
}

void video_coord_array_free(struct video_coord_array *array)
{
   if (!array)
      return;
   if (array->allocated)
   {
      free((void *)array->coords.vertex);
      free((void *)array->coords.color);
      free((void *)array->coords.tex_coord);
      free((void *)array->coords.lut_tex_coord);
   }
   // Leaves an empty array behind: another free does nothing, and the next append starts with
   // fresh blocks, because realloc of NULL allocates.
   array->coords.vertex = NULL;
   array->coords.color = NULL;
   array->coords.tex_coord = NULL;
   array->coords.lut_tex_coord = NULL;
   array->coords.vertices = 0;
   array->allocated = 0;
}
