/*
 * Tests achievement requirements against the core's memory and awards those that newly hold.
 * cheevos_test_cheevo_set picks the mode and sends each active achievement through
 * cheevos_test_condition, whose sets are walked by test_pass, pause conditions first and the
 * others after. The comparisons end in cheevos_var_get_value, which moves delta operands on, so
 * testing changes state and a second test in one frame would lose the earlier value. Neighbouring
 * conditions hand sums and hits to each other through add_buffer and add_hits in the shared
 * cheevos state, so two passes must not interleave.
 */
#include "network/cheevos/cheevos_rules.h"

#include <stdio.h>

#include "config/configuration.h"
#include "kelora-common/file/file_path.h"
#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_memory.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

enum
{
   CHEEVOS_MESSAGE_SIZE = 256,
   CHEEVOS_SHOT_NAME_SIZE = 4200
};

// NULL until a handler is set, and then award_screenshot does nothing.
static bool (*cheevos_screenshot)(const char *name);

void cheevos_set_screenshot_handler(bool (*take)(const char *name))
{
   cheevos_screenshot = take;
}

// Bytes to fetch for an operand. Nibbles and single bits take one byte and are cut out of it
// afterwards by var_read_memory.
static unsigned var_width(enum cheevos_var_size size)
{
   if (size == CHEEVOS_VAR_SIZE_THIRTY_TWO_BITS)
      return 4;
   return size == CHEEVOS_VAR_SIZE_SIXTEEN_BITS ? 2 : 1;
}

// A read that would pass the end of its bank reads 0, as one that maps
// nowhere does: the bytes beyond are not the core's to give.
static uint32_t var_read_memory(const struct cheevos_var *var)
{
   size_t room = 0;
   const uint8_t *p = cheevos_var_get_memory(var, &room);
   unsigned width = var_width(var->size);
   if (!p || room < width)
      return 0;
   // Built byte by byte with the lowest address least significant, whatever the alignment of p:
   // the bytes 34 12 read as sixteen bits give 0x1234.
   uint32_t value = 0;
   for (unsigned i = 0; i < width; i++)
      value |= (uint32_t)p[i] << (8 * i);
   switch (var->size)
   {
      case CHEEVOS_VAR_SIZE_LOW_NIBBLE:
         return value & 0x0F;
      case CHEEVOS_VAR_SIZE_HIGH_NIBBLE:
         return value >> 4;
      case CHEEVOS_VAR_SIZE_EIGHT_BITS:
      case CHEEVOS_VAR_SIZE_SIXTEEN_BITS:
      case CHEEVOS_VAR_SIZE_THIRTY_TWO_BITS:
         return value;
      // The remaining sizes are single bits. The shift is the distance from
      // CHEEVOS_VAR_SIZE_BIT_0, so the bit sizes must stay consecutive in the enum.
      default:
         return (value >> (var->size - CHEEVOS_VAR_SIZE_BIT_0)) & 1;
   }
}

// Reading a delta operand has a side effect: it hands out the stored value and stores the current
// one. If memory goes 5, then 7, the test that sees 7 returns 5 and the next returns 7. An operand
// type not handled here gives 0.
uint32_t cheevos_var_get_value(struct cheevos_var *var)
{
   uint32_t value = 0;
   if (var->type == CHEEVOS_VAR_TYPE_ADDRESS)
      value = var_read_memory(var);
   else if (var->type == CHEEVOS_VAR_TYPE_DELTA)
   {
      value = var->previous;
      var->previous = var_read_memory(var);
   }
   else if (var->type == CHEEVOS_VAR_TYPE_VALUE)
      value = var->value;
   // Only the two lowest decimal digits are decoded: 0x42 becomes 2 + 4 * 10 = 42, and anything
   // above the low byte is dropped.
   if (var->bcd)
      value = (value & 0x0F) + ((value >> 4) & 0x0F) * 10;
   return value;
}

// Both operands are fetched before the operator is looked at, so deltas on either side advance
// whatever the outcome. The add buffer is used but not cleared here; test_pass does that. An
// unknown operator counts as true.
bool cheevos_test_cond(struct cheevos_cond *cond)
{
   uint32_t left = cheevos_var_get_value(&cond->source) + cheevos_get_state()->add_buffer;
   uint32_t right = cheevos_var_get_value(&cond->target);
   switch (cond->op)
   {
      case CHEEVOS_COND_OP_EQUALS:
         return left == right;
      case CHEEVOS_COND_OP_LESS_THAN:
         return left < right;
      case CHEEVOS_COND_OP_LESS_THAN_OR_EQUAL:
         return left <= right;
      case CHEEVOS_COND_OP_GREATER_THAN:
         return left > right;
      case CHEEVOS_COND_OP_GREATER_THAN_OR_EQUAL:
         return left >= right;
      case CHEEVOS_COND_OP_NOT_EQUAL_TO:
         return left != right;
   }
   return true;
}

