#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

// Written by the build from translations/pl.po.
#include "msg_text_pl.inc"

// Polish has no label copy: its own row answers a label number too.
const char *msg_text_pl(msg_enum msg)
{
   return msg_text_from_rows(NULL, &msg_text_pl_rows, msg);
}
