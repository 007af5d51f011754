#include "rewind.h"

#include "audio/audio_driver.h"
#include "audio/audio_front.h"
#include "command.h"
#include "config/configuration.h"
#include "core/core.h"
#include "core/core_environment.h"
#include "kelora-common/log/log.h"
#include "network/cheevos/cheevos.h"
#include "network/netplay/netplay.h"
#include "runloop.h"
#include "vantoro.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// --- The delta --------------------------------------------------------------

// The words of a delta.
std::vector<uint16_t> encode(const std::vector<uint16_t> &older, const std::vector<uint16_t> &newer, size_t state_size)
{
   std::vector<uint8_t> out(state_manager_max_entry_size(state_size));
   size_t bytes = delta_encode(older.data(), newer.data(), older.size(), out.data());
   EXPECT_EQ(bytes % 2, 0u);
   EXPECT_LE(bytes, out.size());
   std::vector<uint16_t> words(bytes / 2);
   memcpy(words.data(), out.data(), bytes);
   return words;
}

TEST(rewind_delta, the_records_of_the_format)
{
   const struct
   {
      const char *name;
      size_t state_size;         // bytes
      std::vector<size_t> moved; // words that differ
      std::vector<uint16_t> expected;
   } cases[] = {
      {"identical states: the end record only", 64, {}, {0, 0, 0}},
      {"one changed word: a copy record of one word and the end", 64, {5}, {1, 5, 105, 0, 0, 0}},
      {"the first and the last word", 64, {0, 31}, {1, 0, 100, 1, 30, 131, 0, 0, 0}},
      {"a run of three words", 64, {4, 5, 6}, {3, 4, 104, 105, 106, 0, 0, 0}},
      {"an odd state size: its last byte", 7, {3}, {1, 3, 103, 0, 0, 0}},
      // The older words are 100 + their index, cut to 16 bits.
      {"65535 words apart: still a plain skip", 200000, {0, 65536}, {1, 0, 100, 1, 65535, 100, 0, 0, 0}},
      // 200000 bytes apart: the 99999 equal words between need a long
      // skip (99999 = 1 * 65536 + 34463).
      {"200000 bytes apart: a long skip", 400004, {0, 100000}, {1, 0, 100, 0, 34463, 1, 1, 0, 34564, 0, 0, 0}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      size_t words = (c.state_size + 1) / 2;
      std::vector<uint16_t> newer(words, 7), older(words, 7);
      for (size_t w : c.moved)
         older[w] = (uint16_t)(100 + w);
      std::vector<uint16_t> delta = encode(older, newer, c.state_size);
      EXPECT_EQ(delta, c.expected);
      std::vector<uint8_t> bytes(delta.size() * 2);
      memcpy(bytes.data(), delta.data(), bytes.size());
      delta_apply(newer.data(), bytes.data());
      EXPECT_EQ(newer, older);
   }
   // The two cases the format is known by.
   EXPECT_EQ(cases[1].expected.size() * 2, 12u);
}

// Random and hostile pairs: the older state always comes back, and no
// delta (with the back link behind it) outgrows the largest entry.
TEST(rewind_delta, decoding_gives_back_the_older_state_and_every_delta_fits)
{
   std::mt19937 random(20240611);
   // How the changed words are laid out, by word index.
   const struct
   {
      const char *name;
      bool (*changed)(size_t word, std::mt19937 &random);
   } patterns[] = {
      {"every word", [](size_t, std::mt19937 &) { return true; }},
      {"every other word", [](size_t w, std::mt19937 &) { return w % 2 == 0; }},
      {"every odd word", [](size_t w, std::mt19937 &) { return w % 2 == 1; }},
      {"one in three", [](size_t w, std::mt19937 &) { return w % 3 == 0; }},
      {"one pair in four words", [](size_t w, std::mt19937 &) { return w % 4 == 1 || w % 4 == 2; }},
      {"one in four, odd", [](size_t w, std::mt19937 &) { return w % 4 == 3; }},
      {"half at random", [](size_t, std::mt19937 &r) { return r() % 2 == 0; }},
      {"1 % at random", [](size_t, std::mt19937 &r) { return r() % 100 == 0; }},
      {"sparse", [](size_t, std::mt19937 &r) { return r() % 70000 == 0; }},
      {"runs and gaps over 65535 words", [](size_t w, std::mt19937 &) { return (w / 70001) % 2 == 0; }},
   };
   const size_t sizes[] = {1, 2, 3, 5, 8, 63, 64, 1001, 131069, 131070, 131072, 262141, 300001};
   for (const auto &p : patterns)
      for (size_t size : sizes)
      {
         SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(size) + " bytes");
         size_t words = (size + 1) / 2;
         std::vector<uint16_t> newer(words), older(words);
         for (size_t w = 0; w < words; w++)
         {
            newer[w] = (uint16_t)random();
            older[w] = p.changed(w, random) ? (uint16_t)(newer[w] ^ (1 + random() % 0xFFFF)) : newer[w];
         }
         std::vector<uint8_t> out(state_manager_max_entry_size(size));
         size_t bytes = delta_encode(older.data(), newer.data(), words, out.data());
         ASSERT_LE(bytes + 4, state_manager_max_entry_size(size));
         delta_apply(newer.data(), out.data());
         ASSERT_EQ(newer, older);
      }
}

