#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

// Written by the build from translations/pt_pt.po and pt_pt-help.po.
#include "msg_help_pt_pt.inc"
#include "msg_text_pt_pt.inc"

// European Portuguese has no label copy: its own row answers a label number
// too.
const char *msg_text_pt_pt(msg_enum msg)
{
   return msg_text_from_rows(NULL, &msg_text_pt_pt_rows, msg);
}

int msg_help_pt_pt(msg_enum msg, char *s, size_t len)
{
   return msg_help_from_table(&msg_help_pt_pt_table, msg, s, len);
}
