#include "audio/drivers/wasapi.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <audioclient.h>

#include <functional>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "audio/audio_driver.h"
#include "audio/audio_front.h"
#include "audio/audio_thread_wrapper.h"
#include "config/configuration.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "runloop.h"

// The order of WASAPI's client tries walked with made-up answers, and the
// driver as Wine provides it, playing into the test run's PulseAudio null
// sink. Wine refuses exclusive mode and opens every shared format and rate.

namespace
{

/* The order of tries */

// Answers each try from a function of it and writes it down as
// "new ex", "ex float 48000", "sh pcm 44100 again", "ex pcm 48000 aligned".
struct made_up_device
{
   std::function<HRESULT(const wasapi_client_try &)> answer;
   std::vector<std::string> tries;
};

HRESULT made_up_answer(void *context, const wasapi_client_try *t)
{
   made_up_device *device = (made_up_device *)context;
   std::string mode = t->exclusive ? "ex" : "sh";
   if (t->step == WASAPI_CLIENT_NEW)
      device->tries.push_back("new " + mode);
   else
   {
      std::string text = mode + (t->use_float ? " float " : " pcm ") + std::to_string(t->rate);
      if (t->step == WASAPI_CLIENT_ALIGNED)
         text += " aligned";
      else if (t->step == WASAPI_CLIENT_AGAIN)
         text += " again";
      device->tries.push_back(text);
   }
   return device->answer(*t);
}

// The tries of one format over the rates the requested one falls back to.
std::vector<std::string> rate_tries(const std::string &mode_format, std::vector<unsigned> rates)
{
   std::vector<std::string> tries;
   for (unsigned rate : rates)
      tries.push_back(mode_format + " " + std::to_string(rate));
   return tries;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
   std::vector<std::string> all;
   for (const auto &part : parts)
      all.insert(all.end(), part.begin(), part.end());
   return all;
}

HRESULT refuse_all(const wasapi_client_try &t)
{
   return t.step == WASAPI_CLIENT_NEW ? S_OK : AUDCLNT_E_UNSUPPORTED_FORMAT;
}

struct log_capture
{
   log_capture()
   {
      *log_verbosity_flag() = true;
      testing::internal::CaptureStderr();
   }
   std::string finish()
   {
      std::string log = testing::internal::GetCapturedStderr();
      *log_verbosity_flag() = false;
      return log;
   }
};

size_t count_of(const std::string &text, const std::string &part)
{
   size_t count = 0;
   for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
      count++;
   return count;
}

} // namespace

