#!/usr/bin/env python3
"""A loopback HTTP server of fixed raw answers, for the client's tests and
benchmark: http_table_server.py [--cert PEM --key PEM] [--files DIR].

Prints "port N" once it listens. Paths:
  /whole/NAME, /bytes/NAME  the table's answer NAME, sent whole, or one
                            byte per send, a millisecond apart (in a long
                            piece only every 64th byte after the first
                            512); then the connection closes (or is held,
                            or endless)
  /echo                     the request's own bytes (head and sized body)
  /head-only                reads the request head, then neither reads
                            nor answers for a minute
  /file/NAME                a file of --files, with its Content-Length
  /cut/NAME                 the same cut short: the whole Content-Length,
                            half the bytes, then the sending side shut;
                            "client closed" once the client gave up
Each connection logs one line to standard error: its first request line
(or the first bytes, in hex, when they are not one), the server name the
client asked for over TLS, and how the client left a held connection.
With --cert the server speaks TLS and ends each answer with close_notify.
"""
import argparse
import os
import socket
import socketserver
import ssl
import sys
import threading
import time

OK = b'HTTP/1.1 200 OK\r\n'
CHUNKED = OK + b'Transfer-Encoding: chunked\r\n\r\n'

# name: (pieces, then); then is "close", "hold" (keep the connection,
# send nothing more) or "endless" (header lines until the client goes).
TABLE = {
    'sized': ([OK + b'Content-Length: 5\r\n\r\n', b'hello'], 'close'),
    'sized-64': ([OK + b'Content-Length: 64\r\n\r\n', b'0123456789abcdef' * 4], 'close'),
    'sized-at-once': ([OK + b'Content-Length: 5\r\n\r\nhello'], 'hold'),
    'chunked': ([CHUNKED, b'5\r\nhello\r', b'\n6\r\n world', b'\r\n0\r\n\r\n'], 'close'),
    'to-close': ([b'HTTP/1.0 200 OK\r\n\r\n', b'until ', b'the close'], 'close'),
    'not-found-1.0': ([b'HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found'], 'close'),
    'too-long': ([OK + b'Content-Length: 3\r\n\r\n', b'four'], 'close'),
    'lower-case-chunked': ([OK + b'transfer-encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n'], 'close'),
    'lower-case-length': ([OK + b'content-length:5\r\n\r\nhello and more'], 'hold'),
    'chunked-after-length': ([OK + b'Content-Length: 3\r\nTransfer-Encoding: Chunked\r\n\r\n'
                              b'5\r\nhello\r\n0\r\n\r\n'], 'close'),
    'empty': ([OK + b'Content-Length: 0\r\n\r\n'], 'close'),
    'empty-held': ([OK + b'Content-Length: 0\r\n\r\n'], 'hold'),
    'long-header': ([OK, b'X-Long: ' + b'a' * 20000 + b'\r\n', b'Content-Length: 2\r\n\r\nok'], 'close'),
    'huge-length': ([OK + b'Content-Length: 1000000000000\r\n\r\n', b'x' * 100], 'close'),
    'huge-chunk': ([CHUNKED, b'10000000000\r\nhello'], 'close'),
    'length-overflow': ([OK + b'Content-Length: 99999999999999999999999\r\n\r\n', b'x'], 'close'),
    'length-cut': ([OK + b'Content-Length: 100\r\n\r\n', b'only ten b'], 'close'),
    'length-twice': ([OK + b'Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!'], 'close'),
    'chunk-cut': ([CHUNKED, b'a\r\nhello'], 'close'),
    'bad-chunk': ([CHUNKED, b'zz\r\nhello\r\n0\r\n\r\n'], 'close'),
    'other-coding': ([OK + b'Transfer-Encoding: gzip\r\n\r\n', b'\x1f\x8b'], 'close'),
    'short-status': ([b'HTTP/1.1 20\r\n\r\n'], 'close'),
    'not-http': ([b'SSH-2.0-OpenSSH\r\n'], 'close'),
    'headers-cut': ([OK + b'Content-Length: 5\r\n'], 'close'),
    'endless-headers': ([OK], 'endless'),
    'silence': ([OK + b'Content-Length: 10\r\n\r\n', b'12345'], 'hold'),
    'silence-before-status': ([], 'hold'),
}

