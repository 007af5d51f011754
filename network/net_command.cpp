/*
 * Receives text commands over UDP and standard input, and sends them to another running instance.
 * command_poll clears the bind flags and drains both inputs into command_parse_msg, where a bind
 * name sets a flag for command_get and an action name runs its handler. Handlers answer through
 * command_reply, which takes its destination from the static command_route, so one command is
 * handled at a time and the network side must fill in the sender before parsing. network_cmd_send
 * is the other end, and checks its command against the same two tables before sending.
 */
#include "network/net_command.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "kelora-common/log/log.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_memory.h"
#include "network/net_socket.h"
#include "run/paths.h"
#include "run/version.h"

enum
{
   COMMAND_DATAGRAM_MAX = 1024,
   COMMAND_READ_REPLY_MAX = 256,
   COMMAND_CONSOLE_RECORDS = 256,
   COMMAND_DEFAULT_PORT = 55355
};

struct command_bind_name
{
   const char *name;
   unsigned id;
};

// Looked up by name, so the order is free. An id directly indexes the state array in
// command_parse_msg and must stay below COMMAND_BIND_FLAGS; the highest here is 73 and the array
// has 74 entries.
static const struct command_bind_name command_binds[] = {
   {"FAST_FORWARD", 36},
   {"FAST_FORWARD_HOLD", 37},
   {"SLOWMOTION", 38},
   {"SLOWMOTION_HOLD", 39},
   {"LOAD_STATE", 40},
   {"SAVE_STATE", 41},
   {"FULLSCREEN_TOGGLE", 42},
   {"QUIT", 43},
   {"STATE_SLOT_PLUS", 44},
   {"STATE_SLOT_MINUS", 45},
   {"REWIND", 46},
   {"BSV_RECORD_TOGGLE", 47},
   {"PAUSE_TOGGLE", 48},
   {"FRAMEADVANCE", 49},
   {"RESET", 50},
   {"SHADER_NEXT", 51},
   {"SHADER_PREV", 52},
   {"CHEAT_INDEX_PLUS", 53},
   {"CHEAT_INDEX_MINUS", 54},
   {"CHEAT_TOGGLE", 55},
   {"SCREENSHOT", 56},
   {"MUTE", 57},
   {"OSK", 58},
   {"FPS_TOGGLE", 59},
   {"NETPLAY_GAME_WATCH", 60},
   {"VOLUME_UP", 62},
   {"VOLUME_DOWN", 63},
   {"OVERLAY_NEXT", 64},
   {"DISK_EJECT_TOGGLE", 65},
   {"DISK_NEXT", 66},
   {"DISK_PREV", 67},
   {"GRAB_MOUSE_TOGGLE", 68},
   {"UI_COMPANION_TOGGLE", 70},
   {"GAME_FOCUS_TOGGLE", 69},
   {"MENU_TOGGLE", 71},
   {"RECORDING_TOGGLE", 72},
   {"STREAMING_TOGGLE", 73},
   {"MENU_UP", 4},
   {"MENU_DOWN", 5},
   {"MENU_LEFT", 6},
   {"MENU_RIGHT", 7},
   {"MENU_A", 8},
   {"MENU_B", 0},
};

// Where the command being handled came from, for its reply.
static struct
{
   enum command_source source;
   int fd;
   struct sockaddr_storage addr;
   int addr_len;
} command_route;

// NULL until the main loop installs it; SET_SHADER fails until then.
static bool (*command_apply_shader)(const char *path);

void command_set_shader_handler(bool (*apply)(const char *path))
{
   command_apply_shader = apply;
}

static bool command_is_loopback(const struct sockaddr_storage *addr)
{
   if (addr->ss_family != AF_INET)
      return false;
   const struct sockaddr_in *in = (const struct sockaddr_in *)addr;
   return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
}

// The command came over the network from a sender other than this machine.
static bool command_from_remote(void)
{
   // The source is checked first because addr keeps the last network sender and means nothing for
   // a command from standard input.
   return command_route.source == COMMAND_SOURCE_NETWORK && !command_is_loopback(&command_route.addr);
}

static std::string command_sender_text(void)
{
   char host[NI_MAXHOST] = "";
   // NI_NUMERICHOST gives the address as digits without a name lookup, which could stall the main
   // thread.
   if (getnameinfo((const struct sockaddr *)&command_route.addr, command_route.addr_len, host, sizeof(host), NULL, 0,
                   NI_NUMERICHOST) != 0)
      return "an unknown sender";
   return host;
}

