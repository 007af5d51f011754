/*
 * Draws the emulated picture, menu, overlays and on-screen text with Direct3D 12, with one
 * d3d12_video_state carrying everything between the hooks. Init builds in a fixed order, as each
 * step uses the one before: window, device, descriptors, pipelines, queue, swap chain, samplers,
 * buffers. Each frame waits on the fence, handles a pending resize, records a single command list,
 * submits it, signals the fence and presents. That wait lets the frame rewrite buffers, reset the
 * allocator and release back buffers while the GPU is idle, and the rotation and free hooks wait
 * for the same reason. A failed init unwinds through the ordinary free hook.
 */
#include "gfx/common/d3d12_common.h"
#include "gfx/common/d3d_common.h"
#include "gfx/common/win32_common.h"
#include "gfx/drivers/d3d_shaders.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"
#include "run/driver_list.h"
#include "run/run_state.h"

#include "config/configuration.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/time/perf_counter.h"
#include "run/paths.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

// The "d3d12" video driver: device, swap chain and frame, one frame in
// flight.

static const float d3d12_ortho[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};

// Declared ahead of its body because a failed init calls it.
static void d3d12_gfx_free(void *data);

// Turns the picture by quarter turns, rotating the x and y of each matrix row. With rotation 1 the
// cosine is about 0 and the sine 1, so the last row's (-1, -1) becomes (1, -1). It starts from
// ortho_mvp each time, so turns do not add up, and ortho_mvp must be filled first. Only the
// frame's constant buffer is written; menu and sprites read the other one and stay upright. The
// GPU must not be using the buffer meanwhile.
static void d3d12_rotation_apply(struct d3d12_video_state *d3d, unsigned rotation)
{
   float angle = (float)(rotation * 1.5707963267948966);
   float c = cosf(angle), s = sinf(angle);
   for (unsigned row = 0; row < 4; row++)
   {
      const float *in = &d3d->ortho_mvp[row * 4];
      float *out = &d3d->mvp[row * 4];
      float x = in[0], y = in[1];
      out[0] = x * c - y * s;
      out[1] = x * s + y * c;
      out[2] = in[2];
      out[3] = in[3];
   }
   d3d12_buffer_write(d3d->frame.uniform_buffer, 0, d3d->mvp, sizeof(d3d->mvp));
}

// src and dst govern colour only; the alpha channel has the same two factors whatever the caller
// passes. Just target 0 is filled, which suffices because independent blending stays off.
static D3D12_BLEND_DESC d3d12_blend(bool enable, D3D12_BLEND src, D3D12_BLEND dst)
{
   D3D12_BLEND_DESC blend = {};
   D3D12_RENDER_TARGET_BLEND_DESC *target = &blend.RenderTarget[0];
   target->BlendEnable = enable;
   target->SrcBlend = src;
   target->DestBlend = dst;
   target->BlendOp = D3D12_BLEND_OP_ADD;
   target->SrcBlendAlpha = D3D12_BLEND_SRC_ALPHA;
   target->DestBlendAlpha = D3D12_BLEND_INV_SRC_ALPHA;
   target->BlendOpAlpha = D3D12_BLEND_OP_ADD;
   target->LogicOp = D3D12_LOGIC_OP_NOOP;
   // Left at zero, the mask would keep every channel from being written.
   target->RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
   return blend;
}

static bool d3d12_compile(const char *source, const char *name, const char *entry, const char *target, ID3DBlob **out)
{
   // The programs are handed over with their terminating zero.
   return d3d_compile_source(source, strlen(source) + 1, name, entry, target, out);
}

// A built-in pipeline drawing into the back buffer through root_signature.
static bool d3d12_builtin_pipeline(struct d3d12_video_state *d3d, ID3DBlob *vs, ID3DBlob *ps, ID3DBlob *gs,
                                   const D3D12_INPUT_ELEMENT_DESC *layout, unsigned layout_count,
                                   D3D12_PRIMITIVE_TOPOLOGY_TYPE topology, const D3D12_BLEND_DESC &blend,
                                   ID3D12PipelineState **out)
{
   D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = {};
   desc.pRootSignature = d3d->root_signature;
   desc.BlendState = blend;
   desc.InputLayout = {layout, layout_count};
   desc.PrimitiveTopologyType = topology;
   // Must equal the format given to the swap chain in d3d12_swap_chain_create, because these
   // pipelines draw straight into its buffers.
   desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
   return d3d12_pipeline_create(d3d->device, vs, ps, gs, &desc, out);
}

static bool d3d12_program_pipeline(struct d3d12_video_state *d3d, const char *source, const char *name,
                                   const D3D12_INPUT_ELEMENT_DESC *layout, unsigned layout_count,
                                   const D3D12_BLEND_DESC &blend, ID3D12PipelineState **out)
{
   // The chain stops at the first failure, so either blob may still be NULL when the releases run.
   // A finished pipeline no longer needs the bytecode, so both are let go on success too.
   ID3DBlob *vs = NULL, *ps = NULL;
   bool made = d3d12_compile(source, name, "VSMain", "vs_5_0", &vs) &&
               d3d12_compile(source, name, "PSMain", "ps_5_0", &ps) &&
               d3d12_builtin_pipeline(d3d, vs, ps, NULL, layout, layout_count, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE,
                                      blend, out);
   d3d12_release(&vs);
   d3d12_release(&ps);
   return made;
}

