#include "input/input_binds.h"

#include "config/configuration.h"
#include "input/input_keymaps.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

const struct input_bind_map input_config_bind_map[INPUT_BIND_COUNT + 1] = {
   {true, 0, "b", 641},
   {true, 0, "y", 642},
   {true, 0, "select", 643},
   {true, 0, "start", 644},
   {true, 0, "up", 645},
   {true, 0, "down", 646},
   {true, 0, "left", 647},
   {true, 0, "right", 648},
   {true, 0, "a", 649},
   {true, 0, "x", 650},
   {true, 0, "l", 651},
   {true, 0, "r", 652},
   {true, 0, "l2", 653},
   {true, 0, "r2", 654},
   {true, 0, "l3", 655},
   {true, 0, "r3", 656},
   {true, 0, "l_x_plus", 671},
   {true, 0, "l_x_minus", 672},
   {true, 0, "l_y_plus", 673},
   {true, 0, "l_y_minus", 674},
   {true, 0, "r_x_plus", 675},
   {true, 0, "r_x_minus", 676},
   {true, 0, "r_y_plus", 677},
   {true, 0, "r_y_minus", 678},
   {true, 0, "gun_trigger", 679},
   {true, 0, "gun_offscreen_shot", 680},
   {true, 0, "gun_aux_a", 681},
   {true, 0, "gun_aux_b", 682},
   {true, 0, "gun_aux_c", 683},
   {true, 0, "gun_start", 684},
   {true, 0, "gun_select", 685},
   {true, 0, "gun_dpad_up", 686},
   {true, 0, "gun_dpad_down", 687},
   {true, 0, "gun_dpad_left", 688},
   {true, 0, "gun_dpad_right", 689},
   {true, 0, "turbo", 690},
   {true, 1, "toggle_fast_forward", 691},
   {true, 2, "hold_fast_forward", 692},
   {true, 1, "toggle_slowmotion", 693},
   {true, 2, "hold_slowmotion", 694},
   {true, 1, "load_state", 695},
   {true, 1, "save_state", 696},
   {true, 2, "toggle_fullscreen", 697},
   {true, 2, "exit_emulator", 698},
   {true, 2, "state_slot_increase", 699},
   {true, 2, "state_slot_decrease", 700},
   {true, 1, "rewind", 1928},
   {true, 2, "movie_record_toggle", 701},
   {true, 2, "pause_toggle", 702},
   {true, 2, "frame_advance", 703},
   {true, 2, "reset", 704},
   {true, 2, "shader_next", 705},
   {true, 2, "shader_prev", 706},
   {true, 2, "cheat_index_plus", 707},
   {true, 2, "cheat_index_minus", 708},
   {true, 2, "cheat_toggle", 709},
   {true, 2, "screenshot", 710},
   {true, 2, "audio_mute", 711},
   {true, 2, "osk_toggle", 712},
   {true, 2, "fps_toggle", 713},
   {true, 2, "netplay_game_watch", 714},
   {true, 2, "enable_hotkey", 715},
   {true, 2, "volume_up", 716},
   {true, 2, "volume_down", 717},
   {true, 2, "overlay_next", 718},
   {true, 2, "disk_eject_toggle", 719},
   {true, 2, "disk_next", 720},
   {true, 2, "disk_prev", 721},
   {true, 2, "grab_mouse_toggle", 722},
   {true, 2, "game_focus_toggle", 723},
   {true, 2, "desktop_menu_toggle", 724},
   {true, 1, "menu_toggle", 727},
   {true, 2, "recording_toggle", 725},
   {true, 2, "streaming_toggle", 726},
   {false, 0, NULL, 0},
};

// User 1's default keys by bind id; the other users start without keys.
static const uint16_t input_config_default_keys[INPUT_BIND_COUNT] = {
   122, 97,  303, 13,  273, 274, 276, 275, 120, 115, 113, 119, 0,   0,   0,   0,   0,   0,   0,
   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   32,  108,
   0,   101, 285, 283, 102, 27,  288, 287, 114, 111, 112, 107, 104, 109, 110, 121, 116, 117, 289,
   290, 293, 284, 105, 0,   270, 269, 0,   0,   0,   0,   292, 302, 286, 282, 0,   0,
};

struct input_bind input_config_binds[INPUT_MAX_USERS][INPUT_BIND_COUNT];
struct input_bind input_autoconf_binds[INPUT_MAX_USERS][INPUT_BIND_COUNT];
const struct input_bind *input_config_user_binds[INPUT_MAX_USERS];

struct input_device_slot
{
   char name[64];
   char display_name[64];
   char config_name[64];
   uint16_t vid;
   uint16_t pid;
   unsigned name_index;
};

