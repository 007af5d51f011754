#ifndef GFX_DRIVERS_CONTEXT_GDI_CTX_H
#define GFX_DRIVERS_CONTEXT_GDI_CTX_H

#include <stdbool.h>

// The "gdi" context's display metrics from the screen's sizes in pixels
// and millimetres (GetDeviceCaps): 1 width in mm, 2 height in mm, 3 dots
// per inch across. False for other metrics and for a screen that reports
// no width in millimetres (virtual displays), which has no density.
bool gdi_ctx_metric(int metric, int width_pixels, int width_mm, int height_mm, float *value);

#endif
