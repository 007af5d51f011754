/*
 * Compiles HLSL through a compiler library found at run time, converts pixels between DXGI
 * formats, and connects a driver to its Win32 window and to raw input. Both compile functions
 * share one module loaded on first use, keep their own cached entry point and end in
 * d3d_compile_result. dxgi_copy finds a layout for each side, then handles each row by a plain
 * copy, a loop for one common pair of formats, or a pixel-by-pixel conversion. d3d_window_init
 * resets the shared window state and opens the window; d3d_window_alive then polls it for quitting
 * and new sizes.
 */
#include "gfx/common/d3d_common.h"

#include "gfx/common/win32_common.h"
#include "gfx/video_front.h"
#include "frontend/ui_companion_driver.h"
#include "input/input_driver.h"
#include "kelora-common/dynamic/dylib.h"
#include "kelora-common/log/log.h"
#include "kelora-common/time/perf_counter.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

void d3d_pick_input_driver(const char *input_ident, const char *joypad_ident, const struct input_driver **input,
                           void **input_data)
{
   // For any other name neither output is touched, so the caller's earlier values stand.
   if (!input_ident || strcmp(input_ident, "raw") != 0)
      return;
   for (const struct input_driver *const *driver = input_drivers; *driver; driver++)
   {
      if (strcmp((*driver)->ident, "raw") != 0)
         continue;
      // If init fails, *input_data becomes NULL and *input keeps the caller's value. The search
      // ends here either way.
      void *instance = (*driver)->init(joypad_ident);
      *input_data = instance;
      if (instance)
         *input = *driver;
      return;
   }
}

// The compiler: one module for the process, set once and never released.

typedef HRESULT(WINAPI *d3d_compile_file_fn)(const WCHAR *path, const D3D_SHADER_MACRO *defines, ID3DInclude *include,
                                             const char *entry, const char *target, UINT flags1, UINT flags2,
                                             ID3DBlob **code, ID3DBlob **errors);

static dylib_handle d3d_compiler_module;
static d3d_compile_fn d3d_compile_ptr;
static d3d_compile_file_fn d3d_compile_file_ptr;
// Remembers a lookup that found nothing, so a library without D3DCompileFromFile is not searched
// at each call.
static bool d3d_compile_file_looked_up;

static bool d3d_compiler_load(void)
{
   if (d3d_compiler_module)
      return true;
   // The newest version is tried first. A complete failure is not remembered, so the next call
   // goes through all 15 names again.
   for (int version = 47; version >= 33; version--)
   {
      char name[32];
      snprintf(name, sizeof(name), "D3DCompiler_%d.dll", version);
      d3d_compiler_module = dylib_load(name);
      if (d3d_compiler_module)
         return true;
   }
   return false;
}

d3d_compile_fn d3d_compile_entry(void)
{
   // The symbol is looked up only once a module is there. The result can still be NULL, which
   // callers must test.
   if (!d3d_compile_ptr && d3d_compiler_load())
      d3d_compile_ptr = (d3d_compile_fn)dylib_symbol(d3d_compiler_module, "D3DCompile");
   return d3d_compile_ptr;
}

// Takes over the errors blob and releases it on both paths; a successful compile can return one as
// well, holding warnings.
static bool d3d_compile_result(HRESULT result, ID3DBlob *errors)
{
   if (SUCCEEDED(result))
   {
      if (errors)
         errors->Release();
      return true;
   }
   // A failure can come without a text, and then nothing is logged here.
   if (errors)
   {
      // The blob's text need not end in a zero.
      log_error("D3DCompile failed :\n%.*s\n", (int)errors->GetBufferSize(), (const char *)errors->GetBufferPointer());
      errors->Release();
   }
   return false;
}

bool d3d_compile_source(const char *source, size_t size, const char *source_name, const char *entry, const char *target,
                        ID3DBlob **out)
{
   d3d_compile_fn compile = d3d_compile_entry();
   // Without a library 0x80029C4A, without the entry 0x8002802F: failures without a text.
   if (!compile)
      return false;
   // A size of 0 means that source ends in a zero; with any other size it need not.
   if (size == 0)
      size = strlen(source);
   // From here on a failed compile leaves *out NULL, but the return above leaves it untouched. On
   // success the caller owns the blob and must release it.
   ID3DBlob *errors = NULL;
   *out = NULL;
   // No macros and no include handler are passed, so a source that uses #include does not compile.
   HRESULT result = compile(source, size, source_name, NULL, NULL, entry, target, 0, 0, out, &errors);
   return d3d_compile_result(result, errors);
}

