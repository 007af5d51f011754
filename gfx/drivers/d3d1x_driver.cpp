/*
 * Builds and runs a Direct3D 10 or 11 video output: one set of templates, with an api class
 * supplying the types, the device creation and the small differences between the two.
 * d3d1x_gfx_init opens the window first, then the device, buffers and programs, and hands back a
 * state block that the other entries receive as an untyped pointer. From then on d3d1x_gfx_frame
 * uploads the picture, draws it as a quad, layers menu, text and overlays over it, and presents. A
 * size change travels as the window_resized flag, passed to the window code by d3d1x_gfx_alive and
 * acted on by the next frame. A failed start and a normal stop both end in d3d1x_gfx_free.
 */
#include "gfx/common/d3d1x_common.h"

#include "gfx/common/d3d10_common.h"
#include "gfx/common/d3d11_common.h"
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

// What the "d3d10" and "d3d11" video drivers share: the start around their
// own device and swap chain, the frame, and the table entries.

static const float d3d1x_ortho[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};

// Four corners in triangle strip order, shared by the picture and the menu. The ortho matrix maps
// 0..1 to -1..1, so position (0, 0) lands at 2*0-1 = -1 on both axes, the bottom left. Direct3D
// textures start at the top row, which is why the bottom corners carry v = 1 and the top ones v =
// 0.
static const struct d3d1x_quad_vertex d3d1x_unit_quad[4] = {
   {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
   {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
   {{1.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
   {{1.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
};

// Reads the main window handle and the full size from vp, so the window must already exist and be
// measured; d3d1x_gfx_init runs d3d_window_init before api::device_create for that reason.
void d3d1x_swap_chain_desc(const struct video_viewport *vp, DXGI_SWAP_CHAIN_DESC *desc)
{
   *desc = {};
   desc->BufferDesc.Width = vp->full_width;
   desc->BufferDesc.Height = vp->full_height;
   desc->BufferDesc.RefreshRate.Numerator = 60;
   desc->BufferDesc.RefreshRate.Denominator = 1;
   desc->BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
   // A single sample per pixel lets d3d1x_gfx_read_viewport reuse the buffer's description for its
   // staging texture, since staging textures cannot be multisampled.
   desc->SampleDesc.Count = 1;
   desc->BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
   desc->BufferCount = 1;
   desc->OutputWindow = win32_window_state_ptr()->main_window;
   desc->Windowed = TRUE;
   // The sequential effect keeps the buffer's content after a present, which the discard effect
   // would not promise; d3d1x_gfx_read_viewport depends on it to fetch the picture last shown.
   desc->SwapEffect = DXGI_SWAP_EFFECT_SEQUENTIAL;
}

// Makes a view of buffer 0 and binds it as the render target. Needs the swap chain, device and
// context, and runs both at the start and after a resize, when the previous view has been
// released.
template <class api> static bool d3d1x_back_buffer_bind(d3d1x_video_state<api> *d3d)
{
   typename api::texture2d *buffer = NULL;
   if (FAILED(d3d->swap_chain->GetBuffer(0, __uuidof(typename api::texture2d), (void **)&buffer)))
      return false;
   HRESULT result = d3d->device->CreateRenderTargetView(buffer, NULL, &d3d->back_buffer_view);
   // The view holds its own reference to the buffer, so this one is dropped at once, before the
   // result is checked, and no path leaks it.
   buffer->Release();
   if (FAILED(result))
      return false;
   d3d->context->OMSetRenderTargets(1, &d3d->back_buffer_view, NULL);
   return true;
}

// Fills a table of filter by wrap mode: row 1 linear, row 2 point, with columns for border, clamp,
// wrap and mirror. Row 0 stands for the user's default filter.
template <class api> static bool d3d1x_samplers_create(d3d1x_video_state<api> *d3d, bool smooth)
{
   static const D3D11_TEXTURE_ADDRESS_MODE wrap[4] = {D3D11_TEXTURE_ADDRESS_BORDER, D3D11_TEXTURE_ADDRESS_CLAMP,
                                                      D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_MIRROR};
   for (unsigned row = 1; row <= 2; row++)
      for (unsigned c = 0; c < 4; c++)
      {
         // Zeroing also sets the border colour to transparent black, which is what column 0
         // returns outside the texture.
         D3D11_SAMPLER_DESC desc = {};
         desc.Filter = row == 1 ? D3D11_FILTER_MIN_MAG_MIP_LINEAR : D3D11_FILTER_MIN_MAG_MIP_POINT;
         desc.AddressU = desc.AddressV = desc.AddressW = wrap[c];
         desc.MaxAnisotropy = 1;
         desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
         // The widest possible range, so no mip level is clamped away; a zeroed MaxLOD would pin
         // sampling to the largest level.
         desc.MinLOD = -FLT_MAX;
         desc.MaxLOD = FLT_MAX;
         if (!d3d1x_create_sampler(d3d->device, &desc, &d3d->samplers[row][c]))
            return false;
      }
   // Row 0 only copies pointers and takes no references: with smooth set, samplers[0][2] is the
   // same object as samplers[1][2]. d3d1x_gfx_free therefore releases rows 1 and 2 alone;
   // releasing row 0 too would drop a sampler twice.
   for (unsigned c = 0; c < 4; c++)
      d3d->samplers[0][c] = d3d->samplers[smooth ? 1 : 2][c];
   return true;
}

// One description is altered step by step for the three blend states, so the order of the blocks
// matters: each starts from the values the one before it left.
template <class api> static bool d3d1x_states_create(d3d1x_video_state<api> *d3d)
{
   D3D11_RENDER_TARGET_BLEND_DESC blend = {};
   D3D11_RENDER_TARGET_BLEND_DESC *target = &blend;
   target->BlendEnable = TRUE;
   // Usual transparency: a source with alpha 0.25 gives 0.25 of itself plus 0.75 of what is
   // already there. The alpha channel uses the same factors.
   target->SrcBlend = target->SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
   target->DestBlend = target->DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
   target->BlendOp = target->BlendOpAlpha = D3D11_BLEND_OP_ADD;
   // The mask must be set explicitly, because the zeroed description would write no colour channel
   // at all.
   target->RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
   if (!d3d1x_create_blend(d3d->device, &blend, &d3d->blend_alpha))
      return false;
   // Source and destination are summed at full weight, so overlapping drawing brightens until it
   // saturates.
   target->SrcBlend = target->SrcBlendAlpha = D3D11_BLEND_ONE;
   target->DestBlend = target->DestBlendAlpha = D3D11_BLEND_ONE;
   if (!d3d1x_create_blend(d3d->device, &blend, &d3d->blend_additive))
      return false;
   // The factors left over from the additive state have no effect once blending is disabled.
   target->BlendEnable = FALSE;
   if (!d3d1x_create_blend(d3d->device, &blend, &d3d->blend_off))
      return false;

   D3D11_RASTERIZER_DESC raster = {};
   raster.FillMode = D3D11_FILL_SOLID;
   // Without culling the winding of a quad is irrelevant, so a mirrored or rotated matrix cannot
   // make it vanish.
   raster.CullMode = D3D11_CULL_NONE;
   raster.DepthClipEnable = FALSE;
   // With the scissor test on, nothing appears until a rectangle is set, since the default one is
   // empty. d3d1x_gfx_frame sets it before drawing to the back buffer.
   raster.ScissorEnable = TRUE;
   if (!d3d1x_create_rasterizer(d3d->device, &raster, &d3d->rasterizer_state))
      return false;
   // Bound once here and left in place; d3d1x_gfx_frame binds it again only while a core draws
   // with the device itself.
   d3d->context->RSSetState(d3d->rasterizer_state);
   return true;
}

// The sprite program expands each sprite in a geometry stage; where none
// can be made (compilers without geometry shaders, feature level 9_x) the
// same sprites are drawn as instanced four-vertex strips.
template <class api> static bool d3d1x_sprite_shaders_create(d3d1x_video_state<api> *d3d)
{
   // Not const, because the fallback below rewrites the input class of these same elements. The
   // four COLOR entries are one packed colour per corner, with byte values 0..255 reaching the
   // shader as 0..1.
   D3D11_INPUT_ELEMENT_DESC layout[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(struct d3d_sprite, pos), D3D11_INPUT_PER_VERTEX_DATA,
       0},
      {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(struct d3d_sprite, coords),
       D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(struct d3d_sprite, colors[0]), D3D11_INPUT_PER_VERTEX_DATA,
       0},
      {"COLOR", 1, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(struct d3d_sprite, colors[1]), D3D11_INPUT_PER_VERTEX_DATA,
       0},
      {"COLOR", 2, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(struct d3d_sprite, colors[2]), D3D11_INPUT_PER_VERTEX_DATA,
       0},
      {"COLOR", 3, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(struct d3d_sprite, colors[3]), D3D11_INPUT_PER_VERTEX_DATA,
       0},
      {"PARAMS", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(struct d3d_sprite, scaling), D3D11_INPUT_PER_VERTEX_DATA, 0},
   };
   const unsigned count = sizeof(layout) / sizeof(layout[0]);
   // Both programs must compile, or neither is kept. They share the vertex and geometry stages and
   // differ in the pixel entry point, PSMainA8 being used for glyphs.
   if (d3d->feature_level >= D3D_FEATURE_LEVEL_10_0 &&
       d3d1x_shader_compile(d3d->device, d3d_shader_sprite, strlen(d3d_shader_sprite) + 1, "sprite", "VSMain", "PSMain",
                            "GSMain", layout, count, &d3d->sprites.shader) &&
       d3d1x_shader_compile(d3d->device, d3d_shader_sprite, strlen(d3d_shader_sprite) + 1, "sprite", "VSMain",
                            "PSMainA8", "GSMain", layout, count, &d3d->sprites.shader_glyph))
      return true;
   // The first program may have succeeded before the second failed, so both slots are emptied
   // before the fallback fills them again.
   d3d1x_shader_release(&d3d->sprites.shader);
   d3d1x_shader_release(&d3d->sprites.shader_glyph);

   log_warn("%s: No geometry shader for sprites, drawing them as instanced quads.\n", api::tag);
   for (unsigned i = 0; i < count; i++)
   {
      // A step rate of 1 advances the data once per instance, so the four vertices of a strip read
      // the same d3d_sprite. As per-vertex data, each corner would take a different sprite.
      layout[i].InputSlotClass = D3D11_INPUT_PER_INSTANCE_DATA;
      layout[i].InstanceDataStepRate = 1;
   }
   d3d->sprites.instanced = true;
   return d3d1x_shader_compile(d3d->device, d3d_shader_sprite_quad, strlen(d3d_shader_sprite_quad) + 1, "sprite",
                               "VSMainQuad", "PSMain", NULL, layout, count, &d3d->sprites.shader) &&
          d3d1x_shader_compile(d3d->device, d3d_shader_sprite_quad, strlen(d3d_shader_sprite_quad) + 1, "sprite",
                               "VSMainQuad", "PSMainA8", NULL, layout, count, &d3d->sprites.shader_glyph);
}

// The stock and sprite programs are required and their failure stops the driver. The background
// programs are optional, and are compiled only if the configured menu driver asks for them.
template <class api> static bool d3d1x_programs_create(d3d1x_video_state<api> *d3d)
{
   // The order matters: a program with a layout_count of 1 takes just POSITION from the front of
   // this table, and one with 2 takes POSITION and TEXCOORD.
   static const D3D11_INPUT_ELEMENT_DESC quad_layout[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(struct d3d1x_quad_vertex, position),
       D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(struct d3d1x_quad_vertex, texcoord),
       D3D11_INPUT_PER_VERTEX_DATA, 0},
      {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(struct d3d1x_quad_vertex, color),
       D3D11_INPUT_PER_VERTEX_DATA, 0},
   };
   // The programs are handed over with their terminating zero.
   if (!d3d1x_shader_compile(d3d->device, d3d_shader_stock, strlen(d3d_shader_stock) + 1, "stock", "VSMain", "PSMain",
                             NULL, quad_layout, 3, &d3d->shaders[D3D1X_SHADER_STOCK]))
      return false;
   if (!d3d1x_sprite_shaders_create(d3d))
      return false;
   // Slots skipped here stay zeroed from the allocation in d3d1x_gfx_init, the same empty state a
   // failed background leaves.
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
      {D3D1X_SHADER_RIBBON, d3d_shader_ribbon, 1},
      {D3D1X_SHADER_RIBBON_SIMPLE, d3d_shader_ribbon_simple, 1},
      {D3D1X_SHADER_SNOW_SIMPLE, d3d_shader_snow_simple, 2},
      {D3D1X_SHADER_SNOW, d3d_shader_snow, 2},
      {D3D1X_SHADER_BOKEH, d3d_shader_bokeh, 2},
      {D3D1X_SHADER_SNOWFLAKE, d3d_shader_snowflake, 2},
   };
   // A background is decoration: one that cannot be made leaves its slot
   // empty (the menu then draws none) instead of failing the driver.
   for (const struct background &b : backgrounds)
      if (!d3d1x_shader_compile(d3d->device, b.source, strlen(b.source) + 1, "menu background", "VSMain", "PSMain",
                                NULL, quad_layout, b.layout_count, &d3d->shaders[b.slot]))
      {
         log_warn("%s: Menu background %u is not available.\n", api::tag, b.slot);
         d3d1x_shader_release(&d3d->shaders[b.slot]);
      }
   return true;
}

// Returns the new state, or NULL after undoing everything done so far. The steps depend on one
// another: window, device and back buffer, uniforms and their buffers, rotation, then programs and
// states.
template <class api>
void *d3d1x_gfx_init(const struct video_info *video, const struct input_driver **input, void **input_data)
{
   // The block must start zeroed, because d3d1x_gfx_free may be handed it at any stage and walks
   // members that have not been created yet.
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)calloc(1, sizeof(*d3d));
   if (!d3d)
      return NULL;
   const struct settings *settings = config_get_ptr();

   if (!d3d_window_init(video, &d3d->monitor_index, &d3d->vp))
   {
      log_error("%s: win32_set_video_mode failed.\n", api::tag);
      d3d1x_gfx_free<api>(d3d);
      return NULL;
   }

   if (!api::device_create(d3d) || !d3d1x_back_buffer_bind(d3d))
   {
      log_error("%s: Failed to create the device and its swap chain.\n", api::tag);
      d3d1x_gfx_free<api>(d3d);
      return NULL;
   }

   video_driver_set_size(d3d->vp.full_width, d3d->vp.full_height);
   d3d->window_viewport.Width = (float)d3d->vp.full_width;
   d3d->window_viewport.Height = (float)d3d->vp.full_height;
   d3d->vsync = video->vsync;
   // The 32-bit format has an unused fourth byte, so whatever a core leaves there is not read as
   // alpha. The choice is kept for uploads and for recreating the frame texture.
   d3d->format = video->rgb32 ? DXGI_FORMAT_B8G8R8X8_UNORM : DXGI_FORMAT_B5G6R5_UNORM;

   // A 4x4 placeholder, so there is a texture to bind before a core has delivered pixels. The
   // first frame of another size, say 320x240, makes d3d1x_gfx_frame create it anew.
   d3d1x_texture<api> *frame = &d3d->frame.texture[0];
   frame->desc.Width = 4;
   frame->desc.Height = 4;
   frame->desc.Format = d3d->format;
   frame->desc.Usage = D3D11_USAGE_DEFAULT;

   // The uniforms are filled before the buffers are created, as uniform_buffer takes its initial
   // content from them. This matrix stays unrotated; d3d1x_gfx_set_rotation derives the picture's
   // own from it.
   memcpy(d3d->uniforms.mvp, d3d1x_ortho, sizeof(d3d1x_ortho));
   d3d->uniforms.output_width = (float)d3d->vp.full_width;
   d3d->uniforms.output_height = (float)d3d->vp.full_height;

   bool made = d3d1x_texture_init(d3d->device, frame) &&
               d3d1x_buffer_create(d3d->device, sizeof(d3d->uniforms), D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER,
                                   &d3d->uniforms, &d3d->uniform_buffer) &&
               d3d1x_buffer_create(d3d->device, sizeof(d3d->uniforms), D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER,
                                   NULL, &d3d->frame.uniform_buffer);
   if (made)
   {
      // Gives frame.uniform_buffer its first content, since it was created without any. It has to
      // come after both that buffer and uniforms.mvp are ready.
      d3d1x_gfx_set_rotation<api>(d3d, 0);
      d3d->sprites.capacity = D3D1X_SPRITE_CAPACITY;
      // The picture's quad never changes and is immutable, which requires its data at creation.
      // The menu's quad starts out the same but is dynamic, so the CPU can rewrite its corners
      // later.
      made = d3d1x_samplers_create(d3d, video->smooth) &&
             d3d1x_buffer_create(d3d->device, sizeof(d3d1x_unit_quad), D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER,
                                 d3d1x_unit_quad, &d3d->frame.vbo) &&
             d3d1x_buffer_create(d3d->device, sizeof(d3d1x_unit_quad), D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER,
                                 d3d1x_unit_quad, &d3d->menu.vbo) &&
             d3d1x_buffer_create(d3d->device, d3d->sprites.capacity * sizeof(struct d3d_sprite), D3D11_USAGE_DYNAMIC,
                                 D3D11_BIND_VERTEX_BUFFER, NULL, &d3d->sprites.vbo);
   }
   if (!made)
   {
      log_error("%s: Failed to create the frame's textures, buffers or samplers.\n", api::tag);
      d3d1x_gfx_free<api>(d3d);
      return NULL;
   }
   if (!d3d1x_programs_create(d3d))
   {
      log_error("%s: Failed to create the built-in shader programs.\n", api::tag);
      d3d1x_gfx_free<api>(d3d);
      return NULL;
   }
   if (!d3d1x_states_create(d3d))
   {
      log_error("%s: Failed to create the blend and rasterizer states.\n", api::tag);
      d3d1x_gfx_free<api>(d3d);
      return NULL;
   }

   font_driver_init_osd(d3d, video, video->is_threaded, api::font_api);

   // The preset in force; one that does not load leaves the stock picture.
   const char *preset = runloop_get_shader_preset();
   // Only the first five letters of the extension are compared, so both "slang" and "slangp" pass,
   // while "cgp" leaves the stock program in use.
   if (settings->bools.video_shader_enable && preset && !strncmp(path_get_extension(preset), "slang", 5))
      d3d1x_gfx_set_shader<api>(d3d, VIDEO_SHADER_SLANG, preset);

   // The image's area from the start, as the first frame lays it out: a
   // recording of the output may start before any frame.
   video_viewport_compute(&d3d->vp, d3d->keep_aspect);

   api::started(d3d);

   // Last, so that a failed init has no input driver to stop.
   d3d_pick_input_driver(settings->arrays.input_driver, settings->arrays.input_joypad_driver, input, input_data);
   return d3d;
}

// Draws back to front into the back buffer: picture, menu texture, menu or statistics, overlays,
// message. Later stages bind their own viewport, blend state and vertex buffer because the drawing
// before them may have changed these.
template <class api>
bool d3d1x_gfx_frame(void *data, const void *pixels, unsigned width, unsigned height, uint64_t frame_count,
                     unsigned pitch, const char *msg, struct video_frame_info *info)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   typename api::context *context = d3d->context;

   if (d3d->window_resized)
   {
      // The view refers to the old buffers, so it goes before they are resized. The zeros mean the
      // window's client size and an unchanged buffer count, and the unknown format keeps the
      // current one.
      d3d1x_release(&d3d->back_buffer_view);
      d3d->swap_chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0);
      // Without a view nothing can be drawn this frame; the next resize tries again.
      if (!d3d1x_back_buffer_bind(d3d))
         return true;
      d3d->window_viewport.Width = (float)info->width;
      d3d->window_viewport.Height = (float)info->height;
      d3d->uniforms.output_width = (float)info->width;
      d3d->uniforms.output_height = (float)info->height;
      // Cleared only once the new view is bound; the early return above leaves the flag set.
      d3d->window_resized = false;
      video_driver_set_size(info->width, info->height);
   }

   // The frame's cost up to the present, where the API's driver counts it.
   static struct perf_counter counter = {api::frame_counter, 0, 0, 0, false};
   uint64_t started = 0;
   if (api::frame_counter)
   {
      // Timing begins after the resize handling and ends before the present, so neither buffer
      // reallocation nor waiting for the display is counted. An api without a counter name skips
      // both halves.
      perf_register_frontend_counter(&counter);
      started = perf_monotonic_usec();
   }

   video_viewport_compute(&d3d->vp, d3d->keep_aspect);
   // This comparison must precede the update of output_size below, which still holds the last
   // frame's size. Going from 1280x720 to 1920x1080, 1280 differs from 1920 and the preset's
   // targets are marked for rebuilding.
   if (d3d->shader_preset &&
       ((float)d3d->vp.width != d3d->frame.output_size[0] || (float)d3d->vp.height != d3d->frame.output_size[1]))
      d3d->targets_stale = true;
   d3d->frame.viewport.TopLeftX = (float)d3d->vp.x;
   d3d->frame.viewport.TopLeftY = (float)d3d->vp.y;
   d3d->frame.viewport.Width = (float)d3d->vp.width;
   d3d->frame.viewport.Height = (float)d3d->vp.height;
   d3d->frame.viewport.MinDepth = 0.0f;
   d3d->frame.viewport.MaxDepth = 1.0f;
   // Laid out as width, height and their reciprocals: a 1280x960 area gives 1280, 960, 1/1280 and
   // 1/960.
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

   d3d1x_texture<api> *frame = &d3d->frame.texture[0];
   // With no pixels, or an empty size, the texture is left alone and the previous picture is drawn
   // again.
   if (pixels && width && height)
   {
      // Runs ahead of the size check, so the check sees texture[0] as the preset code left it and
      // recreates it if its size no longer fits.
      if (d3d->shader_preset)
         d3d1x_preset_frame_start(d3d, width, height);
      if (frame->desc.Width != width || frame->desc.Height != height)
      {
         frame->desc.Width = width;
         frame->desc.Height = height;
         frame->desc.Format = d3d->format;
         d3d1x_texture_init(d3d->device, frame);
      }
      if (d3d->shader_preset && d3d->targets_stale)
         d3d1x_pass_targets_init(d3d, width, height);
      // For a frame rendered by hardware, pixels is a marker and not an address to read from; the
      // texture is still sized, but nothing is uploaded.
      if (pixels != VIDEO_HW_FRAME_MARKER)
         d3d1x_texture_upload(context, width, height, pitch, d3d->format, pixels, frame);
   }

   UINT stride = sizeof(struct d3d1x_quad_vertex), offset = 0;
   context->IASetVertexBuffers(0, 1, &d3d->frame.vbo, &stride, &offset);
   // The picture is opaque, so blending is off for the preset passes and the final quad.
   context->OMSetBlendState(d3d->blend_off, NULL, 0xFFFFFFFF);

   d3d1x_texture<api> *source = d3d->shader_preset ? d3d1x_passes_draw(d3d, frame_count) : frame;
   // The preset's passes may have drawn into targets of their own, so the back buffer is bound
   // again before the clear and the last draw.
   context->OMSetRenderTargets(1, &d3d->back_buffer_view, NULL);
   if (source)
   {
      d3d1x_set_shader(context, &d3d->shaders[D3D1X_SHADER_STOCK]);
      // For a hardware frame without a preset, the texture slot keeps what is already bound to it
      // instead of receiving the driver's own texture.
      if (!d3d->hw.active || d3d->shader_preset)
         context->PSSetShaderResources(0, 1, &source->view);
      context->PSSetSamplers(0, 1, &d3d->samplers[0][0]);
      // This buffer holds the rotated matrix; the menu and sprites below use uniform_buffer and so
      // stay upright when the picture is turned.
      context->VSSetConstantBuffers(0, 1, &d3d->frame.uniform_buffer);
   }

   // A clear ignores viewport and scissor, so the bars around the picture get the clear colour
   // too.
   context->ClearRenderTargetView(d3d->back_buffer_view, d3d->clear_color);
   d3d1x_set_viewport(context, &d3d->frame.viewport);
   // Covers the whole window, leaving the viewport alone to place the picture.
   D3D11_RECT scissor = {0, 0, (LONG)info->width, (LONG)info->height};
   context->RSSetScissorRects(1, &scissor);
   // A texture that could not be made is skipped rather than drawn empty;
   // without a source the last pass draws here with its own program.
   if (!source || source->view || d3d->hw.active)
      context->Draw(4, 0);

   context->OMSetBlendState(d3d->blend_alpha, NULL, 0xFFFFFFFF);

   if (d3d->menu.enabled && d3d->menu.texture.view)
   {
      // If the menu is not fullscreen, the picture's viewport set above stays in force and the
      // menu covers just that area.
      if (d3d->menu.fullscreen)
         d3d1x_set_viewport(context, &d3d->window_viewport);
      d3d1x_set_shader(context, &d3d->shaders[D3D1X_SHADER_STOCK]);
      context->IASetVertexBuffers(0, 1, &d3d->menu.vbo, &stride, &offset);
      context->VSSetConstantBuffers(0, 1, &d3d->uniform_buffer);
      context->PSSetShaderResources(0, 1, &d3d->menu.texture.view);
      context->PSSetSamplers(0, 1, &d3d->menu.texture.sampler);
      context->Draw(4, 0);
   }

   // The sprite stage: the menu's drawing and the on-screen text.
   d3d1x_sprites_bind(d3d, &d3d->sprites.shader);
   context->VSSetConstantBuffers(0, 1, &d3d->uniform_buffer);
   context->PSSetConstantBuffers(0, 1, &d3d->uniform_buffer);
   // Stays set until just before the present, marking the span in which the sprite pipeline is in
   // use.
   d3d->sprites.enabled = true;
   UINT sprite_stride = sizeof(struct d3d_sprite);

   if (d3d->menu.enabled)
   {
      d3d1x_set_viewport(context, &d3d->window_viewport);
      context->IASetVertexBuffers(0, 1, &d3d->sprites.vbo, &sprite_stride, &offset);
      video_driver_menu_frame(info);
   }
   else if (info->statistics_show)
   {
      d3d1x_set_viewport(context, &d3d->window_viewport);
      context->OMSetBlendState(d3d->blend_alpha, NULL, 0xFFFFFFFF);
      context->IASetVertexBuffers(0, 1, &d3d->sprites.vbo, &sprite_stride, &offset);
      if (info->stat_text[0])
         font_driver_render_msg(NULL, info, info->stat_text, &info->osd_stat_params);
   }

   if (d3d->overlays.enabled && d3d->overlays.count)
   {
      // Overlays cover either the whole window or only the picture's area, depending on their own
      // setting.
      d3d1x_set_viewport(context, d3d->overlays.fullscreen ? &d3d->window_viewport : &d3d->frame.viewport);
      context->OMSetBlendState(d3d->blend_alpha, NULL, 0xFFFFFFFF);
      d3d1x_sprites_bind(d3d, &d3d->sprites.shader);
      context->IASetVertexBuffers(0, 1, &d3d->overlays.vbo, &sprite_stride, &offset);
      context->PSSetSamplers(0, 1, &d3d->samplers[0][0]);
      for (unsigned i = 0; i < d3d->overlays.count; i++)
      {
         // Image i belongs to sprite i in overlays.vbo, so skipping one that has no texture does
         // not shift the others.
         if (!d3d->overlays.textures[i].view)
            continue;
         context->PSSetShaderResources(0, 1, &d3d->overlays.textures[i].view);
         d3d1x_sprites_draw(d3d, 1, i);
      }
   }

   if (msg && msg[0])
   {
      d3d1x_set_viewport(context, &d3d->window_viewport);
      context->OMSetBlendState(d3d->blend_alpha, NULL, 0xFFFFFFFF);
      context->IASetVertexBuffers(0, 1, &d3d->sprites.vbo, &sprite_stride, &offset);
      font_driver_render_msg(NULL, info, msg, NULL);
      d3d_update_window_title(info);
   }

   d3d->sprites.enabled = false;
   if (api::frame_counter)
   {
      counter.total += perf_monotonic_usec() - started;
      counter.call_count++;
   }
   // An interval of 1 waits for the display's next refresh; 0 presents without waiting.
   d3d->swap_chain->Present(d3d->vsync ? 1 : 0, 0);
   return true;
}

