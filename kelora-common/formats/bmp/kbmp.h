#ifndef KELORA_COMMON_FORMATS_BMP_KBMP_H
#define KELORA_COMMON_FORMATS_BMP_KBMP_H

#include <stdint.h>

#include "kelora-common/formats/image_byte_reader.h"

// Decodes a whole Windows bitmap: width x height x 4 bytes in R, G, B, A
// order (released with free()), or NULL. components (may be NULL) gets 4
// when the header has an alpha mask, else 3.
uint8_t *bmp_load_from_memory(struct image_byte_reader *r, unsigned *width, unsigned *height, int *components);

// Exchanges bytes 0 and 2 of every pixel: R, G, B, A bytes become
// ARGB8888 words and back.
void bmp_convert_pixels(uint32_t *pixels, unsigned width, unsigned height);

#endif