// Every path of the fallback: the rates after a refused one, the other
// format, the other mode, the retries of a misaligned or already
// initialised client, and what ends a mode at once.
TEST(audio_wasapi_order, every_path)
{
   const std::vector<unsigned> after_32000 = {32000, 48000, 44100, 96000, 192000};
   const std::vector<unsigned> after_44100 = {44100, 48000, 96000, 192000};
   const struct
   {
      const char *name;
      bool exclusive, use_float;
      unsigned rate;
      std::function<HRESULT(const wasapi_client_try &)> answer;
      std::vector<std::string> tries;
      bool opened;
      const char *chosen; // mode, format, rate
      std::vector<const char *> logged;
   } cases[] = {
      {"the first try opens",
       false,
       false,
       48000,
       [](const wasapi_client_try &) { return S_OK; },
       {"new sh", "sh pcm 48000"},
       true,
       "sh pcm 48000",
       {"[INFO] [WASAPI]: Initializing client (shared, pcm, 48000Hz, 64ms) ...\n"}},
      {"32000 Hz refused: the preferred rates, then the other format",
       false,
       false,
       32000,
       [](const wasapi_client_try &t) { return t.use_float && t.rate == 44100 ? S_OK : refuse_all(t); },
       joined({{"new sh"}, rate_tries("sh pcm", after_32000), rate_tries("sh float", {32000, 48000, 44100})}),
       true,
       "sh float 44100",
       {"[WARN] [WASAPI]: Unsupported format.\n"}},
      {"44100 Hz refused: 44100 is not tried twice",
       false,
       true,
       44100,
       [](const wasapi_client_try &t) { return !t.use_float && t.rate == 192000 ? S_OK : refuse_all(t); },
       joined({{"new sh"}, rate_tries("sh float", after_44100), rate_tries("sh pcm", after_44100)}),
       true,
       "sh pcm 192000",
       {}},
      {"everything refused: both modes, then the error",
       true,
       false,
       44100,
       refuse_all,
       joined({{"new ex"},
               rate_tries("ex pcm", after_44100),
               rate_tries("ex float", after_44100),
               {"new sh"},
               rate_tries("sh pcm", after_44100),
               rate_tries("sh float", after_44100)}),
       false,
       nullptr,
       {"[ERROR] [WASAPI]: IAudioClient::Initialize failed with error 0x88890008.\n",
        "[ERROR] [WASAPI]: Failed to initialize client.\n"}},
      {"exclusive mode in use: shared at once",
       true,
       false,
       48000,
       [](const wasapi_client_try &t) {
          return t.exclusive && t.step != WASAPI_CLIENT_NEW ? AUDCLNT_E_DEVICE_IN_USE : S_OK;
       },
       {"new ex", "ex pcm 48000", "new sh", "sh pcm 48000"},
       true,
       "sh pcm 48000",
       {"[WARN] [WASAPI]: Device already in use.\n"}},
      {"exclusive mode not allowed: shared at once",
       true,
       true,
       48000,
       [](const wasapi_client_try &t) {
          return t.exclusive && t.step != WASAPI_CLIENT_NEW ? AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED : S_OK;
       },
       {"new ex", "ex float 48000", "new sh", "sh float 48000"},
       true,
       "sh float 48000",
       {"[WARN] [WASAPI]: Exclusive mode disabled.\n",
        "[ERROR] [WASAPI]: IAudioClient::Initialize failed with error 0x8889000E.\n"}},
      {"exclusive buffer not aligned: a new client with an aligned one",
       true,
       false,
       48000,
       [](const wasapi_client_try &t) {
          return t.step == WASAPI_CLIENT_INITIALIZE ? AUDCLNT_E_BUFFER_SIZE_NOT_ALIGNED : S_OK;
       },
       {"new ex", "ex pcm 48000", "ex pcm 48000 aligned"},
       true,
       "ex pcm 48000",
       {}},
      {"shared buffer not aligned: no retry, both formats end",
       false,
       false,
       48000,
       [](const wasapi_client_try &t) {
          return t.exclusive || t.step == WASAPI_CLIENT_NEW ? S_OK : AUDCLNT_E_BUFFER_SIZE_NOT_ALIGNED;
       },
       {"new sh", "sh pcm 48000", "new ex", "ex pcm 48000"},
       true,
       "ex pcm 48000",
       {"[ERROR] [WASAPI]: IAudioClient::Initialize failed with error 0x88890019.\n"}},
      {"already initialised, shared: once more, and its answer is the last",
       false,
       false,
       32000,
       [](const wasapi_client_try &t) {
          if (t.step == WASAPI_CLIENT_NEW)
             return S_OK;
          if (t.exclusive)
             return AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED;
          return t.step == WASAPI_CLIENT_INITIALIZE ? AUDCLNT_E_ALREADY_INITIALIZED : AUDCLNT_E_UNSUPPORTED_FORMAT;
       },
       {"new sh", "sh pcm 32000", "sh pcm 32000 again", "new ex", "ex pcm 32000"},
       false,
       nullptr,
       {"[ERROR] [WASAPI]: IAudioClient::Initialize failed with error 0x88890008.\n"}},
      {"already initialised, exclusive: once more, then on through the rates",
       true,
       false,
       32000,
       [](const wasapi_client_try &t) {
          if (t.step == WASAPI_CLIENT_NEW || t.rate == 48000)
             return S_OK;
          return t.step == WASAPI_CLIENT_INITIALIZE ? AUDCLNT_E_ALREADY_INITIALIZED : AUDCLNT_E_UNSUPPORTED_FORMAT;
       },
       {"new ex", "ex pcm 32000", "ex pcm 32000 again", "ex pcm 48000"},
       true,
       "ex pcm 48000",
       {}},
      {"no client for the mode: the other mode",
       true,
       false,
       48000,
       [](const wasapi_client_try &t) { return t.exclusive ? E_OUTOFMEMORY : S_OK; },
       {"new ex", "new sh", "sh pcm 48000"},
       true,
       "sh pcm 48000",
       {"[ERROR] [WASAPI]: IMMDevice::Activate failed with error 0x8007000E.\n"}},
      {"another failure ends the mode's formats and rates",
       false,
       false,
       32000,
       [](const wasapi_client_try &t) { return !t.exclusive && t.step != WASAPI_CLIENT_NEW ? E_INVALIDARG : S_OK; },
       {"new sh", "sh pcm 32000", "new ex", "ex pcm 32000"},
       true,
       "ex pcm 32000",
       {"[ERROR] [WASAPI]: IAudioClient::Initialize failed with error 0x80070057.\n"}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      made_up_device device = {c.answer, {}};
      wasapi_client_try chosen = {};
      log_capture capture;
      bool opened = wasapi_client_choose(c.exclusive, c.use_float, c.rate, 64, made_up_answer, &device, &chosen);
      std::string log = capture.finish();
      EXPECT_EQ(opened, c.opened) << log;
      EXPECT_EQ(device.tries, c.tries);
      if (opened)
      {
         EXPECT_EQ(std::string(chosen.exclusive ? "ex" : "sh") + (chosen.use_float ? " float " : " pcm ") +
                      std::to_string(chosen.rate),
                   c.chosen);
      }
      for (const char *line : c.logged)
         EXPECT_NE(log.find(line), std::string::npos) << line << log;
      // Each initialisation that the order asks for is logged once.
      size_t initialised = 0;
      for (const std::string &t : device.tries)
         initialised +=
            t.rfind("new ", 0) != 0 && t.find(" again") == std::string::npos && t.find(" aligned") == std::string::npos;
      EXPECT_EQ(count_of(log, "[WASAPI]: Initializing client ("), initialised) << log;
   }
}

/* The driver under Wine */

namespace
{

class audio_wasapi_device : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      settings = config_get_ptr();
      settings->bools.audio_sync = true;
      settings->bools.audio_wasapi_exclusive_mode = false;
      settings->bools.audio_wasapi_float_format = false;
      settings->ints.audio_wasapi_sh_buffer_length = -16;
   }
   void TearDown() override
   {
      if (data)
         audio_wasapi.free(data);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // Opens the driver; its log lines are kept in log.
   void open(const char *device, unsigned rate, unsigned latency = 64)
   {
      new_rate = 0;
      log_capture capture;
      data = audio_wasapi.init(device, rate, latency, 0, &new_rate);
      log = capture.finish();
   }
   void close()
   {
      audio_wasapi.free(data);
      data = nullptr;
   }
   // The number after head in the log (0 when it is not there).
   unsigned logged_number(const std::string &head) const
   {
      size_t at = log.find(head);
      return at == std::string::npos ? 0 : (unsigned)strtoul(log.c_str() + at + head.size(), nullptr, 10);
   }

   struct settings *settings = nullptr;
   void *data = nullptr;
   unsigned new_rate = 0;
   std::string log;
};

} // namespace

