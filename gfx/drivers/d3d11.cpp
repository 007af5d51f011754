#include "gfx/common/d3d11_common.h"
#include "gfx/common/d3d_common.h"
#include "gfx/common/win32_common.h"
#include "gfx/drivers/d3d_shaders.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"
#include "run/driver_list.h"
#include "run/run_state.h"

#include "config/configuration.h"
#include "kelora-common/dynamic/dylib.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "run/paths.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

// The "d3d11" video driver: device, swap chain and frame.

typedef HRESULT(WINAPI *d3d11_create_device_fn)(IDXGIAdapter *adapter, D3D_DRIVER_TYPE type, HMODULE software,
                                                UINT flags, const D3D_FEATURE_LEVEL *levels, UINT level_count,
                                                UINT sdk_version, ID3D11Device **device, D3D_FEATURE_LEVEL *level,
                                                ID3D11DeviceContext **context);

// Loaded once for the process and never unloaded.
static dylib_handle d3d11_library;
static d3d11_create_device_fn d3d11_create_device;

static const float d3d11_ortho[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};

static const struct d3d11_quad_vertex d3d11_unit_quad[4] = {
   {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
   {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
   {{1.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
   {{1.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
};

static void d3d11_gfx_free(void *data);
static void d3d11_gfx_set_rotation(void *data, unsigned rotation);

static bool d3d11_back_buffer_bind(struct d3d11_video_state *d3d)
{
   ID3D11Texture2D *buffer = NULL;
   if (FAILED(d3d->swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), (void **)&buffer)))
      return false;
   HRESULT result = d3d->device->CreateRenderTargetView(buffer, NULL, &d3d->back_buffer_view);
   buffer->Release();
   if (FAILED(result))
      return false;
   d3d->context->OMSetRenderTargets(1, &d3d->back_buffer_view, NULL);
   return true;
}

static bool d3d11_device_create(struct d3d11_video_state *d3d)
{
   if (!d3d11_library)
      d3d11_library = dylib_load("d3d11.dll");
   if (d3d11_library && !d3d11_create_device)
      d3d11_create_device = (d3d11_create_device_fn)dylib_symbol(d3d11_library, "D3D11CreateDevice");
   if (!d3d11_create_device)
      return false;
   static const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                              D3D_FEATURE_LEVEL_9_3};
   return SUCCEEDED(d3d11_create_device(NULL, D3D_DRIVER_TYPE_HARDWARE, NULL, 0, levels, 4, D3D11_SDK_VERSION,
                                        &d3d->device, &d3d->feature_level, &d3d->context));
}

static bool d3d11_swap_chain_create(struct d3d11_video_state *d3d)
{
   IDXGIDevice *dxgi_device = NULL;
   IDXGIAdapter *adapter = NULL;
   IDXGIFactory1 *factory = NULL;
   bool made = false;
   if (SUCCEEDED(d3d->device->QueryInterface(__uuidof(IDXGIDevice), (void **)&dxgi_device)) &&
       SUCCEEDED(dxgi_device->GetAdapter(&adapter)) &&
       SUCCEEDED(adapter->GetParent(__uuidof(IDXGIFactory1), (void **)&factory)))
   {
      DXGI_SWAP_CHAIN_DESC desc = {};
      desc.BufferDesc.Width = d3d->vp.full_width;
      desc.BufferDesc.Height = d3d->vp.full_height;
      desc.BufferDesc.RefreshRate.Numerator = 60;
      desc.BufferDesc.RefreshRate.Denominator = 1;
      desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
      desc.SampleDesc.Count = 1;
      desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
      desc.BufferCount = 1;
      desc.OutputWindow = win32_window_state_ptr()->main_window;
      desc.Windowed = TRUE;
      desc.SwapEffect = DXGI_SWAP_EFFECT_SEQUENTIAL;
      made = SUCCEEDED(factory->CreateSwapChain(d3d->device, &desc, &d3d->swap_chain));
   }
   d3d11_release(&factory);
   d3d11_release(&adapter);
   d3d11_release(&dxgi_device);
   return made;
}

static bool d3d11_samplers_create(struct d3d11_video_state *d3d, bool smooth)
{
   static const D3D11_TEXTURE_ADDRESS_MODE wrap[4] = {D3D11_TEXTURE_ADDRESS_BORDER, D3D11_TEXTURE_ADDRESS_CLAMP,
                                                      D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_MIRROR};
   for (unsigned row = 1; row <= 2; row++)
      for (unsigned c = 0; c < 4; c++)
      {
         D3D11_SAMPLER_DESC desc = {};
         desc.Filter = row == 1 ? D3D11_FILTER_MIN_MAG_MIP_LINEAR : D3D11_FILTER_MIN_MAG_MIP_POINT;
         desc.AddressU = desc.AddressV = desc.AddressW = wrap[c];
         desc.MaxAnisotropy = 1;
         desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
         desc.MinLOD = -FLT_MAX;
         desc.MaxLOD = FLT_MAX;
         if (FAILED(d3d->device->CreateSamplerState(&desc, &d3d->samplers[row][c])))
            return false;
      }
   for (unsigned c = 0; c < 4; c++)
      d3d->samplers[0][c] = d3d->samplers[smooth ? 1 : 2][c];
   return true;
}

static bool d3d11_states_create(struct d3d11_video_state *d3d)
{
   D3D11_BLEND_DESC blend = {};
   D3D11_RENDER_TARGET_BLEND_DESC *target = &blend.RenderTarget[0];
   target->BlendEnable = TRUE;
   target->SrcBlend = target->SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
   target->DestBlend = target->DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
   target->BlendOp = target->BlendOpAlpha = D3D11_BLEND_OP_ADD;
   target->RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
   if (FAILED(d3d->device->CreateBlendState(&blend, &d3d->blend_alpha)))
      return false;
   target->SrcBlend = target->SrcBlendAlpha = D3D11_BLEND_ONE;
   target->DestBlend = target->DestBlendAlpha = D3D11_BLEND_ONE;
   if (FAILED(d3d->device->CreateBlendState(&blend, &d3d->blend_additive)))
      return false;
   target->BlendEnable = FALSE;
   if (FAILED(d3d->device->CreateBlendState(&blend, &d3d->blend_off)))
      return false;

   D3D11_RASTERIZER_DESC raster = {};
   raster.FillMode = D3D11_FILL_SOLID;
   raster.CullMode = D3D11_CULL_NONE;
   raster.DepthClipEnable = FALSE;
   raster.ScissorEnable = TRUE;
   if (FAILED(d3d->device->CreateRasterizerState(&raster, &d3d->rasterizer_state)))
      return false;
   d3d->context->RSSetState(d3d->rasterizer_state);
   return true;
}

// The sprite program expands each sprite in a geometry stage; where none
// can be made (compilers without geometry shaders, feature level 9_x) the
// same sprites are drawn as instanced four-vertex strips.
static bool d3d11_sprite_shaders_create(struct d3d11_video_state *d3d)
{
   D3D11_INPUT_ELEMENT_DESC layout[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(struct d3d11_sprite, pos),
       D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(struct d3d11_sprite, coords),
       D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(struct d3d11_sprite, colors[0]), D3D11_INPUT_PER_VERTEX_DATA,
       0},
      {"COLOR", 1, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(struct d3d11_sprite, colors[1]), D3D11_INPUT_PER_VERTEX_DATA,
       0},
      {"COLOR", 2, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(struct d3d11_sprite, colors[2]), D3D11_INPUT_PER_VERTEX_DATA,
       0},
      {"COLOR", 3, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(struct d3d11_sprite, colors[3]), D3D11_INPUT_PER_VERTEX_DATA,
       0},
      {"PARAMS", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(struct d3d11_sprite, scaling), D3D11_INPUT_PER_VERTEX_DATA,
       0},
   };
   const unsigned count = sizeof(layout) / sizeof(layout[0]);
   if (d3d->feature_level >= D3D_FEATURE_LEVEL_10_0 &&
       d3d11_shader_compile(d3d->device, d3d_shader_sprite, strlen(d3d_shader_sprite) + 1, "sprite", "VSMain", "PSMain",
                            "GSMain", layout, count, &d3d->sprites.shader) &&
       d3d11_shader_compile(d3d->device, d3d_shader_sprite, strlen(d3d_shader_sprite) + 1, "sprite", "VSMain",
                            "PSMainA8", "GSMain", layout, count, &d3d->sprites.shader_glyph))
      return true;
   d3d11_shader_release(&d3d->sprites.shader);
   d3d11_shader_release(&d3d->sprites.shader_glyph);

   log_warn("[D3D11]: No geometry shader for sprites, drawing them as instanced quads.\n");
   for (unsigned i = 0; i < count; i++)
   {
      layout[i].InputSlotClass = D3D11_INPUT_PER_INSTANCE_DATA;
      layout[i].InstanceDataStepRate = 1;
   }
   d3d->sprites.instanced = true;
   return d3d11_shader_compile(d3d->device, d3d_shader_sprite_quad, strlen(d3d_shader_sprite_quad) + 1, "sprite",
                               "VSMainQuad", "PSMain", NULL, layout, count, &d3d->sprites.shader) &&
          d3d11_shader_compile(d3d->device, d3d_shader_sprite_quad, strlen(d3d_shader_sprite_quad) + 1, "sprite",
                               "VSMainQuad", "PSMainA8", NULL, layout, count, &d3d->sprites.shader_glyph);
}

static bool d3d11_programs_create(struct d3d11_video_state *d3d)
{
   static const D3D11_INPUT_ELEMENT_DESC quad_layout[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(struct d3d11_quad_vertex, position),
       D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(struct d3d11_quad_vertex, texcoord),
       D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(struct d3d11_quad_vertex, color),
       D3D11_INPUT_PER_VERTEX_DATA, 0},
   };
   // The programs are handed over with their terminating zero.
   if (!d3d11_shader_compile(d3d->device, d3d_shader_stock, strlen(d3d_shader_stock) + 1, "stock", "VSMain", "PSMain",
                             NULL, quad_layout, 3, &d3d->shaders[D3D11_SHADER_STOCK]))
      return false;
   if (!d3d11_sprite_shaders_create(d3d))
      return false;
   if (!(driver_list_menu_flags(config_get_ptr()->arrays.menu_driver) & MENU_DRIVER_BACKGROUND_SHADERS))
      return true;

   // The menu backend's meshes: the ribbons give positions only, the
   // others a position and a texture coordinate.
   struct background
   {
      unsigned slot;
      const char *source;
      unsigned layout_count;
   };
   static const struct background backgrounds[] = {
      {D3D11_SHADER_RIBBON, d3d_shader_ribbon, 1},
      {D3D11_SHADER_RIBBON_SIMPLE, d3d_shader_ribbon_simple, 1},
      {D3D11_SHADER_SNOW_SIMPLE, d3d_shader_snow_simple, 2},
      {D3D11_SHADER_SNOW, d3d_shader_snow, 2},
      {D3D11_SHADER_BOKEH, d3d_shader_bokeh, 2},
      {D3D11_SHADER_SNOWFLAKE, d3d_shader_snowflake, 2},
   };
   // A background is decoration: one that cannot be made leaves its slot
   // empty (the menu then draws none) instead of failing the driver.
   for (const struct background &b : backgrounds)
      if (!d3d11_shader_compile(d3d->device, b.source, strlen(b.source) + 1, "menu background", "VSMain", "PSMain",
                                NULL, quad_layout, b.layout_count, &d3d->shaders[b.slot]))
      {
         log_warn("[D3D11]: Menu background %u is not available.\n", b.slot);
         d3d11_shader_release(&d3d->shaders[b.slot]);
      }
   return true;
}

static void *d3d11_gfx_init(const struct video_info *video, const struct input_driver **input, void **input_data)
{
   struct d3d11_video_state *d3d = (struct d3d11_video_state *)calloc(1, sizeof(*d3d));
   if (!d3d)
      return NULL;
   const struct settings *settings = config_get_ptr();

   if (!d3d_window_init(video, &d3d->monitor_index, &d3d->vp))
   {
      log_error("[D3D11]: win32_set_video_mode failed.\n");
      d3d11_gfx_free(d3d);
      return NULL;
   }

   if (!d3d11_device_create(d3d))
   {
      log_error("[D3D11]: Failed to create the device.\n");
      d3d11_gfx_free(d3d);
      return NULL;
   }
   if (!d3d11_swap_chain_create(d3d) || !d3d11_back_buffer_bind(d3d))
   {
      log_error("[D3D11]: Failed to create the swap chain.\n");
      d3d11_gfx_free(d3d);
      return NULL;
   }

   video_driver_set_size(d3d->vp.full_width, d3d->vp.full_height);
   d3d->window_viewport.Width = (float)d3d->vp.full_width;
   d3d->window_viewport.Height = (float)d3d->vp.full_height;
   d3d->vsync = video->vsync;
   d3d->format = video->rgb32 ? DXGI_FORMAT_B8G8R8X8_UNORM : DXGI_FORMAT_B5G6R5_UNORM;

   struct d3d11_texture *frame = &d3d->frame.texture[0];
   frame->desc.Width = 4;
   frame->desc.Height = 4;
   frame->desc.Format = d3d->format;
   frame->desc.Usage = D3D11_USAGE_DEFAULT;

   memcpy(d3d->uniforms.mvp, d3d11_ortho, sizeof(d3d11_ortho));
   d3d->uniforms.output_width = (float)d3d->vp.full_width;
   d3d->uniforms.output_height = (float)d3d->vp.full_height;

   bool made = d3d11_texture_init(d3d->device, frame) &&
               d3d11_buffer_create(d3d->device, sizeof(d3d->uniforms), D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER,
                                   &d3d->uniforms, &d3d->uniform_buffer) &&
               d3d11_buffer_create(d3d->device, sizeof(d3d->uniforms), D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER,
                                   NULL, &d3d->frame.uniform_buffer);
   if (made)
   {
      d3d11_gfx_set_rotation(d3d, 0);
      d3d->sprites.capacity = D3D11_SPRITE_CAPACITY;
      made = d3d11_samplers_create(d3d, video->smooth) &&
             d3d11_buffer_create(d3d->device, sizeof(d3d11_unit_quad), D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER,
                                 d3d11_unit_quad, &d3d->frame.vbo) &&
             d3d11_buffer_create(d3d->device, sizeof(d3d11_unit_quad), D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER,
                                 d3d11_unit_quad, &d3d->menu.vbo) &&
             d3d11_buffer_create(d3d->device, d3d->sprites.capacity * sizeof(struct d3d11_sprite), D3D11_USAGE_DYNAMIC,
                                 D3D11_BIND_VERTEX_BUFFER, NULL, &d3d->sprites.vbo);
   }
   if (!made)
   {
      log_error("[D3D11]: Failed to create the frame's textures, buffers or samplers.\n");
      d3d11_gfx_free(d3d);
      return NULL;
   }
   if (!d3d11_programs_create(d3d))
   {
      log_error("[D3D11]: Failed to create the built-in shader programs.\n");
      d3d11_gfx_free(d3d);
      return NULL;
   }
   if (!d3d11_states_create(d3d))
   {
      log_error("[D3D11]: Failed to create the blend and rasterizer states.\n");
      d3d11_gfx_free(d3d);
      return NULL;
   }

   font_driver_init_osd(d3d, video, video->is_threaded, RENDER_API_D3D11);

   // The preset in force; one that does not load leaves the stock picture.
   const char *preset = runloop_get_shader_preset();
   if (settings->bools.video_shader_enable && preset && !strncmp(path_get_extension(preset), "slang", 5))
      d3d11_gfx_set_shader(d3d, VIDEO_SHADER_SLANG, preset);

   const struct kelo_hw_render_callback *hw_render = core_environment_hw_render_ptr();
   if (hw_render->context_type == KELO_HW_CONTEXT_DIRECTX && hw_render->version_major == 11)
   {
      d3d->hw.active = true;
      d3d->hw.interface_record.interface_type = KELO_HW_RENDER_INTERFACE_D3D11;
      d3d->hw.interface_record.interface_version = KELO_HW_RENDER_INTERFACE_D3D11_VERSION;
      d3d->hw.interface_record.handle = d3d;
      d3d->hw.interface_record.device = (struct ID3D11Device *)d3d->device;
      d3d->hw.interface_record.context = (struct ID3D11DeviceContext *)d3d->context;
      d3d->hw.interface_record.feature_level = d3d->feature_level;
      d3d->hw.interface_record.d3d_compile = (kelo_d3d_compile_t)d3d_compile_entry();
   }

   // Last, so that a failed init has no input driver to stop.
   d3d_pick_input_driver(settings->arrays.input_driver, settings->arrays.input_joypad_driver, input, input_data);
   return d3d;
}

static bool d3d11_gfx_frame(void *data, const void *pixels, unsigned width, unsigned height, uint64_t frame_count,
                            unsigned pitch, const char *msg, struct video_frame_info *info)
{
   struct d3d11_video_state *d3d = (struct d3d11_video_state *)data;
   ID3D11DeviceContext *context = d3d->context;

   if (d3d->window_resized)
   {
      d3d11_release(&d3d->back_buffer_view);
      d3d->swap_chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0);
      // Without a view nothing can be drawn this frame; the next resize tries again.
      if (!d3d11_back_buffer_bind(d3d))
         return true;
      d3d->window_viewport.Width = (float)info->width;
      d3d->window_viewport.Height = (float)info->height;
      d3d->uniforms.output_width = (float)info->width;
      d3d->uniforms.output_height = (float)info->height;
      d3d->window_resized = false;
      video_driver_set_size(info->width, info->height);
   }

   video_viewport_compute(&d3d->vp, d3d->keep_aspect);
   if (d3d->shader_preset &&
       ((float)d3d->vp.width != d3d->frame.output_size[0] || (float)d3d->vp.height != d3d->frame.output_size[1]))
      d3d->targets_stale = true;
   d3d->frame.viewport.TopLeftX = (float)d3d->vp.x;
   d3d->frame.viewport.TopLeftY = (float)d3d->vp.y;
   d3d->frame.viewport.Width = (float)d3d->vp.width;
   d3d->frame.viewport.Height = (float)d3d->vp.height;
   d3d->frame.viewport.MinDepth = 0.0f;
   d3d->frame.viewport.MaxDepth = 1.0f;
   d3d->frame.output_size[0] = (float)d3d->vp.width;
   d3d->frame.output_size[1] = (float)d3d->vp.height;
   d3d->frame.output_size[2] = 1.0f / (float)d3d->vp.width;
   d3d->frame.output_size[3] = 1.0f / (float)d3d->vp.height;

   context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
   if (d3d->hw.active)
   {
      // The core's own drawing may have changed both.
      context->OMSetRenderTargets(1, &d3d->back_buffer_view, NULL);
      context->RSSetState(d3d->rasterizer_state);
   }

   struct d3d11_texture *frame = &d3d->frame.texture[0];
   if (pixels && width && height)
   {
      if (d3d->shader_preset)
         d3d11_preset_frame_start(d3d, width, height);
      if (frame->desc.Width != width || frame->desc.Height != height)
      {
         frame->desc.Width = width;
         frame->desc.Height = height;
         frame->desc.Format = d3d->format;
         d3d11_texture_init(d3d->device, frame);
      }
      if (d3d->shader_preset && d3d->targets_stale)
         d3d11_pass_targets_init(d3d, width, height);
      if (pixels != VIDEO_HW_FRAME_MARKER)
         d3d11_texture_upload(context, width, height, pitch, d3d->format, pixels, frame);
   }

   UINT stride = sizeof(struct d3d11_quad_vertex), offset = 0;
   context->IASetVertexBuffers(0, 1, &d3d->frame.vbo, &stride, &offset);
   context->OMSetBlendState(d3d->blend_off, NULL, 0xFFFFFFFF);

   struct d3d11_texture *source = d3d->shader_preset ? d3d11_passes_draw(d3d, frame_count) : frame;
   context->OMSetRenderTargets(1, &d3d->back_buffer_view, NULL);
   if (source)
   {
      d3d11_set_shader(context, &d3d->shaders[D3D11_SHADER_STOCK]);
      if (!d3d->hw.active || d3d->shader_preset)
         context->PSSetShaderResources(0, 1, &source->view);
      context->PSSetSamplers(0, 1, &d3d->samplers[0][0]);
      context->VSSetConstantBuffers(0, 1, &d3d->frame.uniform_buffer);
   }

   context->ClearRenderTargetView(d3d->back_buffer_view, d3d->clear_color);
   context->RSSetViewports(1, &d3d->frame.viewport);
   D3D11_RECT scissor = {0, 0, (LONG)info->width, (LONG)info->height};
   context->RSSetScissorRects(1, &scissor);
   // A texture that could not be made is skipped rather than drawn empty;
   // without a source the last pass draws here with its own program.
   if (!source || source->view || d3d->hw.active)
      context->Draw(4, 0);

   context->OMSetBlendState(d3d->blend_alpha, NULL, 0xFFFFFFFF);

   if (d3d->menu.enabled && d3d->menu.texture.view)
   {
      if (d3d->menu.fullscreen)
         context->RSSetViewports(1, &d3d->window_viewport);
      d3d11_set_shader(context, &d3d->shaders[D3D11_SHADER_STOCK]);
      context->IASetVertexBuffers(0, 1, &d3d->menu.vbo, &stride, &offset);
      context->VSSetConstantBuffers(0, 1, &d3d->uniform_buffer);
      context->PSSetShaderResources(0, 1, &d3d->menu.texture.view);
      context->PSSetSamplers(0, 1, &d3d->menu.texture.sampler);
      context->Draw(4, 0);
   }

   // The sprite stage: the menu's drawing and the on-screen text.
   d3d11_sprites_bind(d3d, &d3d->sprites.shader);
   context->VSSetConstantBuffers(0, 1, &d3d->uniform_buffer);
   context->PSSetConstantBuffers(0, 1, &d3d->uniform_buffer);
   d3d->sprites.enabled = true;
   UINT sprite_stride = sizeof(struct d3d11_sprite);

   if (d3d->menu.enabled)
   {
      context->RSSetViewports(1, &d3d->window_viewport);
      context->IASetVertexBuffers(0, 1, &d3d->sprites.vbo, &sprite_stride, &offset);
      video_driver_menu_frame(info);
   }
   else if (info->statistics_show)
   {
      context->RSSetViewports(1, &d3d->window_viewport);
      context->OMSetBlendState(d3d->blend_alpha, NULL, 0xFFFFFFFF);
      context->IASetVertexBuffers(0, 1, &d3d->sprites.vbo, &sprite_stride, &offset);
      if (info->stat_text[0])
         font_driver_render_msg(NULL, info, info->stat_text, &info->osd_stat_params);
   }

   if (d3d->overlays.enabled && d3d->overlays.count)
   {
      context->RSSetViewports(1, d3d->overlays.fullscreen ? &d3d->window_viewport : &d3d->frame.viewport);
      context->OMSetBlendState(d3d->blend_alpha, NULL, 0xFFFFFFFF);
      d3d11_sprites_bind(d3d, &d3d->sprites.shader);
      context->IASetVertexBuffers(0, 1, &d3d->overlays.vbo, &sprite_stride, &offset);
      context->PSSetSamplers(0, 1, &d3d->samplers[0][0]);
      for (unsigned i = 0; i < d3d->overlays.count; i++)
      {
         if (!d3d->overlays.textures[i].view)
            continue;
         context->PSSetShaderResources(0, 1, &d3d->overlays.textures[i].view);
         d3d11_sprites_draw(d3d, 1, i);
      }
   }

   if (msg && msg[0])
   {
      context->RSSetViewports(1, &d3d->window_viewport);
      context->OMSetBlendState(d3d->blend_alpha, NULL, 0xFFFFFFFF);
      context->IASetVertexBuffers(0, 1, &d3d->sprites.vbo, &sprite_stride, &offset);
      font_driver_render_msg(NULL, info, msg, NULL);
      d3d_update_window_title(info);
   }

   d3d->sprites.enabled = false;
   d3d->swap_chain->Present(d3d->vsync ? 1 : 0, 0);
   return true;
}

