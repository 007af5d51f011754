/*
 * Runs the Direct3D 9 device behind the video_d3d9 table. d3d9_gfx_init opens the window, parses
 * the preset and calls d3d9_initialize, which makes or resets the device, builds the render chain
 * and sets up the font and the menu's buffer. d3d9_gfx_frame then draws in layers: chain, menu or
 * statistics, overlays, message, Present. Two flags in d3d9_video_state carry work between calls:
 * restore_pending asks for a device reset, resize_pending for new viewport and pass sizes, and a
 * frame settles both before it draws. A reset works only after d3d9_deinitialize has let go of the
 * chain and the menu's buffer.
 */
#include "gfx/common/d3d9_common.h"
#include "gfx/common/d3d_common.h"
#include "gfx/common/win32_common.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"
#include "gfx/video_state_tracker.h"
#include "run/paths.h"
#include "run/run_state.h"

#include "config/configuration.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/math/matrix_4x4.h"
#include "kelora.h"

#include <stdlib.h>
#include <string.h>

// The "d3d9" video driver: the device, its resets, the frame with the
// menu's picture, overlays and text over the render chain's output.

// One per process; released by free and when a dead device is recreated.
static IDirect3D9 *d3d9_object;

static void d3d9_gfx_free(void *data);
static void d3d9_gfx_set_viewport(void *data, unsigned width, unsigned height, bool force_full, bool allow_rotate);

static void d3d9_make_present_params(const struct video_info *video, D3DPRESENT_PARAMETERS *params)
{
   const struct settings *settings = config_get_ptr();
   memset(params, 0, sizeof(*params));
   // Windowed fullscreen is a window to Direct3D: with fullscreen and video_windowed_fullscreen
   // both on, !true || true gives Windowed = TRUE, and the back buffer size below stays zero.
   params->Windowed = !video->fullscreen || settings->bools.video_windowed_fullscreen;
   if (!video->vsync)
      params->PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
   else
      switch (settings->uints.video_swap_interval)
      {
         case 2:
            params->PresentationInterval = D3DPRESENT_INTERVAL_TWO;
            break;
         case 3:
            params->PresentationInterval = D3DPRESENT_INTERVAL_THREE;
            break;
         case 4:
            params->PresentationInterval = D3DPRESENT_INTERVAL_FOUR;
            break;
         // Covers 1 and any value outside 2 to 4: an interval of 0 or 7 still waits for one
         // refresh while vsync is on.
         default:
            params->PresentationInterval = D3DPRESENT_INTERVAL_ONE;
            break;
      }
   // A copied swap keeps the presented picture in the back buffer, where
   // read_viewport finds it; a discarded one leaves an older frame there.
   params->SwapEffect = D3DSWAPEFFECT_COPY;
   params->BackBufferCount = 1;
   params->hDeviceWindow = win32_window_state_ptr()->main_window;
   params->BackBufferFormat = D3DFMT_X8R8G8B8;
   D3DDISPLAYMODE mode;
   // A window takes the desktop's format when it can be read; otherwise, and in exclusive
   // fullscreen, X8R8G8B8 stays. The query needs d3d9_object, so d3d9_create_device makes the
   // interface before it calls here.
   if (params->Windowed && d3d9_object && SUCCEEDED(d3d9_object->GetAdapterDisplayMode(0, &mode)))
      params->BackBufferFormat = mode.Format;
   // Exclusive fullscreen needs a stated size. For a window the zeros remain and Direct3D takes
   // the size of the client area, so a Reset after a resize picks up the new size.
   if (!params->Windowed)
   {
      unsigned width = 0, height = 0;
      video_driver_get_size(&width, &height);
      params->BackBufferWidth = width;
      params->BackBufferHeight = height;
   }
}

