#ifndef VANTORO_TESTS_MENU_MENU_DISPLAYLIST_TEST_SUPPORT_H
#define VANTORO_TESTS_MENU_MENU_DISPLAYLIST_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu_displaylist.h"

struct file_list;

// One row as the lists tests compare it.
struct displaylist_row
{
   std::string path;
   std::string label;
   unsigned type;
   bool operator==(const displaylist_row &other) const = default;
};
void PrintTo(const displaylist_row &row, std::ostream *os);

std::vector<displaylist_row> displaylist_rows(const struct file_list *list);

// The recording menu driver's calls, in order.
extern std::vector<std::string> displaylist_calls;
// What the driver's list_push answers (0: it built the list).
extern int displaylist_list_push_answer;

// A menu with the recording driver, its handle, the list stack and the
// real settings list, with the settings' defaults.
class displaylist_test : public ::testing::Test
{
protected:
   void SetUp() override;
   void TearDown() override;
   // A zeroed request on the selection list.
   struct displaylist_request request(void);
   // Rebuilds the settings list (after a setting it reads changed).
   void rebuild_settings(void);

   struct displaylist_request info = {};
};

#endif
