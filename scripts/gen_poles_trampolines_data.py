#!/usr/bin/env python3
"""Writes the pole and trampoline designer data: the prefabs under data/prefabs/obstacles/poles/
and data/prefabs/obstacles/trampolines/, the trampoline's animator (data/animations/
trampoline.json) and the reference and failing input scripts of levels 11 and 13 and of the pole and trampoline
lessons, levels 9 and 10 (tests/levels/level_09.input to level_13*.input).

Run from anywhere: python3 scripts/gen_poles_trampolines_data.py. The output is committed; edit
the tables below and run it again rather than editing the JSON by hand.
--out DIR writes the data into another folder (default data/), --scripts-out DIR the input
scripts (default tests/levels/); scripts/gen_data.py runs every generator and checks the output
against the committed files.

Both obstacles sit over gaps in the track: the floor tiles under them are left out, so a runner
falling off a pole or coming down beside a trampoline drops out of sight.
"""
import os
import sys

sys.dont_write_bytecode = True  # keep scripts/ free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import datafiles  # noqa: E402
from data_builders import TILE_LENGTH, TRACK_WIDTH, box, mesh  # noqa: E402

TILE = TILE_LENGTH
WIDTH = TRACK_WIDTH


def depth(length, z):
    """The dark bottom of a gap, far below the track."""
    return mesh("Depth", "box", "#1B2631", position=(0, -9, z), scale=(WIDTH, 0.2, length))


def gap_edges(length):
    """Thin kerbs marking where the track stops at both ends of a gap."""
    return [mesh("EdgeNear", "box", "#F4D03F", position=(0, -0.05, 0.05),
                 scale=(WIDTH, 0.1, 0.1)),
            mesh("EdgeFar", "box", "#F4D03F", position=(0, -0.05, length - 0.05),
                 scale=(WIDTH, 0.1, 0.1))]


# ---- poles --------------------------------------------------------------------------------------

POLE_WIDTH = 0.35  # the beam; the runner's capsule is 0.8 across


def pole(tiles):
    """A beam over a gap of `tiles` floor tiles; its origin is the near edge of the gap. The
    entry trigger lies 2 m before the gap on the track; the runner is centred onto the start of
    the beam, walks to 0.5 m before its far end and steps off onto the track beyond."""
    length = tiles * TILE
    posts = []
    for i, z in enumerate([0.15, length - 0.15]):
        posts.append(mesh("Post_%d" % i, "box", "#6E4B2A", position=(0, -4.6, z),
                          scale=(0.3, 9.0, 0.3)))
    stripes = [mesh("Stripe_%d" % i, "box", "#E74C3C", position=(0, 0.003, z),
                    scale=(POLE_WIDTH + 0.01, 0.006, 0.25))
               for i, z in enumerate([x * 2.0 + 1.0 for x in range(int(length / 2.0))])]
    return {
        "name": "Pole",
        "children": [
            {"name": "Entry", "position": [0, 0, -2.0],
             "components": [box((WIDTH, 3, 0.5), center=(0, 1.5, 0), trigger=True),
                            {"type": "PoleWalkingManager", "PoleStartingPoint": "Start",
                             "PoleEndingPoint": "End"}]},
            {"name": "Start", "position": [0, 0, 0.5]},
            {"name": "End", "position": [0, 0, round(length - 0.5, 3)]},
            {"name": "Beam", "layer": "Ground", "position": [0, -0.15, round(length / 2, 3)],
             "scale": [POLE_WIDTH, 0.3, round(length, 3)],
             "components": [box((1, 1, 1)),
                            {"type": "MeshRenderer", "mesh": "box", "color": "#A0522D"}]},
            {"name": "Stripes", "children": stripes},
            {"name": "Posts", "children": posts},
            depth(length, length / 2),
        ] + gap_edges(length),
    }


# ---- trampolines --------------------------------------------------------------------------------

BED = 1.8          # bed diameter; the bouncer is as wide
BED_TOP = 0.5      # above the trampoline's origin: the hop ends 0.5 above the target
BOUNCE_DIP = 0.3   # how far the bed gives under the runner


