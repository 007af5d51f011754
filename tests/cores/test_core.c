/* A core of the project's own, built against kelora.h like any core from
 * elsewhere. It writes one line per call into the file named by the
 * environment variable TEST_CORE_LOG (nothing without it), draws a known
 * picture, plays a known tone, keeps save RAM and serialises its state.
 *
 * Configuration, read when the front end calls kelo_set_environment:
 *   TEST_CORE_NO_GAME=1       declares SET_SUPPORT_NO_GAME
 *   TEST_CORE_ACHIEVEMENTS=1  declares SET_SUPPORT_ACHIEVEMENTS
 *   TEST_CORE_EXTENSIONS=list its content extensions (default "bin|rom")
 *   TEST_CORE_FULLPATH=1      asks for content paths instead of data
 *   TEST_CORE_SUBSYSTEMS=n    declares n subsystems (at most 32) ...
 *   TEST_CORE_SUBSYSTEM_ROMS=m ... of m content slots each (at most 16)
 *   TEST_CORE_SRAM_SIZE=n     bytes of save RAM (default 8192, at most 65536)
 *   TEST_CORE_STATE_SIZE=0    no serialisable state
 *   TEST_CORE_STATE_PADDING=n n more bytes of state (at most 1048576), all of
 *                             which change every frame
 *   TEST_CORE_SRAM_COUNTER=1  save RAM keeps a counter in place of the pattern
 *   TEST_CORE_LOG_INPUT=1     logs "input <frame> <mask>" (mask in hex) on each
 *                             frame where user 1's pad (ids 0-15) changed
 *   TEST_CORE_LOG_DIRS=1      asks for the system and save directories when
 *                             loading content and logs "system_directory
 *                             <path>" and "save_directory <path>" ("(none)"
 *                             for an unanswered request)
 *   TEST_CORE_LOG_QUERIES=1   asks QUERY_AV_ENABLE and QUERY_VARIABLES_CHANGED
 *                             in each kelo_run and logs "queries run <frame>
 *                             av <bits> changed <0|1>", and QUERY_AV_ENABLE in
 *                             each (un)serialise: "queries save|load av <bits>"
 *   TEST_CORE_BLACK=1         draws a black picture, for tests that read the
 *                             front end's text off the screen
 *   TEST_CORE_MESSAGE=text    shows text (UTF-8) on screen through SET_MESSAGE,
 *                             sent on the first frame and every second after,
 *                             each for two seconds, so it stays while the core
 *                             runs
 *   TEST_CORE_RAM_ROW=1       draws a band of 20 cells, 16 pixels square, over
 *                             the picture's top: cells 0-15 hold system RAM
 *                             bytes 0-15, cells 16-19 the sum of the pad masks
 *                             (little-endian), each as the blue of its cell,
 *                             and logs "ram <frame> <bytes 0-15 in hex>"
 *   TEST_CORE_RAM_RESET=1     sets system RAM byte 0 back to 0 once the frame
 *                             is drawn, so a value written between frames
 *                             shows only while something writes it again
 *   TEST_CORE_MEMORY_MAP=1    declares a memory map of two system-memory
 *                             blocks of odd length: RAM bytes 0-4 and 8-10
 *   TEST_CORE_RIGHT_HZ=n      the right channel's tone is n Hz (1 to 24000,
 *                             whole Hz) in place of 440 Hz, so that a
 *                             recording shows the channels' order
 *   TEST_CORE_MEMORY_MAP=2    declares a memory map for address lookups:
 *                             RAM bytes 0-255 at address 0, and bytes
 *                             256-271 at 0x1000 through a block whose data
 *                             is the RAM's start and whose offset is 256
 *                             (for a system RAM of at least 272 bytes)
 *   TEST_CORE_SYSTEM_RAM_SIZE=n bytes of system RAM (default 256, at most
 *                             65536)
 *   TEST_CORE_RAM_COUNTER=1   system RAM's first four bytes hold the number
 *                             of frames run since the start or the last
 *                             reset (32-bit little-endian), written at the
 *                             end of each frame
 *   TEST_CORE_MIDI=1          asks for the MIDI interface when loading
 *                             content ("midi interface <0|1>"), then each
 *                             frame writes a note-on (90 3C 64) and a SysEx
 *                             (F0 7D 01 F7), flushes, and logs "midi
 *                             <frame> in <0|1> out <0|1> write <one 0|1 a
 *                             byte> flush <0|1>"
 *   TEST_CORE_LED=n           asks for the LED interface when loading content
 *                             ("led interface <0|1>"), then switches LED 0 on
 *                             and off every n frames, logging "led <frame>
 *                             <0|1>" at each switch
 * What it hands the front end, each logged when the front end calls it:
 *   TEST_CORE_AUDIO_CALLBACK=1 an audio callback (the tone is made there, on
 *                             the audio thread, not in kelo_run)
 *   TEST_CORE_KEYBOARD=1      a keyboard callback
 *   TEST_CORE_FRAME_TIME=1    a frame-time callback
 *   TEST_CORE_CAMERA=1        a camera interface with its start and end
 *                             callbacks
 *   TEST_CORE_PERF=1          a performance counter of its own, registered
 *                             at kelo_init
 *   TEST_CORE_STATE_IN_BACKGROUND=1 states may be saved off the main thread
 *   TEST_CORE_SERIALIZE_DELAY_MS=n  kelo_serialize takes n ms
 *   TEST_CORE_OPTIONS=1       declares two options: "test_core_speed"
 *                             (normal, fast, slow) and "test_core_palette"
 *                             (warm, cold)
 * Any call that reaches the core after kelo_deinit logs "after deinit: "
 * and its name.
 * Build variants: TEST_CORE_OMIT_MEMORY_SIZE (lacks the last entry point),
 * TEST_CORE_API_VERSION (what kelo_api_version answers),
 * TEST_CORE_REFUSE_CONTENT (kelo_load_game fails).
 *
 * Picture: 320x240 XRGB8888, pixel (x, y) = 0x00RRGGBB with RR = x & 0xFF,
 * GG = y & 0xFF, BB = frame & 0xFF. Tone: 800 stereo frames per kelo_run
 * of a 440 Hz sine (the right channel's as TEST_CORE_RIGHT_HZ says) at
 * amplitude 10000, 48000 Hz. Save RAM: byte i holds
 * (i + frame) & 0xFF after each frame; system RAM (memory id 2) starts
 * zeroed and only the front end writes it (but for the RAM counter); with
 * the save RAM counter, its first four
 * bytes are a 32-bit little-endian count of all frames run on it, carried
 * over through the save file. State: "TCST", the frame count
 * (32-bit little-endian) and the sum of the joypad masks read so far,
 * then the padding, byte i holding (i + frame) & 0xFF.
 * With TEST_CORE_LOG_CRC=1, content handed over as data is logged with its
 * CRC-32 ("content crc") after the load's environment calls; with
 * TEST_CORE_LOG_STATE=1 each state serialised is logged with its size and
 * CRC-32 ("state SIZE CRC").
 * For netplay: TEST_CORE_FOLD_PORTS=1 folds ports 0 and 1's masks into
 * the state in their order (sum = (sum * 31 + port 0) * 131 + port 1) in
 * place of the order-free sum of port 0's; TEST_CORE_LOG_FRAMES=1 logs
 * "state <frame> <crc>" after each frame, the frame count it ends at and
 * the CRC-32 of the state as serialised then (a frame run again logs
 * again); TEST_CORE_CHANGE_AT=n flips bits of the sum whenever a frame
 * ends at frame count n, so that this instance alone leaves the game;
 * TEST_CORE_CHANGE_AFTER_LOAD=n does so n frames after the frame of the
 * first state loaded. */