// Makes the interface, then the device. If the device fails, the interface is kept and d3d->device
// is NULL; a later recovery in d3d9_initialize or d3d9_gfx_free releases the interface.
static bool d3d9_create_device(struct d3d9_video_state *d3d)
{
   d3d9_object = d3d9_library_get()->create(D3D_SDK_VERSION);
   if (!d3d9_object)
   {
      log_error("[D3D9]: Failed to create D3D interface.\n");
      return false;
   }
   D3DPRESENT_PARAMETERS params;
   d3d9_make_present_params(&d3d->video_info, &params);
   HWND window = win32_window_state_ptr()->main_window;
   // Hardware vertex processing comes first; an adapter that refuses it gets a second try in
   // software. The right side of && runs only when the first call failed.
   if (FAILED(d3d9_object->CreateDevice(d3d->monitor_index, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &params, &d3d->device)) &&
       FAILED(d3d9_object->CreateDevice(d3d->monitor_index, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                        &params, &d3d->device)))
   {
      d3d->device = NULL;
      log_error("[D3D9]: Failed to initialize device.\n");
      return false;
   }
   return true;
}

static void d3d9_log_scale(const char *axis, enum video_shader_scale_type type, float scale, unsigned absolute)
{
   if (type == VIDEO_SCALE_SOURCE)
      log_info("\tScale type (%s): Relative @ %fx\n", axis, scale);
   else if (type == VIDEO_SCALE_ABSOLUTE)
      log_info("\tScale type (%s): Absolute @ %u px\n", axis, absolute);
   else
      log_info("\tScale type (%s): Viewport @ %fx\n", axis, scale);
}

static void d3d9_log_pass_info(const struct d3d9_link_info *info)
{
   const struct video_shader_pass_scale *s = &info->pass->fbo;
   log_info("[D3D9]: Render pass info:\n");
   log_info("\tTexture width: %u\n", info->texture_width);
   log_info("\tTexture height: %u\n", info->texture_height);
   d3d9_log_scale("X", s->type_x, s->scale_x, s->abs_x);
   d3d9_log_scale("Y", s->type_y, s->scale_y, s->abs_y);
   log_info("\tBilinear filter: %s\n", info->pass->filter == VIDEO_FILTER_LINEAR ? "true" : "false");
}

// Builds the chain step by step: chain_new, init with pass 0, add_pass for the others, LUTs, then
// the state tracker. A failure returns at once without undoing anything; the half-built chain
// stays in d3d for d3d9_deinitialize to free.
static bool d3d9_init_chain(struct d3d9_video_state *d3d)
{
   const struct settings *settings = config_get_ptr();
   struct d3d9_link_info link = {};
   // input_scale counts blocks of 256 pixels, so 2 gives an input texture of 512x512.
   // d3d9_hlsl_resize_passes starts from the same product.
   link.texture_width = link.texture_height = d3d->video_info.input_scale * 256;
   link.pass = &d3d->shader->pass[0];

   d3d->chain_data = hlsl_d3d9_render_chain.chain_new();
   if (!d3d->chain_data)
   {
      log_error("[D3D9]: Renderchain could not be initialized.\n");
      return false;
   }
   d3d->chain_driver = &hlsl_d3d9_render_chain;
   // init finds the chain in d3d->chain_data, so that is stored first. The chain keeps the address
   // of final_viewport, and later changes by d3d9_gfx_set_viewport reach it through that pointer.
   if (!d3d->chain_driver->init(d3d, &d3d->video_info, d3d->device, &d3d->final_viewport, &link, d3d->video_info.rgb32))
   {
      log_error("[D3D9]: Failed to init render chain.\n");
      return false;
   }
   log_info("[D3D9]: Renderchain driver: %s\n", d3d->chain_driver->ident);
   d3d9_log_pass_info(&link);

   for (unsigned i = 1; i < d3d->shader->passes; i++)
   {
      unsigned width = 0, height = 0;
      // link still describes pass i - 1 here: its scale rules give the size of its output, which
      // is the texture pass i reads. Only then does link move on to pass i.
      d3d9_pass_output_size(&link, link.texture_width, link.texture_height, &d3d->final_viewport, &width, &height);
      link.texture_width = d3d9_next_pow2(width);
      link.texture_height = d3d9_next_pow2(height);
      link.pass = &d3d->shader->pass[i];
      if (!d3d->chain_driver->add_pass(d3d->chain_data, &link))
      {
         log_error("[D3D9]: Failed to add pass.\n");
         return false;
      }
      d3d9_log_pass_info(&link);
   }

   if (d3d->chain_driver->add_lut)
      for (unsigned i = 0; i < d3d->shader->luts; i++)
      {
         const struct video_shader_lut *lut = &d3d->shader->lut[i];
         bool smooth =
            lut->filter == VIDEO_FILTER_LINEAR || (lut->filter == VIDEO_FILTER_UNSPEC && settings->bools.video_smooth);
         if (!d3d->chain_driver->add_lut(d3d->chain_data, lut->id, lut->path, smooth))
         {
            log_error("[D3D9]: Failed to init LUTs.\n");
            return false;
         }
      }

   if (d3d->shader->variables)
   {
      const struct core_api_table *core = core_api_table_ptr();
      struct state_tracker_info info = {};
      // Both calls are needed, since a memory pointer is no use without its size; otherwise wram
      // stays NULL with size 0.
      if (core->get_memory_data && core->get_memory_size)
      {
         info.wram = (const uint8_t *)core->get_memory_data(KELO_MEMORY_SYSTEM_RAM);
         info.wram_size = core->get_memory_size(KELO_MEMORY_SYSTEM_RAM);
      }
      info.imports = d3d->shader->variable;
      info.import_count = d3d->shader->variables;
      d3d->state_tracker = state_tracker_init(&info);
      if (!d3d->state_tracker)
      {
         log_error("[D3D9]: Failed to initialize state tracker.\n");
         log_error("[D3D9]: Failed to init imports.\n");
         return false;
      }
   }
   return true;
}

