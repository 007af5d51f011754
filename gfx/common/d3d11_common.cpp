/*
 * Creates, fills and releases Direct3D 11 textures, shaders and buffers, and draws sprites from
 * them. A caller describes a texture in its desc; d3d11_texture_init turns that into a texture
 * with a shader view, plus either a target view for rendering or a staging copy for uploads.
 * d3d11_texture_upload writes pixels to the staging copy and has the GPU copy them across. Sprites
 * are drawn by binding a shader first and then issuing the draw, and both steps read the same
 * instanced flag.
 */
#include "gfx/common/d3d11_common.h"

#include "gfx/common/d3d_common.h"
#include "kelora-common/encodings/utf.h"

#include <stdlib.h>
#include <string.h>

// The pointers keep their old values, so the record must be cleared or initialised again before
// another release.
void d3d11_texture_release(struct d3d11_texture *texture)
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

// Takes the first candidate in a list ended by 0 that supports every required use, not just some
// of them. DXGI_FORMAT_UNKNOWN means that none does.
static DXGI_FORMAT d3d11_texture_format(ID3D11Device *device, DXGI_FORMAT wanted, UINT required)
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

// The record must be zeroed or hold an earlier texture, since whatever it points to is released
// first. desc is rewritten to what was really asked of the device, including the format.
bool d3d11_texture_init(ID3D11Device *device, struct d3d11_texture *texture)
{
   D3D11_TEXTURE2D_DESC *desc = &texture->desc;
   // Read before mipmap generation adds the same flag below, so a mipmapped texture that is not
   // meant as a target still gets its staging copy.
   bool render_target = desc->BindFlags & D3D11_BIND_RENDER_TARGET;
   d3d11_texture_release(texture);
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
   if (desc->MiscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS)
   {
      // GenerateMips needs a texture bound both as target and as shader resource. A 256 x 128
      // texture starts the loop at 8 and 4, goes round three times and gets 4 levels, the smallest
      // 32 x 16.
      desc->BindFlags |= D3D11_BIND_RENDER_TARGET;
      // One level more for each halving of Width / 32 and Height / 32 while both stay above 0.
      for (unsigned w = desc->Width / 32, h = desc->Height / 32; w && h; w /= 2, h /= 2)
         desc->MipLevels++;
   }

   UINT required = D3D11_FORMAT_SUPPORT_TEXTURE2D | D3D11_FORMAT_SUPPORT_SHADER_SAMPLE;
   if (desc->BindFlags & D3D11_BIND_RENDER_TARGET)
      required |= D3D11_FORMAT_SUPPORT_RENDER_TARGET;
   desc->Format = d3d11_texture_format(device, desc->Format, required);

   texture->size[0] = (float)desc->Width;
   texture->size[1] = (float)desc->Height;
   texture->size[2] = 1.0f / (float)desc->Width;
   texture->size[3] = 1.0f / (float)desc->Height;

   bool made = SUCCEEDED(device->CreateTexture2D(desc, NULL, &texture->handle));
   if (made)
   {
      D3D11_SHADER_RESOURCE_VIEW_DESC view = {};
      view.Format = desc->Format;
      view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
      view.Texture2D.MostDetailedMip = 0;
      // -1 stands for all levels from the most detailed one down.
      view.Texture2D.MipLevels = (UINT)-1;
      made = SUCCEEDED(device->CreateShaderResourceView(texture->handle, &view, &texture->view));
   }
   if (made && render_target)
      made = SUCCEEDED(device->CreateRenderTargetView(texture->handle, NULL, &texture->target_view));
   else if (made)
   {
      // A staging texture may have no bind flags, and generating mipmaps requires them, so both
      // are cleared. One level is enough because uploads fill only level 0.
      D3D11_TEXTURE2D_DESC staging = *desc;
      staging.MipLevels = 1;
      staging.Usage = D3D11_USAGE_STAGING;
      staging.BindFlags = 0;
      staging.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
      staging.MiscFlags = 0;
      made = SUCCEEDED(device->CreateTexture2D(&staging, NULL, &texture->staging));
   }
   if (made)
      return true;
   d3d11_release(&texture->handle);
   d3d11_release(&texture->staging);
   d3d11_release(&texture->view);
   d3d11_release(&texture->target_view);
   return false;
}

void d3d11_texture_upload(ID3D11DeviceContext *context, unsigned width, unsigned height, unsigned pitch,
                          uint32_t format, const void *pixels, struct d3d11_texture *texture)
{
   // Render targets have no staging copy, so an upload to one does nothing.
   if (!texture->staging)
      return;
   // Never past the texture, whatever size the caller hands in.
   if (width > texture->desc.Width)
      width = texture->desc.Width;
   if (height > texture->desc.Height)
      height = texture->desc.Height;
   D3D11_MAPPED_SUBRESOURCE mapped;
   if (FAILED(context->Map(texture->staging, 0, D3D11_MAP_WRITE, 0, &mapped)))
      return;
   // The driver chooses RowPitch, which may be wider than a row of pixels. The copy also converts
   // to the format picked at creation, which may differ from the caller's.
   dxgi_copy(width, height, format, pitch, pixels, texture->desc.Format, mapped.RowPitch, mapped.pData);
   // The GPU cannot copy from a resource that is still mapped.
   context->Unmap(texture->staging, 0);
   // Right and bottom are exclusive. A smaller upload replaces only the top left corner and leaves
   // the other pixels as they were.
   D3D11_BOX box = {0, 0, 0, width, height, 1};
   context->CopySubresourceRegion(texture->handle, 0, 0, 0, 0, texture->staging, 0, &box);
   // Only level 0 was copied; the smaller levels would still show the old picture.
   if (texture->desc.MiscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS)
      context->GenerateMips(texture->view);
}

