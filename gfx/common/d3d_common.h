#ifndef GFX_COMMON_D3D_COMMON_H
#define GFX_COMMON_D3D_COMMON_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <d3dcommon.h>

// What the Direct3D drivers share: the input hand-off at the end of their
// init, the HLSL compiler loaded by name at run time, the fallback lists of
// texture formats, the converting pixel copy into mapped textures, the
// slang-pass format map and the window-title update. Runs on the thread
// that runs the video driver.

struct input_driver;
struct video_frame_info;
struct video_info;
struct video_viewport;

// Format codes are DXGI_FORMAT numbers plus this one of our own: the menu's
// 16-bit pixels, alpha in bits 0-3, blue 4-7, green 8-11, red 12-15.
enum
{
   DXGI_FORMAT_EX_A4R4G4B4_UNORM = 1000
};

// One sprite of the Direct3D 10, 11 and 12 sprite programs: rectangles
// relative to the window, origin top-left.
struct d3d_sprite
{
   float pos[4];       // x, y, w, h
   float coords[4];    // u, v, w, h
   uint32_t colors[4]; // bytes R, G, B, A, one per corner
   float scaling;
   float rotation; // carried, not used
};

// The main window of a Direct3D driver's init: the window state reset,
// the class registered, the monitor chosen (its index into monitor_index)
// and the window made at the video's size (0: the monitor's) into
// vp->full_width and full_height. False when the window could not be set up.
bool d3d_window_init(const struct video_info *video, unsigned *monitor_index, struct video_viewport *vp);

// The window check of a driver's alive: quit and a new client size (into
// *resized and vp's full size, told to the video front); false on quit.
bool d3d_window_alive(bool *resized, struct video_viewport *vp);
// Whether the main window has the focus (the UI companion's answer where
// it gives one).
bool d3d_window_focus(void *data);

// The output rectangle vp of an R8G8B8A8 picture (rows pitch bytes apart,
// top row first) as BGR rows, bottom row first, as screenshots take it.
void d3d_viewport_to_bgr(const uint8_t *rgba, size_t pitch, const struct video_viewport *vp, uint8_t *bgr);

// Starts the "raw" input driver when input_ident names it, storing its
// instance and (when not NULL) its table; any other ident stores nothing.
void d3d_pick_input_driver(const char *input_ident, const char *joypad_ident, const struct input_driver **input,
                           void **input_data);

// Compiles HLSL from memory (size 0: the text's own length) or from a file.
// False on failure; a compiler-produced error text is logged.
bool d3d_compile_source(const char *source, size_t size, const char *source_name, const char *entry, const char *target,
                        ID3DBlob **out);
bool d3d_compile_file(const wchar_t *path, const char *entry, const char *target, ID3DBlob **out);

// The compiler's own D3DCompile, loading the library on first use (NULL
// when no library loads), for cores that compile through the front end.
typedef HRESULT(WINAPI *d3d_compile_fn)(const void *data, SIZE_T size, const char *name,
                                        const D3D_SHADER_MACRO *defines, ID3DInclude *include, const char *entry,
                                        const char *target, UINT flags1, UINT flags2, ID3DBlob **code,
                                        ID3DBlob **errors);
d3d_compile_fn d3d_compile_entry(void);

// The formats to try for a wanted one, ended by 0; NULL when it has no list.
const uint32_t *dxgi_format_fallbacks(uint32_t format);

// Copies width x height pixels converting between two of the nine formats
// it knows; a pitch of 0 means tightly packed rows. Any other pair leaves
// the destination untouched.
void dxgi_copy(unsigned width, unsigned height, uint32_t src_format, size_t src_pitch, const void *src,
               uint32_t dst_format, size_t dst_pitch, void *dst);

// The DXGI format of a slang "#pragma format" number; 0 for unknown ones.
uint32_t dxgi_format_from_slang(unsigned slang_format);

// Hands a pending window title to the main window.
void d3d_update_window_title(struct video_frame_info *info);

#endif
