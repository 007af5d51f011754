#ifndef VANTORO_CONFIGURATION_BINDS_H
#define VANTORO_CONFIGURATION_BINDS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "messages/msg_hash.h"

// The users' input binds and their form in configuration files. The
// binds are configuration: the main file holds them beside the settings,
// and the input front reads them. A bind is stored under a prefix and its
// base name ("input_player1_b"; hotkeys of user 1 under "input"), the key
// name in the joined key itself and the pad button or hat, the pad axis
// and the mouse button in keys ending "_btn", "_axis" and "_mbtn".

struct config_file;

enum
{
   INPUT_MAX_USERS = 16,
   INPUT_BIND_COUNT = 74,     // bind ids 0-73; 74 is "no bind"
   INPUT_CORE_BIND_COUNT = 36 // ids 0-35 are core binds, 36-73 hotkeys
};

// The bind ids, each the row of its base name in input_config_bind_map.
enum input_bind_id
{
   BIND_B = 0,
   BIND_Y = 1,
   BIND_SELECT = 2,
   BIND_START = 3,
   BIND_UP = 4,
   BIND_DOWN = 5,
   BIND_LEFT = 6,
   BIND_RIGHT = 7,
   BIND_A = 8,
   BIND_X = 9,
   BIND_L = 10,
   BIND_R = 11,
   BIND_L2 = 12,
   BIND_R2 = 13,
   BIND_L3 = 14,
   BIND_R3 = 15,
   BIND_L_X_PLUS = 16,
   BIND_L_X_MINUS = 17,
   BIND_L_Y_PLUS = 18,
   BIND_L_Y_MINUS = 19,
   BIND_R_X_PLUS = 20,
   BIND_R_X_MINUS = 21,
   BIND_R_Y_PLUS = 22,
   BIND_R_Y_MINUS = 23,
   BIND_GUN_TRIGGER = 24,
   BIND_GUN_OFFSCREEN_SHOT = 25,
   BIND_GUN_AUX_A = 26,
   BIND_GUN_AUX_B = 27,
   BIND_GUN_AUX_C = 28,
   BIND_GUN_START = 29,
   BIND_GUN_SELECT = 30,
   BIND_GUN_DPAD_UP = 31,
   BIND_GUN_DPAD_DOWN = 32,
   BIND_GUN_DPAD_LEFT = 33,
   BIND_GUN_DPAD_RIGHT = 34,
   BIND_TURBO = 35,
   BIND_TOGGLE_FAST_FORWARD = 36,
   BIND_HOLD_FAST_FORWARD = 37,
   BIND_TOGGLE_SLOWMOTION = 38,
   BIND_HOLD_SLOWMOTION = 39,
   BIND_LOAD_STATE = 40,
   BIND_SAVE_STATE = 41,
   BIND_TOGGLE_FULLSCREEN = 42,
   BIND_EXIT_EMULATOR = 43,
   BIND_STATE_SLOT_INCREASE = 44,
   BIND_STATE_SLOT_DECREASE = 45,
   BIND_REWIND = 46,
   BIND_MOVIE_RECORD_TOGGLE = 47,
   BIND_PAUSE_TOGGLE = 48,
   BIND_FRAME_ADVANCE = 49,
   BIND_RESET = 50,
   BIND_SHADER_NEXT = 51,
   BIND_SHADER_PREV = 52,
   BIND_CHEAT_INDEX_PLUS = 53,
   BIND_CHEAT_INDEX_MINUS = 54,
   BIND_CHEAT_TOGGLE = 55,
   BIND_SCREENSHOT = 56,
   BIND_AUDIO_MUTE = 57,
   BIND_OSK_TOGGLE = 58,
   BIND_FPS_TOGGLE = 59,
   BIND_NETPLAY_GAME_WATCH = 60,
   BIND_ENABLE_HOTKEY = 61,
   BIND_VOLUME_UP = 62,
   BIND_VOLUME_DOWN = 63,
   BIND_OVERLAY_NEXT = 64,
   BIND_DISK_EJECT_TOGGLE = 65,
   BIND_DISK_NEXT = 66,
   BIND_DISK_PREV = 67,
   BIND_GRAB_MOUSE_TOGGLE = 68,
   BIND_GAME_FOCUS_TOGGLE = 69,
   BIND_DESKTOP_MENU_TOGGLE = 70,
   BIND_MENU_TOGGLE = 71,
   BIND_RECORDING_TOGGLE = 72,
   BIND_STREAMING_TOGGLE = 73,
};

