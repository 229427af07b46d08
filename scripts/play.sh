#!/usr/bin/env bash
# Sets everything up, builds and starts the game in a window. Without a display it plays a
# headless demo of level 1 and writes screenshots instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
out="${CHONK_DEMO_DIR:-$PWD/demo-screenshots}"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # Exit code 3: the display named in the environment cannot open a window.
  status=0
  ./build/release/chonkrun "$@" || status=$?
  [ "$status" = 3 ] || exit "$status"
  echo "No usable display found: playing a headless demo of level 1, screenshots in $out"
else
  echo "No display found: playing a headless demo of level 1, screenshots in $out"
fi
exec bash scripts/demo.sh "$out"
