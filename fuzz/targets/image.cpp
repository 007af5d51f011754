// The four picture decoders, each through the loading front that every
// picture of the program goes through, in both pixel orders.
#include <stdlib.h>

#include "fuzz/fuzz_targets.h"
#include "kelora-common/formats/image.h"

static void fuzz_image(enum image_type type, const uint8_t *data, size_t size)
{
   for (int rgba = 0; rgba < 2; rgba++)
   {
      texture_image image = {};
      image.supports_rgba = rgba != 0;
      if (image_texture_load_buffer(&image, type, data, size))
      {
         fuzz_check(image.pixels && image_size_is_valid(image.width, image.height),
                    "image: a picture without pixels or outside the size bound");
         // The whole picture is there: its last pixel can be read.
         volatile uint32_t last = image.pixels[(size_t)image.width * image.height - 1];
         (void)last;
         free(image.pixels);
      }
      else
         fuzz_check(!image.pixels && !image.width && !image.height, "image: a refused picture left a record");
   }
}

int fuzz_png(const uint8_t *data, size_t size)
{
   fuzz_image(IMAGE_TYPE_PNG, data, size);
   return 0;
}

int fuzz_jpeg(const uint8_t *data, size_t size)
{
   fuzz_image(IMAGE_TYPE_JPEG, data, size);
   return 0;
}

int fuzz_bmp(const uint8_t *data, size_t size)
{
   fuzz_image(IMAGE_TYPE_BMP, data, size);
   return 0;
}

int fuzz_tga(const uint8_t *data, size_t size)
{
   fuzz_image(IMAGE_TYPE_TGA, data, size);
   return 0;
}
