#!/usr/bin/env python3
"""Draws the page's home-screen icon: a round yellow runner on the game's purple.

    web_icon.py SIZE OUT.png
"""
import struct
import sys
import zlib


def icon_rows(size):
    purple, yellow, dark = (59, 42, 140), (255, 214, 74), (40, 28, 96)
    c = size / 2.0
    body, eye = size * 0.34, size * 0.045
    rows = []
    for y in range(size):
        row = bytearray([0])  # filter: none
        for x in range(size):
            dx, dy = x + 0.5 - c, y + 0.5 - c * 1.05
            colour = purple
            if dx * dx + dy * dy <= body * body:
                colour = yellow
                for ex in (-0.12, 0.12):
                    ax, ay = x + 0.5 - (c + ex * size), y + 0.5 - c * 0.88
                    if ax * ax + ay * ay <= eye * eye:
                        colour = dark
            row += bytes(colour)
        rows.append(bytes(row))
    return b"".join(rows)


def png(size):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(icon_rows(size), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) != 3 or not sys.argv[1].isdigit():
        sys.exit("usage: web_icon.py SIZE OUT.png")
    with open(sys.argv[2], "wb") as f:
        f.write(png(int(sys.argv[1])))
