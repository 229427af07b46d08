#!/usr/bin/env python3
"""How far, in frames, the events of each reference script moved between two builds.

Information, not a gate: physics may settle a frame earlier or later after a change to the
engine, and that is allowed as long as every script keeps its stated outcome (the replay tests
check that). This plays every script of tests/levels with both simulators, pairs the trace
events by their content (everything but the time, in order), and prints per script how many
events matched, how many moved and by how many frames at most, and how many are found in one
trace only.

  python3 scripts/trace_moves.py OLD_SIM NEW_SIM [--scripts DIR] [--jobs 4] [--data DIR]
"""
import argparse
import concurrent.futures
import difflib
import glob
import json
import os
import re
import subprocess
import sys

FRAME = 1.0 / 60.0
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def trace(sim, script, data):
    m = re.match(r"level_(\d+)", os.path.basename(script))
    cmd = [sim, "--input", script, "--ads", "grant", "--trace", "-"]
    if m:
        cmd += ["--level", str(int(m.group(1)))]
    if data:
        cmd += ["--data", data]
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode not in (0, 1):
        sys.exit("%s: %s failed (%d): %s" % (script, sim, r.returncode, r.stderr[-500:]))
    events = []
    for line in r.stdout.splitlines():
        line = line.strip()
        if not line.startswith("{"):
            continue
        e = json.loads(line)
        t = e.pop("t", 0.0)
        events.append((json.dumps(e, sort_keys=True), float(t)))
    return events


def compare(old, new):
    a = [k for k, _ in old]
    b = [k for k, _ in new]
    sm = difflib.SequenceMatcher(None, a, b, autojunk=False)
    matched = moved = worst = 0
    for block in sm.get_matching_blocks():
        for i in range(block.size):
            matched += 1
            frames = round(abs(old[block.a + i][1] - new[block.b + i][1]) / FRAME)
            if frames:
                moved += 1
                worst = max(worst, frames)
    return {"events": len(old), "matched": matched, "moved": moved, "max_frames": worst,
            "only_old": len(old) - matched, "only_new": len(new) - matched}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old_sim")
    ap.add_argument("new_sim")
    ap.add_argument("--scripts", default=os.path.join(ROOT, "tests", "levels"))
    ap.add_argument("--data", default="")
    ap.add_argument("--jobs", type=int, default=4)
    args = ap.parse_args()
    scripts = sorted(glob.glob(os.path.join(args.scripts, "level_*.input")))

    def one(script):
        return os.path.basename(script), compare(trace(args.old_sim, script, args.data),
                                                 trace(args.new_sim, script, args.data))

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rows = list(pool.map(one, scripts))
    print("| Script | Events | Moved | Most frames | Only old | Only new |")
    print("|---|---|---|---|---|---|")
    for name, r in rows:
        print("| %s | %d | %d | %d | %d | %d |" % (name, r["events"], r["moved"], r["max_frames"],
                                               r["only_old"], r["only_new"]))


if __name__ == "__main__":
    main()
