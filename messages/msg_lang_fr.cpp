#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"

// French rows go here, as {number, text} in msg_rows_dense; until then every
// number falls back to English.
static const msg_text_rows msg_text_fr_rows = {0, 0, NULL};

const char *msg_text_fr(msg_enum msg)
{
   return msg_text_from_rows(NULL, &msg_text_fr_rows, msg);
}
