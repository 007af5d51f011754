#include "cheat_manager.h"

#include <stdio.h>
#include <stdlib.h>

#include "core.h"
#include "kelora-common/log/log.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "runloop.h"

enum
{
   CHEAT_DEFAULT_SEARCH_SIZE = 3
};

static struct cheat_state cheat_state = [] {
   struct cheat_state state = {};
   state.search_size = CHEAT_DEFAULT_SEARCH_SIZE;
   return state;
}();
bool cheats_active;
bool cheats_used;

struct cheat_state *cheat_manager_get_state(void)
{
   return &cheat_state;
}

void cheat_manager_state_free(void)
{
   for (unsigned i = 0; cheat_state.cheats && i < cheat_state.count; i++)
   {
      free(cheat_state.cheats[i].desc);
      free(cheat_state.cheats[i].code);
   }
   free(cheat_state.cheats);
   free(cheat_state.previous_values);
   free(cheat_state.match_bits);
   free(cheat_state.block_pointers);
   free(cheat_state.block_sizes);
   cheat_state.cheats = NULL;
   cheat_state.previous_values = NULL;
   cheat_state.match_bits = NULL;
   cheat_state.block_pointers = NULL;
   cheat_state.block_sizes = NULL;
   cheat_state.count = 0;
   cheat_state.capacity = 0;
   cheat_state.total_memory_size = 0;
   cheat_state.first_block = NULL;
   cheat_state.block_count = 0;
   cheat_state.memory_ready = false;
   cheat_state.search_ready = false;
}

void cheat_manager_alloc(unsigned n)
{
   cheat_manager_state_free();
   cheat_state.search_size = CHEAT_DEFAULT_SEARCH_SIZE;
   cheat_state.cheats = (struct cheat_record *)calloc(n ? n : 1, sizeof(struct cheat_record));
   if (!cheat_state.cheats)
      return;
   for (unsigned i = 0; i < n; i++)
   {
      cheat_state.cheats[i].repeat_count = 1;
      cheat_state.cheats[i].repeat_add_to_address = 1;
   }
   cheat_state.count = cheat_state.capacity = n;
}

void cheat_manager_apply_cheats(void)
{
   if (!cheat_state.cheats)
      return;
   struct core_api_table *core = core_api_table_ptr();
   if (core->cheat_reset)
      core->cheat_reset();
   unsigned index = 0;
   for (unsigned i = 0; i < cheat_state.count; i++)
   {
      const struct cheat_record *cheat = &cheat_state.cheats[i];
      if (!cheat->enable || cheat->handler != CHEAT_HANDLER_CORE)
         continue;
      // An enabled core cheat without a code still takes its number.
      unsigned number = index++;
      if (cheat->code && cheat->code[0] && core->cheat_set)
         core->cheat_set(number, true, cheat->code);
   }
   if (cheat_state.count)
   {
      runloop_msg_queue_push(msg_text_get(MSG_APPLYING_CHEAT), 1, 180, true);
      log_info("%s\n", msg_text_get(MSG_APPLYING_CHEAT));
   }
   cheats_active = index != 0;
   cheats_used = cheats_used || cheats_active;
}

void cheat_manager_toggle_msg(const struct cheat_state *state, unsigned index)
{
   if (!state->cheats || !state->count || index >= state->count)
      return;
   const struct cheat_record *cheat = &state->cheats[index];
   const char *what = cheat->desc ? cheat->desc : cheat->code;
   char text[256];
   snprintf(text, sizeof(text), "Cheat: #%u [%s]: %s", index, cheat->enable ? "ON" : "OFF", what ? what : "");
   runloop_msg_queue_push(text, 1, 180, true);
   log_info("%s\n", text);
}

// The memory search comes with the cheat search; until then no search
// runs, so there is no match to act on.
void cheat_manager_match_action(enum cheat_match_action_type, unsigned, unsigned *, unsigned *, unsigned *, unsigned *)
{
}