bool d3d_compile_file(const wchar_t *path, const char *entry, const char *target, ID3DBlob **out)
{
   // The flag is set only after a library has loaded, so a failed load is tried again at the next
   // call.
   if (!d3d_compile_file_looked_up && d3d_compiler_load())
   {
      d3d_compile_file_ptr = (d3d_compile_file_fn)dylib_symbol(d3d_compiler_module, "D3DCompileFromFile");
      d3d_compile_file_looked_up = true;
   }
   if (!d3d_compile_file_ptr)
      return false;
   ID3DBlob *errors = NULL;
   *out = NULL;
   HRESULT result = d3d_compile_file_ptr(path, NULL, NULL, entry, target, 0, 0, out, &errors);
   return d3d_compile_result(result, errors);
}

// Formats.

const uint32_t *dxgi_format_fallbacks(uint32_t format)
{
   // Each list ends in 0 and begins with the format it is returned for, except that
   // DXGI_FORMAT_EX_A4R4G4B4_UNORM shares the list beginning with 115. A request for 85 is thus
   // followed by 88, 87 and 28. A format without a list gives NULL, so test the result before
   // walking it.
   static const uint32_t rgba32f[] = {2, 10, 6, 26, 0};
   static const uint32_t rgba16f[] = {10, 2, 6, 26, 0};
   static const uint32_t rgba8[] = {28, 87, 88, 0};
   static const uint32_t rgba8_srgb[] = {29, 28, 87, 88, 0};
   static const uint32_t r8[] = {61, 65, 49, 28, 87, 0};
   static const uint32_t a8[] = {65, 61, 49, 28, 87, 0};
   static const uint32_t b5g6r5[] = {85, 88, 87, 28, 0};
   static const uint32_t bgra8[] = {87, 28, 0};
   static const uint32_t bgrx8[] = {88, 87, 28, 0};
   static const uint32_t bgra4[] = {115, 87, 28, 0};
   switch (format)
   {
      case 2:
         return rgba32f;
      case 10:
         return rgba16f;
      case 28:
         return rgba8;
      case 29:
         return rgba8_srgb;
      case 61:
         return r8;
      case 65:
         return a8;
      case 85:
         return b5g6r5;
      case 87:
         return bgra8;
      case 88:
         return bgrx8;
      case 115:
      case DXGI_FORMAT_EX_A4R4G4B4_UNORM:
         return bgra4;
      default:
         return NULL;
   }
}

struct dxgi_channel
{
   uint8_t bits; // 0: the format has no such channel
   // Position of the channel's lowest bit in the value that dxgi_read puts together.
   uint8_t shift;
};

struct dxgi_pixel_layout
{
   uint32_t format;
   unsigned bytes;
   struct dxgi_channel channels[4]; // red, green, blue, alpha
};

// In the row for 85, red is 5 bits from bit 11, green 6 bits from bit 5 and blue 5 bits from bit
// 0. A pixel must be 1, 2 or 4 bytes, the sizes that dxgi_read and dxgi_write handle.
static const struct dxgi_pixel_layout dxgi_layouts[] = {
   {28, 4, {{8, 0}, {8, 8}, {8, 16}, {8, 24}}},
   {61, 1, {{8, 0}, {0, 0}, {0, 0}, {0, 0}}},
   {65, 1, {{0, 0}, {0, 0}, {0, 0}, {8, 0}}},
   {85, 2, {{5, 11}, {6, 5}, {5, 0}, {0, 0}}},
   {86, 2, {{5, 10}, {5, 5}, {5, 0}, {1, 15}}},
   {87, 4, {{8, 16}, {8, 8}, {8, 0}, {8, 24}}},
   {88, 4, {{8, 16}, {8, 8}, {8, 0}, {0, 0}}},
   {115, 2, {{4, 8}, {4, 4}, {4, 0}, {4, 12}}},
   {DXGI_FORMAT_EX_A4R4G4B4_UNORM, 2, {{4, 12}, {4, 8}, {4, 4}, {4, 0}}},
};

static const struct dxgi_pixel_layout *dxgi_layout(uint32_t format)
{
   // Returns the table's own row, so equal formats give equal pointers, which dxgi_copy uses to
   // detect a plain copy.
   for (const struct dxgi_pixel_layout &layout : dxgi_layouts)
      if (layout.format == format)
         return &layout;
   return NULL;
}

static uint32_t dxgi_read(const uint8_t *p, unsigned bytes)
{
   // Put together from bytes, lowest first, so p needs no alignment and the machine's byte order
   // does not matter.
   switch (bytes)
   {
      case 1:
         return p[0];
      case 2:
         return (uint32_t)p[0] | (uint32_t)p[1] << 8;
      default:
         return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
   }
}

