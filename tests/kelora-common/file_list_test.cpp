/*
 * Tests a growable list of rows that keep their own copies of the texts given to them.
 * file_list_grow adds room only when the list is full, and runs before file_list_put_entry fills a
 * row. file_list_free releases the rows and the list itself, so the lists passed to it are
 * allocated with calloc, whose zeroes also make a valid empty list.
 */
#include "kelora-common/lists/file_list.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

TEST(file_list, grows_to_twice_plus_one_with_zeroed_rows)
{
   struct file_list *list = (struct file_list *)calloc(1, sizeof(*list));
   // From 0 the capacity goes 0 * 2 + 1 = 1, then 3, 7 and 15.
   unsigned expected[] = {1, 3, 7, 15};
   for (unsigned capacity : expected)
   {
      ASSERT_TRUE(file_list_grow(list));
      EXPECT_EQ(list->capacity, capacity);
      for (unsigned i = list->size; i < list->capacity; i++)
         EXPECT_EQ(list->entries[i].path, nullptr);
      // The list is filled completely so that the next call has to grow it.
      while (list->size < list->capacity)
         file_list_put_entry(list, list->size, "p", "l", 1, 2, list->size);
   }
   // Room left: no growth.
   file_list_empty(list);
   // Emptying resets the size but keeps the capacity of 15.
   EXPECT_TRUE(file_list_grow(list));
   EXPECT_EQ(list->capacity, 15u);
   file_list_free(list);
   file_list_free(NULL);
}

TEST(file_list, refuses_growth_past_its_bound)
{
   struct file_list list = {};
   // The list claims to be full while it has no rows, so the refusal must come before the rows are
   // touched.
   list.capacity = 0x4000000; // doubling would pass 0x7FFFFFE
   list.size = list.capacity;
   EXPECT_FALSE(file_list_grow(&list));
   EXPECT_EQ(list.entries, nullptr);
}

TEST(file_list, rows_own_their_texts_and_data)
{
   struct file_list *list = (struct file_list *)calloc(1, sizeof(*list));
   ASSERT_TRUE(file_list_grow(list));
   char path[] = "C:\\roms\\b.bin";
   file_list_put_entry(list, 0, path, NULL, 7, 3, 9);
   // Changing the caller's buffer shows that the row holds a copy.
   path[0] = 'X';
   const struct file_list_entry &row = list->entries[0];
   EXPECT_STREQ(row.path, "C:\\roms\\b.bin");
   EXPECT_EQ(row.label, nullptr);
   EXPECT_EQ(row.alt_label, nullptr);
   EXPECT_EQ(row.type, 7u);
   EXPECT_EQ(row.dir_index, 3u);
   EXPECT_EQ(row.entry_index, 9u);
   EXPECT_EQ(list->size, 1u);

   file_list_set_alt_label(list, 0, "Alpha");
   // A null label is ignored and the earlier one stays.
   file_list_set_alt_label(list, 0, NULL);
   EXPECT_STREQ(row.alt_label, "Alpha");
   list->entries[0].user_data = malloc(16);
   list->entries[0].action_data = malloc(16);
   file_list_free(list); // releases both data pointers
}

TEST(file_list, compare_by_alt_label_falls_back_to_path)
{
   struct file_list_entry a = {}, b = {};
   char path_a[] = "zeta", alt_a[] = "Alpha", path_b[] = "beta";
   a.path = path_a;
   a.alt_label = alt_a;
   b.path = path_b;
   // "Alpha" sorts before "beta" while the path "zeta" would sort after it, so the sign shows
   // which text was compared.
   EXPECT_LT(file_list_compare_by_alt_label(&a, &b), 0);
   a.alt_label = NULL;
   EXPECT_GT(file_list_compare_by_alt_label(&a, &b), 0);
   char upper[] = "BETA";
   a.path = upper;
   // "BETA" and "beta" are equal, since case is ignored.
   EXPECT_EQ(file_list_compare_by_alt_label(&a, &b), 0);
}
