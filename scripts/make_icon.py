#!/usr/bin/env python3
"""Writes the game's desktop icon, dist/kestrin.png: a watching eye, amber on a dark rounded square.

Plain Python (zlib and struct only), so the picture is the same on every machine; the output is committed.
Usage: scripts/make_icon.py [SIZE] [OUT]
"""
import math
import pathlib
import struct
import sys
import zlib

SIZE = int(sys.argv[1]) if len(sys.argv) > 1 else 128
OUT = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else pathlib.Path(__file__).resolve().parent.parent / "dist" / "kestrin.png"


def smooth(edge, x):
    """Coverage of a shape whose signed distance is x, over an edge of `edge` pixels."""
    return max(0.0, min(1.0, 0.5 - x / edge))


def pixel(px, py):
    s = SIZE
    x, y = (px + 0.5) / s * 2 - 1, (py + 0.5) / s * 2 - 1  # -1..1
    edge = 2.0 / s
    # A rounded square, dark slate with a faint light from above.
    r = 0.28
    qx, qy = max(abs(x) - (1 - r), 0.0), max(abs(y) - (1 - r), 0.0)
    square = math.hypot(qx, qy) - r + 0.02
    a = smooth(edge, square)
    base = 0.10 + 0.06 * (1 - (y + 1) / 2)
    col = [base * 0.8, base * 0.9, base]
    # The eye: a lens between two arcs, amber, brighter toward its middle.
    ex, ey = x / 0.78, y / 0.42
    lens = max(abs(ey) - (1 - ex * ex), abs(ex) - 1) if abs(ex) <= 1.2 else 1.0
    e = smooth(edge * 2, lens * 0.4)
    glow = max(0.0, 1 - math.hypot(x, y * 1.6))
    amber = [0.95 * (0.6 + 0.4 * glow), 0.55 * (0.5 + 0.5 * glow), 0.12]
    col = [c * (1 - e) + m * e for c, m in zip(col, amber)]
    # The slit pupil.
    pupil = smooth(edge, max(abs(x) / 0.09 - 1, abs(y) / 0.36 - 1) * 0.09)
    col = [c * (1 - pupil * e) + 0.03 * pupil * e for c in col]
    return [round(255 * max(0.0, min(1.0, c))) for c in col] + [round(255 * a)]


def png(rows):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
OUT.parent.mkdir(parents=True, exist_ok=True)
OUT.write_bytes(png(rows))
print(OUT)
