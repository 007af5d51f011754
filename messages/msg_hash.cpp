/*
 * Answers the program's requests for message text, help text and label lookups. Text and help
 * start from one stored language number, which picks a row of functions; where that row has no
 * function or no answer, the request goes on to the English functions. Label lookup ignores the
 * language: its first call with a label builds a sorted index of the English identifiers, and
 * later calls search it.
 */
#include "messages/msg_hash.h"

#include <algorithm>
#include <string_view>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"

const char msg_null_text[] = "null";

bool msg_text_is_null(const char *text)
{
   // The NULL test comes first so that str_equal is not handed a null pointer. The pointer
   // comparison settles the shared constant cheaply, and the content comparison catches a "null"
   // held at another address.
   return !text || text == msg_null_text || str_equal(text, msg_null_text);
}

static uint32_t msg_user_language = MSG_LANGUAGE_ENGLISH;

// One language's lookups; a NULL member sends the caller on to English. Rows are picked by
// position, so their order must follow msg_language: number 4 must be the German row.
struct msg_language_functions
{
   const char *(*text)(msg_enum msg);
   int (*help)(msg_enum msg, char *s, size_t len);
};

// By language number. English is the fallback of every row, so it needs no
// entry of its own here.
static const msg_language_functions msg_languages[MSG_LANGUAGE_COUNT] = {
   {NULL, NULL},
   {msg_text_ja, msg_help_ja},
   {msg_text_fr, NULL},
   {msg_text_es, msg_help_es},
   {msg_text_de, msg_help_de},
   {msg_text_it, msg_help_it},
   {msg_text_nl, NULL},
   {msg_text_pt_br, msg_help_pt_br},
   {msg_text_pt_pt, msg_help_pt_pt},
   {msg_text_ru, NULL},
   {msg_text_ko, msg_help_ko},
   {msg_text_zh_tw, msg_help_zh_tw},
   {msg_text_zh_cn, msg_help_zh_cn},
   {msg_text_eo, NULL},
   {msg_text_pl, NULL},
   {msg_text_vi, msg_help_vi},
   {msg_text_ar, msg_help_ar},
   {msg_text_el, msg_help_el},
};

// Any number past the last language reads as English.
static uint32_t msg_current_language(void)
{
   uint32_t language = msg_user_language;
   // The setting edits the number in place through msg_language_ptr, so the range is tested at
   // each read. A stored 18 equals MSG_LANGUAGE_COUNT and reads as 0, while 17 still picks the
   // last row.
   return language < MSG_LANGUAGE_COUNT ? language : (uint32_t)MSG_LANGUAGE_ENGLISH;
}

uint32_t *msg_language_ptr(void)
{
   return &msg_user_language;
}

const char *msg_text_get(msg_enum msg)
{
   const msg_language_functions *language = &msg_languages[msg_current_language()];
   if (language->text)
   {
      const char *text = language->text(msg);
      // A translation may lack single messages; a NULL or "null" answer falls through to the
      // English text instead of reaching the screen.
      if (!msg_text_is_null(text))
         return text;
   }
   return msg_text_en(msg);
}

// A translated help that returns 0 ends the search. Otherwise English help is tried, and its
// result is returned, even when a Dutch or Esperanto fallback text already stands in s.
int msg_help_get(msg_enum msg, char *s, size_t len)
{
   uint32_t language = msg_current_language();
   switch (language)
   {
      case MSG_LANGUAGE_DUTCH:
         // Dutch has no help table, only these two texts.
         if (msg == 1498)
         {
            strlcpy(s, "Welkom bij Vantoro\n", len);
            return 0;
         }
         // Written before English is asked: s is then no longer empty, so when English has no help
         // either, its own no-information text does not replace the Dutch one.
         strlcpy(s, "Geen informatie beschikbaar.", len);
         break;
      case MSG_LANGUAGE_ESPERANTO:
         // The length is tested before the first byte is read, since a buffer of 0 bytes has none.
         // Text already in s is kept.
         if (len && !*s)
            strlcpy(s, msg_text_get(MSG_NO_INFORMATION), len);
         break;
      default:
         if (msg_languages[language].help && msg_languages[language].help(msg, s, len) == 0)
            return 0;
         break;
   }
   return msg_help_en(msg, s, len);
}

msg_enum msg_label_enum(const char *label)
{
   // Made once, in place: a search must not fail for want of memory.
   struct entry
   {
      std::string_view text;
      msg_enum msg;
      bool operator<(const entry &other) const
      {
         // Ties on text are ordered by number, so among entries sharing an identifier the lowest
         // number stands first.
         return text != other.text ? text < other.text : msg < other.msg;
      }
   };
   // Room for one entry per number, so filling it cannot overrun. Entries hold views, not copies,
   // so the label texts must stay in place for as long as the program runs.
   static entry index[MSG_ENUM_COUNT];
   static size_t count;
   static bool made;
   if (!label)
      return 0;
   if (!made)
   {
      // Starts at 1 because 0 is the answer for "not found" and can't stand for a label.
      for (msg_enum msg = 1; msg < MSG_ENUM_COUNT; msg++)
      {
         const char *text = msg_label_en(msg);
         if (!str_equal(text, "null"))
            index[count++] = {text, msg};
      }
      std::sort(index, index + count);
      made = true;
   }
   std::string_view key(label);
   // The search entry carries number 0, below any indexed number, so it lands before all entries
   // with the same text. If 40 and 75 shared an identifier, {key, 0} would stop at 40.
   const entry *it = std::lower_bound(index, index + count, entry{key, 0});
   return it != index + count && it->text == key ? it->msg : 0;
}
