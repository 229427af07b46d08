#!/usr/bin/env python3
"""Puts the browser page together from a browser build, ready for any static web host.

    web_site.py BUILD_DIR OUT_DIR [--screenshots DIR] [--tag TEXT]

BUILD_DIR holds the game's chonkrun.js, .wasm and .data (Emscripten's output); the page's own
files come from web/. OUT_DIR is emptied and gets:
- the game's files under names that carry their content's hash (chonkrun.<hash>.wasm, ...), so a
  host may let browsers keep them for a year, and two builds never share a name with different
  bytes; index.html, sw.js and the manifest keep their names and are checked on every start;
- the service worker and index.html stamped with the build's name (a hash of everything in it);
- the icons ("any" and "maskable"), and the phone screenshots of DIR in the manifest;
- a brotli (.br) and a gzip (.gz) copy of every text and game file, for hosts and servers that
  send precompressed files (scripts/web_serve.py does);
- _headers (Netlify, Cloudflare Pages) and .htaccess (Apache) with the cache lifetimes, the
  types and the precompressed copies set up.
--tag adds TEXT to what names the build (the browser test makes a second build of the same
game this way). Prints the first visit's bytes, plain and compressed.
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
WEB = os.path.join(HERE, "..", "web")
HASHED = re.compile(r"^chonkrun\.[0-9a-f]{12}\.(js|wasm|data)$")
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest")

HEADERS = """\
# Cache lifetimes and types for hosts that read a _headers file (Netlify, Cloudflare Pages).
# The game's files carry their content's hash in their names: kept for a year, never changed.
# The page, its service worker and its manifest are checked on every start.
/*
  X-Content-Type-Options: nosniff
/chonkrun.*
  Cache-Control: public, max-age=31536000, immutable
/*.wasm
  Content-Type: application/wasm
/*.webmanifest
  Content-Type: application/manifest+json
/
  Cache-Control: no-cache
/index.html
  Cache-Control: no-cache
/sw.js
  Cache-Control: no-cache
/manifest.webmanifest
  Cache-Control: no-cache
"""

HTACCESS = """\
# Apache: types, cache lifetimes, and the precompressed copies (.br, .gz) sent to browsers
# that take them (needs mod_headers, mod_rewrite and mod_mime).
AddType application/wasm .wasm
AddType application/manifest+json .webmanifest
AddType application/octet-stream .data
<IfModule mod_headers.c>
  Header set X-Content-Type-Options nosniff
  <FilesMatch "^chonkrun\\.[0-9a-f]{12}\\.(js|wasm|data)(\\.br|\\.gz)?$">
    Header set Cache-Control "public, max-age=31536000, immutable"
  </FilesMatch>
  <FilesMatch "^(index\\.html|sw\\.js|manifest\\.webmanifest)(\\.br|\\.gz)?$">
    Header set Cache-Control "no-cache"
  </FilesMatch>
</IfModule>
<IfModule mod_rewrite.c>
  RewriteEngine On
  RewriteCond %{HTTP:Accept-Encoding} br
  RewriteCond %{REQUEST_FILENAME}.br -f
  RewriteRule ^(.*)$ $1.br [L]
  RewriteCond %{HTTP:Accept-Encoding} gzip
  RewriteCond %{REQUEST_FILENAME}.gz -f
  RewriteRule ^(.*)$ $1.gz [L]
</IfModule>
<FilesMatch "\\.br$">
  RemoveType .br
  AddEncoding br .br
  Header append Vary Accept-Encoding
</FilesMatch>
<FilesMatch "\\.gz$">
  RemoveType .gz
  AddEncoding gzip .gz
  Header append Vary Accept-Encoding
</FilesMatch>
<FilesMatch "\\.wasm\\.(br|gz)$">
  ForceType application/wasm
</FilesMatch>
<FilesMatch "\\.js\\.(br|gz)$">
  ForceType text/javascript
</FilesMatch>
<FilesMatch "\\.html\\.(br|gz)$">
  ForceType text/html
</FilesMatch>
<FilesMatch "\\.data\\.(br|gz)$">
  ForceType application/octet-stream
</FilesMatch>
<FilesMatch "\\.webmanifest\\.(br|gz)$">
  ForceType application/manifest+json
</FilesMatch>
"""


def sha(data):
    return hashlib.sha256(data).hexdigest()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def compress_all(out, names):
    """A .gz (zlib level 9) and a .br (brotli quality 11, by node's zlib) copy of each file."""
    for name in names:
        path = os.path.join(out, name)
        with open(path + ".gz", "wb") as f:
            f.write(gzip.compress(read(path), 9, mtime=0))
    script = ("const z=require('zlib'),fs=require('fs');for(const f of process.argv.slice(1)){"
              "const d=fs.readFileSync(f);fs.writeFileSync(f+'.br',z.brotliCompressSync(d,{params:{"
              "[z.constants.BROTLI_PARAM_QUALITY]:11,[z.constants.BROTLI_PARAM_SIZE_HINT]:d.length}}))}")
    subprocess.run(["node", "-e", script] + [os.path.join(out, n) for n in names], check=True)


def main():
    args = sys.argv[1:]
    shots, tag = None, ""
    while len(args) > 2:
        if args[-2] == "--screenshots":
            shots = args[-1]
        elif args[-2] == "--tag":
            tag = args[-1]
        else:
            break
        args = args[:-2]
    if len(args) != 2:
        sys.exit("usage: web_site.py BUILD_DIR OUT_DIR [--screenshots DIR] [--tag TEXT]")
    build, out = args
    game = {ext: read(os.path.join(build, "chonkrun." + ext)) for ext in ("js", "wasm", "data")}
    templates = {n: read(os.path.join(WEB, n)).decode() for n in
                 ("index.html", "sw.js", "manifest.webmanifest")}
    screenshots = sorted(n for n in os.listdir(shots) if n.endswith(".png")) if shots else []

    whole = hashlib.sha256(tag.encode())
    for part in list(game.values()) + [t.encode() for t in templates.values()]:
        whole.update(sha(part).encode())
    for n in screenshots:
        whole.update(sha(read(os.path.join(shots, n))).encode())
    build_id = whole.hexdigest()[:16]

    # The script says which build it is, so a page can tell that its files belong together.
    game["js"] = f'var chonkrunJsBuild = "{build_id}";\n'.encode() + game["js"]
    names = {ext: f"chonkrun.{sha(data)[:12]}.{ext}" for ext, data in game.items()}

    # Emptied only when it is a page made before (or empty): a mistyped folder is left alone.
    if os.path.isdir(out) and os.listdir(out) and not os.path.isfile(os.path.join(out, "sw.js")):
        sys.exit(f"web_site.py: {out} is not empty and holds no page made before; not emptying it")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    for ext, data in game.items():
        with open(os.path.join(out, names[ext]), "wb") as f:
            f.write(data)

    icons = []
    for size in (192, 512):
        for purpose, name in (("any", f"icon-{size}.png"), ("maskable", f"icon-maskable-{size}.png")):
            subprocess.run([sys.executable, os.path.join(HERE, "web_icon.py"), str(size),
                            os.path.join(out, name), purpose], check=True)
            icons.append(name)

    manifest = json.loads(templates["manifest.webmanifest"])
    manifest["screenshots"] = []
    for n in screenshots:
        data = read(os.path.join(shots, n))
        width, height = int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
        shutil.copyfile(os.path.join(shots, n), os.path.join(out, n))
        manifest["screenshots"].append({"src": n, "sizes": f"{width}x{height}", "type": "image/png",
                                        "form_factor": "narrow" if height > width else "wide",
                                        "label": "Chonk Run on a phone"})
    with open(os.path.join(out, "manifest.webmanifest"), "w") as f:
        json.dump(manifest, f, indent=2)
        f.write("\n")

    page = (templates["index.html"].replace("@BUILD@", build_id).replace("@JS@", names["js"])
            .replace("@WASM@", names["wasm"]).replace("@DATA@", names["data"]))
    with open(os.path.join(out, "index.html"), "w") as f:
        f.write(page)
    # What the worker keeps for offline starts: the page and the game, not the screenshots
    # (only an install dialog shows them).
    kept = ["index.html", names["js"], names["wasm"], names["data"], "manifest.webmanifest"] + icons
    worker = templates["sw.js"].replace("@BUILD@", build_id).replace(
        "@FILES@", ", ".join(json.dumps(n) for n in kept))
    with open(os.path.join(out, "sw.js"), "w") as f:
        f.write(worker)
    with open(os.path.join(out, "_headers"), "w") as f:
        f.write(HEADERS)
    with open(os.path.join(out, ".htaccess"), "w") as f:
        f.write(HTACCESS)

    compress_all(out, [n for n in sorted(os.listdir(out)) if n.endswith(COMPRESSED) or n == "sw.js"])

    # The first visit: the page, its script, the game's files, the manifest, the worker and the
    # icons the browser shows (192); the worker's own copy of the rest comes after the start.
    first = ["index.html", names["js"], names["wasm"], names["data"], "manifest.webmanifest",
             "sw.js"]
    plain = sum(os.path.getsize(os.path.join(out, n)) for n in first)
    br = sum(os.path.getsize(os.path.join(out, n + ".br")) for n in first)
    gz = sum(os.path.getsize(os.path.join(out, n + ".gz")) for n in first)
    print(f"Web page {build_id} in {out}: first visit {plain} bytes, {br} with brotli, "
          f"{gz} with gzip (" + ", ".join(f"{n} {os.path.getsize(os.path.join(out, n))}"
                                          for n in first) + ")")


if __name__ == "__main__":
    main()
