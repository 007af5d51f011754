/*
 * Turns the addresses named by achievement and leaderboard operands into a bank and an offset, and
 * later finds the bytes behind them in core memory. The walkers at the end go down to single
 * operands, which cheevos_var_patch_addr sends through the memory map when the core has one and
 * through the four regions otherwise. The result overwrites the address in the operand, so each
 * operand must be mapped once, before it is read; a second pass would take an offset for an
 * address. The console id must already be in the client state, since it decides the folding.
 */
#include "network/cheevos/cheevos_memory.h"

#include "core/core.h"
#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_leaderboard.h"

// The service numbers its consoles; these need their addresses folded
// into what their cores expose.
enum
{
   CHEEVOS_CONSOLE_SNES = 3,
   CHEEVOS_CONSOLE_GBA = 5,
   CHEEVOS_CONSOLE_GAMEBOY_COLOR = 6,
   CHEEVOS_CONSOLE_NES = 7,
   CHEEVOS_CONSOLE_PC_ENGINE = 8
};

enum
{
   CHEEVOS_REGIONS = 4
};

// The memory id of each bank of a core without a memory map.
static const unsigned cheevos_region_ids[CHEEVOS_REGIONS] = {KELO_MEMORY_SYSTEM_RAM, KELO_MEMORY_SAVE_RAM,
                                                             KELO_MEMORY_VIDEO_RAM, KELO_MEMORY_RTC};

// A core without the size callback has 0 bytes in each bank, so no address lands in one.
static size_t region_size(unsigned bank)
{
   const struct core_api_table *core = core_api_table_ptr();
   return core->get_memory_size ? core->get_memory_size(cheevos_region_ids[bank]) : 0;
}

static uint32_t highest_bit(uint32_t x)
{
   while (x & (x - 1))
      x &= x - 1;
   return x;
}

// Address lines of the disconnect mask do not reach the block: each is
// taken out of r, lowest first, and the lines above it move down by one.
static uint32_t remove_disconnected(uint32_t r, uint32_t disconnect)
{
   while (disconnect)
   {
      uint32_t bit = disconnect & (0u - disconnect);
      // With r 0x16 and bit 0x4, the low part 0x2 stays, the lines above give 0x8, and r becomes
      // 0xA.
      r = (r & (bit - 1)) | ((r >> 1) & ~(bit - 1));
      // The lines still to be removed have moved down with r, so the rest of the mask moves too.
      disconnect = (disconnect & ~bit) >> 1;
   }
   return r;
}

static uint32_t map_for_descriptors(uint32_t a, uint32_t console_id)
{
   switch (console_id)
   {
      case CHEEVOS_CONSOLE_GBA:
         // The two ranges swap order: 0x7FFF becomes 0x3007FFF, but 0x8000 becomes 0x2000000.
         return a < 0x8000 ? a + 0x3000000 : a + 0x1FF8000;
      case CHEEVOS_CONSOLE_PC_ENGINE:
         return a + 0x1F0000;
      case CHEEVOS_CONSOLE_SNES:
         // 0x1FFFF becomes 0x7FFFFF, and 0x20000 becomes 0x6000.
         return a < 0x20000 ? a + 0x7E0000 : a - 0x1A000;
      default:
         return a;
   }
}

static void patch_with_map(struct cheevos_var *var, uint32_t a, uint32_t console_id)
{
   const struct system_record *system = runloop_system_info_ptr();
   a = map_for_descriptors(a, console_id);
   var->value = a;
   for (unsigned i = 0; i < system->memory_map.num_descriptors; i++)
   {
      const struct core_memory_descriptor *d = &system->memory_map.descriptors[i];
      uint32_t start = (uint32_t)d->core.start;
      // Only the address bits set in select have to agree with start. The first descriptor that
      // matches decides, even if the address then turns out to lie past its block.
      if (((a ^ start) & (uint32_t)d->core.select) != 0)
         continue;
      uint32_t len = (uint32_t)d->core.len;
      uint32_t r = remove_disconnected((a - start) & (uint32_t)d->block_mask, (uint32_t)d->core.disconnect);
      // One fold at most: with len 0x2000, r 0x2100 loses 0x2000 and becomes 0x100.
      if (r >= len)
         r -= highest_bit(r);
      // The offset is part of the stored value, which is why cheevos_var_get_memory compares it
      // with offset + len and not with len alone.
      var->value = r + (uint32_t)d->core.offset;
      // Still past the block: reading there would read memory the core
      // never gave.
      var->bank = r < len ? (int32_t)i : -1;
      return;
   }
}

