/* Kelora core API, version 1: the interface between the Vantoro front end
 * and the cores it loads.
 *
 * A core is a dynamic library that exports the 25 entry points declared
 * below under their exact names. The front end binds them by name, hands
 * the core five frame callbacks and one environment callback, and calls
 * kelo_run once per frame. Everything else the core wants (directories,
 * options, pixel format, input descriptions, hardware rendering, memory
 * maps, front-end services) it asks for through the environment callback
 * with a numbered command and one data pointer.
 *
 * The two sides share only what this header declares, so it is plain C
 * and includes nothing but the standard fixed-width, size and boolean
 * types. Every record crosses the boundary with the field order, widths and
 * platform alignment written here; numbers (commands, devices, ids, memory
 * ids, flags) never change meaning. New fields are only ever added at the
 * end of a record that carries a version.
 *
 * Ownership: the side that creates a record owns it, and texts crossing
 * the boundary are NUL-terminated UTF-8. Pointers a core hands over through
 * a SET_ command must stay valid until the front end unloads the core,
 * unless the command says the front end copies them.
 *
 * Threads: the front end calls the core, and the core calls back, on one
 * thread (the front end's main thread), except where a record says so.
 */
#ifndef KELORA_H
#define KELORA_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What kelo_api_version must answer. */
#define KELO_API_VERSION 1

/* A core built as a library defines KELO_BUILDING_CORE before including
 * this header, so that its 25 entry points are exported. */
#ifndef KELO_API
#if defined(KELO_BUILDING_CORE) && defined(_WIN32)
#define KELO_API __declspec(dllexport)
#elif defined(KELO_BUILDING_CORE)
#define KELO_API __attribute__((visibility("default")))
#else
#define KELO_API
#endif
#endif

/* Functions handed across the boundary use the platform's standard
 * calling convention; on x86-64 Windows there is only one. */
#ifndef KELO_CALLCONV
#define KELO_CALLCONV
#endif


/* ------------------------------------------------------------------------
 * Numbers shared by both sides
 * ------------------------------------------------------------------------ */

/* Input devices (the device argument of the input state callback and of
 * kelo_set_controller_port_device, the device field of descriptors). */
#define KELO_DEVICE_NONE   0
#define KELO_DEVICE_JOYPAD 1 /* the KeloPad: ids 0 to 15 below */
#define KELO_DEVICE_ANALOG 5 /* two sticks: index 0 left, 1 right; id 0 X, 1 Y */

/* KeloPad buttons, in this order. */
#define KELO_DEVICE_ID_JOYPAD_B      0 /* "B (bottom)" */
#define KELO_DEVICE_ID_JOYPAD_Y      1 /* "Y (left)" */
#define KELO_DEVICE_ID_JOYPAD_SELECT 2
#define KELO_DEVICE_ID_JOYPAD_START  3
#define KELO_DEVICE_ID_JOYPAD_UP     4
#define KELO_DEVICE_ID_JOYPAD_DOWN   5
#define KELO_DEVICE_ID_JOYPAD_LEFT   6
#define KELO_DEVICE_ID_JOYPAD_RIGHT  7
#define KELO_DEVICE_ID_JOYPAD_A      8 /* "A (right)" */
#define KELO_DEVICE_ID_JOYPAD_X      9 /* "X (up)" */
#define KELO_DEVICE_ID_JOYPAD_L      10
#define KELO_DEVICE_ID_JOYPAD_R      11
#define KELO_DEVICE_ID_JOYPAD_L2     12
#define KELO_DEVICE_ID_JOYPAD_R2     13
#define KELO_DEVICE_ID_JOYPAD_L3     14
#define KELO_DEVICE_ID_JOYPAD_R3     15

#define KELO_DEVICE_INDEX_ANALOG_LEFT  0
#define KELO_DEVICE_INDEX_ANALOG_RIGHT 1
#define KELO_DEVICE_ID_ANALOG_X        0
#define KELO_DEVICE_ID_ANALOG_Y        1

/* Memory ids of kelo_get_memory_data and kelo_get_memory_size. The front
 * end keeps save RAM and the real-time clock in files between runs. */
#define KELO_MEMORY_SAVE_RAM   0
#define KELO_MEMORY_RTC        1
#define KELO_MEMORY_SYSTEM_RAM 2
#define KELO_MEMORY_VIDEO_RAM  3

/* Pixel formats of the frames handed to the video refresh callback; a core
 * that sets none gets KELO_PIXEL_FORMAT_0RGB1555. */
enum kelo_pixel_format
{
   KELO_PIXEL_FORMAT_0RGB1555 = 0, /* 16 bits, the top bit unused */
   KELO_PIXEL_FORMAT_XRGB8888 = 1, /* 32 bits, the top byte unused */
   KELO_PIXEL_FORMAT_RGB565 = 2    /* 16 bits */
};

