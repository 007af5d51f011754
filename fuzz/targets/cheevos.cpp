// The achievements client's readers of the service's texts: the condition
// grammar, the leaderboard value expressions and the patch data. Each text
// is tested too, for a few frames, on a core of small memory shown through
// its regions or (inputs of odd length) through a memory map.
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "core/core.h"
#include "fuzz/fuzz_targets.h"
#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_memory.h"
#include "network/cheevos/cheevos_patch.h"
#include "network/cheevos/cheevos_rules.h"
#include "runloop.h"

// The readers take zero-terminated texts, as the service's answers are.
static char *fuzz_cheevos_text(const uint8_t *data, size_t size)
{
   return cheevos_slice_copy((const char *)data, size);
}

// The core's memory, each block allocated to its exact size: a read past
// its end is the sanitizer's finding.
enum
{
   FUZZ_CHEEVOS_RAM = 256,
   FUZZ_CHEEVOS_SAVE_RAM = 16
};
static uint8_t *fuzz_cheevos_ram;
static uint8_t *fuzz_cheevos_save_ram;

static void *KELO_CALLCONV fuzz_cheevos_memory_data(unsigned id)
{
   if (id == KELO_MEMORY_SYSTEM_RAM)
      return fuzz_cheevos_ram;
   return id == KELO_MEMORY_SAVE_RAM ? fuzz_cheevos_save_ram : NULL;
}

static size_t KELO_CALLCONV fuzz_cheevos_memory_size(unsigned id)
{
   if (id == KELO_MEMORY_SYSTEM_RAM)
      return FUZZ_CHEEVOS_RAM;
   return id == KELO_MEMORY_SAVE_RAM ? FUZZ_CHEEVOS_SAVE_RAM : 0;
}

// What the core of the program had, given back at the end of the input.
struct fuzz_cheevos_core
{
   kelo_get_memory_data_t data;
   kelo_get_memory_size_t size;
   struct core_memory_descriptor *descriptors;
   unsigned num_descriptors;
   struct core_memory_descriptor map[2];
};

// With the map: RAM 0 to 0xFF at address 0, and RAM 0x80 to 0xDF at 0x1000
// (a block of 0x60 bytes that the address lines see as 0x80).
static void fuzz_cheevos_core_begin(struct fuzz_cheevos_core *kept, bool with_map)
{
   if (!fuzz_cheevos_ram)
   {
      fuzz_cheevos_ram = (uint8_t *)malloc(FUZZ_CHEEVOS_RAM);
      fuzz_cheevos_save_ram = (uint8_t *)malloc(FUZZ_CHEEVOS_SAVE_RAM);
      fuzz_check(fuzz_cheevos_ram && fuzz_cheevos_save_ram, "cheevos: no memory for the core");
   }
   for (unsigned i = 0; i < FUZZ_CHEEVOS_RAM; i++)
      fuzz_cheevos_ram[i] = (uint8_t)(i * 37 + 11);
   memset(fuzz_cheevos_save_ram, 0x5A, FUZZ_CHEEVOS_SAVE_RAM);
   struct core_api_table *core = core_api_table_ptr();
   struct system_record *system = runloop_system_info_ptr();
   kept->data = core->get_memory_data;
   kept->size = core->get_memory_size;
   kept->descriptors = system->memory_map.descriptors;
   kept->num_descriptors = system->memory_map.num_descriptors;
   core->get_memory_data = fuzz_cheevos_memory_data;
   core->get_memory_size = fuzz_cheevos_memory_size;
   system->memory_map.descriptors = NULL;
   system->memory_map.num_descriptors = 0;
   if (!with_map)
      return;
   memset(kept->map, 0, sizeof(kept->map));
   kept->map[0].core.ptr = fuzz_cheevos_ram;
   kept->map[0].core.select = ~(size_t)0xFF;
   kept->map[0].core.len = 0x100;
   kept->map[0].block_mask = 0xFF;
   kept->map[1].core.ptr = fuzz_cheevos_ram;
   kept->map[1].core.offset = 0x80;
   kept->map[1].core.start = 0x1000;
   kept->map[1].core.select = ~(size_t)0x7F;
   kept->map[1].core.len = 0x60;
   kept->map[1].block_mask = 0x7F;
   system->memory_map.descriptors = kept->map;
   system->memory_map.num_descriptors = 2;
}

// The core's frame: its RAM moves on.
static void fuzz_cheevos_core_frame(void)
{
   for (unsigned i = 0; i < FUZZ_CHEEVOS_RAM; i++)
      fuzz_cheevos_ram[i] = (uint8_t)(fuzz_cheevos_ram[i] + i + 1);
}

static void fuzz_cheevos_core_end(const struct fuzz_cheevos_core *kept)
{
   struct core_api_table *core = core_api_table_ptr();
   struct system_record *system = runloop_system_info_ptr();
   core->get_memory_data = kept->data;
   core->get_memory_size = kept->size;
   system->memory_map.descriptors = kept->descriptors;
   system->memory_map.num_descriptors = kept->num_descriptors;
}

