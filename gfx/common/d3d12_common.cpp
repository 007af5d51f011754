/*
 * Loads the Direct3D 12 and DXGI entry points at run time and builds what drawing needs from them:
 * device, descriptor pools, root signatures, pipelines, buffers and textures. The device comes
 * first, then the pools and signatures, then textures, which take their view slots from a pool.
 * Pixels travel in two steps: the CPU fills a texture's upload buffer and marks it dirty, then a
 * copy is recorded into the frame's command list. One command list, one allocator and one fence
 * are shared, so code that rewrites memory the GPU reads, or resets the list, has to wait on the
 * fence first.
 */
#include "gfx/common/d3d12_common.h"

#include "kelora-common/dynamic/dylib.h"
#include "kelora-common/log/log.h"

#include <stdlib.h>
#include <string.h>

// The Direct3D 12 building blocks: device, descriptor heaps and their slot
// allocator, root signatures, samplers, pipelines, upload buffers and
// textures copied (and mipmapped) by the GPU inside the frame.

typedef HRESULT(WINAPI *dxgi_create_factory1_fn)(REFIID riid, void **factory);
// The entry points are looked up by name, so a missing DLL or export shows up as a false return
// from the loading code.
typedef HRESULT(WINAPI *d3d12_serialize_root_signature_fn)(const D3D12_ROOT_SIGNATURE_DESC *desc,
                                                           D3D_ROOT_SIGNATURE_VERSION version, ID3DBlob **blob,
                                                           ID3DBlob **error);

// Loaded once for the process and never unloaded.
static dylib_handle d3d12_dxgi_library;
static dylib_handle d3d12_library;
static dxgi_create_factory1_fn d3d12_create_factory;
static PFN_D3D12_CREATE_DEVICE d3d12_create_device;
static d3d12_serialize_root_signature_fn d3d12_serialize_root_signature;

// Each step runs only while its result is still NULL. Repeated calls therefore cost a few tests,
// and a failed load is tried again on the next call.
static bool d3d12_library_load(void)
{
   if (!d3d12_library)
      d3d12_library = dylib_load("d3d12.dll");
   if (!d3d12_library)
      return false;
   if (!d3d12_create_device)
      d3d12_create_device = (PFN_D3D12_CREATE_DEVICE)dylib_symbol(d3d12_library, "D3D12CreateDevice");
   if (!d3d12_serialize_root_signature)
      d3d12_serialize_root_signature =
         (d3d12_serialize_root_signature_fn)dylib_symbol(d3d12_library, "D3D12SerializeRootSignature");
   return d3d12_create_device && d3d12_serialize_root_signature;
}

// Requests of 0 and 1 both give one level. Otherwise the request is granted when at least one side
// is still above 0 at its last level, capped at D3D12_MAX_MIP_LEVELS; a larger request gets a
// count worked out from the size.
unsigned d3d12_mip_levels(unsigned width, unsigned height, unsigned requested)
{
   if (requested <= 1)
      return 1;
   unsigned shift = requested - 1;
   // For 256x256, a request of 9 gives shift 8 and 256 >> 8 = 1, so 9 is granted. A request of 10
   // gives 256 >> 9 = 0 and falls through. The test shift < 32 comes first because shifting a
   // 32-bit value by 32 or more is undefined.
   bool allowed = shift < 32 && ((width >> shift) || (height >> shift));
   if (allowed)
      return requested > (unsigned)D3D12_MAX_MIP_LEVELS ? (unsigned)D3D12_MAX_MIP_LEVELS : requested;
   unsigned levels = 1;
   // For 256x256 both sides start at 8 and pass through 8, 4, 2 and 1, which adds four to the
   // first level and gives 5. A side below 32 starts at 0 and leaves one level.
   for (unsigned w = width >> 5, h = height >> 5; w && h; w >>= 1, h >>= 1)
      levels++;
   return levels > (unsigned)D3D12_MAX_MIP_LEVELS ? (unsigned)D3D12_MAX_MIP_LEVELS : levels;
}

// Takes the first adapter, in DXGI's order, that yields a device of at least feature level 11_0.
// On success factory, adapter and device are all held by d3d; on failure the factory may still be
// held and is the caller's to release.
bool d3d12_device_create(struct d3d12_video_state *d3d)
{
   if (!d3d12_dxgi_library)
      d3d12_dxgi_library = dylib_load("dxgi.dll");
   if (d3d12_dxgi_library && !d3d12_create_factory)
      d3d12_create_factory = (dxgi_create_factory1_fn)dylib_symbol(d3d12_dxgi_library, "CreateDXGIFactory1");
   if (!d3d12_create_factory || FAILED(d3d12_create_factory(__uuidof(IDXGIFactory1), (void **)&d3d->factory)))
      return false;
   for (UINT index = 0;; index++)
   {
      // Running out of adapters is what ends the loop: EnumAdapters1 fails for the first index
      // past the last one.
      if (FAILED(d3d->factory->EnumAdapters1(index, &d3d->adapter)))
         return false;
      if (d3d12_library_load() && SUCCEEDED(d3d12_create_device(d3d->adapter, D3D_FEATURE_LEVEL_11_0,
                                                                __uuidof(ID3D12Device), (void **)&d3d->device)))
         return true;
      // A rejected adapter has to be released here, as the next round overwrites the pointer.
      d3d12_release(&d3d->adapter);
   }
}

