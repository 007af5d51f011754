#include "gfx/slang_source.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "gfx/video_shader_parse.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"

// The position plus one is the format number, so inserting or moving a name renumbers the formats
// after it.
static const char *const slang_format_names[] = {
   "R8_UNORM",
   "R8_UINT",
   "R8_SINT",
   "R8G8_UNORM",
   "R8G8_UINT",
   "R8G8_SINT",
   "R8G8B8A8_UNORM",
   "R8G8B8A8_UINT",
   "R8G8B8A8_SINT",
   "R8G8B8A8_SRGB",
   "A2B10G10R10_UNORM_PACK32",
   "A2B10G10R10_UINT_PACK32",
   "R16_UINT",
   "R16_SINT",
   "R16_SFLOAT",
   "R16G16_UINT",
   "R16G16_SINT",
   "R16G16_SFLOAT",
   "R16G16B16A16_UINT",
   "R16G16B16A16_SINT",
   "R16G16B16A16_SFLOAT",
   "R32_UINT",
   "R32_SINT",
   "R32_SFLOAT",
   "R32G32_UINT",
   "R32G32_SINT",
   "R32G32_SFLOAT",
   "R32G32B32A32_UINT",
   "R32G32B32A32_SINT",
   "R32G32B32A32_SFLOAT",
};

uint32_t slang_format_from_name(const char *name)
{
   if (!name)
      return 0;
   // The match is exact and case-sensitive: "R8G8B8A8_UNORM" sits at index 6 and gives 7. The
   // shift by one keeps 0 free for no format.
   for (uint32_t i = 0; i < sizeof(slang_format_names) / sizeof(slang_format_names[0]); i++)
      if (!strcmp(name, slang_format_names[i]))
         return i + 1;
   return 0;
}

static bool slang_append(struct string_list *lines, const char *text)
{
   union string_list_elem_attr attr = {0};
   return string_list_append(lines, text, attr);
}

// "#line k "base"": compiler messages after it name this file and line.
static bool slang_append_marker(struct string_list *lines, unsigned line, const char *path)
{
   char marker[4096];
   snprintf(marker, sizeof(marker), "#line %u \"%s\"", line, path_basename(path));
   return slang_append(lines, marker);
}

enum
{
   // Counts files open at once, the root among them: with 32 on the stack the next include is
   // refused.
   SLANG_MAX_INCLUDE_DEPTH = 32
};

// The files being read, outermost first, by their full form.
typedef std::vector<std::string> slang_include_stack;

static bool slang_read_file(const char *path, struct string_list *lines, bool root, slang_include_stack *open);

// Takes the name between the first two double quotes, so a form with angle brackets is refused.
// The base for the name is the including file's path, not the root's, and root is false, so the
// included file needs no #version line.
static bool slang_read_include(const char *line, const char *path, struct string_list *lines, slang_include_stack *open)
{
   const char *start = strchr(line, '"');
   const char *end = start ? strchr(start + 1, '"') : NULL;
   if (!end)
   {
      log_error("Invalid include statement \"%s\".\n", line);
      return false;
   }
   std::string name(start + 1, end);
   char included[PATH_MAX_LENGTH];
   path_resolve_relative(included, path, name.c_str());
   return slang_read_file(included, lines, false, open);
}

// Cuts text into lines in place by overwriting line feeds with NUL, so the buffer must be writable
// and is no longer one string afterwards.
static bool slang_read_lines(char *text, const char *path, struct string_list *lines, bool root,
                             slang_include_stack *open)
{
   // Carriage returns go wherever they stand, so CR LF files read like LF ones.
   char *write = text;
   for (const char *read = text; *read; read++)
      if (*read != '\r')
         *write++ = *read;
   *write = '\0';
   // An empty file, or one of carriage returns alone, fails the read, and with it the files that
   // include it.
   if (!*text)
      return false;

   unsigned number = 1;
   char *line = text;
   if (root)
   {
      char *next = strchr(line, '\n');
      if (next)
         *next = '\0';
      if (strncmp(line, "#version ", 9) != 0)
      {
         log_error("First line of the shader must contain a valid #version string.\n");
         return false;
      }
      if (!slang_append(lines, line) ||
          !slang_append(lines, "#extension GL_GOOGLE_cpp_style_line_directive : require") ||
          !slang_append_marker(lines, 2, path))
         return false;
      if (!next || !next[1])
         return true;
      line = next + 1;
      number = 2;
   }
   else if (!slang_append_marker(lines, 1, path))
      return false;

   while (line)
   {
      char *next = strchr(line, '\n');
      if (next)
         *next = '\0';
      bool ok;
      if (!strncmp(line, "#include ", 9))
         ok = slang_read_include(line, path, lines, open) && slang_append_marker(lines, number, path);
      else if (strstr(line, "#endif") || strstr(line, "#pragma"))
         ok = slang_append(lines, line) && slang_append_marker(lines, number + 1, path);
      else
         ok = slang_append(lines, line);
      if (!ok)
         return false;
      // A line feed at the very end makes no empty last line.
      line = next && next[1] ? next + 1 : NULL;
      // Counts lines of this file, not of the list, which also takes markers and included text.
      number++;
   }
   return true;
}

