#ifndef NETWORK_NETPLAY_NETPLAY_ROOM_H
#define NETWORK_NETPLAY_NETPLAY_ROOM_H

#include <stdbool.h>
#include <stdint.h>

enum
{
   NETPLAY_ROOM_TEXT_SIZE = 2048,
   // Reached through the relay server (mitm_ip, mitm_port), not directly.
   NETPLAY_HOST_METHOD_MITM = 3
};

// One game a host offers, as the lobby lists it or as a host on the local
// network answers. Texts are NUL-terminated, at most 2047 characters.
struct netplay_room
{
   int32_t id;
   char username[NETPLAY_ROOM_TEXT_SIZE];
   char ip[NETPLAY_ROOM_TEXT_SIZE];
   char mitm_ip[NETPLAY_ROOM_TEXT_SIZE];
   int32_t port;
   int32_t mitm_port;
   char core_name[NETPLAY_ROOM_TEXT_SIZE];
   char frontend[NETPLAY_ROOM_TEXT_SIZE];
   char core_version[NETPLAY_ROOM_TEXT_SIZE];
   // The content's name, a subsystem's contents joined by "|", or "N/A".
   char game_name[NETPLAY_ROOM_TEXT_SIZE];
   uint32_t game_crc;
   int32_t host_method;
   bool has_password;
   bool has_spectate_password;
   bool lan;
   bool fixed;
   char vantoro_version[NETPLAY_ROOM_TEXT_SIZE];
   char subsystem_name[NETPLAY_ROOM_TEXT_SIZE]; // or "N/A"
   char country[NETPLAY_ROOM_TEXT_SIZE];
   struct netplay_room *next;
};

#endif