// Undoes what d3d9_initialize built on top of the device, but keeps the device, the preset and the
// menu's picture. It can run twice in a row: d3d9_reinitialize calls it, and d3d9_initialize calls
// it again when the reset fails. The chain pointers and the tracker are therefore cleared once
// freed.
static void d3d9_deinitialize(struct d3d9_video_state *d3d)
{
   font_driver_free_osd();
   if (d3d->chain_driver && d3d->chain_data)
      d3d->chain_driver->chain_free(d3d->chain_data);
   d3d->chain_driver = NULL;
   d3d->chain_data = NULL;
   // This buffer lies in D3DPOOL_DEFAULT, and Direct3D refuses a Reset while such a resource is
   // alive.
   d3d9_release(&d3d->menu_display.vertex_buffer);
   d3d9_release(&d3d->menu_display.vertex_declaration);
   state_tracker_free(d3d->state_tracker);
   d3d->state_tracker = NULL;
}

static const char *d3d9_cooperative_level_name(IDirect3DDevice9 *device)
{
   switch (device ? device->TestCooperativeLevel() : S_OK)
   {
      case D3DERR_DRIVERINTERNALERROR:
         return "DRIVERINTERNALERROR";
      case D3DERR_DEVICELOST:
         return "DEVICELOST";
      case D3DERR_DEVICENOTRESET:
         return "DEVICENOTRESET";
      default:
         return "Unknown";
   }
}

