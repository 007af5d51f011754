#ifndef KELORA_COMMON_LOG_LOG_DISCARD_H
#define KELORA_COMMON_LOG_LOG_DISCARD_H

// A printf-style log entry that prints nothing: trace messages of the
// achievements client go through it.
void log_discard(const char *format, ...);

#endif
