/*
 * Loads sound files in the background and hands their contents to the audio mixer as streams. A
 * push builds one task whose state is a file-read handle with the mixer's own record hung on it;
 * the image task's load handler drives it, the callback turns the bytes into a stream, and the
 * cleanup frees the state. The callback has to run before the cleanup, since it takes the format
 * from the record that the cleanup frees. Menu sounds go the same way, after a search of two
 * folders has picked at most one file per sound.
 */
#include "tasks/task_audio_mixer.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "audio/audio_mixer_stream.h"
#include "config/configuration.h"
#include "content/content.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/file/nbio.h"
#include "kelora-common/lists/dir_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "tasks/task_image.h"

#define AUDIO_MIXER_LOAD_PATH_SIZE 4095
// Both filters together leave only the tracker formats as menu sounds.
#define AUDIO_MIXER_MENU_SOUND_FILTER "ogg|mod|xm|s3m|mp3|flac"

// The mixer's side of a file-read task.
struct audio_mixer_handle
{
   // A copy cut to 4094 characters; nbio->path holds the full text.
   char path[AUDIO_MIXER_LOAD_PATH_SIZE];
   enum audio_mixer_type type;
   task_callback_t done;
};

// Where the completion puts the stream.
struct audio_mixer_userdata
{
   enum audio_mixer_stream_type stream_type;
   enum audio_mixer_slot_selection_type slot_selection_type;
   unsigned slot_selection_idx;
   enum audio_mixer_state state;
};

// One row ties a path fragment to the mixer's type and to the file reader's kind. The module
// formats share one type and one kind.
struct audio_mixer_extension
{
   const char *ext;
   enum audio_mixer_type type;
   enum nbio_kind kind;
};

// In the order they are looked for, anywhere in the path.
static const struct audio_mixer_extension audio_mixer_extensions[] = {
   {".wav", AUDIO_MIXER_TYPE_WAV, NBIO_KIND_WAV}, {".ogg", AUDIO_MIXER_TYPE_OGG, NBIO_KIND_OGG},
   {".mp3", AUDIO_MIXER_TYPE_MP3, NBIO_KIND_MP3}, {".flac", AUDIO_MIXER_TYPE_FLAC, NBIO_KIND_FLAC},
   {".mod", AUDIO_MIXER_TYPE_MOD, NBIO_KIND_MOD}, {".s3m", AUDIO_MIXER_TYPE_MOD, NBIO_KIND_MOD},
   {".xm", AUDIO_MIXER_TYPE_MOD, NBIO_KIND_MOD},
};

// Windows names ignore case: "BGM.XM" is a module too.
static const struct audio_mixer_extension *audio_mixer_extension_of(const char *path)
{
   // The search sees the first 4094 characters, so an extension beyond them counts as none.
   char lower[AUDIO_MIXER_LOAD_PATH_SIZE];
   strlcpy(lower, path, sizeof(lower));
   for (char *c = lower; *c; c++)
      *c = (char)tolower((unsigned char)*c);
   // The table's order decides, not the place in the path: "tune.xm.ogg" and "tune.ogg.xm" both
   // come out as OGG.
   for (const struct audio_mixer_extension &e : audio_mixer_extensions)
      if (strstr(lower, e.ext))
         return &e;
   return NULL;
}

static void task_audio_mixer_load_done(struct task_record *task, void *task_data, void *user_data, const char *)
{
   struct nbio_handle *nbio = (struct nbio_handle *)task->state;
   const struct audio_mixer_handle *mixer = (const struct audio_mixer_handle *)nbio->data;
   struct nbio_buf *file = (struct nbio_buf *)task_data;
   const struct audio_mixer_userdata *where = (const struct audio_mixer_userdata *)user_data;
   // Without file data no stream is added, yet user_data is still freed at the end.
   if (file && where)
   {
      // The stream gets file->buf as a borrowed pointer that is freed below, so the bytes can be
      // reached through it just until the add call returns.
      struct audio_mixer_stream_params params = {};
      params.volume = AUDIO_MIXER_UNITY_DB;
      params.slot_selection_type = where->slot_selection_type;
      params.slot_selection_idx = where->slot_selection_idx;
      params.stream_type = where->stream_type;
      params.type = mixer->type;
      params.state = where->state;
      params.basename = path_basename(file->path);
      params.buf = file->buf;
      params.bufsize = file->bufsize;
      audio_driver_mixer_add_stream(&params);
   }
   if (file)
   {
      free(file->buf);
      free(file->path);
      free(file);
   }
   free(user_data);
}

