/*
 * Runs a test core through the main loop and collects what the achievement code puts out. SetUp
 * fixes the settings, start writes the content and fires the core-init event, and load parses a
 * patch into the shared cheevos state. After that a frame can queue requests and messages, which
 * requests() and messages() drain. These queues and the cheevos state outlive the fixture object,
 * so TearDown stops the core first and then clears what the next test would otherwise inherit.
 */
#include "tests/network/cheevos_core_fixture.h"

#include <windows.h>

#include <ostream>

#include "command.h"
#include "config/configuration.h"
#include "content/content.h"
#include "core/core.h"
#include "gfx/video_front.h"
#include "input/input_front.h"
#include "network/cheevos/cheevos_patch.h"
#include "run/paths.h"
#include "runloop.h"
#include "runloop_iterate.h"
#include "tests/input/input_test_driver.h"

namespace
{
const char *const core_options[] = {"TEST_CORE_MEMORY_MAP", "TEST_CORE_SYSTEM_RAM_SIZE", "TEST_CORE_RAM_COUNTER",
                                    "TEST_CORE_SRAM_SIZE"};

void clear_core_options(void)
{
   // A null value deletes the variable, so the core finds it unset and not merely empty.
   for (const char *name : core_options)
      SetEnvironmentVariableA(name, nullptr);
}

// A JSON string of text (the texts here need no escapes but quotes).
std::string quoted(const std::string &text)
{
   // A backslash goes before each quote or backslash: a"b becomes "a\"b". Control characters pass
   // unchanged.
   std::string out = "\"";
   for (char c : text)
   {
      if (c == '"' || c == '\\')
         out += '\\';
      out += c;
   }
   return out + "\"";
}
} // namespace

void cheevos_core::SetUp()
{
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   input_test_start();
   struct settings *s = config_get_ptr();
   s->bools.history_list_enable = false;
   // Achievements are on but hardcore and leaderboards off; a derived fixture that needs those
   // sets them after calling this SetUp.
   s->bools.cheevos_enable = true;
   s->bools.cheevos_test_unofficial = false;
   s->bools.cheevos_hardcore_mode_enable = false;
   s->bools.cheevos_leaderboards_enable = false;
   s->bools.cheevos_auto_screenshot = false;
   s->floats.fastforward_ratio = 0.0f;
   s->uints.video_frame_delay = 0;
   s->bools.vrr_runloop_enable = false;
   s->bools.run_ahead_enabled = false;
   s->uints.input_poll_type_behavior = 1;
   clear_core_options();
   runloop_msg_queue_init();
}

void cheevos_core::TearDown()
{
   stop();
   cheevos_unload();
   clear_core_options();
   struct cheevos_request request;
   // Taking is the whole work of this loop: a request left here would turn up in the next test's
   // requests().
   while (cheevos_take_request(&request))
      ;
   cheevos_get_state()->console_id = 0;
   input_test_stop();
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
}

void cheevos_core::start(const std::vector<std::pair<std::string, std::string>> &options, const std::string &name,
                         const std::string &bytes)
{
   // Options of an earlier start go first, and the new ones are set before the init event, so that
   // the core can find them as it starts.
   clear_core_options();
   for (const auto &[option, value] : options)
      SetEnvironmentVariableA(option.c_str(), value.c_str());
   std::string content = scratch.file(name);
   ASSERT_TRUE(test_write_file(content, bytes));
   frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core.dll").c_str());
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, content.c_str());
   runloop_set_current_core_type(CORE_TYPE_PLAIN, false);
   enum core_type type = CORE_TYPE_PLAIN;
   ASSERT_TRUE(command_event(EVENT_CMD_CORE_INIT, &type));
   ASSERT_TRUE(content_is_inited());
   // Set only once the content is in. A failed ASSERT above returns from start alone, not from the
   // test, and leaves stop() with nothing to do.
   started = true;
   // A core stop before took the drivers with it.
   if (!video_driver_get_table())
   {
      *input_driver_current_ptr() = &input_test_driver;
      ASSERT_TRUE(init_video(NULL));
   }
   video_driver_set_active(true);
   runloop_set_inited();
   // Drops what the start itself put on screen, so the next call returns only later messages.
   messages();
}

