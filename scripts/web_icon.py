#!/usr/bin/env python3
"""Draws the page's home-screen icons: a round yellow runner on the game's purple.

    web_icon.py SIZE OUT.png [any|maskable]

"maskable" (the default) fills the whole square, the runner inside the middle circle that every
launcher's mask keeps (80 % of the side); "any" is a rounded square on a clear background with
a larger runner, shown as it is where icons are not masked.
"""
import struct
import sys
import zlib


def inside_rounded_square(x, y, size, radius):
    cx = min(max(x, radius), size - radius)
    cy = min(max(y, radius), size - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def icon_rows(size, purpose):
    purple, yellow, dark = (59, 42, 140), (255, 214, 74), (40, 28, 96)
    c = size / 2.0
    scale = 0.34 if purpose == "maskable" else 0.38
    body, eye = size * scale, size * scale * 0.13
    rows = []
    for y in range(size):
        row = bytearray([0])  # filter: none
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            dx, dy = px - c, py - c * 1.05
            colour, alpha = purple, 255
            if purpose == "any" and not inside_rounded_square(px, py, size, size * 0.22):
                alpha = 0
            elif dx * dx + dy * dy <= body * body:
                colour = yellow
                for ex in (-0.35, 0.35):
                    ax, ay = px - (c + ex * body), py - (c * 1.05 - body * 0.5)
                    if ax * ax + ay * ay <= eye * eye:
                        colour = dark
            row += bytes(colour) + bytes([alpha])
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, purpose="maskable"):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(icon_rows(size, purpose), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    purpose = sys.argv[3] if len(sys.argv) == 4 else "maskable"
    if len(sys.argv) not in (3, 4) or not sys.argv[1].isdigit() or purpose not in ("any", "maskable"):
        sys.exit("usage: web_icon.py SIZE OUT.png [any|maskable]")
    with open(sys.argv[2], "wb") as f:
        f.write(png(int(sys.argv[1]), purpose))
