/*
 * Runs a real video driver on a thread of its own, behind a video_driver table that callers use
 * like any other. Calls cross over in one of three ways: a command packet whose sender waits for
 * the reply, a single frame slot, or state stored under a lock and applied before the next draw.
 * video_thread_create starts the thread and has the driver made there; video_thread_loop then
 * takes commands ahead of frames until FREE ends it. Flags and viewport are cached after a draw,
 * so polling them needs no round trip. Some queries go straight to the real driver on the calling
 * thread.
 */
#include "gfx/video_thread_wrapper.h"

#include <windows.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "kelora-common/threads/threads.h"
#include "gfx/video_front.h"
#include "kelora-common/time/perf_counter.h"
#include "run/run_state.h"

enum video_thread_command
{
   // Also the empty value of send_cmd and reply_cmd, so a real command must not be 0.
   VIDEO_THREAD_CMD_NONE = 0,
   VIDEO_THREAD_CMD_INIT = 1,
   VIDEO_THREAD_CMD_SET_SHADER = 2,
   VIDEO_THREAD_CMD_FREE = 3,
   VIDEO_THREAD_CMD_ALIVE = 4,
   VIDEO_THREAD_CMD_SET_ROTATION = 6,
   VIDEO_THREAD_CMD_READ_VIEWPORT = 7,
   VIDEO_THREAD_CMD_OVERLAY_ENABLE = 8,
   VIDEO_THREAD_CMD_OVERLAY_LOAD = 9,
   VIDEO_THREAD_CMD_OVERLAY_TEX_GEOM = 10,
   VIDEO_THREAD_CMD_OVERLAY_VERTEX_GEOM = 11,
   VIDEO_THREAD_CMD_OVERLAY_FULL_SCREEN = 12,
   VIDEO_THREAD_CMD_SET_VIDEO_MODE = 13,
   VIDEO_THREAD_CMD_SET_FILTERING = 14,
   VIDEO_THREAD_CMD_SET_ASPECT_RATIO = 17,
   VIDEO_THREAD_CMD_SET_OSD_MSG = 18,
   VIDEO_THREAD_CMD_FONT_INIT = 19,
   VIDEO_THREAD_CMD_RUN_FUNCTION = 20
};

enum
{
   // Room for the largest argument struct. Changing it changes the packet size asserted below.
   VIDEO_THREAD_PACKET_DATA = 168,
   // Counts the terminator: a longer message is cut to 127 bytes.
   VIDEO_THREAD_OSD_TEXT = 128,
   // While waiting for work the video thread asks its driver's alive and
   // focus this often: the window it owns then answers the messages other
   // threads send it (a style change, a message box's owner) instead of
   // leaving them waiting, and a run loop that sleeps while the window is
   // in the background learns when it is in front again.
   VIDEO_THREAD_IDLE_MS = 10
};

// One command and its reply, in the same bytes.
struct video_thread_packet
{
   uint32_t command;
   uint8_t data[VIDEO_THREAD_PACKET_DATA];
};
// 4 bytes of command and 168 of data, with no padding because the data is plain bytes.
static_assert(sizeof(struct video_thread_packet) == 172, "a command packet is 172 bytes");

// The data of each command, copied into and out of the packet's bytes.
struct video_thread_shader_args
{
   enum video_shader_kind kind;
   const char *path;
   bool result;
};

// The buffer stays the caller's. The caller is blocked until the reply, so the video thread can
// write into it directly; the other pointers sent in packets rely on the same wait.
struct video_thread_read_args
{
   uint8_t *buffer;
   bool result;
};

struct video_thread_overlay_load_args
{
   const struct texture_image *images;
   unsigned count;
   bool result;
};

// Shared by the texture and the vertex geometry commands, which differ only in the function
// called.
struct video_thread_rect_args
{
   unsigned index;
   float x, y, w, h;
};

struct video_thread_mode_args
{
   unsigned width;
   unsigned height;
   bool fullscreen;
};

struct video_thread_filtering_args
{
   unsigned index;
   bool smooth;
};

// Text and placement without the font: from another thread the OSD font
// draws it.
struct video_thread_osd_args
{
   char text[VIDEO_THREAD_OSD_TEXT];
   float x, y, scale, drop_mod;
   int32_t drop_x, drop_y;
   float drop_alpha;
   uint32_t color;
   uint8_t full_screen;
   uint8_t text_align;
   uint8_t has_params;
};

struct video_thread_font_args
{
   video_thread_font_init_t init;
   void *first, *second, *third;
   const char *path;
   float size;
   enum render_api api;
   bool threaded;
   bool result;
};

// Carries any function to the video thread; result comes back in the same struct.
struct video_thread_run_args
{
   uintptr_t (*function)(void *);
   void *argument;
   uintptr_t result;
};

static_assert(sizeof(struct video_thread_osd_args) <= VIDEO_THREAD_PACKET_DATA);
static_assert(sizeof(struct video_thread_font_args) <= VIDEO_THREAD_PACKET_DATA);

// State shared by the video thread and its callers. lock covers the packet, send_cmd, reply_cmd,
// the frame slot's hand-over, the cached flags and both viewports; frame_lock covers the deferred
// menu state and the real driver's frame call; alpha.lock covers the overlay alphas. Where two are
// held together here, send_lock is taken before lock, and frame_lock before alpha.lock; a new path
// must keep that order or two threads can block each other.
struct video_thread_wrapper
{
   struct mutex *lock;
   // Signalled when a command has been answered and when a frame has been drawn, so a waiter must
   // test its own condition again after waking.
   struct condition *reply_cond;
   // Wakes the video thread when a command or a frame is there for it.
   struct condition *wake_cond;
   struct thread_record *thread;
   DWORD thread_id; // read by every thread, written once by the video thread
   struct video_info info;
   const struct video_driver *driver;
   const struct video_overlay_interface *overlay;
   const struct video_poke_interface *poke;
   void *driver_instance;
   // Passed on to the real driver's init, which runs before video_thread_create returns.
   const struct input_driver **input;
   void **input_instance;

   struct
   {
      void *frame;
      size_t capacity;
      unsigned width;
      unsigned height;
      float alpha;
      bool updated;
      bool rgb32;
      bool enable;
      bool full_screen;
   } texture_frame;

