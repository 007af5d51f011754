/*
 * Reads cue and GDI sheets token by token, to find the file or file region that holds a data track
 * and to remove files a sheet names from a list. The searches and the prune functions each open a
 * sheet_stream, take tokens in the sheet's order and close it before they return. The cue search
 * keeps one open candidate track at a time, because a track's end is known only from what follows
 * it in the sheet. Searching and pruning build paths in the same way, from the sheet's folder and
 * the name in the sheet.
 */
#include "database/disc_image.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// A sector of a cue sheet's track file.
#define DISC_SECTOR_BYTES 2352

/* Tokens */

static bool sheet_open(struct sheet_stream *stream, const char *path)
{
   memset(stream, 0, sizeof(*stream));
   // Cleared so that an old code is not taken for this failure; the track searches report ENOENT
   // when errno is still 0.
   errno = 0;
   stream->file = file_stream_open(path, KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   return stream->file != NULL;
}

static void sheet_close(struct sheet_stream *stream)
{
   if (stream->file)
      file_stream_close(stream->file);
   stream->file = NULL;
}

// The next byte, -1 at the end, -2 on a read error.
static int sheet_getc(struct sheet_stream *stream)
{
   // Both counters start at 0, so the first call fills the buffer. At the end or on an error they
   // stay equal, and a later call asks the file again.
   if (stream->position == stream->size)
   {
      int64_t got = file_stream_read(stream->file, stream->buffer, sizeof(stream->buffer));
      if (got < 0)
         return -2;
      if (got == 0)
         return -1;
      stream->size = got;
      stream->position = 0;
   }
   // The buffer's bytes are unsigned, so a byte is returned as 0 to 255 and cannot be mistaken for
   // -1 or -2.
   return stream->buffer[stream->position++];
}

static bool sheet_is_space(int c)
{
   return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int sheet_read_token(struct sheet_stream *stream, char *token)
{
   int c;
   do
      c = sheet_getc(stream);
   while (sheet_is_space(c));
   if (c == -2)
      return -EIO;
   size_t length = 0;
   // A quote opens a quoted text only as the token's first character: "My Game.bin" in quotes is
   // one token of 11 characters, its blank kept.
   bool quoted = c == '"';
   if (quoted)
      c = sheet_getc(stream);
   // A longer token is cut, the rest of it skipped.
   while (c >= 0 && (quoted ? c != '"' : !sheet_is_space(c)))
   {
      if (length < SHEET_TOKEN_SIZE - 1)
         token[length++] = (char)c;
      c = sheet_getc(stream);
   }
   // The blank or closing quote that ended the token has been consumed. When the file ended
   // instead, the characters collected so far still count as a token.
   token[length] = '\0';
   if (c == -2)
      return -EIO;
   return (int)length;
}

// The path of a file a sheet names: the sheet's folder and the name.
static void sheet_file_path(char *out, size_t size, const char *sheet_path, const char *name)
{
   path_copy_basedir(out, sheet_path, size);
   strlcat(out, name, size);
}

/* Cue sheets */

struct cue_search
{
   // When set, the first usable track answers the search; otherwise the whole sheet is read and
   // the largest track wins.
   bool first;
   char file[PATH_MAX_LENGTH];
   // Stays -1 when the file cannot be opened, so a track that would run to its end is dropped by
   // cue_close_candidate.
   int64_t file_size;
   // Counts TRACK lines; the number written in the sheet is not used.
   int track;
   bool data;
   bool candidate;
   // A byte offset inside file, taken from the first INDEX of the candidate's track.
   int64_t candidate_start;
   int candidate_track;
   int64_t best_size;
   // This and the next three describe the caller's output, overwritten each time a larger track is
   // closed.
   int64_t *offset;
   int64_t *size;
   char *track_path;
   size_t track_size;
};

// Ends the candidate at end; true when the search is answered. A region
// that does not end past its start is no track.
static bool cue_close_candidate(struct cue_search *search, int64_t end)
{
   if (!search->candidate)
      return false;
   search->candidate = false;
   if (end <= search->candidate_start)
      return false;
   int64_t size = end - search->candidate_start;
   // best_size starts at 0, and of two tracks of equal size the earlier one stays.
   if (size <= search->best_size)
      return false;
   search->best_size = size;
   *search->offset = search->candidate_start;
   *search->size = size;
   strlcpy(search->track_path, search->file, search->track_size);
   return search->first;
}

// Minutes, seconds and frames as a byte position; -1 when the text is none.
static int64_t cue_time_position(const char *text)
{
   int minutes, seconds, frames;
   char rest;
   // The last conversion must find nothing: "00:02:00" converts three values, while "00:02:00x"
   // converts four and is refused.
   if (sscanf(text, "%d:%d:%d%c", &minutes, &seconds, &frames, &rest) != 3 || minutes < 0 || seconds < 0 || frames < 0)
      return -1;
   // 75 frames make a second and 60 * 75 = 4500 a minute, so "00:02:00" is 150 frames, or 150 *
   // 2352 = 352800 bytes.
   return ((int64_t)minutes * 4500 + (int64_t)seconds * 75 + frames) * DISC_SECTOR_BYTES;
}

int cue_find_track(const char *cue_path, bool first, int64_t *offset, int64_t *size, char *track_path,
                   size_t track_size)
{
   log_info("Parsing CUE file '%s'...\n", cue_path);
   struct sheet_stream stream;
   if (!sheet_open(&stream, cue_path))
   {
      int error = errno ? errno : ENOENT;
      log_info("Could not open CUE file '%s': %s\n", cue_path, strerror(error));
      return -error;
   }
   // The zeroed memory matters: the search has to start with no candidate, no data track and a
   // best size of 0.
   struct cue_search *search = (struct cue_search *)calloc(1, sizeof(*search));
   if (!search)
   {
      sheet_close(&stream);
      return -ENOMEM;
   }
   search->first = first;
   search->file_size = -1;
   search->offset = offset;
   search->size = size;
   search->track_path = track_path;
   search->track_size = track_size;
   char token[SHEET_TOKEN_SIZE];
   char value[SHEET_TOKEN_SIZE];
   int rc = 0;
   bool answered = false;
   int length = 0;
   while (!answered && (length = sheet_read_token(&stream, token)) > 0)
   {
      if (strcmp(token, "FILE") == 0)
      {
         // A new FILE ends the open track at the end of the file before it, so this has to come
         // before file and file_size are replaced.
         answered = cue_close_candidate(search, search->file_size);
         if (answered || sheet_read_token(&stream, value) < 0)
            break;
         sheet_file_path(search->file, sizeof(search->file), cue_path, value);
         search->file_size = file_size_of_path(search->file);
         // Skips the word after the file name.
         sheet_read_token(&stream, value);
      }
      else if (strcmp(token, "TRACK") == 0)
      {
         sheet_read_token(&stream, value);
         // Overwrites the track's number with its type, the only one of the two that is used.
         sheet_read_token(&stream, value);
         search->data = strcmp(value, "AUDIO") != 0;
         search->track++;
      }
      else if (strcmp(token, "INDEX") == 0)
      {
         sheet_read_token(&stream, value);
         sheet_read_token(&stream, value);
         int64_t position = cue_time_position(value);
         if (position < 0)
         {
            log_info("Error parsing time stamp '%s'\n", value);
            rc = -EINVAL;
            break;
         }
         // A track ends at the first INDEX of the next one. Another INDEX of the same track
         // changes nothing: a data track at 00:00:00 followed by a track at 00:02:00 has 352800
         // bytes.
         if (search->candidate && search->candidate_track != search->track)
            answered = cue_close_candidate(search, position);
         // The candidate may have been closed just above, so one INDEX can end a data track and
         // start the next.
         if (!answered && search->data && !search->candidate)
         {
            search->candidate = true;
            search->candidate_start = position;
            search->candidate_track = search->track;
         }
      }
   }
   if (length < 0 && rc == 0 && !answered)
      rc = length;
   // The last track has no INDEX after it and runs to the end of its file.
   if (rc == 0 && !answered)
      cue_close_candidate(search, search->file_size);
   if (rc == 0 && search->best_size == 0)
      rc = -EINVAL;
   free(search);
   sheet_close(&stream);
   return rc;
}

/* GDI sheets */

// One track line: number, start, type, sector size, file name, offset.
struct gdi_track
{
   char type[SHEET_TOKEN_SIZE];
   char sector_size[SHEET_TOKEN_SIZE];
   char file[SHEET_TOKEN_SIZE];
};

// The next track line: 1, 0 when the sheet has ended, or an error.
static int gdi_read_track(struct sheet_stream *stream, struct gdi_track *track)
{
   char skipped[SHEET_TOKEN_SIZE];
   // The fields nobody needs share one buffer, each overwriting the one before.
   char *fields[] = {skipped, skipped, track->type, track->sector_size, track->file, skipped};
   for (char *field : fields)
   {
      int length = sheet_read_token(stream, field);
      // The sheet's end inside a line also gives 0, so a line cut short is not passed on as a
      // track.
      if (length <= 0)
         return length;
   }
   return 1;
}

int gdi_find_track(const char *gdi_path, char *track_path, size_t track_size)
{
   log_info("Parsing GDI file '%s'...\n", gdi_path);
   struct sheet_stream stream;
   if (!sheet_open(&stream, gdi_path))
   {
      int error = errno ? errno : ENOENT;
      log_info("Could not open GDI file '%s': %s\n", gdi_path, strerror(error));
      return -error;
   }
   struct gdi_track track;
   // The sheet's first token is its track count; track.file only serves as a buffer for it here.
   int rc = sheet_read_token(&stream, track.file);
   long count = rc > 0 ? strtol(track.file, NULL, 10) : 0;
   // From here on -EINVAL is the answer unless a track changes it, as when the count is 0 or no
   // track qualifies.
   rc = rc < 0 ? rc : -EINVAL;
   for (long n = 0; n < count; n++)
   {
      int got = gdi_read_track(&stream, &track);
      if (got <= 0)
      {
         rc = got < 0 ? got : -EINVAL;
         break;
      }
      char path[PATH_MAX_LENGTH];
      sheet_file_path(path, sizeof(path), gdi_path, track.file);
      int64_t size = file_size_of_path(path);
      // A file that cannot be opened ends the search, even if a later track would qualify.
      if (size < 0)
      {
         rc = -ENOENT;
         break;
      }
      // Type 4 with 2352-byte sectors qualifies, and so does type 0 with 2048; type 0 with 2352
      // does not. Empty files are passed over.
      if ((atoi(track.type) != 0 || atoi(track.sector_size) != DISC_SECTOR_BYTES) && size > 0)
      {
         strlcpy(track_path, path, track_size);
         rc = 0;
         break;
      }
   }
   sheet_close(&stream);
   return rc;
}

/* Pruning */

static void sheet_prune(struct string_list *list, unsigned index, const char *path, const char *kind)
{
   for (unsigned i = index + 1; i < list->size; i++)
   {
      // Removed entries stay in the list as NULL, so indexes do not shift and every later walk has
      // to skip them. Paths are compared exactly, without being normalized.
      if (!list->elems[i].data || strcmp(list->elems[i].data, path) != 0)
         continue;
      log_info("Pruning file referenced by %s: %s\n", kind, path);
      free(list->elems[i].data);
      list->elems[i].data = NULL;
   }
}

void cue_prune_referenced_files(struct string_list *list, unsigned index, const char *cue_path)
{
   struct sheet_stream stream;
   if (!list || !sheet_open(&stream, cue_path))
      return;
   char token[SHEET_TOKEN_SIZE];
   while (sheet_read_token(&stream, token) > 0)
   {
      if (strcmp(token, "FILE") != 0 || sheet_read_token(&stream, token) <= 0)
         continue;
      char path[PATH_MAX_LENGTH];
      sheet_file_path(path, sizeof(path), cue_path, token);
      sheet_prune(list, index, path, "cue");
   }
   sheet_close(&stream);
}

void gdi_prune_referenced_files(struct string_list *list, unsigned index, const char *gdi_path)
{
   struct sheet_stream stream;
   if (!list || !sheet_open(&stream, gdi_path))
      return;
   struct gdi_track track;
   // The track count is read only to get past it; lines are then taken until the sheet ends.
   if (sheet_read_token(&stream, track.file) > 0)
      while (gdi_read_track(&stream, &track) > 0)
      {
         char path[PATH_MAX_LENGTH];
         sheet_file_path(path, sizeof(path), gdi_path, track.file);
         sheet_prune(list, index, path, "gdi");
      }
   sheet_close(&stream);
}
