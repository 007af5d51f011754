/*
 * Swallows printf-style calls; the variable arguments are never read or formatted.
 */
#include "kelora-common/log/log_discard.h"

void log_discard(const char *format, ...)
{
   (void)format;
}
