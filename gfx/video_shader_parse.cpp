/*
 * Turns a preset's key-value file into one video_shader record and back. video_shader_read_preset
 * zeroes the record, then fills in passes, textures and import variables from numbered or id-based
 * keys. video_shader_resolve_relative has to come next, because video_shader_resolve_parameters
 * opens the pass sources to collect their parameters before it lays the preset's own values over
 * them. video_shader_write_preset emits keys the reader understands, and video_shader_parse_type
 * judges a file by its extension and the running graphics API. The watch handle is the one piece
 * of changing state kept here between calls.
 */
#include "gfx/video_shader_parse.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "frontend/frontend_driver.h"
#include "frontend/ui_companion_driver.h"
#include "gfx/slang_source.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "run/run_state.h"

// The companion's notification of a preset read: the number of the
// shader-preset event it shares with the event dispatcher.
enum
{
   VIDEO_SHADER_PRESET_NOTIFY = 70
};

static void *video_shader_watch_data;

// Used in both directions: the parser casts the position to the enum and the writer looks the name
// up by the enum. The order must match enum video_shader_wrap_mode, and the literal 4 in both
// functions must follow the count.
static const char *const video_shader_wrap_names[] = {"clamp_to_border", "clamp_to_edge", "repeat", "mirrored_repeat"};
// The position is the enum value here too; the literal 3 in the reader and in
// video_shader_write_axis is the number of entries.
static const char *const video_shader_scale_names[] = {"source", "absolute", "viewport"};
// The position is again the enum value; video_shader_read_import takes 6, the count, to mean that
// nothing matched.
static const char *const video_shader_semantic_names[] = {
   "capture", "capture_previous", "transition", "transition_count", "transition_previous", "python",
};

enum video_shader_wrap_mode video_shader_parse_wrap_mode(const char *name)
{
   // A NULL name matches nothing and ends in the warning and the default, so the result is a valid
   // mode for any input.
   for (unsigned i = 0; i < 4; i++)
      if (name && !strcmp(name, video_shader_wrap_names[i]))
         return (enum video_shader_wrap_mode)i;
   log_warn("Invalid wrapping type %s. Valid ones are: clamp_to_border (default), clamp_to_edge, repeat and "
            "mirrored_repeat. Falling back to default.\n",
            name ? name : "");
   return VIDEO_WRAP_BORDER;
}

bool video_shader_type_is_supported(enum video_shader_kind kind)
{
   return kind == VIDEO_SHADER_HLSL;
}

// prefix, the number and suffix ("shader", 3, "" -> "shader3").
static void video_shader_key(char *key, size_t size, const char *prefix, unsigned i, const char *suffix)
{
   snprintf(key, size, "%s%u%s", prefix, i, suffix);
}

// An absent key gives VIDEO_FILTER_UNSPEC rather than nearest, so the writer can leave the key out
// again instead of turning "not stated" into a choice.
static enum video_shader_filter video_shader_read_filter(const struct config_file *conf, const char *key)
{
   bool linear;
   if (!config_file_get_bool(conf, key, &linear))
      return VIDEO_FILTER_UNSPEC;
   return linear ? VIDEO_FILTER_LINEAR : VIDEO_FILTER_NEAREST;
}

// A path that names an existing file is kept in its absolute form, any
// other as written (it may be relative to the preset).
static void video_shader_absolute_if_present(char *path, size_t size)
{
   // Resolving works on a copy, so path keeps its text when the resolve fails or the file does not
   // exist. A path left relative is joined to the preset's directory later by
   // video_shader_resolve_path.
   char full[PATH_MAX_LENGTH];
   strlcpy(full, path, sizeof(full));
   if (path_resolve_realpath(full, sizeof(full)) && file_stream_exists(full))
      strlcpy(path, full, size);
}

// The comparison is case-sensitive. On an unknown word *type keeps its value, and the false
// travels up through the pass, so the whole preset is refused.
static bool video_shader_read_scale_type(const char *text, enum video_shader_scale_type *type)
{
   for (unsigned i = 0; i < 3; i++)
      if (!strcmp(text, video_shader_scale_names[i]))
      {
         *type = (enum video_shader_scale_type)i;
         return true;
      }
   log_error("Invalid attribute.\n");
   return false;
}

