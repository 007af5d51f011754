#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

// Written by the build from translations/vi.po and vi-help.po.
#include "msg_help_vi.inc"
#include "msg_text_vi.inc"

// Vietnamese has no label copy: its own row answers a label number too.
const char *msg_text_vi(msg_enum msg)
{
   return msg_text_from_rows(NULL, &msg_text_vi_rows, msg);
}

int msg_help_vi(msg_enum msg, char *s, size_t len)
{
   return msg_help_from_table(&msg_help_vi_table, msg, s, len);
}
