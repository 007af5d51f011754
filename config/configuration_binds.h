#ifndef VANTORO_CONFIGURATION_BINDS_H
#define VANTORO_CONFIGURATION_BINDS_H

#include <stdbool.h>
#include <stddef.h>

// Input binds in configuration files. A bind is stored under a prefix and
// its base name ("input_player1_b"; hotkeys of user 1 under "input"), the
// key name in the joined key itself and the pad button or hat, the pad
// axis and the mouse button in keys ending "_btn", "_axis" and "_mbtn".

struct config_file;
struct input_bind;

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

// Saves user's (0..15) core binds as the pad profile of device_name, in
// the joypad driver's folder of "joypad_autoconfig_dir" when it exists.
// The file name is the device name made safe for Windows. False for an
// empty name or when the file cannot be written.
bool config_save_autoconf_profile(const char *device_name, unsigned user);
// The file name (without ".cfg") a device's profile is saved under.
void config_autoconf_profile_name(char *out, const char *device_name, size_t size);

#endif