   // Set by the poke table's apply_state_changes and cleared once the real driver has been told,
   // ahead of a frame.
   bool apply_state_pending;
   bool alive;
   bool focus;
   bool suppress_screensaver;
   bool has_windowed;
   bool nonblock;
   // Travels beside the READ_VIEWPORT packet instead of in it, under lock.
   bool read_is_idle;
   // When video_thread_frame last finished, in microseconds, dropped frames included; the base for
   // pacing the next one.
   uint64_t last_push_time;
   uint32_t frames_pushed;
   uint32_t frames_dropped;

   struct
   {
      float *mod;
      unsigned count;
      bool updated;
      struct mutex *lock;
   } alpha;

   // One sender at a time holds the packet until its reply.
   struct mutex *send_lock;
   // Non-zero from the moment a sender posts a command until the video thread has answered it.
   uint32_t send_cmd;
   // Names the command whose reply is in packet; 0 while there is none to collect.
   uint32_t reply_cmd;
   struct video_thread_packet packet;
   struct video_viewport vp;
   // The viewport last given out by video_thread_viewport_info, against which a later read is
   // checked.
   struct video_viewport read_vp;

   struct mutex *frame_lock;
   struct
   {
      uint8_t *buffer;
      unsigned side;      // pixels a row and rows the buffer holds
      const void *source; // what the real frame gets: the buffer, NULL or the hardware marker
      unsigned width;
      unsigned height;
      unsigned pitch;
      // Says who owns the slot: true from the hand-over until the draw is finished, and in that
      // time the pushing side leaves the slot alone.
      bool updated;
      uint64_t frame_count;
      char msg[256];
      struct video_frame_info info;
   } frame;

   // A copy for this wrapper, so that entries the real driver lacks can be set to NULL without
   // touching the shared table.
   struct video_driver table;
};

static uint64_t video_thread_now(void)
{
   return perf_monotonic_usec();
}

// Both the frame hand-over and a command's sender may wait on reply_cond,
// on different threads; each gets a wake-up (a second one with nobody left
// waiting is lost).
static void video_thread_signal_reply(struct video_thread_wrapper *w)
{
   condvar_signal(w->reply_cond);
   condvar_signal(w->reply_cond);
}

// False for NULL, and false for all callers until the thread has stored its ID, since no running
// thread has the ID 0. The acquire load pairs with the release store in video_thread_start.
bool video_thread_is_current(const struct video_thread_wrapper *wrapper)
{
   return wrapper && __atomic_load_n(&wrapper->thread_id, __ATOMIC_ACQUIRE) == GetCurrentThreadId();
}

// Copies bytes instead of casting the data pointer: data starts 4 bytes into the packet, where a
// struct holding 8-byte pointers could be misaligned. T must be plain data that survives memcpy.
template <typename T> static void video_thread_put(struct video_thread_packet *packet, const T &args)
{
   static_assert(sizeof(T) <= VIDEO_THREAD_PACKET_DATA);
   memcpy(packet->data, &args, sizeof(args));
}

// T must be the very type that was put in, as nothing in the packet records it. A rotation sent as
// unsigned, for example, has to be read as unsigned.
template <typename T> static T video_thread_get(const struct video_thread_packet *packet)
{
   T args;
   memcpy(&args, packet->data, sizeof(args));
   return args;
}

// Deferred state, applied before each frame under frame_lock.
static void video_thread_apply_state(struct video_thread_wrapper *w)
{
   const struct video_poke_interface *poke = w->poke;
   // The picture is handed over once after a change, whereas the enable state below is repeated
   // before each frame.
   if (poke && w->texture_frame.updated && poke->set_texture_frame)
   {
      poke->set_texture_frame(w->driver_instance, w->texture_frame.frame, w->texture_frame.rgb32,
                              w->texture_frame.width, w->texture_frame.height, w->texture_frame.alpha);
      w->texture_frame.updated = false;
   }
   if (poke && poke->set_texture_enable)
      poke->set_texture_enable(w->driver_instance, w->texture_frame.enable, w->texture_frame.full_screen);
   // A lock of its own, held just while the values are passed on, lets
   // video_thread_overlay_set_alpha store a value without waiting for a whole draw under
   // frame_lock.
   mutex_lock(w->alpha.lock);
   if (w->alpha.updated && w->overlay && w->overlay->set_alpha)
      for (unsigned i = 0; i < w->alpha.count; i++)
         w->overlay->set_alpha(w->driver_instance, i, w->alpha.mod[i]);
   w->alpha.updated = false;
   mutex_unlock(w->alpha.lock);
   // Comes last, after the menu picture and the overlay alphas have been handed over.
   if (w->apply_state_pending && poke && poke->apply_state_changes)
   {
      poke->apply_state_changes(w->driver_instance);
      w->apply_state_pending = false;
   }
}

// One alpha a loaded overlay image, all opaque; a list that cannot grow
// stays as it was, with its count.
static void video_thread_alpha_resize(struct video_thread_wrapper *w, unsigned count)
{
   mutex_lock(w->alpha.lock);
   float *mod = w->alpha.mod;
   if (count > w->alpha.count || !mod)
   {
      // A count of 0 still asks for one float, because realloc with size 0 may free the block and
      // return NULL, which would look like a failure.
      float *grown = (float *)realloc(mod, (count ? count : 1) * sizeof(float));
      if (grown)
         mod = grown;
      else
         count = w->alpha.count;
   }
   w->alpha.mod = mod;
   w->alpha.count = count;
   // Resets the kept entries too. updated is left as it was, so these values alone do not trigger
   // a call to the overlay's set_alpha.
   for (unsigned i = 0; mod && i < count; i++)
      mod[i] = 1.0f;
   mutex_unlock(w->alpha.lock);
}

// Rebuilds the font parameters from the packet's flat copy. The frame info is built afresh here
// because the packet does not carry the sender's, and the font is passed as NULL.
static void video_thread_osd_msg(struct video_thread_wrapper *w, const struct video_thread_packet *packet)
{
   if (!w->poke || !w->poke->set_osd_msg)
      return;
   struct video_thread_osd_args args = video_thread_get<struct video_thread_osd_args>(packet);
   args.text[sizeof(args.text) - 1] = '\0';
   struct font_params params = {};
   params.x = args.x;
   params.y = args.y;
   params.scale = args.scale;
   params.drop_mod = args.drop_mod;
   params.drop_x = args.drop_x;
   params.drop_y = args.drop_y;
   params.drop_alpha = args.drop_alpha;
   params.color = args.color;
   params.full_screen = args.full_screen != 0;
   params.text_align = args.text_align;
   struct video_frame_info info;
   video_driver_build_frame_info(&info);
   // Without has_params the zeroed params would read as real placement, so NULL is passed instead.
   w->poke->set_osd_msg(w->driver_instance, &info, args.text, args.has_params ? &params : NULL, NULL);
}

