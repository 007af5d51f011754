#ifndef MENU_MENU_SETTING_HANDLERS_H
#define MENU_MENU_SETTING_HANDLERS_H

#include <stdbool.h>

// The handlers that give particular settings their own behaviour, as the
// settings list attaches them. Each returning int gives 0 when done and
// -1 when refused, with nothing to do, or for a NULL record. "user" is the
// record's index offset (the user or port from 0).

struct setting_record;

// --- Change and read ------------------------------------------------------

// Fires the record's command (when marked or automatic) after the side
// effect the new value of that setting needs at once.
void setting_change_common(struct setting_record *setting);
// The rate-control delta is read back from the audio front before the
// record is handed out; other records are left.
void setting_read_common(struct setting_record *setting);
// Overlay settings: the overlay is removed, or loaded again.
void setting_change_overlay(struct setting_record *setting);
// Achievement switches: hardcore mode applied (and the content reset)
// while both are on.
void setting_change_achievements(struct setting_record *setting);
// Streaming settings: the streaming address follows them.
void setting_change_streaming(struct setting_record *setting);

// --- Ok -------------------------------------------------------------------

// Opens the list of the setting's possible values; 0 whatever the list
// gives.
int setting_ok_dropdown(struct setting_record *setting, bool wraparound);
int setting_ok_dropdown_special(struct setting_record *setting, bool wraparound);
// Applies the measured (auto) or the display's reported (polled) refresh
// rate; polled refuses while the display reports none.
int setting_ok_refresh_rate_auto(struct setting_record *setting, bool wraparound);
int setting_ok_refresh_rate_polled(struct setting_record *setting, bool wraparound);
// The user's binds: all by the key-bind dialog, or the 24 pad binds back
// to their default keys.
int setting_ok_bind_all(struct setting_record *setting, bool wraparound);
int setting_ok_bind_defaults(struct setting_record *setting, bool wraparound);
// Saves the user's pad profile under its device name, with a message.
int setting_ok_save_autoconfig(struct setting_record *setting, bool wraparound);

// --- Left and right ---------------------------------------------------------

// The previous or next ident of the driver class the record names.
int setting_left_driver(struct setting_record *setting, bool wraparound);
int setting_right_driver(struct setting_record *setting, bool wraparound);
// The audio driver's devices, wrapping around; -1 without a list.
int setting_left_audio_device(struct setting_record *setting, bool wraparound);
int setting_right_audio_device(struct setting_record *setting, bool wraparound);
// The MIDI devices ("Off" first); the ends wrap only with wraparound.
int setting_left_midi_input(struct setting_record *setting, bool wraparound);
int setting_right_midi_input(struct setting_record *setting, bool wraparound);
int setting_left_midi_output(struct setting_record *setting, bool wraparound);
int setting_right_midi_output(struct setting_record *setting, bool wraparound);
// The relay servers, by short name.
int setting_left_relay_server(struct setting_record *setting, bool wraparound);
int setting_right_relay_server(struct setting_record *setting, bool wraparound);
// 0, 1, 1920, 2560, 3840 and around; other values stay.
int setting_left_crt_super(struct setting_record *setting, bool wraparound);
int setting_right_crt_super(struct setting_record *setting, bool wraparound);
// The user's analog-to-digital mode, 0 to 2 and around.
int setting_left_analog_dpad_mode(struct setting_record *setting, bool wraparound);
int setting_right_analog_dpad_mode(struct setting_record *setting, bool wraparound);
// The user's device type among the port's choices, handed to the core.
int setting_left_device_type(struct setting_record *setting, bool wraparound);
int setting_right_device_type(struct setting_record *setting, bool wraparound);
// The user's pad, up to one past the connected pads ("Disabled").
int setting_left_joypad_index(struct setting_record *setting, bool wraparound);
int setting_right_joypad_index(struct setting_record *setting, bool wraparound);
int setting_left_mouse_index(struct setting_record *setting, bool wraparound);
int setting_right_mouse_index(struct setting_record *setting, bool wraparound);
// The custom viewport's size, by the core's base size under integer
// scaling; a size stays while the core has given none.
int setting_left_viewport_width(struct setting_record *setting, bool wraparound);
int setting_right_viewport_width(struct setting_record *setting, bool wraparound);
int setting_left_viewport_height(struct setting_record *setting, bool wraparound);
int setting_right_viewport_height(struct setting_record *setting, bool wraparound);

// Integer scaling's custom viewport: at 0,0, its size raised to multiples
// of the core's base size (each side stays while the core gave none).
void setting_viewport_align_integer(void);

// The device types port offers, at most max of them, into types: none and
// pad, then the analog pad when the core described no controllers at all,
// else the port's own other types. The count.
unsigned setting_port_device_types(unsigned *types, unsigned max, unsigned port);

// --- Start ------------------------------------------------------------------

int setting_start_viewport_width(struct setting_record *setting);
int setting_start_viewport_height(struct setting_record *setting);
int setting_start_clear_uint(struct setting_record *setting);
int setting_start_device_type(struct setting_record *setting);
// User k takes pad k.
int setting_start_joypad_index(struct setting_record *setting);
// The refresh-rate measurement starts over.
int setting_start_refresh_rate_auto(struct setting_record *setting);
// The record's default text, as if typed.
int setting_start_directory_default(struct setting_record *setting);

#endif
