#include "menu/cbs/menu_cbs_bind.h"

#include <algorithm>
#include <iterator>

#include "configuration.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_input.h"

// Left and right on entries without a value: a page of the list, or on
// the main menu's top level a move to the next or previous tab.

static bool menu_cbs_is_tab_label(const char *menu_label)
{
   static const char *const tabs[] = {"history_tab",     "favorites_tab", "playlists_tab", "add_tab",
                                      "netplay_tab",     "music_tab",     "images_tab",    "video_tab",
                                      "horizontal_menu", "settings_tab"};
   return std::any_of(std::begin(tabs), std::end(tabs), [&](const char *tab) { return str_equal(menu_label, tab); });
}

// A page: 8 rows, 4 more for every 4 steps the held direction has sped up
// past 5.
static int menu_cbs_scroll(enum menu_action_code action)
{
   unsigned accel = 0;
   if (!menu_driver_control(MENU_REQ_GET_SCROLL_ACCEL, &accel))
      return 0;
   size_t step = 8 + 4 * ((std::max(accel, 2u) - 2) / 4);
   struct menu_state *st = menu_state_get_ptr();
   size_t size = menu_selection_count();
   if (action == MENU_ACT_LEFT)
   {
      if (st->selection > step)
      {
         st->selection -= step;
         menu_navigation_set(true);
      }
      else
      {
         bool pending_push = false;
         menu_driver_control(MENU_REQ_NAV_CLEAR, &pending_push);
      }
   }
   else if (st->selection + step < size)
   {
      st->selection += step;
      menu_navigation_set(true);
   }
   else if (size)
      menu_driver_control(MENU_REQ_NAV_SET_LAST, NULL);
   return 0;
}

// Where the driver shows one vertical list per tab, the tab beside the
// current one, its list built by the selected entry's switch; elsewhere a
// page.
static int menu_cbs_tab_move(enum menu_action_code action)
{
   struct menu_handle *handle = NULL;
   if (!menu_driver_control(MENU_REQ_GET_HANDLE, &handle) || !handle)
      return -1;
   struct menu_state *st = menu_state_get_ptr();
   const struct menu_driver *driver = st->driver;
   if (!driver || !driver->list_get_size || !driver->list_cache || driver->list_get_size(st->userdata, 0) != 1)
      return menu_cbs_scroll(action);
   size_t tab = driver->list_get_selection ? driver->list_get_selection(st->userdata) : 0;
   bool wrap = config_get_ptr()->bools.menu_navigation_wraparound_enable;
   if (!wrap && action == MENU_ACT_LEFT && tab == 0)
      return 0;
   if (!wrap && action == MENU_ACT_RIGHT &&
       tab == driver->list_get_size(st->userdata, 1) + driver->list_get_size(st->userdata, 2))
      return 0;
   struct menu_list_context context = {};
   context.type = 1;
   context.action = action;
   menu_list_cache(&context);
   struct file_list *list = menu_selection_list();
   struct menu_entry_callbacks *cbs = list && st->selection < list->size
                                         ? (struct menu_entry_callbacks *)list->entries[st->selection].action_data
                                         : NULL;
   if (cbs && cbs->action_content_list_switch)
      return cbs->action_content_list_switch(list, menu_stack_list(), "", "", 0);
   return 0;
}

static int action_left_mainmenu(unsigned, const char *, bool)
{
   return menu_cbs_tab_move(MENU_ACT_LEFT);
}

static int action_right_mainmenu(unsigned, const char *, bool)
{
   return menu_cbs_tab_move(MENU_ACT_RIGHT);
}

static int action_left_scroll(unsigned, const char *, bool)
{
   return menu_cbs_scroll(MENU_ACT_LEFT);
}

static int action_right_scroll(unsigned, const char *, bool)
{
   return menu_cbs_scroll(MENU_ACT_RIGHT);
}

enum menu_cbs_move
{
   MENU_CBS_MOVE_NONE,
   MENU_CBS_MOVE_TAB,
   MENU_CBS_MOVE_SCROLL
};

// The move of an entry of type in the list labelled menu_label: the tab
// move on the top level's entries, a page on the lists' plain rows (type
// 3 pages to the right only).
static enum menu_cbs_move menu_cbs_move_of(unsigned type, const char *menu_label, bool left)
{
   bool tab = menu_cbs_is_tab_label(menu_label);
   if ((type == 124 && (tab || str_equal(menu_label, "main_menu"))) || str_equal(menu_label, "playlists_tab") ||
       type == 8 || type == 126)
      return MENU_CBS_MOVE_TAB;
   bool plain = type == 1 || type == 2 || (type >= 6 && type <= 7) || (type >= 9 && type <= 26) || type == 28 ||
                (type >= 30 && type <= 33) || type == 38 || type == 40 || type == 41 || type == 142 || type == 152 ||
                type == 65535 || (type == 3 && !left);
   if (plain)
      return tab ? MENU_CBS_MOVE_TAB : MENU_CBS_MOVE_SCROLL;
   return MENU_CBS_MOVE_NONE;
}

int menu_bind_left(struct menu_entry_callbacks *cbs, unsigned type, const char *menu_label)
{
   switch (menu_cbs_move_of(type, menu_label, true))
   {
      case MENU_CBS_MOVE_TAB:
         MENU_CBS_BIND(cbs, left, action_left_mainmenu, "action_left_mainmenu");
         return 0;
      case MENU_CBS_MOVE_SCROLL:
         MENU_CBS_BIND(cbs, left, action_left_scroll, "action_left_scroll");
         return 0;
      default:
         return -1;
   }
}

int menu_bind_right(struct menu_entry_callbacks *cbs, unsigned type, const char *menu_label)
{
   switch (menu_cbs_move_of(type, menu_label, false))
   {
      case MENU_CBS_MOVE_TAB:
         MENU_CBS_BIND(cbs, right, action_right_mainmenu, "action_right_mainmenu");
         return 0;
      case MENU_CBS_MOVE_SCROLL:
         MENU_CBS_BIND(cbs, right, action_right_scroll, "action_right_scroll");
         return 0;
      default:
         return -1;
   }
}
