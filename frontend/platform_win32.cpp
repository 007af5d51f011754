/*
 * Answers the platform driver's questions on Windows and applies its process-wide settings.
 * get_env_settings loads the system libraries on its first call; on each call it brings desktop
 * composition in line with the settings and fills the defaults record. The library handles, the
 * function pointer taken from the shell and a few flags are shared static state, used without
 * locking. The version, processor and power queries first read a Windows structure, then hand it
 * to a separate function that turns it into text or an enum value.
 */
#include "frontend/platform_win32.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <shellapi.h>

#include "config/configuration.h"
#include "frontend/frontend_defaults.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/dynamic/dylib.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/log/log.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

// The layout beside the program; the other entries stay empty here.
static const struct
{
   // Index into the dirs array of the defaults record.
   enum default_directory dir;
   // Copied with its leading colon; nothing here expands it into a full path.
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

// Directories without a row in the table keep what they held; a path longer than its slot would be
// cut by strlcpy.
void frontend_win32_fill_default_directories(struct frontend_defaults *defaults)
{
   for (const auto &entry : frontend_win32_directories)
      strlcpy(defaults->dirs[entry.dir], entry.path, sizeof(defaults->dirs[entry.dir]));
}

// Process state: the shell and composition libraries, loaded once.
static dylib_handle frontend_win32_shell;
// Used for multimedia scheduling at load time and later for each change of composition.
static dylib_handle frontend_win32_dwm;
typedef void(WINAPI *drag_accept_files_t)(HWND, BOOL);
// Points into shell32.dll, so it must be cleared whenever that library is released.
static drag_accept_files_t frontend_win32_drag_accept;
// Set after the first load attempt even when a library was missing, so neither the loading nor the
// atexit registration is repeated.
static bool frontend_win32_set_up;
// The setting last handed to DWM. It starts false, so a setting of false causes no call at all.
static bool frontend_win32_composition_disabled;
// Tells detach_console that attach_console went past its early return, so a console the process
// had from elsewhere is not freed.
static bool frontend_win32_console_attached;

// Can run more than once: released handles become NULL and are skipped the next time. The set-up
// flag stays true, so a later get_env_settings does not load the libraries again.
void frontend_win32_free_libraries(void)
{
   dylib_handle *handles[] = {&frontend_win32_shell, &frontend_win32_dwm};
   for (dylib_handle *handle : handles)
   {
      if (*handle && !dylib_close(*handle))
         log_error("[Win32]: Could not release a system library: %s\n", dylib_error() ? dylib_error() : "");
      *handle = NULL;
   }
   frontend_win32_drag_accept = NULL;
}

bool frontend_win32_drag_accept_files(void *window, bool accept)
{
   if (!frontend_win32_drag_accept)
      return false;
   frontend_win32_drag_accept((HWND)window, accept ? TRUE : FALSE);
   return true;
}

static void frontend_win32_load_libraries(void)
{
   // Registering before the loads does no harm, since the handler skips handles that are still
   // NULL.
   atexit(frontend_win32_free_libraries);
   frontend_win32_shell = dylib_load("shell32.dll");
   if (!frontend_win32_shell)
      log_warn("Did not find shell32.dll.\n");
   frontend_win32_dwm = dylib_load("dwmapi.dll");
   if (!frontend_win32_dwm)
      log_warn("Did not find dwmapi.dll.\n");
   if (frontend_win32_shell)
      frontend_win32_drag_accept = (drag_accept_files_t)dylib_symbol(frontend_win32_shell, "DragAcceptFiles");
   // Looked up at run time, so a system without this export merely skips the step.
   typedef HRESULT(WINAPI * mmcss_t)(BOOL);
   mmcss_t mmcss = frontend_win32_dwm ? (mmcss_t)dylib_symbol(frontend_win32_dwm, "DwmEnableMMCSS") : NULL;
   if (mmcss)
   {
      log_info("Setting multimedia scheduling for DWM.\n");
      mmcss(TRUE);
   }
   frontend_win32_set_up = true;
}

// Calls DWM only when the setting differs from the last one applied. With the setting true and the
// stored flag false, it passes 0 to disable composition and stores true; the next call finds both
// equal and returns.
static void frontend_win32_apply_composition(void)
{
   const struct settings *settings = config_get_ptr();
   if (!settings || !frontend_win32_dwm ||
       settings->bools.video_disable_composition == frontend_win32_composition_disabled)
      return;
   typedef HRESULT(WINAPI * composition_t)(UINT);
   auto composition = (composition_t)dylib_symbol(frontend_win32_dwm, "DwmEnableComposition");
   if (!composition)
   {
      log_error("Did not find DwmEnableComposition ...\n");
      return;
   }
   if (composition(!settings->bools.video_disable_composition) < 0)
      log_error("Failed to set composition state ...\n");
   // Stored even after a failed call, so a refused change is logged once and not tried again until
   // the setting changes.
   frontend_win32_composition_disabled = settings->bools.video_disable_composition;
}

static void frontend_win32_get_env_settings(int *, char *[], void *, void *)
{
   if (!frontend_win32_set_up)
      frontend_win32_load_libraries();
   // Outside the first-call test, so a changed setting takes effect on the next call.
   frontend_win32_apply_composition();
   struct frontend_defaults *defaults = frontend_defaults_ptr();
   frontend_win32_fill_default_directories(defaults);
   // These come from the driver table at the end of the file. It names no set_performance_mode, so
   // that pointer is copied as NULL.
   defaults->attach_console = frontend_ctx_win32.attach_console;
   defaults->detach_console = frontend_ctx_win32.detach_console;
   defaults->set_performance_mode = frontend_ctx_win32.set_performance_mode;
}

// Scaled displays would otherwise stretch the window's pixels.
static void frontend_win32_init(void *)
{
   // GetModuleHandleW takes no reference on the module, so nothing has to be released afterwards.
   HMODULE user32 = GetModuleHandleW(L"User32.dll");
   if (!user32)
      user32 = GetModuleHandleW(NULL);
   typedef BOOL(WINAPI * dpi_t)(void);
   // Both functions are resolved by name, because systems before Windows Vista lack them; there
   // the step is skipped. Awareness has to be set before the process creates windows.
   auto is_aware = (dpi_t)(void *)GetProcAddress(user32, "IsProcessDPIAware");
   auto set_aware = (dpi_t)(void *)GetProcAddress(user32, "SetProcessDPIAware");
   if (is_aware && !is_aware() && set_aware)
      set_aware();
}

// frontend_win32_version_name compares this text with "x64", so the spelling matters beyond
// display. An empty result makes the system name leave the processor out; ARM64 has its own
// Windows constant and lands there.
const char *frontend_win32_arch_text(WORD processor_architecture)
{
   switch (processor_architecture)
   {
      case PROCESSOR_ARCHITECTURE_ARM:
         return "ARM";
      case PROCESSOR_ARCHITECTURE_INTEL:
         return "x86";
      case PROCESSOR_ARCHITECTURE_AMD64:
         return "x64";
      default:
         return "";
   }
}

enum frontend_architecture frontend_win32_architecture(WORD processor_architecture)
{
   switch (processor_architecture)
   {
      case PROCESSOR_ARCHITECTURE_INTEL:
         return FRONTEND_ARCH_X86;
      case PROCESSOR_ARCHITECTURE_AMD64:
         return FRONTEND_ARCH_X86_64;
      case PROCESSOR_ARCHITECTURE_ARM:
         return FRONTEND_ARCH_ARM;
      default:
         return FRONTEND_ARCH_NONE;
   }
}

// Returns either a literal or buffer, so the result must not outlive buffer. A known major version
// with an unlisted minor gives an empty name, while an unlisted major is written out as numbers.
static const char *frontend_win32_version_name(const OSVERSIONINFOEXW *v, const char *arch, bool server_r2,
                                               char *buffer, size_t size)
{
   bool server = v->wProductType != VER_NT_WORKSTATION;
   unsigned major = v->dwMajorVersion;
   unsigned minor = v->dwMinorVersion;
   switch (major)
   {
      case 4:
         // Windows 95 and NT 4.0 both report 4.0; only the platform id separates them.
         if (minor == 0)
            return v->dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? "Windows 95"
                   : v->dwPlatformId == VER_PLATFORM_WIN32_NT    ? "Windows NT 4.0"
                                                                 : "Unknown";
         if (minor == 10)
            return "Windows 98";
         if (minor == 90)
            return "Windows ME";
         return "";
      case 5:
         if (minor == 0)
            return "Windows 2000";
         if (minor == 1)
            return "Windows XP";
         if (minor == 2)
         {
            if (server)
               return server_r2 ? "Windows Server 2003 R2" : "Windows Server 2003";
            // The 64-bit edition of XP shares version 5.2 with Server 2003, hence the look at the
            // processor.
            return strcmp(arch, "x64") == 0 ? "Windows XP" : "";
         }
         return "";
      case 6:
         switch (minor)
         {
            case 0:
               return server ? "Windows Server 2008" : "Windows Vista";
            case 1:
               return server ? "Windows Server 2008 R2" : "Windows 7";
            case 2:
               return server ? "Windows Server 2012" : "Windows 8";
            case 3:
               return server ? "Windows Server 2012 R2" : "Windows 8.1";
            default:
               return "";
         }
      // Windows 11 also reports major version 10 and gets the same name; the build number added by
      // the caller tells them apart.
      case 10:
         return server ? "Windows Server 2016" : "Windows 10";
      default:
         snprintf(buffer, size, "Windows %i.%i", (int)major, (int)minor);
         return buffer;
   }
}

// Assembles name, processor, build and service pack, for example "Windows 7 x64 Build 7601 Service
// Pack 1". Each part is appended within size, so a short buffer cuts the end off.
void frontend_win32_os_name(char *name, size_t size, const OSVERSIONINFOEXW *version, const char *arch, bool server_r2)
{
   char numbered[32];
   // Windows 95 keeps its version in the upper half of the build number: 0x040003B6 & 0xFFFF
   // leaves 0x3B6, which is 950. NT 4.0 builds fit in the lower half and are unchanged.
   unsigned long build = version->dwBuildNumber;
   if (version->dwMajorVersion == 4 && version->dwMinorVersion == 0)
      build &= 0xFFFF;
   strlcpy(name, frontend_win32_version_name(version, arch, server_r2, numbered, sizeof(numbered)), size);
   if (*arch)
   {
      strlcat(name, " ", size);
      strlcat(name, arch, size);
   }
   char tail[64];
   snprintf(tail, sizeof(tail), " Build %lu", build);
   strlcat(name, tail, size);
   if (version->szCSDVersion[0])
   {
      char pack[sizeof(version->szCSDVersion)];
      WideCharToMultiByte(CP_UTF8, 0, version->szCSDVersion, -1, pack, sizeof(pack), NULL, NULL);
      strlcat(name, " ", size);
      strlcat(name, pack, size);
   }
}

// GetVersionEx answers 6.2 on every later system unless the program's
// manifest names them; the kernel's own query tells the truth.
static void frontend_win32_read_version(OSVERSIONINFOEXW *version)
{
   memset(version, 0, sizeof(*version));
   // Both queries read this size to learn which structure they were given, so it must be set
   // before either call.
   version->dwOSVersionInfoSize = sizeof(*version);
   typedef LONG(WINAPI * rtl_get_version_t)(OSVERSIONINFOEXW *);
   // ntdll.dll is mapped into every Windows process, so its handle is available without loading
   // it.
   auto rtl_get_version = (rtl_get_version_t)(void *)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
   if (!rtl_get_version || rtl_get_version(version) != 0)
      GetVersionExW((OSVERSIONINFOW *)version);
}

// Each output is optional: frontend_driver_os_version passes no name buffer and gets only the
// numbers.
static void frontend_win32_get_os(char *name, size_t size, int *major, int *minor)
{
   SYSTEM_INFO info = {};
   // A 32-bit process on 64-bit x86 Windows is told x86 here, so the text follows the program
   // rather than the machine.
   GetSystemInfo(&info);
   OSVERSIONINFOEXW version;
   frontend_win32_read_version(&version);
   if (major)
      *major = (int)version.dwMajorVersion;
   if (minor)
      *minor = (int)version.dwMinorVersion;
   if (name && size)
      frontend_win32_os_name(name, size, &version, frontend_win32_arch_text(info.wProcessorArchitecture),
                             GetSystemMetrics(SM_SERVERR2) != 0);
}

static enum frontend_architecture frontend_win32_get_architecture(void)
{
   SYSTEM_INFO info = {};
   GetSystemInfo(&info);
   return frontend_win32_architecture(info.wProcessorArchitecture);
}

// The order of the tests decides. An unknown battery flag of 255 contains 0x80 and so counts as no
// battery, and charging wins over mains power. Mains power without charging counts as charged at
// whatever level. An unknown percentage (255) becomes 0, and an unknown lifetime (all bits set)
// becomes -1 seconds. Both output pointers are written without a test.
enum frontend_powerstate frontend_win32_powerstate(const SYSTEM_POWER_STATUS *status, int *seconds, int *percent)
{
   enum frontend_powerstate state;
   if (status->BatteryFlag & 0x80)
      state = FRONTEND_POWERSTATE_NO_SOURCE;
   else if (status->BatteryFlag & 0x08)
      state = FRONTEND_POWERSTATE_CHARGING;
   else if (status->ACLineStatus == 1)
      state = FRONTEND_POWERSTATE_CHARGED;
   else
      state = FRONTEND_POWERSTATE_ON_POWER_SOURCE;
   *percent = status->BatteryLifePercent == 255 ? 0 : (int)status->BatteryLifePercent;
   *seconds = (int)status->BatteryLifeTime;
   return state;
}

// On failure seconds and percent stay as the caller left them.
static enum frontend_powerstate frontend_win32_get_powerstate(int *seconds, int *percent)
{
   SYSTEM_POWER_STATUS status = {};
   if (!GetSystemPowerStatus(&status))
      return FRONTEND_POWERSTATE_NONE;
   return frontend_win32_powerstate(&status, seconds, percent);
}

// Each drive a row; the load-content list names its rows so that they
// open in the core-detecting browser.
static int frontend_win32_parse_drive_list(void *data, bool load_content)
{
   struct file_list *list = (struct file_list *)data;
   // Bit 0 stands for A:, so bit 2 gives 'A' + 2 and the path "C:\".
   DWORD drives = GetLogicalDrives();
   const char *label = load_content ? msg_label_en(MSG_DRIVE_LABEL) : "";
   for (unsigned i = 0; i < 32; i++)
   {
      // The list grows only for a drive that exists; if it cannot grow, that drive is left out and
      // the loop goes on.
      if (!(drives & (1u << i)) || !file_list_grow(list))
         continue;
      char path[4] = {(char)('A' + i), ':', '\\', '\0'};
      // list->size as the position puts the row behind those already in the list.
      file_list_put_entry(list, (unsigned)list->size, path, label, FILE_TYPE_DIRECTORY, 0, 0);
   }
   return 0;
}

static uint64_t frontend_win32_get_total_mem(void)
{
   MEMORYSTATUSEX status = {};
   // Windows rejects the call unless the length is set; the zeroed structure then makes the answer
   // 0.
   status.dwLength = sizeof(status);
   GlobalMemoryStatusEx(&status);
   return status.ullTotalPhys;
}

static uint64_t frontend_win32_get_free_mem(void)
{
   MEMORYSTATUSEX status = {};
   status.dwLength = sizeof(status);
   GlobalMemoryStatusEx(&status);
   // With 16 GB installed and 10 GB available this gives 6 GB.
   return status.ullTotalPhys - status.ullAvailPhys;
}

static bool frontend_win32_has_file_type(DWORD which)
{
   HANDLE handle = GetStdHandle(which);
   // A stream redirected to a file or pipe has a known type and passes; a missing handle does not.
   return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

static void frontend_win32_attach_console(void)
{
   bool out_ok = frontend_win32_has_file_type(STD_OUTPUT_HANDLE);
   bool err_ok = frontend_win32_has_file_type(STD_ERROR_HANDLE);
   if (out_ok && err_ok)
      return;
   // Attaching fails when the parent process has no console, for instance after a start from the
   // desktop; a new one is opened then.
   if (!AttachConsole(ATTACH_PARENT_PROCESS))
      AllocConsole();
   // Only a stream without a destination is reopened, so with stderr redirected to a file, stdout
   // goes to the console and stderr stays in its file.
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

// Operations not named here, such as restart or watch_paths, are NULL, which callers read as
// unsupported. The entries must keep the order of the struct's members, as C++ demands of
// designated initializers.
const struct frontend_driver frontend_ctx_win32 = {
   .get_env_settings = frontend_win32_get_env_settings,
   .init = frontend_win32_init,
   .get_os = frontend_win32_get_os,
   .get_architecture = frontend_win32_get_architecture,
   .get_powerstate = frontend_win32_get_powerstate,
   .parse_drive_list = frontend_win32_parse_drive_list,
   .get_total_mem = frontend_win32_get_total_mem,
   .get_free_mem = frontend_win32_get_free_mem,
   .attach_console = frontend_win32_attach_console,
   .detach_console = frontend_win32_detach_console,
   .ident = "win32",
};

// Writes *argc only on success, so a caller that gets NULL still has its old count.
char **frontend_win32_utf8_arguments(int *argc)
{
   int count = 0;
   wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
   if (!wide)
      return NULL;
   // The extra zeroed element ends the vector. Zeroing the rest also lets a half-filled vector be
   // freed, because it ends at the first argument that failed.
   char **argv = (char **)calloc((size_t)count + 1, sizeof(*argv));
   bool ok = argv != NULL;
   for (int i = 0; ok && i < count; i++)
   {
      // An empty argument ("") stays an argument.
      argv[i] = *wide[i] ? wide_to_utf8_alloc(wide[i]) : strdup("");
      ok = argv[i] != NULL;
   }
   // CommandLineToArgvW returns one block for the pointers and their texts, so this single call
   // frees it, whether or not the conversion worked.
   LocalFree(wide);
   if (!ok)
   {
      frontend_win32_arguments_free(argv);
      return NULL;
   }
   *argc = count;
   return argv;
}

// Stops at the first NULL element and accepts a NULL vector, which the failure path above passes
// when calloc fails.
void frontend_win32_arguments_free(char **argv)
{
   for (char **arg = argv; arg && *arg; arg++)
      free(*arg);
   free(argv);
}
