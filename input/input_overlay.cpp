/*
 * Loads touch overlays from a config file and turns pointers on them into buttons, keys and stick
 * values. input_overlay_init queues a task whose handler reads overlays, then pictures and
 * descriptors, then the links between overlays, a little per call; its callback builds the state
 * behind overlay_ptr. From then on input_overlay_poll rebuilds the input state each pass,
 * hit-testing pointers against the active overlay and sending alpha and picture positions back
 * through the video interface. The getters read that state and report nothing pressed while no
 * overlay is loaded.
 */
#include "input/input_overlay.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "config/configuration.h"
#include "config/configuration_binds.h"
#include "config/configuration_key_names.h"
#include "input/input_binds.h"
#include "input/input_driver.h"
#include "input/input_front.h"
#include "input/input_keyboard.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/string/stdstring.h"

enum overlay_hitbox
{
   OVERLAY_HITBOX_RADIAL = 0,
   OVERLAY_HITBOX_RECT
};

enum overlay_type
{
   OVERLAY_TYPE_BUTTONS = 0,
   OVERLAY_TYPE_ANALOG_LEFT,
   OVERLAY_TYPE_ANALOG_RIGHT,
   OVERLAY_TYPE_KEYBOARD
};

enum
{
   OVERLAY_KEYS = 324,
   // 11 words of 32 bits hold the 324 key codes; 10 would stop at 320.
   OVERLAY_KEY_WORDS = 11, // 352 bits
   OVERLAY_VISIBILITY_ENTRIES = 32,
   OVERLAY_NAME_SIZE = 64,
   OVERLAY_MAX_POINTERS = 16,
   OVERLAY_UNKNOWN_BIND = 74 // a name that is no bind's
};

struct overlay_desc
{
   enum overlay_hitbox hitbox;
   enum overlay_type type;
   // Set while a pointer or a physical input is on the area, and cleared at the end of the poll,
   // after overlay_show_held has used it.
   bool held;
   bool movable;
   unsigned next_index;
   int image_index; // in its overlay's picture list; -1 without a picture
   float alpha_mod;
   float range_mod;
   float analog_saturate;
   float x, y;             // centre, in the overlay's units
   float range_x, range_y; // half sizes
   // The half sizes overlay_desc_hit tests against: range_x and range_y, multiplied by range_mod
   // while the area is held. They carry over from one poll to the next.
   float range_x_mod, range_y_mod;
   float mod_x, mod_y, mod_w, mod_h; // placed, in screen units
   // How far the picture is drawn from its place in this poll; applied to movable descriptors
   // alone.
   float delta_x, delta_y;
   unsigned key;
   struct input_bits buttons;
   char next_target[OVERLAY_NAME_SIZE];
   struct texture_image image;
};

struct overlay
{
   bool full_screen;
   bool block_scale;
   bool normalized;
   unsigned load_images_size;
   unsigned size; // descriptors
   unsigned desc_step;
   unsigned desc_pos;
   // The configured rectangle after overlay_scale; the hit test and the drawing both work from it.
   float mod_x, mod_y, mod_w, mod_h; // placed
   float x, y, w, h;                 // configured
   float center_x, center_y;
   struct overlay_desc *descs;
   struct texture_image *load_images; // borrowed pixels: the pictures stay with their owners
   struct texture_image image;
   char name[OVERLAY_NAME_SIZE];
   float alpha_mod;
   float range_mod;
};

struct overlay_input_state
{
   int16_t analog[4]; // left X, left Y, right X, right Y
   uint32_t keys[OVERLAY_KEY_WORDS];
   struct input_bits buttons;
};

struct input_overlay_state
{
   bool enable;
   // Set by input_overlay_next, so a finger still resting on the switching area does not press
   // what now lies under it. Cleared when a pointer touches no button area, or by a poll without
   // pointers or shown physical input.
   bool blocked;
   // Becomes true as the last step of loading; input_overlay_poll does nothing before that.
   bool alive;
   unsigned next_index;
   unsigned index;
   unsigned size;
   struct overlay *overlays;
   struct overlay *active;
   const struct video_overlay_interface *iface;
   void *iface_data;
   struct overlay_input_state state;
};

enum overlay_loader_state
{
   OVERLAY_STATUS_DEFERRED_LOAD = 1,
   OVERLAY_STATUS_DEFERRED_LOADING = 4,
   OVERLAY_STATUS_DEFERRED_DONE = 5
};

enum overlay_desc_status
{
   OVERLAY_IMAGE_TRANSFER_NONE = 2,
   OVERLAY_IMAGE_TRANSFER_DESC_IMAGE_ITERATE = 3,
   OVERLAY_IMAGE_TRANSFER_DESC_ITERATE = 4,
   OVERLAY_IMAGE_TRANSFER_DESC_DONE = 5
};

struct overlay_loader
{
   enum overlay_loader_state state;
   enum overlay_desc_status loading_status;
   struct config_file *conf;
   char *path;
   struct overlay *overlays;
   bool enable;
   bool hide_in_menu;
   bool rgba;
   // The overlay whose next targets are resolved next, counted apart from pos, which has run up to
   // size by then.
   unsigned resolve_pos;
   unsigned size;
   unsigned pos;
   unsigned pos_increment;
   float opacity;
   float scale;
};

struct overlay_task_data
{
   bool hide_in_menu;
   bool enable;
   unsigned size;
   float opacity;
   float scale;
   struct overlay *overlays;
   struct overlay *active;
};

static struct input_overlay_state *overlay_ptr;
// Indexed by picture number rather than by overlay, so a setting stays in force for the same
// number after switching or reloading.
static uint8_t overlay_visibility[OVERLAY_VISIBILITY_ENTRIES];
static input_overlay_video_get_t overlay_video_get;

// --- The visibility table --------------------------------------------------

void input_overlay_set_visibility(int image_index, enum overlay_visibility visibility)
{
   if (image_index < 0 || image_index >= OVERLAY_VISIBILITY_ENTRIES)
      return;
   // Hiding takes effect at once when the driver can set alpha; other values show when
   // overlay_set_alpha_mod next runs.
   overlay_visibility[image_index] = (uint8_t)visibility;
   struct input_overlay_state *ol = overlay_ptr;
   if (visibility == OVERLAY_VISIBILITY_HIDDEN && ol && ol->iface && ol->iface->set_alpha)
      ol->iface->set_alpha(ol->iface_data, (unsigned)image_index, 0.0f);
}

enum overlay_visibility input_overlay_get_visibility(int image_index)
{
   if (image_index < 0 || image_index >= OVERLAY_VISIBILITY_ENTRIES)
      return OVERLAY_VISIBILITY_DEFAULT;
   return (enum overlay_visibility)overlay_visibility[image_index];
}

