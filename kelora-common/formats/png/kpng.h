#ifndef KELORA_COMMON_FORMATS_PNG_KPNG_H
#define KELORA_COMMON_FORMATS_PNG_KPNG_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

struct png_ihdr
{
   uint32_t width;
   uint32_t height;
   uint8_t depth;
   uint8_t color_type;
   uint8_t compression;
   uint8_t filter;
   uint8_t interlace;
};

struct png_process_state;

// The PNG decoder record (zeroed at creation by image_transfer_new).
struct png_decoder
{
   struct png_process_state *process;
   bool has_ihdr;
   bool has_idat;
   bool has_iend;
   bool has_plte;
   bool has_trns;
   uint8_t *idat;
   uint32_t idat_size;
   struct png_ihdr ihdr;
   const uint8_t *cursor;
   const uint8_t *end;
   uint32_t palette[256];
};

// The Paeth predictor of the PNG standard, shared by decoder and encoder.
static inline uint8_t png_paeth(uint8_t a, uint8_t b, uint8_t c)
{
   int p = (int)a + b - c;
   int pa = abs(p - a);
   int pb = abs(p - b);
   int pc = abs(p - c);
   if (pa <= pb && pa <= pc)
      return a;
   if (pb <= pc)
      return b;
   return c;
}

// The 8 signature bytes every PNG file starts with.
extern const uint8_t png_magic[8];

// One chunk step: true to call again, false when the walk has ended (at
// IEND, at a refused chunk, or at the end of the data).
bool png_iterate_chunks(struct png_decoder *png);

// One process stage: 0 call again, 1 done (pixels, width and height
// stored; the pixels now belong to the caller), -1 or -2 failure.
int png_process(struct png_decoder *png, uint32_t **pixels, unsigned *width, unsigned *height);

// Releases what the record owns (not the record itself).
void png_decoder_release(struct png_decoder *png);

// Writes rows of width x 3 bytes in blue, green, red order, each row
// pitch bytes after the one before, as a 24-bit PNG file.
bool png_save_bgr24(const char *path, const uint8_t *pixels, unsigned width, unsigned height, size_t pitch);

#endif
