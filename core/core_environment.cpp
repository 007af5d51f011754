/*
 * Answers the commands a running core sends to the front end. kelo_environment_cb turns a command
 * away while core_environment_ignore is set or when data it needs is NULL, then handles short
 * commands in its switch and passes longer ones to the helpers above it. What a core reports ends
 * up in the shared system record, the core API table or single run-state slots, and what it asks
 * for is written back through data. Lists from the core are copied one level deep, so the texts
 * and inner arrays they point to stay the core's. The result tells the core whether its command
 * was accepted.
 */
#include "core/core_environment.h"

#include <stdlib.h>
#include <string.h>

#include "audio/audio_front.h"
#include "audio/midi_driver.h"
#include "config/configuration.h"
#include "core/core.h"
#include "core/core_option_manager.h"
#include "core/core_options.h"
#include "gfx/recording.h"
#include "gfx/video_front.h"
#include "input/input_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/time/perf_counter.h"
#include "kelora-common/vfs/vfs.h"
#include "messages/msg_hash.h"
#include "network/cheevos/cheevos.h"
#include "network/netplay/netplay.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

// While this is true, every command answers false before any setting or record is touched, and
// nothing is logged.
bool core_environment_ignore;

// Takes SET_SYSTEM_AV_INFO. While it is NULL that command answers false, so the handler has to be
// set before a core may change its timing or size.
static bool (*environment_av_info_handler)(const struct kelo_system_av_info *info);

// Replaces the single handler; there is no list, so a second call drops the first handler, and
// NULL switches the command off again.
void core_environment_set_av_info_handler(bool (*handler)(const struct kelo_system_av_info *info))
{
   environment_av_info_handler = handler;
}

// Indexed by joypad id, the same index that button_labels uses for 0 to 15. The order must follow
// the ids, or the log would pair a label with the wrong button.
static const char *const kelopad_button_names[16] = {
   "B (bottom)", "Y (left)", "Select", "Start", "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right",
   "A (right)",  "X (up)",   "L",      "R",     "L2",       "R2",         "L3",         "R3",
};

// The performance interface's slots whose front-end functions have other
// types than the interface's.
static int64_t environment_perf_time_usec(void)
{
   return (int64_t)perf_monotonic_usec();
}

// Always reports 0, so a core that tests feature bits finds none set and should take its plain
// code path.
static uint64_t environment_cpu_features(void)
{
   return 0;
}

static void environment_perf_register(struct kelo_perf_counter *counter)
{
   // The cast reinterprets the core's record in place, so both counter structs must keep the same
   // layout; a field added to one alone would break this.
   perf_register_core_counter((struct perf_counter *)counter);
}

// Picks the directory in this order: the configured one, unless system files are to lie beside the
// content; then the folder of the content; then whatever the front end's system directory already
// holds. It answers true in all three cases.
static bool environment_system_directory(const char **out)
{
   struct settings *settings = config_get_ptr();
   const char *configured = settings->paths.system_directory;
   if (configured[0] && !settings->bools.systemfiles_in_content_dir)
   {
      *out = configured;
      log_info("Environ SYSTEM_DIRECTORY: \"%s\".\n", configured);
      return true;
   }
   // Without a content path the stored system directory is left as it is and handed out unchanged,
   // which may be an empty text.
   const char *content = frontend_path_get(FRONTEND_PATH_CONTENT);
   if (content && content[0])
   {
      char folder[PATH_MAX_LENGTH];
      // With content at /games/a.bin, folder becomes /games/, and that is what the core receives.
      path_copy_basedir(folder, content, sizeof(folder));
      if (!configured[0])
         log_warn("SYSTEM DIR is empty, assume CONTENT DIR %s\n", content);
      // folder lives on the stack and ends with this block, so the text is copied to the
      // long-lived directory record before the core gets a pointer to it.
      strlcpy(frontend_dirs_ptr()->system, folder, FRONTEND_DIR_MAX);
   }
   *out = frontend_dirs_ptr()->system;
   log_info("Environ SYSTEM_DIRECTORY: \"%s\".\n", *out);
   return true;
}

// Analog axes fill two bind ids each, the plus and the minus direction.
static int analog_bind_id(unsigned index, unsigned id)
{
   // Two sticks with two axes each are known; any other pair gives -1, which the caller skips.
   if (index > 1 || id > 1)
      return -1;
   // The analog ids follow the 16 buttons. Index 0, id 0 gives 16 (and 17 for the minus
   // direction); index 1, id 1 gives 16 + 4 + 2 = 22 (and 23), so the ids run from 16 to 23.
   return 16 + (int)(index * 4 + id * 2);
}

