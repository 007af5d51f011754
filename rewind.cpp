#include "rewind.h"

#include <stdlib.h>
#include <string.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "audio/audio_front.h"
#include "core/core.h"
#include "core/core_environment.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "movie.h"
#include "network/netplay/netplay.h"

// --- The delta ------------------------------------------------------------

// A copy record holds at most this many words; a skip this long or longer
// needs a long skip record.
enum
{
   DELTA_RUN_MAX = 65535,
   DELTA_LONG_SKIP = 65536
};

static uint32_t delta_pair(const uint16_t *words)
{
   uint32_t pair;
   memcpy(&pair, words, sizeof(pair));
   return pair;
}

static uint8_t *delta_put(uint8_t *out, uint16_t word)
{
   memcpy(out, &word, sizeof(word));
   return out + sizeof(word);
}

static const uint8_t *delta_get(const uint8_t *in, uint16_t *word)
{
   memcpy(word, in, sizeof(*word));
   return in + sizeof(*word);
}

// Runs are mostly a few words long: a loop beats a call.
static void delta_copy(uint8_t *to, const uint8_t *from, size_t words)
{
   for (size_t i = 0; i < words * sizeof(uint16_t); i++)
      to[i] = from[i];
}

// Equal words from pos on: sixteen bytes at a time, the states being
// mostly equal, then the word that differs.
static size_t delta_count_equal(const uint16_t *a, const uint16_t *b, size_t pos, size_t words)
{
   size_t i = pos;
#ifdef __SSE2__
   for (; i + 8 <= words; i += 8)
   {
      __m128i x = _mm_loadu_si128((const __m128i *)(a + i));
      __m128i y = _mm_loadu_si128((const __m128i *)(b + i));
      unsigned equal = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi16(x, y));
      if (equal != 0xFFFF)
         return i + (size_t)__builtin_ctz(~equal) / 2 - pos;
   }
#endif
   while (i < words && a[i] == b[i])
      i++;
   return i - pos;
}

// The end of the changed run that starts at start (a differing word): up
// to the next aligned pair that is equal in both blocks, without its last
// word when that one is equal, at most DELTA_RUN_MAX words.
static size_t delta_changed_end(const uint16_t *a, const uint16_t *b, size_t start, size_t words)
{
   size_t j = start + (start & 1);
   while (j < words && j - start < DELTA_RUN_MAX)
   {
      if (j + 1 < words)
      {
         if (delta_pair(a + j) == delta_pair(b + j))
            break;
         j += 2;
      }
      else if (a[j] == b[j])
         break;
      else
         j++;
   }
   if (j - start > DELTA_RUN_MAX)
      j = start + DELTA_RUN_MAX;
   if (j - 1 > start && a[j - 1] == b[j - 1])
      j--;
   return j;
}

size_t delta_encode(const uint16_t *older, const uint16_t *newer, size_t words, uint8_t *out)
{
   uint8_t *at = out;
   size_t pos = 0;
   for (;;)
   {
      size_t skip = delta_count_equal(older, newer, pos, words);
      pos += skip;
      if (pos >= words)
         break;
      if (skip >= DELTA_LONG_SKIP)
      {
         at = delta_put(at, 0);
         at = delta_put(at, (uint16_t)(skip & 0xFFFF));
         at = delta_put(at, (uint16_t)(skip >> 16));
         skip = 0;
      }
      size_t end = delta_changed_end(older, newer, pos, words);
      at = delta_put(at, (uint16_t)(end - pos));
      at = delta_put(at, (uint16_t)skip);
      delta_copy(at, (const uint8_t *)(older + pos), end - pos);
      at += (end - pos) * sizeof(uint16_t);
      pos = end;
   }
   for (int i = 0; i < 3; i++)
      at = delta_put(at, 0);
   return (size_t)(at - out);
}

