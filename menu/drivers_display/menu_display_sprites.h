#ifndef MENU_DRIVERS_DISPLAY_MENU_DISPLAY_SPRITES_H
#define MENU_DRIVERS_DISPLAY_MENU_DISPLAY_SPRITES_H

#include <stdbool.h>
#include <stdint.h>

#include <windows.h>

#include "gfx/common/d3d_common.h"
#include "gfx/video_driver.h"

// What the Direct3D 10, 11 and 12 menu backends share: a draw call turned
// into one sprite or a vertex list in the driver's sprite ring, the ring's
// rule and the scissor rectangles. Only the API calls around it differ.

struct font_handle;
struct menu_display_draw_call;
struct video_coords;

// A draw call for one of the menu backgrounds (19 to 24).
bool menu_display_sprites_is_pipeline(unsigned pipeline_id);

// The two ribbon backgrounds (23 and 24), drawn from the ribbon mesh.
bool menu_display_sprites_is_ribbon(unsigned pipeline_id);

// Sprite slots the draw takes: its vertex count when the coords carry
// vertices, texture coordinates and colours, else 1 (one sprite).
unsigned menu_display_sprites_count(const struct menu_display_draw_call *draw);

// A colour channel from 0 to 1 as a byte, clamped.
uint32_t menu_display_sprites_byte(float channel);

// Where count slots go in a ring of capacity slots whose next free one is
// offset: at offset, or at 0 when they would pass the end (then *wrapped
// is set). False when count is 0 or more than the whole ring.
bool menu_display_sprites_place(unsigned offset, unsigned capacity, unsigned count, unsigned *first, bool *wrapped);

// The same for a ring whose slots from frame_first on (up to offset,
// across the end when it came round) wait for the GPU: false as well when
// the slots could only go over them. A wrap before any slot of the frame
// was taken moves *frame_first to 0.
bool menu_display_sprites_place_in_frame(unsigned offset, unsigned capacity, unsigned count, unsigned *frame_first,
                                         unsigned *first);

// Writes the draw's count slots (menu_display_sprites_count) for an output
// of width x height pixels.
void menu_display_sprites_fill(const struct menu_display_draw_call *draw, float width, float height,
                               struct d3d_sprite *slots);

// The scissor of a rectangle from the top left; false for an empty one.
bool menu_display_sprites_scissor(int x, int y, unsigned width, unsigned height, RECT *rect);

// The menu font from the driver's renderer of api; on failure false, with
// *font left as it was.
bool menu_display_sprites_font_init(struct font_handle **font, void *video_data, const char *font_path,
                                    bool is_threaded, float font_size, enum render_api api);

#endif
