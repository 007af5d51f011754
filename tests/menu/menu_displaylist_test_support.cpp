/*
 * Supplies the recording driver and the fixture of the display list tests. Its slots append one
 * line a call to displaylist_calls, and list_push answers whatever displaylist_list_push_answer
 * holds. SetUp starts the menu with that driver, builds the settings and a first stack level, and
 * only then empties the log and makes a fresh request.
 */
#include "tests/menu/menu_displaylist_test_support.h"

#include "kelora-common/lists/file_list.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "runloop.h"
#include "tests/menu/menu_test_handle.h"

std::vector<std::string> displaylist_calls;
int displaylist_list_push_answer = 1;

namespace
{
// A std::string must not be built from null. The replacement also keeps a null text apart from an
// empty one in the comparisons.
std::string text(const char *s)
{
   return s ? s : "(null)";
}

int rec_list_push(struct menu_handle *, void *, struct displaylist_request *, unsigned type)
{
   displaylist_calls.push_back("list_push " + std::to_string(type));
   return displaylist_list_push_answer;
}

void rec_list_cache(void *, unsigned type, unsigned action)
{
   displaylist_calls.push_back("cache " + std::to_string(type) + " " + std::to_string(action));
}

void rec_navigation_clear(void *, bool pending_push)
{
   displaylist_calls.push_back(std::string("navigation_clear ") + (pending_push ? "1" : "0"));
}

int rec_populate_entries(void *, const char *path, const char *label, unsigned type)
{
   displaylist_calls.push_back("populate " + text(path) + " " + text(label) + " " + std::to_string(type));
   return 0;
}

// Slots that are not named here stay null. The names have to keep the order of the fields in
// menu_driver, as designated initializers require.
const struct menu_driver recorder = {
   .init = menu_test_handle_init,
   .free = menu_test_handle_free,
   .populate_entries = rec_populate_entries,
   .navigation_clear = rec_navigation_clear,
   .list_cache = rec_list_cache,
   .list_push = rec_list_push,
   .ident = "recorder",
};
} // namespace

void PrintTo(const displaylist_row &row, std::ostream *os)
{
   *os << "{\"" << row.path << "\", \"" << row.label << "\", " << row.type << "}";
}

std::vector<displaylist_row> displaylist_rows(const struct file_list *list)
{
   std::vector<displaylist_row> rows;
   // A null list gives no rows instead of being read.
   for (unsigned i = 0; list && i < list->size; i++)
      rows.push_back({text(list->entries[i].path), text(list->entries[i].label), list->entries[i].type});
   return rows;
}

void displaylist_test::SetUp()
{
   ASSERT_TRUE(menu_test_handle_start(&recorder));
   rebuild_settings();
   // A level to bind the rows under.
   menu_list_add_entry(menu_stack_list(), "", "main_menu", 0, 0, 0, 0);
   *displaylist_pending_first_entry() = {};
   // Comes after the steps above, so that calls made during the set-up do not show up in a test.
   displaylist_calls.clear();
   displaylist_list_push_answer = 1;
   info = request();
}

void displaylist_test::TearDown()
{
   // The request owns its texts, so a test may leave strdup copies in info.
   displaylist_request_free_texts(&info);
   menu_test_handle_end();
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
}

struct displaylist_request displaylist_test::request(void)
{
   struct displaylist_request r = {};
   r.list = menu_selection_list();
   r.menu_list = menu_stack_list();
   return r;
}

void displaylist_test::rebuild_settings(void)
{
   ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_INIT_SETTINGS, nullptr));
}
