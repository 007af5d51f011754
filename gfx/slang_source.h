#ifndef GFX_SLANG_SOURCE_H
#define GFX_SLANG_SOURCE_H

#include <stdbool.h>
#include <stdint.h>

// Slang shader files: one GLSL text holding both stages, with "#include"
// lines and pass metadata in "#pragma name", "#pragma parameter" and
// "#pragma format" lines. The reader expands a file into lines with line
// markers, so compiler messages name the file and line they come from; the
// slang compiler then asks for each stage's text and the metadata.

struct string_list;
struct video_shader;

struct slang_parameter
{
   char id[64];
   char desc[64];
   float initial;
   float minimum;
   float maximum;
   float step;
};

struct slang_pass_meta
{
   struct slang_parameter *parameters; // in order of first declaration
   unsigned num_parameters;
   unsigned capacity;
   char *name;      // the "#pragma name" alias; NULL when absent
   uint32_t format; // a slang format number; 0 when absent
};

// Appends the expanded text of the file at path to lines (each line
// without its terminator). root: the pass's own file, which must begin
// with "#version "; false for included files. A file that is already being
// read (an include cycle), or one nested more than 32 deep, is refused
// with an error naming it. On failure
// lines may hold what was appended before.
bool slang_read_source(const char *path, struct string_list *lines, bool root);

// The text of one stage ("vertex", "fragment"; NULL: every stage), one
// output line for each line of the list, so line numbers hold; the
// caller frees it. NULL when memory runs out.
char *slang_build_stage_source(const struct string_list *lines, const char *stage);

// Clears meta and fills it from the pragma lines. False (logged) on a
// second name or format, a malformed or conflicting parameter, an unknown
// format.
bool slang_parse_meta(const struct string_list *lines, struct slang_pass_meta *meta);
void slang_pass_meta_free(struct slang_pass_meta *meta);

// 1 "R8_UNORM" to 30 "R32G32B32A32_SFLOAT"; 0 for NULL or any other text.
uint32_t slang_format_from_name(const char *name);

// Adds the pass's parameters to the preset; one already there must match
// exactly. On failure the parameters this call added are dropped.
bool slang_merge_parameters(const struct slang_pass_meta *meta, struct video_shader *shader);

#endif
