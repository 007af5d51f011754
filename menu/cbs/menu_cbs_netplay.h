#ifndef MENU_CBS_MENU_CBS_NETPLAY_H
#define MENU_CBS_MENU_CBS_NETPLAY_H

#include <stddef.h>

struct file_list;
struct netplay_room;

// The rooms the netplay list shows after its three fixed entries: the
// lobby's rooms, then the hosts found on the local network. Empty until a
// refresh of the room list fills it.
struct menu_netplay_room_list
{
   struct netplay_room *rooms;
   unsigned count;
};
struct menu_netplay_room_list *menu_netplay_room_list_get(void);

// Rebuilds the netplay list: the host and connect entries, the refresh
// entry, then the rooms known.
void menu_netplay_rooms_append(struct file_list *list);

// The room that row idx of the netplay list shows (the rooms follow the
// three fixed entries), or -1 when the row shows none.
int menu_netplay_room_number(size_t idx);

#endif
