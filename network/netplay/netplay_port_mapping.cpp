/*
 * Opens a server's port on the router in a background task and tells the user the result. The
 * start function allocates a request holding its own copy of the port, so the handler never
 * touches the session. The handler fills in the mapping, the callback passes it to the netplay
 * driver, and the cleanup then frees the request. The last function turns a finished mapping into
 * a message.
 */
#include "network/netplay/netplay_port_mapping.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kelora-common/queues/task_queue.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "network/net_port_mapping.h"
#include "network/netplay/netplay.h"
#include "network/netplay/netplay_peers.h"
#include "network/netplay/netplay_session.h"

struct netplay_port_mapping_request
{
   struct net_port_mapping mapping;
   uint16_t port;
};

static void task_netplay_port_mapping_handler(struct task_record *task)
{
   struct netplay_port_mapping_request *request = (struct netplay_port_mapping_request *)task->state;
   // The mapping starts zeroed, so an attempt that fills in nothing has neither address flag set
   // and is shown as failed.
   request->mapping = {};
   net_open_port_stub(&request->mapping, request->port);
   task_set_progress(task, 100);
   task_set_finished(task, true);
}

static void task_netplay_port_mapping_done(struct task_record *task, void *, void *, const char *)
{
   struct netplay_port_mapping_request *request = (struct netplay_port_mapping_request *)task->state;
   // The driver gets a pointer into the request, which the cleanup frees, so it must not be kept
   // after the call.
   netplay_driver_ctl(NETPLAY_CTL_PORT_MAPPING_DONE, &request->mapping);
}

static void task_netplay_port_mapping_cleanup(struct task_record *task)
{
   free(task->state);
   task->state = NULL;
}

bool netplay_port_mapping_start(struct netplay_session *session)
{
   session->nat_state = {};
   // Set before the push so that a task finishing at once cannot report before the flag is up;
   // both failure paths take it down again.
   session->nat_task_pending = true;
   struct task_record *task = task_init();
   struct netplay_port_mapping_request *request = (struct netplay_port_mapping_request *)calloc(1, sizeof(*request));
   if (!task || !request)
   {
      // Either allocation may have failed while the other succeeded; free accepts NULL, so both
      // are released without asking which.
      free(task);
      free(request);
      session->nat_task_pending = false;
      return false;
   }
   request->port = session->tcp_port;
   task->type = TASK_TYPE_BLOCKING;
   task->state = request;
   task->handler = task_netplay_port_mapping_handler;
   task->callback = task_netplay_port_mapping_done;
   task->cleanup = task_netplay_port_mapping_cleanup;
   // A refused task has been cleaned up and freed by the queue.
   if (!task_queue_push(task))
   {
      session->nat_task_pending = false;
      return false;
   }
   return true;
}

void netplay_show_port_mapping(const struct net_port_mapping *mapping, unsigned port)
{
   struct sockaddr_storage address = {};
   int length = 0;
   // An IPv4 address wins when both are present. With neither, length stays 0 and selects the
   // failure message below.
   if (mapping->have_inet4)
   {
      struct sockaddr_in *in4 = (struct sockaddr_in *)&address;
      in4->sin_family = AF_INET;
      in4->sin_port = htons((u_short)port);
      memcpy(&in4->sin_addr, mapping->inet4, sizeof(mapping->inet4));
      length = sizeof(*in4);
   }
   else if (mapping->have_inet6)
   {
      struct sockaddr_in6 *in6 = (struct sockaddr_in6 *)&address;
      in6->sin6_family = AF_INET6;
      in6->sin6_port = htons((u_short)port);
      memcpy(&in6->sin6_addr, mapping->inet6, sizeof(mapping->inet6));
      length = sizeof(*in6);
   }
   char text[4200];
   if (length)
   {
      // The 6 bytes of service hold the longest port, "65535", and its terminator. If the
      // conversion fails, nothing is shown.
      char host[4096], service[6];
      if (getnameinfo((const struct sockaddr *)&address, length, host, sizeof(host), service, sizeof(service),
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
         return;
      snprintf(text, sizeof(text), "%s: %s:%s", msg_text_get(MSG_NETPLAY_PORT_MAPPING_SUCCESSFUL), host, service);
   }
   else
      snprintf(text, sizeof(text), "%s", msg_text_get(MSG_NETPLAY_PORT_MAPPING_FAILED));
   netplay_show_info(text);
}
