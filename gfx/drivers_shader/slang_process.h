#ifndef GFX_DRIVERS_SHADER_SLANG_PROCESS_H
#define GFX_DRIVERS_SHADER_SLANG_PROCESS_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "gfx/slang_source.h"
#include "gfx/video_shader_parse.h"

// The slang processor: one pass of a slang preset compiled from GLSL to
// SPIR-V, checked against the rules of slang shaders, reflected onto named
// semantics and translated to HLSL. What the pass reads is handed to the
// driver as lists of addresses inside the driver's own records, so that a
// frame only copies values and binds textures by those lists.

enum slang_stage_mask
{
   SLANG_STAGE_VERTEX_MASK = 1 << 0,
   SLANG_STAGE_FRAGMENT_MASK = 1 << 1
};

enum slang_texture_semantic
{
   SLANG_INVALID_TEXTURE_SEMANTIC = -1,
   SLANG_TEXTURE_SEMANTIC_ORIGINAL = 0, // the core's current frame
   SLANG_TEXTURE_SEMANTIC_SOURCE,       // the pass's input
   SLANG_TEXTURE_SEMANTIC_ORIGINAL_HISTORY,
   SLANG_TEXTURE_SEMANTIC_PASS_OUTPUT,
   SLANG_TEXTURE_SEMANTIC_PASS_FEEDBACK,
   SLANG_TEXTURE_SEMANTIC_USER, // the preset's lookup textures
   SLANG_NUM_TEXTURE_SEMANTICS
};

enum slang_uniform_semantic
{
   SLANG_INVALID_SEMANTIC = -1,
   SLANG_SEMANTIC_MVP = 0,
   SLANG_SEMANTIC_OUTPUT,
   SLANG_SEMANTIC_FINAL_VIEWPORT,
   SLANG_SEMANTIC_FRAME_COUNT,
   SLANG_NUM_BASE_SEMANTICS,
   SLANG_SEMANTIC_FLOAT_PARAMETER = SLANG_NUM_BASE_SEMANTICS
};

enum
{
   // OriginalHistory0 (the current frame) to OriginalHistory128: drivers
   // keep this many earlier frames at most.
   SLANG_MAX_HISTORY = 128,
   SLANG_MAX_BINDINGS = 16,
   SLANG_MAX_PUSH_CONSTANT_SIZE = 128,
   SLANG_ID_SIZE = 64
};

// Where the elements of one texture semantic live in the driver's records:
// element k's view at image + image_stride * k and its size vector (four
// floats) at size + size_stride * k; strides of 0 for a single texture.
struct slang_texture_semantic_map
{
   void *image;
   size_t image_stride;
   void *size;
   size_t size_stride;
};

struct slang_semantics_map
{
   struct slang_texture_semantic_map textures[SLANG_NUM_TEXTURE_SEMANTICS];
   // MVP (16 floats), OutputSize and FinalViewportSize (4 floats each),
   // FrameCount (uint32_t).
   void *uniforms[SLANG_NUM_BASE_SEMANTICS];
};

struct slang_texture_binding
{
   void *texture; // the address of the view in the driver's record
   enum video_shader_wrap_mode wrap;
   enum video_shader_filter filter;
   uint32_t stage_mask; // 0 ends the list
   uint32_t binding;
   char id[SLANG_ID_SIZE];
};

struct slang_uniform_binding
{
   const void *data; // copied from here every frame
   uint32_t size;    // bytes; 0 ends the list
   uint32_t offset;
   char id[SLANG_ID_SIZE];
};

struct slang_buffer_binding
{
   uint32_t stage_mask;
   uint32_t binding;
   uint32_t size; // bytes, a multiple of 16
   uint32_t uniform_count;
   struct slang_uniform_binding *uniforms;
};

enum
{
   SLANG_CBUFFER_UBO = 0,
   SLANG_CBUFFER_PUSH = 1
};

struct slang_pass_semantics
{
   uint32_t texture_count;
   struct slang_texture_binding *textures;
   struct slang_buffer_binding cbuffers[2];
   uint32_t format; // a slang format number
};

struct slang_compiled_pass
{
   std::vector<uint32_t> vertex;
   std::vector<uint32_t> fragment;
   struct slang_pass_meta meta;
};

// Processes pass `pass` of shader for an HLSL shader model (40 or 50): on
// success the pass's vertex_hlsl and pixel_hlsl are set and out (handed in
// cleared) is filled; its lists then belong to the caller
// (slang_pass_semantics_free). The pass's parameters are merged into the
// shader before the translation, and stay merged when it fails.
bool slang_process(struct video_shader *shader, unsigned pass, unsigned shader_model,
                   const struct slang_semantics_map *map, struct slang_pass_semantics *out);

// Frees the lists slang_process allocated and clears the record.
void slang_pass_semantics_free(struct slang_pass_semantics *semantics);

// Reads the pass file at path and compiles both stages to SPIR-V; out's
// meta is the caller's to free (slang_pass_meta_free), also on failure.
bool slang_compile_pass(const char *path, struct slang_compiled_pass *out);

#endif
