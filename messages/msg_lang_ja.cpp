#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

// Written by the build from translations/ja.po and ja-help.po.
#include "msg_help_ja.inc"
#include "msg_text_ja.inc"

// Japanese has no label copy: its own rows answer label numbers too, so
// no identifier shows where it has a text.
const char *msg_text_ja(msg_enum msg)
{
   return msg_text_from_rows(NULL, &msg_text_ja_rows, msg);
}

int msg_help_ja(msg_enum msg, char *s, size_t len)
{
   return msg_help_from_table(&msg_help_ja_table, msg, s, len);
}
