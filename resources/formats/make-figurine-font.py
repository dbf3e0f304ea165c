#!/usr/bin/env python3
# Builds the figurine font "Zerez Figurine" from the chess symbols of DejaVu Sans:
# the outlined king, queen, rook, bishop and knight are placed at the code points the
# figurine notation writes (U+00E5, U+00E7, U+00E9, U+00E8, U+00EA). DejaVu's licence
# (Bitstream Vera terms) allows derived fonts under a new name; its text is in
# DejaVu-LICENSE beside the font.
#   fontforge -lang=py -script make-figurine-font.py [SOURCE.ttf] [OUTPUT.ttf]
# (python3 with Debian's python3-fontforge works as well)
import sys

import fontforge

SOURCE = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
OUTPUT = sys.argv[2] if len(sys.argv) > 2 else "ZerezFigurine.ttf"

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

target.fontname = "ZerezFigurine"
target.familyname = "Zerez Figurine"
target.fullname = "Zerez Figurine"
target.weight = "Book"
target.version = "1.0"
target.copyright = (
    "Figures derived from DejaVu Sans. Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. "
    "Bitstream Vera is a trademark of Bitstream, Inc. DejaVu changes are in public domain. "
    "See DejaVu-LICENSE."
)
target.sfnt_names = ()
target.appendSFNTName("English (US)", "Family", "Zerez Figurine")
target.appendSFNTName("English (US)", "SubFamily", "Regular")
target.appendSFNTName("English (US)", "Fullname", "Zerez Figurine")
target.generate(OUTPUT)
print("wrote", OUTPUT)
