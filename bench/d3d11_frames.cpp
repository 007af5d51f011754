// Frames per second of a 320x240 XRGB8888 core shown in a 1280x960 window
// through the d3d11 driver (vsync off), against a bare Direct3D 11 loop
// that uploads the same texture through a staging copy and draws it over
// the whole window; then the driver with a two-pass slang preset (the
// first pass at half the frame's size, the second at the output's) beside
// its stock program. Needs a display: run with DISPLAY set under Wine;
// the preset needs an HLSL compiler that takes SPIRV-Cross's output
// (bench/slang.sh gives it the tests' one).
#include "bench/bench_row.h"
#include "gfx/common/d3d11_common.h"
#include "gfx/common/d3d_common.h"
#include "gfx/common/win32_common.h"
#include "gfx/video_front.h"

#include "config/configuration.h"
#include "kelora-common/time/perf_counter.h"
#include "tests/gfx/slang_test_support.h"
#include "tests/gfx/video_test_support.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

// Draws the same moving picture through three paths and compares their frame rates: the driver
// with its stock program, the driver with a preset, and a hand-written Direct3D loop. Each path
// sets up its own device, runs ten untimed frames and then 300 timed ones, and ends with a
// readback so that queued work counts too. A path that cannot be set up answers 0, which main
// treats as no result. Filling the pixels falls inside the timed part of every path, so that cost
// is shared.
static const unsigned core_w = 320, core_h = 240, window_w = 1280, window_h = 960;
static const unsigned frames = 300;

// Packs x into red, y into green and the frame number into blue, each cut to its low byte, so
// every frame uploads different data. At x = 300, y = 200, frame 299 the bytes are 2C, C8 and 2B,
// giving 0x002CC82B. The caller must have sized pixels to core_w * core_h.
static void core_picture(std::vector<uint32_t> &pixels, unsigned frame)
{
   for (unsigned y = 0; y < core_h; y++)
      for (unsigned x = 0; x < core_w; x++)
         pixels[y * core_w + x] = (x & 0xFF) << 16 | (y & 0xFF) << 8 | (frame & 0xFF);
}

// With a preset path: 0 when the preset does not load.
static double driver_fps(const char *preset)
{
   struct video_info info = {};
   info.width = window_w;
   info.height = window_h;
   info.rgb32 = true;
   info.vsync = false;
   info.input_scale = 2;
   const struct input_driver *input = NULL;
   void *input_data = NULL;
   void *d3d = video_d3d11.init(&info, &input, &input_data);
   if (!d3d)
      return 0.0;
   if (preset && !video_d3d11.set_shader(d3d, VIDEO_SHADER_SLANG, preset))
   {
      video_d3d11.free(d3d);
      return 0.0;
   }
   struct video_frame_info frame_info = {};
   frame_info.width = window_w;
   frame_info.height = window_h;
   std::vector<uint32_t> pixels(core_w * core_h);
   uint64_t start = 0;
   // Runs 310 frames but starts the clock at number 10, so exactly the 300 that the result divides
   // by are timed.
   for (unsigned i = 0; i < frames + 10; i++)
   {
      if (i == 10) // the first frames make the textures and pass targets
         start = perf_monotonic_usec();
      core_picture(pixels, i);
      video_d3d11.frame(d3d, pixels.data(), core_w, core_h, i, core_w * 4, "", &frame_info);
   }
   // Wait for the device to finish what was queued before stopping the clock.
   std::vector<uint8_t> bgr(window_w * window_h * 3);
   video_d3d11.read_viewport(d3d, bgr.data(), false);
   double seconds = (double)(perf_monotonic_usec() - start) / 1e6;
   video_d3d11.free(d3d);
   return frames / seconds;
}

static LRESULT CALLBACK bare_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
   return DefWindowProcW(hwnd, message, wparam, lparam);
}

