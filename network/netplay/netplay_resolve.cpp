/*
 * Turns the inputs of several clients into the one input the core sees, and repairs the past when
 * real input contradicts a guess. After each frame netplay_sync_after_frame advances the
 * positions, re-resolves frames whose input has since arrived, and replays from the first one that
 * changed. CRC checks run on frames with complete input and may lead a client to ask for a new
 * state. Finally the pace is adjusted by fast-forwarding or by asking peers to wait. Everything
 * shares the session's ring of frame slots and its positions: other (settled up to here), unread,
 * run, self and replay.
 */
#include "network/netplay/netplay_resolve.h"

#include <stdlib.h>
#include <string.h>

#include "content/autosave.h"
#include "core/core.h"
#include "kelora-common/log/log.h"
#include "network/netplay/netplay_peers.h"
#include "network/netplay/netplay_platform.h"
#include "network/netplay/netplay_protocol.h"
#include "network/netplay/netplay_state.h"
#include "runloop_iterate.h"

enum
{
   NETPLAY_DEVICE_TYPE_MOUSE = 2,
   NETPLAY_DEVICE_TYPE_KEYBOARD = 3,
   NETPLAY_DEVICE_TYPE_LIGHTGUN = 4,
   NETPLAY_DEVICE_TYPE_ANALOG = 5,
   // Joypad and analog direction buttons: a guess keeps its own.
   NETPLAY_DIRECTION_BITS = 0xF0,
   // Catching up starts when this far behind and not closing in ...
   NETPLAY_CATCH_UP_FRAMES = 3,
   // ... within this long.
   NETPLAY_CATCH_UP_USEC = 500000,
   // A peer this far ahead is asked to wait, once per this many frames.
   NETPLAY_STALL_REQUEST_FRAMES = 3,
   NETPLAY_STALL_REQUEST_EVERY = 120
};

static uint32_t netplay_device_type(const struct netplay_session *session, unsigned device)
{
   return session->config_devices[device] & 0xFF;
}

// A client number that fits a 32-bit client set (a slave's own entries
// go by a number past it).
static bool netplay_client_in_sets(uint32_t client)
{
   return client < NETPLAY_MAX_CLIENTS;
}

// The clients with a used real entry of size for device.
static uint32_t netplay_real_clients(struct netplay_delta_frame *slot, unsigned device, uint32_t size)
{
   uint32_t clients = 0;
   for (struct netplay_input_entry *entry = slot->real[device]; entry; entry = entry->next)
      if (entry->used && entry->size == size && netplay_client_in_sets(entry->client))
         clients |= 1u << entry->client;
   return clients;
}

static struct netplay_input_entry *netplay_used_entry(struct netplay_input_entry *head, uint32_t client, uint32_t size)
{
   // The client's first used entry decides: if its size is wrong the answer is NULL, and later
   // entries are not searched.
   for (struct netplay_input_entry *entry = head; entry; entry = entry->next)
      if (entry->used && entry->client == client)
         return entry->size == size ? entry : NULL;
   return NULL;
}

// The input of client that counts for a merge: its real one, else, while
// its real input has not come, its guess.
static struct netplay_input_entry *netplay_merge_input(struct netplay_session *session,
                                                       struct netplay_delta_frame *slot, unsigned device,
                                                       uint32_t client, uint32_t size)
{
   struct netplay_input_entry *entry = netplay_used_entry(slot->real[device], client, size);
   if (entry)
      return entry;
   // The read position is the next frame expected from the client. With it at 100, a missing entry
   // for frame 99 means the client gave none, so no guess may stand in; for frame 100 a guess is
   // allowed.
   if (slot->frame >= session->read[client].frame)
      return netplay_used_entry(slot->simulated[device], client, size);
   return NULL;
}

// Keyboards share every word bit by bit; other devices their first word.
static uint32_t netplay_digital_mask(uint32_t type, uint32_t word)
{
   if (type == NETPLAY_DEVICE_TYPE_KEYBOARD)
      return 0xFFFFFFFFu;
   return word == 0 ? 0xFFFFFFFFu : 0;
}

