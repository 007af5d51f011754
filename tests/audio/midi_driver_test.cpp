/*
 * Feeds MIDI bytes to the front and checks which whole messages reach the driver, along with
 * volume, flushing, reading, device choice and the audio stop command. The fixture opens the null
 * driver from the settings, and start_recording then swaps in a double whose callbacks work on one
 * global recorder. Tests set the recorder's answers or input, call the front and compare what was
 * stored. Because the recorder outlives a test, SetUp replaces it with a fresh one.
 */
#include "audio/midi_driver.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "command.h"
#include "config/configuration.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "runloop.h"

namespace
{

// A driver double that keeps every event it is handed.
struct midi_recorder
{
   std::vector<std::vector<uint8_t>> events;
   std::vector<uint32_t> deltas;
   bool write_answer = true;
   bool flush_answer = true;
   unsigned flushes = 0;
   std::vector<uint8_t> input; // what read hands out, once
};

midi_recorder recorder;

// The bytes are copied, so later checks do not depend on the front's own buffer. The event is kept
// before the answer is given, so a refused write is recorded as well.
bool recording_write(void *, const struct midi_event *event)
{
   recorder.events.emplace_back(event->data, event->data + event->data_size);
   recorder.deltas.push_back(event->delta_time);
   return recorder.write_answer;
}

bool recording_flush(void *)
{
   recorder.flushes++;
   return recorder.flush_answer;
}

// On entry data_size is the room in the event, on return the length of the message. With too
// little room the input stays where it is; once handed out it is cleared, so the next read answers
// false.
bool recording_read(void *, struct midi_event *event)
{
   if (recorder.input.empty() || event->data_size < recorder.input.size())
      return false;
   memcpy(event->data, recorder.input.data(), recorder.input.size());
   event->data_size = recorder.input.size();
   recorder.input.clear();
   return true;
}

void recording_free(void *)
{
}

// There is no init here: the double only takes over from a driver that midi_driver_init has
// already opened.
const struct midi_driver recording_table = {
   .ident = "recording",
   .free = recording_free,
   .read = recording_read,
   .write = recording_write,
   .flush = recording_flush,
};

class midi_front : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      settings = config_get_ptr();
      strcpy(settings->arrays.midi_driver, "null");
      strcpy(settings->arrays.midi_input, "Null");
      strcpy(settings->arrays.midi_output, "Null");
      settings->uints.midi_volume = 100;
      recorder = midi_recorder();
   }
   // The driver is closed while the run loop's state still exists. Verbosity is reset here because
   // some tests switch it on and leave it so.
   void TearDown() override
   {
      midi_driver_free();
      *log_verbosity_flag() = false;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // Opens the null driver, then puts the double in its place.
   void start_recording()
   {
      // The swap comes after init, so anything sent while opening goes to the null driver and the
      // recorder starts empty.
      ASSERT_TRUE(midi_driver_init());
      midi_driver_state_get_ptr()->driver = &recording_table;
   }
   // The result of midi_driver_init is dropped, since callers judge by the log and the state
   // afterwards. Verbosity must be on before init runs, or its info lines would be missing from
   // the capture.
   std::string init_log()
   {
      *log_verbosity_flag() = true;
      testing::internal::CaptureStderr();
      midi_driver_init();
      std::string log = testing::internal::GetCapturedStderr();
      *log_verbosity_flag() = false;
      return log;
   }
   // Each byte carries a delta of 10, and all of them must give the same answer; tests that expect
   // a change of answer within a message call midi_driver_write themselves.
   void write(const std::vector<uint8_t> &bytes, bool answer = true)
   {
      for (uint8_t byte : bytes)
         EXPECT_EQ(midi_driver_write(byte, 10), answer) << (int)byte;
   }

   struct settings *settings = nullptr;
};

} // namespace

TEST_F(midi_front, null_driver_with_its_device)
{
   std::string log = init_log();
   EXPECT_EQ(log, "[INFO] [MIDI]: Initializing ...\n"
                  "[INFO] [MIDI]: Input device \"Null\".\n"
                  "[INFO] [MIDI]: Output device \"Null\".\n"
                  "[INFO] [MIDI]: Initialized \"null\" driver.\n");
   EXPECT_TRUE(midi_driver_input_enabled());
   EXPECT_TRUE(midi_driver_output_enabled());
   const struct string_list *outputs = midi_driver_device_list(true);
   ASSERT_NE(outputs, nullptr);
   ASSERT_EQ(outputs->size, 2u);
   EXPECT_STREQ(outputs->elems[0].data, "Off");
   EXPECT_STREQ(outputs->elems[1].data, "Null");
   for (uint8_t byte : {0x90, 0x40, 0x7F, 0xF0, 0x43, 0x10, 0xF7})
      EXPECT_TRUE(midi_driver_write(byte, 0));
   EXPECT_TRUE(midi_driver_flush());
   uint8_t byte = 0;
   EXPECT_FALSE(midi_driver_read(&byte));
}