static bool slang_read_file(const char *path, struct string_list *lines, bool root, slang_include_stack *open)
{
   char full[PATH_MAX_LENGTH];
   strlcpy(full, path, sizeof(full));
   path_resolve_realpath(full, sizeof(full));
   // Only files still open are compared, so including one file twice in a row is allowed, while A
   // to B to A is refused. Names that differ in case alone count as the same file.
   for (const std::string &reading : *open)
      if (!strcasecmp(reading.c_str(), full))
      {
         log_error("Shader file includes itself: \"%s\".\n", path);
         return false;
      }
   // Every level takes stack; a chain of distinct files has a bound too.
   if (open->size() >= SLANG_MAX_INCLUDE_DEPTH)
   {
      log_error("Shader includes nest too deep at \"%s\".\n", path);
      return false;
   }

   void *buffer = NULL;
   if (!file_stream_read_file(path, &buffer, NULL))
   {
      log_error("Failed to open shader file: \"%s\".\n", path);
      return false;
   }
   // The entry stays just while the lines are read; the pop runs on failure too, so the caller
   // finds the stack as it was.
   open->push_back(full);
   bool ok = slang_read_lines((char *)buffer, path, lines, root, open);
   open->pop_back();
   free(buffer);
   return ok;
}

bool slang_read_source(const char *path, struct string_list *lines, bool root)
{
   if (!path || !lines)
      return false;
   slang_include_stack open;
   return slang_read_file(path, lines, root, &open);
}

char *slang_build_stage_source(const struct string_list *lines, const char *stage)
{
   std::string text;
   if (!lines || !lines->size)
      return strdup("");
   std::string wanted = stage ? std::string("#pragma stage ") + stage : "";
   text += lines->elems[0].data;
   text += '\n';
   bool in_stage = true;
   for (unsigned i = 1; i < lines->size; i++)
   {
      const char *line = lines->elems[i].data;
      if (!strncmp(line, "#pragma stage ", 14))
      {
         if (stage)
            in_stage = strstr(line, wanted.c_str()) != NULL;
      }
      else if (strncmp(line, "#pragma name ", 13) && strncmp(line, "#pragma format ", 15) && in_stage)
         text += line;
      // Every line keeps its place, written or not.
      text += '\n';
   }
   return strdup(text.c_str());
}

// Frees what meta owns, not meta itself, and resets it, so a second call finds NULL pointers and
// does no harm.
void slang_pass_meta_free(struct slang_pass_meta *meta)
{
   if (!meta)
      return;
   free(meta->parameters);
   free(meta->name);
   meta->parameters = NULL;
   meta->num_parameters = 0;
   meta->capacity = 0;
   meta->name = NULL;
   meta->format = 0;
}

static const char *slang_skip_blanks(const char *text)
{
   while (*text == ' ')
      text++;
   return text;
}

// Leaves out id, which the caller has already matched.
static bool slang_parameters_equal(const struct slang_parameter *a, const struct slang_parameter *b)
{
   return !strcmp(a->desc, b->desc) && a->initial == b->initial && a->minimum == b->minimum &&
          a->maximum == b->maximum && a->step == b->step;
}

