// Playlists: a file read in either of its forms, written back and read
// again, which must give the same entries.
#include <stdio.h>
#include <string.h>

#include "content/playlist.h"
#include "fuzz/fuzz_targets.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/streams/file_stream.h"

static const unsigned fuzz_playlist_capacity = 16;

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
static bool fuzz_is_utf8(const unsigned char *c)
{
   while (*c)
   {
      unsigned length = *c < 0x80                  ? 1
                        : *c >= 0xC2 && *c <= 0xDF ? 2
                        : *c >= 0xE0 && *c <= 0xEF ? 3
                        : *c >= 0xF0 && *c <= 0xF4 ? 4
                                                   : 0;
      if (!length)
         return false;
      for (unsigned i = 1; i < length; i++)
         if ((c[i] & 0xC0) != 0x80)
            return false;
      if ((c[0] == 0xE0 && c[1] < 0xA0) || (c[0] == 0xED && c[1] > 0x9F) || (c[0] == 0xF0 && c[1] < 0x90) ||
          (c[0] == 0xF4 && c[1] > 0x8F))
         return false;
      c += length;
   }
   return true;
}

// An absent text and an empty one are the same to a reader. The JSON form
// holds UTF-8 only: the reader puts U+FFFD in place of a broken sequence
// that the old form read, so such a text may change.
static bool fuzz_text_equal(const char *a, const char *b)
{
   bool same = strcmp(a ? a : "", b ? b : "") == 0 || !fuzz_is_utf8((const unsigned char *)(a ? a : ""));
   if (!same)
      fprintf(stderr, "\"%s\" became \"%s\"\n", a ? a : "(none)", b ? b : "(none)");
   return same;
}

int fuzz_playlist(const uint8_t *data, size_t size)
{
   char path[PATH_MAX_LENGTH];
   if (!fuzz_write_scratch("fuzz.lpl", data, size, path, sizeof(path)))
      return 0;
   playlist *list = playlist_init(path, fuzz_playlist_capacity);
   if (list)
   {
      fuzz_check(list->size <= list->capacity, "playlist: more entries than room");
      list->modified = true;
      if (playlist_write_file(list))
      {
         playlist *again = playlist_init(path, fuzz_playlist_capacity);
         if (again && again->size != list->size)
            fprintf(stderr, "%u entries became %u\n", list->size, again->size);
         fuzz_check(again && again->size == list->size, "playlist: entries lost on their way through a file");
         for (unsigned i = 0; i < list->size; i++)
         {
            const playlist_entry *a = &list->entries[i], *b = &again->entries[i];
            fuzz_check(fuzz_text_equal(a->path, b->path) && fuzz_text_equal(a->label, b->label) &&
                          fuzz_text_equal(a->core_path, b->core_path) && fuzz_text_equal(a->core_name, b->core_name) &&
                          fuzz_text_equal(a->crc32, b->crc32) && fuzz_text_equal(a->db_name, b->db_name),
                       "playlist: an entry changed on its way through a file");
         }
         playlist_free(again);
      }
      playlist_free(list);
   }
   file_stream_delete(path);
   return 0;
}
