#ifndef MENU_DRIVERS_XMB_THUMBNAIL_H
#define MENU_DRIVERS_XMB_THUMBNAIL_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The pictures xmb shows beside its entries: two thumbnails of the
// selected content ('R' the right-hand one, 'L' the second) and the
// picture of the save state in the current slot.

struct video_frame_info;
struct xmb_handle;

// The folder of a position's kind ("Named_Snaps", "Named_Titles",
// "Named_Boxarts"), or the catalogue's "OFF" text when it is off.
const char *xmb_thumbnail_ident(char position);
// True when position's kind is on.
bool xmb_thumbnail_is_on(char position);

// The thumbnail slots of the driver table.
void xmb_set_thumbnail_system(void *data, char *s, size_t len);
void xmb_set_thumbnail_content(void *data, const char *s, size_t len);
int xmb_update_thumbnail_path(void *data, unsigned i, char position);
// Loads the formed paths whose files exist; a missing file unloads that
// position's picture, so no other entry's picture stays.
void xmb_update_thumbnail_image(void *data);
void xmb_update_state_thumbnail_path(void *data, unsigned i);
void xmb_update_state_thumbnail_image(void *data);

// Forms position's path for entry i and starts its load.
void xmb_thumbnail_reload(struct xmb_handle *xmb, unsigned i, char position);
// thumbnail_content from entry i's path, when it has one.
void xmb_thumbnail_content_from_entry(struct xmb_handle *xmb, size_t i);

// One picture: bottom-left corner x from the left and y below the top.
struct xmb_picture
{
   uintptr_t texture;
   float x, y, w, h;
};

// Where the pictures stand on a width x height output: with pair false
// the save-state thumbnail and the content thumbnails drawn before the
// categories, with pair true the vertical pair drawn after them. Fills
// out (room for 3); the count.
unsigned xmb_thumbnail_pictures(const struct xmb_handle *xmb, unsigned width, unsigned height, bool pair,
                                struct xmb_picture out[3]);
// Draws them.
void xmb_draw_thumbnails(struct video_frame_info *video_info, const struct xmb_handle *xmb, unsigned width,
                         unsigned height, bool pair);

#endif
