#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

// Written by the build from translations/zh_tw.po and zh_tw-help.po.
#include "msg_help_zh_tw.inc"
#include "msg_text_zh_tw.inc"

// Traditional Chinese has no label copy: its own rows answer label numbers
// too, and it never falls back to the Simplified table.
const char *msg_text_zh_tw(msg_enum msg)
{
   return msg_text_from_rows(NULL, &msg_text_zh_tw_rows, msg);
}

int msg_help_zh_tw(msg_enum msg, char *s, size_t len)
{
   return msg_help_from_table(&msg_help_zh_tw_table, msg, s, len);
}