static double bare_fps(void)
{
   // The entry point is looked up at run time, so its signature is spelled out here and must match
   // the one in d3d11.dll, calling convention included.
   typedef HRESULT(WINAPI * create_fn)(IDXGIAdapter *, D3D_DRIVER_TYPE, HMODULE, UINT, const D3D_FEATURE_LEVEL *, UINT,
                                       UINT, const DXGI_SWAP_CHAIN_DESC *, IDXGISwapChain **, ID3D11Device **,
                                       D3D_FEATURE_LEVEL *, ID3D11DeviceContext **);
   HMODULE library = LoadLibraryW(L"d3d11.dll");
   create_fn create = library ? (create_fn)(void *)GetProcAddress(library, "D3D11CreateDeviceAndSwapChain") : NULL;
   if (!create)
      return 0.0;
   WNDCLASSEXW wc = {};
   wc.cbSize = sizeof(wc);
   wc.lpfnWndProc = bare_window_proc;
   wc.hInstance = GetModuleHandleW(NULL);
   wc.lpszClassName = L"bare d3d11";
   // main calls this function twice in one process. The second registration fails because the
   // class exists, and the window is then made from the first one, so the result is not checked.
   RegisterClassExW(&wc);
   RECT rect = {0, 0, (LONG)window_w, (LONG)window_h};
   // Grows the rectangle by the borders and title bar, so that the client area, not the whole
   // window, comes to 1280x960 and matches the back buffer.
   AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
   HWND window = CreateWindowExW(0, L"bare d3d11", L"bare d3d11", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 rect.right - rect.left, rect.bottom - rect.top, NULL, NULL, wc.hInstance, NULL);

   DXGI_SWAP_CHAIN_DESC desc = {};
   desc.BufferDesc.Width = window_w;
   desc.BufferDesc.Height = window_h;
   desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
   desc.SampleDesc.Count = 1;
   desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
   desc.BufferCount = 1;
   desc.OutputWindow = window;
   desc.Windowed = TRUE;
   // Sequential presentation keeps the back buffer's contents after Present, which lets the
   // closing readback copy the last frame.
   desc.SwapEffect = DXGI_SWAP_EFFECT_SEQUENTIAL;
   IDXGISwapChain *swap_chain = NULL;
   ID3D11Device *device = NULL;
   ID3D11DeviceContext *context = NULL;
   D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
   if (FAILED(create(NULL, D3D_DRIVER_TYPE_HARDWARE, NULL, 0, &level, 1, D3D11_SDK_VERSION, &desc, &swap_chain, &device,
                     NULL, &context)))
      return 0.0;
   ID3D11Texture2D *back_buffer = NULL;
   ID3D11RenderTargetView *target = NULL;
   swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), (void **)&back_buffer);
   device->CreateRenderTargetView(back_buffer, NULL, &target);
   // The render target view holds its own reference to the buffer, so this one can go at once.
   back_buffer->Release();

   D3D11_TEXTURE2D_DESC tex = {};
   tex.Width = core_w;
   tex.Height = core_h;
   tex.MipLevels = 1;
   tex.ArraySize = 1;
   // Matches the packed pixels in memory: 0x002CC82B is stored as 2B C8 2C 00, that is blue,
   // green, red and an ignored byte.
   tex.Format = DXGI_FORMAT_B8G8R8X8_UNORM;
   tex.SampleDesc.Count = 1;
   tex.Usage = D3D11_USAGE_DEFAULT;
   tex.BindFlags = D3D11_BIND_SHADER_RESOURCE;
   ID3D11Texture2D *texture = NULL, *staging = NULL;
   device->CreateTexture2D(&tex, NULL, &texture);
   // The description is reused so that size and format stay equal, as CopyResource requires. A
   // staging texture may have no bind flags, and needs CPU write access to be mapped for writing.
   tex.Usage = D3D11_USAGE_STAGING;
   tex.BindFlags = 0;
   tex.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
   device->CreateTexture2D(&tex, NULL, &staging);
   ID3D11ShaderResourceView *view = NULL;
   device->CreateShaderResourceView(texture, NULL, &view);

   // One triangle over the whole window, placed by the vertex number.
   const char *source = "struct PSInput { float4 position : SV_POSITION; float2 texcoord : TEXCOORD0; }; "
                        "PSInput VSMain(uint id : SV_VertexID) { PSInput output; "
                        "output.texcoord = float2((float)((id << 1) & 2), (float)(id & 2)); "
                        "output.position = float4(output.texcoord * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.0, 1.0); "
                        "return output; } uniform sampler s0; uniform Texture2D <float4> t0; "
                        "float4 PSMain(PSInput input) : SV_TARGET { return t0.Sample(s0, input.texcoord); }";
   ID3DBlob *vs_blob = NULL, *ps_blob = NULL;
   ID3D11VertexShader *vs = NULL;
   ID3D11PixelShader *ps = NULL;
   // Both shaders come from the one source string, compiled once for each entry point and profile.
   if (!d3d_compile_source(source, 0, "bare", "VSMain", "vs_4_0", &vs_blob) ||
       !d3d_compile_source(source, 0, "bare", "PSMain", "ps_4_0", &ps_blob))
      return 0.0;
   device->CreateVertexShader(vs_blob->GetBufferPointer(), vs_blob->GetBufferSize(), NULL, &vs);
   device->CreatePixelShader(ps_blob->GetBufferPointer(), ps_blob->GetBufferSize(), NULL, &ps);
   D3D11_SAMPLER_DESC sampler_desc = {};
   // Point sampling suffices for a whole-number enlargement: 1280 / 320 and 960 / 240 are both 4,
   // so each core pixel becomes a 4x4 block.
   sampler_desc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
   sampler_desc.AddressU = sampler_desc.AddressV = sampler_desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
   sampler_desc.MaxLOD = D3D11_FLOAT32_MAX;
   ID3D11SamplerState *sampler = NULL;
   device->CreateSamplerState(&sampler_desc, &sampler);

   D3D11_VIEWPORT viewport = {0.0f, 0.0f, (float)window_w, (float)window_h, 0.0f, 1.0f};
   std::vector<uint32_t> pixels(core_w * core_h);
   uint64_t start = 0;
   for (unsigned i = 0; i < frames + 10; i++)
   {
      if (i == 10)
         start = perf_monotonic_usec();
      core_picture(pixels, i);
      D3D11_MAPPED_SUBRESOURCE mapped;
      context->Map(staging, 0, D3D11_MAP_WRITE, 0, &mapped);
      // Copied row by row because RowPitch is the driver's choice and may exceed the 1280 bytes of
      // a picture row; one large copy would then slant the image.
      for (unsigned y = 0; y < core_h; y++)
         memcpy((uint8_t *)mapped.pData + y * mapped.RowPitch, &pixels[y * core_w], core_w * 4);
      context->Unmap(staging, 0);
      context->CopyResource(texture, staging);
      context->OMSetRenderTargets(1, &target, NULL);
      context->RSSetViewports(1, &viewport);
      context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
      context->VSSetShader(vs, NULL, 0);
      context->PSSetShader(ps, NULL, 0);
      context->PSSetShaderResources(0, 1, &view);
      context->PSSetSamplers(0, 1, &sampler);
      // No vertex buffer is bound; the shader works from the numbers 0, 1 and 2. They give texture
      // coordinates (0,0), (2,0) and (0,2), hence positions (-1,1), (3,1) and (-1,-3). The parts
      // outside the window are clipped, leaving coordinates 0 to 1 across it.
      context->Draw(3, 0);
      // Sync interval 0 presents without waiting for the display, the counterpart of vsync = false
      // in the driver's run.
      swap_chain->Present(0, 0);
   }
   // The same closing wait as the driver's: one read of the back buffer.
   D3D11_TEXTURE2D_DESC read_desc;
   // GetBuffer adds a new reference, since the earlier one was given up after making the view; it
   // is released with the rest below.
   swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), (void **)&back_buffer);
   back_buffer->GetDesc(&read_desc);
   read_desc.Usage = D3D11_USAGE_STAGING;
   read_desc.BindFlags = 0;
   read_desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
   ID3D11Texture2D *readback = NULL;
   device->CreateTexture2D(&read_desc, NULL, &readback);
   context->CopyResource(readback, back_buffer);
   D3D11_MAPPED_SUBRESOURCE mapped;
   // Mapping for reading without the do-not-wait flag blocks until the copy, and the drawing
   // queued before it, is done. The pixels themselves are not looked at.
   if (SUCCEEDED(context->Map(readback, 0, D3D11_MAP_READ, 0, &mapped)))
      context->Unmap(readback, 0);
   double seconds = (double)(perf_monotonic_usec() - start) / 1e6;

   readback->Release();
   back_buffer->Release();
   sampler->Release();
   ps->Release();
   vs->Release();
   ps_blob->Release();
   vs_blob->Release();
   view->Release();
   staging->Release();
   texture->Release();
   target->Release();
   context->Release();
   swap_chain->Release();
   device->Release();
   // The window goes last, after the swap chain that presents into it.
   DestroyWindow(window);
   return frames / seconds;
}

