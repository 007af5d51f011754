/*
 * Appends what the menu shows and does, one JSON object a line, to a file named by an environment
 * variable. One static record holds the open file; a showing of the menu and a dump of the
 * settings read the variable again, and the other writers use whatever file is open by then. Small
 * helpers append members to a string, and each finished line ends in menu_dump_write, which drops
 * it when no file is open. The level line is built in full on every call and reaches the file only
 * when it differs from the last one.
 */
#include "menu/menu_dump.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "kelora-common/compat/fopen_utf8.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_dialog.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_print.h"

static struct
{
   // NULL while no name is given and also after a failed open, so path alone does not tell whether
   // there is a file to write to.
   FILE *file;
   std::string path;
   std::string last_level; // what the last level line said
} menu_dump;

static void menu_dump_write(const std::string &line)
{
   if (!menu_dump.file)
      return;
   fputs(line.c_str(), menu_dump.file);
   fputc('\n', menu_dump.file);
   // Flushed after each line so that another process can read it at once and an abrupt end loses
   // no finished line.
   fflush(menu_dump.file);
}

// A JSON string; NULL is null.
static void menu_dump_text(std::string *out, const char *text)
{
   if (!text)
   {
      *out += "null";
      return;
   }
   *out += '"';
   // Read as unsigned char: as plain char, the bytes of UTF-8 sequences could be negative and
   // would pass for control characters below.
   for (const unsigned char *c = (const unsigned char *)text; *c; c++)
   {
      if (*c == '"' || *c == '\\')
      {
         *out += '\\';
         *out += (char)*c;
      }
      else if (*c < 0x20)
      {
         char escape[8];
         snprintf(escape, sizeof(escape), "\\u%04x", *c);
         *out += escape;
      }
      else
         *out += (char)*c;
   }
   *out += '"';
}

// Starts with a comma, so the caller must already have written the object's first member. The name
// goes out unescaped and has to be plain text.
static void menu_dump_member(std::string *out, const char *name, const char *text)
{
   *out += ",\"";
   *out += name;
   *out += "\":";
   menu_dump_text(out, text);
}

static void menu_dump_number(std::string *out, const char *name, uint64_t value)
{
   *out += ",\"";
   *out += name;
   *out += "\":";
   *out += std::to_string(value);
}

// A number of the record's range, exact as written.
static void menu_dump_real(std::string *out, const char *name, double value, int digits)
{
   // Sized for the names in use: ,"min": takes 7 characters, a double with 17 digits up to 24 and
   // the terminator 1, which is 32. A longer name with 17 digits would be cut.
   char text[32];
   snprintf(text, sizeof(text), ",\"%s\":%.*g", name, digits, value);
   *out += text;
}

// The file the variable names now, opened when it is another than before.
static void menu_dump_open(void)
{
   // In UTF-8 whatever the ANSI code page.
   const wchar_t *variable = _wgetenv(L"VANTORO_MENU_DUMP");
   char *path = variable ? wide_to_utf8_alloc(variable) : NULL;
   // An unset variable and a failed conversion both give the empty name, which closes the file.
   std::string wanted = path ? path : "";
   free(path);
   // The same name keeps the file open from one showing to the next. It also means that a file
   // that could not be opened is not tried again until the name changes.
   if (wanted == menu_dump.path)
      return;
   if (menu_dump.file)
      fclose(menu_dump.file);
   // Appending keeps the lines of earlier runs, and binary mode keeps Windows from turning each
   // line feed into two characters.
   menu_dump.file = wanted.empty() ? NULL : fopen_utf8(wanted.c_str(), "ab");
   menu_dump.path = wanted;
}

void menu_dump_visible(bool shown)
{
   if (shown)
   {
      // Comes before the write below so that the shown line already goes to a newly named file.
      // Hiding does not read the variable and leaves the file open.
      menu_dump_open();
      // Every showing tells its level again.
      menu_dump.last_level.clear();
   }
   menu_dump_write(shown ? "{\"event\":\"shown\"}" : "{\"event\":\"hidden\"}");
}

void menu_dump_keys_released(void)
{
   menu_dump_write("{\"event\":\"keys_released\"}");
}

void menu_dump_hold_ended(void)
{
   menu_dump_write("{\"event\":\"hold_ended\"}");
}

void menu_dump_action(enum menu_action_code action, unsigned accel, unsigned held_ms, unsigned pass_ms)
{
   // menu_dump_write would drop the line anyway; returning here saves building it while nothing is
   // dumped.
   if (!menu_dump.file)
      return;
   std::string line = "{\"event\":\"action\"";
   menu_dump_number(&line, "action", (uint64_t)action);
   menu_dump_number(&line, "usec", perf_monotonic_usec());
   menu_dump_number(&line, "accel", accel);
   menu_dump_number(&line, "held_ms", held_ms);
   menu_dump_number(&line, "pass_ms", pass_ms);
   line += '}';
   menu_dump_write(line);
}