// Pad encodings of a bind.
#define NO_BTN         0xFFFF
#define AXIS_NONE      0xFFFFFFFFu
#define HAT_UP_MASK    0x8000
#define HAT_DOWN_MASK  0x4000
#define HAT_LEFT_MASK  0x2000
#define HAT_RIGHT_MASK 0x1000
#define HAT_INDEX_MASK 0x0FFF
#define AXIS_POS(n)    (0xFFFF0000u | (uint32_t)(n))
#define AXIS_NEG(n)    (((uint32_t)(n) << 16) | 0xFFFFu)

// One logical input of one user and what it is bound to.
struct input_bind
{
   uint8_t valid;          // a bind with valid 0 is never read
   uint16_t id;            // its row in input_config_bind_map
   msg_enum description;   // label of the bind
   uint32_t key;           // core API key code, 0 none
   uint16_t mbutton;       // core API mouse id, NO_BTN none
   uint16_t joykey;        // button number, or hat index plus one HAT_*_MASK bit; NO_BTN none
   uint32_t joyaxis;       // AXIS_POS / AXIS_NEG, AXIS_NONE none
   uint32_t saved_joyaxis; // kept while the axis is swapped, set by every axis parse
   char *joykey_label;     // owned, or NULL
   char *joyaxis_label;    // owned, or NULL
};

struct input_bind_map
{
   bool valid;
   uint8_t meta;     // 0 core bind, 1 or 2 hotkey
   const char *base; // the name in configuration keys
   msg_enum description;
};

// 74 rows indexed by bind id, then one invalid row that ends the list.
extern const struct input_bind_map input_config_bind_map[INPUT_BIND_COUNT + 1];

// The user bind tables.
extern struct input_bind input_config_binds[INPUT_MAX_USERS][INPUT_BIND_COUNT];

// A bind's label texts are owned: a copy gets texts of its own, and free
// releases them (the bind's other fields stay).
void input_config_bind_copy(struct input_bind *to, const struct input_bind *from);
void input_config_bind_free(struct input_bind *bind);
unsigned input_config_bind_map_get_meta(unsigned bind_id);
const char *input_config_bind_map_get_base(unsigned bind_id);
// The row's description in the user's language; NULL for an id out of range.
const char *input_config_bind_map_get_desc(unsigned bind_id);
// The bind id of a base name (exact match); INPUT_BIND_COUNT when none.
unsigned input_config_translate_str_to_bind_id(const char *base);

// Read prefix "_" base "_btn" (and "_btn_label"), "_axis" (and
// "_axis_label") or "_mbtn" into bind; an absent key leaves it unchanged.
void input_config_parse_joy_button(const struct config_file *conf, const char *prefix, const char *base,
                                   struct input_bind *bind);
void input_config_parse_joy_axis(const struct config_file *conf, const char *prefix, const char *base,
                                 struct input_bind *bind);
void input_config_parse_mouse_button(const struct config_file *conf, const char *prefix, const char *base,
                                     struct input_bind *bind);
// A hat text after its "h": an index and "up", "down", "left" or "right".
void input_config_parse_hat(struct input_bind *bind, const char *text);
// The direction word of a hat bind; NULL for a button or several bits.
const char *input_config_hat_direction(uint16_t joykey);
// The word of a core API mouse id ("1" to "5", "wu", "wd", "whu", "whd");
// NULL for an id without one.
const char *input_config_mouse_button_word(uint16_t mbutton);


// Every user's binds from conf into input_config_binds; a key that is
// absent leaves its bind as it was.
void config_read_keybinds(const struct config_file *conf);
// The keyboard key of one bind of user (0..15); hotkeys only for user 0.
void config_read_bind_key(const struct config_file *conf, unsigned user, unsigned bind_id, struct input_bind *bind);

// Writes one bind: with save_key its key name, then its button, axis and
// mouse keys; save_empty writes "nul" for what it lacks, otherwise those
// keys are left out. An invalid bind writes nothing.
void config_save_keybind(struct config_file *conf, const char *prefix, const char *base, const struct input_bind *bind,
                         bool save_key, bool save_empty);
void config_save_bind_joykey(struct config_file *conf, const char *prefix, const char *base,
                             const struct input_bind *bind, bool save_empty);
void config_save_bind_joyaxis(struct config_file *conf, const char *prefix, const char *base,
                              const struct input_bind *bind, bool save_empty);
void config_save_bind_mouse_button(struct config_file *conf, const char *prefix, const char *base,
                                   const struct input_bind *bind, bool save_empty);
// Every user's binds as the main configuration holds them: all of user
// 1's, the core binds of users 2 to 16.
void config_save_keybinds(struct config_file *conf);

#endif
