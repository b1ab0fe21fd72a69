#!/usr/bin/env python3
"""An independent client of the simulated target, written from PROTOCOL.md (frames, parameters, commands)
and the record layouts of target memory (offsets of _TARGETADDRS_EX, _DATABLOCKREC(_EXT), _DYNAMIC_ADDRESSES).

Usage: simtarget_client.py --socket <path> --image <imgx> [--big-endian]
Checks the target's records against the image description; prints one line per check and exits 0 when all
hold, 1 otherwise.
"""
import argparse
import socket
import struct
import sys
import xml.etree.ElementTree as ET

HELLO, GET_WORD, SET_WORD, GET_DWORD, SET_DWORD, READ_BLOCK, WRITE_BLOCK = range(1, 8)
PAR_COMMAND, PAR_RESPONSE, PAR_CODE_ID, PAR_TARGET_INFO = 1, 2, 3, 4

# _TARGETADDRS (offset 0) and _TARGETEXT (offset 60): 31 words in this order.
TARGET_FIELDS = ["targId", "memoId", "addrCode", "addrAutoVar", "addrBitVar", "addrRitVar", "addrDataBlockTab",
                 "addrFunctionTab", "numDataBlockRec", "numFunctionRec", "dimCode", "dimData", "dimDataBit",
                 "dimRitData", "dimDebug",
                 "addrCode1", "addrCode2", "addrTaskCtrlBits", "addrDebug", "addrTrace", "dimTrace", "dimCodeNoSwap",
                 "addrCodeNoSwap", "addrFunctionTable", "reserved0", "reserved1", "reserved2", "extOptions",
                 "addrTaskTab", "numTask", "reserved3"]
OFFSETS = {"targId": 0, "memoId": 4, "addrCode": 8, "numDataBlockRec": 32, "dimDebug": 56, "addrCode1": 60,
           "addrTaskCtrlBits": 68, "addrFunctionTable": 92, "extOptions": 108, "addrTaskTab": 112, "numTask": 116}

# Flag words by name (the image description's element attributes).
TARGET_FLAG_BITS = {"extendedHeader": 0, "extendedTasks": 2, "downloadRequest": 3, "taskControlBits": 4,
                    "codeHeadersReserved": 5, "debugArea": 6, "pouControlBlocks": 7, "allTasksInCode": 10,
                    "applicationInfo": 11, "generatorFlag": 12, "runtimeErrorChecks": 13, "traceArea": 17,
                    "patchDescriptor": 18, "pointerChecks": 21, "breakpoints": 22, "forcedIO": 23,
                    "extendedFlagsValid": 31}
EXT_FLAG_BITS = {"headerChecksum": 7, "runtimeMonitor": 9, "separateSourceDownload": 10, "sourceInCodeFile": 11,
                 "applicationStatus": 12, "retainedDataSignature": 17, "remoteLogging": 18, "iecRestart": 19,
                 "relocatableLayout": 20, "functionAccessTable": 21, "noTriggers": 22, "vtableInitCode": 23}
KINDS = {"memo": 0, "input": 1, "output": 2, "handle": 100}
ACCESS = {"r": 1, "w": 2, "rw": 3}


