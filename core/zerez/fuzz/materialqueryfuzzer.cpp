// libFuzzer target: material query texts through the parser, the enumeration
// of admissible material and the per-position test.
#include "board.h"
#include "gamesignature.h"
#include "materialconstraints.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (Board::initialize(), true);
    (void)ready;
    const std::string text(reinterpret_cast<const char *>(data), size);
    MaterialConstraints constraints;
    const Board &position = Board::p_standardBoard;
    position.setMaterialConstraints(constraints, text.c_str());
    GameSignature pattern;
    for (Color orientation : {White, Black, NoColor}) {
        position.enumerateMaterialCombinations(pattern, constraints, orientation);
        position.materialMatch(pattern, constraints, orientation);
    }
    return 0;
}