// The intermediate FIFO and what buffer_size reports, by format and
// "audio_wasapi_sh_buffer_length": none (the endpoint's own buffer), one
// device period, or that many frames; rate control reads the FIFO's size
// field, one byte more than it holds.
TEST_F(audio_wasapi_device, buffer_by_format_and_length)
{
   for (bool use_float : {false, true})
      for (int length : {0, -16, 512})
      {
         SCOPED_TRACE(std::string(use_float ? "float, " : "pcm, ") + std::to_string(length));
         settings->bools.audio_wasapi_float_format = use_float;
         settings->ints.audio_wasapi_sh_buffer_length = length;
         open(nullptr, 48000);
         ASSERT_NE(data, nullptr) << log;
         const unsigned frame = use_float ? 8 : 4;
         EXPECT_EQ(audio_wasapi.use_float(data), use_float);
         EXPECT_NE(log.find(std::string("[INFO] [WASAPI]: Client initialized (shared, ") +
                            (use_float ? "float" : "pcm") + ", 48000Hz, "),
                   std::string::npos)
            << log;
         const unsigned endpoint = logged_number("[WASAPI]: Client's buffer length is ");
         ASSERT_GT(endpoint, 0u) << log;
         if (length == 0)
         {
            EXPECT_NE(log.find("[INFO] [WASAPI]: Intermediate buffer is off. \n"), std::string::npos) << log;
            EXPECT_EQ(audio_wasapi.buffer_size(data), endpoint * frame);
            EXPECT_LE(audio_wasapi.write_avail(data), endpoint * frame);
         }
         else
         {
            size_t at = log.find("(", log.find("[WASAPI]: Device period is "));
            unsigned period_frames = at == std::string::npos ? 0 : (unsigned)strtoul(log.c_str() + at + 1, nullptr, 10);
            unsigned frames = length < 0 ? period_frames : (unsigned)length;
            ASSERT_GT(frames, 0u) << log;
            EXPECT_EQ(logged_number("[WASAPI]: Intermediate buffer length is "), frames) << log;
            EXPECT_EQ(audio_wasapi.buffer_size(data), frames * frame + 1);
            EXPECT_EQ(audio_wasapi.write_avail(data), frames * frame);
         }
         close();
      }
}

