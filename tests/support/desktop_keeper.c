/* Keeps the test run's Wine desktop in use from the start of the run to its
 * end (scripts/test.sh starts it; the end of the run's wineserver ends it).
 * Wine closes a desktop that no program has used for a second, and the next
 * program that needs one starts the desktop's process again, handing it its
 * own standard error: the test that happened to start it then seemed to
 * run until the desktop closed again, minutes later. */
#include <stdio.h>
#include <windows.h>

int main(void)
{
   /* Starts the desktop's process if it is not up, and waits for it. */
   if (!GetDesktopWindow())
      return 1;
   /* A window that is never shown makes this thread one of its users. */
   HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, GetModuleHandleA(NULL), NULL);
   if (!window)
      return 1;
   printf("ready\n");
   fflush(stdout);
   MSG msg;
   while (GetMessageA(&msg, NULL, 0, 0) > 0)
      DispatchMessageA(&msg);
   return 0;
}
