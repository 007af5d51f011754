#!/usr/bin/env python3
"""A scripted netplay peer for the tests, speaking the wire protocol by hand:

  netplay_fake_peer.py client PORT SCRIPT [ARG...]   connects to 127.0.0.1:PORT
  netplay_fake_peer.py server SCRIPT [ARG...]        listens on a port of its own

It prints "port N" first (the port it connects to or listens on), then one
line per thing it saw, and "done" at the end; a broken rule prints "fail
WHY" and ends with status 1.

Client scripts (the peer is the client of a vantoro.exe --host):
  header VERSION IMPLEMENTATION   prints the host's first 24 bytes as "header
                                  HEX", sends a header of that version and
                                  implementation word, then prints what came
                                  next: "got CMD" or "closed"
  join NICK PASSWORD WORD         the whole handshake ("-" for no password),
                                  then a play request WORD; prints "joined",
                                  then "mode WORD DEVICES", "refused REASON"
                                  or "closed"
  state NICK SIZE FRAME KIND...   join and play on device 0, then for each KIND
                                  ("good" or "cut") a LOAD_SAVESTATE of SIZE
                                  bytes for FRAME compressed by zlib ("cut":
                                  its stream cut short); prints "sent KIND"
                                  and at last "closed" or "open"

Server scripts (the peer is the host of a vantoro.exe --connect):
  serve SALT PASSWORD SAVE_RAM CUT  handshake with salt SALT (0: no password;
                                  the client's hash must be that of PASSWORD),
                                  then a sync carrying SAVE_RAM bytes of the
                                  pattern (i * 7) & 0xFF, all of them or, with
                                  CUT 1, half before the stream closes; prints
                                  "password ok", "synced", "play WORD"
"""
import hashlib
import socket
import struct
import sys
import time
import zlib

MAGIC = 0x56544E50
NICK, PASSWORD, INFO, SYNC, PLAY, MODE, MODE_REFUSED, LOAD_SAVESTATE = (
    0x20, 0x21, 0x22, 0x23, 0x25, 0x26, 0x27, 0x42)


def say(*words):
    print(*words, flush=True)


def fail(why):
    say('fail', why)
    sys.exit(1)


class Stream:
    def __init__(self, sock):
        self.sock = sock
        # Long enough for a password typed key by key.
        self.sock.settimeout(90)

    def exactly(self, n):
        data = b''
        while len(data) < n:
            piece = self.sock.recv(n - len(data))
            if not piece:
                return None
            data += piece
        return data

    def message(self):
        """The next message as (command, payload), or None when closed."""
        head = self.exactly(8)
        if head is None:
            return None
        cmd, size = struct.unpack('>II', head)
        payload = self.exactly(size)
        return None if payload is None else (cmd, payload)

    def expect(self, want):
        """The payload of the next message that is want (input and the
        like on the way are passed by)."""
        while True:
            got = self.message()
            if got is None:
                return None
            if got[0] == want:
                return got[1]

    def send(self, cmd, payload=b''):
        self.sock.sendall(struct.pack('>II', cmd, len(payload)) + payload)

    def closed(self, seconds=10):
        """True when the other side closes within seconds."""
        self.sock.settimeout(seconds)
        try:
            while True:
                piece = self.sock.recv(4096)
                if not piece:
                    return True
        except socket.timeout:
            return False
        except OSError:
            return True


def header(salt=0, version=5, implementation=0x201):
    return struct.pack('>6I', MAGIC, 0x00020004, 1, salt, version, implementation)


def text(value, size=32):
    return value.encode()[:size - 1].ljust(size, b'\0')


def info():
    return text('test core') + text('1.0') + struct.pack('>I', 0)


def password_hash(salt, password):
    return hashlib.sha256(('%08X' % salt).encode() + password.encode()).hexdigest().encode()


def connect(port):
    for _ in range(200):
        try:
            return socket.create_connection(('127.0.0.1', port), timeout=20)
        except OSError:
            time.sleep(0.1)
    fail('no host on port %d' % port)


