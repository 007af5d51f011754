/*
 * Loads a picture file into a texture record: the path decides the type, the file is mapped, and
 * the stepwise transfer functions decode the mapped bytes. Pixels arrive as ARGB8888 words and are
 * rearranged afterwards if the caller asked for R, G, B, A bytes. A failed load leaves an empty
 * record, so callers never see half a result.
 */
#include "kelora-common/formats/image.h"

#include <stdlib.h>
#include <string.h>

#include "kelora-common/file/nbio.h"
#include "kelora-common/string/stdstring.h"

struct image_type_name
{
   const char *ext;
   enum image_type type;
};

// Also the order of the substring search for paths whose extension is
// none of these (for example "archive.png.bak").
static const struct image_type_name image_type_names[] = {
   {"tga", IMAGE_TYPE_TGA},   {"png", IMAGE_TYPE_PNG}, {"jpg", IMAGE_TYPE_JPEG},
   {"jpeg", IMAGE_TYPE_JPEG}, {"bmp", IMAGE_TYPE_BMP},
};

enum image_type image_texture_get_type(const char *path)
{
   if (!path)
      return IMAGE_TYPE_NONE;
   const char *base = path;
   // Both slash kinds end a folder name, so a dot in a folder is not taken for the start of the
   // extension.
   for (const char *p = path; *p; p++)
      if (*p == '/' || *p == '\\')
         base = p + 1;
   const char *dot = strrchr(base, '.');
   if (dot)
      for (const struct image_type_name &name : image_type_names)
         if (str_equal_nocase(dot + 1, name.ext))
            return name.type;
   // This search is case-sensitive and covers the whole path, folders included. Table order wins
   // over position: "a.bmp.tga.bak" counts as TGA.
   for (const struct image_type_name &name : image_type_names)
   {
      // Eight bytes hold the dot, the longest name "jpeg" and the ending zero; a name of more than
      // six letters would overflow it.
      char pattern[8] = ".";
      strcat(pattern, name.ext);
      if (strstr(path, pattern))
         return name.type;
   }
   return IMAGE_TYPE_NONE;
}

bool image_color_shift(unsigned r_shift, unsigned g_shift, unsigned b_shift, unsigned a_shift,
                       struct texture_image *image)
{
   if (r_shift == 16 && g_shift == 8 && b_shift == 0 && a_shift == 24)
      return false;
   size_t count = (size_t)image->width * image->height;
   for (size_t i = 0; i < count; i++)
   {
      // All four channels are taken out before the word is overwritten. The input must be
      // ARGB8888.
      uint32_t c = image->pixels[i];
      uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      image->pixels[i] = (r << r_shift) | (g << g_shift) | (b << b_shift) | (a << a_shift);
   }
   return true;
}

static void image_texture_clear(struct texture_image *image)
{
   image->width = 0;
   image->height = 0;
   image->pixels = NULL;
   image->supports_rgba = false;
}

bool image_texture_load_buffer(struct texture_image *image, enum image_type type, const uint8_t *buf, size_t len)
{
   bool rgba = image->supports_rgba;
   uint32_t *pixels = NULL;
   unsigned width = 0, height = 0;
   // Starts as a failure, so an unknown type or a refused start ends in the clearing branch below.
   int ret = IMAGE_PROCESS_ERROR_END;
   void *state = image_transfer_new(type);

   if (state)
   {
      image_transfer_set_buffer(state, type, buf, len);
      if (image_transfer_start(state, type))
      {
         // PNG chunks must all be walked before the validity test, which looks at what the walk
         // has found.
         if (type == IMAGE_TYPE_PNG)
            while (image_transfer_iterate(state, type))
               ;
         if (image_transfer_is_valid(state, type))
            do
               ret = image_transfer_process(state, type, &pixels, len, &width, &height);
            while (ret == IMAGE_PROCESS_NEXT);
      }
      // Freeing the state leaves finished pixels alone, as they already belong to the caller.
      image_transfer_free(state, type);
   }

   if (ret != IMAGE_PROCESS_END)
   {
      image_texture_clear(image);
      return false;
   }
   image->width = width;
   image->height = height;
   image->pixels = pixels;
   // Shifts 0, 8, 16 put red in the lowest byte, which comes first in memory on Windows:
   // 0xFF112233 becomes 0xFF332211.
   if (rgba)
      image_color_shift(0, 8, 16, 24, image);
   return true;
}

bool image_texture_load(struct texture_image *image, const char *path)
{
   enum image_type type = image_texture_get_type(path);
   void *handle = NULL;
   bool ok = false;
   if (type != IMAGE_TYPE_NONE)
      handle = nbio_mmap_win32.open(path, NBIO_READ);
   if (handle)
   {
      size_t length = 0;
      nbio_mmap_win32.begin_read(handle);
      while (!nbio_mmap_win32.iterate(handle))
         ;
      const uint8_t *data = (const uint8_t *)nbio_mmap_win32.get_ptr(handle, &length);
      if (data && length)
         ok = image_texture_load_buffer(image, type, data, length);
      // The decoders read straight from the mapped view, so it may go only after decoding has
      // ended.
      nbio_mmap_win32.free(handle);
   }
   // Also covers the cases that never reached the decoder: unknown type, failed open or empty
   // file.
   if (!ok)
      image_texture_clear(image);
   return ok;
}
