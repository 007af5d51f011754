/*
 * Keeps one current wifi driver and passes network queries, connection requests and scans on to
 * it. wifi_driver_ctl with WIFI_CTL_FIND_DRIVER has to choose the driver first; until then the
 * queries answer false and a scan yields no names. task_push_wifi_scan queues a task whose handler
 * scans and hands the names to the caller's callback as task data. The null driver finds nothing
 * and refuses connections.
 */
#include "input/wifi_driver.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "input/input_front.h"
#include "kelora-common/lists/string_list.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/driver_list.h"

static void *null_wifi_init(void)
{
   // A non-NULL marker, so that a check of the instance sees success; it points at nothing and
   // must not be dereferenced.
   return (void *)-1;
}

static void null_wifi_free(void *)
{
}

static bool null_wifi_start(void *)
{
   return true;
}

static void null_wifi_stop(void *)
{
}

static void null_wifi_scan(void)
{
}

static void null_wifi_get_ssids(struct string_list *)
{
}

static bool null_wifi_ssid_is_online(unsigned)
{
   return false;
}

static bool null_wifi_connect_ssid(unsigned, const char *)
{
   return false;
}

const struct wifi_driver wifi_null = {
   .init = null_wifi_init,
   .free = null_wifi_free,
   .start = null_wifi_start,
   .stop = null_wifi_stop,
   .scan = null_wifi_scan,
   .get_ssids = null_wifi_get_ssids,
   .ssid_is_online = null_wifi_ssid_is_online,
   .connect_ssid = null_wifi_connect_ssid,
   .ident = "null",
};

const struct wifi_driver *const wifi_drivers[] = {
   &wifi_null,
   NULL,
};

static const struct wifi_driver *wifi_driver_current;
static void *wifi_instance;
static bool wifi_own_driver;

bool wifi_driver_ssid_is_online(unsigned index)
{
   // A missing driver or a driver without this function answers false, the same as a network that
   // is offline.
   return wifi_driver_current && wifi_driver_current->ssid_is_online && wifi_driver_current->ssid_is_online(index);
}

bool wifi_driver_connect_ssid(unsigned index, const char *passphrase)
{
   return wifi_driver_current && wifi_driver_current->connect_ssid &&
          wifi_driver_current->connect_ssid(index, passphrase);
}

void wifi_driver_get_ssids(struct string_list *names)
{
   if (names && wifi_driver_current && wifi_driver_current->get_ssids)
      wifi_driver_current->get_ssids(names);
}

// One step: the scan, then the names it found for the completion.
static void task_wifi_scan_handler(struct task_record *task)
{
   if (wifi_driver_current && wifi_driver_current->scan)
      wifi_driver_current->scan();
   struct string_list *names = string_list_new();
   // Runs after the scan so that the list reflects its results. Should names be NULL, the call
   // does nothing and the task still finishes.
   wifi_driver_get_ssids(names);
   task_set_data(task, names);
   task_set_progress(task, 100);
   task_set_title(task, strdup(msg_text_get(MSG_WIFI_SCAN_COMPLETE)));
   task_set_finished(task, true);
}

bool task_push_wifi_scan(task_callback_t callback)
{
   struct task_record *task = task_init();
   char *title = strdup(msg_text_get(MSG_SCANNING_WIRELESS_NETWORKS));
   if (!task || !title)
   {
      // Either one may be the allocation that failed; free accepts NULL, so both can be released
      // without telling them apart.
      free(task);
      free(title);
      return false;
   }
   task->type = TASK_TYPE_BLOCKING;
   task->handler = task_wifi_scan_handler;
   task->callback = callback;
   task->title = title;
   return task_queue_push(task);
}

bool wifi_driver_ctl(enum wifi_driver_ctl_state state, void *)
{
   switch (state)
   {
      // Forgets the driver and the instance without calling free, so an instance that needs
      // releasing must go through WIFI_CTL_DEINIT first.
      case WIFI_CTL_NONE:
         wifi_driver_current = NULL;
         wifi_instance = NULL;
         wifi_own_driver = false;
         return true;
      case WIFI_CTL_DEINIT:
         // Clearing the instance afterwards makes a repeated deinit skip free; the driver itself
         // stays current.
         if (wifi_instance && wifi_driver_current)
            wifi_driver_current->free(wifi_instance);
         wifi_instance = NULL;
         return true;
      case WIFI_CTL_UNSET_OWN_DRIVER:
         wifi_own_driver = false;
         return true;
      case WIFI_CTL_OWNS_DRIVER:
         return wifi_own_driver;
      case WIFI_CTL_FIND_DRIVER:
      {
         const struct settings *settings = config_get_ptr();
         // Without settings the lookup asks for "null", the ident of wifi_null.
         const char *name = settings ? settings->arrays.wifi_driver : "null";
         wifi_driver_current =
            wifi_drivers[driver_list_find_or_first(driver_list_ident<struct wifi_driver>, wifi_drivers, "wifi", name)];
         return true;
      }
   }
   return false;
}