/* The user's language (GET_LANGUAGE). */
enum kelo_language
{
   KELO_LANGUAGE_ENGLISH = 0,
   KELO_LANGUAGE_JAPANESE = 1,
   KELO_LANGUAGE_FRENCH = 2,
   KELO_LANGUAGE_SPANISH = 3,
   KELO_LANGUAGE_GERMAN = 4,
   KELO_LANGUAGE_ITALIAN = 5,
   KELO_LANGUAGE_DUTCH = 6,
   KELO_LANGUAGE_PORTUGUESE_BRAZIL = 7,
   KELO_LANGUAGE_PORTUGUESE_PORTUGAL = 8,
   KELO_LANGUAGE_RUSSIAN = 9,
   KELO_LANGUAGE_KOREAN = 10,
   KELO_LANGUAGE_CHINESE_TRADITIONAL = 11,
   KELO_LANGUAGE_CHINESE_SIMPLIFIED = 12,
   KELO_LANGUAGE_ESPERANTO = 13,
   KELO_LANGUAGE_POLISH = 14,
   KELO_LANGUAGE_VIETNAMESE = 15,
   KELO_LANGUAGE_ARABIC = 16,
   KELO_LANGUAGE_GREEK = 17,
   KELO_LANGUAGE_LAST
};

/* ------------------------------------------------------------------------
 * The five frame callbacks and the environment callback
 * ------------------------------------------------------------------------ */

/* Presents one frame of width x height pixels, pitch bytes per line, in the
 * current pixel format. NULL data shows the previous frame again; the
 * all-ones pointer value means the core drew the frame itself through its
 * hardware context. */
typedef void(KELO_CALLCONV *kelo_video_refresh_t)(const void *data, unsigned width, unsigned height, size_t pitch);
/* One stereo sample. */
typedef void(KELO_CALLCONV *kelo_audio_sample_t)(int16_t left, int16_t right);
/* frames stereo frames of interleaved samples; answers the frames taken. */
typedef size_t(KELO_CALLCONV *kelo_audio_sample_batch_t)(const int16_t *data, size_t frames);
/* Reads the input devices once; the state callback then answers from it. */
typedef void(KELO_CALLCONV *kelo_input_poll_t)(void);
/* The state of one input: a button (0 or 1) or an axis (-0x8000 to 0x7FFF). */
typedef int16_t(KELO_CALLCONV *kelo_input_state_t)(unsigned port, unsigned device, unsigned index, unsigned id);
/* One KELO_ENVIRONMENT_* command; true when the front end handled it. */
typedef bool(KELO_CALLCONV *kelo_environment_t)(unsigned cmd, void *data);

/* ------------------------------------------------------------------------
 * What a core declares about itself and its content
 * ------------------------------------------------------------------------ */

/* Filled by kelo_get_system_info; the texts stay the core's and must live
 * as long as the library is loaded. The front end may ask before
 * kelo_init, and may load the library only to ask. */
struct kelo_system_info
{
   const char *core_name;
   const char *core_version;
   const char *extension_list; /* extensions without dots, joined by "|" */
   bool need_fullpath;         /* the core opens the content itself: give it a path, not data */
   bool no_extract;            /* archives must not be extracted for this core */
};

struct kelo_game_geometry
{
   unsigned base_w;
   unsigned base_h;
   unsigned max_w;
   unsigned max_h;
   float aspect; /* 0 or less: base_w / base_h */
};

struct kelo_system_timing
{
   double frame_rate; /* frames per second */
   double audio_rate; /* samples per second */
};

/* Filled by kelo_get_system_av_info after the content was loaded. */
struct kelo_system_av_info
{
   struct kelo_game_geometry geometry;
   struct kelo_system_timing timing;
};

/* The content handed to kelo_load_game. buffer is NULL for a core with
 * need_fullpath; it belongs to the front end and is freed when the load
 * call returns. */
struct kelo_game_info
{
   const char *file_path;
   const void *buffer;
   size_t buffer_size;
   const char *meta_text;
};

/* ------------------------------------------------------------------------
 * Entry points
 *
 * The front end calls them in this order: kelo_get_system_info,
 * kelo_set_environment, kelo_init, kelo_load_game (or
 * kelo_load_game_special), kelo_api_version, the five callback setters,
 * kelo_get_system_av_info; then kelo_run once per frame with the others in
 * between; on the way out kelo_unload_game (only after a load that
 * succeeded) and kelo_deinit. The environment callback may be used from
 * inside kelo_set_environment and from every later entry point.
 * ------------------------------------------------------------------------ */

KELO_API void kelo_init(void);
KELO_API void kelo_deinit(void);
KELO_API unsigned kelo_api_version(void);
KELO_API void kelo_get_system_info(struct kelo_system_info *info);
KELO_API void kelo_get_system_av_info(struct kelo_system_av_info *info);
KELO_API void kelo_set_environment(kelo_environment_t cb);
KELO_API void kelo_set_video_refresh(kelo_video_refresh_t cb);
KELO_API void kelo_set_audio_sample(kelo_audio_sample_t cb);
KELO_API void kelo_set_audio_sample_batch(kelo_audio_sample_batch_t cb);
KELO_API void kelo_set_input_poll(kelo_input_poll_t cb);
KELO_API void kelo_set_input_state(kelo_input_state_t cb);
KELO_API void kelo_set_controller_port_device(unsigned port, unsigned device);
KELO_API void kelo_reset(void);
KELO_API void kelo_run(void);
/* The size of a serialised state in bytes; 0 when the core has none. */
KELO_API size_t kelo_serialize_size(void);
KELO_API bool kelo_serialize(void *data, size_t size);
KELO_API bool kelo_unserialize(const void *data, size_t size);
KELO_API void kelo_cheat_reset(void);
KELO_API void kelo_cheat_set(unsigned index, bool enabled, const char *code);
/* game is NULL for a core that declared SET_SUPPORT_NO_GAME and was started
 * without content. */