// Carries out a command on the video thread, the reply in the packet;
// false once the thread is to end.
static bool video_thread_handle(struct video_thread_wrapper *w, struct video_thread_packet *packet)
{
   const struct video_driver *driver = w->driver;
   // Read before the switch, so it is still NULL during INIT; that case works with
   // w->driver_instance once it has been set.
   void *instance = w->driver_instance;
   switch (packet->command)
   {
      case VIDEO_THREAD_CMD_INIT:
      {
         w->driver_instance = driver->init(&w->info, w->input, w->input_instance);
         bool made = w->driver_instance != NULL;
         // Publishes a first viewport, so video_thread_viewport_info has an answer before any
         // frame is drawn.
         if (made && driver->viewport_info)
         {
            struct video_viewport vp = {};
            driver->viewport_info(w->driver_instance, &vp);
            mutex_lock(w->lock);
            w->vp = vp;
            mutex_unlock(w->lock);
         }
         video_thread_put(packet, made);
         break;
      }
      case VIDEO_THREAD_CMD_SET_SHADER:
      {
         auto args = video_thread_get<struct video_thread_shader_args>(packet);
         args.result = driver->set_shader && driver->set_shader(instance, args.kind, args.path);
         video_thread_put(packet, args);
         break;
      }
      case VIDEO_THREAD_CMD_FREE:
         // The instance is NULL when INIT failed. video_thread_create still sends FREE then, just
         // to end the thread.
         if (instance && driver->free)
            driver->free(instance);
         w->driver_instance = NULL;
         // Ends the loop, but video_thread_loop sends the reply first; without it the sender would
         // wait forever.
         return false;
      case VIDEO_THREAD_CMD_ALIVE:
         video_thread_put(packet, (bool)(instance && driver->alive(instance)));
         break;
      case VIDEO_THREAD_CMD_SET_ROTATION:
         if (driver->set_rotation)
            driver->set_rotation(instance, video_thread_get<unsigned>(packet));
         break;
      case VIDEO_THREAD_CMD_READ_VIEWPORT:
      {
         auto args = video_thread_get<struct video_thread_read_args>(packet);
         struct video_viewport vp = {};
         if (driver->viewport_info)
            driver->viewport_info(instance, &vp);
         mutex_lock(w->lock);
         // Compares with the viewport the caller last asked for, so that call has to come before a
         // read. If the window grew from 640x480 to 800x600 in between, the read fails instead of
         // writing past a buffer sized for the smaller picture.
         bool same = !memcmp(&vp, &w->read_vp, sizeof(vp));
         bool is_idle = w->read_is_idle;
         mutex_unlock(w->lock);
         args.result = false;
         // The caller's buffer is sized for the viewport it saw.
         if (same && driver->read_viewport)
            args.result = driver->read_viewport(instance, args.buffer, is_idle);
         video_thread_put(packet, args);
         break;
      }
      case VIDEO_THREAD_CMD_OVERLAY_ENABLE:
         if (w->overlay && w->overlay->enable)
            w->overlay->enable(instance, video_thread_get<bool>(packet));
         break;
      case VIDEO_THREAD_CMD_OVERLAY_LOAD:
      {
         auto args = video_thread_get<struct video_thread_overlay_load_args>(packet);
         args.result = w->overlay && w->overlay->load && w->overlay->load(instance, args.images, args.count);
         // Makes one opaque alpha for each image of the new list, so indices passed to
         // video_thread_overlay_set_alpha match it.
         video_thread_alpha_resize(w, args.count);
         video_thread_put(packet, args);
         break;
      }
      case VIDEO_THREAD_CMD_OVERLAY_TEX_GEOM:
      case VIDEO_THREAD_CMD_OVERLAY_VERTEX_GEOM:
      {
         auto args = video_thread_get<struct video_thread_rect_args>(packet);
         // Both functions take the same arguments, so the command just picks which one to call;
         // without an overlay table neither is.
         auto geom = w->overlay ? packet->command == VIDEO_THREAD_CMD_OVERLAY_TEX_GEOM ? w->overlay->tex_geom
                                                                                       : w->overlay->vertex_geom
                                : NULL;
         if (geom)
            geom(instance, args.index, args.x, args.y, args.w, args.h);
         break;
      }
      case VIDEO_THREAD_CMD_OVERLAY_FULL_SCREEN:
         if (w->overlay && w->overlay->full_screen)
            w->overlay->full_screen(instance, video_thread_get<bool>(packet));
         break;
      case VIDEO_THREAD_CMD_SET_VIDEO_MODE:
      {
         auto args = video_thread_get<struct video_thread_mode_args>(packet);
         if (w->poke && w->poke->set_video_mode)
            w->poke->set_video_mode(instance, args.width, args.height, args.fullscreen);
         break;
      }
      case VIDEO_THREAD_CMD_SET_FILTERING:
      {
         auto args = video_thread_get<struct video_thread_filtering_args>(packet);
         if (w->poke && w->poke->set_filtering)
            w->poke->set_filtering(instance, args.index, args.smooth);
         break;
      }
      case VIDEO_THREAD_CMD_SET_ASPECT_RATIO:
         if (w->poke && w->poke->set_aspect_ratio)
            w->poke->set_aspect_ratio(instance, video_thread_get<unsigned>(packet));
         break;
      case VIDEO_THREAD_CMD_SET_OSD_MSG:
         video_thread_osd_msg(w, packet);
         break;
      case VIDEO_THREAD_CMD_FONT_INIT:
      {
         auto args = video_thread_get<struct video_thread_font_args>(packet);
         args.result = args.init(args.first, args.second, args.third, args.path, args.size, args.api, args.threaded);
         video_thread_put(packet, args);
         break;
      }
      case VIDEO_THREAD_CMD_RUN_FUNCTION:
      {
         auto args = video_thread_get<struct video_thread_run_args>(packet);
         // The sender is blocked while this runs, so the function must not wait for anything the
         // sending thread has yet to do, or for a lock it holds.
         args.result = args.function(args.argument);
         video_thread_put(packet, args);
         break;
      }
      default:
         break;
   }
   return true;
}

