/*
 * Runs the camera and location front ends through their ctl, init, start, poll and stop calls, and
 * checks what they answer and which message they queue. The location tests swap in a small fake
 * driver whose functions record their calls in one static struct, so a test can see whether a
 * request got through to the service. The fixture resets that struct, the flags and the message
 * queue before each test, because all of them outlive a single test. A final test reads the driver
 * lists that are offered as options.
 */
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "input/camera_driver.h"
#include "input/input_front.h"
#include "input/location_driver.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"
#include "string_list_special.h"
#include "tests/input/input_test_driver.h"

namespace
{
// A location service that starts and knows where it is.
struct
{
   // Call counts, so that a refusal can be told from a call that reached the driver and then
   // failed.
   unsigned starts, stops, intervals;
   unsigned interval_ms, distance;
} located;

void *located_init(void)
{
   // The instance is the static struct itself: a non-null pointer is enough for init to succeed,
   // and the free function has nothing to release.
   return &located;
}

void located_free(void *)
{
}

bool located_start(void *)
{
   located.starts++;
   return true;
}

void located_stop(void *)
{
   located.stops++;
}

// All four values are exact in binary floating point, so the tests can compare them with plain
// equality.
bool located_position(void *, double *lat, double *lon, double *h, double *v)
{
   *lat = 48.5;
   *lon = 2.25;
   *h = 10.0;
   *v = 20.0;
   return true;
}

void located_interval(void *, unsigned interval_ms, unsigned distance)
{
   located.intervals++;
   located.interval_ms = interval_ms;
   located.distance = distance;
}

const struct location_driver located_driver = {
   .init = located_init,
   .free = located_free,
   .start = located_start,
   .stop = located_stop,
   .get_position = located_position,
   .set_interval = located_interval,
   .ident = "located",
};

class camera_location_test : public ::testing::Test
{
protected:
   // The settings pointer is fetched after input_test_start, and the queue is emptied last, so
   // that message() can't return a text left by an earlier test.
   void SetUp() override
   {
      input_test_start();
      s = config_get_ptr();
      memset(&located, 0, sizeof(located));
      camera_driver_ctl(CAMERA_CTL_NONE, NULL);
      location_driver_ctl(LOCATION_CTL_NONE, NULL);
      runloop_msg_queue_clear();
   }
   void TearDown() override
   {
      // An all-zero callback set replaces the one the test installed, before the camera is shut
      // down.
      struct kelo_camera_ops none = {};
      camera_driver_ctl(CAMERA_CTL_SET_CB, &none);
      camera_driver_ctl(CAMERA_CTL_DEINIT, NULL);
      location_driver_ctl(LOCATION_CTL_DEINIT, NULL);
      location_driver_ctl(LOCATION_CTL_NONE, NULL);
      runloop_msg_queue_clear();
      input_test_stop();
   }
   // A null pull becomes an empty string, since std::string must not be built from null. Tests can
   // therefore write "no message" as "".
   std::string message()
   {
      const char *text = runloop_msg_queue_pull();
      return text ? text : "";
   }
   struct settings *s = NULL;
};
} // namespace

TEST_F(camera_location_test, a_refused_camera_says_so_and_lets_the_core_run_on)
{
   strcpy(s->arrays.camera_driver, "null");
   // caps is nonzero here so that the poll further down can answer true; the same struct with 0
   // makes it answer false.
   struct kelo_camera_ops wanted = {};
   wanted.caps = 1;
   camera_driver_ctl(CAMERA_CTL_SET_CB, &wanted);
   ASSERT_TRUE(camera_driver_ctl(CAMERA_CTL_INIT, NULL));
   s->bools.camera_allow = false;
   // A forbidden camera still answers true, so the caller learns of the refusal from the message
   // and not from the result. Location differs: it answers false.
   EXPECT_TRUE(camera_driver_start());
   EXPECT_EQ(message(), "Camera is explicitly disabled.\n");
   runloop_msg_queue_clear();

   s->bools.camera_allow = true;
   EXPECT_TRUE(camera_driver_start());
   EXPECT_EQ(message(), "");
   EXPECT_TRUE(camera_driver_poll());
   camera_driver_stop();

   // A core that asked for no capabilities gets no frames.
   wanted.caps = 0;
   // The changed struct is handed over again, so the check holds whether the driver keeps the
   // pointer or a copy.
   camera_driver_ctl(CAMERA_CTL_SET_CB, &wanted);
   EXPECT_FALSE(camera_driver_poll());

   // Without an instance nothing starts.
   camera_driver_ctl(CAMERA_CTL_DEINIT, NULL);
   EXPECT_FALSE(camera_driver_start());
   EXPECT_FALSE(camera_driver_poll());
}