// Takes one of three ways to a usable device: with no interface it creates both, with
// restore_pending it resets the present device, and otherwise it keeps the device and rebuilds
// only what sits on it. A chain that exists must have gone through d3d9_deinitialize first.
// restore_pending is left for the caller to clear after success.
static bool d3d9_initialize(struct d3d9_video_state *d3d)
{
   bool device_ok = true;
   if (d3d9_object && d3d->restore_pending)
   {
      D3DPRESENT_PARAMETERS params;
      d3d9_make_present_params(&d3d->video_info, &params);
      video_driver_menu_context_drop();
      // The device is NULL here when an earlier recovery failed to create one; the attempt then
      // goes straight to making a new one.
      if (!d3d->device || FAILED(d3d->device->Reset(&params)))
      {
         log_warn("[D3D]: Attempting to recover from dead state...\n");
         log_warn("[D3D]: recovering from dead state: (%s).\n", d3d9_cooperative_level_name(d3d->device));
         d3d9_deinitialize(d3d);
         // The old device goes before a new one is made.
         d3d9_release(&d3d->device);
         d3d9_release(&d3d9_object);
         device_ok = d3d9_create_device(d3d);
         if (device_ok)
            log_info("[D3D9]: Recovered from dead state.\n");
      }
      video_driver_menu_context_restart(d3d->video_info.is_threaded);
   }
   else if (!d3d9_object)
      device_ok = d3d9_create_device(d3d);
   if (!device_ok)
      return false;

   if (!d3d9_init_chain(d3d))
   {
      log_error("[D3D9]: Failed to initialize render chain.\n");
      return false;
   }

   unsigned width = 0, height = 0;
   video_driver_get_size(&width, &height);
   d3d9_gfx_set_viewport(d3d, width, height, false, true);

   font_driver_init_osd(d3d, &d3d->video_info, d3d->video_info.is_threaded, RENDER_API_D3D9);

   IDirect3DDevice9 *device = d3d->device;
   if (FAILED(device->CreateVertexDeclaration(d3d9_quad_declaration, &d3d->menu_display.vertex_declaration)))
      return false;
   d3d->menu_display.offset = 0;
   d3d->menu_display.size = 1024;
   if (FAILED(device->CreateVertexBuffer(d3d->menu_display.size * sizeof(struct d3d9_quad_vertex), D3DUSAGE_WRITEONLY,
                                         D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_DEFAULT,
                                         &d3d->menu_display.vertex_buffer, NULL)))
   {
      d3d->menu_display.vertex_buffer = NULL;
      return false;
   }

   // The unit square; the quads' vertex stage takes it as it is.
   struct math_matrix_4x4 ortho;
   matrix_4x4_ortho(&ortho, 1.0f, 1.0f);
   memcpy(d3d->projection, ortho.data, sizeof(d3d->projection));
   memcpy(d3d->mvp, ortho.data, sizeof(d3d->mvp));

   // Creating or resetting a device puts render states back to their defaults, so these are set
   // each time. With culling off, quads show whichever way their corners wind.
   device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
   device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
   // The chain was made before the viewport was known: the first frame
   // sizes the passes that follow the viewport.
   d3d->resize_pending = true;
   return true;
}

// The way back after a resize, a vsync change or a pending restore. The caller sets
// restore_pending when a real Reset is wanted; it is cleared only after everything succeeded, so a
// later frame repeats a failed attempt.
static bool d3d9_reinitialize(struct d3d9_video_state *d3d)
{
   d3d9_deinitialize(d3d);
   if (!d3d9_initialize(d3d))
   {
      log_error("[D3D9]: Restore error.\n");
      return false;
   }
   d3d->restore_pending = false;
   return true;
}