// Pause conditions, and the accumulating conditions just before them that
// feed them, are tested in a pass of their own before the others.
static bool mark_pauses(struct cheevos_condset *set)
{
   bool any = false;
   int8_t chain = 0;
   // Walked backwards because an accumulating condition belongs to the condition after it. For
   // AddSource, PauseIf, AddSource, a plain condition, the flags come out as 1, 1, 0, 0.
   for (unsigned i = set->count; i-- > 0;)
   {
      struct cheevos_cond *cond = &set->conds[i];
      switch (cond->type)
      {
         case CHEEVOS_COND_TYPE_PAUSE_IF:
            chain = 1;
            any = true;
            break;
         case CHEEVOS_COND_TYPE_ADD_SOURCE:
         case CHEEVOS_COND_TYPE_SUB_SOURCE:
         case CHEEVOS_COND_TYPE_ADD_HITS:
            break;
         default:
            chain = 0;
            break;
      }
      cond->pause = chain;
   }
   return any;
}

// One pass over the conditions whose pause flag is pause. *paused: a pause
// condition held, which ends the pass.
static bool test_pass(struct cheevos_condset *set, int8_t pause, bool *reset, bool *paused)
{
   struct cheevos_locals *locals = cheevos_get_state();
   // The buffers are shared state, so whatever an earlier pass left in them, for instance by
   // ending at a pause, must be cleared first.
   locals->add_buffer = 0;
   locals->add_hits = 0;
   bool result = true;
   for (unsigned i = 0; i < set->count; i++)
   {
      struct cheevos_cond *cond = &set->conds[i];
      if (cond->pause != pause)
         continue;
      switch (cond->type)
      {
         case CHEEVOS_COND_TYPE_ADD_SOURCE:
            locals->add_buffer += cheevos_var_get_value(&cond->source);
            continue;
         case CHEEVOS_COND_TYPE_SUB_SOURCE:
            locals->add_buffer -= cheevos_var_get_value(&cond->source);
            continue;
         case CHEEVOS_COND_TYPE_ADD_HITS:
            if (cheevos_test_cond(cond))
               cond->current_hits++;
            // Adds the whole count gathered so far, not just this frame's hit, to what the next
            // ordinary condition is measured against.
            locals->add_hits += cond->current_hits;
            continue;
         default:
            break;
      }

      // Always compared, so that delta operands move on.
      bool holds = cheevos_test_cond(cond);
      uint32_t required = cond->required_hits;
      // A target already reached keeps the condition true even when the comparison fails now, and
      // the count stops growing. With 3 required, the first two hits still give false, the third
      // gives true, and it stays true until the hits are reset.
      if (required > 0 && cond->current_hits + locals->add_hits >= required)
         holds = true;
      else if (holds)
      {
         cond->current_hits++;
         if (required > 0 && cond->current_hits + locals->add_hits < required)
            holds = false;
      }
      // The sums and hits served this one condition; the next starts from nothing.
      locals->add_buffer = 0;
      locals->add_hits = 0;

      switch (cond->type)
      {
         case CHEEVOS_COND_TYPE_PAUSE_IF:
            if (holds)
            {
               *paused = true;
               return false;
            }
            // A pause condition that does not hold makes this pass false, but cheevos_test_condset
            // ignores the result of the pause pass and looks only at paused.
            result = false;
            if (required == 0)
               cond->current_hits = 0;
            break;
         case CHEEVOS_COND_TYPE_RESET_IF:
            if (holds)
            {
               *reset = true;
               // The hits are not cleared here, because a reset reaches every set of the
               // achievement; cheevos_test_condition does it after all sets are tested.
               result = false;
            }
            break;
         default:
            result = result && holds;
            break;
      }
   }
   return result;
}

