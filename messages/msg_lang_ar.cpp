#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

// Written by the build from translations/ar.po and ar-help.po.
#include "msg_help_ar.inc"
#include "msg_text_ar.inc"

// Arabic answers every label number as English does, before its own rows;
// the hotkey identifiers are English's constants, so two of them can be
// held at once.
const char *msg_label_ar(msg_enum msg)
{
   return msg_label_en(msg);
}

const char *msg_text_ar(msg_enum msg)
{
   return msg_text_from_rows(msg_label_ar(msg), &msg_text_ar_rows, msg);
}

int msg_help_ar(msg_enum msg, char *s, size_t len)
{
   return msg_help_from_table(&msg_help_ar_table, msg, s, len);
}
