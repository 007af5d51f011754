#ifndef INPUT_INPUT_BINDS_H
#define INPUT_INPUT_BINDS_H

#include "config/configuration_binds.h"

#include <stddef.h>
#include <stdint.h>


// The autoconfiguration binds of each pad, and each user's row as handed
// to the input drivers.
extern struct input_bind input_autoconf_binds[INPUT_MAX_USERS][INPUT_BIND_COUNT];
extern const struct input_bind *input_config_user_binds[INPUT_MAX_USERS];

// The built-in defaults: user 1 all 74 binds, users 2-16 the 36 core
// binds; every port's device name and ids cleared.
void input_config_reset(void);
// The built-in default key of bind id for user (from 0); 0 for none.
unsigned input_config_default_key(unsigned user, unsigned id);
// The built-in default bind of id for user (from 0): user 1's own table,
// the core binds of the others; NULL past them.
const struct input_bind *input_config_default_bind(unsigned user, unsigned id);

// The device in each port (16). Texts are NULL when empty; setters copy at
// most 63 characters and ignore NULL or empty texts.
const char *input_config_get_device_name(unsigned port);
const char *input_config_get_device_display_name(unsigned port);
const char *input_config_get_device_config_name(unsigned port);
// Also renumbers the name indexes of ports sharing a name.
void input_config_set_device_name(unsigned port, const char *name);
void input_config_set_device_display_name(unsigned port, const char *name);
void input_config_set_device_config_name(unsigned port, const char *name);
uint16_t input_config_get_device_vid(unsigned port);
uint16_t input_config_get_device_pid(unsigned port);
void input_config_set_device_ids(unsigned port, uint16_t vid, uint16_t pid);
// 0 for a unique name; 1, 2, 3, ... among ports whose names are equal.
unsigned input_config_get_device_name_index(unsigned port);
void input_config_clear_device_name_indexes(void);
// Numbers the ports whose device names are equal (setting a name does it).
void input_config_renumber_device_names(void);

// The display form of a bind into out (size bytes): its pad part (else the
// autoconfiguration bind's, after "Auto: "), its key and its mouse button,
// joined with ", "; "---" for a bind of nothing.
void input_config_get_bind_string(char *out, const struct input_bind *bind, const struct input_bind *auto_bind,
                                  size_t size);
// The pad button or hat, and the pad axis, of bind after prefix.
void input_config_get_bind_string_joykey(char *out, const char *prefix, const struct input_bind *bind, size_t size);
void input_config_get_bind_string_joyaxis(char *out, const char *prefix, const struct input_bind *bind, size_t size);

#endif
