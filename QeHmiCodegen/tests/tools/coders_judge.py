#!/usr/bin/env python3
"""An independent reader of the coders' arrays.

Usage: coders_judge.py <folder>. The folder holds cases.txt, one case a line as tab-separated key=value pairs
(kind=bitmap|font, text=<file of the coder's text>, and per kind the values below), and the files it names.
Every array is expanded (single items "16#0A" or "12", repeated items "3(16#0A)") and compared:
- bitmaps with the pixels PIL reads from the same image file (image=), turned into the target's pixel words
  by the bitmap layouts of the HMI model (24-bit: red in bits 0-7, green 8-15, blue 16-23; 16-bit 5:6:5 and
  15-bit 5:5:5 with blue high; 8-bit BBBGGGRR, each part scaled down by 36, 36, 85; 1-bit from PIL's own
  packing, the first pixel of a row in bit 7), and the header (width, height, transparent=, depth=) read back
  from the element type's little-endian parts;
- fonts (bytes= the font bytes): coder=VH the bytes themselves, coder=HH the glyphs repacked into rows (bands
  of height / bands rows, the top row in bit 0; rows of ceil(width / 8) bytes, the leftmost column in bit 7).
Prints one line per failure and exits 1 when any case fails.
"""
import re
import sys
from pathlib import Path

from PIL import Image

ARRAY = re.compile(r'\t(\w+) (?:AT \S+ )?: ARRAY\[ 0\.\.(\d+) \] OF (BYTE|WORD|DWORD) :=(.*?);\n', re.S)
REFERENCE = re.compile(r'\t(\w+) (?:AT \S+ )?: ARRAY\[ 0\.\.(\d+) \] OF BYTE := (\d+)\(0\); \{ INIT: "([^"]+)" \}\n')
ITEM = re.compile(r'^(?:(\d+)\((16#[0-9A-F]+|\d+)\)|(16#[0-9A-F]+|\d+))$')
SIZES = {'BYTE': 1, 'WORD': 2, 'DWORD': 4}


def number(token):
    return int(token[3:], 16) if token.startswith('16#') else int(token)


def expand(body):
    body = re.sub(r'\(\*.*?\*\)', '', body, flags=re.S)
    values = []
    for token in re.sub(r'\s+', '', body).split(','):
        match = ITEM.match(token)
        if not match:
            raise ValueError('not an item: %r' % token)
        if match.group(1):
            values += [number(match.group(2))] * int(match.group(1))
        else:
            values.append(number(match.group(3)))
    return values