// The path in one form for comparing: back slashes, lower case, no
// trailing slash.
static std::string command_path_folded(const char *path)
{
   std::string out;
   // The cast to unsigned char is needed because tolower is undefined for negative values other
   // than EOF, which a plain char above 127 may be.
   for (const char *p = path; *p; p++)
      out += *p == '/' ? '\\' : (char)tolower((unsigned char)*p);
   // "C:/Shaders/" folds to "c:\shaders", while the limit of 3 keeps the slash of a drive root
   // such as "c:\".
   while (out.size() > 3 && out.back() == '\\')
      out.pop_back();
   return out;
}

// Expects a folded path, as it splits at back slashes only. A whole part must equal "..":
// "c:\a\..\b" is caught and "c:\a..b" is not.
static bool command_path_has_parent_part(const std::string &path)
{
   size_t start = 0;
   for (;;)
   {
      size_t end = path.find('\\', start);
      if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
         return true;
      if (end == std::string::npos)
         return false;
      start = end + 1;
   }
}

// Compares text only: path must already be folded, while folder is folded here. An unset folder or
// one with a ".." part contains nothing.
static bool command_path_under(const std::string &path, const char *folder)
{
   if (!folder || !*folder)
      return false;
   std::string base = command_path_folded(folder);
   if (base.size() < 3 || command_path_has_parent_part(base))
      return false;
   // The closing slash makes the match stop at a folder boundary, so "c:\shaders2\x" is not under
   // "c:\shaders".
   if (base.back() != '\\')
      base += '\\';
   return path.size() > base.size() && path.compare(0, base.size(), base) == 0;
}

// What a remote sender may name as a preset: a full local path (drive,
// colon, slash; never a share or a device) under one of the shader
// folders, with no ".." part to climb out of it.
static bool command_shader_path_allowed(const char *path)
{
   std::string folded = command_path_folded(path);
   // Four characters are the least that name something below a drive root. The search from index 2
   // skips the drive's own colon and rejects any further one.
   if (folded.size() < 4 || !isalpha((unsigned char)folded[0]) || folded[1] != ':' || folded[2] != '\\' ||
       folded.find(':', 2) != std::string::npos || command_path_has_parent_part(folded))
      return false;
   const struct settings *s = config_get_ptr();
   const char *config_path = frontend_path_get(FRONTEND_PATH_CONFIG);
   std::string config_folder = config_path ? config_path : "";
   size_t slash = config_folder.find_last_of("\\/");
   // The folder holding the configuration file. Without a config path or a slash in it this is
   // empty, and command_path_under then answers false.
   config_folder = slash == std::string::npos ? "" : config_folder.substr(0, slash);
   return (s && (command_path_under(folded, s->paths.video_shader_dir) ||
                 command_path_under(folded, s->paths.kgui_config_directory))) ||
          command_path_under(folded, config_folder.c_str());
}

// Commands from this machine or standard input skip the path check. A refusal returns false, so
// command_parse_msg logs a failed command as well.
static bool command_set_shader(const char *arg)
{
   if (command_from_remote() && !command_shader_path_allowed(arg))
   {
      log_warn("Command \"%s\" refused from %s.\n", "SET_SHADER", command_sender_text().c_str());
      return false;
   }
   return command_apply_shader && command_apply_shader(arg);
}

static bool command_version(const char *arg)
{
   (void)arg;
   char reply[64];
   int len = snprintf(reply, sizeof(reply), "%s\n", VANTORO_VERSION);
   command_reply(reply, (size_t)len);
   return true;
}

// The address at the start of arg (hexadecimal) as mapped for the loaded
// game's console; *digits_end is where its digits stop. The first byte and
// the bytes from there to the end of its bank, or NULL.
static uint8_t *command_memory(const char *arg, const char **digits_end, size_t *room)
{
   char *end = NULL;
   struct cheevos_var var = {};
   var.type = CHEEVOS_VAR_TYPE_ADDRESS;
   // Without hexadecimal digits end stays at arg and the address is 0. Callers go on parsing at
   // that point, where the count or the bytes begin.
   var.value = (uint32_t)strtoul(arg, &end, 16);
   *digits_end = end;
   // Must come before the lookup, which works on the address as patched for the console.
   cheevos_var_patch_addr(&var, cheevos_get_state()->console_id);
   return cheevos_var_get_memory(&var, room);
}

