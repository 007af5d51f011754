#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

// Written by the build from translations/ko.po and ko-help.po.
#include "msg_help_ko.inc"
#include "msg_text_ko.inc"

// Korean answers every label number as English does, before its own rows;
// the hotkey identifiers are English's constants, so two of them can be
// held at once.
const char *msg_label_ko(msg_enum msg)
{
   return msg_label_en(msg);
}

const char *msg_text_ko(msg_enum msg)
{
   return msg_text_from_rows(msg_label_ko(msg), &msg_text_ko_rows, msg);
}

int msg_help_ko(msg_enum msg, char *s, size_t len)
{
   return msg_help_from_table(&msg_help_ko_table, msg, s, len);
}
