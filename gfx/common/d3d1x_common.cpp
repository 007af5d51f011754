/*
 * Builds, fills and frees the textures and shader programs that both Direct3D drivers share, and
 * draws their sprites. A texture goes from its desc to GPU objects in d3d1x_texture_init;
 * d3d1x_texture_upload then writes pixels into the staging copy and has the GPU copy them over.
 * Shader entries are compiled to blobs, turned into stage objects and bound as one set. Calls that
 * differ between the APIs go through the overloads of d3d1x_layer.h.
 */
#include "gfx/common/d3d1x_common.h"

#include "gfx/common/d3d10_common.h"
#include "gfx/common/d3d11_common.h"

#include "gfx/common/d3d_common.h"
#include "kelora-common/encodings/utf.h"

#include <stdlib.h>
#include <string.h>

// Drops one reference per object without clearing the pointers, so they must be cleared or
// refilled before the record is released again. The sampler is left alone because it is only
// borrowed.
template <class api> void d3d1x_texture_release(d3d1x_texture<api> *texture)
{
   if (texture->handle)
      texture->handle->Release();
   if (texture->staging)
      texture->staging->Release();
   if (texture->view)
      texture->view->Release();
   if (texture->target_view)
      texture->target_view->Release();
}

// Walks a zero-terminated list and returns the first format for which the device reports every
// required bit. Without a fallback list, the wanted format is the only candidate.
// DXGI_FORMAT_UNKNOWN, which is 0, means that none fits.
template <class device_type>
static DXGI_FORMAT d3d1x_texture_format(device_type *device, DXGI_FORMAT wanted, UINT required)
{
   const uint32_t single[] = {(uint32_t)wanted, 0};
   const uint32_t *candidates = dxgi_format_fallbacks(wanted);
   if (!candidates)
      candidates = single;
   for (; *candidates; candidates++)
   {
      UINT support = 0;
      if (SUCCEEDED(device->CheckFormatSupport((DXGI_FORMAT)*candidates, &support)) && (support & required) == required)
         return (DXGI_FORMAT)*candidates;
   }
   return DXGI_FORMAT_UNKNOWN;
}

template <class api> bool d3d1x_texture_init(typename api::device *device, d3d1x_texture<api> *texture)
{
   D3D11_TEXTURE2D_DESC *desc = &texture->desc;
   // Read before the mip branch adds the same flag, so that addition does not count as a request
   // for a target view in this call.
   bool render_target = desc->BindFlags & D3D11_BIND_RENDER_TARGET;
   // The old objects go first, so a new record must start with NULL pointers. Clearing them
   // afterwards lets the failure path below release only what this call made.
   d3d1x_texture_release(texture);
   texture->handle = NULL;
   texture->staging = NULL;
   texture->view = NULL;
   texture->target_view = NULL;

   desc->MipLevels = 1;
   desc->ArraySize = 1;
   desc->SampleDesc.Count = 1;
   desc->SampleDesc.Quality = 0;
   desc->BindFlags |= D3D11_BIND_SHADER_RESOURCE;
   desc->CPUAccessFlags = desc->Usage == D3D11_USAGE_DYNAMIC ? D3D11_CPU_ACCESS_WRITE : 0;
   // Direct3D generates mips only for textures bound both as render target and shader resource. A
   // 256x128 texture starts the loop at 8x4, counts 8x4, 4x2 and 2x1, and ends with 4 levels.
   if (desc->MiscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS)
   {
      desc->BindFlags |= D3D11_BIND_RENDER_TARGET;
      // One level more for each halving of Width / 32 and Height / 32 while both stay above 0.
      for (unsigned w = desc->Width / 32, h = desc->Height / 32; w && h; w /= 2, h /= 2)
         desc->MipLevels++;
   }

   // Built after the mip branch, so a texture with generated mips also needs a format that can be
   // rendered to. The format chosen replaces the wanted one in desc, and uploads convert to it.
   UINT required = D3D11_FORMAT_SUPPORT_TEXTURE2D | D3D11_FORMAT_SUPPORT_SHADER_SAMPLE;
   if (desc->BindFlags & D3D11_BIND_RENDER_TARGET)
      required |= D3D11_FORMAT_SUPPORT_RENDER_TARGET;
   desc->Format = d3d1x_texture_format(device, desc->Format, required);

   texture->size[0] = (float)desc->Width;
   texture->size[1] = (float)desc->Height;
   texture->size[2] = 1.0f / (float)desc->Width;
   texture->size[3] = 1.0f / (float)desc->Height;

   // Each step runs only if the one before succeeded; objects not reached stay NULL.
   bool made = d3d1x_create_texture(device, desc, &texture->handle) &&
               d3d1x_create_view(device, texture->handle, desc->Format, &texture->view);
   if (made && render_target)
      made = SUCCEEDED(device->CreateRenderTargetView(texture->handle, NULL, &texture->target_view));
   else if (made)
   {
      // The staging copy keeps the size and format so that a region copy between the two is valid.
      // Staging resources allow no bind flags, and the mip flag would require them, so both are
      // cleared. One level is enough because uploads fill only level 0.
      D3D11_TEXTURE2D_DESC staging = *desc;
      staging.MipLevels = 1;
      staging.Usage = D3D11_USAGE_STAGING;
      staging.BindFlags = 0;
      staging.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
      staging.MiscFlags = 0;
      made = d3d1x_create_texture(device, &staging, &texture->staging);
   }
   if (made)
      return true;
   // A partial set is undone and its pointers cleared, so a later release or init finds nothing to
   // release twice.
   d3d1x_release(&texture->handle);
   d3d1x_release(&texture->staging);
   d3d1x_release(&texture->view);
   d3d1x_release(&texture->target_view);
   return false;
}