// Merges the button words of the given clients, plus any with real input in the slot, into
// resolved. The result is ORed in, so the caller must have zeroed resolved first. A mode that is
// neither vote nor XOR merges by OR.
void netplay_merge_buttons(struct netplay_session *session, struct netplay_delta_frame *slot, unsigned device,
                           struct netplay_input_entry *resolved, uint32_t clients)
{
   uint32_t size = resolved->size;
   uint32_t type = netplay_device_type(session, device);
   uint8_t mode = session->device_share_modes[device] & NETPLAY_SHARE_DIGITAL_BITS;
   clients |= netplay_real_clients(slot, device, size);
   struct netplay_input_entry *inputs[NETPLAY_MAX_CLIENTS];
   uint32_t counted = 0;
   for (uint32_t client = 0; client < NETPLAY_MAX_CLIENTS; client++)
      if (clients & (1u << client))
      {
         struct netplay_input_entry *input = netplay_merge_input(session, slot, device, client, size);
         if (input)
            inputs[counted++] = input;
      }
   for (uint32_t word = 0; word < size; word++)
   {
      uint32_t mask = netplay_digital_mask(type, word);
      if (!mask)
         continue;
      uint32_t result = 0;
      if (mode == NETPLAY_SHARE_DIGITAL_VOTE)
      {
         for (unsigned bit = 0; bit < 32; bit++)
         {
            if (!(mask & (1u << bit)))
               continue;
            uint32_t votes = 0;
            for (uint32_t i = 0; i < counted; i++)
               votes += (inputs[i]->words[word] >> bit) & 1;
            // A strict majority of the clients that have input is needed: 2 of 3 set the bit (2 >
            // 1), but 2 of 4 do not, and of two clients both must press.
            if (votes > counted / 2)
               result |= 1u << bit;
         }
      }
      else
      {
         for (uint32_t i = 0; i < counted; i++)
         {
            uint32_t bits = inputs[i]->words[word] & mask;
            result = mode == NETPLAY_SHARE_DIGITAL_XOR ? result ^ bits : result | bits;
         }
      }
      resolved->words[word] |= result & mask;
   }
}

// Merges one signed 16-bit axis, the low half of the word with shift 0 or the high half with shift
// 16. It too ORs into resolved, so that half must be zero beforehand. Any mode but average takes
// the largest deflection.
void netplay_merge_axis(struct netplay_session *session, struct netplay_delta_frame *slot, unsigned device,
                        struct netplay_input_entry *resolved, uint32_t clients, uint32_t word, unsigned shift)
{
   uint32_t size = resolved->size;
   uint8_t mode = session->device_share_modes[device] & NETPLAY_SHARE_ANALOG_BITS;
   clients |= netplay_real_clients(slot, device, size);
   int32_t sum = 0, counted = 0, largest = 0;
   for (uint32_t client = 0; client < NETPLAY_MAX_CLIENTS; client++)
   {
      if (!(clients & (1u << client)))
         continue;
      struct netplay_input_entry *input = netplay_merge_input(session, slot, device, client, size);
      if (!input || word >= input->size)
         continue;
      // The cast through int16_t restores the sign, so a half of 0xFFFE counts as -2 and not as
      // 65534.
      int32_t value = (int16_t)(uint16_t)(input->words[word] >> shift);
      sum += value;
      counted++;
      // On equal deflection the positive value wins, so -5000 and 5000 give 5000 whatever the
      // order of the clients. Every peer has to reach the same result.
      if (abs(value) > abs(largest) || (abs(value) == abs(largest) && value > largest))
         largest = value;
   }
   int32_t value = largest;
   // The division drops the fraction toward zero: 100 and -33 average to 33. Without any input the
   // axis is 0.
   if (mode == NETPLAY_SHARE_ANALOG_AVERAGE)
      value = counted ? sum / counted : 0;
   // The mask cuts the sign extension off, so a negative value in the low half cannot spill into
   // the high one; -2 with shift 16 becomes 0xFFFE0000.
   resolved->words[word] |= ((uint32_t)value & 0xFFFF) << shift;
}