KELO_API bool kelo_load_game(const struct kelo_game_info *game);
/* game_type is the id of one of the core's subsystems (SET_SUBSYSTEM_INFO),
 * info its num_info content files in slot order. */
KELO_API bool kelo_load_game_special(unsigned game_type, const struct kelo_game_info *info, size_t num_info);
KELO_API void kelo_unload_game(void);
KELO_API unsigned kelo_get_region(void);
/* A KELO_MEMORY_* block, or NULL; its size in bytes, or 0. */
KELO_API void *kelo_get_memory_data(unsigned id);
KELO_API size_t kelo_get_memory_size(unsigned id);

/* The same entry points as pointer types, for a front end that binds them. */
typedef void(KELO_CALLCONV *kelo_init_t)(void);
typedef void(KELO_CALLCONV *kelo_deinit_t)(void);
typedef unsigned(KELO_CALLCONV *kelo_api_version_t)(void);
typedef void(KELO_CALLCONV *kelo_get_system_info_t)(struct kelo_system_info *info);
typedef void(KELO_CALLCONV *kelo_get_system_av_info_t)(struct kelo_system_av_info *info);
typedef void(KELO_CALLCONV *kelo_set_environment_t)(kelo_environment_t cb);
typedef void(KELO_CALLCONV *kelo_set_video_refresh_t)(kelo_video_refresh_t cb);
typedef void(KELO_CALLCONV *kelo_set_audio_sample_t)(kelo_audio_sample_t cb);
typedef void(KELO_CALLCONV *kelo_set_audio_sample_batch_t)(kelo_audio_sample_batch_t cb);
typedef void(KELO_CALLCONV *kelo_set_input_poll_t)(kelo_input_poll_t cb);
typedef void(KELO_CALLCONV *kelo_set_input_state_t)(kelo_input_state_t cb);
typedef void(KELO_CALLCONV *kelo_set_controller_port_device_t)(unsigned port, unsigned device);
typedef void(KELO_CALLCONV *kelo_reset_t)(void);
typedef void(KELO_CALLCONV *kelo_run_t)(void);
typedef size_t(KELO_CALLCONV *kelo_serialize_size_t)(void);
typedef bool(KELO_CALLCONV *kelo_serialize_t)(void *data, size_t size);
typedef bool(KELO_CALLCONV *kelo_unserialize_t)(const void *data, size_t size);
typedef void(KELO_CALLCONV *kelo_cheat_reset_t)(void);
typedef void(KELO_CALLCONV *kelo_cheat_set_t)(unsigned index, bool enabled, const char *code);
typedef bool(KELO_CALLCONV *kelo_load_game_t)(const struct kelo_game_info *game);
typedef bool(KELO_CALLCONV *kelo_load_game_special_t)(unsigned game_type, const struct kelo_game_info *info,
                                                      size_t num_info);
typedef void(KELO_CALLCONV *kelo_unload_game_t)(void);
typedef unsigned(KELO_CALLCONV *kelo_get_region_t)(void);
typedef void *(KELO_CALLCONV *kelo_get_memory_data_t)(unsigned id);
typedef size_t(KELO_CALLCONV *kelo_get_memory_size_t)(unsigned id);

/* ------------------------------------------------------------------------
 * Environment commands
 *
 * The data column of each command says what the pointer holds: "in" is
 * read by the front end, "out" written by it. A command the front end does
 * not know, or refuses, answers false and changes nothing. The numbers are
 * fixed: a second family adds KELO_ENVIRONMENT_EXPERIMENTAL, the front
 * end's own commands start at KELO_ENVIRONMENT_PRIVATE.
 * ------------------------------------------------------------------------ */

#define KELO_ENVIRONMENT_EXPERIMENTAL 0x10000
#define KELO_ENVIRONMENT_PRIVATE      0x800000

#define KELO_ENVIRONMENT_SET_ROTATION      1  /* const unsigned * in: 0-3 quarter turns of the picture */
#define KELO_ENVIRONMENT_GET_OVERSCAN      2  /* bool * out: true when the core should show the overscan area */
#define KELO_ENVIRONMENT_GET_CAN_DUPE      3  /* bool * out: NULL frames (repeat the last one) are accepted */
#define KELO_ENVIRONMENT_SET_MESSAGE       6  /* const struct kelo_osd_message * in */
#define KELO_ENVIRONMENT_SHUTDOWN          7  /* NULL: the core asks to be stopped */
#define KELO_ENVIRONMENT_PERFORMANCE_LEVEL 8  /* const unsigned * in: how demanding the core is */
#define KELO_ENVIRONMENT_SYSTEM_DIRECTORY  9  /* const char ** out: the firmware directory */
#define KELO_ENVIRONMENT_SET_PIXEL_FORMAT  10 /* const enum kelo_pixel_format * in */
#define KELO_ENVIRONMENT_SET_INPUT_DESCRIPTORS \
   11 /* const struct kelo_input_descriptor * in, ended by a NULL description */
