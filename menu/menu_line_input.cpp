/*
 * Keeps the menu's one text prompt: its title, setting, index and the keyboard line being typed
 * into. Starting a prompt gives the request's callback to the keyboard code and records the
 * request; whoever draws the prompt asks for the text typed so far, masked when it is secret. The
 * search prompt is one such request: its callback moves the selection to a matching row and then
 * closes the prompt itself.
 */
#include <ctype.h>
#include <string.h>

#include "input/input_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_dialog.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "messages/msg_hash.h"

static struct menu_line_input_state menu_line_input;

struct menu_line_input_state *menu_line_input_get_ptr(void)
{
   return &menu_line_input;
}

bool menu_line_input_is_open(void)
{
   return menu_line_input.open;
}

void menu_line_input_shown_text(char *s, size_t len)
{
   if (!s || !len)
      return;
   *s = '\0';
   const struct input_keyboard_line *line = menu_line_input.open ? menu_line_input.line : NULL;
   // The stored pointer stays until the prompt is closed, so the keyboard code must confirm that a
   // line is active before its text is copied. Otherwise s stays empty.
   if (!line || !line->buffer || !input_keyboard_line_active())
      return;
   if (!menu_line_input.secret)
   {
      strlcpy(s, line->buffer, len);
      return;
   }
   // One star for each character, whatever its length in bytes.
   size_t stars = 0;
   // UTF-8 continuation bytes look like 10xxxxxx and get no star: "aé" is the bytes 61 C3 A9 and
   // shows as two stars. The last byte of s is kept for the terminator, so a len of 4 gives at
   // most three stars.
   for (const unsigned char *c = (const unsigned char *)line->buffer; *c && stars + 1 < len; c++)
      if ((*c & 0xC0) != 0x80)
         s[stars++] = '*';
   s[stars] = '\0';
}

bool menu_line_input_start(const struct menu_line_input_request *request)
{
   struct menu_handle *handle = NULL;
   if (!request || !menu_driver_control(MENU_REQ_GET_HANDLE, &handle) || !handle)
      return false;
   // The new line replaces the old one and blocks the keyboard mapping.
   struct input_keyboard_line *line = input_keyboard_start_line(handle, request->cb);
   if (!line)
      return false;
   menu_line_input.open = true;
   // A setting whose name counts as secret is masked even when the request does not ask for it.
   menu_line_input.secret = request->secret || setting_name_is_secret(request->setting);
   strlcpy(menu_line_input.title, request->title ? request->title : "", sizeof(menu_line_input.title));
   strlcpy(menu_line_input.setting, request->setting ? request->setting : "", sizeof(menu_line_input.setting));
   menu_line_input.index = request->index;
   menu_line_input.line = line;
   return true;
}

void menu_line_input_close(void)
{
   menu_line_input = {};
   input_driver_flushing_input = true;
}

bool menu_line_input_start_search(void)
{
   struct menu_line_input_request request = {};
   request.title = msg_text_get(MSG_SEARCH);
   request.setting = "";
   request.cb = menu_search_done;
   return menu_line_input_start(&request);
}

// Where needle begins in text, ignoring ASCII case; NULL when it is not in
// it.
static const char *menu_search_find(const char *text, const char *needle)
{
   size_t n = strlen(needle);
   for (; *text; text++)
   {
      size_t i = 0;
      while (i < n && text[i] && tolower((unsigned char)text[i]) == tolower((unsigned char)needle[i]))
         i++;
      if (i == n)
         return text;
   }
   return NULL;
}

void menu_search_done(void *, const char *text)
{
   const struct file_list *list = menu_selection_list();
   if (!str_is_empty(text) && list && list->size)
   {
      // list->size means "none yet" in both variables, as valid rows end at size - 1. A row that
      // begins with the text wins at once; the first row that merely contains it is the fallback.
      // For "man", the rows "Batman" and "Manual" select row 1.
      size_t found = list->size;
      size_t holding = list->size;
      for (size_t i = 0; i < list->size; i++)
      {
         const struct file_list_entry *row = &list->entries[i];
         const char *shown = !str_is_empty(row->alt_label) ? row->alt_label
                             : !str_is_empty(row->path)    ? row->path
                                                           : row->label;
         const char *at = shown ? menu_search_find(shown, text) : NULL;
         if (at == shown && at)
         {
            found = i;
            break;
         }
         if (at && holding == list->size)
            holding = i;
      }
      if (found == list->size)
         found = holding;
      if (found < list->size)
      {
         menu_state_get_ptr()->selection = found;
         menu_navigation_set(true);
      }
   }
   // Reached for empty text and for no match as well, so the prompt never outlives its answer.
   menu_line_input_close();
}
