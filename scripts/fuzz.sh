#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan, no window) and runs each
# for a bounded time over the committed seed corpus: the data loader, the input-script parser
# and the store's open and read. Exit 0 when no fuzzer found a crash, leak or timeout.
#
#   bash scripts/fuzz.sh [BUILD_DIR] [SECONDS_EACH] [SEED]
#
# A run is a fixed number of cases from a fixed seed (about SECONDS_EACH at the usual speed),
# so two runs of the same code test the same inputs; three times SECONDS_EACH is also a cap.
# CTest's fuzz.loader_script_store (label fuzz) runs it for CHONK_FUZZ_SECONDS (2) each; a long
# run is e.g. `bash scripts/fuzz.sh build/fuzz 600`. FUZZ_JOBS sets the build's jobs (all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/fuzz}"
secs="${2:-20}"
seed="${3:-1}"
cxx="$(command -v clang++ || command -v clang++-14 || true)"
cc="$(command -v clang || command -v clang-14 || true)"
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "fuzz: clang is not installed (bash scripts/setup.sh installs it)" >&2
  exit 1
fi
CC="$cc" CXX="$cxx" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCHONK_BUILD_FUZZERS=ON -DCHONK_BUILD_WINDOW=OFF -DCHONK_BUILD_TESTS=OFF \
  -DCHONK_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target fuzz_data_loader fuzz_input_script fuzz_store
status=0
pids=()
# Cases per second seen here, per fuzzer (the data loader and the store write a file a case).
declare -A rate=([data_loader]=300 [input_script]=40000 [store]=40)
for t in data_loader input_script store; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  log="$build/fuzz_$t.log"
  # New inputs go to the build's copy; the committed seeds are read only.
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
    "$build/fuzz_$t" -seed="$seed" -runs=$((secs * rate[$t])) -max_total_time=$((secs * 3)) -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$build/crash_$t-" "$work" "fuzz/corpus/$t" >"$log" 2>&1 &
  pids+=($!)
done
i=0
for t in data_loader input_script store; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz: $t FAILED (log: $build/fuzz_$t.log)"
    tail -n 40 "$build/fuzz_$t.log"
    status=1
  else
    # libFuzzer's last status line: runs so far, coverage, executions per second.
    line=$(grep -E '^(#[0-9]+|Done)' "$build/fuzz_$t.log" | tail -n 1)
    echo "fuzz: $t ok: $line"
  fi
  i=$((i + 1))
done
exit "$status"