#define KELO_ENVIRONMENT_SET_KEYBOARD_CALLBACK         12 /* const struct kelo_key_hook * in */
#define KELO_ENVIRONMENT_SET_DISK_CONTROL_INTERFACE    13 /* const struct kelo_disk_ops * in, copied */
#define KELO_ENVIRONMENT_SET_HW_RENDER                 14 /* struct kelo_hw_render_callback * in/out */
#define KELO_ENVIRONMENT_GET_VARIABLE                  15 /* struct kelo_variable * in: key, out: value or NULL */
#define KELO_ENVIRONMENT_SET_VARIABLES                 16 /* const struct kelo_variable * in, ended by a NULL key */
#define KELO_ENVIRONMENT_QUERY_VARIABLES_CHANGED       17 /* bool * out: an option changed since the last GET_VARIABLE */
#define KELO_ENVIRONMENT_SET_SUPPORT_NO_GAME           18 /* const bool * in: the core runs without content */
#define KELO_ENVIRONMENT_QUERY_CORE_PATH               19 /* const char ** out: the core library's path */
#define KELO_ENVIRONMENT_SET_FRAME_TIME_CALLBACK       21 /* const struct kelo_frame_timer * in */
#define KELO_ENVIRONMENT_SET_AUDIO_CALLBACK            22 /* const struct kelo_audio_pump * in */
#define KELO_ENVIRONMENT_GET_RUMBLE_INTERFACE          23 /* struct kelo_rumble_ops * out */
#define KELO_ENVIRONMENT_GET_INPUT_DEVICE_CAPABILITIES 24 /* uint64_t * out: bit n for every device type n served */
#define KELO_ENVIRONMENT_GET_LOG_INTERFACE             27 /* struct kelo_log_callback * out */
#define KELO_ENVIRONMENT_GET_PERF_INTERFACE            28 /* struct kelo_perf_callback * out */
#define KELO_ENVIRONMENT_GET_LOCATION_INTERFACE        29 /* struct kelo_location_ops * in/out */
#define KELO_ENVIRONMENT_CORE_ASSETS_DIRECTORY         30 /* const char ** out, NULL when none is set */
#define KELO_ENVIRONMENT_QUERY_SAVE_DIRECTORY          31 /* const char ** out: where save RAM files go */
#define KELO_ENVIRONMENT_SET_SYSTEM_AV_INFO            32 /* const struct kelo_system_av_info * in: restarts the drivers */
#define KELO_ENVIRONMENT_SET_SUBSYSTEM_INFO            34 /* const struct kelo_subsystem_info * in, ended by a NULL ident */
#define KELO_ENVIRONMENT_SET_CONTROLLER_INFO           35 /* const struct kelo_controller_info * in, ended by NULL types */
#define KELO_ENVIRONMENT_SET_GEOMETRY                  37 /* const struct kelo_game_geometry * in: base size and aspect only */
#define KELO_ENVIRONMENT_GET_USERNAME                  38 /* const char ** out, NULL when none is set */
#define KELO_ENVIRONMENT_GET_LANGUAGE                  39 /* unsigned * out: enum kelo_language */
#define KELO_ENVIRONMENT_SET_STATE_QUIRKS              44 /* const uint64_t * in: what the core's states cannot do */

#define KELO_ENVIRONMENT_SET_HW_RENDER_EXPERIMENTAL (14 | KELO_ENVIRONMENT_EXPERIMENTAL)
/* as SET_HW_RENDER, but only the fields up to depth are read */
#define KELO_ENVIRONMENT_GET_SENSOR_INTERFACE (25 | KELO_ENVIRONMENT_EXPERIMENTAL) /* struct kelo_sensor_ops * out */
#define KELO_ENVIRONMENT_GET_CAMERA_INTERFACE (26 | KELO_ENVIRONMENT_EXPERIMENTAL) /* struct kelo_camera_ops * in/out */
#define KELO_ENVIRONMENT_SET_MEMORY_MAPS \
   (36 | KELO_ENVIRONMENT_EXPERIMENTAL) /* const struct kelo_memory_map * in, copied */
#define KELO_ENVIRONMENT_QUERY_SOFTWARE_FRAMEBUFFER (40 | KELO_ENVIRONMENT_EXPERIMENTAL) /* video driver's own record */
#define KELO_ENVIRONMENT_QUERY_HW_RENDER_INTERFACE \
   (41 | KELO_ENVIRONMENT_EXPERIMENTAL) /* const void ** out, e.g. struct kelo_hw_render_interface_d3d11 */
#define KELO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS (42 | KELO_ENVIRONMENT_EXPERIMENTAL) /* const bool * in */
#define KELO_ENVIRONMENT_SET_HW_RENDER_CONTEXT_NEGOTIATION_INTERFACE \
   (43 | KELO_ENVIRONMENT_EXPERIMENTAL)                                             /* const void * in, kept */
#define KELO_ENVIRONMENT_SET_SHARED_HW_CONTEXT (44 | KELO_ENVIRONMENT_EXPERIMENTAL) /* NULL */
#define KELO_ENVIRONMENT_QUERY_VFS_INTERFACE   (45 | KELO_ENVIRONMENT_EXPERIMENTAL) /* struct kelo_vfs_request * in/out */
#define KELO_ENVIRONMENT_QUERY_LED_INTERFACE   (46 | KELO_ENVIRONMENT_EXPERIMENTAL) /* struct kelo_led_ops * out */
#define KELO_ENVIRONMENT_QUERY_AV_ENABLE       (47 | KELO_ENVIRONMENT_EXPERIMENTAL) /* int * out: KELO_AV_ENABLE_* bits */
#define KELO_ENVIRONMENT_QUERY_MIDI_INTERFACE  (48 | KELO_ENVIRONMENT_EXPERIMENTAL) /* struct kelo_midi_ops * out */
#define KELO_ENVIRONMENT_QUERY_FAST_FORWARD    (49 | KELO_ENVIRONMENT_EXPERIMENTAL) /* bool * out */

