/*
 * Supplies the fixture that puts a recording driver under the menu code. SetUp starts the menu
 * with that driver and enters one level; rows added later reach rec_bind_init, which logs the call
 * and may swap the ok callback. The driver functions find the running test through one static
 * pointer, so one fixture can be live at a time.
 */
#include "tests/menu/menu_cbs_test_support.h"

#include <ostream>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "kelora.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "run/runloop_msg.h"
#include "runloop.h"
#include "tests/menu/menu_test_handle.h"

namespace
{
// The driver table holds plain functions with no room for a test object, so they go through this
// pointer. It is set first in SetUp and dropped last in TearDown, around the calls the driver may
// get.
menu_cbs_test *current;

std::string text(const char *s)
{
   return s ? s : "(null)";
}

int rec_list_push(struct menu_handle *, void *, struct displaylist_request *info, unsigned type)
{
   if (!current->recording)
      return current->list_push_answer;
   current->calls.push_back("list_push " + std::to_string(type));
   current->pushes.push_back({type, info->enum_idx ? msg_label_en(info->enum_idx) : "", text(info->label),
                              text(info->path), info->type, info->selection});
   return current->list_push_answer;
}

int rec_populate_entries(void *, const char *path, const char *label, unsigned type)
{
   if (!current->recording)
      return 0;
   current->calls.push_back("populate " + text(path) + " " + text(label) + " " + std::to_string(type));
   return 0;
}

// Logs even while recording is off, unlike the two functions above.
int rec_bind_init(struct menu_entry_callbacks *cbs, const char *path, const char *label, unsigned type, size_t idx)
{
   current->calls.push_back(std::string("bind_init ") + (cbs ? "record " : "none ") + text(path) + " " + text(label) +
                            " " + std::to_string(type) + " " + std::to_string(idx));
   if (cbs && current->rebind_ok)
   {
      cbs->action_ok = current->rebind_ok;
      cbs->action_ok_ident = "driver_ok";
   }
   return 0;
}

const struct menu_driver recorder = {
   .init = menu_test_handle_init,
   .free = menu_test_handle_free,
   .populate_entries = rec_populate_entries,
   .list_push = rec_list_push,
   .bind_init = rec_bind_init,
   .ident = "cbs_recorder",
};
} // namespace

void PrintTo(const cbs_test_request &r, std::ostream *os)
{
   *os << "{" << r.list_type << ", \"" << r.enum_label << "\", \"" << r.label << "\", \"" << r.path << "\", " << r.type
       << ", " << r.selection << "}";
}

// A failed ASSERT here makes GoogleTest skip the test body but still run TearDown. The calls made
// by entering "main_menu" are wiped so that a test sees its own.
void menu_cbs_test::SetUp()
{
   current = this;
   ASSERT_TRUE(menu_test_handle_start(&recorder));
   ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_INIT_SETTINGS, nullptr));
   enter("main_menu");
   calls.clear();
}

void menu_cbs_test::TearDown()
{
   menu_test_handle_end();
   runloop_ctl(RUNLOOP_CTL_DEINIT, nullptr);
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   current = nullptr;
}

void menu_cbs_test::enter(const char *menu_label, const char *path)
{
   menu_list_add_entry(menu_stack_list(), path, menu_label, 0, 0, 0, 0);
}

struct menu_entry_callbacks *menu_cbs_test::add(const char *label, msg_enum enum_idx, unsigned type, const char *path)
{
   struct file_list *list = menu_selection_list();
   menu_list_add_entry(list, path, label, enum_idx, type, 0, 0);
   // The new row is taken to be the last one; an empty list answers null.
   return list->size ? (struct menu_entry_callbacks *)list->entries[list->size - 1].action_data : nullptr;
}

bool menu_test_core_options_start(const std::string &options_file)
{
   struct settings *settings = config_get_ptr();
   strlcpy(settings->paths.core_options_path, options_file.c_str(), sizeof(settings->paths.core_options_path));
   // A pair of nulls ends the list. Static storage keeps it valid after this function returns.
   static const struct kelo_variable vars[] = {
      {"test_a", "Option A; one|two"},
      {"test_b", "Option B; red|green|blue"},
      {"test_c", "Option C; low|high"},
      {nullptr, nullptr},
   };
   return runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_INIT, (void *)vars);
}

std::string menu_test_last_message(void)
{
   const char *text = runloop_msg_queue_pull();
   // Copied before the queue is cleared, and a null turned into "", which std::string could not
   // take.
   std::string shown = text ? text : "";
   runloop_msg_queue_clear();
   return shown;
}