// Stores the core's description pointers, not copies of the texts, so the strings must stay valid
// for as long as the labels are used.
static bool environment_input_descriptors(const struct kelo_input_descriptor *desc)
{
   struct system_record *system = runloop_system_info_ptr();
   // A new list replaces the old one completely: a button it does not name loses its earlier
   // label.
   memset(system->button_labels, 0, sizeof(system->button_labels));
   // The list has no count; the first entry with a NULL description ends it.
   for (; desc->description; desc++)
   {
      // Keeps both table indexes in range. Such an entry is skipped and the rest of the list still
      // counts.
      if (desc->port >= 16 || desc->id >= 16)
         continue;
      if (desc->device == KELO_DEVICE_JOYPAD)
         system->button_labels[desc->port][desc->id] = desc->description;
      else if (desc->device == KELO_DEVICE_ANALOG)
      {
         // An axis has one description but two binds, so the same label goes to both directions.
         int bind = analog_bind_id(desc->index, desc->id);
         if (bind < 0)
            continue;
         system->button_labels[desc->port][bind] = desc->description;
         system->button_labels[desc->port][bind + 1] = desc->description;
      }
   }
   log_info("Environ SET_INPUT_DESCRIPTORS:\n");
   // Logs the 16 joypad buttons of the users in play; labels of analog axes are stored but not
   // listed. The second limit of 16 protects the table if more users are allowed than it has rows.
   for (unsigned user = 0; user < input_driver_max_users() && user < 16; user++)
      for (unsigned id = 0; id < 16; id++)
         if (system->button_labels[user][id])
            log_info("\tKeloPad, User %u, Button \"%s\" => \"%s\"\n", user + 1, kelopad_button_names[id],
                     system->button_labels[user][id]);
   // Set for an empty list too: it records that the core sent descriptors, not that there are
   // labels.
   core_api_table_ptr()->descriptors_given = true;
   return true;
}

// Decides whether the requested hardware context can be served, gives the core the two functions
// it needs to draw, and keeps a copy of its record for the video side. Every refusal returns
// before the core's record or the kept one is changed.
static bool environment_hw_render(unsigned cmd, struct kelo_hw_render_callback *cb)
{
   log_info("Environ SET_HW_RENDER.\n");
   switch (cb->context_type)
   {
      // Asking for no context is a valid request: it passes on to the end, and the kept record
      // then says so.
      case KELO_HW_CONTEXT_NONE:
         log_info("Requesting no HW context.\n");
         break;
      case KELO_HW_CONTEXT_VULKAN:
         log_error("Requesting Vulkan context, but Vantoro is not compiled against Vulkan. Cannot use HW context.\n");
         return false;
      case KELO_HW_CONTEXT_DIRECTX:
         if (cb->version_major == 9)
            log_info("Requesting D3D9 context.\n");
         else if (cb->version_major == 11)
            log_info("Requesting D3D11 context.\n");
         else
         {
            log_info("Requesting unknown context.\n");
            return false;
         }
         break;
      default:
         log_info("Requesting unknown context.\n");
         return false;
   }
   if (cb->context_type == KELO_HW_CONTEXT_DIRECTX)
   {
      const char *ident = video_driver_get_ident();
      // Direct3D needs the d3d11 video driver to be the running one and major version 11. A
      // version 9 request passes the switch above and is turned down here, as is any request while
      // no driver has a name.
      if (!ident || strcmp(ident, "d3d11") != 0 || cb->version_major != 11)
         return false;
   }
   // Filled in before the record is copied, so the core's record and the kept one hold the same
   // two functions.
   cb->get_current_framebuffer = video_driver_get_current_framebuffer;
   cb->get_proc_address = video_driver_get_proc_address;
   // Both commands share this function; the flag bit in cmd tells which of the two record layouts
   // the core passed.
   if (cmd & KELO_ENVIRONMENT_EXPERIMENTAL)
   {
      // The older record ends after depth; nothing past it may be read.
      struct kelo_hw_render_callback &hw_render = *core_environment_hw_render_ptr();
      // Clears the fields the older record lacks, so that nothing from an earlier request remains
      // in them.
      memset(&hw_render, 0, sizeof(hw_render));
      hw_render.context_type = cb->context_type;
      hw_render.context_reset = cb->context_reset;
      hw_render.get_current_framebuffer = cb->get_current_framebuffer;
      hw_render.get_proc_address = cb->get_proc_address;
      hw_render.depth = cb->depth;
   }
   else
      *core_environment_hw_render_ptr() = *cb;
   return true;
}