// --- Freeing ----------------------------------------------------------------

static void overlay_free_one(struct overlay *ov)
{
   // The overlay and its descriptors own their pixels. load_images holds copies of those structs,
   // so freeing pixels through it too would free them twice.
   if (ov->descs)
      for (unsigned i = 0; i < ov->size; i++)
         free(ov->descs[i].image.pixels);
   free(ov->descs);
   free(ov->load_images);
   free(ov->image.pixels);
   memset(ov, 0, sizeof(*ov));
}

static void overlays_free(struct overlay *overlays, unsigned size)
{
   if (!overlays)
      return;
   for (unsigned i = 0; i < size; i++)
      overlay_free_one(&overlays[i]);
   free(overlays);
}

// --- Runtime operations -----------------------------------------------------

static void input_overlay_set_vertex_geom(struct input_overlay_state *ol)
{
   struct overlay *ov = ol->active;
   if (!ov || !ol->iface || !ol->iface->vertex_geom)
      return;
   // The base picture is number 0 whenever there is one, as overlay_load_one puts it into
   // load_images before the descriptor pictures.
   if (ov->image.pixels)
      ol->iface->vertex_geom(ol->iface_data, 0, ov->mod_x, ov->mod_y, ov->mod_w, ov->mod_h);
   for (unsigned i = 0; i < ov->size; i++)
   {
      const struct overlay_desc *desc = &ov->descs[i];
      if (desc->image_index >= 0)
         ol->iface->vertex_geom(ol->iface_data, (unsigned)desc->image_index, desc->mod_x, desc->mod_y, desc->mod_w,
                                desc->mod_h);
   }
}

static void overlay_set_alpha_mod(struct input_overlay_state *ol, float opacity)
{
   if (!ol->active || !ol->iface || !ol->iface->set_alpha)
      return;
   // Hidden pictures are forced to 0 on each run, so a new opacity does not bring them back.
   for (unsigned i = 0; i < ol->active->load_images_size; i++)
      ol->iface->set_alpha(ol->iface_data, i,
                           input_overlay_get_visibility((int)i) == OVERLAY_VISIBILITY_HIDDEN ? 0.0f : opacity);
}

void input_overlay_set_alpha_mod(float opacity)
{
   if (overlay_ptr)
      overlay_set_alpha_mod(overlay_ptr, opacity);
}

static void overlay_scale(struct overlay *ov, float scale)
{
   if (ov->block_scale)
      scale = 1.0f;
   // Scales about the centre: x 0, w 1 and scale 0.5 give mod_x 0.5 + (0 - 0.5) * 0.5 = 0.25 and
   // mod_w 0.5.
   ov->mod_x = ov->center_x + (ov->x - ov->center_x) * scale;
   ov->mod_y = ov->center_y + (ov->y - ov->center_y) * scale;
   ov->mod_w = ov->w * scale;
   ov->mod_h = ov->h * scale;
   for (unsigned i = 0; i < ov->size; i++)
   {
      struct overlay_desc *desc = &ov->descs[i];
      // With that placement a descriptor centred at 0.25 with range_x 0.1 starts at 0.25 + 0.15 *
      // 0.5 = 0.325 and is 0.1 wide. Scaling starts from the configured values each time, so
      // repeated calls do not add up.
      desc->mod_x = ov->mod_x + (desc->x - desc->range_x) * ov->mod_w;
      desc->mod_y = ov->mod_y + (desc->y - desc->range_y) * ov->mod_h;
      desc->mod_w = 2.0f * desc->range_x * ov->mod_w;
      desc->mod_h = 2.0f * desc->range_y * ov->mod_h;
   }
}

void input_overlay_set_scale_factor(float scale)
{
   struct input_overlay_state *ol = overlay_ptr;
   if (!ol)
      return;
   // All overlays are scaled, not just the active one, so input_overlay_next can switch without
   // rescaling.
   for (unsigned i = 0; i < ol->size; i++)
      overlay_scale(&ol->overlays[i], scale);
   input_overlay_set_vertex_geom(ol);
}

// The active overlay into the video driver: pictures, alpha, place.
static void overlay_load_active(struct input_overlay_state *ol, float opacity)
{
   // Pictures go first, because alpha and geometry name them by their number in the list loaded
   // here. ol->iface and ol->active must be set.
   if (ol->iface->load)
      ol->iface->load(ol->iface_data, ol->active->load_images, ol->active->load_images_size);
   overlay_set_alpha_mod(ol, opacity);
   input_overlay_set_vertex_geom(ol);
   if (ol->iface->full_screen)
      ol->iface->full_screen(ol->iface_data, ol->active->full_screen);
}

void input_overlay_next(float opacity)
{
   struct input_overlay_state *ol = overlay_ptr;
   if (!ol || !ol->size)
      return;
   // next_index comes from the last touched descriptor that carries the next-overlay bind, or else
   // from the plain step to the following overlay made below.
   ol->index = ol->next_index % ol->size;
   ol->active = &ol->overlays[ol->index];
   overlay_load_active(ol, opacity);
   ol->blocked = true;
   ol->next_index = (ol->index + 1) % ol->size;
}

void input_overlay_deinit(void)
{
   struct input_overlay_state *ol = overlay_ptr;
   // Unhooked first, so the getters already see no overlay while it is torn down.
   overlay_ptr = NULL;
   if (!ol)
      return;
   overlays_free(ol->overlays, ol->size);
   if (ol->iface && ol->iface->enable)
      ol->iface->enable(ol->iface_data, false);
   free(ol);
}

bool input_overlay_is_alive(void)
{
   return overlay_ptr && overlay_ptr->alive;
}

bool input_overlay_is_enabled(void)
{
   return overlay_ptr && overlay_ptr->enable;
}

bool input_overlay_button_pressed(unsigned id)
{
   return overlay_ptr && input_bits_get(&overlay_ptr->state.buttons, id);
}

static bool overlay_key_get(const uint32_t *keys, unsigned key)
{
   return key < OVERLAY_KEYS && (keys[key >> 5] >> (key & 31)) & 1;
}

bool input_overlay_key_pressed(unsigned key)
{
   return overlay_ptr && overlay_key_get(overlay_ptr->state.keys, key);
}

int16_t input_overlay_analog(unsigned index, unsigned id)
{
   if (!overlay_ptr || index > 1 || id > 1)
      return 0;
   return overlay_ptr->state.analog[index * 2 + id];
}

int input_overlay_active_index(void)
{
   return overlay_ptr && overlay_ptr->active ? (int)overlay_ptr->index : -1;
}

