#!/usr/bin/env python3
"""Copies the game's data folder for the browser's download with its JSON written compactly.

    web_data.py SRC_DIR OUT_DIR

The designer data is indented for people to read and diff; the page has no use for the
indentation, which is most of its bytes. Values and key order are kept (a number is
written in the shortest form that reads back as the same double), so the game loads the very
same data. Files
in OUT_DIR that SRC_DIR no longer has are removed. Exit 1, naming the file, on JSON that does
not parse or holds a key twice (a compact copy would silently keep only one of them).
"""
import json
import os
import shutil
import sys


def no_duplicate_keys(pairs):
    keys = [k for k, _ in pairs]
    for k in keys:
        if keys.count(k) > 1:
            raise ValueError(f"the key {k!r} is given twice")
    return dict(pairs)


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: web_data.py SRC_DIR OUT_DIR")
    src, out = sys.argv[1], sys.argv[2]
    wanted = set()
    for root, _, files in os.walk(src):
        for name in sorted(files):
            rel = os.path.relpath(os.path.join(root, name), src)
            wanted.add(rel)
            target = os.path.join(out, rel)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if not name.endswith(".json"):
                shutil.copyfile(os.path.join(src, rel), target)
                continue
            with open(os.path.join(src, rel), encoding="utf-8") as f:
                text = f.read()
            try:
                value = json.loads(text, object_pairs_hook=no_duplicate_keys)
            except ValueError as e:
                sys.exit(f"{os.path.join(src, rel)}: {e}")
            data = compact(value).encode("utf-8")
            if not os.path.exists(target) or open(target, "rb").read() != data:
                with open(target, "wb") as f:
                    f.write(data)
    for root, _, files in os.walk(out, topdown=False):
        for name in files:
            rel = os.path.relpath(os.path.join(root, name), out)
            if rel not in wanted:
                os.remove(os.path.join(root, name))
        if root != out and not os.listdir(root):
            os.rmdir(root)


if __name__ == "__main__":
    main()