// Reads pool->desc, which has to be filled in beforehand. When only the slot map cannot be
// allocated the heap is already made, so a false return still calls for d3d12_heap_free.
bool d3d12_heap_init(ID3D12Device *device, struct d3d12_descriptor_pool *pool)
{
   if (FAILED(device->CreateDescriptorHeap(&pool->desc, __uuidof(ID3D12DescriptorHeap), (void **)&pool->heap)))
      return false;
   pool->cpu_start = pool->heap->GetCPUDescriptorHandleForHeapStart();
   // Only a shader-visible heap has GPU handles; asking another heap for its start is not valid,
   // hence the 0.
   pool->gpu_start = pool->desc.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE
                        ? pool->heap->GetGPUDescriptorHandleForHeapStart().ptr
                        : 0;
   // The distance between descriptors depends on the device and the heap type, so it is queried,
   // and all slot arithmetic uses it.
   pool->increment = device->GetDescriptorHandleIncrementSize(pool->desc.Type);
   // calloc's zeros mark each slot as free.
   pool->slot_map = (uint8_t *)calloc(pool->desc.NumDescriptors, 1);
   pool->next_free = 0;
   return pool->slot_map != NULL;
}

void d3d12_heap_free(struct d3d12_descriptor_pool *pool)
{
   free(pool->slot_map);
   pool->slot_map = NULL;
   d3d12_release(&pool->heap);
}

// Relies on there being no free slot below next_free; d3d12_heap_free_slot keeps that true by
// moving next_free down. A pool without a slot map yields the null handle as well.
D3D12_CPU_DESCRIPTOR_HANDLE d3d12_heap_alloc_slot(struct d3d12_descriptor_pool *pool)
{
   D3D12_CPU_DESCRIPTOR_HANDLE handle = {0};
   if (!pool->slot_map)
      return handle;
   for (UINT i = (UINT)pool->next_free; i < pool->desc.NumDescriptors; i++)
      if (!pool->slot_map[i])
      {
         pool->slot_map[i] = 1;
         pool->next_free = (int)i + 1;
         handle.ptr = pool->cpu_start.ptr + (SIZE_T)i * pool->increment;
         return handle;
      }
   return handle;
}

// Ignores handles that lie outside the pool. The null handle is one of them, since it compares
// below cpu_start. The descriptor itself is left as it is; only the slot becomes available, so the
// GPU must have finished with it.
void d3d12_heap_free_slot(struct d3d12_descriptor_pool *pool, D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
   if (!pool->slot_map || !pool->increment || handle.ptr < pool->cpu_start.ptr)
      return;
   // With a start of 1000 and an increment of 32, handle 1096 gives (1096 - 1000) / 32 = slot 3.
   SIZE_T index = (handle.ptr - pool->cpu_start.ptr) / pool->increment;
   if (index >= pool->desc.NumDescriptors)
      return;
   pool->slot_map[index] = 0;
   // Without this step the search would start above the freed slot and not find it again.
   if ((int)index < pool->next_free)
      pool->next_free = (int)index;
}

// A slot has the same byte offset from both starts of its heap, so the CPU offset is added to the
// GPU start. The handle has to come from this same pool, and the pool has to be shader-visible for
// the result to mean anything.
UINT64 d3d12_gpu_handle(const struct d3d12_descriptor_pool *pool, D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
   return pool->gpu_start + (UINT64)(handle.ptr - pool->cpu_start.ptr);
}

// Serializes the description and creates the signature from the resulting bytes. Both blobs are
// released on each path, and *out stays NULL when serializing fails.
bool d3d12_root_signature_create(ID3D12Device *device, const D3D12_ROOT_SIGNATURE_DESC *desc, ID3D12RootSignature **out)
{
   *out = NULL;
   if (!d3d12_library_load())
      return false;
   ID3DBlob *blob = NULL, *error = NULL;
   HRESULT result = d3d12_serialize_root_signature(desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &error);
   // A message from the serializer counts as failure, whatever result says.
   if (error)
   {
      log_error("[D3D12]: CreateRootSignature failed : %s", (const char *)error->GetBufferPointer());
      error->Release();
      d3d12_release(&blob);
      return false;
   }
   if (FAILED(result) || !blob)
   {
      log_error("[D3D12]: CreateRootSignature failed : 0x%08lX\n", (unsigned long)result);
      d3d12_release(&blob);
      return false;
   }
   result = device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                        __uuidof(ID3D12RootSignature), (void **)out);
   blob->Release();
   return SUCCEEDED(result);
}

