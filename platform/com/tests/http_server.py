#!/usr/bin/env python3
"""The loopback HTTP (or HTTPS) server of the request tests.

    http_server.py <port-file> [cert.pem key.pem]

Binds 127.0.0.1 on a free port, writes the port to <port-file> and serves
until killed. Every request is appended to requests.log beside the port
file (method, path, headers) so that tests can see what arrived.
"""
import base64
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        with open(LOG, "a", encoding="utf-8") as log:
            log.write(f"{self.command} {self.path}\n")
            for name, value in self.headers.items():
                log.write(f"  {name}: {value}\n")
            log.write(f"  body: {body!r}\n")

    def answer(self, status, body, content_type="text/plain; charset=utf-8", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        path = self.path
        if path == "/hello":
            self.answer(200, "你好".encode("utf-8"), extra=[("X-Test", "one"), ("X-Test", "two")])
        elif path == "/echo":
            self.answer(200, body, self.headers.get("Content-Type") or "application/octet-stream",
                        [("X-Method", self.command), ("X-Custom", self.headers.get("X-Custom", ""))])
        elif path == "/gbk":
            self.answer(200, "浦发银行".encode("gbk"), "text/plain; charset=GBK")
        elif path == "/xml":
            self.answer(200, "<r a='1'>中</r>".encode("utf-8"), "application/xml")
        elif path == "/notxml":
            self.answer(200, b"<r/>", "text/plain")
        elif path == "/missing":
            self.answer(404, b"gone")
        elif path == "/redirect":
            self.answer(302, b"", extra=[("Location", "/hello")])
        elif path == "/redirect-ftp":
            self.answer(302, b"", extra=[("Location", "ftp://127.0.0.1/x")])
        elif path == "/auth":
            expected = "Basic " + base64.b64encode("用户:pass word".encode("utf-8")).decode()
            if self.headers.get("Authorization") == expected:
                self.answer(200, b"welcome")
            else:
                self.answer(401, b"who?", extra=[("WWW-Authenticate", 'Basic realm="test"')])
        elif path == "/slow":
            time.sleep(5)
            self.answer(200, b"late")
        elif path.startswith("/path"):
            self.answer(200, path.encode("ascii"))
        else:
            self.answer(400, b"?")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any


def main():
    global LOG
    port_file = sys.argv[1]
    LOG = os.path.join(os.path.dirname(port_file), "requests.log")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if len(sys.argv) == 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
