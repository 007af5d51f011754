#ifndef VANTORO_TESTS_MENU_MENU_CBS_TEST_SUPPORT_H
#define VANTORO_TESTS_MENU_MENU_CBS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/cbs/menu_cbs.h"

struct file_list;

// What the recording driver's list_push saw of a request.
struct cbs_test_request
{
   unsigned list_type;
   std::string enum_label; // msg_label_en of the request's label enum
   std::string label;
   std::string path;
   unsigned type;
   unsigned selection;
   bool operator==(const cbs_test_request &other) const = default;
};
void PrintTo(const cbs_test_request &request, std::ostream *os);

// The real menu core, settings list and display lists with a recording
// driver (ident "cbs_recorder"): list_push, populate_entries and bind_init
// are recorded, and bind_init rebinds the ok kind when rebind_ok is set.
class menu_cbs_test : public ::testing::Test
{
protected:
   void SetUp() override;
   void TearDown() override;

public:
   // Enters a level labelled menu_label (the menu label of the rows bound
   // next).
   void enter(const char *menu_label, const char *path = "");
   // Appends a row to the selection list and answers its record.
   struct menu_entry_callbacks *add(const char *label, msg_enum enum_idx = 0, unsigned type = 0, const char *path = "");

   std::vector<std::string> calls;       // "list_push N", "populate ...", "bind_init ..."
   std::vector<cbs_test_request> pushes; // every list_push
   int list_push_answer = 1;             // 0: the driver built the list
   menu_ok_t rebind_ok = nullptr;        // bound by bind_init under "driver_ok"
   bool recording = true;                // off: the driver allocates nothing
};

// The message shown last ("" for none); the message queue is then emptied.
std::string menu_test_last_message(void);

// The run loop's core options as a core declaring three options would set
// them (one|two, red|green|blue, low|high), kept in options_file.
bool menu_test_core_options_start(const std::string &options_file);

#endif
