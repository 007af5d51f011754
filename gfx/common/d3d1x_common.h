#ifndef GFX_COMMON_D3D1X_COMMON_H
#define GFX_COMMON_D3D1X_COMMON_H

#include <stdbool.h>
#include <stdint.h>

#include <dxgi.h>

#include "gfx/common/d3d1x_layer.h"
#include "gfx/common/d3d_common.h"
#include "gfx/drivers_shader/slang_process.h"
#include "gfx/video_driver.h"
#include "kelora.h"

// What the Direct3D 10 and 11 drivers share: one instance record, laid out
// alike for both, and the code over it, written once for the two APIs. An
// API is a traits record (d3d10_api, d3d11_api) naming its object types,
// its log tag, its font renderer's API and what its driver does alone:
// making the device and the swap chain, and what follows the start. The
// font renderers and the menu's drawing backends receive the record as the
// frame info's driver data and draw only while sprites.enabled is set (the
// frame's sprite stage).

enum
{
   D3D1X_SHADER_SLOTS = 26,
   D3D1X_SHADER_STOCK = 25,  // the stock blend program
   D3D1X_SHADER_RIBBON = 24, // 24 to 19: the menu backgrounds
   D3D1X_SHADER_RIBBON_SIMPLE = 23,
   D3D1X_SHADER_SNOW_SIMPLE = 22,
   D3D1X_SHADER_SNOW = 21,
   D3D1X_SHADER_BOKEH = 20,
   D3D1X_SHADER_SNOWFLAKE = 19,
   D3D1X_FRAME_HISTORY = 129,
   D3D1X_MAX_PASSES = 26,
   D3D1X_MAX_LUTS = 8,
   D3D1X_SPRITE_CAPACITY = 4096
};
static_assert(D3D1X_FRAME_HISTORY == SLANG_MAX_HISTORY + 1, "the current frame and every earlier one a pass may name");

template <class api> struct d3d1x_texture
{
   typename api::texture2d *handle;
   typename api::texture2d *staging; // CPU-writable copy source; NULL for render targets
   D3D11_TEXTURE2D_DESC desc;        // Direct3D 10's is laid out alike
   typename api::target_view *target_view;
   typename api::view *view;
   typename api::sampler *sampler; // borrowed from the sampler table
   float size[4];                  // width, height, 1/width, 1/height
};

template <class api> struct d3d1x_shader
{
   typename api::vs *vs;
   typename api::ps *ps;
   typename api::gs *gs;
   typename api::layout *layout;
};

// One pass of a slang preset.
template <class api> struct d3d1x_pass
{
   d3d1x_shader<api> shader;
   typename api::buffer *buffers[2]; // constant buffers: the uniform block, the push constants
   d3d1x_texture<api> target;        // no texture: the pass draws into the back buffer
   d3d1x_texture<api> feedback;      // what target held one frame ago
   D3D11_VIEWPORT viewport;
   struct slang_pass_semantics semantics;
   uint32_t frame_count;
};

struct d3d1x_uniforms
{
   float mvp[16];
   float output_width;
   float output_height;
   float time;
   float padding;
};

struct d3d1x_quad_vertex
{
   float position[2];
   float texcoord[2];
   float color[4];
};