// The sprite program expands each sprite in a geometry stage; where none
// can be made (compilers without geometry shaders) the same sprites are
// drawn as instanced four-vertex strips.
static bool d3d12_sprite_pipelines_create(struct d3d12_video_state *d3d)
{
   // One d3d_sprite is one element of the vertex buffer, with a colour for each of its four
   // corners. The array is not const because the fallback below rewrites how each entry is
   // stepped.
   D3D12_INPUT_ELEMENT_DESC layout[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(struct d3d_sprite, pos),
       D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(struct d3d_sprite, coords),
       D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
      {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(struct d3d_sprite, colors[0]),
       D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
      {"COLOR", 1, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(struct d3d_sprite, colors[1]),
       D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
      {"COLOR", 2, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(struct d3d_sprite, colors[2]),
       D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
      {"COLOR", 3, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(struct d3d_sprite, colors[3]),
       D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
      {"PARAMS", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(struct d3d_sprite, scaling),
       D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
   };
   const unsigned count = sizeof(layout) / sizeof(layout[0]);
   const D3D12_BLEND_DESC alpha = d3d12_blend(true, D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_INV_SRC_ALPHA);
   const D3D12_BLEND_DESC off = d3d12_blend(false, D3D12_BLEND_ONE, D3D12_BLEND_ZERO);

   ID3DBlob *vs = NULL, *gs = NULL, *ps = NULL, *ps_a8 = NULL;
   bool made = d3d12_compile(d3d_shader_sprite, "sprite", "VSMain", "vs_5_0", &vs) &&
               d3d12_compile(d3d_shader_sprite, "sprite", "GSMain", "gs_5_0", &gs) &&
               d3d12_compile(d3d_shader_sprite, "sprite", "PSMain", "ps_5_0", &ps) &&
               d3d12_compile(d3d_shader_sprite, "sprite", "PSMainA8", "ps_5_0", &ps_a8);
   D3D12_PRIMITIVE_TOPOLOGY_TYPE topology = D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT;
   // Reached when any of the four programs fails to compile, not just the geometry one. Blobs from
   // the first attempt are released before the same variables are filled again, or they would
   // leak.
   if (!made)
   {
      log_warn("[D3D12]: No geometry shader for sprites, drawing them as instanced quads.\n");
      d3d12_release(&vs);
      d3d12_release(&gs);
      d3d12_release(&ps);
      d3d12_release(&ps_a8);
      for (unsigned i = 0; i < count; i++)
      {
         // With a step of one instance, all four vertices of a strip read the same sprite record,
         // so the buffer's contents are the same in both modes.
         layout[i].InputSlotClass = D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA;
         layout[i].InstanceDataStepRate = 1;
      }
      // Kept in the state because the draw call has to differ: ten sprites are ten points with the
      // geometry stage, but ten instances of four vertices without it.
      d3d->sprites.instanced = true;
      topology = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
      made = d3d12_compile(d3d_shader_sprite_quad, "sprite", "VSMainQuad", "vs_5_0", &vs) &&
             d3d12_compile(d3d_shader_sprite_quad, "sprite", "PSMain", "ps_5_0", &ps) &&
             d3d12_compile(d3d_shader_sprite_quad, "sprite", "PSMainA8", "ps_5_0", &ps_a8);
   }
   // The alpha and glyph pipelines blend alike and differ only in the pixel program. If one fails,
   // those already made stay in d3d for d3d12_gfx_free.
   made = made &&
          d3d12_builtin_pipeline(d3d, vs, ps, gs, layout, count, topology, off, &d3d->sprites.pipeline_opaque) &&
          d3d12_builtin_pipeline(d3d, vs, ps, gs, layout, count, topology, alpha, &d3d->sprites.pipeline_alpha) &&
          d3d12_builtin_pipeline(d3d, vs, ps_a8, gs, layout, count, topology, alpha, &d3d->sprites.pipeline_glyph);
   d3d12_release(&vs);
   d3d12_release(&gs);
   d3d12_release(&ps);
   d3d12_release(&ps_a8);
   return made;
}

// Without the compute program textures keep one level.
static void d3d12_mipmap_pipeline_create(struct d3d12_video_state *d3d)
{
   // Failure here does not stop init, which is why nothing is returned: a NULL mipmap_pipeline is
   // the only sign of it.
   ID3DBlob *cs = NULL;
   if (d3d12_compile(d3d_shader_mipmap, "mipmap", "CSMain", "cs_5_0", &cs))
   {
      D3D12_COMPUTE_PIPELINE_STATE_DESC desc = {};
      desc.pRootSignature = d3d->compute_root_signature;
      desc.CS = {cs->GetBufferPointer(), cs->GetBufferSize()};
      if (FAILED(d3d->device->CreateComputePipelineState(&desc, __uuidof(ID3D12PipelineState),
                                                         (void **)&d3d->mipmap_pipeline)))
         d3d->mipmap_pipeline = NULL;
   }
   d3d12_release(&cs);
   if (!d3d->mipmap_pipeline)
      log_warn("[D3D12]: No mipmap program, textures keep one level.\n");
}

// The stock and sprite pipelines are required and decide the result. It needs the root signatures,
// so it runs after d3d12_descriptors_init, and it comes before d3d12_queue_init, which opens its
// list with the stock pipeline.
static bool d3d12_pipelines_init(struct d3d12_video_state *d3d)
{
   static const D3D12_INPUT_ELEMENT_DESC quad_layout[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(struct d3d12_quad_vertex, position),
       D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(struct d3d12_quad_vertex, texcoord),
       D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
      {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(struct d3d12_quad_vertex, color),
       D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
   };
   const D3D12_BLEND_DESC alpha = d3d12_blend(true, D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_INV_SRC_ALPHA);
   if (!d3d12_program_pipeline(d3d, d3d_shader_stock, "stock", quad_layout, 3, alpha,
                               &d3d->pipelines[D3D12_SHADER_STOCK]) ||
       !d3d12_sprite_pipelines_create(d3d))
      return false;
   d3d12_mipmap_pipeline_create(d3d);
   // Menus that do not announce background shaders skip compiling them, and their slots stay
   // empty.
   if (!(driver_list_menu_flags(config_get_ptr()->arrays.menu_driver) & MENU_DRIVER_BACKGROUND_SHADERS))
      return true;

   // The menu backend's meshes: the ribbons give positions only, the
   // others a position and a texture coordinate.
   struct background
   {
      // Index into d3d->pipelines; the warning below names a background by it.
      unsigned slot;
      const char *source;
      // How many leading entries of quad_layout the program reads: 1 is the position alone, 2 adds
      // the texture coordinate.
      unsigned layout_count;
   };
   static const struct background backgrounds[] = {
      {24, d3d_shader_ribbon, 1}, {23, d3d_shader_ribbon_simple, 1}, {22, d3d_shader_snow_simple, 2},
      {21, d3d_shader_snow, 2},   {20, d3d_shader_bokeh, 2},         {19, d3d_shader_snowflake, 2},
   };
   // The mesh's colour is added to what is already there: 0.3 over 0.2 gives 0.5, and black
   // changes nothing.
   const D3D12_BLEND_DESC additive = d3d12_blend(true, D3D12_BLEND_ONE, D3D12_BLEND_ONE);
   // A background is decoration: one that cannot be made leaves its slot
   // empty (the menu then draws none) instead of failing the driver.
   for (const struct background &b : backgrounds)
      if (!d3d12_program_pipeline(d3d, b.source, "menu background", quad_layout, b.layout_count, additive,
                                  &d3d->pipelines[b.slot]))
         log_warn("[D3D12]: Menu background %u is not available.\n", b.slot);
   return true;
}

static bool d3d12_queue_init(struct d3d12_video_state *d3d)
{
   ID3D12Device *device = d3d->device;
   // A zeroed description asks for a direct queue, the same type as the allocator and list made
   // below.
   D3D12_COMMAND_QUEUE_DESC desc = {};
   // A new command list is already open for recording. It is closed at once because the frame
   // begins with Reset, which needs a closed list.
   if (FAILED(device->CreateCommandQueue(&desc, __uuidof(ID3D12CommandQueue), (void **)&d3d->queue.command_queue)) ||
       FAILED(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, __uuidof(ID3D12CommandAllocator),
                                             (void **)&d3d->queue.allocator)) ||
       FAILED(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, d3d->queue.allocator,
                                        d3d->pipelines[D3D12_SHADER_STOCK], __uuidof(ID3D12GraphicsCommandList),
                                        (void **)&d3d->queue.command_list)) ||
       FAILED(d3d->queue.command_list->Close()) ||
       FAILED(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, __uuidof(ID3D12Fence), (void **)&d3d->queue.fence)))
      return false;
   // fence_value is the last value the queue was told to signal. Starting at 1 and signalling 1
   // right away lets the first wait finish although no frame has been submitted.
   d3d->queue.fence_value = 1;
   // Auto-reset and initially unsignalled, so a wait that returns leaves the event ready for the
   // next one.
   d3d->queue.fence_event = CreateEventA(NULL, FALSE, FALSE, NULL);
   return d3d->queue.fence_event && SUCCEEDED(d3d->queue.command_queue->Signal(d3d->queue.fence, 1));
}

// Used at creation and again after a resize. GetBuffer adds a reference to each buffer, and these
// must be released before the chain can be resized. The two turns match the chain's BufferCount,
// and the views are rewritten into the same descriptor slots.
static bool d3d12_back_buffers_bind(struct d3d12_video_state *d3d)
{
   for (UINT i = 0; i < 2; i++)
   {
      if (FAILED(d3d->chain.swap_chain->GetBuffer(i, __uuidof(ID3D12Resource), (void **)&d3d->chain.render_targets[i])))
         return false;
      d3d->device->CreateRenderTargetView(d3d->chain.render_targets[i], NULL, d3d->chain.rtv_handles[i]);
   }
   return true;
}

static bool d3d12_swap_chain_create(struct d3d12_video_state *d3d)
{
   DXGI_SWAP_CHAIN_DESC desc = {};
   desc.BufferDesc.Width = d3d->vp.full_width;
   desc.BufferDesc.Height = d3d->vp.full_height;
   desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
   desc.SampleDesc.Count = 1;
   desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
   // The flip model needs at least two buffers and no multisampling; the sample count above is 1
   // for that reason.
   desc.BufferCount = 2;
   desc.OutputWindow = win32_window_state_ptr()->main_window;
   desc.Windowed = TRUE;
   desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
   IDXGISwapChain *chain = NULL;
   // Direct3D 12 takes the command queue here, not the device, which is why d3d12_queue_init has
   // to come first.
   HRESULT result = d3d->factory->CreateSwapChain(d3d->queue.command_queue, &desc, &chain);
   if (SUCCEEDED(result))
   {
      // The newer interface is needed for GetCurrentBackBufferIndex. It holds its own reference,
      // so the first pointer is released whether or not the query worked.
      result = chain->QueryInterface(__uuidof(IDXGISwapChain3), (void **)&d3d->chain.swap_chain);
      chain->Release();
   }
   if (FAILED(result))
   {
      log_error("[D3D12]: Failed to create the swap chain (0x%08lX)\n", (unsigned long)result);
      return false;
   }
   // Keeps DXGI from switching to fullscreen by itself on Alt+Enter.
   d3d->factory->MakeWindowAssociation(desc.OutputWindow, DXGI_MWA_NO_ALT_ENTER);
   d3d->chain.back_buffer_index = d3d->chain.swap_chain->GetCurrentBackBufferIndex();
   if (!d3d12_back_buffers_bind(d3d))
   {
      log_error("[D3D12]: Failed to get the swap chain's buffers.\n");
      return false;
   }
   return true;
}

// Fills a table indexed by filter row and address mode. Row 1 is linear, row 2 is point, and row 0
// is the user's choice, which the frame and the overlays sample with.
static bool d3d12_samplers_create(struct d3d12_video_state *d3d, bool smooth)
{
   static const D3D12_TEXTURE_ADDRESS_MODE wrap[4] = {D3D12_TEXTURE_ADDRESS_MODE_BORDER,
                                                      D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_WRAP,
                                                      D3D12_TEXTURE_ADDRESS_MODE_MIRROR};
   for (unsigned c = 0; c < 4; c++)
      for (unsigned row = 1; row <= 2; row++)
      {
         D3D12_SAMPLER_DESC desc = {};
         desc.Filter = row == 1 ? D3D12_FILTER_MIN_MAG_MIP_LINEAR : D3D12_FILTER_MIN_MAG_MIP_POINT;
         desc.AddressU = desc.AddressV = desc.AddressW = wrap[c];
         desc.MaxAnisotropy = 1;
         desc.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
         desc.MinLOD = -FLT_MAX;
         desc.MaxLOD = FLT_MAX;
         d3d->samplers[row][c] = d3d12_sampler_create(d3d->device, &d3d->sampler_heap, &desc);
         if (!d3d->samplers[row][c])
            return false;
      }
   // Row 0 only copies handles, so the table's twelve entries take eight descriptors. With smooth
   // set, samplers[0][1] is the linear clamp sampler.
   for (unsigned c = 0; c < 4; c++)
      d3d->samplers[0][c] = d3d->samplers[smooth ? 1 : 2][c];
   return true;
}

// Makes two quads, the sprite buffer and two constant buffers. The constant buffers are separate
// so that rotation reaches the picture but not the menu, overlays or text. A zero BufferLocation
// marks a failed creation and is checked once at the end.
static bool d3d12_buffers_create(struct d3d12_video_state *d3d)
{
   ID3D12Device *device = d3d->device;
   if (!d3d12_quad_buffer_init(device, &d3d->frame.vbo_view, &d3d->frame.vbo) ||
       !d3d12_quad_buffer_init(device, &d3d->menu.vbo_view, &d3d->menu.vbo))
      return false;
   // Capacity is in sprites and the view's size in bytes; both derive from the same constant and
   // must change together.
   d3d->sprites.capacity = D3D12_SPRITE_CAPACITY;
   d3d->sprites.vbo_view.SizeInBytes = D3D12_SPRITE_CAPACITY * sizeof(struct d3d_sprite);
   d3d->sprites.vbo_view.StrideInBytes = sizeof(struct d3d_sprite);
   d3d->sprites.vbo_view.BufferLocation =
      d3d12_create_buffer(device, d3d->sprites.vbo_view.SizeInBytes, &d3d->sprites.vbo);
   d3d->uniform_view.SizeInBytes = sizeof(struct d3d12_uniforms);
   d3d->uniform_view.BufferLocation = d3d12_create_buffer(device, sizeof(struct d3d12_uniforms), &d3d->uniform_buffer);
   d3d->frame.uniform_view.SizeInBytes = sizeof(struct d3d12_uniforms);
   d3d->frame.uniform_view.BufferLocation =
      d3d12_create_buffer(device, sizeof(struct d3d12_uniforms), &d3d->frame.uniform_buffer);
   return d3d->sprites.vbo_view.BufferLocation && d3d->uniform_view.BufferLocation &&
          d3d->frame.uniform_view.BufferLocation;
}

static void *d3d12_gfx_init(const struct video_info *video, const struct input_driver **input, void **input_data)
{
   // Zeroed memory matters: a failed init hands the half-built state to d3d12_gfx_free, which
   // reads fields that were never filled.
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)calloc(1, sizeof(*d3d));
   if (!d3d)
      return NULL;
   const struct settings *settings = config_get_ptr();

   // The window comes first because the swap chain needs its handle, and its size in vp sets the
   // back buffers and the viewport.
   if (!d3d_window_init(video, &d3d->monitor_index, &d3d->vp))
   {
      log_error("[D3D12]: win32_set_video_mode failed.\n");
      d3d12_gfx_free(d3d);
      log_error("[D3D12]: failed to init video driver.\n");
      return NULL;
   }

   // made carries the result down the chain: once a step fails the later ones are skipped, and the
   // single exit below cleans up.
   bool made = d3d12_device_create(d3d);
   if (!made)
      log_error("[D3D12]: No adapter gives a Direct3D 12 device.\n");
   if (made && !(made = d3d12_descriptors_init(d3d)))
      log_error("[D3D12]: Failed to create the descriptor heaps or root signatures.\n");
   if (made && !(made = d3d12_pipelines_init(d3d)))
      log_error("[D3D12]: Failed to create the built-in pipelines.\n");
   if (made && !(made = d3d12_queue_init(d3d)))
      log_error("[D3D12]: Failed to create the command queue, list or fence.\n");
   made = made && d3d12_swap_chain_create(d3d);
   if (made)
   {
      d3d->chain.viewport = {0.0f, 0.0f, (float)d3d->vp.full_width, (float)d3d->vp.full_height, 0.0f, 0.0f};
      d3d->chain.scissor = {0, 0, (LONG)d3d->vp.full_width, (LONG)d3d->vp.full_height};
      if (!(made = d3d12_samplers_create(d3d, video->smooth) && d3d12_buffers_create(d3d)))
         log_error("[D3D12]: Failed to create the samplers or buffers.\n");
   }
   if (made)
   {
      memcpy(d3d->ortho_mvp, d3d12_ortho, sizeof(d3d12_ortho));
      // This copy is never rotated; the menu, overlays and text draw with it.
      memcpy(d3d->uniforms.mvp, d3d12_ortho, sizeof(d3d12_ortho));
      d3d->uniforms.output_width = d3d->chain.viewport.Width;
      d3d->uniforms.output_height = d3d->chain.viewport.Height;
      made = d3d12_buffer_write(d3d->uniform_buffer, 0, &d3d->uniforms, sizeof(d3d->uniforms));
      d3d12_fence_wait(d3d);
      // Zero turns still has work to do: it puts the first matrix into the frame's constant
      // buffer, which nothing above has written. ortho_mvp is already set at this point.
      d3d12_rotation_apply(d3d, 0);
   }
   if (!made)
   {
      log_error("[D3D12]: failed to init video driver.\n");
      d3d12_gfx_free(d3d);
      return NULL;
   }

   video_driver_set_size(d3d->vp.full_width, d3d->vp.full_height);
   d3d->keep_aspect = video->force_aspect;
   d3d->chain.vsync = video->vsync;
   // The pixel layout the core delivers, 32-bit or 16-bit 5-6-5. The frame texture is made in it,
   // and d3d12_gfx_frame reuses it when the picture size changes.
   d3d->format = video->rgb32 ? DXGI_FORMAT_B8G8R8X8_UNORM : DXGI_FORMAT_B5G6R5_UNORM;

   // A small placeholder, so that a frame arriving without pixels has a texture to bind. The first
   // real picture of another size replaces it.
   struct d3d12_texture *frame = &d3d->frame.texture[0];
   frame->desc.Width = 4;
   frame->desc.Height = 4;
   frame->desc.Format = d3d->format;
   frame->heap = &d3d->srv_heap;
   d3d12_texture_init(d3d->device, frame, false);

   font_driver_init_osd(d3d, video, video->is_threaded, RENDER_API_D3D12);

   // Only a preset file is loaded here; a lone ".slang" waits for set_shader.
   const char *preset = runloop_get_shader_preset();
   if (settings->bools.video_shader_enable && preset && !strcmp(path_get_extension(preset), "slangp"))
      d3d12_gfx_set_shader(d3d, VIDEO_SHADER_SLANG, preset);

   // Last, so that a failed init has no input driver to stop.
   d3d_pick_input_driver(settings->arrays.input_driver, settings->arrays.input_joypad_driver, input, input_data);
   return d3d;
}

// Works out where the picture goes and publishes that size for the shader passes.
static void d3d12_frame_output(struct d3d12_video_state *d3d)
{
   video_viewport_compute(&d3d->vp, d3d->keep_aspect);
   // A size of zero becomes 1, which keeps the divisions below finite. A 640x480 area gives 640,
   // 480, 1/640 and 1/480.
   unsigned width = d3d->vp.width ? d3d->vp.width : 1, height = d3d->vp.height ? d3d->vp.height : 1;
   d3d->frame.viewport = {(float)d3d->vp.x, (float)d3d->vp.y, (float)width, (float)height, 0.0f, 1.0f};
   // The scissor starts at the window's corner and ends at the picture's far edge: x = 240 and
   // width = 1440 give a right edge of 1680.
   d3d->frame.scissor = {0, 0, (LONG)(d3d->vp.x + (int)width), (LONG)(d3d->vp.y + (int)height)};
   // Compared before the new size is stored, or a change would never show. The flag is acted on in
   // d3d12_gfx_frame once a picture arrives.
   if (d3d->shader_preset && ((float)width != d3d->frame.output_size[0] || (float)height != d3d->frame.output_size[1]))
      d3d->targets_stale = true;
   d3d->frame.output_size[0] = (float)width;
   d3d->frame.output_size[1] = (float)height;
   d3d->frame.output_size[2] = 1.0f / (float)width;
   d3d->frame.output_size[3] = 1.0f / (float)height;
}

// Switches from the picture's rectangle to the whole window, for what is not confined to the
// picture.
static void d3d12_window_viewport(struct d3d12_video_state *d3d)
{
   ID3D12GraphicsCommandList *list = d3d->queue.command_list;
   list->RSSetViewports(1, &d3d->chain.viewport);
   list->RSSetScissorRects(1, &d3d->chain.scissor);
}

static bool d3d12_gfx_frame(void *data, const void *pixels, unsigned width, unsigned height, uint64_t frame_count,
                            unsigned pitch, const char *msg, struct video_frame_info *info)
{
   static struct perf_counter counter = {"d3d12_gfx_frame", 0, 0, 0, false};
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)data;
   // Has to precede all the rest: the resize releases back buffers, the allocator is reset and
   // constant buffers are rewritten, none of which may happen while the GPU still works on the
   // last frame.
   d3d12_fence_wait(d3d);
   // The recording alone: neither the wait for the last frame nor the present.
   perf_register_frontend_counter(&counter);
   uint64_t start = perf_monotonic_usec();

   if (d3d->window_resized)
   {
      // ResizeBuffers fails while references to the old buffers are held.
      d3d12_release(&d3d->chain.render_targets[0]);
      d3d12_release(&d3d->chain.render_targets[1]);
      // Zeros and the unknown format mean: keep the buffer count and format, take the size from
      // the window's client area.
      d3d->chain.swap_chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0);
      // Without its buffers nothing can be drawn this frame; the next resize tries again.
      if (!d3d12_back_buffers_bind(d3d))
         return true;
      d3d->chain.viewport.Width = (float)info->width;
      d3d->chain.viewport.Height = (float)info->height;
      d3d->chain.scissor.right = (LONG)info->width;
      d3d->chain.scissor.bottom = (LONG)info->height;
      d3d->window_resized = false;
      // Only the output size changes here; the matrix is rewritten with the same values because
      // the whole record goes up at once.
      d3d->uniforms.output_width = (float)info->width;
      d3d->uniforms.output_height = (float)info->height;
      d3d12_buffer_write(d3d->uniform_buffer, 0, &d3d->uniforms, sizeof(d3d->uniforms));
      video_driver_set_size(info->width, info->height);
   }

   ID3D12GraphicsCommandList *list = d3d->queue.command_list;
   // Frees the memory of the last frame's commands, allowed only because the wait above has shown
   // them finished.
   d3d->queue.allocator->Reset();
   list->Reset(d3d->queue.allocator, d3d->pipelines[D3D12_SHADER_STOCK]);
   ID3D12DescriptorHeap *heaps[] = {d3d->srv_heap.heap, d3d->sampler_heap.heap};
   // A list starts without descriptor heaps after Reset, and the descriptor tables set further
   // down point into these two.
   list->SetDescriptorHeaps(2, heaps);

   // Runs before the pixels are handled because it may set targets_stale, which is tested below.
   d3d12_frame_output(d3d);
   list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);

   struct d3d12_texture *frame = &d3d->frame.texture[0];
   // With no pixels, the hardware marker or an empty size, the texture is left alone and its last
   // contents are drawn again.
   if (pixels && pixels != VIDEO_HW_FRAME_MARKER && width && height)
   {
      if (d3d->shader_preset)
         d3d12_preset_frame_start(d3d, width, height);
      // A texture cannot change size in place, so a 320x240 picture after a 256x224 one gets a new
      // texture. At an unchanged size only the contents are replaced.
      if (frame->desc.Width != width || frame->desc.Height != height)
      {
         frame->desc.Width = width;
         frame->desc.Height = height;
         frame->desc.Format = d3d->format;
         frame->desc.MipLevels = 1;
         frame->heap = &d3d->srv_heap;
         d3d12_texture_init(d3d->device, frame, false);
      }
      // Pass targets depend on both the picture's and the output's size, so a stale set is rebuilt
      // before the passes run.
      if (d3d->shader_preset && d3d->targets_stale)
         d3d12_pass_targets_init(d3d, width, height);
      d3d12_texture_update(width, height, pitch, d3d->format, pixels, frame);
      d3d12_upload_texture(list, frame, d3d);
   }

   list->IASetVertexBuffers(0, 1, &d3d->frame.vbo_view);
   struct d3d12_texture *source = d3d->shader_preset ? d3d12_passes_draw(d3d, frame_count) : frame;
   if (source)
   {
      // The root signature takes the texture table at 0, the sampler table at 1 and the constants
      // at 2. All three are set here because a different signature from the passes drops earlier
      // bindings. With no source this block is skipped, so that the last pass's own bindings
      // survive until the draw.
      list->SetPipelineState(d3d->pipelines[D3D12_SHADER_STOCK]);
      list->SetGraphicsRootSignature(d3d->root_signature);
      list->SetGraphicsRootDescriptorTable(0, {source->gpu_descriptors[0]});
      list->SetGraphicsRootDescriptorTable(1, {d3d->samplers[0][0]});
      list->SetGraphicsRootConstantBufferView(2, d3d->frame.uniform_view.BufferLocation);
   }

   // Presenting moves the chain on to its other buffer, so the index is asked for each frame. It
   // is also stored, which lets d3d12_gfx_read_viewport find the picture later.
   UINT index = d3d->chain.swap_chain->GetCurrentBackBufferIndex();
   d3d->chain.back_buffer_index = index;
   ID3D12Resource *back_buffer = d3d->chain.render_targets[index];
   d3d12_resource_transition(list, back_buffer, D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
   list->OMSetRenderTargets(1, &d3d->chain.rtv_handles[index], FALSE, NULL);
   // No rectangles are given, so the whole buffer is cleared, including the borders around the
   // picture.
   list->ClearRenderTargetView(d3d->chain.rtv_handles[index], d3d->chain.clear_color, 0, NULL);
   // Set again after the passes, since those drawing into their own targets need viewports of
   // their own.
   list->RSSetViewports(1, &d3d->frame.viewport);
   list->RSSetScissorRects(1, &d3d->frame.scissor);
   // A texture that could not be made is skipped rather than drawn empty;
   // without a source the last pass draws here with its own pipeline.
   if (!source || source->handle)
      list->DrawInstanced(4, 1, 0, 0);

   // The last pass may have left its own pipeline and root signature bound; everything below
   // counts on the stock ones.
   list->SetPipelineState(d3d->pipelines[D3D12_SHADER_STOCK]);
   list->SetGraphicsRootSignature(d3d->root_signature);
   struct d3d12_texture *menu = &d3d->menu.texture;
   if (d3d->menu.enabled && menu->handle)
   {
      // Only a changed menu texture is uploaded. The pipeline is bound again afterwards in case
      // the upload put another on the list.
      if (menu->dirty)
      {
         d3d12_upload_texture(list, menu, d3d);
         list->SetPipelineState(d3d->pipelines[D3D12_SHADER_STOCK]);
      }
      // The constants that are not rotated, so the menu stays upright while the picture is turned.
      list->SetGraphicsRootConstantBufferView(2, d3d->uniform_view.BufferLocation);
      // Otherwise the menu is drawn inside the picture's rectangle, which is still set from above.
      if (d3d->menu.fullscreen)
         d3d12_window_viewport(d3d);
      list->SetGraphicsRootDescriptorTable(0, {menu->gpu_descriptors[0]});
      list->SetGraphicsRootDescriptorTable(1, {menu->sampler});
      list->IASetVertexBuffers(0, 1, &d3d->menu.vbo_view);
      list->DrawInstanced(4, 1, 0, 0);
   }

   // The sprite stage: the menu's drawing and the on-screen text.
   d3d12_sprites_bind(d3d, d3d->sprites.pipeline_opaque);
   list->SetGraphicsRootConstantBufferView(2, d3d->uniform_view.BufferLocation);
   // Marks where this frame's sprites begin in the shared sprite buffer.
   d3d->sprites.frame_first = d3d->sprites.offset;
   // True only while the list is open and the sprite state is bound; it is cleared before the list
   // is closed.
   d3d->sprites.enabled = true;
   // The menu and the statistics text exclude each other: with the menu enabled the statistics are
   // not drawn.
   if (d3d->menu.enabled)
   {
      d3d12_window_viewport(d3d);
      list->IASetVertexBuffers(0, 1, &d3d->sprites.vbo_view);
      video_driver_menu_frame(info);
   }
   else if (info->statistics_show)
   {
      d3d12_sprites_bind(d3d, d3d->sprites.pipeline_alpha);
      d3d12_window_viewport(d3d);
      list->IASetVertexBuffers(0, 1, &d3d->sprites.vbo_view);
      if (info->stat_text[0])
         font_driver_render_msg(NULL, info, info->stat_text, &info->osd_stat_params);
   }

   if (d3d->overlays.enabled && d3d->overlays.count)
   {
      if (d3d->overlays.fullscreen)
         d3d12_window_viewport(d3d);
      else
      {
         // Restored explicitly because the menu or statistics branch may have switched to the
         // whole window.
         list->RSSetViewports(1, &d3d->frame.viewport);
         list->RSSetScissorRects(1, &d3d->frame.scissor);
      }
      // Overlays have a vertex buffer of their own, in which sprite i belongs to texture i.
      list->IASetVertexBuffers(0, 1, &d3d->overlays.vbo_view);
      for (unsigned i = 0; i < d3d->overlays.count; i++)
      {
         struct d3d12_texture *texture = &d3d->overlays.textures[i];
         // Skipping by index keeps the remaining overlays paired with their sprites.
         if (!texture->handle)
            continue;
         if (texture->dirty)
            d3d12_upload_texture(list, texture, d3d);
         // Bound inside the loop, after the upload, because an upload for the next overlay may
         // disturb the state. The constants, sampler and texture are set again for the same
         // reason.
         d3d12_sprites_bind(d3d, d3d->sprites.pipeline_alpha);
         list->SetGraphicsRootConstantBufferView(2, d3d->uniform_view.BufferLocation);
         list->SetGraphicsRootDescriptorTable(1, {d3d->samplers[0][0]});
         list->SetGraphicsRootDescriptorTable(0, {texture->gpu_descriptors[0]});
         d3d12_sprites_draw(d3d, 1, i);
      }
   }

   if (msg && msg[0])
   {
      d3d12_sprites_bind(d3d, d3d->sprites.pipeline_alpha);
      list->SetGraphicsRootConstantBufferView(2, d3d->uniform_view.BufferLocation);
      d3d12_window_viewport(d3d);
      // The overlays may have left their own vertex buffer bound, so the shared one is put back
      // for the text.
      list->IASetVertexBuffers(0, 1, &d3d->sprites.vbo_view);
      font_driver_render_msg(NULL, info, msg, NULL);
      d3d_update_window_title(info);
   }

   d3d->sprites.enabled = false;
   // The buffer must be back in the present state before the chain shows it, and
   // d3d12_gfx_read_viewport relies on finding it so.
   d3d12_resource_transition(list, back_buffer, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PRESENT);
   list->Close();
   ID3D12CommandList *lists[] = {list};
   d3d->queue.command_queue->ExecuteCommandLists(1, lists);
   // Raised before it is signalled, so fence_value names the newest submission and the next wait
   // covers this list. After init's 1, the first frame signals 2.
   d3d->queue.fence_value++;
   d3d->queue.command_queue->Signal(d3d->queue.fence, d3d->queue.fence_value);
   counter.total += perf_monotonic_usec() - start;
   counter.call_count++;
   // An interval of 1 waits for the display's vertical blank, 0 presents at once.
   d3d->chain.swap_chain->Present(d3d->chain.vsync ? 1 : 0, 0);
   return true;
}