// A set without conditions holds. While paused, the second pass does not run, so the ordinary
// conditions keep their hit counts and their deltas keep the values from before the pause.
bool cheevos_test_condset(struct cheevos_condset *set, bool *reset)
{
   if (!set || !set->conds)
      return true;
   bool paused = false;
   if (mark_pauses(set))
   {
      test_pass(set, 1, reset, &paused);
      if (paused)
         return false;
   }
   return test_pass(set, 0, reset, &paused);
}

// Only hit counts are cleared; the previous values of delta operands are kept.
bool cheevos_reset_condset(struct cheevos_condset *set)
{
   bool any = false;
   for (unsigned i = 0; i < set->count; i++)
   {
      any = any || set->conds[i].current_hits != 0;
      set->conds[i].current_hits = 0;
   }
   return any;
}

static void reset_condition(struct cheevos_condition *condition)
{
   for (unsigned s = 0; s < condition->count; s++)
      cheevos_reset_condset(&condition->condsets[s]);
}

bool cheevos_test_condition(struct cheevos_condition *condition)
{
   if (!condition->condsets || condition->count == 0)
      return false;
   bool reset = false;
   bool core = cheevos_test_condset(&condition->condsets[0], &reset);
   // With the core group alone there is no alternate to satisfy, so this part counts as met.
   bool alternate = condition->count == 1;
   // Every alternate is tested, so that each counts its hits.
   for (unsigned s = 1; s < condition->count; s++)
      if (cheevos_test_condset(&condition->condsets[s], &reset))
         alternate = true;
   if (reset)
      reset_condition(condition);
   return core && alternate;
}

// Builds a name such as "folder/game-cheevo-12" and hands it to the handler. The text lives on
// this stack frame, so the handler must not keep the pointer after it returns.
static void award_screenshot(const struct settings *s, const struct cheevo *cheevo)
{
   if (!cheevos_screenshot)
      return;
   const char *base = frontend_path_get(FRONTEND_PATH_BASENAME);
   char name[CHEEVOS_SHOT_NAME_SIZE];
   snprintf(name, sizeof(name), "%s/%s-cheevo-%u", s->paths.screenshot_directory, base ? path_basename(base) : "",
            (unsigned)cheevo->id);
   cheevos_screenshot(name);
}

// Clearing the active bit is what keeps the achievement from being awarded again in this mode. A
// softcore award leaves the hardcore bit set, so it can still be earned there.
static void award(const struct settings *s, struct cheevo *cheevo, uint32_t mode)
{
   cheevo->active &= ~mode;
   // Earned in hardcore is earned in softcore too.
   if (mode == CHEEVOS_ACTIVE_HARDCORE)
      cheevo->active &= ~(uint32_t)CHEEVOS_ACTIVE_SOFTCORE;
   char message[CHEEVOS_MESSAGE_SIZE];
   snprintf(message, sizeof(message), "Achievement Unlocked: %s", cheevo->title ? cheevo->title : "");
   runloop_msg_queue_push(message, 0, 120, false);
   runloop_msg_queue_push(cheevo->description ? cheevo->description : "", 0, 180, false);
   struct cheevos_request request = {};
   request.type = CHEEVOS_REQUEST_AWARD;
   request.id = cheevo->id;
   request.hardcore = mode == CHEEVOS_ACTIVE_HARDCORE;
   cheevos_queue_request(&request);
   if (s->bools.cheevos_auto_screenshot)
      award_screenshot(s, cheevo);
}

// Awards on the change from false to true. If last is false and the test holds, the award goes
// out; if last is true, the hits are cleared instead, even when the test still holds. An
// achievement inactive in the current mode is not tested, so its hits, deltas and last stay as
// they were.
void cheevos_test_cheevo_set(struct cheevo *cheevos, unsigned count)
{
   const struct settings *s = config_get_ptr();
   if (!s)
      return;
   uint32_t mode = CHEEVOS_ACTIVE_SOFTCORE;
   if (s->bools.cheevos_hardcore_mode_enable && !cheevos_get_state()->hardcore_paused)
      mode = CHEEVOS_ACTIVE_HARDCORE;
   for (unsigned i = 0; i < count; i++)
   {
      struct cheevo *cheevo = &cheevos[i];
      if (!(cheevo->active & mode))
         continue;
      bool valid = cheevos_test_condition(&cheevo->condition);
      // Requirements that held at the last test must turn false first.
      if (cheevo->last)
         reset_condition(&cheevo->condition);
      else if (valid)
         award(s, cheevo, mode);
      cheevo->last = valid;
   }
}