// Without source text, source_name is the UTF-8 path of the file to compile.
static bool d3d11_compile_stage(const char *source, size_t length, const char *source_name, const char *entry,
                                const char *target, ID3DBlob **blob)
{
   if (source)
      return d3d_compile_source(source, length, source_name, entry, target, blob);
   wchar_t *path = utf8_to_wide_alloc(source_name);
   bool compiled = path && d3d_compile_file(path, entry, target, blob);
   free(path);
   return compiled;
}

// A stage without an entry name is skipped and its field left untouched. A failed stage does not
// stop the others, so after false the record may still hold objects for d3d11_shader_release.
bool d3d11_shader_compile(ID3D11Device *device, const char *source, size_t length, const char *source_name,
                          const char *vs_entry, const char *ps_entry, const char *gs_entry,
                          const D3D11_INPUT_ELEMENT_DESC *layout, unsigned layout_count, struct d3d11_shader *shader)
{
   ID3DBlob *vs = NULL, *ps = NULL, *gs = NULL;
   bool ok = true;
   if (vs_entry)
      ok = d3d11_compile_stage(source, length, source_name, vs_entry, "vs_4_0", &vs) && ok;
   if (ps_entry)
      ok = d3d11_compile_stage(source, length, source_name, ps_entry, "ps_4_0", &ps) && ok;
   if (gs_entry)
      ok = d3d11_compile_stage(source, length, source_name, gs_entry, "gs_4_0", &gs) && ok;

   if (vs)
   {
      ok = SUCCEEDED(device->CreateVertexShader(vs->GetBufferPointer(), vs->GetBufferSize(), NULL, &shader->vs)) && ok;
      // The layout is checked against the vertex shader's input signature, so it has to be made
      // before the bytecode is released.
      if (layout && layout_count)
         ok = SUCCEEDED(device->CreateInputLayout(layout, layout_count, vs->GetBufferPointer(), vs->GetBufferSize(),
                                                  &shader->layout)) &&
              ok;
      vs->Release();
   }
   if (ps)
   {
      ok = SUCCEEDED(device->CreatePixelShader(ps->GetBufferPointer(), ps->GetBufferSize(), NULL, &shader->ps)) && ok;
      ps->Release();
   }
   if (gs)
   {
      ok =
         SUCCEEDED(device->CreateGeometryShader(gs->GetBufferPointer(), gs->GetBufferSize(), NULL, &shader->gs)) && ok;
      gs->Release();
   }
   return ok;
}

void d3d11_shader_release(struct d3d11_shader *shader)
{
   d3d11_release(&shader->vs);
   d3d11_release(&shader->ps);
   d3d11_release(&shader->gs);
   d3d11_release(&shader->layout);
}

// A NULL stage is set too, which unbinds the one left by the previous shader, such as a geometry
// shader.
void d3d11_set_shader(ID3D11DeviceContext *context, const struct d3d11_shader *shader)
{
   context->IASetInputLayout(shader->layout);
   context->VSSetShader(shader->vs, NULL, 0);
   context->PSSetShader(shader->ps, NULL, 0);
   context->GSSetShader(shader->gs, NULL, 0);
}

bool d3d11_buffer_create(ID3D11Device *device, UINT size, D3D11_USAGE usage, UINT bind, const void *data,
                         ID3D11Buffer **buffer)
{
   D3D11_BUFFER_DESC desc = {};
   desc.ByteWidth = size;
   desc.Usage = usage;
   desc.BindFlags = bind;
   desc.CPUAccessFlags = usage == D3D11_USAGE_DYNAMIC ? D3D11_CPU_ACCESS_WRITE : 0;
   // Used only when data is given; otherwise the buffer starts with undefined contents.
   D3D11_SUBRESOURCE_DATA initial = {data, 0, 0};
   *buffer = NULL;
   return SUCCEEDED(device->CreateBuffer(&desc, data ? &initial : NULL, buffer));
}

void d3d11_sprites_bind(struct d3d11_video_state *d3d, const struct d3d11_shader *shader)
{
   d3d11_set_shader(d3d->context, shader);
   d3d->context->IASetPrimitiveTopology(d3d->sprites.instanced ? D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP
                                                               : D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
}

// Instanced, each sprite is a strip of 4 vertices and first counts instances; otherwise each is
// one point. With count 3 and first 2, both ways draw sprites 2 to 4.
void d3d11_sprites_draw(struct d3d11_video_state *d3d, unsigned count, unsigned first)
{
   if (d3d->sprites.instanced)
      d3d->context->DrawInstanced(4, count, 0, first);
   else
      d3d->context->Draw(count, first);
}
