/*
 * Turns setting records into single lines of text so that tests can compare a built settings list
 * with a fixture file. The dump function asks handlers_of what a record's type normally carries,
 * turns the handler pointers into words through the name tables, and writes a handler field where
 * the record departs from its type. The settings list comes from the menu entries control calls,
 * and the expected lines are read back from fixture files. Apart from the constant name tables,
 * nothing here keeps state between calls.
 */
#include "tests/menu/menu_setting_test_support.h"

#include <stdio.h>

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "cheat_manager.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_print.h"
#include "tests/support/test_support.h"

// Both requests use EXPECT, so a failed one marks the test without ending it. The list can then
// come back null, and a caller has to assert on it before walking the records.
struct setting_record *menu_setting_test_build(void)
{
   struct setting_record *list = nullptr;
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_INIT_SETTINGS, nullptr));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &list));
   return list;
}

namespace
{
// Names of the handlers a record can carry.
template <typename F> std::string handler_name(F f, const std::vector<std::pair<F, const char *>> &names)
{
   // A missing handler and an unlisted one stay distinct in the dump: null reads "none", while a
   // pointer that is in no table reads "own". A new shared handler therefore shows up as "own"
   // until it is added to its table.
   if (!f)
      return "none";
   for (const auto &entry : names)
      if (entry.first == f)
         return entry.second;
   return "own";
}

// The left and right variants of a handler share one word, so setting_int_left and
// setting_int_right both read "int". The words must be spelled as in handlers_of, since the dump
// compares the two as text.
std::string step_name(setting_step_t f)
{
   static const std::vector<std::pair<setting_step_t, const char *>> names = {
      {setting_ok_dropdown, "dropdown"},
      {setting_trigger_command, "trigger"},
      {setting_run_command, "run"},
      {setting_bool_toggle, "toggle"},
      {setting_line_input_ok, "line_input"},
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
      {setting_left_relay_server, "relay_server"},
      {setting_right_relay_server, "relay_server"},
      {setting_left_midi_input, "midi_input"},
      {setting_right_midi_input, "midi_input"},
      {setting_left_midi_output, "midi_output"},
      {setting_right_midi_output, "midi_output"},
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

// The word "reset" is also the default of type_handlers::start, so renaming it here would make
// ordinary rows print a start field.
std::string start_name(setting_action_t f)
{
   static const std::vector<std::pair<setting_action_t, const char *>> names = {
      {setting_reset_to_default, "reset"},
      {setting_clear_value, "clear"},
      {setting_start_directory_default, "directory_default"},
   };
   return handler_name(f, names);
}

// Change and read handlers have the same type, so one table serves both, and "common" stands for
// either half of the usual pair.
std::string change_name(setting_change_handler_t f)
{
   static const std::vector<std::pair<setting_change_handler_t, const char *>> names = {
      {setting_change_common, "common"},
      {setting_read_common, "common"},
      {setting_change_achievements, "achievements"},
      {setting_change_streaming, "streaming"},
   };
   return handler_name(f, names);
}

// The dump function tests for the word "enum_text" by its spelling, so that entry can't be renamed
// on its own.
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
      {setting_print_float, "float"},
      {setting_print_path, "path"},
      {setting_print_dir, "dir"},
      {setting_print_password, "password"},
      {setting_print_thumbnails, "thumbnails"},
      {setting_print_timedate_style, "timedate_style"},
      {setting_print_kgui_color_theme, "kgui_color_theme"},
      {setting_print_kgui_downscaler, "kgui_downscaler"},
      {setting_print_kgui_upscale, "kgui_upscale"},
      {setting_print_ticker_type, "ticker_type"},
      {setting_print_xmb_icon_theme, "xmb_icon_theme"},
      {setting_print_xmb_layout, "xmb_layout"},
      {setting_print_glui_color_theme, "glui_color_theme"},
      {setting_print_xmb_color_theme, "xmb_color_theme"},
      {setting_print_xmb_shader_pipeline, "xmb_shader_pipeline"},
      {setting_print_share_digital, "share_digital"},
      {setting_print_share_analog, "share_analog"},
      {setting_print_language, "language"},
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
   };
   return handler_name(f, names);
}

// What a record of the type has by itself: ok, left, right, printer.
struct type_handlers
{
   // The word that opens the record's line in the dump.
   const char *word;
   const char *ok, *left, *right, *print;
   // Entries in handlers_of that give five values keep this default; those with another start
   // handler give a sixth.
   const char *start = "reset";
};

// The baseline the dump is measured against. Changing a word here changes which records print a
// handler field, and so the fixture lines of the records of that type.
type_handlers handlers_of(const struct setting_record *r)
{
   // Typed input changes the baseline for unsigned and string rows, so that such a row doesn't
   // also list its line input handler as an exception.
   bool input = r->flags & SETTING_FLAG_ALLOW_INPUT;
   switch (r->type)
   {
      case SETTING_ACTION:
         return {"action", "run", "none", "none", "ellipsis", "none"};
      case SETTING_BOOL:
         return {"bool", "toggle", "toggle", "toggle", "bool"};
      case SETTING_INT:
         return {"int", "trigger", "int", "int", "int"};
      case SETTING_UINT:
         return {"uint", input ? "line_input" : "trigger", "uint", "uint", "uint"};
      case SETTING_SIZE:
         return {"size", "trigger", "uint", "uint", "megabytes"};
      case SETTING_STRING:
         // With input allowed a string row is expected to open a line input and to clear on start;
         // without it, both are "none".
         return {"string", input ? "line_input" : "none", "none", "none", "string", input ? "clear" : "none"};
      case SETTING_STRING_OPTIONS:
         return {"options", "none", "none", "none", "string", "none"};
      case SETTING_FLOAT:
         return {"float", "trigger", "float", "float", "float"};
      case SETTING_PATH:
         return {"path", "none", "none", "none", "path", "clear"};
      case SETTING_DIR:
         return {"dir", "none", "none", "none", "dir", "clear"};
      default:
         return {"other", "none", "none", "none", "none", "none"};
   }
}

// Seventeen significant digits keep large whole limits exact: 4294967295 prints in full, where
// plain %g would give 4.29497e+09.
std::string number(double value)
{
   char s[64];
   snprintf(s, sizeof(s), "%.17g", value);
   return s;
}

// Floats as their decimal text reads, without the float's rounding.
std::string fraction(double value)
{
   char s[64];
   snprintf(s, sizeof(s), "%g", value);
   return s;
}

// An empty result means the type has no default to show, and the caller then leaves the field out.
// Text defaults come back in quotes, so an empty string still yields a visible pair of quotes.
std::string default_text(const struct setting_record *r)
{
   switch (r->type)
   {
      case SETTING_BOOL:
         return r->default_value.boolean ? "on" : "off";
      case SETTING_INT:
         return std::to_string(r->default_value.integer);
      case SETTING_UINT:
      case SETTING_SIZE:
         // Size records keep their default in the same unsigned member as plain unsigned ones.
         return std::to_string(r->default_value.unsigned_integer);
      case SETTING_FLOAT:
         return fraction(r->default_value.fraction);
      case SETTING_STRING:
      case SETTING_STRING_OPTIONS:
      case SETTING_PATH:
      case SETTING_DIR:
         // A null default is written as (none) inside the quotes, which tells it from an empty
         // string and avoids building a std::string from null.
         return std::string("\"") + (r->default_value.string ? r->default_value.string : "(none)") + "\"";
      default:
         return "";
   }
}

// Accepts lowercase letters, digits and underscores, so "input_player1_mouse_index" passes while
// "User 1" fails on its capital and its space. Null and empty names fail too.
bool is_identifier(const char *name)
{
   if (!name || !*name)
      return false;
   for (const char *c = name; *c; c++)
      if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_'))
         return false;
   return true;
}

} // namespace

