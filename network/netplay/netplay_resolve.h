#ifndef NETWORK_NETPLAY_NETPLAY_RESOLVE_H
#define NETWORK_NETPLAY_NETPLAY_RESOLVE_H

#include <stdbool.h>
#include <stdint.h>

#include "network/netplay/netplay_session.h"

// The input the core sees for a frame, built from the real input there is
// and a guess for what has not come; and, after each frame, the rollback:
// confirmed guesses are kept, wrong ones replayed from the frame ring.

// Resolves every device's input of slot (resimulate: a guess keeps its own
// direction buttons and takes the rest from the last real input). True
// when the resolved input of some device changed.
bool netplay_resolve_frame(struct netplay_session *session, struct netplay_delta_frame *slot, bool resimulate);

// The digital words of device into resolved (already zeroed), merged from
// the clients of clients by the device's share mode.
void netplay_merge_buttons(struct netplay_session *session, struct netplay_delta_frame *slot, unsigned device,
                           struct netplay_input_entry *resolved, uint32_t clients);
// One analog half-word (word, shift 0 or 16) merged into resolved.
void netplay_merge_axis(struct netplay_session *session, struct netplay_delta_frame *slot, unsigned device,
                        struct netplay_input_entry *resolved, uint32_t clients, uint32_t word, unsigned shift);

// After a frame (stalled: the core did not run): positions move on, what
// was guessed right is confirmed, what was guessed wrong is replayed,
// a lagging instance catches up and a fast peer is asked to wait.
void netplay_sync_after_frame(struct netplay_session *session, bool stalled);

// The periodic check of a confirmed frame's state: a server sends its CRC,
// a client compares its own with the one the server sent.
void netplay_frame_crc_check(struct netplay_session *session, struct netplay_delta_frame *slot);

#endif
