#!/usr/bin/env bash
# Builds the browser version (scripts/web.sh --build-only) and plays it in Debian's headless
# Chromium through the DevTools protocol (tests/web/play_level1.mjs): level 1 held and dragged
# to the reward panel, the coins claimed, the browser killed, level 2 with the coins kept after
# the restart, and the page offline from its service worker. Screenshots go to DIR (default
# build/web/test-screenshots). A cold start (the libraries built from their Debian sources)
# takes about a quarter of an hour; later runs reuse build/web-deps.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/web/test-screenshots}"
need=""
for p in chromium nodejs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="$need $p"
done
command -v npm >/dev/null || need="$need npm"
if [ -n "$need" ]; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need
fi
bash scripts/web.sh --build-only
# The DevTools client only, from the lock file: puppeteer-core downloads no browser.
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node tests/web/play_level1.mjs build/web/site "$out"