#define KELO_BUILDING_CORE
#include "kelora.h"

#include <windows.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef TEST_CORE_API_VERSION
#define TEST_CORE_API_VERSION KELO_API_VERSION
#endif

#define WIDTH             320
#define HEIGHT            240
#define AUDIO_RATE        48000
#define FRAMES_PER_RUN    800
#define STATE_SIZE        12
#define STATE_PADDING_MAX 1048576
#define SYSTEM_RAM_MAX    65536
#define RAM_ROW_CELLS     20
#define RAM_ROW_CELL      16

static kelo_environment_t environ_cb;
static kelo_video_refresh_t video_cb;
static kelo_audio_sample_t audio_cb;
static kelo_audio_sample_batch_t audio_batch_cb;
static kelo_input_poll_t input_poll_cb;
static kelo_input_state_t input_state_cb;

static uint32_t frame_buffer[WIDTH * HEIGHT];
static int16_t audio_buffer[FRAMES_PER_RUN * 2];
static uint8_t *save_ram;
static size_t save_ram_size = 8192;
static uint8_t rtc[16];
static uint8_t system_ram[SYSTEM_RAM_MAX];
static size_t system_ram_size = 256;
static bool ram_counter;
static uint32_t frame_count;
static uint32_t input_sum;
static uint64_t tone_phase;
static unsigned right_tone_hz = 440;
static bool midi_wanted;
static unsigned led_period;
static struct kelo_led_ops led;
static struct kelo_midi_ops midi;
static bool state_enabled = true;
static size_t state_padding;
static bool sram_counter;
static bool log_input;
static bool log_queries;
static bool black_picture;
static char osd_message[1024];
static bool ram_row;
static bool ram_reset;
static unsigned memory_map;
static uint32_t last_mask;
static bool fold_ports;
static bool log_frames;
static uint32_t change_at;
static uint32_t change_after_load;