// --- The load task ------------------------------------------------------------

// Logs the failure and gives it to the task as its error; the task then
// ends cancelled and its cleanup frees what was loaded.
static void overlay_loader_fail(struct task_record *task, const char *format, ...)
   __attribute__((format(gnu_printf, 2, 3)));

static void overlay_loader_fail(struct task_record *task, const char *format, ...)
{
   char text[1024];
   va_list ap;
   va_start(ap, format);
   vsnprintf(text, sizeof(text), format, ap);
   va_end(ap);
   log_error("%s", text);
   // The message ends in a newline for the log. The task's error goes without it, and as a copy,
   // because text lives on this stack frame.
   size_t len = strlen(text);
   if (len && text[len - 1] == '\n')
      text[len - 1] = '\0';
   task_set_error(task, strdup(text));
   task_set_cancelled(task);
   task_set_finished(task, true);
}

static bool overlay_load_picture(struct overlay_loader *loader, const char *relative, struct texture_image *image)
{
   char path[4096];
   path_resolve_relative(path, loader->path, relative);
   memset(image, 0, sizeof(*image));
   image->supports_rgba = loader->rgba;
   return image_texture_load(image, path);
}

// Counts from the file are bounded before anything is sized by them.
static void *overlay_calloc(unsigned count, size_t size, unsigned max)
{
   if (count > max)
      return NULL;
   // An overlay without descriptors still gets one zeroed element, so NULL means failure alone:
   // too many, or out of memory.
   return calloc(count ? count : 1, size);
}

static bool overlay_load_one(struct task_record *task, struct overlay_loader *loader, unsigned index)
{
   struct overlay *ov = &loader->overlays[index];
   char key[64];
   char text[4096];
   snprintf(key, sizeof(key), "overlay%u_descs", index);
   if (!config_file_get_uint(loader->conf, key, &ov->size))
   {
      overlay_loader_fail(task, "[Overlay]: Failed to read number of descs from config key: %s.\n", key);
      return false;
   }
   ov->descs = (struct overlay_desc *)overlay_calloc(ov->size, sizeof(*ov->descs), INPUT_OVERLAY_MAX_DESCS);
   if (!ov->descs)
   {
      // There is no array behind the count, so it is zeroed for code that walks ov->size
      // descriptors.
      ov->size = 0;
      overlay_loader_fail(task, "[Overlay]: Failed to allocate descs.\n");
      return false;
   }
   // One slot per descriptor picture and one for the base picture, which is the most that
   // load_images_size can reach.
   ov->load_images = (struct texture_image *)calloc(ov->size + 1, sizeof(*ov->load_images));
   if (!ov->load_images)
   {
      overlay_loader_fail(task, "[Overlay]: Failed to allocate load_images.\n");
      return false;
   }
   snprintf(key, sizeof(key), "overlay%u_full_screen", index);
   config_file_get_bool(loader->conf, key, &ov->full_screen);
   snprintf(key, sizeof(key), "overlay%u_normalized", index);
   config_file_get_bool(loader->conf, key, &ov->normalized);
   // Preset before the read, whose result is ignored: 1.0 is the factor for a file that does not
   // give the key.
   ov->alpha_mod = 1.0f;
   snprintf(key, sizeof(key), "overlay%u_alpha_mod", index);
   config_file_get_float(loader->conf, key, &ov->alpha_mod);
   ov->range_mod = 1.0f;
   snprintf(key, sizeof(key), "overlay%u_range_mod", index);
   config_file_get_float(loader->conf, key, &ov->range_mod);

   snprintf(key, sizeof(key), "overlay%u_overlay", index);
   if (config_file_get_path(loader->conf, key, text) && text[0])
   {
      if (!overlay_load_picture(loader, text, &ov->image))
      {
         overlay_loader_fail(task, "[Overlay]: Failed to load image: %s.\n", text);
         return false;
      }
      ov->load_images[ov->load_images_size++] = ov->image;
   }

   snprintf(key, sizeof(key), "overlay%u_name", index);
   config_file_get_string_buf(loader->conf, key, ov->name, sizeof(ov->name));

   // Without a rect the overlay covers the whole area, 0 to 1 both ways.
   ov->x = ov->y = 0.0f;
   ov->w = ov->h = 1.0f;
   snprintf(key, sizeof(key), "overlay%u_rect", index);
   if (config_file_get_string_buf(loader->conf, key, text, sizeof(text)))
   {
      struct string_list *list = string_split(text, ", ");
      bool ok = list && list->size >= 4;
      if (ok)
      {
         ov->x = (float)strtod(list->elems[0].data, NULL);
         ov->y = (float)strtod(list->elems[1].data, NULL);
         ov->w = (float)strtod(list->elems[2].data, NULL);
         ov->h = (float)strtod(list->elems[3].data, NULL);
      }
      string_list_free(list);
      if (!ok)
      {
         overlay_loader_fail(task, "[Overlay]: Failed to split rect \"%s\" into at least four tokens.\n", text);
         return false;
      }
   }
   // The centre is kept because overlay_scale moves the edges toward it or away from it.
   ov->center_x = ov->x + 0.5f * ov->w;
   ov->center_y = ov->y + 0.5f * ov->h;
   return true;
}

static bool overlay_load_desc_image(struct task_record *task, struct overlay_loader *loader, struct overlay *ov,
                                    unsigned index, unsigned d)
{
   char key[64];
   char text[4096];
   struct overlay_desc *desc = &ov->descs[d];
   // -1 marks a descriptor without a picture. It must be set before the first return, since calloc
   // left 0 there and 0 is a real picture number.
   desc->image_index = -1;
   snprintf(key, sizeof(key), "overlay%u_desc%u_overlay", index, d);
   if (!config_file_get_path(loader->conf, key, text) || !text[0])
      return true;
   if (!overlay_load_picture(loader, text, &desc->image))
   {
      overlay_loader_fail(task, "[Overlay]: Failed to load image: %s.\n", text);
      return false;
   }
   // The number is taken before the count grows: behind a base picture the first descriptor
   // picture gets 1.
   desc->image_index = (int)ov->load_images_size;
   ov->load_images[ov->load_images_size++] = desc->image;
   return true;
}

