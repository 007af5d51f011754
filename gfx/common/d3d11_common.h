#ifndef GFX_COMMON_D3D11_COMMON_H
#define GFX_COMMON_D3D11_COMMON_H

#include <stdbool.h>
#include <stdint.h>

#include <d3d11.h>
#include <dxgi.h>

#include "gfx/drivers_shader/slang_process.h"
#include "gfx/video_driver.h"
#include "kelora.h"

// The Direct3D 11 driver's instance record and the routines that the
// driver, its poke and overlay tables, the font renderer and the menu's
// drawing backend share. The font renderer and the menu backend receive
// the record as the frame info's driver data and draw only while
// sprites.enabled is set (the frame's sprite stage).

enum
{
   D3D11_SHADER_SLOTS = 26,
   D3D11_SHADER_STOCK = 25,  // the stock blend program
   D3D11_SHADER_RIBBON = 24, // 24 to 19: the menu backgrounds
   D3D11_SHADER_RIBBON_SIMPLE = 23,
   D3D11_SHADER_SNOW_SIMPLE = 22,
   D3D11_SHADER_SNOW = 21,
   D3D11_SHADER_BOKEH = 20,
   D3D11_SHADER_SNOWFLAKE = 19,
   D3D11_FRAME_HISTORY = 129,
   D3D11_MAX_PASSES = 26,
   D3D11_MAX_LUTS = 8,
   D3D11_SPRITE_CAPACITY = 4096
};
static_assert(D3D11_FRAME_HISTORY == SLANG_MAX_HISTORY + 1, "the current frame and every earlier one a pass may name");

struct d3d11_texture
{
   ID3D11Texture2D *handle;
   ID3D11Texture2D *staging; // CPU-writable copy source; NULL for render targets
   D3D11_TEXTURE2D_DESC desc;
   ID3D11RenderTargetView *target_view;
   ID3D11ShaderResourceView *view;
   ID3D11SamplerState *sampler; // borrowed from the sampler table
   float size[4];               // width, height, 1/width, 1/height
};

struct d3d11_shader
{
   ID3D11VertexShader *vs;
   ID3D11PixelShader *ps;
   ID3D11GeometryShader *gs;
   ID3D11InputLayout *layout;
};

// One pass of a slang preset.
struct d3d11_pass
{
   struct d3d11_shader shader;
   ID3D11Buffer *buffers[2];      // constant buffers: the uniform block, the push constants
   struct d3d11_texture target;   // no texture: the pass draws into the back buffer
   struct d3d11_texture feedback; // what target held one frame ago
   D3D11_VIEWPORT viewport;
   struct slang_pass_semantics semantics;
   uint32_t frame_count;
};

struct d3d11_uniforms
{
   float mvp[16];
   float output_width;
   float output_height;
   float time;
   float padding;
};

struct d3d11_quad_vertex
{
   float position[2];
   float texcoord[2];
   float color[4];
};

// One sprite: window-relative rectangles with the origin top-left.
struct d3d11_sprite
{
   float pos[4];       // x, y, w, h
   float coords[4];    // u, v, w, h
   uint32_t colors[4]; // bytes R, G, B, A, one per corner
   float scaling;
   float rotation; // carried, not used
};

struct d3d11_video_state
{
   unsigned monitor_index;
   IDXGISwapChain *swap_chain;
   ID3D11Device *device;
   D3D_FEATURE_LEVEL feature_level;
   ID3D11DeviceContext *context;
   ID3D11RasterizerState *rasterizer_state;
   ID3D11RenderTargetView *back_buffer_view;
   ID3D11Buffer *uniform_buffer;
   struct d3d11_uniforms uniforms;
   // Row 0 the current default (a copy of row 1 or 2), row 1 linear, row 2
   // nearest; the column is the wrap mode (border, edge, repeat, mirror).
   ID3D11SamplerState *samplers[3][4];
   ID3D11BlendState *blend_alpha;
   ID3D11BlendState *blend_off;
   ID3D11BlendState *blend_additive;
   ID3D11Buffer *background_vbo; // the menu backend's, released by free
   float mvp[16];
   struct video_viewport vp;
   D3D11_VIEWPORT window_viewport;
   DXGI_FORMAT format; // of the core's frames
   float clear_color[4];
   bool vsync;
   bool window_resized;
   bool keep_aspect;
   bool targets_stale;
   bool history_stale;
   struct d3d11_shader shaders[D3D11_SHADER_SLOTS];