// One axis: an integer for absolute sizes, a factor otherwise; the key
// without axis first.
static void video_shader_read_axis(const struct config_file *conf, unsigned i, const char *axis_key,
                                   enum video_shader_scale_type type, uint32_t *absolute, float *scale)
{
   char both[64], own[64];
   video_shader_key(both, sizeof(both), "scale", i, "");
   video_shader_key(own, sizeof(own), axis_key, i, "");
   // The shared key is tried first, the axis key only when that gives no value: with "scale0 =
   // 2.0" and "scale_x0 = 3.0" the x factor is 2.0. When neither key is there, the value from
   // before the call stays: a factor of 1.0, or an absolute size of 0 from the zeroed record.
   if (type == VIDEO_SCALE_ABSOLUTE)
   {
      int32_t value;
      if (config_file_get_int(conf, both, &value) || config_file_get_int(conf, own, &value))
         *absolute = (uint32_t)value;
   }
   else if (!config_file_get_float(conf, both, scale))
      config_file_get_float(conf, own, scale);
}

static bool video_shader_read_pass_scale(const struct config_file *conf, unsigned i,
                                         struct video_shader_pass_scale *scale)
{
   char key[64];
   char both[64] = "", x[64] = "", y[64] = "";
   video_shader_key(key, sizeof(key), "scale_type", i, "");
   config_file_get_string_buf(conf, key, both, sizeof(both));
   video_shader_key(key, sizeof(key), "scale_type_x", i, "");
   config_file_get_string_buf(conf, key, x, sizeof(x));
   video_shader_key(key, sizeof(key), "scale_type_y", i, "");
   config_file_get_string_buf(conf, key, y, sizeof(y));
   // Without a scale type the pass has no scale of its own: valid stays false and the size keys
   // are not looked at. This counts as success.
   if (!*both && !*x && !*y)
      return true;
   // The shared type only fills an axis that has none: with "scale_type0 = source" and
   // "scale_type_y0 = viewport", x becomes source and y stays viewport. The sizes work the other
   // way round, as there the shared key wins.
   if (*both)
   {
      if (!*x)
         strlcpy(x, both, sizeof(x));
      if (!*y)
         strlcpy(y, both, sizeof(y));
   }
   // The defaults go in before the types are parsed, since one axis may have no type:
   // "scale_type_x1 = absolute" alone leaves y at source with factor 1.0, unless a scale key
   // changes the factor.
   scale->valid = true;
   scale->scale_x = 1.0f;
   scale->scale_y = 1.0f;
   scale->type_x = VIDEO_SCALE_SOURCE;
   scale->type_y = VIDEO_SCALE_SOURCE;
   if ((*x && !video_shader_read_scale_type(x, &scale->type_x)) ||
       (*y && !video_shader_read_scale_type(y, &scale->type_y)))
      return false;
   video_shader_read_axis(conf, i, "scale_x", scale->type_x, &scale->abs_x, &scale->scale_x);
   video_shader_read_axis(conf, i, "scale_y", scale->type_y, &scale->abs_y, &scale->scale_y);
   return true;
}

// The source is the only key a pass must have. An absent optional key leaves the zeroed field,
// which for the wrap mode means clamp_to_border. An unknown scale type fails the pass as well.
static bool video_shader_read_pass(const struct config_file *conf, unsigned i, struct video_shader_pass *pass)
{
   char key[64];
   char text[64];
   video_shader_key(key, sizeof(key), "shader", i, "");
   if (!config_file_get_path(conf, key, pass->source))
   {
      log_error("Couldn't parse shader source (%s).\n", key);
      return false;
   }
   video_shader_absolute_if_present(pass->source, sizeof(pass->source));

   video_shader_key(key, sizeof(key), "filter_linear", i, "");
   pass->filter = video_shader_read_filter(conf, key);
   video_shader_key(key, sizeof(key), "wrap_mode", i, "");
   if (config_file_get_string_buf(conf, key, text, sizeof(text)))
      pass->wrap = video_shader_parse_wrap_mode(text);
   video_shader_key(key, sizeof(key), "frame_count_mod", i, "");
   config_file_get_uint(conf, key, &pass->frame_count_mod);
   video_shader_key(key, sizeof(key), "srgb_framebuffer", i, "");
   config_file_get_bool(conf, key, &pass->fbo.srgb_fbo);
   video_shader_key(key, sizeof(key), "float_framebuffer", i, "");
   config_file_get_bool(conf, key, &pass->fbo.fp_fbo);
   video_shader_key(key, sizeof(key), "mipmap_input", i, "");
   config_file_get_bool(conf, key, &pass->mipmap);
   video_shader_key(key, sizeof(key), "alias", i, "");
   config_file_get_string_buf(conf, key, pass->alias, sizeof(pass->alias));
   return video_shader_read_pass_scale(conf, i, &pass->fbo);
}

