/*
 * Gives the shared templates one set of function names over two unrelated families of COM
 * interfaces. The pointer types of the arguments select the overload at compile time, so there is
 * no run-time switch between the APIs. Creation functions turn the HRESULT into a bool and hand
 * the caller a reference to release. Where the Direct3D 10 side casts a description instead of
 * rebuilding it, the static_asserts below guard the layout and the constants it relies on.
 */
#ifndef GFX_COMMON_D3D1X_LAYER_H
#define GFX_COMMON_D3D1X_LAYER_H

#include <stddef.h>

#include <d3d10.h>
#include <d3d11.h>

// The calls the Direct3D 10 and 11 drivers' shared code makes where the two
// interfaces differ, one overload per API. Descriptions are given in their
// Direct3D 11 form; Direct3D 10's are laid out alike or converted here. The
// Direct3D 10 device is its own immediate context.

static_assert(sizeof(D3D10_TEXTURE2D_DESC) == sizeof(D3D11_TEXTURE2D_DESC) &&
                 offsetof(D3D10_TEXTURE2D_DESC, MiscFlags) == offsetof(D3D11_TEXTURE2D_DESC, MiscFlags),
              "texture descriptions alike");
// MaxLOD is the last field, so an equal offset and an equal total size together show that nothing
// before it has moved. d3d1x_create_sampler casts on the strength of this.
static_assert(sizeof(D3D10_SAMPLER_DESC) == sizeof(D3D11_SAMPLER_DESC) &&
                 offsetof(D3D10_SAMPLER_DESC, MaxLOD) == offsetof(D3D11_SAMPLER_DESC, MaxLOD),
              "sampler descriptions alike");
// Backs the pointer cast in d3d1x_create_rasterizer.
static_assert(sizeof(D3D10_RASTERIZER_DESC) == sizeof(D3D11_RASTERIZER_DESC), "rasterizer descriptions alike");
// Elements are passed as an array, so the size matters as much as the offsets: a difference would
// shift every element after the first.
static_assert(sizeof(D3D10_INPUT_ELEMENT_DESC) == sizeof(D3D11_INPUT_ELEMENT_DESC) &&
                 offsetof(D3D10_INPUT_ELEMENT_DESC, InstanceDataStepRate) ==
                    offsetof(D3D11_INPUT_ELEMENT_DESC, InstanceDataStepRate),
              "input elements alike");
// Backs the box cast in d3d1x_copy_region.
static_assert(sizeof(D3D10_BOX) == sizeof(D3D11_BOX), "boxes alike");
// A description that is cast whole carries its enum fields across unconverted, so the numbers must
// agree as well as the layout. One constant is compared for each kind of value; a mismatch stops
// the build.
static_assert((int)D3D10_USAGE_STAGING == (int)D3D11_USAGE_STAGING &&
                 (int)D3D10_MAP_WRITE_NO_OVERWRITE == (int)D3D11_MAP_WRITE_NO_OVERWRITE &&
                 (int)D3D10_FILTER_MIN_MAG_MIP_POINT == (int)D3D11_FILTER_MIN_MAG_MIP_POINT &&
                 (int)D3D10_TEXTURE_ADDRESS_MIRROR == (int)D3D11_TEXTURE_ADDRESS_MIRROR &&
                 (int)D3D10_INPUT_PER_INSTANCE_DATA == (int)D3D11_INPUT_PER_INSTANCE_DATA &&
                 (int)D3D10_BIND_CONSTANT_BUFFER == (int)D3D11_BIND_CONSTANT_BUFFER &&
                 (int)D3D10_RESOURCE_MISC_GENERATE_MIPS == (int)D3D11_RESOURCE_MISC_GENERATE_MIPS &&
                 (int)D3D10_FORMAT_SUPPORT_RENDER_TARGET == (int)D3D11_FORMAT_SUPPORT_RENDER_TARGET &&
                 (int)D3D10_BLEND_INV_SRC_ALPHA == (int)D3D11_BLEND_INV_SRC_ALPHA &&
                 (int)D3D10_BLEND_OP_ADD == (int)D3D11_BLEND_OP_ADD &&
                 (int)D3D10_COMPARISON_NEVER == (int)D3D11_COMPARISON_NEVER &&
                 (int)D3D10_CULL_NONE == (int)D3D11_CULL_NONE && (int)D3D10_FILL_SOLID == (int)D3D11_FILL_SOLID,
              "the numbers both APIs give their constants");

// Creation.

