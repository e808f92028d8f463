#!/usr/bin/env python3
"""Draws kletki.bmp of the sample arithmetic test: a 4 x 4 grid with every
other cell filled (8 of 16), large and plain enough to count from at the
size the station shows it. Standard library only; writes a 24-bit BMP.

    python3 tools/sample-pictures/kletki.py resources/sample-tests/01-arifmetika/kletki.bmp
"""

import struct
import sys

CELLS = 4        # cells a side
CELL = 54        # pixels inside a cell
LINE = 4         # grid line width
MARGIN = 12      # white border around the grid
WHITE = (255, 255, 255)
INK = (40, 40, 40)
FILL = (30, 100, 210)


def filled(row, col):
    # A chessboard: half the cells.
    return (row + col) % 2 == 0


def pixel(x, y):
    grid = CELLS * CELL + (CELLS + 1) * LINE
    gx, gy = x - MARGIN, y - MARGIN
    if not (0 <= gx < grid and 0 <= gy < grid):
        return WHITE
    step = CELL + LINE
    if gx % step < LINE or gy % step < LINE:
        return INK
    return FILL if filled(gy // step, gx // step) else WHITE


def bmp():
    size = CELLS * CELL + (CELLS + 1) * LINE + 2 * MARGIN
    stride = (size * 3 + 3) & ~3
    rows = []
    # Bottom row first.
    for y in range(size - 1, -1, -1):
        row = bytearray()
        for x in range(size):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(bmp())