// Publishes the reply in one locked step, so a sender that sees reply_cmd also sees the complete
// packet. Clearing send_cmd keeps the loop from carrying out the same command again.
static void video_thread_reply(struct video_thread_wrapper *w, const struct video_thread_packet *packet)
{
   mutex_lock(w->lock);
   w->packet = *packet;
   w->reply_cmd = packet->command;
   w->send_cmd = 0;
   video_thread_signal_reply(w);
   mutex_unlock(w->lock);
}

// Posts a command and blocks until the video thread has answered it, with the reply written over
// the caller's packet. On the video thread itself the command is carried out at once, so a driver
// calling back into the wrapper gets its answer without the locks used here.
static void video_thread_send_and_wait(struct video_thread_wrapper *w, struct video_thread_packet *packet)
{
   // On the video thread nobody else would ever take the command.
   if (video_thread_is_current(w))
   {
      video_thread_handle(w, packet);
      return;
   }
   // Held until the reply is collected: with a single packet for all senders, a second one would
   // otherwise overwrite the command or take the wrong answer.
   mutex_lock(w->send_lock);
   mutex_lock(w->lock);
   w->packet = *packet;
   w->send_cmd = packet->command;
   // Cleared before the wait, so a reply left from an earlier command of the same kind cannot end
   // it early.
   w->reply_cmd = 0;
   condvar_signal(w->wake_cond);
   // The loop is needed because a drawn frame signals the same condition, and a wait can also end
   // with no signal for this command.
   while (w->reply_cmd != packet->command)
      condvar_wait_timeout(w->reply_cond, w->lock, -1);
   *packet = w->packet;
   w->packet.command = VIDEO_THREAD_CMD_NONE;
   w->reply_cmd = 0;
   mutex_unlock(w->lock);
   mutex_unlock(w->send_lock);
}

// For commands without arguments or a result the sender cares about; the data stays zeroed.
static void video_thread_send(struct video_thread_wrapper *w, enum video_thread_command command)
{
   struct video_thread_packet packet = {};
   packet.command = command;
   video_thread_send_and_wait(w, &packet);
}

// Returns the argument struct as the video thread left it, with result filled in where the command
// has one. Commands without a result hand back the same arguments, which callers ignore.
template <typename T>
static T video_thread_send_args(struct video_thread_wrapper *w, enum video_thread_command command, const T &args)
{
   struct video_thread_packet packet = {};
   packet.command = command;
   video_thread_put(&packet, args);
   video_thread_send_and_wait(w, &packet);
   return video_thread_get<T>(&packet);
}

// The real frame with the slot's picture, then what it reports back.
static void video_thread_draw(struct video_thread_wrapper *w)
{
   const struct video_driver *driver = w->driver;
   void *instance = w->driver_instance;
   // The slot stays the video thread's until updated is cleared below.
   mutex_lock(w->frame_lock);
   video_thread_apply_state(w);
   // The driver gets a copy it may change, leaving the slot's info as it was handed over. An empty
   // message goes to it as NULL.
   struct video_frame_info info = w->frame.info;
   bool drawn = driver->frame(instance, w->frame.source, w->frame.width, w->frame.height, w->frame.frame_count,
                              w->frame.pitch, w->frame.msg[0] ? w->frame.msg : NULL, &info);
   mutex_unlock(w->frame_lock);

   // Asked after frame_lock is released. A failed frame reports the window as neither alive nor
   // focused, which is how the pushing side learns of it, since video_thread_frame has already
   // returned true.
   bool alive = drawn && driver->alive(instance);
   bool focus = drawn && (!driver->focus || driver->focus(instance));
   bool has_windowed = driver->has_windowed ? drawn && driver->has_windowed(instance) : true;
   struct video_viewport vp = {};
   if (driver->viewport_info)
      driver->viewport_info(instance, &vp);

   mutex_lock(w->lock);
   // Gives the slot back in the same locked step that stores the flags, so a pusher waiting for
   // this draw finds both up to date.
   w->frame.updated = false;
   w->alive = alive;
   w->focus = focus;
   w->has_windowed = has_windowed;
   w->vp = vp;
   video_thread_signal_reply(w);
   mutex_unlock(w->lock);
}

// Waits for a command or a frame, copies what it needs under lock and works with the lock
// released, so callers can go on reading the cached flags meanwhile. A wait that times out
// refreshes alive and focus instead.
static void video_thread_loop(void *data)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   for (;;)
   {
      mutex_lock(w->lock);
      while (!w->send_cmd && !w->frame.updated)
      {
         // A wake-up, new work or a missing instance goes back to the loop's test. Just a timeout
         // with a driver present falls through to the check below.
         if (condvar_wait_timeout(w->wake_cond, w->lock, VIDEO_THREAD_IDLE_MS) || w->send_cmd || w->frame.updated ||
             !w->driver_instance)
            continue;
         // The driver is asked without the lock, since handling window messages can take a while
         // and may call back into the wrapper, which locks it again.
         mutex_unlock(w->lock);
         bool alive = w->driver->alive(w->driver_instance);
         bool focus = !w->driver->focus || w->driver->focus(w->driver_instance);
         mutex_lock(w->lock);
         w->alive = alive;
         w->focus = focus;
      }
      bool updated = w->frame.updated;
      struct video_thread_packet packet = w->packet;
      bool command = w->send_cmd != VIDEO_THREAD_CMD_NONE;
      mutex_unlock(w->lock);

      // The command goes first, so a shader or mode change is in place before a frame that was
      // waiting beside it. After FREE the waiting frame is not drawn, as the driver is gone.
      if (command)
      {
         bool go_on = video_thread_handle(w, &packet);
         video_thread_reply(w, &packet);
         if (!go_on)
            return;
      }
      if (updated)
         video_thread_draw(w);
   }
}

// The wrapper's video_driver table.

