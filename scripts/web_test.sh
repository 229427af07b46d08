#!/usr/bin/env bash
# Builds the browser version (scripts/web.sh --build-only) and plays it in Debian's headless
# Chromium through the DevTools protocol: tests/web/play_level1.mjs holds and drags level 1 to
# the reward panel, claims the coins, kills the browser, finds level 2 with the coins kept after
# the restart, and starts the page offline from its service worker; tests/web/site_checks.mjs
# opens two tabs of the game, deploys a second build over the first behind careless cache
# headers, breaks the page's storage, and emulates a notched phone. Screenshots go to DIR
# (default build/web/test-screenshots). A cold start (the libraries built from their Debian sources)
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
# The same game put together as a second build, for the update check.
python3 scripts/web_site.py build/web build/web/site-build2 --tag build2 > /dev/null
node tests/web/play_level1.mjs build/web/site "$out"
node tests/web/site_checks.mjs build/web/site build/web/site-build2 "$out"
