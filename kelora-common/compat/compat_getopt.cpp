#include "kelora-common/compat/compat_getopt.h"

#include <string.h>

#include <algorithm>

int compat_optind;
char *compat_optarg;
int compat_optopt;

// Letters still to come from a cluster such as "-abc": the element index
// they belong to and the next letter.
static int cluster_index;
static char *cluster_next;

// The end of the vector: its NULL element or argc, whichever comes first.
static int vector_end(int argc, char *argv[], int from)
{
   int i = from;
   while (i < argc && argv[i])
      i++;
   return i;
}

static bool is_long_element(const char *e)
{
   return e[0] == '-' && e[1] == '-';
}

static bool is_short_element(const char *e)
{
   return e[0] == '-' && e[1] != '-';
}

static int scan_long(int end, char *argv[], const struct option *long_options)
{
   compat_optopt = 0;
   const char *name = argv[compat_optind] + 2;
   const struct option *row = long_options;
   while (row && row->name && strcmp(row->name, name) != 0)
      row++;
   if (!row || !row->name)
      return '?';
   if (row->has_arg)
   {
      if (compat_optind + 1 >= end)
         return '?';
      compat_optarg = argv[compat_optind + 1];
      compat_optind += 2;
   }
   else
      compat_optind += 1;
   if (row->flag)
   {
      *row->flag = row->val;
      return 0;
   }
   return row->val;
}

static int scan_short(int end, char *argv[], const char *short_options, char *letter_at)
{
   char letter = *letter_at;
   char *rest = letter_at + 1;
   compat_optopt = (unsigned char)letter;
   const char *known = (letter && letter != ':') ? strchr(short_options, letter) : NULL;
   if (known && known[1] == ':')
   {
      if (*rest)
      {
         compat_optarg = rest;
         compat_optind += 1;
         return letter;
      }
      compat_optarg = compat_optind + 1 < end ? argv[compat_optind + 1] : NULL;
      // With the argument missing, optind stops at the end of the vector
      // rather than past it.
      compat_optind = std::min(compat_optind + 2, end);
      return compat_optarg ? letter : '?';
   }
   // A lone "-" has the terminator for its letter: an unknown option.
   if (letter && *rest)
   {
      cluster_index = compat_optind;
      cluster_next = rest;
   }
   else
      compat_optind += 1;
   return known ? letter : '?';
}

int compat_getopt_long(int argc, char *argv[], const char *short_options, const struct option *long_options)
{
   if (compat_optind <= 0)
   {
      compat_optind = 1;
      cluster_next = NULL;
   }
   if (argc < 2 || compat_optind >= argc)
      return -1;
   int end = vector_end(argc, argv, compat_optind);
   compat_optarg = NULL;

   if (cluster_next && cluster_index == compat_optind && compat_optind < end)
   {
      char *letter_at = cluster_next;
      cluster_next = NULL;
      return scan_short(end, argv, short_options, letter_at);
   }
   cluster_next = NULL;

   int found = compat_optind;
   while (found < end && !is_short_element(argv[found]) && !is_long_element(argv[found]))
      found++;
   if (found == end)
      return -1;

   // Operands before the option go to the end of the vector, in their own
   // order, so that options are all met first.
   if (found != compat_optind)
      std::rotate(argv + compat_optind, argv + found, argv + end);

   if (is_long_element(argv[compat_optind]))
      return scan_long(end, argv, long_options);
   return scan_short(end, argv, short_options, argv[compat_optind] + 1);
}
