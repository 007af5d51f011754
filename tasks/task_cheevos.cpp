/*
 * Moves awards and leaderboard entries from the achievements client's queue into a fixed table and
 * sends each as an HTTP download task. The main-loop pass fills free slots and sends them at once,
 * then resends awards whose wait is over. The completion either frees the slot or sets the time of
 * the next try.
 */
#include "tasks/task_cheevos.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "kelora-common/log/log.h"
#include "kelora-common/time/perf_counter.h"
#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_request.h"
#include "network/net_http.h"
#include "tasks/task_http.h"

enum
{
   AWARD_SENDS_MAX = 10,
   AWARDS_WAITING_MAX = 64
};
static const uint64_t AWARD_WAIT_FIRST_USEC = 1000000;
static const uint64_t AWARD_WAIT_LAST_USEC = 300000000;

static uint64_t (*send_clock)(void) = perf_monotonic_usec;

void task_cheevos_set_clock(uint64_t (*clock_usec)(void))
{
   send_clock = clock_usec ? clock_usec : perf_monotonic_usec;
}

// A copy of what a request needs: the record it came from may be gone
// by the time it is sent again.
struct cheevos_send
{
   struct cheevos_request request;
   unsigned generation; // the client's when queued
   // Zero marks the slot as free.
   unsigned sends;      // made so far
   bool in_flight;
   uint64_t due; // when it goes (again)
};

// Download tasks hold the address of their slot, so the entries must stay in place while one is in
// flight.
static struct cheevos_send waiting[AWARDS_WAITING_MAX];

static bool send_url(const struct cheevos_request *request, char *url)
{
   const struct settings *settings = config_get_ptr();
   const struct cheevos_locals *locals = cheevos_get_state();
   if (!settings)
      return false;
   const char *base = settings->paths.cheevos_service_url;
   const char *user = settings->arrays.cheevos_username;
   // The token goes over https only.
   if (!cheevos_url_is_secure(base))
      return false;
   // Any type other than an award is built as a leaderboard entry.
   if (request->type == CHEEVOS_REQUEST_AWARD)
      return cheevos_url_award(url, base, user, locals->token, request->id, request->hardcore);
   return cheevos_url_lboard(url, base, user, locals->token, request->id, request->value);
}

static void send_done(struct task_record *, void *task_data, void *user_data, const char *error)
{
   struct http_transfer_data *data = (struct http_transfer_data *)task_data;
   if (data)
      free(data->data);
   free(data);
   struct cheevos_send *send = (struct cheevos_send *)user_data;
   send->in_flight = false;
   bool award = send->request.type == CHEEVOS_REQUEST_AWARD;
   // The error text alone decides; the reply's body is freed unread. An award of an earlier
   // generation is not retried.
   if (!error || !award || send->generation != cheevos_get_state()->generation || send->sends >= AWARD_SENDS_MAX)
   {
      if (error)
         log_warn("[CHEEVOS]: %s %u could not be sent to the service.\n", award ? "award" : "leaderboard entry",
                  (unsigned)send->request.id);
      send->sends = 0; // the slot is free
      return;
   }
   // The wait doubles with each send: after the third it is 1000000 << 2, or 4 seconds, and after
   // the ninth 256 seconds. The tenth failure gives up above.
   uint64_t wait = AWARD_WAIT_FIRST_USEC << (send->sends - 1);
   send->due = send_clock() + (wait > AWARD_WAIT_LAST_USEC ? AWARD_WAIT_LAST_USEC : wait);
}

static void send_push(struct cheevos_send *send)
{
   char url[CHEEVOS_URL_SIZE];
   if (!send_url(&send->request, url))
   {
      log_warn("[CHEEVOS]: no request for the service could be made of this address: %u not sent.\n",
               (unsigned)send->request.id);
      send->sends = 0;
      return;
   }
   struct http_connection *conn = http_connection_new(url, "GET", NULL);
   // Counted and marked before the push, because a refusal runs send_done at once, and that shifts
   // by sends - 1.
   send->sends++;
   send->in_flight = true;
   if (!task_push_http_transfer(conn, url, true, NULL, send_done, send, false))
      send_done(NULL, NULL, send, "refused");
   memset(url, 0, sizeof(url));
}

static struct cheevos_send *free_slot(void)
{
   for (struct cheevos_send &send : waiting)
      if (send.sends == 0 && !send.in_flight)
         return &send;
   return NULL;
}

void task_cheevos_send(void)
{
   struct cheevos_locals *locals = cheevos_get_state();
   struct cheevos_request request;
   struct cheevos_send *slot;
   // The slot is looked for first: with the table full, no request is taken and the rest stay
   // queued in the client.
   while ((slot = free_slot()) != NULL && cheevos_take_request(&request))
   {
      *slot = {};
      slot->request = request;
      slot->generation = locals->generation;
      send_push(slot);
   }
   uint64_t now = send_clock();
   for (struct cheevos_send &send : waiting)
   {
      if (send.sends == 0 || send.in_flight)
         continue;
      // Awards waiting when the game changed are dropped here; one in flight is dropped by
      // send_done if it fails.
      if (send.generation != locals->generation)
         send.sends = 0;
      else if (now >= send.due)
         send_push(&send);
   }
}