// The guess of client for slot: its last real input (the frame before its
// read position), direction buttons kept when resimulating a pad. NULL
// when there is nothing to guess from.
static struct netplay_input_entry *netplay_guess(struct netplay_session *session, struct netplay_delta_frame *slot,
                                                 unsigned device, uint32_t client, uint32_t size, bool resimulate)
{
   struct netplay_input_entry *guess = netplay_input_entry_get(&slot->simulated[device], client, size, false, false);
   if (!guess)
      return NULL;
   // The read slot is still waiting for input, so the newest real input lies one slot before it.
   struct netplay_delta_frame *last = &session->frames[netplay_prev_slot(session, session->read[client].slot)];
   struct netplay_input_entry *real = netplay_used_entry(last->real[device], client, size);
   if (!real)
      return NULL;
   uint32_t type = netplay_device_type(session, device);
   // On a resimulation, bits 0xF0 of the first word stay as guessed earlier and the other bits
   // follow the real input: real 0x0101 with an old guess of 0x0040 gives 0x0141. Later words are
   // left alone. A first guess, or another device type, copies every word.
   if (resimulate && (type == 1 || type == NETPLAY_DEVICE_TYPE_ANALOG))
      guess->words[0] =
         (real->words[0] & ~(uint32_t)NETPLAY_DIRECTION_BITS) | (guess->words[0] & NETPLAY_DIRECTION_BITS);
   else
      memcpy(guess->words, real->words, size * sizeof(uint32_t));
   return guess;
}

// Drops leading resolved entries that are not client 0's of size (left
// from another device type).
static void netplay_trim_resolved(struct netplay_input_entry **head, uint32_t size)
{
   while (*head && ((*head)->size != size || (*head)->client != 0))
   {
      struct netplay_input_entry *next = (*head)->next;
      free(*head);
      *head = next;
   }
}

// Resolves one device in the slot and returns whether the core's input differs from what the slot
// held before. That answer is what triggers a replay, so it is found by comparing words and not by
// whether new input came. A device without input words, or a failed allocation, gives false.
static bool netplay_resolve_device(struct netplay_session *session, struct netplay_delta_frame *slot, unsigned device,
                                   bool resimulate)
{
   uint32_t size = netplay_device_input_words(session->config_devices[device]);
   if (!size)
      return false;
   uint32_t clients = (session->device_clients[device] | netplay_real_clients(slot, device, size));
   uint32_t counted = 0;
   struct netplay_input_entry *last = NULL;
   for (uint32_t client = 0; client < NETPLAY_MAX_CLIENTS; client++)
   {
      if (!(clients & (1u << client)))
         continue;
      struct netplay_input_entry *input = netplay_used_entry(slot->real[device], client, size);
      // Guesses are made here, ahead of the merging, which only looks up entries that already
      // exist.
      if (!input && slot->frame >= session->read[client].frame)
         input = netplay_guess(session, slot, device, client, size, resimulate);
      if (!input)
         continue;
      counted++;
      last = input;
   }
   netplay_trim_resolved(&slot->resolved[device], size);
   struct netplay_input_entry *resolved = netplay_input_entry_get(&slot->resolved[device], 0, size, false, false);
   if (!resolved)
      return false;
   bool changed = false;
   // A single contributor is copied whole, whatever the share mode.
   if (counted == 1)
   {
      changed = memcmp(resolved->words, last->words, size * sizeof(uint32_t)) != 0;
      memcpy(resolved->words, last->words, size * sizeof(uint32_t));
   }
   else if (counted > 1)
   {
      // The entry under client 1 serves as scratch space for the previous result, since the merge
      // needs resolved zeroed but the comparison afterwards needs the old words.
      struct netplay_input_entry *before = netplay_input_entry_get(&slot->resolved[device], 1, size, false, false);
      if (!before)
         return false;
      memcpy(before->words, resolved->words, size * sizeof(uint32_t));
      memset(resolved->words, 0, size * sizeof(uint32_t));
      netplay_merge_buttons(session, slot, device, resolved, clients);
      uint32_t type = netplay_device_type(session, device);
      if (type == NETPLAY_DEVICE_TYPE_MOUSE || type == NETPLAY_DEVICE_TYPE_LIGHTGUN ||
          type == NETPLAY_DEVICE_TYPE_ANALOG)
      {
         // Word 1 packs two axes, one in each half; an analog pad has a second pair in word 2.
         netplay_merge_axis(session, slot, device, resolved, clients, 1, 0);
         netplay_merge_axis(session, slot, device, resolved, clients, 1, 16);
      }
      if (type == NETPLAY_DEVICE_TYPE_ANALOG)
      {
         netplay_merge_axis(session, slot, device, resolved, clients, 2, 0);
         netplay_merge_axis(session, slot, device, resolved, clients, 2, 16);
      }
      changed = memcmp(before->words, resolved->words, size * sizeof(uint32_t)) != 0;
   }
   else
   {
      // Nobody contributes, so leftover input is cleared, which counts as a change only if
      // something was set.
      for (uint32_t w = 0; w < size; w++)
         if (resolved->words[w])
         {
            resolved->words[w] = 0;
            changed = true;
         }
   }
   return changed;
}

