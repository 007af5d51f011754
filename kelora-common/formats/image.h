#ifndef KELORA_COMMON_FORMATS_IMAGE_H
#define KELORA_COMMON_FORMATS_IMAGE_H

#include <stddef.h>
#include <stdint.h>

// A decoded picture. The caller owns the record and, after a successful
// load, the pixels (released with free()). Pixels are ARGB8888 words, or
// with supports_rgba set words whose bytes in memory read R, G, B, A.
struct texture_image
{
   uint32_t width;
   uint32_t height;
   uint32_t *pixels;
   bool supports_rgba;
};

enum image_type
{
   IMAGE_TYPE_NONE = 0,
   IMAGE_TYPE_PNG,
   IMAGE_TYPE_JPEG,
   IMAGE_TYPE_BMP,
   IMAGE_TYPE_TGA
};

enum image_process_result
{
   IMAGE_PROCESS_ERROR_END = -2,
   IMAGE_PROCESS_ERROR = -1,
   IMAGE_PROCESS_NEXT = 0,
   IMAGE_PROCESS_END = 1
};

// Largest decoded picture accepted (bytes of 32-bit pixels); every
// decoder refuses a header whose buffers would exceed it.
#define IMAGE_MAX_PIXEL_BYTES (UINT64_C(1) << 30)

// True when width x height 32-bit pixels stay within the bound.
static inline bool image_size_is_valid(uint64_t width, uint64_t height)
{
   return width > 0 && height > 0 && width * height <= IMAGE_MAX_PIXEL_BYTES / 4;
}

// A file that ends early reads zeros for its missing pixels; one that holds
// less than a sixteenth of the least its picture needs is refused, so that
// a header of a few bytes cannot size and fill a buffer of a gigabyte.
static inline bool image_data_is_plausible(uint64_t least_bytes, size_t file_length)
{
   return least_bytes / 16 <= file_length;
}

// The picture type of a path: by its extension (ASCII case ignored), else
// by the first of ".tga", ".png", ".jpg"/".jpeg", ".bmp" found in it.
enum image_type image_texture_get_type(const char *path);

// Stepwise transfer: new, set_buffer, start, (PNG: iterate until false,
// then is_valid), process until it answers nonzero, free. The encoded
// bytes must stay alive until image_transfer_free. The pixels handed out
// by a process result of 1 belong to the caller; before that the state
// owns them.
void *image_transfer_new(enum image_type type);
void image_transfer_set_buffer(void *data, enum image_type type, const uint8_t *buf, size_t len);
bool image_transfer_start(void *data, enum image_type type);
bool image_transfer_iterate(void *data, enum image_type type);
bool image_transfer_is_valid(void *data, enum image_type type);
int image_transfer_process(void *data, enum image_type type, uint32_t **pixels, size_t len, unsigned *width,
                           unsigned *height);
void image_transfer_free(void *data, enum image_type type);

// Moves every channel of every pixel to the given shifts; false (nothing
// changed) when they are the ARGB8888 ones (16, 8, 0, 24).
bool image_color_shift(unsigned r_shift, unsigned g_shift, unsigned b_shift, unsigned a_shift,
                       struct texture_image *image);

// Decodes encoded bytes of the given type into the image (honouring its
// supports_rgba flag). On failure the record is cleared.
bool image_texture_load_buffer(struct texture_image *image, enum image_type type, const uint8_t *buf, size_t len);

// Reads and decodes the file at path. On failure the record is cleared.
bool image_texture_load(struct texture_image *image, const char *path);

#endif
