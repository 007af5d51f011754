#ifndef GFX_SCALER_SCALER_FILTER_H
#define GFX_SCALER_SCALER_FILTER_H

#include <stdbool.h>

struct scaler_context;

// Builds the horizontal and vertical filters for ctx's sizes and filter
// type (and chooses the one-pass point scaler); false when memory runs
// out or a filter window does not fit the picture.
bool scaler_gen_filter(struct scaler_context *ctx);

#endif
