#!/usr/bin/python3
"""Writes TarvokBitmapGlyphs.ttf, a tiny font whose colour glyph is an uncompressed BGRA
bitmap (CBDT image format 1, bit depth 32), the form FreeType decodes itself and hands
out premultiplied by alpha.

Run with Debian's python3-fonttools:  /usr/bin/python3 make-bitmap-glyph-font.py
The font is committed beside this script, so the tests need no Python.

Glyphs (1000 units per em, every advance 1000):
  A  no outline and no bitmap (no colour)
  B  no outline; a 60 pixels per em strike holds a 40 x 40 red square, 10 pixels right of
     the origin, standing on the baseline: its outer 6 pixels are half transparent,
     stored premultiplied (B, G, R, A = 0, 0, 128, 128), the inside opaque (0, 0, 255, 255)
"""
import os
import struct

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.DefaultTable import DefaultTable

PPEM = 60
SIDE = 40
RIM = 6
BEARING_X = 10


def empty():
    return TTGlyphPen(None).glyph()


order = [".notdef", "space", "A", "B"]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x20: "space", 0x41: "A", 0x42: "B"})
fb.setupGlyf({name: empty() for name in order})
fb.setupHorizontalMetrics({name: (1000, 0) for name in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Tarvok Bitmap Glyphs", "styleName": "Regular"})
fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0, usWinAscent=800, usWinDescent=200,
            yStrikeoutPosition=300, yStrikeoutSize=50)
fb.setupPost()

glyph_b = order.index("B")

# CBDT: header, then glyph B in image format 1 (small metrics, byte-aligned rows).
rows = b""
for y in range(SIDE):
    for x in range(SIDE):
        rim = min(x, y, SIDE - 1 - x, SIDE - 1 - y) < RIM
        rows += bytes((0, 0, 128, 128)) if rim else bytes((0, 0, 255, 255))
small_metrics = struct.pack(">BBbbB", SIDE, SIDE, BEARING_X, SIDE, PPEM)
image = small_metrics + rows
cbdt = struct.pack(">HH", 3, 0) + image
image_offset = 4

# CBLC: header, one strike, one index subtable (format 1) for glyph B alone.
line_metrics = struct.pack(">bbBbbbbbbbbb", 48, -12, SIDE, 1, 0, 0, 0, 0, 0, 0, 0, 0)
header_size = 8
size_record = 48
array_offset = header_size + size_record
subtable = struct.pack(">HHI", 1, 1, image_offset) + struct.pack(">II", 0, len(image))
array = struct.pack(">HHI", glyph_b, glyph_b, 8)
index_tables = array + subtable
strike = (struct.pack(">IIII", array_offset, len(index_tables), 1, 0) + line_metrics + line_metrics
          + struct.pack(">HHBBBb", glyph_b, glyph_b, PPEM, PPEM, 32, 1))
assert len(strike) == size_record
cblc = struct.pack(">HHI", 3, 0, 1) + strike + index_tables

for tag, data in (("CBDT", cbdt), ("CBLC", cblc)):
    table = DefaultTable(tag)
    table.data = data
    fb.font[tag] = table

fb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "TarvokBitmapGlyphs.ttf"))
