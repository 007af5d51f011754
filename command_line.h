#ifndef VANTORO_COMMAND_LINE_H
#define VANTORO_COMMAND_LINE_H

#include <stdbool.h>
#include <stddef.h>

#include "run/run_state.h"
#include "run/version.h"

// The command line: two passes around the configuration load, so that the
// options naming configuration files act before the file is read and every
// other option wins over what the file says.

enum
{
   COMMAND_LINE_MAX_PORTS = 16
};


// Parses an argument vector (the vector's operands are moved behind its
// options). Help, version and features end the process with code 0; a bad
// option raises the fatal start-up error "vantoro_parse_input()", so it
// runs inside an armed start-up.
void vantoro_parse_input(int argc, char *argv[]);

void runloop_print_usage(const char *program);
void runloop_print_version(void);
void runloop_print_features(void);
// Kind 2 writes the compiler line; other kinds write nothing. Returns 0.
int runloop_compiler_string(int kind, char *buffer, size_t size);

#endif