bool netplay_resolve_frame(struct netplay_session *session, struct netplay_delta_frame *slot, bool resimulate)
{
   bool changed = false;
   // No early exit on a change: the remaining devices must be resolved too before the core reads
   // the slot.
   for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
      if (netplay_resolve_device(session, slot, device, resimulate))
         changed = true;
   return changed;
}

void netplay_frame_crc_check(struct netplay_session *session, struct netplay_delta_frame *slot)
{
   if (session->is_server)
   {
      if (session->check_frames == 0)
         return;
      // The sign does not affect how often the server sends: 600 and -600 both pick frames 0, 600,
      // 1200 and so on. On a client a negative value means that mismatches are only logged.
      uint32_t every = (uint32_t)abs(session->check_frames);
      if (slot->frame % every != 0)
         return;
      slot->crc = netplay_delta_frame_crc(session, slot);
      uint32_t payload[2] = {netplay_be32(slot->frame), netplay_be32(slot->crc)};
      netplay_broadcast_cmd(session, NULL, NETPLAY_CMD_CRC, payload, sizeof(payload));
      return;
   }
   // A crc of 0 stands for none to compare with, and once crcs_valid is cleared this client skips
   // every further check.
   if (!slot->crc || !session->crcs_valid)
      return;
   if (netplay_delta_frame_crc(session, slot) == slot->crc)
   {
      // One match proves that this core's states are comparable, so from now on a mismatch counts
      // as a real desync.
      session->crc_validity_checked = true;
      return;
   }
   // A core whose states differ from the first check on has CRCs that
   // mean nothing.
   if (!session->crc_validity_checked)
      session->crcs_valid = false;
   else if (session->check_frames < 0)
      log_error("Netplay CRCs mismatch!\n");
   else
      netplay_ask_for_state(session);
}

static void netplay_run_core_frame(void)
{
   // The autosave locks are held for the whole frame, so nothing that takes them can run while the
   // core changes its memory.
   autosave_lock_all();
   core_run();
   autosave_unlock_all();
}

static void netplay_set_fast_forward(struct netplay_session *session, bool on)
{
   // The flag is kept even without a callback, as netplay_catch_up relies on it to know when to
   // stop.
   session->catch_up = on;
   if (session->set_fast_forward)
      session->set_fast_forward(on);
}