// The sampler is written straight into its slot and is no COM object, so there is nothing to
// release but the slot. The heap has to be shader-visible, because the return value is derived
// from gpu_start.
UINT64 d3d12_sampler_create(ID3D12Device *device, struct d3d12_descriptor_pool *heap, const D3D12_SAMPLER_DESC *desc)
{
   D3D12_CPU_DESCRIPTOR_HANDLE slot = d3d12_heap_alloc_slot(heap);
   if (!slot.ptr)
      return 0;
   device->CreateSampler(desc, slot);
   return d3d12_gpu_handle(heap, slot);
}

// The caller supplies the rest of desc, such as root signature, input layout, blending and target
// format. A NULL program leaves its stage as desc already has it, so a desc used again keeps the
// earlier program. The stages point into the blobs, which must live until the pipeline is made.
bool d3d12_pipeline_create(ID3D12Device *device, ID3DBlob *vs, ID3DBlob *ps, ID3DBlob *gs,
                           D3D12_GRAPHICS_PIPELINE_STATE_DESC *desc, ID3D12PipelineState **out)
{
   *out = NULL;
   if (vs)
      desc->VS = {vs->GetBufferPointer(), vs->GetBufferSize()};
   if (ps)
      desc->PS = {ps->GetBufferPointer(), ps->GetBufferSize()};
   if (gs)
      desc->GS = {gs->GetBufferPointer(), gs->GetBufferSize()};
   // A mask of 0 would discard each sample, so a zeroed desc would draw nothing.
   desc->SampleMask = 0xFFFFFFFF;
   desc->RasterizerState = {};
   desc->RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
   // Without culling, a quad shows whichever way its vertices wind, for example when a matrix
   // mirrors it.
   desc->RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
   desc->NumRenderTargets = 1;
   desc->SampleDesc.Count = 1;
   return SUCCEEDED(device->CreateGraphicsPipelineState(desc, __uuidof(ID3D12PipelineState), (void **)out));
}

// Node mask 1 names the first GPU node, both for where the memory lives and for who sees it.
static D3D12_HEAP_PROPERTIES d3d12_heap_properties(D3D12_HEAP_TYPE type)
{
   D3D12_HEAP_PROPERTIES heap = {};
   heap.Type = type;
   heap.CreationNodeMask = 1;
   heap.VisibleNodeMask = 1;
   return heap;
}

// Direct3D 12 accepts a buffer only in this shape: a height, depth and level count of 1, no format
// and row-major layout, with the byte size as width.
static D3D12_RESOURCE_DESC d3d12_buffer_desc(UINT64 size)
{
   D3D12_RESOURCE_DESC desc = {};
   desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
   desc.Width = size;
   desc.Height = 1;
   desc.DepthOrArraySize = 1;
   desc.MipLevels = 1;
   desc.Format = DXGI_FORMAT_UNKNOWN;
   desc.SampleDesc.Count = 1;
   desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
   return desc;
}

// A buffer the CPU writes (UPLOAD) or reads (READBACK).
static bool d3d12_heap_buffer(ID3D12Device *device, D3D12_HEAP_TYPE type, UINT64 size, ID3D12Resource **out)
{
   D3D12_HEAP_PROPERTIES heap = d3d12_heap_properties(type);
   D3D12_RESOURCE_DESC desc = d3d12_buffer_desc(size);
   *out = NULL;
   // These starting states are required by the heap types: an upload buffer is created in
   // GENERIC_READ and a readback buffer in COPY_DEST. Neither may leave its state, so no barriers
   // are recorded for them.
   D3D12_RESOURCE_STATES state =
      type == D3D12_HEAP_TYPE_READBACK ? D3D12_RESOURCE_STATE_COPY_DEST : D3D12_RESOURCE_STATE_GENERIC_READ;
   return SUCCEEDED(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, NULL,
                                                    __uuidof(ID3D12Resource), (void **)out));
}

static bool d3d12_upload_heap_buffer(ID3D12Device *device, UINT64 size, ID3D12Resource **out)
{
   return d3d12_heap_buffer(device, D3D12_HEAP_TYPE_UPLOAD, size, out);
}

// The caller owns *out and releases it; the returned address stays valid only as long as that
// resource does.
UINT64 d3d12_create_buffer(ID3D12Device *device, UINT64 size, ID3D12Resource **out)
{
   if (!d3d12_upload_heap_buffer(device, size, out))
      return 0;
   return (*out)->GetGPUVirtualAddress();
}

// There is no bounds check: offset + size must fit in the buffer. The bytes change at once, so a
// region that an unfinished frame reads has to be waited for first.
bool d3d12_buffer_write(ID3D12Resource *buffer, size_t offset, const void *data, size_t size)
{
   // An empty range tells the driver that the CPU will not read the old contents.
   D3D12_RANGE nothing_read = {0, 0};
   uint8_t *mapped = NULL;
   if (!buffer || FAILED(buffer->Map(0, &nothing_read, (void **)&mapped)))
      return false;
   memcpy(mapped + offset, data, size);
   D3D12_RANGE written = {offset, offset + size};
   buffer->Unmap(0, &written);
   return true;
}

