/*
 * Describes a wifi back end as a table of functions; free, start and stop take a data pointer,
 * while scan and the network functions take none.
 */
#ifndef INPUT_WIFI_DRIVER_H
#define INPUT_WIFI_DRIVER_H

struct string_list;

struct wifi_driver
{
   void *(*init)(void);
   void (*free)(void *data);
   bool (*start)(void *data);
   void (*stop)(void *data);
   void (*scan)(void);
   void (*get_ssids)(struct string_list *ssids);
   bool (*ssid_is_online)(unsigned index);
   bool (*connect_ssid)(unsigned index, const char *passphrase);
   const char *ident;
};

extern const struct wifi_driver wifi_null;

// The wifi drivers, ended by NULL.
extern const struct wifi_driver *const wifi_drivers[];

#endif
