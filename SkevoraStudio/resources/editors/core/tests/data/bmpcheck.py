#!/usr/bin/env python3
# Reads a BMP file as the format's documents describe it, with struct, then once more with PIL, and prints
# "ok <width> <height>" and the pixels given on the command line as "x,y=RRGGBB", or the first problem.
import struct
import sys

from PIL import Image


def main(path, probes):
    data = open(path, "rb").read()
    magic, size, reserved1, reserved2, offset = struct.unpack_from("<2sIHHI", data, 0)
    (header, width, height, planes, bits, compression, image_size, xppm, yppm, used,
     important) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    row = ((width * 32 + 31) // 32) * 4
    checks = [
        (magic == b"BM", "magic %r" % magic),
        (size == len(data), "file size field %d, file %d bytes" % (size, len(data))),
        (reserved1 == 0 and reserved2 == 0, "reserved fields"),
        (offset == 54, "pixel offset %d" % offset),
        (header == 40, "information header size %d" % header),
        (planes == 1 and bits == 32 and compression == 0, "planes %d bits %d compression %d" % (planes, bits, compression)),
        (image_size == 0 and xppm == 0 and yppm == 0 and used == 0 and important == 0, "other fields not 0"),
        (len(data) == 54 + row * height, "%d bytes, 54 + %d expected" % (len(data), row * height)),
    ]
    for good, what in checks:
        if not good:
            print("bad:", what)
            return 1
    image = Image.open(path).convert("RGB")
    if image.size != (width, height):
        print("bad: PIL reads", image.size)
        return 1
    answer = ["ok %d %d" % (width, height)]
    for probe in probes:
        x, y = (int(v) for v in probe.split(","))
        # bottom-up rows in the file
        b, g, r, _ = struct.unpack_from("<BBBB", data, 54 + (height - 1 - y) * row + x * 4)
        pr, pg, pb = image.getpixel((x, y))
        if (r, g, b) != (pr, pg, pb):
            print("bad: struct and PIL differ at", x, y)
            return 1
        answer.append("%d,%d=%02X%02X%02X" % (x, y, r, g, b))
    print(" ".join(answer))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
