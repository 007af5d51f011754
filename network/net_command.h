#ifndef NETWORK_NET_COMMAND_H
#define NETWORK_NET_COMMAND_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The command interface: short text commands from another program or a
// user, as UDP datagrams on a local port or as lines on standard input. A
// bind name presses that bind for one input poll; an action (apply a
// shader preset, the version, read or write core memory) replies on the
// channel its command came by. Everything runs on the main thread.

enum
{
   COMMAND_BIND_FLAGS = 74,
   COMMAND_STDIN_BUFFER = 4096
};

enum command_source
{
   COMMAND_SOURCE_NONE = 0,
   COMMAND_SOURCE_STDIN = 1,
   COMMAND_SOURCE_NETWORK = 2
};

struct command_state
{
   bool stdin_enable;
   uint8_t state[COMMAND_BIND_FLAGS]; // 1: pressed by a command this poll
   char stdin_buf[COMMAND_STDIN_BUFFER];
   uint32_t stdin_buf_ptr; // characters waiting for their line feed
   int net_fd;             // -1 without the network part
   // Datagrams from any sender, not loopback alone; such a sender's
   // SET_SHADER must name a preset under a shader folder.
   bool remote_enable;
};

// A new interface: standard input read when stdin_enable, a UDP socket on
// port when network_enable (bound to 127.0.0.1, or to every IPv4
// interface when remote_enable). NULL when the socket cannot be opened or
// bound (logged); the caller frees it.
struct command_state *command_new(bool stdin_enable, bool network_enable, uint16_t port, bool remote_enable);
// Closes the socket and frees the state; NULL is ignored.
void command_free(struct command_state *handle);

// Once per input poll: clears the bind flags, then handles what arrived
// on the socket and the complete lines of standard input. True.
bool command_poll(struct command_state *handle);
// Whether a command pressed bind id in this poll.
bool command_get(const struct command_state *handle, unsigned id);

// Handles text (lines split at line feeds) as commands from source.
void command_parse_msg(struct command_state *handle, const char *text, enum command_source source);
// Sends data on the route of the command being handled: standard output,
// or a datagram back to the sender; nothing outside a command.
void command_reply(const char *data, size_t len);
// What standard input holds now, at most size bytes, without waiting; 0
// when nothing (or no standard input).
size_t command_stdin_read(char *buf, size_t size);

// Sends "command;host;port" (host 127.0.0.1 and port 55355 by default) to
// a running instance; true when the datagram went out. An unrecognised
// command logs the valid ones and sends nothing.
bool network_cmd_send(const char *cmd);

// SET_SHADER applies a preset through the main loop's shader step: false
// when the path names no shader the video driver takes, else the result
// of applying it.
void command_set_shader_handler(bool (*apply)(const char *path));

#endif