// Writes a two-bit size code as one digit, 1 shifted left by the code: 0 gives 1, 1 gives 2, 2
// gives 4 and 3 gives 8. Higher bits are masked off, so the caller only has to shift.
static char memory_digit(uint64_t bits)
{
   switch (bits & 3)
   {
      case 3:
         return '8';
      case 2:
         return '4';
      case 1:
         return '2';
   }
   return '1';
}

// Replaces the stored memory map with a copy of the core's descriptors, completes the copy and
// logs it as a table. The memory behind ptr and the addrspace texts remain the core's.
static bool environment_memory_maps(const struct kelo_memory_map *map)
{
   struct system_record *system = runloop_system_info_ptr();
   log_info("Environ SET_MEMORY_MAPS.\n");
   // The old map is dropped and its fields reset first, so a failed allocation leaves an empty map
   // instead of a pointer to freed memory.
   free(system->memory_map.descriptors);
   system->memory_map.descriptors = NULL;
   system->memory_map.num_descriptors = 0;

   struct core_memory_descriptor *descriptors = NULL;
   // A map without descriptors is accepted and simply leaves the stored one empty.
   if (map->num_descriptors)
   {
      // Zeroed memory gives every block_mask a defined value, even where memory_map_preprocess
      // stops before reaching it.
      descriptors = (struct core_memory_descriptor *)calloc(map->num_descriptors, sizeof(*descriptors));
      if (!descriptors)
         return false;
   }
   for (unsigned i = 0; i < map->num_descriptors; i++)
      descriptors[i].core = map->descriptors[i];
   system->memory_map.descriptors = descriptors;
   system->memory_map.num_descriptors = map->num_descriptors;
   // Works on the copy, so the core's own array stays untouched, and the table below shows the
   // completed select, disconnect and len values.
   memory_map_preprocess(descriptors, map->num_descriptors);

   log_info("   ndx flags  ptr          offset   start    select   disconn  len      addrspace\n");
   for (unsigned i = 0; i < map->num_descriptors; i++)
   {
      const struct kelo_memory_descriptor *d = &descriptors[i].core;
      // With no flag set this reads M1A1bc; a big-endian, constant region turns the last two
      // letters into BC. The final zero makes it printable as a string.
      char flags[7] = {'M',
                       memory_digit(d->flags >> 24),
                       'A',
                       memory_digit(d->flags >> 16),
                       (d->flags & KELO_MEMDESC_BIGENDIAN) ? 'B' : 'b',
                       (d->flags & KELO_MEMDESC_CONST) ? 'C' : 'c',
                       '\0'};
      // The sizes are printed as 32-bit fields, as the table's columns are.
      log_info("   %03u %s %p %08X %08X %08X %08X %08X %s\n", i + 1, flags, d->ptr, (unsigned)d->offset,
               (unsigned)d->start, (unsigned)d->select, (unsigned)d->disconnect, (unsigned)d->len,
               d->addrspace ? d->addrspace : "");
   }
   return true;
}

// Keeps a copy of the core's subsystem array. The entries are copied as they are, so idents,
// labels and content slots still point into the core and must not be freed here.
static bool environment_subsystems(const struct kelo_subsystem_info *info)
{
   struct system_record *system = runloop_system_info_ptr();
   unsigned count = 0;
   log_info("Environ SET_SUBSYSTEM_INFO.\n");
   // An entry with a NULL ident ends the list. That end mark is not copied, so readers of the
   // stored array must go by size.
   while (info[count].ident)
      count++;
   core_subsystem_log(info, count, false);
   free(system->subsystems.data);
   system->subsystems.data = NULL;
   system->subsystems.size = 0;
   // An empty list is a valid way to withdraw the earlier subsystems.
   if (!count)
      return true;
   system->subsystems.data = (struct kelo_subsystem_info *)malloc(count * sizeof(*info));
   // size is still 0 here, so pointer and count agree even after a failed allocation.
   if (!system->subsystems.data)
      return false;
   memcpy(system->subsystems.data, info, count * sizeof(*info));
   system->subsystems.size = count;
   return true;
}