// The frames from replay to run again, from the state of replay's slot,
// with the input now known; output is dropped meanwhile.
static void netplay_replay(struct netplay_session *session)
{
   const struct core_api_table *core = core_api_table_ptr();
   const struct netplay_platform_ops *ops = netplay_platform();
   session->is_replay = true;
   // The frame before is run once only for its input, so that the core sees changes against the
   // right keys. Its effect on the machine is undone by the state loaded below, so this must come
   // first.
   if (session->have_updown_device)
   {
      // Key-up and key-down reach the core only as changes from the frame
      // before.
      struct netplay_position here = session->replay;
      session->replay.slot = netplay_prev_slot(session, here.slot);
      session->replay.frame = here.frame - 1;
      netplay_run_core_frame();
      session->replay = here;
   }
   if (session->quirks & NETPLAY_QUIRK_INITIALIZATION)
      netplay_state_buffers_wait_init(session);
   // A slot holds the state from before its frame ran, so loading it puts the core right at the
   // start of the first frame to repeat. A failed load is logged and the replay goes on from
   // whatever state the core has.
   struct netplay_delta_frame *from = &session->frames[session->replay.slot];
   if (!from->state || !core->unserialize || !core->unserialize(from->state, session->state_size))
      log_error("Netplay savestate loading failed: Prepare for desync!\n");
   while (session->replay.frame < session->run.frame)
   {
      uint64_t start = ops->now_usec();
      struct netplay_delta_frame *slot = &session->frames[session->replay.slot];
      if (slot->state)
      {
         // The slot's state is saved again before the frame runs, because the old one may stem
         // from wrong input. Clearing it first keeps stale bytes out of whatever the core does not
         // write.
         memset(slot->state, 0, session->state_size);
         if (core->serialize)
            core->serialize(slot->state, session->state_size);
      }
      // Only states reached with complete input are worth checking. The check follows the save,
      // since the CRC is taken from the slot.
      if (session->replay.frame < session->unread.frame)
         netplay_frame_crc_check(session, slot);
      netplay_resolve_frame(session, slot, true);
      netplay_run_core_frame();
      netplay_position_next(session, &session->replay);
      uint64_t elapsed = ops->now_usec() - start;
      // The run times form a ring with a running sum: the oldest value leaves the sum before its
      // place is overwritten.
      session->frame_run_time_sum -= session->frame_run_time[session->frame_run_time_pos];
      session->frame_run_time[session->frame_run_time_pos] = elapsed;
      session->frame_run_time_sum += elapsed;
      session->frame_run_time_pos = (session->frame_run_time_pos + 1) % NETPLAY_FRAME_RUN_TIME_WINDOW;
   }
   session->frame_run_time_avg = session->frame_run_time_sum / NETPLAY_FRAME_RUN_TIME_WINDOW;
   // Takes the earlier position, as a frame is settled only if it has run with everyone's input.
   // With unread at 104 and run at 106, other becomes 104, and frames 104 and 105 stay open to
   // correction.
   session->other = session->unread.frame < session->run.frame ? session->unread : session->run;
   session->is_replay = false;
   session->force_rewind = false;
}

// A server's slowest and fastest peers' input frames; a client's server.
static void netplay_lead_and_lag(const struct netplay_session *session, uint32_t *lo, uint32_t *hi)
{
   if (!session->is_server)
   {
      *lo = *hi = session->server.frame;
      return;
   }
   *lo = *hi = session->unread.frame;
   for (uint32_t client = 0; client < NETPLAY_MAX_CLIENTS; client++)
      if ((session->connected_players & (1u << client)) && session->read[client].frame > *hi)
         *hi = session->read[client].frame;
}

// Players far ahead of this instance are asked to wait for it.
static void netplay_request_stalls(struct netplay_session *session)
{
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      if (!connection->active || connection->mode != NETPLAY_CONNECTION_PLAYING)
         continue;
      // A client reads its server's position under client number 0.
      uint32_t client = session->is_server ? netplay_connection_client(session, connection) : 0;
      uint32_t read = session->read[client].frame;
      // With self at 500, a peer read up to 504 is over the limit of 503 and is asked to wait 504
      // - 500 + 1 = 5 frames. The next request can go out at frame 621 at the earliest.
      if (read <= session->self.frame + NETPLAY_STALL_REQUEST_FRAMES ||
          connection->stall_frame + NETPLAY_STALL_REQUEST_EVERY >= session->self.frame)
         continue;
      connection->stall_frame = session->self.frame;
      uint32_t frames = netplay_be32(read - session->self.frame + 1);
      if (!netplay_send_cmd(connection, NETPLAY_CMD_STALL, &frames, sizeof(frames)))
         netplay_hangup(session, connection);
   }
}