TEST_F(camera_location_test, a_refused_location_says_so_and_answers_false)
{
   // The null driver gives no instance: nothing starts and no position.
   find_location_driver();
   EXPECT_FALSE(location_driver_init());
   s->bools.location_allow = true;
   EXPECT_FALSE(location_driver_start());
   // The values start at 1 so that a sum of 0 proves the failed call wrote zeros; untouched values
   // would add up to 4.
   double lat = 1, lon = 1, h = 1, v = 1;
   EXPECT_FALSE(location_driver_get_position(&lat, &lon, &h, &v));
   EXPECT_EQ(lat + lon + h + v, 0.0);

   *location_driver_current_ptr() = &located_driver;
   // Init comes after the driver pointer was swapped, because the calls below need the instance
   // that located_init returns.
   ASSERT_TRUE(location_driver_init());
   s->bools.location_allow = false;
   EXPECT_FALSE(location_driver_start());
   EXPECT_EQ(message(), "Location is explicitly disabled.\n");
   // The setting is checked before the driver is called, so the count stays at 0.
   EXPECT_EQ(located.starts, 0u);

   s->bools.location_allow = true;
   EXPECT_TRUE(location_driver_start());
   EXPECT_EQ(located.starts, 1u);
   location_driver_set_interval(500, 7);
   EXPECT_EQ(located.interval_ms, 500u);
   EXPECT_EQ(located.distance, 7u);
   EXPECT_TRUE(location_driver_get_position(&lat, &lon, &h, &v));
   EXPECT_EQ(lat, 48.5);
   EXPECT_EQ(v, 20.0);
   location_driver_stop();
   EXPECT_EQ(located.stops, 1u);
}

TEST_F(camera_location_test, location_requests_keep_their_numbers_and_flags_apart)
{
   // Active: 2 set, 3 clear, 4 ask; own driver: 5 set, 6 clear, 7 ask.
   struct
   {
      // Each row tests one flag, and other_get asks for the other one. In the first row, after
      // request 2, request 4 must answer true and 7 false.
      int set, clear, get, other_get;
   } flags[] = {{2, 3, 4, 7}, {5, 6, 7, 4}};
   // The table uses plain numbers, so the enumerators are pinned first; a renumbered one then
   // fails here by name.
   EXPECT_EQ(LOCATION_CTL_SET_ACTIVE, 2);
   EXPECT_EQ(LOCATION_CTL_UNSET_ACTIVE, 3);
   EXPECT_EQ(LOCATION_CTL_IS_ACTIVE, 4);
   EXPECT_EQ(LOCATION_CTL_SET_OWN_DRIVER, 5);
   EXPECT_EQ(LOCATION_CTL_UNSET_OWN_DRIVER, 6);
   EXPECT_EQ(LOCATION_CTL_OWNS_DRIVER, 7);
   for (const auto &row : flags)
   {
      // Both flags are cleared at the start of each pass, so the second row doesn't depend on what
      // the first one left.
      location_driver_ctl(LOCATION_CTL_NONE, NULL);
      EXPECT_FALSE(location_driver_ctl((enum location_driver_ctl_state)row.get, NULL));
      location_driver_ctl((enum location_driver_ctl_state)row.set, NULL);
      EXPECT_TRUE(location_driver_ctl((enum location_driver_ctl_state)row.get, NULL)) << row.set;
      EXPECT_FALSE(location_driver_ctl((enum location_driver_ctl_state)row.other_get, NULL)) << row.set;
      location_driver_ctl((enum location_driver_ctl_state)row.clear, NULL);
      EXPECT_FALSE(location_driver_ctl((enum location_driver_ctl_state)row.get, NULL)) << row.clear;
      // Any request outside these resets both.
      location_driver_ctl((enum location_driver_ctl_state)row.set, NULL);
      // The flag was set again just above, so a false answer afterwards can only come from this
      // request.
      location_driver_ctl((enum location_driver_ctl_state)99, NULL);
      EXPECT_FALSE(location_driver_ctl((enum location_driver_ctl_state)row.get, NULL));
   }
}

TEST(driver_option_lists, camera_wifi_and_location_offer_the_null_driver)
{
   for (enum special_list_type kind :
        {SPECIAL_LIST_CAMERA_DRIVERS, SPECIAL_LIST_WIFI_DRIVERS, SPECIAL_LIST_LOCATION_DRIVERS})
   {
      // The joined list is heap memory that the caller has to free.
      char *joined = string_list_special_joined(kind);
      ASSERT_NE(joined, nullptr);
      // "null" is the name of a driver here, not a missing string. As the single entry it comes
      // without a separator.
      EXPECT_STREQ(joined, "null") << kind;
      free(joined);
   }
}
