#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

// Written by the build from translations/it.po and it-help.po.
#include "msg_help_it.inc"
#include "msg_text_it.inc"

// Italian has no label copy: its own row answers a label number too.
const char *msg_text_it(msg_enum msg)
{
   return msg_text_from_rows(NULL, &msg_text_it_rows, msg);
}

int msg_help_it(msg_enum msg, char *s, size_t len)
{
   return msg_help_from_table(&msg_help_it_table, msg, s, len);
}
