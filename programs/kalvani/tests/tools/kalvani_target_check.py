#!/usr/bin/env python3
"""Checks the simulated target a simulator instance serves against the ".tgsx" it was built from, with the
independent client of the simulated target (platform/QeTargets/tests/tools/simtarget_client.py: frames and
parameters from PROTOCOL.md, record offsets from the target's record layouts).

Usage: kalvani_target_check.py --socket <path> --tgsx <file>
The memory sizes of _TARGETADDRS_EX must be the ".tgsx" sizes; the data-block table must hold the run-time's
memory blocks 60000-60002 followed by the ".tgsx" blocks in their order. Prints one line per check and exits
0 when all hold, 1 otherwise.
"""
import argparse
import os
import struct
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "platform",
                                "QeTargets", "tests", "tools"))
import simtarget_client as client  # noqa: E402

KINDS = {"memo": 0, "input": 1, "output": 2, "handle": 100}
ACCESS = {"r": 1, "w": 2, "rw": 3}
EXTENDED_HEADER = 1


def number(text):
    return int(text, 0)


def yes(text):
    return text in ("yes", "1", "true")


def tgsx_block(db):
    kind = db.get("type")
    access = db.get("access")
    return {"img": 1 if yes(db.get("img", "no")) else 0,
            "kind": KINDS[kind] if kind in KINDS else number(kind),
            "id": number(db.get("id")), "elems": number(db.get("elems")), "elemSize": int(db.get("datasize")),
            "access": ACCESS[access] if access in ACCESS else number(access),
            "flags": (0x1 if yes(db.get("resetOnRestart", "")) else 0) | (0x2 if yes(db.get("retain", "")) else 0) |
                     (0x4 if yes(db.get("codeBlock", "")) else 0)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--socket", required=True)
    parser.add_argument("--tgsx", required=True)
    args = parser.parse_args()
    failures = []

    def check(what, got, want):
        ok = got == want
        print("%s %s: got %r, want %r" % ("ok  " if ok else "FAIL", what, got, want))
        if not ok:
            failures.append(what)

    root = ET.parse(args.tgsx).getroot()
    memory = root.find("PLCRuntime/runtimes/runtime/memory")
    link = client.Link(args.socket)
    status, version, name = link.hello()
    check("hello status", status, 0)
    check("target name", name, root.find("target").get("id"))

    raw = link.read(link.get_dword(client.PAR_TARGET_INFO), 124)
    words = dict(zip(client.TARGET_FIELDS, struct.unpack("<31I", raw)))
    check("extended header", words["targId"] & EXTENDED_HEADER, EXTENDED_HEADER)
    for field, element in (("dimData", "data"), ("dimDataBit", "databit"), ("dimRitData", "dataret"),
                           ("dimCode", "code")):
        check("_TARGETADDRS_EX.%s" % field, words[field], number(memory.find(element).get("size")))

    want = [{"img": 0, "kind": 0, "id": 60000 + i, "elems": elems, "elemSize": size, "access": 3, "flags": flags}
            for i, (elems, size, flags) in enumerate(((65536, 1, 0), (32768, 2, 0), (16384, 4, 0x2)))]
    want += [tgsx_block(db) for db in root.findall("PLCRuntime/datablocks/db")]
    check("_TARGETADDRS_EX.numDataBlockRec", words["numDataBlockRec"], len(want))
    table = link.read(words["addrDataBlockTab"], 16 * words["numDataBlockRec"])
    got = []
    for i in range(words["numDataBlockRec"]):
        img, kind, ident, _address, elems, elem_size, access, flag_bits = struct.unpack_from("<BBHIIhBB", table,
                                                                                           16 * i)
        got.append({"img": img, "kind": kind, "id": ident, "elems": elems, "elemSize": elem_size, "access": access,
                    "flags": flag_bits})
    check("data-block table", got, want)

    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