// Works like environment_subsystems, with one entry per controller port; the types arrays inside
// the entries stay the core's.
static bool environment_controllers(const struct kelo_controller_info *info)
{
   struct system_record *system = runloop_system_info_ptr();
   unsigned count = 0;
   log_info("Environ SET_CONTROLLER_INFO.\n");
   // The first entry with NULL types ends the list, so a port without a list also hides the ports
   // after it. Ports are logged from 1 but stored from 0.
   for (; info[count].types; count++)
   {
      log_info("Controller port: %u\n", count + 1);
      for (unsigned t = 0; t < info[count].num_types; t++)
         log_info("   %s (ID: %u)\n", info[count].types[t].desc, info[count].types[t].id);
   }
   free(system->port_types.data);
   system->port_types.data = NULL;
   system->port_types.size = 0;
   if (!count)
      return true;
   system->port_types.data = (struct kelo_controller_info *)malloc(count * sizeof(*info));
   if (!system->port_types.data)
      return false;
   memcpy(system->port_types.data, info, count * sizeof(*info));
   system->port_types.size = count;
   return true;
}

// Takes over the base size and the aspect ratio from the core's record and nothing else; the rest
// of the stored geometry keeps its values.
static bool environment_geometry(const struct kelo_game_geometry *geometry)
{
   struct kelo_game_geometry *current = &runloop_av_info_ptr()->geometry;
   log_info("Environ SET_GEOMETRY.\n");
   // A core may send this every frame, so an unchanged geometry ends here without a log line or a
   // new aspect ratio calculation in the video driver.
   if (geometry->base_w == current->base_w && geometry->base_h == current->base_h &&
       geometry->aspect == current->aspect)
      return true;
   current->base_w = geometry->base_w;
   current->base_h = geometry->base_h;
   current->aspect = geometry->aspect;
   log_info("SET_GEOMETRY: %ux%u, aspect: %.3f.\n", current->base_w, current->base_h, (double)current->aspect);
   // The call carries no values, so the new geometry has to be stored before it.
   video_driver_set_aspect_ratio();
   return true;
}

// Builds the bit set a core reads to learn which output of this frame is wanted. The order of the
// steps matters, since the netplay steps at the end override what was set before.
static int environment_av_enable(void)
{
   int value = 0;
   if (audio_driver_active && !audio_driver_state_get_ptr()->suspended)
      value |= KELO_AV_ENABLE_AUDIO;
   if (video_driver_is_active())
      value |= KELO_AV_ENABLE_VIDEO;
   if (runahead_fast_state_requested())
      value |= KELO_AV_ENABLE_FAST_SAVESTATES;
   if (runahead_audio_hard_disabled())
      value |= KELO_AV_ENABLE_HARD_DISABLE_AUDIO;
   // Must come after the audio and video bits are set: frames that netplay replays are neither
   // shown nor heard, even when both drivers are active.
   if (netplay_driver_ctl(NETPLAY_CTL_IS_REPLAYING, NULL))
      value &= ~(KELO_AV_ENABLE_VIDEO | KELO_AV_ENABLE_AUDIO);
   // Netplay asks for fast states even if run-ahead did not.
   if (netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, NULL))
      value |= KELO_AV_ENABLE_FAST_SAVESTATES;
   return value;
}

// Reads data as a bool without a test, so it may be used only for commands listed in
// environment_needs_data.
static const char *yes_no(const void *data)
{
   return *(const bool *)data ? "yes" : "no";
}

