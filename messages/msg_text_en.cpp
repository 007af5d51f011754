/*
 * Looks up message texts in constant tables; a label wins over a row, and a number with neither
 * gives msg_null_text, not NULL.
 */
#include "messages/msg_hash.h"

#include "messages/msg_tables.h"

const char *msg_text_from_rows(const char *label, const msg_text_rows *table, msg_enum msg)
{
   if (!msg_text_is_null(label))
      return label;
   const char *text = msg_rows_find(table, msg);
   return text ? text : msg_null_text;
}

const char *msg_text_en(msg_enum msg)
{
   const char *text = msg_rows_find(&msg_label_en_rows, msg);
   // Number 1100 goes to the second table and 2300 to the third.
   if (!text)
      text = msg_rows_find(msg < 1100   ? &msg_text_en_0_1099_rows
                           : msg < 2300 ? &msg_text_en_1100_2299_rows
                                        : &msg_text_en_2300_3589_rows,
                           msg);
   return text ? text : msg_null_text;
}
