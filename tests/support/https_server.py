#!/usr/bin/python3
"""A small HTTPS server for tests.

It records every request it receives into a folder (NNNN.json with method,
target and header fields, NNNN.body with the body's bytes) before it answers,
unless no --record-dir is given, and answers from a JSON rule file:

    {"rules": [{"method": "POST", "path": "/upload", "status": 200,
                "headers": [["X-Name", "value"]], "body_hex": "6f6b",
                "close": false, "hang": false}]}

The first rule whose "method" and "path" prefix match a request is used (both
may be left out to match everything); "close" drops the connection without an
answer, "hang" keeps it open without one. "body_repeat": N sends the body N
times over (for large answers). "trailers": [[name, value], ...] sends the
body chunked, followed by these trailer fields. "cut_after": N sends only the
first N bytes of the answer and then drops the connection. Requests that no
rule matches get 404. The bound port is written to --port-file once the
server listens; --port chooses it (any free one by default).
"""

import argparse
import json
import os
import socket
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.count = 0

    def record(self, method, target, headers, body):
        with self.lock:
            self.count += 1
            stem = os.path.join(self.folder, "%04d" % self.count)
        with open(stem + ".body.tmp", "wb") as out:
            out.write(body)
        os.rename(stem + ".body.tmp", stem + ".body")
        meta = {"method": method, "target": target,
                "headers": [[k, v] for k, v in headers.items()]}
        # The .json file appears last: a reader that sees it sees the body too.
        with open(stem + ".json.tmp", "w", encoding="utf-8") as out:
            json.dump(meta, out)
        os.rename(stem + ".json.tmp", stem + ".json")


def make_handler(rules, recorder):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def handle_any(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length) if length > 0 else b""
            if recorder is not None:
                recorder.record(self.command, self.path, self.headers, body)
            rule = next((r for r in rules
                         if r.get("method", self.command) == self.command
                         and self.path.startswith(r.get("path", ""))), None)
            if rule is None:
                rule = {"status": 404}
            if rule.get("close"):
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            if rule.get("hang"):
                time.sleep(3600)
                return
            answer = bytes.fromhex(rule.get("body_hex", ""))
            repeat = rule.get("body_repeat", 1)
            trailers = rule.get("trailers", [])
            cut_after = rule.get("cut_after")
            sent = 0

            def send(data):
                nonlocal sent
                if cut_after is not None:
                    data = data[:max(0, cut_after - sent)]
                self.wfile.write(data)
                sent += len(data)

            def send_body(data):
                if trailers and data:
                    send(b"%x\r\n" % len(data) + data + b"\r\n")
                else:
                    send(data)

            # Raw status line and fields, so that tests choose every byte.
            lines = ["HTTP/1.1 %d %s" % (rule.get("status", 200), "Test")]
            for name, value in rule.get("headers", []):
                lines.append("%s: %s" % (name, value))
            if trailers:
                lines.append("Transfer-Encoding: chunked")
            else:
                lines.append("Content-Length: %d" % (len(answer) * repeat))
            send(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))
            # A large answer goes out in blocks of about 1 MiB.
            per_block = max(1, (1 << 20) // max(1, len(answer)))
            left = repeat
            while left > 0:
                count = min(left, per_block)
                send_body(answer * count)
                left -= count
            if trailers:
                fields = "".join("%s: %s\r\n" % (name, value) for name, value in trailers)
                send(("0\r\n" + fields + "\r\n").encode("latin-1"))
            self.wfile.flush()
            if cut_after is not None:
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)

        do_GET = do_POST = do_PATCH = do_PUT = do_DELETE = handle_any

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--rules", required=True)
    parser.add_argument("--record-dir")
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--port", type=int, default=0,
                        help="port to listen on (default: any free one)")
    args = parser.parse_args()

    with open(args.rules, encoding="utf-8") as f:
        rules = json.load(f)["rules"]
    recorder = Recorder(args.record_dir) if args.record_dir else None
    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(rules, recorder))
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    # The handshake happens in the handler's thread, so that a client that
    # never completes it holds up no one else.
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)

    port_file = args.port_file
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
