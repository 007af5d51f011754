#include "input/wifi_driver.h"

#include <stddef.h>

static void *null_wifi_init(void)
{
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
   null_wifi_init,      null_wifi_free,           null_wifi_start,        null_wifi_stop, null_wifi_scan,
   null_wifi_get_ssids, null_wifi_ssid_is_online, null_wifi_connect_ssid, "null",
};

const struct wifi_driver *const wifi_drivers[] = {
   &wifi_null,
   NULL,
};