static void d3d11_gfx_set_nonblock_state(void *data, bool nonblock)
{
   ((struct d3d11_video_state *)data)->vsync = !nonblock;
}

static bool d3d11_gfx_alive(void *data)
{
   struct d3d11_video_state *d3d = (struct d3d11_video_state *)data;
   return d3d_window_alive(&d3d->window_resized, &d3d->vp);
}

static void d3d11_gfx_free(void *data)
{
   struct d3d11_video_state *d3d = (struct d3d11_video_state *)data;
   if (!d3d)
      return;
   d3d11_overlays_free(d3d);
   d3d11_preset_free(d3d);
   d3d11_texture_release(&d3d->frame.texture[0]);
   d3d11_release(&d3d->frame.uniform_buffer);
   d3d11_release(&d3d->frame.vbo);
   d3d11_texture_release(&d3d->menu.texture);
   d3d11_release(&d3d->menu.vbo);
   d3d11_shader_release(&d3d->sprites.shader);
   d3d11_shader_release(&d3d->sprites.shader_glyph);
   d3d11_release(&d3d->sprites.vbo);
   for (struct d3d11_shader &shader : d3d->shaders)
      d3d11_shader_release(&shader);
   d3d11_release(&d3d->background_vbo);
   d3d11_release(&d3d->blend_additive);
   d3d11_release(&d3d->uniform_buffer);
   d3d11_release(&d3d->blend_alpha);
   d3d11_release(&d3d->blend_off);
   for (unsigned row = 1; row <= 2; row++)
      for (unsigned c = 0; c < 4; c++)
         d3d11_release(&d3d->samplers[row][c]);
   d3d11_release(&d3d->rasterizer_state);
   d3d11_release(&d3d->back_buffer_view);
   d3d11_release(&d3d->swap_chain);
   font_driver_free_osd();
   d3d11_release(&d3d->context);
   d3d11_release(&d3d->device);

   win32_main_window_teardown();
   free(d3d);
}

