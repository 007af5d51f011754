/*
 * Asks Windows for the user's morning or afternoon marker and converts it to UTF-8 in the caller's
 * buffer.
 */
#include "kelora-common/time/local_time.h"

#include <windows.h>

#include <stdlib.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/encodings/utf.h"

bool local_time_day_period(bool afternoon, char *out, size_t size)
{
   if (!out || !size)
      return false;
   *out = '\0';
   wchar_t wide[80];
   if (!GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, afternoon ? LOCALE_S2359 : LOCALE_S1159, wide,
                        sizeof(wide) / sizeof(wide[0])))
      return false;
   // A locale without markers answers an empty text, which stays empty.
   char *text = wide_to_utf8_alloc(wide);
   // Without a converted text, out keeps the empty text set above and the result is still true.
   if (text)
      strlcpy(out, text, size);
   free(text);
   return true;
}
