#include <atomic>
#include <stdio.h>
#include <string.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_tables.h"

enum
{
   MSG_HELP_AUDIO_RESAMPLER = 2297,
   MSG_HELP_VIDEO_DRIVER = 2303,
   MSG_HELP_INPUT_DRIVER = 2306,
   // The texts the driver entries compare the settings with: "sinc", "cc",
   // "udev" and "linuxraw".
   MSG_RESAMPLER_SINC = 2322,
   MSG_RESAMPLER_CC = 2323,
   MSG_INPUT_UDEV = 617,
   MSG_INPUT_LINUXRAW = 616
};

// The troubleshooting page's list is formatted apart, then appended.
enum
{
   MSG_HELP_SCRATCH_SIZE = 501
};

static std::atomic<msg_settings_text_reader> msg_settings_reader{NULL};

void msg_hash_set_settings_reader(msg_settings_text_reader reader)
{
   msg_settings_reader.store(reader, std::memory_order_release);
}

static const char *msg_setting_text(const char *key)
{
   msg_settings_text_reader reader = msg_settings_reader.load(std::memory_order_acquire);
   return reader ? reader(key) : NULL;
}

// A text that the buffer cut ends at its last whole character: a sequence
// that the cut left short is dropped whole, since half a character would
// show as garbage and could swallow what the caller appends.
static void msg_help_keep_whole_characters(char *s)
{
   size_t end = strlen(s);
   size_t start = end;
   while (start > 0 && end - start < 3 && ((unsigned char)s[start - 1] & 0xC0) == 0x80)
      start--;
   if (start == 0)
      return;
   unsigned char lead = (unsigned char)s[start - 1];
   size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
   if (end - (start - 1) < need)
      s[start - 1] = '\0';
}

// strlcpy and strlcat that never leave part of a character behind.
static void msg_help_copy(char *s, const char *text, size_t len)
{
   if (strlcpy(s, text, len) >= len && len)
      msg_help_keep_whole_characters(s);
}

static void msg_help_append(char *s, const char *text, size_t len)
{
   if (strlcat(s, text, len) >= len && len)
      msg_help_keep_whole_characters(s);
}

static void msg_help_no_information(char *s, size_t len)
{
   if (len && !*s)
      msg_help_copy(s, msg_text_get(MSG_NO_INFORMATION), len);
}

static void msg_help_format(const msg_help_page *page, char *s, size_t len)
{
   const char *t[MSG_HELP_PAGE_NAMES_MAX] = {"", "", "", "", "", ""};
   for (size_t i = 0; i < page->name_count && i < MSG_HELP_PAGE_NAMES_MAX; i++)
      t[i] = msg_text_get(page->names[i]);
   // A format carries one "%s" per name (the build holds every language's
   // pages to it); spare arguments are ignored.
   int n = snprintf(s, len, page->format, t[0], t[1], t[2], t[3], t[4], t[5]);
   if (n >= 0 && (size_t)n >= len && len)
      msg_help_keep_whole_characters(s);
}

static bool msg_help_page_write(const msg_help_table *table, msg_enum msg, char *s, size_t len)
{
   const msg_help_page *page = msg == MSG_HELP_CORE_PAGE       ? &table->core_page
                               : msg == MSG_HELP_GAMEPAD_PAGE  ? &table->gamepad_page
                               : msg == MSG_HELP_SCANNING_PAGE ? &table->scanning_page
                               : msg == MSG_LOAD_CONTENT_LIST  ? &table->load_content_page
                                                               : NULL;
   if (page)
   {
      // Without a page of its own the number is a plain row, if any.
      if (!page->format)
         return false;
      msg_help_format(page, s, len);
      return true;
   }
   if (msg != MSG_HELP_TROUBLESHOOTING_PAGE || !table->troubleshooting_intro || !table->troubleshooting_list.format)
      return false;
   char list[MSG_HELP_SCRATCH_SIZE];
   msg_help_format(&table->troubleshooting_list, list, sizeof(list));
   msg_help_copy(s, table->troubleshooting_intro, len);
   msg_help_append(s, list, len);
   return true;
}

// The entries whose help depends on the driver settings; false when the
// table has no text for msg's entry.
static bool msg_help_driver_write(const msg_help_table *table, msg_enum msg, char *s, size_t len)
{
   switch (msg)
   {
      case MSG_HELP_AUDIO_RESAMPLER:
      {
         if (!table->resampler_sinc)
            return false;
         const char *resampler = msg_setting_text("audio_resampler");
         if (str_equal(resampler, msg_text_get(MSG_RESAMPLER_SINC)))
            msg_help_copy(s, table->resampler_sinc, len);
         else if (str_equal(resampler, msg_text_get(MSG_RESAMPLER_CC)))
            msg_help_copy(s, table->resampler_cc, len);
         else
            msg_help_no_information(s, len);
         return true;
      }
      case MSG_HELP_INPUT_DRIVER:
      {
         if (!table->input_generic)
            return false;
         const char *driver = msg_setting_text("input_driver");
         if (str_equal(driver, msg_text_get(MSG_INPUT_UDEV)))
            msg_help_copy(s, table->input_udev, len);
         else if (str_equal(driver, msg_text_get(MSG_INPUT_LINUXRAW)))
            msg_help_copy(s, table->input_linuxraw, len);
         else
            msg_help_copy(s, table->input_generic, len);
         return true;
      }
      case MSG_HELP_VIDEO_DRIVER:
      {
         const msg_help_driver_list *list = &table->video;
         if (!list->header)
            return false;
         const char *driver = msg_setting_text("video_driver");
         const char *text = list->header;
         for (size_t i = 0; i < list->count; i++)
         {
            if (str_equal(driver, list->texts[i].ident))
            {
               text = list->texts[i].text;
               break;
            }
         }
         msg_help_copy(s, text, len);
         return true;
      }
      default:
         return false;
   }
}

int msg_help_from_table(const msg_help_table *table, msg_enum msg, char *s, size_t len)
{
   const char *row = msg_rows_find(&table->rows, msg);

   if (table->hotkey_block && msg >= MSG_HOTKEY_BINDS_FIRST && msg <= MSG_HOTKEY_BINDS_LAST)
   {
      if (row)
         msg_help_copy(s, row, len);
      else
         msg_help_no_information(s, len);
      return 0;
   }
   if (msg_help_driver_write(table, msg, s, len) || msg_help_page_write(table, msg, s, len))
      return 0;
   if (row)
   {
      // Plain rows hold no conversion, so copying gives what formatting would.
      msg_help_copy(s, row, len);
      return 0;
   }
   msg_help_no_information(s, len);
   return -1;
}
