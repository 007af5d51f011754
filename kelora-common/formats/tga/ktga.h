#ifndef KELORA_COMMON_FORMATS_TGA_KTGA_H
#define KELORA_COMMON_FORMATS_TGA_KTGA_H

#include <stdint.h>

#include "kelora-common/formats/image_byte_reader.h"

// Decodes a whole TGA picture: width x height x 4 bytes in R, G, B, A
// order (released with free()), or NULL. components (may be NULL) gets
// the file's bytes per pixel.
uint8_t *tga_load_from_memory(struct image_byte_reader *r, unsigned *width, unsigned *height, int *components);

#endif