// --- The ring -------------------------------------------------------------

// A state whose every byte changes from one number to the next.
std::vector<uint8_t> numbered_state(size_t size, uint32_t number)
{
   std::vector<uint8_t> state(size);
   for (size_t i = 0; i < size; i++)
      state[i] = (uint8_t)(i * 13 + number * 7 + (i >> 8));
   memcpy(state.data(), &number, std::min(size, sizeof(number)));
   return state;
}

uint32_t state_number(const void *state)
{
   uint32_t number;
   memcpy(&number, state, sizeof(number));
   return number;
}

void push_numbered(struct state_manager *history, size_t size, uint32_t number)
{
   std::vector<uint8_t> state = numbered_state(size, number);
   memcpy(state_manager_push_where(history), state.data(), size);
   state_manager_push(history);
}

// Pops until nothing older is kept; the numbers handed out, and the last
// state reached in *oldest.
std::vector<uint32_t> pop_all(struct state_manager *history, size_t size, uint32_t *oldest)
{
   std::vector<uint32_t> numbers;
   const void *data = nullptr;
   while (state_manager_pop(history, &data))
   {
      EXPECT_EQ(memcmp(data, numbered_state(size, state_number(data)).data(), size), 0);
      numbers.push_back(state_number(data));
   }
   *oldest = data ? state_number(data) : 0xFFFFFFFF;
   return numbers;
}

TEST(rewind_ring, pushed_past_the_wrap_it_pops_back_in_order_and_stops_at_the_oldest)
{
   const size_t size = 64;
   // About a dozen entries: forty pushes go round the ring three times.
   struct state_manager *history = state_manager_new(size, 1000);
   ASSERT_NE(history, nullptr);
   for (uint32_t n = 0; n < 40; n++)
      push_numbered(history, size, n);
   size_t kept = state_manager_entries(history);
   EXPECT_GT(kept, 5u);
   EXPECT_LT(kept, 40u);

   uint32_t oldest = 0;
   std::vector<uint32_t> popped = pop_all(history, size, &oldest);
   ASSERT_EQ(popped.size(), kept);
   for (size_t i = 0; i < popped.size(); i++)
      EXPECT_EQ(popped[i], 39 - i);
   EXPECT_EQ(oldest, popped.back()) << "the oldest state stays handed out";
   EXPECT_EQ(state_manager_entries(history), 0u);
   state_manager_free(history);
}