// The descriptor's key token: sticks, a keyboard key, or binds.
static void overlay_desc_parse_key(struct overlay_desc *desc, const char *token)
{
   if (str_equal(token, "analog_left"))
      desc->type = OVERLAY_TYPE_ANALOG_LEFT;
   else if (str_equal(token, "analog_right"))
      desc->type = OVERLAY_TYPE_ANALOG_RIGHT;
   else if (strncmp(token, "kelok_", strlen("kelok_")) == 0)
   {
      desc->type = OVERLAY_TYPE_KEYBOARD;
      desc->key = input_config_translate_str_to_rk(token + strlen("kelok_"));
   }
   else
   {
      // A combination such as "a|b" sets one bit per name, and touching the area presses them
      // together. The name "nul" sets no bit.
      desc->type = OVERLAY_TYPE_BUTTONS;
      struct string_list *names = string_split(token, "|");
      for (size_t i = 0; names && i < names->size; i++)
      {
         const char *name = names->elems[i].data;
         if (str_equal(name, "nul"))
            continue;
         unsigned id = input_config_translate_str_to_bind_id(name);
         // An unknown name still sets a bit, so the area counts as a button area when touched, but
         // overlay_highlight_physical refuses to light it.
         input_bits_set(&desc->buttons, id < INPUT_BIND_COUNT ? id : (unsigned)OVERLAY_UNKNOWN_BIND);
      }
      string_list_free(names);
   }
}

static bool overlay_desc_parse(struct task_record *task, struct overlay_loader *loader, struct overlay *ov,
                               unsigned index, unsigned d)
{
   char key[64];
   char text[1024];
   struct overlay_desc *desc = &ov->descs[d];
   // The overlay's setting is the default, and the descriptor's own key can override it.
   bool normalized = ov->normalized;
   snprintf(key, sizeof(key), "overlay%u_desc%u_normalized", index, d);
   config_file_get_bool(loader->conf, key, &normalized);
   // Pixel coordinates are divided by the size of the base picture, so they cannot be used without
   // one.
   if (!normalized && !ov->image.pixels)
   {
      overlay_loader_fail(task, "[Overlay]: Base overlay is not set and not using normalized coordinates.\n");
      return false;
   }
   // Centre 64 on a base picture 256 wide becomes 64 / 256 = 0.25; normalized values pass through
   // unchanged.
   float width_mod = normalized ? 1.0f : 1.0f / (float)ov->image.width;
   float height_mod = normalized ? 1.0f : 1.0f / (float)ov->image.height;

   snprintf(key, sizeof(key), "overlay%u_desc%u", index, d);
   if (!config_file_get_string_buf(loader->conf, key, text, sizeof(text)))
   {
      overlay_loader_fail(task, "[Overlay]: Didn't find key: %s.\n", key);
      return false;
   }
   struct string_list *list = string_split(text, ", ");
   if (!list)
   {
      overlay_loader_fail(task, "[Overlay]: Failed to split overlay desc.\n");
      return false;
   }
   bool ok = false;
   if (list->size < 6)
      overlay_loader_fail(task, "[Overlay]: Overlay desc is invalid. Requires at least 6 tokens.\n");
   else
   {
      const char *hitbox = list->elems[3].data;
      overlay_desc_parse_key(desc, list->elems[0].data);
      // Read just for areas that carry the next-overlay bind; for others the name stays empty and
      // overlay_resolve_targets falls back to the following overlay.
      if (desc->type == OVERLAY_TYPE_BUTTONS && input_bits_get(&desc->buttons, BIND_OVERLAY_NEXT))
      {
         snprintf(key, sizeof(key), "overlay%u_desc%u_next_target", index, d);
         config_file_get_string_buf(loader->conf, key, desc->next_target, sizeof(desc->next_target));
      }
      desc->x = (float)strtod(list->elems[1].data, NULL) * width_mod;
      desc->y = (float)strtod(list->elems[2].data, NULL) * height_mod;
      bool stick = desc->type == OVERLAY_TYPE_ANALOG_LEFT || desc->type == OVERLAY_TYPE_ANALOG_RIGHT;
      if (str_equal(hitbox, "radial"))
         desc->hitbox = OVERLAY_HITBOX_RADIAL;
      else if (str_equal(hitbox, "rect"))
         desc->hitbox = OVERLAY_HITBOX_RECT;
      if (!str_equal(hitbox, "radial") && !str_equal(hitbox, "rect"))
         overlay_loader_fail(task, "[Overlay]: Hitbox type (%s) is invalid. Use \"radial\" or \"rect\".\n", hitbox);
      else if (stick && desc->hitbox != OVERLAY_HITBOX_RADIAL)
         overlay_loader_fail(task, "[Overlay]: Analog hitbox type must be \"radial\".\n");
      else
         ok = true;
      if (ok)
      {
         // Sticks alone read a saturation. It divides the deflection, so 0.5 reaches full tilt
         // halfway out.
         desc->analog_saturate = 1.0f;
         if (stick)
         {
            snprintf(key, sizeof(key), "overlay%u_desc%u_saturate_pct", index, d);
            config_file_get_float(loader->conf, key, &desc->analog_saturate);
         }
         desc->range_x = (float)strtod(list->elems[4].data, NULL) * width_mod;
         desc->range_y = (float)strtod(list->elems[5].data, NULL) * height_mod;
         // A first placement in the overlay's own units; overlay_scale replaces it once the loaded
         // overlays are installed.
         desc->mod_x = desc->x - desc->range_x;
         desc->mod_y = desc->y - desc->range_y;
         desc->mod_w = 2.0f * desc->range_x;
         desc->mod_h = 2.0f * desc->range_y;
         // Alpha and range factors are inherited from the overlay unless the descriptor gives its
         // own.
         desc->alpha_mod = ov->alpha_mod;
         snprintf(key, sizeof(key), "overlay%u_desc%u_alpha_mod", index, d);
         config_file_get_float(loader->conf, key, &desc->alpha_mod);
         desc->range_mod = ov->range_mod;
         snprintf(key, sizeof(key), "overlay%u_desc%u_range_mod", index, d);
         config_file_get_float(loader->conf, key, &desc->range_mod);
         snprintf(key, sizeof(key), "overlay%u_desc%u_movable", index, d);
         config_file_get_bool(loader->conf, key, &desc->movable);
         desc->delta_x = desc->delta_y = 0.0f;
         // The hit range starts ungrown; left at 0 it would make overlay_desc_hit miss radial
         // areas until a poll sets it.
         desc->range_x_mod = desc->range_x;
         desc->range_y_mod = desc->range_y;
      }
   }
   string_list_free(list);
   return ok;
}

