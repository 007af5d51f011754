#ifndef INPUT_INPUT_OVERLAY_H
#define INPUT_INPUT_OVERLAY_H

#include <stdbool.h>

// The input overlay drawn over the picture: whether one is loaded and
// shown, and whether overlays are switched on.
bool input_overlay_is_alive(void);
bool input_overlay_is_enabled(void);

#endif