log_lock = threading.Lock()


def log(text):
    with log_lock:
        sys.stderr.write(text + '\n')
        sys.stderr.flush()


def read_head(conn):
    """The request head; what came when it is not one (a TLS hello)."""
    data = b''
    try:
        while b'\r\n\r\n' not in data and len(data) < (1 << 20):
            piece = conn.recv(65536)
            if not piece:
                break
            data += piece
            if not data[:1].isalpha():
                break
    except OSError:
        pass
    return data


def first_line(data):
    if not data:
        return 'no request'
    line = data.split(b'\r\n', 1)[0]
    if line and all(32 <= c < 127 for c in line):
        return 'request ' + line.decode()
    return 'first bytes ' + data[:16].hex(' ')


def wait_for_close(conn):
    """Until the client closes (or resets) the connection."""
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.server.tls:
            try:
                conn = self.server.tls.wrap_socket(conn, server_side=True)
            except (ssl.SSLError, OSError) as error:
                log('handshake failed: %s' % error.__class__.__name__)
                return
        try:
            self.answer(conn)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass
        if self.server.tls:
            try:
                conn.unwrap()
            except (ssl.SSLError, OSError, ValueError):
                pass

    def answer(self, conn):
        head = read_head(conn)
        log(first_line(head))
        parts = head.split(b' ')
        path = parts[1].decode('latin-1').split('?')[0] if len(parts) > 2 else ''
        if path == '/echo':
            body = head.split(b'\r\n\r\n', 1)[1] if b'\r\n\r\n' in head else b''
            for line in head.split(b'\r\n'):
                if line.lower().startswith(b'content-length:'):
                    want = int(line.split(b':', 1)[1])
                    while len(body) < want:
                        piece = conn.recv(65536)
                        if not piece:
                            break
                        body += piece
            request = head.split(b'\r\n\r\n', 1)[0] + b'\r\n\r\n' + body
            conn.sendall(OK + b'Content-Length: %d\r\n\r\n' % len(request) + request)
            return
        if path == '/head-only':
            time.sleep(60)
            return
        if path.startswith('/file/') and self.server.files:
            name = os.path.join(self.server.files, os.path.basename(path[6:]))
            with open(name, 'rb') as f:
                size = os.fstat(f.fileno()).st_size
                conn.sendall(OK + b'Content-Length: %d\r\n\r\n' % size)
                while True:
                    piece = f.read(1 << 20)
                    if not piece:
                        break
                    conn.sendall(piece)
            return
        if path.startswith('/cut/') and self.server.files:
            name = os.path.join(self.server.files, os.path.basename(path[5:]))
            with open(name, 'rb') as f:
                data = f.read()
            conn.sendall(OK + b'Content-Length: %d\r\n\r\n' % len(data) + data[:len(data) // 2])
            conn.shutdown(socket.SHUT_WR)
            wait_for_close(conn)
            log('client closed')
            return
        mode, _, name = path[1:].partition('/')
        if name not in TABLE or mode not in ('whole', 'bytes'):
            conn.sendall(b'HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n')
            return
        pieces, then = TABLE[name]
        for piece in pieces:
            if mode == 'bytes':
                # A millisecond apart, so that each comes in a read of
                # its own.
                for i in range(len(piece)):
                    conn.sendall(piece[i:i + 1])
                    if i < 512 or i % 64 == 0:
                        time.sleep(0.001)
            else:
                conn.sendall(piece)
                time.sleep(0.02)
        if then == 'hold':
            wait_for_close(conn)
            log('client closed')
        elif then == 'endless':
            while True:
                conn.sendall(b'X-Filler: ' + b'a' * 1000 + b'\r\n')


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--cert')
    parser.add_argument('--key')
    parser.add_argument('--files')
    args = parser.parse_args()
    server = Server(('127.0.0.1', 0), Handler)
    server.files = args.files
    server.tls = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        context.sni_callback = lambda sock, name, ctx: log('server name %s' % name)
        server.tls = context
    print('port', server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == '__main__':
    main()
