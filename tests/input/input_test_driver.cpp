/*
 * Stands in for the keyboard, mouse and pads: the callbacks of both drivers answer from the global
 * input_test, which a test fills by hand. The front calls test_state with a user's binds, and for
 * pad buttons and analog values that goes on through the joypad helpers into test_pad_button and
 * test_pad_axis. Polling copies nothing, so a changed table is seen by the driver's next query.
 * input_test_start wipes the tables, so they have to be filled after it, and input_test_stop has
 * to follow before the next start.
 */
#include "tests/input/input_test_driver.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "gfx/video_front.h"
#include "input/input_autoconfigure.h"
#include "input/input_binds.h"
#include "input/input_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "runloop.h"
#include "tests/support/test_support.h"

struct input_test_state input_test;

// Numbers outside the table read as released, so a bind without a button cannot index past it.
static bool test_pad_button(unsigned pad, uint16_t joykey)
{
   return pad < 16 && joykey < 128 && input_test.buttons[pad][joykey];
}

// A joyaxis names one direction of one axis: the low half is the axis read for positive values,
// the high half for negative ones, and 0xFFFF marks the half not in use. With axis 2 at -12000,
// 0x0002FFFF gives -12000 and 0xFFFF0002 gives 0.
static int16_t test_pad_axis(unsigned pad, uint32_t joyaxis)
{
   if (pad >= 16 || joyaxis == AXIS_NONE)
      return 0;
   uint32_t high = joyaxis >> 16, low = joyaxis & 0xFFFF;
   if (high == 0xFFFF && low < 8)
      return input_test.axes[pad][low] > 0 ? input_test.axes[pad][low] : 0;
   if (low == 0xFFFF && high < 8)
      return input_test.axes[pad][high] < 0 ? input_test.axes[pad][high] : 0;
   return 0;
}

static bool test_pad_init(void *)
{
   return true;
}

static bool test_pad_query(unsigned pad)
{
   return pad < 16;
}

// Serves as both destroy and poll: the tables belong to the test and change only when it writes
// them.
static void test_pad_nothing(void)
{
}

static const char *test_pad_name(unsigned)
{
   return "test pad";
}

const struct input_joypad_driver input_test_joypad = {
   .init = test_pad_init,
   .query_pad = test_pad_query,
   .destroy = test_pad_nothing,
   .button = test_pad_button,
   .axis = test_pad_axis,
   .poll = test_pad_nothing,
   .name = test_pad_name,
   .ident = "test",
};

// The front needs a non-null handle; the callbacks ignore it and use the global directly.
static void *test_init(const char *)
{
   return &input_test;
}

static void test_poll(void *)
{
   input_test.polls++;
}

static int16_t test_state(void *, const struct joypad_info *joypad, const struct input_bind **binds, unsigned port,
                          unsigned device, unsigned index, unsigned id)
{
   input_test.queries++;
   // Has to come before binds is indexed by port.
   if (port >= INPUT_MAX_USERS)
      return 0;
   const struct input_bind *user = binds[port];
   switch (device)
   {
      case INPUT_DEVICE_JOYPAD:
         if (id >= INPUT_BIND_COUNT)
            return 0;
         // Key 0 means no key is bound. Blocking the mapping silences keys only as binds: the
         // keyboard device below still reports them, and the pad side of the bind still counts.
         if (user[id].key && user[id].key < 324 && input_test.keys[user[id].key] && !input_test.mapping_blocked)
            return 1;
         // The valid flag gates the pad side alone; a bound key has already answered above without
         // it.
         return user[id].valid && input_joypad_pressed(&input_test_joypad, joypad, user, id);
      case INPUT_DEVICE_KEYBOARD:
         return id < 324 && input_test.keys[id];
      case INPUT_DEVICE_MOUSE:
         return port == 0 && id < 11 && input_test.mouse[id];
      case INPUT_DEVICE_MOUSE_SCREEN:
         return port == 0 && id <= INPUT_MOUSE_Y ? input_test.mouse_screen[id] : 0;
      case INPUT_DEVICE_ANALOG:
         return input_joypad_analog_value(&input_test_joypad, joypad, port, index, id, user);
      case INPUT_DEVICE_POINTER:
      case INPUT_DEVICE_POINTER_SCREEN:
         // A finger that is not pressed reads 0 for its position too, whatever x and y hold.
         if (port != 0 || index >= 4 || !input_test.pointers[index].pressed)
            return 0;
         // For a pressed finger at x 100, INPUT_POINTER_X gives 100, INPUT_POINTER_PRESSED gives 1
         // and an id that is none of the three gives 0.
         return id == INPUT_POINTER_X   ? input_test.pointers[index].x
                : id == INPUT_POINTER_Y ? input_test.pointers[index].y
                                        : id == INPUT_POINTER_PRESSED;
   }
   return 0;
}