// Does the work of d3d9_gfx_init in the order the parts depend on: window, preset, device. On
// failure it returns with whatever exists so far, and d3d9_gfx_init passes that to d3d9_gfx_free.
static bool d3d9_init_internal(struct d3d9_video_state *d3d, const struct video_info *video)
{
   const struct settings *settings = config_get_ptr();
   d3d->menu = (struct d3d9_overlay *)calloc(1, sizeof(*d3d->menu));
   if (!d3d->menu)
      return false;
   d3d9_quad_init(d3d->menu);
   d3d->monitor_index = 0;

   WNDCLASSEXW wc = {};
   wc.lpfnWndProc = wnd_proc_common;
   frontend_win32_register_window_class(&wc);
   MONITORINFOEXW monitor = {};
   monitor.cbSize = sizeof(monitor);
   HMONITOR monitor_handle = NULL;
   win32_monitor_get_info(&monitor, &monitor_handle, &d3d->monitor_index);

   const unsigned monitor_width = (unsigned)(monitor.rcMonitor.right - monitor.rcMonitor.left);
   const unsigned monitor_height = (unsigned)(monitor.rcMonitor.bottom - monitor.rcMonitor.top);
   log_info("[D3D9]: Monitor size: %dx%d.\n", (int)monitor_width, (int)monitor_height);
   unsigned width = video->width, height = video->height;
   if (video->fullscreen || settings->bools.video_windowed_fullscreen)
   {
      // Exclusive fullscreen keeps a requested size when both sides are given; with 0x720 both are
      // replaced by the monitor's. Windowed fullscreen takes the monitor's size whatever was
      // requested.
      if (!width || !height || settings->bools.video_windowed_fullscreen)
      {
         width = monitor_width;
         height = monitor_height;
      }
   }
   video_driver_set_size(width, height);
   video_driver_get_size(&width, &height);
   if (!win32_set_video_mode(NULL, width, height, video->fullscreen))
      return false;

   free(d3d->shader_path);
   d3d->shader_path = NULL;
   const char *preset = runloop_get_shader_preset();
   // Only a Cg preset is taken up. For another type, or with shaders switched off, shader_path
   // stays NULL, yet d3d9_process_shader still has to fill d3d->shader, because d3d9_init_chain
   // reads pass[0] without a check.
   if (settings->bools.video_shader_enable && preset && preset[0] &&
       video_shader_parse_type(preset, NULL) == VIDEO_SHADER_CG)
      d3d->shader_path = strdup(preset);

   d3d->shader = (struct video_shader *)calloc(1, sizeof(*d3d->shader));
   if (!d3d->shader || !d3d9_process_shader(d3d->shader_path, d3d->shader))
      return false;

   // The copy holds the size really used, not the one asked for; d3d9_gfx_alive compares window
   // sizes with it to notice a change.
   d3d->video_info = *video;
   d3d->video_info.width = width;
   d3d->video_info.height = height;
   if (d3d->video_info.input_scale < 1)
      d3d->video_info.input_scale = 1;
   if (!d3d9_initialize(d3d))
      return false;
   log_info("[D3D9]: Init complete.\n");
   return true;
}

static void *d3d9_gfx_init(const struct video_info *video, const struct input_driver **input, void **input_data)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)calloc(1, sizeof(*d3d));
   if (!d3d)
      return NULL;
   if (!d3d9_load_libraries())
   {
      free(d3d);
      return NULL;
   }
   struct win32_window_state *window = win32_window_state_ptr();
   window->window_created = false;
   window->quit_requested = false;
   window->display_mode_changed = false;
   window->resized = false;
   win32_monitor_init();

   if (!d3d9_init_internal(d3d, video))
   {
      log_error("[D3D9]: Failed to init D3D.\n");
      d3d9_gfx_free(d3d);
      return NULL;
   }
   // Set after the first viewport was computed with keep_aspect still false; resize_pending makes
   // the first drawn frame compute it again with this value.
   d3d->keep_aspect = video->force_aspect;
   const struct settings *settings = config_get_ptr();
   // Last, so that a failed init has no input driver to stop.
   d3d_pick_input_driver(settings->arrays.input_driver, settings->arrays.input_joypad_driver, input, input_data);
   return d3d;
}

static bool d3d9_restore(struct d3d9_video_state *d3d)
{
   return d3d9_reinitialize(d3d);
}