// Wine refuses exclusive mode: the driver says so and opens a shared
// client, which the line names; the rate asked for is not touched.
TEST_F(audio_wasapi_device, exclusive_asked_plays_shared)
{
   settings->bools.audio_wasapi_exclusive_mode = true;
   open(nullptr, 44100);
   ASSERT_NE(data, nullptr) << log;
   EXPECT_NE(log.find("[INFO] [WASAPI]: Initializing client (exclusive, pcm, 44100Hz, 64ms) ...\n"), std::string::npos)
      << log;
   EXPECT_NE(log.find("[INFO] [WASAPI]: Client initialized (shared, pcm, 44100Hz, "), std::string::npos) << log;
   EXPECT_EQ(new_rate, 0u);
}

// A rate no device plays opens the first preferred rate instead, and the
// driver hands it back so that the front resamples to what really plays.
TEST_F(audio_wasapi_device, another_rate_opened_is_handed_back)
{
   open(nullptr, 0);
   ASSERT_NE(data, nullptr) << log;
   EXPECT_NE(log.find("[INFO] [WASAPI]: Initializing client (shared, pcm, 0Hz, 64ms) ...\n[WARN] [WASAPI]: "
                      "Unsupported format.\n[INFO] [WASAPI]: Initializing client (shared, pcm, 48000Hz, 64ms) ...\n"),
             std::string::npos)
      << log;
   EXPECT_EQ(new_rate, 48000u);
   EXPECT_NE(log.find("[INFO] [WASAPI]: Client initialized (shared, pcm, 48000Hz, "), std::string::npos) << log;
}

// The front stores the rate that opened as "audio_out_rate" and resamples
// the core's sound to it, so that it plays at its own pitch.
TEST_F(audio_wasapi_device, front_resamples_to_the_rate_that_opened)
{
   settings->bools.audio_enable = true;
   settings->bools.audio_rate_control = false;
   settings->uints.audio_out_rate = 0;
   settings->uints.audio_latency = 64;
   settings->floats.slowmotion_ratio = 1.0f;
   settings->modified = false;
   strcpy(settings->arrays.audio_driver, "wasapi");
   strcpy(settings->arrays.audio_resampler, "sinc");
   struct audio_driver_state *st = audio_driver_state_get_ptr();
   st->input_rate = 32000.0f;
   ASSERT_TRUE(audio_driver_init_internal(false));
   EXPECT_TRUE(audio_driver_active);
   EXPECT_EQ(settings->uints.audio_out_rate, 48000u);
   EXPECT_TRUE(settings->modified);
   EXPECT_DOUBLE_EQ(st->source_ratio_original, 1.5);
   EXPECT_TRUE(audio_driver_deinit());
}

// The device list logs each endpoint's name and identifier; an identifier
// given back as "audio_device" opens that endpoint. One that no endpoint
// has (in UTF-8 as every text is) warns and plays on the default.
TEST_F(audio_wasapi_device, devices_by_identifier)
{
   open(nullptr, 48000);
   ASSERT_NE(data, nullptr) << log;
   log_capture capture;
   struct string_list *list = audio_wasapi.device_list_new(data);
   std::string listing = capture.finish();
   ASSERT_NE(list, nullptr) << listing;
   ASSERT_GE(list->size, 1u);
   std::vector<std::string> ids;
   for (unsigned i = 0; i < list->size; i++)
   {
      ids.push_back(list->elems[i].data);
      EXPECT_NE(listing.find(" " + ids.back() + "\n"), std::string::npos) << listing;
   }
   audio_wasapi.device_list_free(data, list);
   close();

   for (const std::string &id : ids)
   {
      SCOPED_TRACE(id);
      open(id.c_str(), 48000);
      ASSERT_NE(data, nullptr) << log;
      EXPECT_NE(log.find("[INFO] [WASAPI]: Initializing device " + id + " ...\n"), std::string::npos) << log;
      EXPECT_EQ(log.find("Failed to initialize device"), std::string::npos) << log;
      EXPECT_EQ(log.find("Initializing default device"), std::string::npos) << log;
      close();
   }

   for (const char *bogus : {"{0.0.0.00000000}.{no such endpoint}", "Lautsprecher \xC3\xBC"})
   {
      SCOPED_TRACE(bogus);
      open(bogus, 48000);
      ASSERT_NE(data, nullptr) << log;
      EXPECT_NE(log.find("[WARN] [WASAPI]: Failed to initialize device.\n[INFO] [WASAPI]: Initializing default "
                         "device.. \n"),
                std::string::npos)
         << log;
      std::vector<int16_t> silence(960 * 2);
      EXPECT_EQ(audio_wasapi.write(data, silence.data(), silence.size() * 2), (int64_t)(silence.size() * 2));
      close();
   }
}