#define KELO_ENVIRONMENT_SET_SAVE_STATE_IN_BACKGROUND \
   (2 | KELO_ENVIRONMENT_PRIVATE) /* const bool * in: states may be saved off the main thread */
#define KELO_ENVIRONMENT_QUERY_AUDIO_TOGGLE (3 | KELO_ENVIRONMENT_PRIVATE) /* kelo_audio_toggle_t * out */

/* Bits of QUERY_AV_ENABLE. */
#define KELO_AV_ENABLE_VIDEO              1 /* frames are shown */
#define KELO_AV_ENABLE_AUDIO              2 /* samples are heard */
#define KELO_AV_ENABLE_FAST_SAVESTATES    4 /* states are taken often: keep them cheap */
#define KELO_AV_ENABLE_HARD_DISABLE_AUDIO 8 /* samples are dropped: the core may skip producing them */

/* SET_MESSAGE: a text shown on screen for frames video frames. */
struct kelo_osd_message
{
   const char *msg;
   unsigned frames;
};

/* SET_VARIABLES declares an array ended by a NULL key, each value
 * "Description; first|second|..." with the first choice the default.
 * GET_VARIABLE is given the key and answers the current choice, or NULL. */
struct kelo_variable
{
   const char *key;
   const char *value;
};

/* SET_INPUT_DESCRIPTORS: what a button or axis does in this core. */
struct kelo_input_descriptor
{
   unsigned port;
   unsigned device; /* KELO_DEVICE_JOYPAD or KELO_DEVICE_ANALOG */
   unsigned index;
   unsigned id;
   const char *description;
};

/* Keyboard modifier bits. */
#define KELO_KEYMOD_SHIFT      0x01
#define KELO_KEYMOD_CTRL       0x02
#define KELO_KEYMOD_ALT        0x04
#define KELO_KEYMOD_META       0x08 /* the Windows key */
#define KELO_KEYMOD_CAPSLOCK   0x20
#define KELO_KEYMOD_SCROLLLOCK 0x40

/* One keyboard event: down or up, the core key code, the character
 * (UTF-32, 0 for none) and the KELO_KEYMOD_* bits. */
typedef void(KELO_CALLCONV *kelo_keyboard_event_t)(bool down, unsigned keycode, uint32_t character, uint16_t modifiers);

/* SET_KEYBOARD_CALLBACK. */
struct kelo_key_hook
{
   kelo_keyboard_event_t callback;
};

/* SET_DISK_CONTROL_INTERFACE: the core's disk drive, for cores whose
 * content spans several images. */
struct kelo_disk_ops
{
   bool(KELO_CALLCONV *set_eject_state)(bool ejected);
   bool(KELO_CALLCONV *get_eject_state)(void);
   unsigned(KELO_CALLCONV *get_image_index)(void);
   /* Only while the tray is open. */
   bool(KELO_CALLCONV *set_image_index)(unsigned index);
   unsigned(KELO_CALLCONV *get_num_images)(void);
   /* info NULL removes the image. */
   bool(KELO_CALLCONV *replace_image_index)(unsigned index, const struct kelo_game_info *info);
   /* Adds an empty slot at the end, filled by replace_image_index. */
   bool(KELO_CALLCONV *add_image_index)(void);
};

/* SET_FRAME_TIME_CALLBACK: called before each kelo_run with the time since
 * the previous frame in microseconds (the reference while the front end
 * runs frames faster or slower than real time). */
typedef void(KELO_CALLCONV *kelo_frame_time_t)(int64_t usec);
struct kelo_frame_timer
{
   kelo_frame_time_t callback;
   int64_t reference;
};

/* SET_AUDIO_CALLBACK: the core produces its audio when the audio driver
 * asks for it (callback, on the audio thread) instead of once per frame;
 * set_state tells it when audio output starts (true) and stops. */
struct kelo_audio_pump
{
   void(KELO_CALLCONV *callback)(void);
   void(KELO_CALLCONV *set_state)(bool enabled);
};

/* QUERY_AUDIO_TOGGLE: starts (true) or stops the front end's audio output. */
typedef bool(KELO_CALLCONV *kelo_audio_toggle_t)(bool enable);

/* SET_CONTROLLER_INFO: per port the device types the core can plug in, one
 * entry per port, ended by an entry whose types are NULL. */
struct kelo_controller_type
{
   const char *desc;
   unsigned id; /* a KELO_DEVICE_* value or a core-defined subtype */
};
struct kelo_controller_info
{
   const struct kelo_controller_type *types;
   unsigned num_types;
};

/* SET_SUBSYSTEM_INFO: kinds of content that take several files at once
 * (kelo_load_game_special). An array ended by an entry whose ident is NULL. */
struct kelo_subsystem_memory_info
{
   const char *extension; /* the save file's extension */
   unsigned type;         /* the memory id for kelo_get_memory_data */
};
struct kelo_subsystem_rom_info
{
   const char *label;
   const char *extension_list;
   bool need_fullpath;
   bool no_extract;
   bool required;
   const struct kelo_subsystem_memory_info *memory_list;
   unsigned memory_count;
};
struct kelo_subsystem_info
{
   const char *label;
   const char *ident;
   const struct kelo_subsystem_rom_info *slots;
   unsigned slot_count;
   unsigned id; /* the game_type of kelo_load_game_special */
};