void delta_apply(uint16_t *block, const uint8_t *delta)
{
   size_t pos = 0;
   for (;;)
   {
      uint16_t count, low, high;
      delta = delta_get(delta, &count);
      if (count)
      {
         delta = delta_get(delta, &low);
         pos += low;
         delta_copy((uint8_t *)(block + pos), delta, count);
         delta += count * sizeof(uint16_t);
         pos += count;
         continue;
      }
      delta = delta_get(delta, &low);
      delta = delta_get(delta, &high);
      size_t skip = (size_t)low | (size_t)high << 16;
      if (!skip)
         return;
      pos += skip;
   }
}

// --- The ring -------------------------------------------------------------

// An entry: the offset of the next entry (4 bytes), the delta, the offset
// of this entry (4 bytes). When the ring wraps, the last entry's back
// link goes to offset 0 and the next entry starts at 4.
struct state_manager
{
   uint8_t *ring;
   size_t capacity;
   size_t head; // where the next entry goes
   size_t tail; // the oldest entry
   uint16_t *this_block;
   uint16_t *next_block;
   size_t block_size; // the state size rounded up to even
   size_t max_entry_size;
   size_t entries;
   bool this_valid; // this_block holds the newest pushed state
   bool filled;     // a state was ever pushed
};

enum
{
   RING_LINK = 4
};

static size_t ring_link(const struct state_manager *state, size_t at)
{
   uint32_t link;
   memcpy(&link, state->ring + at, sizeof(link));
   return link;
}

static void ring_set_link(struct state_manager *state, size_t at, size_t value)
{
   uint32_t link = (uint32_t)value;
   memcpy(state->ring + at, &link, sizeof(link));
}

size_t state_manager_max_entry_size(size_t state_size)
{
   size_t block_size = (state_size + 1) & ~(size_t)1;
   return block_size + 4 * ((state_size + 131069) / 131070) + 14;
}

struct state_manager *state_manager_new(size_t state_size, size_t capacity)
{
   // The links are 32 bits.
   if (!state_size || capacity > UINT32_MAX)
      return NULL;
   struct state_manager *state = (struct state_manager *)calloc(1, sizeof(*state));
   if (!state)
      return NULL;
   state->block_size = (state_size + 1) & ~(size_t)1;
   state->max_entry_size = state_manager_max_entry_size(state_size);
   state->capacity = capacity;
   state->ring = (uint8_t *)malloc(capacity ? capacity : 1);
   state->this_block = (uint16_t *)calloc(1, state->block_size);
   state->next_block = (uint16_t *)calloc(1, state->block_size);
   if (!state->ring || !state->this_block || !state->next_block)
   {
      state_manager_free(state);
      return NULL;
   }
   state->head = RING_LINK;
   state->tail = RING_LINK;
   return state;
}

void state_manager_free(struct state_manager *state)
{
   if (!state)
      return;
   free(state->ring);
   free(state->this_block);
   free(state->next_block);
   free(state);
}

bool state_manager_pop(struct state_manager *state, const void **data)
{
   *data = state->filled ? state->this_block : NULL;
   if (state->this_valid)
   {
      state->this_valid = false;
      state->entries--;
      return true;
   }
   if (state->head == state->tail)
      return false;
   state->head = ring_link(state, state->head - RING_LINK);
   delta_apply(state->this_block, state->ring + state->head + RING_LINK);
   state->entries--;
   return true;
}

void *state_manager_push_where(struct state_manager *state)
{
   if (!state->this_valid)
   {
      const void *ignored;
      if (state_manager_pop(state, &ignored))
      {
         state->this_valid = true;
         state->entries++;
      }
   }
   return state->next_block;
}

static void state_manager_swap(struct state_manager *state)
{
   uint16_t *swap = state->this_block;
   state->this_block = state->next_block;
   state->next_block = swap;
   state->entries++;
}