static bool audio_by_callback;
static unsigned serialize_delay_ms;
static struct kelo_perf_callback perf;
static struct kelo_perf_counter run_counter = {.ident = "test core run"};

static struct kelo_subsystem_rom_info subsystem_roms[16];
static struct kelo_subsystem_info subsystems[33];
static char subsystem_names[32][2][24];

/* Read through the process environment, not the C runtime's copy, so that
 * a test that sets a variable after start-up reaches the core. Calls come
 * from the front end's threads too: each caller brings its own buffer. */
static const char *env_text(const char *name, char *value, DWORD size)
{
   DWORD length = GetEnvironmentVariableA(name, value, size);
   if (length == 0 || length >= size)
      return NULL;
   return value;
}

/* One line at a time, whichever thread writes it. */
static SRWLOCK log_lock = SRWLOCK_INIT;
static bool deinited;

static void call_log(const char *format, ...)
{
   char path[1024];
   if (!env_text("TEST_CORE_LOG", path, sizeof(path)) || !*path)
      return;
   char line[1024];
   va_list args;
   va_start(args, format);
   vsnprintf(line, sizeof(line), format, args);
   va_end(args);
   AcquireSRWLockExclusive(&log_lock);
   FILE *file = fopen(path, "ab");
   if (file)
   {
      fprintf(file, "%s%s\n", deinited ? "after deinit: " : "", line);
      fclose(file);
   }
   ReleaseSRWLockExclusive(&log_lock);
}

/* A text of any script: read as UTF-16 and handed on as UTF-8, which the
 * ANSI form of the call would not keep. */
static void env_utf8(const char *name, char *value, int size)
{
   wchar_t wide_name[64], wide[1024];
   value[0] = '\0';
   if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wide_name, 64))
      return;
   DWORD length = GetEnvironmentVariableW(wide_name, wide, 1024);
   if (length == 0 || length >= 1024 || !WideCharToMultiByte(CP_UTF8, 0, wide, -1, value, size, NULL, NULL))
      value[0] = '\0';
}

static unsigned env_number(const char *name, unsigned fallback)
{
   char value[64];
   const char *text = env_text(name, value, sizeof(value));
   if (!text || !*text)
      return fallback;
   return (unsigned)strtoul(text, NULL, 0);
}

static bool send(unsigned cmd, void *data)
{
   bool answer = environ_cb && environ_cb(cmd, data);
   call_log("env %u %d", cmd, answer ? 1 : 0);
   return answer;
}

static void declare_subsystems(unsigned count, unsigned roms)
{
   if (count > 32)
      count = 32;
   if (roms > 16)
      roms = 16;
   for (unsigned r = 0; r < roms; r++)
   {
      subsystem_roms[r].label = "Slot";
      subsystem_roms[r].extension_list = "bin";
      subsystem_roms[r].required = r == 0;
   }
   for (unsigned i = 0; i < count; i++)
   {
      snprintf(subsystem_names[i][0], sizeof(subsystem_names[i][0]), "Subsystem %u", i);
      snprintf(subsystem_names[i][1], sizeof(subsystem_names[i][1]), "sub%u", i);
      subsystems[i].label = subsystem_names[i][0];
      subsystems[i].ident = subsystem_names[i][1];
      subsystems[i].slots = subsystem_roms;
      subsystems[i].slot_count = roms;
      subsystems[i].id = 0x100 + i;
   }
   memset(&subsystems[count], 0, sizeof(subsystems[count]));
   send(KELO_ENVIRONMENT_SET_SUBSYSTEM_INFO, subsystems);
}

