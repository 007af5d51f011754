#ifndef GFX_COMMON_D3D9_COMMON_H
#define GFX_COMMON_D3D9_COMMON_H

#include <stdbool.h>
#include <stdint.h>

#include <d3d9.h>
#include <d3dx9.h>

#include "gfx/video_driver.h"
#include "gfx/video_shader_parse.h"

// The "d3d9" driver's record and what its render chain, its font renderer
// and its tests share: the libraries loaded by name, the quads of the
// menu and the overlays, and the chain's table. The font renderer draws
// into osd_rect with device; everything runs on the thread that owns the
// video driver.

struct state_tracker;
struct video_frame_info;

// One textured quad: the menu's picture or an overlay image.
struct d3d9_overlay
{
   bool fullscreen; // over the whole window, not the final viewport
   bool enabled;
   uint32_t texture_width;
   uint32_t texture_height;
   struct
   {
      float x, y, w, h;
   } tex_rect, vert_rect; // vert_rect in 0..1 with y growing upward
   float alpha;
   IDirect3DTexture9 *texture;
   IDirect3DVertexBuffer9 *vertex_buffer; // made on first draw
};

// The quads' vertex (24 bytes).
struct d3d9_quad_vertex
{
   float x, y, z;
   D3DCOLOR color;
   float u, v;
};

// What a pass is made from.
struct d3d9_link_info
{
   uint32_t texture_width;
   uint32_t texture_height;
   const struct video_shader_pass *pass;
};

struct d3d9_render_chain_driver;

struct d3d9_video_state
{
   bool keep_aspect;
   bool resize_pending;
   bool quit_requested;
   bool restore_pending;
   bool overlays_enabled;
   uint32_t monitor_index;
   uint32_t rotation;
   struct d3d9_overlay *menu;
   const struct d3d9_render_chain_driver *chain_driver;
   void *chain_data;
   RECT osd_rect;
   RECT osd_shadow_rect;
   float mvp[16];
   float projection[16];
   struct state_tracker *state_tracker;
   struct video_shader *shader;
   struct video_info video_info;
   IDirect3DDevice9 *device;
   D3DVIEWPORT9 final_viewport;
   char *shader_path;
   struct
   {
      unsigned size;
      unsigned offset;
      IDirect3DVertexBuffer9 *vertex_buffer;
      IDirect3DVertexDeclaration9 *vertex_declaration;
   } menu_display;
   unsigned overlays_count;
   struct d3d9_overlay *overlays;
};

struct d3d9_render_chain_driver
{
   void (*chain_free)(void *chain);
   void *(*chain_new)(void);
   bool (*init)(struct d3d9_video_state *d3d, const struct video_info *video, IDirect3DDevice9 *device,
                const D3DVIEWPORT9 *final_viewport, const struct d3d9_link_info *info, bool rgb32);
   void (*set_final_viewport)(struct d3d9_video_state *d3d, void *chain, const D3DVIEWPORT9 *final_viewport);
   bool (*add_pass)(void *chain, const struct d3d9_link_info *info);
   bool (*add_lut)(void *chain, const char *id, const char *path, bool smooth);
   bool (*render)(struct d3d9_video_state *d3d, struct video_frame_info *info, struct state_tracker *tracker,
                  const void *frame, unsigned width, unsigned height, unsigned pitch, unsigned rotation);
   const char *ident;
};

extern const struct d3d9_render_chain_driver hlsl_d3d9_render_chain;

// The entry points looked up in "d3d9.dll" and the first D3DX library
// that loads; the HLSL calls take UTF-16 paths so that any file name works.
typedef IDirect3D9 *(WINAPI *d3d9_create_fn)(UINT sdk_version);
typedef HRESULT(WINAPI *d3dx_compile_file_fn)(const wchar_t *path, const D3DXMACRO *defines, ID3DXInclude *include,
                                              const char *entry, const char *profile, DWORD flags, ID3DXBuffer **code,
                                              ID3DXBuffer **errors, ID3DXConstantTable **constants);