static void *video_thread_init_refused(const struct video_info *, const struct input_driver **, void **)
{
   // The real driver is made by the INIT command from video_thread_create, so a call through the
   // table's own init is a programming error and ends the process.
   log_error("Sanity check fail! Threaded mustn't be reinit.\n");
   abort();
}

// Rounds to the nearest whole number for values from 0 up: 1000000 / 60 is 16666.67 and becomes
// 16667.
static unsigned video_thread_nearest(double v)
{
   return (unsigned)floor(v + 0.5);
}

// Hands a frame to the video thread, normally without waiting for it to be drawn. If the slot is
// still in use when the pacing wait ends, the new frame is dropped and counted. From other threads
// it returns true either way; a failed draw shows in the alive flag.
static bool video_thread_frame(void *data, const void *frame, unsigned width, unsigned height, uint64_t frame_count,
                               unsigned pitch, const char *msg, struct video_frame_info *info)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   // The real driver called back into the front on its own thread (while
   // reading the viewport, say): it draws at once.
   if (video_thread_is_current(w))
   {
      if (!w->driver->frame)
         return false;
      // The same order as in video_thread_draw: deferred state first, then the frame, both under
      // frame_lock.
      mutex_lock(w->frame_lock);
      video_thread_apply_state(w);
      bool drawn = w->driver->frame(w->driver_instance, frame, width, height, frame_count, pitch, msg, info);
      mutex_unlock(w->frame_lock);
      return drawn;
   }

   // Bytes for one pixel, 32-bit or 16-bit, matching the size the slot's buffer was allocated
   // with.
   const unsigned bytes = w->info.rgb32 ? 4 : 2;
   mutex_lock(w->lock);
   // Blocking mode gives the video thread until one refresh period after the last push to empty
   // the slot. In nonblocking mode a busy slot drops the frame right away.
   if (!w->nonblock)
   {
      float refresh = info && info->refresh_rate > 0.0f ? info->refresh_rate : 60.0f;
      // At 60 Hz the target is 16667 microseconds after the last push; a missing or non-positive
      // rate counts as 60.
      uint64_t target = w->last_push_time + video_thread_nearest(1000000.0 / refresh);
      while (w->frame.updated)
      {
         uint64_t now = video_thread_now();
         if (now >= target)
            break;
         uint64_t ms = (target - now) / 1000;
         // Whole milliseconds, rounded down: 16667 microseconds left waits 16 ms, and the
         // remaining 667 would give 0, which is raised to 1 so the loop does not spin.
         condvar_wait_timeout(w->reply_cond, w->lock, ms ? (int64_t)ms : 1);
      }
   }

   if (w->frame.updated)
      w->frames_dropped++;
   else
   {
      // NULL and the hardware marker are passed on as they are; ordinary pixels are copied below,
      // because the caller's buffer is not kept after the return.
      w->frame.source = frame;
      if (frame && frame != VIDEO_HW_FRAME_MARKER)
      {
         // At most the rows and the row length the slot holds.
         unsigned copy_w = width < w->frame.side ? width : w->frame.side;
         // The pitch bounds the row as well, so the copy stays within the source. With side 512, a
         // 16-bit frame 640 wide and pitch 1280, the limits are 512 and 640, and 512 pixels are
         // copied.
         if (copy_w > pitch / bytes)
            copy_w = pitch / bytes;
         unsigned copy_h = height < w->frame.side ? height : w->frame.side;
         size_t row = (size_t)copy_w * bytes;
         const uint8_t *src = (const uint8_t *)frame;
         // Rows are packed without the source's padding, so the pitch stored below is the copied
         // width times the pixel size: 512 pixels of 2 bytes give 1024.
         for (unsigned y = 0; y < copy_h; y++, src += pitch)
            memcpy(w->frame.buffer + (size_t)y * row, src, row);
         w->frame.source = w->frame.buffer;
         width = copy_w;
         height = copy_h;
      }
      w->frame.width = width;
      w->frame.height = height;
      w->frame.pitch = width * bytes;
      w->frame.frame_count = frame_count;
      strlcpy(w->frame.msg, msg ? msg : "", sizeof(w->frame.msg));
      if (info)
         w->frame.info = *info;
      else
         memset(&w->frame.info, 0, sizeof(w->frame.info));
      // Passes the slot to the video thread, which reads its other fields only once this is true.
      w->frame.updated = true;
      condvar_signal(w->wake_cond);
      // The menu shown: its picture and the core's are drawn in step.
      if (w->texture_frame.enable)
         while (w->frame.updated)
            condvar_wait_timeout(w->reply_cond, w->lock, -1);
      w->frames_pushed++;
   }
   mutex_unlock(w->lock);
   // Taken for dropped frames too, so the next frame's target counts from this attempt and not
   // from the last one accepted.
   w->last_push_time = video_thread_now();
   return true;
}

static void video_thread_set_nonblock_state(void *data, bool nonblock)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   mutex_lock(w->lock);
   w->nonblock = nonblock;
   mutex_unlock(w->lock);
}

// Reads one cached flag under lock. The value dates from the last draw or idle check, so it can be
// a little behind the window.
static bool video_thread_flag(struct video_thread_wrapper *w, const bool *flag)
{
   mutex_lock(w->lock);
   bool value = *flag;
   mutex_unlock(w->lock);
   return value;
}

static bool video_thread_alive(void *data)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   // No frames come while paused: the video thread is asked, which also
   // keeps its window's messages handled.
   if (runloop_get_paused())
   {
      struct video_thread_packet packet = {};
      packet.command = VIDEO_THREAD_CMD_ALIVE;
      // Gets the driver's answer at this moment, where the cached flag could be older.
      video_thread_send_and_wait(w, &packet);
      return video_thread_get<bool>(&packet);
   }
   return video_thread_flag(w, &w->alive);
}

static bool video_thread_focus(void *data)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   return video_thread_flag(w, &w->focus);
}

static bool video_thread_suppress_screensaver(void *data, bool)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   return video_thread_flag(w, &w->suppress_screensaver);
}

static bool video_thread_has_windowed(void *data)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   return video_thread_flag(w, &w->has_windowed);
}

static bool video_thread_set_shader(void *data, enum video_shader_kind kind, const char *path)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   // The path is passed as a pointer, which holds because the call does not return before the
   // driver has used it.
   struct video_thread_shader_args args = {kind, path, false};
   return video_thread_send_args(w, VIDEO_THREAD_CMD_SET_SHADER, args).result;
}