int fuzz_cheevos_condition(const uint8_t *data, size_t size)
{
   char *text = fuzz_cheevos_text(data, size);
   if (!text)
      return 0;
   struct cheevos_condition condition;
   if (cheevos_parse_condition(text, &condition) == 0)
   {
      fuzz_check(condition.count >= 1 && condition.condsets, "cheevos: a condition list without a set");
      for (unsigned s = 0; s < condition.count; s++)
         fuzz_check(condition.condsets[s].count >= 1 && condition.condsets[s].conds,
                    "cheevos: a set without a condition");
      struct fuzz_cheevos_core kept;
      fuzz_cheevos_core_begin(&kept, size & 1);
      cheevos_patch_condset_addresses(&condition);
      for (int frame = 0; frame < 3; frame++)
      {
         fuzz_cheevos_core_frame();
         cheevos_test_condition(&condition);
      }
      fuzz_cheevos_core_end(&kept);
      cheevos_free_condition(&condition);
   }
   else
      fuzz_check(!condition.condsets && condition.count == 0, "cheevos: a refused condition kept its sets");
   free(text);
   return 0;
}

int fuzz_cheevos_expression(const uint8_t *data, size_t size)
{
   char *text = fuzz_cheevos_text(data, size);
   if (!text)
      return 0;
   uint32_t counted = 1;
   for (const char *p = text; *p && *p != ':' && *p != '"'; p++)
      counted += *p == '_' || *p == '$';
   struct cheevos_expr expr;
   if (cheevos_parse_expression(text, &expr) == 0)
   {
      fuzz_check(expr.terms && expr.count >= 1 && expr.count <= counted,
                 "cheevos: an expression with more terms than its text counts");
      fuzz_check(expr.value_count >= 1 && expr.value_count <= expr.count + 1, "cheevos: values beyond the terms");
      struct fuzz_cheevos_core kept;
      fuzz_cheevos_core_begin(&kept, size & 1);
      cheevos_patch_value_addresses(&expr);
      for (int frame = 0; frame < 2; frame++)
      {
         fuzz_cheevos_core_frame();
         cheevos_expr_value(&expr);
      }
      fuzz_cheevos_core_end(&kept);
      cheevos_free_expression(&expr);
   }
   else
      fuzz_check(!expr.terms && expr.count == 0, "cheevos: a refused expression kept its terms");
   free(text);
   return 0;
}

static void fuzz_cheevos_check_set(const struct cheevos_set *set)
{
   fuzz_check(set->count == 0 || set->records, "cheevos: a set counts records it does not have");
   for (unsigned i = 0; i < set->count; i++)
   {
      const struct cheevo *c = &set->records[i];
      fuzz_check(c->title && c->description && c->author && c->badge, "cheevos: an achievement without its texts");
      fuzz_check(c->active == 3 && c->last == 1, "cheevos: an achievement not fresh from the patch");
   }
}

// The requests of a frame are taken as the service's part would, so the
// queue never fills and never says it dropped one.
static void fuzz_cheevos_take_requests(void)
{
   struct cheevos_request request;
   while (cheevos_take_request(&request))
      ;
}

// A few frames of the program's own test: every address mapped with the
// patch's console, both sets and the leaderboards (hardcore) tested. False
// without settings (the program's build before its start-up).
static bool fuzz_cheevos_run_frames(void)
{
   struct settings *s = config_get_ptr();
   if (!s)
      return false;
   const auto kept = s->bools;
   s->bools.cheevos_test_unofficial = true;
   s->bools.cheevos_hardcore_mode_enable = true;
   s->bools.cheevos_leaderboards_enable = true;
   cheevos_get_state()->loaded = true;
   for (int frame = 0; frame < 3; frame++)
   {
      fuzz_cheevos_core_frame();
      cheevos_test();
      fuzz_cheevos_take_requests();
   }
   s->bools = kept;
   return true;
}

int fuzz_cheevos_patch(const uint8_t *data, size_t size)
{
   char *text = fuzz_cheevos_text(data, size);
   if (!text)
      return 0;
   struct cheevos_locals *locals = cheevos_get_state();
   if (cheevos_parse_patch(text) == 0)
   {
      fuzz_cheevos_check_set(&locals->core);
      fuzz_cheevos_check_set(&locals->unofficial);
      fuzz_check(locals->lboard_count == 0 || locals->leaderboards, "cheevos: leaderboards counted, not there");
      for (unsigned i = 0; i < locals->lboard_count; i++)
         fuzz_check(locals->leaderboards[i].title && locals->leaderboards[i].description,
                    "cheevos: a leaderboard without its texts");
      struct fuzz_cheevos_core kept;
      fuzz_cheevos_core_begin(&kept, size & 1);
      if (fuzz_cheevos_run_frames())
         fuzz_check(locals->patched, "cheevos: frames tested with addresses never mapped");
      fuzz_cheevos_core_end(&kept);
   }
   else
   {
      // Refused: what was loaded before stays whole, or nothing stays.
      fuzz_cheevos_check_set(&locals->core);
      fuzz_cheevos_check_set(&locals->unofficial);
   }
   char out[32];
   static const uint32_t keys[] = {CHEEVOS_JSON_KEY_ID, CHEEVOS_JSON_KEY_ERROR, CHEEVOS_JSON_KEY_TOKEN};
   for (uint32_t key : keys)
   {
      if (cheevos_json_get(text, key, out, sizeof(out)) == 0)
         fuzz_check(strlen(out) < sizeof(out), "cheevos: a value past its buffer");
      else
         fuzz_check(out[0] == '\0', "cheevos: a refused value left text behind");
   }
   cheevos_unload();
   free(text);
   return 0;
}