// Draws one frame and presents it. True means the driver can go on, even if nothing was drawn, as
// for a frame without pixels or a minimised window; false reports a failed restore or a failed
// render chain.
static bool d3d9_gfx_frame(void *data, const void *pixels, unsigned width, unsigned height, uint64_t, unsigned pitch,
                           const char *msg, struct video_frame_info *info)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   // The chain uploads pixels: a frame the core drew itself has none here.
   if (!pixels || pixels == VIDEO_HW_FRAME_MARKER)
      return true;
   if (d3d->restore_pending)
   {
      // restore_pending stays set while the window is minimised, so the reset waits for a frame
      // after it comes back.
      if (IsIconic(win32_window_state_ptr()->main_window))
         return true;
      if (!d3d9_restore(d3d))
      {
         log_error("[D3D9]: Failed to restore.\n");
         return false;
      }
   }
   if (d3d->resize_pending)
   {
      // The viewport first, then the chain: set_final_viewport sizes the passes from
      // final_viewport. A restore just above sets resize_pending too, so its new chain is sized
      // within the same frame.
      d3d9_gfx_set_viewport(d3d, info->width, info->height, false, true);
      if (d3d->chain_driver->set_final_viewport)
         d3d->chain_driver->set_final_viewport(d3d, d3d->chain_data, &d3d->final_viewport);
      d3d->resize_pending = false;
   }

   IDirect3DDevice9 *device = d3d->device;
   // The whole window, in contrast to final_viewport. Clearing through it also blackens the bars
   // around the core's picture.
   D3DVIEWPORT9 screen = {0, 0, info->width, info->height, 0.0f, 1.0f};
   device->SetViewport(&screen);
   device->Clear(0, NULL, D3DCLEAR_TARGET, 0, 1.0f, 0);

   if (info->black_frame_insertion)
   {
      if (device->Present(NULL, NULL, NULL, NULL) == D3DERR_DEVICELOST || d3d->restore_pending)
         return true;
      device->Clear(0, NULL, D3DCLEAR_TARGET, 0, 1.0f, 0);
   }

   // render leaves the back buffer as the target, the stock program bound and the final viewport
   // set. The layers below rely on the first two and change the third.
   if (!d3d->chain_driver->render(d3d, info, d3d->state_tracker, pixels, width, height, pitch, d3d->rotation))
   {
      log_error("[D3D9]: Failed to render scene.\n");
      return false;
   }

   if (d3d->menu && d3d->menu->enabled)
   {
      // Four registers of four floats carry one 4x4 matrix. It replaces the pixel-sized matrix the
      // chain left for the stock program with the one for the unit square.
      device->SetVertexShaderConstantF(0, d3d->mvp, 4);
      d3d9_overlay_render(d3d, info, d3d->menu, config_get_ptr()->bools.menu_linear_filter);
      d3d->menu_display.offset = 0;
      device->SetVertexDeclaration(d3d->menu_display.vertex_declaration);
      device->SetStreamSource(0, d3d->menu_display.vertex_buffer, 0, sizeof(struct d3d9_quad_vertex));
      device->SetViewport(&screen);
      video_driver_menu_frame(info);
   }
   else if (info->statistics_show)
   {
      device->SetViewport(&screen);
      // The chain has closed its scenes, so the text opens one of its own; when BeginScene fails,
      // the text is left out and the frame goes on.
      if (SUCCEEDED(device->BeginScene()))
      {
         if (info->stat_text[0])
            font_driver_render_msg(NULL, info, info->stat_text, &info->osd_stat_params);
         device->EndScene();
      }
   }

   if (d3d->overlays_enabled)
   {
      device->SetVertexShaderConstantF(0, d3d->mvp, 4);
      for (unsigned i = 0; i < d3d->overlays_count; i++)
         d3d9_overlay_render(d3d, info, &d3d->overlays[i], true);
   }

   if (msg && msg[0])
   {
      device->SetViewport(&screen);
      if (SUCCEEDED(device->BeginScene()))
      {
         font_driver_render_msg(NULL, info, msg, NULL);
         device->EndScene();
      }
   }

   d3d_update_window_title(info);
   device->Present(NULL, NULL, NULL, NULL);
   return true;
}

// vsync lives in the presentation interval, which takes a Reset to change. Setting restore_pending
// makes d3d9_initialize go that way; without it just the chain would be rebuilt.
static void d3d9_gfx_set_nonblock_state(void *data, bool nonblock)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   d3d->video_info.vsync = !nonblock;
   d3d->restore_pending = true;
   d3d9_reinitialize(d3d);
}

