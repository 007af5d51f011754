#ifndef GFX_DISPLAY_SERVERS_DISPSERV_WIN32_H
#define GFX_DISPLAY_SERVERS_DISPSERV_WIN32_H

struct ITaskbarList3;

// The "win32" display server's taskbar interface, made by its init and
// released by its destroy (NULL while none): the tests put a recording
// one in its place.
struct ITaskbarList3 **dispserv_win32_taskbar(void);

#endif