static struct input_device_slot input_device_slots[INPUT_MAX_USERS];

void input_config_bind_free(struct input_bind *bind)
{
   free(bind->joykey_label);
   free(bind->joyaxis_label);
   bind->joykey_label = NULL;
   bind->joyaxis_label = NULL;
}

void input_config_bind_copy(struct input_bind *to, const struct input_bind *from)
{
   input_config_bind_free(to);
   *to = *from;
   to->joykey_label = from->joykey_label ? strdup(from->joykey_label) : NULL;
   to->joyaxis_label = from->joyaxis_label ? strdup(from->joyaxis_label) : NULL;
}

static void input_config_set_default(struct input_bind *bind, unsigned id, unsigned key)
{
   input_config_bind_free(bind);
   bind->valid = 1;
   bind->id = (uint16_t)id;
   bind->description = input_config_bind_map[id].description;
   bind->key = key;
   bind->mbutton = NO_BTN;
   bind->joykey = NO_BTN;
   bind->joyaxis = AXIS_NONE;
   bind->saved_joyaxis = AXIS_NONE;
}

void input_config_reset(void)
{
   for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
      input_config_set_default(&input_config_binds[0][id], id, input_config_default_keys[id]);
   for (unsigned user = 1; user < INPUT_MAX_USERS; user++)
      for (unsigned id = 0; id < INPUT_CORE_BIND_COUNT; id++)
         input_config_set_default(&input_config_binds[user][id], id, 0);
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
   {
      input_config_user_binds[user] = input_config_binds[user];
      input_device_slots[user].name[0] = '\0';
      input_device_slots[user].vid = 0;
      input_device_slots[user].pid = 0;
   }
}

unsigned input_config_default_key(unsigned user, unsigned id)
{
   return user == 0 && id < INPUT_BIND_COUNT ? input_config_default_keys[id] : 0;
}

// NULL for an empty text or a port out of range.
static const char *input_config_slot_text(unsigned port, const char *text)
{
   return port < INPUT_MAX_USERS && *text ? text : NULL;
}

const char *input_config_get_device_name(unsigned port)
{
   return input_config_slot_text(port, input_device_slots[port % INPUT_MAX_USERS].name);
}

const char *input_config_get_device_display_name(unsigned port)
{
   return input_config_slot_text(port, input_device_slots[port % INPUT_MAX_USERS].display_name);
}

const char *input_config_get_device_config_name(unsigned port)
{
   return input_config_slot_text(port, input_device_slots[port % INPUT_MAX_USERS].config_name);
}

static void input_config_copy_slot_text(char *field, const char *text)
{
   if (!str_is_empty(text))
      strlcpy(field, text, 64);
}

void input_config_set_device_name(unsigned port, const char *name)
{
   if (port >= INPUT_MAX_USERS || str_is_empty(name))
      return;
   input_config_copy_slot_text(input_device_slots[port].name, name);
   // Ports sharing a name are told apart by number: the first gets 1,
   // the later ones 2, 3, ...
   input_config_clear_device_name_indexes();
   for (unsigned i = 0; i < INPUT_MAX_USERS; i++)
   {
      struct input_device_slot *first = &input_device_slots[i];
      if (!first->name[0] || first->name_index != 0)
         continue;
      unsigned next = 2;
      for (unsigned j = i + 1; j < INPUT_MAX_USERS; j++)
      {
         struct input_device_slot *later = &input_device_slots[j];
         if (later->name_index == 0 && str_equal(first->name, later->name))
         {
            first->name_index = 1;
            later->name_index = next++;
         }
      }
   }
}

void input_config_set_device_display_name(unsigned port, const char *name)
{
   if (port < INPUT_MAX_USERS)
      input_config_copy_slot_text(input_device_slots[port].display_name, name);
}

void input_config_set_device_config_name(unsigned port, const char *name)
{
   if (port < INPUT_MAX_USERS)
      input_config_copy_slot_text(input_device_slots[port].config_name, name);
}

uint16_t input_config_get_device_vid(unsigned port)
{
   return port < INPUT_MAX_USERS ? input_device_slots[port].vid : 0;
}

uint16_t input_config_get_device_pid(unsigned port)
{
   return port < INPUT_MAX_USERS ? input_device_slots[port].pid : 0;
}

void input_config_set_device_ids(unsigned port, uint16_t vid, uint16_t pid)
{
   if (port >= INPUT_MAX_USERS)
      return;
   input_device_slots[port].vid = vid;
   input_device_slots[port].pid = pid;
}