// Polls the window and turns its news into state. A resize marks the viewport for the next frame,
// and a size that differs from video_info also resets the device right here. A size with a zero
// side is not stored.
static bool d3d9_gfx_alive(void *data)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   bool quit = false, resize = false;
   unsigned width = 0, height = 0;
   win32_check_window(&quit, &resize, &width, &height);
   if (quit)
      d3d->quit_requested = true;
   if (resize)
   {
      d3d->resize_pending = true;
      if (width && height && (width != d3d->video_info.width || height != d3d->video_info.height))
      {
         log_info("[D3D9]: Resize %ux%u.\n", width, height);
         d3d->video_info.width = width;
         d3d->video_info.height = height;
         video_driver_set_size(width, height);
         // A reset gives the back buffer the window's new size.
         d3d->restore_pending = true;
         d3d9_reinitialize(d3d);
      }
   }
   if (width && height)
      video_driver_set_size(width, height);
   return !quit;
}

// Swaps the preset on the same device: unless a restore is pending, d3d9_initialize rebuilds only
// what sits on it. old_path is held until the outcome is known, then freed on success or put back
// on failure. False is returned even when the old preset is running again.
static bool d3d9_gfx_set_shader(void *data, enum video_shader_kind kind, const char *path)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   char *old_path = d3d->shader_path;
   d3d->shader_path = NULL;
   if ((kind == VIDEO_SHADER_CG || kind == VIDEO_SHADER_HLSL) && path && path[0])
      d3d->shader_path = strdup(path);

   if (d3d9_process_shader(d3d->shader_path, d3d->shader))
   {
      d3d9_deinitialize(d3d);
      if (d3d9_initialize(d3d))
      {
         d3d->restore_pending = false;
         free(old_path);
         return true;
      }
      log_error("[D3D9]: Restore error.\n");
   }

   log_error("[D3D9]: Setting shader failed.\n");
   free(d3d->shader_path);
   d3d->shader_path = old_path;
   if (old_path && old_path[0])
   {
      d3d9_process_shader(d3d->shader_path, d3d->shader);
      d3d9_deinitialize(d3d);
      if (!d3d9_initialize(d3d))
         log_error("[D3D9]: Restore error.\n");
   }
   return false;
}

// Also takes a state that d3d9_init_internal left half built, where calloc made the missing parts
// NULL. The device goes after the things made from it, the interface after the device, and the
// libraries last of these.
static void d3d9_gfx_free(void *data)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   if (!d3d)
      return;
   d3d9_overlays_free(d3d);
   if (d3d->menu)
      d3d9_overlay_release(d3d->menu);
   free(d3d->menu);
   d3d9_deinitialize(d3d);
   free(d3d->shader_path);
   free(d3d->shader);
   d3d9_release(&d3d->device);
   d3d9_release(&d3d9_object);
   d3d9_unload_libraries();
   win32_main_window_teardown();
   free(d3d);
}

// The core's rectangle in the video size, as the front computes it for
// every driver (the size given is the window's, which the video size
// follows).
static void d3d9_gfx_set_viewport(void *data, unsigned, unsigned, bool force_full, bool)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   struct video_viewport vp = {};
   video_driver_get_size(&vp.full_width, &vp.full_height);
   vp.width = vp.full_width;
   vp.height = vp.full_height;
   if (!force_full)
      video_viewport_compute(&vp, d3d->keep_aspect);
   // The target fields are unsigned: without the test an x of -8 would turn into 4294967288.
   d3d->final_viewport.X = vp.x > 0 ? (DWORD)vp.x : 0;
   d3d->final_viewport.Y = vp.y > 0 ? (DWORD)vp.y : 0;
   d3d->final_viewport.Width = vp.width;
   d3d->final_viewport.Height = vp.height;
   d3d->final_viewport.MinZ = 0.0f;
   d3d->final_viewport.MaxZ = 1.0f;
   d3d9_set_font_rect(d3d, NULL);
}

// Takes effect with the next frame, where the chain applies it to its last pass alone.
static void d3d9_gfx_set_rotation(void *data, unsigned rotation)
{
   ((struct d3d9_video_state *)data)->rotation = rotation;
}

static void d3d9_gfx_viewport_info(void *data, struct video_viewport *vp)
{
   const struct d3d9_video_state *d3d = (const struct d3d9_video_state *)data;
   vp->x = (int32_t)d3d->final_viewport.X;
   vp->y = (int32_t)d3d->final_viewport.Y;
   vp->width = d3d->final_viewport.Width;
   vp->height = d3d->final_viewport.Height;
   video_driver_get_size(&vp->full_width, &vp->full_height);
}

