/*
 * Stands between the callers of command_event and the real function: one file-wide flag, set for a
 * recorder's life, decides whether a command is noted and answered with true or passed on. The
 * data pointer is not recorded.
 */
#include "tests/menu/menu_test_events.h"

#include "command.h"

namespace
{
bool recording;
std::vector<unsigned> recorded;
} // namespace

extern "C" bool __real__Z13command_event13event_commandPv(enum event_command cmd, void *data);

extern "C" bool __wrap__Z13command_event13event_commandPv(enum event_command cmd, void *data)
{
   if (!recording)
      return __real__Z13command_event13event_commandPv(cmd, data);
   recorded.push_back((unsigned)cmd);
   return true;
}

menu_test_events::menu_test_events()
{
   recorded.clear();
   recording = true;
}

menu_test_events::~menu_test_events()
{
   recording = false;
   recorded.clear();
}

std::vector<unsigned> menu_test_events::codes(void) const
{
   return recorded;
}

void menu_test_events::clear(void)
{
   recorded.clear();
}