// Starts or ends fast-forward from the distance to the slowest peer, measured over time so that a
// brief lag does not trigger it. A catch_up_time of 0 means that no measurement is running.
static void netplay_catch_up(struct netplay_session *session, bool stalled)
{
   uint32_t lo, hi;
   netplay_lead_and_lag(session, &lo, &hi);
   uint32_t self = session->self.frame;
   if (session->catch_up)
   {
      // Ends one frame short of the slowest peer, so that fast-forward does not overshoot it.
      if (self + 1 >= lo)
         netplay_set_fast_forward(session, false);
      return;
   }
   // While stalled this instance cannot gain frames, so the distance says nothing and the
   // measurement starts over.
   if (stalled)
   {
      session->catch_up_time = 0;
      return;
   }
   if (self + NETPLAY_CATCH_UP_FRAMES < lo)
   {
      uint32_t behind = lo - self;
      uint64_t now = netplay_platform()->now_usec();
      if (session->catch_up_time == 0)
      {
         session->catch_up_time = now;
         session->catch_up_behind = behind;
      }
      else if (now - session->catch_up_time > NETPLAY_CATCH_UP_USEC)
      {
         // If it was 5 frames behind and is still 5 or more after half a second, fast-forward
         // starts. If it is down to 4, it is closing in by itself, and a new measurement starts
         // from 4.
         if (session->catch_up_behind <= behind)
         {
            session->catch_up_time = 0;
            netplay_set_fast_forward(session, true);
         }
         else
         {
            session->catch_up_time = now;
            session->catch_up_behind = behind;
         }
      }
      return;
   }
   session->catch_up_time = 0;
   // Reached only when not behind the slowest peer, so others are not held up while this side
   // should be speeding up.
   if (self + NETPLAY_STALL_REQUEST_FRAMES < hi)
      netplay_request_stalls(session);
}

// Runs once per main-loop pass, after the core's frame or in place of it when stalled. It moves
// the run and self positions, settles frames whose input has arrived, replays if needed and then
// adjusts the pace.
void netplay_sync_after_frame(struct netplay_session *session, bool stalled)
{
   if (!stalled)
      netplay_position_next(session, &session->run);
   // Self leads run by up to the input latency, one step per call: with run at 100 and a latency
   // of 2 it stops at 102. A latency stall still advances it, as that is how the lead is built up.
   // Signed 64-bit arithmetic keeps the sum from wrapping.
   if ((!stalled || session->stall == NETPLAY_STALL_INPUT_LATENCY) &&
       (int64_t)session->self.frame < (int64_t)session->run.frame + session->input_latency_frames)
      netplay_position_next(session, &session->self);

   // connected_players is a set of bits, so a value of at most 1 means that no client other than
   // number 0 is playing.
   bool alone = session->is_server && session->connected_players <= 1;
   if (alone || !netplay_mode_is_connected(session->self_mode) || session->desync_count)
   {
      // There is nothing to reconcile, so all frames so far count as settled and no later call
      // goes back to them.
      session->other = session->self;
      if (session->catch_up)
         netplay_set_fast_forward(session, false);
      return;
   }
   if (session->force_reset)
   {
      const struct core_api_table *core = core_api_table_ptr();
      if (core->reset)
         core->reset();
      session->force_reset = false;
   }

   // A forced rewind skips the search below and so replays from here, the oldest unsettled frame.
   session->replay = session->other;
   if (!session->force_rewind)
   {
      bool changed = false;
      // Settles frames that have both run and complete input. With other at 100, unread at 104 and
      // run at 106, a change first found in frame 102 leaves other there, and frames 102 to 105
      // are replayed. That frame's CRC check is left to the replay.
      while (session->other.frame < session->unread.frame && session->other.frame < session->run.frame)
      {
         struct netplay_delta_frame *slot = &session->frames[session->other.slot];
         if (netplay_resolve_frame(session, slot, true))
         {
            changed = true;
            break;
         }
         netplay_frame_crc_check(session, slot);
         netplay_position_next(session, &session->other);
      }
      // From here only replay moves on: the remaining frames still hold guesses, so other must not
      // pass them.
      session->replay = session->other;
      // Guesses still standing need no replay either.
      while (!changed && session->replay.frame < session->run.frame)
      {
         if (netplay_resolve_frame(session, &session->frames[session->replay.slot], true))
            break;
         netplay_position_next(session, &session->replay);
      }
   }
   if (session->force_rewind || session->replay.frame < session->run.frame)
      netplay_replay(session);
   netplay_catch_up(session, stalled);
}
