"""What the designer-data generators (scripts/gen_*_data.py) share: where they write and how.

Every generator takes --out DIR, the data folder it writes into (default: the repository's
data/); the one that writes reference input scripts also takes --scripts-out DIR (default:
tests/levels/). JSON is written with two-space indents and a final newline, which is the
committed form: a generator run over the committed tree leaves it unchanged.
"""
import argparse
import json
import os

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DATA_DIR = os.path.join(REPO, "data")
SCRIPTS_DIR = os.path.join(REPO, "tests", "levels")


def parse_args(argv, doc, scripts=False):
    """The generator's options: .out, and .scripts_out when it writes input scripts. Its help
    shows the generator's doc."""
    p = argparse.ArgumentParser(description=doc,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--out", default=DATA_DIR, metavar="DIR",
                   help="data folder to write into (default: %(default)s)")
    if scripts:
        p.add_argument("--scripts-out", default=SCRIPTS_DIR, metavar="DIR",
                       help="folder for the reference input scripts (default: %(default)s)")
    return p.parse_args(argv)


# Every file written by this run, in order: gen_data.py reads it to tell which generator
# writes which file.
written = []


def write_text(out, rel, text):
    path = os.path.join(out, rel)
    written.append(os.path.abspath(path))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(text)


def write_json(out, rel, doc):
    write_text(out, rel, json.dumps(doc, indent=2) + "\n")


def json_writer(out):
    """write(rel, doc): writes doc as data file rel under out."""
    return lambda rel, doc: write_json(out, rel, doc)


def find(o, name):
    """The first object named `name` in the tree of `o` (itself included), depth first."""
    if o.get("name") == name:
        return o
    for c in o.get("children", []):
        r = find(c, name)
        if r:
            return r
    return None
