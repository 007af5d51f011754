#include "network/netplay/netplay_state.h"

#include <stdlib.h>

#include "content/autosave.h"
#include "core/core.h"
#include "network/netplay/netplay_buffer.h"
#include "runloop_iterate.h"

enum
{
   NETPLAY_STATE_INIT_FRAMES = 60
};

bool netplay_state_buffers_init(struct netplay_session *session)
{
   if (session->state_size)
      return true;
   const struct core_api_table *core = core_api_table_ptr();
   size_t size = core->serialize_size ? core->serialize_size() : 0;
   // Twice the state must still fit a ring's 32-bit size.
   if (size == 0 || size > 0x3FFFFFFFu)
      return false;
   session->state_size = (uint32_t)size;
   for (uint32_t i = 0; i < session->frame_count; i++)
   {
      session->frames[i].state = calloc(1, size);
      if (!session->frames[i].state)
      {
         session->quirks |= NETPLAY_QUIRK_NO_SAVESTATES;
         return false;
      }
   }
   session->zbuffer_size = session->state_size * 2;
   session->zbuffer = (uint8_t *)calloc(1, session->zbuffer_size);
   if (!session->zbuffer)
   {
      session->quirks |= NETPLAY_QUIRK_NO_TRANSMISSION;
      session->zbuffer_size = 0;
      return false;
   }
   return true;
}

// Back to no buffers, so that the next trial sizes them anew.
static void netplay_state_buffers_free(struct netplay_session *session)
{
   for (uint32_t i = 0; i < session->frame_count; i++)
   {
      free(session->frames[i].state);
      session->frames[i].state = NULL;
   }
   free(session->zbuffer);
   session->zbuffer = NULL;
   session->zbuffer_size = 0;
   session->state_size = 0;
}

bool netplay_state_buffers_try_init(struct netplay_session *session)
{
   if (session->state_size)
      return true;
   if (!netplay_state_buffers_init(session))
      return false;
   const struct core_api_table *core = core_api_table_ptr();
   // A core that cannot serialize yet has no state size for netplay.
   if (!core->serialize || !core->serialize(session->frames[session->run.slot].state, session->state_size))
   {
      netplay_state_buffers_free(session);
      return false;
   }
   session->quirks &= ~(uint64_t)NETPLAY_QUIRK_INITIALIZATION;
   return netplay_size_socket_buffers(session);
}

bool netplay_state_buffers_wait_init(struct netplay_session *session)
{
   if (session->state_size)
      return true;
   for (unsigned i = 0; i < NETPLAY_STATE_INIT_FRAMES; i++)
   {
      if (netplay_state_buffers_try_init(session))
         return true;
      autosave_lock_all();
      core_run();
      autosave_unlock_all();
   }
   return false;
}
