/*
 * Finds the Direct3D 9 and D3DX entry points at run time and supplies the pieces a driver draws
 * with: pass sizes, shader presets, the projection, text rectangles and textured quads. The
 * library handles, the D3DX file name and the table of entry points are file-wide state, filled by
 * d3d9_load_libraries and cleared by d3d9_unload_libraries, so the table's pointers can be called
 * only between the two. d3d9_process_shader gives passes the scale settings that
 * d3d9_pass_output_size turns into pixels. A quad gets its rectangles from d3d9_quad_init, its
 * vertex buffer in its first d3d9_overlay_render and loses both GPU objects in
 * d3d9_overlay_release.
 */
#include "gfx/common/d3d9_common.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/dynamic/dylib.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/math/matrix_4x4.h"

// Loaded by init and unloaded by free, so that each driver start loads
// them afresh.
static dylib_handle d3d9_module;
static dylib_handle d3dx_module;
static char d3dx_name[32];
static struct d3d9_library d3d9_entry_points;

bool d3d9_load_libraries(void)
{
   // Loads are not counted: a repeated call changes nothing, and a single unload undoes them all.
   if (d3d9_entry_points.loaded)
      return true;
   d3d9_module = dylib_load("d3d9.dll");
   // Tries the lowest version first and stops at the first that loads: with 31 and 43 installed,
   // 31 is used. The loop ends before the next snprintf, so d3dx_name keeps the name that loaded.
   for (unsigned version = 24; version <= 43 && !d3dx_module; version++)
   {
      snprintf(d3dx_name, sizeof(d3dx_name), "d3dx9_%u.dll", version);
      d3dx_module = dylib_load(d3dx_name);
   }
   if (!d3d9_module || !d3dx_module)
   {
      // One of the two may have loaded. Closing it also clears d3dx_module, without which the next
      // attempt would skip the version loop.
      d3d9_unload_libraries();
      return false;
   }
   struct d3d9_library *lib = &d3d9_entry_points;
   lib->create = (d3d9_create_fn)dylib_symbol(d3d9_module, "Direct3DCreate9");
   lib->compile_shader_from_file = (d3dx_compile_file_fn)dylib_symbol(d3dx_module, "D3DXCompileShaderFromFileW");
   lib->compile_shader = (d3dx_compile_fn)dylib_symbol(d3dx_module, "D3DXCompileShader");
   lib->create_font_indirect = (d3dx_create_font_fn)dylib_symbol(d3dx_module, "D3DXCreateFontIndirectA");
   lib->create_texture_from_file = (d3dx_texture_from_file_fn)dylib_symbol(d3dx_module, "D3DXCreateTextureFromFileExW");
   // The table is taken whole or not at all, so a caller that sees loaded set need not test each
   // pointer.
   if (!lib->create || !lib->compile_shader_from_file || !lib->compile_shader || !lib->create_font_indirect ||
       !lib->create_texture_from_file)
   {
      d3d9_unload_libraries();
      return false;
   }
   lib->loaded = true;
   return true;
}

void d3d9_unload_libraries(void)
{
   if (d3dx_module)
      dylib_close(d3dx_module);
   if (d3d9_module)
      dylib_close(d3d9_module);
   d3dx_module = d3d9_module = NULL;
   // Also clears loaded, so that no pointer into a closed library stays in the table.
   memset(&d3d9_entry_points, 0, sizeof(d3d9_entry_points));
}

const struct d3d9_library *d3d9_library_get(void)
{
   return &d3d9_entry_points;
}

const char *d3d9_d3dx_library_name(void)
{
   return d3dx_module ? d3dx_name : NULL;
}

void d3d9_pass_output_size(const struct d3d9_link_info *info, unsigned width, unsigned height,
                           const D3DVIEWPORT9 *final_viewport, unsigned *out_width, unsigned *out_height)
{
   const struct video_shader_pass_scale *s = &info->pass->fbo;
   // Each axis is scaled on its own: an absolute width of 320 with a source scale of 2.0 on a
   // height of 240 gives 320x480. The casts cut fractions off, so 1.5 times 225 gives 337.
   switch (s->type_x)
   {
      case VIDEO_SCALE_ABSOLUTE:
         *out_width = s->abs_x;
         break;
      case VIDEO_SCALE_VIEWPORT:
         *out_width = (unsigned)(s->scale_x * (float)final_viewport->Width);
         break;
      default:
         *out_width = (unsigned)(s->scale_x * (float)width);
         break;
   }
   switch (s->type_y)
   {
      case VIDEO_SCALE_ABSOLUTE:
         *out_height = s->abs_y;
         break;
      case VIDEO_SCALE_VIEWPORT:
         *out_height = (unsigned)(s->scale_y * (float)final_viewport->Height);
         break;
      default:
         *out_height = (unsigned)(s->scale_y * (float)height);
         break;
   }
}

