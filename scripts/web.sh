#!/usr/bin/env bash
# Builds the browser version of the game and serves it on http://127.0.0.1:8080/.
#
#   scripts/web.sh [--build-only] [--dist DIR] [--port N] [--host ADDRESS]
#
# The libraries are built once from Debian's source packages (scripts/web_deps.sh, cached in
# build/web-deps); the game with Debian's Emscripten into build/web; the page (index.html, the
# web app manifest, the service worker, icons and the game's files under hashed names, each
# with brotli and gzip copies; scripts/web_site.py) is put together in build/web/site, which is
# what is served (scripts/web_serve.py: precompressed files, cache lifetimes). --host 0.0.0.0
# lets a phone on the same network open it (plain http there: no offline copy, no install; the
# README says how to try it over https).
#
# --dist DIR writes the page into DIR, ready for any static https host, with phone screenshots
# of this very build in its manifest (taken in headless Chromium when it is installed) and the
# hosts' header files; nothing is served then. Nothing is downloaded apart from the source
# packages.
set -euo pipefail
cd "$(dirname "$0")/.."
serve=1
dist=""
port="${WEB_PORT:-8080}"
host="${WEB_HOST:-127.0.0.1}"
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) serve=0 ;;
    --dist) dist="$2"; serve=0; shift ;;
    --port) port="$2"; shift ;;
    --host) host="$2"; shift ;;
    *) echo "usage: scripts/web.sh [--build-only] [--dist DIR] [--port N] [--host ADDRESS]" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/setup.sh
need=""
for p in emscripten fonts-dejavu-core nlohmann-json3-dev libglm-dev libstb-dev tcl python3 xz-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="$need $p"
done
if [ -n "$need" ]; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need
fi
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

prefix=$(bash scripts/web_deps.sh build/web-deps | tail -1)
# The sounds and the font are baked by programs the build runs; the browser's build cannot run
# its own, so a small host build of this tree makes them (rebuilt when their code changes).
cmake -S . -B build/web-host -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHONK_BUILD_TESTS=OFF \
  -DCHONK_BUILD_BENCHMARKS=OFF > build/web-host-configure.log 2>&1 \
  || { tail -30 build/web-host-configure.log; exit 1; }
cmake --build build/web-host -j "${WEB_JOBS:-$(nproc)}" --target bake_sounds bake_font
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DCHONK_WEB_PREFIX="$prefix" \
  -DCHONK_HOST_TOOLS_DIR="$PWD/build/web-host" \
  -DCHONK_WARNINGS_AS_ERRORS=ON > build/web-configure.log 2>&1 || { tail -30 build/web-configure.log; exit 1; }
cmake --build build/web -j "${WEB_JOBS:-$(nproc)}"

site=build/web/site
python3 scripts/web_site.py build/web "$site"

if [ -n "$dist" ]; then
  # The manifest's phone screenshots, taken of this build as the browser test plays it.
  shots=build/web/store-screenshots
  rm -rf "$shots"
  if command -v chromium > /dev/null && (cd tests/web && npm ci --no-audit --no-fund --loglevel=error); then
    node tests/web/store_screenshots.mjs "$site" "$shots"
    python3 scripts/web_site.py build/web "$dist" --screenshots "$shots"
  else
    echo "web: no chromium (apt-get install chromium): the manifest lists no screenshots" >&2
    python3 scripts/web_site.py build/web "$dist"
  fi
  echo "Ready for a static https host: $dist (README.md, 'The browser version')"
fi

[ "$serve" = 1 ] || exit 0
echo "Serving Chonk Run on http://$host:$port/ (Ctrl-C stops)"
exec python3 scripts/web_serve.py "$site" "$port" "$host"
