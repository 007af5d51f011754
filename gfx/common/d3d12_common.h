#ifndef GFX_COMMON_D3D12_COMMON_H
#define GFX_COMMON_D3D12_COMMON_H

#include <stdbool.h>
#include <stdint.h>

#include <d3d12.h>
#include <dxgi1_4.h>

#include "gfx/common/d3d_common.h"
#include "gfx/drivers_shader/slang_process.h"
#include "gfx/video_driver.h"

// The Direct3D 12 driver's instance record and the routines that the
// driver, its poke and overlay tables, the font renderer and the menu's
// drawing backend share. Those draw only while sprites.enabled is set (the
// frame's sprite stage), recording into command_list. One frame is in
// flight: whatever the GPU may still read is changed only after
// d3d12_fence_wait.

enum
{
   D3D12_SHADER_SLOTS = 26,
   D3D12_SHADER_STOCK = 25, // the stock blend program; 24 to 19 the menu backgrounds
   D3D12_FRAME_HISTORY = 129,
   D3D12_MAX_PASSES = 26,
   D3D12_MAX_LUTS = 8,
   D3D12_MAX_MIP_LEVELS = 12,
   D3D12_SPRITE_CAPACITY = 4096,
   // Two back buffers, one target per pass and one per feedback copy.
   D3D12_RTV_SLOTS = 2 + 2 * D3D12_MAX_PASSES,
   D3D12_PASS_SLOTS = 16, // texture and sampler slots of one pass
   D3D12_SRV_SLOTS = 1440,
   D3D12_SAMPLER_SLOTS = D3D12_MAX_PASSES * D3D12_PASS_SLOTS + 8
};
static_assert(D3D12_FRAME_HISTORY == SLANG_MAX_HISTORY + 1, "the current frame and every earlier one a pass may name");

struct d3d12_descriptor_pool
{
   ID3D12DescriptorHeap *heap;
   D3D12_DESCRIPTOR_HEAP_DESC desc;
   D3D12_CPU_DESCRIPTOR_HANDLE cpu_start;
   UINT64 gpu_start; // 0 for a heap the shaders do not see
   UINT increment;
   uint8_t *slot_map; // 1 taken, 0 free
   int next_free;     // where the search for a free slot starts
};

struct d3d12_texture
{
   ID3D12Resource *handle;        // in the DEFAULT heap
   ID3D12Resource *upload_buffer; // what the CPU writes; none for render targets
   D3D12_RESOURCE_DESC desc;
   // 0 the view of all levels, i the unordered view of level i; 0 for none.
   D3D12_CPU_DESCRIPTOR_HANDLE cpu_descriptors[D3D12_MAX_MIP_LEVELS];
   UINT64 gpu_descriptors[D3D12_MAX_MIP_LEVELS];
   UINT64 sampler;                          // borrowed from the driver's sampler table
   D3D12_CPU_DESCRIPTOR_HANDLE target_view; // set by the owner of a render target
   D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint;
   UINT row_count;
   UINT64 row_size;
   UINT64 total_size;
   struct d3d12_descriptor_pool *heap; // where the views come from
   bool dirty;                         // the upload buffer holds pixels not yet copied
   float size[4];                      // width, height, 1/width, 1/height
};

struct d3d12_uniforms
{
   float mvp[16];
   float output_width;
   float output_height;
   float time;
   float padding;
};

struct d3d12_quad_vertex
{
   float position[2];
   float texcoord[2];
   float color[4];
};

struct d3d12_pass
{
   ID3D12PipelineState *pipeline;             // for the pass's own target
   ID3D12PipelineState *pipeline_back_buffer; // last pass only: into the back buffer
   ID3D12Resource *buffers[2];                // the uniform block, the push constants
   D3D12_CONSTANT_BUFFER_VIEW_DESC buffer_views[2];
   struct d3d12_texture target;   // no resource: the pass draws into the back buffer
   struct d3d12_texture feedback; // what target held one frame ago
   D3D12_VIEWPORT viewport;
   D3D12_RECT scissor;
   struct slang_pass_semantics semantics;
   uint32_t frame_count;
   UINT64 texture_table; // the first of the pass's 16 view slots
   UINT64 sampler_table; // the first of its 16 sampler slots
};

struct d3d12_video_state
{
   unsigned monitor_index;
   IDXGIFactory1 *factory;
   IDXGIAdapter1 *adapter;
   ID3D12Device *device;

   struct
   {
      ID3D12CommandQueue *command_queue;
      ID3D12CommandAllocator *allocator;
      ID3D12GraphicsCommandList *command_list;
      ID3D12Fence *fence;
      HANDLE fence_event;
      UINT64 fence_value; // the last value signalled on the queue
   } queue;

