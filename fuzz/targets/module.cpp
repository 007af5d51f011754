// Tracker modules (menu music, files a user adds to the mixer): loaded,
// then played for a bounded number of ticks into a tick buffer of exactly
// the size the replayer asks for, at a rate the input's size picks.
#include <vector>

#include "audio/tracker_replay.h"
#include "fuzz/fuzz_targets.h"

int fuzz_module(const uint8_t *data, size_t size)
{
   char error[MODULE_ERROR_SIZE] = "";
   struct module *m = module_load(data, size, error);
   if (!m)
   {
      fuzz_check(error[0] != 0, "module: a refusal without a message");
      return 0;
   }
   fuzz_check(m->num_channels <= 128 && m->num_patterns <= 256 && m->num_instruments <= 256 && m->sequence_len <= 256 &&
                 (m->default_tempo == 0 || m->default_tempo >= 32),
              "module: a count outside its bound");
   // Now and then the high rates, whose cross-fade is the longest.
   static const int rates[] = {8000, 8000, 8000, 192000};
   int rate = rates[size % 4];
   struct replay *r = new_replay(m, rate, (size & 4) != 0);
   fuzz_check(r != NULL, "module: no replay of a loaded module");
   std::vector<int32_t> buffer((size_t)replay_tick_buffer_len(rate));
   int ticks = rate > 48000 ? 8 : 200;
   for (int tick = 0; tick < ticks; tick++)
   {
      int frames = replay_get_audio(r, buffer.data());
      fuzz_check(frames >= 0 && (size_t)frames * 2 <= buffer.size(), "module: a tick longer than its buffer");
   }
   dispose_replay(r);
   module_dispose(m);
   return 0;
}