def trampoline(name, x, z):
    """One trampoline, its origin 0.5 below its bed (the hop's target). Its bouncer (tagged
    TrampolineBouncer) is a flat volume over the bed; the manager on it switches the runner to
    the bounce animation the first time it is touched. The animator plays the bed's dip on the
    run's "Play" trigger."""
    legs = [mesh("Leg_%d" % i, "cylinder", "#34495E",
                 position=(sx * 0.7, -1.2, sz * 0.7), scale=(0.08, 1.5, 0.08))
            for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)])]
    return {
        "name": name, "position": [x, -BED_TOP, z],
        "components": [{"type": "Animator", "controller": "animations/trampoline"}],
        "children": [
            mesh("Frame", "cylinder", "#2980B9", position=(0, BED_TOP - 0.12, 0),
                 scale=(BED + 0.4, 0.07, BED + 0.4)),
            mesh("Bed", "cylinder", "#17202A", position=(0, BED_TOP - 0.03, 0),
                 scale=(BED, 0.03, BED)),
            {"name": "Bouncer", "tag": "TrampolineBouncer",
             "components": [box((BED, 1.2, BED), center=(0, BED_TOP + 0.4, 0), trigger=True),
                            {"type": "TrampolineManager", "Flag": True}]},
        ] + legs,
    }


def trampoline_run(xs, spacing=5.0, lead=2.5, gap_tiles=2):
    """A run over a gap of `gap_tiles` floor tiles, its origin at the near edge of the gap: the
    start trigger on the track `lead` m before the gap, one trampoline every `spacing` m from
    `lead` m into the gap at the sideways positions `xs`, and the landing point on the track
    beyond the gap."""
    length = gap_tiles * TILE
    names = ["Trampoline_%d" % i for i in range(len(xs))]
    zs = [lead + spacing * i for i in range(len(xs))]
    landing = round(length + lead, 3)
    assert zs[-1] < length - 1.0 and landing - zs[-1] <= spacing + 3.0
    return {
        "name": "TrampolineRun",
        "children": [
            {"name": "Start", "position": [0, 0, -lead],
             "components": [box((WIDTH, 3, 0.5), center=(0, 1.5, 0), trigger=True),
                            {"type": "TrampolineManager",
                             "Trampoline": names,
                             "LandingPoint": "Landing",
                             "animators": ["%s:Animator" % n for n in names],
                             "Flag": False}]},
            {"name": "Landing", "position": [0, 0, landing]},
        ] + [trampoline(n, x, z) for n, x, z in zip(names, xs, zs)]
          + [depth(length, length / 2)] + gap_edges(length),
    }


def trampoline_animator():
    bed = lambda y: [0, BED_TOP - 0.03 + y, 0]
    return {
        "name": "trampoline",
        "comment": "A trampoline: the bed dips under the runner and springs back on \"Play\".",
        "parameters": [{"name": "Play", "type": "trigger"}],
        "entry": "Rest",
        "states": [{"name": "Rest", "clip": "rest", "speed": 1},
                   {"name": "Bounce", "clip": "bounce", "speed": 1}],
        "transitions": [{"trigger": "Play", "to": "Bounce", "blend": 0.02,
                         "canTransitionToSelf": True},
                        {"from": "Bounce", "to": "Rest", "exitTime": 1, "blend": 0.05}],
        "clips": [
            {"name": "rest", "length": 1.0, "loop": True,
             "bones": {"Bed": [{"time": 0, "rotation": [0, 0, 0], "position": bed(0)}]}},
            {"name": "bounce", "length": 0.45, "loop": False,
             "bones": {"Bed": [
                 {"time": 0.0, "rotation": [0, 0, 0], "position": bed(0)},
                 {"time": 0.08, "rotation": [0, 0, 0], "position": bed(-BOUNCE_DIP)},
                 {"time": 0.22, "rotation": [0, 0, 0], "position": bed(0.08)},
                 {"time": 0.34, "rotation": [0, 0, 0], "position": bed(-0.04)},
                 {"time": 0.45, "rotation": [0, 0, 0], "position": bed(0)}]}},
        ],
    }


def fan():
    """The bonus spring pad: a trigger tagged Fan over a pad with a spinning-fan look and an
    advert icon floating over it until its bonus is taken."""
    blades = [mesh("Blade_%d" % i, "box", "#ECF0F1", position=(0, 0.32, 0),
                   rotation=(0, a, 0), scale=(1.5, 0.03, 0.22)) for i, a in
              enumerate([0, 60, 120])]
    return {
        "name": "Fan", "tag": "Fan",
        "components": [box((1.8, 1.6, 1.8), center=(0, 0.8, 0), trigger=True),
                       {"type": "SpringJump", "AdIcon": "AdIcon"}],
        "children": [
            mesh("Pad", "cylinder", "#7F8C8D", position=(0, 0.15, 0),
                 scale=(1.8, 0.15, 1.8)),
            mesh("Grill", "cylinder", "#2C3E50", position=(0, 0.31, 0),
                 scale=(1.6, 0.01, 1.6)),
            {"name": "Blades", "children": blades},
            {"name": "AdIcon", "position": [0, 2.2, 0], "children": [
                mesh("Badge", "box", "#F1C40F", scale=(0.9, 0.55, 0.08)),
                mesh("Play", "wedge", "#FFFFFF", position=(0.0, 0.0, -0.06),
                     rotation=(0, 0, -90), scale=(0.25, 0.04, 0.3))]},
        ],
    }