   ID3D12RootSignature *compute_root_signature;
   ID3D12RootSignature *slang_root_signature;
   ID3D12RootSignature *root_signature;
   struct d3d12_descriptor_pool srv_heap;
   struct d3d12_descriptor_pool rtv_heap;
   struct d3d12_descriptor_pool sampler_heap;

   struct
   {
      IDXGISwapChain3 *swap_chain;
      ID3D12Resource *render_targets[2];
      D3D12_CPU_DESCRIPTOR_HANDLE rtv_handles[2];
      D3D12_VIEWPORT viewport; // the whole window
      D3D12_RECT scissor;
      float clear_color[4];
      UINT back_buffer_index;
      bool vsync;
   } chain;

   struct
   {
      struct d3d12_texture texture[D3D12_FRAME_HISTORY];
      ID3D12Resource *uniform_buffer; // the rotated matrix
      D3D12_CONSTANT_BUFFER_VIEW_DESC uniform_view;
      ID3D12Resource *vbo;
      D3D12_VERTEX_BUFFER_VIEW vbo_view;
      D3D12_VIEWPORT viewport;
      D3D12_RECT scissor;
      float output_size[4];
   } frame;

   struct
   {
      ID3D12Resource *vbo; // the alpha of its colours carries the menu's opacity
      D3D12_VERTEX_BUFFER_VIEW vbo_view;
      struct d3d12_texture texture;
      bool enabled;
      bool fullscreen;
   } menu;

   struct
   {
      ID3D12PipelineState *pipeline; // the one chosen now
      ID3D12PipelineState *pipeline_alpha;
      ID3D12PipelineState *pipeline_opaque;
      ID3D12PipelineState *pipeline_glyph;
      ID3D12Resource *vbo;
      D3D12_VERTEX_BUFFER_VIEW vbo_view;
      unsigned offset;
      unsigned capacity;
      // Where this frame's sprites start: the list has not run them yet,
      // so the ring must not come round onto them.
      unsigned frame_first;
      bool enabled;
      // No geometry stage could be made: each sprite is an instance of a
      // four-vertex strip (d3d12_sprites_draw).
      bool instanced;
   } sprites;

   struct
   {
      ID3D12Resource *vbo;
      D3D12_VERTEX_BUFFER_VIEW vbo_view;
      struct d3d12_texture *textures;
      bool enabled;
      bool fullscreen;
      unsigned count;
   } overlays;

   struct d3d12_pass passes[D3D12_MAX_PASSES];
   struct video_shader *shader_preset;
   struct d3d12_texture luts[D3D12_MAX_LUTS];

   ID3D12PipelineState *pipelines[D3D12_SHADER_SLOTS];
   ID3D12PipelineState *mipmap_pipeline; // none: textures keep one level
   struct d3d12_uniforms uniforms;
   ID3D12Resource *uniform_buffer; // the menu texture's and the backgrounds'
   D3D12_CONSTANT_BUFFER_VIEW_DESC uniform_view;
   DXGI_FORMAT format; // of the core's frames
   // Row 0 the current default (a copy of row 1 or 2), row 1 linear, row 2
   // nearest; the column is the wrap mode (border, edge, repeat, mirror).
   UINT64 samplers[3][4];
   float mvp[16];
   float ortho_mvp[16];
   struct video_viewport vp;
   bool window_resized;
   bool keep_aspect;
   bool targets_stale;
   bool history_stale;
   ID3D12Resource *background_vbo; // the menu backend's, released by free
   D3D12_VERTEX_BUFFER_VIEW background_vbo_view;
};

// Releases a COM object when there is one and clears the pointer.
template <typename object> inline void d3d12_release(object **p)
{
   if (*p)
      (*p)->Release();
   *p = NULL;
}

// The levels a texture gets for a requested count: one more for each
// halving of width / 32 and height / 32 while both stay above 0, when more
// are asked than the size allows.
unsigned d3d12_mip_levels(unsigned width, unsigned height, unsigned requested);