// The descriptors of the overlay at the loader's position, a few per step.
static void overlay_loader_descs_step(struct task_record *task, struct overlay_loader *loader)
{
   unsigned index = loader->pos;
   struct overlay *ov = &loader->overlays[index];
   switch (loader->loading_status)
   {
      case OVERLAY_IMAGE_TRANSFER_NONE:
         // Spreads each pass over a few calls: 9 descriptors give steps of 4, so 4, 4 and 1. For a
         // single descriptor size / 2 would be 0 and the pass would never advance, hence the fixed
         // 8.
         ov->desc_step = ov->size < 2 ? 8 : ov->size / 2;
         ov->desc_pos = 0;
         loader->loading_status = OVERLAY_IMAGE_TRANSFER_DESC_IMAGE_ITERATE;
         break;
      case OVERLAY_IMAGE_TRANSFER_DESC_IMAGE_ITERATE:
         for (unsigned n = 0; n < ov->desc_step && ov->desc_pos < ov->size; n++, ov->desc_pos++)
            if (!overlay_load_desc_image(task, loader, ov, index, ov->desc_pos))
               return;
         if (ov->desc_pos >= ov->size)
         {
            // The position rewinds for the second pass, which parses the same descriptors.
            ov->desc_pos = 0;
            loader->loading_status = OVERLAY_IMAGE_TRANSFER_DESC_ITERATE;
         }
         break;
      case OVERLAY_IMAGE_TRANSFER_DESC_ITERATE:
         for (unsigned n = 0; n < ov->desc_step && ov->desc_pos < ov->size; n++, ov->desc_pos++)
            if (!overlay_desc_parse(task, loader, ov, index, ov->desc_pos))
            {
               overlay_loader_fail(task, "[Overlay]: Failed to load overlay descs for overlay #%u.\n", index);
               return;
            }
         if (ov->desc_pos >= ov->size)
            loader->loading_status = OVERLAY_IMAGE_TRANSFER_DESC_DONE;
         break;
      case OVERLAY_IMAGE_TRANSFER_DESC_DONE:
         loader->pos++;
         loader->loading_status = OVERLAY_IMAGE_TRANSFER_NONE;
         if (loader->pos >= loader->size)
            loader->state = OVERLAY_STATUS_DEFERRED_DONE;
         break;
   }
}

// The next targets of one overlay: a named one, else the one after it.
static bool overlay_resolve_targets(struct task_record *task, struct overlay_loader *loader, unsigned index)
{
   struct overlay *ov = &loader->overlays[index];
   for (unsigned d = 0; d < ov->size; d++)
   {
      struct overlay_desc *desc = &ov->descs[d];
      if (!desc->next_target[0])
      {
         // Wraps to the first: with three overlays, index 2 gets (2 + 1) % 3 = 0.
         desc->next_index = (index + 1) % loader->size;
         continue;
      }
      // Among overlays that share a name the lowest index wins. Targets are resolved once
      // everything is loaded, because they may name a later overlay.
      unsigned found = 0;
      while (found < loader->size && !str_equal(loader->overlays[found].name, desc->next_target))
         found++;
      if (found == loader->size)
      {
         log_error("[Overlay]: Couldn't find overlay called: \"%s\".\n", desc->next_target);
         overlay_loader_fail(task, "[Overlay]: Failed to resolve next targets.\n");
         return false;
      }
      desc->next_index = found;
   }
   return true;
}

void input_overlay_load_handler(struct task_record *task)
{
   struct overlay_loader *loader = (struct overlay_loader *)task->state;
   // No result has been set at this point, and the loader still owns everything loaded so far.
   if (task_get_cancelled(task))
   {
      task_set_finished(task, true);
      return;
   }
   switch (loader->state)
   {
      case OVERLAY_STATUS_DEFERRED_LOAD:
      {
         // Takes at most pos_increment overlays per call: 10 overlays with an increment of 2 need
         // five calls.
         unsigned end = std::min(loader->size, loader->pos + loader->pos_increment);
         for (; loader->pos < end; loader->pos++)
            if (!overlay_load_one(task, loader, loader->pos))
               return;
         if (loader->pos >= loader->size)
         {
            loader->state = OVERLAY_STATUS_DEFERRED_LOADING;
            loader->loading_status = OVERLAY_IMAGE_TRANSFER_NONE;
            loader->pos = 0;
         }
         break;
      }
      case OVERLAY_STATUS_DEFERRED_LOADING:
         overlay_loader_descs_step(task, loader);
         break;
      case OVERLAY_STATUS_DEFERRED_DONE:
         if (!overlay_resolve_targets(task, loader, loader->resolve_pos))
            return;
         // One overlay is resolved per call, and the result is built after the last.
         if (++loader->resolve_pos >= loader->size)
         {
            struct overlay_task_data *data = (struct overlay_task_data *)calloc(1, sizeof(*data));
            if (!data)
            {
               overlay_loader_fail(task, "[Overlay]: Failed to allocate memory.\n");
               return;
            }
            data->hide_in_menu = loader->hide_in_menu;
            data->enable = loader->enable;
            data->size = loader->size;
            data->opacity = loader->opacity;
            data->scale = loader->scale;
            data->overlays = loader->overlays;
            data->active = &loader->overlays[0];
            loader->overlays = NULL; // the result owns them now
            task_set_data(task, data);
            task_set_progress(task, 100);
            task_set_finished(task, true);
         }
         break;
      default:
         task_set_finished(task, true);
         break;
   }
}

static void overlay_loader_free(struct task_record *task)
{
   struct overlay_loader *loader = (struct overlay_loader *)task->state;
   if (!loader)
      return;
   // After success overlays is NULL and overlays_free returns at once; after a failure or a cancel
   // the partly loaded overlays are freed here. Entries not reached yet are all zero, so freeing
   // them does nothing.
   overlays_free(loader->overlays, loader->size);
   config_file_free(loader->conf);
   free(loader->path);
   free(loader);
   task->state = NULL;
}

static void overlay_task_data_free(struct overlay_task_data *data)
{
   overlays_free(data->overlays, data->size);
   free(data);
}

