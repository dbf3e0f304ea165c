// The input of the opening index fuzz target: a mode byte, then the bytes. Mode 0: the bytes are
// the file "eco/openings.idx" of a damaged data folder, read as the program reads it; mode 1:
// the bytes are the uncompressed contents, so that mutations reach the checks of every link.
#pragma once

namespace openingindexfuzz {

enum Mode : unsigned char { CompressedFile = 0, Contents = 1 };

// Games walked through the fuzzed index, and the positions whose signatures are built.
inline const char *const Lines[] = {
    "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O",
    "d4 d5 c4 e6 Nc3 Nf6",
    "c4 e6 d4 d5",
    "e4 c5 Nf3 d6 d4 cxd4 Nxd4",
    "",
};

} // namespace openingindexfuzz
