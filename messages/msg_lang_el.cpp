#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

// Written by the build from translations/el.po and el-help.po.
#include "msg_help_el.inc"
#include "msg_text_el.inc"

// Greek answers every label number as English does, before its own rows;
// the hotkey identifiers are English's constants, so two of them can be
// held at once.
const char *msg_label_el(msg_enum msg)
{
   return msg_label_en(msg);
}

const char *msg_text_el(msg_enum msg)
{
   return msg_text_from_rows(msg_label_el(msg), &msg_text_el_rows, msg);
}

int msg_help_el(msg_enum msg, char *s, size_t len)
{
   return msg_help_from_table(&msg_help_el_table, msg, s, len);
}
