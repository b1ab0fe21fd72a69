#!/usr/bin/env python3
"""Independent reader of the target files (code file, source package, debug-symbol package).

Written from the file layouts alone. Checks every rule it can see and prints a JSON summary; with
--stream it also writes the download stream of the main code area in the byte order asked for.

    targetfiles.py cod FILE [--stream le|be OUT]
    targetfiles.py tsc FILE [--stream le|be OUT]
    targetfiles.py tds FILE

Exit status 0 when the file is sound, 1 with the reason on stderr otherwise.
"""
import json
import struct
import sys

HEAD = struct.Struct('<HIIIIIIIH')            # _CIMG_HEAD, 32
HEAD_EX = struct.Struct('<HH15I')             # _CIMG_HEAD_EX, 64
TASK = struct.Struct('<HHIII')                # _CIMG_TASK, 16
TASK_EX = struct.Struct('<HH7I')              # _CIMG_TASK_EX, 32
TASK_EX_1 = struct.Struct('<HH7IHHIII')       # _CIMG_TASK_EX_1, 48
INFO = struct.Struct('<H10sHHI12s')           # _CIMG_HEAD_INFO, 32
DATA = struct.Struct('<HHI24s')               # _CIMG_HEAD_DATA, 32
PKG = struct.Struct('<HHIII16s')              # source / debug-symbol package header, 32
AUX = struct.Struct('<4sIII')                 # _PLCFILE_AUXCODEAREA, 16
SIG = struct.Struct('<4sBBI')                 # _PLCFILE_SIGNATURE, 10


class Bad(Exception):
    pass


def need(cond, what):
    if not cond:
        raise Bad(what)


def be(st, values):
    """The big-endian form of a record: the same fields, integers most significant byte first."""
    return struct.Struct('>' + st.format[1:]).pack(*values)


def package(data, ident, name):
    need(len(data) >= 32, name + ': shorter than its header')
    fields = PKG.unpack_from(data, 0)
    order = '<'
    if fields[0] != ident:
        fields = struct.unpack_from('>HHIII16s', data, 0)
        order = '>'
    pid, zero, app, total, chk, tail = fields
    need(pid == ident, name + ': identifier')
    need(zero == 0 and tail == bytes(16), name + ': reserved bytes not zero')
    need(32 <= total <= len(data), name + ': total size beyond the data')
    header = bytearray(data[:32])
    header[12:16] = bytes(4)
    need((sum(header) + sum(data[32:total])) & 0xFFFFFFFF == chk, name + ': checksum')
    return {'id': pid, 'order': order, 'app': app, 'total': total, 'checksum': chk}, fields, total


