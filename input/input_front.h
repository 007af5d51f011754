#ifndef INPUT_INPUT_FRONT_H
#define INPUT_INPUT_FRONT_H

#include <stdbool.h>
#include <stdint.h>

#include "kelora-common/queues/task_queue.h"
#include "kelora.h"

struct input_bits;
struct settings;
struct location_driver;
struct string_list;

// The input front: the core's input queries, the pressed binds of the
// hotkeys and the menu, answered from the users' binds through the input
// driver that the video front started; and the camera, location, wifi
// and LED fronts.

// The number of users the input front serves ("input_max_users" of the
// settings; it serves at most 16) and the share of an axis's travel that
// counts as pressed ("input_axis_threshold"); 0 without settings. The
// menu edits them through their addresses (NULL without settings).
unsigned input_driver_max_users(void);
float input_driver_axis_threshold(void);
unsigned *input_get_max_users_ptr(void);
float *input_get_axis_threshold_ptr(void);

// While set the core reads 0 for every input. Flushing is set and
// cleared by the front end around the menu; the core input block by the
// hotkey-enable bind (recomputed by the pressed-bind builders every frame)
// and by the front end around a core frame run under the menu.
extern bool input_driver_flushing_input;
extern bool input_driver_block_core_input;
// Set by the menu while it shows; the remapper then leaves the core what
// it made last.
extern bool input_driver_menu_visible;
// Hotkeys do not fire while set.
extern bool input_driver_block_hotkey;
// Set while a menu input dialog captures the input: no hotkey reaches the
// front end and the menu's quit action is not honoured.
extern bool input_driver_capturing_dialog;

// The per-frame input poll, and the answer to a core's input query.
// Ports, ids and table indexes that come from a core or a configuration
// are range-checked: what lies outside reads 0.
void input_driver_poll(void);
int16_t input_state(unsigned port, unsigned device, unsigned index, unsigned id);

// The run's input movie, which start-up hooks in: replay gives the
// recorded answer (true) while a movie plays back, and ends the playback
// (false) when the recording runs out; record keeps the live answer while
// a movie records.
struct input_movie_hooks
{
   bool (*replay)(int16_t *value);
   void (*record)(int16_t value);
};
void input_driver_set_movie_hooks(const struct input_movie_hooks *hooks);

// Bit n of out for every bind id n (0-73) held by user 1, with the
// hotkey-enable and game-focus rules.
void input_keys_pressed(const struct settings *settings, struct input_bits *out);
// The same for menu navigation: every user below "input_max_users" when
// "all_users_control_menu" is set, else user 1, with the fixed keyboard
// fallback keys. The D-pad reads the left stick where a pad profile binds
// the stick; no bind table is changed for that.
void input_menu_keys_pressed(const struct settings *settings, struct input_bits *out);
// The command interface, started from the settings ("stdin_cmd_enable",
// "network_cmd_enable" and its port; standard input only when the input
// driver has not claimed it): true when it runs. Every input poll then
// polls it, and the binds its commands pressed count as held for that
// poll. Deinit stops it; nothing when none runs.
bool input_driver_init_command_interface(void);
void input_driver_deinit_command_interface(void);
// Whether bind id is held through a source other than the input driver.
bool input_keys_pressed_other_sources(unsigned id);

// Bits 4-15 of the two masks: r, l, x, a, right, left, down, up, start,
// select, y, b of users 1 and 2 (the D-pad on a stick per the user's
// "input_player%u_analog_dpad_mode"); bits 0-3 are left alone.
void input_get_joypad_masks(uint16_t *mask_user1, uint16_t *mask_user2);
// User's pad (0-15) as a whole: buttons 0-15 with their analog values and
// both sticks' half-axes. Nothing is filled without a joypad driver.
void input_get_user_pad_state(const struct settings *settings, unsigned user, struct input_bits *out);

// The remapper's state, made zeroed (false when memory runs out) and
// freed; while it exists and "input_remap_binds_enable" is set, every poll
// runs the remapper and the core reads its output.
bool input_driver_mapper_init(void);
void input_driver_mapper_deinit(void);

// The turbo state back to released (driver reset).
void input_driver_turbo_reset(void);

// Forwarders to the input driver; false or 0 without a driver, an
// instance or the operation.
bool input_driver_set_rumble_state(unsigned port, enum kelo_rumble_effect effect, uint16_t strength);
bool input_driver_set_sensor_state(unsigned port, unsigned action, unsigned rate);
float input_driver_get_sensor_input(unsigned port, unsigned id);
// The driver's device mask; false without the operation or an instance.
bool input_driver_get_capabilities(uint64_t *capabilities);
// Grabs (true) or releases (false) the mouse; false when refused.
bool input_driver_grab_mouse(bool grab);
void input_driver_keyboard_mapping_set_block(bool block);

