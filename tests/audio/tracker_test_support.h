#ifndef VANTORO_TESTS_AUDIO_TRACKER_TEST_SUPPORT_H
#define VANTORO_TESTS_AUDIO_TRACKER_TEST_SUPPORT_H

// The module fixtures (tests/fixtures/make_modules.py, written into the
// build folder when the run starts) and what the tracker tests do with them.

#include <memory>
#include <string>
#include <vector>

#include "audio/tracker_replay.h"
#include "tests/support/test_support.h"

struct tracker_module_free
{
   void operator()(struct module *m) const
   {
      module_dispose(m);
   }
};
struct tracker_replay_free
{
   void operator()(struct replay *r) const
   {
      dispose_replay(r);
   }
};
using tracker_module_ptr = std::unique_ptr<struct module, tracker_module_free>;
using tracker_replay_ptr = std::unique_ptr<struct replay, tracker_replay_free>;

inline std::string tracker_fixture_path(const std::string &name)
{
   return std::string(VANTORO_TEST_BINARY_DIR "/fixtures/modules/") + name;
}

inline std::string tracker_fixture_bytes(const std::string &name)
{
   return test_read_file(tracker_fixture_path(name));
}

// The module of bytes; error gets the loader's message.
inline tracker_module_ptr tracker_load(const std::string &bytes, std::string *error = nullptr)
{
   char message[MODULE_ERROR_SIZE] = "unset";
   tracker_module_ptr m(module_load((const uint8_t *)bytes.data(), bytes.size(), message));
   if (error)
      *error = message;
   return m;
}

// A tick buffer with guard values behind its end, to see a tick that
// writes past it.
struct tracker_tick_buffer
{
   explicit tracker_tick_buffer(int sample_rate)
       : size((size_t)replay_tick_buffer_len(sample_rate)), values(size + guard, guard_value)
   {
   }
   bool guard_intact() const
   {
      for (size_t i = size; i < values.size(); i++)
         if (values[i] != guard_value)
            return false;
      return true;
   }
   static const size_t guard = 4096;
   static const int32_t guard_value = 0x5A5A5A5A;
   size_t size;
   std::vector<int32_t> values;
};

#endif