/* Callbacks called every frame or all the time log their first call and
 * every call after kelo_deinit. */
static void callback_seen(const char *name, bool *seen)
{
   if (!*seen || deinited)
      call_log("%s", name);
   *seen = true;
}

static void play_tone(void);

static void KELO_CALLCONV audio_callback(void)
{
   static bool seen;
   callback_seen("audio callback", &seen);
   play_tone();
}

static void KELO_CALLCONV audio_set_state(bool enabled)
{
   call_log("audio set_state %d", enabled ? 1 : 0);
}

static void KELO_CALLCONV keyboard_event(bool down, unsigned keycode, uint32_t character, uint16_t modifiers)
{
   (void)character;
   (void)modifiers;
   call_log("key %d %u", down ? 1 : 0, keycode);
}

static void KELO_CALLCONV frame_time(int64_t usec)
{
   static bool seen;
   (void)usec;
   callback_seen("frame time", &seen);
}

static void KELO_CALLCONV camera_initialized(void)
{
   call_log("camera initialized");
}

static void KELO_CALLCONV camera_deinitialized(void)
{
   call_log("camera deinitialized");
}

/* The callbacks that the front end keeps and calls later. A refused
 * request (the front end's information-only query of a running core)
 * keeps what the core had. */
static void hand_over_callbacks(void)
{
   struct kelo_audio_pump pump = {audio_callback, audio_set_state};
   if (!env_number("TEST_CORE_AUDIO_CALLBACK", 0))
      audio_by_callback = false;
   else if (send(KELO_ENVIRONMENT_SET_AUDIO_CALLBACK, &pump))
      audio_by_callback = true;
   if (env_number("TEST_CORE_KEYBOARD", 0))
   {
      struct kelo_key_hook hook = {keyboard_event};
      send(KELO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &hook);
   }
   if (env_number("TEST_CORE_FRAME_TIME", 0))
   {
      struct kelo_frame_timer timer = {frame_time, 16667};
      send(KELO_ENVIRONMENT_SET_FRAME_TIME_CALLBACK, &timer);
   }
   if (env_number("TEST_CORE_CAMERA", 0))
   {
      struct kelo_camera_ops camera;
      memset(&camera, 0, sizeof(camera));
      camera.caps = 1;
      camera.width = 64;
      camera.height = 48;
      camera.initialized = camera_initialized;
      camera.deinitialized = camera_deinitialized;
      send(KELO_ENVIRONMENT_GET_CAMERA_INTERFACE, &camera);
   }
   struct kelo_perf_callback granted;
   memset(&granted, 0, sizeof(granted));
   if (!env_number("TEST_CORE_PERF", 0))
      perf = granted;
   else if (send(KELO_ENVIRONMENT_GET_PERF_INTERFACE, &granted))
      perf = granted;
   serialize_delay_ms = env_number("TEST_CORE_SERIALIZE_DELAY_MS", 0);
}

