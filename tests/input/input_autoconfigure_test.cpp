#include "input/input_autoconfigure.h"
#include "input/input_binds.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

TEST(input_autoconfigure, reset_clears_pad_parts_and_name_indexes)
{
   input_autoconf_binds[3][8].joykey = 4;
   input_autoconf_binds[3][8].joyaxis = AXIS_POS(1);
   input_autoconf_binds[3][8].joykey_label = strdup("Cross");
   input_config_set_device_name(0, "Pad");
   input_config_set_device_name(1, "Pad");
   input_autoconfigure_configured[15] = true;
   input_autoconfigure_reset();
   EXPECT_FALSE(input_autoconfigure_configured[15]);
   EXPECT_EQ(input_autoconf_binds[3][8].joykey, NO_BTN);
   EXPECT_EQ(input_autoconf_binds[3][8].joyaxis, AXIS_NONE);
   EXPECT_STREQ(input_autoconf_binds[3][8].joykey_label, "Cross");
   EXPECT_EQ(input_config_get_device_name_index(1), 0u);
   free(input_autoconf_binds[3][8].joykey_label);
   input_autoconf_binds[3][8].joykey_label = NULL;
}
