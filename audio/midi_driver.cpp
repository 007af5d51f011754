#include "audio/midi_driver.h"

#include "audio/audio_front.h"
#include "config/configuration.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"

const struct midi_driver *const midi_drivers[] = {
   &midi_null,
   NULL,
};

const char *midi_driver_find_ident(int index)
{
   for (int i = 0; midi_drivers[i]; i++)
      if (i == index)
         return midi_drivers[i]->ident;
   return NULL;
}

static struct
{
   void *instance;
   struct string_list *inputs;
   struct string_list *outputs;
   bool input_enabled;
   bool output_enabled;
} midi_front;

// "Off" and then what the driver offers.
static struct string_list *midi_driver_list_new(bool (*fill)(struct string_list *))
{
   struct string_list *list = string_list_new();
   union string_list_elem_attr attr;
   attr.i = 0;
   if (list && string_list_append(list, "Off", attr) && (!fill || fill(list)))
      return list;
   string_list_free(list);
   return NULL;
}

// A device name the driver opens: none for "Off" or no name.
static const char *midi_driver_device_name(const char *name)
{
   return str_is_empty(name) || str_equal(name, "Off") ? NULL : name;
}

bool midi_driver_init(void)
{
   const struct settings *settings = config_get_ptr();
   const struct midi_driver *driver = midi_drivers[0];
   midi_driver_free();
   midi_front.inputs = midi_driver_list_new(driver->get_avail_inputs);
   midi_front.outputs = midi_driver_list_new(driver->get_avail_outputs);
   const char *input = midi_driver_device_name(settings ? settings->arrays.midi_input : NULL);
   const char *output = midi_driver_device_name(settings ? settings->arrays.midi_output : NULL);
   midi_front.instance = midi_front.inputs && midi_front.outputs ? driver->init(input, output) : NULL;
   if (!midi_front.instance)
   {
      log_error("[MIDI]: Failed to initialize MIDI driver.\n");
      midi_driver_free();
      return false;
   }
   midi_front.input_enabled = input != NULL;
   midi_front.output_enabled = output != NULL;
   return true;
}

void midi_driver_free(void)
{
   if (midi_front.instance)
      midi_drivers[0]->free(midi_front.instance);
   string_list_free(midi_front.inputs);
   string_list_free(midi_front.outputs);
   midi_front = {};
}

void *midi_driver_instance(void)
{
   return midi_front.instance;
}

const struct midi_driver *midi_driver_get(void)
{
   return midi_front.instance ? midi_drivers[0] : NULL;
}

struct string_list *midi_driver_device_list(bool output)
{
   return output ? midi_front.outputs : midi_front.inputs;
}

void midi_driver_set_device_enabled(bool output, bool enabled)
{
   (output ? midi_front.output_enabled : midi_front.input_enabled) = enabled;
}

bool midi_driver_input_enabled(void)
{
   return midi_front.input_enabled;
}

bool midi_driver_output_enabled(void)
{
   return midi_front.output_enabled;
}

bool midi_driver_set_volume(unsigned percent)
{
   if (!midi_front.instance || !midi_front.output_enabled)
      return false;
   unsigned value = (unsigned)(0.5 + percent * 163.83);
   if (value > 0x3FFF)
      value = 0x3FFF;
   uint8_t message[8] = {0xF0, 0x7F, 0x7F, 0x04, 0x01, (uint8_t)(value & 0x7F), (uint8_t)(value >> 7), 0xF7};
   struct midi_event event = {message, sizeof(message), 0};
   if (midi_drivers[0]->write(midi_front.instance, &event))
      return true;
   log_error("[MIDI]: Volume change failed.\n");
   return false;
}
