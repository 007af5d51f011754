#include "core/core.h"

// Address arithmetic of the memory maps cores declare. A descriptor maps
// the addresses that agree with start on the bits of select onto its block;
// the bits of disconnect are address lines that do not reach the block.

// x with every bit below its highest set bit also set.
static size_t fill_below(size_t x)
{
   for (unsigned shift = 1; shift < sizeof(size_t) * 8; shift <<= 1)
      x |= x >> shift;
   return x;
}

static size_t highest_bit(size_t x)
{
   x = fill_below(x);
   return x ^ (x >> 1);
}

// Inserts a 0 bit into value at each set bit of positions, lowest first
// (the bits at and above the position move up by one).
static size_t insert_zero_bits(size_t value, size_t positions)
{
   while (positions)
   {
      size_t bit = positions & (~positions + 1);
      value = ((value & ~(bit - 1)) << 1) | (value & (bit - 1));
      positions &= positions - 1;
   }
   return value;
}

// Removes the bit positions of positions from value, lowest first; the
// higher bits and the remaining positions move down by one each time.
static size_t remove_bits(size_t value, size_t positions)
{
   while (positions)
   {
      size_t bit = positions & (~positions + 1);
      value = (value & (bit - 1)) | ((value >> 1) & ~(bit - 1));
      positions &= positions - 1;
      positions = (positions & (bit - 1)) | ((positions >> 1) & ~(bit - 1));
   }
   return value;
}

bool memory_map_preprocess(struct core_memory_descriptor *descriptors, unsigned count)
{
   size_t top_addr = 1;
   for (unsigned i = 0; i < count; i++)
   {
      const struct kelo_memory_descriptor *d = &descriptors[i].core;
      top_addr |= d->select ? d->select : d->start + d->len - 1;
   }
   top_addr = fill_below(top_addr);

   for (unsigned i = 0; i < count; i++)
   {
      struct kelo_memory_descriptor *d = &descriptors[i].core;
      if (d->select == 0)
      {
         if (d->len == 0 || (d->len & (d->len - 1)) != 0)
            return false;
         d->select = top_addr & ~insert_zero_bits(d->len - 1, d->disconnect);
      }
      if (d->len == 0)
         d->len = fill_below(remove_bits(top_addr & ~d->select, d->disconnect)) + 1;
      if (d->start & ~d->select)
         return false;
      while (remove_bits(top_addr & ~d->select, d->disconnect) >> 1 > d->len - 1)
      {
         size_t spare = top_addr & ~d->disconnect & ~d->select;
         if (!spare)
            break;
         d->disconnect |= highest_bit(spare);
      }
      size_t mask = fill_below(d->len - 1);
      d->disconnect &= mask;
      while (mask && (d->disconnect & highest_bit(mask)))
      {
         d->disconnect &= ~highest_bit(mask);
         mask >>= 1;
      }
      descriptors[i].block_mask = mask;
   }
   return true;
}
