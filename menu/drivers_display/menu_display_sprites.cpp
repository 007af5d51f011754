/*
 * Decides how many ring slots a draw needs, where they go, and what is written in them. The count
 * chooses the format too: one slot is a sprite, more are plain vertices, so a caller must place
 * and draw with the same count that the fill works out. The placing functions take the offset by
 * value and keep no state, which leaves it to the caller to move the offset past the slots taken.
 */
#include "menu/drivers_display/menu_display_sprites.h"

#include <string.h>

#include "gfx/font_driver.h"
#include "gfx/video_front.h"
#include "menu/menu_display.h"

bool menu_display_sprites_is_pipeline(unsigned pipeline_id)
{
   return pipeline_id >= 19 && pipeline_id <= 24;
}

bool menu_display_sprites_is_ribbon(unsigned pipeline_id)
{
   return pipeline_id == 23 || pipeline_id == 24;
}

unsigned menu_display_sprites_count(const struct menu_display_draw_call *draw)
{
   const struct video_coords *coords = draw->coords;
   // A list of a single vertex also gives 1 and is filled as a sprite; an empty list gives 0,
   // which the placing functions refuse.
   return coords && coords->vertex && coords->tex_coord && coords->color ? coords->vertices : 1;
}

uint32_t menu_display_sprites_byte(float channel)
{
   float scaled = channel * 255.0f;
   // Written as a negated test so that NaN gives 0 too. Fractions are cut off: 0.5 becomes 127.
   if (!(scaled > 0.0f))
      return 0;
   return scaled >= 255.0f ? 255u : (uint32_t)scaled;
}

static uint32_t menu_display_sprites_rgba(const float *rgba)
{
   // Red is in the lowest byte and alpha in the highest.
   return menu_display_sprites_byte(rgba[0]) | menu_display_sprites_byte(rgba[1]) << 8 |
          menu_display_sprites_byte(rgba[2]) << 16 | menu_display_sprites_byte(rgba[3]) << 24;
}

// With capacity 10 and offset 8, 2 slots fit at 8 while 3 wrap to 0. On false neither output is
// written.
bool menu_display_sprites_place(unsigned offset, unsigned capacity, unsigned count, unsigned *first, bool *wrapped)
{
   if (!count || count > capacity)
      return false;
   *wrapped = offset > capacity || count > capacity - offset;
   *first = *wrapped ? 0 : offset;
   return true;
}

bool menu_display_sprites_place_in_frame(unsigned offset, unsigned capacity, unsigned count, unsigned *frame_first,
                                         unsigned *first)
{
   bool wrapped = false;
   if (!menu_display_sprites_place(offset, capacity, count, first, &wrapped))
      return false;
   if (offset == *frame_first)
   {
      // Nothing of this frame in the ring yet.
      if (wrapped)
         *frame_first = 0;
      return true;
   }
   // Never right up to frame_first: offset back on it would read as a
   // frame with nothing in the ring.
   bool came_round = offset < *frame_first;
   // Once round, the slots must end short of frame_first: with frame_first 6 and offset 2, 3 slots
   // fit but 4 do not.
   if (!wrapped)
      return !came_round || offset + count < *frame_first;
   // A second wrap in one frame would run over its own slots. With capacity 10, frame_first 4 and
   // offset 8, 3 slots wrap to 0 but 4 are refused.
   return !came_round && count < *frame_first;
}

static void menu_display_sprites_one(const struct menu_display_draw_call *draw, float width, float height,
                                     struct d3d_sprite *sprite)
{
   sprite->pos[0] = draw->x / width;
   // Flips y, which counts from the bottom in the draw call: y 100 and height 50 on an output 600
   // high give 450 / 600 = 0.75.
   sprite->pos[1] = (height - draw->y - (float)draw->height) / height;
   sprite->pos[2] = (float)draw->width / width;
   sprite->pos[3] = (float)draw->height / height;
   sprite->coords[0] = 0.0f;
   sprite->coords[1] = 0.0f;
   sprite->coords[2] = 1.0f;
   sprite->coords[3] = 1.0f;
   // The sprite's corners run top-right, top-left, bottom-right,
   // bottom-left: the quad's four in reverse.
   const struct video_coords *coords = draw->coords;
   // Without colours for four vertices every corner is opaque white.
   for (unsigned corner = 0; corner < 4; corner++)
      sprite->colors[corner] = coords && coords->color && coords->vertices >= 4
                                  ? menu_display_sprites_rgba(&coords->color[(3 - corner) * 4])
                                  : 0xFFFFFFFFu;
   // A scale factor of 0 counts as not set and becomes 1.
   sprite->scaling = draw->scale_factor != 0.0f ? draw->scale_factor : 1.0f;
   sprite->rotation = draw->rotation;
}

// The stock program's vertex: position, texture coordinate and colour.
struct menu_display_sprites_vertex
{
   float position[2];
   float texcoord[2];
   float color[4];
};
// Each vertex is written over the start of a sprite slot, so a larger one would spill into the
// next slot.
static_assert(sizeof(struct menu_display_sprites_vertex) <= sizeof(struct d3d_sprite), "a vertex fits a slot");

void menu_display_sprites_fill(const struct menu_display_draw_call *draw, float width, float height,
                               struct d3d_sprite *slots)
{
   unsigned count = menu_display_sprites_count(draw);
   if (count == 1)
   {
      menu_display_sprites_one(draw, width, height, slots);
      return;
   }
   // Not null here: without coords the count is 1 and the sprite path has returned.
   const struct video_coords *coords = draw->coords;
   for (unsigned i = 0; i < count; i++)
   {
      // One vertex per slot, so the vertices lie a whole sprite apart and a draw has to step by
      // that size.
      struct menu_display_sprites_vertex *vertex = (struct menu_display_sprites_vertex *)&slots[i];
      memcpy(vertex->position, &coords->vertex[i * 2], sizeof(vertex->position));
      memcpy(vertex->texcoord, &coords->tex_coord[i * 2], sizeof(vertex->texcoord));
      memcpy(vertex->color, &coords->color[i * 4], sizeof(vertex->color));
   }
}

bool menu_display_sprites_scissor(int x, int y, unsigned width, unsigned height, RECT *rect)
{
   // Leaves *rect unwritten for an empty rectangle.
   if (!width || !height)
      return false;
   *rect = {x, y, (LONG)(x + (int64_t)width), (LONG)(y + (int64_t)height)};
   return true;
}

bool menu_display_sprites_font_init(struct font_handle **font, void *video_data, const char *font_path,
                                    bool is_threaded, float font_size, enum render_api api)
{
   if (!font || !video_data)
      return false;
   // Kept in a local so that a failure cannot overwrite the caller's font.
   struct font_handle *made = font_driver_init_first(video_data, font_path, true, is_threaded, font_size, api);
   if (!made)
      return false;
   *font = made;
   return true;
}
