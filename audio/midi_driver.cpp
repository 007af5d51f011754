/*
 * Owns the one MIDI driver instance of the process and moves bytes between it and a core.
 * Initialization picks a driver by name, gathers its device lists, opens it and allocates a buffer
 * for each direction; all of that sits in midi_driver_st until midi_driver_free empties it.
 * Reading hands out a received block byte by byte, while writing collects bytes until a message is
 * whole. Nothing here takes a lock, so calls from several threads need ordering from outside.
 */
#include "audio/midi_driver.h"

#include <stdlib.h>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"

// The lookups below stop at the NULL, so a new driver goes before it.
const struct midi_driver *const midi_drivers[] = {
   &midi_null,
   NULL,
};

static struct midi_driver_state midi_driver_st;

struct midi_driver_state *midi_driver_state_get_ptr(void)
{
   return &midi_driver_st;
}

// The index is only compared with valid positions, so a negative one gives NULL too.
const char *midi_driver_find_ident(int index)
{
   for (int i = 0; midi_drivers[i]; i++)
      if (i == index)
         return midi_drivers[i]->ident;
   return NULL;
}

static const struct midi_driver *midi_driver_find(const char *ident)
{
   for (int i = 0; midi_drivers[i]; i++)
      if (str_equal(midi_drivers[i]->ident, ident))
         return midi_drivers[i];
   return NULL;
}

// The device of setting (a name from list), NULL for "Off"; a name the
// driver does not offer is reported and the setting turned "Off".
static const char *midi_driver_device(char *setting, size_t size, const struct string_list *list, const char *kind)
{
   if (str_equal(setting, "Off"))
      return NULL;
   if (!string_list_find(list, setting))
   {
      log_warn("[MIDI]: %s device \"%s\" unavailable.\n", kind, setting);
      strlcpy(setting, "Off", size);
      return NULL;
   }
   // This is the settings array itself, not a copy: the name changes when the setting does.
   return setting;
}

// Common failure exit of midi_driver_init: it releases whatever was set up so far, at any stage.
// The reason must not live in the state, which is emptied before the message is logged.
static bool midi_driver_fail(const char *reason)
{
   midi_driver_free();
   log_error("[MIDI]: Initialization failed (%s).\n", reason);
   return false;
}

bool midi_driver_init(void)
{
   struct settings *settings = config_get_ptr();
   struct midi_driver_state *st = &midi_driver_st;
   // A repeated init closes the running driver first; otherwise its instance, lists and buffers
   // would be lost.
   midi_driver_free();
   if (!settings)
      return midi_driver_fail("settings unavailable");

   st->inputs = string_list_new();
   st->outputs = string_list_new();
   if (!st->inputs || !st->outputs)
      return midi_driver_fail("string_list_new failed");
   log_info("[MIDI]: Initializing ...\n");
   union string_list_elem_attr attr;
   attr.i = 0;
   // Added before the driver appends its own names, which puts "Off" at index 0.
   if (!string_list_append(st->inputs, "Off", attr) || !string_list_append(st->outputs, "Off", attr))
      return midi_driver_fail("string_list_append failed");

   st->driver = midi_driver_find(settings->arrays.midi_driver);
   if (!st->driver)
   {
      log_error("[MIDI]: Unknown driver \"%s\", falling back to \"null\" driver.\n", settings->arrays.midi_driver);
      st->driver = &midi_null;
      // Written back so that the setting names the driver really in use.
      strlcpy(settings->arrays.midi_driver, st->driver->ident, sizeof(settings->arrays.midi_driver));
   }

   if (!st->driver->get_avail_inputs(st->inputs))
      return midi_driver_fail("list of input devices unavailable");
   if (!st->driver->get_avail_outputs(st->outputs))
      return midi_driver_fail("list of output devices unavailable");

   // The configured names can only be checked now that the driver has filled the lists.
   const char *input =
      midi_driver_device(settings->arrays.midi_input, sizeof(settings->arrays.midi_input), st->inputs, "Input");
   const char *output =
      midi_driver_device(settings->arrays.midi_output, sizeof(settings->arrays.midi_output), st->outputs, "Output");

   // A NULL name tells the driver to leave that direction closed.
   st->instance = st->driver->init(input, output);
   if (!st->instance)
      return midi_driver_fail("driver init failed");
   // Both flags must be set before the volume call below, which refuses while output_enabled is
   // false.
   st->input_enabled = input != NULL;
   st->output_enabled = output != NULL;

   st->input_event.data = (uint8_t *)malloc(MIDI_DRIVER_BUFFER_SIZE);
   st->output_event.data = (uint8_t *)malloc(MIDI_DRIVER_BUFFER_SIZE);
   if (!st->input_event.data || !st->output_event.data)
      return midi_driver_fail("out of memory");

   if (input)
      log_info("[MIDI]: Input device \"%s\".\n", input);
   else
      log_info("[MIDI]: Input disabled.\n");
   if (output)
   {
      log_info("[MIDI]: Output device \"%s\".\n", output);
      // The result is ignored: a driver that refuses the volume message stays open.
      midi_driver_set_volume(settings->uints.midi_volume);
   }
   else
      log_info("[MIDI]: Output disabled.\n");
   log_info("[MIDI]: Initialized \"%s\" driver.\n", st->driver->ident);
   return true;
}

void midi_driver_free(void)
{
   // The whole state is cleared at the end, so a second call finds no instance to close and no
   // buffer to free, and a half-collected message is dropped.
   struct midi_driver_state *st = &midi_driver_st;
   if (st->driver && st->instance)
      st->driver->free(st->instance);
   string_list_free(st->inputs);
   string_list_free(st->outputs);
   free(st->input_event.data);
   free(st->output_event.data);
   *st = {};
}