// Replies with the address text and the bytes in hexadecimal: "READ_CORE_RAM 10 2" could answer
// "READ_CORE_RAM 10 0A FF". An unmapped address answers -1 and still counts as success.
static bool command_read_ram(const char *arg)
{
   const char *digits_end = arg;
   size_t room = 0;
   const uint8_t *data = command_memory(arg, &digits_end, &room);
   char reply[COMMAND_READ_REPLY_MAX];
   // The address text as it came, cut where the reply would not hold
   // " -1" and the line feed.
   const int prefix_room = (int)sizeof(reply) - 4;
   int len = snprintf(reply, (size_t)prefix_room, "READ_CORE_RAM %.*s", (int)(digits_end - arg), arg);
   // snprintf returns the length it wanted, not what it wrote. Cut to 251, the text leaves room
   // for the four characters of the failure reply and the terminator in 256 bytes.
   if (len >= prefix_room)
      len = prefix_room - 1;
   if (!data)
      len += snprintf(reply + len, sizeof(reply) - len, " -1\n");
   else
   {
      // The count is decimal, unlike the address.
      long count = strtol(digits_end, NULL, 10);
      // As many bytes as the bank holds and the reply takes, line feed
      // included.
      size_t fit = (sizeof(reply) - 1 - (size_t)len - 1) / 3;
      // A missing, zero or negative count gives a reply with the address and no bytes.
      size_t n = count > 0 ? (size_t)count : 0;
      if (n > room)
         n = room;
      // Each byte takes three characters. For the address text "10", len is 16 and fit is (256 - 1
      // - 16 - 1) / 3 = 79; the reply then ends at 16 + 237 + 1 = 254 characters, within the
      // buffer.
      if (n > fit)
         n = fit;
      for (size_t i = 0; i < n; i++)
         len += snprintf(reply + len, sizeof(reply) - len, " %.2X", data[i]);
      len += snprintf(reply + len, sizeof(reply) - len, "\n");
   }
   command_reply(reply, (size_t)len);
   return true;
}

// Sends no reply; an unmapped address only shows as a failed command in the log.
static bool command_write_ram(const char *arg)
{
   const char *p = arg;
   size_t room = 0;
   uint8_t *data = command_memory(arg, &p, &room);
   if (!data)
      return false;
   // Each hexadecimal word is one byte, up to the bank's end.
   for (size_t i = 0; i < room; i++)
   {
      char *end = NULL;
      unsigned long value = strtoul(p, &end, 16);
      // No progress means the end of the line or a word that is not hexadecimal. Bytes stored
      // before it stay written.
      if (end == p)
         break;
      // Keeps the low eight bits, so 1FF stores FF.
      data[i] = (uint8_t)value;
      p = end;
   }
   return true;
}

// run receives the text after the name, empty but not NULL when there is none. argument is only
// help text for command_log_valid.
struct command_action
{
   const char *name;
   const char *argument;
   bool (*run)(const char *arg);
};

static const struct command_action command_actions[] = {
   {"SET_SHADER", "<shader path>", command_set_shader},
   {"VERSION", "No argument", command_version},
   {"READ_CORE_RAM", "<address> <number of bytes>", command_read_ram},
   {"WRITE_CORE_RAM", "<address> <byte1> <byte2> ...", command_write_ram},
};

// The whole line must match, letter case included; a bind name takes no argument.
static const struct command_bind_name *command_find_bind(const char *line)
{
   for (const auto &bind : command_binds)
      if (!strcmp(line, bind.name))
         return &bind;
   return NULL;
}

// The action line names, with *arg its argument (empty when none).
static const struct command_action *command_find_action(const char *line, const char **arg)
{
   for (const auto &action : command_actions)
   {
      // The character after the name must end the line or be a blank, so "VERSIONS" does not match
      // VERSION. For "SET_SHADER x" n is 10 and the argument starts at index 11; further blanks
      // stay part of it.
      size_t n = strlen(action.name);
      if (strncmp(line, action.name, n) == 0 && (line[n] == '\0' || line[n] == ' ' || line[n] == '\t'))
      {
         *arg = line[n] ? line + n + 1 : "";
         return &action;
      }
   }
   return NULL;
}