// The final viewport of the back buffer as BGR, bottom row first.
static bool d3d9_gfx_read_viewport(void *data, uint8_t *buffer, bool)
{
   struct d3d9_video_state *d3d = (struct d3d9_video_state *)data;
   IDirect3DSurface9 *back_buffer = NULL, *copy = NULL;
   // Between frames render target 0 is the back buffer, since the chain puts it back. The call
   // adds a reference, which is dropped at the end.
   if (!d3d->device || FAILED(d3d->device->GetRenderTarget(0, &back_buffer)))
      return false;
   D3DSURFACE_DESC desc;
   const D3DVIEWPORT9 *vp = &d3d->final_viewport;
   // The steps run left to right and stop at the first failure, leaving copy NULL if it was never
   // made. The sums are done in 64 bits so that they cannot wrap. GetRenderTargetData needs a
   // system memory surface of the same size, hence the full-size copy although only the viewport
   // is wanted.
   bool read = SUCCEEDED(back_buffer->GetDesc(&desc)) && vp->Width && vp->Height &&
               (uint64_t)vp->X + vp->Width <= desc.Width && (uint64_t)vp->Y + vp->Height <= desc.Height &&
               SUCCEEDED(d3d->device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_X8R8G8B8,
                                                                  D3DPOOL_SYSTEMMEM, &copy, NULL)) &&
               SUCCEEDED(d3d->device->GetRenderTargetData(back_buffer, copy));
   D3DLOCKED_RECT locked;
   if (read && SUCCEEDED(copy->LockRect(&locked, NULL, D3DLOCK_READONLY)))
   {
      for (unsigned y = 0; y < vp->Height; y++)
      {
         // Counts rows from the bottom: with Y = 10 and Height = 100, output row 0 reads source
         // row 109 and row 99 reads row 10. Source rows are Pitch bytes apart; the output has no
         // padding, so 640 pixels make 1920 bytes.
         const uint8_t *src =
            (const uint8_t *)locked.pBits + (size_t)(vp->Y + vp->Height - 1 - y) * locked.Pitch + (size_t)vp->X * 4;
         uint8_t *dst = buffer + (size_t)y * vp->Width * 3;
         for (unsigned x = 0; x < vp->Width; x++, src += 4, dst += 3)
         {
            // X8R8G8B8 lies in memory as blue, green, red and an unused byte, so the first three
            // are already BGR.
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
         }
      }
      copy->UnlockRect();
   }
   else
      read = false;
   d3d9_release(&copy);
   d3d9_release(&back_buffer);
   return read;
}

static bool d3d9_gfx_suppress_screensaver(void *, bool enable)
{
   return win32_suppress_screensaver(enable);
}

static void d3d9_gfx_overlay_interface(void *, const struct video_overlay_interface **iface)
{
   *iface = &d3d9_overlay_interface;
}

static void d3d9_gfx_poke_interface(void *, const struct video_poke_interface **iface)
{
   *iface = &d3d9_poke_interface;
}

const struct video_driver video_d3d9 = {
   .init = d3d9_gfx_init,
   .frame = d3d9_gfx_frame,
   .set_nonblock_state = d3d9_gfx_set_nonblock_state,
   .alive = d3d9_gfx_alive,
   .suppress_screensaver = d3d9_gfx_suppress_screensaver,
   .has_windowed = video_stub_true,
   .set_shader = d3d9_gfx_set_shader,
   .free = d3d9_gfx_free,
   .ident = "d3d9",
   .set_viewport = d3d9_gfx_set_viewport,
   .set_rotation = d3d9_gfx_set_rotation,
   .viewport_info = d3d9_gfx_viewport_info,
   .read_viewport = d3d9_gfx_read_viewport,
   .overlay_interface = d3d9_gfx_overlay_interface,
   .poke_interface = d3d9_gfx_poke_interface,
};
