#include "kelora-common/string/word_wrap.h"

#include <string.h>

char *word_wrap(char *destination, const char *text, int line_width, bool count_characters)
{
   // Only spaces change, byte for byte, so the wrap works in place.
   memmove(destination, text, strlen(text) + 1);
   if (line_width <= 0)
      return destination;

   char *cursor = destination;
   for (;;)
   {
      char *line_start = cursor;
      int column = 1;
      while (column <= line_width)
      {
         if (*cursor == '\0')
            return destination;
         bool line_feed = *cursor == '\n';
         int length = 1;
         while (((unsigned char)cursor[length] & 0xC0) == 0x80)
            length++;
         cursor += length;
         column += count_characters ? 1 : length;
         if (line_feed)
         {
            // The line feed is the first column of the line it starts.
            column = 2;
            line_start = cursor;
         }
      }
      if (*cursor == '\0')
         return destination;
      if (*cursor == ' ')
      {
         *cursor++ = '\n';
         continue;
      }
      for (char *space = cursor; space > line_start;)
      {
         if (*--space == ' ')
         {
            *space = '\n';
            cursor = space + 1;
            break;
         }
      }
   }
}
