#!/usr/bin/env python3
# Builds the figurine font "Zerez Figurine Pirat" from the chess symbols of DejaVu Sans:
# the outlined king, queen, rook, bishop and knight are placed at the code points the
# figurine notation writes (U+00E5, U+00E7, U+00E9, U+00E8, U+00EA). The font also carries
# the annotation symbols that DejaVu Sans lacks, so that the application draws them on any
# system: the slight advantages U+2A72 and U+2A71 (a plus over an equals sign and the
# reverse, made from DejaVu Sans' own signs) and the endgame sign U+2313 (from DejaVu Sans
# Mono). DejaVu's licence (Bitstream Vera terms) allows derived fonts under a new name; its
# text is in DejaVu-LICENSE beside the font.
#   fontforge -lang=py -script make-figurine-font.py [SOURCE.ttf] [OUTPUT.ttf] [MONO.ttf]
# (Debian's /usr/bin/python3 with python3-fontforge works as well)
import sys

import fontforge
import psMat

SOURCE = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
OUTPUT = sys.argv[2] if len(sys.argv) > 2 else "ZerezFigurine.ttf"
MONO = sys.argv[3] if len(sys.argv) > 3 else "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"

# figure code point in DejaVu Sans -> code point in the figurine font
FIGURES = {
    0x2654: 0x00E5,  # king
    0x2655: 0x00E7,  # queen
    0x2656: 0x00E9,  # rook
    0x2657: 0x00E8,  # bishop
    0x2658: 0x00EA,  # knight
}

source = fontforge.open(SOURCE)
target = fontforge.font()
target.em = source.em
target.ascent = source.ascent
target.descent = source.descent
target.encoding = "UnicodeFull"

for code in [0x20] + list(FIGURES):
    destination = FIGURES.get(code, code)
    source.selection.select(("unicode",), code)
    source.copy()
    target.selection.select(("unicode",), destination)
    target.paste()
    glyph = target[destination]
    glyph.glyphname = fontforge.nameFromUnicode(destination)
    glyph.width = source[code].width



def stacked(code, upper, lower):
    """A glyph of two signs of the source, reduced and set one above the other."""
    scale = 0.74
    width = source[ord("+")].width
    top = source[ord("+")].boundingBox()[3]
    glyph = target.createChar(code, fontforge.nameFromUnicode(code))
    layers = []
    for sign, position in ((upper, "upper"), (lower, "lower")):
        layer = source[ord(sign)].foreground.dup()
        xmin, ymin, xmax, ymax = layer.boundingBox()
        layer.transform(psMat.translate(-(xmin + xmax) / 2, -ymin))
        layer.transform(psMat.scale(scale))
        height = (ymax - ymin) * scale
        # The upper sign ends at the plus sign's top, the lower one starts at the baseline.
        y = top - height if position == "upper" else 0
        layer.transform(psMat.translate(width / 2, y))
        layers.append(layer)
    glyph.foreground = layers[0] + layers[1]
    glyph.width = width


stacked(0x2A72, "+", "=")
stacked(0x2A71, "=", "+")

mono = fontforge.open(MONO)
mono.selection.select(("unicode",), 0x2313)
mono.copy()
target.selection.select(("unicode",), 0x2313)
target.paste()
target[0x2313].glyphname = fontforge.nameFromUnicode(0x2313)
# The Mono glyph is scaled to the em of the source.
if mono.em != target.em:
    target[0x2313].transform(psMat.scale(target.em / mono.em))

target.fontname = "ZerezFigurinePirat"
target.familyname = "Zerez Figurine Pirat"
target.fullname = "Zerez Figurine Pirat"
target.weight = "Book"
target.version = "1.0"
target.copyright = (
    "Figures and signs derived from DejaVu Sans and DejaVu Sans Mono. Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. "
    "Bitstream Vera is a trademark of Bitstream, Inc. DejaVu changes are in public domain. "
    "See DejaVu-LICENSE."
)
target.sfnt_names = ()
target.appendSFNTName("English (US)", "Family", "Zerez Figurine Pirat")
target.appendSFNTName("English (US)", "SubFamily", "Regular")
target.appendSFNTName("English (US)", "Fullname", "Zerez Figurine Pirat")
target.generate(OUTPUT)
print("wrote", OUTPUT)
