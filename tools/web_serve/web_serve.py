#!/usr/bin/env python3
"""Serves the web build as a static host would: `web_serve.py DIR [PORT]` (port 0: the system
picks; the first line printed names it). A file with a pre-compressed copy beside it (FILE.br,
FILE.gz, made by scripts/web) goes out as that copy with its Content-Encoding when the browser
takes it; the page and the service worker are never kept stale by the browser's own cache.
Only this machine can reach it (127.0.0.1)."""
import http.server
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".ttf": "font/ttf",
}
FRESH = {"index.html", "sw.js", "manifest.webmanifest"}


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "not found")
            return None
        accepted = self.headers.get("Accept-Encoding", "")
        body, encoding = path, None
        for suffix, name in ((".br", "br"), (".gz", "gzip")):
            if name in accepted and os.path.isfile(path + suffix):
                body, encoding = path + suffix, name
                break
        f = open(body, "rb")
        size = os.fstat(f.fileno()).st_size
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(size))
        self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if os.path.basename(path) in FRESH:
            self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return f

    def log_message(self, fmt, *args):  # quiet: the tests read stdout
        pass


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: web_serve.py DIR [PORT]")
    os.chdir(sys.argv[1])
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 0
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    print(f"Serving HTTP on 127.0.0.1 port {server.server_address[1]} (http://127.0.0.1:{server.server_address[1]}/) ...", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
