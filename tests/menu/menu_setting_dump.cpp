/*
 * Turns settings records into text lines and compares them with fixture files, so that a change in
 * a record shows up as a changed line. A record's handlers are translated into words by address,
 * and a line mentions a handler only where it differs from what the record's type has by default.
 * The group functions walk a record list by counting group starts and ends and pass each chosen
 * record to dump_record. The fixture reader and the line comparison complete the path from list to
 * test result. The wording is shared with the fixtures, so changing a word or the order of the
 * parts means changing those files too.
 */
#include "tests/menu/menu_setting_dump.h"

#include <stdio.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "cheat_manager.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_print.h"
#include "tests/support/test_support.h"

namespace
{
// Names of the handlers a record can carry.
template <typename F> std::string handler_name(F f, const std::vector<std::pair<F, const char *>> &names)
{
   // Three outcomes: "none" for a null pointer, the table's word for a listed function, and "own"
   // for a function the table lacks. A new handler therefore reads as "own" until it is added to
   // its table, and two unlisted handlers look alike.
   if (!f)
      return "none";
   for (const auto &entry : names)
      if (entry.first == f)
         return entry.second;
   return "own";
}

// Left and right handlers of a pair share a word, because the line's key, "left=" or "right=",
// already gives the side. The table is static and is built once, on the first call.
std::string step_name(setting_step_t f)
{
   static const std::vector<std::pair<setting_step_t, const char *>> names = {
      {setting_ok_dropdown, "dropdown"},
      {setting_trigger_command, "trigger"},
      {setting_run_command, "run"},
      {setting_bool_toggle, "toggle"},
      {setting_line_input_ok, "line_input"},
      {setting_ok_dropdown_special, "dropdown_special"},
      {setting_bind_start_dialog, "bind_dialog"},
      {setting_left_driver, "driver"},
      {setting_right_driver, "driver"},
      {setting_int_left, "int"},
      {setting_int_right, "int"},
      {setting_uint_left, "uint"},
      {setting_uint_right, "uint"},
      {setting_uint_left_refresh, "uint_refresh"},
      {setting_uint_right_refresh, "uint_refresh"},
      {setting_float_left, "float"},
      {setting_float_right, "float"},
      {setting_ok_refresh_rate_auto, "refresh_rate_auto"},
      {setting_ok_refresh_rate_polled, "refresh_rate_polled"},
      {setting_left_viewport_width, "viewport_width"},
      {setting_right_viewport_width, "viewport_width"},
      {setting_left_viewport_height, "viewport_height"},
      {setting_right_viewport_height, "viewport_height"},
      {setting_left_crt_super, "crt_super"},
      {setting_right_crt_super, "crt_super"},
      {setting_left_audio_device, "audio_device"},
      {setting_right_audio_device, "audio_device"},
      {setting_left_analog_dpad_mode, "analog_dpad_mode"},
      {setting_right_analog_dpad_mode, "analog_dpad_mode"},
      {setting_left_device_type, "device_type"},
      {setting_right_device_type, "device_type"},
      {setting_left_joypad_index, "joypad_index"},
      {setting_right_joypad_index, "joypad_index"},
      {setting_left_mouse_index, "mouse_index"},
      {setting_right_mouse_index, "mouse_index"},
      {setting_ok_bind_all, "bind_all"},
      {setting_ok_bind_defaults, "bind_defaults"},
      {setting_ok_save_autoconfig, "save_autoconfig"},
      {cheat_search_exact, "search_exact"},
      {cheat_search_lt, "search_lt"},
      {cheat_search_lte, "search_lte"},
      {cheat_search_gt, "search_gt"},
      {cheat_search_gte, "search_gte"},
      {cheat_search_eq, "search_eq"},
      {cheat_search_neq, "search_neq"},
      {cheat_search_eqplus, "search_eqplus"},
      {cheat_search_eqminus, "search_eqminus"},
   };
   return handler_name(f, names);
}

// The word "enum_text" is also tested for in dump_record, which writes such records differently;
// renaming it here alone would break that branch.
std::string print_name(setting_print_t f)
{
   static const std::vector<std::pair<setting_print_t, const char *>> names = {
      {setting_print_ellipsis, "ellipsis"},
      {setting_print_bool, "bool"},
      {setting_print_int, "int"},
      {setting_print_uint, "uint"},
      {setting_print_uint_hex, "uint_hex"},
      {setting_print_megabytes, "megabytes"},
      {setting_print_string, "string"},
      {setting_print_enum_text, "enum_text"},
      {setting_print_state_slot, "state_slot"},
      {setting_print_log_level, "log_level"},
      {setting_print_autosave_interval, "autosave_interval"},
      {setting_print_browse_memory, "browse_memory"},
      {setting_print_search_exact, "search_exact"},
      {setting_print_search_lt, "search_lt"},
      {setting_print_search_lte, "search_lte"},
      {setting_print_search_gt, "search_gt"},
      {setting_print_search_gte, "search_gte"},
      {setting_print_search_eq, "search_eq"},
      {setting_print_search_neq, "search_neq"},
      {setting_print_search_eqplus, "search_eqplus"},
      {setting_print_search_eqminus, "search_eqminus"},
      {setting_print_float, "float"},
      {setting_print_path, "path"},
      {setting_print_dir, "dir"},
      {setting_print_bind, "bind"},
      {setting_print_monitor_index, "monitor_index"},
      {setting_print_refresh_rate_auto, "refresh_rate_auto"},
      {setting_print_refresh_rate_polled, "refresh_rate_polled"},
      {setting_print_aspect_ratio, "aspect_ratio"},
      {setting_print_viewport_width, "viewport_width"},
      {setting_print_viewport_height, "viewport_height"},
      {setting_print_rotation, "rotation"},
      {setting_print_crt_switchres, "crt_switchres"},
      {setting_print_crt_super, "crt_super"},
      {setting_print_resampler_quality, "resampler_quality"},
      {setting_print_wasapi_buffer, "wasapi_buffer"},
      {setting_print_poll_type, "poll_type"},
      {setting_print_menu_toggle_combo, "menu_toggle_combo"},
      {setting_print_device_type, "device_type"},
      {setting_print_analog_dpad_mode, "analog_dpad_mode"},
      {setting_print_joypad_index, "joypad_index"},
      {setting_print_record_quality, "record_quality"},
      {setting_print_streaming_mode, "streaming_mode"},
      {setting_print_stream_quality, "stream_quality"},
      {setting_print_color_byte, "color_byte"},
   };
   return handler_name(f, names);
}

std::string start_name(setting_action_t f)
{
   static const std::vector<std::pair<setting_action_t, const char *>> names = {
      {setting_reset_to_default, "reset"},
      {setting_clear_value, "clear"},
      {setting_bind_reset, "bind_reset"},
      {setting_start_viewport_width, "viewport_width"},
      {setting_start_viewport_height, "viewport_height"},
      {setting_start_refresh_rate_auto, "refresh_rate_auto"},
      {setting_start_device_type, "device_type"},
      {setting_start_joypad_index, "joypad_index"},
      {setting_start_clear_uint, "clear_uint"},
      {setting_start_directory_default, "directory_default"},
   };
   return handler_name(f, names);
}

// setting_change_common is left out of the table, so it reads as "own" when dump_record asks for
// its name.
std::string change_name(setting_change_handler_t f)
{
   static const std::vector<std::pair<setting_change_handler_t, const char *>> names = {
      {setting_change_streaming, "streaming"},
      {setting_change_overlay, "overlay"},
   };
   return handler_name(f, names);
}

// What a record of the type has by itself: ok, left, right, printer.
struct type_handlers
{
   // The initialisers in handlers_of fill these by position, and since each is a const char
   // pointer, two swapped words would still compile. The words must be ones the name tables give,
   // or the comparison in dump_record would find a difference in each record of that type.
   const char *word;
   const char *ok, *left, *right, *print, *start, *select;
};

// Yields the words a record of this type is expected to carry. For unsigned and string records
// that depends on the input flag: an unsigned record has "line_input" for ok and select with the
// flag and "trigger" without it.
type_handlers handlers_of(const struct setting_record *r)
{
   bool input = r->flags & SETTING_FLAG_ALLOW_INPUT;
   const char *select = input ? "line_input" : "trigger";
   switch (r->type)
   {
      case SETTING_ACTION:
         return {"action", "run", "none", "none", "ellipsis", "none", "run"};
      case SETTING_BOOL:
         return {"bool", "toggle", "toggle", "toggle", "bool", "reset", "trigger"};
      case SETTING_INT:
         return {"int", "trigger", "int", "int", "int", "reset", "trigger"};
      case SETTING_UINT:
         return {"uint", input ? "line_input" : "trigger", "uint", "uint", "uint", "reset", select};
      case SETTING_SIZE:
         // Sizes are stepped by the unsigned handlers and differ from them only in the printer.
         return {"size", "trigger", "uint", "uint", "megabytes", "reset", "trigger"};
      case SETTING_FLOAT:
         return {"float", "trigger", "float", "float", "float", "reset", "trigger"};
      case SETTING_PATH:
         return {"path", "none", "none", "none", "path", "clear", "none"};
      case SETTING_DIR:
         return {"dir", "none", "none", "none", "dir", "clear", "none"};
      case SETTING_STRING:
         // Without the input flag a string can't be edited, so ok, start and select are all
         // expected to be "none".
         return {"string",
                 input ? "line_input" : "none",
                 "none",
                 "none",
                 "string",
                 input ? "clear" : "none",
                 input ? "line_input" : "none"};
      case SETTING_STRING_OPTIONS:
         return {"options", "none", "none", "none", "string", "none", "none"};
      case SETTING_BIND:
         return {"bind", "bind_dialog", "none", "none", "bind", "bind_reset", "bind_dialog"};
      // Types without a case get "none" throughout, so any handler set on them is written out.
      default:
         return {"other", "none", "none", "none", "none", "none", "none"};
   }
}

// The shortest text that reads back as the same number.
std::string number(double value)
{
   char s[64];
   // Whole numbers take this way to avoid exponents: 1000000 would come out of "%.*g" with one
   // digit as "1e+06", which reads back as equal and would be accepted. The value must fit into a
   // long long, as the cast is undefined beyond that.
   if (value == (double)(long long)value)
   {
      snprintf(s, sizeof(s), "%lld", (long long)value);
      return s;
   }
   // Adds digits until the text reads back as the same double: 0.25 gives "0.2" with one digit,
   // which fails, then "0.25". Seventeen digits are enough for any double, so the loop ends with
   // an exact text.
   for (int digits = 1; digits <= 17; digits++)
   {
      snprintf(s, sizeof(s), "%.*g", digits, value);
      if (strtod(s, nullptr) == value)
         break;
   }
   return s;
}

// Works in float precision, because 0.1f widened to double is about 0.10000000149 and number()
// would print that long tail. Reading back with strtof accepts "0.1" after one digit; nine digits
// are enough for any float. Whole values go to number(), so 60.0f gives "60".
std::string fraction(float value)
{
   if (value == (float)(long long)value)
      return number(value);
   char s[64];
   for (int digits = 1; digits <= 9; digits++)
   {
      snprintf(s, sizeof(s), "%.*g", digits, (double)value);
      if (strtof(s, nullptr) == value)
         break;
   }
   return s;
}

std::string default_text(const struct setting_record *r)
{
   // The record's type decides which member of default_value may be read, so a new type needs its
   // own case here.
   switch (r->type)
   {
      case SETTING_BOOL:
         return r->default_value.boolean ? "on" : "off";
      case SETTING_INT:
         return std::to_string(r->default_value.integer);
      case SETTING_UINT:
      case SETTING_SIZE:
         return std::to_string(r->default_value.unsigned_integer);
      case SETTING_FLOAT:
         return fraction(r->default_value.fraction);
      case SETTING_PATH:
      case SETTING_DIR:
      case SETTING_STRING:
      case SETTING_STRING_OPTIONS:
         // A null string is written as (none) inside the quotes, and an empty one as two quotes
         // with nothing between them, so the two can be told apart.
         return std::string("\"") + (r->default_value.string ? r->default_value.string : "(none)") + "\"";
      default:
         // The empty result makes dump_record leave out "default=" altogether, as happens for
         // actions and binds.
         return "";
   }
}

// Accepts lowercase letters, digits and underscores: "video_scale" passes, while "Load Core" fails
// on its capitals and its space. Null and empty names fail as well.
bool is_identifier(const char *name)
{
   if (!name || !*name)
      return false;
   for (const char *c = name; *c; c++)
      if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_'))
         return false;
   return true;
}

// One line a record, in the words of the fixture's header.
std::string dump_record(const struct setting_record *r)
{
   // Structure records return here and carry no value or handler parts. The name of a group or
   // subgroup is appended to a string, so it must not be null.
   switch (r->type)
   {
      case SETTING_GROUP:
         return std::string("group ") + r->name + (r->flags & SETTING_FLAG_ADVANCED ? " advanced" : "");
      case SETTING_SUBGROUP:
         return std::string("sub ") + r->name;
      case SETTING_END_SUBGROUP:
         return "end-sub";
      case SETTING_END_GROUP:
         return "end-group";
      default:
         break;
   }
   type_handlers own = handlers_of(r);
   std::ostringstream line;
   line << own.word << ' ';
   // A row whose label enum has no identifier (its name is a text) is
   // written as its number and its title.
   if (!is_identifier(r->name) || str_equal(r->name, "null"))
      line << '#' << r->enum_idx << " \"" << r->short_description << '"';
   else
      line << r->name;
   std::string def = default_text(r);
   if (!def.empty())
      line << " default=" << def;
   // A bound that isn't enforced is left blank: with just a minimum of 0 and a step of 1 the part
   // reads "range=0.. step=1".
   if (r->flags & SETTING_FLAG_HAS_RANGE)
      line << " range=" << (r->enforce_minrange ? number(r->min) : "") << ".."
           << (r->enforce_maxrange ? number(r->max) : "") << " step=" << fraction(r->step);
   if (r->type == SETTING_FLOAT && r->rounding_fraction)
      line << " format=\"" << r->rounding_fraction << '"';
   // Text records write their size even when it is 0; an action does so only when it has one.
   if (r->type == SETTING_STRING || r->type == SETTING_STRING_OPTIONS || r->type == SETTING_PATH ||
       r->type == SETTING_DIR || (r->type == SETTING_ACTION && r->size))
      line << " size=" << r->size;
   // Records of a user: the number and the user's index, their label enum
   // and, for binds, the bind they stand for.
   if (r->index || r->type == SETTING_BIND)
      line << " user=" << (unsigned)r->index << '/' << r->index_offset;
   if (r->enum_idx && (r->index || r->type == SETTING_BIND))
      line << " label=" << r->enum_idx;
   if (r->type == SETTING_BIND)
      line << " bind=" << r->bind_type;
   if (r->flags & SETTING_FLAG_ADVANCED)
      line << " advanced";
   if (r->flags & SETTING_FLAG_ALLOW_INPUT)
      line << " input";
   if (r->flags & SETTING_FLAG_AUTO_COMMAND)
      line << " auto";
   if (r->cmd_trigger_idx)
      line << " command=" << r->cmd_trigger_idx;
   if (r->offset_by)
      line << " offset=" << r->offset_by;
   // Handlers are compared as words, not as addresses. A bool whose ok handler is
   // setting_bool_toggle adds nothing here; with setting_ok_dropdown it adds "ok=dropdown", and
   // with a null pointer "ok=none".
   if (step_name(r->action_ok) != own.ok)
      line << " ok=" << step_name(r->action_ok);
   if (step_name(r->action_left) != own.left)
      line << " left=" << step_name(r->action_left);
   if (step_name(r->action_right) != own.right)
      line << " right=" << step_name(r->action_right);
   if (step_name(r->action_select) != own.select)
      line << " select=" << step_name(r->action_select);
   if (start_name(r->action_start) != own.start)
      line << " start=" << start_name(r->action_start);
   // For enum texts index_offset is written in place of a printer word, since the printer alone
   // would not tell one such record's texts from another's.
   std::string print = print_name(r->get_string_representation);
   if (print == "enum_text")
      line << " texts=" << r->index_offset;
   else if (print != own.print)
      line << " print=" << print;
   if (r->empty_path && *r->empty_path)
      line << " empty=\"" << r->empty_path << '"';
   // With SETTING_FREE_VALUES set, the line says "list" and not the contents, so the fixture
   // doesn't depend on what the list holds.
   if (r->values)
      line << " values=" << (r->free_flags & SETTING_FREE_VALUES ? "list" : r->values);
   // Values change through the common handlers, actions through none.
   bool common = r->change_handler == setting_change_common && r->read_handler == setting_read_common;
   // The pair is judged together but only the change handler is named. A record with the common
   // change handler and a read handler of its own therefore gives "change=own", and an action with
   // nothing but a read handler gives "change=none".
   if (r->type == SETTING_ACTION ? (r->change_handler || r->read_handler) : !common)
      line << " change=" << change_name(r->change_handler);
   return line.str();
}

} // namespace

