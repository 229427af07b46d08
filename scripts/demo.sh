#!/usr/bin/env bash
# The headless demo: plays level 1 with its reference input, prints the road the runner took
# (where it started, what it ate on the way, where it ended) from the run's trace, and writes
# screenshots of the run to the folder given (default ./demo-screenshots).
#
#   bash scripts/demo.sh [FOLDER]
#
# Uses the release build (CHONK_BUILD_DIR overrides it). Without a display the screenshots are
# drawn with SDL's offscreen driver.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-$PWD/demo-screenshots}"
build="${CHONK_BUILD_DIR:-build/release}"
sim="$build/chonkrun-sim"
if [ ! -x "$sim" ]; then
  echo "demo: $sim is not built (cmake --preset release && cmake --build --preset release)" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export SDL_VIDEODRIVER=offscreen; fi
mkdir -p "$out"

input=tests/levels/level_01.input
if [ ! -f "$input" ]; then
  # No reference script for level 1 in this checkout: hold the finger down the middle.
  input="$out/level_01_hold.input"
  printf '# hold the finger down the middle of the track\n0.50 down 540 1400\n' >"$input"
fi
trace="$out/level_01.trace.jsonl"
run=(--level 1 --input "$input" --seed 1 --ads grant)
"$sim" "${run[@]}" --max-seconds 45 --sample 0.05 --trace "$trace"

echo "Level 1 played with $input"
echo "The road (game seconds, metres along the track, metres off the middle, body fat):"
awk '
  function num(key,   m) {
    if (match($0, "\"" key "\":-?[0-9.eE+-]+")) return substr($0, RSTART + length(key) + 3, RLENGTH - length(key) - 3) + 0
    return 0
  }
  function str(key) {
    if (match($0, "\"" key "\":\"[^\"]*\"")) return substr($0, RSTART + length(key) + 4, RLENGTH - length(key) - 5)
    return ""
  }
  function row(what, t, z, x, fat, note) {
    printf "  %-7s t=%6.2f s   z=%6.1f m   x=%5.1f m   fat %4d   %s\n", what, t, z, x, fat, note
  }
  done { next }
  /"kind":"player"/ {
    t = num("t"); z = num("z"); x = num("x"); fat = num("fat")
    if (started && !shownStart) { row("start", t, z, x, fat, ""); shownStart = 1 }
    while (waiting > 0) { row("pickup", pt[waiting], z, x, fat, what[waiting]); waiting-- }
    next
  }
  /"kind":"state"/ {
    s = str("state")
    if (s == "Playing") started = 1
    if (s == "Completed" || s == "Failed") { endState = s; endT = num("t") }
    next
  }
  /"kind":"sound"/ && started {
    c = str("clip")
    if (c == "GoodItem" || c == "BadItem") {
      waiting++; pt[waiting] = num("t"); what[waiting] = (c == "GoodItem" ? "fast food (fatter)" : "vegetable (thinner)")
    }
    next
  }
  /"kind":"log"/ && endState != "" {
    done = 1
  }
  END {
    if (endState != "") row("end", endT, z, x, fat, "level " tolower(endState))
    else row("end", t, z, x, fat, "(still running when the demo stopped)")
  }
' "$trace"

echo "Screenshots:"
# The menu, the run, the finale, the reward panel and the next level's start.
for at in 0.3 2.5 5.0 8.0 11.5 14.0 19.0 24.5 31.0; do
  png="$out/level_01_t$(printf '%04.1f' "$at").png"
  "$sim" "${run[@]}" --max-seconds "$(awk "BEGIN { print $at + 0.1 }")" --screenshot "$png" --at "$at"
  echo "  $png"
done
