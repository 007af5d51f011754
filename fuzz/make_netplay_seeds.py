#!/usr/bin/env python3
"""Writes seeds of the netplay target: make_netplay_seeds.py OUT_DIR.

Each seed is the target's setup byte (fuzz/targets/netplay.cpp) and what a
peer sends: handshakes of clients and servers, with and without a
password, then commands of every kind."""
import hashlib
import os
import struct
import sys
import zlib

SERVES, PASSWORD, NO_STATES, HANDSHAKE, CRC = 1, 2, 4, 8, 0x40
PIECE_1, PIECE_7, PIECE_64, PIECE_ALL = 0x00, 0x10, 0x20, 0x30
SALT = 0x5A5A5A5A  # what the target's random source gives


def words(*values):
    return struct.pack('>%dI' % len(values), *values)


def message(cmd, payload=b''):
    return words(cmd, len(payload)) + payload


def text(value):
    return value.encode().ljust(32, b'\0')


HEADER = words(0x56544E50, 0x00020004, 1, 0, 5, 0x201)
INFO = message(0x22, text('test core') + text('1.0') + words(0))


def sync(frame, client, save_ram):
    payload = words(frame, client) + words(1, *([0] * 15)) + bytes(16) + words(1, *([0] * 15)) + text('fuzz')
    return message(0x23, payload + save_ram)


def mode(frame, word, devices, nick='other'):
    return message(0x26, words(frame, word, devices) + bytes(16) + text(nick))


STATE = zlib.compress(bytes([0x11] * 64))


def seeds():
    client_hello = HEADER + message(0x20, text('guest'))
    yield 'server_handshake', bytes([SERVES | PIECE_ALL]) + client_hello + INFO + message(0x25, words(1))
    yield 'server_handshake_by_bytes', bytes([SERVES | PIECE_1]) + client_hello + INFO
    password = hashlib.sha256(('%08X' % SALT).encode() + b'pw').hexdigest().encode()
    yield 'server_password', bytes([SERVES | PASSWORD | PIECE_7]) + client_hello + message(0x21, password) + INFO
    yield 'server_wrong_password', bytes([SERVES | PASSWORD | PIECE_ALL]) + client_hello + message(0x21, b'0' * 64)
    play = message(0x25, words(1))
    inputs = b''.join(message(0x03, words(frame, 1, frame * 3)) for frame in range(1, 6))
    yield 'server_commands', bytes([SERVES | HANDSHAKE | PIECE_ALL | CRC]) + play + inputs + \
        message(0x40, words(1, 0x1234)) + message(0x43, text('guest')) + message(0x44) + \
        message(0x41) + message(0x00) + message(0x24) + message(0x25, words(0x00050001))
    yield 'server_state', bytes([SERVES | HANDSHAKE | PIECE_64]) + play + \
        message(0x42, words(1, 64) + STATE) + message(0x46, words(1)) + message(0x02)
    yield 'server_bad_sizes', bytes([SERVES | HANDSHAKE | PIECE_7]) + play + message(0x03, words(1)) + \
        message(0x42, words(1)) + message(0x99)
    server_hello = HEADER + message(0x20, text('host')) + INFO
    yield 'client_handshake', bytes([PIECE_ALL]) + server_hello + sync(7, 1, bytes(512))
    yield 'client_handshake_by_7', bytes([PIECE_7 | NO_STATES]) + server_hello + sync(7, 3, bytes(100))
    yield 'client_commands', bytes([HANDSHAKE | PIECE_ALL]) + message(0x04, words(7)) + \
        mode(8, 0xC0000001, 1) + message(0x03, words(8, 0, 5)) + message(0x45, words(100)) + \
        message(0x27, words(2)) + mode(8, 0x40000002, 2) + mode(9, 2, 0) + message(0x40, words(7, 9))
    yield 'client_state', bytes([HANDSHAKE | PIECE_64]) + message(0x42, words(7, 64) + STATE) + \
        message(0x42, words(7, 64) + STATE[:10])
    yield 'client_modes', bytes([HANDSHAKE | PIECE_1]) + mode(7, 0xC0000001, 5) + mode(7, 0x80000001, 0) + \
        mode(7, 0xE0000001, 0x10000)


def main():
    out = os.path.join(sys.argv[1], 'netplay')
    os.makedirs(out, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
