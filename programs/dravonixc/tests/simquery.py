#!/usr/bin/env python3
"""Asks the simulated target through its socket, in the frames of platform/QeTargets/PROTOCOL.md (written from
that document, not from our client).

    simquery.py --socket S codeid                 the code id of the running program (parameter 3), 0x%08X
    simquery.py --socket S download-address       the code download address (parameter 7), 0x%08X
    simquery.py --socket S compare FILE [--address A]
                                                  whether memory from A (default: the download address) holds
                                                  FILE's bytes; prints the first difference
    simquery.py --socket S watch SYMFILE NAME [--interval S] [--period MS]
                                                  reads the DINT variable NAME at its address in the symbol file
                                                  (".sym.xml") twice, S seconds apart (default 0.2), and prints
                                                  both values; with --period, fails unless it advanced by the
                                                  cycles that period implies for the time between the reads
                                                  (within one cycle)

Exit status 0 on success (compare: equal), 1 otherwise (the reason on stderr).
"""
import argparse
import socket
import struct
import sys
import time
import xml.etree.ElementTree as ElementTree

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


def symbol_address(path, name):
    """The address of a global variable in the symbol file (its "var" element with that path, no case)."""
    for var in ElementTree.parse(path).getroot().iter('var'):
        if var.get('path', '').upper() == name.upper():
            return int(var.get('addr'), 0), int(var.get('size', '4'))
    raise RuntimeError('%s is not in %s' % (name, path))


def watch_variable(target, args):
    """Reads a counter twice, an interval apart. With a period, the counter must have advanced by the cycles the
    time between the reads implies, within one cycle. Each read is timed from its request to its answer, so
    a slow answer widens what is expected instead of failing the check. A target whose process was starved
    for a while makes up its late cycles at once: a reading taken in such a burst is repeated (at most five
    readings), so that only a target that keeps another rate fails."""
    address, size = symbol_address(args.symbols, args.name)
    if size != 4:
        raise RuntimeError('%s is not a 32-bit variable' % args.name)

    def timed_read():
        before = time.monotonic()
        (value,) = struct.unpack('<i', target.read(address, 4))
        return value, before, time.monotonic()

    for attempt in range(5):
        first, first_sent, first_answered = timed_read()
        time.sleep(args.interval)
        second, second_sent, second_answered = timed_read()
        elapsed = (second_answered + second_sent - first_answered - first_sent) * 500.0
        advanced = second - first
        line = '%s at 0x%08X: %d, %.0f ms later %d (+%d)' % (args.name, address, first, elapsed, second, advanced)
        if args.period is None:
            print(line)
            return 0
        expected = elapsed / args.period
        print('%s, %.1f cycles of %g ms expected' % (line, expected, args.period))
        least = (second_sent - first_answered) * 1000.0 / args.period - 1.0
        most = (second_answered - first_sent) * 1000.0 / args.period + 1.0
        if least - 1e-9 <= advanced <= most + 1e-9:
            return 0
    sys.stderr.write('simquery: %s advanced by %d, not %.1f within one cycle\n' % (args.name, advanced, expected))
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--socket', required=True)
    sub = parser.add_subparsers(dest='what', required=True)
    sub.add_parser('codeid')
    sub.add_parser('download-address')
    compare = sub.add_parser('compare')
    compare.add_argument('file')
    compare.add_argument('--address', type=lambda t: int(t, 0))
    watch = sub.add_parser('watch')
    watch.add_argument('symbols')
    watch.add_argument('name')
    watch.add_argument('--interval', type=float, default=0.2)
    watch.add_argument('--period', type=float)
    args = parser.parse_args()
    try:
        target = Target(args.socket)
        if args.what == 'codeid':
            print('0x%08X' % target.dword(PAR_CODE_ID))
        elif args.what == 'download-address':
            print('0x%08X' % target.dword(PAR_DOWNLOAD_ADDRESS))
        elif args.what == 'watch':
            return watch_variable(target, args)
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