template <class api>
void d3d1x_texture_upload(typename api::context *context, unsigned width, unsigned height, unsigned pitch,
                          uint32_t format, const void *pixels, d3d1x_texture<api> *texture)
{
   if (!texture->staging)
      return;
   // Never past the texture, whatever size the caller hands in.
   if (width > texture->desc.Width)
      width = texture->desc.Width;
   if (height > texture->desc.Height)
      height = texture->desc.Height;
   // The driver picks the row pitch of mapped memory, and it may exceed width times pixel size, so
   // the copy gets both pitches.
   UINT row_pitch = 0;
   void *mapped = d3d1x_map(context, texture->staging, D3D11_MAP_WRITE, &row_pitch);
   if (!mapped)
      return;
   dxgi_copy(width, height, format, pitch, pixels, texture->desc.Format, row_pitch, mapped);
   d3d1x_unmap(context, texture->staging);
   // Right and bottom are exclusive: 320x240 pixels give the box 0,0 to 320,240. The staging
   // texture has to be unmapped before the GPU may copy from it.
   D3D11_BOX box = {0, 0, 0, width, height, 1};
   d3d1x_copy_region(context, texture->handle, texture->staging, &box);
   if (texture->desc.MiscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS)
      context->GenerateMips(texture->view);
}

static bool d3d1x_compile_stage(const char *source, size_t length, const char *source_name, const char *entry,
                                const char *target, ID3DBlob **blob)
{
   if (source)
      return d3d_compile_source(source, length, source_name, entry, target, blob);
   // Without source text, source_name is a path and is widened for the file compiler. A failed
   // conversion counts as a failed compile, and free accepts the NULL.
   wchar_t *path = utf8_to_wide_alloc(source_name);
   bool compiled = path && d3d_compile_file(path, entry, target, blob);
   free(path);
   return compiled;
}