// Takes effect with the next Present, which reads the flag; nothing has to be rebuilt.
static void d3d12_gfx_set_nonblock_state(void *data, bool nonblock)
{
   ((struct d3d12_video_state *)data)->chain.vsync = !nonblock;
}

// Only notes a new size in window_resized and vp. The swap chain itself is resized by the next
// d3d12_gfx_frame, after its wait.
static bool d3d12_gfx_alive(void *data)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)data;
   return d3d_window_alive(&d3d->window_resized, &d3d->vp);
}

// Serves both a normal shutdown and an init that stopped partway, so any field may still be zero.
static void d3d12_gfx_free(void *data)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)data;
   if (!d3d)
      return;
   // The GPU may still be reading the objects released below, so its work must end first.
   d3d12_fence_wait(d3d);
   d3d12_overlays_free(d3d);
   d3d12_preset_free(d3d);
   font_driver_free_osd();
   d3d12_release(&d3d->sprites.vbo);
   d3d12_release(&d3d->background_vbo);
   d3d12_release(&d3d->frame.uniform_buffer);
   d3d12_release(&d3d->frame.vbo);
   d3d12_texture_release(&d3d->frame.texture[0]);
   d3d12_release(&d3d->menu.vbo);
   d3d12_texture_release(&d3d->menu.texture);
   d3d12_heap_free(&d3d->sampler_heap);
   d3d12_heap_free(&d3d->srv_heap);
   d3d12_heap_free(&d3d->rtv_heap);
   d3d12_release(&d3d->compute_root_signature);
   d3d12_release(&d3d->slang_root_signature);
   d3d12_release(&d3d->root_signature);
   d3d12_release(&d3d->uniform_buffer);
   // Goes over the whole array, since it also holds the menu backgrounds, whose slots may be
   // empty.
   for (ID3D12PipelineState *&pipeline : d3d->pipelines)
      d3d12_release(&pipeline);
   d3d12_release(&d3d->mipmap_pipeline);
   d3d12_release(&d3d->sprites.pipeline_alpha);
   d3d12_release(&d3d->sprites.pipeline_opaque);
   d3d12_release(&d3d->sprites.pipeline_glyph);
   d3d12_release(&d3d->queue.fence);
   if (d3d->queue.fence_event)
      CloseHandle(d3d->queue.fence_event);
   d3d12_release(&d3d->chain.render_targets[0]);
   d3d12_release(&d3d->chain.render_targets[1]);
   d3d12_release(&d3d->chain.swap_chain);
   d3d12_release(&d3d->queue.command_list);
   d3d12_release(&d3d->queue.allocator);
   d3d12_release(&d3d->queue.command_queue);
   d3d12_release(&d3d->factory);
   d3d12_release(&d3d->device);
   d3d12_release(&d3d->adapter);

   // The window goes last because the swap chain, released above, presents into it.
   win32_main_window_teardown();
   free(d3d);
}