def pixel_word(rgb, depth):
    r, g, b = rgb[:3]
    if depth == 24:
        return r | g << 8 | b << 16
    if depth == 16:
        return r >> 3 | (g >> 2) << 5 | (b >> 3) << 11
    if depth == 15:
        return r >> 3 | (g >> 3) << 5 | (b >> 3) << 10
    if depth == 8:
        return (b // 36) << 5 | (g // 36) << 2 | r // 85
    raise ValueError(depth)


def image_pixels(path, depth):
    image = Image.open(path)
    if depth == 1:
        mono = image.convert('1')
        raw = mono.tobytes()  # rows padded to whole bytes, the first pixel in bit 7, set bits white
        row_bytes = (mono.width + 7) // 8
        return mono.width, mono.height, [(raw[y * row_bytes + x // 8] >> (7 - x % 8)) & 1
                                         for y in range(mono.height) for x in range(mono.width)]
    rgb = image.convert('RGB')
    return rgb.width, rgb.height, [pixel_word(p, depth) for p in rgb.getdata()]


def data_size(width, height, depth, with_depth):
    count = width * height
    size = {1: (count + 7) // 8, 8: count, 15: 2 * count, 16: 2 * count, 24: 4 * count}[depth]
    return size + (16 if with_depth else 12)


def judge_bitmap(case, text):
    depth, with_depth = int(case['depth']), case['withdepth'] == '1'
    width, height, pixels = image_pixels(case['image'], depth)
    expected_size = data_size(width, height, depth, with_depth)
    if case['form'] == 'reference':
        ref = REFERENCE.fullmatch(text)
        if not ref:
            return 'no reference form'
        if int(ref.group(2)) + 1 != expected_size or int(ref.group(3)) != expected_size:
            return 'reference size %s, expected %d' % (ref.group(3), expected_size)
        if ref.group(4) != ref.group(1) + '.plk+12':
            return 'reference target %s' % ref.group(4)
        return None
    match = ARRAY.search(text)
    if not match:
        return 'no array'
    name, last, kind, body = match.groups()
    size = SIZES[kind]
    values = expand(body)
    if len(values) != int(last) + 1:
        return 'declares %d elements, holds %d' % (int(last) + 1, len(values))
    if len(values) * size != expected_size:
        return 'holds %d bytes, the size is %d' % (len(values) * size, expected_size)
    per_word = 4 // size
    header_words = 4 if with_depth else 3
    header = [sum(values[w * per_word + i] << (8 * size * i) for i in range(per_word)) for w in range(header_words)]
    want = [width, height, int(case['transparent'])] + ([depth] if with_depth else [])
    if header != want:
        return 'header %s, expected %s' % (header, want)
    items = values[header_words * per_word:]
    if depth == 1:
        got = [(items[i // 8] >> (i % 8)) & 1 for i in range(width * height)]
        if any(items[i // 8] >> (i % 8) & 1 for i in range(width * height, len(items) * 8)):
            return 'bits set past the last pixel'
    else:
        got = items
    if got != pixels:
        first = next(i for i in range(min(len(got), len(pixels))) if got[i] != pixels[i]) \
            if len(got) == len(pixels) else -1
        return 'pixels differ (%d of %d, first at %d)' % (len(got), len(pixels), first)
    return None


def repack(data):
    width, height, count, bands = data[0], data[1], data[2], data[3]
    rows_per_band = height // bands
    row_bytes = (width + 7) // 8
    out = []
    for c in range(count):
        glyph = data[5 + c * bands * width:5 + (c + 1) * bands * width]
        for y in range(height):
            band, bit = divmod(y, rows_per_band)
            row = [0] * row_bytes
            for x in range(width):
                if band < bands and bit < 8 and glyph[band * width + x] >> bit & 1:
                    row[x // 8] |= 0x80 >> (x % 8)
            out += row
    return out


def judge_font(case, text):
    data = list(Path(case['bytes']).read_bytes())
    wide = data[0] in (0, 253, 254, 255)
    constants = dict((m.group(1), int(m.group(2))) for m in re.finditer(r'\t\w+?_(len|hei|offs) : USINT := (\d+);', text))
    want = {'len': data[1], 'hei': data[2], 'offs': 0} if wide else {'len': data[0], 'hei': data[1], 'offs': data[4]}
    if constants != want:
        return 'constants %s, expected %s' % (constants, want)
    match = ARRAY.search(text)
    if case.get('array', '1') == '0':
        return 'an array where none belongs' if match else None
    if not match:
        return 'no array'
    values = expand(match.group(4))
    if len(values) != int(match.group(2)) + 1:
        return 'declares %d elements, holds %d' % (int(match.group(2)) + 1, len(values))
    expected = data if case['coder'] == 'VH' else repack(data)
    if values != expected:
        return 'bytes differ'
    return None


def main(folder):
    folder = Path(folder)
    failures = 0
    cases = 0
    for line in (folder / 'cases.txt').read_text().splitlines():
        case = dict(field.split('=', 1) for field in line.split('\t'))
        for key in ('image', 'bytes'):
            if key in case and not Path(case[key]).is_absolute():
                case[key] = str(folder / case[key])
        text = (folder / case['text']).read_text()
        try:
            problem = (judge_bitmap if case['kind'] == 'bitmap' else judge_font)(case, text)
        except (ValueError, KeyError, IndexError) as error:
            problem = 'unreadable: %s' % error
        cases += 1
        if problem:
            failures += 1
            print('%s: %s' % (case['text'], problem))
    print('%d cases, %d failed' % (cases, failures))
    return 1 if failures or cases == 0 else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
