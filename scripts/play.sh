#!/usr/bin/env bash
# Sets everything up, builds and starts the game in a window. Without a display it plays a
# headless demo of level 1 and writes screenshots instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/release/chonkrun "$@"
fi
out="${CHONK_DEMO_DIR:-$PWD/demo-screenshots}"
echo "No display found: playing a headless demo of level 1, screenshots in $out"
exec bash scripts/demo.sh "$out"
