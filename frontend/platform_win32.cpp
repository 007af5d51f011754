#include "frontend/frontend_defaults.h"

#include <stdio.h>
#include <windows.h>

#include "frontend/frontend_driver.h"

#include "kelora-common/compat/compat_strl.h"

// The layout beside the program; the other entries stay empty here.
static const struct
{
   enum default_directory dir;
   const char *path;
} frontend_win32_directories[] = {
   {DEFAULT_DIR_ASSETS, ":\\assets"},
   {DEFAULT_DIR_AUDIO_FILTER, ":\\filters\\audio"},
   {DEFAULT_DIR_VIDEO_FILTER, ":\\filters\\video"},
   {DEFAULT_DIR_CHEATS, ":\\cheats"},
   {DEFAULT_DIR_DATABASE, ":\\database\\kedb"},
   {DEFAULT_DIR_CURSOR, ":\\database\\cursors"},
   {DEFAULT_DIR_PLAYLIST, ":\\playlists"},
   {DEFAULT_DIR_RECORD_CONFIG, ":\\config\\record"},
   {DEFAULT_DIR_RECORD_OUTPUT, ":\\recordings"},
   {DEFAULT_DIR_MENU_CONFIG, ":\\config"},
   {DEFAULT_DIR_REMAP, ":\\config\\remaps"},
   {DEFAULT_DIR_WALLPAPERS, ":\\assets\\wallpapers"},
   {DEFAULT_DIR_THUMBNAILS, ":\\thumbnails"},
   {DEFAULT_DIR_OVERLAY, ":\\overlays"},
   {DEFAULT_DIR_CORE, ":\\cores"},
   {DEFAULT_DIR_CORE_INFO, ":\\info"},
   {DEFAULT_DIR_AUTOCONFIG, ":\\autoconfig"},
   {DEFAULT_DIR_SHADER, ":\\shaders"},
   {DEFAULT_DIR_CORE_ASSETS, ":\\downloads"},
   {DEFAULT_DIR_SCREENSHOT, ":\\screenshots"},
   {DEFAULT_DIR_SRAM, ":\\saves"},
   {DEFAULT_DIR_SAVESTATE, ":\\states"},
   {DEFAULT_DIR_SYSTEM, ":\\system"},
};

void frontend_win32_fill_default_directories(struct frontend_defaults *defaults)
{
   for (const auto &entry : frontend_win32_directories)
      strlcpy(defaults->dirs[entry.dir], entry.path, sizeof(defaults->dirs[entry.dir]));
}

static void frontend_win32_get_env_settings(int *argc, char *argv[], void *args, void *params_data)
{
   (void)argc;
   (void)argv;
   (void)args;
   (void)params_data;
   frontend_win32_fill_default_directories(frontend_defaults_ptr());
}

// Scaled displays would otherwise stretch the window's pixels.
static void frontend_win32_init(void *data)
{
   (void)data;
   HMODULE user32 = GetModuleHandleW(L"User32.dll");
   if (!user32)
      user32 = GetModuleHandleW(NULL);
   auto is_aware = (BOOL(WINAPI *)(void))(void *)GetProcAddress(user32, "IsProcessDPIAware");
   auto set_aware = (BOOL(WINAPI *)(void))(void *)GetProcAddress(user32, "SetProcessDPIAware");
   if (is_aware && !is_aware() && set_aware)
      set_aware();
}

static bool frontend_win32_console_attached;

static bool frontend_win32_has_file_type(DWORD which)
{
   HANDLE handle = GetStdHandle(which);
   return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

static void frontend_win32_attach_console(void)
{
   bool out_ok = frontend_win32_has_file_type(STD_OUTPUT_HANDLE);
   bool err_ok = frontend_win32_has_file_type(STD_ERROR_HANDLE);
   if (out_ok && err_ok)
      return;
   if (!AttachConsole(ATTACH_PARENT_PROCESS))
      AllocConsole();
   if (!out_ok)
      freopen("CONOUT$", "w", stdout);
   if (!err_ok)
      freopen("CONOUT$", "w", stderr);
   frontend_win32_console_attached = true;
}

static void frontend_win32_detach_console(void)
{
   if (!frontend_win32_console_attached)
      return;
   FreeConsole();
   frontend_win32_console_attached = false;
}

const struct frontend_driver frontend_ctx_win32 = {
   frontend_win32_get_env_settings,
   frontend_win32_init,
   NULL,
   NULL,
   NULL,
   frontend_win32_attach_console,
   frontend_win32_detach_console,
   NULL,
   "win32",
};
