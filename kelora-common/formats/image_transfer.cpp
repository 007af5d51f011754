/*
 * Gives the picture decoders one common set of steps, choosing by type at each step. PNG keeps a
 * real decoder state that advances chunk by chunk; JPEG, BMP and TGA only remember the buffer and
 * do all their work in a single process call. The state is an untyped pointer whose layout depends
 * on the type, so each call must pass the type that was given when the state was created.
 */
#include "kelora-common/formats/image.h"

#include <stdlib.h>
#include <string.h>

#include "kelora-common/formats/bmp/kbmp.h"
#include "kelora-common/formats/jpeg/kjpeg.h"
#include "kelora-common/formats/png/kpng.h"
#include "kelora-common/formats/tga/ktga.h"

// The state of the decoders that run over the whole data in one call.
struct image_whole_state
{
   // Borrowed from the caller, not copied, and never freed here.
   const uint8_t *buf;
   size_t len;
   uint32_t *pixels;
};

void *image_transfer_new(enum image_type type)
{
   switch (type)
   {
      case IMAGE_TYPE_PNG:
         // The zero fill matters: start recognises a missing buffer by its null cursor.
         return calloc(1, sizeof(struct png_decoder));
      case IMAGE_TYPE_JPEG:
      case IMAGE_TYPE_BMP:
      case IMAGE_TYPE_TGA:
         return calloc(1, sizeof(struct image_whole_state));
      default:
         return NULL;
   }
}

void image_transfer_set_buffer(void *data, enum image_type type, const uint8_t *buf, size_t len)
{
   if (!data)
      return;
   if (type == IMAGE_TYPE_PNG)
   {
      struct png_decoder *png = (struct png_decoder *)data;
      png->cursor = buf;
      png->end = buf + len;
   }
   else if (type == IMAGE_TYPE_JPEG || type == IMAGE_TYPE_BMP || type == IMAGE_TYPE_TGA)
   {
      struct image_whole_state *state = (struct image_whole_state *)data;
      state->buf = buf;
      state->len = len;
   }
}

bool image_transfer_start(void *data, enum image_type type)
{
   switch (type)
   {
      case IMAGE_TYPE_PNG:
      {
         struct png_decoder *png = (struct png_decoder *)data;
         // The length is tested before the compare, so a short buffer is not read past its end.
         if (!png || !png->cursor || png->end - png->cursor < 8 || memcmp(png->cursor, png_magic, sizeof(png_magic)))
            return false;
         // The chunk walk expects to begin just behind the signature. A second start on the same
         // state would compare chunk bytes and fail.
         png->cursor += sizeof(png_magic);
         return true;
      }
      case IMAGE_TYPE_JPEG:
      case IMAGE_TYPE_BMP:
      case IMAGE_TYPE_TGA:
         // Nothing is examined yet for these types; a bad header shows only as an error from
         // image_transfer_process.
         return true;
      default:
         return false;
   }
}

bool image_transfer_iterate(void *data, enum image_type type)
{
   if (type != IMAGE_TYPE_PNG || !data)
      return false;
   return png_iterate_chunks((struct png_decoder *)data);
}

bool image_transfer_is_valid(void *data, enum image_type type)
{
   if (type != IMAGE_TYPE_PNG)
      return true;
   const struct png_decoder *png = (const struct png_decoder *)data;
   // One kind of chunk seen is enough here; this does not promise a complete picture, and
   // png_process can still report an error.
   return png && (png->has_ihdr || png->has_idat || png->has_iend);
}

int image_transfer_process(void *data, enum image_type type, uint32_t **pixels, size_t len, unsigned *width,
                           unsigned *height)
{
   if (!data)
      return IMAGE_PROCESS_ERROR_END;

   if (type == IMAGE_TYPE_PNG)
   {
      struct png_decoder *png = (struct png_decoder *)data;
      if (!image_transfer_is_valid(png, type))
         return IMAGE_PROCESS_ERROR_END;
      // The len argument is not used for PNG, whose end was fixed by image_transfer_set_buffer.
      return png_process(png, pixels, width, height);
   }

   struct image_whole_state *state = (struct image_whole_state *)data;
   unsigned w = 0, h = 0;
   uint8_t *decoded = NULL;
   // A caller may decode less than the buffer, but not more than it was said to hold.
   if (len > state->len)
      len = state->len;

   // The JPEG decoder writes the texture's byte order itself; the others
   // are swapped after.
   if (type == IMAGE_TYPE_JPEG)
      decoded = jpeg_load_from_memory(state->buf, len, &w, &h, NULL, true);
   else if (type == IMAGE_TYPE_BMP || type == IMAGE_TYPE_TGA)
   {
      struct image_byte_reader reader;
      image_byte_reader_init(&reader, state->buf, len);
      decoded = type == IMAGE_TYPE_BMP ? bmp_load_from_memory(&reader, &w, &h, NULL)
                                       : tga_load_from_memory(&reader, &w, &h, NULL);
   }
   if (!decoded)
      return IMAGE_PROCESS_ERROR_END;

   // The state keeps only a copy of the pointer. Ownership passes to the caller with the result
   // below, which is why image_transfer_free does not release these pixels.
   state->pixels = (uint32_t *)decoded;
   if (type != IMAGE_TYPE_JPEG)
      bmp_convert_pixels(state->pixels, w, h);
   *pixels = state->pixels;
   *width = w;
   *height = h;
   return IMAGE_PROCESS_END;
}

void image_transfer_free(void *data, enum image_type type)
{
   if (!data)
      return;
   // Only the PNG decoder holds resources of its own, and they must be released before the record
   // that refers to them.
   if (type == IMAGE_TYPE_PNG)
      png_decoder_release((struct png_decoder *)data);
   free(data);
}