KELO_API void kelo_set_environment(kelo_environment_t cb)
{
   environ_cb = cb;
   call_log("kelo_set_environment");
   struct kelo_log_callback log = {NULL};
   send(KELO_ENVIRONMENT_GET_LOG_INTERFACE, &log);
   if (env_number("TEST_CORE_NO_GAME", 0))
   {
      bool yes = true;
      send(KELO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &yes);
   }
   if (env_number("TEST_CORE_ACHIEVEMENTS", 0))
   {
      bool yes = true;
      send(KELO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS, &yes);
   }
   if (env_number("TEST_CORE_OPTIONS", 0))
   {
      static const struct kelo_variable options[] = {
         {"test_core_speed", "Speed; normal|fast|slow"},
         {"test_core_palette", "Palette; warm|cold"},
         {NULL, NULL},
      };
      send(KELO_ENVIRONMENT_SET_VARIABLES, (void *)options);
   }
   unsigned count = env_number("TEST_CORE_SUBSYSTEMS", 0);
   if (count)
      declare_subsystems(count, env_number("TEST_CORE_SUBSYSTEM_ROMS", 1));
   save_ram_size = env_number("TEST_CORE_SRAM_SIZE", 8192);
   if (save_ram_size > 65536)
      save_ram_size = 65536;
   state_enabled = env_number("TEST_CORE_STATE_SIZE", STATE_SIZE) != 0;
   state_padding = env_number("TEST_CORE_STATE_PADDING", 0);
   if (state_padding > STATE_PADDING_MAX)
      state_padding = STATE_PADDING_MAX;
   sram_counter = env_number("TEST_CORE_SRAM_COUNTER", 0) != 0;
   log_input = env_number("TEST_CORE_LOG_INPUT", 0) != 0;
   fold_ports = env_number("TEST_CORE_FOLD_PORTS", 0) != 0;
   log_frames = env_number("TEST_CORE_LOG_FRAMES", 0) != 0;
   change_at = (uint32_t)env_number("TEST_CORE_CHANGE_AT", 0);
   change_after_load = (uint32_t)env_number("TEST_CORE_CHANGE_AFTER_LOAD", 0);
   log_queries = env_number("TEST_CORE_LOG_QUERIES", 0) != 0;
   black_picture = env_number("TEST_CORE_BLACK", 0) != 0;
   env_utf8("TEST_CORE_MESSAGE", osd_message, sizeof(osd_message));
   ram_row = env_number("TEST_CORE_RAM_ROW", 0) != 0;
   ram_reset = env_number("TEST_CORE_RAM_RESET", 0) != 0;
   memory_map = env_number("TEST_CORE_MEMORY_MAP", 0);
   system_ram_size = env_number("TEST_CORE_SYSTEM_RAM_SIZE", 256);
   if (system_ram_size > SYSTEM_RAM_MAX)
      system_ram_size = SYSTEM_RAM_MAX;
   ram_counter = env_number("TEST_CORE_RAM_COUNTER", 0) != 0;
   right_tone_hz = env_number("TEST_CORE_RIGHT_HZ", 440);
   if (right_tone_hz == 0 || right_tone_hz > AUDIO_RATE / 2)
      right_tone_hz = 440;
   midi_wanted = env_number("TEST_CORE_MIDI", 0) != 0;
   led_period = env_number("TEST_CORE_LED", 0);
   hand_over_callbacks();
}

KELO_API void kelo_set_video_refresh(kelo_video_refresh_t cb)
{
   video_cb = cb;
   call_log("kelo_set_video_refresh");
}

KELO_API void kelo_set_audio_sample(kelo_audio_sample_t cb)
{
   audio_cb = cb;
   call_log("kelo_set_audio_sample");
}

KELO_API void kelo_set_audio_sample_batch(kelo_audio_sample_batch_t cb)
{
   audio_batch_cb = cb;
   call_log("kelo_set_audio_sample_batch");
}

KELO_API void kelo_set_input_poll(kelo_input_poll_t cb)
{
   input_poll_cb = cb;
   call_log("kelo_set_input_poll");
}

KELO_API void kelo_set_input_state(kelo_input_state_t cb)
{
   input_state_cb = cb;
   call_log("kelo_set_input_state");
}

KELO_API void kelo_init(void)
{
   deinited = false;
   call_log("kelo_init");
   if (perf.perf_register)
      perf.perf_register(&run_counter);
   save_ram = (uint8_t *)calloc(save_ram_size ? save_ram_size : 1, 1);
   memset(system_ram, 0, sizeof(system_ram));
   frame_count = 0;
   input_sum = 0;
   last_mask = 0;
   tone_phase = 0;
}

KELO_API void kelo_deinit(void)
{
   call_log("kelo_deinit");
   free(save_ram);
   save_ram = NULL;
   deinited = true;
}

KELO_API unsigned kelo_api_version(void)
{
   call_log("kelo_api_version");
   return TEST_CORE_API_VERSION;
}

KELO_API void kelo_get_system_info(struct kelo_system_info *info)
{
   call_log("kelo_get_system_info");
   memset(info, 0, sizeof(*info));
   info->core_name = "test core";
   info->core_version = "1.0";
   /* Kept for the caller: the front end may read the text later. */
   static char extensions[256];
   if (!env_text("TEST_CORE_EXTENSIONS", extensions, sizeof(extensions)))
      strcpy(extensions, "bin|rom");
   info->extension_list = extensions;
   info->need_fullpath = env_number("TEST_CORE_FULLPATH", 0) != 0;
}

KELO_API void kelo_get_system_av_info(struct kelo_system_av_info *info)
{
   call_log("kelo_get_system_av_info");
   info->geometry.base_w = WIDTH;
   info->geometry.base_h = HEIGHT;
   info->geometry.max_w = WIDTH;
   info->geometry.max_h = HEIGHT;
   info->geometry.aspect = 4.0f / 3.0f;
   info->timing.frame_rate = 60.0;
   info->timing.audio_rate = AUDIO_RATE;
}

