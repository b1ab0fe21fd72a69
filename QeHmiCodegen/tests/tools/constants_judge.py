#!/usr/bin/env python3
"""Reads the resource arrays of a generated constant block back into texts.

Usage: constants_judge.py CODE_FILE unicode|ansi

Finds "kbResStrings" and "kbResEnums" with their "16#XX" bytes, checks each array's upper bound against the
bytes it holds, and walks every language from its "kbLangIdx<name>" / "kbEnumIdx<name>" start:
  strings:      NUL-terminated texts, one more NUL closing the language;
  enumerations: per enumeration an id byte, per value four bytes little-endian and a NUL-terminated text,
                eight bytes 0xCD; four bytes 0xCD closing the language.
Texts decode as UTF-8 (unicode); else strings as code page 1252 and enumeration texts as one character per
byte (the low byte of each UTF-16 unit). Prints one line per item, UTF-8:
  S <language> <text>
  E <language> <id> <value> <text>
and "ERROR ..." lines for anything that does not read.
"""
import re
import struct
import sys


def strip_comments(text):
    return re.sub(r"\(\*.*?\*\)", " ", text, flags=re.S)


def array(code, name):
    m = re.search(name + r"\s+(?:AT\s+\S+\s*)?:\s*ARRAY\[\s*0\.\.(\d+)\s*\]\s*OF\s+BYTE\s*:=(.*?);", code, re.S)
    if not m:
        return None
    values = bytes(int(h, 16) for h in re.findall(r"16#([0-9A-F]{2})", m.group(2)))
    if len(values) != int(m.group(1)) + 1:
        print("ERROR %s holds %d bytes, declared %d" % (name, len(values), int(m.group(1)) + 1))
    return values


def starts(code, prefix):
    return [(m.group(1), int(m.group(2))) for m in re.finditer(prefix + r"(\w+) : UDINT := (-?\d+);", code)]


def cstring(data, pos):
    end = data.index(0, pos)
    return data[pos:end], end + 1


def main():
    raw = open(sys.argv[1], encoding="utf-8").read()
    unicode = sys.argv[2] == "unicode"
    code = strip_comments(raw)
    strings = array(code, "kbResStrings")
    for language, offset in starts(code, "kbLangIdx"):
        if offset < 0:
            continue
        pos = offset
        while strings[pos] != 0:
            text, pos = cstring(strings, pos)
            print("S", language, text.decode("utf-8" if unicode else "cp1252"))
    enums = array(code, "kbResEnums")
    for language, offset in starts(code, "kbEnumIdx"):
        if offset < 0:
            continue
        pos = offset
        while enums[pos:pos + 4] != b"\xcd" * 4:
            ident = enums[pos]
            pos += 1
            while enums[pos:pos + 8] != b"\xcd" * 8:
                (value,) = struct.unpack_from("<i", enums, pos)
                text, pos = cstring(enums, pos + 4)
                print("E", language, ident, value, text.decode("utf-8" if unicode else "latin-1"))
            pos += 8


if __name__ == "__main__":
    main()