static void patch_with_regions(struct cheevos_var *var, uint32_t a, uint32_t console_id)
{
   for (unsigned bank = 0; bank < CHEEVOS_REGIONS; bank++)
   {
      size_t size = region_size(bank);
      // A miss takes the bank's size off the address: with 0x2000 bytes in bank 0, address 0x2010
      // becomes 0x10 of bank 1. On the NES 0x6010 becomes 0x10 of save RAM, whatever the size of
      // system RAM.
      if (a < size)
      {
         var->bank = (int32_t)bank;
         var->value = a;
         return;
      }
      // The console's save RAM sits at 0x6000 of its address space.
      if (console_id == CHEEVOS_CONSOLE_NES && bank == 0)
         a -= 0x6000;
      else
         a -= (uint32_t)size;
   }
   // No bank took the address: bank keeps the -1 its caller set, and value is only what was left
   // over.
   var->value = a;
}

void cheevos_var_patch_addr(struct cheevos_var *var, uint32_t console_id)
{
   uint32_t a = var->value;
   var->bank = -1;
   if (console_id == CHEEVOS_CONSOLE_NES && a >= 0x0800 && a <= 0x1FFF)
      a &= 0x07FF; // the mirrors of the console's 2 KiB of RAM
   else if (console_id == CHEEVOS_CONSOLE_GAMEBOY_COLOR && a >= 0xE000 && a <= 0xFDFF)
      a -= 0x2000; // echo RAM
   // cheevos_var_get_memory makes the same choice, and the bank number means something else on
   // each path, so the two tests must stay alike.
   if (runloop_system_info_ptr()->memory_map.num_descriptors > 0)
      patch_with_map(var, a, console_id);
   else
      patch_with_regions(var, a, console_id);
}

uint8_t *cheevos_var_get_memory(const struct cheevos_var *var, size_t *room)
{
   *room = 0;
   if (var->bank < 0)
      return NULL;
   const struct system_record *system = runloop_system_info_ptr();
   uint8_t *data = NULL;
   size_t end = 0;
   if (system->memory_map.num_descriptors > 0)
   {
      if ((unsigned)var->bank >= system->memory_map.num_descriptors)
         return NULL;
      const struct kelo_memory_descriptor *d = &system->memory_map.descriptors[var->bank].core;
      data = (uint8_t *)d->ptr;
      end = d->offset + d->len;
   }
   else if (var->bank < CHEEVOS_REGIONS)
   {
      const struct core_api_table *core = core_api_table_ptr();
      if (core->get_memory_data)
         data = (uint8_t *)core->get_memory_data(cheevos_region_ids[var->bank]);
      end = region_size((unsigned)var->bank);
   }
   // Both paths end here, so a missing pointer, an empty bank and an offset past the end all give
   // NULL with *room still 0.
   if (!data || var->value >= end)
      return NULL;
   *room = end - var->value;
   return data + var->value;
}

static void patch_var(struct cheevos_var *var)
{
   if (var->type == CHEEVOS_VAR_TYPE_ADDRESS || var->type == CHEEVOS_VAR_TYPE_DELTA)
      cheevos_var_patch_addr(var, cheevos_get_state()->console_id);
}

void cheevos_patch_condset_addresses(struct cheevos_condition *condition)
{
   for (unsigned s = 0; s < condition->count; s++)
      for (unsigned c = 0; c < condition->condsets[s].count; c++)
      {
         struct cheevos_cond *cond = &condition->condsets[s].conds[c];
         patch_var(&cond->source);
         patch_var(&cond->target);
      }
}

void cheevos_patch_cheevo_addresses(struct cheevo *cheevos, unsigned count)
{
   for (unsigned i = 0; i < count; i++)
      cheevos_patch_condset_addresses(&cheevos[i].condition);
}

void cheevos_patch_value_addresses(struct cheevos_expr *expr)
{
   for (unsigned i = 0; i < expr->count; i++)
      patch_var(&expr->terms[i].var);
}
