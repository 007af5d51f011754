/*
 * Converts between the key names written in configuration files and the core's numeric key codes,
 * through one table searched from the top in both directions. Reading takes a lone printable
 * character as its own code before it tries the table; writing handles 'a' to 'z' itself, since
 * the table has no rows for letters. Code 0 is both the answer for an unknown name and the code of
 * "nul", so the result alone does not tell the two apart.
 */
#include "config/configuration_key_names.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"

#include <ctype.h>
#include <stddef.h>

struct input_key_name
{
   const char *name;
   unsigned code;
};

// Searched in this order both ways, so a code with several names (96,
// 269, 270) is written with the first.
static const struct input_key_name input_key_names[] = {
   {"left", 276},        {"right", 275},
   {"up", 273},          {"down", 274},
   {"enter", 13},        {"kp_enter", 271},
   {"tab", 9},           {"insert", 277},
   {"del", 127},         {"end", 279},
   {"home", 278},        {"rshift", 303},
   {"shift", 304},       {"ctrl", 306},
   {"alt", 308},         {"space", 32},
   {"escape", 27},       {"add", 270},
   {"subtract", 269},    {"kp_plus", 270},
   {"kp_minus", 269},    {"f1", 282},
   {"f2", 283},          {"f3", 284},
   {"f4", 285},          {"f5", 286},
   {"f6", 287},          {"f7", 288},
   {"f8", 289},          {"f9", 290},
   {"f10", 291},         {"f11", 292},
   {"f12", 293},         {"num0", 48},
   {"num1", 49},         {"num2", 50},
   {"num3", 51},         {"num4", 52},
   {"num5", 53},         {"num6", 54},
   {"num7", 55},         {"num8", 56},
   {"num9", 57},         {"pageup", 280},
   {"pagedown", 281},    {"keypad0", 256},
   {"keypad1", 257},     {"keypad2", 258},
   {"keypad3", 259},     {"keypad4", 260},
   {"keypad5", 261},     {"keypad6", 262},
   {"keypad7", 263},     {"keypad8", 264},
   {"keypad9", 265},     {"period", 46},
   {"capslock", 301},    {"numlock", 300},
   {"backspace", 8},     {"multiply", 268},
   {"divide", 267},      {"print_screen", 316},
   {"scroll_lock", 302}, {"tilde", 96},
   {"backquote", 96},    {"pause", 19},
   {"quote", 39},        {"comma", 44},
   {"minus", 45},        {"slash", 47},
   {"semicolon", 59},    {"equals", 61},
   {"leftbracket", 91},  {"backslash", 92},
   {"rightbracket", 93}, {"kp_period", 266},
   {"kp_equals", 272},   {"rctrl", 305},
   {"ralt", 307},        {"caret", 94},
   {"underscore", 95},   {"exclaim", 33},
   {"quotedbl", 34},     {"hash", 35},
   {"dollar", 36},       {"ampersand", 38},
   {"leftparen", 40},    {"rightparen", 41},
   {"asterisk", 42},     {"plus", 43},
   {"colon", 58},        {"less", 60},
   {"greater", 62},      {"question", 63},
   {"at", 64},           {"f13", 294},
   {"f14", 295},         {"f15", 296},
   {"rmeta", 309},       {"lmeta", 310},
   {"lsuper", 311},      {"rsuper", 312},
   {"mode", 313},        {"compose", 314},
   {"help", 315},        {"sysreq", 317},
   {"break", 318},       {"menu", 319},
   {"power", 320},       {"euro", 321},
   {"undo", 322},        {"clear", 12},
   {"oem102", 323},      {"nul", 0},
};

// An empty string fails the one-character test, matches no row and ends in the warning with 0.
// Several spellings can lead to one code: "5" and "num5" both give 53, and 53 is written back as
// "num5".
unsigned input_config_translate_str_to_rk(const char *name)
{
   if (!name)
      return 0;
   // Any one printable character names its own key, as the core's key
   // codes of printable keys are their lower-case characters.
   if (name[0] > ' ' && name[0] < 127 && !name[1])
      return (unsigned)tolower((unsigned char)name[0]);
   for (const struct input_key_name &key : input_key_names)
      if (str_equal_nocase(key.name, name))
         return key.code;
   log_warn("Key name %s not found.\n", name);
   return 0;
}

// out is emptied first, so it is a valid string even when no row matches. Code 65 ('A') stays
// empty, as only lower-case letters are codes here.
void input_keymaps_translate_rk_to_str(unsigned code, char *out)
{
   out[0] = '\0';
   if (code >= 'a' && code <= 'z')
   {
      out[0] = (char)code;
      out[1] = '\0';
      return;
   }
   for (const struct input_key_name &key : input_key_names)
      if (key.code == code)
      {
         // out is a bare pointer, so its size cannot be measured here; the caller must supply the
         // full 64 bytes.
         strlcpy(out, key.name, 64);
         return;
      }
}