def read_cod(data):
    out = {}
    sig, ver1, ver2, next_area = SIG.unpack_from(data, 0)
    need(sig == b'WPLC' and ver1 == 2 and ver2 == 0, 'signature')
    words = struct.unpack_from('<31I', data, 10)
    targ_id, addr_code, flags = words[0], words[2], words[15 + 12]
    ext_head = bool(targ_id & 1)
    ext_task = (targ_id & 5) == 5
    pos = 334
    stream_le, stream_be = bytearray(), bytearray()
    total_sum = 0
    if ext_head:
        h = HEAD_EX.unpack_from(data, pos)
        need(h[0] == 0x5751, 'extended header id')
        num_task, code_size, code_offs, chksum, exec_addr, source_offs = h[1], h[6], h[7], h[9], h[10], h[12]
        need(h[16] == 0, 'spare')
        out.update(header='extended', chksum=chksum, execAddr=exec_addr, sourceOffs=source_offs,
                   reallocOffs=h[11], retDataSignature=h[13], retDataInitCodeOffs=h[14], vtblsInitCodeOffs=h[15])
        need(h[2] == targ_id and h[3] == words[1], 'targId/memoId copied')
        rec = HEAD_EX
        checksum_word = not (flags & 0x80)
        if checksum_word:
            need(chksum == 0x3317827, 'fixed checksum value')
            need(exec_addr == 0, 'execAddr without the byte sum')
        else:
            need(exec_addr == addr_code, 'execAddr')
    else:
        h = HEAD.unpack_from(data, pos)
        need(h[0] == 0x5750, 'plain header id')
        num_task, code_size, code_offs = h[8], h[5], h[6]
        need(h[1] == targ_id and h[2] == words[1], 'targId/memoId copied')
        out.update(header='plain')
        rec = HEAD
        checksum_word = True
    out.update(modId=h[4] if ext_head else h[3], fileSize=h[5] if ext_head else h[4], codeSize=code_size,
               codeOffs=code_offs, numTask=num_task)
    head_bytes = data[pos:pos + rec.size]
    if ext_head and not checksum_word:
        zeroed = bytearray(head_bytes)
        zeroed[32:36] = bytes(4)
        total_sum += sum(zeroed)
    else:
        total_sum += sum(head_bytes)
    stream_le += head_bytes
    stream_be += be(rec, h)
    pos += rec.size
    tst = TASK_EX_1 if ext_task else TASK_EX if ext_head else TASK
    tid = 0x544C if ext_task else 0x544B
    out['taskSize'] = tst.size
    tasks = []
    for _ in range(num_task):
        t = tst.unpack_from(data, pos)
        need(t[0] == tid, 'task record id')
        if ext_task:
            need(t[10] == 0 and t[12] == 0 and t[13] == 0, 'task spare words')
        tasks.append(list(t[1:]))
        total_sum += sum(data[pos:pos + tst.size])
        stream_le += data[pos:pos + tst.size]
        stream_be += be(tst, t)
        pos += tst.size
    out['tasks'] = tasks
    headers = 48 * num_task + 64 if ext_task else (32 if ext_head else 16) * (num_task + 2)
    if struct.unpack_from('<H', data, pos)[0] == 0x5745:
        i = INFO.unpack_from(data, pos)
        need(i[5] == bytes(12), 'info zero bytes')
        out['info'] = {'strApp': i[1].decode('latin-1'), 'appVer1': i[2], 'appVer2': i[3], 'spare32': i[4]}
        total_sum += sum(data[pos:pos + 32])
        stream_le += data[pos:pos + 32]
        stream_be += be(INFO, i)
        pos += 32
        headers += 32
    if struct.unpack_from('<H', data, pos)[0] == 0x4454:
        d = DATA.unpack_from(data, pos)
        need(d[1] == 0 and d[3] == bytes(24), 'data header zero bytes')
        out['dataAreaSize'] = d[2]
        total_sum += sum(data[pos:pos + 32])
        stream_le += data[pos:pos + 32]
        stream_be += be(DATA, d)
        pos += 32
        headers += 32
    need(pos - 334 == headers == code_offs, 'headers size H and codeOffs')
    out['H'] = headers
    need(pos + code_size <= len(data), 'code beyond the file')
    code = data[pos:pos + code_size]
    total_sum = (total_sum + sum(code)) & 0xFFFFFFFF
    out['byteSum'] = total_sum
    stream_le += code
    stream_be += code
    pos += code_size
    if checksum_word:
        word = struct.unpack_from('<I', data, pos)[0]
        need((total_sum + word) & 0xFFFFFFFF == 0, 'checksum word')
        stream_le += data[pos:pos + 4]
        stream_be += data[pos:pos + 4]
        stream_le += struct.pack('>I', total_sum)
        stream_be += struct.pack('>I', total_sum)
        pos += 4
        out['checksumWord'] = word
    else:
        need(chksum == total_sum, 'byte sum in the header')
    file_size = headers + code_size
    if pos + 2 <= len(data) and struct.unpack_from('<H', data, pos)[0] == 0x5352:
        info, fields, total = package(data[pos:], 0x5352, 'embedded package')
        need(info['order'] == '<', 'embedded package order')
        if ext_head:
            need(source_offs == headers + code_size, 'sourceOffs')
        stream_le += data[pos:pos + total]
        stream_be += be(PKG, fields) + data[pos + 32:pos + total]
        pos += total
        need(data[pos:pos + 32] == bytes(32), '32 zero bytes after the package')
        pos += 32
        file_size += total + 32
        out['source'] = info
    elif ext_head:
        need(source_offs == 0, 'sourceOffs without a package')
    need(out['fileSize'] == file_size, 'fileSize')
    aux = []
    at = next_area
    need(at == 0 or at == pos, 'first auxiliary area follows the main area')
    while at:
        ident, addr, size, nxt = AUX.unpack_from(data, at)
        need(ident == b'XPLC', 'auxiliary area id')
        need(at + 16 + size <= len(data), 'auxiliary area beyond the file')
        aux.append({'loadAddr': addr, 'loadSize': size, 'bytes': data[at + 16:at + 16 + size].hex()})
        need(nxt == 0 or nxt == at + 16 + size, 'auxiliary chain')
        pos = at + 16 + size
        at = nxt
    need(pos == len(data), 'bytes after the last area')
    out['aux'] = aux
    return out, bytes(stream_le), bytes(stream_be)


def main(argv):
    kind, path = argv[1], argv[2]
    data = open(path, 'rb').read()
    try:
        if kind == 'cod':
            out, le, bes = read_cod(data)
        elif kind in ('tsc', 'tds'):
            info, fields, total = package(data, 0x5352 if kind == 'tsc' else 0x4442, kind)
            need(total == len(data), kind + ': total size is the file length')
            out = info
            le = PKG.pack(*fields) + data[32:]
            bes = be(PKG, fields) + data[32:]
        else:
            raise Bad('unknown kind ' + kind)
    except (Bad, struct.error) as e:
        sys.stderr.write('%s: %s\n' % (path, e))
        return 1
    if len(argv) > 3 and argv[3] == '--stream':
        open(argv[5], 'wb').write(le if argv[4] == 'le' else bes)
    print(json.dumps(out))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
