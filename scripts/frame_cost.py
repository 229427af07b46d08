#!/usr/bin/env python3
"""Instructions per frame of every shipped level, counted by callgrind inside the frame loop.

Each level's reference script is played by bench_level_bench (BM_PlayLevel/N: the script to the
level's end, twice) under valgrind's callgrind with collection switched on only inside
GameApp::frame, so start-up and the bench's own work are left out. Instruction counts are
deterministic, where wall time on a shared machine is not: compare builds by these.

  python3 scripts/frame_cost.py BUILD_DIR [--levels 1,4,27] [--jobs 4] [--out FILE.json]
  python3 scripts/frame_cost.py --compare BEFORE.json AFTER.json

  python3 scripts/frame_cost.py BUILD_DIR --scaling

--scaling counts bench_scaling_bench's timed frames instead (level 4 with its track repeated
1 and 8 times, idle and running) and prints each case's cost against the plain level.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

FRAME_FN = "chonkapp::GameApp::frame(double)"


def parse_callgrind(path):
    """Total instructions collected and the number of calls of the frame function."""
    names = {}
    total = 0
    calls = 0
    pending_calls = 0
    cfn = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("totals:") or line.startswith("summary:"):
                total = max(total, int(line.split()[1]))
            m = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line)
            if m:
                ident, name = m.group(1), m.group(2)
                if name:
                    names[ident] = name.strip()
                if line.startswith("cfn="):
                    cfn = names.get(ident)
                continue
            if line.startswith("calls="):
                pending_calls = int(line.split("=")[1].split()[0])
                if cfn == FRAME_FN:
                    calls += pending_calls
    return total, calls


def measure(build, level):
    bench = os.path.join(build, "bench_level_bench")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cg.out")
        cmd = [
            "valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
            "--toggle-collect=" + FRAME_FN, bench,
            "--benchmark_filter=BM_PlayLevel/%d/" % level,
        ]
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            sys.exit("level %d: callgrind run failed:\n%s" % (level, r.stderr[-2000:]))
        total, frames = parse_callgrind(out)
    return {"level": level, "instructions": total, "frames": frames,
            "per_frame": total / frames if frames else 0}


def scaling_case(build, name, copies):
    bench = os.path.join(build, "bench_scaling_bench")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cg.out")
        cmd = [
            "valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
            "--toggle-collect=*timedFrames*", bench,
            "--benchmark_filter=%s/copies:%d/" % (name, copies),
        ]
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            sys.exit("%s x%d: callgrind run failed:\n%s" % (name, copies, r.stderr[-2000:]))
        total, _ = parse_callgrind(out)
    return total


def scaling(build, jobs):
    cases = [(n, c) for n in ("BM_Level4Idle", "BM_Level4Running") for c in (1, 8)]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        totals = list(pool.map(lambda nc: scaling_case(build, *nc), cases))
    got = dict(zip(cases, totals))
    for name in ("BM_Level4Idle", "BM_Level4Running"):
        one, eight = got[(name, 1)], got[(name, 8)]
        print("%-17s x1 %8.1f M  x8 %8.1f M  ratio %.2f" %
              (name, one / 1e6, eight / 1e6, eight / one if one else 0))


def compare(before, after):
    b = {r["level"]: r for r in json.load(open(before))}
    a = {r["level"]: r for r in json.load(open(after))}
    print("| Level | Before (k/frame) | After (k/frame) | After/Before |")
    print("|---|---|---|---|")
    for lvl in sorted(set(a) | set(b)):
        pb = b.get(lvl, {}).get("per_frame", 0) / 1000
        pa = a.get(lvl, {}).get("per_frame", 0) / 1000
        ratio = "%.2f" % (pa / pb) if pb else "-"
        print("| %d | %.1f | %.1f | %s |" % (lvl, pb, pa, ratio))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?")
    ap.add_argument("--levels", default="")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--out", default="")
    ap.add_argument("--compare", nargs=2, metavar=("BEFORE", "AFTER"))
    ap.add_argument("--scaling", action="store_true")
    args = ap.parse_args()
    if args.compare:
        compare(*args.compare)
        return
    if not args.build:
        ap.error("a build folder is needed")
    if args.scaling:
        scaling(args.build, args.jobs)
        return
    levels = [int(x) for x in args.levels.split(",") if x] or list(range(1, 29))
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rows = list(pool.map(lambda n: measure(args.build, n), levels))
    for r in rows:
        print("level %2d  %7.1f k instructions/frame  (%d frames)" %
              (r["level"], r["per_frame"] / 1000, r["frames"]))
    if args.out:
        with open(args.out, "w") as f:
            json.dump(rows, f, indent=1)


if __name__ == "__main__":
    main()