static void input_overlay_loaded(struct task_record *, void *task_data, void *, const char *)
{
   struct overlay_task_data *data = (struct overlay_task_data *)task_data;
   if (!data)
      return;
   const struct video_overlay_interface *iface = NULL;
   void *iface_data = NULL;
   // A load that ends while the menu is up, with hiding in the menu on, is thrown away and not
   // retried here.
   if (data->hide_in_menu && input_driver_menu_visible)
   {
      if (!data->enable)
         log_error("Overlay interface is not present in video driver, or not enabled.\n");
      overlay_task_data_free(data);
      return;
   }
   if (!data->size || !data->enable || !overlay_video_get || !overlay_video_get(&iface, &iface_data) || !iface)
   {
      log_error("Overlay interface is not present in video driver, or not enabled.\n");
      overlay_task_data_free(data);
      return;
   }
   // Allocated before the old overlay is let go, so running out of memory leaves that one in
   // place.
   struct input_overlay_state *ol = (struct input_overlay_state *)calloc(1, sizeof(*ol));
   if (!ol)
   {
      overlay_task_data_free(data);
      return;
   }
   input_overlay_deinit();
   float opacity = data->opacity, scale = data->scale;
   ol->overlays = data->overlays;
   ol->size = data->size;
   ol->active = data->active;
   ol->index = (unsigned)(data->active - data->overlays);
   ol->iface = iface;
   ol->iface_data = iface_data;
   // Just the struct goes: its overlays now belong to ol.
   free(data);
   // Must be set before input_overlay_set_scale_factor, which works on overlay_ptr and does
   // nothing without it.
   overlay_ptr = ol;
   // Gives each descriptor a place in screen units before overlay_load_active sends the geometry.
   for (unsigned i = 0; i < ol->size; i++)
      overlay_scale(&ol->overlays[i], 1.0f);
   overlay_load_active(ol, opacity);
   ol->enable = true;
   if (iface->enable)
      iface->enable(iface_data, true);
   input_overlay_set_scale_factor(scale);
   // With a single overlay 1 % 1 is 0, so the next overlay is the same one.
   ol->next_index = 1 % ol->size;
   ol->alive = true;
}

// A queued load of the same file.
static bool overlay_task_finder(struct task_record *task, void *data)
{
   // The handler is compared first: the state of other tasks is of another type and must not be
   // read as a loader.
   if (task->handler != input_overlay_load_handler || !task->state)
      return false;
   const struct overlay_loader *loader = (const struct overlay_loader *)task->state;
   return loader->path && str_equal(loader->path, (const char *)data);
}

bool input_overlay_init(const struct settings *settings, bool rgba, input_overlay_video_get_t video_get)
{
   if (!settings || !settings->bools.input_overlay_enable)
      return false;
   input_overlay_deinit();
   const char *path = settings->paths.input_overlay;
   // No second task is made, so false here does not mean that nothing is loading: the queued load
   // goes on and installs its overlay when done.
   if (task_queue_find(overlay_task_finder, (void *)path))
      return false;
   // Kept for input_overlay_loaded, which asks for the video interface when the load ends, not
   // now.
   overlay_video_get = video_get;
   struct config_file *conf = config_file_load(path, 0, NULL);
   if (!conf)
      return false;
   unsigned size = 0;
   if (!config_file_get_uint(conf, "overlays", &size))
   {
      log_error("overlays variable not defined in config.\n");
      config_file_free(conf);
      return false;
   }
   struct overlay_loader *loader = (struct overlay_loader *)calloc(1, sizeof(*loader));
   struct overlay *overlays =
      size ? (struct overlay *)overlay_calloc(size, sizeof(*overlays), INPUT_OVERLAY_MAX_OVERLAYS) : NULL;
   // Each allocation depends on the one before, so path_copy alone tells whether all of them
   // succeeded; freeing a NULL in the branch below does nothing.
   struct task_record *task = loader && overlays ? task_init() : NULL;
   char *path_copy = task ? strdup(path) : NULL;
   if (!path_copy)
   {
      // A file of no overlays has nothing to show.
      if (size)
         log_error("[Overlay]: Failed to allocate overlays.\n");
      free(task);
      free(overlays);
      free(loader);
      config_file_free(conf);
      return false;
   }
   loader->state = OVERLAY_STATUS_DEFERRED_LOAD;
   loader->conf = conf;
   loader->path = path_copy;
   loader->overlays = overlays;
   loader->size = size;
   loader->pos_increment = size < 4 ? 4 : size / 4;
   loader->enable = settings->bools.input_overlay_enable;
   loader->hide_in_menu = settings->bools.input_overlay_hide_in_menu;
   loader->opacity = settings->floats.input_overlay_opacity;
   loader->scale = settings->floats.input_overlay_scale;
   loader->rgba = rgba;
   task->handler = input_overlay_load_handler;
   task->state = loader;
   task->callback = input_overlay_loaded;
   // Once the task is queued the loader, its config and its path are released here, not by this
   // function.
   task->cleanup = overlay_loader_free;
   return task_queue_push(task);
}

// --- The poll ---------------------------------------------------------------

static void overlay_key_set(uint32_t *keys, unsigned key)
{
   if (key < OVERLAY_KEYS)
      keys[key >> 5] |= 1u << (key & 31);
}

static bool overlay_buttons_any(const struct input_bits *bits)
{
   for (uint32_t word : bits->pressed)
      if (word)
         return true;
   return false;
}

static bool overlay_desc_hit(const struct overlay_desc *desc, float px, float py)
{
   // px and py are in the overlay's units, as x and y are. The edge itself counts as a hit for
   // both shapes.
   float dx = px - desc->x, dy = py - desc->y;
   if (desc->hitbox == OVERLAY_HITBOX_RECT)
      return fabsf(dx) <= desc->range_x_mod && fabsf(dy) <= desc->range_y_mod;
   // Guards the division below; a radial area of no size is never hit.
   if (desc->range_x_mod <= 0.0f || desc->range_y_mod <= 0.0f)
      return false;
   // An ellipse test: offsets 0.03 and 0.04 with both ranges 0.1 give 0.09 + 0.16 = 0.25, well
   // inside.
   float nx = dx / desc->range_x_mod, ny = dy / desc->range_y_mod;
   return nx * nx + ny * ny <= 1.0f;
}