// A row as a driver draws it, with its setting's name and printed value.
static void menu_dump_row(std::string *out, size_t i)
{
   // Zeroed because menu_entry_fill sets only the texts the row has; the others stay NULL and are
   // written as null.
   struct menu_entry_view entry = {};
   menu_entry_fill(&entry, i, NULL, true);
   char value[256];
   menu_entry_copy_value(&entry, value, sizeof(value));
   *out += "{\"type\":" + std::to_string(entry.type);
   menu_dump_member(out, "path", entry.path);
   menu_dump_member(out, "label", entry.label);
   menu_dump_member(out, "value", value);
   menu_dump_member(out, "sublabel", entry.sublabel);
   menu_dump_member(out, "rich_label", entry.rich_label);
   *out += entry.checked ? ",\"checked\":true" : ",\"checked\":false";

   const struct file_list *list = menu_selection_list();
   // The entry is read without a range check, so i must be below the size of the selection list,
   // as it is in the loop of menu_dump_level.
   const struct menu_entry_callbacks *cbs = (const struct menu_entry_callbacks *)list->entries[i].action_data;
   struct setting_record *setting = cbs ? cbs->setting : NULL;
   // Starts empty so that a setting without a printer gives an empty string, while a row without a
   // setting gives null.
   char printed[256] = "";
   if (setting && setting->get_string_representation)
      setting->get_string_representation(setting, printed, sizeof(printed));
   // Only a text that is there is masked, so an unset secret still shows as empty.
   if (setting && *printed && setting_name_is_secret(setting->name))
      snprintf(printed, sizeof(printed), "%s", SETTING_SECRET_TEXT);
   menu_dump_member(out, "setting", setting ? setting->name : NULL);
   menu_dump_member(out, "printed", setting ? printed : NULL);
   *out += '}';
   menu_entry_release(&entry);
}

// The open line input as a driver shows it, its secret typed as stars;
// null while none is open.
static void menu_dump_line_input(std::string *out)
{
   const struct menu_line_input_state *input = menu_line_input_get_ptr();
   *out += ",\"line_input\":";
   if (!input->open)
   {
      *out += "null";
      return;
   }
   char shown[4096];
   menu_line_input_shown_text(shown, sizeof(shown));
   *out += "{\"title\":";
   menu_dump_text(out, input->title);
   menu_dump_member(out, "setting", input->setting);
   menu_dump_member(out, "text", shown);
   *out += input->secret ? ",\"secret\":true}" : ",\"secret\":false}";
}

void menu_dump_level(void)
{
   if (!menu_dump.file)
      return;
   const struct file_list *stack = menu_stack_list();
   // An empty stack is not an error: label and path become null and the type 0.
   const struct file_list_entry *top = stack && stack->size ? &stack->entries[stack->size - 1] : NULL;
   const struct menu_state *st = menu_state_get_ptr();
   const struct menu_handle *handle = st->handle;
   // The message text counts only while this flag is set; otherwise an empty string is written,
   // whatever the buffer still holds.
   bool message = handle && (handle->state & MENU_STATE_MESSAGEBOX);

   std::string line = "{\"event\":\"level\"";
   menu_dump_number(&line, "depth", menu_stack_size());
   menu_dump_member(&line, "label", top ? top->label : NULL);
   menu_dump_member(&line, "path", top ? top->path : NULL);
   menu_dump_number(&line, "type", top ? top->type : 0);
   menu_dump_number(&line, "selection", st->selection);
   menu_dump_member(&line, "message", message ? handle->menu_state_msg : "");
   // The playlist entry a database record selected.
   menu_dump_number(&line, "entry_selection", handle ? handle->rpl_entry_selection_ptr : 0);
   menu_dump_line_input(&line);
   line += ",\"rows\":[";
   size_t count = menu_selection_count();
   for (size_t i = 0; i < count; i++)
   {
      if (i)
         line += ',';
      menu_dump_row(&line, i);
   }
   line += ']';
   // Compared before the time is added, since with the time in it every line would differ from the
   // last.
   if (line == menu_dump.last_level)
      return;
   // Kept without the time and the closing brace, which are both added after it.
   menu_dump.last_level = line;
   // The time it changed, apart from what it says.
   menu_dump_number(&line, "usec", perf_monotonic_usec());
   menu_dump_write(line + '}');
}

// Printers that do more than print: the measured refresh rate keeps the
// menu redrawing and the memory browser runs a cheat search action.
static bool menu_dump_printer_has_effects(setting_print_t printer)
{
   return printer == setting_print_refresh_rate_auto || printer == setting_print_browse_memory;
}

void menu_dump_settings(struct setting_record *list)
{
   // The settings can be built before the menu is first shown, so the file is opened here too.
   menu_dump_open();
   if (!menu_dump.file || !list)
      return;
   std::string line = "{\"event\":\"settings\",\"records\":[";
   // Runs until a record of type SETTING_NONE, which is written as well. A list without that
   // terminator would be read past its end.
   for (struct setting_record *setting = list;; setting++)
   {
      if (setting != list)
         line += ',';
      line += "{\"type\":" + std::to_string(setting->type);
      menu_dump_member(&line, "group", setting->group);
      menu_dump_member(&line, "subgroup", setting->subgroup);
      menu_dump_member(&line, "name", setting->name);
      menu_dump_member(&line, "short", setting->short_description);
      menu_dump_number(&line, "flags", setting->flags);
      // 17 significant digits bring back any double exactly, and 9 any float.
      menu_dump_real(&line, "min", setting->min, 17);
      menu_dump_real(&line, "max", setting->max, 17);
      menu_dump_real(&line, "step", setting->step, 9);
      menu_dump_number(&line, "command", setting->cmd_trigger_idx);
      setting_print_t printer = setting->get_string_representation;
      char printed[256] = "";
      // Unlike in a row, a setting without a printer gives null here, the same as one whose
      // printer is left out for its effects.
      bool shown = printer && !menu_dump_printer_has_effects(printer);
      if (shown)
         printer(setting, printed, sizeof(printed));
      if (*printed && setting_name_is_secret(setting->name))
         snprintf(printed, sizeof(printed), "%s", SETTING_SECRET_TEXT);
      menu_dump_member(&line, "printed", shown ? printed : NULL);
      line += '}';
      if (setting->type == SETTING_NONE)
         break;
   }
   line += "]}";
   menu_dump_write(line);
}
