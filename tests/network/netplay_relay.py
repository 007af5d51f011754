#!/usr/bin/env python3
"""A TCP relay between a netplay client and its host, for the tests.

  netplay_relay.py TARGET_PORT DELAY_MS JITTER_MS [SEED]

Listens on a loopback port of its own and prints "port N" once it does;
takes one connection and connects it to 127.0.0.1:TARGET_PORT. Each
direction is carried apart, in order, as a real network might: every piece
read is cut anew into pieces of 1 to 64 bytes, each delivered DELAY_MS plus
up to JITTER_MS (random, never before the one ahead of it) after it came;
now and then a stretch is held back for 200 ms, as for a lost segment's
retransmission. While a file named "hold_up" (client to host) or
"hold_down" (host to client) exists in the working folder, that direction
is held whole. Prints "closed" when either side ends, then "done".
"""

import os
import random
import socket
import sys
import threading
import time

HOLD_MS = 200


def say(*words):
    print(' '.join(str(w) for w in words), flush=True)


def carry(source, sink, hold_file, rng, delay, jitter, lock):
    queue = []  # (due, bytes)
    last_due = 0.0
    source.setblocking(False)
    open_ = True
    while open_ or queue:
        now = time.monotonic()
        if open_:
            try:
                data = source.recv(65536)
                if not data:
                    open_ = False
                else:
                    with lock:
                        held = rng.random() < 0.02
                        offset = 0
                        while offset < len(data):
                            size = rng.randint(1, 64)
                            due = now + (delay + rng.random() * jitter + (HOLD_MS if held else 0)) / 1000.0
                            last_due = max(last_due, due)
                            queue.append((last_due, data[offset:offset + size]))
                            offset += size
            except BlockingIOError:
                pass
            except OSError:
                open_ = False
        if os.path.exists(hold_file):
            time.sleep(0.005)
            continue
        sent = False
        while queue and queue[0][0] <= time.monotonic():
            try:
                sink.sendall(queue.pop(0)[1])
                sent = True
            except OSError:
                queue.clear()
                open_ = False
                break
        if not sent:
            time.sleep(0.001)
    try:
        sink.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def main():
    target = int(sys.argv[1])
    delay = float(sys.argv[2])
    jitter = float(sys.argv[3])
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(('127.0.0.1', 0))
    listener.listen(1)
    say('port', listener.getsockname()[1])
    listener.settimeout(300)
    client, _ = listener.accept()
    host = socket.create_connection(('127.0.0.1', target), timeout=20)
    for s in (client, host):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    lock = threading.Lock()
    up = threading.Thread(target=carry,
                          args=(client, host, 'hold_up', random.Random(seed), delay, jitter, lock))
    down = threading.Thread(target=carry,
                            args=(host, client, 'hold_down', random.Random(seed + 1), delay, jitter, lock))
    up.start()
    down.start()
    up.join()
    down.join()
    say('closed')
    say('done')


if __name__ == '__main__':
    main()