// Frees the wrapper and all it owns. The video thread must have been joined or never started,
// since it uses these locks and buffers until its last reply.
static void video_thread_release(struct video_thread_wrapper *w)
{
   mutex_free(w->lock);
   mutex_free(w->frame_lock);
   mutex_free(w->alpha.lock);
   mutex_free(w->send_lock);
   condvar_free(w->reply_cond);
   condvar_free(w->wake_cond);
   free(w->frame.buffer);
   free(w->texture_frame.frame);
   free(w->alpha.mod);
   free(w);
}

static void video_thread_free(void *data)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   if (!w)
      return;
   // The driver is freed on the thread that made it. The join must follow before the release,
   // because the thread still unlocks w->lock after the reply that wakes this sender.
   video_thread_send(w, VIDEO_THREAD_CMD_FREE);
   thread_join(w->thread);
   // Read before the release, as the wrapper no longer exists when they are logged.
   uint32_t pushed = w->frames_pushed;
   uint32_t dropped = w->frames_dropped;
   video_thread_release(w);
   log_info("Threaded video stats: Frames pushed: %u, Frames dropped: %u.\n", pushed, dropped);
}

static void video_thread_set_viewport(void *data, unsigned width, unsigned height, bool force_full, bool allow_rotate)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   mutex_lock(w->lock);
   // Runs on the calling thread with lock held, not as a command. The real function is not tested
   // for NULL here because video_thread_create removes this table entry when the driver has none.
   w->driver->set_viewport(w->driver_instance, width, height, force_full, allow_rotate);
   mutex_unlock(w->lock);
}

static void video_thread_set_rotation(void *data, unsigned rotation)
{
   video_thread_send_args((struct video_thread_wrapper *)data, VIDEO_THREAD_CMD_SET_ROTATION, rotation);
}

static void video_thread_viewport_info(void *data, struct video_viewport *vp)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   mutex_lock(w->lock);
   *vp = w->vp;
   // Remembers what the caller was told, for the check made when it reads the viewport back.
   w->read_vp = w->vp;
   mutex_unlock(w->lock);
}

static bool video_thread_read_viewport(void *data, uint8_t *buffer, bool is_idle)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   mutex_lock(w->lock);
   // Must be stored before the command is sent, as the handler picks it up from the wrapper.
   w->read_is_idle = is_idle;
   mutex_unlock(w->lock);
   struct video_thread_read_args args = {buffer, false};
   return video_thread_send_args(w, VIDEO_THREAD_CMD_READ_VIEWPORT, args).result;
}

// The overlay table.

static void video_thread_overlay_enable(void *data, bool state)
{
   video_thread_send_args((struct video_thread_wrapper *)data, VIDEO_THREAD_CMD_OVERLAY_ENABLE, state);
}

static bool video_thread_overlay_load(void *data, const struct texture_image *images, unsigned count)
{
   struct video_thread_overlay_load_args args = {images, count, false};
   return video_thread_send_args((struct video_thread_wrapper *)data, VIDEO_THREAD_CMD_OVERLAY_LOAD, args).result;
}

static void video_thread_overlay_tex_geom(void *data, unsigned index, float x, float y, float w, float h)
{
   struct video_thread_rect_args args = {index, x, y, w, h};
   video_thread_send_args((struct video_thread_wrapper *)data, VIDEO_THREAD_CMD_OVERLAY_TEX_GEOM, args);
}

static void video_thread_overlay_vertex_geom(void *data, unsigned index, float x, float y, float w, float h)
{
   struct video_thread_rect_args args = {index, x, y, w, h};
   video_thread_send_args((struct video_thread_wrapper *)data, VIDEO_THREAD_CMD_OVERLAY_VERTEX_GEOM, args);
}

static void video_thread_overlay_full_screen(void *data, bool enable)
{
   video_thread_send_args((struct video_thread_wrapper *)data, VIDEO_THREAD_CMD_OVERLAY_FULL_SCREEN, enable);
}

// Stores the value without a command; it reaches the driver before the next frame, so several
// changes between two frames cost one pass. An index past the loaded images is ignored.
static void video_thread_overlay_set_alpha(void *data, unsigned index, float alpha)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   mutex_lock(w->alpha.lock);
   if (index < w->alpha.count)
   {
      w->alpha.mod[index] = alpha;
      w->alpha.updated = true;
   }
   mutex_unlock(w->alpha.lock);
}

static const struct video_overlay_interface video_thread_overlay = {
   .enable = video_thread_overlay_enable,
   .load = video_thread_overlay_load,
   .tex_geom = video_thread_overlay_tex_geom,
   .vertex_geom = video_thread_overlay_vertex_geom,
   .full_screen = video_thread_overlay_full_screen,
   .set_alpha = video_thread_overlay_set_alpha,
};

// Gives the caller the wrapper's table and keeps the real one in w->overlay for the command
// handler. Until this has been called, overlay commands find no table and do nothing.
static void video_thread_overlay_interface(void *data, const struct video_overlay_interface **iface)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   *iface = &video_thread_overlay;
   w->driver->overlay_interface(w->driver_instance, &w->overlay);
}

// The poke table.

static uint32_t video_thread_get_flags(void *data)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   // Asked directly on the calling thread; without a real function the answer is 0.
   return w->poke && w->poke->get_flags ? w->poke->get_flags(w->driver_instance) : 0;
}

// Arguments for both texture calls: loading uses the image and its options, unloading just the id.
// It lives on the sender's stack, which is enough because the sender waits for the result.
struct video_thread_texture_call
{
   struct video_thread_wrapper *wrapper;
   struct texture_image *image;
   bool threaded;
   unsigned filter_type;
   uintptr_t id;
};

// Runs on the video thread. The poke function was already checked by video_thread_load_texture, so
// it is called without another test.
static uintptr_t video_thread_load_texture_call(void *argument)
{
   struct video_thread_texture_call *call = (struct video_thread_texture_call *)argument;
   const struct video_poke_interface *poke = call->wrapper->poke;
   return poke->load_texture(call->wrapper->driver_instance, call->image, call->threaded, call->filter_type);
}