# ---- levels -------------------------------------------------------------------------------------

# ---- input scripts ------------------------------------------------------------------------------
# Times are game seconds from the start of the level; the finger goes down at 0.5 s. The drags are
# written as small moves every 0.04 s so they read as a steady finger. On the pole the runner is
# left to lean to about 30 degrees and then held there: a steady drag to the right cancels the
# drift, which is 0.35 degrees a frame on average. During the pole walk and the hops the finger
# may be lifted and put down again without effect (the runner's input is off), which keeps the
# finger on the screen.

FINGER_Y = 1400
STEP = 0.04


class Script:
    def __init__(self, comment, expect):
        """expect: the exact outcome the replay test asserts ("coins N" or "reason TEXT")."""
        self.lines = ["# expect: " + expect] + ["# " + l for l in comment.strip().splitlines()]
        self.x = 540.0

    def down(self, t, x):
        self.x = float(x)
        self.lines.append("%.2f down %d %d" % (t, round(x), FINGER_Y))

    def up(self, t):
        self.lines.append("%.2f up" % t)

    def note(self, text):
        self.lines.append("# " + text)

    def drag(self, t0, t1, dx):
        """Moves the finger by dx pixels between t0 and t1, a little every STEP seconds. The
        moves lie on a fixed grid of game time, so that every drag meets the frames and the
        physics steps the same way and the same finger travel always steers the same."""
        k0, k1 = int(round(t0 / STEP)), int(round(t1 / STEP))
        n = max(1, k1 - k0)
        x0 = self.x
        for i in range(1, n + 1):
            self.x = x0 + dx * i / n
            self.lines.append("%.2f move %d %d" % ((k0 + i) * STEP, round(self.x), FINGER_Y))

    def claim_reward(self, won, lift):
        """After the finale: lift the finger, claim the multiplied coins with the rewarded
        advert; if the advert is declined, take the plain coins."""
        self.note("The reward panel (the level is won at about %.1f s): lift the finger, claim the" % won)
        self.note("multiplied coins with the rewarded advert; if the advert is declined, take the plain")
        self.note("coins (a tap that does nothing once a claim has paid).")
        self.up(lift)
        self.lines.append("%.2f tap 540 1290" % (lift + 1.5))
        self.lines.append("%.2f tap 540 1520" % (lift + 3.0))

    def text(self):
        return "\n".join(self.lines) + "\n"


def steer(metres):
    """Finger travel in pixels for a sideways move of the runner (about 3.1 mm a pixel)."""
    return metres / 0.0031


def script_lesson_poles():
    """The pole lesson (level 9) is level 11's track up to its pole: the same walk."""
    s = Script("""Level 9 reference run, the pole lesson: the pole walk of level 11 (the track before the
pole is the same), then straight on through the food to the finish.""", "coins %d" % WON_9[2])
    s.down(0.5, 300)
    s.note("the walk starts at about 4.8 s: let it lean, then hold the lean")
    s.drag(6.25, 9.45, POLE_06_DRAG)
    s.up(9.5)
    s.down(9.55, 540)
    s.claim_reward(WON_9[0], WON_9[1])
    return s


def script_lesson_trampolines():
    """The trampoline lesson (level 10) is level 13's track up to its pole."""
    s = Script("""Level 10 reference run, the trampoline lesson: over the four trampolines right, left,
right, left as on level 13 (the same track up to its landing), back to the middle, on to the
finish.""", "coins %d" % WON_10[2])
    s.down(0.5, 540)
    s.note("the run starts at about %.2f s; one hop a second" % TRAMP_07_START)
    t = TRAMP_07_START
    s.drag(t + 0.1, t + 0.6, steer(1.4))
    for k, metres in enumerate([-2.8, 2.8, -2.8]):
        s.drag(t + k + 1.05, t + k + 1.85, steer(metres))
    s.note("after the landing: back to the middle")
    s.drag(t + 5.2, t + 5.9, steer(1.4))
    s.claim_reward(WON_10[0], WON_10[1])
    return s


