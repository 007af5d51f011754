/*
 * Keeps the one current platform table, which starts as the system's and falls back to it on NULL.
 */
#include "network/netplay/netplay_platform.h"

static const struct netplay_platform_ops *netplay_platform_current = &netplay_platform_system;

const struct netplay_platform_ops *netplay_platform(void)
{
   return netplay_platform_current;
}

void netplay_platform_set(const struct netplay_platform_ops *ops)
{
   netplay_platform_current = ops ? ops : &netplay_platform_system;
}
