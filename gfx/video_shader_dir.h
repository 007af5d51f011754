#ifndef GFX_VIDEO_SHADER_DIR_H
#define GFX_VIDEO_SHADER_DIR_H

// The shader presets of "video_shader_dir", which the shader hotkeys step
// through: listed when the video starts, dropped when it stops.

struct string_list;

// Lists the presets ("cgp", "glslp", "slangp") of dir, sorted, and makes
// the first one current; false (and no list) when dir is empty or holds
// none. Drops the previous list first.
bool video_shader_dir_init(const char *dir);
void video_shader_dir_deinit(void);

// The listed presets, NULL when none were listed, and the index of the
// current one.
struct string_list *video_shader_dir_list(unsigned **index);

#endif