static void d3d12_gfx_set_rotation(void *data, unsigned rotation)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)data;
   if (!d3d)
      return;
   // The matrix goes into a buffer that the submitted frame may still be reading.
   d3d12_fence_wait(d3d);
   d3d12_rotation_apply(d3d, rotation);
}

static void d3d12_gfx_viewport_info(void *data, struct video_viewport *vp)
{
   *vp = ((struct d3d12_video_state *)data)->vp;
}

// The last presented picture of the output rectangle as BGR, bottom row
// first: the back buffer is copied into a buffer the CPU can read and the
// GPU is waited for.
static bool d3d12_gfx_read_viewport(void *data, uint8_t *buffer, bool)
{
   struct d3d12_video_state *d3d = (struct d3d12_video_state *)data;
   // The index was stored before the last Present and not changed since, so it names the buffer
   // just shown, not the one to be drawn next.
   ID3D12Resource *back_buffer = d3d->chain.render_targets[d3d->chain.back_buffer_index];
   if (!back_buffer)
      return false;
   D3D12_RESOURCE_DESC desc = back_buffer->GetDesc();
   const struct video_viewport *vp = &d3d->vp;
   // The sums are made in 64 bits so that they cannot wrap. A picture reaching past the buffer,
   // such as x = 100 with width 1900 in 1920 pixels, is refused rather than read out of bounds.
   if (vp->x < 0 || vp->y < 0 || !vp->width || !vp->height || (uint64_t)vp->x + vp->width > desc.Width ||
       (uint64_t)vp->y + vp->height > desc.Height)
      return false;
   D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint;
   ID3D12Resource *readback = d3d12_read_back(d3d, back_buffer, 0, D3D12_RESOURCE_STATE_PRESENT, &footprint);
   if (!readback)
      return false;
   D3D12_RANGE read_range = {0, (SIZE_T)(footprint.Footprint.RowPitch * footprint.Footprint.Height)};
   const uint8_t *mapped = NULL;
   bool read = SUCCEEDED(readback->Map(0, &read_range, (void **)&mapped));
   if (read)
   {
      // Rows in the copy may be padded for alignment, so the step between them is RowPitch and not
      // width times four.
      d3d_viewport_to_bgr(mapped + footprint.Offset, footprint.Footprint.RowPitch, vp, buffer);
      // An empty range tells the runtime that the CPU changed nothing, so there is nothing to
      // write back.
      D3D12_RANGE nothing_written = {0, 0};
      readback->Unmap(0, &nothing_written);
   }
   // The copy belongs to this call and is released whether or not it could be mapped.
   readback->Release();
   return read;
}

static void d3d12_gfx_overlay_interface(void *, const struct video_overlay_interface **iface)
{
   *iface = &d3d12_overlay_interface;
}

static void d3d12_gfx_poke_interface(void *, const struct video_poke_interface **iface)
{
   *iface = &d3d12_poke_interface;
}

// C++ requires these entries in the order in which struct video_driver declares them, so a new
// hook has to go in at its place.
const struct video_driver video_d3d12 = {
   .init = d3d12_gfx_init,
   .frame = d3d12_gfx_frame,
   .set_nonblock_state = d3d12_gfx_set_nonblock_state,
   .alive = d3d12_gfx_alive,
   .focus = d3d_window_focus,
   .suppress_screensaver = video_stub_false,
   .has_windowed = video_stub_true,
   .set_shader = d3d12_gfx_set_shader,
   .free = d3d12_gfx_free,
   .ident = "d3d12",
   .set_rotation = d3d12_gfx_set_rotation,
   .viewport_info = d3d12_gfx_viewport_info,
   .read_viewport = d3d12_gfx_read_viewport,
   .overlay_interface = d3d12_gfx_overlay_interface,
   .poke_interface = d3d12_gfx_poke_interface,
};