typedef HRESULT(WINAPI *d3dx_compile_fn)(const char *source, UINT length, const D3DXMACRO *defines,
                                         ID3DXInclude *include, const char *entry, const char *profile, DWORD flags,
                                         ID3DXBuffer **code, ID3DXBuffer **errors, ID3DXConstantTable **constants);
typedef HRESULT(WINAPI *d3dx_create_font_fn)(IDirect3DDevice9 *device, const D3DXFONT_DESCA *desc, ID3DXFont **font);
typedef HRESULT(WINAPI *d3dx_texture_from_file_fn)(IDirect3DDevice9 *device, const wchar_t *path, UINT width,
                                                   UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                                   D3DPOOL pool, DWORD filter, DWORD mip_filter, D3DCOLOR color_key,
                                                   D3DXIMAGE_INFO *info, PALETTEENTRY *palette,
                                                   IDirect3DTexture9 **texture);

struct d3d9_library
{
   bool loaded;
   d3d9_create_fn create;
   d3dx_compile_file_fn compile_shader_from_file;
   d3dx_compile_fn compile_shader;
   d3dx_create_font_fn create_font_indirect;
   d3dx_texture_from_file_fn create_texture_from_file;
};

// Loads both libraries once (true when both and every entry point are
// there); unload lets the next load start again.
bool d3d9_load_libraries(void);
void d3d9_unload_libraries(void);
const struct d3d9_library *d3d9_library_get(void);
// The D3DX library's file name, or NULL before a load.
const char *d3d9_d3dx_library_name(void);

// Releases a COM object when there is one and clears the pointer.
template <typename object> inline void d3d9_release(object **p)
{
   if (*p)
      (*p)->Release();
   *p = NULL;
}

// The output size of a pass for an input size and the final viewport.
void d3d9_pass_output_size(const struct d3d9_link_info *info, unsigned width, unsigned height,
                           const D3DVIEWPORT9 *final_viewport, unsigned *out_width, unsigned *out_height);

// The preset's form the chain is built from: a ".cgp" read with its last
// pass reaching the viewport, or a single pass of shader_path (the stock
// program without one). False (logged) when the preset does not load.
bool d3d9_process_shader(const char *shader_path, struct video_shader *shader);

// The orthographic projection of width x height, turned by rotation
// quarter turns, as the vertex stage takes its modelViewProj.
void d3d9_projection(float width, float height, unsigned rotation, float out[16]);

// Where the OSD text goes (params NULL: the message settings).
void d3d9_set_font_rect(struct d3d9_video_state *d3d, const struct font_params *params);

extern const struct video_poke_interface d3d9_poke_interface;
extern const struct video_overlay_interface d3d9_overlay_interface;

// The menu and overlay quads' vertex declaration.
extern const D3DVERTEXELEMENT9 d3d9_quad_declaration[];

// Draws a quad with the stock program (force_linear: linear filtering
// whatever the menu's setting).
void d3d9_overlay_render(struct d3d9_video_state *d3d, struct video_frame_info *info, struct d3d9_overlay *overlay,
                         bool force_linear);
void d3d9_overlay_release(struct d3d9_overlay *overlay);
// A new quad: the whole texture over the whole area.
void d3d9_quad_init(struct d3d9_overlay *overlay);
void d3d9_overlays_free(struct d3d9_video_state *d3d);

unsigned d3d9_next_pow2(unsigned v);

// Observations of the chain for tests: the history entry the next frame
// goes to, the frames rendered, the number of passes and the description
// of pass i's input texture (false when it has none).
unsigned d3d9_hlsl_history_index(const void *chain);
uint64_t d3d9_hlsl_frame_count(const void *chain);
unsigned d3d9_hlsl_pass_count(const void *chain);
bool d3d9_hlsl_pass_texture_desc(const void *chain, unsigned pass, D3DSURFACE_DESC *desc);

#endif
