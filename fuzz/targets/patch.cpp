// The soft-patch decoders, through the program's patch_apply: the input is
// the content and the patch, [content size, 2 bytes little-endian]
// [content][patch], so that a seed made for its content keeps matching
// the checksums inside it.
#include <stdlib.h>
#include <string.h>

#include "content/patch.h"
#include "fuzz/fuzz_targets.h"

static void fuzz_patch(const char *kind, patch_func decoder, const uint8_t *data, size_t size)
{
   if (size < 2)
      return;
   size_t content_size = data[0] | (size_t)data[1] << 8;
   data += 2;
   size -= 2;
   if (content_size > size)
      content_size = size;
   int64_t length = (int64_t)content_size;
   uint8_t *content = (uint8_t *)malloc(content_size ? content_size : 1);
   if (!content)
      return;
   memcpy(content, data, content_size);
   uint8_t *before = content;
   fuzz_check(
      patch_apply(&content, &length, kind, "fuzz", decoder, data + content_size, (int64_t)(size - content_size)),
      "patch: the target could not be allocated");
   if (content != before)
   {
      // Patched: the result lies inside the target of 4 x the content.
      fuzz_check(length >= 0 && (uint64_t)length <= (uint64_t)content_size * 4, "patch: a result beyond its target");
      if (length > 0)
      {
         volatile uint8_t last = content[length - 1];
         (void)last;
      }
   }
   else
      // Refused: the content is as it was.
      fuzz_check(length == (int64_t)content_size && memcmp(content, data, content_size) == 0,
                 "patch: a refused patch changed the content");
   free(content);
}

int fuzz_ips(const uint8_t *data, size_t size)
{
   fuzz_patch("IPS", ips_apply_patch, data, size);
   return 0;
}

int fuzz_ups(const uint8_t *data, size_t size)
{
   fuzz_patch("UPS", ups_apply_patch, data, size);
   return 0;
}

int fuzz_bps(const uint8_t *data, size_t size)
{
   fuzz_patch("BPS", bps_apply_patch, data, size);
   return 0;
}
