#ifndef MESSAGES_MSG_HASH_H
#define MESSAGES_MSG_HASH_H

#include <stddef.h>
#include <stdint.h>

#include "messages/msg_ids.h"

// One numbering serves messages, label identifiers, sublabels and display
// names. A setting or menu entry usually takes three numbers in a row: N its
// label identifier, N + 1 its description, N + 2 its display name.
typedef uint32_t msg_enum;

enum
{
   MSG_ENUM_COUNT = 3590
};

// The user's language, as stored under "user_language" and shared with the
// cores; any other value reads as English.
enum msg_language
{
   MSG_LANGUAGE_ENGLISH = 0,
   MSG_LANGUAGE_JAPANESE = 1,
   MSG_LANGUAGE_FRENCH = 2,
   MSG_LANGUAGE_SPANISH = 3,
   MSG_LANGUAGE_GERMAN = 4,
   MSG_LANGUAGE_ITALIAN = 5,
   MSG_LANGUAGE_DUTCH = 6,
   MSG_LANGUAGE_PORTUGUESE_BRAZIL = 7,
   MSG_LANGUAGE_PORTUGUESE_PORTUGAL = 8,
   MSG_LANGUAGE_RUSSIAN = 9,
   MSG_LANGUAGE_KOREAN = 10,
   MSG_LANGUAGE_CHINESE_TRADITIONAL = 11,
   MSG_LANGUAGE_CHINESE_SIMPLIFIED = 12,
   MSG_LANGUAGE_ESPERANTO = 13,
   MSG_LANGUAGE_POLISH = 14,
   MSG_LANGUAGE_VIETNAMESE = 15,
   MSG_LANGUAGE_ARABIC = 16,
   MSG_LANGUAGE_GREEK = 17,
   MSG_LANGUAGE_COUNT = 18
};

// The menu's file types, as msg_file_type_from_hash names them.
enum msg_file_type
{
   FILE_TYPE_NONE = 0,
   FILE_TYPE_PLAIN = 1,
   FILE_TYPE_DIRECTORY = 2,
   FILE_TYPE_CORE = 6,
   FILE_TYPE_IN_ARCHIVE = 20,
   FILE_TYPE_IMAGE = 21,
   FILE_TYPE_DATABASE = 30,
   FILE_TYPE_CURSOR = 33,
   FILE_TYPE_ON = 34,
   FILE_TYPE_OFF = 35,
   FILE_TYPE_MOVIE = 40,
   FILE_TYPE_MUSIC = 41,
   FILE_TYPE_SHADER_SLANG = 42,
   FILE_TYPE_SHADER_GLSL = 43,
   FILE_TYPE_SHADER_HLSL = 44,
   FILE_TYPE_SHADER_CG = 45,
   FILE_TYPE_SHADER_PRESET_GLSLP = 46,
   FILE_TYPE_SHADER_PRESET_HLSLP = 47,
   FILE_TYPE_SHADER_PRESET_CGP = 48,
   FILE_TYPE_SHADER_PRESET_SLANGP = 49,
   FILE_TYPE_PARENT_DIRECTORY = 51,
   FILE_TYPE_ARCHIVE = 52,
   FILE_TYPE_SHA1 = 53,
   FILE_TYPE_MD5 = 54,
   FILE_TYPE_CRC = 55,
   FILE_TYPE_JPEG = 85,
   FILE_TYPE_PNG = 86,
   FILE_TYPE_TGA = 87,
   FILE_TYPE_BMP = 88,
   FILE_TYPE_MOD = 89,
   FILE_TYPE_S3M = 90,
   FILE_TYPE_XM = 91,
   FILE_TYPE_CUE = 92,
   FILE_TYPE_GDI = 93,
   FILE_TYPE_ISO = 94,
   FILE_TYPE_FENRIK_PLAYLIST = 95,
   FILE_TYPE_CHD = 96,
   FILE_TYPE_WBFS = 97
};

// The text of msg in the user's language, else English, else "null". Never
// NULL; the text is constant and never freed.
const char *msg_text_get(msg_enum msg);

// Writes the help text of msg, in the user's language where it has one, into
// s (a NUL-terminated text, usually empty, in a buffer of len bytes; the
// result is cut to len - 1 bytes and terminated). 0 when help was written,
// -1 when there is none; then an empty s receives the no-information text.
int msg_help_get(msg_enum msg, char *s, size_t len);

// The user's language number, for the setting that edits it in place.
uint32_t *msg_language_ptr(void);

// The label identifier of msg, or "null". Configuration keys and callback
// names come from here, never from msg_text_get, whose answer changes with
// the language.
const char *msg_label_en(msg_enum msg);

// The label enum whose identifier is label (the lowest one where two share
// it); 0 for a text no enum carries or NULL. Settings and list items are
// named by their identifiers; lookups and rows want the enum.
msg_enum msg_label_enum(const char *label);

// The English text: the label identifier when there is one, else the
// English text, else "null".
const char *msg_text_en(msg_enum msg);

// English help, with the buffer contract and results of msg_help_get.
int msg_help_en(msg_enum msg, char *s, size_t len);

// djb2 over a NUL-terminated text: h = 5381, then h = h * 33 + byte.
constexpr uint32_t msg_hash_djb2(const char *s)
{
   uint32_t h = 5381;
   for (; *s; s++)
      h = h * 33 + (unsigned char)*s;
   return h;
}

// The same over length bytes, a zero byte among them included.
constexpr uint32_t msg_hash_djb2_bytes(const char *s, size_t length)
{
   uint32_t h = 5381;
   for (size_t i = 0; i < length; i++)
      h = h * 33 + (unsigned char)s[i];
   return h;
}

// The file type whose word or extension hashes (msg_hash_djb2) to hash;
// FILE_TYPE_NONE for any other hash.
enum msg_file_type msg_file_type_from_hash(uint32_t hash);

// The help of the audio resampler, video driver and input driver entries
// depends on the current driver settings. The configuration installs this
// reader once its settings record exists: given a key ("audio_resampler",
// "video_driver", "input_driver") it answers that member's text, or NULL.
// Without a reader those entries take their no-match answers.
typedef const char *(*msg_settings_text_reader)(const char *key);
void msg_hash_set_settings_reader(msg_settings_text_reader reader);

#endif