static uintptr_t video_thread_unload_texture_call(void *argument)
{
   struct video_thread_texture_call *call = (struct video_thread_texture_call *)argument;
   call->wrapper->poke->unload_texture(call->wrapper->driver_instance, call->id);
   return 0;
}

// Textures are made and released where the device is used.
static uintptr_t video_thread_load_texture(void *data, struct texture_image *image, bool threaded, unsigned filter_type)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   if (!w->poke || !w->poke->load_texture)
      return 0;
   struct video_thread_texture_call call = {w, image, threaded, filter_type, 0};
   return video_thread_run(w, video_thread_load_texture_call, &call);
}

static void video_thread_unload_texture(void *data, uintptr_t id)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   if (!w->poke || !w->poke->unload_texture)
      return;
   struct video_thread_texture_call call = {w, NULL, true, 0, id};
   video_thread_run(w, video_thread_unload_texture_call, &call);
}

static void video_thread_set_video_mode(void *data, unsigned width, unsigned height, bool fullscreen)
{
   struct video_thread_mode_args args = {width, height, fullscreen};
   video_thread_send_args((struct video_thread_wrapper *)data, VIDEO_THREAD_CMD_SET_VIDEO_MODE, args);
}

static void video_thread_set_filtering(void *data, unsigned index, bool smooth)
{
   struct video_thread_filtering_args args = {index, smooth};
   video_thread_send_args((struct video_thread_wrapper *)data, VIDEO_THREAD_CMD_SET_FILTERING, args);
}

static void video_thread_get_video_output_size(void *data, unsigned *width, unsigned *height)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   // The outputs are left untouched when the real driver cannot answer, so the caller should set
   // them beforehand.
   if (w->poke && w->poke->get_video_output_size)
      w->poke->get_video_output_size(w->driver_instance, width, height);
}

static void video_thread_get_video_output_prev(void *data)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   if (w->poke && w->poke->get_video_output_prev)
      w->poke->get_video_output_prev(w->driver_instance);
}

static void video_thread_get_video_output_next(void *data)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   if (w->poke && w->poke->get_video_output_next)
      w->poke->get_video_output_next(w->driver_instance);
}

static void video_thread_set_aspect_ratio(void *data, unsigned index)
{
   video_thread_send_args((struct video_thread_wrapper *)data, VIDEO_THREAD_CMD_SET_ASPECT_RATIO, index);
}

static void video_thread_apply_state_changes(void *data)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   // frame_lock is held for a whole draw, so this can wait until the current frame is finished.
   mutex_lock(w->frame_lock);
   w->apply_state_pending = true;
   mutex_unlock(w->frame_lock);
}

// Keeps a copy of the menu picture, applied before the next frame, so the caller may reuse its
// buffer at once. Rows must be packed, as there is no pitch: 320x240 in 32-bit is read as 307200
// bytes.
static void video_thread_set_texture_frame(void *data, const void *frame, bool rgb32, unsigned width, unsigned height,
                                           float alpha)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   size_t size = (size_t)(rgb32 ? 4 : 2) * width * height;
   mutex_lock(w->frame_lock);
   // The buffer grows but never shrinks, so switching between picture sizes does not allocate each
   // time.
   if (size > w->texture_frame.capacity)
   {
      void *grown = realloc(w->texture_frame.frame, size);
      if (!grown)
      {
         // The previous picture stays.
         mutex_unlock(w->frame_lock);
         return;
      }
      w->texture_frame.frame = grown;
      w->texture_frame.capacity = size;
   }
   // An empty picture may come with NULL pointers, which memcpy must not be given even for 0
   // bytes.
   if (size)
      memcpy(w->texture_frame.frame, frame, size);
   w->texture_frame.width = width;
   w->texture_frame.height = height;
   w->texture_frame.alpha = alpha;
   w->texture_frame.rgb32 = rgb32;
   w->texture_frame.updated = true;
   mutex_unlock(w->frame_lock);
}

static void video_thread_set_texture_enable(void *data, bool enable, bool full_screen)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   mutex_lock(w->frame_lock);
   // Beyond being passed on to the driver, this makes video_thread_frame wait until its frame has
   // been drawn.
   w->texture_frame.enable = enable;
   w->texture_frame.full_screen = full_screen;
   mutex_unlock(w->frame_lock);
}

static void video_thread_set_osd_msg(void *data, struct video_frame_info *info, const char *msg,
                                     const struct font_params *params, void *font)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   // Tested here as well as in the handler, which saves a round trip when the driver cannot show
   // messages.
   if (!w->poke || !w->poke->set_osd_msg)
      return;
   // Text drawn from inside a frame (the menu's) keeps its font.
   if (video_thread_is_current(w))
   {
      w->poke->set_osd_msg(w->driver_instance, info, msg, params, font);
      return;
   }
   // The text and numbers are copied into the packet; the caller's frame info and font stay
   // behind, and video_thread_osd_msg supplies its own.
   struct video_thread_osd_args args = {};
   strlcpy(args.text, msg ? msg : "", sizeof(args.text));
   if (params)
   {
      args.has_params = 1;
      args.x = params->x;
      args.y = params->y;
      args.scale = params->scale;
      args.drop_mod = params->drop_mod;
      args.drop_x = params->drop_x;
      args.drop_y = params->drop_y;
      args.drop_alpha = params->drop_alpha;
      args.color = params->color;
      args.full_screen = params->full_screen;
      args.text_align = (uint8_t)params->text_align;
   }
   video_thread_send_args(w, VIDEO_THREAD_CMD_SET_OSD_MSG, args);
}

static struct video_shader *video_thread_get_current_shader(void *data)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   return w->poke && w->poke->get_current_shader ? w->poke->get_current_shader(w->driver_instance) : NULL;
}

static const struct video_poke_interface video_thread_poke = {
   .get_flags = video_thread_get_flags,
   .load_texture = video_thread_load_texture,
   .unload_texture = video_thread_unload_texture,
   .set_video_mode = video_thread_set_video_mode,
   .set_filtering = video_thread_set_filtering,
   .get_video_output_size = video_thread_get_video_output_size,
   .get_video_output_prev = video_thread_get_video_output_prev,
   .get_video_output_next = video_thread_get_video_output_next,
   .set_aspect_ratio = video_thread_set_aspect_ratio,
   .apply_state_changes = video_thread_apply_state_changes,
   .set_texture_frame = video_thread_set_texture_frame,
   .set_texture_enable = video_thread_set_texture_enable,
   .set_osd_msg = video_thread_set_osd_msg,
   .get_current_shader = video_thread_get_current_shader,
};