static bool video_shader_read_textures(const struct config_file *conf, struct video_shader *shader)
{
   char ids[1024] = "";
   char key[128];
   char text[64];
   // A preset without textures is normal and succeeds.
   if (!config_file_get_string_buf(conf, "textures", ids, sizeof(ids)) && !*ids)
      return true;
   struct string_list *list = string_split(ids, ";");
   if (!list)
      return false;
   bool ok = true;
   // luts goes up only at the end of a complete entry, so after a missing path it counts just the
   // textures read before it. Ids beyond VIDEO_SHADER_MAX_LUTS are dropped without a message.
   for (unsigned i = 0; i < list->size && shader->luts < VIDEO_SHADER_MAX_LUTS; i++)
   {
      // The id itself is the key of the path, and the other keys are built on it: "noise" leads to
      // "noise", "noise_linear", "noise_wrap_mode" and "noise_mipmap".
      const char *id = list->elems[i].data;
      struct video_shader_lut *lut = &shader->lut[shader->luts];
      if (!config_file_get_path(conf, id, lut->path))
      {
         log_error("Cannot find path to texture \"%s\" ...\n", id);
         ok = false;
         break;
      }
      video_shader_absolute_if_present(lut->path, sizeof(lut->path));
      strlcpy(lut->id, id, sizeof(lut->id));
      snprintf(key, sizeof(key), "%s_linear", id);
      lut->filter = video_shader_read_filter(conf, key);
      snprintf(key, sizeof(key), "%s_wrap_mode", id);
      if (config_file_get_string_buf(conf, key, text, sizeof(text)))
         lut->wrap = video_shader_parse_wrap_mode(text);
      snprintf(key, sizeof(key), "%s_mipmap", id);
      config_file_get_bool(conf, key, &lut->mipmap);
      shader->luts++;
   }
   string_list_free(list);
   return ok;
}

// The semantic is required, and every semantic except python also needs a source, either an input
// slot or an address. Mask and equal are optional.
static bool video_shader_read_import(const struct config_file *conf, const char *id, struct video_shader_import *var)
{
   char key[128];
   char text[64];
   strlcpy(var->id, id, sizeof(var->id));
   snprintf(key, sizeof(key), "%s_semantic", id);
   if (!config_file_get_string_buf(conf, key, text, sizeof(text)))
   {
      log_error("No semantic for import variable.\n");
      return false;
   }
   unsigned semantic = 0;
   // The position of the match is the semantic, so "transition_count" gives 3; a text that matches
   // none of the six ends at 6.
   while (semantic < 6 && strcmp(text, video_shader_semantic_names[semantic]))
      semantic++;
   if (semantic == 6)
   {
      log_error("Invalid semantic.\n");
      return false;
   }
   var->semantic = (enum video_shader_semantic)semantic;

   if (var->semantic != VIDEO_SEMANTIC_PYTHON)
   {
      int32_t slot;
      uint32_t addr;
      snprintf(key, sizeof(key), "%s_input_slot", id);
      // The slot key takes precedence: when it is there, "_wram" is not read and addr stays 0. A
      // slot other than 1 or 2 is an error, not a reason to fall back to the address.
      if (config_file_get_int(conf, key, &slot))
      {
         if (slot != 1 && slot != 2)
         {
            log_error("Invalid input slot for import.\n");
            return false;
         }
         var->ram_type = slot == 1 ? VIDEO_RAM_INPUT_SLOT1 : VIDEO_RAM_INPUT_SLOT2;
      }
      else
      {
         snprintf(key, sizeof(key), "%s_wram", id);
         if (!config_file_get_hex(conf, key, &addr))
         {
            log_error("No address assigned to semantic.\n");
            return false;
         }
         var->ram_type = VIDEO_RAM_WRAM;
         var->addr = addr;
      }
   }

   uint32_t value;
   snprintf(key, sizeof(key), "%s_mask", id);
   // Both values are read as hexadecimal and cut to their low 16 bits: "1ff00" is stored as ff00.
   if (config_file_get_hex(conf, key, &value))
      var->mask = (uint16_t)value;
   snprintf(key, sizeof(key), "%s_equal", id);
   if (config_file_get_hex(conf, key, &value))
      var->equal = (uint16_t)value;
   return true;
}