inline bool d3d1x_create_texture(ID3D11Device *device, const D3D11_TEXTURE2D_DESC *desc, ID3D11Texture2D **out)
{
   // No initial data is given, so the contents are undefined until something is copied or drawn
   // into the texture.
   return SUCCEEDED(device->CreateTexture2D(desc, NULL, out));
}
inline bool d3d1x_create_texture(ID3D10Device *device, const D3D11_TEXTURE2D_DESC *desc, ID3D10Texture2D **out)
{
   // The cast is valid because the layout was checked by the first static_assert above.
   return SUCCEEDED(device->CreateTexture2D((const D3D10_TEXTURE2D_DESC *)desc, NULL, out));
}

inline bool d3d1x_create_view(ID3D11Device *device, ID3D11Texture2D *texture, DXGI_FORMAT format,
                              ID3D11ShaderResourceView **out)
{
   // The zeroed record starts the view at level 0, and a level count of -1 means all levels from
   // there down. Generated mips are thus visible to shaders without passing a count.
   D3D11_SHADER_RESOURCE_VIEW_DESC view = {};
   view.Format = format;
   view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
   view.Texture2D.MipLevels = (UINT)-1;
   return SUCCEEDED(device->CreateShaderResourceView(texture, &view, out));
}
inline bool d3d1x_create_view(ID3D10Device *device, ID3D10Texture2D *texture, DXGI_FORMAT format,
                              ID3D10ShaderResourceView **out)
{
   // The view description is built in the API's own type here, with the same meaning as in the
   // Direct3D 11 overload.
   D3D10_SHADER_RESOURCE_VIEW_DESC view = {};
   view.Format = format;
   view.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
   view.Texture2D.MipLevels = (UINT)-1;
   return SUCCEEDED(device->CreateShaderResourceView(texture, &view, out));
}

inline bool d3d1x_create_buffer(ID3D11Device *device, const D3D11_BUFFER_DESC *desc, const void *data,
                                ID3D11Buffer **out)
{
   // Without data the call must get a NULL pointer, not a record holding a NULL address, hence the
   // choice below. The two pitches have no meaning for buffers and stay 0.
   D3D11_SUBRESOURCE_DATA initial = {data, 0, 0};
   return SUCCEEDED(device->CreateBuffer(desc, data ? &initial : NULL, out));
}
inline bool d3d1x_create_buffer(ID3D10Device *device, const D3D11_BUFFER_DESC *desc, const void *data,
                                ID3D10Buffer **out)
{
   // Rebuilt field by field because the Direct3D 11 description has one more member,
   // StructureByteStride, which has no counterpart here and is dropped.
   D3D10_BUFFER_DESC buffer = {desc->ByteWidth, (D3D10_USAGE)desc->Usage, desc->BindFlags, desc->CPUAccessFlags,
                               desc->MiscFlags};
   D3D10_SUBRESOURCE_DATA initial = {data, 0, 0};
   return SUCCEEDED(device->CreateBuffer(&buffer, data ? &initial : NULL, out));
}

// The type of out alone decides which stage is made, so the caller passes the address of its vs,
// ps or gs member under one function name. The blob is only read; releasing it stays with the
// caller.
inline bool d3d1x_create_stage(ID3D11Device *device, ID3DBlob *code, ID3D11VertexShader **out)
{
   return SUCCEEDED(device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), NULL, out));
}
inline bool d3d1x_create_stage(ID3D11Device *device, ID3DBlob *code, ID3D11PixelShader **out)
{
   return SUCCEEDED(device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), NULL, out));
}
inline bool d3d1x_create_stage(ID3D11Device *device, ID3DBlob *code, ID3D11GeometryShader **out)
{
   return SUCCEEDED(device->CreateGeometryShader(code->GetBufferPointer(), code->GetBufferSize(), NULL, out));
}
// The Direct3D 10 creation calls take no class linkage argument, which is the NULL passed in the
// Direct3D 11 overloads.
inline bool d3d1x_create_stage(ID3D10Device *device, ID3DBlob *code, ID3D10VertexShader **out)
{
   return SUCCEEDED(device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), out));
}
inline bool d3d1x_create_stage(ID3D10Device *device, ID3DBlob *code, ID3D10PixelShader **out)
{
   return SUCCEEDED(device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), out));
}
inline bool d3d1x_create_stage(ID3D10Device *device, ID3DBlob *code, ID3D10GeometryShader **out)
{
   return SUCCEEDED(device->CreateGeometryShader(code->GetBufferPointer(), code->GetBufferSize(), out));
}