static void d3d9_scale_to_viewport(struct video_shader_pass *pass)
{
   // With this scale d3d9_pass_output_size returns the final viewport's own size, whatever the
   // input size is.
   pass->fbo.valid = true;
   pass->fbo.type_x = pass->fbo.type_y = VIDEO_SCALE_VIEWPORT;
   pass->fbo.scale_x = pass->fbo.scale_y = 1.0f;
}

bool d3d9_process_shader(const char *shader_path, struct video_shader *shader)
{
   // The comparison is exact, so a path with any other extension, "CGP" included, is taken as a
   // single shader.
   if (shader_path && !strcmp(path_get_extension(shader_path), "cgp"))
   {
      struct config_file *conf = config_file_load(shader_path, 0, NULL);
      if (!conf)
      {
         log_error("[D3D9]: Failed to load preset.\n");
         return false;
      }
      memset(shader, 0, sizeof(*shader));
      bool read = video_shader_read_preset(conf, shader);
      config_file_free(conf);
      // No passes counts as a failure too, because passes - 1 below would wrap around.
      if (!read || !shader->passes)
      {
         log_error("[D3D9]: Failed to parse CGP file.\n");
         return false;
      }
      video_shader_resolve_relative(shader, shader_path);
      log_info("[D3D9]: Found %u shaders.\n", shader->passes);

      // valid stays false for these passes. The test of the last pass below relies on that to tell
      // a scale from the preset from this default.
      for (unsigned i = 0; i < shader->passes; i++)
         if (!shader->pass[i].fbo.valid)
         {
            shader->pass[i].fbo.type_x = shader->pass[i].fbo.type_y = VIDEO_SCALE_SOURCE;
            shader->pass[i].fbo.scale_x = shader->pass[i].fbo.scale_y = 1.0f;
         }
      // The last pass must reach the viewport: one with a scale of its own
      // is followed by a stock pass, unless there is no room for one.
      struct video_shader_pass *last = &shader->pass[shader->passes - 1];
      // With 3 passes and a scale on the last, the stock pass becomes index 3 and passes becomes
      // 4. When the preset is already full, the last pass loses its own scale instead.
      if (last->fbo.valid && shader->passes < VIDEO_SHADER_MAX_PASSES)
      {
         struct video_shader_pass *stock = &shader->pass[shader->passes++];
         memset(stock, 0, sizeof(*stock));
         d3d9_scale_to_viewport(stock);
      }
      else
         d3d9_scale_to_viewport(last);
      return true;
   }

   memset(shader, 0, sizeof(*shader));
   shader->passes = 1;
   d3d9_scale_to_viewport(&shader->pass[0]);
   // Without a path the memset above leaves source empty. A path too long for source is cut but
   // still ends in a zero.
   if (shader_path)
      strlcpy(shader->pass[0].source, shader_path, sizeof(shader->pass[0].source));
   return true;
}

void d3d9_projection(float width, float height, unsigned rotation, float out[16])
{
   struct math_matrix_4x4 ortho, turn, result;
   matrix_4x4_ortho(&ortho, width, height);
   // One quarter turn is half of pi in radians, so a rotation of 2 turns the picture by pi.
   matrix_4x4_rotate_z(&turn, (float)(rotation * 1.5707963267948966));
   matrix_4x4_multiply(&result, &turn, &ortho);
   memcpy(out, result.data, sizeof(result.data));
}

void d3d9_set_font_rect(struct d3d9_video_state *d3d, const struct font_params *params)
{
   const struct settings *settings = config_get_ptr();
   float x = settings->floats.video_message_pos_x, y = settings->floats.video_message_pos_y;
   float size = settings->floats.video_font_size;
   // The position replaces the one from the settings, while the scale multiplies the font size
   // from the settings.
   if (params)
   {
      x = params->x;
      y = params->y;
      size *= params->scale;
   }
   const float width = (float)d3d->video_info.width, height = (float)d3d->video_info.height;
   d3d->osd_rect.left = (LONG)(width * x);
   // y grows upward from the bottom edge but the rectangle counts downward, and the text's height
   // is taken off as well: y 0.25, height 800 and size 32 give 600 - 32 = 568.
   d3d->osd_rect.top = (LONG)((1.0f - y) * height - size);
   d3d->osd_rect.right = (LONG)width;
   d3d->osd_rect.bottom = (LONG)height;
   // The shadow is the same rectangle moved 2 pixels left and 2 down.
   d3d->osd_shadow_rect.left = d3d->osd_rect.left - 2;
   d3d->osd_shadow_rect.top = d3d->osd_rect.top + 2;
   d3d->osd_shadow_rect.right = d3d->osd_rect.right - 2;
   d3d->osd_shadow_rect.bottom = d3d->osd_rect.bottom + 2;
}