// Blocking writes wait for the endpoint; without sync a write takes what
// fits now. Stop and start pause and resume the client.
TEST_F(audio_wasapi_device, writes_stop_and_start)
{
   open(nullptr, 48000);
   ASSERT_NE(data, nullptr) << log;
   std::vector<int16_t> silence(4800 * 2); // a tenth of a second
   const size_t bytes = silence.size() * 2;
   DWORD start = GetTickCount();
   EXPECT_EQ(audio_wasapi.write(data, silence.data(), bytes), (int64_t)bytes);
   EXPECT_EQ(audio_wasapi.write(data, silence.data(), bytes), (int64_t)bytes);
   // Two tenths of a second cannot go into a buffer of a tenth at once.
   EXPECT_GE(GetTickCount() - start, 50u);

   log_capture capture;
   audio_wasapi.set_nonblock_state(data, true);
   EXPECT_NE(capture.finish().find("[INFO] [WASAPI]: Sync off.\n"), std::string::npos);
   int64_t taken = audio_wasapi.write(data, silence.data(), bytes);
   EXPECT_GE(taken, 0);
   EXPECT_LT(taken, (int64_t)bytes);

   EXPECT_TRUE(audio_wasapi.alive(data));
   EXPECT_TRUE(audio_wasapi.start(data, false)); // already running
   EXPECT_TRUE(audio_wasapi.stop(data));
   EXPECT_FALSE(audio_wasapi.alive(data));
   EXPECT_TRUE(audio_wasapi.start(data, false));
   EXPECT_TRUE(audio_wasapi.alive(data));
}

// A stopped client asks for nothing more: a blocking write that has filled
// what there is gives up after its bound and answers -1, with and without
// the intermediate FIFO.
TEST_F(audio_wasapi_device, write_to_a_stopped_client_gives_up)
{
   for (int length : {-16, 0})
   {
      SCOPED_TRACE(length);
      settings->ints.audio_wasapi_sh_buffer_length = length;
      open(nullptr, 48000);
      ASSERT_NE(data, nullptr) << log;
      ASSERT_TRUE(audio_wasapi.stop(data));
      std::vector<int16_t> silence(48000 * 2);
      log_capture capture;
      DWORD start = GetTickCount();
      EXPECT_EQ(audio_wasapi.write(data, silence.data(), silence.size() * 2), -1);
      DWORD waited = GetTickCount() - start;
      std::string said = capture.finish();
      EXPECT_GE(waited, 1000u) << "not before its bound";
      EXPECT_NE(said.find("[ERROR] [WASAPI]: No room for sound within "), std::string::npos) << said;
      close();
   }
}

// Behind the "audio-thread" wrapper the driver opens, plays and closes on
// the wrapper's thread, where nothing else initialised COM.
TEST_F(audio_wasapi_device, opens_on_the_wrapper_thread)
{
   const audio_driver *wrapper = nullptr;
   void *instance = nullptr;
   unsigned rate = 0;
   log_capture capture;
   bool opened = audio_thread_init(&wrapper, &instance, nullptr, 48000, &rate, 64, 0, &audio_wasapi);
   std::string said = capture.finish();
   ASSERT_TRUE(opened) << said;
   EXPECT_NE(said.find("[INFO] [WASAPI]: Client initialized (shared, pcm, 48000Hz, "), std::string::npos) << said;
   EXPECT_EQ(said.find("CoCreateInstance"), std::string::npos) << said;
   ASSERT_TRUE(wrapper->start(instance, false));
   Sleep(50);
   wrapper->free(instance);
}
