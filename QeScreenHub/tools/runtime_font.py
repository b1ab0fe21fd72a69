#!/usr/bin/env python3
"""Writes QeScreenHub/RuntimeFont.inc: the font the page editor draws a text in when the page project has no font at
all (the display run-time's own, which the generated code leaves every control without a font to). A fixed font of
6 x 8 pixels, one band, codes 32 to 255 (Latin-1), in the plain font format of the page model (CPageObjFont): a
5-byte header (width, height, count, bands, first code), then per character one byte per column, bit k the row k.
The glyphs are rasterised once from DejaVu Sans Mono at 8 pixels (baseline on row 6), each pixel set where the
coverage passes 100 of 255; the output is committed, this script only writes it again.

    /usr/bin/python3 QeScreenHub/tools/runtime_font.py [font.ttf]"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT, FIRST, LAST = 6, 8, 32, 255
SOURCE = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
font = ImageFont.truetype(SOURCE, 8)
ascent, _ = font.getmetrics()
data = [WIDTH, HEIGHT, LAST - FIRST + 1, 1, FIRST]
for code in range(FIRST, LAST + 1):
    glyph = Image.new("L", (WIDTH * 4, HEIGHT * 4), 0)
    if not 127 <= code < 160:  # the controls of Latin-1 stay blank
        ImageDraw.Draw(glyph).text((0, 0), chr(code), font=font, fill=255)
    for x in range(WIDTH):
        column = 0
        for y in range(HEIGHT):
            row = y + ascent - 6
            if 0 <= row < glyph.size[1] and glyph.getpixel((x, row)) > 100:
                column |= 1 << y
        data.append(column)
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "RuntimeFont.inc")
with open(out, "w") as f:
    f.write("// Written by QeScreenHub/tools/runtime_font.py (the glyphs of DejaVu Sans Mono at 8 pixels); do not edit.\n")
    for i in range(0, len(data), 16):
        f.write(" ".join("0x%02x," % b for b in data[i:i + 16]) + "\n")