template <class api> struct d3d1x_video_state
{
   unsigned monitor_index;
   IDXGISwapChain *swap_chain;
   typename api::device *device;
   D3D_FEATURE_LEVEL feature_level;
   typename api::context *context; // Direct3D 10: the device once more
   typename api::rasterizer *rasterizer_state;
   typename api::target_view *back_buffer_view;
   typename api::buffer *uniform_buffer;
   struct d3d1x_uniforms uniforms;
   // Row 0 the current default (a copy of row 1 or 2), row 1 linear, row 2
   // nearest; the column is the wrap mode (border, edge, repeat, mirror).
   typename api::sampler *samplers[3][4];
   typename api::blend *blend_alpha;
   typename api::blend *blend_off;
   typename api::blend *blend_additive;
   typename api::buffer *background_vbo; // the menu backend's, released by free
   float mvp[16];
   struct video_viewport vp;
   D3D11_VIEWPORT window_viewport; // Direct3D 10 takes it in whole pixels
   DXGI_FORMAT format;             // of the core's frames
   float clear_color[4];
   bool vsync;
   bool window_resized;
   bool keep_aspect;
   bool targets_stale;
   bool history_stale;
   d3d1x_shader<api> shaders[D3D1X_SHADER_SLOTS];

   // A core drawing through the device itself (Direct3D 11 only).
   struct
   {
      bool active;
      struct kelo_hw_render_interface_d3d11 interface_record;
   } hw;

   struct
   {
      d3d1x_shader<api> shader;
      d3d1x_shader<api> shader_glyph;
      typename api::buffer *vbo;
      unsigned offset;
      unsigned capacity;
      bool enabled;
      // No geometry stage could be made: each sprite is drawn as an
      // instance of a four-vertex strip (d3d1x_sprites_draw).
      bool instanced;
   } sprites;

   struct
   {
      typename api::buffer *vbo;
      d3d1x_texture<api> *textures;
      bool enabled;
      bool fullscreen;
      unsigned count;
   } overlays;

   struct
   {
      d3d1x_texture<api> texture;
      typename api::buffer *vbo;
      bool enabled;
      bool fullscreen;
   } menu;

   struct
   {
      d3d1x_texture<api> texture[D3D1X_FRAME_HISTORY];
      typename api::buffer *vbo;
      typename api::buffer *uniform_buffer;
      D3D11_VIEWPORT viewport;
      float output_size[4];
   } frame;

   d3d1x_pass<api> passes[D3D1X_MAX_PASSES];
   struct video_shader *shader_preset;
   d3d1x_texture<api> luts[D3D1X_MAX_LUTS];
};

// Releases a COM object when there is one and clears the pointer.
template <typename object> inline void d3d1x_release(object **p)
{
   if (*p)
      (*p)->Release();
   *p = NULL;
}

// (Re)creates a texture's objects from its desc (at least Width, Height
// and Format; Usage, BindFlags and MiscFlags when needed). False when one
// could not be made; the texture then holds no objects.
template <class api> bool d3d1x_texture_init(typename api::device *device, d3d1x_texture<api> *texture);
// Fills the texture from CPU pixels through its staging copy; pitch 0:
// tightly packed rows.
template <class api>
void d3d1x_texture_upload(typename api::context *context, unsigned width, unsigned height, unsigned pitch,
                          uint32_t format, const void *pixels, d3d1x_texture<api> *texture);
// Releases the objects (the fields keep their values).
template <class api> void d3d1x_texture_release(d3d1x_texture<api> *texture);

// Compiles the given entries from source (length 0: the text's own) or,
// without source, from the file source_name, and creates the shaders and,
// with layout elements, the input layout. False when any step failed.
template <class api>
bool d3d1x_shader_compile(typename api::device *device, const char *source, size_t length, const char *source_name,
                          const char *vs_entry, const char *ps_entry, const char *gs_entry,
                          const D3D11_INPUT_ELEMENT_DESC *layout, unsigned layout_count, d3d1x_shader<api> *shader);
template <class api> void d3d1x_shader_release(d3d1x_shader<api> *shader);
template <class api> void d3d1x_set_shader(typename api::context *context, const d3d1x_shader<api> *shader);

// Creates a buffer; false (and *buffer NULL) on failure.
template <class device_type, class buffer_type>
bool d3d1x_buffer_create(device_type *device, UINT size, D3D11_USAGE usage, UINT bind, const void *data,
                         buffer_type **buffer)
{
   D3D11_BUFFER_DESC desc = {};
   desc.ByteWidth = size;
   desc.Usage = usage;
   desc.BindFlags = bind;
   desc.CPUAccessFlags = usage == D3D11_USAGE_DYNAMIC ? D3D11_CPU_ACCESS_WRITE : 0;
   *buffer = NULL;
   return d3d1x_create_buffer(device, &desc, data, buffer);
}

