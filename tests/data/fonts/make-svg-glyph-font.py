#!/usr/bin/python3
"""Writes TarvokSvgGlyphs.ttf, a tiny font whose colour glyphs are SVG documents.

Run with Debian's python3-fonttools:  /usr/bin/python3 make-svg-glyph-font.py
The font is committed beside this script, so the tests need no Python.

Glyphs (1000 units per em, every advance 800):
  A  an outline square 100..700 wide, 0..700 high (no colour)
  C  SVG: left half the palette's colour 0 (green; blue when the palette is not
     applied), right half red; its outline is the same square
  D  SVG in the same document as C: one yellow square over the whole glyph, so a
     drawing of C that shows the whole document turns yellow
  E  SVG in a gzip-compressed document of its own: a magenta square
  F  SVG: a square painted "context-fill", the text's own colour
  G  sbix JPEG picture (100 pixels per em): a green 60 x 70 square, 10 pixels right of the origin
  H  sbix TIFF picture: the same in magenta
"""
import os
import subprocess

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables.S_V_G_ import SVGDocument


def square():
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((100, 700))
    pen.lineTo((700, 700))
    pen.lineTo((700, 0))
    pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


order = [".notdef", "space", "A", "C", "D", "E", "F", "G", "H"]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x20: "space", 0x41: "A", 0x43: "C", 0x44: "D", 0x45: "E", 0x46: "F", 0x47: "G", 0x48: "H"})
fb.setupGlyf({".notdef": empty(), "space": empty(), "A": square(), "C": square(), "D": square(), "E": square(), "F": square(), "G": square(), "H": square()})
fb.setupHorizontalMetrics({name: (800, 0 if name in (".notdef", "space") else 100) for name in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Tarvok Svg Glyphs", "styleName": "Regular"})
fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0, usWinAscent=800, usWinDescent=200,
            yStrikeoutPosition=300, yStrikeoutSize=50)
fb.setupPost()

# Glyph elements are placed on the baseline (y = 0) with y growing downwards.
shared = ('<svg xmlns="http://www.w3.org/2000/svg">'
          '<g id="glyph3">'
          '<rect x="100" y="-700" width="300" height="700" fill="var(--color0, #0000ff)"/>'
          '<rect x="400" y="-700" width="300" height="700" fill="#ff0000"/>'
          '</g>'
          '<g id="glyph4"><rect x="0" y="-800" width="800" height="1000" fill="#ffff00"/></g>'
          '</svg>')
packed = ('<svg xmlns="http://www.w3.org/2000/svg">'
          '<rect id="glyph5" x="100" y="-700" width="600" height="700" fill="#ff00ff"/>'
          # fontTools stores a document compressed only when that makes it smaller.
          + '<g/>' * 64 + '</svg>')
svg = newTable("SVG ")
context = ('<svg xmlns="http://www.w3.org/2000/svg">'
           '<rect id="glyph6" x="100" y="-700" width="600" height="700" fill="context-fill"/>'
           '</svg>')
svg.docList = [SVGDocument(shared, 3, 4, False), SVGDocument(packed, 5, 5, True), SVGDocument(context, 6, 6, False)]
fb.font["SVG "] = svg

cpal = newTable("CPAL")
cpal.version = 0
cpal.numPaletteEntries = 1
# fontTools' Color is (blue, green, red, alpha).
from fontTools.ttLib.tables.C_P_A_L_ import Color
cpal.palettes = [[Color(0, 255, 0, 255)]]
fb.font["CPAL"] = cpal

from fontTools.ttLib.tables.sbixGlyph import Glyph
from fontTools.ttLib.tables.sbixStrike import Strike


def picture(color, kind):
    return subprocess.run(["convert", "-size", "60x70", "xc:" + color, "-depth", "8", kind + ":-"],
                          check=True, capture_output=True).stdout


sbix = newTable("sbix")
sbix.version = 1
sbix.flags = 1
strike = Strike(ppem=100, resolution=72)
strike.glyphs["G"] = Glyph(glyphName="G", graphicType="jpg ", originOffsetX=10, originOffsetY=0,
                           imageData=picture("#00ff00", "jpg"))
strike.glyphs["H"] = Glyph(glyphName="H", graphicType="tiff", originOffsetX=10, originOffsetY=0,
                           imageData=picture("#ff00ff", "tiff"))
sbix.strikes = {100: strike}
fb.font["sbix"] = sbix

fb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "TarvokSvgGlyphs.ttf"))
