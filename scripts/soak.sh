#!/usr/bin/env bash
# Soak: replays level 1 over and over in one headless process for a wall-clock duration and
# prints the process's resident memory (RSS) at the start, after the first minute and at the
# end (and every 5 minutes in between), with the number of levels won. Memory that stays flat
# after the first minute means no history or recorder grows with the levels played.
#
#   bash scripts/soak.sh [SECONDS]        (default 3600)
#
# Uses the release build (CHONK_BUILD_DIR overrides it). The simulator plays the level list
# cut to level 1 (--level-file), so every level loaded is the same one, and one input script
# holds as many replays of level 1's reference play as the run can reach. The script is made
# from a calibration run: the time from one load of the game scene to the next, in frames.
set -euo pipefail
cd "$(dirname "$0")/.."
duration="${1:-3600}"
build="${CHONK_BUILD_DIR:-build/release}"
sim="$build/chonkrun-sim"
if [ ! -x "$sim" ]; then
  echo "soak: $sim is not built (cmake --preset release && cmake --build --preset release)" >&2
  exit 1
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/chonk-soak-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# COUNT replays of level 1, the first at the game scene's load FIRST_LOAD, then one a PERIOD:
# hold down the middle, lift on the reward panel, claim with the advert, "No Thanks" on the
# next-unlock pop-up that every third win raises until all skins are unlocked, then the plain
# claim (taps that do nothing where there is no such button), as tests/levels/level_01.input
# plays it.
script() {  # script FIRST_LOAD PERIOD COUNT
  awk -v l="$1" -v p="$2" -v n="$3" 'BEGIN {
    for (k = 0; k < n; k++) { b = l + k * p
      printf "%.4f down 540 1400\n%.4f up\n%.4f tap 540 1290\n%.4f tap 540 500\n%.4f tap 540 1520\n",
             b + 0.5, b + 24.13, b + 25.63, b + 26.9, b + 27.13 } }'
}
loads() {  # the game scene's load times in a trace
  grep '"kind":"scene","name":"game"' "$1" | sed 's/.*"t":\([0-9.e+-]*\),.*/\1/'
}
run=(--level-file levels/level_01 --seed 1 --ads grant)
# Each run starts from a save folder of its own: a progress left by an earlier run would shift
# the script's replays against the game's (and one folder may hold only one running copy).

# Calibration: two replays give the first load and the period; a longer one the speed.
script 3.0333 28.1833 3 >"$work/cal.input"
"$sim" "${run[@]}" --save-dir "$work/cal" --input "$work/cal.input" --max-seconds 90 --trace "$work/cal.jsonl"
mapfile -t t < <(loads "$work/cal.jsonl")
if [ "${#t[@]}" -lt 3 ]; then
  echo "soak: the calibration run did not replay level 1 (game scene loaded ${#t[@]} times)" >&2
  exit 1
fi
first="${t[0]}"
period="$(awk -v a="${t[1]}" -v b="${t[2]}" 'BEGIN { printf "%.10f", b - a }')"
script "$first" "$period" 40 >"$work/speed.input"
start=$(date +%s.%N)
"$sim" "${run[@]}" --save-dir "$work/speed" --input "$work/speed.input" --max-seconds "$(awk -v p="$period" 'BEGIN { print 40 * p }')"
speed="$(awk -v s="$start" -v e="$(date +%s.%N)" -v p="$period" 'BEGIN { print 40 * p / (e - s) }')"
# Replays for the whole duration with room to spare (the speed changes with the load on the
# machine; a run that plays them all idles at the end, and its count of levels won says so).
count="$(awk -v d="$duration" -v s="$speed" -v p="$period" 'BEGIN { printf "%d", d * s * 3 / p + 10 }')"
script "$first" "$period" "$count" >"$work/soak.input"
printf 'soak: %s s of wall time, level 1 every %.4f game s, ~%.0fx real time, %d replays scripted\n' \
  "$duration" "$period" "$speed" "$count"

rss() { awk '/^VmRSS/ { printf "%.1f MB", $2 / 1024 }' "/proc/$1/status" 2>/dev/null; }
wins() { cat "$work/wins" 2>/dev/null || echo 0; }
"$sim" "${run[@]}" --save-dir "$work/soak" --input "$work/soak.input" --max-seconds 1e12 --trace - \
  > >(awk '/"kind":"progression","status":"Complete"/ { n++; if (n % 100 == 0) {
             print n > "'"$work/wins"'"; close("'"$work/wins"'") } }') &
pid=$!
began=$(date +%s)
sleep 2
echo "soak: start     RSS $(rss "$pid")"
next=60
while :; do
  now=$(( $(date +%s) - began ))
  [ "$now" -ge "$duration" ] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "soak: the simulator ended early" >&2
    exit 1
  fi
  if [ "$now" -ge "$next" ]; then
    echo "soak: ${now} s     RSS $(rss "$pid")  (levels won: $(wins))"
    if [ "$next" -eq 60 ]; then next=300; else next=$(( next + 300 )); fi
  fi
  sleep 1
done
echo "soak: end ${duration} s RSS $(rss "$pid")  (levels won: $(wins))"
kill "$pid"
wait "$pid" 2>/dev/null || true
