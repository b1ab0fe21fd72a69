#!/usr/bin/env python3
"""An independent reader of the binary ".plk" files of bitmaps and fonts.

Bitmap, versioned: <I 0> <B 1> <B version> <H 0> <I crc of bytes 12..end> <I width> <I height> <I transparency>;
version 1: 32-bit pixels from offset 24; version 2: <B depth> <B 0> <H 0>, pixels from offset 28
(1: bit i%8 of byte i//8, 8: bytes, 15/16: 16-bit words, else 32-bit words).
Font: bytes 0..3 = 0 0 1 x, <I crc of bytes 8..end>, <B L>, L name bytes, then the font data; the unicode
layout of the data: <B kind> <B width> <B height> <>H count> <B frame>, count big-endian 16-bit codes.

The CRC is computed here bit by bit (reflected polynomial 0xEDB88320), not from a library.

Usage: plk_reader.py bitmap FILE | font FILE | crc TEXT
Prints one line of key=value pairs; "crc=ok" when the stored CRC is the computed one.
"""
import struct
import sys


def crc32(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0xEDB88320 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF


def bitmap(data):
    zero, marker, version, pad, crc = struct.unpack_from("<IBBHI", data, 0)
    assert zero == 0 and marker == 1 and pad == 0, "not a versioned bitmap"
    width, height, transparency = struct.unpack_from("<III", data, 12)
    count = width * height
    if version == 1:
        depth, start = 24, 24
        pixels = list(struct.unpack_from("<%dI" % count, data, start))
        assert len(data) == start + 4 * count, "size"
    else:
        depth, pad1, pad2 = struct.unpack_from("<BBH", data, 24)
        assert pad1 == 0 and pad2 == 0
        start = 28
        if depth == 1:
            size = (count + 7) // 8
            pixels = [(data[start + i // 8] >> (i % 8)) & 1 for i in range(count)]
        elif depth == 8:
            size = count
            pixels = list(data[start:start + count])
        elif depth in (15, 16):
            size = 2 * count
            pixels = list(struct.unpack_from("<%dH" % count, data, start))
        else:
            size = 4 * count
            pixels = list(struct.unpack_from("<%dI" % count, data, start))
        assert len(data) == start + size, "size %d, expected %d" % (len(data), start + size)
    ok = "ok" if crc == crc32(data[12:]) else "bad"
    return "version=%d width=%d height=%d transparency=%08x depth=%d datasize=%d crc=%s pixels=%s" % (
        version, width, height, transparency, depth, len(data) - start, ok, ",".join("%x" % p for p in pixels))


def font(data):
    assert data[0] == 0 and data[1] == 0 and data[2] == 1, "not a font"
    crc, length = struct.unpack_from("<IB", data, 4)
    name = data[9:9 + length].decode("latin-1")
    body = data[9 + length:]
    kind, width, height, count, frame = struct.unpack_from(">BBBHB", body, 0)
    codes = struct.unpack_from(">%dH" % count, body, 6)
    ok = "ok" if crc == crc32(data[8:]) else "bad"
    return "name=%s kind=%d width=%d height=%d count=%d frame=%d crc=%s codes=%s" % (
        name, kind, width, height, count, frame, ok, ",".join(chr(c) for c in codes))


def main():
    what, argument = sys.argv[1], sys.argv[2]
    if what == "crc":
        print("%08x" % crc32(argument.encode()))
        return
    with open(argument, "rb") as handle:
        data = handle.read()
    print(bitmap(data) if what == "bitmap" else font(data))


if __name__ == "__main__":
    main()
