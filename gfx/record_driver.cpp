/*
 * Supplies the list of record drivers that recording_find_driver searches; its one entry returns
 * NULL from init, which recording_init reports as a failed start.
 */
#include "gfx/record_driver.h"

// No encoder is built in: "null" refuses every recording.
static void *null_record_init(const struct record_params *)
{
   return NULL;
}

static void null_record_free(void *)
{
}

static bool null_record_push_video(void *, const struct record_video_data *)
{
   return false;
}

static bool null_record_push_audio(void *, const struct record_audio_data *)
{
   return false;
}

static bool null_record_finalize(void *)
{
   return false;
}

const struct record_driver record_null = {
   .init = null_record_init,
   .free = null_record_free,
   .push_video = null_record_push_video,
   .push_audio = null_record_push_audio,
   .finalize = null_record_finalize,
   .ident = "null",
};

// A new driver goes before the closing NULL.
const struct record_driver *const record_drivers[] = {&record_null, NULL};
