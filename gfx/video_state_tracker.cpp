/*
 * Turns a shader preset's imports into named float uniforms, one for each import the caller has
 * room for. state_tracker_init copies the imports into entries, and state_tracker_get_uniform then
 * reads each watched byte or input word, masks and compares it, and derives the value from the
 * history its entry keeps. That history moves only when state_tracker_get_uniform is called, so a
 * change that comes and goes between two calls goes unseen. Entries start zeroed, which makes 0
 * the value a first change is measured against.
 */
#include "gfx/video_state_tracker.h"

#include <stdlib.h>

#include "input/input_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"

struct state_tracker_entry
{
   char id[VIDEO_SHADER_NAME_SIZE];
   enum video_shader_ram_type source;
   uint32_t addr;
   uint16_t mask;
   uint16_t equal;
   enum video_shader_semantic semantic;

   uint32_t last_value;
   uint32_t previous_value;
   uint64_t last_transition;
   uint64_t previous_transition;
   // Change detection for the three transition semantics, while last_value serves
   // CAPTURE_PREVIOUS. An entry has one semantic, so the two never mix.
   uint32_t last_tested;
   uint32_t transition_count;
};

struct state_tracker
{
   struct state_tracker_entry *entries;
   unsigned count;
   // The caller's memory, not a copy: it must stay valid as long as the tracker is used.
   const uint8_t *wram;
   size_t wram_size;
   uint16_t input[2];
};

struct state_tracker *state_tracker_init(const struct state_tracker_info *info)
{
   struct state_tracker *tracker = (struct state_tracker *)calloc(1, sizeof(*tracker));
   if (!tracker)
      return NULL;
   // With no imports entries stays NULL and count 0, so the later loops do nothing.
   if (info->import_count)
   {
      tracker->entries = (struct state_tracker_entry *)calloc(info->import_count, sizeof(*tracker->entries));
      if (!tracker->entries)
      {
         log_error("Allocation of state tracker info failed.\n");
         free(tracker);
         return NULL;
      }
   }
   tracker->count = info->import_count;
   tracker->wram = info->wram;
   // A size of 0 without RAM makes every address fail the bound check in state_tracker_raw, so the
   // NULL pointer is never read.
   tracker->wram_size = info->wram ? info->wram_size : 0;
   for (unsigned i = 0; i < info->import_count; i++)
   {
      const struct video_shader_import *in = &info->imports[i];
      struct state_tracker_entry *e = &tracker->entries[i];
      strlcpy(e->id, in->id, sizeof(e->id));
      e->addr = in->addr;
      e->semantic = in->semantic;
      // A mask of 0 would blank every value, so it stands for no mask at all.
      e->mask = in->mask ? in->mask : 0xFFFF;
      e->equal = in->equal;
      // Any other kind of memory reads as 0.
      e->source = in->ram_type == VIDEO_RAM_WRAM || in->ram_type == VIDEO_RAM_INPUT_SLOT1 ||
                        in->ram_type == VIDEO_RAM_INPUT_SLOT2
                     ? in->ram_type
                     : VIDEO_RAM_NONE;
   }
   return tracker;
}

void state_tracker_free(struct state_tracker *tracker)
{
   if (!tracker)
      return;
   free(tracker->entries);
   free(tracker);
}

static uint32_t state_tracker_raw(const struct state_tracker *tracker, const struct state_tracker_entry *e)
{
   switch (e->source)
   {
      case VIDEO_RAM_WRAM:
         // The address comes from the preset: past the core's RAM it reads 0.
         return e->addr < tracker->wram_size ? tracker->wram[e->addr] : 0;
      case VIDEO_RAM_INPUT_SLOT1:
         return tracker->input[0];
      case VIDEO_RAM_INPUT_SLOT2:
         return tracker->input[1];
      default:
         return 0;
   }
}

unsigned state_tracker_get_uniform(struct state_tracker *tracker, struct state_tracker_uniform *uniforms, unsigned elem,
                                   uint64_t frame_count)
{
   if (!tracker || !uniforms)
      return 0;
   unsigned n = tracker->count;
   if (n > STATE_TRACKER_MAX_UNIFORMS)
      n = STATE_TRACKER_MAX_UNIFORMS;
   if (n > elem)
      n = elem;
   // The input front adds its bits to what the words hold.
   tracker->input[0] = tracker->input[1] = 0;
   input_get_joypad_masks(&tracker->input[0], &tracker->input[1]);
   for (unsigned i = 0; i < n; i++)
   {
      struct state_tracker_entry *e = &tracker->entries[i];
      uint32_t raw = state_tracker_raw(tracker, e);
      uint32_t v = raw & e->mask;
      // An equal of 0 means no comparison. With mask 0x0F and equal 5, a raw 0x35 gives 5, while
      // 0x36 gives 6 and so ends as 0.
      if (e->equal && v != e->equal)
         v = 0;
      float value = 0.0f;
      switch (e->semantic)
      {
         case VIDEO_SEMANTIC_CAPTURE:
            value = (float)v;
            break;
         case VIDEO_SEMANTIC_CAPTURE_PREVIOUS:
            // Values 3, 3, 7 on successive calls report 0, 0, 3: a repeated value leaves the
            // history alone.
            if (v != e->last_value)
            {
               e->previous_value = e->last_value;
               e->last_value = v;
            }
            value = (float)e->previous_value;
            break;
         case VIDEO_SEMANTIC_TRANSITION:
            if (v != e->last_tested)
            {
               e->last_tested = v;
               e->last_transition = frame_count;
            }
            value = (float)e->last_transition;
            break;
         case VIDEO_SEMANTIC_TRANSITION_COUNT:
            if (v != e->last_tested)
            {
               e->last_tested = v;
               e->transition_count++;
            }
            value = (float)e->transition_count;
            break;
         case VIDEO_SEMANTIC_TRANSITION_PREVIOUS:
            // With changes at frames 100 and 250, the first reports 0 and the second reports 100.
            if (v != e->last_tested)
            {
               e->last_tested = v;
               e->previous_transition = e->last_transition;
               e->last_transition = frame_count;
            }
            value = (float)e->previous_transition;
            break;
         default: // scripts compute nothing here
            break;
      }
      strlcpy(uniforms[i].id, e->id, sizeof(uniforms[i].id));
      uniforms[i].value = value;
   }
   return n;
}