def join(stream, nick, password):
    """The client's side of the handshake up to the sync."""
    host = stream.exactly(24)
    if host is None:
        fail('no header')
    salt = struct.unpack('>I', host[12:16])[0]
    stream.sock.sendall(header())
    stream.send(NICK, text(nick))
    if stream.expect(NICK) is None:
        fail('no nick')
    if salt:
        stream.send(PASSWORD, password_hash(salt, password))
    if stream.expect(INFO) is None:
        return False
    stream.send(INFO, info())
    return stream.expect(SYNC) is not None


def play_answer(stream):
    while True:
        got = stream.message()
        if got is None:
            return 'closed'
        cmd, payload = got
        if cmd == MODE:
            _, word, devices = struct.unpack('>III', payload[:12])
            return 'mode %08x %d' % (word, devices)
        if cmd == MODE_REFUSED:
            return 'refused %d' % struct.unpack('>I', payload)[0]


def client_header(stream, version, implementation):
    say('header', stream.exactly(24).hex())
    stream.sock.sendall(header(0, int(version, 0), int(implementation, 0)))
    got = stream.message()
    say('closed' if got is None else 'got %x' % got[0])


def client_join(stream, nick, password, word):
    if not join(stream, nick, '' if password == '-' else password):
        say('closed')
        return
    say('joined')
    stream.send(PLAY, struct.pack('>I', int(word, 0)))
    say(play_answer(stream))


def client_state(stream, nick, size, frame, *kinds):
    if not join(stream, nick, ''):
        fail('did not join')
    stream.send(PLAY, struct.pack('>I', 1))
    answer = play_answer(stream)
    if not answer.startswith('mode'):
        fail('not playing: ' + answer)
    state = bytes((i * 3) & 0xFF for i in range(int(size)))
    for kind in kinds:
        packed = zlib.compress(state)
        if kind == 'cut':
            packed = packed[:len(packed) // 2]
        stream.send(LOAD_SAVESTATE, struct.pack('>II', int(frame), len(state)) + packed)
        say('sent', kind)
    say('closed' if stream.closed(3) else 'open')


def server_serve(stream, salt, password, save_ram, cut):
    salt, save_ram = int(salt, 0), int(save_ram)
    if stream.exactly(24) is None:
        fail('no header from the client')
    stream.sock.sendall(header(salt))
    stream.send(NICK, text('fake host'))
    if stream.expect(NICK) is None:
        fail('no nick from the client')
    if salt:
        got = stream.expect(PASSWORD)
        if got is None:
            fail('no password')
        if got != password_hash(salt, password):
            say('password wrong')
            stream.sock.close()
            say('done')
            return
        say('password ok')
    stream.send(INFO, info())
    if stream.expect(INFO) is None:
        fail('no info from the client')
    fixed = struct.pack('>II', 10, 1) + struct.pack('>16I', 1, *([0] * 15)) + bytes(16) + \
        struct.pack('>16I', *([0] * 16)) + text('guest')
    ram = bytes((i * 7) & 0xFF for i in range(save_ram))
    stream.sock.sendall(struct.pack('>II', SYNC, len(fixed) + len(ram)) + fixed)
    if cut == '1':
        stream.sock.sendall(ram[:len(ram) // 2])
        time.sleep(0.5)
        stream.sock.close()
        say('cut')
        return
    stream.sock.sendall(ram)
    say('synced')
    got = stream.expect(PLAY)
    say('closed' if got is None else 'play %08x' % struct.unpack('>I', got)[0])


def main():
    if len(sys.argv) < 3:
        fail('usage: netplay_fake_peer.py client PORT SCRIPT ... | server SCRIPT ...')
    if sys.argv[1] == 'client':
        port = int(sys.argv[2])
        say('port', port)
        stream = Stream(connect(port))
        scripts = {'header': client_header, 'join': client_join, 'state': client_state}
        script, args = sys.argv[3], sys.argv[4:]
    else:
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(('127.0.0.1', 0))
        listener.listen(1)
        say('port', listener.getsockname()[1])
        listener.settimeout(60)
        sock, _ = listener.accept()
        stream = Stream(sock)
        scripts = {'serve': server_serve}
        script, args = sys.argv[2], sys.argv[3:]
    scripts[script](stream, *args)
    say('done')


if __name__ == '__main__':
    main()