KELO_API void kelo_set_controller_port_device(unsigned port, unsigned device)
{
   call_log("kelo_set_controller_port_device %u %u", port, device);
}

KELO_API void kelo_reset(void)
{
   call_log("kelo_reset");
   frame_count = 0;
}

/* The value of cell c of the RAM band. */
static uint8_t ram_row_cell(unsigned c)
{
   return c < 16 ? system_ram[c] : (uint8_t)(input_sum >> (8 * (c - 16)));
}

static void draw_ram_row(void)
{
   char hex[2 * 16 + 1];
   for (unsigned i = 0; i < 16; i++)
      snprintf(hex + 2 * i, 3, "%02x", system_ram[i]);
   call_log("ram %u %s", frame_count, hex);
   for (unsigned y = 0; y < RAM_ROW_CELL; y++)
      for (unsigned x = 0; x < RAM_ROW_CELLS * RAM_ROW_CELL; x++)
         frame_buffer[y * WIDTH + x] = ram_row_cell(x / RAM_ROW_CELL);
}

static void draw_picture(void)
{
   if (black_picture)
      return;
   for (unsigned y = 0; y < HEIGHT; y++)
      for (unsigned x = 0; x < WIDTH; x++)
         frame_buffer[y * WIDTH + x] = ((x & 0xFFu) << 16) | ((y & 0xFFu) << 8) | (frame_count & 0xFFu);
   if (ram_row)
      draw_ram_row();
}

/* Whole Hz: both tones repeat after a second, which keeps the phase small. */
static void play_tone(void)
{
   const double step = 2.0 * 3.14159265358979323846 * 440.0 / AUDIO_RATE;
   const double right_step = 2.0 * 3.14159265358979323846 * (double)right_tone_hz / AUDIO_RATE;
   for (unsigned i = 0; i < FRAMES_PER_RUN; i++, tone_phase++)
   {
      double t = (double)(tone_phase % AUDIO_RATE);
      audio_buffer[2 * i] = (int16_t)lround(10000.0 * sin(step * t));
      audio_buffer[2 * i + 1] = (int16_t)lround(10000.0 * sin(right_step * t));
   }
   if (audio_batch_cb)
      audio_batch_cb(audio_buffer, FRAMES_PER_RUN);
}

static void send_midi(void)
{
   static const uint8_t bytes[] = {0x90, 0x3C, 0x64, 0xF0, 0x7D, 0x01, 0xF7};
   char written[sizeof(bytes) + 1];
   for (size_t i = 0; i < sizeof(bytes); i++)
      written[i] = midi.write(bytes[i], 1000) ? '1' : '0';
   written[sizeof(bytes)] = '\0';
   bool flushed = midi.flush();
   call_log("midi %u in %d out %d write %s flush %d", frame_count, midi.input_enabled() ? 1 : 0,
            midi.output_enabled() ? 1 : 0, written, flushed ? 1 : 0);
}

static void put32(uint8_t *out, uint32_t value)
{
   for (int i = 0; i < 4; i++)
      out[i] = (uint8_t)(value >> (8 * i));
}

static uint32_t get32(const uint8_t *in)
{
   return (uint32_t)in[0] | (uint32_t)in[1] << 8 | (uint32_t)in[2] << 16 | (uint32_t)in[3] << 24;
}

static int av_enable(void)
{
   int bits = 0;
   send(KELO_ENVIRONMENT_QUERY_AV_ENABLE, &bits);
   return bits;
}

static uint32_t port_mask(unsigned port)
{
   uint32_t mask = 0;
   if (input_state_cb)
      for (unsigned id = 0; id < 16; id++)
         if (input_state_cb(port, KELO_DEVICE_JOYPAD, 0, id))
            mask |= 1u << id;
   return mask;
}

static void write_state(uint8_t *out);
static uint32_t data_crc32(const uint8_t *data, size_t size);

