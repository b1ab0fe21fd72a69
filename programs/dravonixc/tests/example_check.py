#!/usr/bin/env python3
"""What the example's end-to-end run must leave, judged by readers that are not the system's:

    example_check.py <socket> <project folder> <Dravonixc's output file>

- the output: the download's progress lines (20200 "Transferring..." before 20199 "Transfer complete.") and the
  memory report;
- the code file: accepted by the independent reader of the target files, which also rebuilds its download stream;
- the target (through its socket): its code id is the code file's modId, and its memory from the download
  address holds that stream;
- the listing: every byte it lists is the code file's byte at that address;
- the symbol file: well-formed XML (xmllint).
Prints one line per check; exit status 0 when all hold.
"""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
TARGETFILES = os.path.join(ROOT, 'QeProjectCore', 'tests', 'tools', 'targetfiles.py')
SIMQUERY = os.path.join(HERE, 'simquery.py')

failures = []


def check(ok, what, detail=''):
    print('%s: %s%s' % ('ok' if ok else 'FAILED', what, (' (' + detail + ')') if detail and not ok else ''))
    if not ok:
        failures.append(what)


def run(args):
    out = subprocess.run(args, capture_output=True, text=True, timeout=60)
    return out.returncode, out.stdout, out.stderr


def listed_bytes(listing):
    """(address, bytes) of each listing line "AAAAAAAA  HEX\\t\\ttext": a DB/DD line lists its bytes in memory
    order, an instruction or literal word lists the 32-bit value (stored little-endian)."""
    entries = []
    for line in listing.splitlines():
        m = re.match(r'^([0-9A-F]{8})  ([0-9A-F]+)\t\t(.*)$', line)
        if not m:
            continue
        address, digits, text = int(m.group(1), 16), m.group(2), m.group(3)
        raw = bytes.fromhex(digits)
        if re.match(r'^(DB|DD|DW)\b', text) or len(digits) != 8:
            entries.append((address, raw))
        else:
            entries.append((address, struct.pack('<I', int(digits, 16))))
    return entries


def main(socket, folder, output_file):
    output = open(output_file, encoding='utf-8').read()
    transferring, complete = output.find('Transferring...'), output.find('Transfer complete.')
    check(0 <= transferring < complete, 'output: 20200 then 20199')
    check('Code memory: used' in output and 'Data memory: used' in output, 'output: the memory report')

    cod = os.path.join(folder, 'conveyor.cod')
    with tempfile.TemporaryDirectory() as tmp:
        stream_file = os.path.join(tmp, 'stream.bin')
        code, out, err = run([sys.executable, TARGETFILES, 'cod', cod, '--stream', 'le', stream_file])
        check(code == 0, 'the reader accepts the code file', err.strip())
        if code != 0:
            return
        summary = json.loads(out)
        code, target_id, err = run([sys.executable, SIMQUERY, '--socket', socket, 'codeid'])
        check(code == 0 and int(target_id, 16) == summary['modId'],
              "the target's code id is the code file's modId",
              'target %s, modId 0x%08X %s' % (target_id.strip(), summary['modId'], err.strip()))
        code, out, err = run([sys.executable, SIMQUERY, '--socket', socket, 'compare', stream_file])
        check(code == 0, 'target memory from the download address holds the download stream', err.strip())

    data = open(cod, 'rb').read()
    addr_code = struct.unpack_from('<I', data, 10 + 2 * 4)[0]
    code_start = 334 + summary['codeOffs']
    entries = listed_bytes(open(os.path.join(folder, 'conveyor.lst'), encoding='utf-8').read())
    mismatches = []
    for address, raw in entries:
        at = code_start + address - addr_code
        if at < code_start or at + len(raw) > code_start + summary['codeSize'] or data[at:at + len(raw)] != raw:
            mismatches.append('0x%08X' % address)
    check(len(entries) > 100 and not mismatches, 'every listed byte is the code file\'s at its address',
          '%d lines, differing at %s' % (len(entries), ', '.join(mismatches[:5])))

    code, _, err = run(['xmllint', '--noout', os.path.join(folder, 'conveyor.sym.xml')])
    check(code == 0, 'xmllint accepts the symbol file', err.strip())


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        sys.exit(64)
    main(*sys.argv[1:])
    sys.exit(1 if failures else 0)