static void task_audio_mixer_load_free(struct task_record *task)
{
   struct nbio_handle *nbio = (struct nbio_handle *)task->state;
   if (!nbio)
      return;
   struct audio_mixer_handle *mixer = (struct audio_mixer_handle *)nbio->data;
   // Calling done here rather than in the callback puts it after the stream was added, and while
   // task->state is still whole. Its data and error arguments are NULL whatever the read gave.
   if (mixer && mixer->done)
      mixer->done(task, NULL, NULL, NULL);
   free(mixer);
   free(nbio->path);
   nbio_mmap_win32.free(nbio->handle);
   free(nbio);
}

// The caller's where is copied into the task's own memory, so a local will do.
static bool task_push_audio_mixer(const char *path, task_callback_t done, const struct audio_mixer_userdata *where)
{
   struct nbio_handle *nbio = (struct nbio_handle *)calloc(1, sizeof(*nbio));
   struct audio_mixer_handle *mixer = (struct audio_mixer_handle *)calloc(1, sizeof(*mixer));
   struct audio_mixer_userdata *user = (struct audio_mixer_userdata *)malloc(sizeof(*user));
   char *copy = path ? strdup(path) : NULL;
   // task_init comes last, once the other four allocations hold. A failure among them therefore
   // leaves no task to undo, and the branch below can free the rest without asking which of them
   // is NULL.
   struct task_record *task = copy && nbio && mixer && user ? task_init() : NULL;
   if (!task)
   {
      log_error("[audio mixer load] Failed to open '%s': %s.\n", path ? path : "", strerror(path ? errno : EINVAL));
      free(nbio);
      free(mixer);
      free(user);
      free(copy);
      return false;
   }

   *user = *where;
   strlcpy(mixer->path, path, sizeof(mixer->path));
   mixer->done = done;
   const struct audio_mixer_extension *extension = audio_mixer_extension_of(path);
   // A path with no known extension still queues a read, with the type and kind that stand for
   // none.
   mixer->type = extension ? extension->type : AUDIO_MIXER_TYPE_NONE;
   nbio->kind = extension ? extension->kind : NBIO_KIND_NONE;
   nbio->path = copy;
   nbio->data = mixer;

   task->handler = task_image_load_handler;
   task->callback = task_audio_mixer_load_done;
   task->cleanup = task_audio_mixer_load_free;
   task->state = nbio;
   task->user_data = user;
   return task_queue_push(task);
}

bool task_push_audio_mixer_load(const char *path, task_callback_t done, bool system, bool slot_given, unsigned slot)
{
   // The slot is passed on even when slot_given is false; the selection type then says automatic.
   struct audio_mixer_userdata where = {system ? AUDIO_STREAM_TYPE_SYSTEM : AUDIO_STREAM_TYPE_USER,
                                        slot_given ? AUDIO_MIXER_SLOT_SELECTION_MANUAL
                                                   : AUDIO_MIXER_SLOT_SELECTION_AUTOMATIC,
                                        slot, AUDIO_STREAM_STATE_STOPPED};
   return task_push_audio_mixer(path, done, &where);
}

bool task_push_audio_mixer_load_and_play(const char *path)
{
   struct audio_mixer_userdata where = {AUDIO_STREAM_TYPE_USER, AUDIO_MIXER_SLOT_SELECTION_AUTOMATIC, 0,
                                        AUDIO_STREAM_STATE_PLAYING};
   return task_push_audio_mixer(path, NULL, &where);
}

