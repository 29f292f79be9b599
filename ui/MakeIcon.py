#!/usr/bin/env python3
"""Writes icon 128 of Tarnquil: a 32x32 and a 16x16 image, 16 colours (4 bits per pixel),
from the pixel maps below. '.' is transparent; the other letters name colours of the
standard 16-colour palette. Usage: MakeIcon.py OUTPUT.ico"""
import struct
import sys

# The standard 16-colour palette, in its usual order (R, G, B).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
COLOURS = {'.': 0, 'k': 0, 'r': 1, 'o': 3, 'g': 8, 's': 7, 'y': 11, 'w': 15}

# An open crate with an arrow going into it: files going in and out of an archive.
LARGE = """
................................
............kkkkkkkk............
............kywyyyyk............
............kywyyyyk............
............kywyyyyk............
............kywyyyyk............
............kywyyyyk............
............kywyyyyk............
........kyyyyywyyyyyyyyk........
.........kyyyywyyyyyyyk.........
..........kyyyyyyyyyyk..........
...........kyyyyyyyyk...........
............kyyyyyyk............
..kkkkkkkkkkkkyyyykkkkkkkkkkkk..
..krrrrrggrrrrkyykrrrrggrrrrrk..
..krrrrrggrrrrrkkrrrrrggrrrrrk..
..kkkkkkggkkkkkkkkkkkkggkkkkkk..
...kooooggooooooooooooggooook...
...kooooggooooooooooooggooook...
...kooooggooooooooooooggooook...
...kooooggooooooooooooggooook...
...krrrrggrrrrrrrrrrrrggrrrrk...
...kooooggooooooooooooggooook...
...kooooggooooooooooooggooook...
...kooooggooooooooooooggooook...
...krrrrggrrrrrrrrrrrrggrrrrk...
...kooooggooooooooooooggooook...
...kooooggooooooooooooggooook...
...kooooggooooooooooooggooook...
...kooooggooooooooooooggooook...
...kkkkkkkkkkkkkkkkkkkkkkkkkk...
................................
"""

SMALL = """
......kkkk......
......kyyk......
......kyyk......
......kyyk......
...kkkyyyykkk...
....kyyyyyyk....
.....kyyyyk.....
.kkkgkkyykkgkkk.
.krrgrrkkrrgrrk.
.koogoooooogook.
.koogoooooogook.
.krrgrrrrrrgrrk.
.koogoooooogook.
.koogoooooogook.
.koogoooooogook.
.kkkkkkkkkkkkkk.
"""


def rows_of(art, size):
    rows = [line for line in art.strip().splitlines()]
    if len(rows) != size or any(len(row) != size for row in rows):
        raise SystemExit(f"pixel map is not {size}x{size}")
    for row in rows:
        for ch in row:
            if ch not in COLOURS:
                raise SystemExit(f"unknown colour letter {ch!r}")
    return rows


def padded(data):
    return data + b"\0" * (-len(data) % 4)


def image(art, size):
    """A BITMAPINFOHEADER, the palette, the colour bits and the mask, rows bottom up."""
    rows = rows_of(art, size)
    colour = b""
    mask = b""
    for row in reversed(rows):
        nibbles = [COLOURS[ch] for ch in row]
        colour += padded(bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2)))
        bits = [1 if ch == '.' else 0 for ch in row]
        mask += padded(bytes(sum(bits[i + j] << (7 - j) for j in range(8))
                             for i in range(0, size, 8)))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(colour) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + colour + mask


def main():
    images = [(32, image(LARGE, 32)), (16, image(SMALL, 16))]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as out:
        out.write(directory + entries + b"".join(data for _, data in images))


if __name__ == "__main__":
    main()