// Must describe d3d9_quad_vertex exactly. The colour lies at byte 12, before the texture
// coordinates at 16, although it is listed after them.
const D3DVERTEXELEMENT9 d3d9_quad_declaration[] = {
   {0, offsetof(struct d3d9_quad_vertex, x), D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
   {0, offsetof(struct d3d9_quad_vertex, u), D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
   {0, offsetof(struct d3d9_quad_vertex, color), D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
   D3DDECL_END(),
};

void d3d9_overlay_render(struct d3d9_video_state *d3d, struct video_frame_info *info, struct d3d9_overlay *overlay,
                         bool force_linear)
{
   IDirect3DDevice9 *dev = d3d->device;
   if (!overlay || !overlay->texture)
      return;
   // Made once and kept for later draws. Being in the managed pool, it survives a device reset.
   if (!overlay->vertex_buffer &&
       FAILED(dev->CreateVertexBuffer(4 * sizeof(struct d3d9_quad_vertex), D3DUSAGE_WRITEONLY,
                                      D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_MANAGED,
                                      &overlay->vertex_buffer, NULL)))
   {
      overlay->vertex_buffer = NULL;
      return;
   }

   // alpha must lie in 0..1: 0.5 gives 127, or 0x7FFFFFFF, while a value of 256 would be shifted
   // out completely.
   const D3DCOLOR color = ((D3DCOLOR)(unsigned)(overlay->alpha * 255.0f) << 24) | 0xFFFFFF;
   const float x = overlay->vert_rect.x, y = overlay->vert_rect.y, w = overlay->vert_rect.w, h = overlay->vert_rect.h;
   const float u = overlay->tex_rect.x, v = overlay->tex_rect.y, tw = overlay->tex_rect.w, th = overlay->tex_rect.h;
   // In strip order: the triangles 0-1-2 and 1-2-3 share the edge between vertices 1 and 2.
   const struct d3d9_quad_vertex vertices[4] = {
      {x, y, 0.5f, color, u, v},
      {x + w, y, 0.5f, color, u + tw, v},
      {x, y + h, 0.5f, color, u, v + th},
      {x + w, y + h, 0.5f, color, u + tw, v + th},
   };
   void *mapped = NULL;
   // The vertices are written again at each draw, so a changed rectangle or alpha takes effect
   // without remaking the buffer.
   if (SUCCEEDED(overlay->vertex_buffer->Lock(0, 0, &mapped, 0)))
   {
      memcpy(mapped, vertices, sizeof(vertices));
      overlay->vertex_buffer->Unlock();
   }

   dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
   dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
   dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);

   IDirect3DVertexDeclaration9 *declaration = NULL;
   if (SUCCEEDED(dev->CreateVertexDeclaration(d3d9_quad_declaration, &declaration)))
   {
      dev->SetVertexDeclaration(declaration);
      // The device holds its own reference to the declaration that is set, so ours can go at once.
      declaration->Release();
   }
   dev->SetStreamSource(0, overlay->vertex_buffer, 0, sizeof(struct d3d9_quad_vertex));

   // A quad that is not fullscreen is drawn in whatever viewport the device has at this point.
   if (overlay->fullscreen)
   {
      D3DVIEWPORT9 screen = {0, 0, info->width, info->height, 0.0f, 1.0f};
      dev->SetViewport(&screen);
   }
   const DWORD filter = force_linear || config_get_ptr()->bools.menu_linear_filter ? D3DTEXF_LINEAR : D3DTEXF_POINT;
   dev->SetTexture(0, overlay->texture);
   dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
   dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
   dev->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
   dev->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);

   // The quad gets a scene of its own. Scenes do not nest, so call this outside any other
   // BeginScene and EndScene pair.
   if (SUCCEEDED(dev->BeginScene()))
   {
      dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
      dev->EndScene();
   }
   // Only blending and the viewport are put back; the texture, sampler states, stream and vertex
   // declaration stay as set here.
   dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
   dev->SetViewport(&d3d->final_viewport);
}

void d3d9_overlay_release(struct d3d9_overlay *overlay)
{
   // The record itself is not freed. Both pointers end up NULL, so a second call does nothing and
   // d3d9_overlay_render returns early.
   d3d9_release(&overlay->texture);
   d3d9_release(&overlay->vertex_buffer);
}

void d3d9_quad_init(struct d3d9_overlay *overlay)
{
   // Only the rectangles are written. The record must already hold NULL or live objects in texture
   // and vertex_buffer, since rendering and release test them.
   overlay->tex_rect = {0.0f, 0.0f, 1.0f, 1.0f};
   // Flipped, so that the texture's top row lands at the top.
   overlay->vert_rect = {0.0f, 1.0f, 1.0f, -1.0f};
}

void d3d9_overlays_free(struct d3d9_video_state *d3d)
{
   // The GPU objects go first, as the array holds the pointers to them. Clearing the array and
   // count makes a repeated call harmless.
   for (unsigned i = 0; i < d3d->overlays_count; i++)
      d3d9_overlay_release(&d3d->overlays[i]);
   free(d3d->overlays);
   d3d->overlays = NULL;
   d3d->overlays_count = 0;
}

unsigned d3d9_next_pow2(unsigned v)
{
   unsigned p = 1;
   // 300 gives 512, 512 stays 512, and 0 gives 1. The second test stops at the top bit, since one
   // more shift would make p 0 and the loop endless.
   while (p < v && p < 0x80000000u)
      p <<= 1;
   return p;
}