// Commands that read or write through their data pointer: a core that
// passes NULL gets false instead of a crash.
static bool environment_needs_data(unsigned cmd)
{
   // Commands left out ignore data, test it themselves or just pass it on. A new command that
   // reads or writes through data without its own test must be added here.
   switch (cmd)
   {
      case KELO_ENVIRONMENT_SET_ROTATION:
      case KELO_ENVIRONMENT_GET_OVERSCAN:
      case KELO_ENVIRONMENT_GET_CAN_DUPE:
      case KELO_ENVIRONMENT_SET_MESSAGE:
      case KELO_ENVIRONMENT_PERFORMANCE_LEVEL:
      case KELO_ENVIRONMENT_SYSTEM_DIRECTORY:
      case KELO_ENVIRONMENT_SET_PIXEL_FORMAT:
      case KELO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
      case KELO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
      case KELO_ENVIRONMENT_SET_DISK_CONTROL_INTERFACE:
      case KELO_ENVIRONMENT_SET_HW_RENDER:
      case KELO_ENVIRONMENT_SET_HW_RENDER_EXPERIMENTAL:
      case KELO_ENVIRONMENT_SET_VARIABLES:
      case KELO_ENVIRONMENT_QUERY_VARIABLES_CHANGED:
      case KELO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
      case KELO_ENVIRONMENT_QUERY_CORE_PATH:
      case KELO_ENVIRONMENT_GET_RUMBLE_INTERFACE:
      case KELO_ENVIRONMENT_GET_INPUT_DEVICE_CAPABILITIES:
      case KELO_ENVIRONMENT_GET_LOG_INTERFACE:
      case KELO_ENVIRONMENT_GET_PERF_INTERFACE:
      case KELO_ENVIRONMENT_GET_LOCATION_INTERFACE:
      case KELO_ENVIRONMENT_CORE_ASSETS_DIRECTORY:
      case KELO_ENVIRONMENT_QUERY_SAVE_DIRECTORY:
      case KELO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
      case KELO_ENVIRONMENT_SET_SUBSYSTEM_INFO:
      case KELO_ENVIRONMENT_SET_CONTROLLER_INFO:
      case KELO_ENVIRONMENT_SET_GEOMETRY:
      case KELO_ENVIRONMENT_GET_USERNAME:
      case KELO_ENVIRONMENT_GET_LANGUAGE:
      case KELO_ENVIRONMENT_SET_STATE_QUIRKS:
      case KELO_ENVIRONMENT_GET_SENSOR_INTERFACE:
      case KELO_ENVIRONMENT_GET_CAMERA_INTERFACE:
      case KELO_ENVIRONMENT_SET_MEMORY_MAPS:
      case KELO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS:
      case KELO_ENVIRONMENT_QUERY_VFS_INTERFACE:
      case KELO_ENVIRONMENT_QUERY_FAST_FORWARD:
      case KELO_ENVIRONMENT_SET_SAVE_STATE_IN_BACKGROUND:
      case KELO_ENVIRONMENT_QUERY_AUDIO_TOGGLE:
         return true;
   }
   // Unknown commands end up here too, so they go on to the switch and are logged as unsupported.
   return false;
}

static bool environment_unsupported(unsigned cmd)
{
   log_info("Environ UNSUPPORTED (#%u).\n", cmd);
   return false;
}