// Each measured twice, alternately with the others, and the better run
// kept: the first window of a process pays for warming up the software
// renderer.
static void keep_best(double *best, double fps)
{
   // A failed run's 0 never replaces a good figure, so one success in two rounds is enough.
   if (fps > *best)
      *best = fps;
}

int main(void)
{
   config_settings_alloc();
   video_test_d3d11_settings();
   test_scratch_dir dir;
   test_write_file(dir.file("half.slang"),
                   slang_test_pass("", "void main() { FragColor = texture(Source, vTexCoord); }\n"));
   test_write_file(
      dir.file("invert.slang"),
      slang_test_pass("", "void main() { FragColor = vec4(1.0 - texture(Source, vTexCoord).rgb, 1.0); }\n"));
   std::string preset = dir.file("two.slangp");
   // The first pass shrinks the 320x240 picture to 160x120; the second inverts its colours and
   // fills the 1280x960 viewport with linear filtering. The shaders are named without a folder, as
   // they lie beside the preset.
   test_write_file(preset, "shaders = 2\n"
                           "shader0 = half.slang\nscale_type0 = source\nscale0 = 0.5\nfilter_linear0 = false\n"
                           "shader1 = invert.slang\nscale_type1 = viewport\nscale1 = 1.0\nfilter_linear1 = true\n");

   double bare = 0.0, driver = 0.0, shaded = 0.0;
   for (int round = 0; round < 2; round++)
   {
      keep_best(&bare, bare_fps());
      keep_best(&driver, driver_fps(NULL));
      keep_best(&shaded, driver_fps(preset.c_str()));
   }
   printf("d3d11 driver: %.1f frames/s (320x240 core, 1280x960 window, vsync off, %u frames)\n", driver, frames);
   printf("bare Direct3D 11 loop: %.1f frames/s (same upload and window)\n", bare);
   if (bare > 0.0)
      printf("driver / bare: %.2f\n", driver / bare);
   // Frame times are the inverse of the rates, so preset time over stock time is driver / shaded.
   // At 500 frames/s stock and 250 with the preset, that is 4 ms against 2 ms, a ratio of 2.00.
   if (shaded > 0.0 && driver > 0.0)
      printf("two-pass slang preset: %.3f ms a frame, stock program %.3f ms (preset / stock %.2f)\n", 1e3 / shaded,
             1e3 / driver, driver / shaded);
   else
      printf("two-pass slang preset: did not load (the HLSL compiler refused it?)\n");
   bench_row("d3d11 driver, 320x240 core in a 1280x960 window", driver, "bare Direct3D 11 loop", bare, "frames/s", "");
   if (shaded > 0.0 && driver > 0.0)
      bench_row("d3d11 two-pass slang preset, a frame", 1e3 / shaded, "stock program", 1e3 / driver, "ms", "");
   // A preset that does not load leaves the exit code at 0; only the stock driver and the bare
   // loop decide it.
   return driver > 0.0 && bare > 0.0 ? 0 : 1;
}
