/*
 * Accepts sound and discards it, keeping no state between calls.
 */
#include "audio/audio_driver.h"

#include "kelora-common/log/log.h"

static void *null_audio_init(const char *, unsigned, unsigned, unsigned, unsigned *)
{
   log_error("Using the null audio driver. Vantoro will be silent.\n");
   // Non-null, since NULL would mean failure; it points at nothing and must never be dereferenced
   // or freed.
   return (void *)-1;
}

static int64_t null_audio_write(void *, const void *, size_t size)
{
   // Claims every byte at once, so writing never blocks or paces the caller.
   return (int64_t)size;
}

// Shared by three entries, so .alive stays true even after .stop.
static bool null_audio_true(void *)
{
   return true;
}

static bool null_audio_start(void *, bool)
{
   return true;
}

static void null_audio_set_nonblock_state(void *, bool)
{
}

static void null_audio_free(void *)
{
}

static unsigned null_audio_write_avail(void *)
{
   return 0;
}

// Entries not named here, such as .buffer_size, are null.
const struct audio_driver audio_null = {
   .init = null_audio_init,
   .write = null_audio_write,
   .stop = null_audio_true,
   .start = null_audio_start,
   .alive = null_audio_true,
   .set_nonblock_state = null_audio_set_nonblock_state,
   .free = null_audio_free,
   .use_float = null_audio_true,
   .ident = "null",
   .write_avail = null_audio_write_avail,
};