static bool video_shader_read_imports(const struct config_file *conf, struct video_shader *shader)
{
   char ids[1024] = "";
   if (!config_file_get_string_buf(conf, "imports", ids, sizeof(ids)) && !*ids)
      return true;
   struct string_list *list = string_split(ids, ";");
   if (!list)
      return false;
   bool ok = true;
   // The count goes up before the variable is read, so one that fails is still counted; the loop
   // then stops and the preset is refused.
   for (unsigned i = 0; ok && i < list->size && shader->variables < VIDEO_SHADER_MAX_IMPORTS; i++)
      ok = video_shader_read_import(conf, list->elems[i].data, &shader->variable[shader->variables++]);
   string_list_free(list);
   if (!ok)
      return false;
   // Reached only when an "imports" list was read without error; in a preset without one the
   // script fields stay empty.
   config_file_get_path(conf, "import_script", shader->script_path);
   config_file_get_string_buf(conf, "import_script_class", shader->script_class, sizeof(shader->script_class));
   return true;
}

// With "video_shader_watch_files", the platform watches the preset and its
// passes for changes (the Windows platform driver has no such watch).
static void video_shader_watch(const struct video_shader *shader)
{
   const struct settings *settings = config_get_ptr();
   const struct frontend_driver *frontend = frontend_get_ptr();
   if (!settings || !settings->bools.video_shader_watch_files || !frontend || !frontend->watch_paths)
      return;
   frontend->watch_paths(NULL, 0, &video_shader_watch_data);
   struct string_list *list = string_list_new();
   if (!list)
      return;
   union string_list_elem_attr attr = {0};
   // The preset comes first, then the pass sources in order; textures and the import script are
   // not watched. The list is freed right after the call, so a platform driver has to copy what it
   // wants to keep.
   string_list_append(list, shader->path, attr);
   for (unsigned i = 0; i < shader->passes; i++)
      string_list_append(list, shader->pass[i].source, attr);
   frontend->watch_paths(list, 15, &video_shader_watch_data);
   string_list_free(list);
}

// False may leave the record partly filled, because passes is set before the passes themselves are
// read. conf stays the caller's to free.
bool video_shader_read_preset(struct config_file *conf, struct video_shader *shader)
{
   // The readers below leave a field alone when its key is absent, and luts and variables count up
   // from 0, so a reused record would otherwise carry over the old preset's values.
   memset(shader, 0, sizeof(*shader));
   // A fixed value, whatever the preset's extension; video_shader_parse_type is what tells the
   // kinds apart.
   shader->kind = VIDEO_SHADER_CG;
   uint32_t shaders = 0;
   if (!config_file_get_uint(conf, "shaders", &shaders))
   {
      log_error("Cannot find \"shaders\" param.\n");
      return false;
   }
   if (!shaders)
   {
      log_error("Need to define at least 1 shader.\n");
      return false;
   }
   int32_t feedback;
   // -1 stands for no feedback, because 0 is a valid pass number; the writer leaves a negative
   // value out.
   shader->feedback_pass = config_file_get_int(conf, "feedback_pass", &feedback) ? feedback : -1;
   // A larger count is cut, not refused: the surplus passes are ignored, which keeps the loops
   // over pass within VIDEO_SHADER_MAX_PASSES.
   shader->passes = shaders < VIDEO_SHADER_MAX_PASSES ? shaders : (uint32_t)VIDEO_SHADER_MAX_PASSES;
   strlcpy(shader->path, conf->path ? conf->path : "", sizeof(shader->path));

   for (unsigned i = 0; i < shader->passes; i++)
      if (!video_shader_read_pass(conf, i, &shader->pass[i]))
         return false;
   // Watching and the companion's notification wait until the passes are read, so a preset with a
   // bad pass triggers neither. Textures and imports can still fail afterwards.
   video_shader_watch(shader);

   const struct ui_companion_driver *ui = ui_companion_get_ptr();
   if (ui && ui->event_command)
      ui->event_command(ui_companion_get_data(), VIDEO_SHADER_PRESET_NOTIFY);

   // Both calls run before their results are combined, so the imports are read even when a texture
   // failed; joining the calls themselves with && would skip them.
   bool textures = video_shader_read_textures(conf, shader);
   bool imports = video_shader_read_imports(conf, shader);
   return textures && imports;
}