static void dxgi_write(uint8_t *p, unsigned bytes, uint32_t v)
{
   p[0] = (uint8_t)v;
   // Writes no more than the pixel's own bytes, so the last pixel of a row does not spill past its
   // end.
   if (bytes >= 2)
      p[1] = (uint8_t)(v >> 8);
   if (bytes == 4)
   {
      p[2] = (uint8_t)(v >> 16);
      p[3] = (uint8_t)(v >> 24);
   }
}

static uint32_t dxgi_widen(uint32_t v, unsigned s, unsigned d)
{
   // Narrowing drops the low bits without rounding: from 8 to 5 bits, 255 gives 31 and 7 gives 0.
   if (s > d)
      return v >> (s - d);
   if (s == d)
      return v;
   // Bit replication: 5 bits widen as (v << 3) | (v >> 2), 4 bits as v * 17,
   // and a set 1-bit alpha becomes fully opaque.
   uint32_t out = 0;
   int shift = (int)d - (int)s;
   // For 20 going from 5 to 8 bits, the first round adds 20 << 3 = 160 and shift becomes -2; the
   // return adds 20 >> 2 = 5, giving 165. s must not be 0, or the loop would never end;
   // dxgi_convert_pixel sees to that.
   for (; shift > 0; shift -= (int)s)
      out |= v << shift;
   return out | v >> -shift;
}

static uint32_t dxgi_convert_pixel(uint32_t v, const struct dxgi_pixel_layout *src, const struct dxgi_pixel_layout *dst)
{
   uint32_t out = 0;
   for (unsigned c = 0; c < 4; c++)
   {
      unsigned d = dst->channels[c].bits;
      // A channel the target lacks is skipped, so unused bits, such as the top byte of 88, are
      // written as 0.
      if (!d)
         continue;
      unsigned s = src->channels[c].bits;
      uint32_t value;
      // A channel missing from the source becomes 0 for a colour but all ones for alpha: going
      // from 61 to 28 keeps red, clears green and blue, and sets alpha to 255.
      if (!s)
         value = c == 3 ? (1u << d) - 1 : 0;
      else
         value = dxgi_widen((v >> src->channels[c].shift) & ((1u << s) - 1), s, d);
      out |= value << dst->channels[c].shift;
   }
   return out;
}

// RGB565 to BGRX8888 is the 16-bit core's every frame: a table per byte
// pair would be larger than the arithmetic, so it gets its own loop.
static void dxgi_copy_565_to_8888(unsigned width, const uint8_t *src, uint8_t *dst, uint32_t alpha)
{
   // Whole words are stored, so dst must be aligned for uint32_t, and the bytes match dxgi_write
   // only on a little-endian machine.
   uint32_t *out = (uint32_t *)dst;
   for (unsigned x = 0; x < width; x++)
   {
      uint32_t v = (uint32_t)src[2 * x] | (uint32_t)src[2 * x + 1] << 8;
      // For example 0x8410 splits into 16, 32 and 16, which widen to 132, 130 and 132. This must
      // agree with dxgi_widen, so that both paths give the same colours.
      uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
      out[x] = alpha | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
   }
}

void dxgi_copy(unsigned width, unsigned height, uint32_t src_format, size_t src_pitch, const void *src,
               uint32_t dst_format, size_t dst_pitch, void *dst)
{
   static struct perf_counter counter = {"dxgi_copy", 0, 0, 0, false};
   const struct dxgi_pixel_layout *in = dxgi_layout(src_format);
   const struct dxgi_pixel_layout *out = dxgi_layout(dst_format);
   // An unknown format or an empty size leaves dst as it was, and the call is not counted.
   if (!in || !out || width == 0 || height == 0)
      return;
   perf_register_frontend_counter(&counter);
   uint64_t start = perf_monotonic_usec();

   // A pitch of 0 means rows without padding: 100 pixels of format 85 take 200 bytes.
   if (!src_pitch)
      src_pitch = (size_t)width * in->bytes;
   if (!dst_pitch)
      dst_pitch = (size_t)width * out->bytes;
   const uint8_t *s = (const uint8_t *)src;
   uint8_t *d = (uint8_t *)dst;
   for (unsigned y = 0; y < height; y++, s += src_pitch, d += dst_pitch)
   {
      // Only the pixels are copied, not the pitch, so padding in dst is kept and nothing is read
      // past the last row's pixels. The rows of src and dst must not overlap.
      if (in == out)
         memcpy(d, s, (size_t)width * in->bytes);
      else if (src_format == 85 && (dst_format == 87 || dst_format == 88))
         dxgi_copy_565_to_8888(width, s, d, dst_format == 87 ? 0xFF000000u : 0);
      else
         for (unsigned x = 0; x < width; x++)
            dxgi_write(d + (size_t)x * out->bytes, out->bytes,
                       dxgi_convert_pixel(dxgi_read(s + (size_t)x * in->bytes, in->bytes), in, out));
   }

   counter.total += perf_monotonic_usec() - start;
   counter.call_count++;
}