// After a pop the next push first steps back once more: the history goes
// on from the state before the one restored, and stays whole.
TEST(rewind_ring, pushes_after_pops_go_on_from_the_state_before_the_restored_one)
{
   const size_t size = 100;
   struct state_manager *history = state_manager_new(size, 1 << 20);
   ASSERT_NE(history, nullptr);
   for (uint32_t n = 0; n < 10; n++)
      push_numbered(history, size, n);
   const void *data = nullptr;
   for (uint32_t n : {9u, 8u, 7u})
   {
      ASSERT_TRUE(state_manager_pop(history, &data));
      EXPECT_EQ(state_number(data), n);
   }
   for (uint32_t n = 100; n < 105; n++)
      push_numbered(history, size, n);

   uint32_t oldest = 0;
   std::vector<uint32_t> expected = {104, 103, 102, 101, 100, 6, 5, 4, 3, 2, 1, 0};
   EXPECT_EQ(pop_all(history, size, &oldest), expected);
   EXPECT_EQ(oldest, 0u);
   state_manager_free(history);
}

TEST(rewind_ring, a_ring_that_holds_no_delta_keeps_the_first_state)
{
   const size_t size = 2000000;
   struct state_manager *history = state_manager_new(size, 1000000);
   ASSERT_NE(history, nullptr);
   for (uint32_t n = 0; n < 5; n++)
      push_numbered(history, size, n);
   uint32_t oldest = 0;
   EXPECT_EQ(pop_all(history, size, &oldest), std::vector<uint32_t>{0});
   EXPECT_EQ(oldest, 0u);
   state_manager_free(history);
}

// --- Rewinding the core -----------------------------------------------------

// A core double whose state is its frame number, spread over size bytes
// so that every word changes from frame to frame.
struct fake_core
{
   uint32_t frame = 0;
   size_t size = 64;
   std::vector<uint32_t> saved;    // frames saved
   std::vector<uint32_t> restored; // frames loaded
   std::vector<size_t> restored_sizes;
   unsigned broken = 0; // loads of a state that was never saved whole
   std::set<uint32_t> fail_at;
   bool fail_all = false;
   kelo_audio_sample_t sample = nullptr;
   kelo_audio_sample_batch_t batch = nullptr;
   unsigned callback_changes = 0;
   std::vector<int16_t> tone; // played on each frame when not empty
};
fake_core fake;

size_t fake_serialize_size(void)
{
   return fake.size;
}

bool fake_serialize(void *data, size_t size)
{
   if (size != fake.size || fake.fail_all || fake.fail_at.count(fake.frame))
   {
      memset(data, 0xEE, size);
      return false;
   }
   std::vector<uint8_t> state = numbered_state(size, fake.frame);
   memcpy(data, state.data(), size);
   fake.saved.push_back(fake.frame);
   return true;
}

bool fake_unserialize(const void *data, size_t size)
{
   uint32_t frame = state_number(data);
   if (size != fake.size || memcmp(data, numbered_state(size, frame).data(), size) != 0)
   {
      fake.broken++;
      return false;
   }
   fake.frame = frame;
   fake.restored.push_back(frame);
   fake.restored_sizes.push_back(size);
   return true;
}

void fake_set_audio_sample(kelo_audio_sample_t cb)
{
   fake.sample = cb;
   fake.callback_changes++;
}

void fake_set_audio_sample_batch(kelo_audio_sample_batch_t cb)
{
   fake.batch = cb;
}

class rewind_core : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      *log_verbosity_flag() = true;
      fake = fake_core();
      struct core_api_table *core = core_api_table_ptr();
      *core = {};
      core->serialize_size = fake_serialize_size;
      core->serialize = fake_serialize;
      core->unserialize = fake_unserialize;
      core->set_audio_sample = fake_set_audio_sample;
      core->set_audio_sample_batch = fake_set_audio_sample_batch;
      *core_callbacks_ptr() = {};
      *core_environment_audio_callback_ptr() = {};
   }
   void TearDown() override
   {
      rewind_deinit();
      *core_api_table_ptr() = {};
      *log_verbosity_flag() = false;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // One pass of the per-frame checks, then the core's frame.
   bool frame(bool pressed, unsigned granularity = 1, bool paused = false)
   {
      char text[128] = "";
      duration = 0;
      bool stepped = rewind_check(pressed, granularity, paused, text, sizeof(text), &duration);
      message = text;
      if (!fake.tone.empty() && fake.batch)
         fake.batch(fake.tone.data(), fake.tone.size() / 2);
      fake.frame++;
      return stepped;
   }

   std::string message;
   unsigned duration = 0;
};