// An empty path stays empty rather than becoming the bare directory. path must be a buffer of
// VIDEO_SHADER_PATH_SIZE bytes, since the final copy assumes that size.
static void video_shader_resolve_path(char *path, const char *ref_path)
{
   if (!*path || path_is_absolute(path))
      return;
   char joined[PATH_MAX_LENGTH];
   // The join is built in a separate buffer because path is both input and output. No separator is
   // added, so the base directory has to end in one: "/shaders/crt.cgp" and "blur.cg" give
   // "/shaders/blur.cg".
   path_copy_basedir(joined, ref_path, sizeof(joined));
   strlcat(joined, path, sizeof(joined));
   strlcpy(path, joined, VIDEO_SHADER_PATH_SIZE);
}

// ref_path names a file, normally the preset, whose directory the relative paths start from. With
// an absolute ref_path a second call changes nothing, as the paths are absolute by then.
void video_shader_resolve_relative(struct video_shader *shader, const char *ref_path)
{
   for (unsigned i = 0; i < shader->passes; i++)
      video_shader_resolve_path(shader->pass[i].source, ref_path);
   for (unsigned i = 0; i < shader->luts; i++)
      video_shader_resolve_path(shader->lut[i].path, ref_path);
   video_shader_resolve_path(shader->script_path, ref_path);
}

static bool video_shader_collect_slang(const char *path, struct video_shader *shader)
{
   struct string_list *lines = string_list_new();
   // Starts zeroed so that it can be freed below even when an earlier step in the chain failed and
   // nothing was parsed into it.
   struct slang_pass_meta meta = {};
   bool ok = lines && slang_read_source(path, lines, true) && slang_parse_meta(lines, &meta) &&
             slang_merge_parameters(&meta, shader);
   slang_pass_meta_free(&meta);
   string_list_free(lines);
   return ok;
}

