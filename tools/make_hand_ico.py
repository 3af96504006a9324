#!/usr/bin/env python3
"""Draws the pointing-hand cursor that image buttons show and writes it as data/hand.ICO
(32 x 32, 32-bit with alpha). Run it again after changing the drawing."""
import struct, sys

# '#' outline, '.' fill, ' ' transparent. The fingertip is the hot spot (column 8, row 0).
ART = """
       ##
      #..#
      #..#
      #..#
      #..#
      #..###
      #..#..###
      #..#..#..##
   ## #..#..#..#.#
  #..##........#.#
  #...#..........#
   #..#..........#
   #.............#
    #............#
    #...........#
     #..........#
     #.........#
      #........#
      #........#
      ##########
"""

def main(out):
    rows = ART.strip("\n").split("\n")
    size = 32
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y, line in enumerate(rows):
        for x, ch in enumerate(line):
            if ch == "#":
                pixels[y][x] = (0, 0, 0, 255)
            elif ch == ".":
                pixels[y][x] = (255, 255, 255, 255)
    # Icon images are stored bottom-up as BGRA, followed by a 1-bit AND mask.
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_row = (size + 31) // 32 * 4
    and_mask = b""
    for row in reversed(pixels):
        bits = 0
        for x, p in enumerate(row):
            if p[3] == 0:
                bits |= 1 << (size - 1 - x)
        and_mask += bits.to_bytes(size // 8, "big").ljust(mask_row, b"\0")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + xor + and_mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    with open(out, "wb") as f:
        f.write(icondir + entry + image)

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/hand.ICO")
