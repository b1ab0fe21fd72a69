#!/usr/bin/env python3
"""Checks a resource list of the generated code against CRC-32 values computed here, bit by bit.

Usage: crc_judge.py CODE_FILE LIST_NAME TEXT...

The CRC-32 of each TEXT (UTF-8 bytes; reflected, polynomial 0xEDB88320, initial and final 0xFFFFFFFF) is
computed without any library; "123456789" must give 0xCBF43926. The DWORD array LIST_NAME of the code file
must hold these values in order (a single item is followed by a 0). Prints the values, then OK or MISMATCH.
"""
import re
import sys


def crc32(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xEDB88320 if crc & 1 else crc >> 1
    return crc ^ 0xFFFFFFFF


def main():
    assert crc32(b"123456789") == 0xCBF43926
    code = open(sys.argv[1], encoding="utf-8").read()
    name = sys.argv[2]
    expected = [crc32(text.encode("utf-8")) for text in sys.argv[3:]]
    m = re.search(name + r" : ARRAY\[ 0\.\.(\d+) \] OF DWORD := \[([^\]]*)\]", code)
    if not m:
        print("MISSING", name)
        return
    values = [int(v.strip()[3:], 16) if v.strip().startswith("16#") else int(v) for v in m.group(2).split(",")]
    if len(expected) == 1:
        expected.append(0)
    print(" ".join("%08X" % v for v in values))
    print("OK" if values == expected and int(m.group(1)) == len(values) - 1 else "MISMATCH")


if __name__ == "__main__":
    main()
