// The achievements client's readers of the service's texts: the condition
// grammar, the leaderboard value expressions and the patch data. Each text
// is tested too, on a core that gives no memory (every read is 0).
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "fuzz/fuzz_targets.h"
#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_memory.h"
#include "network/cheevos/cheevos_patch.h"
#include "network/cheevos/cheevos_rules.h"

// The readers take zero-terminated texts, as the service's answers are.
static char *fuzz_cheevos_text(const uint8_t *data, size_t size)
{
   return cheevos_slice_copy((const char *)data, size);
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
      cheevos_patch_condset_addresses(&condition);
      for (int frame = 0; frame < 3; frame++)
         cheevos_test_condition(&condition);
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
      cheevos_patch_value_addresses(&expr);
      cheevos_expr_value(&expr);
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
      if (fuzz_cheevos_run_frames())
         fuzz_check(locals->patched, "cheevos: frames tested with addresses never mapped");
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
