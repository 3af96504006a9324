#!/usr/bin/env python3
"""Draws Mosaicon's program icon the way the main window draws its title: an amber M of
logo pixels among dark ones, on a black tile. Writes the hicolor PNGs and the scalable SVG
under data/icons/. Run it again after changing the drawing, and change the window icon's
drawing in src/platform/program_icon.cpp alike: a test compares the two."""
import os, struct, sys, zlib

# The M of the editor's pixel font, with a clear column either side.
ART = [
    " #   # ",
    " ## ## ",
    " # # # ",
    " # # # ",
    " #   # ",
    " #   # ",
    " #   # ",
]
CELLS = 7
AMBER = (247, 173, 0, 255)
DARK = (40, 40, 40, 255)
BLACK = (0, 0, 0, 255)
CLEAR = (0, 0, 0, 0)
SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def layout(size):
    """Cell size, gap between cells and the grid's offset for an icon of size pixels."""
    cell = max(2, round(size * 0.86 / CELLS))
    while cell * CELLS > size:
        cell -= 1
    gap = round(cell / 6) if cell >= 4 else 0
    offset = (size - cell * CELLS + gap) // 2
    return cell, gap, offset


def inside_tile(size, x, y):
    # A square with rounded corners, drawn in whole pixels like everything else here.
    r = size // 8
    cx = min(max(x + 0.5, r), size - r)
    cy = min(max(y + 0.5, r), size - r)
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def pixels(size):
    cell, gap, offset = layout(size)
    img = [[BLACK if inside_tile(size, x, y) else CLEAR for x in range(size)] for y in range(size)]
    for row, line in enumerate(ART):
        for col, ch in enumerate(line):
            colour = AMBER if ch == "#" else DARK
            for y in range(offset + row * cell, offset + (row + 1) * cell - gap):
                for x in range(offset + col * cell, offset + (col + 1) * cell - gap):
                    img[y][x] = colour
    return img


def png(size):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    head = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def svg():
    size = 256
    cell, gap, offset = layout(size)
    hexa = lambda c: "#%02x%02x%02x" % c[:3]
    rects = []
    for row, line in enumerate(ART):
        for col, ch in enumerate(line):
            rects.append('  <rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' % (
                offset + col * cell, offset + row * cell, cell - gap, cell - gap, hexa(AMBER if ch == "#" else DARK)))
    return "\n".join([
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (size, size, size, size),
        '  <rect width="%d" height="%d" rx="%d" fill="#000000"/>' % (size, size, size // 8),
        *rects,
        "</svg>",
        "",
    ])


def main(out):
    for size in SIZES:
        folder = os.path.join(out, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "mosaicon.png"), "wb") as f:
            f.write(png(size))
    folder = os.path.join(out, "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "mosaicon.svg"), "w") as f:
        f.write(svg())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/icons")
