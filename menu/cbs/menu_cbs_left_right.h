#ifndef MENU_CBS_MENU_CBS_LEFT_RIGHT_H
#define MENU_CBS_MENU_CBS_LEFT_RIGHT_H

#include <stdbool.h>


// The left and right steps of the rows whose value is not a setting's:
// cheats, mixer volumes, shader parameters, passes and filters, core
// options, disk images, remaps, playlist cores, display modes. Each takes
// (entry type, label, wraparound) and answers 0, or -1 when what it
// steps is missing.

int action_left_cheat(unsigned type, const char *label, bool wraparound);
int action_right_cheat(unsigned type, const char *label, bool wraparound);
int audio_mixer_stream_volume_left(unsigned type, const char *label, bool wraparound);
int audio_mixer_stream_volume_right(unsigned type, const char *label, bool wraparound);
int shader_action_parameter_left(unsigned type, const char *label, bool wraparound);
int shader_action_parameter_right(unsigned type, const char *label, bool wraparound);
int action_left_input_desc(unsigned type, const char *label, bool wraparound);
int action_right_input_desc(unsigned type, const char *label, bool wraparound);
int action_left_input_desc_kbd(unsigned type, const char *label, bool wraparound);
int action_right_input_desc_kbd(unsigned type, const char *label, bool wraparound);
int playlist_association_left(unsigned type, const char *label, bool wraparound);
int playlist_association_right(unsigned type, const char *label, bool wraparound);
int core_setting_left(unsigned type, const char *label, bool wraparound);
int core_setting_right(unsigned type, const char *label, bool wraparound);
int disk_options_disk_idx_left(unsigned type, const char *label, bool wraparound);
int disk_options_disk_idx_right(unsigned type, const char *label, bool wraparound);
int action_left_shader_scale_pass(unsigned type, const char *label, bool wraparound);
int action_right_shader_scale_pass(unsigned type, const char *label, bool wraparound);
int action_left_shader_filter_pass(unsigned type, const char *label, bool wraparound);
int action_right_shader_filter_pass(unsigned type, const char *label, bool wraparound);
int action_left_shader_filter_default(unsigned type, const char *label, bool wraparound);
int action_right_shader_filter_default(unsigned type, const char *label, bool wraparound);
int action_left_shader_num_passes(unsigned type, const char *label, bool wraparound);
int action_right_shader_num_passes(unsigned type, const char *label, bool wraparound);
int action_left_cheat_num_passes(unsigned type, const char *label, bool wraparound);
int action_right_cheat_num_passes(unsigned type, const char *label, bool wraparound);
// Toggles "video_shader_watch_files" (both directions).
int action_left_shader_watch_for_changes(unsigned type, const char *label, bool wraparound);
int action_left_video_resolution(unsigned type, const char *label, bool wraparound);
int action_right_video_resolution(unsigned type, const char *label, bool wraparound);
// The fifth press in a row empties the cheat list.
int action_right_cheat_delete_all(unsigned type, const char *label, bool wraparound);

#endif