// Held, the core goes back one kept state per frame, the newest first,
// granularity frames apart; at the oldest it stays there.
TEST_F(rewind_core, steps_back_one_kept_state_per_frame_at_each_granularity)
{
   for (unsigned granularity : {0u, 1u, 2u, 3u})
   {
      SCOPED_TRACE("granularity " + std::to_string(granularity));
      fake = fake_core();
      rewind_deinit();
      ASSERT_TRUE(rewind_init(1 << 20));
      for (int i = 0; i < 30; i++)
         EXPECT_FALSE(frame(false, granularity));
      unsigned step = granularity ? granularity : 1;
      ASSERT_GE(fake.saved.size(), 2u);
      EXPECT_EQ(fake.saved[0], 0u) << "the start state";
      // The first frame's check records the start once more.
      for (size_t i = 2; i < fake.saved.size(); i++)
         EXPECT_EQ(fake.saved[i] - fake.saved[i - 1], step);

      std::vector<uint32_t> expected(fake.saved.rbegin(), fake.saved.rend());
      for (size_t i = 0; i < expected.size(); i++)
      {
         EXPECT_TRUE(frame(true, granularity));
         EXPECT_EQ(message, "Rewinding.");
         EXPECT_EQ(duration, 30u);
      }
      EXPECT_EQ(fake.restored, expected);
      EXPECT_TRUE(frame(true, granularity));
      EXPECT_EQ(message, "Reached end of rewind buffer.");
      EXPECT_EQ(duration, 30u);
      EXPECT_EQ(fake.restored.back(), 0u) << "the oldest state again";
      EXPECT_EQ(fake.broken, 0u);
   }
}

TEST_F(rewind_core, while_paused_each_step_shows_for_one_frame)
{
   ASSERT_TRUE(rewind_init(1 << 20));
   for (int i = 0; i < 3; i++)
      frame(false);
   EXPECT_TRUE(frame(true, 1, true));
   EXPECT_EQ(message, "Rewinding.");
   EXPECT_EQ(duration, 1u);
   EXPECT_TRUE(rewind_is_rewinding());
   EXPECT_FALSE(frame(false, 1, true));
   EXPECT_FALSE(rewind_is_rewinding());
}

// A 1 MB ring cannot hold a delta of a 2 MB state: only the state of the
// start is kept, and holding returns to it, then reports the end.
TEST_F(rewind_core, a_ring_smaller_than_a_state_keeps_only_the_start)
{
   fake.size = 2000000;
   ASSERT_TRUE(rewind_init(1000000));
   for (int i = 0; i < 5; i++)
      frame(false);
   EXPECT_TRUE(frame(true));
   EXPECT_EQ(message, "Rewinding.");
   EXPECT_TRUE(frame(true));
   EXPECT_EQ(message, "Reached end of rewind buffer.");
   EXPECT_EQ(fake.restored, (std::vector<uint32_t>{0, 0}));
}

