#!/usr/bin/env python3
"""Serves the browser page (a folder made by web_site.py) the way a good static host would.

    web_serve.py DIR PORT ADDRESS

- A file's brotli (.br) or gzip (.gz) copy is sent in its place to a browser that accepts it,
  with Content-Encoding set and the type of the file itself (application/wasm for the game, so
  the browser compiles it while it downloads).
- The game's files, whose names carry their content's hash, may be kept for a year; everything
  else (the page, its service worker, the manifest) is checked on every start (no-cache).
Only files inside DIR are served, and no folder listings.
"""
import http.server
import os
import re
import sys

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".wasm": "application/wasm", ".data": "application/octet-stream",
         ".webmanifest": "application/manifest+json", ".png": "image/png",
         ".json": "application/json"}
HASHED = re.compile(r"^chonkrun\.[0-9a-f]{12}\.(js|wasm|data)$")


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        root = os.path.realpath(self.directory)
        real = os.path.realpath(path)
        name = os.path.basename(real)
        if not real.startswith(root + os.sep) or not os.path.isfile(real) or name.startswith("."):
            self.send_error(404)
            return None
        accepted = self.headers.get("Accept-Encoding", "")
        encoding, body = None, real
        for enc, ext in (("br", ".br"), ("gzip", ".gz")):
            if re.search(rf"\b{enc}\b", accepted) and os.path.isfile(real + ext):
                encoding, body = enc, real + ext
                break
        f = open(body, "rb")
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(name)[1], "application/octet-stream"))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("Cache-Control", "public, max-age=31536000, immutable" if HASHED.match(name)
                         else "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        return f


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: web_serve.py DIR PORT ADDRESS")
    folder, port, address = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    handler = lambda *a, **k: Handler(*a, directory=folder, **k)  # noqa: E731
    with http.server.ThreadingHTTPServer((address, port), handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    main()