static void test_free(void *)
{
}

// A refused call leaves both the strengths and the count alone, so rumble_sets counts accepted
// calls only.
static bool test_set_rumble(void *, unsigned port, unsigned effect, uint16_t strength)
{
   if (port >= 16 || effect > 1)
      return false;
   input_test.rumble[port][effect] = strength;
   input_test.rumble_sets++;
   return true;
}

static uint64_t test_capabilities(void *)
{
   return 1u << INPUT_DEVICE_JOYPAD;
}

static const struct input_joypad_driver *test_get_joypad(void *)
{
   return &input_test_joypad;
}

static bool test_mapping_is_blocked(void *)
{
   return input_test.mapping_blocked;
}

static void test_mapping_set_block(void *, bool block)
{
   input_test.mapping_blocked = block;
}

const struct input_driver input_test_driver = {
   .init = test_init,
   .poll = test_poll,
   .input_state = test_state,
   .free = test_free,
   .get_capabilities = test_capabilities,
   .ident = "test",
   .set_rumble = test_set_rumble,
   .get_joypad_driver = test_get_joypad,
   .keyboard_mapping_is_blocked = test_mapping_is_blocked,
   .keyboard_mapping_set_block = test_mapping_set_block,
};

void input_test_start(const struct input_driver *driver)
{
   // Clears the poll, query and rumble counts along with the tables, so they count from this
   // start.
   memset(&input_test, 0, sizeof(input_test));
   config_settings_alloc();
   struct settings *s = config_get_ptr();
   strlcpy(s->arrays.video_driver, "null", sizeof(s->arrays.video_driver));
   strlcpy(s->arrays.input_driver, "test", sizeof(s->arrays.input_driver));
   s->floats.video_scale = 1.0f;
   s->uints.input_turbo_period = 6;
   s->uints.input_duty_cycle = 3;
   for (unsigned user = 0; user < 16; user++)
   {
      // User n reads pad n, and below each id maps to itself, the state a remap file then changes.
      s->uints.input_joypad_map[user] = user;
      for (unsigned i = 0; i < 36; i++)
         s->uints.input_remap_ids[user][i] = i;
   }
   config_get_ptr()->input_max_users = 5;
   config_get_ptr()->floats.input_axis_threshold = 0.5f;
   // These resets run once the settings above are in place and before the video front starts the
   // driver.
   input_config_reset();
   input_autoconfigure_reset();
   input_driver_turbo_reset();
   *runloop_av_info_ptr() = test_av_info_default();
   runloop_msg_queue_init();
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_RGB565);
   // The null video driver brings no input driver: the video front starts
   // the one already chosen.
   *input_driver_current_ptr() = driver;
   init_video(NULL);
}

void input_test_stop(void)
{
   video_driver_deinit();
   video_driver_reset_state();
   runloop_msg_queue_deinit();
   *input_driver_current_ptr() = NULL;
   // These flags are globals that outlive the driver; input_test_start does not set them, so one
   // left on could mute the next test's input.
   input_driver_flushing_input = false;
   input_driver_block_core_input = false;
   input_driver_block_hotkey = false;
}