// The environment callback itself. data means something different for each command: a value to
// read, a place to write the answer, or a record that is partly filled in for the core.
bool kelo_environment_cb(unsigned cmd, void *data)
{
   if (core_environment_ignore)
      return false;
   struct settings *settings = config_get_ptr();
   struct system_record *system = runloop_system_info_ptr();

   // Has to come before the switch, whose cases use data directly.
   if (!data && environment_needs_data(cmd))
   {
      log_warn("Environ #%u without data.\n", cmd);
      return false;
   }
   switch (cmd)
   {
      case KELO_ENVIRONMENT_SET_ROTATION:
      {
         unsigned rotation = *(const unsigned *)data;
         log_info("Environ SET_ROTATION: %u\n", rotation);
         // With rotation switched off the core is still told true, but neither the system record
         // nor the video driver changes.
         if (!settings->bools.video_allow_rotate)
            return true;
         system->rotation = rotation;
         return video_driver_set_rotation(rotation);
      }
      case KELO_ENVIRONMENT_GET_OVERSCAN:
         *(bool *)data = !settings->bools.video_crop_overscan;
         // The answer is the reverse of the crop setting: with cropping on, the core is told not
         // to include overscan.
         log_info("Environ GET_OVERSCAN: %u\n", (unsigned)*(bool *)data);
         return true;
      case KELO_ENVIRONMENT_GET_CAN_DUPE:
         *(bool *)data = true;
         log_info("Environ GET_CAN_DUPE: true\n");
         return true;
      case KELO_ENVIRONMENT_SET_MESSAGE:
      {
         const struct kelo_osd_message *msg = (const struct kelo_osd_message *)data;
         log_info("Environ SET_MESSAGE: %s\n", msg->msg);
         runloop_msg_queue_push(msg->msg, 3, msg->frames, true);
         return true;
      }
      case KELO_ENVIRONMENT_SHUTDOWN:
         log_info("Environ SHUTDOWN.\n");
         runloop_set_shutdown(true);
         runloop_set_core_shutdown();
         return true;
      case KELO_ENVIRONMENT_PERFORMANCE_LEVEL:
         system->performance_level = *(const unsigned *)data;
         log_info("Environ PERFORMANCE_LEVEL: %u.\n", system->performance_level);
         return true;
      case KELO_ENVIRONMENT_SYSTEM_DIRECTORY:
         return environment_system_directory((const char **)data);
      case KELO_ENVIRONMENT_SET_PIXEL_FORMAT:
      {
         static const char *const names[] = {
            "Environ SET_PIXEL_FORMAT: 0RGB1555.\n",
            "Environ SET_PIXEL_FORMAT: XRGB8888.\n",
            "Environ SET_PIXEL_FORMAT: RGB565.\n",
         };
         unsigned format = *(const unsigned *)data;
         // The names are indexed by the format value, so a larger one must be refused before the
         // lookup: 2 logs RGB565, 3 answers false. A new format needs its own name in the table.
         if (format > KELO_PIXEL_FORMAT_RGB565)
            return false;
         log_info("%s", names[format]);
         video_driver_set_pixel_format((enum kelo_pixel_format)format);
         return true;
      }
      case KELO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
         return environment_input_descriptors((const struct kelo_input_descriptor *)data);
      case KELO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
      {
         // The core's callback goes into both slots, so they hold the same function after this
         // command.
         kelo_keyboard_event_t *key_event = runloop_key_event_ptr();
         log_info("Environ SET_KEYBOARD_CALLBACK.\n");
         *key_event = ((const struct kelo_key_hook *)data)->callback;
         *runloop_frontend_key_event_ptr() = *key_event;
         return true;
      }
      case KELO_ENVIRONMENT_SET_DISK_CONTROL_INTERFACE:
         log_info("Environ SET_DISK_CONTROL_INTERFACE.\n");
         // Copied by value, so the core may drop its record after the call; the functions in it
         // must stay callable.
         system->disk_ops = *(const struct kelo_disk_ops *)data;
         return true;
      case KELO_ENVIRONMENT_SET_HW_RENDER:
      case KELO_ENVIRONMENT_SET_HW_RENDER_EXPERIMENTAL:
         return environment_hw_render(cmd, (struct kelo_hw_render_callback *)data);
      case KELO_ENVIRONMENT_GET_VARIABLE:
         // An unknown key still answers true; the core has to look at value, which is NULL then.
         // The check of data after the lookup lets a NULL request pass without being written to.
         if (!core_options_get_variable((struct kelo_variable *)data) && data)
         {
            struct kelo_variable *var = (struct kelo_variable *)data;
            log_info("Environ GET_VARIABLE %s: not implemented.\n", var->key);
            var->value = NULL;
         }
         return true;
      case KELO_ENVIRONMENT_SET_VARIABLES:
         log_info("Environ SET_VARIABLES.\n");
         // The old options are closed first, so that a new set never mixes with the previous one.
         core_options_deinit();
         if (data)
            core_options_init((const struct kelo_variable *)data);
         return true;
      // Answers false when the core has no options at all. The updated flag is only read here and
      // not cleared.
      case KELO_ENVIRONMENT_QUERY_VARIABLES_CHANGED:
         *(bool *)data = core_options_get() && core_options_get()->updated;
         return true;
      case KELO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
         log_info("Environ SET_SUPPORT_NO_GAME: %s.\n", yes_no(data));
         core_supports_no_game = *(const bool *)data;
         return true;
      case KELO_ENVIRONMENT_QUERY_CORE_PATH:
         *(const char **)data = frontend_path_get(FRONTEND_PATH_CORE);
         return true;
      case KELO_ENVIRONMENT_SET_FRAME_TIME_CALLBACK:
         log_info("Environ SET_FRAME_TIME_CALLBACK.\n");
         // During netplay the timer is not installed, yet the core is told true; NULL leaves the
         // current timer in place as well.
         if (data && !netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, NULL))
            runloop_frame_time = *(const struct kelo_frame_timer *)data;
         return true;
      case KELO_ENVIRONMENT_SET_AUDIO_CALLBACK:
         log_info("Environ SET_AUDIO_CALLBACK.\n");
         // Unlike the frame timer, this is refused openly: with netplay or a recording running the
         // core gets false and knows its audio callback will not be used.
         if (netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, NULL) || recording_is_active())
            return false;
         if (data)
            *core_environment_audio_callback_ptr() = *(const struct kelo_audio_pump *)data;
         return true;
      case KELO_ENVIRONMENT_GET_RUMBLE_INTERFACE:
         log_info("Environ GET_RUMBLE_INTERFACE.\n");
         ((struct kelo_rumble_ops *)data)->set_rumble_state = input_driver_set_rumble_state;
         return true;
      case KELO_ENVIRONMENT_GET_INPUT_DEVICE_CAPABILITIES:
         log_info("Environ GET_INPUT_DEVICE_CAPABILITIES.\n");
         return input_driver_get_capabilities((uint64_t *)data);
      case KELO_ENVIRONMENT_GET_LOG_INTERFACE:
         log_info("Environ GET_LOG_INTERFACE.\n");
         ((struct kelo_log_callback *)data)->log = core_log_printf;
         return true;
      case KELO_ENVIRONMENT_GET_PERF_INTERFACE:
      {
         struct kelo_perf_callback *perf = (struct kelo_perf_callback *)data;
         log_info("Environ GET_PERF_INTERFACE.\n");
         perf->get_time_usec = environment_perf_time_usec;
         perf->get_cpu_features = environment_cpu_features;
         perf->get_perf_counter = perf_wall_clock_usec;
         perf->perf_register = environment_perf_register;
         perf->perf_start = core_perf_start;
         perf->perf_stop = core_perf_stop;
         perf->perf_log = perf_log_core_counters;
         return true;
      }
      case KELO_ENVIRONMENT_GET_LOCATION_INTERFACE:
      {
         struct kelo_location_ops *location = (struct kelo_location_ops *)data;
         log_info("Environ GET_LOCATION_INTERFACE.\n");
         location->start = location_driver_start;
         location->stop = location_driver_stop;
         location->get_position = location_driver_get_position;
         location->set_interval = location_driver_set_interval;
         // Copied after the four functions are set, so the stored record holds them along with the
         // fields the core filled in itself.
         system->location_ops = *location;
         location_driver_ctl(LOCATION_CTL_UNSET_ACTIVE, NULL);
         return true;
      }
      // An empty setting is given to the core as NULL, not as an empty text.
      case KELO_ENVIRONMENT_CORE_ASSETS_DIRECTORY:
         *(const char **)data = settings->paths.core_assets_directory[0] ? settings->paths.core_assets_directory : NULL;
         log_info("Environ CORE_ASSETS_DIRECTORY: \"%s\".\n", settings->paths.core_assets_directory);
         return true;
      case KELO_ENVIRONMENT_QUERY_SAVE_DIRECTORY:
         *(const char **)data = frontend_dirs_ptr()->current_savefile;
         return true;
      case KELO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
         log_info("Environ SET_SYSTEM_AV_INFO.\n");
         return environment_av_info_handler && environment_av_info_handler((const struct kelo_system_av_info *)data);
      case KELO_ENVIRONMENT_SET_SUBSYSTEM_INFO:
         return environment_subsystems((const struct kelo_subsystem_info *)data);
      case KELO_ENVIRONMENT_SET_CONTROLLER_INFO:
         return environment_controllers((const struct kelo_controller_info *)data);
      case KELO_ENVIRONMENT_SET_GEOMETRY:
         return environment_geometry((const struct kelo_game_geometry *)data);
      // As with the assets directory, an empty nickname is answered with NULL.
      case KELO_ENVIRONMENT_GET_USERNAME:
         *(const char **)data = settings->paths.netplay_nickname[0] ? settings->paths.netplay_nickname : NULL;
         log_info("Environ GET_USERNAME: \"%s\".\n", settings->paths.netplay_nickname);
         return true;
      case KELO_ENVIRONMENT_GET_LANGUAGE:
         *(unsigned *)data = *msg_language_ptr();
         log_info("Environ GET_LANGUAGE: \"%u\".\n", *(unsigned *)data);
         return true;
      case KELO_ENVIRONMENT_SET_STATE_QUIRKS:
         // Replaces the earlier bits instead of adding to them, so a core must send its full set
         // each time.
         core_api_table_ptr()->state_quirks = *(const uint64_t *)data;
         return true;
      case KELO_ENVIRONMENT_GET_SENSOR_INTERFACE:
      {
         struct kelo_sensor_ops *sensor = (struct kelo_sensor_ops *)data;
         log_info("Environ GET_SENSOR_INTERFACE.\n");
         sensor->set_sensor_state = input_driver_set_sensor_state;
         sensor->get_sensor_input = input_driver_get_sensor_input;
         return true;
      }
      case KELO_ENVIRONMENT_GET_CAMERA_INTERFACE:
      {
         struct kelo_camera_ops *camera = (struct kelo_camera_ops *)data;
         log_info("Environ GET_CAMERA_INTERFACE.\n");
         camera->start = camera_driver_start;
         camera->stop = camera_driver_stop;
         // Handed over after start and stop are set, so the driver gets a complete record.
         camera_driver_ctl(CAMERA_CTL_SET_CB, camera);
         // caps comes from the core: with no bit set it wants no kind of camera picture, and the
         // driver is made inactive.
         camera_driver_ctl(camera->caps ? CAMERA_CTL_SET_ACTIVE : CAMERA_CTL_UNSET_ACTIVE, NULL);
         return true;
      }
      case KELO_ENVIRONMENT_SET_MEMORY_MAPS:
         return environment_memory_maps((const struct kelo_memory_map *)data);
      case KELO_ENVIRONMENT_QUERY_SOFTWARE_FRAMEBUFFER:
         return video_driver_get_current_software_framebuffer(data);
      case KELO_ENVIRONMENT_QUERY_HW_RENDER_INTERFACE:
         return video_driver_get_hw_render_interface(data);
      case KELO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS:
         log_info("Environ SET_SUPPORT_ACHIEVEMENTS: %s.\n", yes_no(data));
         cheevos_get_state()->core_supports = *(const bool *)data;
         return true;
      // Keeps just the pointer, so the core's record must stay in place while it is in use; NULL
      // removes an earlier one.
      case KELO_ENVIRONMENT_SET_HW_RENDER_CONTEXT_NEGOTIATION_INTERFACE:
         log_info("Environ SET_HW_RENDER_CONTEXT_NEGOTIATION_INTERFACE.\n");
         *core_environment_context_negotiation_ptr() = data;
         return true;
      // data is ignored; sending the command is the request itself, and no command here takes it
      // back.
      case KELO_ENVIRONMENT_SET_SHARED_HW_CONTEXT:
         *core_environment_shared_context_ptr() = true;
         return true;
      case KELO_ENVIRONMENT_QUERY_VFS_INTERFACE:
      {
         struct kelo_vfs_request *request = (struct kelo_vfs_request *)data;
         // The core names the lowest version it can use. A higher one than the front end has is
         // refused, with the request left unchanged.
         if (request->required_interface_version > KELO_VFS_INTERFACE_VERSION)
         {
            log_warn("Core requested VFS version v%d which is higher than what we support (v%d)\n",
                     (int)request->required_interface_version, KELO_VFS_INTERFACE_VERSION);
            return false;
         }
         log_info("Core requested VFS version >= v%d, providing v%d\n", (int)request->required_interface_version,
                  KELO_VFS_INTERFACE_VERSION);
         // Overwritten with the version really provided, which may be higher than asked: if the
         // front end had version 3, a request for 1 would come back as 3.
         request->required_interface_version = KELO_VFS_INTERFACE_VERSION;
         request->iface = vfs_get_interface();
         system->vfs_granted = true;
         return true;
      }
      case KELO_ENVIRONMENT_QUERY_LED_INTERFACE:
         // NULL is allowed here and still answers true, so a core can ask whether the interface
         // exists without receiving it. The AV and MIDI queries below work the same way.
         if (data)
            ((struct kelo_led_ops *)data)->set_led_state = led_driver_set_led;
         return true;
      case KELO_ENVIRONMENT_QUERY_AV_ENABLE:
         if (data)
            *(int *)data = environment_av_enable();
         return true;
      case KELO_ENVIRONMENT_QUERY_MIDI_INTERFACE:
         if (data)
         {
            struct kelo_midi_ops *midi = (struct kelo_midi_ops *)data;
            midi->input_enabled = midi_driver_input_enabled;
            midi->output_enabled = midi_driver_output_enabled;
            midi->read = midi_driver_read;
            midi->write = midi_driver_write;
            midi->flush = midi_driver_flush;
         }
         return true;
      case KELO_ENVIRONMENT_QUERY_FAST_FORWARD:
         // Fast-forward is not part of the main loop yet.
         *(bool *)data = false;
         return true;
      case KELO_ENVIRONMENT_SET_SAVE_STATE_IN_BACKGROUND:
         log_info("Environ SET_SAVE_STATE_IN_BACKGROUND: %s.\n", yes_no(data));
         *core_environment_save_state_in_background_ptr() = *(const bool *)data;
         return true;
      case KELO_ENVIRONMENT_QUERY_AUDIO_TOGGLE:
         *(kelo_audio_toggle_t *)data = core_audio_toggle_cb;
         return true;
   }
   // Reached by commands without a case above, since every case returns on its own.
   return environment_unsupported(cmd);
}