static void video_thread_poke_interface(void *data, const struct video_poke_interface **iface)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   // Cleared first, so a driver that leaves the pointer alone counts as having no poke table. The
   // caller then gets NULL too, instead of a table whose calls lead nowhere.
   w->poke = NULL;
   if (w->driver->poke_interface)
      w->driver->poke_interface(w->driver_instance, &w->poke);
   *iface = w->poke ? &video_thread_poke : NULL;
}

// The template that video_thread_create copies into each wrapper before removing what the real
// driver lacks.
static const struct video_driver video_thread_driver = {
   .init = video_thread_init_refused,
   .frame = video_thread_frame,
   .set_nonblock_state = video_thread_set_nonblock_state,
   .alive = video_thread_alive,
   .focus = video_thread_focus,
   .suppress_screensaver = video_thread_suppress_screensaver,
   .has_windowed = video_thread_has_windowed,
   .set_shader = video_thread_set_shader,
   .free = video_thread_free,
   .ident = "Thread wrapper",
   .set_viewport = video_thread_set_viewport,
   .set_rotation = video_thread_set_rotation,
   .viewport_info = video_thread_viewport_info,
   .read_viewport = video_thread_read_viewport,
   .overlay_interface = video_thread_overlay_interface,
   .poke_interface = video_thread_poke_interface,
};

// Public entry points.

const struct video_driver *video_thread_table(const struct video_thread_wrapper *wrapper)
{
   // The table is part of the wrapper, so the pointer is valid only until the wrapper is freed.
   return &wrapper->table;
}

const struct video_driver *video_thread_wrapped_driver(const struct video_thread_wrapper *wrapper)
{
   return wrapper->driver;
}

void *video_thread_wrapped_instance(const struct video_thread_wrapper *wrapper)
{
   return wrapper->driver_instance;
}

// Runs function on the video thread and returns its result, blocking until it is done. When
// already on that thread it is a plain call, so code there can use it too.
uintptr_t video_thread_run(struct video_thread_wrapper *wrapper, uintptr_t (*function)(void *argument), void *argument)
{
   struct video_thread_run_args args = {function, argument, 0};
   return video_thread_send_args(wrapper, VIDEO_THREAD_CMD_RUN_FUNCTION, args).result;
}

// Has a font made on the video thread by the given init function, which must not be NULL. The path
// and the three pointers are passed as they are, and the answer is what init returned.
bool video_thread_font_init(struct video_thread_wrapper *wrapper, video_thread_font_init_t init, void *first,
                            void *second, void *third, const char *font_path, float font_size, enum render_api api,
                            bool is_threaded)
{
   struct video_thread_font_args args = {init, first, second, third, font_path, font_size, api, is_threaded, false};
   return video_thread_send_args(wrapper, VIDEO_THREAD_CMD_FONT_INIT, args).result;
}

static void video_thread_start(void *data)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)data;
   // Stored before the loop takes its first command, so a driver that calls back during its own
   // init is already recognised as being on the video thread.
   __atomic_store_n(&w->thread_id, GetCurrentThreadId(), __ATOMIC_RELEASE);
   video_thread_loop(w);
}

// Builds the wrapper, starts its thread and returns once the real driver exists there. Any failure
// gives NULL with everything made so far released.
struct video_thread_wrapper *video_thread_create(const struct video_driver *driver, const struct video_info *info,
                                                 const struct input_driver **input, void **input_data)
{
   struct video_thread_wrapper *w = (struct video_thread_wrapper *)calloc(1, sizeof(*w));
   if (!w)
      return NULL;
   w->lock = mutex_new();
   w->frame_lock = mutex_new();
   w->alpha.lock = mutex_new();
   w->send_lock = mutex_new();
   w->reply_cond = condvar_new();
   w->wake_cond = condvar_new();
   w->info = *info;
   w->driver = driver;
   w->input = input;
   w->input_instance = input_data;
   // Until the first draw or idle check reports real values, polling sees a live, focused window
   // instead of one that seems closed.
   w->alive = w->focus = w->has_windowed = w->suppress_screensaver = true;

   // The slot is a square of 256 pixels times the input scale, with 0 taken as 1. A scale of 2
   // gives 512 a side, or 1048576 bytes in 32-bit.
   w->frame.side = 256 * (info->input_scale ? info->input_scale : 1);
   size_t bytes = (size_t)(info->rgb32 ? 4 : 2) * w->frame.side * w->frame.side;
   w->frame.buffer = (uint8_t *)malloc(bytes);
   if (!w->lock || !w->frame_lock || !w->alpha.lock || !w->send_lock || !w->reply_cond || !w->wake_cond ||
       !w->frame.buffer)
   {
      video_thread_release(w);
      return NULL;
   }
   memset(w->frame.buffer, 0x80, bytes);
   w->last_push_time = video_thread_now();

   w->table = video_thread_driver;
   // Callers can test the copied table for what the real driver supports. The set_viewport and
   // overlay_interface wrappers depend on this, since they call the real function without a test.
   if (!driver->read_viewport)
      w->table.read_viewport = NULL;
   if (!driver->set_viewport)
      w->table.set_viewport = NULL;
   if (!driver->set_rotation)
      w->table.set_rotation = NULL;
   if (!driver->set_shader)
      w->table.set_shader = NULL;
   if (!driver->overlay_interface)
      w->table.overlay_interface = NULL;

   w->thread = thread_create(video_thread_start, w);
   if (!w->thread)
   {
      // No thread was started, so there is nothing to join before the release.
      video_thread_release(w);
      return NULL;
   }
   struct video_thread_packet packet = {};
   packet.command = VIDEO_THREAD_CMD_INIT;
   video_thread_send_and_wait(w, &packet);
   if (!video_thread_get<bool>(&packet))
   {
      // The thread is still running after a failed INIT. FREE ends its loop, and the join makes
      // sure it has let go of the wrapper before the memory is released.
      video_thread_send(w, VIDEO_THREAD_CMD_FREE);
      thread_join(w->thread);
      video_thread_release(w);
      return NULL;
   }
   return w;
}