TEST_F(midi_front, devices_off_unknown_and_driver_fallback)
{
   strcpy(settings->arrays.midi_input, "Off");
   strcpy(settings->arrays.midi_output, "Off");
   std::string log = init_log();
   EXPECT_NE(log.find("[INFO] [MIDI]: Input disabled.\n[INFO] [MIDI]: Output disabled.\n"), std::string::npos) << log;
   EXPECT_FALSE(midi_driver_input_enabled());
   EXPECT_FALSE(midi_driver_output_enabled());
   EXPECT_FALSE(midi_driver_write(0x90, 0));
   EXPECT_FALSE(midi_driver_set_volume(100));

   // An unknown device is no failure of the driver: it is warned about, and the setting itself is
   // rewritten to "Off".
   strcpy(settings->arrays.midi_input, "Keyboard 2");
   strcpy(settings->arrays.midi_output, "Synth 9");
   log = init_log();
   EXPECT_NE(log.find("[WARN] [MIDI]: Input device \"Keyboard 2\" unavailable.\n"), std::string::npos) << log;
   EXPECT_NE(log.find("[WARN] [MIDI]: Output device \"Synth 9\" unavailable.\n"), std::string::npos) << log;
   EXPECT_STREQ(settings->arrays.midi_input, "Off");
   EXPECT_STREQ(settings->arrays.midi_output, "Off");
   EXPECT_FALSE(midi_driver_output_enabled());

   // The devices are still "Off" from the step before, so only the driver's name is at fault here,
   // and that setting too is rewritten to what was really used.
   strcpy(settings->arrays.midi_driver, "winmm-ish");
   log = init_log();
   EXPECT_NE(log.find("[ERROR] [MIDI]: Unknown driver \"winmm-ish\", falling back to \"null\" driver.\n"),
             std::string::npos)
      << log;
   EXPECT_STREQ(settings->arrays.midi_driver, "null");
   EXPECT_EQ(midi_driver_get(), &midi_null);
}

// The volume travels as a 14-bit value, low seven bits first. 50 percent gives 0x00, 0x40, which
// is 64 * 128 = 8192; cutting 16383 / 2 down to 8191 would give 0x7F, 0x3F instead. 250 percent is
// held to the same full value as 100.
TEST_F(midi_front, volume_by_universal_sysex)
{
   start_recording();
   const struct
   {
      unsigned percent;
      uint8_t lsb, msb;
   } cases[] = {{100, 0x7F, 0x7F}, {0, 0x00, 0x00}, {50, 0x00, 0x40}, {250, 0x7F, 0x7F}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.percent);
      recorder.events.clear();
      EXPECT_TRUE(midi_driver_set_volume(c.percent));
      ASSERT_EQ(recorder.events.size(), 1u);
      EXPECT_EQ(recorder.events[0], (std::vector<uint8_t>{0xF0, 0x7F, 0x7F, 0x04, 0x01, c.lsb, c.msb, 0xF7}));
      EXPECT_EQ(recorder.deltas[0], 0u);
   }
   recorder.write_answer = false;
   *log_verbosity_flag() = true;
   testing::internal::CaptureStderr();
   EXPECT_FALSE(midi_driver_set_volume(80));
   EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ERROR] [MIDI]: Volume change failed.\n");
}

