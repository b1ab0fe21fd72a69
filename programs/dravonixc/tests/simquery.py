#!/usr/bin/env python3
"""Asks the simulated target through its socket, in the frames of platform/QeTargets/PROTOCOL.md (written from
that document, not from our client).

    simquery.py --socket S codeid                 the code id of the running program (parameter 3), 0x%08X
    simquery.py --socket S download-address       the code download address (parameter 7), 0x%08X
    simquery.py --socket S compare FILE [--address A]
                                                  whether memory from A (default: the download address) holds
                                                  FILE's bytes; prints the first difference

Exit status 0 on success (compare: equal), 1 otherwise (the reason on stderr).
"""
import argparse
import socket
import struct
import sys

HELLO, GET_WORD, SET_WORD, GET_DWORD, SET_DWORD, READ_BLOCK = 1, 2, 3, 4, 5, 6
PAR_CODE_ID, PAR_DOWNLOAD_ADDRESS = 3, 7
MAX_BLOCK = 65536


class Target:
    def __init__(self, path, timeout=5.0):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(path)
        self.request = 0
        name = b'simquery.py'
        status, payload = self.call(HELLO, struct.pack('<IH', 1, len(name)) + name)
        if status != 0 or len(payload) < 6:
            raise RuntimeError('hello refused')

    def close(self):
        self.sock.close()

    def _recv(self, n):
        data = b''
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise EOFError('the target closed the connection')
            data += chunk
        return data

    def call(self, op, payload):
        self.request += 1
        body = struct.pack('<IBBH', self.request, op, 0, 0) + payload
        self.sock.sendall(struct.pack('<I', len(body)) + body)
        (length,) = struct.unpack('<I', self._recv(4))
        if not 8 <= length <= 65552:
            raise ValueError('frame length %d out of bounds' % length)
        answer = self._recv(length)
        ident, aop, status, zero = struct.unpack('<IBBH', answer[:8])
        if ident != self.request or aop != op or zero != 0:
            raise ValueError('answer %d/%d to request %d/%d' % (ident, aop, self.request, op))
        return status, answer[8:]

    def dword(self, index):
        status, payload = self.call(GET_DWORD, struct.pack('<H', index))
        if status != 0 or len(payload) != 4:
            raise RuntimeError('parameter %d refused' % index)
        return struct.unpack('<I', payload)[0]

    def read(self, address, length):
        data = b''
        while len(data) < length:
            n = min(MAX_BLOCK, length - len(data))
            status, payload = self.call(READ_BLOCK, struct.pack('<II', address + len(data), n))
            if status != 0 or len(payload) != n:
                raise RuntimeError('read of %d bytes at 0x%08X refused' % (n, address + len(data)))
            data += payload
        return data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--socket', required=True)
    sub = parser.add_subparsers(dest='what', required=True)
    sub.add_parser('codeid')
    sub.add_parser('download-address')
    compare = sub.add_parser('compare')
    compare.add_argument('file')
    compare.add_argument('--address', type=lambda t: int(t, 0))
    args = parser.parse_args()
    try:
        target = Target(args.socket)
        if args.what == 'codeid':
            print('0x%08X' % target.dword(PAR_CODE_ID))
        elif args.what == 'download-address':
            print('0x%08X' % target.dword(PAR_DOWNLOAD_ADDRESS))
        else:
            expected = open(args.file, 'rb').read()
            address = args.address if args.address is not None else target.dword(PAR_DOWNLOAD_ADDRESS)
            memory = target.read(address, len(expected))
            if memory != expected:
                at = next(i for i in range(len(expected)) if memory[i] != expected[i])
                sys.stderr.write('memory differs at 0x%08X (offset %d): 0x%02X, file 0x%02X\n'
                                 % (address + at, at, memory[at], expected[at]))
                return 1
            print('equal: %d bytes from 0x%08X' % (len(expected), address))
        target.close()
    except (OSError, EOFError, RuntimeError, ValueError) as e:
        sys.stderr.write('simquery: %s\n' % e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
