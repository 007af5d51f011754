/*
 * Turns input binds into configuration keys and back. A key is a prefix, a bind's base name and a
 * suffix that selects keyboard key, joypad button, axis or mouse button; the bind map supplies the
 * names for loading and saving alike. Loading writes over the binds already in the global table
 * and leaves a field alone when its key is absent, so built-in values and the valid flags have to
 * be in place first. Saving writes unbound inputs as the word "nul", which the parsers turn back
 * into the unbound marks. Labels are read but not written here.
 */
#include "config/configuration_binds.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration_key_names.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_ids.h"

// A row's position is its bind id, so inserting or moving a row renumbers the binds after it. The
// base is part of the stored key names: renaming one orphans the values in existing files. A meta
// of 0 makes the bind per user; any other value makes it a hotkey, stored under the plain "input"
// prefix. The last row, with valid false, ends the loops that walk the map without a count.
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

// Indexed by user from 0, then by bind id. Static storage starts zeroed, so the labels are NULL
// and valid is false until something sets them. Each bind owns its two label strings.
struct input_bind input_config_binds[INPUT_MAX_USERS][INPUT_BIND_COUNT];

// Releases the labels, not the bind itself. Clearing the pointers makes a second call harmless and
// lets the bind take new labels.
void input_config_bind_free(struct input_bind *bind)
{
   free(bind->joykey_label);
   free(bind->joyaxis_label);
   bind->joykey_label = NULL;
   bind->joyaxis_label = NULL;
}

// The target must already be initialised, since its old labels are freed first, and must not be
// the source, whose labels would then be lost.
void input_config_bind_copy(struct input_bind *to, const struct input_bind *from)
{
   input_config_bind_free(to);
   *to = *from;
   // The struct assignment has just made both binds point at the same labels; separate copies keep
   // a later free of one from hitting the other's. If strdup runs out of memory, the copy simply
   // has no label.
   to->joykey_label = from->joykey_label ? strdup(from->joykey_label) : NULL;
   to->joyaxis_label = from->joyaxis_label ? strdup(from->joyaxis_label) : NULL;
}

// Gives 0 for an id out of range, the same answer as for a per-user bind, so the result does not
// prove that the id exists.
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

// INPUT_BIND_COUNT means the name is unknown. It is also the index of the map's end row, so check
// for it before using the result as an index into the binds.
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

// An absent key keeps the present label. Otherwise the bind takes over the string returned by the
// lookup, and input_config_bind_free releases it later.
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

// Compares everything outside the index bits with one mask exactly, so a plain button number or a
// mix of directions gives NULL.
const char *input_config_hat_direction(uint16_t joykey)
{
   for (const auto &d : input_config_hat_directions)
      if ((joykey & ~HAT_INDEX_MASK) == d.mask)
         return d.word;
   return NULL;
}

// Takes the text after the "h". For "1down", strtoul yields 1 and leaves direction at "down", so
// joykey becomes 1 combined with HAT_DOWN_MASK. An unknown direction leaves joykey as it was.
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
      // "nul" unbinds, "h" followed by a digit is a hat, and the rest is a number. Base 0 lets
      // strtoul accept hexadecimal and octal too: "0x10" is button 16.
      if (str_equal(value, "nul"))
         bind->joykey = NO_BTN;
      else if (value[0] == 'h' && isdigit((unsigned char)value[1]))
         input_config_parse_hat(bind, value + 1);
      else
         bind->joykey = (uint16_t)strtoul(value, NULL, 0);
   }
   // Read even when there is no button key, so a file can change the label alone.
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
         // The sign picks the direction and the digits the axis: "+2" becomes AXIS_POS(2), "-1"
         // becomes AXIS_NEG(1). A value with no sign, or a sign alone, leaves joyaxis unchanged.
         unsigned long axis = strtoul(value + 1, NULL, 0);
         bind->joyaxis = value[0] == '+' ? AXIS_POS(axis) : AXIS_NEG(axis);
      }
      // Keeps the second copy in step with the axis whenever the key is present, "nul" included.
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

// The words are not the ids: id 6 gives "3", and "3" is read back as 6. NULL means the id has no
// word, as the saver expects for an unbound button.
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
   // Cleared before the search, so "nul" or an unknown word unbinds the button. An absent key has
   // already returned and keeps the old one.
   bind->mbutton = NO_BTN;
   for (const auto &w : input_config_mouse_words)
      if (str_equal(value, w.word))
         bind->mbutton = w.id;
}

// The prefix of a bind of user, NULL when the user has no such key (the
// hotkeys belong to user 1 alone).
static const char *config_bind_prefix(char *buffer, size_t size, unsigned user, unsigned bind_id)
{
   // For a hotkey the result is a literal and buffer stays untouched; callers must use the
   // returned pointer, not the buffer.
   if (input_config_bind_map_get_meta(bind_id))
      return user == 0 ? "input" : NULL;
   // Users count from 0 in the code and from 1 in the file: user 0 gives "input_player1".
   snprintf(buffer, size, "input_player%u", user + 1);
   return buffer;
}

// For example, "input_player2", "a" and "_axis" give "input_player2_a_axis". An empty suffix names
// the keyboard key.
static void config_bind_key_name(char *key, size_t size, const char *prefix, const char *base, const char *suffix)
{
   snprintf(key, size, "%s_%s%s", prefix, base, suffix);
}