// Nothing is recreated: the flag is simply read at the next Present, so this can be switched
// between frames.
template <class api> void d3d1x_gfx_set_nonblock_state(void *data, bool nonblock)
{
   ((d3d1x_video_state<api> *)data)->vsync = !nonblock;
}

// The flag and viewport go out by address, so a size change noticed while polling the window
// reaches the next d3d1x_gfx_frame.
template <class api> bool d3d1x_gfx_alive(void *data)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   return d3d_window_alive(&d3d->window_resized, &d3d->vp);
}

// Accepts NULL and also a state that init left half built. Objects made from the device are
// released first, then context and device, and the window goes only after the swap chain that
// presents to it.
template <class api> void d3d1x_gfx_free(void *data)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   if (!d3d)
      return;
   d3d1x_overlays_free(d3d);
   d3d1x_preset_free(d3d);
   d3d1x_texture_release(&d3d->frame.texture[0]);
   d3d1x_release(&d3d->frame.uniform_buffer);
   d3d1x_release(&d3d->frame.vbo);
   d3d1x_texture_release(&d3d->menu.texture);
   d3d1x_release(&d3d->menu.vbo);
   d3d1x_shader_release(&d3d->sprites.shader);
   d3d1x_shader_release(&d3d->sprites.shader_glyph);
   d3d1x_release(&d3d->sprites.vbo);
   for (d3d1x_shader<api> &shader : d3d->shaders)
      d3d1x_shader_release(&shader);
   d3d1x_release(&d3d->background_vbo);
   d3d1x_release(&d3d->blend_additive);
   d3d1x_release(&d3d->uniform_buffer);
   d3d1x_release(&d3d->blend_alpha);
   d3d1x_release(&d3d->blend_off);
   // Row 0 is left out because its entries are copies of pointers from row 1 or 2.
   for (unsigned row = 1; row <= 2; row++)
      for (unsigned c = 0; c < 4; c++)
         d3d1x_release(&d3d->samplers[row][c]);
   d3d1x_release(&d3d->rasterizer_state);
   d3d1x_release(&d3d->back_buffer_view);
   d3d1x_release(&d3d->swap_chain);
   // The on-screen font was created from this driver's state, so it is freed while context and
   // device still exist.
   font_driver_free_osd();
   d3d1x_release(&d3d->context);
   d3d1x_release(&d3d->device);

   win32_main_window_teardown();
   free(d3d);
}