// The status byte decides the length: three bytes for 0x90, two for 0xC3, one for 0xF8, and up to
// 0xF7 for a SysEx. A SysEx cut short by a new status goes out as it stands, with no 0xF7 added.
// Data bytes without a status, such as 0x41, 0x7F after a finished note-on, are accepted with true
// but send nothing.
TEST_F(midi_front, assembles_whole_messages)
{
   using bytes = std::vector<uint8_t>;
   const struct
   {
      const char *what;
      bytes in;
      std::vector<bytes> out;
   } cases[] = {
      {"a note-on after its third byte", {0x90, 0x40, 0x7F}, {{0x90, 0x40, 0x7F}}},
      {"a program change of two bytes", {0xC3, 0x05}, {{0xC3, 0x05}}},
      {"pitch bend, song position, song select, a clock",
       {0xE0, 0x00, 0x40, 0xF2, 0x01, 0x02, 0xF3, 0x07, 0xF8},
       {{0xE0, 0x00, 0x40}, {0xF2, 0x01, 0x02}, {0xF3, 0x07}, {0xF8}}},
      {"a SysEx with its framing", {0xF0, 0x43, 0x10, 0x4C, 0xF7}, {{0xF0, 0x43, 0x10, 0x4C, 0xF7}}},
      {"a status inside a SysEx sends it unfinished first",
       {0xF0, 0x43, 0x10, 0x90, 0x3C, 0x64},
       {{0xF0, 0x43, 0x10}, {0x90, 0x3C, 0x64}}},
      {"a status after a whole SysEx does not send it twice",
       {0xF0, 0x01, 0xF7, 0xC0, 0x02},
       {{0xF0, 0x01, 0xF7}, {0xC0, 0x02}}},
      {"no running status", {0x90, 0x40, 0x7F, 0x41, 0x7F}, {{0x90, 0x40, 0x7F}}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      start_recording();
      write(c.in);
      EXPECT_EQ(recorder.events, c.out);
      recorder = midi_recorder();
   }
}

// The event carries the sum of its bytes' deltas, 100 + 20 + 3 = 123, and the sum starts again
// from zero for the next message.
TEST_F(midi_front, deltas_sum_over_one_message)
{
   start_recording();
   EXPECT_TRUE(midi_driver_write(0x90, 100));
   EXPECT_TRUE(midi_driver_write(0x40, 20));
   EXPECT_TRUE(recorder.events.empty());
   EXPECT_TRUE(midi_driver_write(0x7F, 3));
   ASSERT_EQ(recorder.deltas.size(), 1u);
   EXPECT_EQ(recorder.deltas[0], 123u);
   EXPECT_TRUE(midi_driver_write(0x80, 5));
   EXPECT_TRUE(midi_driver_write(0x40, 0));
   EXPECT_TRUE(midi_driver_write(0x00, 0));
   EXPECT_EQ(recorder.deltas[1], 5u);
}

TEST_F(midi_front, message_limit_and_refused_writes)
{
   start_recording();
   write({0xF0});
   // Counting starts at 1 because 0xF0 already takes the first place, so the loop fills the buffer
   // exactly.
   for (unsigned i = 1; i < MIDI_DRIVER_BUFFER_SIZE; i++)
      ASSERT_TRUE(midi_driver_write(0x11, 0)) << i;
   EXPECT_FALSE(midi_driver_write(0x11, 0));
   // Even the closing byte finds no room, so the SysEx stays unsent until another status arrives.
   EXPECT_FALSE(midi_driver_write(0xF7, 0));
   EXPECT_TRUE(recorder.events.empty());
   // A new status starts over, sending the cut SysEx first.
   write({0x90, 0x40, 0x7F});
   ASSERT_EQ(recorder.events.size(), 2u);
   EXPECT_EQ(recorder.events[0].size(), (size_t)MIDI_DRIVER_BUFFER_SIZE);

   recorder = midi_recorder();
   recorder.write_answer = false;
   write({0x90, 0x40});
   // Only the byte that completes the message reaches the driver, so the driver's refusal shows on
   // the third byte and not on the first two.
   EXPECT_FALSE(midi_driver_write(0x7F, 0));
}

// A flush with nothing written since the last successful one answers true without calling the
// driver. After the program change two refused flushes and one accepted make three calls, and the
// fourth flush adds none. With the driver freed, the answer is false.
TEST_F(midi_front, flush_clears_pending_only_on_success)
{
   start_recording();
   EXPECT_TRUE(midi_driver_flush());
   EXPECT_EQ(recorder.flushes, 0u);
   write({0xC0, 0x01});
   recorder.flush_answer = false;
   EXPECT_FALSE(midi_driver_flush());
   EXPECT_FALSE(midi_driver_flush());
   recorder.flush_answer = true;
   EXPECT_TRUE(midi_driver_flush());
   EXPECT_EQ(recorder.flushes, 3u);
   EXPECT_TRUE(midi_driver_flush());
   EXPECT_EQ(recorder.flushes, 3u);
   midi_driver_free();
   EXPECT_FALSE(midi_driver_flush());
}

// The driver hands over the message whole and the front gives it out byte by byte, asking again
// when it is used up; the recorder's false answer then ends the loop.
TEST_F(midi_front, reads_what_the_device_sent)
{
   start_recording();
   recorder.input = {0x90, 0x3C, 0x40};
   uint8_t byte = 0;
   std::vector<uint8_t> got;
   while (midi_driver_read(&byte))
      got.push_back(byte);
   EXPECT_EQ(got, (std::vector<uint8_t>{0x90, 0x3C, 0x40}));
   EXPECT_FALSE(midi_driver_read(nullptr));
}

// Controller 0x78 with value 0 is MIDI's All Sound Off, sent once on each of the 16 channels, 0xB0
// to 0xBF, with a single flush after them. The command answers false even though all of this
// succeeds, so its answer tells nothing about the MIDI side; a failed flush shows only in the log.
TEST_F(midi_front, audio_stop_sounds_off_every_channel)
{
   start_recording();
   EXPECT_FALSE(command_event(EVENT_CMD_AUDIO_STOP, nullptr));
   ASSERT_EQ(recorder.events.size(), 16u);
   for (uint8_t channel = 0; channel < 16; channel++)
      EXPECT_EQ(recorder.events[channel], (std::vector<uint8_t>{(uint8_t)(0xB0 + channel), 0x78, 0x00}));
   EXPECT_EQ(recorder.flushes, 1u);

   recorder = midi_recorder();
   recorder.flush_answer = false;
   *log_verbosity_flag() = true;
   testing::internal::CaptureStderr();
   command_event(EVENT_CMD_AUDIO_STOP, nullptr);
   std::string log = testing::internal::GetCapturedStderr();
   EXPECT_NE(log.find("[ERROR] [MIDI]: All sounds off failed.\n"), std::string::npos) << log;
}
