#include "network/netplay/netplay_frame.h"

#include "network/netplay/netplay_buffer.h"
#include "network/netplay/netplay_commands.h"
#include "network/netplay/netplay_handshake.h"
#include "network/netplay/netplay_peers.h"

// A client without its one connection has nothing left to play with.
static bool netplay_client_lost(const struct netplay_session *session)
{
   return !session->is_server && !session->connections[0].active;
}

enum
{
   // A peer that sends without pause must not hold the frame: what it
   // sent beyond this many messages waits for the next frames.
   NETPLAY_READ_ROUNDS_PER_FRAME = 1024
};

// Every message the connections hold now, without waiting.
static void netplay_read_pending(struct netplay_session *session)
{
   bool had_input = true;
   for (unsigned round = 0; had_input && round < NETPLAY_READ_ROUNDS_PER_FRAME; round++)
   {
      had_input = false;
      for (uint32_t i = 0; i < session->connection_count; i++)
      {
         struct netplay_connection *connection = &session->connections[i];
         if (connection->active && !netplay_get_cmd(session, connection, &had_input))
            netplay_hangup(session, connection);
      }
   }
}

bool netplay_frame_begin(struct netplay_session *session)
{
   netplay_handshake_accept(session);
   netplay_handshake_expire(session);
   if (session->is_server)
      netplay_announce_delayed_leaves(session);
   netplay_read_pending(session);
   return !netplay_client_lost(session);
}

bool netplay_frame_end(struct netplay_session *session)
{
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      if (connection->active && !netplay_buffer_flush(&connection->send_ring, connection->socket, false))
         netplay_hangup(session, connection);
   }
   return !netplay_client_lost(session);
}
