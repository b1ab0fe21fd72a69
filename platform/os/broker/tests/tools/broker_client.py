#!/usr/bin/env python3
"""An outside client of the object broker, written from BROKER.md alone.

Usage: broker_client.py SOCKET CLSID A B
Creates an object of the class through the server's published class object, finds "Add" by name, calls it
with two I4 values and prints the I4 result. Exits 1 with a message when the server closes the connection.
"""
import socket
import struct
import sys
import uuid

REPLY = 0x80
VT_I4 = 3


def guid_bytes(text):
    u = uuid.UUID(text.strip("{}"))
    return struct.pack("<IHH", u.time_low, u.time_mid, u.time_hi_version) + u.bytes[8:]


def text_bytes(s):
    data = s.encode("utf-16-le")
    return struct.pack("<I", len(data) // 2) + data


class Client:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(5)
        self.sock.connect(path)
        self.next_id = 1

    def recv_exact(self, n):
        data = b""
        while len(data) < n:
            try:
                part = self.sock.recv(n - len(data))
            except ConnectionResetError:
                part = b""
            if not part:
                sys.exit("connection closed by the server")
            data += part
        return data

    def call(self, mtype, payload):
        call_id = self.next_id
        self.next_id += 1
        body = struct.pack("<BI", mtype, call_id) + payload
        try:
            self.sock.sendall(struct.pack("<I", len(body)) + body)
        except (BrokenPipeError, ConnectionResetError):
            sys.exit("connection closed by the server")
        (length,) = struct.unpack("<I", self.recv_exact(4))
        reply = self.recv_exact(length)
        rtype, rid, hr = struct.unpack("<BIi", reply[:9])
        if rtype != REPLY or rid != call_id:
            sys.exit("unexpected answer")
        return hr & 0xFFFFFFFF, reply[9:]


def main():
    path, clsid, a, b = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    c = Client(path)
    idispatch = "{00020400-0000-0000-C000-000000000046}"
    hr, rest = c.call(1, guid_bytes(clsid) + guid_bytes(idispatch))
    if hr != 0:
        sys.exit("Create failed: %08X" % hr)
    kind, obj = struct.unpack("<BQ", rest[:9])
    if kind != 1:
        sys.exit("no object reference")
    hr, rest = c.call(4, struct.pack("<QI", obj, 1) + text_bytes("Add"))
    count, dispid = struct.unpack("<Ii", rest[:8])
    if hr != 0 or count != 1 or dispid == -1:
        sys.exit("Add not found: %08X" % hr)
    args = struct.pack("<HiHi", VT_I4, a, VT_I4, b)
    hr, rest = c.call(5, struct.pack("<QiHI", obj, dispid, 1, 2) + args)
    if hr != 0:
        sys.exit("Invoke failed: %08X" % hr)
    vt, value = struct.unpack("<Hi", rest[:6])
    if vt != VT_I4:
        sys.exit("result of type %d" % vt)
    print(value)
    # Hands the reference back (one-way).
    body = struct.pack("<BIQI", 3, 0, obj, 1)
    c.sock.sendall(struct.pack("<I", len(body)) + body)


main()
