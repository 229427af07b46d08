#!/usr/bin/env python3
"""Rebuilds every generated designer data file, running each generator in GENERATORS in turn.

    gen_data.py [--out DIR] [--scripts-out DIR] [--levelgen PROGRAM]
        writes the data files into DIR (default data/) and the generated reference input
        scripts into the scripts folder (default tests/levels/); the level files last, each
        expanded from its description design/levels/NAME.json by the program chonkrun-levelgen
        (default build/release/chonkrun-levelgen; every mode below takes --levelgen too)
    gen_data.py --list
        names every generated file and the generator that writes it; files under data/ and
        tests/levels/ not named there are written by hand
    gen_data.py --check SCRATCH
        regenerates into SCRATCH (emptied first) and compares every generated file with the
        committed one; exit 1 with one line per file that differs or is not committed
    gen_data.py --self-test SCRATCH
        proves the check fails on a hand-edited and on a missing committed file
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep scripts/ free of caches
import datafiles  # noqa: E402
import gen_ads_data  # noqa: E402
import gen_cheese_platforms_data  # noqa: E402
import gen_env_data  # noqa: E402
import gen_finale_data  # noqa: E402
import gen_game_scene_data  # noqa: E402
import gen_meta_ui_data  # noqa: E402
import gen_poles_trampolines_data  # noqa: E402
import gen_runner_data  # noqa: E402
import gen_track_dial_data  # noqa: E402
import gen_walls_glass_data  # noqa: E402
import gen_wrestling_data  # noqa: E402

GENERATORS = [
    (gen_runner_data, False),  # (module, whether it also writes input scripts)
    (gen_finale_data, False),
    (gen_track_dial_data, False),
    (gen_walls_glass_data, False),
    (gen_poles_trampolines_data, True),
    (gen_cheese_platforms_data, False),
    (gen_meta_ui_data, False),
    (gen_wrestling_data, False),
    (gen_env_data, False),
    (gen_game_scene_data, False),
    (gen_ads_data, False),
]


def generate(out, scripts_out, levelgen):
    """Runs every generator; returns [(root name, path under it, generator name)] for each
    file written, with root name "data" or "tests/levels". A file written by two generators
    is an error: the second would silently win."""
    roots = [("data", os.path.abspath(out)), ("tests/levels", os.path.abspath(scripts_out))]
    files, owner = [], {}
    steps = [(m.__name__ + ".py", m, s) for m, s in GENERATORS] + [(LEVELGEN, None, False)]
    for name, module, scripts in steps:
        del datafiles.written[:]
        if module:
            module.main(["--out", out] + (["--scripts-out", scripts_out] if scripts else []))
        else:
            datafiles.written.extend(generate_levels(out, levelgen))
        for path in datafiles.written:
            root, rel = next((r, os.path.relpath(path, d)) for r, d in roots
                             if path.startswith(d + os.sep))
            key = root + "/" + rel
            if key in owner:
                sys.exit("gen_data: %s is written by both %s and %s" % (key, owner[key], name))
            owner[key] = name
            files.append((root, rel, name))
    return files


def compare(files, generated, committed):
    """Names the generated files that differ from the committed ones or are not committed.
    generated and committed map a root name to its folder."""
    problems = []
    for root, rel, name in files:
        theirs = os.path.join(committed[root], rel)
        shown = "%s/%s (%s)" % (root, rel, name)
        if not os.path.isfile(theirs):
            problems.append("not committed: " + shown)
            continue
        with open(os.path.join(generated[root], rel), "rb") as a, open(theirs, "rb") as b:
            if a.read() != b.read():
                problems.append("differs from its generator's output: " + shown)
    return problems


DESIGN_DIR = os.path.join(datafiles.REPO, "design", "levels")
DEFAULT_LEVELGEN = os.path.join(datafiles.REPO, "build", "release", "chonkrun-levelgen")
LEVELGEN = "chonkrun-levelgen"


def generate_levels(out, levelgen):
    """Expands every level description into OUT/levels/ with the levelgen program (which reads
    the prefabs just written into OUT); returns the paths written."""
    descriptions = sorted(glob.glob(os.path.join(DESIGN_DIR, "*.json")))
    if not descriptions:
        return []
    if not os.path.isfile(levelgen):
        sys.exit("gen_data: %s not found: build it (cmake --build --preset release) or name it "
                 "with --levelgen" % levelgen)
    run = subprocess.run([levelgen, "--data", out] + descriptions, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("gen_data: " + (run.stderr.strip() or "%s failed" % levelgen))
    return [os.path.abspath(line) for line in run.stdout.splitlines() if line]


COMMITTED = {"data": datafiles.DATA_DIR, "tests/levels": datafiles.SCRIPTS_DIR}


def clear_scratch(folders):
    """Removes scratch folders, refusing any that is committed data."""
    committed = {os.path.realpath(d) for d in COMMITTED.values()}
    for d in folders:
        if os.path.realpath(d) in committed:
            sys.exit("gen_data: %s is committed data, not a scratch folder" % d)
        if os.path.exists(d):
            shutil.rmtree(d)


def regenerate_into(scratch, levelgen):
    """Generates into SCRATCH/data and SCRATCH/levels, emptying those two folders first (and
    refusing a scratch folder whose subfolders are the committed ones)."""
    generated = {"data": os.path.join(scratch, "data"),
                 "tests/levels": os.path.join(scratch, "levels")}
    clear_scratch(generated.values())
    return generate(generated["data"], generated["tests/levels"], levelgen), generated


def check(scratch, levelgen):
    files, generated = regenerate_into(scratch, levelgen)
    problems = compare(files, generated, COMMITTED)
    for p in problems:
        print("gen_data: " + p)
    if problems:
        print("gen_data: run python3 scripts/gen_data.py to rebuild the data, or change the "
              "generator named to match a hand edit")
        return 1
    print("gen_data: all %d generated files match the committed ones" % len(files))
    return 0


def self_test(scratch, levelgen):
    """Stands a copy of the generated files in for the committed ones, edits one by hand and
    removes another: the check must pass on the unchanged copy and then name exactly those
    two. The committed data plays no part, so this holds whatever state data/ is in."""
    files, generated = regenerate_into(os.path.join(scratch, "generated"), levelgen)
    copy = {r: os.path.join(scratch, "committed", r) for r in COMMITTED}
    clear_scratch(copy.values())
    for r in COMMITTED:
        shutil.copytree(generated[r], copy[r])
    if compare(files, generated, copy):
        print("self-test: the unchanged copy does not compare clean")
        return 1
    (r1, edited, _), (r2, removed, _) = files[0], files[-1]
    with open(os.path.join(copy[r1], edited), "a") as f:
        f.write(" ")
    os.remove(os.path.join(copy[r2], removed))
    found = compare(files, generated, copy)
    wanted = ["differs from its generator's output: %s/%s" % (r1, edited),
              "not committed: %s/%s" % (r2, removed)]
    if [p.split(" (")[0] for p in found] != wanted:
        print("self-test: expected %s, got %s" % (wanted, found))
        return 1
    print("self-test: the check names a hand-edited and a missing file")
    return 0


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--out", default=datafiles.DATA_DIR, metavar="DIR")
    p.add_argument("--scripts-out", default=datafiles.SCRIPTS_DIR, metavar="DIR")
    p.add_argument("--levelgen", default=DEFAULT_LEVELGEN, metavar="PROGRAM")
    mode = p.add_mutually_exclusive_group()
    mode.add_argument("--list", action="store_true")
    mode.add_argument("--check", metavar="SCRATCH")
    mode.add_argument("--self-test", metavar="SCRATCH")
    args = p.parse_args(argv)
    if args.check:
        return check(os.path.abspath(args.check), args.levelgen)
    if args.self_test:
        return self_test(os.path.abspath(args.self_test), args.levelgen)
    if args.list:
        with tempfile.TemporaryDirectory() as scratch:
            files, _ = regenerate_into(os.path.join(scratch, "out"), args.levelgen)
        for root, rel, name in files:
            print("%-60s %s" % (root + "/" + rel, name))
        return 0
    files = generate(args.out, args.scripts_out, args.levelgen)
    print("gen_data: wrote %d files" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
