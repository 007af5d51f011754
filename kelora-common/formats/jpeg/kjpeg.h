#ifndef KELORA_COMMON_FORMATS_JPEG_KJPEG_H
#define KELORA_COMMON_FORMATS_JPEG_KJPEG_H

#include <stddef.h>
#include <stdint.h>

// Decodes a whole baseline, extended or progressive Huffman-coded JPEG
// with 8-bit samples: width x height x 4 bytes in R, G, B, A order, or
// B, G, R, A when bgra (released with free()), or NULL. components (may be
// NULL) gets the file's count, 1 or 3.
uint8_t *jpeg_load_from_memory(const uint8_t *data, size_t len, unsigned *width, unsigned *height, int *components,
                               bool bgra);

#endif
