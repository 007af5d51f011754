/*
 * Exercises the string list from creation or splitting through growth, lookup, replacement and
 * joining. Each list made here is owned by its test and ends in string_list_free. The elements
 * pair a text with an attribute union, which the two helpers build and strip off.
 */
#include "kelora-common/lists/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

static union string_list_elem_attr attr_of(int value)
{
   union string_list_elem_attr attr;
   // The pointer is cleared first because the int may cover only part of the union.
   attr.p = NULL;
   attr.i = value;
   return attr;
}

static std::vector<std::string> texts_of(const struct string_list *list)
{
   std::vector<std::string> texts;
   for (unsigned i = 0; i < list->size; i++)
      texts.push_back(list->elems[i].data);
   return texts;
}

TEST(string_list, grows_from_32_to_64_with_zeroed_new_elements)
{
   struct string_list *list = string_list_new();
   ASSERT_NE(list, nullptr);
   EXPECT_EQ(list->capacity, 32u);
   // The 33rd append finds all 32 places taken and doubles the capacity.
   for (int i = 0; i < 33; i++)
      ASSERT_TRUE(string_list_append(list, std::to_string(i).c_str(), attr_of(i)));
   EXPECT_EQ(list->size, 33u);
   EXPECT_EQ(list->capacity, 64u);
   for (unsigned i = 33; i < 64; i++)
   {
      EXPECT_EQ(list->elems[i].data, nullptr);
      EXPECT_EQ(list->elems[i].attr.p, nullptr);
   }
   EXPECT_STREQ(list->elems[32].data, "32");
   EXPECT_EQ(list->elems[32].attr.i, 32);
   string_list_free(list);
   // Freeing a null list must be harmless.
   string_list_free(NULL);
}

TEST(string_list, split_drops_empty_pieces_and_keeps_the_text)
{
   struct
   {
      const char *text, *delimiters;
      std::vector<std::string> pieces;
   } cases[] = {
      {",a,,b,", ",", {"a", "b"}}, {"", ",", {}}, {",,,", ",", {}}, {"nes|fds sfc", "| ", {"nes", "fds", "sfc"}},
      {"whole", ",", {"whole"}},
   };
   for (const auto &c : cases)
   {
      std::string before = c.text;
      struct string_list *list = string_split(c.text, c.delimiters);
      ASSERT_NE(list, nullptr) << c.text;
      EXPECT_EQ(texts_of(list), c.pieces) << c.text;
      for (unsigned i = 0; i < list->size; i++)
         EXPECT_EQ(list->elems[i].attr.i, 0);
      EXPECT_EQ(before, c.text);
      string_list_free(list);
   }
   EXPECT_EQ(string_split(NULL, ","), nullptr);
}

TEST(string_list, find_and_find_ext_ignore_ascii_case)
{
   // One list has leading dots and the other none; a bare extension must match in both.
   struct string_list *dotted = string_split(".ZIP|.7z", "|");
   struct string_list *bare = string_split("zip|bin", "|");
   EXPECT_TRUE(string_list_find_ext(dotted, "zip"));
   EXPECT_TRUE(string_list_find_ext(bare, "ZIP"));
   EXPECT_FALSE(string_list_find_ext(bare, "zi"));
   EXPECT_FALSE(string_list_find_ext(NULL, "zip"));

   // Positions count from 1, so that 0 can mean not found: "bin" is the second element.
   EXPECT_EQ(string_list_find(bare, "BIN"), 2);
   EXPECT_EQ(string_list_find(bare, "zip"), 1);
   EXPECT_EQ(string_list_find(bare, "none"), 0);
   EXPECT_EQ(string_list_find(NULL, "zip"), 0);
   EXPECT_EQ(string_list_find(bare, NULL), 0);
   string_list_free(dotted);
   string_list_free(bare);
}

TEST(string_list, set_and_join_bounded)
{
   struct string_list *list = string_split("a,b,c", ",");
   string_list_set(list, 1, "bee");
   // Join appends to what the buffer already holds, so the "x:" must stay in front.
   char buffer[16] = "x:";
   string_list_join(buffer, sizeof(buffer), list, "|");
   EXPECT_STREQ(buffer, "x:a|bee|c");

   // "a|bee" and its terminator fill all six bytes, so the final "|c" is cut off.
   char small[6] = "";
   string_list_join(small, sizeof(small), list, "|");
   EXPECT_STREQ(small, "a|bee");
   string_list_free(list);
}
