#!/usr/bin/python3
"""HTTP servers that get ranges wrong, for the download tests.

  odd_server.py <port> <folder> <mode>

wrong-range  answers a Range request with 206 and a range that starts at 0
drop-once    cuts its first answer off half way; later answers honour Range
error-page   answers every request with 500 and a page of text
"""
import http.server
import os
import sys

port, folder, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
served = [0]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        served[0] += 1
        if mode == "error-page":
            body = b"<html>server error</html>" * 20
            self.send_response(500)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        path = os.path.join(folder, self.path.lstrip("/"))
        with open(path, "rb") as f:
            data = f.read()
        rng = self.headers.get("Range")
        if rng and mode == "wrong-range":
            self.send_response(206)
            self.send_header("Content-Range", "bytes 0-%d/%d" % (len(data) - 1, len(data)))
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        elif rng and mode == "drop-once":
            start = int(rng.split("=")[1].split("-")[0])
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
            self.send_header("Content-Length", str(len(data) - start))
            self.end_headers()
            self.wfile.write(data[start:])
        else:
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if mode == "drop-once" and served[0] == 1:
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
            self.wfile.write(data)


http.server.HTTPServer(("127.0.0.1", port), Handler).serve_forever()
