#!/usr/bin/env python3
"""Writes the memory records of a PLC target as the run-time lays them out, for the communication tests.

Usage: targetrecords.py <outdir> <dataBlockTab> <functionTab> <taskTab> <table1> <table2>

Files written into <outdir>/little and <outdir>/big (all numbers in that byte order):
  target.bin    target-information record: 60 bytes of addresses and sizes, then 64 bytes of the extension
  target60.bin  the 60 bytes alone, with bit 0 of targId clear (no extension)
  db14.bin      a short data-block record (14 bytes)
  db16.bin      an extended data-block record (16 bytes)
  function.bin  a function record (36 bytes)
  task.bin      a task record (44 bytes)
  dynamic.bin   the dynamic-address record (32 bytes)
  table1.bin    its first address table (2 entries), table2.bin its second (3 entries)
The values are the ones the tests expect; every field differs from its neighbours.
"""
import os
import struct
import sys

out = sys.argv[1]
db_tab, fn_tab, task_tab, table1, table2 = (int(v, 0) for v in sys.argv[2:7])


def write(out, e):
    def main(targ_id):
        return struct.pack(e + "15I",
                           targ_id, 0x4D454D4F, 0x00400000, 0x01000000, 0x01100000, 0x01200000,
                           db_tab, fn_tab, 1, 1,
                           0x00400000, 0x00100000, 0x00010000, 0x00010000, 0x00020000)

    assert len(main(0)) == 60
    extension = struct.pack(e + "16I",
                            0x00400000, 0x00800000, 0x012F0000, 0x007E0000, 0x007D0000, 0x00010000,
                            0x00001234, 0x00005678, 0x00012000, 0xA1, 0xA2, 0xA3,
                            0x00100680, task_tab, 1, 0xA4)
    assert len(extension) == 64

    records = {
        "target.bin": main(0x80000015) + extension,
        "target60.bin": main(0x80000010),
        # id, kind, attribute byte (access 1 = read, flag bit 4, image bit 7), address, elements, element size
        "db14.bin": struct.pack(e + "HBBIIh", 7, 2, 0x91, 0x01300000, 300, 2),
        # image flag, kind, id, address, elements, element size, access, flags
        "db16.bin": struct.pack(e + "BBHIIhBB", 1, 2, 7, 0x01300000, 300, 2, 1, 0x01),
        "function.bin": struct.pack(e + "32sI", b"RECORD_FN", 0x00001234),
        "task.bin": struct.pack(e + "H30sIII", 5, b"Fast", 0x0000000F, 20, 0),
        "dynamic.bin": struct.pack(e + "8I", 0x01000000, 0x01100000, 0x01200000, 0x00400000,
                                   2, table1, 3, table2),
        "table1.bin": struct.pack(e + "2I", 0x01300000, 0x01310000),
        "table2.bin": struct.pack(e + "3I", 0x00001000, 0x00001010, 0x00001020),
    }
    assert len(records["db14.bin"]) == 14 and len(records["db16.bin"]) == 16
    assert len(records["function.bin"]) == 36 and len(records["task.bin"]) == 44 and len(records["dynamic.bin"]) == 32
    for name, data in records.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


for name, e in (("little", "<"), ("big", ">")):
    os.makedirs(os.path.join(out, name), exist_ok=True)
    write(os.path.join(out, name), e)
