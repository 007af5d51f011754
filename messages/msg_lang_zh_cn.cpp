#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

// Written by the build from translations/zh_cn.po and zh_cn-help.po.
#include "msg_help_zh_cn.inc"
#include "msg_text_zh_cn.inc"

// Simplified Chinese has no label copy: its own rows answer label numbers
// too, and it never falls back to the Traditional table.
const char *msg_text_zh_cn(msg_enum msg)
{
   return msg_text_from_rows(NULL, &msg_text_zh_cn_rows, msg);
}

int msg_help_zh_cn(msg_enum msg, char *s, size_t len)
{
   return msg_help_from_table(&msg_help_zh_cn_table, msg, s, len);
}