// While set the front ends run video and audio without waiting
// (fast-forward).
extern bool input_driver_nonblock_state;

// The camera, location and wifi fronts each keep a flag that lets their
// driver survive one teardown; starting the class clears it.
enum camera_driver_ctl_state
{
   CAMERA_CTL_NONE = 0, // reset: no driver, no instance, nothing wanted
   CAMERA_CTL_RESET = 1,
   CAMERA_CTL_DEINIT = 2,
   CAMERA_CTL_SET_OWN_DRIVER = 3,
   CAMERA_CTL_UNSET_OWN_DRIVER = 4,
   CAMERA_CTL_OWNS_DRIVER = 5,
   CAMERA_CTL_SET_ACTIVE = 6, // the core gave capability bits
   CAMERA_CTL_UNSET_ACTIVE = 7,
   CAMERA_CTL_IS_ACTIVE = 8,
   CAMERA_CTL_FIND_DRIVER = 9,
   CAMERA_CTL_SET_CB = 10, // data: the core's struct kelo_camera_ops, copied
   CAMERA_CTL_STOP = 11,
   CAMERA_CTL_START = 12,
   CAMERA_CTL_INIT = 13 // starts the driver with the core's request
};
bool camera_driver_ctl(enum camera_driver_ctl_state state, void *data);
// Start answers the driver's start while "camera_allow" is set; otherwise
// it says so on screen and answers true, so that a core runs on without
// frames. Poll hands the driver's frames to the core's callbacks, once a
// core frame while the core asked for capabilities.
bool camera_driver_start(void);
void camera_driver_stop(void);
bool camera_driver_poll(void);

enum location_driver_ctl_state
{
   LOCATION_CTL_NONE = 0,   // reset (any request not below)
   LOCATION_CTL_DEINIT = 1, // the core's deinitialised callback, then the driver's free
   LOCATION_CTL_SET_ACTIVE = 2,
   LOCATION_CTL_UNSET_ACTIVE = 3,
   LOCATION_CTL_IS_ACTIVE = 4,
   LOCATION_CTL_SET_OWN_DRIVER = 5,
   LOCATION_CTL_UNSET_OWN_DRIVER = 6,
   LOCATION_CTL_OWNS_DRIVER = 7
};
bool location_driver_ctl(enum location_driver_ctl_state state, void *data);
bool find_location_driver(void);
// The driver in use: find_location_driver's choice, or one put there.
const struct location_driver **location_driver_current_ptr(void);
// Starts the found driver; false (no instance) when its init fails.
bool location_driver_init(void);
bool location_driver_has_instance(void);
// Start answers the driver's start while "location_allow" is set;
// otherwise it says so on screen and answers false.
bool location_driver_start(void);
void location_driver_stop(void);
bool location_driver_get_position(double *latitude, double *longitude, double *horizontal_accuracy,
                                  double *vertical_accuracy);
void location_driver_set_interval(unsigned interval_ms, unsigned interval_distance);

enum wifi_driver_ctl_state
{
   WIFI_CTL_NONE = 0, // reset
   WIFI_CTL_RESET = 1,
   WIFI_CTL_DEINIT = 2,
   WIFI_CTL_SET_OWN_DRIVER = 3,
   WIFI_CTL_UNSET_OWN_DRIVER = 4,
   WIFI_CTL_OWNS_DRIVER = 5,
   WIFI_CTL_SET_ACTIVE = 6,
   WIFI_CTL_UNSET_ACTIVE = 7,
   WIFI_CTL_IS_ACTIVE = 8,
   WIFI_CTL_FIND_DRIVER = 9,
   WIFI_CTL_STOP = 11,
   WIFI_CTL_START = 12, // the driver's start, only while wifi is allowed
   WIFI_CTL_INIT = 13
};
bool wifi_driver_ctl(enum wifi_driver_ctl_state state, void *data);
// Whether the driver found the network of scan row index online; false
// without a driver.
bool wifi_driver_ssid_is_online(unsigned index);
// Joins the network of scan row index with passphrase; false without a
// driver or when the driver fails.
bool wifi_driver_connect_ssid(unsigned index, const char *passphrase);
// Appends the names of the networks the driver last found; none without a
// driver.
void wifi_driver_get_ssids(struct string_list *names);
// Queues the blocking scan task: its step runs the driver's scan and
// gathers the names found, which reach callback on the main thread as its
// task data (a string_list, NULL when memory ran out, freed by the
// callback). False when another blocking task is queued or memory runs
// out.
bool task_push_wifi_scan(task_callback_t callback);

void led_driver_set_led(int led, int state);

#endif
