#!/usr/bin/env python3
"""How far two screenshots of the same size lie apart, per pixel and channel (0..255).

    python3 scripts/picture_diff.py A.png B.png [MORE_A MORE_B ...]
    python3 scripts/picture_diff.py DIR_A DIR_B        (every PNG both folders hold, by name)

Prints, for each pair and over all of them: the mean absolute difference, the largest one, and the share of
pixels whose largest channel difference exceeds 8 and 32. Reads the 8-bit RGB and RGBA PNGs the game writes,
with no library beyond Python's own.
"""
import os
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError(f"{path}: only 8-bit RGB or RGBA is read")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        base = y * (stride + 1)
        kind, line = raw[base], bytearray(raw[base + 1 : base + 1 + stride])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def compare(a, b):
    wa, ha, ca, ra = read_png(a)
    wb, hb, cb, rb = read_png(b)
    if (wa, ha) != (wb, hb):
        raise ValueError(f"{a} is {wa}x{ha}, {b} is {wb}x{hb}")
    total, largest, over8, over32 = 0, 0, 0, 0
    for y in range(ha):
        la, lb = ra[y], rb[y]
        for x in range(wa):
            d = max(abs(la[x * ca + k] - lb[x * cb + k]) for k in range(3))
            total += sum(abs(la[x * ca + k] - lb[x * cb + k]) for k in range(3))
            largest = max(largest, d)
            over8 += d > 8
            over32 += d > 32
    n = wa * ha
    return total / (3 * n), largest, over8 / n, over32 / n, n


def main(args):
    if len(args) == 2 and all(os.path.isdir(p) for p in args):
        names = sorted(set(f for f in os.listdir(args[0]) if f.endswith(".png")) & set(os.listdir(args[1])))
        pairs = [(os.path.join(args[0], f), os.path.join(args[1], f)) for f in names]
    elif len(args) >= 2 and len(args) % 2 == 0:
        pairs = list(zip(args[0::2], args[1::2]))
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    if not pairs:
        print("picture_diff: no pictures to compare", file=sys.stderr)
        return 2
    sums = [0.0, 0, 0.0, 0.0, 0]
    for a, b in pairs:
        mean, largest, o8, o32, n = compare(a, b)
        print(f"{os.path.basename(a)}: mean {mean:.3f}, largest {largest}, over 8: {o8:.2%}, over 32: {o32:.2%}")
        sums[0] += mean * n
        sums[1] = max(sums[1], largest)
        sums[2] += o8 * n
        sums[3] += o32 * n
        sums[4] += n
    n = sums[4]
    print(f"all {len(pairs)}: mean {sums[0] / n:.3f}, largest {sums[1]}, over 8: {sums[2] / n:.2%}, "
          f"over 32: {sums[3] / n:.2%}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
