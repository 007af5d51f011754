#ifndef INPUT_INPUT_AUTOCONFIGURE_H
#define INPUT_INPUT_AUTOCONFIGURE_H

#include <stdbool.h>
#include <stddef.h>

#include "input/input_binds.h"

// Records the pad found in port under name, clears the port's
// autoconfiguration binds and queues the task that finds the pad's
// profile (in "joypad_autoconfig_dir", else built in) and applies it.
// False when "input_autodetect_enable" is off or memory runs out: the
// caller then names the port's device itself.
bool input_autoconfigure_connect(const char *name, unsigned port);

// Every port's autoconfiguration binds lose their pad button and axis
// (labels stay), the device name indexes and configured flags are
// cleared, and so is the swap override.
void input_autoconfigure_reset(void);

// Set while port 0's pad profile says "input_swap_override": the menu
// keeps ok and cancel where they are even with
// "menu_swap_ok_cancel_buttons".
extern bool input_autoconfigure_swap_override;

// Set for a port once a pad profile was applied to its device.
extern bool input_autoconfigure_configured[INPUT_MAX_USERS];

// Saves user's (0..15) core binds as the pad profile of device_name, in
// the joypad driver's folder of "joypad_autoconfig_dir" when it exists.
// The file name is the device name made safe for Windows. False for an
// empty name or when the file cannot be written.
bool config_save_autoconf_profile(const char *device_name, unsigned user);
// The file name (without ".cfg") a device's profile is saved under.
void config_autoconf_profile_name(char *out, const char *device_name, size_t size);

#endif
