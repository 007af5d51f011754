#ifndef MENU_MENU_SETTING_PRINT_H
#define MENU_MENU_SETTING_PRINT_H

#include <stddef.h>

// The value texts of settings whose numbers stand for names, whose
// numbers mean something special, or whose value is read live. Each
// writes a terminated text bounded by len, and nothing for a NULL record
// or a value it has no text for. "user" is the record's index offset.

struct setting_record;

// Names by value; the value order is what the configuration stores.
void setting_print_streaming_mode(struct setting_record *setting, char *s, size_t len);
void setting_print_stream_quality(struct setting_record *setting, char *s, size_t len);
void setting_print_record_quality(struct setting_record *setting, char *s, size_t len);
void setting_print_thumbnails(struct setting_record *setting, char *s, size_t len);
void setting_print_timedate_style(struct setting_record *setting, char *s, size_t len);
void setting_print_kgui_color_theme(struct setting_record *setting, char *s, size_t len);
void setting_print_kgui_downscaler(struct setting_record *setting, char *s, size_t len);
void setting_print_kgui_upscale(struct setting_record *setting, char *s, size_t len);
void setting_print_ticker_type(struct setting_record *setting, char *s, size_t len);
void setting_print_xmb_icon_theme(struct setting_record *setting, char *s, size_t len);
void setting_print_xmb_layout(struct setting_record *setting, char *s, size_t len);
void setting_print_glui_color_theme(struct setting_record *setting, char *s, size_t len);
void setting_print_xmb_color_theme(struct setting_record *setting, char *s, size_t len);
void setting_print_xmb_shader_pipeline(struct setting_record *setting, char *s, size_t len);
void setting_print_rotation(struct setting_record *setting, char *s, size_t len);
void setting_print_crt_switchres(struct setting_record *setting, char *s, size_t len);
void setting_print_resampler_quality(struct setting_record *setting, char *s, size_t len);
// The value modulo 3.
void setting_print_analog_dpad_mode(struct setting_record *setting, char *s, size_t len);
void setting_print_menu_toggle_combo(struct setting_record *setting, char *s, size_t len);
// Values without a name print "None".
void setting_print_share_digital(struct setting_record *setting, char *s, size_t len);
void setting_print_share_analog(struct setting_record *setting, char *s, size_t len);
void setting_print_poll_type(struct setting_record *setting, char *s, size_t len);
void setting_print_log_level(struct setting_record *setting, char *s, size_t len);
void setting_print_language(struct setting_record *setting, char *s, size_t len);
void setting_print_aspect_ratio(struct setting_record *setting, char *s, size_t len);

// Numbers with special values.
void setting_print_state_slot(struct setting_record *setting, char *s, size_t len);
void setting_print_monitor_index(struct setting_record *setting, char *s, size_t len);
void setting_print_wasapi_buffer(struct setting_record *setting, char *s, size_t len);
void setting_print_crt_super(struct setting_record *setting, char *s, size_t len);
void setting_print_autosave_interval(struct setting_record *setting, char *s, size_t len);
// A colour part of 0 to 1 as a byte.
void setting_print_color_byte(struct setting_record *setting, char *s, size_t len);
// With the multiple of the core's base size when the value is one; plain
// while the core has given no size.
void setting_print_viewport_width(struct setting_record *setting, char *s, size_t len);
void setting_print_viewport_height(struct setting_record *setting, char *s, size_t len);

// Live values.
void setting_print_refresh_rate_polled(struct setting_record *setting, char *s, size_t len);
// The measured rate; while there is one the menu keeps redrawing, so
// that it stays live.
void setting_print_refresh_rate_auto(struct setting_record *setting, char *s, size_t len);
void setting_print_joypad_index(struct setting_record *setting, char *s, size_t len);
void setting_print_device_type(struct setting_record *setting, char *s, size_t len);
void setting_print_search_exact(struct setting_record *setting, char *s, size_t len);
void setting_print_search_eqplus(struct setting_record *setting, char *s, size_t len);
void setting_print_search_eqminus(struct setting_record *setting, char *s, size_t len);
void setting_print_search_lt(struct setting_record *setting, char *s, size_t len);
void setting_print_search_gt(struct setting_record *setting, char *s, size_t len);
void setting_print_search_lte(struct setting_record *setting, char *s, size_t len);
void setting_print_search_gte(struct setting_record *setting, char *s, size_t len);
void setting_print_search_eq(struct setting_record *setting, char *s, size_t len);
void setting_print_search_neq(struct setting_record *setting, char *s, size_t len);
// The values before and now at the browsed address, through the cheat
// search's match action.
void setting_print_browse_memory(struct setting_record *setting, char *s, size_t len);
// SETTING_SECRET_TEXT for any text, empty for none.
void setting_print_password(struct setting_record *setting, char *s, size_t len);

#endif
