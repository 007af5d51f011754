#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

// Written by the build from translations/ru.po.
#include "msg_text_ru.inc"

// Russian has no label copy: its own row answers a label number too.
const char *msg_text_ru(msg_enum msg)
{
   return msg_text_from_rows(NULL, &msg_text_ru_rows, msg);
}
