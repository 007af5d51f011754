#!/usr/bin/env python3
"""A loopback stand-in for the achievements service, over TLS (in clear
without a certificate): cheevos_service.py [--cert PEM --key PEM] --dir DIR.

Prints "port N" once it listens. Reads, at each request, from DIR:
  games.json    {"<md5>": game id, ...}, the games the service knows
  account.json  {"user": ..., "password": ..., "token": ...}; a login with
                another password (or token) answers {"Success":false,
                "Error":"Incorrect User/Password"}; a "login_error" key
                answers that text instead
  patch_<id>.json, unlocks_<id>_<h>.json   the answers for a game
  badges/NAME   the pictures under /Badge/NAME
  fail          a number: that many of the next requests answer 500
  hold          while it exists, requests get no answer
Each request's path and query is appended to DIR/requests.log, one a line.
"""
import argparse
import http.server
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse

LOCK = threading.Lock()


def read_json(directory, name, default):
    try:
        with open(os.path.join(directory, name)) as f:
            return json.load(f)
    except (OSError, ValueError):
        return default


def take_failure(directory):
    path = os.path.join(directory, 'fail')
    try:
        count = int(open(path).read().strip() or '0')
    except (OSError, ValueError):
        return False
    if count <= 0:
        return False
    with open(path, 'w') as f:
        f.write(str(count - 1))
    return True


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def answer(self, status, body, kind='application/json'):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Connection', 'close')
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def do_GET(self):
        d = self.server.directory
        with LOCK:
            with open(os.path.join(d, 'requests.log'), 'a') as f:
                f.write(self.path + '\n')
            failing = take_failure(d)
        while os.path.exists(os.path.join(d, 'hold')):
            time.sleep(0.05)
        if failing:
            return self.answer(500, 'busy')
        url = urllib.parse.urlsplit(self.path)
        if url.path.startswith('/Badge/'):
            name = os.path.basename(url.path[len('/Badge/'):])
            try:
                data = open(os.path.join(d, 'badges', name), 'rb').read()
            except OSError:
                return self.answer(404, 'no such badge', 'text/plain')
            return self.answer(200, data, 'image/png')
        if url.path != '/dorequest.php':
            return self.answer(404, 'not here', 'text/plain')
        q = urllib.parse.parse_qs(url.query)
        r = q.get('r', [''])[0]
        account = read_json(d, 'account.json', {})
        if r == 'login':
            if 'login_error' in account:
                return self.answer(200, json.dumps({'Success': False, 'Error': account['login_error']}))
            given = q.get('p', q.get('t', ['']))[0]
            wanted = account.get('password') if 'p' in q else account.get('token')
            if q.get('u', [''])[0] != account.get('user') or given != wanted:
                return self.answer(200, json.dumps({'Success': False, 'Error': 'Incorrect User/Password'}))
            return self.answer(200, json.dumps({'Success': True, 'User': account['user'],
                                                'Token': account['token']}))
        if r == 'gameid':
            games = read_json(d, 'games.json', {})
            return self.answer(200, json.dumps({'Success': True, 'GameID': games.get(q.get('m', [''])[0], 0)}))
        if q.get('t', [''])[0] != account.get('token') or q.get('u', [''])[0] != account.get('user'):
            return self.answer(200, json.dumps({'Success': False, 'Error': 'Bad token'}))
        if r == 'patch':
            g = q.get('g', ['0'])[0]
            return self.answer(200, json.dumps(read_json(d, 'patch_%s.json' % g, {'Success': False})))
        if r == 'unlocks':
            g, h = q.get('g', ['0'])[0], q.get('h', ['0'])[0]
            ids = read_json(d, 'unlocks_%s_%s.json' % (g, h), [])
            return self.answer(200, json.dumps({'Success': True, 'UserUnlocks': ids}))
        if r in ('postactivity', 'awardachievement', 'submitlbentry'):
            return self.answer(200, json.dumps({'Success': True}))
        return self.answer(400, json.dumps({'Success': False, 'Error': 'unknown request'}))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--cert')
    parser.add_argument('--key')
    parser.add_argument('--dir', required=True)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    server.daemon_threads = True
    server.directory = args.dir
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print('port %d' % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == '__main__':
    sys.exit(main())