   struct
   {
      bool active;
      struct kelo_hw_render_interface_d3d11 interface_record;
   } hw;

   struct
   {
      struct d3d11_shader shader;
      struct d3d11_shader shader_glyph;
      ID3D11Buffer *vbo;
      unsigned offset;
      unsigned capacity;
      bool enabled;
      // No geometry stage could be made: each sprite is drawn as an
      // instance of a four-vertex strip (d3d11_sprites_draw).
      bool instanced;
   } sprites;

   struct
   {
      ID3D11Buffer *vbo;
      struct d3d11_texture *textures;
      bool enabled;
      bool fullscreen;
      unsigned count;
   } overlays;

   struct
   {
      struct d3d11_texture texture;
      ID3D11Buffer *vbo;
      bool enabled;
      bool fullscreen;
   } menu;

   struct
   {
      struct d3d11_texture texture[D3D11_FRAME_HISTORY];
      ID3D11Buffer *vbo;
      ID3D11Buffer *uniform_buffer;
      D3D11_VIEWPORT viewport;
      float output_size[4];
   } frame;

   struct d3d11_pass passes[D3D11_MAX_PASSES];
   struct video_shader *shader_preset;
   struct d3d11_texture luts[D3D11_MAX_LUTS];
};

// Releases a COM object when there is one and clears the pointer.
template <typename object> inline void d3d11_release(object **p)
{
   if (*p)
      (*p)->Release();
   *p = NULL;
}

// (Re)creates a texture's objects from its desc (at least Width, Height
// and Format; Usage, BindFlags and MiscFlags when needed). False when one
// could not be made; the texture then holds no objects.
bool d3d11_texture_init(ID3D11Device *device, struct d3d11_texture *texture);
// Fills the texture from CPU pixels through its staging copy; pitch 0:
// tightly packed rows.
void d3d11_texture_upload(ID3D11DeviceContext *context, unsigned width, unsigned height, unsigned pitch,
                          uint32_t format, const void *pixels, struct d3d11_texture *texture);
// Releases the objects (the fields keep their values).
void d3d11_texture_release(struct d3d11_texture *texture);

// Compiles the given entries from source (length 0: the text's own) or,
// without source, from the file source_name, and creates the shaders and,
// with layout elements, the input layout. False when any step failed.
bool d3d11_shader_compile(ID3D11Device *device, const char *source, size_t length, const char *source_name,
                          const char *vs_entry, const char *ps_entry, const char *gs_entry,
                          const D3D11_INPUT_ELEMENT_DESC *layout, unsigned layout_count, struct d3d11_shader *shader);
void d3d11_shader_release(struct d3d11_shader *shader);
void d3d11_set_shader(ID3D11DeviceContext *context, const struct d3d11_shader *shader);

// Creates a buffer; false (and *buffer NULL) on failure.
bool d3d11_buffer_create(ID3D11Device *device, UINT size, D3D11_USAGE usage, UINT bind, const void *data,
                         ID3D11Buffer **buffer);

// Binds the sprite program (or its glyph variant) with the topology its
// form needs.
void d3d11_sprites_bind(struct d3d11_video_state *d3d, const struct d3d11_shader *shader);
// Draws count sprites of the bound vertex buffer from sprite first on.
void d3d11_sprites_draw(struct d3d11_video_state *d3d, unsigned count, unsigned first);

// The overlay textures and buffer.
void d3d11_overlays_free(struct d3d11_video_state *d3d);

// Slang presets: set_shader of the driver's table (NULL path: none), the
// preset's release, and the frame's steps: before the upload (frame
// size, history), the pass targets, and the passes' drawing, which leaves
// the picture the stock program is to show (NULL when the last pass drew
// into the back buffer with its program still bound).
bool d3d11_gfx_set_shader(void *data, enum video_shader_kind kind, const char *path);
void d3d11_preset_free(struct d3d11_video_state *d3d);
void d3d11_preset_frame_start(struct d3d11_video_state *d3d, unsigned width, unsigned height);
void d3d11_history_init(struct d3d11_video_state *d3d, unsigned width, unsigned height);
void d3d11_pass_targets_init(struct d3d11_video_state *d3d, unsigned width, unsigned height);
struct d3d11_texture *d3d11_passes_draw(struct d3d11_video_state *d3d, uint64_t frame_count);

extern const struct video_poke_interface d3d11_poke_interface;
extern const struct video_overlay_interface d3d11_overlay_interface;

#endif