/* SET_MEMORY_MAPS: the core's address space, so that cheats and the
 * memory search reach its memory. The front end copies the descriptors;
 * the memory they point at must stay valid while content is loaded. */
#define KELO_MEMDESC_CONST      (1 << 0) /* read-only */
#define KELO_MEMDESC_BIGENDIAN  (1 << 1)
#define KELO_MEMDESC_SYSTEM_RAM (1 << 2) /* searched by the cheat search */
#define KELO_MEMDESC_ALIGN_2    (1 << 16)
#define KELO_MEMDESC_ALIGN_4    (2 << 16)
#define KELO_MEMDESC_ALIGN_8    (3 << 16)
#define KELO_MEMDESC_MINSIZE_2  (1 << 24)
#define KELO_MEMDESC_MINSIZE_4  (2 << 24)
#define KELO_MEMDESC_MINSIZE_8  (3 << 24)
struct kelo_memory_descriptor
{
   uint64_t flags;        /* KELO_MEMDESC_* */
   void *ptr;             /* the first byte of the block */
   size_t offset;         /* where start maps to inside ptr */
   size_t start;          /* the first address of the block */
   size_t select;         /* address bits that must equal start; 0: computed from len */
   size_t disconnect;     /* address bits that do not reach the block */
   size_t len;            /* bytes; 0: computed from select */
   const char *addrspace; /* a name for the address space, or NULL */
};
struct kelo_memory_map
{
   const struct kelo_memory_descriptor *descriptors;
   unsigned num_descriptors;
};

/* ------------------------------------------------------------------------
 * Hardware rendering
 * ------------------------------------------------------------------------ */

#define KELO_HW_CONTEXT_NONE    0
#define KELO_HW_CONTEXT_VULKAN  6
#define KELO_HW_CONTEXT_DIRECTX 7 /* version_major 11: Direct3D 11 */

/* The all-ones frame pointer: the core drew the frame itself. */
#define KELO_HW_FRAME_BUFFER_VALID ((void *)-1)

typedef void(KELO_CALLCONV *kelo_hw_context_reset_t)(void);
typedef uintptr_t(KELO_CALLCONV *kelo_hw_get_current_framebuffer_t)(void);
typedef void(KELO_CALLCONV *kelo_proc_address_t)(void);
typedef kelo_proc_address_t(KELO_CALLCONV *kelo_hw_get_proc_address_t)(const char *sym);

/* SET_HW_RENDER: the core renders through a graphics API. The core fills
 * everything but the two front-end functions; context_reset is called when
 * the context is (re)created and context_destroy before it goes away. */
struct kelo_hw_render_callback
{
   unsigned context_type; /* KELO_HW_CONTEXT_* */
   kelo_hw_context_reset_t context_reset;
   kelo_hw_get_current_framebuffer_t get_current_framebuffer; /* filled by the front end */
   kelo_hw_get_proc_address_t get_proc_address;               /* filled by the front end */
   bool depth;
   bool stencil;
   bool bottom_left_origin;
   unsigned version_major;
   unsigned version_minor;
   bool cache_context; /* keep the context over a video driver restart */
   kelo_hw_context_reset_t context_destroy;
   bool debug_context;
};

/* QUERY_HW_RENDER_INTERFACE with a Direct3D 11 context. The Direct3D types
 * are opaque here; a core includes <d3d11.h> and casts. */
#define KELO_HW_RENDER_INTERFACE_D3D11         3
#define KELO_HW_RENDER_INTERFACE_D3D11_VERSION 1
struct ID3D11Device;
struct ID3D11DeviceContext;
/* D3DCompile of the front end's HLSL compiler: (source, size, file name,
 * macros, include, entry point, target, flags1, flags2, code out, errors
 * out) -> HRESULT. */
typedef long(__stdcall *kelo_d3d_compile_t)(const void *src, size_t src_size, const char *file_name,
                                            const void *defines, void *include, const char *entrypoint,
                                            const char *target, unsigned flags1, unsigned flags2, void **code,
                                            void **error_msgs);
struct kelo_hw_render_interface_d3d11
{
   uint32_t interface_type;    /* KELO_HW_RENDER_INTERFACE_D3D11 */
   uint32_t interface_version; /* KELO_HW_RENDER_INTERFACE_D3D11_VERSION */
   void *handle;               /* the video driver's own, passed back to nothing */
   struct ID3D11Device *device;
   struct ID3D11DeviceContext *context;
   int feature_level; /* D3D_FEATURE_LEVEL */
   kelo_d3d_compile_t d3d_compile;
};

/* ------------------------------------------------------------------------
 * Front-end services handed to the core
 * ------------------------------------------------------------------------ */

/* GET_LOG_INTERFACE: printf-style lines into the front end's log, shown
 * when the level reaches the user's core log level. */
enum kelo_log_level
{
   KELO_LOG_DEBUG = 0,
   KELO_LOG_INFO = 1,
   KELO_LOG_WARN = 2,
   KELO_LOG_ERROR = 3
};
typedef void(KELO_CALLCONV *kelo_log_printf_t)(enum kelo_log_level level, const char *fmt, ...);
struct kelo_log_callback
{
   kelo_log_printf_t log;
};

/* GET_PERF_INTERFACE. A counter belongs to the core; it registers it once,
 * then brackets the measured code with start and stop. The front end counts
 * only while the user has performance counters switched on. */
