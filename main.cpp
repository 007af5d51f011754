#include "kelora-common/log/log.h"

int main(int argc, char *argv[])
{
   // Log lines go to standard error; "-v" turns on the verbose ones until
   // the command-line parser takes over this job.
   for (int i = 1; i < argc; i++)
      if (argv[i][0] == '-' && argv[i][1] == 'v' && argv[i][2] == '\0')
         *log_verbosity_flag() = true;
   log_info("[Vantoro]: starting.\n");
   return 0;
}
