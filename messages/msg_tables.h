#ifndef MESSAGES_MSG_TABLES_H
#define MESSAGES_MSG_TABLES_H

// The catalogue's table form, shared by English and every language file: a
// language only adds rows, and a lookup is one range test and one indexed
// read of constant data.

#include <stddef.h>
#include <array>

#include "messages/msg_hash.h"

// The answer of every text function for a number it holds no text for.
extern const char msg_null_text[];

// True for NULL and "null". The tables answer with msg_null_text itself, so
// the text comparison is rarely reached.
bool msg_text_is_null(const char *text);

// One row as a language file writes it.
struct msg_row
{
   msg_enum msg;
   const char *text;
};

// A dense table of the numbers first to first + count - 1; NULL where there
// is no row.
struct msg_text_rows
{
   msg_enum first;
   msg_enum count;
   const char *const *rows;
};

// Turns a language file's rows into its dense table while compiling; a row
// outside the range or a number given twice stops the build.
template <msg_enum First, msg_enum Count, size_t N>
consteval std::array<const char *, Count> msg_rows_dense(const msg_row (&list)[N])
{
   std::array<const char *, Count> dense{};
   for (const msg_row &row : list)
   {
      if (row.msg < First || row.msg - First >= Count)
         throw "row outside the table's range";
      if (dense[row.msg - First])
         throw "two rows for one number";
      dense[row.msg - First] = row.text;
   }
   return dense;
}

// The row of msg, or NULL.
inline const char *msg_rows_find(const msg_text_rows *table, msg_enum msg)
{
   msg_enum index = msg - table->first;
   return msg >= table->first && index < table->count ? table->rows[index] : NULL;
}

// A language's text function: its label identifier first when the language
// keeps the label copy (label may be NULL otherwise), then its own row, else
// "null".
const char *msg_text_from_rows(const char *label, const msg_text_rows *table, msg_enum msg);

struct msg_help_video_text
{
   const char *ident;
   const char *text;
};

// The video driver entry: the header is written first and stays unless the
// "video_driver" setting names one of the listed drivers, whose text then
// replaces it.
struct msg_help_driver_list
{
   const char *header = NULL;
   const msg_help_video_text *texts = NULL;
   size_t count = 0;
};

// A composed page: its format, whose "%s" conversions take the catalogue
// texts of names (at most six) in the user's language, in order. The names
// are the language's own choice.
struct msg_help_page
{
   const char *format = NULL;
   const msg_enum *names = NULL;
   size_t name_count = 0;
};

enum
{
   MSG_HELP_PAGE_NAMES_MAX = 6
};

// A language's help. Every piece is optional: a NULL text (or a zero count)
// leaves its number to the plain rows and, without a row, to the default
// path (the no-information text into an empty buffer, -1). Every write into
// the caller's buffer is cut at its last whole character.
struct msg_help_table
{
   // Plain rows, the hotkey texts among them.
   msg_text_rows rows = {};
   // Hotkey numbers answer 0 even without a text of their own, keeping a
   // filled buffer or leaving the no-information text in an empty one.
   bool hotkey_block = false;
   // Audio resampler entry: the texts for "sinc" and "cc".
   const char *resampler_sinc = NULL;
   const char *resampler_cc = NULL;
   // Input driver entry: the texts for "udev", "linuxraw" and any other.
   const char *input_udev = NULL;
   const char *input_linuxraw = NULL;
   const char *input_generic = NULL;
   msg_help_driver_list video = {};
   // Composed pages, formatted with catalogue texts in the user's language.
   // The troubleshooting list is formatted into a scratch text of its own
   // and appended to the fixed introduction. A language may compose the
   // load-content help, a plain row in English.
   msg_help_page load_content_page = {};
   msg_help_page core_page = {};
   msg_help_page gamepad_page = {};
   const char *troubleshooting_intro = NULL;
   msg_help_page troubleshooting_list = {};
   msg_help_page scanning_page = {};
};

// A language's help function over its table.
int msg_help_from_table(const msg_help_table *table, msg_enum msg, char *s, size_t len);

// The English tables.
extern const msg_text_rows msg_label_en_rows;
extern const msg_text_rows msg_text_en_0_1099_rows;
extern const msg_text_rows msg_text_en_1100_2299_rows;
extern const msg_text_rows msg_text_en_2300_3589_rows;
extern const msg_help_table msg_help_en_table;

// The help tables of the other languages.
extern const msg_help_table msg_help_ar_table;
extern const msg_help_table msg_help_de_table;
extern const msg_help_table msg_help_el_table;
extern const msg_help_table msg_help_es_table;
extern const msg_help_table msg_help_it_table;
extern const msg_help_table msg_help_ja_table;
extern const msg_help_table msg_help_ko_table;
extern const msg_help_table msg_help_pt_br_table;
extern const msg_help_table msg_help_pt_pt_table;
extern const msg_help_table msg_help_vi_table;
extern const msg_help_table msg_help_zh_cn_table;
extern const msg_help_table msg_help_zh_tw_table;

#endif