static int16_t overlay_stick_axis(float offset, float range, float saturate)
{
   // An offset of 0.125 with range 0.25 and saturate 0.5 gives 1.0, the full 32767, and anything
   // farther out is clamped. A range or saturation of 0 or less reads as centred.
   float v = range > 0.0f && saturate > 0.0f ? offset / range / saturate : 0.0f;
   return (int16_t)(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
}

// One pointer at (x, y), -32767 to 32767 over the area the overlay covers.
static void overlay_hit_test(struct input_overlay_state *ol, struct overlay_input_state *out, int16_t x, int16_t y)
{
   struct overlay *ov = ol->active;
   if (!ov || ov->mod_w <= 0.0f || ov->mod_h <= 0.0f)
      return;
   // Pointer 0 is at 32767 / 65535, about 0.5 of the area; with mod_x 0.25 and mod_w 0.5 that is
   // (0.5 - 0.25) / 0.5 = 0.5 in the overlay. This division is why sizes of 0 or less return
   // above.
   float px = (((float)x + 32767.0f) / 65535.0f - ov->mod_x) / ov->mod_w;
   float py = (((float)y + 32767.0f) / 65535.0f - ov->mod_y) / ov->mod_h;
   // Overlapping areas all count: a pointer inside two of them presses both.
   for (unsigned i = 0; i < ov->size; i++)
   {
      struct overlay_desc *desc = &ov->descs[i];
      if (!overlay_desc_hit(desc, px, py))
         continue;
      desc->held = true;
      switch (desc->type)
      {
         case OVERLAY_TYPE_BUTTONS:
            for (unsigned w = 0; w < 8; w++)
               out->buttons.pressed[w] |= desc->buttons.pressed[w];
            if (input_bits_get(&desc->buttons, BIND_OVERLAY_NEXT))
               ol->next_index = desc->next_index;
            break;
         case OVERLAY_TYPE_KEYBOARD:
            overlay_key_set(out->keys, desc->key);
            break;
         case OVERLAY_TYPE_ANALOG_LEFT:
         case OVERLAY_TYPE_ANALOG_RIGHT:
         {
            unsigned base = desc->type == OVERLAY_TYPE_ANALOG_LEFT ? 0 : 2;
            // Uses the configured range, not the grown one, so holding the stick does not change
            // its scale.
            out->analog[base] = overlay_stick_axis(px - desc->x, desc->range_x, desc->analog_saturate);
            out->analog[base + 1] = overlay_stick_axis(py - desc->y, desc->range_y, desc->analog_saturate);
            break;
         }
      }
      if (desc->movable)
      {
         // The picture follows the finger by at most one half size, converted to screen units.
         desc->delta_x = std::clamp(px - desc->x, -desc->range_x, desc->range_x) * ov->mod_w;
         desc->delta_y = std::clamp(py - desc->y, -desc->range_y, desc->range_y) * ov->mod_h;
      }
   }
   // out holds this pointer's result alone. Touching no buttons lifts the block; a finger that
   // still rests on a button area after a switch gets its whole result wiped.
   if (!overlay_buttons_any(&out->buttons))
      ol->blocked = false;
   else if (ol->blocked)
      memset(out, 0, sizeof(*out));
}

// Whether anything an area stands for is held on the port's own devices;
// sticks move their pictures.
static bool overlay_highlight_physical(struct input_overlay_state *ol, const struct input_driver *drv, void *data,
                                       const struct joypad_info *info, unsigned port)
{
   bool any = false;
   struct overlay *ov = ol->active;
   for (unsigned i = 0; i < ov->size; i++)
   {
      struct overlay_desc *desc = &ov->descs[i];
      switch (desc->type)
      {
         case OVERLAY_TYPE_BUTTONS:
         {
            // Starts false for an area without bits, which would otherwise count as fully held.
            bool all = overlay_buttons_any(&desc->buttons);
            // A combination lights up when each of its buttons is down, not for a part of it.
            for (unsigned id = 0; all && id < INPUT_BIND_COUNT; id++)
               if (input_bits_get(&desc->buttons, id) &&
                   !drv->input_state(data, info, input_config_user_binds, port, INPUT_DEVICE_JOYPAD, 0, id))
                  all = false;
            if (all && !input_bits_get(&desc->buttons, OVERLAY_UNKNOWN_BIND))
               desc->held = any = true;
            break;
         }
         case OVERLAY_TYPE_KEYBOARD:
            if (drv->input_state(data, info, input_config_user_binds, port, INPUT_DEVICE_KEYBOARD, 0, desc->key))
               desc->held = any = true;
            break;
         case OVERLAY_TYPE_ANALOG_LEFT:
         case OVERLAY_TYPE_ANALOG_RIGHT:
         {
            unsigned index = desc->type == OVERLAY_TYPE_ANALOG_LEFT ? INPUT_ANALOG_LEFT : INPUT_ANALOG_RIGHT;
            int16_t ax =
               drv->input_state(data, info, input_config_user_binds, port, INPUT_DEVICE_ANALOG, index, INPUT_ANALOG_X);
            int16_t ay =
               drv->input_state(data, info, input_config_user_binds, port, INPUT_DEVICE_ANALOG, index, INPUT_ANALOG_Y);
            desc->delta_x = (float)ax * desc->range_x / 65536.0f;
            desc->delta_y = (float)ay * desc->range_y / 65536.0f;
            if (ax || ay)
               desc->held = any = true;
            break;
         }
      }
   }
   return any;
}

static void overlay_send_key_events(const uint32_t *old_keys, const uint32_t *new_keys)
{
   // Modifiers come from the new state, so a shift pressed in the same poll already marks the
   // other keys that change with it.
   uint16_t mod = 0;
   if (overlay_key_get(new_keys, 303) || overlay_key_get(new_keys, 304))
      mod |= INPUT_KEYBOARD_MOD_SHIFT;
   if (overlay_key_get(new_keys, 305) || overlay_key_get(new_keys, 306))
      mod |= INPUT_KEYBOARD_MOD_CTRL;
   if (overlay_key_get(new_keys, 307) || overlay_key_get(new_keys, 308))
      mod |= INPUT_KEYBOARD_MOD_ALT;
   if (overlay_key_get(new_keys, 309) || overlay_key_get(new_keys, 310))
      mod |= INPUT_KEYBOARD_MOD_META;
   for (unsigned key = 0; key < OVERLAY_KEYS; key++)
   {
      // Changes alone are sent, so a held key yields one press and later one release.
      bool was = overlay_key_get(old_keys, key), now = overlay_key_get(new_keys, key);
      if (was != now)
         input_keyboard_event(now, key, 0, mod, INPUT_DEVICE_POINTER);
   }
}

// Stick half-axes pressed as buttons; both halves cancel out.
static void overlay_buttons_to_sticks(struct overlay_input_state *state)
{
   for (unsigned axis = 0; axis < 4; axis++)
   {
      if (state->analog[axis])
         continue;
      // Each axis has its plus and minus binds side by side: axis 3 reads BIND_L_X_PLUS + 6 and +
      // 7.
      bool plus = input_bits_get(&state->buttons, BIND_L_X_PLUS + 2 * axis);
      bool minus = input_bits_get(&state->buttons, BIND_L_X_PLUS + 2 * axis + 1);
      state->analog[axis] = plus == minus ? 0 : plus ? 32767 : -32767;
   }
}

static void overlay_analog_dpad(struct overlay_input_state *state, unsigned dpad_mode, float threshold)
{
   if (dpad_mode != 1 && dpad_mode != 2)
      return;
   unsigned base = dpad_mode == 1 ? 0 : 2;
   // Mode 1 reads the left stick, mode 2 the right. With a threshold of 0.5, 20000 / 32767 is
   // about 0.61 and sets a bit; a diagonal sets one bit per axis. The stick value itself stays.
   float x = (float)state->analog[base] / 32767.0f, y = (float)state->analog[base + 1] / 32767.0f;
   if (x <= -threshold)
      input_bits_set(&state->buttons, 6);
   if (x >= threshold)
      input_bits_set(&state->buttons, 7);
   if (y <= -threshold)
      input_bits_set(&state->buttons, 4);
   if (y >= threshold)
      input_bits_set(&state->buttons, 5);
}

static void overlay_desc_reset(struct input_overlay_state *ol, struct overlay_desc *desc)
{
   desc->held = false;
   desc->delta_x = desc->delta_y = 0.0f;
   desc->range_x_mod = desc->range_x;
   desc->range_y_mod = desc->range_y;
   // A movable picture may still be drawn away from its place by an earlier poll; the poll does
   // not move the others, so they need no call.
   if (desc->movable && desc->image_index >= 0 && ol->iface->vertex_geom)
      ol->iface->vertex_geom(ol->iface_data, (unsigned)desc->image_index, desc->mod_x, desc->mod_y, desc->mod_w,
                             desc->mod_h);
}

// Held areas grow by their range factor and show their own alpha; movable
// pictures follow the finger.
static void overlay_show_held(struct input_overlay_state *ol, float opacity)
{
   // The active overlay's pictures go back to the plain opacity first, which undoes the highlight
   // of areas released since the last poll.
   overlay_set_alpha_mod(ol, opacity);
   struct overlay *ov = ol->active;
   for (unsigned i = 0; i < ov->size; i++)
   {
      struct overlay_desc *desc = &ov->descs[i];
      desc->range_x_mod = desc->range_x;
      desc->range_y_mod = desc->range_y;
      if (desc->held)
      {
         // With range_mod 1.5 a half size of 0.1 becomes 0.15 for the next hit test, so a finger
         // can drift past the edge without letting go.
         desc->range_x_mod = desc->range_x * desc->range_mod;
         desc->range_y_mod = desc->range_y * desc->range_mod;
         // An alpha_mod of 0.5 at opacity 0.8 shows at 0.4.
         if (desc->image_index >= 0 && ol->iface->set_alpha)
            ol->iface->set_alpha(ol->iface_data, (unsigned)desc->image_index, desc->alpha_mod * opacity);
      }
      if (desc->movable && desc->image_index >= 0 && ol->iface->vertex_geom)
      {
         ol->iface->vertex_geom(ol->iface_data, (unsigned)desc->image_index, desc->mod_x + desc->delta_x,
                                desc->mod_y + desc->delta_y, desc->mod_w, desc->mod_h);
         // Cleared so that the picture returns to its place if nothing moves it in the next poll.
         desc->delta_x = desc->delta_y = 0.0f;
      }
      desc->held = false;
   }
}

void input_overlay_poll(const struct settings *settings, unsigned dpad_mode, float opacity, float axis_threshold)
{
   struct input_overlay_state *ol = overlay_ptr;
   if (!ol || !ol->alive || !ol->active)
      return;
   uint32_t old_keys[OVERLAY_KEY_WORDS];
   // Saved before the wipe, since the key events below come from the difference between two polls.
   // Without a driver the new state stays empty, so keys held before are released.
   memcpy(old_keys, ol->state.keys, sizeof(old_keys));
   memset(&ol->state, 0, sizeof(ol->state));

   const struct input_driver_started *started = input_driver_started_ptr();
   const struct input_driver *drv = started->driver;
   void *data = started->data;
   struct joypad_info info = {};
   info.axis_threshold = axis_threshold;
   bool polled = false;
   if (drv && data)
   {
      unsigned device = ol->active->full_screen ? INPUT_DEVICE_POINTER_SCREEN : INPUT_DEVICE_POINTER;
      for (unsigned i = 0; i < OVERLAY_MAX_POINTERS; i++)
      {
         // Pointers are taken as numbered without gaps: the first one not pressed ends the loop.
         if (!drv->input_state(data, &info, input_config_user_binds, 0, device, i, INPUT_POINTER_PRESSED))
            break;
         polled = true;
         if (!ol->enable)
         {
            ol->blocked = false;
            continue;
         }
         int16_t x = drv->input_state(data, &info, input_config_user_binds, 0, device, i, INPUT_POINTER_X);
         int16_t y = drv->input_state(data, &info, input_config_user_binds, 0, device, i, INPUT_POINTER_Y);
         // Merged below: buttons and keys add up, while for a stick axis the later pointer with a
         // nonzero value wins.
         struct overlay_input_state fresh = {};
         overlay_hit_test(ol, &fresh, x, y);
         for (unsigned w = 0; w < 8; w++)
            ol->state.buttons.pressed[w] |= fresh.buttons.pressed[w];
         for (unsigned w = 0; w < OVERLAY_KEY_WORDS; w++)
            ol->state.keys[w] |= fresh.keys[w];
         for (unsigned a = 0; a < 4; a++)
            if (fresh.analog[a])
               ol->state.analog[a] = fresh.analog[a];
      }
   }

   // Runs after all pointers are merged, so a key held by two fingers, or passed from one to the
   // other, yields no extra event.
   overlay_send_key_events(old_keys, ol->state.keys);
   // The order matters: buttons become stick values first, so overlay_analog_dpad can turn those
   // into button bits as well.
   overlay_buttons_to_sticks(&ol->state);
   overlay_analog_dpad(&ol->state, dpad_mode, axis_threshold);

   bool physical = false;
   if (settings && settings->bools.input_overlay_show_physical_inputs && drv && data)
   {
      unsigned port = settings->uints.input_overlay_show_physical_inputs_port;
      struct joypad_info port_info = info;
      // The settings map the port to a pad number; a pad number past the table gets no automatic
      // binds, which keeps the array access in bounds.
      port_info.joy_idx = (uint16_t)(port < INPUT_MAX_USERS ? settings->uints.input_joypad_map[port] : port);
      port_info.auto_binds = port_info.joy_idx < INPUT_MAX_USERS ? input_autoconf_binds[port_info.joy_idx] : NULL;
      physical = port < INPUT_MAX_USERS && overlay_highlight_physical(ol, drv, data, &port_info, port);
   }
   if (physical || polled)
      overlay_show_held(ol, opacity);
   else
   {
      // Neither a finger nor a shown physical input is active, so the block from a switch ends and
      // grown ranges shrink back.
      ol->blocked = false;
      overlay_set_alpha_mod(ol, opacity);
      for (unsigned i = 0; i < ol->active->size; i++)
         overlay_desc_reset(ol, &ol->active->descs[i]);
   }
}