// Sets only the source of the route; for network commands the caller must already have stored the
// socket and the address. Bind names are tried before actions, and a failing or unknown line does
// not stop the lines after it.
void command_parse_msg(struct command_state *handle, const char *text, enum command_source source)
{
   const char *p = text;
   while (*p)
   {
      const char *end = strchr(p, '\n');
      size_t len = end ? (size_t)(end - p) : strlen(p);
      std::string line(p, len);
      // Steps over the line feed when there is one; the last line may end without it.
      p += end ? len + 1 : len;
      if (line.empty())
         continue;
      command_route.source = source;
      const char *arg = NULL;
      if (const struct command_bind_name *bind = command_find_bind(line.c_str()))
         handle->state[bind->id] = 1;
      else if (const struct command_action *action = command_find_action(line.c_str(), &arg))
      {
         if (!action->run(arg))
            log_error("Command \"%s\" failed.\n", arg);
      }
      else
         log_warn("%s \"%s\" %s.\n", msg_text_get(MSG_UNRECOGNIZED_COMMAND), line.c_str(), msg_text_get(MSG_RECEIVED));
   }
   // From here on a stray command_reply goes nowhere instead of to the last sender.
   command_route.source = COMMAND_SOURCE_NONE;
}

void command_reply(const char *data, size_t len)
{
   switch (command_route.source)
   {
      case COMMAND_SOURCE_STDIN:
         fwrite(data, 1, len, stdout);
         fflush(stdout);
         break;
      case COMMAND_SOURCE_NETWORK:
         // Sent from the listening socket, so the answer comes from the port the sender addressed.
         sendto((SOCKET)command_route.fd, data, (int)len, 0, (const struct sockaddr *)&command_route.addr,
                command_route.addr_len);
         break;
      default:
         break;
   }
}

// A key press at the console that ends in the input: a character (the
// blank and the underscore typed with shift included) or return.
static bool command_console_key_types(const INPUT_RECORD *record)
{
   if (record->EventType != KEY_EVENT || !record->Event.KeyEvent.bKeyDown)
      return false;
   unsigned char vk = (unsigned char)record->Event.KeyEvent.wVirtualKeyCode;
   unsigned char c = (unsigned char)record->Event.KeyEvent.uChar.AsciiChar;
   // For letters and digits the virtual key code equals the character code of the capital or
   // digit; 13 is the return key. The space bar's code is excluded as blank, but the key still
   // counts through its character.
   return (isprint(vk) && !isblank(vk)) || vk == 13 || isprint(c) || c == '\r';
}