void state_manager_push(struct state_manager *state)
{
   if (!state->this_valid)
   {
      state->this_valid = true;
      state->filled = true;
      state_manager_swap(state);
      return;
   }
   if (state->capacity < state->max_entry_size + RING_LINK)
      return;
   for (;;)
   {
      size_t free_room = (state->tail + state->capacity - RING_LINK - 1 - state->head) % state->capacity + 1;
      if (free_room > state->max_entry_size)
         break;
      state->tail = ring_link(state, state->tail);
      state->entries--;
   }
   size_t delta = state->head + RING_LINK;
   size_t end = delta + delta_encode(state->this_block, state->next_block, state->block_size / 2, state->ring + delta);
   if (end + state->max_entry_size > state->capacity)
   {
      // The next entry would not fit behind this one: it starts at the
      // front, over the oldest entry when that one is there.
      end = 0;
      if (state->tail == RING_LINK)
      {
         state->tail = ring_link(state, state->tail);
         state->entries--;
      }
   }
   ring_set_link(state, end, state->head);
   ring_set_link(state, state->head, end + RING_LINK);
   state->head = end + RING_LINK;
   state_manager_swap(state);
}

size_t state_manager_entries(const struct state_manager *state)
{
   return state->entries;
}

// --- Rewinding ------------------------------------------------------------

static struct
{
   struct state_manager *manager;
   size_t state_size;
   size_t buffer_size;
   unsigned counter;
   bool rewinding;          // the coming (or last) frame runs backwards
   bool callbacks_reversed; // the core has the reversing audio callbacks
   bool serialize_failed;   // logged once per history
} rewind_st;

static void rewind_set_audio_callbacks(bool reversed)
{
   if (reversed == rewind_st.callbacks_reversed)
      return;
   struct core_api_table *core = core_api_table_ptr();
   struct core_callbacks *callbacks = core_callbacks_ptr();
   callbacks->sample_cb = reversed ? audio_driver_sample_rewind : audio_driver_sample;
   callbacks->sample_batch_cb = reversed ? audio_driver_sample_batch_rewind : audio_driver_sample_batch;
   if (core->set_audio_sample)
      core->set_audio_sample(callbacks->sample_cb);
   if (core->set_audio_sample_batch)
      core->set_audio_sample_batch(callbacks->sample_batch_cb);
   rewind_st.callbacks_reversed = reversed;
}

// Records the current state. A core whose state size changed gets a new
// history; a state the core failed to write is never recorded.
static void rewind_push(void)
{
   struct core_api_table *core = core_api_table_ptr();
   size_t size = core->serialize_size ? core->serialize_size() : 0;
   if (size != rewind_st.state_size)
   {
      size_t buffer_size = rewind_st.buffer_size;
      log_info("Rewind: the state size changed from %u to %u bytes; the history starts again.\n",
               (unsigned)rewind_st.state_size, (unsigned)size);
      rewind_deinit();
      rewind_init(buffer_size);
      return;
   }
   void *where = state_manager_push_where(rewind_st.manager);
   if (!core->serialize || !core->serialize(where, size))
   {
      if (!rewind_st.serialize_failed)
         log_warn("Rewind: the core failed to save its state; such frames are left out of the history.\n");
      rewind_st.serialize_failed = true;
      return;
   }
   state_manager_push(rewind_st.manager);
}

bool rewind_init(size_t buffer_size)
{
   if (rewind_st.manager)
      return true;
   core_set_stop_hook(CORE_STOP_REWIND, rewind_deinit);
   struct core_api_table *core = core_api_table_ptr();
   if (core_environment_audio_callback_ptr()->callback)
   {
      log_error("%s.\n", msg_text_get(MSG_REWIND_INIT_FAILED_THREADED_AUDIO));
      return false;
   }
   size_t size = core->serialize_size ? core->serialize_size() : 0;
   if (!size)
   {
      log_error("%s.\n", msg_text_get(MSG_REWIND_INIT_FAILED));
      return false;
   }
   log_info("%s: %u MB\n", msg_text_get(MSG_INIT_REWIND_BUFFER_SIZE), (unsigned)(buffer_size / 1000000));
   rewind_st.manager = state_manager_new(size, buffer_size);
   if (!rewind_st.manager)
   {
      log_warn("%s.\n", msg_text_get(MSG_REWIND_INIT_FAILED));
      return false;
   }
   rewind_st.state_size = size;
   rewind_st.buffer_size = buffer_size;
   rewind_st.counter = 0;
   rewind_st.serialize_failed = false;
   rewind_push();
   return true;
}