// Binds the sprite program (or its glyph variant) with the topology its
// form needs.
template <class api> void d3d1x_sprites_bind(d3d1x_video_state<api> *d3d, const d3d1x_shader<api> *shader);
// Draws count sprites of the bound vertex buffer from sprite first on.
template <class api> void d3d1x_sprites_draw(d3d1x_video_state<api> *d3d, unsigned count, unsigned first);

// The overlay textures and buffer.
template <class api> void d3d1x_overlays_free(d3d1x_video_state<api> *d3d);

// Slang presets: set_shader of the driver's table (NULL path: none), the
// preset's release, and the frame's steps: before the upload (frame
// size, history), the pass targets, and the passes' drawing, which leaves
// the picture the stock program is to show (NULL when the last pass drew
// into the back buffer with its program still bound).
template <class api> bool d3d1x_gfx_set_shader(void *data, enum video_shader_kind kind, const char *path);
template <class api> void d3d1x_preset_free(d3d1x_video_state<api> *d3d);
template <class api> void d3d1x_preset_frame_start(d3d1x_video_state<api> *d3d, unsigned width, unsigned height);
template <class api> void d3d1x_history_init(d3d1x_video_state<api> *d3d, unsigned width, unsigned height);
template <class api> void d3d1x_pass_targets_init(d3d1x_video_state<api> *d3d, unsigned width, unsigned height);
template <class api> d3d1x_texture<api> *d3d1x_passes_draw(d3d1x_video_state<api> *d3d, uint64_t frame_count);

// The driver's table entries both drivers share.
template <class api>
void *d3d1x_gfx_init(const struct video_info *video, const struct input_driver **input, void **input_data);
template <class api>
bool d3d1x_gfx_frame(void *data, const void *pixels, unsigned width, unsigned height, uint64_t frame_count,
                     unsigned pitch, const char *msg, struct video_frame_info *info);
template <class api> void d3d1x_gfx_free(void *data);
template <class api> void d3d1x_gfx_set_rotation(void *data, unsigned rotation);
template <class api> bool d3d1x_gfx_read_viewport(void *data, uint8_t *buffer, bool is_idle);
template <class api> void d3d1x_gfx_overlay_interface(void *data, const struct video_overlay_interface **iface);
template <class api> void d3d1x_gfx_poke_interface(void *data, const struct video_poke_interface **iface);
template <class api> void d3d1x_gfx_set_nonblock_state(void *data, bool nonblock);
template <class api> bool d3d1x_gfx_alive(void *data);
template <class api> void d3d1x_gfx_viewport_info(void *data, struct video_viewport *vp);

// The table of a driver named ident over API api.
template <class api> constexpr struct video_driver d3d1x_video_driver(const char *ident)
{
   return {
      .init = d3d1x_gfx_init<api>,
      .frame = d3d1x_gfx_frame<api>,
      .set_nonblock_state = d3d1x_gfx_set_nonblock_state<api>,
      .alive = d3d1x_gfx_alive<api>,
      .focus = d3d_window_focus,
      .suppress_screensaver = video_stub_false,
      .has_windowed = video_stub_true,
      .set_shader = d3d1x_gfx_set_shader<api>,
      .free = d3d1x_gfx_free<api>,
      .ident = ident,
      .set_rotation = d3d1x_gfx_set_rotation<api>,
      .viewport_info = d3d1x_gfx_viewport_info<api>,
      .read_viewport = d3d1x_gfx_read_viewport<api>,
      .overlay_interface = d3d1x_gfx_overlay_interface<api>,
      .poke_interface = d3d1x_gfx_poke_interface<api>,
   };
}

// The swap chain both drivers make for the main window at the full size
// of vp.
void d3d1x_swap_chain_desc(const struct video_viewport *vp, DXGI_SWAP_CHAIN_DESC *desc);

#endif
