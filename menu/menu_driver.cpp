#include "menu/menu_driver.h"

#include <stddef.h>

#include "configuration.h"
#include "driver.h"

static void *menu_null_init(void **, bool)
{
   return (void *)-1;
}

static void menu_null_free(void *)
{
}

const struct menu_driver menu_driver_null = {menu_null_init, menu_null_free, "null"};

const struct menu_driver *const menu_drivers[] = {
   &menu_driver_null,
   NULL,
};

static struct
{
   const struct menu_driver *driver;
   void *instance;
   bool own_driver;
   bool alive;
   bool pending_quick_menu;
   bool pending_push;
   bool pending_close_content;
} menu_state;

bool find_menu_driver(void)
{
   const struct settings *settings = config_get_ptr();
   const char *name = settings ? settings->arrays.menu_driver : "null";
   menu_state.driver = menu_drivers[driver_find_index_or_first("menu_driver", "menu", name)];
   return true;
}

bool menu_driver_start(bool video_is_threaded)
{
   if (!menu_state.driver)
      find_menu_driver();
   if (!menu_state.instance)
   {
      void *userdata = NULL;
      menu_state.instance = menu_state.driver->init(&userdata, video_is_threaded);
   }
   return menu_state.instance != NULL;
}

bool menu_driver_is_alive(void)
{
   return menu_state.alive;
}

void menu_driver_reset(void)
{
   menu_state.driver = NULL;
   menu_state.instance = NULL;
   menu_state.alive = false;
   menu_state.pending_quick_menu = false;
   menu_state.pending_push = false;
   menu_state.pending_close_content = false;
}

bool menu_driver_control(enum menu_driver_ctl_state state, void *)
{
   switch (state)
   {
      case MENU_CTL_DEINIT:
         if (menu_state.driver && menu_state.instance)
            menu_state.driver->free(menu_state.instance);
         menu_state.instance = NULL;
         menu_state.alive = false;
         return true;
      case MENU_CTL_SET_OWN_DRIVER:
         menu_state.own_driver = true;
         return true;
      case MENU_CTL_UNSET_OWN_DRIVER:
         menu_state.own_driver = false;
         return true;
      case MENU_CTL_OWNS_DRIVER:
         return menu_state.own_driver;
      case MENU_CTL_FIND_DRIVER:
         return find_menu_driver();
      default:
         break;
   }
   return false;
}
