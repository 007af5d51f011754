#ifndef KELORA_COMMON_COMPAT_COMPAT_GETOPT_H
#define KELORA_COMMON_COMPAT_COMPAT_GETOPT_H

// The runtime's <getopt.h> (also pulled in by <unistd.h>) has a scanner of
// its own under the same names; never include it. The names below are
// mapped onto this module's scanner, so both orders of inclusion still
// reach ours.

// mingw's <getopt.h> guards its long-option row with this name; taking the
// guard keeps a later <getopt.h> from declaring the row a second time. Its
// row has the same layout, so one included earlier serves as well.
#ifndef __GETOPT_LONG_H__
#define __GETOPT_LONG_H__
// One long option; a table of them ends with a row whose name is NULL.
struct option
{
   const char *name; // without the leading "--"
   int has_arg;      // non-zero: the next element is the option's argument
   int *flag;        // when not NULL, val is stored here and 0 returned
   int val;
};
#endif

// Index of the next element of the argument vector to examine; setting it
// to 0 restarts a scan.
extern int compat_optind;
// Argument of the option last returned (points into the vector), or NULL.
extern char *compat_optarg;

// The letter of the option that the last '?' answered; 0 for a long
// option, whose element argv[optind] then still is.
extern int compat_optopt;

// Returns the next option, -1 when none is left (optind then indexes the
// first remaining operand) or '?' for an unknown option or a missing
// argument. Operands are moved behind the options as the scan goes on.
// "--name=value" is not recognised: the value must be the next element.
int compat_getopt_long(int argc, char *argv[], const char *short_options, const struct option *long_options);

#define getopt_long compat_getopt_long
#define optind      compat_optind
#define optarg      compat_optarg
#define optopt      compat_optopt

#endif
