#include "menu/cbs/menu_cbs_netplay.h"

#include "menu/menu_entries.h"
#include "messages/msg_hash.h"

enum
{
   NETPLAY_FIXED_ENTRIES = 3
};

namespace
{
void add_fixed(struct file_list *list, msg_enum label, msg_enum text)
{
   menu_list_add_entry(list, msg_text_get(text), msg_label_en(label), label, 126, 0, 0);
}
} // namespace

static struct menu_netplay_room_list menu_netplay_rooms;

struct menu_netplay_room_list *menu_netplay_room_list_get(void)
{
   return &menu_netplay_rooms;
}

// Nothing gathers lobby answers or local hosts yet and no session reports
// whether it hosts, so the list holds its fixed entries, as it does
// before any room is known.
void menu_netplay_rooms_append(struct file_list *list)
{
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
   add_fixed(list, MSG_MENU_NETPLAY_ENABLE_HOST, MSG_MENU_NETPLAY_ENABLE_HOST_NAME);
   add_fixed(list, MSG_MENU_NETPLAY_ENABLE_CLIENT, MSG_MENU_NETPLAY_ENABLE_CLIENT_NAME);
   add_fixed(list, MSG_REFRESH_ROOMS, MSG_REFRESH_ROOMS_NAME);
}

int menu_netplay_room_number(size_t idx)
{
   if (idx < NETPLAY_FIXED_ENTRIES || idx - NETPLAY_FIXED_ENTRIES >= menu_netplay_rooms.count)
      return -1;
   return (int)(idx - NETPLAY_FIXED_ENTRIES);
}