template <class api>
bool d3d1x_shader_compile(typename api::device *device, const char *source, size_t length, const char *source_name,
                          const char *vs_entry, const char *ps_entry, const char *gs_entry,
                          const D3D11_INPUT_ELEMENT_DESC *layout, unsigned layout_count, d3d1x_shader<api> *shader)
{
   ID3DBlob *vs = NULL, *ps = NULL, *gs = NULL;
   bool ok = true;
   // The call stands before "&& ok" so that every requested stage is still compiled after an
   // earlier one failed.
   if (vs_entry)
      ok = d3d1x_compile_stage(source, length, source_name, vs_entry, "vs_4_0", &vs) && ok;
   if (ps_entry)
      ok = d3d1x_compile_stage(source, length, source_name, ps_entry, "ps_4_0", &ps) && ok;
   if (gs_entry)
      ok = d3d1x_compile_stage(source, length, source_name, gs_entry, "gs_4_0", &gs) && ok;

   if (vs)
   {
      ok = d3d1x_create_stage(device, vs, &shader->vs) && ok;
      // The layout is made while the vertex blob is alive, because Direct3D checks the elements
      // against that shader's input signature.
      if (layout && layout_count)
         ok = d3d1x_create_layout(device, layout, layout_count, vs, &shader->layout) && ok;
      vs->Release();
   }
   if (ps)
   {
      ok = d3d1x_create_stage(device, ps, &shader->ps) && ok;
      ps->Release();
   }
   if (gs)
   {
      ok = d3d1x_create_stage(device, gs, &shader->gs) && ok;
      gs->Release();
   }
   // On false the record may hold the stages that did succeed; d3d1x_shader_release frees them.
   // Members without an entry are not written, so the record should start zeroed.
   return ok;
}

template <class api> void d3d1x_shader_release(d3d1x_shader<api> *shader)
{
   d3d1x_release(&shader->vs);
   d3d1x_release(&shader->ps);
   d3d1x_release(&shader->gs);
   d3d1x_release(&shader->layout);
}

template <class api> void d3d1x_set_shader(typename api::context *context, const d3d1x_shader<api> *shader)
{
   // A NULL member unbinds its slot, so a program without a geometry stage does not inherit the
   // previous one's.
   context->IASetInputLayout(shader->layout);
   d3d1x_set_stages(context, shader->vs, shader->ps, shader->gs);
}

template <class api> void d3d1x_sprites_bind(d3d1x_video_state<api> *d3d, const d3d1x_shader<api> *shader)
{
   d3d1x_set_shader(d3d->context, shader);
   d3d->context->IASetPrimitiveTopology(d3d->sprites.instanced ? D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP
                                                               : D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
}

template <class api> void d3d1x_sprites_draw(d3d1x_video_state<api> *d3d, unsigned count, unsigned first)
{
   // With count 3 and first 10, this draws instances 10 to 12 as strips of four vertices; the
   // other branch draws points 10 to 12.
   if (d3d->sprites.instanced)
      d3d->context->DrawInstanced(4, count, 0, first);
   else
      d3d->context->Draw(count, first);
}

// Both drivers' instances.
#define D3D1X_COMMON_INSTANCES(api)                                                                                   \
   template void d3d1x_texture_release(d3d1x_texture<api> *);                                                         \
   template bool d3d1x_texture_init(api::device *, d3d1x_texture<api> *);                                             \
   template void d3d1x_texture_upload(api::context *, unsigned, unsigned, unsigned, uint32_t, const void *,           \
                                      d3d1x_texture<api> *);                                                          \
   template bool d3d1x_shader_compile(api::device *, const char *, size_t, const char *, const char *, const char *,  \
                                      const char *, const D3D11_INPUT_ELEMENT_DESC *, unsigned, d3d1x_shader<api> *); \
   template void d3d1x_shader_release(d3d1x_shader<api> *);                                                           \
   template void d3d1x_set_shader(api::context *, const d3d1x_shader<api> *);                                         \
   template void d3d1x_sprites_bind(d3d1x_video_state<api> *, const d3d1x_shader<api> *);                             \
   template void d3d1x_sprites_draw(d3d1x_video_state<api> *, unsigned, unsigned);
// The template bodies live in this source file, so other files can link only to the instances made
// here. A new shared template needs its own line in the macro.
D3D1X_COMMON_INSTANCES(d3d10_api)
D3D1X_COMMON_INSTANCES(d3d11_api)