// Fills the view and a buffer with a unit quad of four vertices in triangle strip order. Texture v
// runs against position y: the corner at y = 0 has v = 1, so the image's top row lands at y = 1.
// If only the write fails, *out still holds the buffer.
bool d3d12_quad_buffer_init(ID3D12Device *device, D3D12_VERTEX_BUFFER_VIEW *view, ID3D12Resource **out)
{
   static const struct d3d12_quad_vertex unit_quad[4] = {
      {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {{1.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {{1.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
   };
   view->SizeInBytes = sizeof(unit_quad);
   view->StrideInBytes = sizeof(unit_quad[0]);
   view->BufferLocation = d3d12_create_buffer(device, sizeof(unit_quad), out);
   return view->BufferLocation && d3d12_buffer_write(*out, 0, unit_quad, sizeof(unit_quad));
}

// The parameter keeps a pointer to range, so range has to outlive the serialization. Clearing it
// first makes the table start at register 0 of space 0, at offset 0.
static void d3d12_root_table(D3D12_ROOT_PARAMETER *param, D3D12_DESCRIPTOR_RANGE *range,
                             D3D12_DESCRIPTOR_RANGE_TYPE type, UINT count, D3D12_SHADER_VISIBILITY visibility)
{
   *range = {};
   range->RangeType = type;
   range->NumDescriptors = count;
   param->ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
   param->DescriptorTable.NumDescriptorRanges = 1;
   param->DescriptorTable.pDescriptorRanges = range;
   param->ShaderVisibility = visibility;
}

// A root constant buffer is bound by its GPU address and so takes no slot in a descriptor heap.
static void d3d12_root_cbv(D3D12_ROOT_PARAMETER *param, UINT reg)
{
   param->ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
   param->Descriptor.ShaderRegister = reg;
   param->Descriptor.RegisterSpace = 0;
   param->ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
}

// The drawing signatures: a texture table, a sampler table and the two
// constant buffers b0 and b1.
static bool d3d12_draw_root_signature(ID3D12Device *device, UINT textures, ID3D12RootSignature **out)
{
   // The position in this array is the root index that drawing code must use: 0 textures, 1
   // samplers, 2 for b0 and 3 for b1.
   D3D12_ROOT_PARAMETER params[4] = {};
   D3D12_DESCRIPTOR_RANGE ranges[2];
   // Both tables have the same length, so each texture register has a sampler register of the same
   // number. With 16 they cover t0 to t15 and s0 to s15.
   d3d12_root_table(&params[0], &ranges[0], D3D12_DESCRIPTOR_RANGE_TYPE_SRV, textures, D3D12_SHADER_VISIBILITY_PIXEL);
   d3d12_root_table(&params[1], &ranges[1], D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, textures,
                    D3D12_SHADER_VISIBILITY_PIXEL);
   d3d12_root_cbv(&params[2], 0);
   d3d12_root_cbv(&params[3], 1);
   D3D12_ROOT_SIGNATURE_DESC desc = {};
   desc.NumParameters = 4;
   desc.pParameters = params;
   desc.Flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
   return d3d12_root_signature_create(device, &desc, out);
}

// The mipmap program's: the texture's views, the written level and three
// constants (source level, texel size).
static bool d3d12_compute_root_signature(ID3D12Device *device, ID3D12RootSignature **out)
{
   // d3d12_upload_texture binds by these indices: 0 the texture's views, 1 the level being
   // written, 2 the constants.
   D3D12_ROOT_PARAMETER params[3] = {};
   D3D12_DESCRIPTOR_RANGE ranges[2];
   d3d12_root_table(&params[0], &ranges[0], D3D12_DESCRIPTOR_RANGE_TYPE_SRV, D3D12_PASS_SLOTS,
                    D3D12_SHADER_VISIBILITY_ALL);
   d3d12_root_table(&params[1], &ranges[1], D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, D3D12_SHADER_VISIBILITY_ALL);
   params[2].ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
   params[2].Constants.ShaderRegister = 0;
   // Must agree with the constants struct in d3d12_upload_texture: one integer and two floats, 12
   // bytes or three 32-bit values.
   params[2].Constants.Num32BitValues = 3;
   params[2].ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
   D3D12_STATIC_SAMPLER_DESC sampler = {};
   sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_POINT;
   sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
   sampler.BorderColor = D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK;
   sampler.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
   sampler.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
   D3D12_ROOT_SIGNATURE_DESC desc = {};
   desc.NumParameters = 3;
   desc.pParameters = params;
   desc.NumStaticSamplers = 1;
   desc.pStaticSamplers = &sampler;
   desc.Flags = D3D12_ROOT_SIGNATURE_FLAG_DENY_VERTEX_SHADER_ROOT_ACCESS |
                D3D12_ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS |
                D3D12_ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS |
                D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS |
                D3D12_ROOT_SIGNATURE_FLAG_DENY_PIXEL_SHADER_ROOT_ACCESS;
   return d3d12_root_signature_create(device, &desc, out);
}

// Only fills in the description; d3d12_heap_init reads it to make the heap. Heaps used through
// root tables have to be shader-visible, which a render-target heap cannot be.
static void d3d12_pool_desc(struct d3d12_descriptor_pool *pool, D3D12_DESCRIPTOR_HEAP_TYPE type, UINT count,
                            bool shader_visible)
{
   pool->desc.Type = type;
   pool->desc.NumDescriptors = count;
   pool->desc.Flags = shader_visible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
   pool->desc.NodeMask = 0;
}

// Render-target slots are fixed by number and not taken from the slot map. The map of rtv_heap
// therefore stays empty, and d3d12_heap_alloc_slot on that pool would hand out slots already in
// use here.
static D3D12_CPU_DESCRIPTOR_HANDLE d3d12_rtv_slot(const struct d3d12_video_state *d3d, unsigned slot)
{
   D3D12_CPU_DESCRIPTOR_HANDLE handle = {d3d->rtv_heap.cpu_start.ptr + (SIZE_T)slot * d3d->rtv_heap.increment};
   return handle;
}

// Needs the device. A false return leaves the objects made so far in d3d for the caller to
// release.
bool d3d12_descriptors_init(struct d3d12_video_state *d3d)
{
   ID3D12Device *device = d3d->device;
   if (!d3d12_draw_root_signature(device, 1, &d3d->root_signature) ||
       !d3d12_draw_root_signature(device, D3D12_PASS_SLOTS, &d3d->slang_root_signature) ||
       !d3d12_compute_root_signature(device, &d3d->compute_root_signature))
      return false;

   d3d12_pool_desc(&d3d->rtv_heap, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, D3D12_RTV_SLOTS, false);
   d3d12_pool_desc(&d3d->srv_heap, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, D3D12_SRV_SLOTS, true);
   d3d12_pool_desc(&d3d->sampler_heap, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, D3D12_SAMPLER_SLOTS, true);
   if (!d3d12_heap_init(device, &d3d->rtv_heap) || !d3d12_heap_init(device, &d3d->srv_heap) ||
       !d3d12_heap_init(device, &d3d->sampler_heap))
      return false;

   d3d->chain.rtv_handles[0] = d3d12_rtv_slot(d3d, 0);
   d3d->chain.rtv_handles[1] = d3d12_rtv_slot(d3d, 1);
   // Each pass owns 16 view and 16 sampler slots and two render-target
   // views: one for its target, one for its feedback copy, which swap
   // records every frame and take their views along.
   for (unsigned i = 0; i < D3D12_MAX_PASSES; i++)
   {
      struct d3d12_pass *pass = &d3d->passes[i];
      // Slots 0 and 1 are the back buffers. With 26 passes, pass 3 has its target in slot 5 and
      // its feedback in slot 31; the last pass uses 27 and 53, which fills the 54 slots exactly.
      pass->target.target_view = d3d12_rtv_slot(d3d, 2 + i);
      pass->feedback.target_view = d3d12_rtv_slot(d3d, 2 + D3D12_MAX_PASSES + i);
      for (unsigned j = 0; j < D3D12_PASS_SLOTS; j++)
      {
         // A table needs neighbouring slots. They are neighbours because both heaps are new here
         // and are handed out in ascending order: pass 2 gets slots 32 to 47. This must run before
         // any texture or sampler takes a slot. The passes use 416 of the 1440 view slots, leaving
         // 1024.
         D3D12_CPU_DESCRIPTOR_HANDLE srv = d3d12_heap_alloc_slot(&d3d->srv_heap);
         D3D12_CPU_DESCRIPTOR_HANDLE sampler = d3d12_heap_alloc_slot(&d3d->sampler_heap);
         if (j == 0)
         {
            // The first handle is enough, since the table reaches the other 15 slots by position.
            pass->texture_table = d3d12_gpu_handle(&d3d->srv_heap, srv);
            pass->sampler_table = d3d12_gpu_handle(&d3d->sampler_heap, sampler);
         }
      }
   }
   return true;
}

// Resource states are not tracked here, so before has to be the state the subresource is really in
// at that point of the list.
static void d3d12_subresource_transition(ID3D12GraphicsCommandList *list, ID3D12Resource *resource, UINT subresource,
                                         D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after)
{
   D3D12_RESOURCE_BARRIER barrier = {};
   barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
   barrier.Transition.pResource = resource;
   barrier.Transition.Subresource = subresource;
   barrier.Transition.StateBefore = before;
   barrier.Transition.StateAfter = after;
   list->ResourceBarrier(1, &barrier);
}

void d3d12_resource_transition(ID3D12GraphicsCommandList *list, ID3D12Resource *resource, D3D12_RESOURCE_STATES before,
                               D3D12_RESOURCE_STATES after)
{
   // One barrier covers all levels, so they must all be in the same state beforehand.
   d3d12_subresource_transition(list, resource, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, before, after);
}

// Keeps desc, heap and target_view, so d3d12_texture_init can build the texture again from them;
// the target_view slot stays with its owner. On a zeroed or already released texture it changes
// nothing. The GPU must be done with the texture.
void d3d12_texture_release(struct d3d12_texture *texture)
{
   if (texture->heap)
      for (unsigned i = 0; i < D3D12_MAX_MIP_LEVELS; i++)
         if (texture->cpu_descriptors[i].ptr)
         {
            d3d12_heap_free_slot(texture->heap, texture->cpu_descriptors[i]);
            // Clearing the handle keeps a second release from freeing a slot that another texture
            // has taken since.
            texture->cpu_descriptors[i].ptr = 0;
            texture->gpu_descriptors[i] = 0;
         }
   d3d12_release(&texture->handle);
   d3d12_release(&texture->upload_buffer);
}

// All requested bits have to be present in both masks; a failed query counts as unsupported.
static bool d3d12_format_supported(ID3D12Device *device, DXGI_FORMAT format, UINT support1, UINT support2)
{
   D3D12_FEATURE_DATA_FORMAT_SUPPORT data = {format, D3D12_FORMAT_SUPPORT1_NONE, D3D12_FORMAT_SUPPORT2_NONE};
   return SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &data, sizeof(data))) &&
          (data.Support1 & support1) == support1 && (data.Support2 & support2) == support2;
}

// Returns the first usable format of a list that ends in 0. Without a fallback list the wanted
// format is the only candidate, and DXGI_FORMAT_UNKNOWN means that none will do.
static DXGI_FORMAT d3d12_texture_format(ID3D12Device *device, DXGI_FORMAT wanted, UINT support1, UINT support2)
{
   const uint32_t single[] = {(uint32_t)wanted, 0};
   const uint32_t *candidates = dxgi_format_fallbacks(wanted);
   if (!candidates)
      candidates = single;
   for (; *candidates; candidates++)
      if (d3d12_format_supported(device, (DXGI_FORMAT)*candidates, support1, support2))
         return (DXGI_FORMAT)*candidates;
   return DXGI_FORMAT_UNKNOWN;
}

// Slot 0 gets one view for sampling all levels; each further level gets its own writable view,
// because an unordered access view covers a single level. Handles are stored as they are taken, so
// after a false return d3d12_texture_release can give them back.
static bool d3d12_texture_views(ID3D12Device *device, struct d3d12_texture *texture)
{
   D3D12_RESOURCE_DESC *desc = &texture->desc;
   // A full heap fails the texture: no view is ever made at the null slot.
   D3D12_CPU_DESCRIPTOR_HANDLE slot = d3d12_heap_alloc_slot(texture->heap);
   if (!slot.ptr)
      return false;
   D3D12_SHADER_RESOURCE_VIEW_DESC view = {};
   view.Format = desc->Format;
   view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
   view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
   view.Texture2D.MipLevels = desc->MipLevels;
   texture->cpu_descriptors[0] = slot;
   texture->gpu_descriptors[0] = d3d12_gpu_handle(texture->heap, slot);
   device->CreateShaderResourceView(texture->handle, &view, slot);

   for (unsigned i = 1; i < desc->MipLevels; i++)
   {
      slot = d3d12_heap_alloc_slot(texture->heap);
      if (!slot.ptr)
         return false;
      D3D12_UNORDERED_ACCESS_VIEW_DESC level = {};
      level.Format = desc->Format;
      level.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
      level.Texture2D.MipSlice = i;
      texture->cpu_descriptors[i] = slot;
      texture->gpu_descriptors[i] = d3d12_gpu_handle(texture->heap, slot);
      device->CreateUnorderedAccessView(texture->handle, NULL, &level, slot);
   }
   return true;
}

// The order matters: the level count is settled first, as it decides which format support is
// needed, and the format then decides whether the levels can stay. desc is updated with what was
// granted, so a later call with the same desc starts from those values.
bool d3d12_texture_init(ID3D12Device *device, struct d3d12_texture *texture, bool mipmaps)
{
   D3D12_RESOURCE_DESC *desc = &texture->desc;
   // Runs before anything else so that the old views go back to the pool and can be reused by the
   // new ones.
   d3d12_texture_release(texture);
   texture->dirty = false;
   bool render_target = desc->Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
   desc->MipLevels = (UINT16)d3d12_mip_levels((unsigned)desc->Width, desc->Height, mipmaps ? desc->MipLevels : 1);
   // A flag left from an earlier creation is dropped, as it is decided anew below.
   desc->Flags &= ~D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
   desc->Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
   desc->DepthOrArraySize = 1;
   desc->SampleDesc.Count = 1;
   desc->SampleDesc.Quality = 0;

   UINT support1 = D3D12_FORMAT_SUPPORT1_TEXTURE2D | D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE;
   UINT support2 = 0;
   if (render_target)
      support1 |= D3D12_FORMAT_SUPPORT1_RENDER_TARGET;
   // Kept aside because the search for a writable format overwrites desc->Format, and the search
   // for a single level has to begin from the request again.
   DXGI_FORMAT wanted = desc->Format;
   if (desc->MipLevels >= 2)
   {
      desc->Format = d3d12_texture_format(device, wanted, support1 | D3D12_FORMAT_SUPPORT1_TYPED_UNORDERED_ACCESS_VIEW,
                                          support2 | D3D12_FORMAT_SUPPORT2_UAV_TYPED_STORE);
      // Where no format can be written by the mipmap program, one level.
      if (desc->Format == DXGI_FORMAT_UNKNOWN)
         desc->MipLevels = 1;
      else
         desc->Flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
   }
   if (desc->MipLevels < 2)
      desc->Format = d3d12_texture_format(device, wanted, support1, support2);
   texture->size[0] = (float)desc->Width;
   texture->size[1] = (float)desc->Height;
   texture->size[2] = 1.0f / (float)desc->Width;
   texture->size[3] = 1.0f / (float)desc->Height;
   if (desc->Format == DXGI_FORMAT_UNKNOWN || !desc->Width || !desc->Height || !texture->heap)
      return false;

   // The texture starts in the state that d3d12_upload_texture expects to find and puts back.
   D3D12_HEAP_PROPERTIES heap = d3d12_heap_properties(D3D12_HEAP_TYPE_DEFAULT);
   bool made = SUCCEEDED(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, desc,
                                                         D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, NULL,
                                                         __uuidof(ID3D12Resource), (void **)&texture->handle)) &&
               d3d12_texture_views(device, texture);
   // A render target gets no upload buffer, and that makes d3d12_texture_update and
   // d3d12_upload_texture return early for it.
   if (made && render_target)
      device->CreateRenderTargetView(texture->handle, NULL, texture->target_view);
   else if (made)
   {
      // Only level 0 is measured, since the CPU supplies no other. Rows in the buffer are padded
      // to 256 bytes: 250 pixels of 4 bytes take 1000 bytes, and RowPitch is 1024.
      device->GetCopyableFootprints(desc, 0, 1, 0, &texture->footprint, &texture->row_count, &texture->row_size,
                                    &texture->total_size);
      made = d3d12_upload_heap_buffer(device, texture->total_size, &texture->upload_buffer);
   }
   if (made)
      return true;
   d3d12_texture_release(texture);
   return false;
}

// Touches only the upload buffer, so the GPU sees nothing until d3d12_upload_texture is recorded
// and run. An earlier copy from the same buffer has to be finished first.
void d3d12_texture_update(unsigned width, unsigned height, unsigned pitch, uint32_t format, const void *pixels,
                          struct d3d12_texture *texture)
{
   if (!texture->handle || !texture->upload_buffer)
      return;
   // Never past the texture, whatever size the caller hands in.
   if (width > texture->desc.Width)
      width = (unsigned)texture->desc.Width;
   if (height > texture->desc.Height)
      height = texture->desc.Height;
   D3D12_RANGE nothing_read = {0, 0};
   uint8_t *mapped = NULL;
   if (FAILED(texture->upload_buffer->Map(0, &nothing_read, (void **)&mapped)))
      return;
   // The destination format is the one granted by d3d12_texture_init, which may differ from the
   // caller's, and the destination pitch is the padded one from the footprint.
   dxgi_copy(width, height, format, pitch, pixels, texture->desc.Format, texture->footprint.Footprint.RowPitch,
             mapped + texture->footprint.Offset);
   texture->upload_buffer->Unmap(0, NULL);
   texture->dirty = true;
}

// Needs an open list with the texture in PIXEL_SHADER_RESOURCE, and returns it to that state.
// Making the levels also needs srv_heap set on the list, and it replaces the current pipeline, so
// drawing code has to bind its own again afterwards.
void d3d12_upload_texture(ID3D12GraphicsCommandList *list, struct d3d12_texture *texture, struct d3d12_video_state *d3d)
{
   if (!texture->handle || !texture->upload_buffer)
      return;
   d3d12_resource_transition(list, texture->handle, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
                             D3D12_RESOURCE_STATE_COPY_DEST);
   D3D12_TEXTURE_COPY_LOCATION dst = {};
   dst.pResource = texture->handle;
   dst.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
   dst.SubresourceIndex = 0;
   D3D12_TEXTURE_COPY_LOCATION src = {};
   src.pResource = texture->upload_buffer;
   src.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
   src.PlacedFootprint = texture->footprint;
   list->CopyTextureRegion(&dst, 0, 0, 0, &src, NULL);
   d3d12_resource_transition(list, texture->handle, D3D12_RESOURCE_STATE_COPY_DEST,
                             D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);

   if (texture->desc.MipLevels >= 2 && d3d->mipmap_pipeline)
   {
      list->SetComputeRootSignature(d3d->compute_root_signature);
      list->SetPipelineState(d3d->mipmap_pipeline);
      list->SetComputeRootDescriptorTable(0, {texture->gpu_descriptors[0]});
      for (unsigned level = 1; level < texture->desc.MipLevels; level++)
      {
         // A 512-wide texture is 256 wide at level 1, which gives (256 + 7) / 8 = 32 groups. The +
         // 7 rounds up, so a width of 20 gets 3 groups and its last 4 texels are covered.
         unsigned w = (unsigned)(texture->desc.Width >> level), h = texture->desc.Height >> level;
         // Only the level being written changes state; the others remain readable.
         d3d12_subresource_transition(list, texture->handle, level, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
                                      D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
         list->SetComputeRootDescriptorTable(1, {texture->gpu_descriptors[level]});
         struct
         {
            uint32_t src_level;
            float texel_size[2];
         } constants = {level - 1, {1.0f / (float)w, 1.0f / (float)h}};
         list->SetComputeRoot32BitConstants(2, 3, &constants, 0);
         list->Dispatch((w + 7) / 8, (h + 7) / 8, 1);
         // Holds back later work on the texture until this level's writes are complete, as the
         // next round is given this level as its source.
         D3D12_RESOURCE_BARRIER uav = {};
         uav.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
         uav.UAV.pResource = texture->handle;
         list->ResourceBarrier(1, &uav);
         d3d12_subresource_transition(list, texture->handle, level, D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                                      D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
      }
   }
   texture->dirty = false;
}

// fence_value is the last value signalled, so once the fence has reached it the queue has no older
// work left. Returns at once when that is so, or when the fence or its event does not exist.
void d3d12_fence_wait(struct d3d12_video_state *d3d)
{
   ID3D12Fence *fence = d3d->queue.fence;
   if (!fence || !d3d->queue.fence_event || fence->GetCompletedValue() >= d3d->queue.fence_value)
      return;
   fence->SetEventOnCompletion(d3d->queue.fence_value, d3d->queue.fence_event);
   WaitForSingleObject(d3d->queue.fence_event, INFINITE);
}

// Call it before setting the root arguments: changing to a different root signature discards the
// ones already set. It records into the list, which has to be open.
void d3d12_sprites_bind(struct d3d12_video_state *d3d, ID3D12PipelineState *pipeline)
{
   ID3D12GraphicsCommandList *list = d3d->queue.command_list;
   d3d->sprites.pipeline = pipeline;
   list->SetPipelineState(pipeline);
   list->SetGraphicsRootSignature(d3d->root_signature);
   list->IASetPrimitiveTopology(d3d->sprites.instanced ? D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP
                                                       : D3D_PRIMITIVE_TOPOLOGY_POINTLIST);
}

void d3d12_sprites_draw(struct d3d12_video_state *d3d, unsigned count, unsigned first)
{
   // For count 3 and first 10 this draws four vertices for each of instances 10 to 12, while the
   // other form draws points 10 to 12. The vertex buffer is thus read per instance in one case and
   // per vertex in the other, and the pipeline's input layout has to match.
   if (d3d->sprites.instanced)
      d3d->queue.command_list->DrawInstanced(4, count, 0, first);
   else
      d3d->queue.command_list->DrawInstanced(count, 1, first, 0);
}

// Runs a command list of its own outside the frame, so the shared list must be closed when this is
// called; it is closed again on return. The caller owns the returned buffer, and finds the rows in
// it at footprint's RowPitch.
ID3D12Resource *d3d12_read_back(struct d3d12_video_state *d3d, ID3D12Resource *resource, UINT subresource,
                                D3D12_RESOURCE_STATES state, D3D12_PLACED_SUBRESOURCE_FOOTPRINT *footprint)
{
   D3D12_RESOURCE_DESC desc = resource->GetDesc();
   UINT rows = 0;
   UINT64 row_size = 0, total = 0;
   d3d->device->GetCopyableFootprints(&desc, subresource, 1, 0, footprint, &rows, &row_size, &total);
   ID3D12Resource *buffer = NULL;
   if (!d3d12_heap_buffer(d3d->device, D3D12_HEAP_TYPE_READBACK, total, &buffer))
      return NULL;

   // The list is free once the last frame has finished.
   d3d12_fence_wait(d3d);
   ID3D12GraphicsCommandList *list = d3d->queue.command_list;
   // An allocator may be reset only after the GPU has finished the lists recorded from it, which
   // is why the wait comes first.
   d3d->queue.allocator->Reset();
   list->Reset(d3d->queue.allocator, NULL);
   d3d12_subresource_transition(list, resource, subresource, state, D3D12_RESOURCE_STATE_COPY_SOURCE);
   D3D12_TEXTURE_COPY_LOCATION dst = {};
   dst.pResource = buffer;
   dst.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
   dst.PlacedFootprint = *footprint;
   D3D12_TEXTURE_COPY_LOCATION src = {};
   src.pResource = resource;
   src.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
   src.SubresourceIndex = subresource;
   list->CopyTextureRegion(&dst, 0, 0, 0, &src, NULL);
   d3d12_subresource_transition(list, resource, subresource, D3D12_RESOURCE_STATE_COPY_SOURCE, state);
   list->Close();
   ID3D12CommandList *lists[] = {list};
   d3d->queue.command_queue->ExecuteCommandLists(1, lists);
   // The value is raised before it is signalled, so the wait below is for this copy and not for
   // the frame before it.
   d3d->queue.fence_value++;
   d3d->queue.command_queue->Signal(d3d->queue.fence, d3d->queue.fence_value);
   d3d12_fence_wait(d3d);
   return buffer;
}