unsigned input_config_get_device_name_index(unsigned port)
{
   return port < INPUT_MAX_USERS ? input_device_slots[port].name_index : 0;
}

void input_config_clear_device_name_indexes(void)
{
   for (struct input_device_slot &slot : input_device_slots)
      slot.name_index = 0;
}

unsigned input_config_bind_map_get_meta(unsigned bind_id)
{
   return bind_id < INPUT_BIND_COUNT ? input_config_bind_map[bind_id].meta : 0;
}

const char *input_config_bind_map_get_base(unsigned bind_id)
{
   return bind_id < INPUT_BIND_COUNT ? input_config_bind_map[bind_id].base : NULL;
}

const char *input_config_bind_map_get_desc(unsigned bind_id)
{
   return bind_id < INPUT_BIND_COUNT ? msg_text_get(input_config_bind_map[bind_id].description) : NULL;
}

unsigned input_config_translate_str_to_bind_id(const char *base)
{
   for (unsigned id = 0; input_config_bind_map[id].valid; id++)
      if (str_equal(input_config_bind_map[id].base, base))
         return id;
   return INPUT_BIND_COUNT;
}

// Reads prefix "_" base suffix into value (64 bytes, a longer value cut);
// false when absent. Stored values are never empty.
static bool input_config_read_key(const struct config_file *conf, const char *prefix, const char *base,
                                  const char *suffix, char *value)
{
   char key[256];
   snprintf(key, sizeof(key), "%s_%s%s", prefix, base, suffix);
   value[0] = '\0';
   config_file_get_string_buf(conf, key, value, 64);
   return value[0] != '\0';
}

static void input_config_read_label(const struct config_file *conf, const char *prefix, const char *base,
                                    const char *suffix, char **label)
{
   char key[256];
   char *text = NULL;
   snprintf(key, sizeof(key), "%s_%s%s", prefix, base, suffix);
   if (!config_file_get_string(conf, key, &text))
      return;
   free(*label);
   *label = text;
}

static const struct
{
   const char *word;
   uint16_t mask;
} input_config_hat_directions[] = {
   {"up", HAT_UP_MASK}, {"down", HAT_DOWN_MASK}, {"left", HAT_LEFT_MASK}, {"right", HAT_RIGHT_MASK}};

const char *input_config_hat_direction(uint16_t joykey)
{
   for (const auto &d : input_config_hat_directions)
      if ((joykey & ~HAT_INDEX_MASK) == d.mask)
         return d.word;
   return NULL;
}

void input_config_parse_hat(struct input_bind *bind, const char *text)
{
   char *direction = NULL;
   unsigned long index = strtoul(text, &direction, 0) & HAT_INDEX_MASK;
   for (const auto &d : input_config_hat_directions)
      if (str_equal(direction, d.word))
         bind->joykey = (uint16_t)(index | d.mask);
}

void input_config_parse_joy_button(const struct config_file *conf, const char *prefix, const char *base,
                                   struct input_bind *bind)
{
   char value[64] = "";
   if (input_config_read_key(conf, prefix, base, "_btn", value))
   {
      if (str_equal(value, "nul"))
         bind->joykey = NO_BTN;
      else if (value[0] == 'h' && isdigit((unsigned char)value[1]))
         input_config_parse_hat(bind, value + 1);
      else
         bind->joykey = (uint16_t)strtoul(value, NULL, 0);
   }
   input_config_read_label(conf, prefix, base, "_btn_label", &bind->joykey_label);
}

void input_config_parse_joy_axis(const struct config_file *conf, const char *prefix, const char *base,
                                 struct input_bind *bind)
{
   char value[64] = "";
   if (input_config_read_key(conf, prefix, base, "_axis", value))
   {
      if (str_equal(value, "nul"))
         bind->joyaxis = AXIS_NONE;
      else if (strlen(value) >= 2 && (value[0] == '+' || value[0] == '-'))
      {
         unsigned long axis = strtoul(value + 1, NULL, 0);
         bind->joyaxis = value[0] == '+' ? AXIS_POS(axis) : AXIS_NEG(axis);
      }
      bind->saved_joyaxis = bind->joyaxis;
   }
   input_config_read_label(conf, prefix, base, "_axis_label", &bind->joyaxis_label);
}

// The words of the core API mouse ids in configuration files.
static const struct
{
   const char *word;
   uint16_t id;
} input_config_mouse_words[] = {{"wu", 4}, {"wd", 5}, {"whu", 7}, {"whd", 8}, {"1", 2},
                                {"2", 3},  {"3", 6},  {"4", 9},   {"5", 10}};