void cheevos_core::stop(void)
{
   // TearDown calls this too, so a second stop, or one without a start, must do nothing.
   if (!started)
      return;
   command_event(EVENT_CMD_CORE_DEINIT, nullptr);
   started = false;
}

uint8_t *cheevos_core::ram(void)
{
   // Asked of the core at each call and not kept, as a pointer from before a restart may no longer
   // hold.
   return (uint8_t *)core_api_table_ptr()->get_memory_data(KELO_MEMORY_SYSTEM_RAM);
}

uint8_t *cheevos_core::save_ram(void)
{
   return (uint8_t *)core_api_table_ptr()->get_memory_data(KELO_MEMORY_SAVE_RAM);
}

void cheevos_core::frame(void)
{
   unsigned sleep_ms = 0;
   ASSERT_EQ(runloop_iterate(&sleep_ms), 0);
}

void cheevos_core::load(const std::string &patch)
{
   ASSERT_EQ(cheevos_parse_patch(patch.c_str()), 0) << patch;
   // Reached only after a parse that returned 0, because the ASSERT returns otherwise.
   cheevos_get_state()->loaded = true;
}

std::vector<cheevos_request> cheevos_core::requests(void)
{
   std::vector<cheevos_request> taken;
   struct cheevos_request request;
   while (cheevos_take_request(&request))
      taken.push_back(request);
   return taken;
}

std::vector<std::string> cheevos_core::messages(void)
{
   // Each pull counts one frame off the top message: pulling until the
   // queue is empty reads every message once, in the order shown.
   std::vector<std::string> shown;
   // The bound ends the loop even if the queue never runs dry.
   for (unsigned pulls = 0; pulls < 100000; pulls++)
   {
      const char *text = runloop_msg_queue_pull();
      if (!text)
         break;
      // One message comes back on many pulls, so a repeat of the last text is skipped. Two equal
      // messages in a row therefore count as one.
      if (shown.empty() || shown.back() != text)
         shown.push_back(text);
   }
   return shown;
}

std::string cheevos_test_patch(const std::vector<std::string> &memaddrs, const std::vector<std::string> &mems,
                               const std::string &format, unsigned console_id)
{
   // Empty lists still give valid JSON, with "Achievements":[] and "Leaderboards":[].
   std::string json = "{\"ConsoleID\":" + std::to_string(console_id) + ",\"Achievements\":[";
   for (size_t i = 0; i < memaddrs.size(); i++)
   {
      // Ids count from 1: the first requirement gets id 1, title "A1", description "D1" and badge
      // "01".
      std::string id = std::to_string(i + 1);
      json += std::string(i ? "," : "") + "{\"ID\":" + id + ",\"MemAddr\":" + quoted(memaddrs[i]) + ",\"Title\":\"A" +
              id + "\",\"Description\":\"D" + id + "\",\"Points\":5,\"Author\":\"me\"," + "\"BadgeName\":\"0" + id +
              "\",\"Flags\":3}";
   }
   json += "],\"Leaderboards\":[";
   for (size_t i = 0; i < mems.size(); i++)
   {
      std::string id = std::to_string(101 + i);
      json += std::string(i ? "," : "") + "{\"ID\":" + id + ",\"Mem\":" + quoted(mems[i]) +
              ",\"Format\":" + quoted(format) + ",\"Title\":\"L" + id + "\",\"Description\":\"LD" + id + "\"}";
   }
   return json + "]}";
}

bool operator==(const cheevos_request &a, const cheevos_request &b)
{
   // Lets EXPECT_EQ compare whole vectors of requests.
   return a.type == b.type && a.id == b.id && a.hardcore == b.hardcore && a.value == b.value;
}

void PrintTo(const cheevos_request &request, std::ostream *out)
{
   *out << (request.type == CHEEVOS_REQUEST_AWARD ? "award " : "submit ") << request.id
        << (request.hardcore ? " hardcore" : "") << " value " << request.value;
}