static void video_shader_collect_pragmas(const char *path, unsigned pass, struct video_shader *shader)
{
   file_stream *stream = file_stream_open(path, KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   if (!stream)
      return;
   char line[4096];
   while (shader->num_parameters < VIDEO_SHADER_MAX_PARAMETERS && file_stream_gets(stream, line, sizeof(line)))
   {
      // The line is scanned straight into the next free slot, which counts only once
      // num_parameters goes up. A line that matches in part may leave text there, and the next
      // match overwrites it.
      struct video_shader_parameter *p = &shader->parameters[shader->num_parameters];
      int fields = sscanf(line, "#pragma parameter %63s \"%63[^\"]\" %f %f %f %f", p->id, p->desc, &p->initial,
                          &p->minimum, &p->maximum, &p->step);
      // Id, description, initial, minimum and maximum are the five fields a declaration needs. The
      // step is the sixth and defaults to a tenth of the range: 0.0 to 2.0 gives 0.2.
      if (fields < 5)
         continue;
      if (fields == 5)
         p->step = (p->maximum - p->minimum) * 0.1f;
      p->pass = pass;
      p->current = p->initial;
      log_info("Found #pragma parameter %s (%s) %f %f %f %f in pass %d\n", p->desc, p->id, (double)p->initial,
               (double)p->minimum, (double)p->maximum, (double)p->step, (int)pass);
      shader->num_parameters++;
   }
   file_stream_close(stream);
}

bool video_shader_resolve_parameters(struct config_file *conf, struct video_shader *shader)
{
   shader->num_parameters = 0;
   for (unsigned i = 0; i < shader->passes; i++)
   {
      const char *path = shader->pass[i].source;
      if (!*path)
         continue;
      if (!strcasecmp(path_get_extension(path), "slang") && video_shader_collect_slang(path, shader))
         continue;
      video_shader_collect_pragmas(path, i, shader);
   }
   return conf ? video_shader_resolve_current_parameters(conf, shader) : true;
}

// False only for a NULL conf. A parameter takes a value from the preset only when the "parameters"
// list names it; a value key outside the list has no effect. Listed ids that no shader declares,
// or that have no value, are warned about and skipped.
bool video_shader_resolve_current_parameters(struct config_file *conf, struct video_shader *shader)
{
   if (!conf)
      return false;
   char ids[4096] = "";
   if (!config_file_get_string_buf(conf, "parameters", ids, sizeof(ids)) && !*ids)
      return true;
   struct string_list *list = string_split(ids, ";");
   if (!list)
      return true;
   for (unsigned i = 0; i < list->size; i++)
   {
      const char *id = list->elems[i].data;
      struct video_shader_parameter *parameter = NULL;
      for (unsigned j = 0; j < shader->num_parameters && !parameter; j++)
         if (!strcmp(shader->parameters[j].id, id))
            parameter = &shader->parameters[j];
      if (!parameter)
         log_warn("[CGP/GLSLP]: Parameter %s is set in the preset, but no shader uses this parameter, ignoring.\n", id);
      else if (!config_file_get_float(conf, id, &parameter->current))
         log_warn("[CGP/GLSLP]: Parameter %s is not set in preset.\n", id);
   }
   string_list_free(list);
   return true;
}

static void video_shader_set_bool(struct config_file *conf, const char *key, bool value)
{
   config_file_set_string(conf, key, value ? "true" : "false");
}

// Written without a prefix, so 255 becomes "ff"; the reader takes these keys as hexadecimal. Eight
// digits and the terminator fit the buffer.
static void video_shader_set_hex(struct config_file *conf, const char *key, uint32_t value)
{
   char text[16];
   snprintf(text, sizeof(text), "%x", (unsigned)value);
   config_file_set_string(conf, key, text);
}

// The cast turns a negative value into a large one, so the one comparison covers both ends of the
// array.
static const char *video_shader_wrap_name(enum video_shader_wrap_mode wrap)
{
   return (unsigned)wrap < 4 ? video_shader_wrap_names[wrap] : "???";
}

// Writes an axis under its own keys, never the shared ones: a pass read with "scale0 = 2.0" comes
// out with "scale_x0" and "scale_y0", both 2.0. The size is an integer for the absolute type and a
// factor otherwise, the form video_shader_read_axis expects.
static void video_shader_write_axis(struct config_file *conf, unsigned i, const char *axis,
                                    enum video_shader_scale_type type, uint32_t absolute, float scale)
{
   char key[64];
   char type_key[64];
   snprintf(type_key, sizeof(type_key), "scale_type_%s%u", axis, i);
   config_file_set_string(conf, type_key, (unsigned)type < 3 ? video_shader_scale_names[type] : "?");
   snprintf(key, sizeof(key), "scale_%s%u", axis, i);
   if (type == VIDEO_SCALE_ABSOLUTE)
      config_file_set_int(conf, key, (int32_t)absolute);
   else
      config_file_set_float(conf, key, scale);
}

static void video_shader_write_pass(struct config_file *conf, unsigned i, const struct video_shader_pass *pass)
{
   char key[64];
   char path[PATH_MAX_LENGTH];
   // The pass is read-only here, so its path is made absolute in a copy. An absolute path does not
   // depend on the directory the written preset ends up in.
   strlcpy(path, pass->source, sizeof(path));
   if (!path_is_absolute(path))
      path_resolve_realpath(path, sizeof(path));
   video_shader_key(key, sizeof(key), "shader", i, "");
   config_file_set_string(conf, key, path);
   if (pass->filter != VIDEO_FILTER_UNSPEC)
   {
      video_shader_key(key, sizeof(key), "filter_linear", i, "");
      video_shader_set_bool(conf, key, pass->filter == VIDEO_FILTER_LINEAR);
   }
   video_shader_key(key, sizeof(key), "wrap_mode", i, "");
   config_file_set_string(conf, key, video_shader_wrap_name(pass->wrap));
   // 0 is left out because an absent key reads back as 0.
   if (pass->frame_count_mod)
   {
      video_shader_key(key, sizeof(key), "frame_count_mod", i, "");
      config_file_set_int(conf, key, (int32_t)pass->frame_count_mod);
   }
   video_shader_key(key, sizeof(key), "mipmap_input", i, "");
   video_shader_set_bool(conf, key, pass->mipmap);
   video_shader_key(key, sizeof(key), "alias", i, "");
   config_file_set_string(conf, key, pass->alias);
   video_shader_key(key, sizeof(key), "float_framebuffer", i, "");
   video_shader_set_bool(conf, key, pass->fbo.fp_fbo);
   video_shader_key(key, sizeof(key), "srgb_framebuffer", i, "");
   video_shader_set_bool(conf, key, pass->fbo.srgb_fbo);
   // A pass without a valid scale gets no scale keys, so reading the preset again leaves valid
   // false.
   if (pass->fbo.valid)
   {
      video_shader_write_axis(conf, i, "x", pass->fbo.type_x, pass->fbo.abs_x, pass->fbo.scale_x);
      video_shader_write_axis(conf, i, "y", pass->fbo.type_y, pass->fbo.abs_y, pass->fbo.scale_y);
   }
}

// ids joined with ";" (4095 characters at most).
static void video_shader_join_ids(char *out, const char *first, size_t stride, unsigned count)
{
   // first is the id array inside the first record and stride the size of a whole record, so first
   // + i * stride is the id of record i. This works only while the ids are stored in the records
   // themselves. out must have 4096 bytes, the size both strlcat calls assume.
   out[0] = '\0';
   for (unsigned i = 0; i < count; i++)
   {
      if (i)
         strlcat(out, ";", 4096);
      strlcat(out, first + i * stride, 4096);
   }
}

// Only sets keys in conf: keys it already holds and that are not set here stay, and nothing is
// saved to disk.
void video_shader_write_preset(struct config_file *conf, const struct video_shader *shader)
{
   char key[128];
   char ids[4096];
   config_file_set_int(conf, "shaders", (int32_t)shader->passes);
   if (shader->feedback_pass >= 0)
      config_file_set_int(conf, "feedback_pass", shader->feedback_pass);
   for (unsigned i = 0; i < shader->passes; i++)
      video_shader_write_pass(conf, i, &shader->pass[i]);

   // The list of ids has to go with the values, since video_shader_resolve_current_parameters
   // looks up just the ids it names. The current value is written, not the initial one.
   if (shader->num_parameters)
   {
      video_shader_join_ids(ids, shader->parameters[0].id, sizeof(shader->parameters[0]), shader->num_parameters);
      config_file_set_string(conf, "parameters", ids);
      for (unsigned i = 0; i < shader->num_parameters; i++)
         config_file_set_float(conf, shader->parameters[i].id, shader->parameters[i].current);
   }

   if (shader->luts)
   {
      video_shader_join_ids(ids, shader->lut[0].id, sizeof(shader->lut[0]), shader->luts);
      config_file_set_string(conf, "textures", ids);
      for (unsigned i = 0; i < shader->luts; i++)
      {
         const struct video_shader_lut *lut = &shader->lut[i];
         config_file_set_string(conf, lut->id, lut->path);
         if (lut->filter != VIDEO_FILTER_UNSPEC)
         {
            snprintf(key, sizeof(key), "%s_linear", lut->id);
            video_shader_set_bool(conf, key, lut->filter == VIDEO_FILTER_LINEAR);
         }
         snprintf(key, sizeof(key), "%s_wrap_mode", lut->id);
         config_file_set_string(conf, key, video_shader_wrap_name(lut->wrap));
         snprintf(key, sizeof(key), "%s_mipmap", lut->id);
         video_shader_set_bool(conf, key, lut->mipmap);
      }
   }

   if (*shader->script_path)
      config_file_set_string(conf, "import_script", shader->script_path);
   if (*shader->script_class)
      config_file_set_string(conf, "import_script_class", shader->script_class);

   if (shader->variables)
   {
      video_shader_join_ids(ids, shader->variable[0].id, sizeof(shader->variable[0]), shader->variables);
      config_file_set_string(conf, "imports", ids);
      for (unsigned i = 0; i < shader->variables; i++)
      {
         const struct video_shader_import *var = &shader->variable[i];
         snprintf(key, sizeof(key), "%s_semantic", var->id);
         config_file_set_string(conf, key,
                                (unsigned)var->semantic < 6 ? video_shader_semantic_names[var->semantic] : "?");
         snprintf(key, sizeof(key), "%s_mask", var->id);
         video_shader_set_hex(conf, key, var->mask);
         snprintf(key, sizeof(key), "%s_equal", var->id);
         video_shader_set_hex(conf, key, var->equal);
         // At most one source key is written: the address, or the slot as 1 or 2. A variable with
         // another ram type gets neither, as python needs none.
         if (var->ram_type == VIDEO_RAM_WRAM)
         {
            snprintf(key, sizeof(key), "%s_wram", var->id);
            video_shader_set_hex(conf, key, var->addr);
         }
         else if (var->ram_type == VIDEO_RAM_INPUT_SLOT1 || var->ram_type == VIDEO_RAM_INPUT_SLOT2)
         {
            snprintf(key, sizeof(key), "%s_input_slot", var->id);
            config_file_set_int(conf, key, var->ram_type == VIDEO_RAM_INPUT_SLOT1 ? 1 : 2);
         }
      }
   }
}

// Whether the file is a preset depends on the extension alone, the kind also on the running API:
// "crt.cgp" under Vulkan sets *is_preset to true but returns VIDEO_SHADER_NONE. is_preset may be
// NULL, and extensions match in either case.
enum video_shader_kind video_shader_parse_type(const char *path, bool *is_preset)
{
   if (is_preset)
      *is_preset = false;
   if (!path || !*path)
      return VIDEO_SHADER_NONE;
   // A bare extension may come with or without its dot; a path gives its own.
   const char *ext = strrchr(path, '.') || strpbrk(path, "/\\") ? path_get_extension(path) : path;

   bool preset = !strcasecmp(ext, "cgp") || !strcasecmp(ext, "glslp") || !strcasecmp(ext, "slangp");
   if (is_preset)
      *is_preset = preset;

   enum render_api api = video_driver_get_api();
   bool gl = api == RENDER_API_OPENGL || api == RENDER_API_OPENGL_CORE;
   if (!strcasecmp(ext, "cg") || !strcasecmp(ext, "cgp"))
   {
      // The type comes from the core's hardware render request, not from the video driver, so
      // under the same OpenGL driver the answer for Cg can differ from core to core.
      unsigned type = core_environment_hw_render_ptr()->context_type;
      // The modern GL contexts have no Cg.
      bool core_gl = type == 2 || type == 3 || type == 4;
      return api == RENDER_API_D3D9 || (gl && !core_gl) ? VIDEO_SHADER_CG : VIDEO_SHADER_NONE;
   }
   if (!strcasecmp(ext, "glsl") || !strcasecmp(ext, "glslp"))
      return gl ? VIDEO_SHADER_GLSL : VIDEO_SHADER_NONE;
   // Neither OpenGL value is in this list, so slang files give VIDEO_SHADER_NONE there, just as
   // GLSL files do under the APIs listed here.
   if (!strcasecmp(ext, "slang") || !strcasecmp(ext, "slangp"))
      return api == RENDER_API_D3D10 || api == RENDER_API_D3D11 || api == RENDER_API_D3D12 ||
                   api == RENDER_API_VULKAN || api == RENDER_API_METAL || api == RENDER_API_GX2
                ? VIDEO_SHADER_SLANG
                : VIDEO_SHADER_NONE;
   return VIDEO_SHADER_NONE;
}