// Device, descriptor heaps and root signatures. False when the factory, an
// adapter's device, a heap or a root signature cannot be made.
bool d3d12_device_create(struct d3d12_video_state *d3d);
bool d3d12_descriptors_init(struct d3d12_video_state *d3d);
bool d3d12_heap_init(ID3D12Device *device, struct d3d12_descriptor_pool *pool);
void d3d12_heap_free(struct d3d12_descriptor_pool *pool);
// The lowest free slot from next_free on; {0} when the heap is full.
D3D12_CPU_DESCRIPTOR_HANDLE d3d12_heap_alloc_slot(struct d3d12_descriptor_pool *pool);
void d3d12_heap_free_slot(struct d3d12_descriptor_pool *pool, D3D12_CPU_DESCRIPTOR_HANDLE handle);
UINT64 d3d12_gpu_handle(const struct d3d12_descriptor_pool *pool, D3D12_CPU_DESCRIPTOR_HANDLE handle);
bool d3d12_root_signature_create(ID3D12Device *device, const D3D12_ROOT_SIGNATURE_DESC *desc,
                                 ID3D12RootSignature **out);
// The GPU handle of the new sampler; 0 when the heap is full.
UINT64 d3d12_sampler_create(ID3D12Device *device, struct d3d12_descriptor_pool *heap, const D3D12_SAMPLER_DESC *desc);
// Completes desc with the programs and the fixed states; false when the
// pipeline could not be made.
bool d3d12_pipeline_create(ID3D12Device *device, ID3DBlob *vs, ID3DBlob *ps, ID3DBlob *gs,
                           D3D12_GRAPHICS_PIPELINE_STATE_DESC *desc, ID3D12PipelineState **out);
// A CPU-writable buffer; its GPU address, 0 (and *out NULL) on failure.
UINT64 d3d12_create_buffer(ID3D12Device *device, UINT64 size, ID3D12Resource **out);
bool d3d12_quad_buffer_init(ID3D12Device *device, D3D12_VERTEX_BUFFER_VIEW *view, ID3D12Resource **out);
// Writes size bytes at offset of an upload buffer; false when it cannot be mapped.
bool d3d12_buffer_write(ID3D12Resource *buffer, size_t offset, const void *data, size_t size);

// (Re)creates a texture from its desc (Width, Height, Format, MipLevels
// and, for a render target, Flags and target_view) and its heap. False
// when any object or view slot could not be had; it then holds none.
// Without the mipmap program (mipmaps false) it gets one level.
bool d3d12_texture_init(ID3D12Device *device, struct d3d12_texture *texture, bool mipmaps);
// Writes level 0 into the upload buffer (pitch 0: tightly packed rows).
void d3d12_texture_update(unsigned width, unsigned height, unsigned pitch, uint32_t format, const void *pixels,
                          struct d3d12_texture *texture);
// Records the copy into the texture and the generation of its levels.
void d3d12_upload_texture(ID3D12GraphicsCommandList *list, struct d3d12_texture *texture,
                          struct d3d12_video_state *d3d);
// Returns the view slots and releases the objects.
void d3d12_texture_release(struct d3d12_texture *texture);
void d3d12_resource_transition(ID3D12GraphicsCommandList *list, ID3D12Resource *resource, D3D12_RESOURCE_STATES before,
                               D3D12_RESOURCE_STATES after);

// Copies one subresource (in state, which it is left in) into a new
// buffer the CPU can read, laid out as footprint says, and waits for the
// GPU; NULL when no buffer could be made.
ID3D12Resource *d3d12_read_back(struct d3d12_video_state *d3d, ID3D12Resource *resource, UINT subresource,
                                D3D12_RESOURCE_STATES state, D3D12_PLACED_SUBRESOURCE_FOOTPRINT *footprint);

// Waits until the GPU has finished the last frame.
void d3d12_fence_wait(struct d3d12_video_state *d3d);

// Binds a sprite pipeline with the topology its form needs, and draws
// count sprites of the bound buffer from sprite first on.
void d3d12_sprites_bind(struct d3d12_video_state *d3d, ID3D12PipelineState *pipeline);
void d3d12_sprites_draw(struct d3d12_video_state *d3d, unsigned count, unsigned first);

void d3d12_overlays_free(struct d3d12_video_state *d3d);

// Slang presets: set_shader of the driver's table, the preset's release
// and the frame's steps (see d3d1x_common.h for the same ones there).
bool d3d12_gfx_set_shader(void *data, enum video_shader_kind kind, const char *path);
void d3d12_preset_free(struct d3d12_video_state *d3d);
void d3d12_preset_frame_start(struct d3d12_video_state *d3d, unsigned width, unsigned height);
void d3d12_pass_targets_init(struct d3d12_video_state *d3d, unsigned width, unsigned height);
struct d3d12_texture *d3d12_passes_draw(struct d3d12_video_state *d3d, uint64_t frame_count);

extern const struct video_poke_interface d3d12_poke_interface;
extern const struct video_overlay_interface d3d12_overlay_interface;

#endif