const char *input_config_mouse_button_word(uint16_t mbutton)
{
   for (const auto &w : input_config_mouse_words)
      if (w.id == mbutton)
         return w.word;
   return NULL;
}

void input_config_parse_mouse_button(const struct config_file *conf, const char *prefix, const char *base,
                                     struct input_bind *bind)
{
   char value[64] = "";
   if (!input_config_read_key(conf, prefix, base, "_mbtn", value))
      return;
   bind->mbutton = NO_BTN;
   for (const auto &w : input_config_mouse_words)
      if (str_equal(value, w.word))
         bind->mbutton = w.id;
}

// A pad label is shown in place of the number when the user asked for labels.
static bool input_config_show_label(const char *label)
{
   const struct settings *settings = config_get_ptr();
   return !str_is_empty(label) && settings && settings->bools.input_descriptor_label_show;
}

void input_config_get_bind_string_joykey(char *out, const char *prefix, const struct input_bind *bind, size_t size)
{
   uint16_t key = bind->joykey;
   const char *na = msg_text_get(MSG_NOT_AVAILABLE);
   bool labelled = input_config_show_label(bind->joykey_label);
   if (key < 0x1000)
   {
      if (labelled)
         snprintf(out, size, "%s%s (btn)", prefix, bind->joykey_label);
      else
         snprintf(out, size, "%s%u (%s)", prefix, (unsigned)key, na);
      return;
   }
   if (labelled)
   {
      snprintf(out, size, "%s %s (hat)", prefix, bind->joykey_label);
      return;
   }
   const char *direction = input_config_hat_direction(key);
   if (!direction)
      direction = "?";
   snprintf(out, size, "%sHat #%u %s (%s)", prefix, (unsigned)(key & HAT_INDEX_MASK), direction, na);
}

void input_config_get_bind_string_joyaxis(char *out, const char *prefix, const struct input_bind *bind, size_t size)
{
   if (input_config_show_label(bind->joyaxis_label))
   {
      snprintf(out, size, "%s%s (axis)", prefix, bind->joyaxis_label);
      return;
   }
   uint32_t axis = bind->joyaxis;
   bool negative = (axis & 0xFFFF) == 0xFFFF;
   snprintf(out, size, "%s%c%u (%s)", prefix, negative ? '-' : '+', (unsigned)(negative ? axis >> 16 : axis & 0xFFFF),
            msg_text_get(MSG_NOT_AVAILABLE));
}

// Appends text to out, after ", " when out holds something.
static void input_config_append_part(char *out, const char *text, size_t size)
{
   if (*out)
      strlcat(out, ", ", size);
   strlcat(out, text, size);
}

void input_config_get_bind_string(char *out, const struct input_bind *bind, const struct input_bind *auto_bind,
                                  size_t size)
{
   if (!size)
      return;
   *out = '\0';
   if (bind->joykey != NO_BTN)
      input_config_get_bind_string_joykey(out, "", bind, size);
   else if (bind->joyaxis != AXIS_NONE)
      input_config_get_bind_string_joyaxis(out, "", bind, size);
   else if (auto_bind && auto_bind->joykey != NO_BTN)
      input_config_get_bind_string_joykey(out, "Auto: ", auto_bind, size);
   else if (auto_bind && auto_bind->joyaxis != AXIS_NONE)
      input_config_get_bind_string_joyaxis(out, "Auto: ", auto_bind, size);

   char name[64];
   input_keymaps_translate_rk_to_str(bind->key, name);
   if (name[0] && !str_equal(name, "nul"))
   {
      char part[128];
      snprintf(part, sizeof(part), msg_text_get(MSG_KEY_FORMAT), name);
      input_config_append_part(out, part, size);
   }

   msg_enum mouse = 0;
   switch (bind->mbutton)
   {
      case 2:
         mouse = MSG_MOUSE_1;
         break;
      case 3:
         mouse = MSG_MOUSE_1 + 1;
         break;
      case 6:
         mouse = MSG_MOUSE_1 + 2;
         break;
      case 9:
         mouse = MSG_MOUSE_1 + 3;
         break;
      case 10:
         mouse = MSG_MOUSE_1 + 4;
         break;
      case 4:
         mouse = MSG_WHEEL_UP;
         break;
      case 5:
         mouse = MSG_WHEEL_UP + 1;
         break;
      case 7:
         mouse = MSG_WHEEL_UP + 2;
         break;
      case 8:
         mouse = MSG_WHEEL_UP + 3;
         break;
   }
   if (mouse)
      input_config_append_part(out, msg_text_get(mouse), size);

   if (!*out)
      strlcpy(out, "---", size);
}