static void d3d11_gfx_set_rotation(void *data, unsigned rotation)
{
   struct d3d11_video_state *d3d = (struct d3d11_video_state *)data;
   float angle = (float)(rotation * 1.5707963267948966);
   float c = cosf(angle), s = sinf(angle);
   for (unsigned row = 0; row < 4; row++)
   {
      const float *in = &d3d->uniforms.mvp[row * 4];
      float *out = &d3d->mvp[row * 4];
      float x = in[0], y = in[1];
      out[0] = x * c - y * s;
      out[1] = x * s + y * c;
      out[2] = in[2];
      out[3] = in[3];
   }
   D3D11_MAPPED_SUBRESOURCE mapped;
   if (SUCCEEDED(d3d->context->Map(d3d->frame.uniform_buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
   {
      memcpy(mapped.pData, d3d->mvp, sizeof(d3d->mvp));
      d3d->context->Unmap(d3d->frame.uniform_buffer, 0);
   }
}

static void d3d11_gfx_viewport_info(void *data, struct video_viewport *vp)
{
   *vp = ((struct d3d11_video_state *)data)->vp;
}

// The last presented picture of the output rectangle as BGR, bottom row
// first: the back buffer is copied into a texture the CPU can read.
static bool d3d11_gfx_read_viewport(void *data, uint8_t *buffer, bool)
{
   struct d3d11_video_state *d3d = (struct d3d11_video_state *)data;
   ID3D11Texture2D *back_buffer = NULL;
   if (!d3d->swap_chain || FAILED(d3d->swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), (void **)&back_buffer)))
      return false;
   D3D11_TEXTURE2D_DESC desc;
   back_buffer->GetDesc(&desc);
   const struct video_viewport *vp = &d3d->vp;
   if (vp->x < 0 || vp->y < 0 || !vp->width || !vp->height || (uint64_t)vp->x + vp->width > desc.Width ||
       (uint64_t)vp->y + vp->height > desc.Height)
   {
      back_buffer->Release();
      return false;
   }
   desc.Usage = D3D11_USAGE_STAGING;
   desc.BindFlags = 0;
   desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
   desc.MiscFlags = 0;
   ID3D11Texture2D *staging = NULL;
   bool read = SUCCEEDED(d3d->device->CreateTexture2D(&desc, NULL, &staging));
   if (read)
   {
      d3d->context->CopyResource(staging, back_buffer);
      D3D11_MAPPED_SUBRESOURCE mapped;
      read = SUCCEEDED(d3d->context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped));
      if (read)
      {
         d3d_viewport_to_bgr((const uint8_t *)mapped.pData, mapped.RowPitch, vp, buffer);
         d3d->context->Unmap(staging, 0);
      }
      staging->Release();
   }
   back_buffer->Release();
   return read;
}

static void d3d11_gfx_overlay_interface(void *, const struct video_overlay_interface **iface)
{
   *iface = &d3d11_overlay_interface;
}

static void d3d11_gfx_poke_interface(void *, const struct video_poke_interface **iface)
{
   *iface = &d3d11_poke_interface;
}

const struct video_driver video_d3d11 = {
   .init = d3d11_gfx_init,
   .frame = d3d11_gfx_frame,
   .set_nonblock_state = d3d11_gfx_set_nonblock_state,
   .alive = d3d11_gfx_alive,
   .focus = d3d_window_focus,
   .suppress_screensaver = video_stub_false,
   .has_windowed = video_stub_true,
   .set_shader = d3d11_gfx_set_shader,
   .free = d3d11_gfx_free,
   .ident = "d3d11",
   .set_rotation = d3d11_gfx_set_rotation,
   .viewport_info = d3d11_gfx_viewport_info,
   .read_viewport = d3d11_gfx_read_viewport,
   .overlay_interface = d3d11_gfx_overlay_interface,
   .poke_interface = d3d11_gfx_poke_interface,
};