// The code has to be the compiled vertex shader the layout will be used with, since the elements
// are matched to its input signature. Elements that do not match make the call fail.
inline bool d3d1x_create_layout(ID3D11Device *device, const D3D11_INPUT_ELEMENT_DESC *elements, unsigned count,
                                ID3DBlob *code, ID3D11InputLayout **out)
{
   return SUCCEEDED(device->CreateInputLayout(elements, count, code->GetBufferPointer(), code->GetBufferSize(), out));
}
inline bool d3d1x_create_layout(ID3D10Device *device, const D3D11_INPUT_ELEMENT_DESC *elements, unsigned count,
                                ID3DBlob *code, ID3D10InputLayout **out)
{
   // Only the pointer is cast; count still steps correctly because both element types have the
   // same size.
   return SUCCEEDED(device->CreateInputLayout((const D3D10_INPUT_ELEMENT_DESC *)elements, count,
                                              code->GetBufferPointer(), code->GetBufferSize(), out));
}

inline bool d3d1x_create_sampler(ID3D11Device *device, const D3D11_SAMPLER_DESC *desc, ID3D11SamplerState **out)
{
   return SUCCEEDED(device->CreateSamplerState(desc, out));
}
inline bool d3d1x_create_sampler(ID3D10Device *device, const D3D11_SAMPLER_DESC *desc, ID3D10SamplerState **out)
{
   return SUCCEEDED(device->CreateSamplerState((const D3D10_SAMPLER_DESC *)desc, out));
}

inline bool d3d1x_create_rasterizer(ID3D11Device *device, const D3D11_RASTERIZER_DESC *desc,
                                    ID3D11RasterizerState **out)
{
   return SUCCEEDED(device->CreateRasterizerState(desc, out));
}
inline bool d3d1x_create_rasterizer(ID3D10Device *device, const D3D11_RASTERIZER_DESC *desc,
                                    ID3D10RasterizerState **out)
{
   return SUCCEEDED(device->CreateRasterizerState((const D3D10_RASTERIZER_DESC *)desc, out));
}

// Render target 0 only; the others stay off.
inline bool d3d1x_create_blend(ID3D11Device *device, const D3D11_RENDER_TARGET_BLEND_DESC *target,
                               ID3D11BlendState **out)
{
   D3D11_BLEND_DESC desc = {};
   desc.RenderTarget[0] = *target;
   return SUCCEEDED(device->CreateBlendState(&desc, out));
}
inline bool d3d1x_create_blend(ID3D10Device *device, const D3D11_RENDER_TARGET_BLEND_DESC *target,
                               ID3D10BlendState **out)
{
   // Direct3D 10 keeps a separate enable and write mask for each target but a single set of
   // factors and operations for all of them, so the record cannot be cast. Entries other than 0
   // stay zero, which turns off both blending and writing for those targets.
   D3D10_BLEND_DESC desc = {};
   desc.BlendEnable[0] = target->BlendEnable;
   desc.SrcBlend = (D3D10_BLEND)target->SrcBlend;
   desc.DestBlend = (D3D10_BLEND)target->DestBlend;
   desc.BlendOp = (D3D10_BLEND_OP)target->BlendOp;
   desc.SrcBlendAlpha = (D3D10_BLEND)target->SrcBlendAlpha;
   desc.DestBlendAlpha = (D3D10_BLEND)target->DestBlendAlpha;
   desc.BlendOpAlpha = (D3D10_BLEND_OP)target->BlendOpAlpha;
   desc.RenderTargetWriteMask[0] = target->RenderTargetWriteMask;
   return SUCCEEDED(device->CreateBlendState(&desc, out));
}

inline void d3d1x_describe(ID3D11Texture2D *texture, D3D11_TEXTURE2D_DESC *desc)
{
   texture->GetDesc(desc);
}
inline void d3d1x_describe(ID3D10Texture2D *texture, D3D11_TEXTURE2D_DESC *desc)
{
   // GetDesc writes through the cast pointer into the caller's Direct3D 11 record and fills all of
   // it, as both types have the same size.
   texture->GetDesc((D3D10_TEXTURE2D_DESC *)desc);
}

// Asks the buffer itself for its size in bytes, so callers need not store it next to the pointer.
inline UINT d3d1x_buffer_size(ID3D11Buffer *buffer)
{
   D3D11_BUFFER_DESC desc;
   buffer->GetDesc(&desc);
   return desc.ByteWidth;
}
inline UINT d3d1x_buffer_size(ID3D10Buffer *buffer)
{
   // Read into the API's own type, because the buffer descriptions of the two APIs differ in size.
   D3D10_BUFFER_DESC desc;
   buffer->GetDesc(&desc);
   return desc.ByteWidth;
}

// Mapping: the memory and, for textures, its row pitch; NULL on failure.

