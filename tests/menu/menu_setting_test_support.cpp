#include "tests/menu/menu_setting_test_support.h"

#include <gtest/gtest.h>

#include "menu/menu_entries.h"

struct setting_record *menu_setting_test_build(void)
{
   struct setting_record *list = nullptr;
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_INIT_SETTINGS, nullptr));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &list));
   return list;
}
