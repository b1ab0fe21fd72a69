#!/usr/bin/env python3
"""Writes a PNG from the PNG specification with zlib and struct alone.

make_png.py <file> <rgb|rgba> <width> <height> <pixel>...
Each pixel is a hex number RRGGBB (rgb) or RRGGBBAA (rgba), row by row from the top.
"""
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    path, mode, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    pixels = [int(p, 16) for p in sys.argv[5:]]
    channels = 4 if mode == "rgba" else 3
    rows = b""
    for y in range(height):
        rows += b"\x00"  # filter: none
        for x in range(width):
            value = pixels[y * width + x]
            rows += value.to_bytes(channels, "big")
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if channels == 4 else 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
                  + chunk(b"IEND", b""))


main()