inline void *d3d1x_map(ID3D11DeviceContext *context, ID3D11Resource *resource, D3D11_MAP type, UINT *row_pitch = NULL)
{
   // Maps subresource 0, the only one these helpers reach. With flags 0 the call may wait until
   // the GPU has finished with the resource. On failure row_pitch is not written, and there is
   // nothing to unmap.
   D3D11_MAPPED_SUBRESOURCE mapped;
   if (FAILED(context->Map(resource, 0, type, 0, &mapped)))
      return NULL;
   // Buffers have no rows, so their callers leave the pointer out.
   if (row_pitch)
      *row_pitch = mapped.RowPitch;
   return mapped.pData;
}
// Pairs with each d3d1x_map that returned memory; the pointer is invalid afterwards, and the GPU
// may use the resource again.
inline void d3d1x_unmap(ID3D11DeviceContext *context, ID3D11Resource *resource)
{
   context->Unmap(resource, 0);
}
// In Direct3D 10 the resource maps itself. The unnamed device parameter only keeps the call's
// shape the same as with a Direct3D 11 context.
inline void *d3d1x_map(ID3D10Device *, ID3D10Buffer *buffer, D3D11_MAP type)
{
   void *data = NULL;
   return SUCCEEDED(buffer->Map((D3D10_MAP)type, 0, &data)) ? data : NULL;
}
inline void d3d1x_unmap(ID3D10Device *, ID3D10Buffer *buffer)
{
   buffer->Unmap();
}
// Unlike in the Direct3D 11 version, row_pitch is required here: it is written without a check
// once the map succeeds.
inline void *d3d1x_map(ID3D10Device *, ID3D10Texture2D *texture, D3D11_MAP type, UINT *row_pitch)
{
   D3D10_MAPPED_TEXTURE2D mapped;
   if (FAILED(texture->Map(0, (D3D10_MAP)type, 0, &mapped)))
      return NULL;
   *row_pitch = mapped.RowPitch;
   return mapped.pData;
}
inline void d3d1x_unmap(ID3D10Device *, ID3D10Texture2D *texture)
{
   texture->Unmap(0);
}

// Drawing state.

inline void d3d1x_set_stages(ID3D11DeviceContext *context, ID3D11VertexShader *vs, ID3D11PixelShader *ps,
                             ID3D11GeometryShader *gs)
{
   // All three stages are set on each call, and NULL switches a stage off. Leaving out a NULL
   // geometry shader would keep the last one active for the next draw.
   context->VSSetShader(vs, NULL, 0);
   context->PSSetShader(ps, NULL, 0);
   context->GSSetShader(gs, NULL, 0);
}
inline void d3d1x_set_stages(ID3D10Device *device, ID3D10VertexShader *vs, ID3D10PixelShader *ps,
                             ID3D10GeometryShader *gs)
{
   device->VSSetShader(vs);
   device->PSSetShader(ps);
   device->GSSetShader(gs);
}

inline void d3d1x_set_viewport(ID3D11DeviceContext *context, const D3D11_VIEWPORT *viewport)
{
   context->RSSetViewports(1, viewport);
}
inline void d3d1x_set_viewport(ID3D10Device *device, const D3D11_VIEWPORT *viewport)
{
   // Direct3D 10 viewports are whole pixels, so the casts drop the fraction: a left edge of 10.75
   // becomes 10 and a width of 853.3 becomes 853. Width and height must not be negative, as they
   // become unsigned. The depth range stays in floats.
   D3D10_VIEWPORT whole = {(INT)viewport->TopLeftX, (INT)viewport->TopLeftY, (UINT)viewport->Width,
                           (UINT)viewport->Height,  viewport->MinDepth,      viewport->MaxDepth};
   device->RSSetViewports(1, &whole);
}

// The box is measured in the source, while the destination corner is fixed at 0,0 of level 0. A
// box starting at 16,16 would therefore land in the top left corner. A NULL box copies the whole
// level.
inline void d3d1x_copy_region(ID3D11DeviceContext *context, ID3D11Texture2D *dst, ID3D11Texture2D *src,
                              const D3D11_BOX *box)
{
   context->CopySubresourceRegion(dst, 0, 0, 0, 0, src, 0, box);
}
inline void d3d1x_copy_region(ID3D10Device *device, ID3D10Texture2D *dst, ID3D10Texture2D *src, const D3D11_BOX *box)
{
   // The device does the copy itself, being the immediate context too; box may be NULL here as
   // well, since the cast keeps it NULL.
   device->CopySubresourceRegion(dst, 0, 0, 0, 0, src, 0, (const D3D10_BOX *)box);
}

#endif
