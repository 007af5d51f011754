// Doubles of what netplay asks of the rest of the program in the native
// build (the core's system information is program_state.cpp's): the
// content's CRC, the autosave locks, the menu's password dialog (there is
// no menu: it cannot open), the save file's backup, the frame runner and
// the port mapping (no task queue runs: it is refused).
// The platform's sockets are a stand-in that the netplay target replaces;
// on its own it connects to nothing.
#include "content/autosave.h"
#include "content/content.h"
#include "content/save_ram.h"
#include "core/core.h"
#include "menu/menu_dialog.h"
#include "network/netplay/netplay_platform.h"
#include "network/netplay/netplay_port_mapping.h"
#include "network/netplay/netplay_session.h"
#include "runloop.h"
#include "runloop_check_state.h"
#include "runloop_iterate.h"

uint32_t content_get_crc(void)
{
   return 0;
}

void autosave_lock_all(void)
{
}

void autosave_unlock_all(void)
{
}

bool menu_line_input_start(const struct menu_line_input_request *request)
{
   (void)request;
   return false;
}

void menu_line_input_close(void)
{
}

void runloop_menu_enter(void)
{
}

void runloop_menu_leave(void)
{
}

bool sram_backup_file(unsigned id)
{
   (void)id;
   return true;
}

void core_set_controller_port_device(unsigned port, unsigned device)
{
   (void)port;
   (void)device;
}

bool core_run(void)
{
   return true;
}

bool netplay_port_mapping_start(struct netplay_session *session)
{
   session->nat_task_pending = false;
   return false;
}

static int fuzz_no_socket(uint16_t)
{
   return -1;
}

static int fuzz_no_connection(const char *, uint16_t)
{
   return -1;
}

const struct netplay_platform_ops netplay_platform_system = {
   .listen = fuzz_no_socket,
   .connect = fuzz_no_connection,
};