struct kelo_perf_counter
{
   const char *ident;
   uint64_t start;
   uint64_t total;
   uint64_t call_count;
   bool registered;
};
typedef int64_t(KELO_CALLCONV *kelo_perf_get_time_usec_t)(void); /* monotonic microseconds */
typedef uint64_t(KELO_CALLCONV *kelo_get_cpu_features_t)(void);  /* feature bits; 0: none known */
typedef int64_t(KELO_CALLCONV *kelo_perf_get_counter_t)(void);   /* the counters' tick */
typedef void(KELO_CALLCONV *kelo_perf_register_t)(struct kelo_perf_counter *counter);
typedef void(KELO_CALLCONV *kelo_perf_start_t)(struct kelo_perf_counter *counter);
typedef void(KELO_CALLCONV *kelo_perf_stop_t)(struct kelo_perf_counter *counter);
typedef void(KELO_CALLCONV *kelo_perf_log_t)(void);
struct kelo_perf_callback
{
   kelo_perf_get_time_usec_t get_time_usec;
   kelo_get_cpu_features_t get_cpu_features;
   kelo_perf_get_counter_t get_perf_counter;
   kelo_perf_register_t perf_register;
   kelo_perf_start_t perf_start;
   kelo_perf_stop_t perf_stop;
   kelo_perf_log_t perf_log;
};

/* GET_RUMBLE_INTERFACE. */
enum kelo_rumble_effect
{
   KELO_RUMBLE_STRONG = 0,
   KELO_RUMBLE_WEAK = 1
};
struct kelo_rumble_ops
{
   bool(KELO_CALLCONV *set_rumble_state)(unsigned port, enum kelo_rumble_effect effect, uint16_t strength);
};

/* GET_SENSOR_INTERFACE: actions and ids are the input driver's. */
struct kelo_sensor_ops
{
   bool(KELO_CALLCONV *set_sensor_state)(unsigned port, unsigned action, unsigned rate);
   float(KELO_CALLCONV *get_sensor_input)(unsigned port, unsigned id);
};

/* GET_CAMERA_INTERFACE: the core fills caps, width, height and its own
 * functions; the front end fills start and stop and delivers frames
 * through one of the two frame functions once per kelo_run. */
struct kelo_camera_ops
{
   uint64_t caps; /* which frame functions the core accepts; 0: no camera wanted */
   unsigned width;
   unsigned height;
   bool(KELO_CALLCONV *start)(void);
   void(KELO_CALLCONV *stop)(void);
   void(KELO_CALLCONV *frame_raw_framebuffer)(const uint32_t *buffer, unsigned width, unsigned height, size_t pitch);
   void(KELO_CALLCONV *frame_opengl_texture)(unsigned texture_id, unsigned texture_target, const float *affine);
   void(KELO_CALLCONV *initialized)(void);
   void(KELO_CALLCONV *deinitialized)(void);
};

/* GET_LOCATION_INTERFACE: the front end fills the first four, the core the
 * two notifications. */
struct kelo_location_ops
{
   bool(KELO_CALLCONV *start)(void);
   void(KELO_CALLCONV *stop)(void);
   bool(KELO_CALLCONV *get_position)(double *latitude, double *longitude, double *horizontal_accuracy,
                                     double *vertical_accuracy);
   void(KELO_CALLCONV *set_interval)(unsigned interval_ms, unsigned interval_distance);
   void(KELO_CALLCONV *initialized)(void);
   void(KELO_CALLCONV *deinitialized)(void);
};

/* QUERY_LED_INTERFACE. */
struct kelo_led_ops
{
   void(KELO_CALLCONV *set_led_state)(int led, int state);
};

/* QUERY_MIDI_INTERFACE: one byte at a time; write's delta time is in
 * microseconds since the previous byte. */
struct kelo_midi_ops
{
   bool(KELO_CALLCONV *input_enabled)(void);
   bool(KELO_CALLCONV *output_enabled)(void);
   bool(KELO_CALLCONV *read)(uint8_t *byte);
   bool(KELO_CALLCONV *write)(uint8_t byte, uint32_t delta_time);
   bool(KELO_CALLCONV *flush)(void);
};

/* ------------------------------------------------------------------------
 * Virtual file system
 *
 * The front end hands a core a table of file and directory operations so
 * that the core reaches files the same way the front end does (UTF-8 paths,
 * 64-bit sizes and offsets). A core states the lowest version it needs; the
 * front end provides version KELO_VFS_INTERFACE_VERSION and refuses higher
 * requests. Slots are only ever added at the end, so a table of a newer
 * version serves every older one.
 * ------------------------------------------------------------------------ */

#define KELO_VFS_INTERFACE_VERSION 3

/* Open modes (the mode argument of open). */
#define KELO_VFS_MODE_READ       1 /* an existing file, read only */
#define KELO_VFS_MODE_WRITE      2 /* created or truncated, write only */
#define KELO_VFS_MODE_READ_WRITE 3 /* created or truncated, read and write */
/* Added to KELO_VFS_MODE_WRITE or KELO_VFS_MODE_READ_WRITE (modes 6 and 7):
 * an existing file, read and write, not truncated. Modes 0, 4, 5 and 8 and
 * above make open fail. */
#define KELO_VFS_MODE_UPDATE_EXISTING 4

