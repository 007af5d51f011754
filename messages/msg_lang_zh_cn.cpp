#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"

// Simplified Chinese rows go here, as {number, text} in msg_rows_dense; until then every
// number falls back to English.
static const msg_text_rows msg_text_zh_cn_rows = {0, 0, NULL};

// No Simplified Chinese help yet: every number takes the default path.
constinit const msg_help_table msg_help_zh_cn_table = {};

const char *msg_text_zh_cn(msg_enum msg)
{
   return msg_text_from_rows(NULL, &msg_text_zh_cn_rows, msg);
}

int msg_help_zh_cn(msg_enum msg, char *s, size_t len)
{
   return msg_help_from_table(&msg_help_zh_cn_table, msg, s, len);
}
