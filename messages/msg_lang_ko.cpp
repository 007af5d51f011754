#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"

// Korean rows go here, as {number, text} in msg_rows_dense; until then every
// number falls back to English.
static const msg_text_rows msg_text_ko_rows = {0, 0, NULL};

// No Korean help yet: every number takes the default path.
constinit const msg_help_table msg_help_ko_table = {};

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