/* Open hints (the hints argument of open); other bits are ignored. */
#define KELO_VFS_HINT_NONE       0
#define KELO_VFS_HINT_UNBUFFERED 0x100 /* no stream buffer: every read and write goes to the system */

/* Seek origins (the whence argument of seek). */
#define KELO_VFS_SEEK_START   0
#define KELO_VFS_SEEK_CURRENT 1
#define KELO_VFS_SEEK_END     2

/* Bits of the stat result; 0 means the path does not exist. */
#define KELO_VFS_STAT_VALID     1
#define KELO_VFS_STAT_DIRECTORY 2

/* Results of mkdir besides 0 (created). */
#define KELO_VFS_MKDIR_FAILED (-1)
#define KELO_VFS_MKDIR_EXISTS (-2)

/* Opaque handles of an open file and of a directory listing. */
struct kelo_vfs_file_handle;
struct kelo_vfs_dir_handle;

/* The path the file was opened with. */
typedef const char *(*kelo_vfs_get_path_t)(struct kelo_vfs_file_handle *stream);
/* A new handle, or NULL when the file cannot be opened in that mode. */
typedef struct kelo_vfs_file_handle *(*kelo_vfs_open_t)(const char *path, unsigned mode, unsigned hints);
/* Closes and releases the handle: 0, or -1 when the close failed (the handle is released all the same). */
typedef int (*kelo_vfs_close_t)(struct kelo_vfs_file_handle *stream);
/* The file's size when it was opened (writes do not change it). */
typedef int64_t (*kelo_vfs_size_t)(struct kelo_vfs_file_handle *stream);
/* The current position, or -1. */
typedef int64_t (*kelo_vfs_tell_t)(struct kelo_vfs_file_handle *stream);
/* 0 on success, -1 on failure. */
typedef int64_t (*kelo_vfs_seek_t)(struct kelo_vfs_file_handle *stream, int64_t offset, int whence);
/* The count of bytes read (0 at the end of the file), or -1. */
typedef int64_t (*kelo_vfs_read_t)(struct kelo_vfs_file_handle *stream, void *buffer, uint64_t length);
/* The count of bytes written, or -1 when not every byte could be written. */
typedef int64_t (*kelo_vfs_write_t)(struct kelo_vfs_file_handle *stream, const void *buffer, uint64_t length);
/* 0 on success, -1 on failure. */
typedef int (*kelo_vfs_flush_t)(struct kelo_vfs_file_handle *stream);
/* 0 on success, -1 on failure. */
typedef int (*kelo_vfs_remove_t)(const char *path);
/* 0 on success, -1 on failure. */
typedef int (*kelo_vfs_rename_t)(const char *old_path, const char *new_path);
/* Sets the file's length: 0 on success, -1 on failure. */
typedef int64_t (*kelo_vfs_truncate_t)(struct kelo_vfs_file_handle *stream, int64_t length);
/* KELO_VFS_STAT_* bits, 0 when the path does not exist. size, when not
 * NULL, receives the file's size (INT32_MAX for larger files). */
typedef int (*kelo_vfs_stat_t)(const char *path, int32_t *size);
/* Creates one directory (not its parents): 0, KELO_VFS_MKDIR_EXISTS or KELO_VFS_MKDIR_FAILED. */
typedef int (*kelo_vfs_mkdir_t)(const char *dir);
/* Starts listing a directory, or NULL. include_hidden is accepted and has no effect. */
typedef struct kelo_vfs_dir_handle *(*kelo_vfs_opendir_t)(const char *dir, bool include_hidden);
/* Moves to the next entry ("." and ".." included); false at the end. */
typedef bool (*kelo_vfs_readdir_t)(struct kelo_vfs_dir_handle *dirstream);
/* The current entry's name, valid until the next readdir. */
typedef const char *(*kelo_vfs_dirent_get_name_t)(struct kelo_vfs_dir_handle *dirstream);
/* True when the current entry is a directory. */
typedef bool (*kelo_vfs_dirent_is_dir_t)(struct kelo_vfs_dir_handle *dirstream);
/* Ends the listing and releases the handle: 0, or -1 for NULL. */
typedef int (*kelo_vfs_closedir_t)(struct kelo_vfs_dir_handle *dirstream);

/* Version 3: nineteen slots in this order. */
struct kelo_vfs_interface
{
   kelo_vfs_get_path_t get_path;
   kelo_vfs_open_t open;
   kelo_vfs_close_t close;
   kelo_vfs_size_t size;
   kelo_vfs_tell_t tell;
   kelo_vfs_seek_t seek;
   kelo_vfs_read_t read;
   kelo_vfs_write_t write;
   kelo_vfs_flush_t flush;
   kelo_vfs_remove_t remove;
   kelo_vfs_rename_t rename;
   kelo_vfs_truncate_t truncate;
   kelo_vfs_stat_t stat;
   kelo_vfs_mkdir_t mkdir;
   kelo_vfs_opendir_t opendir;
   kelo_vfs_readdir_t readdir;
   kelo_vfs_dirent_get_name_t dirent_get_name;
   kelo_vfs_dirent_is_dir_t dirent_is_dir;
   kelo_vfs_closedir_t closedir;
};

/* QUERY_VFS_INTERFACE: the core states the lowest version it needs and
 * receives the version given and the table (NULL when refused). */
struct kelo_vfs_request
{
   unsigned required_interface_version;
   const struct kelo_vfs_interface *iface;
};

#ifdef __cplusplus
}
#endif

#endif
