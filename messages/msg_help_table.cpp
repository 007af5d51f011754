#include <atomic>
#include <stdio.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_tables.h"

enum
{
   MSG_HELP_AUDIO_RESAMPLER = 2297,
   MSG_HELP_VIDEO_DRIVER = 2303,
   MSG_HELP_INPUT_DRIVER = 2306,
   MSG_HELP_CORE_PAGE = 3227,
   MSG_HELP_GAMEPAD_PAGE = 3233,
   MSG_HELP_TROUBLESHOOTING_PAGE = 3237,
   MSG_HELP_SCANNING_PAGE = 3241,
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

static void msg_help_no_information(char *s, size_t len)
{
   if (len && !*s)
      strlcpy(s, msg_text_get(MSG_NO_INFORMATION), len);
}

// A page whose "%s" conversions take catalogue texts in the user's language.
struct msg_help_page
{
   msg_enum msg;
   const char *msg_help_table::*format;
   int count;
   msg_enum texts[5];
};

static const msg_help_page msg_help_pages[] = {
   {MSG_HELP_CORE_PAGE, &msg_help_table::core_page, 3, {2664, 2604, 2815}},
   {MSG_HELP_GAMEPAD_PAGE, &msg_help_table::gamepad_page, 3, {2670, 2872, 779}},
   {MSG_HELP_TROUBLESHOOTING_PAGE, &msg_help_table::troubleshooting_list, 5, {2670, 2842, 2670, 2842, 977}},
   {MSG_HELP_SCANNING_PAGE, &msg_help_table::scanning_page, 5, {1629, 1614, 1617, 1696, 2934}},
};

static void msg_help_format(const msg_help_page *page, const char *format, char *s, size_t len)
{
   const char *t[5];
   for (int i = 0; i < page->count; i++)
      t[i] = msg_text_get(page->texts[i]);
   // Each language's formats carry exactly page->count "%s"; a test holds
   // every table to it.
   if (page->count == 3)
      snprintf(s, len, format, t[0], t[1], t[2]);
   else
      snprintf(s, len, format, t[0], t[1], t[2], t[3], t[4]);
}

static bool msg_help_page_write(const msg_help_table *table, msg_enum msg, char *s, size_t len)
{
   for (const msg_help_page &page : msg_help_pages)
   {
      const char *format = table->*page.format;
      if (page.msg != msg || !format)
         continue;
      if (msg != MSG_HELP_TROUBLESHOOTING_PAGE)
      {
         msg_help_format(&page, format, s, len);
         return true;
      }
      if (!table->troubleshooting_intro)
         return false;
      char list[MSG_HELP_SCRATCH_SIZE];
      msg_help_format(&page, format, list, sizeof(list));
      strlcpy(s, table->troubleshooting_intro, len);
      strlcat(s, list, len);
      return true;
   }
   return false;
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
            strlcpy(s, table->resampler_sinc, len);
         else if (str_equal(resampler, msg_text_get(MSG_RESAMPLER_CC)))
            strlcpy(s, table->resampler_cc, len);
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
            strlcpy(s, table->input_udev, len);
         else if (str_equal(driver, msg_text_get(MSG_INPUT_LINUXRAW)))
            strlcpy(s, table->input_linuxraw, len);
         else
            strlcpy(s, table->input_generic, len);
         return true;
      }
      case MSG_HELP_VIDEO_DRIVER:
      {
         if (!table->video_current)
            return false;
         const char *driver = msg_setting_text("video_driver");
         const char *text = table->video_current;
         for (size_t i = 0; i < table->video_text_count; i++)
         {
            if (str_equal(driver, table->video_texts[i].ident))
            {
               text = table->video_texts[i].text;
               break;
            }
         }
         strlcpy(s, text, len);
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
         strlcpy(s, row, len);
      else
         msg_help_no_information(s, len);
      return 0;
   }
   if (msg_help_driver_write(table, msg, s, len) || msg_help_page_write(table, msg, s, len))
      return 0;
   if (row)
   {
      // Plain rows hold no conversion, so copying gives what formatting would.
      strlcpy(s, row, len);
      return 0;
   }
   msg_help_no_information(s, len);
   return -1;
}