def script_06(reference=True):
    if reference:
        s = Script("""Level 11 reference run: eat the middle line to the pole and walk it, letting the runner
lean to about 30 degrees and then holding it there with a steady drag to the right; lift
and put the finger down again near the end of the pole (it changes nothing there). Over the
trampolines: straight on for the first, left for the second, right for the third, then back
towards the middle for the food to the finish. The finger stays down otherwise.""",
                   "coins 1200")
    else:
        s = Script("""Level 11, the pole's way of losing: the same run without any drag on the pole. The runner
leans further left every frame and falls off: "Level Failed Due to Fall From Pole".""",
                   "reason Fall From Pole")
    s.down(0.5, 300 if reference else 540)
    if not reference:
        return s
    s.note("the walk starts at about 4.8 s: let it lean, then hold the lean")
    s.drag(6.25, 9.45, POLE_06_DRAG)
    s.up(9.5)
    s.down(9.55, 540)
    s.note("trampolines: the run starts at about 12.55 s, the hops come down each second")
    s.drag(13.6, 14.25, -steer(1.4))
    s.drag(14.6, 15.45, steer(2.8))
    s.note("after the landing: back towards the middle for the cake, the burger and the pizza")
    s.drag(17.6, 18.6, -steer(1.0))
    s.drag(19.2, 19.8, -steer(0.45))
    s.claim_reward(*WON_06)
    return s


def script_07(reference=True):
    if reference:
        s = Script("""Level 13 reference run: over the four trampolines right, left, right, left (each swing
during the hop before it), back to the middle after the landing, then the long pole: let
the runner lean to about 30 degrees and hold it there with a steady drag to the right,
putting the finger down again on the left half-way (it changes nothing on the pole).""",
                   "coins 820")
    else:
        s = Script("""Level 13, the trampolines' way of losing: over the first trampoline on the right, then no
more steering: the second hop comes down beside its bouncer on the left and the runner
drops into the gap: "Level Failed Due to Failed To Bouce on Trempoline".""",
                   "reason Failed To Bouce on Trempoline")
    s.down(0.5, 540)
    s.note("the run starts at about %.2f s; one hop a second" % TRAMP_07_START)
    t = TRAMP_07_START
    s.drag(t + 0.1, t + 0.6, steer(1.4))
    if not reference:
        return s
    for k, metres in enumerate([-2.8, 2.8, -2.8]):
        s.drag(t + k + 1.05, t + k + 1.85, steer(metres))
    s.note("after the landing: back to the middle")
    s.drag(t + 5.2, t + 5.9, steer(1.4))
    s.note("the pole: the walk starts at about %.2f s" % POLE_07_WALK)
    w = POLE_07_WALK
    half = (POLE_07_END - w - 1.45) / 2
    s.up(w + 0.2)
    s.down(w + 0.25, 250)
    s.drag(w + 1.45, w + 1.45 + half, POLE_07_DRAG / 2)
    s.up(w + 1.5 + half)
    s.down(w + 1.55 + half, 250)
    s.drag(w + 1.6 + half, POLE_07_END - 0.3, POLE_07_DRAG / 2)
    s.up(POLE_07_END - 0.25)
    s.down(POLE_07_END - 0.2, 540)
    s.claim_reward(*WON_07)
    return s


# Finger travel that holds the lean over the pole walks, and the times measured on the game clock.
POLE_06_DRAG = 600
TRAMP_07_START = 3.03
POLE_07_WALK = 11.28
POLE_07_END = 18.9
POLE_07_DRAG = 1100
# When the finale has won the level, and when the finger lifts for the reward panel.
WON_06 = (31.2, 31.75)
WON_07 = (33.2, 33.67)
# The lessons: won at, lift at, and the coins they end with.
WON_9 = (26.5, 27.05, 1120)
WON_10 = (21.3, 21.85, 470)


def main(argv=None):
    args = datafiles.parse_args(argv, __doc__, scripts=True)
    write = datafiles.json_writer(args.out)
    pd = "prefabs/obstacles/poles/"
    write(pd + "pole_2.json", pole(2))
    write(pd + "pole_3.json", pole(3))
    td = "prefabs/obstacles/trampolines/"
    write(td + "trampoline_run_3.json", trampoline_run([0.0, -1.6, 1.6]))
    write(td + "trampoline_run_4.json",
          trampoline_run([1.4, -1.4, 1.4, -1.4], spacing=5.5, gap_tiles=3))
    write(td + "fan.json", fan())
    write("animations/trampoline.json", trampoline_animator())
    for name, script in [("level_11.input", script_06()),
                         ("level_11_fail_poles.input", script_06(reference=False)),
                         ("level_13.input", script_07()),
                         ("level_13_fail_trampolines.input", script_07(reference=False)),
                         ("level_09.input", script_lesson_poles()),
                         ("level_10.input", script_lesson_trampolines())]:
        datafiles.write_text(args.scripts_out, name, script.text())


if __name__ == "__main__":
    main()
