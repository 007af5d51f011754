/*
 * Checks the lists of names that string_list_new_special builds for each kind of driver, and the
 * same names joined with "|" by string_list_special_joined. The expected strings fix both the
 * choice of drivers and their order, so adding, removing or moving a driver means changing them
 * here. The caller frees both results: lists with string_list_free, joined strings with free.
 */
#include "string_list_special.h"

#include "kelora-common/lists/string_list.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

// Each driver class offers its own drivers, "null" last; the classes
// without a test of their own below have only "null", but for input.
TEST(string_list_special, each_kind_lists_its_own_class)
{
   const enum special_list_type kinds[] = {
      SPECIAL_LIST_MENU_DRIVERS,     SPECIAL_LIST_CAMERA_DRIVERS, SPECIAL_LIST_WIFI_DRIVERS,
      SPECIAL_LIST_LOCATION_DRIVERS, SPECIAL_LIST_INPUT_DRIVERS,  SPECIAL_LIST_INPUT_JOYPAD_DRIVERS,
      SPECIAL_LIST_RECORD_DRIVERS,   SPECIAL_LIST_MIDI_DRIVERS,
   };
   for (enum special_list_type kind : kinds)
   {
      // Starting from 99 shows that the call writes both fields itself, including the zero in
      // cores_found.
      struct string_list_special_info info = {99, 99};
      struct string_list *list = string_list_new_special(kind, NULL, &info);
      const char *expected = kind == SPECIAL_LIST_INPUT_DRIVERS          ? "raw|null"
                             : kind == SPECIAL_LIST_INPUT_JOYPAD_DRIVERS ? "xinput|null"
                             : kind == SPECIAL_LIST_MENU_DRIVERS         ? "xmb|kgui|glui|null"
                                                                         : "null";
      // The fatal checks come first because the lines below read the first and last elements,
      // which a null or empty list doesn't have.
      ASSERT_NE(list, nullptr) << kind;
      ASSERT_GE(list->size, 1u) << kind;
      EXPECT_STREQ(list->elems[list->size - 1].data, "null") << kind;
      EXPECT_EQ(list->elems[0].attr.i, 0);
      // names_size is the length of the joined names with their separators and the final zero
      // byte: "raw|null" gives 8 + 1 = 9.
      EXPECT_EQ(info.names_size, strlen(expected) + 1);
      EXPECT_EQ(info.cores_found, 0u);
      string_list_free(list);

      char *joined = string_list_special_joined(kind);
      EXPECT_STREQ(joined, expected);
      free(joined);
   }
}

// The audio classes have their real drivers, "null" last.
TEST(string_list_special, audio_kinds_list_their_drivers_in_order)
{
   char *drivers = string_list_special_joined(SPECIAL_LIST_AUDIO_DRIVERS);
   EXPECT_STREQ(drivers, "xaudio|dsound|wasapi|null");
   free(drivers);
   char *resamplers = string_list_special_joined(SPECIAL_LIST_AUDIO_RESAMPLER_DRIVERS);
   EXPECT_STREQ(resamplers, "sinc|CC|nearest|null");
   free(resamplers);
}

TEST(string_list_special, video_drivers_in_their_order_with_null_last)
{
   struct string_list_special_info info = {99, 99};
   struct string_list *list = string_list_new_special(SPECIAL_LIST_VIDEO_DRIVERS, NULL, &info);
   ASSERT_NE(list, nullptr);
   // The exact size is asserted before the fixed indexes 0 to 5 are read.
   ASSERT_EQ(list->size, 6u);
   EXPECT_STREQ(list->elems[0].data, "d3d12");
   EXPECT_STREQ(list->elems[1].data, "d3d11");
   EXPECT_STREQ(list->elems[2].data, "d3d10");
   EXPECT_STREQ(list->elems[3].data, "d3d9");
   EXPECT_STREQ(list->elems[4].data, "gdi");
   EXPECT_STREQ(list->elems[5].data, "null");
   string_list_free(list);
   char *joined = string_list_special_joined(SPECIAL_LIST_VIDEO_DRIVERS);
   EXPECT_STREQ(joined, "d3d12|d3d11|d3d10|d3d9|gdi|null");
   free(joined);
}

// Two kinds of nothing are kept apart: SPECIAL_LIST_NONE gives a real list of size 0 that must
// still be freed, while a kind outside the known ones gives a null pointer.
TEST(string_list_special, empty_and_unknown_kinds)
{
   struct string_list_special_info info;
   struct string_list *none = string_list_new_special(SPECIAL_LIST_NONE, NULL, &info);
   ASSERT_NE(none, nullptr);
   EXPECT_EQ(none->size, 0u);
   string_list_free(none);
   // The joined form has no such difference: an empty list gives a null pointer, not an empty
   // string.
   EXPECT_EQ(string_list_special_joined(SPECIAL_LIST_NONE), nullptr);

   EXPECT_EQ(string_list_new_special((enum special_list_type)0, NULL, &info), nullptr);
   EXPECT_EQ(string_list_new_special((enum special_list_type)15, NULL, &info), nullptr);
   // The kind is a valid one here; the missing info alone makes the call return null.
   EXPECT_EQ(string_list_new_special(SPECIAL_LIST_AUDIO_DRIVERS, NULL, NULL), nullptr);
   // Without a core information list no core can load anything.
   EXPECT_EQ(string_list_new_special(SPECIAL_LIST_SUPPORTED_CORES_PATHS, "game.nes", &info), nullptr);
}
