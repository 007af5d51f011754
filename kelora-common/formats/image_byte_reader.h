#ifndef KELORA_COMMON_FORMATS_IMAGE_BYTE_READER_H
#define KELORA_COMMON_FORMATS_IMAGE_BYTE_READER_H

#include <stddef.h>
#include <stdint.h>

// Bounded reader over encoded bytes: a read at or past the end yields 0
// and leaves the cursor where it is.
struct image_byte_reader
{
   const uint8_t *cur;
   const uint8_t *end;
   const uint8_t *start;
};

static inline void image_byte_reader_init(struct image_byte_reader *r, const uint8_t *data, size_t len)
{
   r->start = data;
   r->cur = data;
   r->end = data + len;
}

static inline uint8_t image_byte_reader_get8(struct image_byte_reader *r)
{
   if (r->cur < r->end)
      return *r->cur++;
   return 0;
}

static inline bool image_byte_reader_at_end(const struct image_byte_reader *r)
{
   return r->cur >= r->end;
}

static inline size_t image_byte_reader_left(const struct image_byte_reader *r)
{
   return r->cur < r->end ? (size_t)(r->end - r->cur) : 0;
}

// Moves the cursor by n bytes, clamped to the data; a negative n past the
// start moves it to the end (the BMP decoder's rule for a bad offset).
static inline void image_byte_reader_skip(struct image_byte_reader *r, int64_t n)
{
   if (n < 0)
   {
      r->cur = r->end;
      return;
   }
   if ((uint64_t)n >= image_byte_reader_left(r))
      r->cur = r->end;
   else
      r->cur += n;
}

static inline unsigned image_byte_reader_get16le(struct image_byte_reader *r)
{
   unsigned lo = image_byte_reader_get8(r);
   return lo | ((unsigned)image_byte_reader_get8(r) << 8);
}

static inline uint32_t image_byte_reader_get32le(struct image_byte_reader *r)
{
   uint32_t lo = image_byte_reader_get16le(r);
   return lo | ((uint32_t)image_byte_reader_get16le(r) << 16);
}

#endif