void *midi_driver_instance(void)
{
   return midi_driver_st.instance;
}

// During init the driver is chosen before its instance exists, so the instance decides whether
// there is one to report.
const struct midi_driver *midi_driver_get(void)
{
   return midi_driver_st.instance ? midi_driver_st.driver : NULL;
}

struct string_list *midi_driver_device_list(bool output)
{
   return output ? midi_driver_st.outputs : midi_driver_st.inputs;
}

// Only the flag changes and the driver is not told; reads, writes and volume changes are refused
// while their flag is false.
void midi_driver_set_device_enabled(bool output, bool enabled)
{
   (output ? midi_driver_st.output_enabled : midi_driver_st.input_enabled) = enabled;
}

bool midi_driver_input_enabled(void)
{
   return midi_driver_st.input_enabled;
}

bool midi_driver_output_enabled(void)
{
   return midi_driver_st.output_enabled;
}

bool midi_driver_set_volume(unsigned percent)
{
   struct midi_driver_state *st = &midi_driver_st;
   if (!st->instance || !st->output_enabled)
      return false;
   // Scales percent to 14 bits with rounding: 25 gives 4096.25, so 4096, and 100 gives 16383
   // (0x3FFF). Higher percentages are held at that maximum.
   unsigned value = (unsigned)(0.5 + percent * 163.83);
   if (value > 0x3FFF)
      value = 0x3FFF;
   // The 14-bit value travels as two 7-bit halves, low half first: 4096 becomes 0x00, 0x20. A
   // local buffer is used so that a message being collected in output_event stays intact.
   uint8_t message[8] = {0xF0, 0x7F, 0x7F, 0x04, 0x01, (uint8_t)(value & 0x7F), (uint8_t)(value >> 7), 0xF7};
   struct midi_event event = {message, sizeof(message), 0};
   if (st->driver->write(st->instance, &event))
      return true;
   log_error("[MIDI]: Volume change failed.\n");
   return false;
}

bool midi_driver_read(uint8_t *byte)
{
   struct midi_driver_state *st = &midi_driver_st;
   if (!st->instance || !st->input_enabled || !byte || !st->input_event.data)
      return false;
   // The driver is asked again only after every byte of the last block was handed out.
   if (st->input_position >= st->input_event.data_size)
   {
      st->input_position = 0;
      st->input_event.data_size = MIDI_DRIVER_BUFFER_SIZE;
      if (!st->driver->read(st->instance, &st->input_event))
      {
         // data_size may still hold the capacity set above; left there, the next call would hand
         // out old bytes as new input.
         st->input_event.data_size = 0;
         return false;
      }
      // A driver answering more than the buffer holds is not believed.
      if (st->input_event.data_size > MIDI_DRIVER_BUFFER_SIZE)
         st->input_event.data_size = MIDI_DRIVER_BUFFER_SIZE;
      if (st->input_event.data_size == 0)
         return false;
   }
   *byte = st->input_event.data[st->input_position++];
   return true;
}

// Bytes of a message by its status byte, the status included; 0 for a
// SysEx, which runs to its 0xF7.
static size_t midi_driver_message_size(uint8_t status)
{
   // Called with status bytes only, so this range is 0x80..0xBF.
   if (status < 0xC0)
      return 3;
   if (status < 0xE0)
      return 2;
   if (status < 0xF0)
      return 3;
   switch (status)
   {
      case 0xF0:
         return 0;
      case 0xF1:
      case 0xF3:
         return 2;
      case 0xF2:
         return 3;
      default:
         return 1;
   }
}

static bool midi_driver_send_output(struct midi_driver_state *st)
{
   if (!st->driver->write(st->instance, &st->output_event))
      return false;
   st->output_pending = true;
   return true;
}

// A status byte starts a message and sets its length; each byte is then appended, and the one
// reaching that length sends it. For 0x90 0x3C 0x64 the length is 3 and the third byte sends. A
// SysEx leaves the length at 0, which data_size never equals after an append.
bool midi_driver_write(uint8_t byte, uint32_t delta_time)
{
   struct midi_driver_state *st = &midi_driver_st;
   struct midi_event *event = &st->output_event;
   if (!st->instance || !st->output_enabled || !event->data)
      return false;

   if (byte >= 0x80)
   {
      // A SysEx already ended by its 0xF7 has gone out: it is not sent
      // a second time.
      const bool in_sysex = event->data_size > 0 && event->data[0] == 0xF0 && event->data_size != st->output_expected;
      // Makes the append below complete the message: for 0xF0 0x41 0xF7, two bytes are held when
      // 0xF7 arrives and the length becomes 3.
      if (in_sysex && byte == 0xF7)
         st->output_expected = event->data_size + 1;
      else
      {
         // Another status ends the SysEx without its 0xF7: what came so
         // far still goes out.
         if (in_sysex && !midi_driver_send_output(st))
            return false;
         st->output_expected = midi_driver_message_size(byte);
         event->data_size = 0;
         event->delta_time = 0;
      }
   }

   if (event->data_size >= MIDI_DRIVER_BUFFER_SIZE)
      return false;
   event->data[event->data_size++] = byte;
   // The message carries the summed time of all its bytes, not only that of the last one.
   event->delta_time += delta_time;

   if (event->data_size == st->output_expected && !midi_driver_send_output(st))
      return false;
   return true;
}

bool midi_driver_flush(void)
{
   struct midi_driver_state *st = &midi_driver_st;
   if (!st->instance)
      return false;
   if (!st->output_pending)
      return true;
   if (!st->driver->flush(st->instance))
      return false;
   // Cleared only after success, so a failed flush is tried again by the next call.
   st->output_pending = false;
   return true;
}