// One line a record, in the words of the fixture's header.
std::string menu_setting_test_dump_record(const struct setting_record *r)
{
   // Group markers return here because they have no value, range or handlers to describe. Their
   // names are used unchecked, so a group or subgroup record must have one.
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
   // Taken once, then compared with the record's real handlers further down.
   type_handlers own = handlers_of(r);
   std::ostringstream line;
   line << own.word << ' ';
   // A row whose label enum has no identifier (its name is a text) is
   // written as its number and its title.
   if (!is_identifier(r->name) || str_equal(r->name, "null"))
      line << '#' << r->enum_idx << " \"" << r->short_description << '"';
   else
      line << r->name;
   // Looked up before writing, so that a type without a default adds no empty "default=" field.
   std::string def = default_text(r);
   if (!def.empty())
      line << " default=" << def;
   // A side that isn't enforced is left blank: a minimum of 0, no enforced maximum and a step of 1
   // give "range=0.. step=1".
   if (r->flags & SETTING_FLAG_HAS_RANGE)
   {
      // Float limits use the short form because a float 0.1 widened to double would print as
      // 0.10000000149011612 with seventeen digits; %g gives 0.1.
      auto text = r->type == SETTING_FLOAT ? fraction : number;
      line << " range=" << (r->enforce_minrange ? text(r->min) : "") << ".."
           << (r->enforce_maxrange ? text(r->max) : "") << " step=" << text(r->step);
   }
   // Text types show their buffer size even when it is zero, whereas an action shows one if it is
   // set.
   if (r->type == SETTING_STRING || r->type == SETTING_STRING_OPTIONS || r->type == SETTING_PATH ||
       r->type == SETTING_DIR || (r->type == SETTING_ACTION && r->size))
      line << " size=" << r->size;
   if (r->type == SETTING_FLOAT)
      line << " format=" << (r->rounding_fraction ? r->rounding_fraction : "(none)");
   if (r->type == SETTING_DIR)
      line << " empty=\"" << (r->empty_path ? r->empty_path : "(none)") << '"';
   // Rows named by a text of their own keep their label enum apart.
   if (r->free_flags & SETTING_FREE_NAME)
      line << " enum=" << r->enum_idx << " title=\"" << r->short_description << "\" labels=" << r->off_label << "/"
           << r->on_label;
   if (r->flags & SETTING_FLAG_ADVANCED)
      line << " advanced";
   if (r->flags & SETTING_FLAG_ALLOW_INPUT)
      line << " input";
   if (r->flags & SETTING_FLAG_AUTO_COMMAND)
      line << " auto";
   // Zero counts as no command, and likewise as no offset below, so neither is written.
   if (r->cmd_trigger_idx)
      line << " command=" << r->cmd_trigger_idx;
   if (r->offset_by)
      line << " offset=" << r->offset_by;
   // The handler fields appear when they differ from the type's own. A bool row with
   // setting_bool_toggle in its three step slots prints none of them, but with a null left handler
   // it prints "left=none".
   if (step_name(r->action_ok) != own.ok)
      line << " ok=" << step_name(r->action_ok);
   if (step_name(r->action_left) != own.left)
      line << " left=" << step_name(r->action_left);
   if (step_name(r->action_right) != own.right)
      line << " right=" << step_name(r->action_right);
   if (start_name(r->action_start) != own.start)
      line << " start=" << start_name(r->action_start);
   // Enum text rows print their index offset in place of the printer's name, as the printer alone
   // wouldn't tell two such rows apart.
   std::string print = print_name(r->get_string_representation);
   if (print == "enum_text")
      line << " texts=" << r->index_offset;
   else if (print != own.print)
      line << " print=" << print;
   // A values string that the record owns is shown as "list" rather than by its contents; other
   // values are written out as they are.
   if (r->values)
      line << " values=" << (r->free_flags & SETTING_FREE_VALUES ? "list" : r->values);
   // Values change through the common handlers, actions through none.
   bool common = r->change_handler == setting_change_common && r->read_handler == setting_read_common;
   // The read handler is added when it isn't the common one. An uint row with
   // setting_change_achievements and the common reader gives "change=achievements"; an action with
   // an unlisted change handler and no reader gives "change=own read=none".
   if (r->type == SETTING_ACTION ? (r->change_handler || r->read_handler) : !common)
      line << " change=" << change_name(r->change_handler)
           << (r->read_handler == setting_read_common ? "" : " read=" + change_name(r->read_handler));
   return line.str();
}


// The order of the file is kept, since the lines stand for records in list order.
std::vector<std::string> menu_setting_test_fixture_lines(const std::string &name)
{
   std::vector<std::string> lines;
   std::istringstream in(test_read_file(test_fixture_path(name)));
   std::string line;
   // Only a "#" in the first column marks a comment. Dumped rows such as "uint #12" begin with
   // their type word, so they are not dropped.
   while (std::getline(in, line))
      if (!line.empty() && line[0] != '#')
         lines.push_back(line);
   return lines;
}