// Makes the line builder reachable from other tests, as dump_record itself sits in the unnamed
// namespace.
std::string menu_setting_dump_record(const struct setting_record *r)
{
   return dump_record(r);
}

std::vector<std::string> menu_setting_dump_groups(const struct setting_record *list, unsigned count)
{
   std::vector<std::string> lines;
   unsigned groups = 0;
   int depth = 0;
   // The list must end with a SETTING_NONE record, because count limits the groups and not the
   // records.
   for (const struct setting_record *r = list; r->type != SETTING_NONE && groups < count; r++)
   {
      // The order of these three steps matters: depth rises before the record is taken and falls
      // after it, so a group's own start and end are both seen at depth 1. For A, bool, B, int,
      // end B, end A the result is A, bool, end A: B and its contents are at depth 2, end B
      // included.
      if (r->type == SETTING_GROUP)
         depth++;
      if (depth == 1)
         lines.push_back(dump_record(r));
      // The depth drops only on a group end, as the left side is tested first. Reaching 0 means
      // that a top-level group is complete.
      if (r->type == SETTING_END_GROUP && --depth == 0)
         groups++;
   }
   return lines;
}

std::vector<std::string> menu_setting_dump_group(const struct setting_record *list, const char *name)
{
   std::vector<std::string> lines;
   int depth = 0;
   for (const struct setting_record *r = list; r->type != SETTING_NONE; r++)
   {
      // Depth isn't counted until a match is found, so a group nested inside another one can be
      // found by its name too. Once inside, depth is above 0 and records pass without the name
      // test.
      if (!depth && !(r->type == SETTING_GROUP && str_equal(r->name, name)))
         continue;
      lines.push_back(dump_record(r));
      depth += r->type == SETTING_GROUP;
      // Ends at the end record that belongs to the named group, so a later group of the same name
      // is not added.
      if (r->type == SETTING_END_GROUP && --depth == 0)
         break;
   }
   return lines;
}

std::vector<std::string> menu_setting_fixture_lines(const std::string &name)
{
   std::vector<std::string> lines;
   std::istringstream in(test_read_file(test_fixture_path(name)));
   std::string line;
   // Dropping lines that start with "#" loses no record: a dumped line starts with a type word,
   // and the "#" of a record without an identifier comes after it.
   while (std::getline(in, line))
      if (!line.empty() && line[0] != '#')
         lines.push_back(line);
   return lines;
}

void menu_setting_expect_lines(const std::vector<std::string> &dumped, const std::vector<std::string> &expected)
{
   // Without this, a fixture that yields no lines would match an empty dump and the test would
   // pass having compared nothing.
   EXPECT_FALSE(expected.empty());
   // Runs to the longer of the two lists and puts "(none)" in place of the missing side, so
   // surplus and missing rows both show up. EXPECT lets the loop go on after a difference; one
   // inserted row makes the rows after it differ as well.
   for (size_t i = 0; i < expected.size() || i < dumped.size(); i++)
      EXPECT_EQ(i < dumped.size() ? dumped[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "row " << i;
}
