// Frames per second of a 320x240 XRGB8888 core shown in a 1280x960 window
// through the d3d12 driver (vsync off), against a bare Direct3D 12 loop
// that uploads the same texture through an upload buffer and draws it over
// the whole window with one frame in flight; and the share of the driver's
// frame call spent outside its recording (the wait for the last frame and
// the present). Needs a display: run with DISPLAY set under Wine.
#include "bench/bench_row.h"
#include "gfx/common/d3d12_common.h"
#include "gfx/common/d3d_common.h"
#include "gfx/video_front.h"

#include "config/configuration.h"
#include "kelora-common/time/perf_counter.h"
#include "tests/gfx/video_test_support.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <vector>

// Measures the driver and a hand-written Direct3D 12 loop on the same generated picture and prints
// both rates with their ratio. main alternates bare_fps and driver_fps over two rounds; each sets
// up its own device and window, draws ten untimed frames and then 300 timed ones, and waits for
// the GPU before reading the clock. driver_fps goes through the init, frame, read_viewport and
// free calls of video_d3d12, and takes the recording time from a named performance counter, so
// main switches counting on first. A rate of 0 stands for a run that could not start, and it makes
// the exit code 1.
static const unsigned core_w = 320, core_h = 240, window_w = 1280, window_h = 960;
static const unsigned frames = 300;

// Packs x into red, y into green and the frame number into blue, each cut to eight bits, so
// consecutive frames differ. For example x = 300, y = 10, frame = 5 gives 0x2C0A05, since 300 &
// 0xFF is 44. The vector must already hold core_w * core_h pixels.
static void core_picture(std::vector<uint32_t> &pixels, unsigned frame)
{
   for (unsigned y = 0; y < core_h; y++)
      for (unsigned x = 0; x < core_w; x++)
         pixels[y * core_w + x] = (x & 0xFF) << 16 | (y & 0xFF) << 8 | (frame & 0xFF);
}

static struct perf_counter *frame_counter(void)
{
   // The counter is found by its ident string, and NULL means none is registered under that name.
   // Both callers test for that.
   struct perf_counter **counters = perf_frontend_counters();
   for (uint32_t i = 0; i < perf_frontend_counter_count(); i++)
      if (!strcmp(counters[i]->ident, "d3d12_gfx_frame"))
         return counters[i];
   return NULL;
}

// The frame rate; *outside the share of frame time not spent recording.
static double driver_fps(double *outside)
{
   struct video_info info = {};
   info.width = window_w;
   info.height = window_h;
   info.rgb32 = true;
   info.vsync = false;
   info.input_scale = 2;
   const struct input_driver *input = NULL;
   void *input_data = NULL;
   void *d3d = video_d3d12.init(&info, &input, &input_data);
   // Zero marks a failed start. It can never beat a best rate in main, and *outside keeps the
   // value the caller gave it.
   if (!d3d)
      return 0.0;
   struct video_frame_info frame_info = {};
   frame_info.width = window_w;
   frame_info.height = window_h;
   std::vector<uint32_t> pixels(core_w * core_h);
   uint64_t start = 0, recorded = 0;
   // 310 passes in all, but the clock covers only the last 300, which is why the result divides
   // frames, not the loop count.
   for (unsigned i = 0; i < frames + 10; i++)
   {
      if (i == 10) // the first frames make the textures
      {
         start = perf_monotonic_usec();
         struct perf_counter *counter = frame_counter();
         // The total already holds the ten warm-up frames, so it is noted here and subtracted at
         // the end. A counter not found yet counts as 0.
         recorded = counter ? counter->total : 0;
      }
      core_picture(pixels, i);
      // The pitch is in bytes: 320 pixels of 4 bytes make 1280.
      video_d3d12.frame(d3d, pixels.data(), core_w, core_h, i, core_w * 4, "", &frame_info);
   }
   // Wait for the device to finish what was queued before stopping the clock.
   std::vector<uint8_t> bgr(window_w * window_h * 3);
   // The pixels read back are thrown away; the call is there for its wait, and it must come before
   // the elapsed time is taken.
   video_d3d12.read_viewport(d3d, bgr.data(), false);
   uint64_t elapsed = perf_monotonic_usec() - start;
   struct perf_counter *counter = frame_counter();
   // The recording time gained since the warm-up is set against the elapsed time: 150000 recorded
   // out of 600000 gives 1 - 0.25 = 0.75 outside. Without a counter, or with zero elapsed time,
   // *outside is left alone.
   if (counter && elapsed)
      *outside = 1.0 - (double)(counter->total - recorded) / (double)elapsed;
   video_d3d12.free(d3d);
   // Microseconds become seconds first: 300 frames in 600000 us is 0.6 s, or 500 frames a second.
   return frames / ((double)elapsed / 1e6);
}

