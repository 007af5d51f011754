#ifndef MENU_DRIVERS_XMB_ENTRIES_H
#define MENU_DRIVERS_XMB_ENTRIES_H

#include <stddef.h>
#include <stdint.h>

#include "messages/msg_hash.h"

// The entry column of the xmb frame: each visible entry's icon, label,
// sublabel and value (or switch icon).

struct file_list;
struct video_frame_info;
struct xmb_handle;
struct xmb_node;

// Draws the visible entries of list around current on a width x height
// output; category picks the playlist whose content icon its entries
// show. The level being left (previous_list) is no longer drawn once its
// selected entry has faded out.
void xmb_draw_list(struct video_frame_info *video_info, struct xmb_handle *xmb, struct file_list *list, size_t current,
                   unsigned category, unsigned width, unsigned height);

// The icon texture of an entry: by its label enum, else by its type;
// core_node is the playlist category's node (NULL elsewhere).
uintptr_t xmb_entry_icon(const struct xmb_handle *xmb, const struct xmb_node *core_node, msg_enum enum_idx,
                         unsigned type, bool checked);

#endif
