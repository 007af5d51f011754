#include "frontend/frontend_driver.h"
#include "vantoro.h"

int main(int argc, char *argv[])
{
   // Every path inside is UTF-8; the runtime's vector is not.
   int count = 0;
   char **utf8 = frontend_win32_utf8_arguments(&count);
   int result = utf8 ? frontend_main(count, utf8) : frontend_main(argc, argv);
   frontend_win32_arguments_free(utf8);
   return result;
}
