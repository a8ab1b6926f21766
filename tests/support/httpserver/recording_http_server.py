#!/usr/bin/env python3
"""A local HTTP(S) server for tests: records every request it gets and answers as a
plan says. See README.md beside it."""

import argparse
import json
import os
import select
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.count = 0

    def record(self, head, body):
        with self.lock:
            self.count += 1
            number = self.count
        stem = os.path.join(self.folder, "%04d" % number)
        with open(stem + ".body", "wb") as f:
            f.write(body)
        # The head appears last and whole, so a reader that sees it sees the body too.
        with open(stem + ".head.tmp", "wb") as f:
            f.write(head)
        os.rename(stem + ".head.tmp", stem + ".head")


class Plan:
    """Per path, a list of actions taken in turn; the last one repeats."""

    def __init__(self, text):
        plan = json.loads(text) if text else {}
        self.routes = {path: list(actions) for path, actions in plan.get("routes", {}).items()}
        self.default = plan.get("default", {"status": 200, "body": "{\"id\":\"1\"}"})
        self.lock = threading.Lock()

    def next_action(self, path):
        with self.lock:
            actions = self.routes.get(path)
            if not actions:
                return self.default
            return actions.pop(0) if len(actions) > 1 else actions[0]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.serve()

    def do_POST(self):
        self.serve()

    def do_PUT(self):
        self.serve()

    def read_body(self, limit):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0"))
        if limit is not None:
            length = min(length, limit)
        return self.rfile.read(length) if length > 0 else b""

    def serve(self):
        path = self.path.split("?", 1)[0]
        action = self.server.plan.next_action(path)
        body = self.read_body(action.get("dropAfterBytes"))
        lines = [self.requestline] + ["%s: %s" % (name, value) for name, value in self.headers.items()]
        head = ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")
        self.server.recorder.record(head, body)
        if action.get("drop") or "dropAfterBytes" in action:
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if action.get("hold"):
            self.hold()
            return
        if action.get("endless"):
            self.endless(action["endless"].encode("utf-8"))
            return
        if action.get("delayMs"):
            time.sleep(action["delayMs"] / 1000.0)
        answer = action.get("body", "").encode("utf-8")
        self.send_response(action.get("status", 200))
        self.send_header("Content-Type", action.get("contentType", "application/json"))
        self.send_header("Content-Length", str(len(answer)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(answer)
        self.close_connection = True

    def endless(self, piece):
        """Answers 200 with a body that never ends: the piece again and again, with no
        length, until the client goes away (or a minute has passed)."""
        self.close_connection = True
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Connection", "close")
        self.end_headers()
        deadline = time.monotonic() + 60
        block = piece * max(1, 65536 // max(1, len(piece)))
        try:
            while time.monotonic() < deadline:
                self.wfile.write(block)
        except OSError:
            pass

    def hold(self):
        """Answers nothing until the client goes away (or a minute has passed)."""
        self.close_connection = True
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.connection], [], [], 0.2)
            if ready:
                try:
                    if not self.connection.recv(4096):
                        return
                except OSError:
                    return


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped clients are part of the tests


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log-dir", required=True)
    parser.add_argument("--plan", default="")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    server.recorder = Recorder(args.log_dir)
    server.plan = Plan(args.plan)
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        # The handshake happens in the request's thread, so a stuck client blocks no other.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
