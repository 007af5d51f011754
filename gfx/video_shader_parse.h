#ifndef GFX_VIDEO_SHADER_PARSE_H
#define GFX_VIDEO_SHADER_PARSE_H

#include <stdbool.h>
#include <stdint.h>

#include "gfx/video_driver.h"

// Shader presets (".cgp", ".glslp", ".slangp"): key/value files naming a
// chain of passes, lookup textures, tunable parameters and memory-watch
// imports, read into a video_shader record and written back.

struct config_file;

enum
{
   VIDEO_SHADER_MAX_PASSES = 26,
   VIDEO_SHADER_MAX_LUTS = 8,
   VIDEO_SHADER_MAX_PARAMETERS = 128,
   VIDEO_SHADER_MAX_IMPORTS = 64,
   VIDEO_SHADER_NAME_SIZE = 64,
   VIDEO_SHADER_PATH_SIZE = 4096
};

enum video_shader_scale_type
{
   VIDEO_SCALE_SOURCE = 0,
   VIDEO_SCALE_ABSOLUTE,
   VIDEO_SCALE_VIEWPORT
};

enum video_shader_wrap_mode
{
   VIDEO_WRAP_BORDER = 0, // the default
   VIDEO_WRAP_EDGE,
   VIDEO_WRAP_REPEAT,
   VIDEO_WRAP_MIRRORED_REPEAT
};

enum video_shader_filter
{
   VIDEO_FILTER_UNSPEC = 0, // the driver's default
   VIDEO_FILTER_LINEAR,
   VIDEO_FILTER_NEAREST
};

enum video_shader_semantic
{
   VIDEO_SEMANTIC_CAPTURE = 0,
   VIDEO_SEMANTIC_CAPTURE_PREVIOUS,
   VIDEO_SEMANTIC_TRANSITION,
   VIDEO_SEMANTIC_TRANSITION_COUNT,
   VIDEO_SEMANTIC_TRANSITION_PREVIOUS,
   VIDEO_SEMANTIC_PYTHON
};

enum video_shader_ram_type
{
   VIDEO_RAM_NONE = 0,
   VIDEO_RAM_WRAM = 1, // a work-RAM address
   VIDEO_RAM_INPUT_SLOT1,
   VIDEO_RAM_INPUT_SLOT2
};

struct video_shader_pass_scale
{
   enum video_shader_scale_type type_x;
   enum video_shader_scale_type type_y;
   float scale_x;
   float scale_y;
   bool fp_fbo;
   bool srgb_fbo;
   bool valid; // false: the pass has no scale of its own
   uint32_t abs_x;
   uint32_t abs_y;
};

struct video_shader_pass
{
   char source[VIDEO_SHADER_PATH_SIZE];
   // The pass's HLSL, made by the slang compiler and released by the
   // driver once compiled; NULL otherwise.
   char *vertex_hlsl;
   char *pixel_hlsl;
   char alias[VIDEO_SHADER_NAME_SIZE];
   struct video_shader_pass_scale fbo;
   enum video_shader_wrap_mode wrap;
   bool mipmap;
   enum video_shader_filter filter;
   uint32_t frame_count_mod;
   bool feedback; // a later pass samples this one's feedback
};

struct video_shader_lut
{
   char id[VIDEO_SHADER_NAME_SIZE];
   char path[VIDEO_SHADER_PATH_SIZE];
   enum video_shader_wrap_mode wrap;
   bool mipmap;
   enum video_shader_filter filter;
};

struct video_shader_parameter
{
   char id[VIDEO_SHADER_NAME_SIZE];
   char desc[VIDEO_SHADER_NAME_SIZE];
   float current;
   float minimum;
   float initial;
   float maximum;
   float step;
   uint32_t pass; // the pass that declared it
};

struct video_shader_import
{
   enum video_shader_semantic semantic;
   enum video_shader_ram_type ram_type;
   char id[VIDEO_SHADER_NAME_SIZE];
   uint16_t mask;
   uint16_t equal;
   uint32_t addr;
};

// One preset in memory (about 180 KB: allocate it).
struct video_shader
{
   enum video_shader_kind kind;
   char reserved[64];
   char script_class[512];
   char script_path[VIDEO_SHADER_PATH_SIZE];
   char path[VIDEO_SHADER_PATH_SIZE]; // the preset file's own
   unsigned passes;
   unsigned luts;
   unsigned num_parameters;
   unsigned variables;
   int feedback_pass; // -1 when absent
   uint32_t history_size;
   struct video_shader_pass pass[VIDEO_SHADER_MAX_PASSES];
   struct video_shader_lut lut[VIDEO_SHADER_MAX_LUTS];
   struct video_shader_parameter parameters[VIDEO_SHADER_MAX_PARAMETERS];
   struct video_shader_import variable[VIDEO_SHADER_MAX_IMPORTS];
};

// Clears shader and reads the preset conf into it. False (logged) when a
// required key is missing or a value is invalid; the record is then
// partly filled and must not be used.
bool video_shader_read_preset(struct config_file *conf, struct video_shader *shader);

// Every relative pass, texture and script path becomes relative to the
// folder of ref_path (".\" when it has none).
void video_shader_resolve_relative(struct video_shader *shader, const char *ref_path);

// Collects the parameters every pass declares (slang passes through the
// slang source reader, others by their "#pragma parameter" lines), then,
// with conf, the values the preset saved.
bool video_shader_resolve_parameters(struct config_file *conf, struct video_shader *shader);
// The preset's saved values into the parameters already collected; false
// without conf.
bool video_shader_resolve_current_parameters(struct config_file *conf, struct video_shader *shader);

// Sets every key of the record in conf (the caller writes the file).
void video_shader_write_preset(struct config_file *conf, const struct video_shader *shader);

// The shader kind a file name or extension ("slangp", ".cg", "a/b.glslp")
// denotes for the running video driver: what that driver can compile, else
// VIDEO_SHADER_NONE. is_preset (may be NULL) tells a preset extension
// whatever the answer.
enum video_shader_kind video_shader_parse_type(const char *path, bool *is_preset);

// Whether the drivers here run a shader kind directly: only HLSL.
bool video_shader_type_is_supported(enum video_shader_kind kind);

// One of the four wrap names; anything else warns and gives the default.
enum video_shader_wrap_mode video_shader_parse_wrap_mode(const char *name);

#endif