uint32_t dxgi_format_from_slang(unsigned slang_format)
{
   static const uint8_t formats[] = {
      0,  61, 62, 64, 49, 50, 52, 28, 30, 32, 29, 24, 24, 57, 59, 54,
      36, 38, 34, 12, 14, 10, 42, 43, 41, 17, 18, 16, 3,  4,  2,
   };
   // sizeof gives the number of entries because each is one byte. An index past the end gives 0,
   // the same as index 0.
   return slang_format < sizeof(formats) ? formats[slang_format] : 0;
}

void d3d_update_window_title(struct video_frame_info *)
{
   bool *pending = video_driver_title_dirty_ptr();
   const struct ui_window_driver *window = ui_companion_driver_get_window_ptr();
   // Without a window driver the flag stays set, so the title is still applied once there is one.
   if (!window || !*pending)
      return;
   // Longer titles are cut to 127 characters.
   char title[128];
   snprintf(title, sizeof(title), "%s", video_driver_window_title());
   *pending = false;
   if (title[0] && window->set_title)
      window->set_title(video_driver_window_get(), title);
}

bool d3d_window_init(const struct video_info *video, unsigned *monitor_index, struct video_viewport *vp)
{
   struct win32_window_state *window = win32_window_state_ptr();
   // Cleared before the window is made, so that a quit or resize left from an earlier window is
   // not taken for this one's.
   window->window_created = false;
   window->quit_requested = false;
   window->resized = false;
   win32_monitor_init();
   WNDCLASSEXW wc = {};
   wc.lpfnWndProc = wnd_proc_common;
   // Registered already when an earlier driver left the class behind.
   frontend_win32_register_window_class(&wc);
   MONITORINFOEXW monitor = {};
   // Win32 tells MONITORINFOEXW from the shorter MONITORINFO by this size, so it must be set
   // before the query.
   monitor.cbSize = sizeof(monitor);
   HMONITOR monitor_handle = NULL;
   win32_monitor_get_info(&monitor, &monitor_handle, monitor_index);

   // A width or height of 0 takes the monitor's, each on its own. The edges are desktop
   // coordinates, hence the subtraction: a second monitor from 1920 to 3840 is 1920 wide.
   vp->full_width = video->width ? video->width : (uint32_t)(monitor.rcMonitor.right - monitor.rcMonitor.left);
   vp->full_height = video->height ? video->height : (uint32_t)(monitor.rcMonitor.bottom - monitor.rcMonitor.top);
   return win32_set_video_mode(NULL, vp->full_width, vp->full_height, video->fullscreen);
}

bool d3d_window_alive(bool *resized, struct video_viewport *vp)
{
   bool quit = false;
   win32_check_window(&quit, resized, &vp->full_width, &vp->full_height);
   // A minimised window can report a size of 0, which must not become the video size; *resized
   // still reaches the caller.
   if (*resized && vp->full_width && vp->full_height)
      video_driver_set_size(vp->full_width, vp->full_height);
   return !quit;
}

bool d3d_window_focus(void *)
{
   const struct ui_window_driver *window = ui_companion_driver_get_window_ptr();
   HWND main_window = win32_window_state_ptr()->main_window;
   // The window driver's own test is preferred; without one, the window has focus when it is the
   // foreground window.
   return window && window->focused ? window->focused(main_window) : GetForegroundWindow() == main_window;
}

void d3d_viewport_to_bgr(const uint8_t *rgba, size_t pitch, const struct video_viewport *vp, uint8_t *bgr)
{
   for (unsigned y = 0; y < vp->height; y++)
   {
      // Rows are read from the viewport's bottom upward: with vp->y 10 and height 4, the first
      // output row comes from row 13. The viewport must lie within the source image.
      const uint8_t *src = rgba + (size_t)(vp->y + vp->height - 1 - y) * pitch + (size_t)vp->x * 4;
      // Output rows are packed with no padding, so bgr needs width * height * 3 bytes.
      uint8_t *dst = bgr + (size_t)y * vp->width * 3;
      for (unsigned x = 0; x < vp->width; x++, src += 4, dst += 3)
      {
         // Red and blue change places and the fourth source byte is dropped.
         dst[0] = src[2];
         dst[1] = src[1];
         dst[2] = src[0];
      }
   }
}
