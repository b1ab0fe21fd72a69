#!/usr/bin/env python3
"""An independent model of the palette file's colour order.

The project colours of a palette file are listed in the order of a hash table of 17 buckets: a colour k,
taken as a signed 32-bit number, goes to bucket h mod 17 with
    h = 16807 * (k mod 127773) - 2836 * (k div 127773)   (division truncating toward zero)
plus 2147483647 when h is negative; the buckets are walked from 0 to 16, and inside a bucket the colour
inserted last comes first; a colour inserted again keeps its place.

Usage: palette_order.py FILE.cplx COLOUR...   (the colours in the order they were inserted, decimal)
Prints two lines: the order the model expects and the order of PRJCOLORS/PRJCOLOR in the file.
"""
import sys
import xml.etree.ElementTree as ET


def signed32(value):
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value & 0x80000000 else value


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def bucket(colour):
    k = signed32(colour)
    r = k - trunc_div(k, 127773) * 127773
    h = 16807 * r - 2836 * trunc_div(k, 127773)
    if h < 0:
        h += 2147483647
    return (h & 0xFFFFFFFF) % 17


def model(colours):
    buckets = [[] for _ in range(17)]
    for c in colours:
        c &= 0xFFFFFFFF
        b = buckets[bucket(c)]
        if c not in b:
            b.insert(0, c)
    return [signed32(c) for b in buckets for c in b]


def main():
    raw = open(sys.argv[1], "rb").read()
    text = raw.decode("utf-16")
    text = text.replace("encoding='UTF-16'", "").replace('encoding="UTF-16"', "")
    root = ET.fromstring(text)
    in_file = [int(e.text) for e in root.findall("PRJCOLORS/PRJCOLOR")]
    print(",".join(str(c) for c in model([int(a) for a in sys.argv[2:]])))
    print(",".join(str(c) for c in in_file))


if __name__ == "__main__":
    main()