// A state the core failed to write never enters the history, so nothing
// half-written ever reaches the core; the failure is logged once.
TEST_F(rewind_core, a_state_the_core_failed_to_save_is_never_recorded_or_restored)
{
   test_scratch_dir dir;
   test_stderr_capture capture(dir.file("log.txt"));
   fake.fail_at = {4, 5, 9};
   ASSERT_TRUE(rewind_init(1 << 20));
   for (int i = 0; i < 12; i++)
      frame(false);
   for (int i = 0; i < 12; i++)
      frame(true);
   std::string log = capture.finish();
   EXPECT_EQ(fake.broken, 0u);
   for (uint32_t failed : fake.fail_at)
      EXPECT_EQ(std::count(fake.restored.begin(), fake.restored.end(), failed), 0) << failed;
   EXPECT_EQ(fake.restored.front(), 11u);
   EXPECT_EQ(fake.restored.back(), 0u);
   const std::string warning = "failed to save its state";
   size_t first = log.find(warning);
   EXPECT_NE(first, std::string::npos) << log;
   EXPECT_EQ(log.find(warning, first + 1), std::string::npos) << "logged once:\n" << log;
}

TEST_F(rewind_core, a_core_that_never_saves_is_never_handed_a_state)
{
   fake.fail_all = true;
   ASSERT_TRUE(rewind_init(1 << 20));
   for (int i = 0; i < 3; i++)
      frame(false);
   EXPECT_TRUE(frame(true));
   EXPECT_EQ(message, "Reached end of rewind buffer.");
   EXPECT_TRUE(fake.restored.empty());
   EXPECT_EQ(fake.broken, 0u);
}

// The history of the old size is dropped; the new one starts with the
// state of the change.
TEST_F(rewind_core, a_change_of_the_state_size_starts_a_new_history)
{
   ASSERT_TRUE(rewind_init(1 << 20));
   for (int i = 0; i < 5; i++)
      frame(false);
   fake.size = 130;
   uint32_t changed_at = fake.frame;
   for (int i = 0; i < 5; i++)
      frame(false);
   for (int i = 0; i < 8; i++)
      frame(true);
   EXPECT_EQ(fake.broken, 0u);
   ASSERT_FALSE(fake.restored.empty());
   EXPECT_EQ(fake.restored.back(), changed_at);
   for (size_t size : fake.restored_sizes)
      EXPECT_EQ(size, 130u);
}

// --- Its sound --------------------------------------------------------------

// The audio driver double: keeps what it is given.
std::vector<int16_t> heard;

int64_t hearing_write(void *, const void *buffer, size_t size)
{
   heard.insert(heard.end(), (const int16_t *)buffer, (const int16_t *)buffer + size / 2);
   return (int64_t)size;
}

bool hearing_alive(void *)
{
   return true;
}

const audio_driver hearing_table = {.write = hearing_write, .alive = hearing_alive, .ident = "hearing"};

// While a frame goes backwards the core has the reversing callbacks; the
// next frame hands its sound out backwards, stereo frame by stereo frame,
// after it the sound that was still waiting.
TEST_F(rewind_core, a_rewound_frame_is_heard_backwards)
{
   struct settings *s = config_get_ptr();
   s->bools.audio_enable = true;
   s->bools.audio_rate_control = false;
   s->uints.audio_out_rate = 48000;
   strcpy(s->arrays.audio_driver, "null");
   strcpy(s->arrays.audio_resampler, "nearest");
   struct audio_driver_state *audio = audio_driver_state_get_ptr();
   audio->input_rate = 48000.0f;
   ASSERT_TRUE(audio_driver_init_internal(false));
   audio->driver = &hearing_table;
   audio->use_float = false;
   heard.clear();

   ASSERT_TRUE(rewind_init(1 << 20));
   // As a core start hands them.
   fake.sample = audio_driver_sample;
   fake.batch = audio_driver_sample_batch;
   // Forward frames are heard as they come; they also bring the nearest
   // resampler past the frames it holds back at its start.
   fake.tone = std::vector<int16_t>(16, 5);
   frame(false);
   frame(false);
   EXPECT_EQ(fake.callback_changes, 0u) << "the normal callbacks stay as they are";
   EXPECT_FALSE(heard.empty());
   heard.clear();
   // Two stereo frames still waiting in the front, then the core's frame
   // of three.
   audio_driver_sample(1, -1);
   audio_driver_sample(2, -2);
   fake.tone = {10, -10, 20, -20, 30, -30};
   frame(true);
   EXPECT_EQ(fake.sample, audio_driver_sample_rewind);
   EXPECT_EQ(fake.batch, audio_driver_sample_batch_rewind);
   EXPECT_TRUE(heard.empty());
   fake.tone.clear();
   frame(false);
   EXPECT_EQ(fake.sample, audio_driver_sample);
   EXPECT_EQ(fake.batch, audio_driver_sample_batch);
   EXPECT_EQ(fake.callback_changes, 2u) << "handed over on each change only";
   const std::vector<int16_t> expected = {30, -30, 20, -20, 10, -10, 2, -2, 1, -1};
   EXPECT_EQ(heard, expected);

   audio->driver = &audio_null;
   audio_driver_deinit();
}