KELO_API void kelo_run(void)
{
   call_log("kelo_run %u", frame_count);
   if (log_queries)
   {
      int bits = av_enable();
      bool changed = false;
      send(KELO_ENVIRONMENT_QUERY_VARIABLES_CHANGED, &changed);
      call_log("queries run %u av %d changed %d", frame_count, bits, changed ? 1 : 0);
   }
   if (perf.perf_start)
      perf.perf_start(&run_counter);
   if (input_poll_cb)
      input_poll_cb();
   uint32_t mask = port_mask(0);
   if (fold_ports)
      input_sum = (input_sum * 31u + mask) * 131u + port_mask(1);
   else
      input_sum += mask;
   if (log_input && mask != last_mask)
      call_log("input %u %x", frame_count, (unsigned)mask);
   last_mask = mask;
   draw_picture();
   if (osd_message[0] && frame_count % 60 == 0)
   {
      struct kelo_osd_message message = {osd_message, 120};
      send(KELO_ENVIRONMENT_SET_MESSAGE, &message);
   }
   if (ram_reset)
      system_ram[0] = 0;
   if (video_cb)
      video_cb(frame_buffer, WIDTH, HEIGHT, WIDTH * sizeof(uint32_t));
   if (!audio_by_callback)
      play_tone();
   if (midi.write)
      send_midi();
   if (led.set_led_state && frame_count % led_period == 0)
   {
      int state = (int)(frame_count / led_period % 2 == 0);
      led.set_led_state(0, state);
      call_log("led %u %d", frame_count, state);
   }
   frame_count++;
   if (change_at && frame_count == change_at)
      input_sum ^= 0x5A5A5A5Au;
   if (log_frames)
   {
      uint8_t state[STATE_SIZE];
      write_state(state);
      call_log("state %u %08x", frame_count, (unsigned)data_crc32(state, sizeof(state)));
   }
   if (ram_counter && system_ram_size >= 4)
      put32(system_ram, frame_count);
   if (sram_counter && save_ram && save_ram_size >= 4)
      put32(save_ram, get32(save_ram) + 1);
   else
      for (size_t i = 0; save_ram && i < save_ram_size; i++)
         save_ram[i] = (uint8_t)(i + frame_count);
   if (perf.perf_stop)
      perf.perf_stop(&run_counter);
}

/* Bitwise CRC-32 (the zip polynomial), so tests can tell which bytes arrived. */
static uint32_t data_crc32(const uint8_t *data, size_t size)
{
   uint32_t crc = 0xFFFFFFFFu;
   for (size_t i = 0; i < size; i++)
   {
      crc ^= data[i];
      for (int bit = 0; bit < 8; bit++)
         crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
   }
   return ~crc;
}

// The state's fixed part.
static void write_state(uint8_t *out)
{
   memcpy(out, "TCST", 4);
   put32(out + 4, frame_count);
   put32(out + 8, input_sum);
}

KELO_API size_t kelo_serialize_size(void)
{
   call_log("kelo_serialize_size");
   return state_enabled ? STATE_SIZE + state_padding : 0;
}

KELO_API bool kelo_serialize(void *data, size_t size)
{
   call_log("kelo_serialize %u", (unsigned)size);
   if (log_queries)
      call_log("queries save av %d", av_enable());
   if (serialize_delay_ms)
      Sleep(serialize_delay_ms);
   if (!state_enabled || size < STATE_SIZE + state_padding)
      return false;
   uint8_t *out = (uint8_t *)data;
   write_state(out);
   for (size_t i = 0; i < state_padding; i++)
      out[STATE_SIZE + i] = (uint8_t)(i + frame_count);
   if (env_number("TEST_CORE_LOG_STATE", 0))
      call_log("state %u %08x", (unsigned)size, (unsigned)data_crc32(out, size));
   return true;
}

KELO_API bool kelo_unserialize(const void *data, size_t size)
{
   call_log("kelo_unserialize %u", (unsigned)size);
   if (log_queries)
      call_log("queries load av %d", av_enable());
   const uint8_t *in = (const uint8_t *)data;
   if (!state_enabled || size < STATE_SIZE + state_padding || memcmp(in, "TCST", 4) != 0)
      return false;
   frame_count = get32(in + 4);
   input_sum = get32(in + 8);
   if (change_after_load && !change_at)
      change_at = frame_count + change_after_load;
   return true;
}

KELO_API void kelo_cheat_reset(void)
{
   call_log("kelo_cheat_reset");
}

KELO_API void kelo_cheat_set(unsigned index, bool enabled, const char *code)
{
   call_log("kelo_cheat_set %u %d %s", index, enabled ? 1 : 0, code ? code : "");
}

