#ifndef MENU_CBS_MENU_CBS_NETPLAY_H
#define MENU_CBS_MENU_CBS_NETPLAY_H

struct file_list;

// Rebuilds the netplay list: the host and connect entries, the refresh
// entry, then the rooms known.
void menu_netplay_rooms_append(struct file_list *list);

#endif