// How much to read from the console now: all of size while a typed key
// waits, else nothing (the other events are dropped). Line input and echo
// go off first, so that a read returns what was typed without waiting for
// the line.
static DWORD command_console_pending(HANDLE in, DWORD mode, size_t size)
{
   DWORD raw = mode & ~(DWORD)(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
   // After the first successful call the mode already matches, and nothing is set again.
   if (raw != mode && !SetConsoleMode(in, raw))
      return 0;
   INPUT_RECORD records[COMMAND_CONSOLE_RECORDS];
   DWORD count = 0;
   // Peeking leaves the events in the queue, so the ReadFile in command_stdin_read still finds the
   // keys.
   if (!PeekConsoleInputA(in, records, COMMAND_CONSOLE_RECORDS, &count))
      return 0;
   for (DWORD i = 0; i < count; i++)
      if (command_console_key_types(&records[i]))
         return (DWORD)size;
   // Key releases, mouse and focus events would otherwise pile up and fill the records looked at,
   // hiding a later key.
   FlushConsoleInputBuffer(in);
   return 0;
}

// Asks first how much is waiting, then reads no more than that, so a quiet pipe does not block the
// main thread. Input that is neither a console nor a pipe makes PeekNamedPipe fail and reads as
// nothing. The result is not terminated; the caller does that.
size_t command_stdin_read(char *buf, size_t size)
{
   HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
   if (!in || in == INVALID_HANDLE_VALUE || size == 0)
      return 0;
   DWORD mode = 0;
   bool console = GetConsoleMode(in, &mode) != 0;
   DWORD want = 0;
   if (console)
      want = command_console_pending(in, mode, size);
   else if (!PeekNamedPipe(in, NULL, 0, NULL, &want, NULL))
      return 0;
   if (want > size)
      want = (DWORD)size;
   if (want == 0)
      return 0;
   DWORD got = 0;
   if (!ReadFile(in, buf, want, &got, NULL))
      return 0;
   // With line input off, the return key arrives as a bare carriage return. A piped "\r\n" turns
   // into two line feeds, and command_parse_msg skips the empty line between them.
   for (DWORD i = 0; i < got; i++)
      if (buf[i] == '\r')
         buf[i] = '\n';
   // Echo was switched off together with line input, so typed text is shown by hand.
   if (console)
   {
      DWORD written = 0;
      WriteConsoleA(GetStdHandle(STD_OUTPUT_HANDLE), buf, got, &written, NULL);
   }
   return got;
}

struct command_state *command_new(bool stdin_enable, bool network_enable, uint16_t port, bool remote_enable)
{
   struct command_state *handle = (struct command_state *)calloc(1, sizeof(*handle));
   if (!handle)
      return NULL;
   // calloc leaves 0 here, which would pass the net_fd >= 0 tests as a real socket.
   handle->net_fd = -1;
   handle->stdin_enable = stdin_enable;
   handle->remote_enable = remote_enable;
   if (!network_enable)
      return handle;

   // Loopback alone unless the user opened the port to other machines.
   struct addrinfo *list = NULL;
   int fd = net_socket_resolve(&list, port, remote_enable ? NULL : "127.0.0.1", NET_SOCKET_DATAGRAM);
   log_info("%s %hu.\n", msg_text_get(MSG_BRINGING_UP_COMMAND_INTERFACE_AT_PORT), port);
   if (fd >= 0)
   {
      u_long on = 1;
      // Needed by command_network_poll, which reads until recvfrom fails; on a blocking socket
      // that last call would hang the main thread.
      if (ioctlsocket((SOCKET)fd, FIONBIO, &on) == 0)
      {
         if (net_socket_bind(fd, list))
         {
            freeaddrinfo(list);
            handle->net_fd = fd;
            return handle;
         }
         log_error("%s.\n", msg_text_get(MSG_FAILED_TO_BIND_SOCKET));
      }
      closesocket((SOCKET)fd);
   }
   // A network failure gives up the whole interface, standard input included. The address list and
   // the handle are released here, the socket just above.
   if (list)
      freeaddrinfo(list);
   free(handle);
   log_error("Failed to initialize command interface.\n");
   return NULL;
}

void command_free(struct command_state *handle)
{
   if (!handle)
      return;
   if (handle->net_fd >= 0)
      closesocket((SOCKET)handle->net_fd);
   free(handle);
}

static void command_network_poll(struct command_state *handle)
{
   if (handle->net_fd < 0 || net_socket_wait(handle->net_fd, false, 0) != 1)
      return;
   for (;;)
   {
      char text[COMMAND_DATAGRAM_MAX];
      struct sockaddr_storage from = {};
      int from_len = sizeof(from);
      // One byte is held back for the terminator written below. An empty queue makes the call
      // fail, which ends the loop.
      int got = recvfrom((SOCKET)handle->net_fd, text, sizeof(text) - 1, 0, (struct sockaddr *)&from, &from_len);
      if (got <= 0)
         return;
      // Bound to every interface by the user's choice alone; otherwise a
      // datagram from elsewhere changes nothing.
      if (!handle->remote_enable && !command_is_loopback(&from))
         continue;
      // The route must be complete before parsing, as both the reply and the remote sender check
      // read it.
      command_route.fd = handle->net_fd;
      command_route.addr = from;
      command_route.addr_len = from_len;
      text[got] = '\0';
      command_parse_msg(handle, text, COMMAND_SOURCE_NETWORK);
   }
}

// Collects input until it holds a line feed, parses all complete lines at once and keeps the rest.
// With "PAU" waiting and "SE_TOGGLE\nQU" arriving, fill is 15 and last is 13: PAUSE_TOGGLE runs
// and the two characters "QU" stay for the next poll.
static void command_stdin_poll(struct command_state *handle)
{
   char *buf = handle->stdin_buf;
   size_t fill = handle->stdin_buf_ptr;
   size_t got = command_stdin_read(buf + fill, COMMAND_STDIN_BUFFER - 1 - fill);
   if (got == 0)
      return;
   fill += got;
   buf[fill] = '\0';
   size_t last = fill;
   while (last > 0 && buf[last - 1] != '\n')
      last--;
   if (last == 0)
   {
      // A line longer than the buffer can never be whole: drop it.
      if (fill + 1 >= COMMAND_STDIN_BUFFER)
         fill = 0;
      // At most 4094 here, so the next read has room for at least one character. With no room
      // command_stdin_read would return 0 on every poll and input would stop for good.
      handle->stdin_buf_ptr = (uint32_t)fill;
      buf[fill] = '\0';
      return;
   }
   // Ends the text at its last line feed, hiding the unfinished line from the parser; earlier line
   // feeds stay and separate the commands.
   buf[last - 1] = '\0';
   command_parse_msg(handle, buf, COMMAND_SOURCE_STDIN);
   // The two ranges can overlap, which memcpy does not allow.
   memmove(buf, buf + last, fill - last);
   handle->stdin_buf_ptr = (uint32_t)(fill - last);
   buf[handle->stdin_buf_ptr] = '\0';
}

bool command_poll(struct command_state *handle)
{
   // Clearing before reading makes a press last exactly until the next poll. Code that asks
   // command_get must therefore run between two polls.
   memset(handle->state, 0, sizeof(handle->state));
   command_network_poll(handle);
   if (handle->stdin_enable)
      command_stdin_poll(handle);
   return true;
}

// The range test comes before the array access, so an id without a flag reads as not pressed.
bool command_get(const struct command_state *handle, unsigned id)
{
   return handle && id < COMMAND_BIND_FLAGS && handle->state[id];
}

// Uses the receiving side's own lookups, so an action with its argument, such as "SET_SHADER x",
// passes too; the argument itself is not checked.
static bool command_is_recognised(const char *cmd)
{
   const char *arg = NULL;
   return command_find_bind(cmd) || command_find_action(cmd, &arg);
}

static void command_log_valid(const char *cmd)
{
   log_error("Command \"%s\" is not recognized by the program.\n", cmd);
   log_error("\tValid commands:\n");
   for (const auto &bind : command_binds)
      log_error("\t\t%s\n", bind.name);
   for (const auto &action : command_actions)
      log_error("\t\t%s %s\n", action.name, action.argument);
}

static bool command_send_to(const struct addrinfo *entry, int fd, const char *cmd)
{
   int len = (int)strlen(cmd);
   // A datagram goes out whole or not at all, so any other result is a failure. The terminator is
   // not sent; the receiver adds its own.
   return sendto((SOCKET)fd, cmd, len, 0, entry->ai_addr, (int)entry->ai_addrlen) == len;
}

bool network_cmd_send(const char *cmd)
{
   if (!net_init())
      return false;
   std::vector<std::string> fields;
   std::string text = cmd ? cmd : "";
   // A text without a semicolon is one field. The last round leaves start one past the size, which
   // ends the loop.
   for (size_t start = 0; start <= text.size();)
   {
      size_t end = text.find(';', start);
      if (end == std::string::npos)
         end = text.size();
      // Empty fields are dropped and later ones move up, so a port can only be given after a host.
      if (end > start)
         fields.push_back(text.substr(start, end - start));
      start = end + 1;
   }
   if (fields.empty())
      return false;
   // These pointers reach into fields, which must not change while they are in use.
   const char *command = fields[0].c_str();
   const char *host = fields.size() > 1 ? fields[1].c_str() : "127.0.0.1";
   // Base 0 takes decimal, 0x for hexadecimal and a leading 0 for octal.
   uint16_t port = fields.size() > 2 ? (uint16_t)strtoul(fields[2].c_str(), NULL, 0) : (uint16_t)COMMAND_DEFAULT_PORT;
   log_info("%s: \"%s\" to %s:%hu\n", msg_text_get(MSG_SENDING_COMMAND), command, host, port);
   if (!command_is_recognised(command))
   {
      command_log_valid(command);
      return false;
   }

   struct addrinfo *list = NULL;
   int fd = net_socket_resolve(&list, port, host, NET_SOCKET_DATAGRAM);
   // Starts true only if the host resolved, and one failed address turns it false for the whole
   // call, though the others are still tried.
   bool sent = list != NULL;
   for (const struct addrinfo *entry = list; entry; entry = entry->ai_next)
   {
      // The first address uses the socket opened while resolving; each later one needs its own, as
      // its family may differ. Every socket is closed within its round.
      if (entry != list)
         fd = (int)socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
      if (fd < 0 || !command_send_to(entry, fd, command))
         sent = false;
      if (fd >= 0)
         closesocket((SOCKET)fd);
      fd = -1;
   }
   if (list)
      freeaddrinfo(list);
   return sent;
}
