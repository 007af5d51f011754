/*
 * Remembers which settings the command line fixed, as one flag per kind plus a 16-bit mask of
 * ports; a kind or port outside its range is ignored when marking and answers false when asked.
 */
#include "run/runloop_override.h"

#include <stdint.h>

// Marks of kinds 1..13, and one device bit per port for kind 14.
static bool runloop_override_marks[OVERRIDE_PORT_DEVICE];
static uint16_t runloop_override_ports;

void runloop_override_setting_set(enum override_kind kind, const unsigned *port)
{
   if (kind == OVERRIDE_PORT_DEVICE)
   {
      // A null port, or one of 16 and up, changes nothing, which keeps the shifted bit inside the
      // 16-bit mask; port 3, for example, adds the value 8.
      if (port && *port < 16)
         runloop_override_ports |= (uint16_t)(1u << *port);
   }
   else if (kind > OVERRIDE_NONE && kind < OVERRIDE_PORT_DEVICE)
      runloop_override_marks[kind] = true;
}

void runloop_override_setting_unset(enum override_kind kind, const unsigned *port)
{
   if (kind == OVERRIDE_PORT_DEVICE)
   {
      if (port && *port < 16)
         runloop_override_ports &= (uint16_t) ~(1u << *port);
   }
   else if (kind > OVERRIDE_NONE && kind < OVERRIDE_PORT_DEVICE)
      runloop_override_marks[kind] = false;
}

bool runloop_override_setting_is_set(enum override_kind kind)
{
   return kind > OVERRIDE_NONE && kind < OVERRIDE_PORT_DEVICE && runloop_override_marks[kind];
}

bool runloop_override_port_is_set(unsigned port)
{
   return port < 16 && (runloop_override_ports & (1u << port));
}

void runloop_override_setting_free_all(void)
{
   for (bool &mark : runloop_override_marks)
      mark = false;
   runloop_override_ports = 0;
}
