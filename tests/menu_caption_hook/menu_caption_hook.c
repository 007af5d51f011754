/* A window hook that a test sets on the running program's thread: Windows
   loads this library into the program, where the hook reads the caption
   of the window menu's first item when the test sends it the message
   below, and leaves it in shared memory the test created. Menus can be
   read only inside the process that owns them. */
#include <windows.h>

#define MENU_CAPTION_MESSAGE L"vantoro_test_menu_caption"
#define MENU_CAPTION_MEMORY  L"vantoro_test_menu_caption"
#define MENU_CAPTION_CHARS   64

__declspec(dllexport) LRESULT CALLBACK menu_caption_hook(int code, WPARAM wparam, LPARAM lparam)
{
   const CWPSTRUCT *call = (const CWPSTRUCT *)lparam;
   if (code == HC_ACTION && call && call->message == RegisterWindowMessageW(MENU_CAPTION_MESSAGE))
   {
      HANDLE memory = OpenFileMappingW(FILE_MAP_WRITE, FALSE, MENU_CAPTION_MEMORY);
      if (memory)
      {
         wchar_t *caption = (wchar_t *)MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, 0);
         if (caption)
         {
            HMENU menu = GetMenu(call->hwnd);
            if (!menu || GetMenuStringW(menu, 0, caption, MENU_CAPTION_CHARS, MF_BYPOSITION) <= 0)
               lstrcpyW(caption, L"(no menu)");
            UnmapViewOfFile(caption);
         }
         CloseHandle(memory);
      }
   }
   return CallNextHookEx(NULL, code, wparam, lparam);
}