static bool slang_meta_parameter(const char *line, struct slang_pass_meta *meta)
{
   struct slang_parameter p = {};
   // A width of 63 leaves room for the NUL in the 64-byte fields. An empty description matches
   // nothing, so scanning stops after one field and the line is refused.
   int fields = sscanf(line, "#pragma parameter %63s \"%63[^\"]\" %f %f %f %f", p.id, p.desc, &p.initial, &p.minimum,
                       &p.maximum, &p.step);
   // Without a step, a tenth of the range is used: "1.0 0.5 2.5" gets 0.2.
   if (fields == 5)
      p.step = (p.maximum - p.minimum) * 0.1f;
   else if (fields != 6)
   {
      log_error("[slang]: Invalid #pragma parameter line: \"%s\".\n", line);
      return false;
   }
   for (unsigned i = 0; i < meta->num_parameters; i++)
   {
      if (strcmp(meta->parameters[i].id, p.id))
         continue;
      // An equal repeat is accepted but not stored again, so an include that is read twice may
      // declare parameters.
      if (slang_parameters_equal(&meta->parameters[i], &p))
         return true;
      log_error("[slang]: Duplicate parameters found for \"%s\", but arguments do not match.\n", p.id);
      return false;
   }
   if (meta->num_parameters == meta->capacity)
   {
      unsigned capacity = meta->capacity ? meta->capacity * 2 : 16;
      // The result goes to a separate variable because after a failed realloc the old array is
      // still valid and owned by meta.
      void *grown = realloc(meta->parameters, capacity * sizeof(*meta->parameters));
      if (!grown)
         return false;
      meta->parameters = (struct slang_parameter *)grown;
      meta->capacity = capacity;
   }
   meta->parameters[meta->num_parameters++] = p;
   return true;
}

// Overwrites meta without freeing it, so it must own nothing on entry. After a failure it keeps
// what was parsed so far, for slang_pass_meta_free to release. A NULL list gives empty metadata
// and true.
bool slang_parse_meta(const struct string_list *lines, struct slang_pass_meta *meta)
{
   *meta = {};
   for (unsigned i = 0; lines && i < lines->size; i++)
   {
      const char *line = lines->elems[i].data;
      if (!strncmp(line, "#pragma name ", 13))
      {
         // An empty alias does not count as declared; a later one replaces it, hence the free
         // below.
         if (!str_is_empty(meta->name))
         {
            log_error("[slang]: Trying to declare multiple names for file.\n");
            return false;
         }
         free(meta->name);
         meta->name = strdup(slang_skip_blanks(line + 13));
      }
      else if (!strncmp(line, "#pragma parameter ", 18))
      {
         if (!slang_meta_parameter(line, meta))
            return false;
      }
      else if (!strncmp(line, "#pragma format ", 15))
      {
         // Repeating even the same format is refused.
         if (meta->format)
         {
            log_error("[slang]: Trying to declare format multiple times for file.\n");
            return false;
         }
         const char *name = slang_skip_blanks(line + 15);
         meta->format = slang_format_from_name(name);
         if (!meta->format)
         {
            log_error("[slang]: Failed to find format \"%s\".\n", name);
            return false;
         }
      }
   }
   return true;
}

bool slang_merge_parameters(const struct slang_pass_meta *meta, struct video_shader *shader)
{
   // Entries are only added past this count and existing ones stay unchanged, so putting the count
   // back undoes the call.
   unsigned at_entry = shader->num_parameters;
   for (unsigned i = 0; i < meta->num_parameters; i++)
   {
      const struct slang_parameter *p = &meta->parameters[i];
      struct video_shader_parameter *found = NULL;
      for (unsigned j = 0; j < shader->num_parameters && !found; j++)
         if (!strcmp(shader->parameters[j].id, p->id))
            found = &shader->parameters[j];
      if (found)
      {
         // current is not compared: a value adjusted since then makes no conflict, and a match
         // leaves it alone.
         if (strcmp(found->desc, p->desc) || found->initial != p->initial || found->minimum != p->minimum ||
             found->maximum != p->maximum || found->step != p->step)
         {
            log_error("[Vulkan]: Duplicate parameters found for \"%s\", but arguments do not match.\n", p->id);
            shader->num_parameters = at_entry;
            return false;
         }
         continue;
      }
      // Tested after the search, so a full preset still accepts parameters it already has.
      if (shader->num_parameters >= VIDEO_SHADER_MAX_PARAMETERS)
      {
         shader->num_parameters = at_entry;
         return false;
      }
      struct video_shader_parameter *slot = &shader->parameters[shader->num_parameters++];
      strlcpy(slot->id, p->id, sizeof(slot->id));
      strlcpy(slot->desc, p->desc, sizeof(slot->desc));
      slot->current = p->initial;
      slot->minimum = p->minimum;
      slot->initial = p->initial;
      slot->maximum = p->maximum;
      slot->step = p->step;
   }
   return true;
}