// --- The events -------------------------------------------------------------

TEST_F(rewind_core, the_events_make_the_history_only_when_it_can_be_made)
{
   struct settings *s = config_get_ptr();
   const struct
   {
      const char *name;
      bool enabled;
      size_t state_size;
      size_t buffer_size;
      bool audio_callback;
      bool netplay;
      bool hardcore;
      bool answer;
      bool made;
   } cases[] = {
      {"enabled", true, 64, 1 << 20, false, false, false, true, true},
      {"not enabled", false, 64, 1 << 20, false, false, false, true, false},
      {"the core plays through its audio callback", true, 64, 1 << 20, true, false, false, false, false},
      {"the core keeps no state", true, 0, 1 << 20, false, false, false, false, false},
      {"no memory for the states", true, (size_t)1 << 50, 1 << 20, false, false, false, false, false},
      {"hardcore achievements", true, 64, 1 << 20, false, false, true, false, false},
      // Last: without a session, netplay's mark stays until one ends.
      {"netplay is on", true, 64, 1 << 20, false, true, false, true, false},
   };
   // The toggle first: the netplay case, last, leaves netplay marked.
   fake.size = 64;
   s->bools.rewind_enable = true;
   s->sizes.rewind_buffer_size = 1 << 20;
   EXPECT_TRUE(command_event(EVENT_CMD_REWIND_TOGGLE, nullptr));
   EXPECT_TRUE(rewind_is_inited());
   s->bools.rewind_enable = false;
   EXPECT_TRUE(command_event(EVENT_CMD_REWIND_TOGGLE, nullptr));
   EXPECT_FALSE(rewind_is_inited());

   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      s->bools.rewind_enable = c.enabled;
      s->sizes.rewind_buffer_size = c.buffer_size;
      fake.size = c.state_size;
      core_environment_audio_callback_ptr()->callback = c.audio_callback ? +[] {} : nullptr;
      if (c.netplay)
         netplay_driver_ctl(NETPLAY_CTL_ENABLE_SERVER, nullptr);
      cheevos_get_state()->hardcore_active = c.hardcore;
      EXPECT_EQ(command_event(EVENT_CMD_REWIND_INIT, nullptr), c.answer);
      EXPECT_EQ(rewind_is_inited(), c.made);
      EXPECT_EQ(command_event(EVENT_CMD_REWIND_DEINIT, nullptr), !c.hardcore);
      EXPECT_FALSE(rewind_is_inited());
      netplay_driver_ctl(NETPLAY_CTL_DISABLE, nullptr);
      cheevos_get_state()->hardcore_active = false;
      *core_environment_audio_callback_ptr() = {};
   }
}

// The history belongs to the core it was taken of, hardcore or not.
TEST_F(rewind_core, the_core_stop_frees_the_history)
{
   ASSERT_TRUE(rewind_init(1 << 20));
   cheevos_get_state()->hardcore_active = true;
   core_stop(nullptr);
   cheevos_get_state()->hardcore_active = false;
   EXPECT_FALSE(rewind_is_inited());
}
} // namespace