class Link:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(5)
        self.sock.connect(path)
        self.next_id = 0

    def _recv(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise EOFError("target closed the connection")
            data += chunk
        return data

    def call(self, op, payload):
        self.next_id += 1
        body = struct.pack("<IBBH", self.next_id, op, 0, 0) + payload
        self.sock.sendall(struct.pack("<I", len(body)) + body)
        (length,) = struct.unpack("<I", self._recv(4))
        if length < 8 or length > 65552:
            raise ValueError("frame length %d out of bounds" % length)
        answer = self._recv(length)
        ident, aop, status, _ = struct.unpack("<IBBH", answer[:8])
        if ident != self.next_id or aop != op:
            raise ValueError("answer %d/%d to request %d/%d" % (ident, aop, self.next_id, op))
        return status, answer[8:]

    def hello(self):
        name = b"simtarget_client.py"
        status, payload = self.call(HELLO, struct.pack("<IH", 1, len(name)) + name)
        version, n = struct.unpack("<IH", payload[:6])
        return status, version, payload[6:6 + n].decode()

    def get_dword(self, index):
        status, payload = self.call(GET_DWORD, struct.pack("<H", index))
        if status != 0:
            raise RuntimeError("double word %d refused" % index)
        return struct.unpack("<I", payload)[0]

    def set_dword(self, index, value):
        return self.call(SET_DWORD, struct.pack("<HI", index, value))[0]

    def set_word(self, index, value):
        return self.call(SET_WORD, struct.pack("<HH", index, value))[0]

    def get_word(self, index):
        status, payload = self.call(GET_WORD, struct.pack("<H", index))
        if status != 0:
            raise RuntimeError("word %d refused" % index)
        return struct.unpack("<H", payload)[0]

    def read(self, address, length):
        status, payload = self.call(READ_BLOCK, struct.pack("<II", address, length))
        if status != 0:
            raise RuntimeError("read of %d bytes at 0x%08X refused" % (length, address))
        return payload

    def command(self, command):
        """Command with its answer (before 4032: any change of the command word acknowledges)."""
        self.set_word(PAR_COMMAND, command)
        word = self.get_word(PAR_COMMAND)
        if word == command or word == 255:
            raise RuntimeError("command %d not acknowledged (%d)" % (command, word))
        return self.get_dword(PAR_RESPONSE)


def number(text):
    return int(text, 0) if text else 0


def flags(element, bits):
    value = 0
    if element is None:
        return value
    for name, bit in bits.items():
        if element.get(name) in ("true", "1"):
            value |= 1 << bit
    return value | number(element.get("otherBits"))


def expected_target(root):
    t = root.find("targetAddresses")
    e = root.find("targetExtension")
    fields = {}
    for name in TARGET_FIELDS:
        source = t if TARGET_FIELDS.index(name) < 15 else e
        fields[name] = number(source.get(name)) if source is not None else 0
    fields["targId"] = flags(root.find("targetFlags"), TARGET_FLAG_BITS)
    fields["extOptions"] = flags(root.find("extendedFlags"), EXT_FLAG_BITS)
    code = root.find("codeAddress")
    if code is not None:
        fields["addrCode"] = number(code.get("value"))
    fields["numDataBlockRec"] = len(root.findall("dataBlocks/dataBlock"))
    fields["numFunctionRec"] = len(root.findall("functions/function"))
    fields["numTask"] = len(root.findall("tasks/task"))
    return fields


def expected_block(b):
    flag_bits = (0x2 if b.get("retained") == "true" else 0) | (0x1 if b.get("resetOnRestart") == "true" else 0) | \
                (0x4 if b.get("codeBlock") == "true" else 0)
    kind = b.get("kind")
    access = b.get("access")
    kind = KINDS[kind] if kind in KINDS else number(kind)
    access = ACCESS[access] if access in ACCESS else number(access)
    return {"img": 1 if b.get("img") == "true" else 0, "kind": kind,
            "id": number(b.get("id")), "address": number(b.get("address")), "elems": number(b.get("elems")),
            "elemSize": int(b.get("elemSize", "0")), "access": access,
            "flags": flag_bits}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--socket", required=True)
    parser.add_argument("--image", required=True)
    parser.add_argument("--big-endian", action="store_true")
    args = parser.parse_args()
    order = ">" if args.big_endian else "<"
    failures = []

    def check(what, got, want):
        ok = got == want
        print("%s %s: got %r, want %r" % ("ok  " if ok else "FAIL", what, got, want))
        if not ok:
            failures.append(what)

    root = ET.parse(args.image).getroot()
    link = Link(args.socket)
    status, version, name = link.hello()
    check("hello status", status, 0)
    check("protocol version", version, 1)

    want = expected_target(root)
    info_address = link.get_dword(PAR_TARGET_INFO)
    size = 124 if want["targId"] & 1 else 60
    raw = link.read(info_address, size)
    words = struct.unpack(order + "%dI" % (size // 4), raw)
    got = dict(zip(TARGET_FIELDS, words))
    for field in TARGET_FIELDS[:size // 4]:
        if field == "memoId":
            continue  # the running program's memory id, checked below
        check("_TARGETADDRS_EX.%s" % field, got[field], want[field])
    for field, offset in OFFSETS.items():
        if offset < size:
            check("offset of %s" % field, struct.unpack_from(order + "I", raw, offset)[0], got[field])
    check("memoId is the executable memory id", got["memoId"], number(root.find("memoryIds").get("exe")))

    extended = (want["targId"] >> 31) & 1 and root.find("headerOptions").get("extendedDataBlocks") == "true"
    blocks = root.findall("dataBlocks/dataBlock")
    record = 16 if extended else 14
    table = link.read(got["addrDataBlockTab"], record * len(blocks))
    for i, element in enumerate(blocks):
        chunk = table[i * record:(i + 1) * record]
        e = expected_block(element)
        if extended:
            img, kind, ident, address, elems, elem_size, access, flag_bits = struct.unpack(order + "BBHIIhBB", chunk)
            got_block = {"img": img, "kind": kind, "id": ident, "address": address, "elems": elems,
                         "elemSize": elem_size, "access": access, "flags": flag_bits}
        else:
            ident, kind, attr, address, elems, elem_size = struct.unpack(order + "HBBIIh", chunk)
            got_block = {"img": attr >> 7, "kind": kind, "id": ident, "address": address, "elems": elems,
                         "elemSize": elem_size, "access": attr & 3, "flags": (attr >> 4) & 7}
        check("data-block record %d (%d bytes)" % (i, record), got_block, e)

    dynamic_address = link.command(512)
    dynamic = struct.unpack(order + "8I", link.read(dynamic_address, 32))
    check("_DYNAMIC_ADDRESSES first table size", dynamic[4], len(blocks))
    functions = root.findall("functions/function")
    check("_DYNAMIC_ADDRESSES second table size", dynamic[6], len(functions))
    first = struct.unpack(order + "%dI" % dynamic[4], link.read(dynamic[5], 4 * dynamic[4]))
    check("first table: data-block addresses", list(first), [number(b.get("address")) for b in blocks])
    second = struct.unpack(order + "%dI" % dynamic[6], link.read(dynamic[7], 4 * dynamic[6]))
    check("second table: function addresses", list(second), [number(f.get("address")) for f in functions])

    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
