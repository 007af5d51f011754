#ifndef TASKS_TASK_AUDIO_MIXER_H
#define TASKS_TASK_AUDIO_MIXER_H

#include <stdbool.h>
#include <stddef.h>

#include "kelora-common/queues/task_queue.h"

// Sound files read in the background into the mixer's streams, and the
// menu's own sounds found in the sounds folders.

// Reads the file at path and adds it as a stopped stream: a system stream
// when system is set, else a user one, into slot (when slot_given) or the
// first free slot of its kind. The type is the first of ".wav", ".ogg",
// ".mp3", ".flac", ".mod", ".s3m", ".xm" found in the path; OGG, MP3, FLAC
// and paths of none of them are read and add nothing. done (when given) is
// called at the task's end with no data. False, logged, when the task
// cannot be set up.
bool task_push_audio_mixer_load(const char *path, task_callback_t done, bool system, bool slot_given, unsigned slot);
// The same as a user stream in the first free slot, played once.
bool task_push_audio_mixer_load_and_play(const char *path);

// Writes the menu driver's sounds folder; start-up names it (NULL: none).
void audio_mixer_set_menu_sounds_dir(void (*get)(char *out, size_t size));

// Loads "ok", "cancel", "notice" and "bgm" (MOD, S3M or XM files) from the
// menu driver's sounds folder and "assets_directory"/sounds into the menu
// sound slots, each whose own setting is on.
void audio_driver_load_menu_sounds(void);

// The menu music's load task ended: it starts, unless content is loaded.
void audio_driver_mixer_menu_bgm_loaded_cb(struct task_record *task, void *task_data, void *user_data,
                                           const char *error);

#endif