static LRESULT CALLBACK bare_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
   return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Records a state change for the whole resource. The before state must be the one the resource is
// really in at that point of the list, so calls on one resource have to chain: each before equals
// the previous after.
static void bare_transition(ID3D12GraphicsCommandList *list, ID3D12Resource *resource, D3D12_RESOURCE_STATES before,
                            D3D12_RESOURCE_STATES after)
{
   D3D12_RESOURCE_BARRIER barrier = {};
   barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
   barrier.Transition.pResource = resource;
   barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
   barrier.Transition.StateBefore = before;
   barrier.Transition.StateAfter = after;
   list->ResourceBarrier(1, &barrier);
}

static double bare_fps(void)
{
   typedef HRESULT(WINAPI * factory_fn)(REFIID, void **);
   // Both libraries are loaded at run time, so a system without them gives a 0 result here rather
   // than a program that will not start.
   HMODULE dxgi = LoadLibraryW(L"dxgi.dll"), d3d12 = LoadLibraryW(L"d3d12.dll");
   factory_fn create_factory = dxgi ? (factory_fn)(void *)GetProcAddress(dxgi, "CreateDXGIFactory1") : NULL;
   PFN_D3D12_CREATE_DEVICE create_device =
      d3d12 ? (PFN_D3D12_CREATE_DEVICE)(void *)GetProcAddress(d3d12, "D3D12CreateDevice") : NULL;
   typedef HRESULT(WINAPI * serialize_fn)(const D3D12_ROOT_SIGNATURE_DESC *, D3D_ROOT_SIGNATURE_VERSION, ID3DBlob **,
                                          ID3DBlob **);
   serialize_fn serialize = d3d12 ? (serialize_fn)(void *)GetProcAddress(d3d12, "D3D12SerializeRootSignature") : NULL;
   IDXGIFactory1 *factory = NULL;
   ID3D12Device *device = NULL;
   // The order matters: the function pointers are tested before the first of them is called. The
   // NULL adapter asks for the default one.
   if (!create_factory || !create_device || !serialize ||
       FAILED(create_factory(__uuidof(IDXGIFactory1), (void **)&factory)) ||
       FAILED(create_device(NULL, D3D_FEATURE_LEVEL_11_0, __uuidof(ID3D12Device), (void **)&device)))
      return 0.0;

   WNDCLASSEXW wc = {};
   wc.cbSize = sizeof(wc);
   wc.lpfnWndProc = bare_window_proc;
   wc.hInstance = GetModuleHandleW(NULL);
   wc.lpszClassName = L"bare d3d12";
   RegisterClassExW(&wc);
   RECT rect = {0, 0, (LONG)window_w, (LONG)window_h};
   // Grows the rectangle by the borders and title bar so that the client area is 1280x960. Left
   // and top turn negative, hence the subtractions in the window's size.
   AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
   HWND window = CreateWindowExW(0, L"bare d3d12", L"bare d3d12", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 rect.right - rect.left, rect.bottom - rect.top, NULL, NULL, wc.hInstance, NULL);

   // All zeros here means a direct queue of normal priority, the same type as the allocator and
   // list below.
   D3D12_COMMAND_QUEUE_DESC queue_desc = {};
   ID3D12CommandQueue *queue = NULL;
   ID3D12CommandAllocator *allocator = NULL;
   ID3D12GraphicsCommandList *list = NULL;
   ID3D12Fence *fence = NULL;
   device->CreateCommandQueue(&queue_desc, __uuidof(ID3D12CommandQueue), (void **)&queue);
   device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, __uuidof(ID3D12CommandAllocator),
                                  (void **)&allocator);
   device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, NULL, __uuidof(ID3D12GraphicsCommandList),
                             (void **)&list);
   // A new command list is open for recording, while the loop begins by resetting it, which needs
   // a closed list.
   list->Close();
   device->CreateFence(0, D3D12_FENCE_FLAG_NONE, __uuidof(ID3D12Fence), (void **)&fence);
   // An auto-reset event: each wait that returns clears it for the next frame.
   HANDLE event = CreateEventA(NULL, FALSE, FALSE, NULL);
   // The last value the queue was told to signal. The fence also starts at 0, so the first frame
   // finds nothing to wait for.
   UINT64 fence_value = 0;

   DXGI_SWAP_CHAIN_DESC desc = {};
   desc.BufferDesc.Width = window_w;
   desc.BufferDesc.Height = window_h;
   desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
   desc.SampleDesc.Count = 1;
   desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
   desc.BufferCount = 2;
   desc.OutputWindow = window;
   desc.Windowed = TRUE;
   // Direct3D 12 swap chains must use a flip model, and that needs at least two buffers and no
   // multisampling. The chain is created on the queue, not the device.
   desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
   IDXGISwapChain *chain = NULL;
   IDXGISwapChain3 *swap_chain = NULL;
   if (FAILED(factory->CreateSwapChain(queue, &desc, &chain)) ||
       FAILED(chain->QueryInterface(__uuidof(IDXGISwapChain3), (void **)&swap_chain)))
      return 0.0;
   // swap_chain holds its own reference from QueryInterface, the interface needed for
   // GetCurrentBackBufferIndex.
   chain->Release();

   D3D12_DESCRIPTOR_HEAP_DESC rtv_desc = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 2, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
   D3D12_DESCRIPTOR_HEAP_DESC srv_desc = {D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1,
                                          D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
   ID3D12DescriptorHeap *rtv_heap = NULL, *srv_heap = NULL;
   device->CreateDescriptorHeap(&rtv_desc, __uuidof(ID3D12DescriptorHeap), (void **)&rtv_heap);
   device->CreateDescriptorHeap(&srv_desc, __uuidof(ID3D12DescriptorHeap), (void **)&srv_heap);
   // The size of a descriptor depends on the device, so the second view's address is the heap
   // start plus one step in bytes.
   UINT rtv_step = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
   ID3D12Resource *buffers[2] = {};
   D3D12_CPU_DESCRIPTOR_HANDLE rtvs[2];
   for (UINT i = 0; i < 2; i++)
   {
      swap_chain->GetBuffer(i, __uuidof(ID3D12Resource), (void **)&buffers[i]);
      rtvs[i].ptr = rtv_heap->GetCPUDescriptorHandleForHeapStart().ptr + i * rtv_step;
      device->CreateRenderTargetView(buffers[i], NULL, rtvs[i]);
   }

   D3D12_HEAP_PROPERTIES default_heap = {D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN,
                                         D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
   D3D12_HEAP_PROPERTIES upload_heap = default_heap;
   upload_heap.Type = D3D12_HEAP_TYPE_UPLOAD;
   D3D12_RESOURCE_DESC tex = {};
   tex.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
   tex.Width = core_w;
   tex.Height = core_h;
   tex.DepthOrArraySize = 1;
   tex.MipLevels = 1;
   // A 0x00RRGGBB word lies in little-endian memory as B, G, R, X, which is this format, so rows
   // can be copied without conversion.
   tex.Format = DXGI_FORMAT_B8G8R8X8_UNORM;
   tex.SampleDesc.Count = 1;
   ID3D12Resource *texture = NULL, *upload = NULL;
   // Created in the shader-read state because every frame, the first included, begins with a
   // transition out of that state.
   device->CreateCommittedResource(&default_heap, D3D12_HEAP_FLAG_NONE, &tex,
                                   D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, NULL, __uuidof(ID3D12Resource),
                                   (void **)&texture);
   D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint;
   UINT rows = 0;
   UINT64 row_size = 0, total = 0;
   // Gives the layout a buffer needs for the copy, whose row pitch must be a multiple of 256
   // bytes. Here 320 * 4 = 1280 is 5 * 256, so rows carry no padding, and total is 1280 * 240 =
   // 307200 bytes.
   device->GetCopyableFootprints(&tex, 0, 1, 0, &footprint, &rows, &row_size, &total);
   D3D12_RESOURCE_DESC buffer_desc = {};
   buffer_desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
   buffer_desc.Width = total;
   buffer_desc.Height = 1;
   buffer_desc.DepthOrArraySize = 1;
   buffer_desc.MipLevels = 1;
   buffer_desc.SampleDesc.Count = 1;
   buffer_desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
   // A buffer in an upload heap has to start in the generic-read state and stay there, so the loop
   // records no barrier for it.
   device->CreateCommittedResource(&upload_heap, D3D12_HEAP_FLAG_NONE, &buffer_desc, D3D12_RESOURCE_STATE_GENERIC_READ,
                                   NULL, __uuidof(ID3D12Resource), (void **)&upload);
   device->CreateShaderResourceView(texture, NULL, srv_heap->GetCPUDescriptorHandleForHeapStart());

   // One triangle over the whole window, placed by the vertex number, and
   // a point sampler of the root signature's own.
   D3D12_DESCRIPTOR_RANGE range = {D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0};
   // One table with a single texture at t0, and the static sampler at s0, match the registers the
   // shader source gets.
   D3D12_ROOT_PARAMETER param = {};
   param.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
   param.DescriptorTable = {1, &range};
   param.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
   D3D12_STATIC_SAMPLER_DESC sampler = {};
   sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_POINT;
   sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
   sampler.MaxLOD = D3D12_FLOAT32_MAX;
   sampler.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
   D3D12_ROOT_SIGNATURE_DESC root_desc = {1, &param, 1, &sampler, D3D12_ROOT_SIGNATURE_FLAG_NONE};
   ID3DBlob *root_blob = NULL, *root_error = NULL;
   ID3D12RootSignature *root = NULL;
   if (FAILED(serialize(&root_desc, D3D_ROOT_SIGNATURE_VERSION_1, &root_blob, &root_error)))
      return 0.0;
   device->CreateRootSignature(0, root_blob->GetBufferPointer(), root_blob->GetBufferSize(),
                               __uuidof(ID3D12RootSignature), (void **)&root);
   // Vertices 0, 1 and 2 get texture coordinates (0,0), (2,0) and (0,2), which become positions
   // (-1,1), (3,1) and (-1,-3). The part inside the window spans coordinates 0 to 1 exactly, with
   // the picture's first row at the top.
   const char *source = "struct PSInput { float4 position : SV_POSITION; float2 texcoord : TEXCOORD0; }; "
                        "PSInput VSMain(uint id : SV_VertexID) { PSInput output; "
                        "output.texcoord = float2((float)((id << 1) & 2), (float)(id & 2)); "
                        "output.position = float4(output.texcoord * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.0, 1.0); "
                        "return output; } uniform sampler s0; uniform Texture2D <float4> t0; "
                        "float4 PSMain(PSInput input) : SV_TARGET { return t0.Sample(s0, input.texcoord); }";
   ID3DBlob *vs = NULL, *ps = NULL;
   if (!d3d_compile_source(source, 0, "bare", "VSMain", "vs_5_0", &vs) ||
       !d3d_compile_source(source, 0, "bare", "PSMain", "ps_5_0", &ps))
      return 0.0;
   D3D12_GRAPHICS_PIPELINE_STATE_DESC pso_desc = {};
   pso_desc.pRootSignature = root;
   pso_desc.VS = {vs->GetBufferPointer(), vs->GetBufferSize()};
   pso_desc.PS = {ps->GetBufferPointer(), ps->GetBufferSize()};
   // The description starts as zeros, and a zero write mask or sample mask would let no pixel
   // through. Depth testing stays off for the same reason, and no input layout is given because
   // the vertices come from their number.
   pso_desc.BlendState.RenderTarget[0].RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
   pso_desc.SampleMask = 0xFFFFFFFF;
   pso_desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
   pso_desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
   pso_desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
   pso_desc.NumRenderTargets = 1;
   pso_desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
   pso_desc.SampleDesc.Count = 1;
   ID3D12PipelineState *pipeline = NULL;
   if (FAILED(device->CreateGraphicsPipelineState(&pso_desc, __uuidof(ID3D12PipelineState), (void **)&pipeline)))
      return 0.0;

   D3D12_VIEWPORT viewport = {0.0f, 0.0f, (float)window_w, (float)window_h, 0.0f, 1.0f};
   D3D12_RECT scissor = {0, 0, (LONG)window_w, (LONG)window_h};
   std::vector<uint32_t> pixels(core_w * core_h);
   uint64_t start = 0;
   for (unsigned i = 0; i < frames + 10; i++)
   {
      if (i == 10)
         start = perf_monotonic_usec();
      // One frame in flight, as the driver.
      if (fence->GetCompletedValue() < fence_value)
      {
         fence->SetEventOnCompletion(fence_value, event);
         WaitForSingleObject(event, INFINITE);
      }
      core_picture(pixels, i);
      uint8_t *mapped = NULL;
      // An empty range says the CPU will not read the mapped memory, only write it.
      D3D12_RANGE none = {0, 0};
      upload->Map(0, &none, (void **)&mapped);
      // Copies row by row at the footprint's pitch, so the copy stays right for a width whose rows
      // do need padding.
      for (unsigned y = 0; y < core_h; y++)
         memcpy(mapped + footprint.Offset + y * footprint.Footprint.RowPitch, &pixels[y * core_w], core_w * 4);
      upload->Unmap(0, NULL);

      allocator->Reset();
      // The list can only be reset once closed; passing the pipeline here makes it current without
      // a separate call.
      list->Reset(allocator, pipeline);
      bare_transition(list, texture, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_COPY_DEST);
      D3D12_TEXTURE_COPY_LOCATION dst = {texture, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {}};
      D3D12_TEXTURE_COPY_LOCATION src = {upload, D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT, {}};
      src.PlacedFootprint = footprint;
      list->CopyTextureRegion(&dst, 0, 0, 0, &src, NULL);
      bare_transition(list, texture, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
      // Asked anew each frame, since Present moves on to another buffer.
      UINT index = swap_chain->GetCurrentBackBufferIndex();
      bare_transition(list, buffers[index], D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
      list->SetGraphicsRootSignature(root);
      // The heap has to be bound before the table that points into it.
      list->SetDescriptorHeaps(1, &srv_heap);
      list->SetGraphicsRootDescriptorTable(0, srv_heap->GetGPUDescriptorHandleForHeapStart());
      list->OMSetRenderTargets(1, &rtvs[index], FALSE, NULL);
      list->RSSetViewports(1, &viewport);
      list->RSSetScissorRects(1, &scissor);
      list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
      list->DrawInstanced(3, 1, 0, 0);
      // A back buffer must be back in the present state before Present, which also makes the
      // transition at the next use of this buffer start from the right state.
      bare_transition(list, buffers[index], D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PRESENT);
      list->Close();
      ID3D12CommandList *lists[] = {list};
      queue->ExecuteCommandLists(1, lists);
      // Raised before it is signalled, so each frame has its own value: the first signals 1, the
      // second waits for 1 and signals 2. The queue reaches it only after the draw above has
      // finished.
      queue->Signal(fence, ++fence_value);
      // Sync interval 0 presents without waiting for a vertical blank.
      swap_chain->Present(0, 0);
   }
   // The same closing wait as the driver's read-back: the last frame done.
   fence->SetEventOnCompletion(fence_value, event);
   WaitForSingleObject(event, INFINITE);
   double seconds = (double)(perf_monotonic_usec() - start) / 1e6;

   // Released only after the closing wait, because the GPU must be done with objects that its
   // commands refer to.
   pipeline->Release();
   ps->Release();
   vs->Release();
   root->Release();
   root_blob->Release();
   upload->Release();
   texture->Release();
   for (ID3D12Resource *buffer : buffers)
      buffer->Release();
   srv_heap->Release();
   rtv_heap->Release();
   swap_chain->Release();
   CloseHandle(event);
   fence->Release();
   list->Release();
   allocator->Release();
   queue->Release();
   device->Release();
   factory->Release();
   DestroyWindow(window);
   return frames / seconds;
}

// Each measured twice, alternately, the better run kept: the first window
// of a process pays for warming up the software renderer.
int main(void)
{
   config_settings_alloc();
   video_test_d3d11_settings();
   *perf_counting_flag() = true;
   double bare = 0.0, driver = 0.0, outside = 0.0;
   for (int round = 0; round < 2; round++)
   {
      double fps = bare_fps();
      // A failed round returns 0 and so leaves an earlier good result in place.
      if (fps > bare)
         bare = fps;
      // Cleared each round, so a run that finds no counter reports 0 and not the previous round's
      // share.
      double share = 0.0;
      fps = driver_fps(&share);
      if (fps > driver)
      {
         driver = fps;
         // The share is kept together with its rate, so both printed figures come from the same
         // run.
         outside = share;
      }
   }
   printf("d3d12 driver: %.1f frames/s (320x240 core, 1280x960 window, vsync off, %u frames)\n", driver, frames);
   printf("bare Direct3D 12 loop: %.1f frames/s (same upload and window, one frame in flight)\n", bare);
   if (bare > 0.0)
      printf("driver / bare: %.2f\n", driver / bare);
   printf("share of the driver's frame time outside its recording (fence wait and present): %.1f %%\n",
          outside * 100.0);
   bench_row("d3d12 driver, 320x240 core in a 1280x960 window", driver, "bare Direct3D 12 loop", bare, "frames/s", "");
   // Success needs at least one working round from each side.
   return driver > 0.0 && bare > 0.0 ? 0 : 1;
}