void rewind_deinit(void)
{
   state_manager_free(rewind_st.manager);
   rewind_st.manager = NULL;
   rewind_st.state_size = 0;
   rewind_st.rewinding = false;
   rewind_set_audio_callbacks(false);
}

bool rewind_is_inited(void)
{
   return rewind_st.manager != NULL;
}

bool rewind_is_rewinding(void)
{
   return rewind_st.rewinding;
}

// The reversed sound of the last frame goes out.
static void rewind_audio_flush(void)
{
   struct audio_driver_state *audio = audio_driver_state_get_ptr();
   if (!audio->rewind_buf)
      return;
   audio_driver_flush(audio->rewind_buf + audio->rewind_ptr, audio->rewind_size - audio->rewind_ptr);
   audio->rewind_ptr = audio->rewind_size;
}

// The samples still waiting for output go into the rewind buffer first,
// the earliest stereo frame at its end.
static void rewind_audio_begin(void)
{
   struct audio_driver_state *audio = audio_driver_state_get_ptr();
   if (!audio->rewind_buf)
      return;
   audio->rewind_ptr = audio->rewind_size;
   for (size_t i = 0; i + 1 < audio->data_ptr && audio->rewind_ptr >= 2; i += 2)
   {
      audio->rewind_buf[--audio->rewind_ptr] = audio->output_samples_conv_buf[i + 1];
      audio->rewind_buf[--audio->rewind_ptr] = audio->output_samples_conv_buf[i];
   }
   audio->data_ptr = 0;
}

// Puts a popped state back into the core, telling netplay.
static void rewind_restore(const void *state)
{
   struct core_api_table *core = core_api_table_ptr();
   if (state && core->unserialize && core->unserialize(state, rewind_st.state_size))
   {
      struct netplay_state_data loaded = {state, rewind_st.state_size};
      netplay_driver_ctl(NETPLAY_CTL_STATE_LOADED, &loaded);
   }
}

static bool rewind_step_back(bool was_rewinding, bool paused, char *msg, size_t size, unsigned *duration)
{
   const void *state = NULL;
   if (state_manager_pop(rewind_st.manager, &state))
   {
      if (!was_rewinding)
         netplay_driver_ctl(NETPLAY_CTL_DESYNC_BEGIN, NULL);
      rewind_st.rewinding = true;
      rewind_audio_begin();
      strlcpy(msg, msg_text_get(MSG_REWINDING), size);
      *duration = paused ? 1 : 30;
      rewind_restore(state);
      if (movie_ctl(MOVIE_CTL_IS_ACTIVE, NULL))
         movie_ctl(MOVIE_CTL_FRAME_BACK, NULL);
      return true;
   }
   rewind_restore(state);
   if (was_rewinding)
      netplay_driver_ctl(NETPLAY_CTL_DESYNC_END, NULL);
   strlcpy(msg, msg_text_get(MSG_REWIND_REACHED_END), size);
   *duration = 30;
   return true;
}

bool rewind_check(bool pressed, unsigned granularity, bool paused, char *msg, size_t size, unsigned *duration)
{
   bool was_rewinding = rewind_st.rewinding;
   if (was_rewinding)
   {
      rewind_audio_flush();
      rewind_st.rewinding = false;
   }
   if (!rewind_st.manager)
      return false;

   bool stepped = false;
   if (pressed)
      stepped = rewind_step_back(was_rewinding, paused, msg, size, duration);
   else
   {
      if (was_rewinding)
         netplay_driver_ctl(NETPLAY_CTL_DESYNC_END, NULL);
      rewind_st.counter = (rewind_st.counter + 1) % (granularity ? granularity : 1);
      if (rewind_st.counter == 0 || movie_ctl(MOVIE_CTL_IS_ACTIVE, NULL))
         rewind_push();
   }
   // A state-size change may have left no history behind.
   rewind_set_audio_callbacks(rewind_st.rewinding);
   return stepped;
}