KELO_API bool kelo_load_game(const struct kelo_game_info *game)
{
   if (!game)
      call_log("kelo_load_game none");
   else
      call_log("kelo_load_game %s %u", game->file_path ? game->file_path : "", (unsigned)game->buffer_size);
   enum kelo_pixel_format format = KELO_PIXEL_FORMAT_XRGB8888;
   if (!send(KELO_ENVIRONMENT_SET_PIXEL_FORMAT, &format))
      return false;
   if (env_number("TEST_CORE_STATE_IN_BACKGROUND", 0))
   {
      bool yes = true;
      send(KELO_ENVIRONMENT_SET_SAVE_STATE_IN_BACKGROUND, &yes);
   }
   if (memory_map)
   {
      static struct kelo_memory_descriptor blocks[2];
      memset(blocks, 0, sizeof(blocks));
      blocks[0].flags = KELO_MEMDESC_SYSTEM_RAM;
      blocks[0].ptr = system_ram;
      blocks[1].flags = KELO_MEMDESC_SYSTEM_RAM;
      if (memory_map == 2)
      {
         blocks[0].len = 0x100;
         blocks[1].ptr = system_ram;
         blocks[1].offset = 0x100;
         blocks[1].start = 0x1000;
         blocks[1].len = 0x10;
      }
      else
      {
         blocks[0].len = 5;
         blocks[1].ptr = system_ram + 8;
         blocks[1].start = 0x100;
         blocks[1].len = 3;
      }
      struct kelo_memory_map map = {blocks, 2};
      send(KELO_ENVIRONMENT_SET_MEMORY_MAPS, &map);
   }
   if (midi_wanted)
   {
      bool given = send(KELO_ENVIRONMENT_QUERY_MIDI_INTERFACE, &midi) && midi.write && midi.flush &&
                   midi.input_enabled && midi.output_enabled;
      if (!given)
         memset(&midi, 0, sizeof(midi));
      call_log("midi interface %d", given ? 1 : 0);
   }
   if (led_period)
   {
      bool given = send(KELO_ENVIRONMENT_QUERY_LED_INTERFACE, &led) && led.set_led_state;
      if (!given)
         memset(&led, 0, sizeof(led));
      call_log("led interface %d", given ? 1 : 0);
   }
   if (env_number("TEST_CORE_LOG_DIRS", 0))
   {
      const char *system_dir = NULL;
      const char *save_dir = NULL;
      if (!send(KELO_ENVIRONMENT_SYSTEM_DIRECTORY, &system_dir))
         system_dir = NULL;
      if (!send(KELO_ENVIRONMENT_QUERY_SAVE_DIRECTORY, &save_dir))
         save_dir = NULL;
      call_log("system_directory %s", system_dir ? system_dir : "(none)");
      call_log("save_directory %s", save_dir ? save_dir : "(none)");
   }
   if (game && game->buffer && env_number("TEST_CORE_LOG_CRC", 0))
      call_log("content crc %08x", (unsigned)data_crc32((const uint8_t *)game->buffer, game->buffer_size));
#ifdef TEST_CORE_REFUSE_CONTENT
   return false;
#else
   return true;
#endif
}

KELO_API bool kelo_load_game_special(unsigned game_type, const struct kelo_game_info *info, size_t num_info)
{
   call_log("kelo_load_game_special %u %u", game_type, (unsigned)num_info);
   (void)info;
   return true;
}

KELO_API void kelo_unload_game(void)
{
   call_log("kelo_unload_game");
}

KELO_API unsigned kelo_get_region(void)
{
   call_log("kelo_get_region");
   return 0;
}

KELO_API void *kelo_get_memory_data(unsigned id)
{
   call_log("kelo_get_memory_data %u", id);
   if (id == KELO_MEMORY_SAVE_RAM)
      return save_ram;
   if (id == KELO_MEMORY_RTC)
      return rtc;
   if (id == KELO_MEMORY_SYSTEM_RAM)
      return system_ram;
   return NULL;
}

#ifndef TEST_CORE_OMIT_MEMORY_SIZE
KELO_API size_t kelo_get_memory_size(unsigned id)
{
   call_log("kelo_get_memory_size %u", id);
   if (id == KELO_MEMORY_SAVE_RAM)
      return save_ram ? save_ram_size : 0;
   if (id == KELO_MEMORY_RTC)
      return sizeof(rtc);
   if (id == KELO_MEMORY_SYSTEM_RAM)
      return system_ram_size;
   return 0;
}
#endif
