// The input front's work in one frame: the poll, the core's queries of
// every served user, the hotkey set and the menu set (all 16 users reading
// the menu), against a driver whose pads read through the bind tests.
// Prints the time per frame and its share of a 60 Hz frame.
#include <stdio.h>
#include <string.h>

#include <chrono>

#include "bench/bench_row.h"
#include "config/configuration.h"
#include "gfx/video_front.h"
#include "input/input_autoconfigure.h"
#include "input/input_binds.h"
#include "input/input_driver.h"
#include "input/input_front.h"
#include "input/input_joypad_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "runloop.h"

// Runs the input front against a stub driver whose pads compute their state from the pad number
// and the bind alone, so no hardware is touched. The driver's state callback sends core queries
// back through the ordinary bind tests, and those call the stub pad. Settings, binds and picture
// geometry are filled in first, then the driver is installed and video started. After that the
// poll, the queries and both key sets are timed together as one block.
static bool bench_button(unsigned pad, uint16_t joykey)
{
   // One joykey in eight reads as held, shifted by the pad: pad 0 holds 0 and 8, pad 1 holds 7 and
   // 15.
   return ((pad + joykey) & 7) == 0;
}

static int16_t bench_axis(unsigned pad, uint32_t joyaxis)
{
   // The mask keeps the low 15 bits, so the cast gives 0 to 32767 and never a negative value. Pad
   // 1 with joyaxis 0 reads 977.
   return (int16_t)((pad * 977 + joyaxis) & 0x7FFF);
}

static bool bench_true(void *)
{
   return true;
}

static bool bench_query(unsigned)
{
   return true;
}

static void bench_nothing(void)
{
}

static const char *bench_name(unsigned)
{
   return "bench";
}

static const struct input_joypad_driver bench_pad = {
   .init = bench_true,
   .query_pad = bench_query,
   .destroy = bench_nothing,
   .button = bench_button,
   .axis = bench_axis,
   .poll = bench_nothing,
   .name = bench_name,
   .ident = "bench",
};

static void *bench_init(const char *)
{
   // A non-null handle is enough here, since every driver callback ignores that argument. The cast
   // drops const, so nothing may write through it.
   return (void *)&bench_pad;
}

static void bench_poll(void *)
{
}

static int16_t bench_state(void *, const struct joypad_info *joypad, const struct input_bind **binds, unsigned port,
                           unsigned device, unsigned index, unsigned id)
{
   // The id is checked before the bind test runs, so an id past the bind table answers 0 instead
   // of indexing beyond it.
   if (device == INPUT_DEVICE_JOYPAD)
      return id < INPUT_BIND_COUNT && input_joypad_pressed(&bench_pad, joypad, binds[port], id);
   if (device == INPUT_DEVICE_ANALOG)
      return input_joypad_analog_value(&bench_pad, joypad, port, index, id, binds[port]);
   return 0;
}

static void bench_free(void *)
{
}

static uint64_t bench_capabilities(void *)
{
   return 2;
}

static const struct input_joypad_driver *bench_get_pad(void *)
{
   return &bench_pad;
}

static const struct input_driver bench_driver = {
   .init = bench_init,
   .poll = bench_poll,
   .input_state = bench_state,
   .free = bench_free,
   .get_capabilities = bench_capabilities,
   .ident = "bench",
   .get_joypad_driver = bench_get_pad,
};

int main(void)
{
   config_settings_alloc();
   struct settings *s = config_get_ptr();
   strlcpy(s->arrays.video_driver, "null", sizeof(s->arrays.video_driver));
   s->floats.video_scale = 1.0f;
   s->uints.input_turbo_period = 6;
   s->uints.input_duty_cycle = 3;
   s->bools.all_users_control_menu = true;
   config_get_ptr()->input_max_users = 16;
   input_config_reset();
   input_autoconfigure_reset();
   for (unsigned user = 0; user < 16; user++)
   {
      s->uints.input_joypad_map[user] = user;
      // Even users get mode 0 and odd users mode 1, so both settings are part of the load.
      s->uints.input_analog_dpad_mode[user] = user & 1;
      for (unsigned id = 0; id < 36; id++)
      {
         s->uints.input_remap_ids[user][id] = id;
         // Ids above 15 wrap onto the same sixteen joykeys: id 20 shares joykey 4 with id 4.
         input_config_binds[user][id].joykey = (uint16_t)(id & 15);
         // Ids 16 to 23 form four axis pairs, even ids positive and odd ids negative: 16 and 17
         // give both directions of axis 0, 22 and 23 those of axis 3. The other ids have no axis.
         input_config_binds[user][id].joyaxis =
            id >= 16 && id < 24 ? (id & 1 ? AXIS_NEG(id / 2 - 8) : AXIS_POS(id / 2 - 8)) : AXIS_NONE;
      }
   }
   struct kelo_system_av_info *av = runloop_av_info_ptr();
   memset(av, 0, sizeof(*av));
   av->geometry.base_w = av->geometry.max_w = 320;
   av->geometry.base_h = av->geometry.max_h = 240;
   av->timing.frame_rate = 60.0;
   runloop_msg_queue_init();
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_RGB565);
   *input_driver_current_ptr() = &bench_driver;
   init_video(NULL);

   const unsigned frames = 20000;
   // Each result is added here and the sum is printed, so the compiler cannot drop the queries as
   // unused.
   unsigned long long sink = 0;
   struct input_bits bits;
   auto start = std::chrono::steady_clock::now();
   for (unsigned frame = 0; frame < frames; frame++)
   {
      input_driver_poll();
      for (unsigned user = 0; user < 16; user++)
      {
         // Sixteen buttons and two sticks of two axes make 20 queries a user, 320 for the 16
         // users.
         for (unsigned id = 0; id < 16; id++)
            sink += (unsigned)input_state(user, INPUT_DEVICE_JOYPAD, 0, id);
         for (unsigned stick = 0; stick < 2; stick++)
            for (unsigned axis = 0; axis < 2; axis++)
               sink += (unsigned)input_state(user, INPUT_DEVICE_ANALOG, stick, axis);
      }
      // Both key sets use the same buffer, so a word of this one is added before the menu call
      // reuses it.
      input_keys_pressed(s, &bits);
      sink += bits.pressed[0];
      input_menu_keys_pressed(s, &bits);
      sink += bits.pressed[1];
   }
   double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / frames;
   // A 60 Hz frame lasts about 16,667 us, so dividing by 166.67 gives percent: 333 us is about 2%.
   printf("input front, 16 users (320 core queries, hotkey and menu sets) per frame: %.1f us, %.2f%% of a 60 Hz "
          "frame (checksum %llu)\n",
          us, us / 166.67, sink);
   bench_row("input front a frame, 16 users", us, NULL, 0, "us", "");
   video_driver_deinit();
   return 0;
}