// Takes quarter turns counterclockwise and multiplies the unrotated matrix by them. For rotation
// 1, cos is about 0 and sin is 1, so the last row's (-1, -1) becomes (1, -1): the bottom left
// corner moves to the bottom right. Starting from uniforms.mvp each time keeps repeated calls from
// adding up.
template <class api> void d3d1x_gfx_set_rotation(void *data, unsigned rotation)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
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
   // Discarding hands back fresh memory, so a draw still using the old matrix is not disturbed. If
   // mapping fails, the buffer keeps its previous content.
   void *mapped = d3d1x_map(d3d->context, d3d->frame.uniform_buffer, D3D11_MAP_WRITE_DISCARD);
   if (mapped)
   {
      memcpy(mapped, d3d->mvp, sizeof(d3d->mvp));
      d3d1x_unmap(d3d->context, d3d->frame.uniform_buffer);
   }
}

// Gives the area as last computed by init or a frame, without computing it again.
template <class api> void d3d1x_gfx_viewport_info(void *data, struct video_viewport *vp)
{
   *vp = ((d3d1x_video_state<api> *)data)->vp;
}

// The last presented picture of the output rectangle as BGR, bottom row
// first: the back buffer is copied into a texture the CPU can read.
template <class api> bool d3d1x_gfx_read_viewport(void *data, uint8_t *buffer, bool)
{
   d3d1x_video_state<api> *d3d = (d3d1x_video_state<api> *)data;
   typename api::texture2d *back_buffer = NULL;
   if (!d3d->swap_chain ||
       FAILED(d3d->swap_chain->GetBuffer(0, __uuidof(typename api::texture2d), (void **)&back_buffer)))
      return false;
   D3D11_TEXTURE2D_DESC desc;
   d3d1x_describe(back_buffer, &desc);
   const struct video_viewport *vp = &d3d->vp;
   // The viewport may reach past the buffer, and reading there would run off the mapped memory.
   // Exactly fitting is allowed: x 320 plus width 1280 passes in a buffer 1600 wide, while x 321
   // is refused. The sums are 64-bit so that they cannot wrap, and negative positions are rejected
   // before the cast.
   if (vp->x < 0 || vp->y < 0 || !vp->width || !vp->height || (uint64_t)vp->x + vp->width > desc.Width ||
       (uint64_t)vp->y + vp->height > desc.Height)
   {
      back_buffer->Release();
      return false;
   }
   // A staging texture may have no bind flags, so those of the back buffer are cleared. Size and
   // format stay as they are, because CopyResource requires them to match.
   desc.Usage = D3D11_USAGE_STAGING;
   desc.BindFlags = 0;
   desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
   desc.MiscFlags = 0;
   typename api::texture2d *staging = NULL;
   bool read = d3d1x_create_texture(d3d->device, &desc, &staging);
   if (read)
   {
      d3d->context->CopyResource(staging, back_buffer);
      UINT row_pitch = 0;
      // The driver may pad rows, so row_pitch can exceed width times 4 and is passed on to the
      // conversion.
      const uint8_t *mapped = (const uint8_t *)d3d1x_map(d3d->context, staging, D3D11_MAP_READ, &row_pitch);
      read = mapped != NULL;
      if (read)
      {
         d3d_viewport_to_bgr(mapped, row_pitch, vp, buffer);
         d3d1x_unmap(d3d->context, staging);
      }
      staging->Release();
   }
   back_buffer->Release();
   return read;
}

// The templates are defined in a source file, so other units can link only to the instances listed
// here. A new entry point needs a line in this macro, with the same signature as its definition.
#define D3D1X_DRIVER_INSTANCES(api)                                                                               \
   template void *d3d1x_gfx_init<api>(const struct video_info *, const struct input_driver **, void **);          \
   template bool d3d1x_gfx_frame<api>(void *, const void *, unsigned, unsigned, uint64_t, unsigned, const char *, \
                                      struct video_frame_info *);                                                 \
   template void d3d1x_gfx_set_nonblock_state<api>(void *, bool);                                                 \
   template bool d3d1x_gfx_alive<api>(void *);                                                                    \
   template void d3d1x_gfx_free<api>(void *);                                                                     \
   template void d3d1x_gfx_set_rotation<api>(void *, unsigned);                                                   \
   template void d3d1x_gfx_viewport_info<api>(void *, struct video_viewport *);                                   \
   template bool d3d1x_gfx_read_viewport<api>(void *, uint8_t *, bool);
// One line per api class; the static helpers above are instantiated along with the entries that
// call them.
D3D1X_DRIVER_INSTANCES(d3d10_api)
D3D1X_DRIVER_INSTANCES(d3d11_api)