void audio_driver_mixer_menu_bgm_loaded_cb(struct task_record *, void *, void *, const char *)
{
   // Asked when the load ends, not when it is queued, because content may have started in the
   // meantime.
   if (!content_is_inited())
      audio_driver_mixer_play_menu_bgm();
}

// NULL until start-up sets it; the menu driver's folder is then not filled in.
static void (*audio_mixer_menu_sounds_dir)(char *out, size_t size);

void audio_mixer_set_menu_sounds_dir(void (*get)(char *out, size_t size))
{
   audio_mixer_menu_sounds_dir = get;
}

// The two sounds folders' files of the menu sound formats, the second's
// only where the first does not hold the same path; NULL when neither can
// be read.
static struct string_list *audio_mixer_menu_sound_files(void)
{
   // Used unchecked: the caller has already returned when there are no settings.
   const struct settings *settings = config_get_ptr();
   char first[PATH_MAX_LENGTH] = "", second[PATH_MAX_LENGTH] = "";
   if (audio_mixer_menu_sounds_dir)
      audio_mixer_menu_sounds_dir(first, sizeof(first));
   path_join(second, settings->paths.assets_directory, "sounds", sizeof(second));

   struct string_list *list = dir_list_new(first, AUDIO_MIXER_MENU_SOUND_FILTER, false, false, false, false);
   struct string_list *more = dir_list_new(second, AUDIO_MIXER_MENU_SOUND_FILTER, false, false, false, false);
   // With nothing in the first folder the second list stands alone, and it may itself be NULL.
   if (!list || !list->size)
   {
      string_list_free(list);
      return more;
   }
   // Whole paths are compared, so an "ok.xm" in both folders is listed twice, the second folder's
   // one later.
   for (unsigned i = 0; more && i < more->size; i++)
      if (!string_list_find(list, more->elems[i].data))
         string_list_append(list, more->elems[i].data, more->elems[i].attr);
   string_list_free(more);
   return list;
}

void audio_driver_load_menu_sounds(void)
{
   // names, slots and wanted share one order, with the music at index 3. A new sound needs a place
   // in each of them, and the counts of 4 below must grow with it.
   static const char *const names[] = {"ok", "cancel", "notice", "bgm"};
   static const unsigned slots[] = {AUDIO_MIXER_MENU_OK_STREAM, AUDIO_MIXER_MENU_CANCEL_STREAM,
                                    AUDIO_MIXER_MENU_NOTICE_STREAM, AUDIO_MIXER_MENU_BGM_STREAM};
   const struct settings *settings = config_get_ptr();
   if (!settings)
      return;
   const bool wanted[] = {settings->bools.audio_enable_menu_ok, settings->bools.audio_enable_menu_cancel,
                          settings->bools.audio_enable_menu_notice, settings->bools.audio_enable_menu_bgm};

   struct string_list *files = audio_mixer_menu_sound_files();
   // These point into the strings of files, which is why the list is freed after the last push; a
   // push duplicates the path it is given.
   const char *found[4] = {};
   for (unsigned i = 0; files && i < files->size; i++)
   {
      const char *path = files->elems[i].data;
      if (!audio_driver_mixer_extension_supported(path_get_extension(path)))
         continue;
      char name[PATH_MAX_LENGTH];
      path_copy_base_noext(name, path, sizeof(name));
      // A later match replaces an earlier one, so the second folder's "ok.xm" wins over the first
      // folder's.
      for (unsigned n = 0; n < 4; n++)
         if (str_equal_nocase(name, names[n]))
            found[n] = path;
   }
   // The music alone gets a callback, which starts it; the other sounds stay stopped in their
   // slots.
   for (unsigned n = 0; n < 4; n++)
      if (found[n] && wanted[n])
         task_push_audio_mixer_load(found[n], n == 3 ? audio_driver_mixer_menu_bgm_loaded_cb : NULL, true, true,
                                    slots[n]);
   string_list_free(files);
}