// Fills the keyboard key alone, in whichever bind the caller passes. The id must be below
// INPUT_BIND_COUNT, because the base name goes straight into the key. With no such key in the
// file, or a hotkey of a user other than the first, the bind is unchanged.
void config_read_bind_key(const struct config_file *conf, unsigned user, unsigned bind_id, struct input_bind *bind)
{
   char buffer[32];
   const char *prefix = config_bind_prefix(buffer, sizeof(buffer), user, bind_id);
   if (!prefix)
      return;
   char key[64];
   char value[64];
   config_bind_key_name(key, sizeof(key), prefix, input_config_bind_map_get_base(bind_id), "");
   if (config_file_get_string_buf(conf, key, value, sizeof(value)))
      bind->key = input_config_translate_str_to_rk(value);
}

// Needs the valid flags set beforehand: a bind without one is skipped, whatever the file holds for
// it.
void config_read_keybinds(const struct config_file *conf)
{
   char buffer[32];
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
      for (unsigned id = 0; input_config_bind_map[id].valid; id++)
      {
         struct input_bind *bind = &input_config_binds[user][id];
         if (!bind->valid)
            continue;
         config_read_bind_key(conf, user, id, bind);
         const char *prefix = config_bind_prefix(buffer, sizeof(buffer), user, id);
         if (!prefix)
            continue;
         const char *base = input_config_bind_map[id].base;
         input_config_parse_joy_button(conf, prefix, base, bind);
         input_config_parse_joy_axis(conf, prefix, base, bind);
         input_config_parse_mouse_button(conf, prefix, base, bind);
      }
}

void config_save_bind_joykey(struct config_file *conf, const char *prefix, const char *base,
                             const struct input_bind *bind, bool save_empty)
{
   char key[64];
   config_bind_key_name(key, sizeof(key), prefix, base, "_btn");
   uint16_t joykey = bind->joykey;
   // Tested first, so the unbound mark is not taken for a number or a hat. Without save_empty
   // nothing is written, and a value already in conf under this key stays.
   if (joykey == NO_BTN)
   {
      if (save_empty)
         config_file_set_string(conf, key, path_fixed_name(PATH_FIXED_NUL));
      return;
   }
   // A value that fits in the index bits is a plain button and is stored as a number. Anything
   // beyond them must be a hat with one direction: index 1 with HAT_UP_MASK becomes "h1up", the
   // form input_config_parse_hat reads.
   if (!(joykey & ~HAT_INDEX_MASK))
   {
      config_file_set_uint64(conf, key, joykey);
      return;
   }
   const char *direction = input_config_hat_direction(joykey);
   if (!direction)
      return;
   char value[32];
   snprintf(value, sizeof(value), "h%u%s", (unsigned)(joykey & HAT_INDEX_MASK), direction);
   config_file_set_string(conf, key, value);
}

void config_save_bind_joyaxis(struct config_file *conf, const char *prefix, const char *base,
                              const struct input_bind *bind, bool save_empty)
{
   char key[64];
   char value[32];
   config_bind_key_name(key, sizeof(key), prefix, base, "_axis");
   uint32_t axis = bind->joyaxis;
   if (axis == AXIS_NONE)
   {
      if (save_empty)
         config_file_set_string(conf, key, path_fixed_name(PATH_FIXED_NUL));
      return;
   }
   // The high half holds a negative axis and the low half a positive one, with 0xFFFF for an
   // unused half: 0x0001FFFF is written as "-1" and 0xFFFF0002 as "+2". If both halves are in use,
   // the negative one wins.
   if ((axis >> 16) != 0xFFFF)
      snprintf(value, sizeof(value), "%c%u", '-', (unsigned)(axis >> 16));
   else if ((axis & 0xFFFF) != 0xFFFF)
      snprintf(value, sizeof(value), "%c%u", '+', (unsigned)(axis & 0xFFFF));
   else
      return;
   config_file_set_string(conf, key, value);
}

void config_save_bind_mouse_button(struct config_file *conf, const char *prefix, const char *base,
                                   const struct input_bind *bind, bool save_empty)
{
   char key[64];
   config_bind_key_name(key, sizeof(key), prefix, base, "_mbtn");
   const char *word = input_config_mouse_button_word(bind->mbutton);
   // With save_empty, any id that has no word is stored as "nul", not NO_BTN alone.
   if (word)
      config_file_set_string(conf, key, word);
   else if (save_empty)
      config_file_set_string(conf, key, path_fixed_name(PATH_FIXED_NUL));
}

// Writes nothing for a bind that is not valid. With save_key false the keyboard key is left out
// and only the joypad and mouse parts are handled.
void config_save_keybind(struct config_file *conf, const char *prefix, const char *base, const struct input_bind *bind,
                         bool save_key, bool save_empty)
{
   if (!bind->valid)
      return;
   if (save_key)
   {
      char key[64];
      char name[64];
      config_bind_key_name(key, sizeof(key), prefix, base, "");
      // The call passes no size, so name has to be large enough for the longest key name.
      input_keymaps_translate_rk_to_str(bind->key, name);
      config_file_set_string(conf, key, name);
   }
   config_save_bind_joykey(conf, prefix, base, bind, save_empty);
   config_save_bind_joyaxis(conf, prefix, base, bind, save_empty);
   config_save_bind_mouse_button(conf, prefix, base, bind, save_empty);
}

// Passes save_empty as true so that a cleared bind reaches the file as "nul"; with the key
// missing, the next load would keep the built-in bind instead. Hotkeys are written once, for the
// first user, since the other users get no prefix for them.
void config_save_keybinds(struct config_file *conf)
{
   char buffer[32];
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
      for (unsigned id = 0; input_config_bind_map[id].valid; id++)
      {
         const char *prefix = config_bind_prefix(buffer, sizeof(buffer), user, id);
         if (prefix)
            config_save_keybind(conf, prefix, input_config_bind_map[id].base, &input_config_binds[user][id], true,
                                true);
      }
}
