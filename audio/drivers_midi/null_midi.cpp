/*
 * Stands in for a MIDI device: writes and flushes report success and drop what they are given, and
 * reads report no event. It keeps no state, so the methods ignore the instance passed to them.
 */
#include "audio/midi_driver.h"

#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"

static bool null_midi_get_avail_devices(struct string_list *devices)
{
   union string_list_elem_attr attr;
   attr.p = NULL;
   return string_list_append(devices, "Null", attr);
}

static void *null_midi_init(const char *, const char *)
{
   // A non-null marker that is never dereferenced here, which is why null_midi_free has nothing to
   // release.
   return (void *)-1;
}

static void null_midi_free(void *)
{
}

static bool null_midi_set_device(void *, const char *name)
{
   return !name || str_equal(name, "Null");
}

static bool null_midi_read(void *, struct midi_event *)
{
   return false;
}

static bool null_midi_write(void *, const struct midi_event *)
{
   return true;
}

static bool null_midi_flush(void *)
{
   return true;
}

const struct midi_driver midi_null = {
   .ident = "null",
   .get_avail_inputs = null_midi_get_avail_devices,
   .get_avail_outputs = null_midi_get_avail_devices,
   .init = null_midi_init,
   .free = null_midi_free,
   .set_input = null_midi_set_device,
   .set_output = null_midi_set_device,
   .read = null_midi_read,
   .write = null_midi_write,
   .flush = null_midi_flush,
};
