#!/usr/bin/env python3
"""Writes a level's reference input script from a route: where along the track the runner
should be on which side. It plays the level in the simulator, times each sideways drag by the
distance the runner has reached, measures how far each drag really steered and corrects it,
until the route is met; then it lifts the finger once the level is won, claims the reward
and writes the script with the outcome it ended in (the replay test asserts it).

    route_script.py LEVEL ROUTE [--out FILE] [--sim PROGRAM] [--comment TEXT]

LEVEL is the level's number in the level list; ROUTE is "z:x,z:x,...": on reaching distance
z, steer to x (metres from the middle, -2 .. 2). The finger goes down at 0.5 s in the middle
and stays down. A route that does not win is reported with how the run ended.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SIM = os.path.join(REPO, "build", "release", "chonkrun-sim")
STEP = 0.04          # the drags' moves lie on this grid of game time
PX_PER_METRE = 322   # first guess, corrected by measuring
FINGER_Y = 1400


def play(sim, level, lines):
    with tempfile.NamedTemporaryFile("w", suffix=".input", delete=False) as f:
        f.write("\n".join(lines) + "\n")
        name = f.name
    try:
        run = subprocess.run([sim, "--level", str(level), "--input", name, "--trace", "-",
                              "--sample", "0.02", "--max-seconds", "120"],
                             capture_output=True, text=True)
    finally:
        os.remove(name)
    samples, won, failed, coins = [], None, None, None
    for line in run.stdout.splitlines():
        r = json.loads(line)
        if r["kind"] == "player":
            samples.append((r["t"], r["x"], r["z"]))
        elif r["kind"] == "log":
            text = r.get("line", r.get("text", ""))
            if text == "Level Completed" and won is None:
                won = r["t"]
            if text.startswith("Level Failed Due to ") and failed is None:
                failed = text[len("Level Failed Due to "):]
        elif r["kind"] == "store" and r.get("key") == "Coins":
            coins = r["value"]
    return samples, won, failed, coins


def time_at(samples, z):
    for t, _, sz in samples:
        if sz >= z:
            return t
    return None


def x_at(samples, t):
    best = min(samples, key=lambda s: abs(s[0] - t))
    return best[1]


def build(route, won):
    lines = ["0.50 down 540 %d" % FINGER_Y]
    finger = 540.0
    for (t0, dx_px) in route:
        k0 = int(round(t0 / STEP))
        n = int(round(0.4 / STEP))
        x0 = finger
        for i in range(1, n + 1):
            finger = x0 + dx_px * i / n
            lines.append("%.2f move %d %d" % ((k0 + i) * STEP, round(finger), FINGER_Y))
    if won is not None:
        lines += ["%.2f up" % (won + 0.5), "%.2f tap 540 1290" % (won + 2.0),
                  "%.2f tap 540 1520" % (won + 3.5)]
    return lines


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("level", type=int)
    p.add_argument("route")
    p.add_argument("--out")
    p.add_argument("--sim", default=SIM)
    p.add_argument("--comment", default="")
    a = p.parse_args(argv)
    if not os.path.isfile(a.sim):
        sys.exit("route_script: %s not found: build it (cmake --build --preset release) or name "
                 "it with --sim" % a.sim)
    try:
        waypoints = [tuple(float(v) for v in w.split(":")) for w in a.route.split(",") if w]
    except ValueError:
        waypoints = None
    if waypoints is None or any(len(w) != 2 for w in waypoints):
        sys.exit("route_script: ROUTE: expected z:x,z:x,... numbers")
    gains = [PX_PER_METRE] * len(waypoints)
    times = [None] * len(waypoints)
    starts = [0.0] * len(waypoints)  # where the runner is when each drag starts (measured)
    won = None
    for _ in range(8):
        plan = [(times[i], (w[1] - starts[i]) * gains[i])
                for i, w in enumerate(waypoints) if times[i] is not None]
        plan = plan[:next((i for i, t in enumerate(times) if t is None), len(plan))]
        samples, won, failed, coins = play(a.sim, a.level, build(plan, None))
        changed = False
        for i, (z, target) in enumerate(waypoints):
            t = time_at(samples, z)
            if t is None:
                break
            t = round(t / STEP) * STEP
            if times[i] is None or abs(times[i] - t) > STEP / 2:
                times[i], changed = t, True
            before = x_at(samples, t)
            if abs(before - starts[i]) > 0.05:
                starts[i], changed = before, True
            if i < len(plan):
                want, got = target - before, x_at(samples, t + 0.7) - before
                if abs(want) > 0.05 and abs(got) > 0.02 and abs(got - want) > 0.05:
                    gains[i] *= max(0.5, min(2.0, want / got))
                    changed = True
        if not changed and len(plan) == len(waypoints):
            break
    plan = [(times[i], (w[1] - starts[i]) * gains[i]) for i, w in enumerate(waypoints)
            if times[i] is not None]
    samples, won, failed, coins = play(a.sim, a.level, build(plan, None))
    if won is None:
        end = samples[-1] if samples else (0, 0, 0)
        sys.exit("route_script: level %d not won on this route (%s; the runner ended at x %.2f, "
                 "z %.2f)" % (a.level, "failed: " + failed if failed else "no end", end[1], end[2]))
    lines = build(plan, won)
    _, won2, failed, coins = play(a.sim, a.level, lines)
    header = ["# expect: coins %d" % coins]
    header += ["# " + l for l in a.comment.splitlines() if l] if a.comment else []
    header.append("# Written by scripts/route_script.py %d %s (won at %.2f s)" %
                  (a.level, a.route, won))
    text = "\n".join(header + lines) + "\n"
    if a.out:
        with open(a.out, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
