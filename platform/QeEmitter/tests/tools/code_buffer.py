#!/usr/bin/env python3
"""Reads a module's main code buffer as the code generator's notes describe it (CODEGEN.md: tasks and
relocation table) and prints what it finds, one item a line. Exit status 1 on a malformed buffer."""
import argparse
import struct
import sys


def number(text):
    return int(text, 0)


def fail(message):
    print("error: " + message)
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("buffer")
    parser.add_argument("--load", type=number, required=True, help="address of the buffer's first byte")
    parser.add_argument("--big-endian", action="store_true")
    parser.add_argument("--name", type=number, help="address of a zero-terminated task name")
    parser.add_argument("--table", type=number, nargs=2, metavar=("ADDRESS", "COUNT"),
                        help="address and length of a program table")
    parser.add_argument("--reloc", type=number, help="offset of the relocation table in the buffer")
    args = parser.parse_args()

    with open(args.buffer, "rb") as f:
        data = f.read()
    order = ">" if args.big_endian else "<"

    def at(address, size):
        offset = address - args.load
        if offset < 0 or offset + size > len(data):
            fail("0x%08X+%d outside the buffer" % (address, size))
        return offset

    if args.name is not None:
        offset = at(args.name, 1)
        end = data.find(b"\0", offset)
        if end < 0:
            fail("name not terminated")
        print("name " + data[offset:end].decode("latin-1"))

    if args.table is not None:
        address, count = args.table
        offset = at(address, 4 * count)
        if address % 4:
            fail("program table not aligned")
        words = struct.unpack_from(order + "%dI" % count, data, offset)
        print("table " + " ".join("0x%08X" % w for w in words))

    if args.reloc is not None:
        base = args.reloc
        if base % 4 or base + 48 > len(data):
            fail("relocation table at %d does not fit" % base)
        (ident, groups, links, first, code, dat, bit, ret, aux, ftab, m, d, f) = struct.unpack_from(
            order + "HHIIIIIIIIIII", data, base)
        if ident != 0x5254 or groups != 3 or first != 48:
            fail("bad header %04X %d %d" % (ident, groups, first))
        if links != m + d + f:
            fail("%d links but %d+%d+%d records" % (links, m, d, f))
        if base + first + 8 * m + 20 * d + 40 * f > len(data):
            fail("records pass the buffer's end")
        print("reloc links=%d memo=%d db=%d fn=%d code=0x%08X data=0x%08X" % (links, m, d, f, code, dat))
        offset = base + first
        for _ in range(m):
            offs, area, index = struct.unpack_from(order + "IHH", data, offset)
            print("memo offs=%d area=%s index=%d" % (offs, chr(area), index))
            offset += 8
        for _ in range(d):
            num, offs, ident, size, pad, reserved, position = struct.unpack_from(order + "iiBB2sii", data, offset)
            if pad != b"\0\0":
                fail("padding of a data-block link not zero")
            print("db number=%d offset=%d id=%d size=%d reserved=%d position=%d"
                  % (num, offs, ident, size, reserved, position))
            offset += 20
        for _ in range(f):
            raw, value, position = struct.unpack_from(order + "32sii", data, offset)
            name = raw.split(b"\0", 1)[0].decode("latin-1")
            print("fn name=%s value=%d position=%d" % (name, value, position))
            offset += 40


if __name__ == "__main__":
    main()
